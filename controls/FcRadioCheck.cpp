/*
 * Draws and drives the check box and radio button. TFcCustomGlyphButton paints a cached
 * background, a glyph and a word-wrapped caption into an off-screen bitmap, then copies the result
 * to the control. BuildGlyph asks TFcGlyphLook which glyph source to use: a strip cell, a
 * visual-style part, a recoloured marker bitmap or the system's frame control image. Each subclass
 * supplies GlyphState and its own marker colour map. State setters repaint and click; a radio
 * button clears its checked siblings, and a check box cycles through grayed when allowed.
 * TFcCheckedActionLink keeps Checked in step with an action only while both agree.
 */
#include "controls/FcRadioCheck.h"

#include "controls/FcGraphics.h"
#include "controls/FcThemeServices.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Canvas.h"
#include "platform/vcl/Exceptions.h"
#include "platform/vcl/Filer.h"
#include "platform/vcl/Scope.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/gdi/DrawText.h"
#include "platform/win/gdi/Edges.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/user/Keys.h"
#include "platform/win/user/User.h"

#include <map>

namespace controls {

namespace {

// The marker colours of the check box and radio bitmaps (red in the low byte).
constexpr TColor MkGrey = 0x808080, MkFuchsia = 0xFF00FF, MkRed = 0x0000FF, MkWhite = 0xFFFFFF, MkBlue = 0xFF0000,
                 MkAqua = 0xFFFF00, MkGreen = 0x008000, MkBlack = 0x000000, MkLime = 0x00FF00, MkYellow = 0x00FFFF,
                 MkMaroon = 0x000080, MkPurple = 0x800080, MkNavy = 0x800000;
// Pixels of pure green are blended with the background when the glyph is drawn.
constexpr TColor BlendMarker = 0x008000;

// The glyph's side without a custom strip.
constexpr int32_t StandardGlyphSize = 13;
// The glyph's distance from the top edge (top aligned) or the bottom edge (bottom aligned).
constexpr int32_t GlyphEdgeMargin = 2;
// The room between the glyph and the caption's rectangle.
constexpr int32_t GlyphCaptionGap = 4;

// ColorToRGB resolves system colours to real RGB. Masking off the top byte lets two colours
// compare equal whatever flag byte they carried, which every colour comparison in this file relies
// on.
TColor Rgb(TColor c) { return vcl::ColorToRGB(c) & 0xFFFFFF; }

// Every pixel of from becomes to.
void ReplaceColor(vcl::TBitmap* bitmap, TColor from, TColor to) {
    // Works pixel by pixel through the canvas, so the cost grows with width × height. A 13 × 13
    // glyph is 169 reads per call, and DrawGlyph makes up to three calls per paint.
    vcl::TCanvas* c = bitmap->GetCanvas();
    const TColor key = Rgb(from), with = Rgb(to);
    for (int32_t y = 0; y < bitmap->GetHeight(); ++y)
        for (int32_t x = 0; x < bitmap->GetWidth(); ++x)
            if ((c->GetPixel(x, y) & 0xFFFFFF) == key)
                c->SetPixel(x, y, with);
}

} // namespace

// ---- TFcCustomGlyphButton -------------------------------------------------------------------------------

TFcCustomGlyphButton::TFcCustomGlyphButton(vcl::TComponent* owner)
    : TFcCustomButton(owner), FCustomGlyphs(std::make_unique<vcl::TBitmap>()),
      FBackground(std::make_unique<vcl::TBitmap>()) {
    // avTop makes GlyphRect place the glyph GlyphEdgeMargin below the top edge. The OnChange
    // handler routes edits of the strip bitmap to StripChanged.
    SetAlignmentVertical(avTop);
    SetColor(vcl::clWindow);
    SetParentColor(true);
    FCustomGlyphs->OnChange = [this](vcl::TObject* sender) { StripChanged(sender); };
}

// The controller is told to drop this control before it is destroyed, so the controller's list
// does not keep a pointer to it.
TFcCustomGlyphButton::~TFcCustomGlyphButton() {
    if (FFrameController)
        FFrameController->RemoveControl(this);
}

void TFcCustomGlyphButton::SetAlignment(vcl::TAlignment value) {
    // Alignment moves both the glyph and the caption, so the cached background is rebuilt as well.
    // Setting an unchanged value does nothing.
    if (vcl::SetIfChanged(FAlignment, value)) {
        MarkBackground();
        Invalidate();
    }
}

void TFcCustomGlyphButton::SetFrameColor(TColor value) {
    if (vcl::SetIfChanged(FFrameColor, value))
        Invalidate();
}

void TFcCustomGlyphButton::SetDisabledColor(TColor value) {
    if (vcl::SetIfChanged(FDisabledColor, value))
        Invalidate();
}

void TFcCustomGlyphButton::SetTransparentColor(TColor value) {
    if (vcl::SetIfChanged(FTransparentColor, value))
        Invalidate();
}

void TFcCustomGlyphButton::SetWinMaskColor(TColor value) {
    if (vcl::SetIfChanged(FWinMaskColor, value))
        Invalidate();
}

void TFcCustomGlyphButton::SetCustomGlyphs(vcl::TBitmap* value) { FCustomGlyphs->Assign(value); }

void TFcCustomGlyphButton::StripChanged(vcl::TObject*) {
    // A non-empty strip switches custom glyphs on and an emptied one switches them off. The size
    // is recomputed before the background is marked, so the next Paint uses the new glyph size.
    FUseCustomGlyphs = !FCustomGlyphs->GetEmpty();
    UpdateGlyphSize();
    MarkBackground();
    Invalidate();
}

void TFcCustomGlyphButton::SetUseCustomGlyphs(bool value) {
    if (!vcl::SetIfChanged(FUseCustomGlyphs, value))
        return;
    UpdateGlyphSize();
    MarkBackground();
    Invalidate();
}

void TFcCustomGlyphButton::SetGlyphKind(TFcGlyphKind kind) {
    // The strip cell count is set from the kind before the size is recomputed, because
    // UpdateGlyphSize divides the strip width by it. Unlike the other setters, this one does not
    // repaint.
    FGlyphKind = kind;
    FGlyphCount = TFcGlyphLook::StripCells(kind);
    UpdateGlyphSize();
}

void TFcCustomGlyphButton::UpdateGlyphSize() {
    if (FUseCustomGlyphs && !FCustomGlyphs->GetEmpty()) {
        // Example: a 78 × 13 strip with 6 cells gives 13 × 13 glyphs. Integer division drops
        // leftover columns, so an 80-pixel-wide strip still gives 13-pixel cells.
        FGlyphWidth = FCustomGlyphs->GetWidth() / FGlyphCount;
        FGlyphHeight = FCustomGlyphs->GetHeight();
    } else {
        FGlyphWidth = StandardGlyphSize;
        FGlyphHeight = StandardGlyphSize;
    }
}

void TFcCustomGlyphButton::SetTransparent(bool value) {
    // The background is marked before the base setter runs, so any repaint the base setter
    // triggers rebuilds the cache in the new mode.
    MarkBackground();
    TFcCustomButton::SetTransparent(value);
}

void TFcCustomGlyphButton::SetFrameController(TFcFrameController* value) {
    LinkFrameController(this, FFrameController, value);
}

void TFcCustomGlyphButton::Notification(vcl::TComponent* component, vcl::TOperation operation) {
    TFcCustomButton::Notification(component, operation);
    // Clearing the pointer when the controller component is removed keeps ApplyFrameController and
    // the destructor from touching a removed controller.
    if (operation == vcl::opRemove && component == FFrameController)
        FFrameController = nullptr;
}

void TFcCustomGlyphButton::ApplyFrameController() {
    // Only a visible frame overrides the colours. The fields are written directly rather than
    // through the setters, so a single Invalidate covers both.
    if (!FFrameController || !FFrameController->GetFrameVisible())
        return;
    FFrameColor = FFrameController->GetFrameColor();
    FDisabledColor = FFrameController->GetDisabledColor();
    Invalidate();
}

TColor TFcCustomGlyphButton::AvoidMaskColor(TColor color) {
    // Example: with TransparentColor 0x008080, a frame colour of 0x008080 becomes 0x008081.
    // DrawGlyph's mask replacement then leaves real frame pixels alone. Grey (0x808080) becomes
    // 0x808081 the same way.
    const TColor c = Rgb(color);
    if (c != Rgb(FTransparentColor) && c != Rgb(FWinMaskColor) && c != MkGrey)
        return color;
    // White + 1 would set the flag byte and name a palette entry: it steps down instead.
    return c == 0xFFFFFF ? TColor(0xFFFFFE) : TColor(c + 1);
}

TColor TFcCustomGlyphButton::TrackLight() const {
    // Without full colour, this returns clWindow. With htctActual, the hot-track colour is
    // lightened by 30. Otherwise its hue is shifted by 120 and drawn at fixed saturation 220 and
    // luminance 180. Example: hue 40 becomes 160, and hue 200 becomes 80.
    if (!DisplayHasFullColor())
        return vcl::clWindow;
    if (GetHotTrackColorType() == htctActual)
        return LighterColor(GetHotTrackColor(), 30);
    int32_t hue = HueOfColor(GetHotTrackColor());
    hue = hue < 120 ? hue + 120 : hue - 120;
    return HSL240ToColor(uint8_t(hue), 220, 180);
}

TColor TFcCustomGlyphButton::TrackDark() const {
    if (!DisplayHasFullColor())
        return vcl::clWindow;
    // In the shifted-hue case the dark colour is TrackLight darkened, so the dark and light track
    // colours share one hue.
    if (GetHotTrackColorType() == htctActual)
        return DarkerColor(GetHotTrackColor(), 30);
    return DarkerColor(TrackLight(), 30);
}

TColor TFcCustomGlyphButton::PressedFace() const {
    return DisplayHasFullColor() ? DarkerColor(vcl::clWindow, 20) : vcl::clWindow;
}

bool TFcCustomGlyphButton::IsCheckedStored() {
    // Checked is stored when there is no link, when the link is not a TActionLink, or when Checked
    // is not linked to the action.
    auto* link = dynamic_cast<vcl::TActionLink*>(GetActionLink());
    return !link || !link->IsCheckedLinked();
}

vcl::TAlignment TFcCustomGlyphButton::GetControlsAlignment() const {
    return UseRightToLeftReading() && FAlignment == vcl::taRightJustify ? vcl::taLeftJustify : vcl::taRightJustify;
}

TRect TFcCustomGlyphButton::GlyphRect() {
    // Example: a left-justified, centred 100 × 20 control with a 13 × 13 glyph gets x = 87 and y =
    // (20 − 13) / 2 = 3. That gives the rectangle {87, 3, 100, 16}.
    const int32_t x = FAlignment == vcl::taRightJustify ? 0 : GetWidth() - FGlyphWidth;
    int32_t y = GlyphEdgeMargin;
    if (GetAlignmentVertical() == avCenter)
        y = (GetHeight() - FGlyphHeight) / 2;
    else if (GetAlignmentVertical() == avBottom)
        y = GetHeight() - FGlyphHeight - GlyphEdgeMargin;
    return {x, y, x + FGlyphWidth, y + FGlyphHeight};
}

void TFcCustomGlyphButton::GetHotTrackRect(TRect& r) { r = GlyphRect(); }

void TFcCustomGlyphButton::ExtractGlyph(int32_t index, vcl::TBitmap* bitmap, int32_t h, int32_t w,
                                        vcl::TBitmap* strip) {
    bitmap->SetSize(w, h);
    // Cell index starts index × w pixels from the strip's left edge and spans the strip's full
    // height h.
    bitmap->GetCanvas()->CopyRect({0, 0, w, h}, strip->GetCanvas(), {index * w, 0, (index + 1) * w, h});
}

void TFcCustomGlyphButton::LoadMarkerGlyph(vcl::TBitmap* bitmap, const char* resource,
                                           const std::vector<std::pair<TColor, TColor>>& map) {
    vcl::TBitmap markers;
    markers.LoadFromResourceName(resource);
    const int32_t w = markers.GetWidth(), h = markers.GetHeight();
    bitmap->SetSize(w, h);
    // Replacement colours go through Rgb, so system colours become real pixels. Keys are compared
    // against 24-bit pixels, so marker keys must be plain RGB, as the Mk constants are. If map
    // repeats a marker, emplace keeps the first entry.
    std::map<TColor, TColor> lookup;
    for (const auto& [marker, colour] : map)
        lookup.emplace(marker, Rgb(colour));
    vcl::TCanvas* from = markers.GetCanvas();
    vcl::TCanvas* to = bitmap->GetCanvas();
    // One pass: a replacement colour that equals another marker is not replaced again.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const TColor p = from->GetPixel(x, y) & 0xFFFFFF;
            auto it = lookup.find(p);
            // Pixels with no entry in map are copied unchanged.
            to->SetPixel(x, y, it == lookup.end() ? p : it->second);
        }
}

