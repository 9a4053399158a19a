/*
 * Draws panels and group boxes with chosen frame styles on chosen sides, an optional grid, and a
 * caption aligned both across and down. Setters store a value only when it changes. Ones that
 * alter frame geometry call Realign and then repaint; the rest only repaint. AdjustBorderRect
 * shrinks a rectangle by the width of each frame, and AlignControls and AdjustClientRect use it so
 * children stay inside the drawn border. Disabling the panel records each child's enabled state
 * and disables every child; enabling it again restores only the children that were enabled or were
 * never recorded. The group box measures a caption that cuts into its top frame line, can paint
 * through the theme services, and sends its accelerator key to its first child.
 */
#include "controls/FcPanel.h"

#include "controls/FcPanelDockManager.h"
#include "controls/FcThemeServices.h"
#include "platform/vcl/Canvas.h"
#include "platform/vcl/Filer.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/gdi/DrawText.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/kernel/Utf16.h"
#include "platform/win/user/User.h"

#include <algorithm>

namespace controls {

namespace {

// How far a frame style reaches in from a side.
int32_t FrameStyleWidth(TFrameStyleEx style, int32_t bevelWidth) {
    // Frame widths per side: fsNone adds 0, fsFlat adds 1, fsStatus and fsPopup add the bevel
    // width (3 with a bevel width of 3), and every other style adds 2.
    switch (style) {
    case fsNone: return 0;
    case fsFlat: return 1;
    case fsStatus:
    case fsPopup: return bevelWidth;
    default: return 2;
    }
}

uint32_t AlignmentFlag(vcl::TAlignment a) {
    // Any alignment other than left or right justify is drawn centred.
    return a == vcl::taLeftJustify ? win::DT_LEFT : a == vcl::taRightJustify ? win::DT_RIGHT : win::DT_CENTER;
}

void PanelText(vcl::TCanvas* c, const std::string& text, TRect r, uint32_t flags, TColor color) {
    win::HDC dc = c->GetHandle();
    win::SetTextColor(dc, win::COLORREF(vcl::ColorToRGB(color)));
    // Transparent mode keeps the fill or grid already painted under the text.
    win::SetBkMode(dc, win::TRANSPARENT);
    win::DrawText(dc, text.c_str(), -1, &r, flags);
}

// The height and width of text in the control's font, also before the control has a window.
win::TSize MeasureText(vcl::TFont* font, const std::string& text) {
    // A memory DC compatible with the screen lets text be measured even before the control has a
    // window handle.
    win::HDC dc = win::CreateCompatibleDC(nullptr);
    vcl::TCanvas canvas;
    canvas.SetHandle(dc);
    canvas.SetFont(font);
    const win::TSize size = canvas.TextExtent(text);
    // The canvas lets go of the DC before it is deleted, so the canvas never holds a deleted
    // handle.
    canvas.SetHandle(nullptr);
    win::DeleteDC(dc);
    return size;
}

} // namespace

// ---- TFcCustomPanel -------------------------------------------------------------------------------------

TFcCustomPanel::TFcCustomPanel(vcl::TComponent* owner) : vcl::TCustomPanel(owner) {
    // Borders come from this panel's own frame styles, so the inherited outer bevel is switched
    // off.
    SetBevelOuter(vcl::bvNone);
    FControlStyle.Exclude(vcl::csSetCaption);
    SetUseDockManager(true);
}

TFcCustomPanel::~TFcCustomPanel() {
    // The dock manager goes while the panel is whole: it puts the panel's handler back.
    FDockManager.reset();
    // The controller is told to drop this panel, so it keeps no pointer to it.
    if (FFrameController)
        FFrameController->RemoveControl(this);
}

void TFcCustomPanel::SetAlignmentVertical(TAlignmentVertical value) {
    if (vcl::SetIfChanged(FAlignmentVertical, value))
        Invalidate();
}

void TFcCustomPanel::SetBorderInner(TFrameStyleEx value) {
    if (!vcl::SetIfChanged(FBorderInner, value))
        return;
    // Frame styles change the space taken by the border, so aligned children are laid out again;
    // colour setters below only repaint.
    Realign();
    Invalidate();
}

void TFcCustomPanel::SetBorderOuter(TFrameStyleEx value) {
    if (!vcl::SetIfChanged(FBorderOuter, value))
        return;
    Realign();
    Invalidate();
}

void TFcCustomPanel::SetBorderSides(TSides value) {
    if (!vcl::SetIfChanged(FBorderSides, value))
        return;
    Realign();
    Invalidate();
}

void TFcCustomPanel::SetBorderColor(TColor value) {
    if (vcl::SetIfChanged(FBorderColor, value))
        Invalidate();
}

void TFcCustomPanel::SetBorderHighlight(TColor value) {
    if (vcl::SetIfChanged(FBorderHighlight, value))
        Invalidate();
}

void TFcCustomPanel::SetBorderShadow(TColor value) {
    if (vcl::SetIfChanged(FBorderShadow, value))
        Invalidate();
}

void TFcCustomPanel::SetFlatColor(TColor value) {
    if (vcl::SetIfChanged(FFlatColor, value))
        Invalidate();
}

void TFcCustomPanel::SetFlatColorAdjustment(int32_t value) {
    if (vcl::SetIfChanged(FFlatColorAdjustment, value))
        Invalidate();
}

void TFcCustomPanel::SetGridColor(TColor value) {
    if (vcl::SetIfChanged(FGridColor, value))
        Invalidate();
}

void TFcCustomPanel::SetGridStyle(TFcGridStyle value) {
    if (vcl::SetIfChanged(FGridStyle, value))
        Invalidate();
}

void TFcCustomPanel::SetGridXSize(uint16_t value) {
    if (vcl::SetIfChanged(FGridXSize, value))
        Invalidate();
}

void TFcCustomPanel::SetGridYSize(uint16_t value) {
    if (vcl::SetIfChanged(FGridYSize, value))
        Invalidate();
}

void TFcCustomPanel::SetShowGrid(bool value) {
    if (vcl::SetIfChanged(FShowGrid, value))
        Invalidate();
}

void TFcCustomPanel::SetThemeAware(bool value) {
    if (vcl::SetIfChanged(FThemeAware, value))
        Invalidate();
}

void TFcCustomPanel::SetTransparent(bool value) {
    if (!vcl::SetIfChanged(FTransparent, value))
        return;
    // Without csOpaque the parent shows through. Children are repainted too, since what lies
    // behind them has changed.
    if (value)
        FControlStyle.Exclude(vcl::csOpaque);
    else
        FControlStyle.Include(vcl::csOpaque);
    Invalidate();
    for (int32_t i = 0; i < GetControlCount(); ++i)
        GetControl(i)->Invalidate();
}

void TFcCustomPanel::SetFrameController(TFcFrameController* value) {
    LinkFrameController(this, FFrameController, value);
}

void TFcCustomPanel::Notification(vcl::TComponent* component, vcl::TOperation operation) {
    vcl::TCustomPanel::Notification(component, operation);
    // The pointer is cleared when the controller is removed; ApplyFrameController checks it for
    // null before use.
    if (operation == vcl::opRemove && component == FFrameController)
        FFrameController = nullptr;
}

void TFcCustomPanel::ApplyControllerSettings() {
    // Dereferences FFrameController without a check, so callers must make sure a controller is
    // set.
    TakeControllerBorder(*FFrameController, this, {FBorderOuter, FBorderSides, FFlatColor, FFlatColorAdjustment, FBorderHighlight, FBorderShadow});
    Invalidate();
}

void TFcCustomPanel::ApplyFrameController() {
    if (FFrameController && FFrameController->GetFrameVisible())
        ApplyControllerSettings();
}

void TFcCustomPanel::GetCursorClientPos(win::TPoint& p) {
    win::GetCursorPos(&p);
    p = ScreenToClient(p);
}

void TFcCustomPanel::AdjustBorderRect(TRect& r, bool includeBorderWidth) {
    // Example: a 0,0,100,50 rect with border width 2, included, becomes 2,2,98,48. Then an fsFlat
    // outer and fsNone inner frame on the left and top sides gives 3,3,98,48. Sides not in
    // FBorderSides get no frame inset.
    if (includeBorderWidth) {
        const int32_t b = GetBorderWidth();
        r = {r.Left + b, r.Top + b, r.Right - b, r.Bottom - b};
    }
    for (TFrameStyleEx style : {FBorderOuter, FBorderInner}) {
        const int32_t w = FrameStyleWidth(style, GetBevelWidth());
        if (FBorderSides.Contains(sdLeft))
            r.Left += w;
        if (FBorderSides.Contains(sdTop))
            r.Top += w;
        if (FBorderSides.Contains(sdRight))
            r.Right -= w;
        if (FBorderSides.Contains(sdBottom))
            r.Bottom -= w;
    }
}

void TFcCustomPanel::AlignControls(vcl::TControl* control, TRect& rect) {
    // Children are aligned inside the frames only; BorderWidth is not taken off here.
    AdjustBorderRect(rect, false);
    vcl::TCustomPanel::AlignControls(control, rect);
}

void TFcCustomPanel::AdjustClientRect(TRect& rect) {
    vcl::TCustomPanel::AdjustClientRect(rect);
    // Only dock sites take the frame insets off their client rect.
    if (GetDockSite())
        AdjustBorderRect(rect, false);
}

void TFcCustomPanel::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
    // A panel on the bottom or right edge grows away from that edge.
    if (GetAlign() == vcl::alBottom && height != GetHeight())
        top = GetTop() + GetHeight() - height;
    else if (GetAlign() == vcl::alRight && width != GetWidth())
        left = GetLeft() + GetWidth() - width;
    vcl::TCustomPanel::SetBounds(left, top, width, height);
}

