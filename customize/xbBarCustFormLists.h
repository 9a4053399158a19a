// The customizing form's own controls: the toolbars list with a check box per bar that toggles the bar's
// visibility, the commands list that draws each command the way the bars would show it, the flat drop-down
// button of design mode, and the painter families that draw the command lines in the manager's style.
#pragma once

#include "lookandfeel/lkClasses.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/GraphicsObjects.h"
#include "platform/vcl/Scope.h"
#include "platform/vcl/StdCtrls.h"

#include <cstdint>
#include <functional>
#include <string>

namespace bars {
class TxbBar;
class TxbBarItem;
class TxbBarItemControlPainter;
class TxbBarManager;
class TxbBarPopupMenu;
} // namespace bars

namespace customize {

// ---- Painters ------------------------------------------------------------------------------------------

// Draws one command line of the commands list; one immutable instance per family, never made elsewhere.
class TxbBarCustomizingFormPainter {
public:
    virtual ~TxbBarCustomizingFormPainter() = default;
    // A filled right-pointing triangle (X, Y), (X, Y + 6), (X + 3, Y + 3) in the canvas font's colour, white
    // when Selected on a white button face.
    virtual void DrawArrow(vcl::TCanvas* canvas, int32_t x, bool selected, int32_t y) const;
    virtual vcl::TColor GetBackgroundColor(bool selected, bars::TxbBarItem* item) const;
    virtual void DrawButtonItem(vcl::TCanvas* canvas, const win::TRect& rect, bool selected,
                                const std::string& caption, bars::TxbBarItem* item) const;
    virtual void DrawEditItem(vcl::TCanvas* canvas, const win::TRect& rect, bool selected,
                              const std::string& caption, bars::TxbBarItem* item) const;
    virtual void DrawFocusRect(vcl::TCanvas* canvas, const win::TRect& rect, bars::TxbBarItem* item) const {}
    virtual vcl::TColor GetTextColor(bool selected) const;

protected:
    TxbBarCustomizingFormPainter() = default;
    // The geometry the families differ in.
    virtual int32_t GlyphCellWidth(const win::TRect& rect) const { return 23; }
    // The glyph cell of a line: selected is whether the line is.
    virtual void DrawGlyphCell(vcl::TCanvas* canvas, const win::TRect& cell, bool selected, bool hasGlyph) const;
    virtual void DrawGlyph(vcl::TCanvas* canvas, const win::TRect& cell, bars::TxbBarItem* item) const;
    // The drop-down part of a button (the right 13 pixels).
    virtual void DrawDropDownPart(vcl::TCanvas* canvas, win::TRect part, bool selected) const;
    // The line's frame after the text (Flat and Office11 frame selected lines).
    virtual void FrameLine(vcl::TCanvas* canvas, const win::TRect& rect, bool selected) const {}
    // The caption box of an edit line: its width beyond the text and where the text starts in it.
    virtual int32_t EditCaptionExtra() const { return 3; }
    virtual int32_t EditCaptionIndent() const { return 0; }
    virtual void DrawEditBox(vcl::TCanvas* canvas, win::TRect box, bool selected, bool combo) const;
    virtual void DrawComboButton(vcl::TCanvas* canvas, win::TRect button, bool selected) const;
};

class TxbBarCustomizingFormStandardPainter : public TxbBarCustomizingFormPainter {
public:
    void DrawFocusRect(vcl::TCanvas* canvas, const win::TRect& rect, bars::TxbBarItem* item) const override;

protected:
    friend const TxbBarCustomizingFormPainter* CustomizingFormStandardPainter();
    TxbBarCustomizingFormStandardPainter() = default;
};

class TxbBarCustomizingFormFlatPainter : public TxbBarCustomizingFormPainter {
public:
    vcl::TColor GetBackgroundColor(bool selected, bars::TxbBarItem* item) const override;
    vcl::TColor GetTextColor(bool selected) const override;

protected:
    friend const TxbBarCustomizingFormPainter* CustomizingFormFlatPainter();
    TxbBarCustomizingFormFlatPainter() = default;
    int32_t GlyphCellWidth(const win::TRect& rect) const override { return rect.Bottom - rect.Top; }
    void DrawGlyphCell(vcl::TCanvas* canvas, const win::TRect& cell, bool selected, bool hasGlyph) const override;
    void DrawGlyph(vcl::TCanvas* canvas, const win::TRect& cell, bars::TxbBarItem* item) const override;
    void DrawDropDownPart(vcl::TCanvas* canvas, win::TRect part, bool selected) const override;
    void FrameLine(vcl::TCanvas* canvas, const win::TRect& rect, bool selected) const override;
    int32_t EditCaptionExtra() const override { return 11; }
    int32_t EditCaptionIndent() const override { return 5; }
    void DrawEditBox(vcl::TCanvas* canvas, win::TRect box, bool selected, bool combo) const override;
    void DrawComboButton(vcl::TCanvas* canvas, win::TRect button, bool selected) const override;
    // The frame of selected parts: the highlight colour here, Office11's highlight frame there.
    virtual void FrameSelected(vcl::TCanvas* canvas, const win::TRect& rect) const;
};

class TxbBarCustomizingFormOffice11Painter : public TxbBarCustomizingFormFlatPainter {
public:
    vcl::TColor GetBackgroundColor(bool selected, bars::TxbBarItem* item) const override;
    vcl::TColor GetTextColor(bool selected) const override;

protected:
    friend const TxbBarCustomizingFormPainter* CustomizingFormOffice11Painter();
    TxbBarCustomizingFormOffice11Painter() = default;
    void DrawGlyphCell(vcl::TCanvas* canvas, const win::TRect& cell, bool selected, bool hasGlyph) const override;
    int32_t EditCaptionExtra() const override { return 16; }
    int32_t EditCaptionIndent() const override { return 10; }
    void FrameSelected(vcl::TCanvas* canvas, const win::TRect& rect) const override;
};

class TxbBarCustomizingFormXPPainter : public TxbBarCustomizingFormPainter {
public:
    void DrawFocusRect(vcl::TCanvas* canvas, const win::TRect& rect, bars::TxbBarItem* item) const override;

protected:
    friend const TxbBarCustomizingFormPainter* CustomizingFormXPPainter();
    TxbBarCustomizingFormXPPainter() = default;
    void DrawGlyphCell(vcl::TCanvas* canvas, const win::TRect& cell, bool selected, bool hasGlyph) const override;
    void DrawDropDownPart(vcl::TCanvas* canvas, win::TRect part, bool selected) const override;
    void DrawEditBox(vcl::TCanvas* canvas, win::TRect box, bool selected, bool combo) const override;
    void DrawComboButton(vcl::TCanvas* canvas, win::TRect button, bool selected) const override;
};

using TxbBarCustomizingFormPainterClass = const TxbBarCustomizingFormPainter*;

const TxbBarCustomizingFormPainter* CustomizingFormStandardPainter();
const TxbBarCustomizingFormPainter* CustomizingFormFlatPainter();
const TxbBarCustomizingFormPainter* CustomizingFormOffice11Painter();
const TxbBarCustomizingFormPainter* CustomizingFormXPPainter();
// The form painter for a bar painter family: XP, Office11 and Flat have their own, any other the Standard.
TxbBarCustomizingFormPainterClass CustomizingFormPainterFor(const bars::TxbBarItemControlPainter* barPainter);
// Whether an item shows a glyph: a glyph bitmap that is not empty, or an image index within its images.
bool CustomizingItemHasGlyph(bars::TxbBarItem* item);

// ---- Lists --------------------------------------------------------------------------------------------

// The toolbars list: each line's object is a TxbBar; a check box left of the caption shows and toggles the
// bar's visibility.
class TCheckListBox : public vcl::TListBox, public lookandfeel::TlkLinkedObject {
public:
    explicit TCheckListBox(vcl::TComponent* owner);
    bars::TxbBarManager* GetBarManager() const { return FBarManager; }
    void SetBarManager(bars::TxbBarManager* value) { FBarManager = value; }
    bars::TxbBar* GetBar(int32_t index) const;
    // Inverts the bar's visibility when it may be closed, else beeps.
    void ToggleItem(int32_t index);
    // Repaints the check square of a line at once.
    void RepaintCheck(int32_t index);
    void WndProc(vcl::TMessage& message) override;
    void Click() override;

protected:
    void DrawItem(int32_t index, const win::TRect& rect, vcl::TOwnerDrawState state) override;

private:
    int32_t LineAt(win::LPARAM point);
    bool InCheckArea(win::LPARAM point);
    int32_t FCheckWidth = 0;
    bars::TxbBarManager* FBarManager = nullptr;
};

// The commands list: each line's object is a TxbBarItem, drawn by the painter in the style of the manager's
// bars; a drag from a line carries the command onto a bar.
class TCommandsListBox : public vcl::TListBox, public lookandfeel::TlkLinkedObject {
public:
    explicit TCommandsListBox(vcl::TComponent* owner);
    bars::TxbBarManager* GetBarManager() const { return FBarManager; }
    void SetBarManager(bars::TxbBarManager* value) { FBarManager = value; }
    TxbBarCustomizingFormPainterClass GetPainter() const { return FPainter; }
    void SetPainter(TxbBarCustomizingFormPainterClass value);
    bars::TxbBarItem* GetCommand(int32_t index) const;
    void WndProc(vcl::TMessage& message) override;