void TFcCustomGlyphButton::BuildClassicGlyph(vcl::TBitmap* bitmap, win::UINT state) {
    bitmap->SetSize(FGlyphWidth, FGlyphHeight);
    vcl::TCanvas* c = bitmap->GetCanvas();
    // Filling with TransparentColor first means pixels that the frame control leaves untouched
    // carry the key. DrawGlyph later swaps that key for the control's colour or treats it as
    // transparent.
    c->GetBrush()->SetColor(FTransparentColor);
    c->FillRect({0, 0, FGlyphWidth, FGlyphHeight});
    TRect r{0, 0, FGlyphWidth, FGlyphHeight};
    win::DrawFrameControl(c->GetHandle(), &r, win::DFC_BUTTON, state);
}

void TFcCustomGlyphButton::BuildGlyph(vcl::TBitmap* bitmap) {
    // The look is chosen afresh on each call from four inputs: the glyph kind, whether a non-empty
    // strip is in use, whether visual styles are on, and the hot-track flag. Each case sizes the
    // bitmap itself.
    const TFcGlyphLook look(FGlyphKind, FUseCustomGlyphs && !FCustomGlyphs->GetEmpty(),
                            GetThemeServices()->ThemesEnabled(), GetHotTrack());
    const TFcGlyphState state = GlyphState();
    switch (look.Look()) {
    case TFcGlyphLookKind::Strip:
        ExtractGlyph(look.StripCell(state), bitmap, FGlyphHeight, FGlyphWidth, FCustomGlyphs.get());
        return;
    case TFcGlyphLookKind::Themed:
        BuildThemedGlyph(bitmap, look, state);
        return;
    case TFcGlyphLookKind::Markers:
        BuildMarkerGlyph(bitmap, state);
        return;
    case TFcGlyphLookKind::Classic:
        BuildClassicGlyph(bitmap, look.ClassicState(state));
        return;
    }
}

