// The separate preview window: a modeless window that plays its own copy of the main window's document,
// centred in its picture. The main window keeps the one instance (TfrmGifMain::PreviewWindow) from its
// first toggle until the user closes it or the main window closes; the window knows nothing of the main
// window, and tells its keeper through OnClosed when it goes.
#pragma once

#include "platform/vcl/Forms.h"

namespace vcl {
class TImage;
}

namespace app {

class TfrmGifPreview : public vcl::TForm {
public:
    explicit TfrmGifPreview(vcl::TComponent* owner);
    ~TfrmGifPreview() override;

    vcl::TImage* imgPreview = nullptr;
    // Runs once, with the window as sender, when the user closes the window (which then frees itself) or
    // when it is destroyed before that: its keeper forgets it.
    vcl::TNotifyEvent OnClosed;

    // Empties the picture (its painter stopped), frees the window once closed and tells OnClosed.
    void FormClose(vcl::TObject* sender, vcl::TCloseAction& action);
    // Stops the copy's playback and empties the picture.
    void ClearPicture();

private:
    void NotifyClosed();
};

// Registers the window's class for its layout.
void RegisterPreviewFormClass();

} // namespace app
