// The multi-image view's entry record, shared by the view's source files.
#pragma once

#include "imaging/core/IKBitmap.h"
#include "imaging/core/ImageKitMView.h"

#include <memory>
#include <string>

namespace imaging {

struct TImageKitMView::TEntry {
    TIKVirtualDIBEntry* Image = nullptr;       // in the image cache; none until stored
    TIKVirtualDIBEntry* DisplayCopy = nullptr; // the image at its size in the cell, in the second cache
    int32_t X = 0, Y = 0;                      // the cell's top-left in the virtual grid
    int32_t Row = 0, Col = 0;
    int32_t Background = 0;
    std::string FileName;
    int32_t ID = -1;
    int32_t Delay = 0;
    std::unique_ptr<TIKMText> TopText;
    std::unique_ptr<TIKMText> InfoText;
    std::unique_ptr<TIKMText> BottomText;
};

// A background load: an I/O component without owner working on its own bitmap. Its Tag is the entry index
// while it loads, -2 once told to abort, -1 once finished (then it may be freed).
struct TImageKitMView::TLoadJob {
    TImageKitIO* IO = nullptr;
    std::unique_ptr<TIKBitmap> Bitmap;
    bool Destroying = false;
};

} // namespace imaging
