// The drop shadow: its strips' geometry and alpha, and the strip windows.
#include "bars/xbBarShadow.h"

#include "bars/xbBarCommon.h"
#include "bars/xbBarControl.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Scope.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/kernel/Modules.h"
#include "platform/win/kernel/MulDiv.h"
#include "platform/win/user/Messages.h"
#include "platform/win/user/User.h"
#include "platform/win/user/WindowStyles.h"

#include <utility>

namespace bars {

namespace {
// A strip with a faded end is at least depth pixels both ways, or it is not shown.
bool ShadowPartShows(const TxbShadowPartSpec& part, int32_t depth) {
    // An unfaded strip shows at any positive size, but one with a faded end must be at least depth
    // pixels both across and along. With depth 4, a faded 3×20 strip is hidden.
    const int32_t width = part.Rect.Right - part.Rect.Left, height = part.Rect.Bottom - part.Rect.Top;
    return width > 0 && height > 0 && (!part.Faded || (width >= depth && height >= depth));
}
} // namespace

// Each strip is added in a fixed order, lies outside window and owner, and is s pixels across.
// Example, stacked with s = 4: owner {10,0,60,20} and window {10,20,110,200} give three strips.
// The first is the owner's right strip {60,4,64,20}. The second is the window's bottom strip
// {14,200,114,204}. The third is the window's own right strip {110,24,114,200}, added because the
// window reaches further right.
std::vector<TxbShadowPartSpec> CalcShadowParts(const win::TRect& owner, const win::TRect& window, int32_t s,
                                               bool& horizontal) {
    const bool noOwner = owner.IsEmpty();
    // Stacked when the owner's bottom meets the window's top, or the owner's top meets the
    // window's bottom; any other owner counts as side by side.
    horizontal = noOwner || owner.Bottom == window.Top || owner.Top == window.Bottom;
    win::TRect o = owner, w = window;
    // The geometry below treats the lower (or right-hand) rectangle as the window.
    if (!noOwner && ((horizontal && owner.Top == window.Bottom) || (!horizontal && owner.Left == window.Right)))
        std::swap(o, w);
    std::vector<TxbShadowPartSpec> parts;
    // Empty rectangles are dropped, and at most five strips are kept; any added after the fifth
    // are dropped.
    auto add = [&](const win::TRect& r, int32_t kind, int32_t faded) {
        if (!r.IsEmpty() && parts.size() < 5)
            parts.push_back({r, kind, faded});
    };
    if (horizontal) {
        if (!noOwner)
            add({o.Right, o.Top + s, o.Right + s, o.Bottom}, ShadowVertical, ShadowFadeTop);
        // The window's bottom strip is shifted right by s and faded at both ends; it is added in
        // every stacked case.
        add({w.Left + s, w.Bottom, w.Right + s, w.Bottom + s}, ShadowHorizontal, ShadowFadeLeft | ShadowFadeRight);
        bool beyondRight = false;
        if (!noOwner) {
            // The owner reaches more than s pixels left of the window: shade under that uncovered
            // part, faded only at its left end, since it ends at the window's edge.
            if (o.Left + s < w.Left)
                add({o.Left + s, o.Bottom, w.Left, o.Bottom + s}, ShadowHorizontal, ShadowFadeLeft);
            // The owner reaches right of the window: shade under its uncovered part, out to where
            // the owner's right strip lies, faded at the right.
            if (w.Right < o.Right) {
                add({w.Right, o.Bottom, o.Right + s, o.Bottom + s}, ShadowHorizontal, ShadowFadeRight);
                beyondRight = true;
            }
        }
        // A window reaching further right than the owner gets its own right strip with a faded
        // top. With equal right edges, the last branch starts the strip at the window's top, so it
        // continues the owner's right strip unbroken.
        if (noOwner || o.Right < w.Right)
            add({w.Right, w.Top + s, w.Right + s, w.Bottom}, ShadowVertical, ShadowFadeTop);
        else if (beyondRight)
            // The strip under the item's uncovered part already shades the window's top corner.
            add({w.Right, w.Top + s, w.Right + s, w.Bottom}, ShadowVertical, 0);
        else
            add({w.Right, w.Top, w.Right + s, w.Bottom}, ShadowVertical, 0);
        return parts;
    }
    // Side by side, w is the right-hand rectangle after the swap; its right strip fades at the top
    // like a free-standing corner.
    add({w.Right, w.Top + s, w.Right + s, w.Bottom}, ShadowVertical, ShadowFadeTop);
    // The left-hand rectangle rises more than s above the other: shade its right edge down to
    // where the right-hand one begins.
    if (o.Top + s < w.Top)
        add({o.Right, o.Top + s, o.Right + s, w.Top}, ShadowVertical, ShadowFadeTop);
    // The left-hand rectangle reaches lower. Its bottom strip runs past its right edge with both
    // ends faded, and an unfaded strip fills the gap beside it, below the right-hand one.
    if (w.Bottom < o.Bottom) {
        add({o.Left + s, o.Bottom, o.Right + s, o.Bottom + s}, ShadowHorizontal, ShadowFadeLeft | ShadowFadeRight);
        add({o.Right, w.Bottom, o.Right + s, o.Bottom}, ShadowVertical, 0);
    } else {
        // Otherwise the left-hand bottom strip stops at its right edge, where the right-hand
        // rectangle's shade takes over.
        add({o.Left + s, o.Bottom, o.Right, o.Bottom + s}, ShadowHorizontal, ShadowFadeLeft);
    }
    // Below the window: on its own when its bottom and the item's differ (an item reaching lower already
    // shades the window's bottom-left corner), else continuing the item's strip.
    if (o.Bottom != w.Bottom)
        add({w.Left + s, w.Bottom, w.Right + s, w.Bottom + s}, ShadowHorizontal, ShadowFadeLeft | ShadowFadeRight);
    else
        add({w.Left, w.Bottom, w.Right + s, w.Bottom + s}, ShadowHorizontal, ShadowFadeRight);
    return parts;
}

// Pixels are stored row by row, width × height bytes. A strip too small to show yields an empty
// vector; the strip constructor asks CanShow before calling this.
std::vector<uint8_t> CalcShadowAlpha(const TxbShadowPartSpec& part, int32_t s) {
    if (!ShadowPartShows(part, s))
        return {};
    const int32_t width = part.Rect.Right - part.Rect.Left, height = part.Rect.Bottom - part.Rect.Top;
    std::vector<uint8_t> alpha(size_t(width) * size_t(height));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            // Distance is counted towards the strip's outer edge: in a vertical strip 4 wide, x =
            // 0 gives 60 and x = 3 gives 15. Since CalcShadowParts makes strips s across, 15 × s
            // bounds every value before fading.
            int32_t a = 15 * (part.Kind == ShadowVertical ? width - x : height - y);
            auto fade = [&](int32_t k) {
                // Only the s pixels nearest a faded end are scaled, by (k + 1)/(s + 1). With s =
                // 4, the end pixel (k = 0) of a 60 becomes 12; a pixel near two faded ends is
                // scaled twice.
                if (k < s)
                    a = win::MulDiv(a, k + 1, s + 1);
            };
            if (part.Faded & ShadowFadeLeft)
                fade(x);
            if (part.Faded & ShadowFadeRight)
                fade(width - 1 - x);
            if (part.Faded & ShadowFadeTop)
                fade(y);
            alpha[size_t(y) * size_t(width) + size_t(x)] = uint8_t(a);
        }
    return alpha;
}

