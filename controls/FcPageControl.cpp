// The page control and its pages: membership and order, the tabs rebuilt from the pages, switching pages
// with OnChanging and OnChange, Ctrl+Tab, closing and moving the active page, page colours, and windows
// given back while pages are hidden.
#include "controls/FcPageControl.h"

#include "platform/vcl/Exceptions.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Scope.h"
#include "platform/vcl/SysUtils.h"
#include "platform/win/user/Keys.h"
#include "platform/win/user/Messages.h"
#include "platform/win/user/User.h"
#include "platform/win/user/WindowStyles.h"

#include <algorithm>

namespace controls {

// ---- Pages ---------------------------------------------------------------------------------------------

TFcTabSheet::TFcTabSheet(vcl::TComponent* owner) : vcl::TCustomControl(owner) {
    // A page starts hidden: ChangeActivePage shows it with ShowPage(true) only when it becomes the
    // active page, and SetVisible refuses any change from outside.
    FVisible = false;
    FControlStyle.Include(vcl::csAcceptsControls).Include(vcl::csOpaque).Include(vcl::csNoDesignVisible);
    SetAlign(vcl::alClient);
}

TFcTabSheet::~TFcTabSheet() {
    // Leaving the list here means FPages never holds a freed page, and RemovePage also drops it as
    // active or default page; the page control's destructor clears FPageControl first, so this is
    // skipped during that teardown.
    if (FPageControl)
        FPageControl->RemovePage(this);
}

void TFcTabSheet::CreateParams(vcl::TCreateParams& params) {
    vcl::TCustomControl::CreateParams(params);
    // Without the horizontal and vertical redraw class styles, a resize does not invalidate the
    // whole page window.
    params.WindowClassStyle &= ~(win::CS_HREDRAW | win::CS_VREDRAW);
}

void TFcTabSheet::SetPageControl(TFcPageControl* value) {
    // The old control lets go first, so it can move its active page away; then the page is
    // reparented and appended at the end of the new control's pages. A null value only detaches
    // and unparents it.
    if (FPageControl == value)
        return;
    if (FPageControl)
        FPageControl->RemovePage(this);
    SetParent(value);
    if (value)
        value->InsertPage(this);
}

void TFcTabSheet::SetParentComponent(vcl::TComponent* value) {
    // A page read from a layout joins the page control it sits in.
    if (auto* pc = dynamic_cast<TFcPageControl*>(value))
        SetPageControl(pc);
    else
        vcl::TCustomControl::SetParentComponent(value);
}

int32_t TFcTabSheet::GetPageIndex() const {
    if (!FPageControl)
        return -1;
    const auto& pages = FPageControl->FPages;
    // Linear search of the owner's list: the third page gives 2.
    return int32_t(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

void TFcTabSheet::SetPageIndex(int32_t value) {
    if (!FPageControl)
        return;
    const int32_t last = FPageControl->GetPageCount() - 1;
    // The valid range is 0 to count-1: with three pages, 3 throws and the message names 2 as the
    // limit.
    if (value < 0 || value > last)
        throw vcl::EListError(
            vcl::Format("%d is an invalid PageIndex value. PageIndex must be between 0 and %d", value, last));
    FPageControl->MovePage(this, value);
}

int32_t TFcTabSheet::GetTabIndex() const {
    // Only pages with a visible tab are counted. With A (tab shown), B (tab hidden) and C (tab
    // shown), C gets tab index 1, and B gets -1 because its tab is hidden.
    if (!FTabVisible || !FPageControl)
        return -1;
    int32_t n = 0;
    for (TFcTabSheet* p : FPageControl->FPages) {
        if (p == this)
            return n;
        if (p->FTabVisible)
            ++n;
    }
    return -1;
}

void TFcTabSheet::TabChanged() {
    // Every tab property change rebuilds the whole tab list from the pages.
    if (FPageControl)
        FPageControl->InvalidateTabs();
}

void TFcTabSheet::SetTabVisible(bool value) {
    if (vcl::SetIfChanged(FTabVisible, value))
        TabChanged();
}

void TFcTabSheet::SetTabEnabled(bool value) {
    if (vcl::SetIfChanged(FTabEnabled, value))
        TabChanged();
}

void TFcTabSheet::SetImageIndex(int32_t value) {
    if (vcl::SetIfChanged(FImageIndex, value))
        TabChanged();
}

void TFcTabSheet::SetDisabledIndex(int32_t value) {
    if (vcl::SetIfChanged(FDisabledIndex, value))
        TabChanged();
}

void TFcTabSheet::SetColor(TColor value) {
    // A page colour equal to the control's never turns coloured tabs on, while any other colour
    // does. CM_COLORCHANGED in Dispatch resets pages through TCustomControl::SetColor, which
    // bypasses this override, so that reset does not switch coloured tabs back on.
    if (value == GetColor())
        return;
    // A colour of its own colours the tabs; the page control's colour is always accepted.
    if (FPageControl && value != FPageControl->GetColor() && !FPageControl->GetUseColoredTabs())
        FPageControl->SetUseColoredTabs(true);
    vcl::TCustomControl::SetColor(value);
    // Rebuilding after the base setter lets InvalidateTabs copy the new colour into the tab data.
    TabChanged();
}

void TFcTabSheet::SetVisible(bool) {
    throw vcl::EInvalidOperation("You cannot change the Visible property of a page");
}

void TFcTabSheet::Paint() {
    // OnPaintBackground may set handled to take over; otherwise the whole client rectangle is
    // filled with the page colour. Since Paint covers everything, WM_ERASEBKGND below only reports
    // the erase as done.
    vcl::TCanvas* c = GetCanvas();
    const TRect r{0, 0, GetWidth(), GetHeight()};
    bool handled = false;
    if (OnPaintBackground)
        OnPaintBackground(this, c, r, handled);
    if (!handled) {
        c->GetBrush()->SetColor(GetColor());
        c->FillRect(r);
    }
}

void TFcTabSheet::Dispatch(vcl::TMessage& m) {
    switch (m.Msg) {
    case win::WM_ERASEBKGND:
        m.Result = 1;
        return;
    case vcl::CM_TEXTCHANGED:
        // The base handler runs first, so the new caption is already in place when the tabs are
        // rebuilt.
        vcl::TCustomControl::Dispatch(m);
        TabChanged();
        return;
    default:
        vcl::TCustomControl::Dispatch(m);
    }
}

// ---- The page control ----------------------------------------------------------------------------------

TFcPageControl::TFcPageControl(vcl::TComponent* owner) : TFcCustomTabControl(owner) {
    // Controls cannot be dropped onto the page control itself, only onto its pages.
    FControlStyle.Exclude(vcl::csAcceptsControls).Include(vcl::csOpaque);
    SetHeight(150);
    SetUseColoredTabs(false);
}

TFcPageControl::~TFcPageControl() {
    // The pages go with their parent after this part of the object: they must not call back.
    for (TFcTabSheet* p : FPages)
        p->FPageControl = nullptr;
    FPages.clear();
    FActivePage = nullptr;
}

void TFcPageControl::CreateParams(vcl::TCreateParams& params) {
    TFcCustomTabControl::CreateParams(params);
    // With child clipping, painting the control does not draw over its pages' windows.
    params.Style |= win::WS_CLIPCHILDREN;
}

// at() throws for a bad index; -1 becomes a huge size_t and throws too, so SetActivePageIndex(-1)
// throws rather than clearing the active page.
TFcTabSheet* TFcPageControl::GetPage(int32_t index) const { return FPages.at(size_t(index)); }

// This is the page index, which counts pages whose tabs are hidden as well.
int32_t TFcPageControl::GetActivePageIndex() const { return FActivePage ? FActivePage->GetPageIndex() : -1; }

void TFcPageControl::SetActivePageIndex(int32_t index) { SetActivePage(GetPage(index)); }

void TFcPageControl::SetActivePageDefault(TFcTabSheet* value) {
    if (!vcl::SetIfChanged(FActivePageDefault, value))
        return;
    // Registering makes Notification clear the pointer when the default page is freed.
    if (value)
        value->FreeNotification(this);
}

void TFcPageControl::InsertPage(TFcTabSheet* page) {
    HandleNeeded();
    // New pages always go last; MovePage reorders them.
    FPages.push_back(page);
    page->FPageControl = this;
    page->FreeNotification(this);
    InvalidateTabs();
}

void TFcPageControl::RemovePage(TFcTabSheet* page) {
    if (page == FActivePage)
        SetActivePage(nullptr);
    if (page == FActivePageDefault)
        FActivePageDefault = nullptr;
    FPages.erase(std::remove(FPages.begin(), FPages.end(), page), FPages.end());
    page->FPageControl = nullptr;
    InvalidateTabs();
}

void TFcPageControl::MovePage(TFcTabSheet* page, int32_t index) {
    const auto it = std::find(FPages.begin(), FPages.end(), page);
    if (it == FPages.end())
        return;
    // The insert position counts after the erase: moving A of A,B,C to 2 gives B,C,A. index is not
    // checked here; SetPageIndex checks it.
    FPages.erase(it);
    FPages.insert(FPages.begin() + index, page);
    InvalidateTabs();
}

TFcTabSheet* TFcPageControl::PageForTab(int32_t tabIndex) const {
    if (tabIndex < 0)
        return nullptr;
    for (TFcTabSheet* p : FPages)
        if (p->FTabVisible && tabIndex-- == 0)
            return p;
    return nullptr;
}

void TFcPageControl::InvalidateTabs() {
    TFcTabDataList* tabs = GetTabs();
    tabs->Clear();
    // One tab per page whose tab is shown, in page order.
    for (TFcTabSheet* p : FPages) {
        if (!p->FTabVisible)
            continue;
        TFcTabData* t = tabs->Add();
        t->Caption = p->GetCaption();
        t->Color = p->GetColor();
        t->Enabled = p->FTabEnabled;
        t->Hint = p->GetHint();
        t->ImageIndex = p->FImageIndex;
        t->DisabledIndex = p->FDisabledIndex;
    }
    // The selection follows the active page's tab, which may have moved or become -1. With no
    // active page, a selection past the new tab count is dropped.
    if (FActivePage)
        StoreTabIndex(FActivePage->GetTabIndex());
    else if (GetTabIndex() >= tabs->Count())
        StoreTabIndex(-1);
    TFcCustomTabControl::InvalidateTabs();
}

// ---- Switching pages -----------------------------------------------------------------------------------

void TFcPageControl::SetActivePage(TFcTabSheet* value) {
    // A page of another control, or of none, is ignored.
    if (value && value->FPageControl != this)
        return;
    // While loading, the page is only recorded; Loaded shows it.
    if (GetComponentState().Contains(vcl::csLoading)) {
        FActivePage = value;
        return;
    }
    const int32_t t = value ? value->GetTabIndex() : -1;
    // A null page, or one whose tab is hidden, is switched to directly, and the tab selection is
    // cleared.
    if (t < 0) {
        ChangeActivePage(value);
        SetTabIndex(-1);
        return;
    }
    // If the tab change is refused, the selected tab stays where it was and the check below leaves
    // the page unchanged.
    SetTabIndex(t);
    // Already the selected tab (no change was asked): the page follows it.
    if (GetTabIndex() == t && FActivePage != value)
        ChangeActivePage(value);
}

void TFcPageControl::DoChanging(int32_t newIndex, bool& allowChange) {
    // During Loaded the base OnChanging is skipped, but the page still follows the new tab unless
    // allowChange is false.
    if (!FInLoaded)
        TFcCustomTabControl::DoChanging(newIndex, allowChange);
    if (allowChange)
        ChangeActivePage(PageForTab(newIndex));
}

void TFcPageControl::DoChange() {
    if (!FInLoaded)
        TFcCustomTabControl::DoChange();
}

void TFcPageControl::ChangeActivePage(TFcTabSheet* page) {
    // The order matters. Focus inside the old page first moves to the old page itself. The new
    // page is then raised and shown, and focus goes to it, or to the page control if it cannot
    // take focus. Only then is the old page hidden, and its window is destroyed when resources are
    // saved (not at design time). Finally the new page's first control is selected.
    TFcTabSheet* old = FActivePage;
    if (page == old)
        return;
    vcl::TCustomForm* form = vcl::GetParentForm(this);
    if (form && old && form->GetActiveControl() && old->ContainsControl(form->GetActiveControl()))
        form->SetActiveControl(old);
    if (page) {
        page->BringToFront();
        page->ShowPage(true);
        if (form && old && form->GetActiveControl() == old)
            form->SetActiveControl(page->CanFocus() ? static_cast<vcl::TWinControl*>(page) : this);
    }
    FActivePage = page;
    if (old) {
        old->ShowPage(false);
        if (FSaveResources && !GetComponentState().Contains(vcl::csDesigning))
            old->DestroyHandle();
    }
    if (form && page && form->GetActiveControl() == page)
        page->SelectFirst();
}

void TFcPageControl::SelectNextPage(bool goForward) {
    // Nothing happens when no page has a visible tab.
    if (TFcTabSheet* p = FindNextPage(FActivePage, goForward))
        SetActivePage(p);
}

TFcTabSheet* TFcPageControl::FindNextPage(TFcTabSheet* current, bool goForward) const {
    const int32_t count = GetPageCount();
    if (count == 0)
        return nullptr;
    // With no current page, the start is placed so that the first try is page 0 going forward or
    // the last page going back. With four pages, forward from index 3 wraps to (3+1)%4 = 0. After
    // count tries the loop may return the current page itself when its tab is the only one shown.
    int32_t i = current ? current->GetPageIndex() : -1;
    if (i < 0)
        i = goForward ? count - 1 : 0;
    for (int32_t n = 0; n < count; ++n) {
        i = goForward ? (i + 1) % count : (i + count - 1) % count;
        if (FPages[size_t(i)]->FTabVisible)
            return FPages[size_t(i)];
    }
    return nullptr;
}

void TFcPageControl::ShowControl(vcl::TControl* control) {
    // Asking to show one of this control's pages makes it the active page.
    if (auto* page = dynamic_cast<TFcTabSheet*>(control); page && page->FPageControl == this)
        SetActivePage(page);
}

void TFcPageControl::HideAllTabs() {
    // The loop runs over a copy, so it is unaffected by any change to FPages while tabs are
    // hidden.
    for (TFcTabSheet* p : std::vector<TFcTabSheet*>(FPages))
        p->SetTabVisible(false);
}

void TFcPageControl::ShowAllTabs() {
    for (TFcTabSheet* p : std::vector<TFcTabSheet*>(FPages))
        p->SetTabVisible(true);
}

void TFcPageControl::CloseActiveTab() {
    if (!FActivePage)
        return;
    // The index is read before Free, because the page's destructor calls RemovePage and leaves no
    // active page. Closing tab 2 then selects tab 1, and closing tab 0 selects the new tab 0.
    const int32_t index = GetTabIndex();
    TFcTabSheet* page = FActivePage;
    page->Free();
    SetTabIndex(index > 0 ? index - 1 : 0);
}

void TFcPageControl::MoveActiveTab(int32_t newIndex) {
    // The tab index dropped on names a page: the active page takes that page's place.
    TFcTabSheet* target = PageForTab(newIndex);
    if (FActivePage && target)
        FActivePage->SetPageIndex(target->GetPageIndex());
}

void TFcPageControl::SetSaveResources(bool value) {
    // Turning this on destroys every inactive page's window at once; later, ChangeActivePage
    // destroys each page's window as it is left.
    if (!vcl::SetIfChanged(FSaveResources, value))
        return;
    if (value && !GetComponentState().Contains(vcl::csDesigning))
        for (TFcTabSheet* p : FPages)
            if (p != FActivePage)
                p->DestroyHandle();
}

void TFcPageControl::SetUseColoredTabs(bool value) {
    const bool was = GetUseColoredTabs();
    TFcCustomTabControl::SetUseColoredTabs(value);
    // Turning coloured tabs off sends CM_COLORCHANGED, which gives every page the control's colour
    // again.
    if (was && !value)
        Perform(vcl::CM_COLORCHANGED);
}

void TFcPageControl::DoPaintCardBackground(vcl::TCanvas* canvas, int32_t row, const TRect& rect, bool& handled) {
    TFcCustomTabControl::DoPaintCardBackground(canvas, row, rect, handled);
    // The card row 0 takes the active page's colour, so it matches the page, unless the base
    // handler or its event handled it.
    if (!handled && row == 0 && GetTabIndex() >= 0 && FActivePage) {
        canvas->GetBrush()->SetColor(FActivePage->GetColor());
        canvas->FillRect(rect);
        handled = true;
    }
}

// ---- Loading, streaming, messages ----------------------------------------------------------------------

void TFcPageControl::Loaded() {
    // FInLoaded is true for the rest of this call, so DoChanging and DoChange skip the base
    // events.
    vcl::TSetForScope inLoaded(FInLoaded, true);
    TFcCustomTabControl::Loaded();
    UpdateLayout();
    StoreTabIndex(-1);
    // The page recorded while loading is used, unless a different default page is set; then the
    // recorded page is hidden and the default is used instead.
    TFcTabSheet* page = FActivePage;
    if (FActivePageDefault && FActivePageDefault != FActivePage) {
        if (FActivePage)
            FActivePage->ShowPage(false);
        page = FActivePageDefault;
    }
    // FActivePage is cleared so that ChangeActivePage sees a change and shows the page, instead of
    // returning early because the page is already current.
    FActivePage = nullptr;
    InvalidateTabs();
    SetActivePage(page);
}

void TFcPageControl::Notification(vcl::TComponent* component, vcl::TOperation operation) {
    TFcCustomTabControl::Notification(component, operation);
    if (operation == vcl::opRemove && component == FActivePageDefault)
        FActivePageDefault = nullptr;
}

void TFcPageControl::GetChildren(const vcl::TGetChildProc& proc, vcl::TComponent* root) {
    // The pages in page order, then any other child.
    for (TFcTabSheet* p : std::vector<TFcTabSheet*>(FPages))
        if (p->GetOwner() == root)
            proc(p);
    std::vector<vcl::TComponent*> others;
    TFcCustomTabControl::GetChildren([&](vcl::TComponent* c) {
        if (!dynamic_cast<TFcTabSheet*>(c))
            others.push_back(c);
    }, root);
    for (vcl::TComponent* c : others)
        proc(c);
}

void TFcPageControl::SetChildOrder(vcl::TComponent* child, int32_t order) {
    if (auto* page = dynamic_cast<TFcTabSheet*>(child); page && page->FPageControl == this)
        if (order >= 0 && order < GetPageCount())
            page->SetPageIndex(order);
}

// ---- Docking ------------------------------------------------------------------------------------------

vcl::TControl* TFcPageControl::DockedControl(TFcTabSheet* page) const {
    if (!page)
        return nullptr;
    // The first dock client whose parent is the page; a null page gives null.
    for (int32_t i = 0; i < GetDockClientCount(); ++i)
        if (GetDockClient(i)->GetParent() == page)
            return GetDockClient(i);
    return nullptr;
}

namespace {

// Text up to the first CR or LF: "A\r\nB" gives "A", and text without a line break is kept whole.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find_first_of("\r\n")); }

} // namespace

void TFcPageControl::DoAddDockClient(vcl::TControl* client) {
    // The new page goes again when the client cannot move onto it.
    vcl::TObjectPtr<TFcTabSheet> owned(new TFcTabSheet(this));
    // The page joins the control before it takes the client; only a form's caption names the tab.
    owned->SetPageControl(this);
    if (dynamic_cast<vcl::TCustomForm*>(client))
        owned->SetCaption(FirstLine(client->GetCaption()));
    owned->InsertControl(client);
    TFcTabSheet* page = owned.release();
    // A hidden client gets a hidden tab and does not become active. Setting alClient makes the
    // client fill its page.
    page->SetTabVisible(client->GetVisible());
    if (client->GetVisible())
        SetActivePage(page);
    client->SetAlign(vcl::alClient);
}

bool TFcPageControl::DoUnDock(vcl::TWinControl* newTarget, vcl::TControl* client) {
    if (!TFcCustomTabControl::DoUnDock(newTarget, client))
        return false;
    client->SetAlign(vcl::alNone);
    FUndockingPage = dynamic_cast<TFcTabSheet*>(client->GetParent());
    return true;
}

void TFcPageControl::DoRemoveDockClient(vcl::TControl* client) {
    TFcTabSheet* page = FUndockingPage;
    // The page is taken once and cleared. Nothing is freed when the page has gone, belongs
    // elsewhere, or the control is being destroyed. An active page hands over to the next visible
    // tab first; if it is the only one, it stays chosen and no page is active after Free.
    FUndockingPage = nullptr;
    if (!page || page->FPageControl != this || GetComponentState().Contains(vcl::csDestroying))
        return;
    if (page == FActivePage)
        SelectNextPage(true);
    page->Free();
    (void)client;
}

void TFcPageControl::DockClientNotify(vcl::TControl* client, win::UINT message) {
    auto* page = dynamic_cast<TFcTabSheet*>(client->GetParent());
    if (!page || page->FPageControl != this)
        return;
    // The tab caption follows the client's first caption line, and the tab's visibility follows
    // the client's.
    if (message == vcl::CM_TEXTCHANGED)
        page->SetCaption(FirstLine(client->GetCaption()));
    else if (message == vcl::CM_VISIBLECHANGED)
        page->SetTabVisible(client->GetVisible());
}

void TFcPageControl::DockOver(vcl::TDragDockObject* source, int32_t x, int32_t y, vcl::TDragState state,
                              bool& accept) {
    // A control docked here already cannot dock again; another would take a page of the whole control.
    accept = !(source->GetControl() && source->GetControl()->GetHostDockSite() == this);
    TRect r{0, 0, 0, 0};
    // The dock rectangle is the control's whole window in screen coordinates; OnDockOver may still
    // change accept.
    win::GetWindowRect(GetHandle(), &r);
    source->SetDockRect(r);
    if (OnDockOver)
        OnDockOver(this, source, x, y, state, accept);
}

void TFcPageControl::MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int32_t x, int32_t y) {
    TFcCustomTabControl::MouseDown(button, shift, x, y);
    // Only a left press on a dock site with a docked client on the clicked tab acts. A double
    // click floats the client at its current place on screen, built from its client origin and
    // size. A single press calls BeginDrag(false), so dragging starts only after the mouse moves.
    if (button != vcl::mbLeft || !GetDockSite())
        return;
    TFcTabSheet* page = PageForTab(TabAtPos(x, y));
    vcl::TControl* client = DockedControl(page);
    if (!client)
        return;
    if (shift.Contains(vcl::ssDouble)) {
        const TPoint tl = client->ClientToScreen({0, 0});
        client->ManualFloat({tl.X, tl.Y, tl.X + client->GetWidth(), tl.Y + client->GetHeight()});
    } else {
        client->BeginDrag(false);
    }
}

bool TFcPageControl::DialogKey(vcl::TMessage& m) {
    // Ctrl+Tab goes forward and Ctrl+Shift+Tab goes back, and only while focus is on this control
    // or inside it; Result 1 marks the key as used.
    if (int(m.WParam) != win::VK_TAB)
        return false;
    const vcl::TShiftState shift = vcl::KeyboardShiftState();
    if (!shift.Contains(vcl::ssCtrl))
        return false;
    vcl::TCustomForm* form = vcl::GetParentForm(this);
    vcl::TWinControl* active = form ? form->GetActiveControl() : nullptr;
    if (!active || (active != this && !ContainsControl(active)))
        return false;
    SelectNextPage(!shift.Contains(vcl::ssShift));
    m.Result = 1;
    return true;
}

void TFcPageControl::Dispatch(vcl::TMessage& m) {
    switch (m.Msg) {
    case vcl::CM_DIALOGKEY:
        TFcCustomTabControl::Dispatch(m);
        // Ctrl+Tab is tried only when the base handler left the key unused.
        if (m.Result == 0)
            DialogKey(m);
        return;
    case vcl::CM_COLORCHANGED:
        // Without coloured tabs every page wears the control's colour.
        if (!GetUseColoredTabs())
            for (TFcTabSheet* p : FPages)
                if (p->GetColor() != GetColor())
                    p->vcl::TCustomControl::SetColor(GetColor());
        // The tabs are rebuilt afterwards, so they show the new colours.
        TFcCustomTabControl::Dispatch(m);
        InvalidateTabs();
        return;
    default:
        TFcCustomTabControl::Dispatch(m);
    }
}

} // namespace controls
