/*
 * Implements the menu window that shows a collection of item links, and the sub item control that
 * opens such a window. TxbBarSubItemControl::DropDown runs the sub item's popup and click chain
 * and makes or reuses the one menu window of the item's links. It then sets that window's opener,
 * requested point, parent and child links before showing it. CreateWnd and CalcPosition size and
 * place the window, and CalcLayout lays out one page of rows between scroll arrows. Personalized
 * menus mark rarely used rows and show an expand mark; the globals GFullMenusRoot and
 * GFullMenusInKeyboardMode let every menu of one chain expand together. FreeMenu, DestroyWnd and
 * CloseUp undo this, and one process-wide hover timer delays the opening and closing done by the
 * mouse.
 */
#include "bars/xbBarSubMenu.h"
#include "bars/xbBarContainer.h"

#include "bars/xbBarCommon.h"
#include "bars/xbBarDraw.h"
#include "bars/xbBarItem.h"
#include "bars/xbBarItemLinks.h"
#include "bars/xbBarManager.h"
#include "bars/xbBarPopupMenu.h"
#include "bars/xbBarSubItem.h"
#include "bars/xbBarToolbar.h"
#include "bars/xbBarUtils.h"
#include "bars/xbBars.h"
#include "lookandfeel/lkClasses.h"
#include "lookandfeel/lkControls.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Scope.h"
#include "platform/win/gdi/DrawText.h"
#include "platform/win/gdi/Edges.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/user/Cursors.h"
#include "platform/win/user/Keys.h"
#include "platform/win/user/Messages.h"
#include "platform/win/user/User.h"
#include "platform/win/user/WindowStyles.h"

#include <algorithm>
#include <utility>

namespace bars {

namespace {

// Timer ids are per window: scrolling uses 1 and the two full-menus delays use 2 and 3, so
// TimerTick can tell them apart and StopFullMenusTimer kills only the one it started.
constexpr uintptr_t ScrollTimerId = 1;
constexpr uintptr_t FullMenusSelectionTimerId = 2;
constexpr uintptr_t FullMenusExpandTimerId = 3;
// All delays are in milliseconds: one scroll step every 80, full menus 4000 after opening or after
// a new selection, and 1000 once the expand arrow is hot.
constexpr win::UINT ScrollInterval = 80;
constexpr win::UINT FullMenusDelay = 4000;
constexpr win::UINT FullMenusArrowDelay = 1000;
// This margin, in pixels, is added on every side of the tear-off strip; a dragged-off bar that
// comes back inside it hides again.
constexpr int32_t DetachReturnZone = 15;
inline constexpr const char* sxbExpandHint = "Expand (Ctrl-Down)";
inline constexpr const char* sxbDetachHint = "Drag to make this menu float";

// The root of the chain whose menus show every entry (personalized menus expanded), null when none, and
// whether that root was in keyboard mode then (leaving it ends the chain).
const void* GFullMenusRoot = nullptr;
// ExpandMenu sets this together with GFullMenusRoot. When it is true, DestroyWnd ends the chain
// once the manager's keyboard-mode bar is no longer the root.
bool GFullMenusInKeyboardMode = false;

// The signed extraction keeps the negative coordinates of points left of or above the window, as
// on monitors placed left of the primary one.
win::TPoint PointOf(win::LPARAM lParam) { return {win::GET_X_LPARAM(lParam), win::GET_Y_LPARAM(lParam)}; }

// GetKeyState sets the high bit while the key is down, which makes the short negative.
bool KeyIsDown(int vk) { return win::GetKeyState(vk) < 0; }

// The sub item whose links a menu shows, null for other menus.
TCustomxbBarSubItem* SubItemOf(const TxbBarItemLinks* links) {
    return links ? dynamic_cast<TCustomxbBarSubItem*>(links->GetLinksOwner()) : nullptr;
}

// The dynamic_cast gives null for owners of another kind, so callers can try the popup case and
// the sub item case in turn.
TxbBarPopupMenu* PopupMenuOf(const TxbBarItemLinks* links) {
    return links ? dynamic_cast<TxbBarPopupMenu*>(links->GetLinksOwner()) : nullptr;
}

} // namespace

// GetMessage returns 0 for WM_QUIT and -1 on failure. Both end a modal loop, and a quit is posted
// again so the outer message loop still sees it.
bool GetModalLoopMessage(win::MSG& msg) {
    const int got = win::GetMessage(&msg, nullptr, 0, 0);
    if (got == 0)
        win::PostQuitMessage(int(msg.wParam));
    return got > 0;
}

// ---- Construction -------------------------------------------------------------------------------------------

TxbBarSubMenuControl::TxbBarSubMenuControl(TxbBarManager* owner) : TCustomxbBarControl(owner) {
    // The width stays 0 until CalcPosition measures the rows.
    SetBounds(GetLeft(), GetTop(), 0, GetHeight());
}

// FFreeing is set first, so a FreeMenu reached from the steps below returns without deleting this
// object a second time.
TxbBarSubMenuControl::~TxbBarSubMenuControl() {
    FFreeing = true;
    // The child is unlinked before it is freed, so its own destructor finds no parent link back to
    // this menu. A child already freeing itself is left alone.
    if (auto* child = dynamic_cast<TxbBarSubMenuControl*>(GetLiveChildMenu())) {
        SetChildMenu(nullptr);
        if (!child->FFreeing)
            child->FreeMenu();
    }
    // Clearing the parent's child link keeps the parent from holding a pointer to this freed menu.
    TCustomxbBarControl* parent = GetLiveParentBarControl();
    if (parent && parent->GetChildMenu() == this)
        parent->SetChildMenu(nullptr);
    // The handle is destroyed while the links still point here, so DestroyWnd can still reach
    // them; the window registration is cleared afterwards.
    DestroyHandle();
    if (GetItemLinks() && GetItemLinks()->GetMenuWindow() == this)
        GetItemLinks()->SetMenuWindow(nullptr);
    // A menu freed before its window was made still tells its opener that it closed.
    if (FPopupFired)
        DoCloseUp();
}

// Repeat calls are ignored. The handle is destroyed first, which runs DestroyWnd and the close-up
// while the object is whole. After the delete, the caller must not touch the menu again.
void TxbBarSubMenuControl::FreeMenu() {
    if (FFreeing)
        return;
    FFreeing = true;
    DestroyHandle();
    delete this;
}

int32_t TxbBarSubMenuControl::GetSeparatorSize() {
    const TxbBarItemControlPainter* painter = GetPainter();
    // Without a painter a separator takes 10 pixels.
    return painter ? painter->GetMenuSeparatorHeight() : 10;
}

// Menus of a TxbBarSubItem follow its AllowCustomizing, and popup menus can always be customized.
// Menus of other owners can be customized only when the base allows it.
bool TxbBarSubMenuControl::CanCustomize() {
    if (TCustomxbBarControl::CanCustomize())
        return true;
    if (auto* sub = dynamic_cast<TxbBarSubItem*>(SubItemOf(GetItemLinks())))
        return sub->GetAllowCustomizing();
    return PopupMenuOf(GetItemLinks()) != nullptr;
}

bool TxbBarSubMenuControl::IsCustomizing() {
    // The menus of the library's own sub items are never customized.
    if (auto* sub = dynamic_cast<TxbBarSubItem*>(SubItemOf(GetItemLinks())); sub && sub->GetInternal())
        return false;
    return TCustomxbBarControl::IsCustomizing();
}

// A cascade uses its parent's font, so every menu of a chain ends up with the root's font. A
// popup's own font counts only at the root.
win::HFONT TxbBarSubMenuControl::GetFont() {
    if (TCustomxbBarControl* parent = GetLiveParentBarControl())
        return parent->GetFont();
    if (TxbBarPopupMenu* popup = PopupMenuOf(GetItemLinks()); popup && popup->GetUseOwnFont() && popup->GetOwnFontHandle())
        return popup->GetOwnFontHandle();
    return TCustomxbBarControl::GetFont();
}

// The width of the side strip comes from the popup menu or the sub item; other menus have none
// (0).
int32_t TxbBarSubMenuControl::GetBarSize() {
    if (TxbBarPopupMenu* popup = PopupMenuOf(GetItemLinks()))
        return popup->GetBarSize();
    if (TCustomxbBarSubItem* sub = SubItemOf(GetItemLinks()))
        return sub->GetBarSize();
    return 0;
}

// A menu opened at a point has an owner size of 0 by 0 and starts a chain. Any other menu belongs
// to one only if its parent menu does. A cascade of a popup gives true, while a menu under a
// toolbar entry reaches the toolbar, which is no sub menu, and gives false.
bool TxbBarSubMenuControl::IsInMenuChain() {
    if (FOwnerWidth == 0 && FOwnerHeight == 0)
        return true;
    auto* parent = dynamic_cast<TxbBarSubMenuControl*>(GetLiveParentBarControl());
    return parent && parent->IsInMenuChain();
}

// The requested point is kept apart from the bounds because CalcPosition may flip or clamp the
// bounds; ExpandMenu returns to this point.
void TxbBarSubMenuControl::SetRequestedPosition(int32_t left, int32_t top) {
    FRequestedLeft = left;
    FRequestedTop = top;
    SetBounds(left, top, GetWidth(), GetHeight());
}

// FPopupFired pairs each popup with one close-up: DoCloseUp clears it, and the destructor fires a
// close-up only while it is still set.
void TxbBarSubMenuControl::DoPopup() {
    FPopupFired = true;
    if (OnPopup)
        OnPopup(this);
}

void TxbBarSubMenuControl::DoCloseUp() {
    FPopupFired = false;
    if (OnCloseUp)
        OnCloseUp(this);
}

// ---- The window ---------------------------------------------------------------------------------------------

void TxbBarSubMenuControl::CreateParams(vcl::TCreateParams& params) {
    TCustomxbBarControl::CreateParams(params);
    // The style is replaced as a whole: a captionless popup, kept topmost, whose class saves the
    // pixels under it.
    params.Style = win::WS_POPUP | win::WS_CLIPSIBLINGS | win::WS_CLIPCHILDREN;
    params.ExStyle |= win::WS_EX_TOPMOST;
    params.WindowClassStyle =
        win::CS_VREDRAW | win::CS_HREDRAW | win::CS_DBLCLKS | win::CS_OWNDC | win::CS_SAVEBITS;
    // The owner window is the parent handle when one was given, else the owner form once it has a
    // handle, else none.
    win::HWND owner = FParentHandle;
    if (!owner && GetBarManager() && GetBarManager()->GetOwnerForm() &&
        GetBarManager()->GetOwnerForm()->HandleAllocated())
        owner = GetBarManager()->GetOwnerForm()->GetHandle();
    params.WndParent = owner;
}

void TxbBarSubMenuControl::CreateWnd() {
    TCustomxbBarControl::CreateWnd();
    CreateRarelyUsedBrush();
    SetActive(true);
    // The recent item count is applied before CalcPosition because the layout measures only the
    // rows that are shown.
    ApplyRecentItemCount();
    // A reopened or recreated menu starts at its first row.
    FTopIndex = 0;
    CalcPosition();
    TxbBarManager* manager = GetBarManager();
    // The delayed expansion starts only when some entries are hidden (HasMark) and the chain is
    // not already expanded.
    if (manager && HasMark() && !IsChainExpanded() && manager->GetShowFullMenusAfterDelay())
        StartFullMenusTimer(FullMenusExpandTimerId, FullMenusDelay);
    // The animation is prepared only after CalcPosition has fixed the window's final bounds.
    if (FAnimate)
        PrepareMenuAnimation(this);
    PlayMenuSound(0);
}

void TxbBarSubMenuControl::DestroyWnd() {
    // A running animation is finished before the window it draws into goes away.
    WaitForAnimation(this);
    if (HandleAllocated()) {
        win::KillTimer(GetHandle(), ScrollTimerId);
        StopFullMenusTimer();
    }
    FScrollTimer = false;
    // The child menu's window is destroyed before this one, so no child stays on screen without
    // its parent.
    if (TCustomxbBarControl* child = GetLiveChildMenu())
        child->DestroyHandle();
    // During ExpandMenu's recreation only the window is rebuilt: the opener, the active state, the
    // full-menus chain and the close-up event stay as they are.
    if (!FRecreating) {
        SetActive(false);
        // The opener is cleared before it is told, so a second DestroyWnd during its CloseUp skips
        // this step.
        if (TxbBarItemControl* owner = FOwnerControl) {
            FOwnerControl = nullptr;
            if (auto* subControl = dynamic_cast<TxbBarSubItemControl*>(owner); subControl && subControl == FSubItemControl) {
                // The sub item's control closes through its own CloseUp; nothing more to tell it here.
            } else if (TCustomxbBarControl* ownerWindow = owner->GetWindow(); owner->GetWindowWatch().Alive()) {
                owner->CloseUp(true);
                owner->Repaint();
                // If the opener is still pressed, its window skips the coming button-up so the
                // release does not open the menu again; a toolbar also deactivates.
                if (owner->IsPressedNow()) {
                    ownerWindow->SetSkipNextButtonUp(true);
                    if (ownerWindow->IsToolbar())
                        ownerWindow->DeactivateAll();
                } else if (!KeyIsDown(win::VK_ESCAPE) && !KeyIsDown(win::VK_LEFT) && !KeyIsDown(win::VK_RIGHT)) {
                    // The chain is deactivated unless Escape, Left or Right is held, since those
                    // keys only move within the chain and keep it active.
                    ownerWindow->DeactivateAll();
                }
            }
        }
        // Full menus last as long as the chain: they end with a root that is no longer active, or a menu bar
        // that no longer opens the next menu along it.
        TCustomxbBarControl* root = GetRootBarControl();
        // The root is this menu or a parent that still lives.
        const bool rootAlive = root && root != this;
        auto* rootToolbar = rootAlive ? dynamic_cast<TxbBarControl*>(root) : nullptr;
        TxbBarManager* manager = GetBarManager();
        // The full-menus chain ends when no bar is active, when the root is gone or inactive, when
        // a toolbar root no longer opens menus by keyboard, or when a chain started in keyboard
        // mode has left it.
        if (!GetActiveBarControl() || !rootAlive || !root->GetActive() ||
            (rootToolbar && !rootToolbar->GetKeyboardOpened()) ||
            (GFullMenusInKeyboardMode && manager && manager->GetKeyboardModeBar() != root))
            GFullMenusRoot = nullptr;
    }
    TCustomxbBarControl::DestroyWnd();
    // The close-up is raised after the window is gone, and not during a recreation.
    if (!FRecreating)
        DoCloseUp();
    // CreateWnd makes the brush again, so the brush lives exactly as long as the window.
    FreeRarelyUsedBrush();
}

// A menu without a parent is the root of its chain. It frees itself and then dispatches pending
// paints so the windows it covered redraw before control returns. Nothing may use it afterwards.
void TxbBarSubMenuControl::DeactivateAll() {
    if (!GetParentBarControl()) {
        FreeMenu();
        DispatchPaintMessages();
        return;
    }
    TCustomxbBarControl::DeactivateAll();
}

void TxbBarSubMenuControl::CreateItemControls() {
    // Containers expand only once per build: not while customizing, where a container shows as
    // itself, not during another expansion, and not while records from the last one remain.
    if (!IsCustomizing() && !FRebuildingContainers && FContainerLinks.empty())
        ExpandContainers();
    TCustomxbBarControl::CreateItemControls();
}

void TxbBarSubMenuControl::DestroyItemControls() {
    // Collapsing after the controls are gone restores the original links for the next build.
    TCustomxbBarControl::DestroyItemControls();
    if (!FRebuildingContainers && !FContainerLinks.empty())
        CollapseContainers();
}

void TxbBarSubMenuControl::ExpandContainers() {
    TxbBarItemLinks* links = GetItemLinks();
    if (!links)
        return;
    // While the flag is set, CreateItemControls, DestroyItemControls and Rebuild start no other
    // expansion or collapse, even though the links change underneath.
    vcl::TSetForScope rebuilding(FRebuildingContainers, true);
    std::vector<TCustomxbBarContainerItem*> expanded;
    for (int32_t i = 0; i < links->GetCount(); ++i) {
        TxbBarItemLink* link = links->GetItem(i);
        auto* item = dynamic_cast<TCustomxbBarContainerItem*>(link->GetItem());
        if (!item || !link->IsAvailableAndVisible())
            continue;
        // A container linked twice is told on its second link that it was already expanded in this
        // pass.
        const bool firstTime = std::find(expanded.begin(), expanded.end(), item) == expanded.end();
        if (firstTime)
            expanded.push_back(item);
        // The number of links the expansion added is the growth of the collection's count around
        // the call.
        const int32_t before = links->GetCount();
        const bool hides = item->HidesOwnLink();
        item->Expand(links, i, link, firstTime);
        const int32_t added = links->GetCount() - before;
        // A hidden link keeps its recent-use index saved, so CollapseContainers can restore it.
        if (hides) {
            // The container's own link leaves the collection (last in the recent-use order) until collapsed.
            link->SaveRecentIndex();
            link->SetRecentIndex(links->GetRecentCount() - 1);
            link->SetCollection(nullptr);
        }
        FContainerLinks.push_back({link, item, i, hides});
        // The loop steps over the added links, and over one fewer when the container's own link
        // left. If 3 links were added and the link hidden, i grows by 2 and then by 1, landing on
        // the link after the inserted ones.
        i += added - (hides ? 1 : 0);
    }
}

void TxbBarSubMenuControl::CollapseContainers() {
    TxbBarItemLinks* links = GetItemLinks();
    vcl::TSetForScope rebuilding(FRebuildingContainers, true);
    std::vector<TContainerLink> records;
    // Swapping empties FContainerLinks first, so the next CreateItemControls will expand again.
    records.swap(FContainerLinks);
    // Collapsing in reverse order means each recorded index is used before any collapse recorded
    // earlier shifts the links.
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        if (links)
            it->Item->Collapse(links, it->Index);
        if (it->Hidden && links) {
            it->Link->SetCollection(links);
            // A hidden link goes back into the collection at its recorded index, with its
            // recent-use index restored.
            it->Link->SetIndex(it->Index);
            it->Link->RestoreRecentIndex();
        }
        // Each container is asked to clean up once its links are back.
        it->Item->RequestCleanup();
    }
}

