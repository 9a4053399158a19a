// The single-image view: construction, layers and the legacy bitmap, Update and the scroll bars, the
// messages and keys it answers.
#include "imaging/core/ImageKitView.h"

#include "imaging/core/IKBitmap.h"
#include "imaging/core/IKMask.h"
#include "imaging/core/IKWorkBitmaps.h"
#include "imaging/core/ImageKitProc.h"
#include "imaging/io/IOComponent.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Exceptions.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/GraphicsObjects.h"
#include "platform/vcl/Scope.h"
#include "platform/vcl/Streams.h"
#include "platform/vcl/SysUtils.h"
#include "platform/win/user/Keys.h"
#include "platform/win/user/Messages.h"
#include "platform/win/user/ScrollBars.h"
#include "platform/win/user/User.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace imaging {

// ---- TIKLayer ---------------------------------------------------------------------------------------------

TIKLayer::TIKLayer(TIKBitmap* bitmap, bool useGiven) {
    // With useGiven, or no bitmap, the layer takes the given bitmap or a new empty one; otherwise
    // it gets a new image of the source's size and format but not its pixels.
    if (useGiven || !bitmap) {
        Bitmap = bitmap ? bitmap : new TIKBitmap();
        return;
    }
    auto* made = new TIKBitmap();
    // A source backed by a class-library bitmap gets a blank one of the same pixel format,
    // wrapped; FWrapped keeps that bitmap alive as long as the layer.
    if (bitmap->GetStorage() == ikbsGuiBitmap && bitmap->GetTBitmap()) {
        auto wrapped = std::make_unique<vcl::TBitmap>();
        wrapped->SetPixelFormat(bitmap->GetTBitmap()->GetPixelFormat());
        wrapped->SetSize(bitmap->Width(), bitmap->Height());
        made->AttachTBitmap(wrapped.get(), false);
        FWrapped = std::move(wrapped);
    } else {
        // Any other source gets the same storage kind and an allocation of the same size and
        // format.
        made->SetStorageKind(bitmap->GetStorage());
        made->Allocate(bitmap->Width(), bitmap->Height(), bitmap->PixelFormat());
    }
    Bitmap = made;
}

vcl::TBitmap* TIKLayer::MakeWrapped() {
    // Any bitmap made before is freed here, so a TIKBitmap attached to it must be attached again,
    // as SetLegacyBitmap does at once.
    FWrapped = std::make_unique<vcl::TBitmap>();
    return FWrapped.get();
}

TIKLayer::~TIKLayer() {
    if (OwnsBitmap)
        delete Bitmap;
}

// ---- Construction -----------------------------------------------------------------------------------------

TImageKitView::TImageKitView(vcl::TComponent* owner) : TIKView(owner) {
    // Layer 0 is built on a 24-bit class-library bitmap the view owns: FCurrent wraps it, FLegacy
    // points to it, and the layer takes FCurrent as given.
    FLegacyBitmap = std::make_unique<vcl::TBitmap>();
    FLegacyBitmap->SetPixelFormat(vcl::pf24bit);
    FCurrent = new TIKBitmap();
    FCurrent->AttachTBitmap(FLegacyBitmap.get(), false);
    FLegacy = FLegacyBitmap.get();
    FLayers.push_back(std::make_unique<TIKLayer>(FCurrent, true));
    FTransition = std::make_unique<TIKTransitionEffects>(this);
    FImageWidth = FCurrent->Width();
    FImageHeight = FCurrent->Height();
    FDrawDib = IKDrawDibOpen();
    IKInstallViewCursors();
    TIKView::SetCursor(FViewCursor);
    // The control starts 105 × 105 at its current place; while designing, SetBounds also sizes the
    // image to match.
    TIKView::SetBounds(FLeft, FTop, 105, 105);
    SetDpi(IKDisplay().DpiX, IKDisplay().DpiY);
    FWheelParams = std::make_unique<TIKMouseWheelParams>();
    CreateSelectionMachinery();
    if (!IsDesigning()) {
        // The back buffer exists only at run time.
        FBackBuffer = std::make_unique<vcl::TBitmap>();
        FBackBuffer->SetPixelFormat(vcl::pf24bit);
    }
}

