// The transition engine: its pictures and their row tables, the clock-driven step, and the thirty effects
// composed on 24-bit rows. Blends weigh each channel with 10-bit weights; copies are clipped to the picture
// (a rectangle whose rounded edges reach one past it is cut there).
#include "imaging/core/IKTransitions.h"

#include "imaging/core/IKPixelUtils.h"
#include "imaging/core/IKView.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Canvas.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/GraphicsObjects.h"
#include "platform/vcl/SysUtils.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/kernel/Clock.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace imaging {

namespace {

// a * b / 1024 with the fraction dropped, for a size or position of the picture at progress a.
int32_t TransScale(int64_t a, int64_t b) {
    return int32_t((a * b) >> 10);
}

int32_t TransRound(double x) {
    return int32_t(vcl::Round(x));
}

} // namespace

TIKTransitionEffects::TIKTransitionEffects(TIKView* view) : FView(view) {
    FSource = std::make_unique<vcl::TBitmap>();
    FTarget = std::make_unique<vcl::TBitmap>();
    FFrame = std::make_unique<vcl::TBitmap>();
    Resize(1, 1);
    FTimer = new vcl::TTimer(view);
    FTimer->SetEnabled(false);
    FTimer->SetInterval(1);
    FTimer->SetOnTimer([this](vcl::TObject*) { Step(); });
}

TIKTransitionEffects::~TIKTransitionEffects() {
    FTimer->Free();
}

void TIKTransitionEffects::Resize(int32_t width, int32_t height) {
    FSourceRows.clear();
    FTargetRows.clear();
    FFrameRows.clear();
    for (vcl::TBitmap* b : {FSource.get(), FTarget.get(), FFrame.get()}) {
        b->SetPixelFormat(vcl::pf24bit);
        b->SetSize(width, height);
    }
    FWidth = width;
    FHeight = height;
}

// The picture at width x height in 24 bits: copied, or stretched when its size differs.
void TIKTransitionEffects::Fill(vcl::TBitmap* into, vcl::TBitmap* from, int32_t width, int32_t height) {
    vcl::TCanvas* canvas = into->GetCanvas();
    if (from->GetWidth() == width && from->GetHeight() == height) {
        canvas->Draw(0, 0, from);
        return;
    }
    win::SetStretchBltMode(canvas->GetHandle(), win::COLORONCOLOR);
    canvas->StretchDraw(win::TRect{0, 0, width, height}, from);
}

// The row tables, top row first. The bitmaps' handles are made first, so that drawing on them later (the
// zooming effects) leaves the rows where they are.
void TIKTransitionEffects::TakeRows() {
    const auto rows = [this](vcl::TBitmap* b, TRows& table) {
        b->GetHandle();
        table.resize(size_t(FHeight));
        for (int32_t y = 0; y < FHeight; ++y)
            table[size_t(y)] = static_cast<uint8_t*>(b->ScanLine(y));
    };
    rows(FSource.get(), FSourceRows);
    rows(FTarget.get(), FTargetRows);
    rows(FFrame.get(), FFrameRows);
}

void TIKTransitionEffects::Start(TIKTransitionType effect, int32_t duration, vcl::TBitmap* source,
                                 vcl::TBitmap* target) {
    if (effect == ikttNone || int32_t(effect) >= IKTransitionCount || !source || !target)
        return;
    Stop();
    const int32_t width = FView->GetClientWidth(), height = FView->GetClientHeight();
    if (width <= 0 || height <= 0)
        return;
    Resize(width, height);
    Fill(FSource.get(), source, width, height);
    Fill(FTarget.get(), target, width, height);
    TakeRows();
    FEffect = effect;
    FDuration = duration;
    FProgress = 0;
    FRandomDone = 0;
    FStartTick = win::GetTickCount();
    FRunning = true;
    FView->LockPaint();
    FTimer->SetEnabled(true);
}