void TFcCustomGlyphButton::BuildThemedGlyph(vcl::TBitmap* bitmap, const TFcGlyphLook& look,
                                            const TFcGlyphState& state) {
    TThemeServices* services = GetThemeServices();
    bitmap->SetSize(FGlyphWidth, FGlyphHeight);
    vcl::TCanvas* c = bitmap->GetCanvas();
    const TThemedElementDetails details = services->DetailsForButton(look.ThemePart(state));
    const TRect r{0, 0, FGlyphWidth, FGlyphHeight};
    // A look that is not drawn over the parent gets the control's own colour under the part.
    if (!look.ThemedOverParent()) {
        c->GetBrush()->SetColor(GetColor());
        c->FillRect(r);
    } else if (HandleAllocated()) {
        // The parent shows where the part is partly transparent, as it lies under the glyph.
        const TRect at = GlyphRect();
        win::POINT old{};
        // The viewport origin is shifted by the glyph's position, so the parent background painted
        // for the control's client area lands with the glyph's corner at (0, 0). The old origin is
        // restored before the part is painted at r.
        win::SetViewportOrgEx(c->GetHandle(), -at.Left, -at.Top, &old);
        TRect inControl = at;
        services->PaintParentBackground(GetHandle(), c->GetHandle(), &details, true, &inControl);
        win::SetViewportOrgEx(c->GetHandle(), old.X, old.Y, nullptr);
    }
    services->PaintElement(c->GetHandle(), details, r);
}