TImageKitView::~TImageKitView() {
    FTransition.reset();
    // No outline tick reaches a view being taken apart.
    FOutlineTimer.reset();
    // The I/O component heard that the view goes (BeforeDestruction); it is freed before the image it used.
    if (FIO) {
        TImageKitIO* io = std::exchange(FIO, nullptr);
        io->Free();
    }
    FreeProc();
    IKDrawDibClose(FDrawDib);
    // Every layer owns its bitmap; the legacy bitmap of layer 0 is the view's and goes last.
    FLayers.clear();
    // FCurrent pointed into a layer and must not be used once the layers are gone.
    FCurrent = nullptr;
}

bool TImageKitView::IsRuntime() const {
    return !IsDesigning();
}

// ---- The image --------------------------------------------------------------------------------------------

TIKBitmap* TImageKitView::GetAlphaChannel() {
    return FCurrent->GetAlphaChannel();
}

bool TImageKitView::HasAlphaChannel() {
    return FCurrent->HasAlphaChannel();
}

void TImageKitView::MergeAlphaWithBackground(bool merge) {
    if (merge && FCurrent->PixelFormat() == ikbf24Bit && FCurrent->HasAlphaChannel()) {
        TIKBitmap* alpha = FCurrent->GetAlphaChannel();
        // ColorToRGB gives 0x00BBGGRR: blue sits in bits 16 to 23 and red in the low byte.
        const uint32_t bg = uint32_t(vcl::ColorToRGB(FBackground));
        // B, G, R of the background, in pixel order.
        const int32_t back[3] = {int32_t((bg >> 16) & 0xFF), int32_t((bg >> 8) & 0xFF), int32_t(bg & 0xFF)};
        // Only the area both images cover is blended; pixels outside it keep their colour, and the
        // alpha channel is dropped below in any case.
        const int32_t h = std::min(FCurrent->Height(), alpha->Height());
        const int32_t w = std::min(FCurrent->Width(), alpha->Width());
        std::vector<uint8_t> alphaRow(size_t(std::max(alpha->RowLength(), 0)));
        for (int32_t y = 0; y < h; ++y) {
            // Mapped storage keeps one row address valid at a time: the alpha row is copied first.
            std::copy_n(alpha->ScanLine(y), alphaRow.size(), alphaRow.begin());
            uint8_t* row = FCurrent->ScanLine(y);
            for (int32_t x = 0; x < w; ++x) {
                const int32_t a = alphaRow[size_t(x)];
                for (int32_t c = 0; c < 3; ++c) {
                    uint8_t& p = row[3 * size_t(x) + size_t(c)];
                    // Floor division of a possibly negative product, taken modulo 256.
                    const int32_t d = (int32_t(p) - back[c]) * a;
                    const int32_t q = d >= 0 ? d / 256 : -((-d + 255) / 256);
                    // Each channel moves from the background toward the pixel by a / 256: pixel
                    // 200 over background 0 with a = 128 gives 100, pixel 0 over background 255
                    // with a = 128 gives 255 - 128 = 127, and a = 255 turns 200 into 199.
                    p = uint8_t(back[c] + q);
                }
            }
        }
    }
    // With merge false, or no alpha channel, the channel is simply removed.
    FCurrent->RemoveAlphaChannel();
}

void TImageKitView::Clear() {
    // The image keeps its size and is filled with the background; the alpha channel is removed
    // without blending.
    FCurrent->Fill(vcl::ColorToRGB(FBackground));
    MergeAlphaWithBackground(false);
    Update();
}

void TImageKitView::Assign(vcl::TPersistent* source) {
    // A null source clears the image; another TImageKitView gives its pixels, background and
    // resolution; a class-library bitmap gives its pixels; any other source is ignored, and a view
    // assigned to itself does nothing.
    if (!source) {
        Clear();
        return;
    }
    if (auto* view = dynamic_cast<TImageKitView*>(source)) {
        if (view == this)
            return;
        FCurrent->Assign(view->FCurrent);
        FBackground = view->FBackground;
        SetDpi(view->GetDpiX(), view->GetDpiY());
        Update();
        ImageChanged();
        return;
    }
    if (auto* bitmap = dynamic_cast<vcl::TBitmap*>(source)) {
        const vcl::TPixelFormat pf = bitmap->GetPixelFormat();
        if (pf == vcl::pf1bit || pf == vcl::pf24bit || FCurrent->GetStorage() != ikbsGuiBitmap) {
            FCurrent->Assign(bitmap);
        } else {
            // A class-library bitmap keeps only 1 or 24 bits for the view: other layouts come as 24 bits.
            vcl::TBitmap copy;
            copy.Assign(bitmap);
            copy.SetPixelFormat(vcl::pf24bit);
            FCurrent->Assign(&copy);
        }
        // Whatever the storage did, the view keeps 1 or 24 bits: other layouts become 24.
        if (FCurrent->PixelFormat() != ikbf1Bit && FCurrent->PixelFormat() != ikbf24Bit)
            FCurrent->SetPixelFormat(ikbf24Bit);
        Update();
        ImageChanged();
    }
}