std::unique_ptr<vcl::TDockTree> TFcCustomPanel::CreateDockManager() {
    std::unique_ptr<vcl::TDockTree> manager;
    // A manager is made only for a dock site that uses one; double buffering is switched on only
    // when it is made.
    if (GetDockSite() && GetUseDockManager())
        manager = std::make_unique<TFcPanelDockManager>(this);
    if (manager)
        SetDoubleBuffered(true);
    return manager;
}

bool TFcCustomPanel::PanelThemed() const { return FThemeAware && GetThemeServices()->ThemesEnabled(); }

void TFcCustomPanel::DefineProperties(vcl::TFiler* filer) {
    vcl::TCustomPanel::DefineProperties(filer);
    // Older layouts kept the sides under another name: read and dropped.
    filer->DefineProperty("FrameSides", [](vcl::TReader* r) { TFcOldPropReader::ReadSet(r); }, nullptr, false);
}

void TFcCustomPanel::ForgetChild(vcl::TControl* child) {
    // Removes every saved entry for that child, so a removed control is never matched later.
    std::erase_if(FEnabledChildren, [child](const auto& e) { return e.first == child; });
}

void TFcCustomPanel::EnabledChanged() {
    if (!GetEnabled()) {
        // The old snapshot is cleared first, so only the current children are recorded, each with
        // its state before it is disabled.
        FEnabledChildren.clear();
        for (int32_t i = 0; i < GetControlCount(); ++i)
            FEnabledChildren.emplace_back(GetControl(i), GetControl(i)->GetEnabled());
        for (int32_t i = 0; i < GetControlCount(); ++i)
            GetControl(i)->SetEnabled(false);
    } else {
        for (int32_t i = 0; i < GetControlCount(); ++i) {
            vcl::TControl* child = GetControl(i);
            auto it = std::find_if(FEnabledChildren.begin(), FEnabledChildren.end(),
                                   [child](const auto& e) { return e.first == child; });
            // A child with no entry, such as one added while the panel was disabled, is enabled. A
            // child saved as enabled is enabled again. One saved as disabled stays disabled.
            if (it == FEnabledChildren.end() || it->second)
                child->SetEnabled(true);
        }
    }
    Repaint();
}