// Composes the glyph in stages. When transparent, the glyph is laid over a copy of what the canvas
// already shows. Otherwise TransparentColor is replaced with the control's colour. WinMaskColor
// pixels then become clWindow, and BlendMarker pixels become the frame colour blended with the
// canvas's top-left pixel. This order matters, because a later replacement also recolours pixels
// that an earlier one produced.
void TFcCustomGlyphButton::DrawGlyph(vcl::TCanvas* canvas) {
    vcl::TBitmap glyph;
    glyph.SetSize(FGlyphWidth, FGlyphHeight);
    BuildGlyph(&glyph);
    const TRect at = GlyphRect();
    const int32_t w = glyph.GetWidth(), h = glyph.GetHeight();
    vcl::TBitmap g1;
    g1.SetSize(w, h);
    if (GetTransparent()) {
        g1.GetCanvas()->CopyRect({0, 0, w, h}, canvas, {at.Left, at.Top, at.Left + w, at.Top + h});
        const TColor key = GetThemeServices()->ThemesEnabled() ? vcl::clBtnFace : FTransparentColor;
        PaintTransparentBitmap(g1.GetCanvas(), &glyph, {0, 0, w, h}, {0, 0, w, h}, key);
    } else {
        g1.GetCanvas()->Draw(0, 0, &glyph);
        ReplaceColor(&g1, FTransparentColor, GetColor());
    }
    ReplaceColor(&g1, FWinMaskColor, vcl::clWindow);
    ReplaceColor(&g1, BlendMarker, BlendColors(FFrameColor, canvas->GetPixel(0, 0), 128));
    canvas->Draw(at.Left, at.Top, &g1);
}