void TImageKitView::ImageChanged() {
    if (OnImageChange)
        OnImageChange(this);
}

bool TImageKitView::IsEmpty() {
    // An image 1 × 1 or smaller counts as empty: 1 × 1 and 0 × 0 are empty, 1 × 2 is not.
    return FCurrent->Width() <= 1 && FCurrent->Height() <= 1;
}

TIKLayer* TImageKitView::Layers(int32_t index) const {
    if (index < 0 || index >= int32_t(FLayers.size()))
        throw vcl::EListError("List index out of bounds (" + std::to_string(index) + ")");
    return FLayers[size_t(index)].get();
}

void TImageKitView::SetCurrentLayer(int32_t index) {
    if (index < 0 || index >= int32_t(FLayers.size()))
        return;
    // FCurrent is written back to the layer it came from before another layer's bitmap takes its
    // place.
    FLayers[size_t(FCurrentLayer)]->Bitmap = FCurrent;
    FCurrentLayer = index;
    FCurrent = FLayers[size_t(index)]->Bitmap;
    vcl::TBitmap* wrapped = FCurrent->GetStorage() == ikbsGuiBitmap ? FCurrent->GetTBitmap() : nullptr;
    // Legacy mode survives only if the new layer is backed by a class-library bitmap; FLegacy then
    // points to that bitmap, otherwise to nothing.
    FLegacyMode = FLegacyMode && wrapped;
    FLegacy = FLegacyMode ? wrapped : nullptr;
    NotifyListeners();
    Update();
}

void TImageKitView::SetLegacyBitmap(bool value) {
    // Setting the current mode again does nothing.
    if (value == FLegacyMode)
        return;
    if (!value) {
        // The pixels move to a mapped temporary file; the class-library bitmap stays the view's (layer 0) or
        // its layer's and is no longer shown to anyone.
        FCurrent->SetStorageKind(ikbsMappedFile);
        FLegacy = nullptr;
    } else {
        // The pixels move into a class-library bitmap that stays the view's (layer 0) or the layer's, so that
        // loads into the image reuse it and it never goes while it is shown.
        TIKLayer* layer = FLayers[size_t(FCurrentLayer)].get();
        // Layer 0 reuses the view's own bitmap; any other layer gets a fresh one from MakeWrapped.
        vcl::TBitmap* target = layer == FLayers[0].get() ? FLegacyBitmap.get() : layer->MakeWrapped();
        // The pixels and any alpha channel wait in a memory copy, limited to 1 or 24 bits, while
        // the target is given the matching format, emptied and attached.
        TIKBitmap copy;
        copy.SetStorageKind(ikbsMemory);
        copy.Assign(FCurrent);
        if (copy.PixelFormat() != ikbf1Bit && copy.PixelFormat() != ikbf24Bit)
            copy.SetPixelFormat(ikbf24Bit);
        target->SetPixelFormat(copy.PixelFormat() == ikbf1Bit ? vcl::pf1bit : vcl::pf24bit);
        target->SetSize(0, 0);
        FCurrent->AttachTBitmap(target, true);
        // An empty image is attached, but nothing is allocated or copied.
        if (copy.Width() > 0 && copy.Height() > 0) {
            FCurrent->Allocate(copy.Width(), copy.Height(), copy.PixelFormat());
            copy.CopyRegionTo(FCurrent, 0, 0, copy.Width(), copy.Height(), 0, 0);
            if (copy.HasAlphaChannel())
                FCurrent->GetAlphaChannel()->Assign(copy.GetAlphaChannel());
        }
        FLegacy = target;
    }
    FLegacyMode = value;
    NotifyListeners();
    Update();
}