void TxbBarSubMenuControl::Rebuild() {
    // Rebuilding runs item handlers that may free this menu, so the watch is checked before the
    // menu is touched.
    const vcl::TAliveWatch me = AliveWatch();
    if (!me.Alive() || !HandleAllocated() || IsDestroyingControls() || FRebuildingContainers)
        return;
    // Visibility is read before the rebuild, because only a menu that was shown is shown again.
    const bool visible = win::IsWindowVisible(GetHandle());
    DestroyItemControls();
    CreateItemControls();
    ApplyRecentItemCount();
    CalcPosition();
    // A page scrolled down too far moves up until the last page is full.
    while (FTopIndex > 0) {
        // Take 10 shown rows where 4 fit, with the top at 8 so only rows 8 and 9 show. Tops 7 and
        // 6 still reach the last row, but 5 leaves row 9 hidden, so the top goes back to 6.
        const int32_t before = FTopIndex;
        --FTopIndex;
        CalcLayout();
        if (FTopIndex + FPageLinkCount < GetItemLinks()->GetShownItemCount() + (CanScrollDown() ? 0 : 0) &&
            CanScrollDown()) {
            FTopIndex = before;
            CalcLayout();
            break;
        }
    }
    // A visible menu is shown again, which resizes it; a hidden one only invalidates its client
    // area.
    if (visible)
        ShowSubMenu(this);
    else
        win::InvalidateRect(GetHandle(), nullptr, false);
}

void TxbBarSubMenuControl::ApplyRecentItemCount() {
    TxbBarItemLinks* links = GetItemLinks();
    TxbBarManager* manager = GetBarManager();
    if (!links || !manager)
        return;
    // A count of -1 shows every row: the chain is expanded, or the manager does not put recent
    // items first.
    if (IsChainExpanded() || !manager->IsRecentItemsFirst())
        links->SetRecentItemCount(-1);
    else
        links->SetRecentItemCount(links->CalcRecentItemCount());
}

// Every menu of a chain has the same root, so expanding one root expands the whole chain.
bool TxbBarSubMenuControl::IsChainExpanded() { return GFullMenusRoot && GFullMenusRoot == GetRootBarControl(); }

bool TxbBarSubMenuControl::ShowsRarelyUsedItems() {
    TxbBarManager* manager = GetBarManager();
    return manager && manager->IsRecentItemsFirst() && IsChainExpanded();
}

// ---- Layout -------------------------------------------------------------------------------------------------

int32_t TxbBarSubMenuControl::GetRowHeight(TxbBarItemControl* control) {
    // A row's own height counts when positive; otherwise the menu's row height applies, and
    // without one the text height plus 4.
    const int32_t own = control ? control->GetHeight() : 0;
    if (own > 0)
        return own;
    return GetMenuRowHeight() > 0 ? GetMenuRowHeight() : GetTextRowHeight() + 4;
}

// This reads the page size from the last CalcLayout, so it is current only after a layout.
bool TxbBarSubMenuControl::CanScrollDown() const {
    return GetItemLinks() && FTopIndex + FPageLinkCount < GetItemLinks()->GetShownItemCount();
}

// A menu can be torn off only when its sub item is Detachable and also has a detaching bar to
// become.
bool TxbBarSubMenuControl::IsDetachable() {
    TCustomxbBarSubItem* sub = SubItemOf(GetItemLinks());
    return sub && sub->GetDetachable() && sub->GetDetachingBarObject();
}

void TxbBarSubMenuControl::FillOwnPaintWindow(TxbPaintWindow& w) {
    w.SubMenu = true;
    w.SideBarWidth = GetBarSize();
}

void TxbBarSubMenuControl::FillPaintBackground(TxbPaintWindow& w) {
    TCustomxbBarControl::FillPaintBackground(w);
    // A brush background chosen by the base is kept, and the menu kind does not replace it.
    if (w.Background.Kind == pbBrush)
        return;
    w.Background.Kind = pbMenu;
    w.Background.Bitmap = GetBackgroundBitmap();
    w.Background.RarelyUsedRow = FRowRarelyUsed;
}