void TFcCustomGlyphButton::Paint() {
    const int32_t width = GetWidth(), height = GetHeight();
    if (width <= 0 || height <= 0)
        return;
    vcl::TBitmap off;
    off.SetSize(width, height);
    // Everything is drawn into off and copied to the control in one Draw at the end.
    vcl::TCanvas* oc = off.GetCanvas();
    oc->SetFont(GetFont());
    oc->GetBrush()->SetColor(GetColor());
    // The cached background is rebuilt only when it is marked dirty or the control's size has
    // changed; otherwise every repaint reuses it.
    if (FBackgroundDirty || FBackground->GetWidth() != width || FBackground->GetHeight() != height) {
        FBackground->SetSize(width, height);
        if (GetTransparent()) {
            // The erase drew the parent's image on the control.
            FBackground->GetCanvas()->CopyRect({0, 0, width, height}, GetCanvas(), {0, 0, width, height});
        } else {
            FBackground->GetCanvas()->GetBrush()->SetColor(GetColor());
            FBackground->GetCanvas()->FillRect({0, 0, width, height});
        }
        FBackgroundDirty = false;
    }
    oc->Draw(0, 0, FBackground.get());
    DrawGlyph(oc);

    TRect r{1, 1, width - 1, height - 1};
    // Example: width 100, a 13-pixel glyph and taRightJustify give a caption rectangle from x = 1
    // + 13 + 4 = 18 to x = 99.
    if (FAlignment == vcl::taRightJustify)
        r.Left += FGlyphWidth + GlyphCaptionGap;
    else
        r.Right -= FGlyphWidth + GlyphCaptionGap;
    DrawCaption(oc, r, win::DT_WORDBREAK | win::DT_EXPANDTABS);
    const std::string caption = GetCaption();
    // The focus rectangle is one pixel wider on each side. It is cut to the caption's text width
    // plus 3, measured without accelerator ampersands. Right-to-left alignment keeps the right
    // edge and cuts from the left; otherwise the left edge stays. IMin and IMax stop a wide
    // caption from going past the rectangle.
    if (Focused() && !caption.empty()) {
        TRect f{r.Left - 1, r.Top - 1, r.Right + 1, r.Bottom + 1};
        oc->SetFont(GetFont());
        const int32_t textWidth = oc->TextWidth(vcl::RemoveAccelChars(caption)) + 3;
        if (UseRightToLeftAlignment())
            f.Left = IMax(f.Left, f.Right - textWidth);
        else
            f.Right = IMin(f.Right, f.Left + textWidth);
        PaintFocusBorder(oc, f);
    }
    GetCanvas()->Draw(0, 0, &off);
}

void TFcCustomGlyphButton::UpdateDisplay() {
    // Repaint paints immediately rather than waiting for the next paint cycle. Without a window
    // handle there is nothing to paint.
    if (HandleAllocated())
        Repaint();
}

void TFcCustomGlyphButton::KeyDown(uint16_t& key, vcl::TShiftState shift) {
    // With TabOnEnter, Enter is swallowed and a Tab key-down is posted to this control. The
    // ordinary Tab handling then moves the focus after this message returns.
    if (key == win::VK_RETURN && FTabOnEnter && HandleAllocated()) {
        key = 0;
        win::PostMessage(GetHandle(), win::WM_KEYDOWN, win::VK_TAB, 0);
        return;
    }
    TFcCustomButton::KeyDown(key, shift);
}

void TFcCustomGlyphButton::ActionChange(vcl::TObject* sender, bool checkDefaults) {
    TFcCustomButton::ActionChange(sender, checkDefaults);
    // Only a TCustomAction sender copies its Checked value across.
    if (auto* action = dynamic_cast<vcl::TCustomAction*>(sender))
        if (!checkDefaults || !GetChecked())
            SetChecked(action->GetChecked());
}

std::unique_ptr<vcl::TControlActionLink> TFcCustomGlyphButton::CreateActionLink() {
    return std::make_unique<TFcCheckedActionLink>(this);
}

void TFcCustomGlyphButton::DefineProperties(vcl::TFiler* filer) {
    TFcCustomButton::DefineProperties(filer);
    // Older layouts called the hot-track look Flat; it is read, never written.
    filer->DefineProperty(
        "Flat", [this](vcl::TReader* r) { SetHotTrack(r->ReadBoolean()); }, nullptr, false);
}

void TFcCustomGlyphButton::Dispatch(vcl::TMessage& m) {
    // Erase and size messages mark the background and then go on to the base. Enabled and colour
    // changes mark it, let the base handle the message first, and then repaint, because the glyph
    // colours depend on them.
    switch (m.Msg) {
    case win::WM_GETDLGCODE:
        // A button: the arrows are the dialog's, which walks them to the next control.
        m.Result = win::DLGC_BUTTON;
        return;
    case win::WM_ERASEBKGND:
    case win::WM_SIZE:
        MarkBackground();
        break;
    case vcl::CM_ENABLEDCHANGED:
    case vcl::CM_PARENTCOLORCHANGED:
    case vcl::CM_COLORCHANGED:
        MarkBackground();
        TFcCustomButton::Dispatch(m);
        Invalidate();
        return;
    default:
        break;
    }
    TFcCustomButton::Dispatch(m);
}