void TFcCustomPanel::Dispatch(vcl::TMessage& m) {
    switch (m.Msg) {
    case vcl::CM_ENABLEDCHANGED:
        // The inherited handling runs first, then the children follow the panel's new state.
        vcl::TCustomPanel::Dispatch(m);
        EnabledChanged();
        return;
    case vcl::CM_CONTROLLISTCHANGE:
        // An LParam of 0 marks the child as being removed from the list, so its saved state is
        // forgotten.
        if (m.LParam == 0)
            ForgetChild(reinterpret_cast<vcl::TControl*>(m.WParam));
        break;
    case vcl::CM_MOUSEENTER:
    case vcl::CM_MOUSELEAVE: {
        vcl::TCustomPanel::Dispatch(m);
        const vcl::TNotifyEvent& event = m.Msg == vcl::CM_MOUSEENTER ? OnMouseEnter : OnMouseLeave;
        if (event)
            event(this);
        return;
    }
    case win::WM_ERASEBKGND:
        if (FTransparent) {
            // The parent's image is drawn as the background. A result of 1 tells Windows the erase
            // is done, so no solid fill follows.
            PaintParentImage(this, reinterpret_cast<win::HDC>(m.WParam), false);
            m.Result = 1;
            return;
        }
        break;
    case win::WM_WINDOWPOSCHANGED:
        // The frame and caption move with the size: the whole panel is drawn again.
        vcl::TCustomPanel::Dispatch(m);
        Invalidate();
        return;
    default:
        break;
    }
    vcl::TCustomPanel::Dispatch(m);
}