TxbPaintMenu TxbBarSubMenuControl::MakePaintMenu() {
    if (!GetPainter())
        return {};
    // Inside a paint the menu's own part is filled once; the window part follows the row painted.
    TxbPaintWindow window = MakePaintWindow();
    // Inside one paint, the menu part is computed once and reused from FPaintMenu; only the window
    // part is refreshed for each row.
    if (KeepsPaintRecord() && FPaintMenuFill == GetPaintRecordFills()) {
        FPaintMenu.Window = std::move(window);
        FPaintMenu.Window.IsMenu = true;
        return FPaintMenu;
    }
    // Outside a paint, or on the first call of a paint, the whole record is built from the current
    // window, fonts and marks.
    TxbPaintMenu m;
    m.Window = std::move(window);
    m.Window.IsMenu = true;
    const win::TRect client = GetClientRect();
    m.ClientWidth = RectWidth(client);
    m.ClientHeight = RectHeight(client);
    m.SideBarWidth = GetBarSize();
    const TxbFontMetrics metrics = FontMetrics(m.Window.Font);
    m.TextHeight = metrics.Zero.cy;
    m.QqTextHeight = metrics.Qq.cy;
    m.Detachable = IsDetachable();
    m.DetachBarHot = GetDetachHot();
    m.ShowsExpandButton = HasMark();
    m.ExpandHot = GetMarkState() != 0;
    m.ExpandRowHeight = GetExpandArrowHeight();
    m.LightBrush = GetRarelyUsedBrush();
    m.LightPalette = GetRarelyUsedPalette();
    // The record is cached under the paint's fill counter, so a later paint never reuses it.
    if (KeepsPaintRecord()) {
        FPaintMenu = m;
        FPaintMenuFill = GetPaintRecordFills();
    }
    return m;
}

void TxbBarSubItemControl::FillPaintItem(TxbPaintItem& item) { item.SubItemControl = true; }

bool TxbBarSubMenuControl::MakeMenuContent(TxbMenuContent& content) {
    TxbBarItemLinks* links = GetItemLinks();
    if (!links || links->GetShownItemCount() == 0)
        return false;
    // The first page row is clamped into the shown rows. With 5 shown, a top of 3 and a page of 4,
    // first is 3 and last is clamp(6, 3, 4) = 4.
    const int32_t first = std::clamp(GetTopIndex(), 0, links->GetShownItemCount() - 1);
    // A page of 0 rows counts as 1, so last equals first.
    const int32_t last =
        std::clamp(first + std::max(GetPageLinkCount(), 1) - 1, first, links->GetShownItemCount() - 1);
    content.FirstRect = links->GetShownItem(first)->ItemRect;
    content.LastRect = links->GetShownItem(last)->ItemRect;
    content.HiddenAbove = CanScrollUp();
    content.HiddenBelow = CanScrollDown();
    auto rarely = [&](int32_t i) {
        TxbBarItemControl* control = links->GetShownItem(i)->GetControl();
        return control && control->GetRarelyUsed();
    };
    content.LastRarelyUsed = rarely(last);
    // The last row starts a run when it differs in rarely-used state from the row before it.
    content.LastStartsRun = last > 0 && rarely(last) != rarely(last - 1);
    return true;
}

// A height of 0 means not yet measured; CalcMetrics resets it so that a font change is picked up.
int32_t TxbBarSubMenuControl::GetExpandArrowHeight() {
    if (FExpandArrowHeight == 0)
        if (const TxbBarItemControlPainter* painter = GetPainter())
            FExpandArrowHeight = painter->CalcMenuMetrics(GetRowHeight(nullptr), FontMetrics(GetFont()).ZeroLineHeight).ExpandRowHeight;
    return FExpandArrowHeight;
}

void TxbBarSubMenuControl::CalcMetrics() {
    TCustomxbBarControl::CalcMetrics();
    FExpandArrowHeight = 0;
    GetExpandArrowHeight();
}

// A menu that cannot be torn off has no strip, so WMNCCalcSize adds nothing for it.
int32_t TxbBarSubMenuControl::GetDetachBarHeight() {
    const TxbBarItemControlPainter* painter = GetPainter();
    if (!IsDetachable() || !painter)
        return 0;
    TxbPaintMenu menu;
    menu.QqTextHeight = FontMetrics(GetFont()).QqLineHeight;
    menu.Detachable = true;
    return painter->GetDetachBarHeight(menu);
}

void TxbBarSubMenuControl::CalcLayout(win::TSize* size) {
    TxbBarItemLinks* links = GetItemLinks();
    // The page count restarts at 0 each time, so a menu without links or without a painter reports
    // an empty page.
    FPageLinkCount = 0;
    if (!links)
        return;
    for (int32_t i = 0; i < links->GetCount(); ++i)
        links->GetItem(i)->ItemRect = win::TRect{};
    // Rarely used: beyond the count of recently used links the usage gives (-1: none is rarely used).
    const int32_t recentCount = links->CalcRecentItemCount();
    // Rows are marked rarely used only in an expanded chain of a recent-first manager, and only
    // when the usage gives a count (not -1).
    const bool markRarely = ShowsRarelyUsedItems() && recentCount >= 0;
    const bool detachable = IsDetachable();
    const TxbBarItemControlPainter* painter = GetPainter();
    if (!painter)
        return;
    const bool separatorsTakeSpace = painter->SeparatorsTakeSpace();

    // The painter gives the rows' extent: inside the frame, right of the side strip, a detachable menu's
    // first row right under its tear-off strip; the row limit keeps room for an expand row.
    TxbPaintMenu measure = MakePaintMenu();
    // When measuring, or before a handle exists, the height is made very large (2 to the 28th) so
    // that the row limit never cuts off the rows.
    if (size || !HandleAllocated()) {
        measure.ClientWidth = 0;
        measure.ClientHeight = 1 << 28;
    }
    const TxbBarItemControlPainter::TxbMenuClientRect area = painter->CalcMenuClientRect(measure, true);
    const int32_t left = area.Rect.Left;
    // When measuring, the width is not yet known, so rows get a right edge of 0.
    const int32_t right = size ? 0 : area.Rect.Right;
    const int32_t bottom = area.Limit;
    int32_t y = area.Rect.Top;
    int32_t widest = 0;
    bool previousRarely = false;
    for (int32_t i = FTopIndex; i < links->GetShownItemCount(); ++i) {
        TxbBarItemLink* link = links->GetShownItem(i);
        TxbBarItemControl* control = link->GetControl();
        if (!control)
            continue;
        const bool rarely = markRarely && link->GetRecentIndex() >= recentCount;
        // On the page's first row a run starts only for a rarely used row under a tear-off strip;
        // further down, any change of state starts one.
        const bool runStart = i == FTopIndex ? (detachable && rarely) : rarely != previousRarely;
        control->SetRarelyUsed(rarely);
        control->SetRunStart(runStart);
        previousRarely = rarely;
        int32_t top = y;
        // A run start takes one extra pixel when the painter's separators use space.
        if (runStart && separatorsTakeSpace)
            ++top;
        control->SetSeparatorRect(win::TRect{});
        // A group separator is drawn neither on the page's first row nor on the row right after
        // the up arrow, because nothing above it shows.
        const bool afterUpArrow = i == FTopIndex + 1 && CanScrollUp();
        if (link->GetBeginGroup() && i != FTopIndex && !afterUpArrow) {
            control->SetSeparatorRect(win::TRect{left, top, right, top + GetSeparatorSize()});
            top += GetSeparatorSize();
        }
        const int32_t height = GetRowHeight(control);
        // At least one row is always placed, even one taller than the area, so a page never ends
        // up empty.
        if (top + height > bottom && FPageLinkCount > 0)
            break;
        // The row's rect is where it paints, and it is also where the arrow rows fall when the
        // page scrolls.
        link->ItemRect = win::TRect{left, top, right, top + height};
        y = top + height;
        ++FPageLinkCount;
        if (size) {
            int32_t width = control->GetWidth();
            // A control with no width is counted as 24 pixels wide.
            if (width <= 0)
                width = 24;
            widest = std::max(widest, width);
        }
    }
    if (size) {
        // The painter turns the rows' extent into the window's size (frame, border, side strip, expand row
        // and tear-off strip included).
        const win::TSize content{FPageLinkCount > 0 ? widest : 0, y};
        *size = painter->CalcMenuSize(measure, content, GetRowHeight(nullptr));
    }
}

void TxbBarSubMenuControl::SetTopIndex(int32_t value) {
    // Negative tops become 0. Only a repaint is requested; the caller lays out again.
    value = std::max(value, 0);
    if (!vcl::SetIfChanged(FTopIndex, value))
        return;
    if (HandleAllocated())
        win::InvalidateRect(GetHandle(), nullptr, false);
}

win::TRect TxbBarSubMenuControl::GetUpArrowRect() const {
    if (!CanScrollUp() || !GetItemLinks())
        return {};
    // The up arrow takes the place of the page's first row, so the arrow rows cover real rows
    // rather than adding space.
    TxbBarItemLink* link = GetItemLinks()->GetShownItem(FTopIndex);
    return link ? link->ItemRect : win::TRect{};
}

win::TRect TxbBarSubMenuControl::GetDownArrowRect() const {
    if (!CanScrollDown() || FPageLinkCount == 0 || !GetItemLinks())
        return {};
    // The down arrow takes the place of the page's last row.
    TxbBarItemLink* link = GetItemLinks()->GetShownItem(FTopIndex + FPageLinkCount - 1);
    return link ? link->ItemRect : win::TRect{};
}

win::TRect TxbBarSubMenuControl::GetExpandArrowRect() {
    if (!HandleAllocated())
        return {};
    win::TRect client{};
    win::GetClientRect(GetHandle(), &client);
    const TxbBarItemControlPainter* painter = GetPainter();
    // The expand row lies at the bottom, inset by the painter's scroll-arrow height (1 without a
    // painter) and right of the side strip.
    const int32_t inset = painter ? painter->GetMenuScrollArrowHeight() : 1;
    return win::TRect{client.Left + inset + GetBarSize(), client.Bottom - inset - GetExpandArrowHeight(),
                      client.Right - inset, client.Bottom - inset};
}

win::TRect TxbBarSubMenuControl::GetDetachRect() {
    if (!IsDetachable() || !HandleAllocated())
        return {};
    win::TRect window{};
    win::GetWindowRect(GetHandle(), &window);
    win::TPoint origin{0, 0};
    win::ClientToScreen(GetHandle(), &origin);
    // The strip lies above the client area, in the non-client frame, inside the 1-pixel border.
    const int32_t top = window.Top - origin.Y + 1;
    return win::TRect{window.Left - origin.X + 1, top, window.Right - origin.X - 1, top + GetDetachBarHeight()};
}

