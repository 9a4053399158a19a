/*
 * Draws and drives two kinds of buttons: an owner-drawn push button whose window asks for each
 * repaint, and a windowless speed button that paints itself and can stay down within a group of
 * sibling speed buttons. Both keep a strip of up to four glyph images and pass it, with caption,
 * font and state, to one shared helper that picks the image, lays out glyph and caption and draws
 * them. A change to either glyph bitmap repaints its button through the bitmap's OnChange hook,
 * which each destructor clears. A speed button follows a left-button press through MouseDown,
 * MouseMove and MouseUp, and grouped buttons share AllowAllUp, setting one down raising the
 * others.
 */
#include "platform/vcl/Buttons.h"

#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Scope.h"
#include "platform/win/gdi/DrawText.h"
#include "platform/win/gdi/Edges.h"
#include "platform/win/user/User.h"

#include <algorithm>

namespace vcl {

namespace {

// One row of the standard-kind table; SetKind indexes the table by the TBitBtnKind value, so the
// rows must follow that order.
struct ButtonsKind {
    const char* Caption;
    TModalResult Result;
};
// Captions and results of the standard kinds, in TBitBtnKind order.
constexpr ButtonsKind ButtonsKinds[] = {{"", mrNone},          {"OK", mrOk},       {"Cancel", mrCancel},
                                        {"&Help", mrNone},     {"&Yes", mrYes},    {"&No", mrNo},
                                        {"&Close", mrNone},    {"Abort", mrAbort}, {"&Retry", mrRetry},
                                        {"&Ignore", mrIgnore}, {"&All", mrAll}};

// Lays out a glyph (image index of a strip of numGlyphs, its bottom-left pixel's colour transparent) and a
// caption within r and draws them; a disabled caption is embossed.
void ButtonsDrawContent(win::HDC dc, const TRect& r, TBitmap* strip, int32_t numGlyphs, int32_t index,
                        const std::string& caption, TFont* font, TButtonLayout layout, int32_t margin,
                        int32_t spacing, bool enabled) {
    // The font is selected before measuring so that the size found with DT_CALCRECT matches the
    // text drawn below.
    win::SelectObject(dc, font->GetHandle());
    TRect textSize{0, 0, 0, 0};
    if (!caption.empty())
        win::DrawText(dc, caption.c_str(), -1, &textSize, win::DT_SINGLELINE | win::DT_CALCRECT);
    // One glyph is the strip's width over the glyph count, e.g. a 64-pixel strip of 4 gives 16; an
    // empty strip gives 0 and no glyph is drawn.
    int32_t gw = strip->GetWidth() > 0 ? strip->GetWidth() / std::max(1, numGlyphs) : 0;
    int32_t gh = strip->GetHeight();
    bool horizontal = layout == blGlyphLeft || layout == blGlyphRight;
    // Spacing only separates a glyph from a caption; with either one missing it would push the
    // other off centre.
    spacing = gw > 0 && !caption.empty() ? spacing : 0;
    int32_t total = horizontal ? gw + spacing + textSize.Width() : gh + spacing + textSize.Height();
    int32_t room = horizontal ? r.Width() : r.Height();
    // A margin of -1 centres the glyph-and-caption block along the layout axis. Example: glyph 16,
    // spacing 4, caption 40 wide gives total 60; in a 75-pixel-wide button start is 7, the glyph
    // at Left+7 and the caption at Left+27.
    int32_t start = margin < 0 ? (room - total) / 2 : margin;
    TPoint glyphAt, textAt;
    // cx and cy centre the glyph across the other axis: cy is used by the left and right layouts,
    // cx by the top and bottom ones.
    int32_t cx = r.Left + (r.Width() - (horizontal ? 0 : gw)) / 2,
            cy = r.Top + (r.Height() - (horizontal ? gh : 0)) / 2;
    switch (layout) {
    case blGlyphLeft:
        glyphAt = {r.Left + start, cy};
        textAt = {glyphAt.X + gw + spacing, r.Top + (r.Height() - textSize.Height()) / 2};
        break;
    case blGlyphRight:
        textAt = {r.Left + start, r.Top + (r.Height() - textSize.Height()) / 2};
        glyphAt = {textAt.X + textSize.Width() + spacing, cy};
        break;
    case blGlyphTop:
        glyphAt = {cx, r.Top + start};
        textAt = {r.Left + (r.Width() - textSize.Width()) / 2, glyphAt.Y + gh + spacing};
        break;
    case blGlyphBottom:
        textAt = {r.Left + (r.Width() - textSize.Width()) / 2, r.Top + start};
        glyphAt = {cx, textAt.Y + textSize.Height() + spacing};
        break;
    }
    if (gw > 0 && gh > 0) {
        TBitmap glyph;
        glyph.SetSize(gw, gh);
        // Copies image index out of the strip, e.g. index 2 with gw 16 takes columns 32 to 48.
        glyph.GetCanvas()->CopyRect({0, 0, gw, gh}, strip->GetCanvas(), {index * gw, 0, index * gw + gw, gh});
        glyph.SetTransparent(true);
        // The transparent colour comes from the strip's bottom-left pixel, the first image's,
        // whichever image is drawn.
        glyph.SetTransparentColor(strip->GetCanvas()->GetPixel(0, gh - 1));
        TCanvas canvas;
        // The scope lends dc to a temporary canvas so that TCanvas::Draw can paint the transparent
        // glyph onto it.
        TCanvasDCScope lent(&canvas, dc);
        canvas.Draw(glyphAt.X, glyphAt.Y, &glyph);
    }
    if (!caption.empty()) {
        TRect tr{textAt.X, textAt.Y, textAt.X + textSize.Width(), textAt.Y + textSize.Height()};
        win::SetBkMode(dc, win::TRANSPARENT);
        // A disabled caption is drawn first in the highlight colour one pixel down and right, then
        // in the shadow colour in place, which gives the embossed look.
        if (!enabled) {
            TRect shadow{tr.Left + 1, tr.Top + 1, tr.Right + 1, tr.Bottom + 1};
            win::SetTextColor(dc, win::GetSysColor(win::COLOR_BTNHIGHLIGHT));
            win::DrawText(dc, caption.c_str(), -1, &shadow, win::DT_SINGLELINE);
            win::SetTextColor(dc, win::GetSysColor(win::COLOR_BTNSHADOW));
        } else {
            win::SetTextColor(dc, win::COLORREF(ColorToRGB(font->GetColor())));
        }
        win::DrawText(dc, caption.c_str(), -1, &tr, win::DT_SINGLELINE);
    }
}

// Copies value into glyph (none empties it). A strip of square images is as many glyphs as it is wide in
// heights, up to four; any other picture leaves numGlyphs as it is.
void AssignGlyph(TBitmap& glyph, TBitmap* value, int32_t& numGlyphs) {
    // Either way the bitmap's OnChange fires, repainting the button that owns it.
    if (value)
        glyph.Assign(value);
    else
        glyph.SetSize(0, 0);
    // Example: 64x16 gives 4 glyphs; 80x16 gives 5 and leaves the count; 16x20 is not a whole
    // number of squares and leaves it too.
    if (glyph.GetHeight() > 0 && glyph.GetWidth() % glyph.GetHeight() == 0) {
        int32_t n = glyph.GetWidth() / glyph.GetHeight();
        if (n >= 1 && n <= 4)
            numGlyphs = n;
    }
}

} // namespace

TBitBtn::TBitBtn(TComponent* owner) : TButton(owner), FGlyph(std::make_unique<TBitmap>()) {
    FGlyph->OnChange = [this](TObject*) { Invalidate(); };
}

TBitBtn::~TBitBtn() {
    // Cleared so that no later change of the bitmap calls back into a button whose destruction has
    // begun.
    FGlyph->OnChange = nullptr;
}

win::DWORD TBitBtn::ButtonStyle() const {
    // Owner drawing makes Windows ask for every repaint; the request arrives as CN_DRAWITEM and is
    // handled by DrawItem.
    return win::BS_OWNERDRAW;
}

void TBitBtn::SetGlyph(TBitmap* value) {
    AssignGlyph(*FGlyph, value, FNumGlyphs);
    Invalidate();
}

void TBitBtn::SetNumGlyphs(int32_t value) {
    // Out-of-range counts are clamped, e.g. 7 becomes 4 and 0 becomes 1.
    value = std::clamp(value, 1, 4);
    if (SetIfChanged(FNumGlyphs, value))
        Invalidate();
}

void TBitBtn::SetKind(TBitBtnKind value) {
    // bkCustom keeps caption and result; other kinds set both. Cancel and Default are only ever
    // set here, never cleared when the kind changes.
    if (!SetIfChanged(FKind, value))
        return;
    if (value != bkCustom) {
        SetCaption(ButtonsKinds[value].Caption);
        SetModalResult(ButtonsKinds[value].Result);
        if (value == bkCancel)
            SetCancel(true);
        if (value == bkOK || value == bkYes)
            SetDefault(true);
    }
    Invalidate();
}

void TBitBtn::SetLayout(TButtonLayout value) {
    if (SetIfChanged(FLayout, value))
        Invalidate();
}

void TBitBtn::SetMargin(int32_t value) {
    // -1 means centred; smaller values are ignored.
    if (value == FMargin || value < -1)
        return;
    FMargin = value;
    Invalidate();
}

void TBitBtn::SetSpacing(int32_t value) {
    if (SetIfChanged(FSpacing, value))
        Invalidate();
}

void TBitBtn::DrawItem(const win::DRAWITEMSTRUCT& item) {
    win::HDC dc = item.hDC;
    TRect r = item.rcItem;
    bool down = (item.itemState & win::ODS_SELECTED) != 0;
    bool focused = (item.itemState & win::ODS_FOCUS) != 0;
    bool enabled = !(item.itemState & win::ODS_DISABLED);
    // A default or focused button gets a one-pixel window-frame border, and the face is drawn
    // inside it.
    bool isDefault = FDefault || focused;
    if (isDefault) {
        win::HBRUSH frame = win::CreateSolidBrush(win::GetSysColor(win::COLOR_WINDOWFRAME));
        win::FrameRect(dc, &r, frame);
        win::DeleteObject(frame);
        r = {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
    }
    win::DrawFrameControl(dc, &r, win::DFC_BUTTON, win::DFCS_BUTTONPUSH | (down ? win::DFCS_PUSHED : 0));
    // Pressed content moves one pixel right and down to look pushed in.
    if (down)
        r = {r.Left + 1, r.Top + 1, r.Right + 1, r.Bottom + 1};
    // Glyph 2 is the disabled one, 3 the pressed one, when the strip has them.
    int32_t index = !enabled && FNumGlyphs > 1 ? 1 : down && FNumGlyphs > 2 ? 2 : 0;
    ButtonsDrawContent(dc, r, FGlyph.get(), FNumGlyphs, index, GetCaption(), FFont.get(), FLayout, FMargin,
                       FSpacing, enabled);
    if (focused) {
        // The focus rectangle is inset from the original item rectangle, so it does not move with
        // the pressed offset.
        TRect fr{item.rcItem.Left + 4, item.rcItem.Top + 4, item.rcItem.Right - 4, item.rcItem.Bottom - 4};
        win::DrawFocusRect(dc, &fr);
    }
}

void TBitBtn::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case CN_DRAWITEM:
        // LParam carries the DRAWITEMSTRUCT; a result of 1 tells Windows the item was drawn.
        DrawItem(*reinterpret_cast<win::DRAWITEMSTRUCT*>(m.LParam));
        m.Result = 1;
        return;
    case CM_TEXTCHANGED:
    case CM_FONTCHANGED:
    case CM_ENABLEDCHANGED:
        // The base class handles the change first so that the repaint sees the new caption, font
        // or enabled state.
        TButton::Dispatch(m);
        Invalidate();
        return;
    default:
        TButton::Dispatch(m);
    }
}

