/*
 * Builds the plain records the painters draw from: each Make function reads a bar window, toolbar,
 * sub menu, dock or item control once and copies what a painter needs into a TxbPaintWindow,
 * TxbPaintBar, TxbPaintMenu, TxbPaintDock or TxbPaintItem. MakePaintWindow is the core, and the
 * bar, menu and item builders call it first and then add their own fields, so a null source still
 * yields a record of defaults. The brushes are asked of the painter only after the rest of the
 * window record is filled, because the painter answers from that record. MakeMenuContent and
 * OpenMenuJointIn work out geometry that the records alone do not carry.
 */
#include "bars/xbBarPaintRecords.h"

#include "bars/xbBarControl.h"
#include "bars/xbBarDraw.h"
#include "bars/xbBarItemControl.h"
#include "bars/xbBarItemLinks.h"
#include "bars/xbBarManager.h"
#include "bars/xbBarSubItem.h"
#include "bars/xbBarSubMenu.h"
#include "bars/xbBarToolbar.h"
#include "bars/xbBarUtils.h"
#include "bars/xbBars.h"
#include "bars/xbDockControl.h"
#include "platform/vcl/Canvas.h"
#include "platform/vcl/GraphicsObjects.h"
#include "platform/vcl/ImgList.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/gdi/Text.h"
#include "platform/win/kernel/MulDiv.h"
#include "platform/win/user/User.h"

#include <algorithm>
#include <string>