void TIKTransitionEffects::Step() {
    if (!FRunning)
        return;
    ++FFrameCount;
    Compose(FEffect, FProgress);
    ShowFrame();
    const uint32_t elapsed = win::GetTickCount() - FStartTick;
    // A duration of 0 or less is over at its first tick.
    if (FDuration <= 0 || elapsed >= uint32_t(FDuration)) {
        FProgress = 1024;
        Stop();
        return;
    }
    FProgress = std::min(int32_t(std::trunc(double(elapsed) / FDuration * 1024)), 1024);
}

void TIKTransitionEffects::Stop() {
    if (!FRunning || FEffect == ikttNone)
        return;
    FTimer->SetEnabled(false);
    FRunning = false;
    Resize(1, 1);
    FView->UnlockPaintNoUpdate();
    if (FUpdateWhenDone)
        FView->Update();
}

void TIKTransitionEffects::ShowFrame() {
    if (!FView->HandleAllocated())
        return;
    vcl::TCanvas* canvas = FView->GetCanvas();
    win::BitBlt(canvas->GetHandle(), 0, 0, FWidth, FHeight, FFrame->GetCanvas()->GetHandle(), 0, 0, win::SRCCOPY);
    // Outside a paint the view's canvas drew on a context of its own: letting it go shows the frame now.
    if (auto* controlCanvas = dynamic_cast<vcl::TControlCanvas*>(canvas))
        controlCanvas->FreeHandle();
}

// ---- Frame pixels -----------------------------------------------------------------------------------------

void TIKTransitionEffects::Blend(const TRows& a, int32_t wa, const TRows& b, int32_t wb) {
    const size_t bytes = 3 * size_t(FWidth);
    for (int32_t y = 0; y < FHeight; ++y) {
        const uint8_t *pa = a[size_t(y)], *pb = b[size_t(y)];
        uint8_t* out = FFrameRows[size_t(y)];
        for (size_t i = 0; i < bytes; ++i)
            out[i] = uint8_t((pa[i] * wa + pb[i] * wb) >> 10);
    }
}

void TIKTransitionEffects::BlendBackground(const TRows& picture, int32_t wPicture, int32_t wBackground) {
    const TIKColorTriple bg = IKColorToTriple(vcl::ColorToRGB(FView->GetBackground()));
    const int32_t back[3] = {bg.B * wBackground, bg.G * wBackground, bg.R * wBackground};
    for (int32_t y = 0; y < FHeight; ++y) {
        const uint8_t* p = picture[size_t(y)];
        uint8_t* out = FFrameRows[size_t(y)];
        for (size_t i = 0; i < 3 * size_t(FWidth); ++i)
            out[i] = uint8_t((back[i % 3] + p[i] * wPicture) >> 10);
    }
}

// w x h pixels of from at (fromX, fromY) onto the frame at (x, y), both rectangles clipped to the picture.
void TIKTransitionEffects::Copy(const TRows& from, int32_t x, int32_t y, int32_t w, int32_t h, int32_t fromX,
                                int32_t fromY) {
    const auto clip = [](int32_t& at, int32_t& fromAt, int32_t& size, int32_t limit) {
        const int32_t cut = std::max({0, -at, -fromAt});
        at += cut;
        fromAt += cut;
        size = std::min({size - cut, limit - at, limit - fromAt});
    };
    clip(x, fromX, w, FWidth);
    clip(y, fromY, h, FHeight);
    if (w <= 0 || h <= 0)
        return;
    for (int32_t r = 0; r < h; ++r)
        std::memcpy(FFrameRows[size_t(y + r)] + 3 * size_t(x), from[size_t(fromY + r)] + 3 * size_t(fromX),
                    3 * size_t(w));
}

// Effects that build on the previous frame begin with the source.
void TIKTransitionEffects::SourceAtStart(int32_t p) {
    if (p == 0)
        CopyAll(FSourceRows);
}

// Lines are red (B, G, R = 0, 0, 255), from one edge of the picture to the other.
void TIKTransitionEffects::VerticalLine(int32_t x) {
    if (x < 0 || x >= FWidth)
        return;
    for (uint8_t* row : FFrameRows) {
        row[3 * size_t(x)] = 0;
        row[3 * size_t(x) + 1] = 0;
        row[3 * size_t(x) + 2] = 255;
    }
}

