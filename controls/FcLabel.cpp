// The label and the URL label: settings, blinking, fly-by colour, the frame controller, sizing and the three
// ways of drawing text (straight, rotated flat, curved along an ellipse).
#include "controls/FcLabel.h"

#include "controls/FcCommon.h"
#include "controls/FcGraphics.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Filer.h"
#include "platform/vcl/Scope.h"
#include "platform/vcl/SysUtils.h"
#include "platform/win/gdi/DrawText.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/gdi/Text.h"
#include "platform/win/kernel/Sync.h"
#include "platform/win/shell/Shell.h"
#include "platform/win/user/Cursors.h"
#include "platform/win/user/User.h"
#include "platform/win/user/WindowStyles.h"

#include <cmath>

namespace controls {

namespace {

constexpr double Pi = 3.14159265358979323846;

// Rounds a finite value half to even; nothing that is not finite reaches here.
int32_t RoundI(double v) { return int32_t(std::nearbyint(v)); }

// Drops leading and trailing bytes up to the space character, so control characters go too; a
// string of only blanks comes back empty.
std::string Trimmed(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && uint8_t(s[b]) <= ' ')
        ++b;
    while (e > b && uint8_t(s[e - 1]) <= ' ')
        --e;
    return s.substr(b, e - b);
}

win::TSize TextSize(win::HDC dc, const std::string& s) {
    win::SIZE z{0, 0};
    win::GetTextExtentPoint32(dc, s.data(), int(s.size()), &z);
    return {z.cx, z.cy};
}

} // namespace

// ---- Construction --------------------------------------------------------------------------------------

TFcLabel::TFcLabel(vcl::TComponent* owner) : vcl::TCustomLabel(owner) {
    // While FSettingColor is set, Dispatch drops the parent-colour notification raised by
    // SetParentColor, so only the defaults set here take effect.
    FSettingColor = true;
    SetColor(vcl::clBtnFace);
    SetParentColor(true);
    FSettingColor = false;
    // FNormalColor is the colour blinking returns to; FCurrentColor is the one the text passes
    // draw with.
    FNormalColor = FCurrentColor = GetFont()->GetColor();
    // Joins the blinking controls list; the destructor removes the label again and frees the list
    // once it is empty.
    NeedBlinkingControlsList()->Add(this);
}

TFcLabel::~TFcLabel() {
    // The list may already be gone at this point, so it is only looked up here, never created.
    if (TFcBlinkingControlsList* list = BlinkingControlsList())
        list->Remove(this);
    FreeBlinkingListIfEmpty();
    // The controller is told to drop the label, so it keeps no pointer to a destroyed control.
    if (FFrameController)
        FFrameController->RemoveControl(this);
}

// The look-only setters end here: they repaint without resizing.
void TFcLabel::Changed() { Invalidate(); }

void TFcLabel::SetCenterPoint(TCenterPoint value) {
    if (vcl::SetIfChanged(FCenterPoint, value))
        Changed();
}

void TFcLabel::SetLightTextStyle(bool value) {
    if (vcl::SetIfChanged(FLightTextStyle, value))
        Changed();
}

void TFcLabel::SetHighlightColor(TColor value) {
    if (vcl::SetIfChanged(FHighlightColor, value))
        Changed();
}

void TFcLabel::SetShadowColor(TColor value) {
    if (vcl::SetIfChanged(FShadowColor, value))
        Changed();
}

void TFcLabel::SetBlinkColor(TColor value) {
    if (vcl::SetIfChanged(FBlinkColor, value))
        Changed();
}

void TFcLabel::SetBorderColor(TColor value) {
    if (vcl::SetIfChanged(FBorderColor, value))
        Changed();
}

void TFcLabel::SetBorderHighlight(TColor value) {
    if (vcl::SetIfChanged(FBorderHighlight, value))
        Changed();
}

void TFcLabel::SetBorderShadow(TColor value) {
    if (vcl::SetIfChanged(FBorderShadow, value))
        Changed();
}

void TFcLabel::SetFlatColor(TColor value) {
    if (vcl::SetIfChanged(FFlatColor, value))
        Changed();
}

void TFcLabel::SetFlatColorAdjustment(int32_t value) {
    if (vcl::SetIfChanged(FFlatColorAdjustment, value))
        Changed();
}

void TFcLabel::SetFlyByColor(TColor value) {
    if (vcl::SetIfChanged(FFlyByColor, value))
        Changed();
}