    // Design mode: the form's commands popup (right button), the item's editor (double click), Ctrl+Up and
    // Ctrl+Down, Insert and Del.
    std::function<void(win::TPoint screen)> OnShowPopup;
    std::function<void(int32_t delta)> OnMoveCommand;
    vcl::TNotifyEvent OnAddCommand, OnDeleteCommand;

protected:
    void DrawItem(int32_t index, const win::TRect& rect, vcl::TOwnerDrawState state) override;
    void MeasureItem(int32_t index, int32_t& height) override { height = 22; }

private:
    void LeftButtonDown(vcl::TMessage& message);
    void RightButtonDown(vcl::TMessage& message);
    bool DesignKey(vcl::TMessage& message);
    bool Designing() const;
    bars::TxbBarManager* FBarManager = nullptr;
    TxbBarCustomizingFormPainterClass FPainter = nullptr;
};

// A flat push button that drops down a bar popup menu while it is down (design mode's "... modify").
class TCheckableButton : public vcl::TGraphicControl {
public:
    explicit TCheckableButton(vcl::TComponent* owner);
    bool GetDown() const { return FDown; }
    void SetDown(bool value);
    bars::TxbBarPopupMenu* GetDropDownMenu() const { return FDropDownMenu; }
    void SetDropDownMenu(bars::TxbBarPopupMenu* value);
    void Dispatch(vcl::TMessage& message) override;

protected:
    void Paint() override;
    void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int32_t x, int32_t y) override;

private:
    void MenuClosed();
    bool FDown = false;
    bool FClosedByClick = false;
    bars::TxbBarPopupMenu* FDropDownMenu = nullptr;
    vcl::TAliveToken FAlive;
};

} // namespace customize