// ---- TSpeedButton -------------------------------------------------------------------------------------

TSpeedButton::TSpeedButton(TComponent* owner) : TGraphicControl(owner), FGlyph(std::make_unique<TBitmap>()) {
    // Defaults to 23x22 pixels on the button face colour.
    FControlStyle = TControlStyle{csCaptureMouse, csDoubleClicks};
    FWidth = 23;
    FHeight = 22;
    FColor = clBtnFace;
    FParentColor = false;
    FGlyph->OnChange = [this](TObject*) { Invalidate(); };
}

TSpeedButton::~TSpeedButton() {
    FGlyph->OnChange = nullptr;
}

template <class F> void TSpeedButton::ForEachInGroup(F&& f) {
    // Group index 0 means no group; only speed buttons with the same parent and group index are
    // visited.
    if (!FParent || FGroupIndex == 0)
        return;
    for (int32_t i = 0; i < FParent->GetControlCount(); ++i)
        if (auto* other = dynamic_cast<TSpeedButton*>(FParent->GetControl(i));
            other && other != this && other->FGroupIndex == FGroupIndex)
            f(other);
}

void TSpeedButton::SetDown(bool value) {
    // A button outside any group can never stay down.
    if (FGroupIndex == 0)
        value = false;
    if (value == FDown)
        return;
    // The last down button of a group stays down unless the group allows all up.
    if (FDown && !FAllowAllUp)
        return;
    FDown = value;
    Invalidate();
    // Going down raises every other button of the group, so at most one stays down.
    if (value)
        ForEachInGroup([](TSpeedButton* other) {
            if (other->FDown) {
                other->FDown = false;
                other->Invalidate();
            }
        });
}