// Settings that change the text's size: the label sizes itself again.
void TFcLabel::SetTextStyle(TTextStyle value) {
    // SetIfChanged returns false for an unchanged value, so an unchanged setting neither resizes
    // nor repaints.
    if (!vcl::SetIfChanged(FTextStyle, value))
        return;
    // AdjustBounds does nothing unless AutoSize is on and the label has a parent and is not
    // loading.
    AdjustBounds();
    Changed();
}

void TFcLabel::SetShadowDepth(int32_t value) {
    if (!vcl::SetIfChanged(FShadowDepth, value))
        return;
    AdjustBounds();
    Changed();
}

void TFcLabel::SetBorderOuter(TFrameStyleEx value) {
    if (!vcl::SetIfChanged(FBorderOuter, value))
        return;
    AdjustBounds();
    Changed();
}

void TFcLabel::SetBorderInner(TFrameStyleEx value) {
    if (!vcl::SetIfChanged(FBorderInner, value))
        return;
    AdjustBounds();
    Changed();
}

void TFcLabel::SetBorderSides(TSides value) {
    if (!vcl::SetIfChanged(FBorderSides, value))
        return;
    AdjustBounds();
    Changed();
}

void TFcLabel::SetBorderWidth(int32_t value) {
    if (!vcl::SetIfChanged(FBorderWidth, value))
        return;
    AdjustBounds();
    Changed();
}

void TFcLabel::SetBevelWidth(int32_t value) {
    if (!vcl::SetIfChanged(FBevelWidth, value))
        return;
    AdjustBounds();
    Changed();
}

bool TFcLabel::FontIsTrueType() { return IsTrueTypeFont(GetFont()); }

// Rotated text needs a TrueType font. A font of any other kind is replaced by Verdana; a TrueType
// font stays.
void TFcLabel::UseOutlineFont() {
    if (!FontIsTrueType())
        GetFont()->SetName("Verdana");
}

void TFcLabel::SetAngle(int32_t value) {
    // Any whole number of degrees lands in 0 to 359 (-450 is 270).
    value = ((value % 360) + 360) % 360;
    // The angle is stored already normalised, so 360 and 0 compare equal here.
    if (!vcl::SetIfChanged(FAngle, value))
        return;
    // Outside loading a rotated angle swaps in an outline font now; during loading, Loaded does
    // this once the rotation is known.
    if (!Loading() && value != 0)
        UseOutlineFont();
    // A non-zero angle turns on flat rotation only when there was none, so a curve keeps its mode
    // and uses the angle as its start.
    if (value != 0 && FRotation == roNone)
        FRotation = roFlat;
    AdjustBounds();
    Changed();
}

void TFcLabel::SetRotation(TRotation value) {
    if (!vcl::SetIfChanged(FRotation, value))
        return;
    // While a layout is read, the angle read with the rotation stays as it was written.
    if (!Loading()) {
        if (value != roNone)
            UseOutlineFont();
        // Outside loading, no rotation and flat rotation restart at angle 0, and flat rotation
        // also resets the centre point; a curve keeps both.
        if (value == roNone || value == roFlat)
            FAngle = 0;
        if (value == roFlat)
            FCenterPoint = cpCenter;
    }
    AdjustBounds();
    Changed();
}

void TFcLabel::SetBlinking(bool value) {
    if (!vcl::SetIfChanged(FBlinking, value))
        return;
    // Switching blinking off restores the normal colour at once, whatever phase the blink was in.
    if (!value) {
        FBlinkOn = false;
        FCurrentColor = FNormalColor;
    }
    Changed();
}

// The phase comes in through BlinkStateMsg. Repaint draws the new colour immediately instead of
// waiting for a later paint.
void TFcLabel::BlinkStateChanged(bool on) {
    FBlinkOn = on;
    FCurrentColor = on ? FBlinkColor : FNormalColor;
    Repaint();
}

// The intervals are kept by the blinking list, not by the label; the list is created if it does
// not exist yet.
uint16_t TFcLabel::GetBlinkIntervalOn() const { return NeedBlinkingControlsList()->GetBlinkIntervalOn(); }
void TFcLabel::SetBlinkIntervalOn(uint16_t value) { NeedBlinkingControlsList()->SetBlinkIntervalOn(value); }
uint16_t TFcLabel::GetBlinkIntervalOff() const { return NeedBlinkingControlsList()->GetBlinkIntervalOff(); }
void TFcLabel::SetBlinkIntervalOff(uint16_t value) { NeedBlinkingControlsList()->SetBlinkIntervalOff(value); }

