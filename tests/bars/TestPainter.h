// The painter family of the tests: the Enhanced family's metrics, and every drawing operation fills its
// rectangle with a colour of its own and records the call with the item's state flags. A manager of the
// tests answers it from GetPainterClass, so that bar windows can be drawn and checked pixel by pixel before
// (and independently of) the real families' drawing.
#pragma once

#include "bars/xbBarControl.h"
#include "bars/xbBarItemControl.h"
#include "bars/xbBarManager.h"
#include "bars/xbBarPainter.h"
#include "bars/xbBarToolbar.h"
#include "platform/win/gdi/Gdi.h"

#include <string>
#include <vector>

namespace barstest {

// The drawing operations, each with its own colour (TestPainterColor).
enum TTestSlot {
    // Slot order matters: TestPainterColor derives each colour from the slot's position, so
    // inserting a slot in the middle changes the colour of every slot after it.
    tsItemGlyph,
    tsMenuButton,
    tsItemCaption,
    tsLoweredFrame,
    tsDropDownButtonPart,
    tsDockBackground,
    tsDockedBarBackground,
    tsFloatingBarBackground,
    tsOwnerJoint,
    tsToolbarSeparator,
    tsDockedFrame,
    tsFloatingFrame,
    tsFloatingCaption,
    tsCaption,
    tsCaptionButton,
    tsCaptionCloseButton,
    tsFloatingBackground,
    tsMarkBackground,
    tsMarkChevrons,
    tsMarkArrow,
    tsMenuBarCaptionButton,
    tsSizeGrip,
    tsStatusBarBorder,
    // tsSlotCount only counts the slots before it; no drawing operation records it.
    tsSlotCount
};

// The colour a slot fills with: distinct for every slot, none of them grey (so none is a system colour of
// the headless screen's scheme by accident).
inline int32_t TestPainterColor(TTestSlot slot) {
    // Adding one keeps the first slot away from index zero; for tsItemGlyph, i = 1 gives RGB(49,
    // 243, 67), and for tsStatusBarBorder, i = 23 gives RGB(247, 89, 141), so every channel stays
    // within a byte for the drawn slots.
    const int i = int(slot) + 1;
    return int32_t(win::RGB(uint8_t(40 + i * 9), uint8_t(250 - i * 7), uint8_t((i * 67) % 200)));
}

// One recorded drawing call.
struct TTestPaintCall {
    // Identifies which overridden operation made the call, so CallsOf can filter by it.
    TTestSlot Slot;
    // The rectangle as the operation received it, recorded even when it is empty and nothing was
    // painted.
    win::TRect Rect;
    // Stays empty for the window, bar and dock operations, which pass no states to Fill.
    bars::TxbItemDrawStates States;
    const void* Object; // the item control, window or dock drawn for
    int32_t Extra;      // alignment, state or kind where the operation takes one
    std::string Text;   // the caption drawn
};

class TTestPainter : public bars::TxbBarItemControlEnhancedPainter {
public:
    const char* ClassName() const override { return "TTestPainter"; }
    // The constructor is protected, so this function-local static is the only instance, and every
    // TTestPainterManager hands out the same pointer.
    static const TTestPainter* Instance() {
        static const TTestPainter painter;
        return &painter;
    }
    // One process-wide log that every Record appends to. Nothing in this class clears it, so calls
    // from earlier drawing stay in it until a caller empties it.
    static std::vector<TTestPaintCall>& Calls() {
        static std::vector<TTestPaintCall> calls;
        return calls;
    }
    // The calls of one slot, in order.
    static std::vector<TTestPaintCall> CallsOf(TTestSlot slot) {
        // Returns a copy filtered in recording order, so later drawing does not change a result
        // already taken.
        std::vector<TTestPaintCall> result;
        for (const TTestPaintCall& call : Calls())
            if (call.Slot == slot)
                result.push_back(call);
        return result;
    }