void TIKTransitionEffects::HorizontalLine(int32_t y) {
    if (y < 0 || y >= FHeight)
        return;
    for (int32_t x = 0; x < FWidth; ++x) {
        uint8_t* p = FFrameRows[size_t(y)] + 3 * size_t(x);
        p[0] = 0;
        p[1] = 0;
        p[2] = 255;
    }
}

void TIKTransitionEffects::Stretch(vcl::TBitmap* from, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (w <= 0 || h <= 0)
        return;
    win::HDC dc = FFrame->GetCanvas()->GetHandle();
    win::SetStretchBltMode(dc, win::COLORONCOLOR);
    win::StretchBlt(dc, x, y, w, h, from->GetCanvas()->GetHandle(), 0, 0, FWidth, FHeight, win::SRCCOPY);
    win::GdiFlush();
}

// ---- The effects ------------------------------------------------------------------------------------------

void TIKTransitionEffects::Compose(TIKTransitionType effect, int32_t p) {
    if (FFrameRows.empty())
        return;
    switch (effect) {
    case ikttNone:
        return;
    case ikttCrossDissolve:
        Blend(FSourceRows, 1024 - p, FTargetRows, p);
        return;
    case ikttFadeOut:
        BlendBackground(FSourceRows, 1024 - p, p);
        return;
    case ikttFadeIn:
        BlendBackground(FTargetRows, p, 1024 - p);
        return;
    case ikttFadeOutIn:
        if (p < 512)
            Compose(ikttFadeOut, 2 * p);
        else
            Compose(ikttFadeIn, 2 * p - 1024);
        return;
    case ikttRandomPoints:
        RandomPoints(p);
        return;
    case ikttRandomBoxes:
        RandomBoxes(p);
        return;
    default:
        break;
    }
    if (effect <= ikttDownUp2)
        Wipe(effect, p);
    else if (effect <= ikttFromBottomRight)
        Slide(effect, p);
    else if (effect <= ikttMoveDownUp2)
        Push(effect, p);
    else
        Center(effect, p);
}

// The target uncovered from one side, with a red line at its edge for the second kind.
void TIKTransitionEffects::Wipe(TIKTransitionType effect, int32_t p) {
    SourceAtStart(p);
    const int32_t w = FWidth, h = FHeight;
    int32_t x = -1, y = -1;
    if (effect == ikttLeftRight1 || effect == ikttLeftRight2) {
        x = TransScale(p, w);
        Copy(FTargetRows, 0, 0, x, h, 0, 0);
    } else if (effect == ikttRightLeft1 || effect == ikttRightLeft2) {
        x = TransRound(w * (1024.0 - p) / 1024);
        Copy(FTargetRows, x, 0, TransRound(p * double(w) / 1024), h, x, 0);
    } else if (effect == ikttUpDown1 || effect == ikttUpDown2) {
        y = TransRound(p * double(h) / 1024);
        Copy(FTargetRows, 0, 0, w, y, 0, 0);
    } else {
        y = TransRound(h * (1024.0 - p) / 1024);
        Copy(FTargetRows, 0, y, w, TransRound(p * double(h) / 1024), 0, y);
    }
    if (effect == ikttLeftRight2 || effect == ikttRightLeft2)
        VerticalLine(x);
    if (effect == ikttUpDown2 || effect == ikttDownUp2)
        HorizontalLine(y);
}

// The whole target slides in from a corner.
void TIKTransitionEffects::Slide(TIKTransitionType effect, int32_t p) {
    SourceAtStart(p);
    const int32_t dx = TransScale(1024 - p, FWidth), dy = TransScale(1024 - p, FHeight);
    const bool left = effect == ikttFromUpLeft || effect == ikttFromBottomLeft;
    const bool up = effect == ikttFromUpLeft || effect == ikttFromUpRight;
    Copy(FTargetRows, left ? -dx : dx, up ? -dy : dy, FWidth, FHeight, 0, 0);
}