void TFcLabel::SetFlyByEnabled(bool value) {
    if (!vcl::SetIfChanged(FFlyByEnabled, value))
        return;
    // If the mouse is over the label now, the font colour saved on entry comes back at once.
    if (!value && FFlyByActive) {
        FFlyByActive = false;
        GetFont()->SetColor(FFlyBySavedColor);
    }
}

void TFcLabel::SetCondenseCaption(TFcCondenseCaption value) {
    if (!vcl::SetIfChanged(FCondenseCaption, value))
        return;
    // A condensed caption needs a fixed width to shorten against, so AutoSize is turned off
    // whenever an ellipsis mode is chosen.
    if (value != ccNone)
        SetAutoSize(false);
    Changed();
}

void TFcLabel::SetFrameController(TFcFrameController* value) {
    LinkFrameController(this, FFrameController, value);
}

void TFcLabel::ApplyFrameController() {
    TFcFrameController* c = FFrameController;
    // Without a controller, or while the controller's frame is hidden, the label's own border
    // settings stay as they are.
    if (!c || !c->GetFrameVisible())
        return;
    // Hands the label's outer style, sides, flat colour and adjustment, highlight and shadow to be
    // overwritten from the controller.
    TakeControllerBorder(*c, this, {FBorderOuter, FBorderSides, FFlatColor, FFlatColorAdjustment, FBorderHighlight, FBorderShadow});
    Changed();
}

// ---- Messages, loading ---------------------------------------------------------------------------------

void TFcLabel::Loaded() {
    vcl::TCustomLabel::Loaded();
    // A layout holding an angle but no rotation gets flat rotation, the same result SetAngle gives
    // outside loading.
    if (FRotation == roNone && FAngle != 0)
        FRotation = roFlat;
    if (FRotation != roNone)
        UseOutlineFont();
    // The font colour read from the layout becomes both the normal and the current colour.
    FNormalColor = FCurrentColor = GetFont()->GetColor();
    if (GetComponentState().Contains(vcl::csDesigning))
        Invalidate();
}

void TFcLabel::Notification(vcl::TComponent* component, vcl::TOperation operation) {
    vcl::TCustomLabel::Notification(component, operation);
    // A controller being freed is forgotten, so painting and destruction never reach it.
    if (operation == vcl::opRemove && component == FFrameController)
        FFrameController = nullptr;
}

void TFcLabel::DefineProperties(vcl::TFiler* filer) {
    vcl::TCustomLabel::DefineProperties(filer);
    // Older layouts hold a set of frame sides; it is read and dropped.
    filer->DefineProperty("FrameSides", [](vcl::TReader* r) { TFcOldPropReader::ReadSet(r); }, nullptr, false);
}

void TFcLabel::Dispatch(vcl::TMessage& m) {
    switch (m.Msg) {
    case BlinkQueryMsg:
        // Tells the blink timer whether this label currently takes part.
        m.Result = FBlinking ? 1 : 0;
        return;
    case BlinkStateMsg:
        // A phase message that arrives while blinking is off is dropped, so the label keeps its
        // normal colour.
        if (FBlinking)
            BlinkStateChanged(m.WParam != 0);
        return;
    case vcl::CM_FONTCHANGED:
        // Outside loading, a font change updates the normal colour; while blinking, the current
        // colour waits for the next phase. A font that is not TrueType cannot rotate, so the angle
        // falls back to 0.
        if (!Loading()) {
            if (!FBlinking)
                FNormalColor = FCurrentColor = GetFont()->GetColor();
            else
                FNormalColor = GetFont()->GetColor();
            if (FAngle != 0 && !FontIsTrueType())
                FAngle = 0;
        }
        vcl::TCustomLabel::Dispatch(m);
        return;
    case vcl::CM_MOUSEENTER:
        // The font colour is saved once per entry and the fly-by colour is shown; CM_MOUSELEAVE
        // restores the saved colour.
        if (FFlyByEnabled && !FFlyByActive) {
            FFlyBySavedColor = GetFont()->GetColor();
            FFlyByActive = true;
            GetFont()->SetColor(FFlyByColor);
        }
        vcl::TCustomLabel::Dispatch(m);
        return;
    case vcl::CM_MOUSELEAVE:
        if (FFlyByActive) {
            FFlyByActive = false;
            GetFont()->SetColor(FFlyBySavedColor);
        }
        vcl::TCustomLabel::Dispatch(m);
        return;
    case vcl::CM_PARENTCOLORCHANGED:
        // Swallows the notification raised by the constructor's own SetParentColor.
        if (FSettingColor)
            return;
        vcl::TCustomLabel::Dispatch(m);
        return;
    default:
        vcl::TCustomLabel::Dispatch(m);
    }
}

