/*
 * Wraps a system image list handle built from the width, height, masked flag and allocation step;
 * changing the size or the mask destroys and recreates the list, so its images are lost. Every
 * edit of the images or the settings ends in Change, which tells each registered TChangeLink and
 * then OnChange. A list and its links point at each other: registering sets the link's sender, and
 * whichever side is destroyed first detaches the other.
 */
#include "platform/vcl/ImgList.h"

#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Canvas.h"
#include "platform/vcl/Exceptions.h"
#include "platform/vcl/Scope.h"
#include "platform/win/gdi/Gdi.h"

#include <algorithm>

namespace vcl {

// Unregistering here keeps the list from calling a link that no longer exists.
TChangeLink::~TChangeLink() {
    if (FSender)
        FSender->UnRegisterChanges(this);
}

void TChangeLink::Change() {
    if (OnChange)
        OnChange(FSender);
}

TCustomImageList::TCustomImageList(TComponent* owner) : TComponent(owner) {
    Recreate();
}

TCustomImageList::TCustomImageList(TComponent* owner, int32_t width, int32_t height)
    : TComponent(owner), FWidth(width), FHeight(height) {
    Recreate();
}

// Each link's sender is cleared first, so a link destroyed later does not call back into this
// list.
TCustomImageList::~TCustomImageList() {
    for (TChangeLink* link : FLinks)
        link->SetSender(nullptr);
    if (FHandle)
        win::ImageList_Destroy(FHandle);
}

// The old handle is destroyed before the new one is made, which empties the list. The background
// colour is set again because a new list does not keep it.
void TCustomImageList::Recreate() {
    if (FHandle)
        win::ImageList_Destroy(FHandle);
    FHandle = win::ImageList_Create(FWidth, FHeight, win::ILC_COLOR32 | (FMasked ? win::ILC_MASK : 0),
                                    FAllocBy, FAllocBy);
    if (!FHandle)
        throw EInvalidOperation("Invalid image size");
    win::ImageList_SetBkColor(FHandle,
                              FBkColor == clNone ? win::CLR_NONE : win::COLORREF(ColorToRGB(FBkColor)));
}

int32_t TCustomImageList::GetCount() const {
    return win::ImageList_GetImageCount(FHandle);
}

void TCustomImageList::SetWidth(int32_t value) {
    // An equal value returns before the size is checked, so setting the current size raises
    // nothing and keeps the images.
    if (value == FWidth)
        return;
    if (value <= 0)
        throw EInvalidOperation("Invalid image size");
    FWidth = value;
    Recreate();
    Change();
}

void TCustomImageList::SetHeight(int32_t value) {
    if (value == FHeight)
        return;
    if (value <= 0)
        throw EInvalidOperation("Invalid image size");
    FHeight = value;
    Recreate();
    Change();
}

void TCustomImageList::SetMasked(bool value) {
    if (!SetIfChanged(FMasked, value))
        return;
    Recreate();
    Change();
}

void TCustomImageList::SetBkColor(TColor value) {
    if (!SetIfChanged(FBkColor, value))
        return;
    win::ImageList_SetBkColor(FHandle, value == clNone ? win::CLR_NONE : win::COLORREF(ColorToRGB(value)));
    Change();
}

void TCustomImageList::CheckIndex(int32_t index) const {
    if (index < 0 || index >= GetCount())
        throw EInvalidOperation("Invalid ImageList Index");
}

int32_t TCustomImageList::Add(TBitmap* image, TBitmap* mask) {
    // A null image adds nothing and returns -1 without raising; otherwise the result is the new
    // image's index.
    if (!image)
        return -1;
    int32_t r = win::ImageList_Add(FHandle, image->GetHandle(), mask ? mask->GetHandle() : nullptr);
    if (r < 0)
        throw EInvalidOperation("Failed to add the image");
    Change();
    return r;
}

int32_t TCustomImageList::AddMasked(TBitmap* image, TColor maskColor) {
    if (!image)
        return -1;
    int32_t r = win::ImageList_AddMasked(FHandle, image->GetHandle(), win::COLORREF(ColorToRGB(maskColor)));
    if (r < 0)
        throw EInvalidOperation("Failed to add the image");
    Change();
    return r;
}

void TCustomImageList::Replace(int32_t index, TBitmap* image, TBitmap* mask) {
    // The index is checked first, so an index out of range raises "Invalid ImageList Index", not
    // the replace failure.
    CheckIndex(index);
    if (!image ||
        !win::ImageList_Replace(FHandle, index, image->GetHandle(), mask ? mask->GetHandle() : nullptr))
        throw EInvalidOperation("Failed to replace the image");
    Change();
}

void TCustomImageList::Delete(int32_t index) {
    CheckIndex(index);
    win::ImageList_Remove(FHandle, index);
    Change();
}

void TCustomImageList::Clear() {
    // An index of -1 removes all the images at once.
    win::ImageList_Remove(FHandle, -1);
    Change();
}

void TCustomImageList::Draw(TCanvas* canvas, int32_t x, int32_t y, int32_t index, bool enabled) {
    // Unlike Delete and Replace, a bad index or a null canvas draws nothing and raises nothing.
    if (!canvas || index < 0 || index >= GetCount())
        return;
    win::HDC dc = canvas->GetHandle();
    if (enabled) {
        win::ImageList_Draw(FHandle, index, dc, x, y, win::ILD_NORMAL);
        return;
    }
    // Greyed: every opaque pixel in the highlight colour one pixel down and right, then in the shadow
    // colour in place.
    std::vector<win::COLORREF> colors(size_t(FWidth) * size_t(FHeight));
    std::vector<win::BYTE> transparent(colors.size());
    win::ImageList_GetPixels(FHandle, index, colors.data(), transparent.data());
    win::COLORREF highlight = win::GetSysColor(win::COLOR_BTNHIGHLIGHT);
    win::COLORREF shadow = win::GetSysColor(win::COLOR_BTNSHADOW);
    auto dark = [&](size_t i) {
        // Light pixels of the image leave no mark, as on a button face.
        win::COLORREF c = colors[i];
        // The luminance weights red, green and blue at 30, 59 and 11 percent, taking red from the
        // low byte. Pure red gives 255 * 30 / 100 = 76, which is dark; white gives 255, which
        // leaves no mark.
        int lum = (int(c & 0xFF) * 30 + int((c >> 8) & 0xFF) * 59 + int((c >> 16) & 0xFF) * 11) / 100;
        return !transparent[i] && lum < 192;
    };
    // Both marks in one block a pixel wider and higher than the image, the shadow over the highlight;
    // win::CLR_INVALID keeps the canvas.
    const size_t width = size_t(FWidth) + 1;
    // The extra row and column hold the offset highlight: a 16 x 16 image gives 17 * 17 = 289
    // entries.
    std::vector<win::COLORREF> marks(width * (size_t(FHeight) + 1), win::CLR_INVALID);
    for (int32_t py = 0; py < FHeight; ++py)
        for (int32_t px = 0; px < FWidth; ++px)
            if (dark(size_t(py) * size_t(FWidth) + size_t(px)))
                marks[(size_t(py) + 1) * width + size_t(px) + 1] = highlight;
    // This pass runs after the highlight pass, so where the two overlap the shadow wins.
    for (int32_t py = 0; py < FHeight; ++py)
        for (int32_t px = 0; px < FWidth; ++px)
            if (dark(size_t(py) * size_t(FWidth) + size_t(px)))
                marks[size_t(py) * width + size_t(px)] = shadow;
    win::SetPixelsV(dc, x, y, FWidth + 1, FHeight + 1, marks.data());
}

void TCustomImageList::GetBitmap(int32_t index, TBitmap* image) {
    if (!image || index < 0 || index >= GetCount())
        return;
    image->SetSize(FWidth, FHeight);
    TCanvas* c = image->GetCanvas();
    // With no background colour the bitmap is filled with clWindow, and the transparent draw lets
    // that fill show through the masked pixels.
    c->GetBrush()->SetColor(FBkColor == clNone ? TColor(clWindow) : FBkColor);
    c->FillRect({0, 0, FWidth, FHeight});
    win::ImageList_Draw(FHandle, index, c->GetHandle(), 0, 0, win::ILD_TRANSPARENT);
}

void TCustomImageList::RegisterChanges(TChangeLink* link) {
    // A null link or one already registered is ignored, so a link is never told twice of one
    // change.
    if (!link || std::find(FLinks.begin(), FLinks.end(), link) != FLinks.end())
        return;
    link->SetSender(this);
    FLinks.push_back(link);
}

void TCustomImageList::UnRegisterChanges(TChangeLink* link) {
    auto it = std::find(FLinks.begin(), FLinks.end(), link);
    if (it == FLinks.end())
        return;
    (*it)->SetSender(nullptr);
    FLinks.erase(it);
}

void TCustomImageList::Change() {
    // The loop runs over a copy, because a link's handler may unregister links and change FLinks
    // while the loop runs.
    for (TChangeLink* link : std::vector<TChangeLink*>(FLinks))
        link->Change();
    if (OnChange)
        OnChange(this);
}

} // namespace vcl