void TxbBarSubMenuControl::CalcPosition() {
    win::TSize size{};
    // Measuring from row 0 sizes the window for all rows whatever the current scroll; the saved
    // top is restored afterwards.
    const int32_t savedTop = FTopIndex;
    FTopIndex = 0;
    CalcLayout(&size);
    FTopIndex = savedTop;
    const int32_t width = size.cx;
    int32_t height = size.cy;
    int32_t left = FRequestedLeft, top = FRequestedTop;
    win::TRect work{};
    lookandfeel::GetMonitorWorkArea(win::TPoint{FRequestedLeft, FRequestedTop}, work);
    // The flip flags are recomputed on every placement from the requested point.
    FFlippedH = FFlippedV = false;

    // Horizontally: beyond the right edge, the menu opens on the item's left side when there is more room
    // there; before the left edge, a cascade that prefers the left opens on the item's right side.
    if (left + width > work.Right) {
        // A menu opened at a point has no item to avoid, so it just moves left to fit.
        if (FOwnerWidth == 0) {
            left = work.Right - width;
        } else if (work.Right - left < left - FOwnerWidth - work.Left) {
            // It opens left of the item when there is more room there. With a work area of 0 to
            // 1000, left 900, width 200 and item width 150: 100 is less than 750, so left becomes
            // 550.
            left = left - FOwnerWidth - width;
            FFlippedH = true;
        }
    }
    if (left < work.Left) {
        if (FOwnerWidth == 0) {
            left = work.Left;
        } else if (!FHorizontalDirection) {
            // The item lies right of the requested point: the menu's right edge is where the item
            // starts, and the item ends FOwnerWidth further on.
            const int32_t itemLeft = left + width;
            const int32_t itemRight = itemLeft + FOwnerWidth;
            if (itemLeft - work.Left < work.Right - itemRight) {
                left = itemRight;
                FFlippedH = true;
            }
        }
    }
    // Whatever was chosen, the menu is finally clamped into the work area, right edge first.
    if (left + width > work.Right)
        left = work.Right - width;
    if (left < work.Left)
        left = work.Left;

    // Vertically: beyond the bottom, above the item when there is more room there, else shorter; a menu
    // opened at a point opens upward from it.
    if (top + height > work.Bottom) {
        // Under a toolbar entry the menu opens above the entry when there is more room there;
        // otherwise it is cut to end at the work area's bottom.
        if (FOwnerHeight > 0) {
            if (work.Bottom - top < top - FOwnerHeight - work.Top) {
                top = top - FOwnerHeight - height;
                FFlippedV = true;
            } else {
                height = work.Bottom - top;
            }
        } else if (FOwnerWidth > 0 || top - work.Top < height) {
            // A cascade, or a point menu with too little room above, is shifted up so its bottom
            // meets the work area's bottom.
            top = work.Bottom - height;
        } else {
            // A point menu with room above opens upward, its bottom at the point.
            top = top - height;
            FFlippedV = true;
        }
    }
    if (top < work.Top) {
        // When the menu grows upward it is clamped at the top edge, and a flipped menu loses the
        // part that was cut; its height never exceeds the work area.
        if (FVerticalDirection) {
            if (FFlippedV)
                height -= work.Top - top;
            top = work.Top;
            height = std::min(height, work.Height());
        } else if (FOwnerHeight > 0) {
            // Otherwise a menu under an item that ended above the work area opens below the item
            // when there is more room there.
            const int32_t below = work.Bottom - FRequestedTop;
            const int32_t above = FRequestedTop - FOwnerHeight - work.Top;
            if (below > above) {
                top = FRequestedTop;
                FFlippedV = true;
                height = std::min(height, work.Bottom - top);
            }
        }
    }
    // The window moves without a redraw; the following CalcLayout uses the real client size.
    SetBounds(left, top, width, height);
    if (HandleAllocated())
        win::SetWindowPos(GetHandle(), nullptr, left, top, width, height,
                          win::SWP_NOZORDER | win::SWP_NOACTIVATE | win::SWP_NOREDRAW);
    CalcLayout();
}

// ---- Selection and personalized menus -----------------------------------------------------------------------

void TxbBarSubMenuControl::SetSelectedItemControl(TxbBarItemControl* control) {
    const vcl::TAliveWatch me = AliveWatch();
    // The selected link stays inside the page.
    if (control && control->GetLink() && GetItemLinks() && HandleAllocated()) {
        // Scrolling up shows the selected row second, under the up arrow. If the arrow vanishes at
        // that top, the row moves to the top itself.
        const int32_t index = control->GetLink()->GetShownIndex();
        if (index >= 0 && index < FTopIndex + (CanScrollUp() ? 1 : 0) && index >= 0) {
            SetTopIndex(std::max(0, index - 1));
            CalcLayout();
            if (index < FTopIndex + (CanScrollUp() ? 1 : 0))
                SetTopIndex(index);
            CalcLayout();
        }
        // Scrolling down continues until the row is above the page's last row, which the down
        // arrow would cover. The guard limits the loop to 10000 steps.
        for (int32_t guard = 0; guard < 10000 && CanScrollDown() && index >= FTopIndex + FPageLinkCount - 1; ++guard) {
            SetTopIndex(FTopIndex + 1);
            CalcLayout();
        }
    }
    // The change is judged before the base call, which updates the selected control.
    const bool changed = control != GetSelectedControl();
    TCustomxbBarControl::SetSelectedItemControl(control);
    // The base selection may run handlers that free this menu.
    if (!me.Alive())
        return;
    TxbBarManager* manager = GetBarManager();
    // Each new selection restarts the 4-second wait for full menus, as long as the arrow is not
    // hot and the chain is not expanded yet.
    if (changed && manager && manager->GetShowFullMenusAfterDelay() && HasMark() && GetMarkState() == 0 &&
        !IsChainExpanded())
        StartFullMenusTimer(FullMenusSelectionTimerId, FullMenusDelay);
}

bool TxbBarSubMenuControl::HasMark() {
    TxbBarManager* manager = GetBarManager();
    TxbBarItemLinks* links = GetItemLinks();
    // The mark shows when some visible entries are left out of the shown rows by the recent-first
    // order.
    return manager && links && manager->IsRecentItemsFirst() &&
           links->GetShownItemCount() < links->GetVisibleItemCount();
}

void TxbBarSubMenuControl::SetMarkState(int32_t state) {
    if (IsCustomizing())
        return;
    // State 0 is the plain arrow, 1 the hot arrow, and 2 expands the menu at once.
    const bool changed = state != GetMarkState();
    if (changed) {
        TCustomxbBarControl::SetMarkState(state);
        // Expanding recreates the window, so nothing after it runs for this call.
        if (state == 2) {
            ExpandMenu();
            return;
        }
        if (HandleAllocated()) {
            const win::TRect r = GetExpandArrowRect();
            win::InvalidateRect(GetHandle(), &r, false);
        }
    }
    TxbBarManager* manager = GetBarManager();
    if (!manager)
        return;
    // With delayed full menus the hint is not used; without them, a hot arrow shows the expand
    // hint.
    if (manager->GetShowFullMenusAfterDelay()) {
        // Every move of the pointer over the menu sets the state again: only a change stops the delay.
        if (!changed)
            return;
        StopFullMenusTimer();
        win::TPoint cursor{};
        win::GetCursorPos(&cursor);
        if (state == 1 && HandleAllocated()) {
            // The arrow turned hot with the pointer on it, or on the menu it rests on after the selection's
            // delay: the menu expands a second later.
            win::ScreenToClient(GetHandle(), &cursor);
            win::TRect client{};
            win::GetClientRect(GetHandle(), &client);
            // The 1-second expand timer starts when the pointer is on the arrow or anywhere in the
            // menu.
            if (win::Contains(GetExpandArrowRect(), cursor) || win::Contains(client, cursor))
                StartFullMenusTimer(FullMenusExpandTimerId, FullMenusArrowDelay);
        }
    } else if (state == 1) {
        manager->UpdateHint(true, lookandfeel::GetLocalizedString(sxbExpandHint));
    } else {
        manager->UpdateHint(false);
    }
}

void TxbBarSubMenuControl::StartFullMenusTimer(uintptr_t id, win::UINT ms) {
    if (!HandleAllocated())
        return;
    // Only one full-menus timer runs per menu; starting one stops the other.
    StopFullMenusTimer();
    FFullMenusTimerId = id;
    // FFullMenusTimer records whether SetTimer succeeded, so StopFullMenusTimer kills only a timer
    // that exists.
    FFullMenusTimer = win::SetTimer(GetHandle(), id, ms, nullptr) != 0;
}

void TxbBarSubMenuControl::StopFullMenusTimer() {
    if (FFullMenusTimer && HandleAllocated())
        win::KillTimer(GetHandle(), FFullMenusTimerId);
    FFullMenusTimer = false;
    FFullMenusTimerId = 0;
}

void TxbBarSubMenuControl::ExpandMenu() {
    if (!HasMark() || !HandleAllocated())
        return;
    // Recording the root lets every menu of this chain report IsChainExpanded and show all entries
    // until DestroyWnd ends the chain.
    GFullMenusRoot = GetRootBarControl();
    GFullMenusInKeyboardMode = GetBarManager() && GetBarManager()->GetKeyboardModeBar() == GFullMenusRoot;
    // The expanded menu animates as it reappears.
    FAnimate = true;
    {
        vcl::TSetForScope recreating(FRecreating, true);
        // The window is destroyed as a recreation, so the opener and chain stay and no close-up is
        // raised.
        DestroyHandle();
    }
    // The base setter is used directly, because this class's SetMarkState would react to the
    // change.
    TCustomxbBarControl::SetMarkState(0);
    // The bounds go back to the requested point because CalcPosition may have flipped them; the
    // next placement starts from it again.
    SetBounds(FRequestedLeft, FRequestedTop, GetWidth(), GetHeight());
    // Showing creates the window again, and CreateWnd now applies a recent count of -1, so every
    // entry shows.
    ShowSubMenu(this);
}

// ---- Painting -----------------------------------------------------------------------------------------------

void TxbBarSubMenuControl::CreateRarelyUsedBrush() {
    FreeRarelyUsedBrush();
    const win::COLORREF face = win::GetSysColor(win::COLOR_BTNFACE);
    // Each channel of the button face gets 20 lighter, capped at 255: 200,200,200 becomes
    // 220,220,220, and 240 becomes 255.
    auto lighter = [](int c) { return win::BYTE(std::min(c + 20, 255)); };
    const win::BYTE r = lighter(win::GetRValue(face)), g = lighter(win::GetGValue(face)),
                    b = lighter(win::GetBValue(face));
    win::HDC screen = win::GetDC(nullptr);
    const int depth = win::GetDeviceCaps(screen, win::BITSPIXEL);
    win::ReleaseDC(nullptr, screen);
    // At 8 bits per pixel or fewer, the colour goes into a one-entry palette and the brush refers
    // to that entry; PaintRow selects the palette while it uses the brush.
    if (depth <= 8) {
        win::LOGPALETTE palette{};
        palette.palVersion = 0x300;
        palette.palNumEntries = 1;
        palette.palPalEntry[0] = win::PALETTEENTRY{r, g, b, 0};
        FRarelyUsedPalette = win::CreatePalette(&palette);
        FRarelyUsedBrush = win::CreateSolidBrush(win::PALETTEINDEX(0));
    } else {
        FRarelyUsedBrush = win::CreateSolidBrush(win::RGB(r, g, b));
    }
}

void TxbBarSubMenuControl::FreeRarelyUsedBrush() {
    if (FRarelyUsedBrush)
        win::DeleteObject(FRarelyUsedBrush);
    if (FRarelyUsedPalette)
        win::DeleteObject(FRarelyUsedPalette);
    FRarelyUsedBrush = nullptr;
    FRarelyUsedPalette = nullptr;
}

void TxbBarSubMenuControl::Paint() {
    // A menu whose animation is running is not painted by Paint; the animation shows it.
    if ((GetAnimatedMenu() == this && FAnimate) || IsDestroyingControls())
        return;
    PaintContent(GetCanvas()->GetHandle());
}

void TxbBarSubMenuControl::PaintTo(win::HDC dc) {
    // Freeing the canvas's own handle lets the scope attach the given DC for this paint only.
    static_cast<vcl::TControlCanvas*>(GetCanvas())->FreeHandle();
    vcl::TCanvasDCScope scope(GetCanvas(), dc);
    PaintContent(dc);
}

win::HBRUSH TxbBarSubMenuControl::GetBackgroundBrush() {
    const TxbBarItemControlPainter* painter = GetPainter();
    // A row being painted sets FRowBrush, so the background of that row uses the row's brush
    // instead of the menu's.
    win::HBRUSH brush = FRowBrush;
    if (!brush)
        brush = painter ? painter->GetMenuBackgroundBrush() : win::GetSysColorBrush(win::COLOR_BTNFACE);
    // The canvas's background brush is kept in step with the brush returned.
    SetBkBrush(brush);
    return brush;
}