// ---- Geometry ------------------------------------------------------------------------------------------

int32_t TFcLabel::StyleThickness(TFrameStyleEx style) const {
    // Pixels that one border style takes on a side: 1 for flat, BevelWidth for status and popup, 2
    // for the 3-D styles, 0 for any other style.
    switch (style) {
    case fsFlat:
        return 1;
    case fsStatus:
    case fsPopup:
        return FBevelWidth;
    case fsGroove:
    case fsBump:
    case fsLowered:
    case fsButtonDown:
    case fsRaised:
    case fsButtonUp:
        return 2;
    default:
        return 0;
    }
}

// Example: an outer raised border (2) and an inner flat one (1) on all sides, with BorderWidth 3,
// shrink a 100 by 40 rectangle to 88 by 28.
void TFcLabel::AdjustBorderRect(TRect& r, bool includeBorderWidth) {
    const int32_t t = StyleThickness(FBorderOuter) + StyleThickness(FBorderInner);
    if (FBorderSides.Contains(sdLeft))
        r.Left += t;
    if (FBorderSides.Contains(sdTop))
        r.Top += t;
    if (FBorderSides.Contains(sdRight))
        r.Right -= t;
    if (FBorderSides.Contains(sdBottom))
        r.Bottom -= t;
    if (includeBorderWidth) {
        r.Left += FBorderWidth;
        r.Top += FBorderWidth;
        r.Right -= FBorderWidth;
        r.Bottom -= FBorderWidth;
    }
}

void TFcLabel::GetTextRect(TRect& r) {
    // Grows a bare text size to the label's size. It adds the border on each side in BorderSides,
    // then the shadow, then the rotated bounding box for flat rotation.
    int32_t w = r.Width(), h = r.Height();
    const int32_t side = StyleThickness(FBorderOuter) + FBorderWidth + StyleThickness(FBorderInner);
    for (TSide s : {sdLeft, sdRight})
        if (FBorderSides.Contains(s))
            w += side;
    for (TSide s : {sdTop, sdBottom})
        if (FBorderSides.Contains(s))
            h += side;
    // Straight shadowed text grows by the full depth. Flat rotated text grows by half the depth
    // instead, matching the half-depth offset DrawFlatText uses.
    if (FTextStyle == tsShadow && FRotation == roNone) {
        w += FShadowDepth;
        h += FShadowDepth;
    }
    // Gives the bounding box of a w by h box turned within its quadrant. At 90 and 270 the
    // remainder is 0, so adding Pi/2 swaps width and height. Example: 100 by 20 at 30 degrees
    // gives about 97 by 67.
    if (FRotation == roFlat && FAngle != 0 && FAngle != 180) {
        if (FTextStyle == tsShadow) {
            w += FShadowDepth / 2;
            h += FShadowDepth / 2;
        }
        double d = (FAngle % 90) * Pi / 180;
        if (FAngle == 90 || FAngle == 270)
            d += Pi / 2;
        const int32_t nw = RoundI(w * std::cos(d) + h * std::sin(d));
        const int32_t nh = RoundI(w * std::sin(d) + h * std::cos(d));
        w = nw;
        h = nh;
    }
    r.Right = r.Left + w;
    r.Bottom = r.Top + h;
}

uint32_t TFcLabel::StraightFlags() const {
    uint32_t flags = (FAlignment == vcl::taRightJustify ? win::DT_RIGHT
                      : FAlignment == vcl::taCenter     ? win::DT_CENTER
                                                        : win::DT_LEFT) |
                     win::DT_EXPANDTABS;
    flags = DrawTextBiDiModeFlags(flags);
    if (FWordWrap)
        flags |= win::DT_WORDBREAK;
    if (!FShowAccelChar)
        flags |= win::DT_NOPREFIX;
    if (FCondenseCaption == ccAtEnd)
        flags |= win::DT_END_ELLIPSIS;
    else if (FCondenseCaption == ccWithinPath)
        flags |= win::DT_PATH_ELLIPSIS;
    return flags;
}