void TFcCustomPanel::Paint() {
    vcl::TCanvas* c = GetCanvas();
    TRect r;
    GetControlRect(r);
    // With no parent, the panel's own colour stands in for the parent colour handed to the border
    // painter.
    const TColor parentColor = GetParent() ? GetParent()->GetColor() : GetColor();
    // The returned rect is the area inside the borders; the fill, grid and caption are all kept
    // within it.
    r = PaintInnerOuterBorders(c, r, FBorderOuter, FBorderInner, GetBorderWidth(), FBorderSides, GetBevelWidth(),
                               FBorderColor, FBorderHighlight, FBorderShadow, FFlatColor, FFlatColorAdjustment,
                               GetColor(), parentColor, FTransparent, false);
    if (!FTransparent) {
        c->GetBrush()->SetStyle(vcl::bsSolid);
        c->GetBrush()->SetColor(GetColor());
        c->FillRect(r);
    }
    if (FShowGrid)
        DrawGrid(r);
    // A clear brush keeps the caption from painting a background box over the fill or grid.
    c->GetBrush()->SetStyle(vcl::bsClear);
    DrawCaption(r);
    c->GetBrush()->SetStyle(vcl::bsSolid);
    // The OnPaint handler runs last, so its drawing lands on top of the panel's own.
    if (OnPaint)
        OnPaint(this);
}

