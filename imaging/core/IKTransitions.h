// TIKTransitionEffects: animates the change from one picture to another inside a view. While it runs, every
// tick of its timer composes a frame from the source picture, the target picture (and, for the fades, the
// view's background colour) at the progress the clock has reached, 0 to 1024 over Duration milliseconds, and
// copies the frame onto the view's client area. The view's painting stays locked meanwhile.
#pragma once

#include "platform/vcl/Object.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vcl {
class TBitmap;
class TTimer;
} // namespace vcl

namespace imaging {

class TIKView;

enum TIKTransitionType : uint8_t {
    ikttNone,
    ikttCrossDissolve,
    ikttFadeOut,
    ikttFadeIn,
    ikttFadeOutIn,
    ikttLeftRight1,
    ikttLeftRight2,
    ikttRightLeft1,
    ikttRightLeft2,
    ikttUpDown1,
    ikttUpDown2,
    ikttDownUp1,
    ikttDownUp2,
    ikttFromUpLeft,
    ikttFromUpRight,
    ikttFromBottomLeft,
    ikttFromBottomRight,
    ikttMoveLeftRight1,
    ikttMoveLeftRight2,
    ikttMoveRightLeft1,
    ikttMoveRightLeft2,
    ikttMoveUpDown1,
    ikttMoveUpDown2,
    ikttMoveDownUp1,
    ikttMoveDownUp2,
    ikttRandomPoints,
    ikttRandomBoxes,
    ikttCenter1,
    ikttCenter2,
    ikttCenterZoom1,
    ikttCenterZoom2
};
constexpr int32_t IKTransitionCount = int32_t(ikttCenterZoom2) + 1;

class TIKTransitionEffects : public vcl::TObject {
public:
    explicit TIKTransitionEffects(TIKView* view);
    ~TIKTransitionEffects() override;

    // Starts a transition from source to target, each copied at the view's client size in 24 bits
    // (stretched when its size differs), over duration milliseconds: the view's painting is locked and the
    // timer runs. ikttNone starts nothing. A running transition is stopped first.
    void Start(TIKTransitionType effect, int32_t duration, vcl::TBitmap* source, vcl::TBitmap* target);
    // The timer's tick: composes and shows the next frame; the tick that reaches Duration stops.
    void Step();
    // Ends a running transition: the timer stops, the pictures shrink to 1 x 1, the view's painting is
    // unlocked, and with UpdateWhenDone the view updates.
    void Stop();

    bool GetRunning() const { return FRunning; }
    int32_t GetProgress() const { return FProgress; }
    TIKTransitionType GetEffect() const { return FEffect; }
    int32_t GetDuration() const { return FDuration; }
    void SetDuration(int32_t value) { FDuration = value; }
    bool GetUpdateWhenDone() const { return FUpdateWhenDone; }
    void SetUpdateWhenDone(bool value) { FUpdateWhenDone = value; }
    int32_t GetFrameCount() const { return FFrameCount; }
    int32_t GetRandomDone() const { return FRandomDone; }
    int32_t GetWidth() const { return FWidth; }
    int32_t GetHeight() const { return FHeight; }
    vcl::TBitmap* GetFrame() const { return FFrame.get(); }
    vcl::TTimer* GetTimer() const { return FTimer; }

    // Composes the frame of effect for progress p from the pictures in place (what Step does before it
    // shows the frame).
    void Compose(TIKTransitionType effect, int32_t p);

private:
    using TRows = std::vector<uint8_t*>;

    void Resize(int32_t width, int32_t height);
    static void Fill(vcl::TBitmap* into, vcl::TBitmap* from, int32_t width, int32_t height);
    void TakeRows();
    void ShowFrame();
    // Frame pixels: blends, copies of rectangles (clipped), lines, stretched copies.
    void Blend(const TRows& a, int32_t wa, const TRows& b, int32_t wb);
    void BlendBackground(const TRows& picture, int32_t wPicture, int32_t wBackground);
    void Copy(const TRows& from, int32_t x, int32_t y, int32_t w, int32_t h, int32_t fromX, int32_t fromY);
    void CopyAll(const TRows& from) { Copy(from, 0, 0, FWidth, FHeight, 0, 0); }
    void SourceAtStart(int32_t p);
    void VerticalLine(int32_t x);
    void HorizontalLine(int32_t y);
    void Stretch(vcl::TBitmap* from, int32_t x, int32_t y, int32_t w, int32_t h);
    // The effects, by family.
    void Wipe(TIKTransitionType effect, int32_t p);
    void Slide(TIKTransitionType effect, int32_t p);
    void Push(TIKTransitionType effect, int32_t p);
    void RandomPoints(int32_t p);
    void RandomBoxes(int32_t p);
    void Center(TIKTransitionType effect, int32_t p);

    std::unique_ptr<vcl::TBitmap> FSource, FTarget, FFrame;
    TRows FSourceRows, FTargetRows, FFrameRows;
    int32_t FWidth = 0, FHeight = 0;
    bool FRunning = false;
    TIKView* FView;
    vcl::TTimer* FTimer; // owned by the view
    int32_t FProgress = 0;
    int32_t FRandomDone = 0;
    TIKTransitionType FEffect = ikttNone;
    int32_t FDuration = 1000;
    uint32_t FStartTick = 0;
    bool FUpdateWhenDone = false;
    int32_t FFrameCount = 0;
};

} // namespace imaging