// ---- TxbBarShadowPart --------------------------------------------------------------------------------------------

TxbBarShadowPart::TxbBarShadowPart(TxbBarShadow* shadow, const TxbShadowPartSpec& spec)
    : vcl::TCustomControl(nullptr), FShadow(shadow), FSpec(spec) {
    // Strip windows start hidden and appear only through ShowPart.
    SetVisible(false);
    const win::TRect& r = spec.Rect;
    // The window has popup style, so the strip's screen rectangle gives its bounds directly.
    SetBounds(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
    // Opaque strips keep no image and are filled by Paint; strips too small to show get no image
    // either.
    if (!FShadow->IsLayered() || !CanShow())
        return;
    // Black with premultiplied alpha: the alpha byte alone carries the shade.
    const std::vector<uint8_t> alpha = CalcShadowAlpha(spec, FShadow->GetDepth());
    FImage = std::make_unique<vcl::TBitmap>();
    FImage->SetPixelFormat(vcl::pf32bit);
    FImage->SetSize(GetWidth(), GetHeight());
    for (int32_t y = 0; y < GetHeight(); ++y) {
        auto* row = static_cast<uint8_t*>(FImage->ScanLine(y));
        for (int32_t x = 0; x < GetWidth(); ++x) {
            row[4 * x] = row[4 * x + 1] = row[4 * x + 2] = 0;
            row[4 * x + 3] = alpha[size_t(y) * size_t(GetWidth()) + size_t(x)];
        }
    }
}

TxbBarShadowPart::~TxbBarShadowPart() = default;

bool TxbBarShadowPart::CanShow() const { return ShadowPartShows(FSpec, FShadow->GetDepth()); }

// HidePart destroys the handle, so these params are applied again at each later ShowPart, reading
// the owner's handle and topmost state afresh.
void TxbBarShadowPart::CreateParams(vcl::TCreateParams& params) {
    vcl::TCustomControl::CreateParams(params);
    TCustomxbBarControl* owner = FShadow->GetOwner();
    params.Style = win::WS_POPUP;
    params.ExStyle = 0;
    if (FShadow->IsLayered())
        params.ExStyle |= win::WS_EX_LAYERED;
    if (owner && owner->HandleAllocated()) {
        params.WndParent = owner->GetHandle();
        // A topmost bar window sits in the topmost band above ordinary windows, so the strip takes
        // the flag too in order to be stacked next to it.
        if (win::GetWindowLong(owner->GetHandle(), win::GWL_EXSTYLE) & win::WS_EX_TOPMOST)
            params.ExStyle |= win::WS_EX_TOPMOST;
    }
    params.WindowClassStyle = 0;
}

void TxbBarShadowPart::WndProc(vcl::TMessage& message) {
    // Clicks go to the windows below.
    if (message.Msg == win::WM_NCHITTEST) {
        message.Result = win::HTTRANSPARENT;
        return;
    }
    // A layered strip's pixels are the alpha image handed over by UpdateLayeredWindow: erasing it would leave
    // colour without alpha, which a compositor adds to what lies below (white).
    if (message.Msg == win::WM_ERASEBKGND && FImage) {
        message.Result = 1;
        return;
    }
    vcl::TCustomControl::WndProc(message);
}

// Only opaque strips paint; a layered strip's pixels come from UpdateLayeredWindow in ShowPart.
void TxbBarShadowPart::Paint() {
    if (FImage)
        return;
    const win::TRect r = GetClientRect();
    win::FillRect(GetCanvas()->GetHandle(), &r, win::GetSysColorBrush(win::COLOR_BTNSHADOW));
}

void TxbBarShadowPart::ShowPart() {
    TCustomxbBarControl* owner = FShadow->GetOwner();
    // The owner needs a handle, because the strip is created owned by it and then stacked by that
    // handle.
    if (!CanShow() || !owner || !owner->HandleAllocated())
        return;
    // Creates the window through CreateParams when there is none yet, or when HidePart destroyed
    // it.
    HandleNeeded();
    if (FImage) {
        const win::TSize size{GetWidth(), GetHeight()};
        const win::TPoint origin{0, 0};
        // Constant alpha 255 together with AC_SRC_ALPHA leaves each pixel's own premultiplied
        // alpha as its opacity.
        win::BLENDFUNCTION blend{win::AC_SRC_OVER, 0, 255, win::AC_SRC_ALPHA};
        // The null destination point keeps the position given by SetBounds; only the size and the
        // pixels are handed over.
        win::UpdateLayeredWindow(GetHandle(), nullptr, nullptr, &size, FImage->GetCanvas()->GetHandle(), &origin, 0,
                                 &blend, win::ULW_ALPHA);
    }
    // Directly behind its window.
    win::SetWindowPos(GetHandle(), owner->GetHandle(), 0, 0, 0, 0,
                      win::SWP_SHOWWINDOW | win::SWP_NOACTIVATE | win::SWP_NOMOVE | win::SWP_NOSIZE);
}

void TxbBarShadowPart::HidePart() {
    // Without a handle there is nothing to hide; destroying the handle lets the next ShowPart
    // build a fresh window.
    if (!HandleAllocated())
        return;
    win::ShowWindow(GetHandle(), win::SW_HIDE);
    DestroyHandle();
}

// ---- TxbBarShadow ------------------------------------------------------------------------------------------------

TxbBarShadow::TxbBarShadow(TCustomxbBarControl* owner) : FOwner(owner) {}

// Strips are hidden and their handles destroyed before the vector frees them.
TxbBarShadow::~TxbBarShadow() { FreeParts(); }

bool TxbBarShadow::IsLayered() const {
    // UpdateLayeredWindowProc is the entry bound at start-up; without it, strips are never
    // layered.
    if (!UpdateLayeredWindowProc)
        return false;
    // The entry bound at start-up is offered only while the desktop composites windows: look it up again, so
    // that a desktop that stops (or starts) compositing gets the right kind of strip the next time.
    win::HMODULE user32 = win::LoadLibraryA("USER32");
    if (!user32)
        return false;
    const bool served = win::GetProcAddress(user32, "UpdateLayeredWindow") != nullptr;
    win::FreeLibrary(user32);
    if (!served)
        return false;
    win::HDC dc = win::GetDC(nullptr);
    const int bits = win::GetDeviceCaps(dc, win::BITSPIXEL);
    win::ReleaseDC(nullptr, dc);
    // Palette screens of 8 bits per pixel or fewer get opaque strips.
    return bits > 8;
}

int32_t TxbBarShadow::GetDepth() const { return IsLayered() ? 4 : 2; }

// Any change of rectangles discards every strip window and builds new ones, shown at once if the
// shadow is shown.
void TxbBarShadow::SetBounds(const win::TRect& ownerRect, const win::TRect& windowRect) {
    FOwnerRect = ownerRect;
    FWindowRect = windowRect;
    RebuildParts();
}

void TxbBarShadow::SetShown(bool value) {
    // An unchanged value does nothing, so repeating SetShown(true) neither recreates nor restacks
    // strips.
    if (!vcl::SetIfChanged(FShown, value))
        return;
    for (auto& part : FParts)
        if (value)
            part->ShowPart();
        else
            part->HidePart();
}

void TxbBarShadow::FreeParts() {
    for (auto& part : FParts)
        part->HidePart();
    FParts.clear();
}

void TxbBarShadow::RebuildParts() {
    FreeParts();
    // An empty window rectangle leaves no strips and keeps FHorizontal as it was.
    if (FWindowRect.IsEmpty())
        return;
    // GetDepth is asked on each rebuild, so depth and strip kind follow the current screen;
    // CalcShadowParts sets FHorizontal through its out parameter.
    for (const TxbShadowPartSpec& spec : CalcShadowParts(FOwnerRect, FWindowRect, GetDepth(), FHorizontal)) {
        FParts.push_back(std::make_unique<TxbBarShadowPart>(this, spec));
        if (FShown)
            FParts.back()->ShowPart();
    }
}

} // namespace bars