void TFcCustomPanel::DrawCaption(TRect r) {
    const std::string caption = GetCaption();
    if (caption.empty())
        return;
    vcl::TCanvas* c = GetCanvas();
    c->SetFont(GetFont());
    r.Left += 1;
    const uint32_t align = AlignmentFlag(GetAlignment());
    TRect measure = r;
    // DT_CALCRECT only measures. It gives the height of the word-wrapped caption within r's width,
    // which the vertical placement uses.
    win::DrawText(c->GetHandle(), caption.c_str(), -1, &measure,
                  align | win::DT_CALCRECT | win::DT_EXPANDTABS | win::DT_WORDBREAK | win::DT_VCENTER);
    const int32_t h = measure.Height();
    if (FAlignmentVertical == avCenter) {
        // Example: r from top 10 to bottom 110 with h 20 gives top (10+110-20)/2 = 50 and bottom
        // 70.
        r.Top = (r.Top + r.Bottom - h) / 2;
        r.Bottom = r.Top + h;
    } else if (FAlignmentVertical == avBottom) {
        // Bottom alignment moves only the top edge, leaving a one-pixel gap above the bottom.
        r.Top = r.Bottom - h - 1;
    }
    const uint32_t flags = align | win::DT_EXPANDTABS | win::DT_WORDBREAK | win::DT_VCENTER;
    TColor color = GetFont()->GetColor();
    if (!GetEnabled()) {
        // Disabled text is drawn twice: first in highlight one pixel down and right, then in
        // shadow at the normal place, which gives an embossed look.
        PanelText(c, caption, {r.Left + 1, r.Top + 1, r.Right + 1, r.Bottom + 1}, flags, vcl::clBtnHighlight);
        color = vcl::clBtnShadow;
    }
    PanelText(c, caption, r, flags, color);
}

void TFcCustomPanel::DrawGrid(TRect r) {
    vcl::TCanvas* c = GetCanvas();
    // A grid size of 0 draws no lines in that direction. Example: width 100 with size 8 gives 12
    // columns at Left+7, Left+15 … Left+95.
    const int32_t nx = FGridXSize ? (r.Right - r.Left) / FGridXSize : 0;
    const int32_t ny = FGridYSize ? (r.Bottom - r.Top) / FGridYSize : 0;
    c->GetPen()->SetColor(FGridColor);
    if (FGridStyle == gsDots) {
        for (int32_t i = 1; i <= nx; ++i)
            for (int32_t j = 1; j <= ny; ++j)
                c->SetPixel(r.Left + i * FGridXSize - 1, r.Top + j * FGridYSize - 1, FGridColor);
        return;
    }
    const bool dotted = FGridStyle == gsDottedLines;
    for (int32_t i = 1; i <= nx; ++i) {
        const int32_t x = r.Left + i * FGridXSize - 1;
        if (dotted) {
            // Dotted lines set every second pixel, starting one pixel in from the edge.
            for (int32_t y = r.Top + 1; y < r.Bottom; y += 2)
                c->SetPixel(x, y, FGridColor);
        } else {
            c->MoveTo(x, r.Top);
            c->LineTo(x, r.Bottom);
        }
    }
    for (int32_t j = 1; j <= ny; ++j) {
        const int32_t y = r.Top + j * FGridYSize - 1;
        if (dotted) {
            for (int32_t x = r.Left + 1; x < r.Right; x += 2)
                c->SetPixel(x, y, FGridColor);
        } else {
            c->MoveTo(r.Left, y);
            c->LineTo(r.Right, y);
        }
    }
}

// ---- TFcCustomGroupBox ----------------------------------------------------------------------------------

TFcCustomGroupBox::TFcCustomGroupBox(vcl::TComponent* owner) : TFcCustomPanel(owner) {
    // A group box takes its caption and double clicks, draws no panel frames, starts at the top
    // left and is 105 pixels high.
    FControlStyle.Include(vcl::csSetCaption);
    FControlStyle.Include(vcl::csDoubleClicks);
    FBorderOuter = fsNone;
    FBorderInner = fsNone;
    SetAlignment(vcl::taLeftJustify);
    SetAlignmentVertical(avTop);
    SetBounds(GetLeft(), GetTop(), GetWidth(), 105);
}

void TFcCustomGroupBox::SetGroupStyle(TFcGroupBoxStyle value) {
    if (!vcl::SetIfChanged(FGroupStyle, value))
        return;
    // Custom and top-line styles switch theme awareness off, since themed painting draws only the
    // standard box.
    if (value == gsCustom || value == gsTopLine)
        SetThemeAware(false);
    Realign();
    Invalidate();
}

