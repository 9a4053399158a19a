/*
 * Implements the item control: the per-window object that shows one item link, answers its
 * window's questions, draws through the manager's painter and turns a press into the item's click
 * chain. The constructor takes its window from the link's collection and a watch on it, and every
 * later use of the window first checks that watch. Changes reported by the item or link come back
 * either as a repaint of this control or as a rebuild of the whole window. Click and Activate keep
 * the window, link and item in locals and check weak scopes, because user code run by the item may
 * free the control, its window or the item. The destructor removes each global, manager, link and
 * window reference to the control.
 */
#include "bars/xbBarItemControl.h"

#include "bars/xbBarButton.h"
#include "bars/xbBarCommon.h"
#include "bars/xbBarControl.h"
#include "bars/xbBarManager.h"
#include "bars/xbBarUtils.h"
#include "lookandfeel/lkClasses.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Scope.h"
#include "platform/win/user/Input.h"
#include "platform/win/user/Keys.h"
#include "platform/win/user/Metrics.h"
#include "platform/win/user/User.h"

namespace bars {

namespace {
// The one window item being edited in any bar window; the destructor clears it when it is this
// control.
TxbBarItemControl* GEditingItemControl = nullptr;
} // namespace

TxbBarItemControl* GetEditingItemControl() { return GEditingItemControl; }

void SetEditingItemControl(TxbBarItemControl* control) { GEditingItemControl = control; }

// The window comes from the link's collection; without a link or collection it stays null and the
// watch is taken of null.
TxbBarItemControl::TxbBarItemControl(TxbBarItemLink* link) : FLink(link) {
    if (link && link->GetLinks())
        FWindow = link->GetLinks()->GetWindow();
    FWindowWatch = WatchBarControl(FWindow);
}

TxbBarItemControl::~TxbBarItemControl() {
    if (GEditingItemControl == this)
        GEditingItemControl = nullptr;
    TxbBarManager* manager = GetBarManager();
    if (manager && manager->GetCurrentItemControl() == this)
        manager->SetCurrentItemControl(nullptr);
    if (manager && manager->GetSelectedItemControl() == this)
        manager->ForgetSelectedItemControl();
    if (FLink && FLink->GetControl() == this)
        FLink->ForgetControl();
    // Outside manager teardown and customizing, a selected control that goes away either clears
    // the selection (its link is hidden, shown index below 0) or lets the mouse pick again.
    if (WindowAlive() && FWindow->GetSelectedControl() == this && manager && !manager->IsDestroying() &&
        !manager->IsCustomizing()) {
        // A link that is no longer shown leaves no selection behind; otherwise hovering picks again.
        if (!FLink || FLink->GetShownIndex() < 0)
            FWindow->ClearSelection();
        else
            FWindow->SelectItemControlByMouse(nullptr);
    }
    // Any selection still pointing here is cleared, including during teardown or customizing, or
    // when re-picking by mouse chose this control again.
    if (WindowAlive() && FWindow->GetSelectedControl() == this)
        FWindow->ClearSelection();
    if (WindowAlive() && FWindow->GetPressedControl() == this)
        FWindow->ForgetPressedControl();
    ClearObjectLinks();
}

bool TxbBarItemControl::WindowAlive() const { return FWindowWatch.Alive(); }

void TxbBarItemControl::PassMouseMessage(win::UINT msg, win::WPARAM keys, const win::TPoint& clientPoint) {
    const win::HWND child = GetChildWindow();
    if (!child || !WindowAlive() || !FWindow->HandleAllocated())
        return;
    win::TPoint p = clientPoint;
    // The point is converted from the bar window's client coordinates into the child's, then sent
    // synchronously with X in the low word and Y in the high word.
    win::MapWindowPoints(FWindow->GetHandle(), child, &p, 1);
    win::SendMessage(child, msg, keys, win::MAKELPARAM(p.X, p.Y));
}

// ---- What the item and the link tell the control -------------------------------------------------------------

void TxbBarItemControl::SizeChanged() { RebuildWindow(); }

void TxbBarItemControl::CaptionChanged() {
    // An iaClient control only repaints; any other alignment rebuilds the window's layout.
    if (GetAlign() == iaClient)
        Repaint();
    else
        RebuildWindow();
}

void TxbBarItemControl::EnabledChanged() {
    // A control that becomes disabled while selected gives up the window's selection before the
    // repaint.
    if (!GetEnabled() && WindowAlive() && FWindow->GetSelectedControl() == this)
        FWindow->SelectItemControl(nullptr);
    Repaint();
}

void TxbBarItemControl::GlyphChanged() { Repaint(); }

void TxbBarItemControl::PressedChanged() {
    // Only the change back to unpressed repaints here.
    if (!FPressed)
        Repaint();
}

void TxbBarItemControl::ShortCutChanged() {
    // A shortcut change rebuilds only a menu window; in other windows it changes nothing.
    if (WindowAlive() && FWindow->IsMenu())
        RebuildWindow();
}

void TxbBarItemControl::VisibleChanged() { RebuildWindow(); }

void TxbBarItemControl::BeginGroupChanged() { RebuildWindow(); }

void TxbBarItemControl::RebuildWindow() {
    if (WindowAlive())
        FWindow->Rebuild();
}

void TxbBarItemControl::Repaint() {
    // Nothing is drawn on a gone or destroying window.
    if (!WindowAlive() || FWindow->GetComponentState().Contains(vcl::csDestroying))
        return;
    // The window and its watch are copied to locals, since the repaint may free this control along
    // with its window.
    TCustomxbBarControl* window = FWindow;
    const vcl::TAliveWatch windowAlive = FWindowWatch;
    const bool painting = window->GetPaintingItem();
    window->SetPaintingItem(true);
    // The window may go while it paints (the control with it): the flag goes back only on a living one.
    vcl::ScopeExit restore([&]() noexcept {
        if (windowAlive.Alive())
            window->SetPaintingItem(painting);
    });
    window->RepaintItemControl(this);
}

// ---- Behaviour ---------------------------------------------------------------------------------------------

bool TxbBarItemControl::BelongsToManager() {
    TxbBarManager* manager = GetBarManager();
    TxbBarItem* item = GetItem();
    if (!manager || !item)
        return false;
    // The item must belong to this control's manager, except that a manager marked as an ancestor
    // accepts any item.
    return item->GetBarManager() == manager || manager->GetComponentState().Contains(vcl::csAncestor);
}

bool TxbBarItemControl::IsSelectable() {
    TxbBarManager* manager = GetBarManager();
    // Outside customizing every control is selectable; while customizing only controls whose item
    // belongs to the manager.
    return !(manager && manager->IsCustomizing()) || BelongsToManager();
}

void TxbBarItemControl::Activate(bool byKey) {
    if (!GetEnabled())
        return;
    TCustomxbBarControl* window = FWindow;
    const vcl::TAliveWatch windowAlive = FWindowWatch;
    lookandfeel::TlkObjectLinkScope self(this);
    Enter(byKey);
    // Enter may free the control or its window or move it elsewhere, so Click runs only if the
    // control lives and the same living window still owns it.
    if (self.Alive() && windowAlive.Alive() && window->OwnsItemControl(this))
        Click(byKey);
}

void TxbBarItemControl::Click(bool byKey) {
    TCustomxbBarControl* window = FWindow;
    const vcl::TAliveWatch windowWatch = FWindowWatch;
    // A button item clicked in a menu window plays the menu sound before anything else.
    if (windowWatch.Alive() && window->IsMenu() && dynamic_cast<TxbBarButton*>(GetItem()))
        PlayMenuSound(1);
    TxbBarItemLink* link = FLink;
    TxbBarItemLink* realLink = link ? link->GetRealLink() : nullptr;
    TxbBarItem* item = GetItem();
    const bool clicksItem = ClicksItem();
    const bool closesMenus = ClosesMenusOnClick();

    // Only a click that closes menus marks the real link as used, and also the shown link when it
    // differs from the real one.
    if (closesMenus && realLink) {
        try {
            realLink->MarkUsed(true);
            if (realLink != link)
                link->MarkUsed(true);
        } catch (...) {
            // Usage bookkeeping never stops a command.
        }
    }
    lookandfeel::TlkObjectLinkScope self(this);
    const bool windowAlive = windowWatch.Alive();
    // Example: a button in a menu with UnclickAfterDoing true gives closesMenus true, and the
    // window is no quick control, so the control shows pressed while the command runs.
    const bool showPressed = GetUnclickAfterDoing() && (!closesMenus || !(windowAlive && window->IsQuickControl()));
    if (showPressed)
        SetPressed(true);
    // Menus are closed before the item's command runs.
    if (closesMenus && self.Alive() && windowWatch.Alive())
        window->DeactivateAll();
    if (clicksItem && item) {
        lookandfeel::TlkObjectLinkScope itemAlive(item);
        // The item sees the real link when there is one, otherwise the shown link; the link is
        // cleared afterwards only if the item survived.
        item->SetClickedItemLink(realLink ? realLink : link);
        item->ExecuteClick();
        if (itemAlive.Alive())
            item->SetClickedItemLink(nullptr);
    }
    // The pressed look is undone only on a control that still lives.
    if (self.Alive() && showPressed)
        SetPressed(false);
}

bool TxbBarItemControl::HasHint() {
    // Only a toolbar window shows a hint, and only when it is not empty.
    return !GetHint().empty() && WindowAlive() && FWindow->IsToolbar();
}

bool TxbBarItemControl::UsesFlatSelection() { return WindowAlive() && FWindow->UsesFlatSelection(); }

bool TxbBarItemControl::WantsDblClick() {
    TxbBarManager* manager = GetBarManager();
    // A designing manager or a control that opens a sub menu takes double clicks.
    return (manager && manager->GetDesigning()) || OpensSubMenu();
}

// ---- What the control shows ---------------------------------------------------------------------------------

std::string TxbBarItemControl::GetCaption() { return FLink ? FLink->GetCaption() : std::string(); }

bool TxbBarItemControl::GetEnabled() {
    TxbBarItem* item = GetItem();
    // False when the link has no item.
    return item && item->GetEnabled();
}

vcl::TBitmap* TxbBarItemControl::GetGlyph() { return FLink ? FLink->GetGlyph() : nullptr; }

int32_t TxbBarItemControl::GetImageIndex() {
    TxbBarItem* item = GetItem();
    return item ? item->GetImageIndex() : -1;
}

vcl::TCustomImageList* TxbBarItemControl::GetImages(bool large) {
    TxbBarManager* manager = GetBarManager();
    if (!manager)
        return nullptr;
    const bool enabled = GetEnabled();
    // Large lists are used only when asked for and the manager both has large icons on and uses
    // large images; otherwise the small lists. In each case a disabled control takes the disabled
    // list when one is set.
    if (large && manager->GetLargeIcons() && manager->UsesLargeImages()) {
        if (!enabled && manager->GetDisabledLargeImages())
            return manager->GetDisabledLargeImages();
        return manager->GetLargeImages();
    }
    if (!enabled && manager->GetDisabledImages())
        return manager->GetDisabledImages();
    return manager->GetImages();
}

std::string TxbBarItemControl::GetHint() {
    TxbBarItem* item = GetItem();
    return item ? item->GetHint() : std::string();
}

vcl::TCustomImageList* TxbBarItemControl::GetHotImages() {
    TxbBarManager* manager = GetBarManager();
    return manager ? manager->GetHotImages() : nullptr;
}

bool TxbBarItemControl::CanDrawGlyph() {
    // A disabled control draws a glyph only from the disabled image list, and only when it has no
    // non-empty bitmap of its own.
    if (GetEnabled())
        return true;
    TxbBarManager* manager = GetBarManager();
    vcl::TBitmap* glyph = GetGlyph();
    return manager && manager->GetDisabledImages() && (!glyph || glyph->GetEmpty());
}

vcl::TCustomImageList* TxbBarItemControl::GetLargeImages() {
    TxbBarManager* manager = GetBarManager();
    if (!manager)
        return nullptr;
    if (!GetEnabled() && manager->GetDisabledLargeImages())
        return manager->GetDisabledLargeImages();
    return manager->GetLargeImages();
}

vcl::TShortCut TxbBarItemControl::GetShortCut() {
    TxbBarItem* item = GetItem();
    return item ? item->GetShortCut() : 0;
}

// ---- Queries ------------------------------------------------------------------------------------------------

TxbBarItem* TxbBarItemControl::GetItem() const { return FLink ? FLink->GetItem() : nullptr; }

TxbBarManager* TxbBarItemControl::GetBarManager() const { return FLink ? FLink->GetBarManager() : nullptr; }

const TxbBarItemControlPainter* TxbBarItemControl::GetPainter() const {
    TxbBarManager* manager = GetBarManager();
    return manager ? manager->GetPainter() : nullptr;
}

TxbBarItemAlign TxbBarItemControl::GetAlign() const {
    TxbBarItem* item = GetItem();
    return item ? item->GetAlign() : iaLeft;
}

bool TxbBarItemControl::IsSelected() {
    // A disabled control selected by hovering does not count as selected; one selected by key
    // does.
    return WindowAlive() && FWindow->GetSelectedControl() == this && (GetEnabled() || !FSelectedByMouse);
}

bool TxbBarItemControl::GetUnclickAfterDoing() const {
    auto* button = dynamic_cast<TxbBarButton*>(GetItem());
    return button ? button->GetUnclickAfterDoing() : true;
}

void TxbBarItemControl::SetPressed(bool value) {
    // PressedChanged runs only when the value actually changes.
    if (vcl::SetIfChanged(FPressed, value))
        PressedChanged();
}

bool TxbBarItemControl::HasGlyph() {
    vcl::TBitmap* glyph = GetGlyph();
    return (glyph && !glyph->GetEmpty()) || HasValidImage();
}

bool TxbBarItemControl::HasValidImage() {
    vcl::TCustomImageList* images = GetImages(false);
    const int32_t index = GetImageIndex();
    // The index is checked against the small list: index 5 in a list of 5 images gives false.
    return images && index >= 0 && index < images->GetCount();
}

bool TxbBarItemControl::IsPressedNow() {
    if (!GetEnabled() || !WindowAlive() || !FWindow->HandleAllocated())
        return false;
    win::TPoint cursor{};
    win::GetCursorPos(&cursor);
    win::ScreenToClient(FWindow->GetHandle(), &cursor);
    const win::TRect r = FWindow->GetItemRect(this);
    if (!win::Contains(r, cursor))
        return false;
    // With swapped mouse buttons the primary button is the physical right one, so VK_LBUTTON would
    // read the wrong button; GetKeyState is negative while a key is down.
    const bool swapped = win::GetSystemMetrics(win::SM_SWAPBUTTON) != 0;
    return swapped ? IsPrimaryButtonDown() : win::GetKeyState(win::VK_LBUTTON) < 0;
}

// ---- Drawing through the painter --------------------------------------------------------------------------------

void TxbBarItemControl::GetColors(TxbItemDrawStates states, int32_t& textColor, win::HBRUSH& brush) {
    const TxbBarItemControlPainter* painter = GetPainter();
    // These defaults stand when there is no painter: the button-text system colour and no brush.
    textColor = int32_t(0x80000000u | win::COLOR_BTNTEXT);
    brush = nullptr;
    if (painter)
        painter->GetItemColors(MakePaintWindow(painter), states, textColor, brush);
}

int32_t TxbBarItemControl::GetCaptionOffset() {
    const TxbBarItemControlPainter* painter = GetPainter();
    // Zero when the manager has no painter.
    return painter ? painter->GetMenuCaptionOffset(MakePaintWindow(painter)) : 0;
}

TxbPaintItem TxbBarItemControl::MakePaintItem(const TxbBarItemControlPainter* painter, TxbItemDrawStates states,
                                             TxbPaintType paintType, win::HDC dc) {
    TxbPaintItem item;
    item.States = states;
    item.PaintType = paintType;
    item.Source = this;
    item.Window = MakePaintWindow(painter);
    item.State = TxbBarItemControlPainter::MakePaintState(states, GetRarelyUsed());
    // A control with an open sub menu tells the painter where that menu's joint meets it on dc.
    if (TCustomxbBarControl* open = GetSubMenuWindow())
        item.State.OpenMenuJoint = open->OpenMenuJointIn(dc);
    item.Glyph = {GetImages(false), GetImageIndex(), GetGlyph()};
    item.LargeImages = GetImages(true);
    const bool ownBitmap = item.Glyph.Bitmap && !item.Glyph.Bitmap->GetEmpty();
    const int32_t index = item.Glyph.ImageIndex;
    // Computed from the values just captured, by the same test as HasGlyph and HasValidImage.
    item.HasGlyph = ownBitmap || (item.Glyph.Images && index >= 0 && index < item.Glyph.Images->GetCount());
    item.Caption = GetCaption();
    const TxbBarItem* owner = GetItem();
    // The caption shows with no item, when the item shows it beside a glyph, or in any paint style
    // but psStandard.
    item.ShowsCaption = !owner || owner->ShowsCaptionWithGlyph() || GetPaintStyle() != psStandard;
    item.ShowsGlyph = GetPaintStyle() != psCaption && HasGlyph();
    FillPaintItem(item);
    return item;
}

TxbPaintWindow TxbBarItemControl::MakePaintWindow(const TxbBarItemControlPainter* painter) {
    return FWindow ? FWindow->MakePaintWindow(painter) : TxbPaintWindow{};
}

void TxbBarButtonControl::FillPaintItem(TxbPaintItem& item) { item.ButtonDown = GetDown(); }

win::HDC TxbBarItemControl::GetDC() const {
    // Null when the window is gone or has no canvas.
    return WindowAlive() && FWindow->GetCanvas() ? FWindow->GetCanvas()->GetHandle() : nullptr;
}

void TxbBarItemControl::DrawLoweredFrame(win::TRect& rect) {
    // Each drawing call builds a fresh paint item, and nothing is drawn without a painter; the
    // lowered frame uses empty states and the toolbar paint type.
    if (const TxbBarItemControlPainter* painter = GetPainter())
        painter->DrawLoweredFrame(MakePaintItem(painter, {}, ptToolbar, GetDC()), GetDC(), rect);
}

void TxbBarItemControl::DrawGlyph(const win::TRect& rect, TxbItemDrawStates states, TxbPaintType paintType,
                                  const win::TRect* glyphRect) {
    if (const TxbBarItemControlPainter* painter = GetPainter())
        painter->DrawItemGlyph(MakePaintItem(painter, states, paintType, GetDC()), GetDC(), rect,
                               glyphRect);
}

void TxbBarItemControl::DrawMenuItem(TxbItemDrawStates states, const win::TRect& rect) {
    if (const TxbBarItemControlPainter* painter = GetPainter())
        painter->DrawMenuButton(MakePaintItem(painter, states, ptMenu, GetDC()), GetDC(), rect);
}

void TxbBarItemControl::DrawCaption(TxbItemDrawStates states, int32_t alignment, const win::TRect& rect,
                                    const std::string& text, bool clip, bool rotated, bool keepColor) {
    if (const TxbBarItemControlPainter* painter = GetPainter())
        painter->DrawItemCaption(MakePaintItem(painter, states, ptToolbar, GetDC()), GetDC(), alignment,
                                 rect, text, clip, rotated, keepColor);
}

} // namespace bars