// ---- TFcRadioButton -------------------------------------------------------------------------------------

TFcRadioButton::TFcRadioButton(vcl::TComponent* owner) : TFcCustomGlyphButton(owner) {
    SetGlyphKind(TFcGlyphKind::RadioButton);
    // A new radio button starts unchecked, so it starts outside the tab order.
    SetTabStop(false);
}

void TFcRadioButton::SetChecked(bool value) {
    if (!vcl::SetIfChanged(FChecked, value))
        return;
    // TabStop follows Checked, so Tab reaches only the checked button among the parent's radio
    // buttons.
    SetTabStop(value);
    UpdateDisplay();
    if (value) {
        // Every other radio button of the parent goes off, whatever logical group it shows.
        if (vcl::TWinControl* parent = GetParent())
            for (int32_t i = 0; i < parent->GetControlCount(); ++i)
                if (auto* other = dynamic_cast<TFcRadioButton*>(parent->GetControl(i)); other && other != this)
                    other->SetChecked(false);
    }
    // Click runs on every change, checking or unchecking. So each sibling that goes off also
    // clicks, before this button clicks.
    Click();
}

void TFcRadioButton::ChangeState() {
    // Clicking a checked radio button does nothing; clicking cannot uncheck it.
    if (!FChecked)
        SetChecked(true);
}

void TFcRadioButton::MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int32_t x, int32_t y) {
    // Marks that a focus change during the press comes from the mouse. WM_SETFOCUS then leaves
    // checking to the click.
    FUsingMouse = true;
    TFcCustomGlyphButton::MouseDown(button, shift, x, y);
}

void TFcRadioButton::MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int32_t x, int32_t y) {
    // The base handler may run a click that destroys this control. The watch tells whether the
    // field may still be written.
    const vcl::TAliveWatch alive = FAliveToken.Watch();
    TFcCustomGlyphButton::MouseUp(button, shift, x, y);
    if (alive.Alive())
        FUsingMouse = false;
}

TFcGlyphState TFcRadioButton::GlyphState() {
    // Check is only 0 or 1 here; the check box also uses 2 for grayed.
    return {FChecked ? 1 : 0, GetEnabled(), FPressedLook, FMouseOver};
}

void TFcRadioButton::BuildMarkerGlyph(vcl::TBitmap* bitmap, const TFcGlyphState& state) {
    // A base map for full or reduced colour is built first. Disabled, pressed or hot then override
    // entries, in that priority, and without full colour only the disabled override applies. Frame
    // and highlight colours pass through AvoidMaskColor so they are not taken for mask keys. In
    // full colour, MkAqua becomes BlendMarker, so DrawGlyph later blends those pixels.
    const bool full = DisplayHasFullColor();
    const TColor frame = GetFrameColor(), window = vcl::clWindow, high = GetHighlightColor();
    TColor face = window;
    std::map<TColor, TColor> m;
    if (full) {
        m = {{MkWhite, window},
             {MkBlack, AvoidMaskColor(frame)},
             {MkGreen, LighterColor(frame, 10)},
             {MkGrey, BlendColors(frame, window, 128)},
             {MkPurple, BlendColors(frame, window, 128)},
             {MkMaroon, BlendColors(frame, window, 80)},
             {MkLime, BlendColors(frame, window, 80)},
             {MkRed, window},
             {MkFuchsia, window},
             {MkYellow, window},
             {MkNavy, AvoidMaskColor(high)},
             {MkBlue, BlendColors(high, window, 153)},
             {MkAqua, BlendMarker}};
    } else {
        const TColor k = AvoidMaskColor(frame), n = AvoidMaskColor(high);
        m = {{MkWhite, window}, {MkGrey, window},    {MkPurple, window}, {MkMaroon, window}, {MkLime, window},
             {MkRed, window},   {MkFuchsia, window}, {MkYellow, window}, {MkBlack, k},       {MkGreen, k},
             {MkAqua, k},       {MkNavy, n},         {MkBlue, n}};
    }
    if (!state.Enabled) {
        const TColor d = GetDisabledColor();
        m[MkWhite] = m[MkRed] = m[MkFuchsia] = m[MkYellow] = d;
        m[MkGrey] = m[MkPurple] = BlendColors(frame, d, 128);
        m[MkMaroon] = m[MkLime] = BlendColors(frame, d, 80);
        m[MkNavy] = vcl::clBtnShadow;
        m[MkBlue] = BlendColors(high, d, 128);
    } else if (full && state.Pressed) {
        face = PressedFace();
        m[MkWhite] = m[MkRed] = m[MkFuchsia] = m[MkYellow] = face;
        m[MkGrey] = m[MkPurple] = BlendColors(frame, face, 128);
        m[MkMaroon] = m[MkLime] = BlendColors(frame, face, 80);
        m[MkBlue] = BlendColors(high, face, 153);
    } else if (full && state.Hot) {
        const TColor dark = TrackDark(), light = TrackLight();
        m[MkGrey] = BlendColors(frame, dark, 128);
        m[MkPurple] = BlendColors(frame, light, 128);
        m[MkMaroon] = BlendColors(frame, dark, 80);
        m[MkLime] = BlendColors(frame, light, 80);
        m[MkRed] = dark;
        m[MkFuchsia] = light;
        m[MkYellow] = BlendColors(light, window, 128);
    }
    // The std::map keys are unique, so the converted vector holds no duplicate markers.
    LoadMarkerGlyph(bitmap, state.Check ? "FCCOMMON_RADIOBUTTON_CHECKED" : "FCCOMMON_RADIOBUTTON_UNCHECKED",
                    {m.begin(), m.end()});
}