void TFcCustomGroupBox::ApplyFrameController() {
    // Only the gsCustom style, which is painted as a panel, takes the controller's border
    // settings.
    if (GetFrameController() && GetFrameController()->GetFrameVisible() && FGroupStyle == gsCustom)
        ApplyControllerSettings();
}

void TFcCustomGroupBox::AdjustClientRect(TRect& rect) {
    TFcCustomPanel::AdjustClientRect(rect);
    // "Yy" gives the height of a line with ascenders and descenders. Example for non-custom
    // styles: with h 16 and border width 0, a = 7 is not below 0, so the top moves by 16. With
    // border width 8 it moves by 7.
    const int32_t h = MeasureText(GetFont(), "Yy").cy;
    int32_t inset;
    if (FGroupStyle == gsCustom) {
        rect.Top += h;
        inset = 2;
    } else {
        const int32_t a = h / 2 - 1;
        rect.Top += a < GetBorderWidth() ? a : h - GetBorderWidth();
        inset = FGroupStyle == gsStandard ? 2 : 1;
    }
    rect = {rect.Left + inset, rect.Top + inset, rect.Right - inset, rect.Bottom - inset};
}

TRect TFcCustomGroupBox::CaptionRect() {
    const std::string caption = GetCaption();
    // The custom style draws its caption through the panel path, so it has no caption rect.
    if (caption.empty() || FGroupStyle == gsCustom)
        return {};
    const win::TSize extent = MeasureText(GetFont(), caption);
    // Example: with the caption 50 wide in a 200-wide box, the indent of 8 gives 8..58, or
    // 142..192 when mirrored for right-to-left.
    const int32_t indent = FGroupStyle == gsTopLine ? 0 : 8;
    if (UseRightToLeftAlignment())
        return {GetWidth() - indent - extent.cx, 0, GetWidth() - indent, extent.cy};
    return {indent, 0, indent + extent.cx, extent.cy};
}

void TFcCustomGroupBox::PaintFrame(vcl::TCanvas* c, const TRect& f) {
    const TColor flat = AdjustedFlatColor();
    auto line = [c](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        c->MoveTo(x1, y1);
        c->LineTo(x2, y2);
    };
    // fsFlatRounded has no frame of its own here: it draws as fsFlat.
    const TFrameStyleEx outer = FBorderOuter == fsFlatRounded ? fsFlat : FBorderOuter;
    // The flat style draws a one-pixel rectangle with its corners cut in by one pixel, plus a
    // single pixel at each corner.
    if (FGroupStyle == gsFlat) {
        c->GetPen()->SetColor(flat);
        line(f.Left, f.Top + 2, f.Left, f.Bottom - 2);
        line(f.Left + 2, f.Top, f.Right - 2, f.Top);
        line(f.Right - 1, f.Top + 2, f.Right - 1, f.Bottom - 2);
        line(f.Left + 2, f.Bottom - 1, f.Right - 2, f.Bottom - 1);
        c->SetPixel(f.Left + 1, f.Top + 1, flat);
        c->SetPixel(f.Right - 2, f.Top + 1, flat);
        c->SetPixel(f.Right - 2, f.Bottom - 2, flat);
        c->SetPixel(f.Left + 1, f.Bottom - 2, flat);
        return;
    }
    // The top-line style frames only the top side.
    const TSides sides = FGroupStyle == gsTopLine ? TSides{sdTop} : AllSides;
    if (outer == fsNone) {
        PaintStyleBorderSides(c, f, fsGroove, sides);
    } else if (outer == fsFlat || outer == fsFlatBold) {
        if (FGroupStyle == gsTopLine) {
            c->GetPen()->SetColor(flat);
            line(f.Left + 2, f.Top, f.Right - 2, f.Top);
            if (outer == fsFlatBold)
                line(f.Left + 2, f.Top + 1, f.Right - 2, f.Top + 1);
        } else {
            // Both bevel colours are the flat colour, one pixel wide for fsFlat and two for
            // fsFlatBold.
            PaintBevel(c, f, flat, flat, outer == fsFlat ? 1 : 2);
        }
    } else {
        PaintStyleBorderSides(c, f, outer, sides);
    }
}