    // ---- Item controls
    void DrawItemGlyph(const bars::TxbPaintItem& item, win::HDC dc, const win::TRect& rect,
                       const win::TRect* glyphRect = nullptr) const override {
        // A glyph rectangle, when given, replaces the item rectangle both for painting and in the
        // record. Extra carries the item's paint type.
        Fill(tsItemGlyph, dc, glyphRect ? *glyphRect : rect, item.Source, item.States,
             int32_t(item.PaintType));
    }
    void DrawMenuButton(const bars::TxbPaintItem& item, win::HDC dc, const win::TRect& rect) const override {
        Fill(tsMenuButton, dc, rect, item.Source, item.States);
    }
    void DrawItemCaption(const bars::TxbPaintItem& item, win::HDC dc, int32_t alignment,
                         const win::TRect& rect, const std::string& text, bool, bool, bool) const override {
        Fill(tsItemCaption, dc, rect, item.Source, item.States, alignment, text);
    }
    void DrawLoweredFrame(const bars::TxbPaintItem& item, win::HDC dc, win::TRect& rect) const override {
        // The fill and the record use the whole rectangle before it is shrunk.
        Fill(tsLoweredFrame, dc, rect, item.Source);
        const int32_t w = GetLoweredFrameWidth();
        // Shrinks the caller's rectangle in place by the frame width on every side, so the caller
        // draws the contents inside the frame. For example, width 2 turns {0, 0, 20, 10} into {2,
        // 2, 18, 8}.
        rect = {rect.Left + w, rect.Top + w, rect.Right - w, rect.Bottom - w};
    }
    void DrawDropDownButtonPart(const bars::TxbPaintItem& item, win::HDC dc,
                                const win::TRect& rect) const override {
        Fill(tsDropDownButtonPart, dc, rect, item.Source, item.States);
    }

    // ---- Backgrounds
    void DrawDockBackground(const bars::TxbPaintDock& dock, win::HDC dc, int32_t, win::HBRUSH,
                            const win::TRect& rect, const win::TRect&) const override {
        // The brush and the second rectangle are ignored; only the first rectangle is filled and
        // recorded.
        Fill(tsDockBackground, dc, rect, dock.Source);
    }
    void DrawDockedBarBackground(const bars::TxbPaintWindow& w, win::HDC dc, int32_t, win::HBRUSH,
                                 const win::TRect& rect, const win::TRect&) const override {
        Fill(tsDockedBarBackground, dc, rect, w.Source);
    }
    void DrawFloatingBarBackground(const bars::TxbPaintWindow& w, win::HDC dc, int32_t, win::HBRUSH,
                                   const win::TRect& rect, const win::TRect&) const override {
        Fill(tsFloatingBarBackground, dc, rect, w.Source);
    }
    void FillOwnerJoint(const bars::TxbPaintWindow& w, win::HDC dc) const override {
        // No rectangle is passed here, so the call is recorded with an empty rectangle and Fill
        // paints nothing.
        Fill(tsOwnerJoint, dc, {}, w.Source);
    }