void TSpeedButton::SetGroupIndex(int32_t value) {
    if (!SetIfChanged(FGroupIndex, value))
        return;
    // Leaving all groups raises the button, keeping the rule that only grouped buttons stay down.
    if (value == 0 && FDown) {
        FDown = false;
        Invalidate();
    }
    // A button joining a group takes the group's AllowAllUp.
    ForEachInGroup([this](TSpeedButton* other) { FAllowAllUp = other->FAllowAllUp; });
}

void TSpeedButton::SetAllowAllUp(bool value) {
    // AllowAllUp is one setting for the whole group, copied to every member.
    if (SetIfChanged(FAllowAllUp, value))
        ForEachInGroup([value](TSpeedButton* other) { other->FAllowAllUp = value; });
}

void TSpeedButton::SetFlat(bool value) {
    if (SetIfChanged(FFlat, value))
        Invalidate();
}

void TSpeedButton::SetGlyph(TBitmap* value) {
    AssignGlyph(*FGlyph, value, FNumGlyphs);
    Invalidate();
}

void TSpeedButton::SetNumGlyphs(int32_t value) {
    value = std::clamp(value, 1, 4);
    if (SetIfChanged(FNumGlyphs, value))
        Invalidate();
}

void TSpeedButton::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    TGraphicControl::MouseDown(button, shift, x, y);
    // Only a left-button press on an enabled button starts a press.
    if (button != mbLeft || !IsEnabledChain())
        return;
    FPressed = true;
    FPressedInside = true;
    Invalidate();
}