// The target pushes the source out (first kind), or slides over it (second kind).
void TIKTransitionEffects::Push(TIKTransitionType effect, int32_t p) {
    const int32_t w = FWidth, h = FHeight;
    const TRows &s = FSourceRows, &t = FTargetRows;
    const int32_t cw = TransScale(p, w), ch = TransScale(p, h);
    const int32_t rw = TransScale(1024 - p, w), rh = TransScale(1024 - p, h);
    switch (effect) {
    case ikttMoveLeftRight1:
        Copy(t, 0, 0, cw, h, w - cw, 0);
        Copy(s, cw, 0, w - cw, h, 0, 0);
        return;
    case ikttMoveLeftRight2:
        Copy(t, 0, 0, cw, h, 0, 0);
        Copy(s, cw, 0, w - cw, h, 0, 0);
        return;
    case ikttMoveRightLeft1:
        Copy(s, 0, 0, rw, h, w - rw, 0);
        Copy(t, rw, 0, w - rw, h, 0, 0);
        return;
    case ikttMoveRightLeft2:
        Copy(s, 0, 0, rw, h, 0, 0);
        Copy(t, rw, 0, w - rw, h, 0, 0);
        return;
    case ikttMoveUpDown1:
        Copy(t, 0, 0, w, ch, 0, h - ch);
        Copy(s, 0, ch, w, h - ch, 0, 0);
        return;
    case ikttMoveUpDown2:
        Copy(t, 0, 0, w, ch, 0, 0);
        Copy(s, 0, ch, w, h - ch, 0, 0);
        return;
    case ikttMoveDownUp1:
        Copy(s, 0, 0, w, rh, 0, h - rh);
        Copy(t, 0, rh, w, h - rh, 0, 0);
        return;
    default: // ikttMoveDownUp2
        Copy(s, 0, 0, w, rh, 0, h - rh);
        Copy(t, 0, rh, w, h - rh, 0, rh);
        return;
    }
}

// Each row gets the target's pixel at columns drawn at random, as many more as the progress has made due.
void TIKTransitionEffects::RandomPoints(int32_t p) {
    if (p == 0) {
        CopyAll(FSourceRows);
        return;
    }
    const int32_t n = TransRound(p * double(FWidth) * (p / 180.0) / 1024);
    for (int32_t y = 0; y < FHeight; ++y)
        for (int32_t i = FRandomDone; i < n; ++i) {
            const int32_t x = vcl::Random(FWidth);
            std::memcpy(FFrameRows[size_t(y)] + 3 * size_t(x), FTargetRows[size_t(y)] + 3 * size_t(x), 3);
        }
    FRandomDone = std::max(FRandomDone, n);
}

// Boxes of 8 x 8 on the 8-pixel grid, copied from the target.
void TIKTransitionEffects::RandomBoxes(int32_t p) {
    if (p == 0) {
        CopyAll(FSourceRows);
        return;
    }
    const int64_t boxes = int64_t(FWidth) * FHeight / 64;
    const int32_t n = TransRound(p * double(boxes) * (p / 180.0) / 1024);
    for (int32_t i = FRandomDone; i < n; ++i) {
        const int32_t x = vcl::Random(FWidth) & ~7;
        const int32_t y = vcl::Random(FHeight) & ~7;
        Copy(FTargetRows, x, y, 8, 8, x, y);
    }
    FRandomDone = std::max(FRandomDone, n);
}

// A rectangle grows from the centre (the target over the source), or shrinks into it (the source over the
// target); the zooming kinds stretch the whole picture into it.
void TIKTransitionEffects::Center(TIKTransitionType effect, int32_t p) {
    const bool grow = effect == ikttCenter1 || effect == ikttCenterZoom1;
    const int32_t q = grow ? p : 1024 - p;
    const int32_t x = FWidth / 2 - TransScale(q, FWidth / 2), y = FHeight / 2 - TransScale(q, FHeight / 2);
    const int32_t w = TransScale(q, FWidth), h = TransScale(q, FHeight);
    if (grow)
        SourceAtStart(p);
    else
        CopyAll(FTargetRows);
    if (effect == ikttCenter1)
        Copy(FTargetRows, x, y, w, h, x, y);
    else if (effect == ikttCenter2)
        Copy(FSourceRows, x, y, w, h, x, y);
    else
        Stretch(grow ? FTarget.get() : FSource.get(), x, y, w, h);
}

} // namespace imaging