void TFcLabel::AdjustBounds() {
    // Returns while AutoSize is off, while a layout is being read or loaded, and before the label
    // has a parent.
    if (!FAutoSize || GetComponentState().Contains(vcl::csReading) || Loading() || !FParent)
        return;
    // The label is measured on the screen DC, because a graphic control has no window DC of its
    // own.
    win::HDC dc = win::GetDC(nullptr);
    if (!dc)
        return;
    TRect area{0, 0, FWidth, FHeight};
    AdjustBorderRect(area, true);
    std::string text = GetLabelText();
    // An empty caption is measured as one space, so the label keeps one line's height.
    if (text.empty())
        text = " ";
    win::HGDIOBJ old = win::SelectObject(dc, GetFont()->GetHandle());
    uint32_t flags = win::DT_CALCRECT | win::DT_EXPANDTABS | (FWordWrap ? win::DT_WORDBREAK : 0) |
                     (FShowAccelChar ? 0 : win::DT_NOPREFIX);
    if (FCondenseCaption == ccAtEnd)
        flags |= win::DT_END_ELLIPSIS;
    else if (FCondenseCaption == ccWithinPath)
        flags |= win::DT_PATH_ELLIPSIS;
    // With word wrap the width is fixed to the area inside the borders and only the height is
    // found. Without it, DT_CALCRECT widens the zero-width rectangle to fit the text.
    TRect calc{0, 0, FWordWrap ? std::max(0, area.Width()) : 0, 0};
    win::DrawText(dc, text.c_str(), -1, &calc, flags);
    win::SelectObject(dc, old);
    win::ReleaseDC(nullptr, dc);
    TRect size{0, 0, calc.Width(), calc.Height()};
    GetTextRect(size);
    vcl::TAlignment alignment = FAlignment;
    // Under right-to-left reading, left and right alignment swap, so the label keeps the edge it
    // is anchored to.
    if (UseRightToLeftAlignment() && alignment != vcl::taCenter)
        alignment = alignment == vcl::taLeftJustify ? vcl::taRightJustify : vcl::taLeftJustify;
    int32_t left = FLeft;
    // Right alignment keeps the right edge in place. Example: left 10, width 100 and a new width
    // of 60 give left 50.
    if (alignment == vcl::taRightJustify)
        left = FLeft + FWidth - size.Width();
    SetBounds(left, FTop, size.Width(), size.Height());
}

TPoint TFcLabel::CenterPointAt() const {
    const int32_t b = FBorderWidth, w = FWidth, h = FHeight;
    // Flat rotation always turns about the centre; only the curve uses CenterPoint. The border
    // width keeps the edge and corner points inside the border.
    switch (FRotation == roFlat ? cpCenter : FCenterPoint) {
    case cpUpperLeft:
        return {b, b};
    case cpUpperCenter:
        return {w / 2, b};
    case cpUpperRight:
        return {w - b, b};
    case cpLeftCenter:
        return {b, h / 2};
    case cpRightCenter:
        return {w - b, h / 2};
    case cpLowerLeft:
        return {b, h - b};
    case cpLowerCenter:
        return {w / 2, h - b};
    case cpLowerRight:
        return {w - b, h - b};
    default:
        return {w / 2, h / 2};
    }
}

// ---- Painting ------------------------------------------------------------------------------------------

template <class F> void TFcLabel::Passes(int32_t shadowOffset, F fn) {
    // A disabled label always draws an etched pair, whatever the style: the highlight offset by
    // one pixel, then the shadow over it.
    if (!GetEnabled()) {
        fn(1, 1, vcl::clBtnHighlight);
        fn(0, 0, vcl::clBtnShadow);
        return;
    }
    // For an enabled label, the style's passes come first and the current colour is drawn last at
    // the base position, on top of them.
    switch (FTextStyle) {
    case tsRaised:
        // LightTextStyle leaves out the shadow pass, keeping only the highlight edge.
        if (!FLightTextStyle)
            fn(1, 1, FShadowColor);
        fn(-1, -1, FHighlightColor);
        break;
    case tsRecessed:
        fn(1, 1, FHighlightColor);
        if (!FLightTextStyle)
            fn(-1, -1, FShadowColor);
        break;
    case tsShadow:
        fn(shadowOffset, shadowOffset, FShadowColor);
        break;
    default:
        break;
    }
    fn(0, 0, FCurrentColor);
}