void TImageKitView::RewrapLegacy() {
    // Runs before each layer sync in legacy mode: code outside may have drawn into the bitmap or
    // changed its size or format, so it is wrapped anew.
    vcl::TBitmap* legacy = FLegacy;
    if (!legacy)
        return;
    const vcl::TPixelFormat pf = legacy->GetPixelFormat();
    if (pf != vcl::pf1bit && pf != vcl::pf24bit) {
        // A paletted image the view's own bitmap already holds stays as it is; anything else drawn into the
        // bitmap from outside is shown in 24 bits.
        const TIKBitmapFormat f = FCurrent->PixelFormat();
        if (pf == vcl::pf8bit && FCurrent->GetTBitmap() == legacy && FCurrent->Width() == legacy->GetWidth() &&
            FCurrent->Height() == legacy->GetHeight() &&
            (f == ikbf8Bit || f == ikbf8BitGray || f == ikbf16BitGray))
            return;
        legacy->SetPixelFormat(vcl::pf24bit);
    }
    FCurrent->AttachTBitmap(legacy, false);
}

void TImageKitView::SyncLayers() {
    if (FLegacyMode)
        RewrapLegacy();
    FLayers[size_t(FCurrentLayer)]->Bitmap = FCurrent;
    // The image is as large as the largest layer in each direction: layers of 640 × 480 and 800 ×
    // 300 make 800 × 480, and both are enlarged to it.
    int32_t w = FLayers[0]->Bitmap->Width(), h = FLayers[0]->Bitmap->Height();
    for (size_t i = 1; i < FLayers.size(); ++i) {
        w = std::max(w, FLayers[i]->Bitmap->Width());
        h = std::max(h, FLayers[i]->Bitmap->Height());
    }
    FImageWidth = w;
    FImageHeight = h;
    const int32_t fill = vcl::ColorToRGB(FBackground);
    for (const auto& layer : FLayers) {
        TIKBitmap* b = layer->Bitmap;
        if (b->Width() != w || b->Height() != h) {
            // The new area is transparent, so the layers below show through it.
            b->GetAlphaChannel();
            b->ResizeCanvas(w, h, fill, 0, 0, 0);
        }
        if (b->HasAlphaChannel()) {
            TIKBitmap* alpha = b->GetAlphaChannel();
            if (alpha->Width() != w || alpha->Height() != h)
                alpha->ResizeCanvas(w, h, 0, 0, 0, 0);
        }
    }
}

TImageKitIO* TImageKitView::GetIO() {
    // Made on first use, attached to this view and given its progress handler; the destructor
    // frees it.
    if (!FIO) {
        FIO = new TImageKitIO(this);
        FIO->SetAttachedImageKit(this);
        FIO->OnProgress = FOnProgress;
    }
    return FIO;
}

void TImageKitView::SetOnProgress(TIKProgressEvent value) {
    TIKView::SetOnProgress(std::move(value));
    // The I/O component keeps the same progress handler as the view.
    if (FIO)
        FIO->OnProgress = FOnProgress;
}

void TImageKitView::SetBackground(int32_t value) {
    TIKView::SetBackground(value);
    // A view read from a layout has an image of its size in its background (SetBounds): a background read
    // after the size fills it again, so that the order of the values does not matter.
    const vcl::TComponentState state = GetComponentState();
    if (IsDesigning() || state.Contains(vcl::csReading) || state.Contains(vcl::csLoading))
        Clear();
    Update();
    ImageChanged();
}

void TImageKitView::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
    TIKView::SetBounds(left, top, width, height);
    const vcl::TComponentState state = GetComponentState();
    // Only while reading, loading or designing does a new size resize and clear the image; at run
    // time the image keeps its size.
    if (state.Contains(vcl::csReading) || state.Contains(vcl::csLoading) || state.Contains(vcl::csDesigning)) {
        FCurrent->SetWidth(FWidth);
        FCurrent->SetHeight(FHeight);
        Clear();
    }
}

// ---- Properties -------------------------------------------------------------------------------------------

void TImageKitView::SetZoomFilter(TResampleFilter value) {
    // The filter is always remembered, but only a change triggers Update.
    FSavedZoomFilter = value;
    if (vcl::SetIfChanged(FZoomFilter, value))
        Update();
}

void TImageKitView::SetScrollBars(vcl::TScrollStyle value) {
    FScrollBars = value;
    if (HandleAllocated()) {
        // A bar the style no longer allows is hidden at once and marked hidden; showing a bar is
        // left to Update.
        if (value != vcl::ssVertical && value != vcl::ssBoth) {
            win::ShowScrollBar(FHandle, win::SB_VERT, win::FALSE);
            FVertBarShown = false;
        }
        if (value != vcl::ssHorizontal && value != vcl::ssBoth) {
            win::ShowScrollBar(FHandle, win::SB_HORZ, win::FALSE);
            FHorzBarShown = false;
        }
    }
    Update();
}