void TSpeedButton::MouseMove(TShiftState shift, int32_t x, int32_t y) {
    TGraphicControl::MouseMove(shift, x, y);
    if (!FPressed)
        return;
    // Repaints only when the pointer crosses the edge, so the button shows pressed while inside
    // and raised while outside.
    const bool inside = win::Contains(GetClientRect(), TPoint{x, y});
    if (SetIfChanged(FPressedInside, inside))
        Invalidate();
}

void TSpeedButton::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    TGraphicControl::MouseUp(button, shift, x, y);
    if (button != mbLeft || !FPressed)
        return;
    FPressed = false;
    const bool inside = win::Contains(GetClientRect(), TPoint{x, y});
    FPressedInside = false;
    Invalidate();
    // Releasing outside the button cancels the press with no click.
    if (!inside)
        return;
    // A grouped button toggles; SetDown may refuse to raise the last one down, and the click fires
    // all the same.
    if (FGroupIndex != 0)
        SetDown(!FDown);
    Click();
}

void TSpeedButton::Click() {
    TGraphicControl::Click();
}

void TSpeedButton::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE:
        TGraphicControl::Dispatch(m);
        // A flat button shows its edge only while the pointer is over it.
        if (FFlat)
            Invalidate();
        return;
    case CM_TEXTCHANGED:
    case CM_FONTCHANGED:
    case CM_ENABLEDCHANGED:
        TGraphicControl::Dispatch(m);
        Invalidate();
        return;
    default:
        TGraphicControl::Dispatch(m);
    }
}

void TSpeedButton::Paint() {
    TCanvas* canvas = GetCanvas();
    win::HDC dc = canvas->GetHandle();
    TRect r = GetClientRect();
    const bool enabled = IsEnabledChain();
    const bool down = DrawnDown();
    // A button that is down shows as latched unless the pointer is pressing it right now.
    const bool latched = FDown && !(FPressed && FPressedInside);
    canvas->GetBrush()->SetColor(FColor);
    canvas->FillRect(r);
    TRect inside = r;
    if (!FFlat) {
        win::UINT state = win::DFCS_BUTTONPUSH;
        // Latched is drawn as checked, a live press as pushed.
        if (latched)
            state |= win::DFCS_CHECKED;
        else if (down)
            state |= win::DFCS_PUSHED;
        win::DrawFrameControl(dc, &inside, win::DFC_BUTTON, state);
    } else if (down) {
        win::DrawEdge(dc, &inside, win::BDR_SUNKENOUTER, win::BF_RECT);
    } else if (MouseInControl() && enabled) {
        win::DrawEdge(dc, &inside, win::BDR_RAISEDINNER, win::BF_RECT);
    }
    if (down)
        r = {r.Left + 1, r.Top + 1, r.Right + 1, r.Bottom + 1};
    // Glyph 2 is the disabled one, 3 the pressed one, 4 the latched one, when the strip has them.
    int32_t index = 0;
    // Disabled takes precedence over latched, and latched over pressed, each only when the strip
    // has that image.
    if (!enabled && FNumGlyphs > 1)
        index = 1;
    else if (latched && FNumGlyphs > 3)
        index = 3;
    else if (down && FNumGlyphs > 2)
        index = 2;
    // Speed buttons always put the glyph left of the caption, centred, with 4 pixels between them.
    ButtonsDrawContent(dc, r, FGlyph.get(), FNumGlyphs, index, GetCaption(), FFont.get(), blGlyphLeft, -1, 4,
                       enabled);
}

} // namespace vcl