void TFcLabel::Paint() {
    vcl::TCanvas* c = GetCanvas();
    TControl* parent = GetParent();
    const TRect all{0, 0, GetWidth(), GetHeight()};
    // The borders are drawn first. They give back the rectangle inside them, which the background
    // fill then uses.
    TRect inside = PaintInnerOuterBorders(c, all, FBorderOuter, FBorderInner, FBorderWidth, FBorderSides, FBevelWidth,
                                          FBorderColor, FBorderHighlight, FBorderShadow, FFlatColor,
                                          FFlatColorAdjustment, GetColor(),
                                          parent ? parent->GetColor() : GetColor(), FTransparent, false);
    if (!FTransparent) {
        c->GetBrush()->SetColor(GetColor());
        c->FillRect(inside);
    }
    // A clear brush keeps each text pass from painting a background over the passes drawn before
    // it.
    c->GetBrush()->SetStyle(vcl::bsClear);
    c->SetFont(GetFont());
    // The curve places its text from its own centre point and ellipse, not from the area inside
    // the borders.
    if (FRotation == roCurve) {
        DrawCurvedText(c);
        return;
    }
    TRect area = all;
    AdjustBorderRect(area, true);
    if (FRotation == roFlat)
        DrawFlatText(c, area);
    else
        DrawStraightText(c, area);
}

void TFcLabel::DrawStraightText(vcl::TCanvas* c, const TRect& area) {
    const uint32_t flags = StraightFlags();
    const std::string text = GetLabelText();
    win::HDC dc = c->GetHandle();
    win::SelectObject(dc, GetFont()->GetHandle());
    win::SetBkMode(dc, win::TRANSPARENT);
    Passes(FShadowDepth, [&](int32_t dx, int32_t dy, TColor color) {
        TRect r = area;
        // Any layout other than top measures the text on each pass and moves the rectangle down so
        // the text ends at the bottom border, or by half that for centre. Example: height 50,
        // border 2 and a measured bottom of 18 give a shift of 30, or 15 when centred.
        if (FLayout != vcl::tlTop) {
            TRect calc = r;
            win::DrawText(dc, text.c_str(), -1, &calc, flags | win::DT_CALCRECT);
            int32_t shift = GetHeight() - FBorderWidth - calc.Bottom;
            if (FLayout == vcl::tlCenter)
                shift /= 2;
            r.Top += shift;
            r.Bottom += shift;
        }
        // The shadow extends right and down, so right-aligned or bottom-laid text moves back by
        // the depth to keep the shadow inside the area.
        if (FTextStyle == tsShadow) {
            if (flags & win::DT_RIGHT) {
                r.Left -= FShadowDepth;
                r.Right -= FShadowDepth;
            }
            if (FLayout == vcl::tlBottom) {
                r.Top -= FShadowDepth;
                r.Bottom -= FShadowDepth;
            }
        }
        r.Left += dx;
        r.Right += dx;
        r.Top += dy;
        r.Bottom += dy;
        win::SetTextColor(dc, win::COLORREF(vcl::ColorToRGB(color)));
        win::DrawText(dc, text.c_str(), -1, &r, flags);
    });
}

