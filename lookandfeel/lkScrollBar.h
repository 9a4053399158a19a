// TlkScrollBar: a scroll bar drawn by the look-and-feel painters: two arrows, the thumb and the two tracks
// beside it, each in one of the painter's button states, with hot tracking where the painter shows hot
// states, repeat on held arrows and tracks (400 ms, then every 60 ms), and thumb dragging that snaps back
// when the pointer goes far from the bar. Range arithmetic is 64-bit, so a bar may cover every 32-bit value.
#pragma once

#include "lookandfeel/lkClasses.h"
#include "lookandfeel/lkLookAndFeelPainters.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/ExtCtrls.h"

#include <cstdint>
#include <memory>

namespace vcl {
class TBitmap;
}

namespace lookandfeel {

class TlkCanvas;
class TlkLookAndFeel;
class TlkTimer;
class TxbThemeChangedNotificator;

class TlkScrollBar : public vcl::TCustomControl, public TlkLinkedObject {
public:
    explicit TlkScrollBar(vcl::TComponent* owner);
    ~TlkScrollBar() override;

    vcl::TScrollBarKind GetKind() const { return FKind; }
    void SetKind(vcl::TScrollBarKind value);
    TlkLookAndFeel* GetLookAndFeel() const { return FLookAndFeel.get(); }
    // Copies the given settings.
    void SetLookAndFeel(TlkLookAndFeel* value);
    int32_t GetMin() const { return FMin; }
    void SetMin(int32_t value) { SetScrollParams(value, FMax, FPosition, FPageSize, true); }
    int32_t GetMax() const { return FMax; }
    void SetMax(int32_t value) { SetScrollParams(FMin, value, FPosition, FPageSize, true); }
    int32_t GetPageSize() const { return FPageSize; }
    void SetPageSize(int32_t value) { SetScrollParams(FMin, FMax, FPosition, value, true); }
    int32_t GetPosition() const { return FPosition; }
    void SetPosition(int32_t value) { SetScrollParams(FMin, FMax, value, FPageSize, true); }
    vcl::TScrollBarInc GetSmallChange() const { return FSmallChange; }
    void SetSmallChange(vcl::TScrollBarInc value) { FSmallChange = ClampInc(value); }
    vcl::TScrollBarInc GetLargeChange() const { return FLargeChange; }
    void SetLargeChange(vcl::TScrollBarInc value) { FLargeChange = ClampInc(value); }
    bool GetUnlimitedTracking() const { return FUnlimitedTracking; }
    void SetUnlimitedTracking(bool value) { FUnlimitedTracking = value; }

    // The one writer of the range values: raises EInvalidOperation ("Scrollbar property out of range") when
    // max is below min or below the page size, and clamps the position into min..max.
    void SetScrollParams(int32_t min, int32_t max, int32_t position, int32_t pageSize, bool redraw);
    void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) override;
    void Dispatch(vcl::TMessage& message) override;

    vcl::TNotifyEvent OnChange;
    vcl::TScrollEvent OnScroll;

    // The layout and state, for the painters' users and the tests.
    const win::TRect& GetFirstArrowRect() const { return FFirstArrowRect; }
    const win::TRect& GetSecondArrowRect() const { return FSecondArrowRect; }
    const win::TRect& GetThumbRect() const { return FThumbRect; }
    const win::TRect& GetTrackBeforeRect() const { return FTrackBeforeRect; }
    const win::TRect& GetTrackAfterRect() const { return FTrackAfterRect; }
    int32_t GetThumbSize() const { return FThumbSize; }
    TlkScrollBarPart GetPressedPart() const { return FPressedPart; }
    TlkScrollBarPart GetHotPart() const { return FHotPart; }
    TlkTimer* GetRepeatTimer() const { return FRepeatTimer.get(); }
    // The part at a client point (0 for none).
    TlkScrollBarPart HitTestPart(int32_t x, int32_t y) const;
    TlkButtonState PartPaintState(TlkScrollBarPart part);
    const TlkCustomLookAndFeelPainter* Painter();

protected:
    virtual void Change();
    virtual void DoScroll(vcl::TScrollCode code, int32_t& position);
    void Scroll(vcl::TScrollCode code);
    void Paint() override;
    void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int32_t x, int32_t y) override;
    void MouseMove(vcl::TShiftState shift, int32_t x, int32_t y) override;
    void MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int32_t x, int32_t y) override;
    virtual void MouseEnter(vcl::TControl* control);
    virtual void MouseLeave(vcl::TControl* control);
    void StopScrolling();

private:
    static vcl::TScrollBarInc ClampInc(vcl::TScrollBarInc value) { return value < 1 ? 1 : value; }
    bool Horizontal() const { return FKind == vcl::sbHorizontal; }
    void LayoutParts();
    void CalcThumbRect();
    void CalcTrackRects();
    void RecalcThumbSize();
    void LookAndFeelChanged();
    void ThemeChanged();
    void RepeatTimerTick();
    void ScrollForPart(TlkScrollBarPart part);
    // The value the thumb's place stands for, within Min..Max.
    int32_t ThumbPositionToValue() const;
    int32_t TrackStart() const;
    int32_t TrackEnd() const;

    vcl::TScrollBarKind FKind = vcl::sbHorizontal;
    int32_t FMin = 0, FMax = 100, FPosition = 0, FPageSize = 0;
    vcl::TScrollBarInc FSmallChange = 1, FLargeChange = 1;
    bool FUnlimitedTracking = false;

    std::unique_ptr<vcl::TBitmap> FOffscreenBitmap;
    std::unique_ptr<TlkCanvas> FBitmapCanvas;
    std::unique_ptr<TlkLookAndFeel> FLookAndFeel;
    std::unique_ptr<TxbThemeChangedNotificator> FThemeNotificator;
    std::unique_ptr<TlkTimer> FRepeatTimer;
    win::TRect FFirstArrowRect, FSecondArrowRect, FThumbRect, FTrackBeforeRect, FTrackAfterRect;
    int32_t FThumbSize = 8;
    TlkScrollBarPart FPressedPart = 0, FHotPart = 0;
    win::TPoint FDownMousePos;
    int32_t FSavedPosition = 0;
    win::TPoint FSavedThumbPos;
};

} // namespace lookandfeel