void TFcRadioButton::Dispatch(vcl::TMessage& m) {
    switch (m.Msg) {
    case win::WM_GETDLGCODE:
        // DLGC_RADIOBUTTON tells the dialog manager to treat this control as a radio button.
        m.Result = win::DLGC_BUTTON | win::DLGC_RADIOBUTTON;
        return;
    case win::WM_SETFOCUS: {
        const vcl::TAliveWatch alive = FAliveToken.Watch();
        TFcCustomGlyphButton::Dispatch(m);
        // Reached by the keyboard (Tab, an accelerator): the focus checks it.
        if (alive.Alive() && !FUsingMouse)
            SetChecked(true);
        return;
    }
    case vcl::CM_DIALOGCHAR:
        if (vcl::IsAccel(uint32_t(m.WParam), GetCaption()) && CanFocus()) {
            SetFocus();
            m.Result = 1;
            return;
        }
        break;
    case vcl::CM_DIALOGKEY: {
        const vcl::TShiftState shift = vcl::KeyboardShiftState();
        const bool modified = shift.Contains(vcl::ssShift) || shift.Contains(vcl::ssCtrl) || shift.Contains(vcl::ssAlt);
        // A down arrow with no Shift, Ctrl or Alt clicks this button and claims the key.
        if (uint16_t(m.WParam) == win::VK_DOWN && !modified && CanFocus()) {
            Click();
            m.Result = 1;
            return;
        }
        break;
    }
    default:
        break;
    }
    TFcCustomGlyphButton::Dispatch(m);
}

// ---- TFcCustomCheckBox ----------------------------------------------------------------------------------

TFcCustomCheckBox::TFcCustomCheckBox(vcl::TComponent* owner) : TFcCustomGlyphButton(owner) {
    SetGlyphKind(TFcGlyphKind::CheckBox);
    SetTabStop(true);
}

void TFcCustomCheckBox::SetChecked(bool value) { SetState(value ? vcl::cbChecked : vcl::cbUnchecked); }

void TFcCustomCheckBox::SetState(vcl::TCheckBoxState value) {
    if (!vcl::SetIfChanged(FState, value))
        return;
    UpdateDisplay();
    Click();
}

void TFcCustomCheckBox::ChangeState() {
    switch (FState) {
    // With AllowGrayed the cycle runs unchecked, grayed, checked. Without it, the box toggles
    // between unchecked and checked.
    case vcl::cbUnchecked: SetState(FAllowGrayed ? vcl::cbGrayed : vcl::cbChecked); break;
    case vcl::cbChecked: SetState(vcl::cbUnchecked); break;
    case vcl::cbGrayed: SetState(vcl::cbChecked); break;
    }
}

void TFcCustomCheckBox::KeyDown(uint16_t& key, vcl::TShiftState shift) {
    if (key == win::VK_SPACE) {
        // Space only shows the pressed look and arms the toggle; the state changes when the key is
        // released.
        FKeyToggle = true;
        FPressedLook = true;
        UpdateDisplay();
    } else if (key == win::VK_ESCAPE && (FKeyToggle || FPressedLook)) {
        // Esc while Space is held: the toggle is called off.
        FKeyToggle = false;
        FPressedLook = false;
        UpdateDisplay();
        key = 0;
        return;
    }
    TFcCustomGlyphButton::KeyDown(key, shift);
}