void TFcLabel::DrawFlatText(vcl::TCanvas* c, const TRect& area) {
    win::HDC dc = c->GetHandle();
    // The font is turned by the angle; it is deselected and deleted once the passes are drawn.
    win::HFONT font = CreateRotatedFont(GetFont(), FAngle);
    win::HGDIOBJ oldFont = win::SelectObject(dc, win::ToGdiObj(font));
    const std::string text = GetLabelText();
    // A sample with an ascender and a descender gives the line height, and the caption gives its
    // advance width; both place the text about the centre point.
    const int32_t h = TextSize(dc, "Pp").cy;
    const int32_t t = TextSize(dc, text).cx;
    // Flat rotated shadows use half the depth, matching what GetTextRect adds.
    const int32_t s = FTextStyle == tsShadow ? FShadowDepth / 2 : 0;
    TPoint p = CenterPointAt();
    const TRect& r = area;
    const bool centred = FAlignment == vcl::taCenter, right = FAlignment == vcl::taRightJustify;
    win::UINT align = win::TA_LEFT | win::TA_TOP;
    // At the four right angles the text is placed against the aligned edge. Any other angle draws
    // centred on the centre point, moved a quarter of the line height along the perpendicular so
    // the baseline sits near the middle.
    switch (FAngle) {
    case 0:
        if (centred)
            align = win::TA_CENTER | win::TA_TOP;
        else
            p.X = right ? r.Right - t - 2 * s : r.Left + s;
        // Text at angle 0 moves up half a line, so it is centred vertically on p.
        p.Y -= (h + s) / 2;
        break;
    case 90:
        p.X += RoundI(h / 4.0);
        p.Y = centred ? r.Bottom - (r.Bottom - (t + s)) / 2 : right ? r.Top + t + 2 * s : r.Bottom - s;
        align = win::TA_LEFT | win::TA_BASELINE;
        break;
    case 180:
        p.X = centred ? r.Right - (r.Right - (t + s)) / 2 : right ? r.Left + t + s : r.Right - s;
        p.Y -= (h + s) / 4;
        align = win::TA_LEFT | win::TA_BASELINE;
        break;
    case 270:
        p.X -= RoundI(h / 4.0);
        p.Y = centred ? (r.Bottom - (t + s)) / 2 : right ? r.Bottom - (t + s) - s : r.Top + s;
        align = win::TA_LEFT | win::TA_BASELINE;
        break;
    default: {
        const double a = (FAngle + 90) * Pi / 180;
        p.X -= RoundI(std::cos(a) * h / 4);
        p.Y += RoundI(std::sin(a) * h / 4);
        align = win::TA_CENTER | win::TA_BASELINE;
        break;
    }
    }
    const win::UINT oldAlign = win::SetTextAlign(dc, align);
    win::SetBkMode(dc, win::TRANSPARENT);
    Passes(s, [&](int32_t dx, int32_t dy, TColor color) {
        // The shadow style draws its shadow below right of the point and the text above left of it.
        if (FTextStyle == tsShadow && GetEnabled() && dx == 0 && dy == 0) {
            dx = -s;
            dy = -s;
        }
        win::SetTextColor(dc, win::COLORREF(vcl::ColorToRGB(color)));
        // ETO_CLIPPED keeps every pass inside the area within the borders.
        win::ExtTextOut(dc, p.X + dx, p.Y + dy, win::ETO_CLIPPED, &r, text.data(), int(text.size()), nullptr);
    });
    win::SetTextAlign(dc, oldAlign);
    win::SelectObject(dc, oldFont);
    win::DeleteObject(win::ToGdiObj(font));
}

void TFcLabel::DrawCurvedText(vcl::TCanvas* c) {
    const int32_t b = FBorderWidth, w = FWidth, h = FHeight;
    int32_t rx, ry;
    // The ellipse's radii, less twice the border on each axis. An edge centre point gets the full
    // dimension across that edge and half along it; a corner gets both in full; the centre gets
    // half of both.
    switch (FCenterPoint) {
    case cpUpperCenter:
    case cpLowerCenter:
        rx = w / 2 - 2 * b;
        ry = h - 2 * b;
        break;
    case cpLeftCenter:
    case cpRightCenter:
        rx = w - 2 * b;
        ry = h / 2 - 2 * b;
        break;
    case cpCenter:
        rx = w / 2 - 2 * b;
        ry = h / 2 - 2 * b;
        break;
    default:
        rx = w - 2 * b;
        ry = h - 2 * b;
        break;
    }
    // No ellipse to follow: the borders stand alone.
    if (rx <= 0 || ry <= 0)
        return;
    win::HDC dc = c->GetHandle();
    win::HGDIOBJ oldFont = win::SelectObject(dc, GetFont()->GetHandle());
    const int32_t th = TextSize(dc, "Yy").cy;
    // The step in radians is one "w" plus 2 pixels of arc divided by the horizontal radius, so
    // each character advances by about that width.
    const double step = double(TextSize(dc, "w").cx + 2) / rx;
    win::LOGFONT lf{};
    win::GetObject(GetFont()->GetHandle(), sizeof(lf), &lf);
    const win::UINT oldAlign = win::SetTextAlign(dc, win::TA_CENTER | win::TA_BASELINE);
    win::SetBkMode(dc, win::TRANSPARENT);
    const TPoint centre = CenterPointAt();
    // The offset matters only for the shadow style; the other styles use fixed one-pixel offsets.
    const int32_t shadow = FTextStyle == tsShadow ? FShadowDepth : 1;
    // At angle 0 the first character sits at the top of the ellipse. The angle then decreases,
    // which moves later characters right, that is clockwise.
    double a = FAngle * Pi / 180;
    const std::string text = GetLabelText();
    for (size_t i = 0; i < text.size(); ++i) {
        // One character (a whole UTF-8 sequence) at a time.
        size_t n = 1;
        while (i + n < text.size() && (uint8_t(text[i + n]) & 0xC0) == 0x80)
            ++n;
        const std::string ch = text.substr(i, n);
        i += n - 1;
        // Positions lie on the ellipse shrunk by one text height, so the glyphs stay inside the
        // label.
        const int32_t x = centre.X - RoundI(std::sin(a) * (rx - th));
        const int32_t y = centre.Y - RoundI(std::cos(a) * (ry - th));
        // Escapement is in tenths of a degree, so each character turns with the curve; for
        // example, a of Pi/2 gives 900.
        lf.lfEscapement = lf.lfOrientation = RoundI(a * 1800 / Pi);
        win::HFONT f = win::CreateFontIndirect(&lf);
        win::HGDIOBJ prev = win::SelectObject(dc, win::ToGdiObj(f));
        Passes(shadow, [&](int32_t dx, int32_t dy, TColor color) {
            win::SetTextColor(dc, win::COLORREF(vcl::ColorToRGB(color)));
            win::TextOut(dc, x + dx, y + dy, ch.data(), int(ch.size()));
        });
        win::SelectObject(dc, prev);
        win::DeleteObject(win::ToGdiObj(f));
        a -= step;
    }
    win::SetTextAlign(dc, oldAlign);
    win::SelectObject(dc, oldFont);
}

