// The separate preview window.
#include "app/PreviewForm.h"

#include "gif/GifDocument.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Picture.h"
#include "platform/vcl/TypInfo.h"

#include <utility>

namespace app {

TfrmGifPreview::TfrmGifPreview(vcl::TComponent* owner) : vcl::TForm(owner) {
    InitInheritedComponent(typeid(TfrmGifPreview));
}

TfrmGifPreview::~TfrmGifPreview() {
    // The picture is cleared before the keeper is told; a window the user already closed stays
    // silent here because NotifyClosed emptied OnClosed.
    ClearPicture();
    NotifyClosed();
}

void TfrmGifPreview::NotifyClosed() {
    // Taken first: the keeper hears once, and never from a window it has already forgotten.
    const vcl::TNotifyEvent closed = std::move(OnClosed);
    // Cleared explicitly so a second call finds it empty.
    OnClosed = nullptr;
    if (closed)
        closed(this);
}

void TfrmGifPreview::ClearPicture() {
    if (!imgPreview)
        return;
    // Playback of the shown document stops before the picture lets it go.
    if (auto* copy = dynamic_cast<gif::TGifDocument*>(imgPreview->GetPicture()->GetGraphic()))
        copy->StopPlayback();
    imgPreview->GetPicture()->Assign(nullptr);
}

void TfrmGifPreview::FormClose(vcl::TObject*, vcl::TCloseAction& action) {
    ClearPicture();
    // caFree has the framework free the window after the close.
    action = vcl::caFree;
    NotifyClosed();
}

void RegisterPreviewFormClass() {
    vcl::DefineFormClass<TfrmGifPreview, vcl::TForm>()
        .Field("imgPreview", &TfrmGifPreview::imgPreview)
        .Method("FormClose", &TfrmGifPreview::FormClose);
    vcl::RegisterClass<TfrmGifPreview>("TfrmGifPreview");
}

} // namespace app