void TFcCustomCheckBox::KeyUp(uint16_t& key, vcl::TShiftState shift) {
    if (key == win::VK_SPACE) {
        FPressedLook = false;
        // std::exchange clears the flag before ChangeState runs, so the release toggles at most
        // once. ChangeState clicks and may destroy the control, in which case the key is swallowed
        // and nothing else is touched.
        const bool toggle = std::exchange(FKeyToggle, false);
        const vcl::TAliveWatch alive = FAliveToken.Watch();
        if (toggle)
            ChangeState();
        if (!alive.Alive()) {
            key = 0;
            return;
        }
        UpdateDisplay();
    }
    TFcCustomGlyphButton::KeyUp(key, shift);
}

void TFcCustomCheckBox::DoExit() {
    // Losing the focus mid-press drops the armed toggle, so releasing Space elsewhere changes
    // nothing.
    FPressedLook = false;
    FKeyToggle = false;
    TFcCustomGlyphButton::DoExit();
}

TFcGlyphState TFcCustomCheckBox::GlyphState() {
    // Check indexes the names array in BuildMarkerGlyph: 0 is unchecked, 1 is checked and 2 is
    // grayed.
    return {FState == vcl::cbChecked  ? 1
            : FState == vcl::cbGrayed ? 2
                                      : 0,
            GetEnabled(), FPressedLook, FMouseOver};
}

void TFcCustomCheckBox::BuildMarkerGlyph(vcl::TBitmap* bitmap, const TFcGlyphState& state) {
    const bool full = DisplayHasFullColor();
    const TColor window = vcl::clWindow;
    // Only five markers are mapped. The priority is disabled, then pressed, then hot; without full
    // colour only disabled changes the colours.
    TColor w = window, r = window, f = window, b = AvoidMaskColor(GetHighlightColor());
    if (!state.Enabled) {
        w = r = f = GetDisabledColor();
        b = vcl::clBtnShadow;
    } else if (full && state.Pressed) {
        w = r = f = PressedFace();
    } else if (full && state.Hot) {
        r = TrackDark();
        f = TrackLight();
    }
    static const char* const names[] = {"FCCOMMON_CHECKBOX_UNCHECKED", "FCCOMMON_CHECKBOX_CHECKED",
                                        "FCCOMMON_CHECKBOX_GRAYED"};
    LoadMarkerGlyph(bitmap, names[state.Check],
                    {{MkWhite, w}, {MkGrey, GetFrameColor()}, {MkRed, r}, {MkFuchsia, f}, {MkBlue, b}});
}

void TFcCustomCheckBox::Dispatch(vcl::TMessage& m) {
    // An accelerator focuses the check box and toggles it only if the control still exists and
    // really holds the focus. The message is claimed even when focusing fails.
    if (m.Msg == vcl::CM_DIALOGCHAR && vcl::IsAccel(uint32_t(m.WParam), GetCaption()) && CanFocus()) {
        const vcl::TAliveWatch alive = FAliveToken.Watch();
        SetFocus();
        if (alive.Alive() && Focused())
            ChangeState();
        m.Result = 1;
        return;
    }
    TFcCustomGlyphButton::Dispatch(m);
}

// ---- TFcCheckedActionLink -------------------------------------------------------------------------------

TFcCheckedActionLink::TFcCheckedActionLink(vcl::TObject* client) : vcl::TControlActionLink(client) {
    // A virtual call made from the base constructor would not reach this override, so it is made
    // here to set FGlyphClient.
    AssignClient(client);
}

void TFcCheckedActionLink::AssignClient(vcl::TObject* client) {
    vcl::TControlActionLink::AssignClient(client);
    FGlyphClient = dynamic_cast<TFcCustomGlyphButton*>(client);
    // A null client is accepted; any other client must be a TFcCustomGlyphButton.
    if (client && !FGlyphClient)
        throw vcl::Exception("TFcCheckedActionLink needs a check box or radio button as its client");
}

bool TFcCheckedActionLink::IsCheckedLinked() {
    // Once the client's Checked differs from the action's, the link counts as unlinked and
    // SetChecked below ignores the action.
    return vcl::TControlActionLink::IsCheckedLinked() && FGlyphClient &&
           FGlyphClient->GetChecked() == CustomAction()->GetChecked();
}

void TFcCheckedActionLink::SetChecked(bool value) {
    if (IsCheckedLinked())
        FGlyphClient->SetChecked(value);
}

} // namespace controls