    // ---- Toolbar windows
    void DrawToolbarSeparator(const bars::TxbPaintWindow& w, win::HDC dc, bool across, win::HBRUSH,
                              const win::TRect& rect) const override {
        // The across flag is stored as Extra, 1 or 0.
        Fill(tsToolbarSeparator, dc, rect, w.Source, {}, across);
    }
    void DrawDockedFrame(const bars::TxbPaintBar& bar, win::HDC dc, const win::TRect& rect) const override {
        Fill(tsDockedFrame, dc, rect, bar.Window.Source);
    }
    void DrawFloatingFrame(const bars::TxbPaintBar& bar, win::HDC dc, win::HBRUSH, int32_t borderWidth,
                           const win::TRect& rect) const override {
        Fill(tsFloatingFrame, dc, rect, bar.Window.Source, {}, borderWidth);
    }
    void DrawFloatingCaption(const bars::TxbPaintBar& bar, win::HDC dc, win::HBRUSH,
                             const win::TRect& rect) const override {
        Fill(tsFloatingCaption, dc, rect, bar.Window.Source);
    }
    void FillCaption(const bars::TxbPaintWindow& w, win::HDC dc, win::HBRUSH,
                     const win::TRect& rect) const override {
        Fill(tsCaption, dc, rect, w.Source);
    }
    void FillCaptionButton(const bars::TxbPaintWindow& w, win::HDC dc, int32_t state,
                           const win::TRect& rect) const override {
        Fill(tsCaptionButton, dc, rect, w.Source, {}, state);
    }
    void DrawCaptionCloseButton(const bars::TxbPaintBar& bar, win::HDC dc,
                                const win::TRect& rect) const override {
        Fill(tsCaptionCloseButton, dc, rect, bar.Window.Source);
    }
    void DrawFloatingBackground(const bars::TxbPaintWindow& w, win::HDC dc, int32_t, win::HBRUSH,
                                const win::TRect& rect) const override {
        Fill(tsFloatingBackground, dc, rect, w.Source);
    }
    void DrawMarkBackground(const bars::TxbPaintBar& bar, win::HDC dc, win::HBRUSH,
                            const win::TRect& rect) const override {
        Fill(tsMarkBackground, dc, rect, bar.Window.Source);
    }
    void DrawMarkChevrons(const bars::TxbPaintBar& bar, win::HDC dc, const win::TRect& rect) const override {
        // Only records the call. The chevron area keeps whatever colour was painted under it, such
        // as the mark background.
        Record(tsMarkChevrons, rect, bar.Window.Source);
    }
    void DrawMarkArrow(const bars::TxbPaintBar& bar, win::HDC dc, const win::TRect& rect) const override {
        Fill(tsMarkArrow, dc, rect, bar.Window.Source);
    }
    void DrawMenuBarCaptionButton(const bars::TxbPaintWindow& w, int32_t kind, const win::TRect& rect,
                                  win::HDC dc, bool, bool, bool, bool) const override {
        Fill(tsMenuBarCaptionButton, dc, rect, w.Source, {}, kind);
    }
    void DrawSizeGrip(const bars::TxbPaintWindow& w, win::HDC dc, win::HBRUSH,
                      const win::TRect& rect) const override {
        Fill(tsSizeGrip, dc, rect, w.Source);
    }
    void DrawStatusBarBorder(const bars::TxbPaintWindow& w, win::HDC dc, win::HBRUSH,
                             const win::TRect& rect) const override {
        Fill(tsStatusBarBorder, dc, rect, w.Source);
    }

protected:
    TTestPainter() = default;

    // Appends unconditionally, whether or not there is a device context to paint on.
    static void Record(TTestSlot slot, const win::TRect& rect, const void* object, bars::TxbItemDrawStates states = {},
                       int32_t extra = 0, const std::string& text = {}) {
        Calls().push_back({slot, rect, states, object, extra, text});
    }
    static void Fill(TTestSlot slot, win::HDC dc, const win::TRect& rect, const void* object,
                     bars::TxbItemDrawStates states = {}, int32_t extra = 0, const std::string& text = {}) {
        // Recording comes before the early return, so calls with no device context or an empty
        // rectangle still show up in Calls.
        Record(slot, rect, object, states, extra, text);
        // A rectangle with zero or negative width or height is skipped, as is a null device
        // context.
        if (!dc || rect.Right <= rect.Left || rect.Bottom <= rect.Top)
            return;
        // A new solid brush is made for each call and deleted right after FillRect, so no GDI
        // object outlives the call.
        win::HBRUSH brush = win::CreateSolidBrush(win::COLORREF(TestPainterColor(slot)));
        win::FillRect(dc, &rect, brush);
        win::DeleteObject(win::ToGdiObj(brush));
    }
};

// A bar manager whose painter family is the tests' one.
class TTestPainterManager : public bars::TxbBarManager {
public:
    // During the base constructor, a virtual call resolves to the base class's GetPainterClass,
    // not this class's override.
    explicit TTestPainterManager(vcl::TComponent* owner) : bars::TxbBarManager(owner) {
        // The constructor took the family before this class was in place.
        ReapplyStyle();
    }
    // Every manager of this class shares the single painter, and so the single call log.
    bars::TxbBarItemControlPainterClass GetPainterClass() override { return TTestPainter::Instance(); }
};

} // namespace barstest