void TFcCustomGroupBox::Paint() {
    vcl::TCanvas* c = GetCanvas();
    c->SetFont(GetFont());
    const int32_t h = c->TextHeight("Pp");
    const TRect q = CaptionRect();
    // The frame starts at half the text height, so its top line runs through the middle of the
    // caption.
    const TRect f{0, h / 2 - 1, GetWidth(), GetHeight()};
    const std::string caption = GetCaption();
    win::HDC dc = c->GetHandle();

    if (PanelThemed()) {
        TThemeServices* services = GetThemeServices();
        if (!GetTransparent())
            PaintParentImageOnCanvas(this, c, false);
        if (!q.IsEmpty())
            win::ExcludeClipRect(dc, q.Left, q.Top, q.Right, q.Bottom);
        const TThemedElementDetails details =
            services->DetailsForButton(GetEnabled() ? tbGroupBoxNormal : tbGroupBoxDisabled);
        services->PaintElement(dc, details, f);
        // The clip region is reset before the caption text is drawn.
        win::SelectClipRgn(dc, nullptr);
        if (!q.IsEmpty())
            services->PaintElementText(dc, details, win::Utf8ToUtf16(caption), q, 0, 0);
        return;
    }
    if (FGroupStyle == gsCustom) {
        TFcCustomPanel::Paint();
        return;
    }
    if (GetTransparent()) {
        // A transparent box is not filled, so the caption is clipped out instead of being painted
        // over afterwards.
        if (!q.IsEmpty())
            win::ExcludeClipRect(dc, q.Left, q.Top, q.Right, q.Bottom);
    } else {
        c->GetBrush()->SetStyle(vcl::bsSolid);
        c->GetBrush()->SetColor(GetColor());
        c->FillRect({0, 0, GetWidth(), GetHeight()});
    }
    PaintFrame(c, f);
    if (q.IsEmpty()) {
        win::SelectClipRgn(dc, nullptr);
        return;
    }
    if (!GetTransparent()) {
        c->GetBrush()->SetStyle(vcl::bsSolid);
        c->GetBrush()->SetColor(GetColor());
        // In the opaque case the frame line was drawn through the caption area, so that area is
        // filled again to erase it.
        c->FillRect(q);
    }
    c->GetBrush()->SetStyle(vcl::bsClear);
    TColor color = GetFont()->GetColor();
    win::SelectClipRgn(dc, nullptr);
    const uint32_t flags = win::DT_SINGLELINE;
    if (!GetEnabled()) {
        PanelText(c, caption, {q.Left + 1, q.Top + 1, q.Right + 1, q.Bottom + 1}, flags, vcl::clBtnHighlight);
        color = vcl::clBtnShadow;
    }
    PanelText(c, caption, q, flags, color);
    c->GetBrush()->SetStyle(vcl::bsSolid);
}

void TFcCustomGroupBox::Dispatch(vcl::TMessage& m) {
    switch (m.Msg) {
    case vcl::CM_DIALOGCHAR:
        // When the key is the caption's accelerator, the focus moves to the first child in tab
        // order. A result of 1 marks the key as handled.
        if (vcl::IsAccel(uint32_t(m.WParam), GetCaption()) && CanFocus()) {
            // The first child in tab order takes the focus.
            if (vcl::TWinControl* first = FindNextControl(nullptr, true, true, false))
                first->SetFocus();
            m.Result = 1;
            return;
        }
        break;
    case vcl::CM_FONTCHANGED:
        TFcCustomPanel::Dispatch(m);
        // The caption rect and the frame's top both depend on the font, so the box is drawn again.
        Invalidate();
        return;
    default:
        break;
    }
    TFcCustomPanel::Dispatch(m);
}

} // namespace controls