vcl::TBitmap* TxbBarSubMenuControl::GetBackgroundBitmap() {
    // A popup's own non-empty bitmap wins, then the manager's shared sub-menu bitmap; an empty
    // bitmap counts as none.
    if (TxbBarPopupMenu* popup = PopupMenuOf(GetItemLinks()))
        if (vcl::TBitmap* own = popup->GetBackgroundBitmap(); own && !own->GetEmpty())
            return own;
    TxbBarManager* manager = GetBarManager();
    vcl::TBitmap* shared = manager && manager->GetBackgrounds() ? manager->GetBackgrounds()->GetSubMenu() : nullptr;
    return shared && !shared->GetEmpty() ? shared : nullptr;
}

bool TxbBarSubMenuControl::HasOwnBackground() { return GetBackgroundBitmap() != nullptr; }

void TxbBarSubMenuControl::DrawBackground(win::HDC dc, const win::TRect& rect, bool, int32_t color,
                                          win::HBRUSH brush) {
    const TxbBarItemControlPainter* painter = GetPainter();
    // Without a painter the rect is just filled with the given brush.
    if (!painter) {
        win::FillRect(dc, &rect, brush);
        return;
    }
    TxbPaintMenu menu = MakePaintMenu();
    menu.RarelyUsedRow = FRowRarelyUsed;
    // The brush passed in takes precedence; if none is given, the row's or the menu's brush is
    // used.
    painter->DrawMenuBackground(menu, dc, vcl::TColor(color), brush ? brush : GetBackgroundBrush(), rect,
                                GetBackgroundBitmap());
}

void TxbBarSubMenuControl::PaintContent(win::HDC dc) {
    if (!HandleAllocated())
        return;
    // FInPaint tells RepaintItemControl to keep the canvas handle, which belongs to this paint.
    vcl::TSetForScope painting(FInPaint, true);
    const TxbBarItemControlPainter* painter = GetPainter();
    if (!painter)
        return;
    // The menu, its rows and their item controls read one record of the window for the whole paint.
    const TPaintRecordScope keep(this);
    // The frame and the rows are drawn in client coordinates; the border and tear-off strip are
    // painted in WM_NCPAINT.
    const win::TRect client = GetClientRect();
    win::HBRUSH brush = GetBackgroundBrush();
    painter->DrawMenuFrame(MakePaintMenu(), dc, brush, client);
    TxbBarItemLinks* links = GetItemLinks();
    if (links && links->GetShownItemCount() > 0) {
        // The painter paints around the rows (arrow rows, the rest of the client area, the expand row); the
        // rows of the page between the arrow rows paint themselves.
        CalcLayout();
        if (TxbMenuContent content; MakeMenuContent(content))
            painter->PaintMenuContent(MakePaintMenu(), dc, content);
        // The last page row; a page of 0 rows still covers the top row.
        const int32_t last = FTopIndex + std::max(FPageLinkCount, 1) - 1;
        for (int32_t i = FTopIndex; i <= last && i < links->GetShownItemCount(); ++i) {
            TxbBarItemControl* control = links->GetShownItem(i)->GetControl();
            if (!control)
                continue;
            // EndsRow marks the page's last row, or the menu's, for the rarely-used band.
            control->SetEndsRow(i == last || i == links->GetShownItemCount() - 1);
            // The rows under the arrows are not painted, because the painter drew the arrows in
            // their place.
            if ((i == FTopIndex && CanScrollUp()) || (i == last && CanScrollDown()))
                continue;
            RepaintItemControl(control);
        }
    } else {
        const TxbPaintMenu menu = MakePaintMenu();
        const auto area = painter->CalcMenuClientRect(menu, false);
        // An empty menu gets only the background over its client area.
        DrawBackground(dc, area.Rect, false, int32_t(vcl::clBtnFace), brush);
    }
    // The side strip is painted last, inside a 1-pixel inset; the column between it and the rows takes the
    // background.
    if (const int32_t barSize = GetBarSize(); barSize > 0) {
        // The strip is 1 pixel inside the client area and as wide as the bar size; the 1-pixel
        // column to its right takes the background.
        const win::TRect strip{client.Left + 1, client.Top + 1, client.Left + 1 + barSize, client.Bottom - 1};
        const win::TRect gap{strip.Right, strip.Top, strip.Right + 1, strip.Bottom};
        DrawBackground(dc, gap, false, int32_t(vcl::clBtnFace), brush);
        if (TxbBarPopupMenu* popup = PopupMenuOf(links))
            popup->DoPaintBar(GetCanvas(), strip);
        else if (TCustomxbBarSubItem* sub = SubItemOf(links))
            sub->DoPaintBar(GetCanvas(), strip);
    }
}

void TxbBarSubMenuControl::PaintRow(TxbBarItemControl* control, win::HDC dc) {
    const TxbBarItemControlPainter* painter = GetPainter();
    TxbBarItemLinks* links = GetItemLinks();
    TxbBarItemLink* link = control->GetLink();
    const win::TRect r = GetItemRect(control);
    if (!painter || !links || !link || r.IsEmpty())
        return;
    // A rarely used row lies on the rarely used brush unless the painter draws that background itself; the
    // other rows on the painter's item brush, or the menu's.
    const bool rarely = control->GetRarelyUsed();
    // A rarely used row uses the lighter brush unless the painter draws that background itself;
    // other rows use the painter's item brush.
    win::HBRUSH brush = rarely && FRarelyUsedBrush && !painter->HandlesRarelyUsedBackground() ? FRarelyUsedBrush
                                                                                             : painter->GetMenuItemBrush();
    win::HPALETTE oldPalette = nullptr;
    // The palette brush needs its palette selected and realized in the DC to show its colour.
    if (brush == FRarelyUsedBrush && FRarelyUsedPalette) {
        oldPalette = win::SelectPalette(dc, FRarelyUsedPalette, false);
        win::RealizePalette(dc);
    }
    // FRowBrush and FRowRarelyUsed let DrawBackground and FillPaintBackground paint this row's
    // background; the finally block resets them even when a row's drawing throws.
    FRowBrush = brush;
    FRowRarelyUsed = rarely;
    GetBackgroundBrush();
    vcl::TryFinally(
        [&] {
            const TxbPaintMenu menu = MakePaintMenu();
            // How far the band of rarely used rows reaches left of a row: to the side strip.
            const int32_t indent = std::max(0, r.Left - menu.SideBarWidth);
            win::TRect separator = control->GetSeparatorRect();
            if (!separator.IsEmpty()) {
                painter->DrawMenuSeparator(menu, dc, rarely && control->GetRunStart(), indent,
                                           control->GetCaptionOffset(), r, separator);
                control->SetSeparatorRect(separator);
            }
            TxbRarelyUsedRow row;
            row.Rect = r;
            // Inside a run the band goes on beside a group separator as well.
            if (rarely && !control->GetRunStart() && !control->GetSeparatorRect().IsEmpty())
                row.Rect.Top = std::min(r.Top, control->GetSeparatorRect().Top);
            row.Indent = indent;
            // A row is first when it is the page's top row.
            row.First = link->GetShownIndex() == FTopIndex;
            row.Last = control->GetEndsRow();
            row.StartsRun = control->GetRunStart();
            row.RarelyUsed = rarely;
            row.SeparatorRect = control->GetSeparatorRect();
            painter->PaintRarelyUsedItemFrame(menu, dc, row);
            control->Draw(r, ptMenu);
        },
        [this] {
            FRowBrush = nullptr;
            FRowRarelyUsed = false;
            GetBackgroundBrush();
        });
    // The DC gets its previous palette back once the row is done.
    if (oldPalette)
        win::SelectPalette(dc, oldPalette, false);
}

void TxbBarSubMenuControl::RepaintItemControl(TxbBarItemControl* control) {
    // Rows are not drawn while this menu's animation runs or while its controls are being
    // destroyed.
    if (!control || !HandleAllocated() || !control->GetLink() || (GetAnimatedMenu() == this && FAnimate) ||
        IsDestroyingControls())
        return;
    {
        const TPaintRecordScope keep(this);
        // The paint record is kept for the row alone when the call comes from outside
        // PaintContent.
        PaintRow(control, GetCanvas()->GetHandle());
    }
    // Outside Paint the row went to the window's own DC: releasing it hands the pixels to the screen.
    if (!FInPaint)
        static_cast<vcl::TControlCanvas*>(GetCanvas())->FreeHandle();
    // In customizing mode the frame around the row is drawn again over the fresh row.
    DrawCustomizingFrame(control);
}

// ---- Scrolling ----------------------------------------------------------------------------------------------

bool TxbBarSubMenuControl::IsOnArrowRow(const win::TPoint& p) const {
    return win::Contains(GetUpArrowRect(), p) || win::Contains(GetDownArrowRect(), p);
}

// Up is written only when the result is true; the arrow rects are empty when that way cannot
// scroll.
bool TxbBarSubMenuControl::IsCursorOnArrow(bool& up) {
    if (!HandleAllocated())
        return false;
    win::TPoint p{};
    win::GetCursorPos(&p);
    win::ScreenToClient(GetHandle(), &p);
    if (win::Contains(GetUpArrowRect(), p)) {
        up = true;
        return true;
    }
    if (win::Contains(GetDownArrowRect(), p)) {
        up = false;
        return true;
    }
    return false;
}

void TxbBarSubMenuControl::ScrollTick() {
    bool up = false;
    // Each tick scrolls one row while the pointer stays on an arrow that can still move.
    if (IsCursorOnArrow(up) && (up ? CanScrollUp() : CanScrollDown())) {
        SetTopIndex(FTopIndex + (up ? -1 : 1));
        CalcLayout();
        return;
    }
    // Otherwise scrolling stops, and a mouse move is sent for the pointer's current place; the
    // cleared FLastMovePoint keeps MouseMove from dropping it as unchanged, so the row under the
    // pointer gets selected.
    win::KillTimer(GetHandle(), ScrollTimerId);
    FScrollTimer = false;
    FLastMovePoint = win::TPoint{-1, -1};
    win::TPoint p{};
    win::GetCursorPos(&p);
    win::ScreenToClient(GetHandle(), &p);
    win::SendMessage(GetHandle(), win::WM_MOUSEMOVE, 0, win::MAKELPARAM(p.X, p.Y));
}

void TxbBarSubMenuControl::TimerTick(uintptr_t id) {
    if (id == ScrollTimerId) {
        ScrollTick();
        return;
    }
    // Both full-menus timers are one-shot: they are stopped first.
    if (id == FullMenusSelectionTimerId || id == FullMenusExpandTimerId) {
        StopFullMenusTimer();
        // The expand timer expands the menu. The selection timer only makes the arrow hot, and
        // only when no child menu is open; SetMarkState then starts the 1-second expand timer.
        if (id == FullMenusExpandTimerId)
            SetMarkState(2);
        else if (!GetChildMenu())
            SetMarkState(1);
    }
}

// ---- Tear-off -----------------------------------------------------------------------------------------------