void TImageKitView::SetCenter(bool value) {
    if (vcl::SetIfChanged(FCenter, value))
        Update();
}

void TImageKitView::SetBackgroundStyle(TIKBackgroundStyle value) {
    FBackgroundStyle = value;
    Invalidate();
    Update();
}

void TImageKitView::SetEnableAlphaChannel(bool value) {
    FEnableAlphaChannel = value;
    Update();
}

void TImageKitView::SetCursor(vcl::TCursor value) {
    FViewCursor = value;
    TIKView::SetCursor(value);
}

void TImageKitView::SetDisplayGrid(bool value) {
    if (vcl::SetIfChanged(FDisplayGrid, value)) {
        FBackBufferDirty = true;
        FFullRepaint = true;
        Invalidate();
    }
}

void TImageKitView::SetChessboardSize(int32_t value) {
    // Sizes below 1 become 1.
    if (vcl::SetIfChanged(FChessSize, std::max(value, 1))) {
        FBackBufferDirty = true;
        FFullRepaint = true;
        Invalidate();
    }
}

void TImageKitView::SetChessboardBrushStyle(vcl::TBrushStyle value) {
    if (vcl::SetIfChanged(FChessBrushStyle, value)) {
        FBackBufferDirty = true;
        FFullRepaint = true;
        Invalidate();
    }
}

// ---- Update -----------------------------------------------------------------------------------------------

int32_t TImageKitView::ClientWidthOrDefault() {
    // Without a parent window the client is taken as 50 pixels, both here and for the height, for
    // the automatic zoom.
    return HasParentWindow() ? GetClientWidth() : 50;
}

int32_t TImageKitView::ClientHeightOrDefault() {
    return HasParentWindow() ? GetClientHeight() : 50;
}

void TImageKitView::Update() {
    const vcl::TComponentState state = GetComponentState();
    // Update runs only with no state flags, or with designing or free notification alone: while
    // reading, loading or destroying it does nothing.
    if (!(state.Empty() || state == vcl::TComponentState{vcl::csDesigning} ||
          state == vcl::TComponentState{vcl::csFreeNotification}))
        return;
    const bool designing = IsDesigning();
    // At design time the view needs a parent window; it then makes one pass and leaves the scroll
    // bars alone.
    if (designing && !HasParentWindow())
        return;
    // A scroll bar that appears or vanishes changes the client area, and with it the bars: the steps run
    // again then, at most 9 times, so that two sizes that toggle each other cannot loop for ever.
    for (int pass = 0; pass < 9; ++pass) {
        SyncLayers();
        if ((FAutoStretch || FAutoShrink || FAutoFit) && FImageWidth != 0 && FImageHeight != 0) {
            int32_t ix = 0, iy = 0;
            BackgroundInset(ix, iy);
            // An image of 1 × 1 or smaller stays at 100 %; otherwise AutoZoom fits the client less
            // twice the background inset, and a result below 1 is raised to 1. A zoom of 50 gives
            // FScale 0.5 and FInvScale 2.
            double zoom = FImageWidth <= 1 && FImageHeight <= 1
                              ? 100.0
                              : AutoZoom(ClientWidthOrDefault() - 2 * ix, ClientHeightOrDefault() - 2 * iy,
                                         FAutoShrink || FAutoFit, FAutoStretch || FAutoFit);
            if (zoom < 1)
                zoom = 1;
            FZoom = zoom;
            FScale = zoom / 100.0;
            FInvScale = 100.0 / zoom;
            ViewChanged(ikvcZoomed);
        }
        // When the current image's size changed, the selection mask follows, and an alpha channel
        // of the wrong size is reallocated and filled with 255, fully opaque, so its old
        // transparency is lost.
        if (FCurrent->Width() != FSyncWidth || FCurrent->Height() != FSyncHeight) {
            FSyncWidth = FCurrent->Width();
            FSyncHeight = FCurrent->Height();
            SyncSelectionMask();
            if (FCurrent->HasAlphaChannel()) {
                TIKBitmap* alpha = FCurrent->GetAlphaChannel();
                if (alpha->Width() != FSyncWidth || alpha->Height() != FSyncHeight) {
                    alpha->Allocate(FSyncWidth, FSyncHeight, ikbf8BitGray);
                    alpha->Fill(255);
                }
            }
        }
        if (designing)
            break;
        // The loop ends as soon as the scroll bars leave the client size as it was.
        const int32_t clientWidth = GetClientWidth(), clientHeight = GetClientHeight();
        UpdateScrollBars();
        if (GetClientWidth() == clientWidth && GetClientHeight() == clientHeight)
            break;
    }

    // Far in, the zoomed size stays within 32 bits.
    const auto zoomed = [](double size) {
        return std::isfinite(size) ? int32_t(std::clamp(std::nearbyint(size), 0.0, double(INT32_MAX))) : 0;
    };
    // Zoomed sizes round to the nearest pixel: 1000 pixels at 0.5 give 500.
    FZoomedWidth = zoomed(FImageWidth * FScale);
    FZoomedHeight = zoomed(FScale * FImageHeight);
    FOffsetX = FOffsetY = 0;
    const int32_t cw = designing ? FWidth : GetClientWidth();
    const int32_t ch = designing ? FHeight : GetClientHeight();
    // The drawn extent is the zoomed size clipped to the client, or to the control's own size
    // while designing.
    FExtentX = std::min(FZoomedWidth, cw);
    FExtentY = std::min(FZoomedHeight, ch);
    if (!designing && FCenter) {
        // At run time with FCenter, a smaller image is centred: client 800 and extent 500 give an
        // offset of 150.
        if (FExtentX < cw)
            FOffsetX = (cw - FExtentX) / 2;
        if (FExtentY < ch)
            FOffsetY = (ch - FExtentY) / 2;
    }
    // A new back buffer and a full repaint are always marked due; the window is invalidated only
    // with a parent, when not suppressed and when FInvalidateOnUpdate is set.
    FBackBufferDirty = true;
    FFullRepaint = true;
    if (HasParentWindow() && !FSuppressInvalidate && FInvalidateOnUpdate)
        Invalidate();
}

