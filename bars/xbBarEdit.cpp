/*
 * Implements window items and the edit item, which hold the committed text and fire the events
 * while each shown link's control does the editing. A text change repaints the links, fires
 * OnChange and repaints them again. The link being edited is the first link whose control is
 * dropped down. The current text, the focused link and the dropped-down test all start from that
 * link. The edit item adds caption rules, width handling that rebuilds the bar windows of the
 * links that follow its width, and painting of the value through the painter.
 * RegisterBarEditTables declares the streamed properties and events of both classes and ties the
 * edit kind to its control class.
 */
#include "bars/xbBarEdit.h"

#include "bars/xbBarCommon.h"
#include "bars/xbBarControl.h"
#include "bars/xbBarItemLinks.h"
#include "bars/xbBarPainter.h"
#include "bars/xbBarToolbar.h"
#include "bars/xbBarUtils.h"
#include "bars/xbBars.h"
#include "lookandfeel/lkClasses.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Canvas.h"
#include "platform/vcl/Scope.h"
#include "platform/vcl/TypInfo.h"
#include "platform/win/user/User.h"

#include <vector>

namespace bars {

// ---- TxbBarWindowItem ---------------------------------------------------------------------------------------

TxbBarWindowItem::TxbBarWindowItem(vcl::TComponent* owner) : TxbBarItem(owner) {}

void TxbBarWindowItem::SetText(const std::string& value) {
    if (vcl::SetIfChanged(FText, value))
        ChangeBetweenRepaints();
}

void TxbBarWindowItem::ChangeBetweenRepaints() {
    UpdateControls();
    // The first UpdateControls lets the links show the new text before the handler runs. The scope
    // watches the item, so the second UpdateControls runs only when the OnChange handler did not
    // free it.
    lookandfeel::TlkObjectLinkScope self(this);
    DoChange();
    if (self.Alive())
        UpdateControls();
}

void TxbBarWindowItem::FocusEditor(bool onlyVisible) {
    // Only the first link with a window-item control (and, with onlyVisible, a visible bar window)
    // counts. The return after it stops the loop even when that link is in a menu and nothing is
    // focused.
    for (int32_t i = 0; i < GetLinkCount(); ++i) {
        TxbBarItemLink* link = GetLink(i);
        auto* control = dynamic_cast<TxbBarWinControl*>(link->GetControl());
        if (!control || !control->GetWindow())
            continue;
        TCustomxbBarControl* window = control->GetWindow();
        if (onlyVisible && !(window->HandleAllocated() && win::IsWindowVisible(window->GetHandle())))
            continue;
        // Only a toolbar takes the keyboard for an edit; a link in a menu leaves the focus where it is.
        if (auto* toolbar = dynamic_cast<TxbBarControl*>(window)) {
            // EnterKeyboardMode can free the toolbar or rebuild its controls, so Activate runs
            // only while the toolbar lives and still owns this control.
            const vcl::TAliveWatch alive = toolbar->AliveWatch();
            toolbar->EnterKeyboardMode(control);
            if (alive.Alive() && toolbar->OwnsItemControl(control))
                control->Activate(false);
        }
        return;
    }
}

TxbBarItemLink* TxbBarWindowItem::GetActiveLink() const {
    for (int32_t i = 0; i < GetLinkCount(); ++i) {
        TxbBarItemLink* link = GetLink(i);
        // A dropped-down control marks the link being edited; the first one found wins.
        if (link->GetControl() && link->GetControl()->GetDroppedDown())
            return link;
    }
    return nullptr;
}

TxbBarItemLink* TxbBarWindowItem::GetFocusedLink() const {
    TxbBarItemLink* link = GetActiveLink();
    auto* control = link ? dynamic_cast<TxbBarWinControl*>(link->GetControl()) : nullptr;
    // Null when no link is active, when its control is no window control, or when that control's
    // editor has not got the focus.
    return control && control->GetFocused() ? link : nullptr;
}

std::string TxbBarWindowItem::GetCurText() const {
    TxbBarItemLink* link = GetActiveLink();
    if (!link)
        return FText;
    auto* control = dynamic_cast<TxbBarWinControl*>(link->GetControl());
    // A control that is no window control has no edit window, so the committed text stands in.
    return control ? control->GetText() : FText;
}

void TxbBarWindowItem::DoChange() {
    // While the item is loading, the stored text is applied without firing OnChange.
    if (OnChange && !IsLoading())
        OnChange(this);
}

void TxbBarWindowItem::DoCurChange() {
    if (OnCurChange)
        OnCurChange(this);
}

void TxbBarWindowItem::DoEnter() {
    if (OnEnter)
        OnEnter(this);
}

void TxbBarWindowItem::DoExit() {
    if (OnExit)
        OnExit(this);
}

void TxbBarWindowItem::DoKeyDown(uint16_t& key, vcl::TShiftState shift) {
    if (OnKeyDown)
        OnKeyDown(this, key, shift);
}

void TxbBarWindowItem::DoKeyPress(char& key) {
    if (OnKeyPress)
        OnKeyPress(this, key);
}

void TxbBarWindowItem::DoKeyUp(uint16_t& key, vcl::TShiftState shift) {
    if (OnKeyUp)
        OnKeyUp(this, key, shift);
}

// ---- TxbBarEdit ---------------------------------------------------------------------------------------------

TxbBarEdit::TxbBarEdit(vcl::TComponent* owner) : TxbBarWindowItem(owner) {}

bool TxbBarEdit::CanSelectByAccel(TxbBarItemLink* link) const {
    if (!TxbBarWindowItem::CanSelectByAccel(link))
        return false;
    // A link counts as on a toolbar when the owner of its link list is a bar. Links in any other
    // list keep the base answer.
    const bool onToolbar = link && link->GetLinks() && dynamic_cast<TxbBar*>(link->GetLinks()->GetLinksOwner());
    return !onToolbar || FShowCaption;
}

void TxbBarEdit::DrawValue(TxbBarItemControl* control, vcl::TCanvas* canvas, TxbBarItemLink* link,
                           const win::TRect& rect) {
    const TxbBarItemControlPainter* painter = GetPainter();
    if (!painter || !canvas)
        return;
    // Only the link whose editor has the focus shows the typed, uncommitted text. Every other link
    // draws the committed text.
    const std::string text = link && link == GetFocusedLink() ? GetCurText() : GetText();
    painter->DrawEditValue(canvas->GetHandle(), rect, canvas->GetBrush()->GetHandle(), text);
}

void TxbBarEdit::WidthChanged() {
    for (int32_t i = 0; i < GetLinkCount(); ++i) {
        TxbBarItemLink* link = GetLink(i);
        // A link whose width the user defined keeps its layout when the item's width changes.
        if (link->GetUserDefine().Contains(udWidth))
            continue;
        if (auto* control = dynamic_cast<TxbBarEditControl*>(link->GetControl()))
            control->RebuildParentWindow();
    }
}

bool TxbBarEdit::IsDroppedDown() const {
    TxbBarItemLink* link = GetActiveLink();
    auto* control = link ? dynamic_cast<TxbBarWinControl*>(link->GetControl()) : nullptr;
    return control && control->IsDropDownOpen();
}

void TxbBarEdit::SetShowCaption(bool value) {
    // While loading, the flag is stored without a relayout.
    if (vcl::SetIfChanged(FShowCaption, value) && !IsLoading())
        LayoutChanged();
}

void TxbBarEdit::SetWidth(int32_t value) {
    CheckMinEditWidth(value);
    if (vcl::SetIfChanged(FWidth, value) && !IsLoading())
        WidthChanged();
}

// ---- Property tables ----------------------------------------------------------------------------------------

void RegisterBarEditTables() {
    using W = TxbBarWindowItem;
    // The window item's streamed text and its seven events. The edit's table below builds on it.
    vcl::DefineClassProperties<W, TxbBarItem>()
        .Property("Text", &W::GetText, &W::SetText)
        .Event("OnChange", &W::OnChange)
        .Event("OnCurChange", &W::OnCurChange)
        .Event("OnEnter", &W::OnEnter)
        .Event("OnExit", &W::OnExit)
        .Event("OnKeyDown", &W::OnKeyDown)
        .Event("OnKeyPress", &W::OnKeyPress)
        .Event("OnKeyUp", &W::OnKeyUp);
    using T = TxbBarEdit;
    using L = TxbBarItemActionLink;
    vcl::DefineClassProperties<T, W>()
        .Property("Glyph", &T::GetGlyph, &T::SetGlyph)
        .Stored([](T* e) { return !e->GetGlyph()->GetEmpty(); })
        .Property("ImageIndex", &T::GetImageIndex, &T::AssignImageIndex)
        .Stored([](T* e) { return e->GetImageIndex() != -1 && e->IsStoredByAction(&L::IsImageIndexLinked); })
        .Property("MaxLength", &T::GetMaxLength, &T::SetMaxLength)
        .Default(0)
        .Property("ReadOnly", &T::GetReadOnly, &T::SetReadOnly)
        .Default(false)
        .Property("ShowCaption", &T::GetShowCaption, &T::SetShowCaption)
        .Default(false)
        .Property("Width", &T::GetWidth, &T::SetWidth)
        .Event("OnClick", static_cast<vcl::TNotifyEvent T::*>(&T::OnClick));
    // Links of a TxbBarEdit get a TxbBarEditControl as their control.
    RegisterItemClass<T, TxbBarEditControl>("TxbBarEdit", true);
}

} // namespace bars