void TxbBarSubMenuControl::SetDetachHot(bool value) {
    // The hot state does not change while customizing or while any window holds the capture, as
    // during the drag itself.
    if (IsCustomizing() || win::GetCapture() || value == FDetachHot)
        return;
    FDetachHot = value;
    // The strip lies in the non-client frame, so the frame must be redrawn too.
    if (HandleAllocated())
        win::RedrawWindow(GetHandle(), nullptr, nullptr, win::RDW_FRAME | win::RDW_INVALIDATE);
    if (TxbBarManager* manager = GetBarManager()) {
        if (value)
            manager->UpdateHint(true, lookandfeel::GetLocalizedString(sxbDetachHint));
        else if (!GetSelectedControl())
            manager->UpdateHint(false);
    }
}

// The menu's detach strip in screen coordinates, grown by the return zone.
win::TRect TxbBarSubMenuControl::DetachReturnRect() {
    const win::TRect strip = GetDetachRect();
    win::TPoint origin{0, 0};
    win::ClientToScreen(GetHandle(), &origin);
    // GetDetachRect is relative to the client origin; adding the origin gives screen coordinates,
    // then 15 pixels are added on every side.
    return win::TRect{strip.Left + origin.X - DetachReturnZone, strip.Top + origin.Y - DetachReturnZone,
                      strip.Right + origin.X + DetachReturnZone, strip.Bottom + origin.Y + DetachReturnZone};
}

namespace {

// The bar being detached follows the pointer at cursor: it floats there once the pointer leaves the zone
// (left becomes true, the menu closes) and moves with it; true when the pointer came back into the zone, and
// the bar hid again.
bool FollowDetachedBar(TxbBar* bar, TxbBarSubItemControl* opener, const win::TRect& zone, int32_t captionHeight,
                       const win::TPoint& cursor, bool& left) {
    const bool inside = win::Contains(zone, cursor);
    // On first leaving the zone the menu closes. A docked bar is hidden and made floating, then
    // placed at the cursor and shown.
    if (!left && !inside) {
        left = true;
        opener->CloseUp(true);
        if (bar->GetDockingStyle() != dsNone) {
            bar->SetVisible(false);
            bar->SetDockingStyle(dsNone);
        }
        if (!bar->GetVisible()) {
            // The floating bar is placed 100 pixels left of the cursor and half a caption above
            // it, so the pointer lands on its caption.
            bar->SetFloatLeft(cursor.X - 100);
            bar->SetFloatTop(cursor.Y - captionHeight / 2);
            bar->SetVisible(true);
        }
    } else if (left && inside) {
        // Coming back hides the bar again; the caller reopens the menu.
        bar->SetVisible(false);
        left = false;
        return true;
    } else if (left) {
        // While outside, the bar's window follows the pointer, centred horizontally on it.
        if (TxbBarControl* window = bar->GetControl())
            window->SetBounds(cursor.X - window->GetWidth() / 2, cursor.Y - captionHeight / 2,
                              window->GetWidth(), window->GetHeight());
    }
    return false;
}

} // namespace

// Tears the menu off into its detaching bar and runs a modal drag loop until the button is
// released, Escape is pressed or the capture is lost.
void TxbBarSubMenuControl::DetachMenu() {
    const vcl::TAliveWatch me = AliveWatch();
    TCustomxbBarSubItem* sub = SubItemOf(GetItemLinks());
    TxbBar* bar = sub ? sub->GetDetachingBarObject() : nullptr;
    TxbBarManager* manager = GetBarManager();
    TxbBarSubItemControl* opener = FSubItemControl;
    TCustomxbBarControl* parent = GetLiveParentBarControl();
    // A tear-off needs the sub item, its bar, the manager, the opening control and a live parent
    // window.
    if (!sub || !bar || !manager || !opener || !parent || !parent->HandleAllocated())
        return;
    // A menu opened from the very bar it would become is not torn off.
    if (bar->GetControl() && bar->GetControl() == GetRootBarControl())
        return;
    lookandfeel::TlkObjectLinkScope subAlive(sub);
    lookandfeel::TlkObjectLinkScope openerAlive(opener);
    // The detaching handler may free the sub item or this menu.
    sub->DoDetaching();
    if (!subAlive.Alive() || !me.Alive())
        return;
    // The zone is taken before the loop, because this menu closes once the pointer leaves it.
    const win::TRect zone = DetachReturnRect();
    // The capture goes to the parent window, which outlives this menu's closing during the drag.
    const win::HWND captureWindow = parent->GetHandle();
    // The manager is flagged as detaching for the length of the loop; the flag is cleared after
    // it.
    manager->SetDetaching(true);
    win::SetCapture(captureWindow);
    bool dropped = false, left = false;
    win::TPoint last{-1, -1};
    // Without a painter the floating caption is taken as 16 pixels high.
    const int32_t captionHeight = GetPainter() ? GetPainter()->GetFloatingCaptionHeight() : 16;
    auto reopen = [&] {
        if (openerAlive.Alive())
            opener->DropDown(true);
    };
    // Losing the capture to any other window ends the drag.
    while (win::GetCapture() == captureWindow) {
        win::MSG msg{};
        if (!GetModalLoopMessage(msg))
            break;
        if (msg.message >= win::WM_KEYFIRST && msg.message <= win::WM_KEYLAST) {
            // Escape hides a bar that already floats and reopens the menu.
            if (msg.message == win::WM_KEYDOWN && msg.wParam == win::VK_ESCAPE) {
                if (left)
                    bar->SetVisible(false);
                left = false;
                reopen();
                break;
            }
            // Other keys are swallowed during the drag.
            continue;
        }
        if (msg.message == win::WM_MOUSEMOVE) {
            win::TPoint cursor{};
            win::GetCursorPos(&cursor);
            // Repeated mouse moves at the same screen point are ignored.
            if (cursor.X == last.X && cursor.Y == last.Y)
                continue;
            last = cursor;
            if (FollowDetachedBar(bar, opener, zone, captionHeight, cursor, left)) {
                reopen();
                break;
            }
            continue;
        }
        // Releasing the button drops the bar where it is.
        if (msg.message == win::WM_LBUTTONUP) {
            dropped = true;
            break;
        }
        // Other messages, such as paints, are dispatched normally.
        win::TranslateMessage(&msg);
        win::DispatchMessage(&msg);
    }
    if (win::GetCapture() == captureWindow)
        win::ReleaseCapture();
    // A bar dropped outside the zone stays floating, and the whole menu chain closes. Deactivation
    // repeats until no bar is active, or until one stays active after its DeactivateAll.
    if (dropped && left) {
        for (TCustomxbBarControl* head = GetActiveBarControl(); head; head = GetActiveBarControl()) {
            head->DeactivateAll();
            if (GetActiveBarControl() == head)
                break;
        }
    } else if (left) {
        // A drag that ended any other way while floating hides the bar again.
        bar->SetVisible(false);
    }
    manager->SetDetaching(false);
}

// ---- Messages -----------------------------------------------------------------------------------------------

bool TxbBarSubMenuControl::HandleNavigationKey(uint16_t& key) {
    // Left and Right are the menu's own keys.
    if (key == win::VK_LEFT || key == win::VK_RIGHT)
        return false;
    return TCustomxbBarControl::HandleNavigationKey(key);
}

// Handles keys in the menu: the expand keys first, then the base navigation, then the keys that
// leave the menu.
void TxbBarSubMenuControl::MenuKeyDown(vcl::TMessage& message) {
    const vcl::TAliveWatch me = AliveWatch();
    WaitForAnimation(this);
    uint16_t key = uint16_t(message.WParam);
    const bool ctrl = KeyIsDown(win::VK_CONTROL), shift = KeyIsDown(win::VK_SHIFT), alt = KeyIsDown(win::VK_MENU);
    // Ctrl+Down expands at once. Tab or Down on the last shown row, with no modifier held, expands
    // and then sends the same key again, so the selection moves on into the newly shown rows.
    if ((key == win::VK_TAB || key == win::VK_DOWN) && HasMark()) {
        if (key == win::VK_DOWN && ctrl) {
            SetMarkState(2);
            return;
        }
        TxbBarItemLinks* links = GetItemLinks();
        TxbBarItemControl* selected = GetSelectedControl();
        if (!ctrl && !shift && !alt && selected && links && links->GetShownItemCount() > 0 &&
            selected->GetLink() == links->GetShownItem(links->GetShownItemCount() - 1)) {
            SetMarkState(2);
            if (me.Alive() && HandleAllocated())
                win::SendMessage(GetHandle(), win::WM_KEYDOWN, key, 1);
            return;
        }
    }
    // The base handling moves the selection and may set the message's key to 0 when it has
    // consumed it.
    TCustomxbBarControl::WndProc(message);
    if (!me.Alive() || !GetActiveBarControl())
        return;
    // The key is read again because the base may have changed it.
    key = uint16_t(message.WParam);
    // The selected control gets the key first, so Right on a sub item entry opens its menu.
    if (key == 0 || PassKeyToSelected(key))
        return;
    TCustomxbBarControl* parent = GetLiveParentBarControl();
    switch (key) {
    case win::VK_RETURN:
        if (TxbBarItemControl* selected = GetSelectedControl())
            selected->Activate(false);
        break;
    case win::VK_ESCAPE:
        // Escape closes this menu through the parent's selected entry, and a toolbar parent leaves
        // its keyboard-opened state; a root menu frees itself.
        if (parent && parent->GetSelectedControl()) {
            if (auto* toolbar = dynamic_cast<TxbBarControl*>(parent))
                toolbar->SetKeyboardOpened(false);
            parent->GetSelectedControl()->CloseUp(true);
        } else {
            FreeMenu();
        }
        break;
    case win::VK_LEFT: {
        // In a cascade, Left closes this menu and returns to the parent menu.
        if (parent && parent->IsMenu()) {
            if (parent->GetSelectedControl())
                parent->GetSelectedControl()->CloseUp(true);
            break;
        }
        // The opener's window is used only while it still lives.
        TCustomxbBarControl* ownerWindow =
            FOwnerControl && FOwnerControl->GetWindowWatch().Alive() ? FOwnerControl->GetWindow() : nullptr;
        if ((parent && parent->IsToolbar()) || (ownerWindow && ownerWindow->IsToolbar())) {
            auto* root = dynamic_cast<TxbBarControl*>(GetRootBarControl());
            if (root && root->HandleAllocated()) {
                // Under a toolbar, a vertical root closes the menu with Escape, while a horizontal
                // root gets Left and moves to its previous entry.
                if (root->IsVertical())
                    win::SendMessage(GetHandle(), win::WM_KEYDOWN, win::VK_ESCAPE, 0);
                else
                    win::SendMessage(root->GetHandle(), win::WM_KEYDOWN, win::VK_LEFT, 0);
            }
        }
        break;
    }
    case win::VK_RIGHT: {
        // Right goes to the root toolbar, which moves on to its next entry.
        auto* root = dynamic_cast<TxbBarControl*>(GetRootBarControl());
        if (root && root->HandleAllocated())
            win::SendMessage(root->GetHandle(), win::WM_KEYDOWN, win::VK_RIGHT, 0);
        break;
    }
    default: break;
    }
}