namespace bars {

namespace {

// The window rect of a bar window in its own window coordinates.
win::TRect WindowBounds(TCustomxbBarControl* window) {
    // With a handle the size comes from the full window rect, frame included; before the handle
    // exists only the client size is known, so the bounds equal the client rect.
    if (window->HandleAllocated()) {
        win::TRect screen{};
        win::GetWindowRect(window->GetHandle(), &screen);
        return {0, 0, screen.Right - screen.Left, screen.Bottom - screen.Top};
    }
    const win::TRect client = window->GetClientRect();
    return {0, 0, client.Right, client.Bottom};
}

// The client rect in window coordinates.
win::TRect ClientInWindow(TCustomxbBarControl* window) {
    // The background origin is taken as the client area's offset inside the window; e.g. an origin
    // of (2, 18) and a 100 x 40 client give (2, 18, 102, 58).
    const win::TPoint origin = window->GetBackgroundOrigin();
    const win::TRect client = window->GetClientRect();
    return {origin.X, origin.Y, origin.X + client.Right, origin.Y + client.Bottom};
}

// What a toolbar window adds: its side, bar kind and the dock under it.
void FillToolbar(TxbPaintWindow& w, TxbBarControl* toolbar) {
    w.Toolbar = true;
    w.Vertical = toolbar->IsVertical();
    if (const TxbBar* bar = toolbar->GetBar()) {
        // Only a vertical bar that asks to rotate counts as rotated; a horizontal bar never does,
        // whatever its setting.
        w.Rotated = w.Vertical && bar->GetRotateWhenVertical();
        // A rotated bar writes with its canvas's font, which it turned by 270 degrees: the bar's own font
        // would lay the captions across the columns.
        if (w.Rotated && toolbar->GetCanvas())
            w.Font = toolbar->GetCanvas()->GetFont()->GetHandle();
        w.MainMenu = bar->GetIsMainMenu();
        w.StatusBar = bar->IsStatusBar();
        w.Bordered = bar->GetBorderStyle() == bbsSingle;
    }
    // The dock's background at the bar's place, so that a dock bitmap continues under the bar.
    if (toolbar->GetDockControl())
        w.PaintDockUnder = [toolbar](win::HDC dc, const win::TRect& rect, int32_t color, win::HBRUSH brush,
                                     const win::TRect& offsetRect) {
            // The offset rect arrives relative to the bar; shifting it by the bar's left and top
            // places it on the dock. The lambda keeps the toolbar pointer and reads its dock again
            // at each call.
            win::TRect offset = offsetRect;
            win::OffsetRect(&offset, toolbar->GetLeft(), toolbar->GetTop());
            toolbar->GetDockControl()->DrawBackground(dc, rect, color, brush, offset);
        };
}

void FillManager(TxbPaintWindow& w, const TxbBarManager* manager) {
    // The manager part is filled even without a manager, where it keeps its defaults; the early
    // return then leaves the default button and glyph sizes.
    w.Manager = MakePaintManager(manager);
    if (!manager)
        return;
    w.ButtonWidth = manager->GetButtonWidth();
    w.ButtonHeight = manager->GetButtonHeight();
    w.StretchGlyphs = manager->GetStretchGlyphs();
    w.LargeIcons = manager->GetLargeIcons();
    w.MakeDisabledImagesFaded = manager->GetMakeDisabledImagesFaded();
    // Large icons double the glyph size from 16 to 32 pixels.
    w.GlyphSize = w.LargeIcons ? 32 : 16;
}

} // namespace

// The owner joint of an open menu (screen, one pixel into its owner) in the coordinates of dc: the owner
// control's client area when the joint lies in it, else its window; without an owner control the device
// context's origin.
win::TRect OpenMenuJointIn(TCustomxbBarControl* menu, win::HDC dc) {
    // The joint comes in screen coordinates; an empty one means the menu meets no owner, and an
    // empty rect is returned.
    win::TRect joint = menu->GetOwnerJointRect(true);
    if (joint.IsEmpty())
        return {};
    vcl::TWinControl* owner = menu->GetOwnerControl();
    if (!owner || !owner->HandleAllocated()) {
        // Without an owner window that has a handle, the joint is moved by the device context's
        // screen origin, which makes it relative to the window dc draws on.
        win::POINT origin{0, 0};
        win::GetDCOrgEx(dc, &origin);
        win::OffsetRect(&joint, -origin.X, -origin.Y);
        return joint;
    }
    // The owner's client origin in screen coordinates turns the joint into client coordinates;
    // e.g. a joint at (300, 120) with the client origin at (280, 100) becomes (20, 20).
    win::TPoint client{0, 0};
    win::ClientToScreen(owner->GetHandle(), &client);
    win::TRect inClient = joint;
    win::OffsetRect(&inClient, -client.X, -client.Y);
    win::TRect area{};
    win::GetClientRect(owner->GetHandle(), &area);
    // A joint that overlaps the client area is returned in client coordinates; one lying wholly in
    // the owner's non-client frame is returned relative to its window rect instead.
    if (!win::Intersect(inClient, area).IsEmpty())
        return inClient;
    win::TRect bounds{};
    win::GetWindowRect(owner->GetHandle(), &bounds);
    win::OffsetRect(&joint, -bounds.Left, -bounds.Top);
    return joint;
}

namespace {

bool ShowsCaption(TxbBarItemControl* control) {
    // Only sub items can hide their caption: any other item shows it, and a sub item shows it when
    // ShowCaption is set or its paint style is not psStandard.
    auto* sub = dynamic_cast<TCustomxbBarSubItem*>(control->GetItem());
    return !sub || sub->GetShowCaption() || control->GetPaintStyle() != psStandard;
}

bool HasOwnGlyph(TxbBarItemControl* control) {
    vcl::TBitmap* glyph = control->GetGlyph();
    vcl::TCustomImageList* images = control->GetImages(false);
    const int32_t index = control->GetImageIndex();
    // A glyph counts when the bitmap has content or the index falls inside the small image list;
    // index -1, or one at or past the list's count, does not.
    return (glyph && !glyph->GetEmpty()) || (images && index >= 0 && index < images->GetCount());
}

} // namespace

TxbPaintManager MakePaintManager(const TxbBarManager* manager) {
    // Without a manager the record keeps null brushes, no bar bitmap and arrow widths 11 and 13,
    // so the families fall back to their own brushes.
    TxbPaintManager m;
    if (!manager)
        return m;
    m.FlatFaceBrush = manager->GetFlatFaceBrush();
    m.FlatCheckedBrush = manager->GetFlatCheckedBrush();
    m.FlatPressedBrush = manager->GetFlatPressedBrush();
    m.FlatSelectedBrush = manager->GetFlatSelectedBrush();
    m.FlatBorderBrush = manager->GetFlatBorderBrush();
    m.ThemedBarBrush = manager->GetThemedBarBrush();
    // The bar bitmap is read only when the manager has a backgrounds object.
    m.BarBitmap = manager->GetBackgrounds() ? manager->GetBackgrounds()->GetBar() : nullptr;
    m.ButtonArrowWidth = manager->GetButtonArrowWidth();
    m.LargeButtonArrowWidth = manager->GetLargeButtonArrowWidth();
    m.LargeIcons = manager->GetLargeIcons();
    m.ThemeActive = manager->GetThemeActive();
    m.FormActive = manager->GetFormActive();
    return m;
}

TxbPaintWindow MakePaintWindow(const TxbBarItemControlPainter* painter, TCustomxbBarControl* window) {
    TxbPaintWindow w;
    if (!window)
        return w;
    w.Source = window;
    FillManager(w, window->GetBarManager());
    w.Font = window->GetFont();
    w.IsMenu = window->IsMenu();
    w.HasOwnBackground = window->HasOwnBackground();
    w.QuickCustomizing = window->IsQuickCustomizingMenu();
    w.DockingStyle = int32_t(window->GetDockingStyle());
    // Floating follows from the docking style alone, so any window whose style is dsNone counts as
    // floating.
    w.Floating = window->GetDockingStyle() == dsNone;
    // Toolbar and sub menu windows add fields of their own; a window that is neither keeps the
    // defaults: no toolbar, no submenu, no side strip.
    if (auto* toolbar = dynamic_cast<TxbBarControl*>(window))
        FillToolbar(w, toolbar);
    if (auto* menu = dynamic_cast<TxbBarSubMenuControl*>(window)) {
        w.SubMenu = true;
        w.SideBarWidth = menu->GetBarSize();
    }
    w.TextRowHeight = window->GetTextRowHeight();
    w.MenuRowHeight = window->GetMenuRowHeight();
    // The arrow size follows the font assigned above, so that assignment must come first; e.g. a
    // font of height -13 gives 6.
    w.ArrowSize = TxbBarItemControlPainter::GetSubItemArrowSizeFor(w.Font);
    w.Bounds = WindowBounds(window);
    w.ClientInWindow = ClientInWindow(window);
    w.OwnerJoint = window->GetOwnerJointRect(false);
    w.BackgroundCache = window->GetBackgroundCache();
    // OwnBrush, when set, is used as the background brush in place of the family's.
    w.OwnBrush = window->GetBkBrush();
    // The brushes last: the family answers them from what the record says of the window.
    w.Brush = w.OwnBrush ? w.OwnBrush : painter->GetBackgroundBrush(w);
    w.FaceBrush = painter->GetFaceBrush(w);
    w.SelectionBrush = painter->GetSelectionBrush(w);
    w.SecondaryBrush = painter->GetSecondaryBrush(w);
    // The window's own background painting (a dock or bar bitmap shows through), in client coordinates.
    w.PaintBackground = [window, fallback = w.Brush](win::HDC dc, const win::TRect& rect, win::HBRUSH brush) {
        // The lambda keeps the window pointer, so it may only run while that window exists; a null
        // brush falls back to the background brush chosen above.
        window->DrawBackground(dc, rect, true, int32_t(vcl::clBtnFace), brush ? brush : fallback);
    };
    win::LOGFONT lf{};
    if (w.Font && win::GetObject(w.Font, sizeof(lf), &lf))
        w.SmallFont = win::MulDiv(lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight, 72, 96) < 16;
    return w;
}

TxbPaintBar MakePaintBar(const TxbBarItemControlPainter* painter, TxbBarControl* window) {
    TxbPaintBar bar;
    bar.Window = MakePaintWindow(painter, window);
    if (!window)
        return bar;
    bar.DockingStyle = int32_t(window->GetDockingStyle());
    const win::TRect client = window->GetClientRect();
    bar.ClientWidth = RectWidth(client);
    bar.ClientHeight = RectHeight(client);
    bar.Truncated = window->GetTruncated();
    bar.MarkState = window->GetMarkState();
    bar.CloseButtonState = window->GetCloseButtonState();
    // The caption in client coordinates (the window paints it in window coordinates).
    bar.CaptionRect = window->GetCaptionRect();
    // Adding the window's screen corner minus the client's screen origin moves window coordinates
    // to client ones; e.g. a window at (100, 50) whose client starts at (103, 70) moves the
    // caption by (-3, -20). Without a handle the rect stays as reported.
    if (window->HandleAllocated()) {
        win::TRect screen{};
        win::GetWindowRect(window->GetHandle(), &screen);
        win::TPoint origin{0, 0};
        win::ClientToScreen(window->GetHandle(), &origin);
        win::OffsetRect(&bar.CaptionRect, screen.Left - origin.X, screen.Top - origin.Y);
    }
    if (const TxbBar* b = window->GetBar()) {
        bar.HasBar = true;
        bar.CanMove = b->CanMove();
        bar.HasBorder = b->GetBorderStyle() == bbsSingle;
        bar.MainMenu = b->GetIsMainMenu();
        bar.Caption = b->GetCaption();
        // The close button needs all three: the bar may close, it is not the main menu, and the
        // window shows a caption.
        bar.ShowsCloseButton = b->GetAllowClose() && !b->GetIsMainMenu() && window->GetHasCaption();
    }
    bar.HasMark = window->HasMark();
    // The mark shows in the caption only for a floating bar (docking style 0); a docked bar keeps
    // HasMark without ShowsMark.
    bar.ShowsMark = bar.DockingStyle == 0 && bar.HasMark;
    // Without a manager the bar stays active and uses the system font, as the record's defaults
    // say.
    if (const TxbBarManager* manager = window->GetBarManager()) {
        bar.Active = manager->GetFormActive();
        bar.UseSystemFont = manager->GetUseSystemFont();
    }
    return bar;
}

TxbPaintMenu MakePaintMenu(const TxbBarItemControlPainter* painter, TxbBarSubMenuControl* menu) {
    TxbPaintMenu m;
    m.Window = MakePaintWindow(painter, menu);
    if (!menu)
        return m;
    // A sub menu window is marked as a menu whatever IsMenu reported.
    m.Window.IsMenu = true;
    const win::TRect client = menu->GetClientRect();
    m.ClientWidth = RectWidth(client);
    m.ClientHeight = RectHeight(client);
    m.SideBarWidth = menu->GetBarSize();
    const TxbFontMetrics& metrics = FontMetrics(m.Window.Font);
    m.TextHeight = metrics.Zero.cy;
    m.QqTextHeight = metrics.Qq.cy;
    m.Detachable = menu->IsDetachable();
    m.DetachBarHot = menu->GetDetachHot();
    m.ShowsExpandButton = menu->HasMark();
    // Any mark state other than 0 (hot or pressed) makes the expand row hot.
    m.ExpandHot = menu->GetMarkState() != 0;
    m.ExpandRowHeight = menu->GetExpandArrowHeight();
    m.LightBrush = menu->GetRarelyUsedBrush();
    m.LightPalette = menu->GetRarelyUsedPalette();
    return m;
}

TxbPaintDock MakePaintDock(TxbDockControl* dock) {
    TxbPaintDock d;
    if (!dock)
        return d;
    d.Source = dock;
    d.DockingStyle = int32_t(dock->GetDockingStyle());
    d.Align = int32_t(dock->GetAlign());
    d.ClientRect = dock->GetClientRect();
    d.BackgroundCache = dock->GetBackgroundCache();
    // One record row per dock row, in order, so indexes in Rows match the dock's row numbers.
    for (int32_t i = 0; i < dock->GetRowCount(); ++i) {
        // The row's leading bar: its first visible one, else its first.
        TxbDockRow* row = dock->GetRow(i);
        TxbBarControl* leading = nullptr;
        // The search stops at the first column whose toolbar window exists and is visible.
        for (int32_t c = 0; row && c < row->GetColCount() && !leading; ++c)
            if (row->GetCol(c)->GetToolbarWindow() && row->GetCol(c)->GetToolbarWindow()->GetVisible())
                leading = row->GetCol(c)->GetToolbarWindow();
        // If none is visible, the first column's toolbar stands in, even a hidden one; a row with
        // no columns has no leading bar and is not bordered.
        if (!leading && row && row->GetColCount() > 0)
            leading = row->GetCol(0)->GetToolbarWindow();
        TxbBar* bar = leading ? leading->GetBar() : nullptr;
        d.Rows.push_back(
            {dock->GetRowRect(i), bar && bar->GetBorderStyle() != bbsNone && !bar->IsStatusBar()});
    }
    return d;
}

TxbPaintItem MakePaintItem(const TxbBarItemControlPainter* painter, TxbBarItemControl* control,
                           TxbItemDrawStates states, TxbPaintType paintType, win::HDC dc) {
    TxbPaintItem item;
    item.States = states;
    item.PaintType = paintType;
    if (!control) {
        // Without a control only the given states are unpacked, never as rarely used, and every
        // other field keeps its default.
        item.State = TxbBarItemControlPainter::MakePaintState(states, false);
        return item;
    }
    item.Source = control;
    item.Window = MakePaintWindow(painter, control->GetWindow());
    item.State = TxbBarItemControlPainter::MakePaintState(states, control->GetRarelyUsed());
    // The joint is placed in dc's coordinates only while the control has a submenu window;
    // otherwise it stays empty.
    if (TCustomxbBarControl* open = control->GetSubMenuWindow())
        item.State.OpenMenuJoint = OpenMenuJointIn(open, dc);
    // Glyph holds the small image list; LargeImages is kept apart so GlyphFor can swap it in.
    item.Glyph = {control->GetImages(false), control->GetImageIndex(), control->GetGlyph()};
    item.LargeImages = control->GetImages(true);
    item.HasGlyph = HasOwnGlyph(control);
    item.Caption = control->GetCaption();
    item.SubItemControl = dynamic_cast<TxbBarSubItemControl*>(control) != nullptr;
    item.ShowsCaption = ShowsCaption(control);
    item.ShowsGlyph = control->GetPaintStyle() != psCaption && control->HasGlyph();
    auto* button = dynamic_cast<TxbBarButtonControl*>(control);
    item.ButtonDown = button && button->GetDown();
    return item;
}

bool MakeMenuContent(TxbBarSubMenuControl* menu, TxbMenuContent& content) {
    // False when there is no menu, no links or no shown items; content is then left untouched.
    TxbBarItemLinks* links = menu ? menu->GetItemLinks() : nullptr;
    if (!links || links->GetShownItemCount() == 0)
        return false;
    // first is the top index clamped into the shown items; last covers one page from it, at least
    // one row and never past the last item. E.g. 10 shown, top 3, page 5 gives rows 3 to 7; top 12
    // gives rows 9 to 9.
    const int32_t first = std::clamp(menu->GetTopIndex(), 0, links->GetShownItemCount() - 1);
    const int32_t last =
        std::clamp(first + std::max(menu->GetPageLinkCount(), 1) - 1, first, links->GetShownItemCount() - 1);
    content.FirstRect = links->GetShownItem(first)->ItemRect;
    content.LastRect = links->GetShownItem(last)->ItemRect;
    content.HiddenAbove = menu->CanScrollUp();
    content.HiddenBelow = menu->CanScrollDown();
    // A shown item without a control counts as not rarely used.
    auto rarely = [&](int32_t i) {
        TxbBarItemControl* control = links->GetShownItem(i)->GetControl();
        return control && control->GetRarelyUsed();
    };
    content.LastRarelyUsed = rarely(last);
    // The last row starts a run when its rarely used state differs from the row above; when the
    // page ends on the first item it never does.
    content.LastStartsRun = last > 0 && rarely(last) != rarely(last - 1);
    return true;
}

} // namespace bars