// ---- Messages and keys ------------------------------------------------------------------------------------

void TImageKitView::WndProc(vcl::TMessage& m) {
    switch (m.Msg) {
    case win::WM_SIZE:
        // The base handler runs first so that Update sees the new client size.
        TIKView::WndProc(m);
        // A transition's frames have the former size.
        FTransition->Stop();
        Update();
        return;
    case IKM_REFRESHVIEW:
        Update();
        return;
    case win::WM_MOUSEWHEEL:
        MouseWheelMessage(m);
        return;
    case win::WM_LBUTTONDBLCLK:
        // The second click of a double click ends the polygon being drawn, without the point it added.
        TIKView::WndProc(m);
        if (FPolyDrawing && !FLassoMode)
            EndPolygon((m.WParam & win::MK_SHIFT) != 0);
        return;
    case vcl::CM_WANTSPECIALKEY: {
        TIKView::WndProc(m);
        // Page Up, Page Down, End, Home and the four arrows are claimed with a result of 1 and
        // handed straight to KeyUp with the current shift state.
        uint16_t key = uint16_t(m.WParam);
        if (key >= win::VK_PRIOR && key <= win::VK_DOWN) {
            m.Result = 1;
            KeyUp(key, vcl::KeyboardShiftState());
        }
        return;
    }
    default:
        TIKView::WndProc(m);
    }
}

bool TImageKitView::PaletteChanged(bool) {
    // The palette is handled by IKViewPaletteChanged with the view's drawing handle; the flag
    // passed in is not used.
    return IKViewPaletteChanged(this, FDrawDib);
}

void TImageKitView::KeyDown(uint16_t& key, vcl::TShiftState shift) {
    TIKView::KeyDown(key, shift);
    // Holding Shift switches the two cross cursors to their plus forms; SetCursor also records the
    // new one in FViewCursor, which KeyUp checks to switch back.
    if (!shift.Contains(vcl::ssShift))
        return;
    if (FViewCursor == crIKCross3)
        SetCursor(crIKCross3Plus);
    else if (FViewCursor == crIKCross2)
        SetCursor(crIKCross2Plus);
}

void TImageKitView::KeyUp(uint16_t& key, vcl::TShiftState shift) {
    TIKView::KeyUp(key, shift);
    // Releasing Shift returns a plus cross cursor to its plain form; with Shift still held nothing
    // changes.
    if (shift.Contains(vcl::ssShift))
        return;
    if (FViewCursor == crIKCross3Plus)
        SetCursor(crIKCross3);
    else if (FViewCursor == crIKCross2Plus)
        SetCursor(crIKCross2);
}

} // namespace imaging