void TxbBarSubMenuControl::MouseMove(vcl::TMessage& message) {
    const vcl::TAliveWatch me = AliveWatch();
    win::TPoint cursor{};
    win::GetCursorPos(&cursor);
    // Moves to the same screen point are ignored, except while this menu animates.
    if (cursor.X == FLastMovePoint.X && cursor.Y == FLastMovePoint.Y && GetAnimatedMenu() != this)
        return;
    FLastMovePoint = cursor;
    // The animation is finished before hit tests use the window.
    WaitForAnimation(this);
    if (!me.Alive() || !HandleAllocated())
        return;
    const win::TPoint p{win::GET_X_LPARAM(message.LParam), win::GET_Y_LPARAM(message.LParam)};
    // The opening item stays selected while the cursor is over its menu.
    if (FSubItemControl && GetLiveParentBarControl() &&
        GetParentBarControl()->GetSelectedControl() != FSubItemControl &&
        GetParentBarControl()->OwnsItemControl(FSubItemControl))
        GetParentBarControl()->SelectItemControlByMouse(FSubItemControl);
    if (!me.Alive())
        return;
    // The tear-off strip turns hot while the pointer is on it.
    SetDetachHot(win::Contains(GetDetachRect(), p));
    // On the arrow, the state is at least 1, so a pending 2 is kept; off the arrow it returns to
    // 0.
    if (HasMark())
        SetMarkState(win::Contains(GetExpandArrowRect(), p) ? std::max(GetMarkState(), 1) : 0);
    if (!me.Alive() || !HandleAllocated())
        return;
    bool up = false;
    // On an arrow row, the selection is cleared and the scroll timer starts once; ScrollTick stops
    // it.
    if (IsCursorOnArrow(up)) {
        if (!FScrollTimer) {
            SelectItemControlByMouse(nullptr);
            FScrollTimer = win::SetTimer(GetHandle(), ScrollTimerId, ScrollInterval, nullptr) != 0;
        }
        return;
    }
}

void TxbBarSubMenuControl::LeftButtonDown(vcl::TMessage& message) {
    const vcl::TAliveWatch me = AliveWatch();
    // Clicks are ignored while the arrows scroll.
    if (FScrollTimer)
        return;
    WaitForAnimation(this);
    if (!me.Alive() || !HandleAllocated())
        return;
    const win::TPoint p{win::GET_X_LPARAM(message.LParam), win::GET_Y_LPARAM(message.LParam)};
    // A press on the hot strip starts the tear-off loop.
    if (FDetachHot && win::Contains(GetDetachRect(), p)) {
        DetachMenu();
        return;
    }
    if (HasMark() && win::Contains(GetExpandArrowRect(), p)) {
        // Clicking a hot arrow expands; clicking a plain arrow clears the selection and makes it
        // hot.
        if (GetMarkState() == 1) {
            SetMarkState(2);
        } else {
            SelectItemControl(nullptr);
            if (me.Alive())
                SetMarkState(1);
        }
        return;
    }
}

// A 1-pixel border, and the tear-off strip at the top of a detachable menu.
void TxbBarSubMenuControl::WMNCCalcSize(vcl::TMessage& message) {
    // With wParam set, lParam holds NCCALCSIZE_PARAMS and the first rect is the new window rect;
    // otherwise lParam is the rect itself.
    win::TRect* r = message.WParam ? &reinterpret_cast<win::NCCALCSIZE_PARAMS*>(message.LParam)->rgrc[0]
                                   : reinterpret_cast<win::TRect*>(message.LParam);
    if (r) {
        r->Left += 1;
        // A 200-by-300 window with a 10-pixel strip gets a 198-by-288 client area.
        r->Top += 1 + GetDetachBarHeight();
        r->Right -= 1;
        r->Bottom -= 1;
    }
    message.Result = 0;
}

// The arrow rows scroll; the entries under them are neither selected nor pressed.
void TxbBarSubMenuControl::WMMouseMove(vcl::TMessage& message) {
    const vcl::TAliveWatch me = AliveWatch();
    // Moves over the arrow rows skip the base handling, so the rows under them are not selected.
    if (IsOnArrowRow(PointOf(message.LParam))) {
        MouseMove(message);
        return;
    }
    // Leaving the arrows stops scrolling.
    if (FScrollTimer) {
        win::KillTimer(GetHandle(), ScrollTimerId);
        FScrollTimer = false;
    }
    // Mouse moves off the arrows get the base handling first, then the menu's own handling.
    TCustomxbBarControl::WndProc(message);
    if (me.Alive())
        MouseMove(message);
}

void TxbBarSubMenuControl::WndProc(vcl::TMessage& message) {
    const vcl::TAliveWatch me = AliveWatch();
    switch (message.Msg) {
    case win::WM_NCCALCSIZE: WMNCCalcSize(message); return;
    case win::WM_NCPAINT: {
        // The painter's border over the window rectangle, with the tear-off strip of a detachable menu.
        if (const TxbBarItemControlPainter* painter = GetPainter()) {
            // The border is drawn in window coordinates on the window DC, which is released right
            // after.
            win::HDC dc = win::GetWindowDC(GetHandle());
            win::TRect r{};
            win::GetWindowRect(GetHandle(), &r);
            painter->DrawMenuBorder(MakePaintMenu(), dc, win::TRect{0, 0, r.Width(), r.Height()});
            win::ReleaseDC(GetHandle(), dc);
        }
        message.Result = 0;
        return;
    }
    case win::WM_NCHITTEST: {
        // The border and the tear-off strip belong to the menu: the strip takes the mouse like the rows do.
        win::TRect r{};
        win::GetWindowRect(GetHandle(), &r);
        // Any point in the window counts as client, so clicks on the border and on the strip
        // arrive as client messages, with the strip's negative client coordinates.
        if (win::Contains(r, PointOf(message.LParam))) {
            message.Result = win::HTCLIENT;
            return;
        }
        break;
    }
    case win::WM_GETDLGCODE: message.Result = 7; return;
    case win::WM_KEYDOWN: MenuKeyDown(message); return;
    case win::WM_TIMER: TimerTick(uintptr_t(message.WParam)); return;
    case win::WM_MOUSEMOVE: WMMouseMove(message); return;
    // A release over an arrow row is swallowed, so it presses nothing.
    case win::WM_LBUTTONUP:
        if (IsOnArrowRow(PointOf(message.LParam)))
            return;
        break;
    case win::WM_LBUTTONDOWN:
    case win::WM_LBUTTONDBLCLK:
        // A press over an arrow row only finishes the animation.
        if (IsOnArrowRow(PointOf(message.LParam))) {
            WaitForAnimation(this);
            return;
        }
        TCustomxbBarControl::WndProc(message);
        if (me.Alive())
            LeftButtonDown(message);
        return;
    case win::WM_RBUTTONDOWN:
    case win::WM_RBUTTONUP: {
        // In popup chains the right button acts as the left one.
        TCustomxbBarControl::WndProc(message);
        // In a popup chain the right button is sent again as the left one.
        if (me.Alive() && HandleAllocated() && IsInMenuChain())
            win::SendMessage(GetHandle(), message.Msg == win::WM_RBUTTONDOWN ? win::WM_LBUTTONDOWN : win::WM_LBUTTONUP,
                             message.WParam, message.LParam);
        return;
    }
    // Leaving the window clears the strip's hot state before the base handling.
    case win::WM_MOUSELEAVE:
        SetDetachHot(false);
        break;
    default: break;
    }
    TCustomxbBarControl::WndProc(message);
}

// ---- TxbBarSubItemControl -----------------------------------------------------------------------------------

namespace {
// One pending control and one timer serve the whole process: a new hover replaces the previous
// one.
TxbBarSubItemControl* GPendingControl = nullptr;
uintptr_t GHoverTimer = 0;
// Whether the pending control's delayed step opens (true) or closes its menu.
bool GPendingOpens = false;

// The timer has no window, so it is killed by its id alone.
void KillHoverTimer() {
    if (GHoverTimer)
        win::KillTimer(nullptr, GHoverTimer);
    GHoverTimer = 0;
}

// The timer fires once: it is killed first and the pending control is taken, so the step may start
// a new hover timer.
void HoverTimerProc(win::HWND, win::UINT, uintptr_t, win::DWORD) {
    KillHoverTimer();
    TxbBarSubItemControl* control = std::exchange(GPendingControl, nullptr);
    if (!control)
        return;
    try {
        if (GPendingOpens)
            control->DropDown(true);
        else
            control->CloseUp(true);
    } catch (...) {
        // A failing menu of a hovered entry must not break the message loop: it is reported as a handler's
        // failure is. The entry may be gone by now, so it is not named as the sender.
        vcl::TApplication::HandleCurrentException(nullptr);
    }
}

// Any earlier pending step is dropped; the delay is SubItemHoverDelay.
void StartHoverTimer(TxbBarSubItemControl* control, bool opens) {
    KillHoverTimer();
    GPendingControl = control;
    GPendingOpens = opens;
    GHoverTimer = win::SetTimer(nullptr, 0, SubItemHoverDelay, HoverTimerProc);
}

// Only this control's own pending step is cancelled; another control's step is kept.
void CancelHoverTimerOf(TxbBarSubItemControl* control) {
    if (GPendingControl == control) {
        KillHoverTimer();
        GPendingControl = nullptr;
    }
}
} // namespace

// Gives the control waiting on the hover timer, null when none.
TxbBarSubItemControl* GetPendingSubItemControl() { return GPendingControl; }

TxbBarSubItemControl::TxbBarSubItemControl(TxbBarItemLink* link) : TxbBarItemControl(link) {}

TxbBarSubItemControl::~TxbBarSubItemControl() {
    // Cancelling the timer keeps the callback from using this freed control.
    CancelHoverTimerOf(this);
    TCustomxbBarSubItem* sub = GetSubItem();
    if (TxbBarSubMenuControl* menu = GetSubMenuControl(); menu && menu->GetSubItemControl() == this) {
        menu->SetSubItemControl(nullptr);
        menu->SetOwnerControl(nullptr);
        // The menu this control opened is unlinked from it, and freed unless its sub item is being
        // destroyed.
        if (!(sub && sub->IsDestroying()))
            menu->FreeMenu();
    }
    // The base CloseUp is called directly, so this class's delayed close does not start for a
    // dying control.
    TxbBarItemControl::CloseUp(true);
}

TCustomxbBarSubItem* TxbBarSubItemControl::GetSubItem() const { return dynamic_cast<TCustomxbBarSubItem*>(GetItem()); }

// The menu is found through the item's links, so all controls of one sub item share one menu
// window.
TxbBarSubMenuControl* TxbBarSubItemControl::GetSubMenuControl() {
    TCustomxbBarSubItem* sub = GetSubItem();
    return sub && sub->GetItemLinks() ? dynamic_cast<TxbBarSubMenuControl*>(sub->GetItemLinks()->GetMenuWindow())
                                      : nullptr;
}

// An existing menu is reused. A new one is registered as the links' menu window, so the item's
// other controls find it.
TxbBarSubMenuControl* TxbBarSubItemControl::CreateSubMenuWindow() {
    TCustomxbBarSubItem* sub = GetSubItem();
    TxbBarManager* manager = GetBarManager();
    if (!sub || !sub->GetItemLinks() || !manager)
        return nullptr;
    if (TxbBarSubMenuControl* existing = GetSubMenuControl())
        return existing;
    auto* menu = new TxbBarSubMenuControl(manager);
    menu->SetItemLinks(sub->GetItemLinks());
    sub->GetItemLinks()->SetMenuWindow(menu);
    return menu;
}

int32_t TxbBarSubItemControl::CalcHeight() {
    const TxbBarItemControlPainter* painter = GetPainter();
    // Without a live window or a painter the size is 0.
    return WindowAlive() && painter
               ? painter->CalcSubItemHeight(MakePaintItem(painter, {}, ptToolbar, GetDC()))
               : 0;
}

int32_t TxbBarSubItemControl::CalcWidth() {
    const TxbBarItemControlPainter* painter = GetPainter();
    return WindowAlive() && painter
               ? painter->CalcSubItemWidth(MakePaintItem(painter, {}, ptToolbar, GetDC()))
               : 0;
}