// ---- URL label -----------------------------------------------------------------------------------------

void RegisterHandCursor() {
    // The system hand cursor goes into the screen's cursor list under crFcHandPoint; without a
    // screen object nothing is registered.
    if (vcl::Screen)
        vcl::Screen->SetCursors(crFcHandPoint, win::LoadCursor(nullptr, win::IDC_HAND));
}

TFcURLLabel::TFcURLLabel(vcl::TComponent* owner) : TFcLabel(owner) {
    RegisterHandCursor();
    // The label starts as an underlined link in the highlight colour; UpdateLinkColor takes over
    // once Visited or one of the link colours is set.
    SetCursor(crFcHandPoint);
    vcl::TFontStyles style = GetFont()->GetStyle();
    style.Include(vcl::fsUnderline);
    GetFont()->SetStyle(style);
    GetFont()->SetColor(vcl::clHighlight);
}

void TFcURLLabel::UpdateLinkColor() { GetFont()->SetColor(FVisited ? FVisitedColor : FUnvisitedColor); }

void TFcURLLabel::SetVisited(bool value) {
    if (!vcl::SetIfChanged(FVisited, value))
        return;
    UpdateLinkColor();
    Invalidate();
}

void TFcURLLabel::SetVisitedColor(TColor value) {
    if (!vcl::SetIfChanged(FVisitedColor, value))
        return;
    UpdateLinkColor();
    Invalidate();
}

void TFcURLLabel::SetUnvisitedColor(TColor value) {
    if (!vcl::SetIfChanged(FUnvisitedColor, value))
        return;
    UpdateLinkColor();
    Invalidate();
}

void TFcURLLabel::Click() {
    TFcLabel::Click();
    // A URL of only blanks falls back to the caption; with neither, there is nothing to open.
    std::string target = Trimmed(FURL);
    if (target.empty())
        target = GetCaption();
    if (target.empty())
        return;
    win::SHELLEXECUTEINFO info;
    info.fMask = win::SEE_MASK_FLAG_DDEWAIT | win::SEE_MASK_FLAG_NO_UI | win::SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = "Open";
    info.lpFile = target.c_str();
    info.nShow = win::SW_SHOWNORMAL;
    // Only a successful open marks the link visited. The process handle that NOCLOSEPROCESS may
    // return is closed at once.
    if (win::ShellExecuteEx(&info)) {
        if (info.hProcess)
            win::CloseHandle(info.hProcess);
        SetVisited(true);
        return;
    }
    // The open-with dialog for a page nothing opens; the system offers none here and nothing else opens.
    const size_t dot = target.rfind('.');
    // UpperCase makes the comparison case-insensitive. Only a target ending exactly in .htm
    // matches, not .html.
    if (dot != std::string::npos && vcl::UpperCase(target.substr(dot)) == ".HTM")
        win::WinExec("RunDLL32.exe Shell32.dll,OpenAs_RunDLL *.htm", win::SW_SHOWNORMAL);
}

} // namespace controls