namespace {
// The control's window is a vertical toolbar whose bar turns its text: its entries lie across it.
bool InRotatedToolbar(const TxbBarItemControl* control) {
    // In a rotated vertical toolbar, height and width swap.
    auto* toolbar = control->GetWindowWatch().Alive() ? dynamic_cast<TxbBarControl*>(control->GetWindow()) : nullptr;
    return toolbar && toolbar->IsVertical() && toolbar->GetBar() && toolbar->GetBar()->GetRotateWhenVertical();
}
} // namespace

int32_t TxbBarSubItemControl::GetHeight() { return InRotatedToolbar(this) ? CalcWidth() : CalcHeight(); }

int32_t TxbBarSubItemControl::GetWidth() { return InRotatedToolbar(this) ? CalcHeight() : CalcWidth(); }

// At design time a double click is not taken.
bool TxbBarSubItemControl::WantsDblClick() {
    TxbBarManager* manager = GetBarManager();
    if (manager && manager->GetDesigning())
        return false;
    return TxbBarItemControl::WantsDblClick();
}

// Right opens the menu only when the entry lies in a menu.
bool TxbBarSubItemControl::HandlesKey(uint16_t key) {
    return key == win::VK_RIGHT && WindowAlive() && GetWindow()->IsMenu();
}

void TxbBarSubItemControl::KeyDown(uint16_t& key) {
    if (key == win::VK_RIGHT)
        Activate(false);
}

void TxbBarSubItemControl::Enter(bool byMouse) {
    TxbBarManager* manager = GetBarManager();
    // If its menu is already open, entering it again closes it while customizing or in the
    // standard style, and otherwise leaves it open.
    if (GetSubMenuControl() && GetDroppedDown()) {
        if ((manager && manager->IsCustomizing()) || (manager && manager->GetEffectiveStyle() == bmsStandard))
            CloseUp(true);
        return;
    }
    // A key that activates the entry of an active toolbar (Enter, Up, Down) puts the bar into its
    // keyboard-opened state, in which its sub items open their menus.
    if (!byMouse && GetEnabled())
        if (auto* toolbar = WindowAlive() ? dynamic_cast<TxbBarControl*>(GetWindow()) : nullptr;
            toolbar && toolbar->GetActive() && !(manager && manager->IsCustomizing()))
            toolbar->SetKeyboardOpened(true);
    // Opening may free this control, so the watch is checked before the first row is selected.
    lookandfeel::TlkObjectLinkScope self(this);
    DropDown(true);
    // By keyboard, the menu opens with its first selectable row selected.
    if (!byMouse && self.Alive())
        if (TxbBarSubMenuControl* menu = GetSubMenuControl(); menu && menu->GetItemLinks())
            if (TxbBarItemLink* first = menu->GetItemLinks()->GetFirstSelectableLink(); first && first->GetControl())
                menu->SelectItemControl(first->GetControl());
}

// A menu opened by the mouse opens after the hover time: the entry pending before closes (unless its menu
// is this window's parent) and this one waits for its timer.
void TxbBarSubItemControl::OpenAfterHover(TCustomxbBarControl* window, const vcl::TAliveWatch& windowAlive) {
    if (TxbBarSubItemControl* pending = GPendingControl) {
        KillHoverTimer();
        GPendingControl = nullptr;
        // The pending entry is taken off the timer in any case, so afterwards only this control
        // waits.
        if (pending != this && pending->GetWindow() != window->GetParentBarControl()) {
            try {
                pending->CloseUp(true);
            } catch (...) {
                // The other entry's failure is not this one's: reported, and this close goes on.
                vcl::TApplication::HandleCurrentException(nullptr);
            }
        }
    }
    // The timer starts only if the window still lives and still owns this control.
    if (windowAlive.Alive() && window->OwnsItemControl(this))
        StartHoverTimer(this, true);
}

// Where the sub menu opens on the screen, beside the entry in a menu or a vertical toolbar and below it
// otherwise; the menu learns the side of the entry it must not cover.
win::TPoint TxbBarSubItemControl::SubMenuPosition(TxbBarSubMenuControl* menu, TCustomxbBarControl* window,
                                                  const TxbBarItemControlPainter* painter) {
    const win::TRect r = window->GetItemRect(this);
    win::TPoint point{};
    auto* toolbar = dynamic_cast<TxbBarControl*>(window);
    if (window->IsMenu()) {
        // In a menu the sub menu opens at the entry's right edge, raised by the painter's border
        // indent so its first row lines up with the entry. The owner width lets CalcPosition flip
        // it left.
        point = win::TPoint{r.Right, r.Top - (painter ? painter->GetMenuBorderIndent() : 0)};
        menu->SetOwnerSize(r.Width(), 0);
    } else if (toolbar && toolbar->IsVertical()) {
        point = win::TPoint{r.Right, r.Top};
        menu->SetOwnerSize(r.Width(), 0);
    } else {
        // Under a horizontal toolbar entry it opens at the entry's bottom-left, and the owner
        // height lets CalcPosition flip it above.
        point = win::TPoint{r.Left, r.Bottom};
        menu->SetOwnerSize(0, r.Height());
    }
    win::ClientToScreen(window->GetHandle(), &point);
    return point;
}

// Opens this entry's menu, at once or after the hover delay, running the sub item's popup and
// click chain first.
void TxbBarSubItemControl::DropDown(bool byKey) {
    if (!CanOpen())
        return;
    TCustomxbBarSubItem* sub = GetSubItem();
    TCustomxbBarControl* window = GetWindow();
    const vcl::TAliveWatch windowAlive = GetWindowWatch();
    TxbBarManager* manager = GetBarManager();
    if (!sub || !windowAlive.Alive() || !manager)
        return;
    // An open menu of another control of the same item closes first. This control's own pending
    // close is cancelled, and a menu this control already shows stays as it is.
    if (TxbBarSubMenuControl* open = GetSubMenuControl()) {
        TxbBarSubItemControl* other = open->GetSubItemControl();
        if (!other || other == this) {
            if (GPendingControl == this && !GPendingOpens)
                CancelHoverTimerOf(this);
            if (other == this)
                return;
        } else {
            other->CloseUp(true);
        }
    }
    // The base drop-down runs before the enabled check, so a disabled entry still takes the base
    // state.
    TxbBarItemControl::DropDown(byKey);
    if (!GetEnabled() && !manager->GetDesigning())
        return;
    const bool customizing = manager->IsCustomizing();
    // In a toolbar the menu opens only while customizing or in the keyboard-opened state;
    // otherwise the base drop-down is undone at once.
    if (window->IsToolbar()) {
        auto* toolbar = dynamic_cast<TxbBarControl*>(window);
        if (!customizing && !(toolbar && toolbar->GetKeyboardOpened())) {
            TxbBarItemControl::CloseUp(byKey);
            return;
        }
        // A toolbar that opens menus does so at once, without the hover delay.
        byKey = true;
    }
    // A mouse drop-down in a menu waits for the hover timer.
    if (!byKey && !customizing) {
        OpenAfterHover(window, windowAlive);
        return;
    }
    // An immediate open makes this control's own pending step void.
    if (GPendingControl == this)
        CancelHoverTimerOf(this);

    // Opening runs the sub item's click chain; its handlers may rebuild this window or free this control.
    lookandfeel::TlkObjectLinkScope self(this);
    lookandfeel::TlkObjectLinkScope subAlive(sub);
    sub->DoPopup();
    if (!self.Alive() || !subAlive.Alive() || !windowAlive.Alive())
        return;
    // The click runs after the popup event and before the window exists.
    sub->ExecuteClick();
    if (!self.Alive() || !subAlive.Alive() || !windowAlive.Alive() || !window->OwnsItemControl(this) ||
        !window->HandleAllocated())
        return;
    TxbBarSubMenuControl* menu = CreateSubMenuWindow();
    if (!menu)
        return;
    // Flat selection styles get the entry's screen rect for drawing the join.
    if (UsesFlatSelection())
        menu->SetOwnerRect(window->GetItemScreenRect(this));
    const TxbBarItemControlPainter* painter = GetPainter();
    const win::TPoint point = SubMenuPosition(menu, window, painter);
    menu->SetSubItemControl(this);
    menu->SetOwnerControl(this);
    // The opener and owner are set before the position, and the position before the window is
    // created in ShowSubMenu.
    menu->SetRequestedPosition(point.X, point.Y);
    // The child and parent links let DestroyWnd, MouseMove and the keys walk the chain.
    window->SetChildMenu(menu);
    menu->SetParentBarControl(window);
    if (!window->IsMenu())
        Repaint();
    // Only a mouse-opened menu animates; the flag is used once and reset.
    menu->SetAnimate(FOpenedByMouse);
    FOpenedByMouse = false;
    ShowSubMenu(menu);
    // Painters that hot-track the drop-down part repaint the entry after the menu shows.
    if (self.Alive() && painter && painter->HotTracksDropDownPart())
        Repaint();
}

void TxbBarSubItemControl::CloseUp(bool byKey) {
    if (!CanOpen())
        return;
    TCustomxbBarControl* window = GetWindow();
    TxbBarManager* manager = GetBarManager();
    const vcl::TAliveWatch windowAlive = GetWindowWatch();
    // In a menu, a close by the mouse waits for the hover timer, unless another step is pending or
    // the manager is customizing.
    if (windowAlive.Alive() && window->IsMenu() && !byKey && !GPendingControl && !(manager && manager->IsCustomizing())) {
        StartHoverTimer(this, false);
        return;
    }
    TxbBarSubMenuControl* menu = GetSubMenuControl();
    // This control gives up a menu it opened. A menu open from another link of the item is left
    // alone and not freed here.
    if (menu && menu->GetSubItemControl() == this) {
        menu->SetSubItemControl(nullptr);
        menu->SetOwnerControl(nullptr);
    } else if (menu && menu->GetSubItemControl()) {
        // The menu is open from another link of the item.
        menu = nullptr;
    }
    // The base close-up and the timer cancel happen before the menu is freed, since freeing may
    // free this control.
    TxbBarItemControl::CloseUp(byKey);
    CancelHoverTimerOf(this);
    TCustomxbBarSubItem* sub = GetSubItem();
    lookandfeel::TlkObjectLinkScope self(this);
    if (menu)
        menu->FreeMenu();
    // Freeing the menu can free this control, so nothing touches it once the watch reports it
    // gone.
    if (!self.Alive())
        return;
    if (windowAlive.Alive() && !window->IsMenu())
        Repaint();
    // The item's close-up is raised only when this control freed the menu.
    if (menu && sub)
        sub->DoCloseUp();
}

void TxbBarSubItemControl::Draw(const win::TRect& rect, TxbPaintType paintType) {
    TCustomxbBarControl* window = GetWindow();
    if (rect.IsEmpty() || !WindowAlive() || !window->HandleAllocated())
        return;
    if (const TxbBarItemControlPainter* painter = GetPainter()) {
        const win::HDC dc = window->GetCanvas()->GetHandle();
        // Dropped-down counts only when the menu really exists.
        const TxbItemDrawStates states = GetEnabled() ? TxbItemDrawStates{idsEnabled} : TxbItemDrawStates{};
        painter->DrawSubItem(MakePaintItem(painter, states, paintType, dc), dc,
                             GetDroppedDown() && GetSubMenuControl(), IsHighlighted(), rect);
    }
}

} // namespace bars
