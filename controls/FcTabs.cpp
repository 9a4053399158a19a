// The tab control's data, settings, events and housekeeping.
#include "controls/FcTabs.h"

#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Filer.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Scope.h"
#include "platform/vcl/StringList.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/user/Messages.h"
#include "platform/win/user/WindowStyles.h"

namespace controls {

// ---- Tab records ---------------------------------------------------------------------------------------

void TFcTabData::Assign(vcl::TPersistent* source) {
    // Copies only the user-set fields. RawRect and Row are layout results and are filled by the
    // next layout. A source of any other type goes to the base Assign.
    if (auto* s = dynamic_cast<TFcTabData*>(source)) {
        Caption = s->Caption;
        DisabledIndex = s->DisabledIndex;
        ImageIndex = s->ImageIndex;
        Color = s->Color;
        Enabled = s->Enabled;
        Visible = s->Visible;
        Hint = s->Hint;
        return;
    }
    vcl::TPersistent::Assign(source);
}

// i is not checked; it must be within 0..Count()-1.
void TFcTabDataList::SetItem(int32_t i, TFcTabData* value) { FItems[size_t(i)].reset(value); }

TFcTabData* TFcTabDataList::Add() {
    FItems.push_back(std::make_unique<TFcTabData>());
    return FItems.back().get();
}

// i must be in range; erasing the unique_ptr frees the record.
void TFcTabDataList::Delete(int32_t i) { FItems.erase(FItems.begin() + i); }

// The item is erased before it is inserted, so to counts positions in the shortened list. Example:
// A B C D with Move(0, 2) gives B C D, then B C A D.
void TFcTabDataList::Move(int32_t from, int32_t to) {
    if (from == to)
        return;
    auto item = std::move(FItems[size_t(from)]);
    FItems.erase(FItems.begin() + from);
    FItems.insert(FItems.begin() + to, std::move(item));
}

void TFcTabDataList::Assign(vcl::TPersistent* source) {
    if (auto* s = dynamic_cast<TFcTabDataList*>(source)) {
        // Without this guard, Clear would free the source's records before they were copied.
        if (s == this)
            return;
        Clear();
        // Each record is copied into a new record, so the two lists never share records.
        for (int32_t i = 0; i < s->Count(); ++i)
            Add()->Assign(s->Items(i));
        return;
    }
    vcl::TPersistent::Assign(source);
}

// ---- Colour sets ---------------------------------------------------------------------------------------

void TFcTabColors::Set(TColor& field, TColor value) {
    // Only a real change reaches the owner. Colours need only a repaint, not a relayout. A null
    // owner is tolerated.
    if (!vcl::SetIfChanged(field, value))
        return;
    if (FOwner)
        FOwner->LayoutChanged();
}
void TFcTabColors::SetHighlightBar(TColor value) { Set(FHighlightBar, value); }
void TFcTabColors::SetShadow(TColor value) { Set(FShadow, value); }
void TFcTabColors::SetUnselected(TColor value) { Set(FUnselected, value); }
void TFcTabColors::Assign(vcl::TPersistent* source) {
    if (auto* s = dynamic_cast<TFcTabColors*>(source)) {
        // Goes through the setters, so each colour that differs triggers its own repaint.
        SetHighlightBar(s->FHighlightBar);
        SetShadow(s->FShadow);
        SetUnselected(s->FUnselected);
        return;
    }
    vcl::TPersistent::Assign(source);
}

// Same rule as TFcTabColors::Set: only an actual change repaints the owner, if there is one.
void TFcTextColors::Set(TColor& field, TColor value) {
    if (!vcl::SetIfChanged(field, value))
        return;
    if (FOwner)
        FOwner->LayoutChanged();
}
void TFcTextColors::SetDisabledHighlight(TColor value) { Set(FDisabledHighlight, value); }
void TFcTextColors::SetDisabledShadow(TColor value) { Set(FDisabledShadow, value); }
void TFcTextColors::SetSelected(TColor value) { Set(FSelected, value); }
void TFcTextColors::SetUnselected(TColor value) { Set(FUnselected, value); }
void TFcTextColors::Assign(vcl::TPersistent* source) {
    if (auto* s = dynamic_cast<TFcTextColors*>(source)) {
        SetDisabledHighlight(s->FDisabledHighlight);
        SetDisabledShadow(s->FDisabledShadow);
        SetSelected(s->FSelected);
        SetUnselected(s->FUnselected);
        return;
    }
    vcl::TPersistent::Assign(source);
}

// ---- The control ---------------------------------------------------------------------------------------

TFcCustomTabControl::TFcCustomTabControl(vcl::TComponent* owner)
    : vcl::TCustomControl(owner), FTabs(std::make_unique<TFcTabDataList>()),
      FBuffer(std::make_unique<vcl::TBitmap>()), FTabFont(std::make_unique<vcl::TFont>()),
      FRegionCache(std::make_unique<TFcTabRegionCache>()), FTabColors(std::make_unique<TFcTabColors>(this)),
      FTextColors(std::make_unique<TFcTextColors>(this)), FImageChangeLink(std::make_unique<vcl::TChangeLink>()) {
    // The control can host child controls and receives captured mouse input, clicks and double
    // clicks.
    FControlStyle = vcl::TControlStyle{vcl::csAcceptsControls, vcl::csCaptureMouse, vcl::csClickEvents,
                                       vcl::csDoubleClicks};
    // Keeps the current position and gives a default size of 300 by 100.
    SetBounds(FLeft, FTop, 300, 100);
    SetColor(vcl::clBtnFace);
    SetParentColor(true);
    SetTabStop(true);
    // The tab font starts as a copy of the control font; CM_FONTCHANGED in Dispatch keeps it in
    // step.
    FTabFont->Assign(GetFont());
    FImageChangeLink->OnChange = [this](vcl::TObject* s) { ImagesChanged(s); };
}

// The hot timer is stopped and the change link unregistered so the image list cannot call back
// into a control being destroyed; cached regions are released.
TFcCustomTabControl::~TFcCustomTabControl() {
    StopHotTimer();
    if (FImages)
        FImages->UnRegisterChanges(FImageChangeLink.get());
    FRegionCache->Clear();
}

void TFcCustomTabControl::CreateParams(vcl::TCreateParams& params) {
    vcl::TCustomControl::CreateParams(params);
    // Without these class styles, resizing does not repaint the whole window; Resize asks for a
    // relayout through InvalidateTabs instead.
    params.WindowClassStyle &= ~(win::CS_HREDRAW | win::CS_VREDRAW);
}

// Negative values are ignored silently (SetMargin(-1) leaves the margin as it was). The same value
// does nothing. Relayout is the default.
void TFcCustomTabControl::SetIntProp(int32_t& field, int32_t value, bool relayout) {
    if (value < 0 || field == value)
        return;
    field = value;
    if (relayout)
        InvalidateTabs();
}

// AlignTabs only affects multi-line layouts, so a relayout is needed only then.
void TFcCustomTabControl::SetAlignTabs(bool value) {
    if (!vcl::SetIfChanged(FAlignTabs, value))
        return;
    if (FMultiLine)
        InvalidateTabs();
}
void TFcCustomTabControl::SetBackgroundColor(TColor value) {
    if (!vcl::SetIfChanged(FBackgroundColor, value))
        return;
    // An explicit colour detaches the background from the parent's colour.
    FParentBackgroundColor = false;
    LayoutChanged();
}
void TFcCustomTabControl::SetBoldCurrentTab(bool value) { SetRelayout(FBoldCurrentTab, value); }
void TFcCustomTabControl::SetCutCornerSize(int32_t value) {
    // The size is stored in any style but only forces a relayout for cut-corner tabs.
    if (value < 0 || value == FCutCornerSize)
        return;
    FCutCornerSize = value;
    if (FTabStyle == tsCutCorner)
        InvalidateTabs();
}
void TFcCustomTabControl::SetFlatColor(TColor value) {
    if (!vcl::SetIfChanged(FFlatColor, value))
        return;
    // FlatShade feeds the frame colour of both child buttons, so they are updated before the
    // repaint.
    UpdateButtonColors();
    LayoutChanged();
}
void TFcCustomTabControl::SetFlatColorAdjustment(int32_t value) {
    if (!vcl::SetIfChanged(FFlatColorAdjustment, value))
        return;
    UpdateButtonColors();
    LayoutChanged();
}
void TFcCustomTabControl::SetHotTrackColor(TColor value) { SetRepaint(FHotTrackColor, value); }
void TFcCustomTabControl::SetHotTrackColorType(TFcHotTrackColorType value) {
    SetRepaint(FHotTrackColorType, value);
}
void TFcCustomTabControl::SetHotTrackStyle(TFcHotTrackStyle value) { SetRepaint(FHotTrackStyle, value); }
void TFcCustomTabControl::SetImageAlignment(TFcHorizontalAlignment value) { SetRelayout(FImageAlignment, value); }
void TFcCustomTabControl::SetImageAlignmentVertical(TFcVerticalAlignment value) {
    SetRelayout(FImageAlignmentVertical, value);
}
void TFcCustomTabControl::SetImageMargin(int32_t value) { SetIntProp(FImageMargin, value); }
void TFcCustomTabControl::SetImagePosition(TFcImagePosition value) { SetRelayout(FImagePosition, value); }
void TFcCustomTabControl::SetMargin(int32_t value) { SetIntProp(FMargin, value); }
void TFcCustomTabControl::SetMultiLine(bool value) { SetRelayout(FMultiLine, value); }
void TFcCustomTabControl::SetParentBackgroundColor(bool value) {
    if (!vcl::SetIfChanged(FParentBackgroundColor, value))
        return;
    // Turning the flag on copies the parent's colour at once through Dispatch; turning it off
    // keeps the current colour.
    if (GetParent())
        Perform(vcl::CM_PARENTCOLORCHANGED, 0, 0);
}
void TFcCustomTabControl::SetRowIndent(int32_t value) { SetIntProp(FRowIndent, value); }
void TFcCustomTabControl::SetRowOverlap(int32_t value) { SetIntProp(FRowOverlap, value); }
void TFcCustomTabControl::SetShowCardFrame(bool value) { SetRelayout(FShowCardFrame, value); }
void TFcCustomTabControl::SetShowCloseButton(bool value) {
    if (!vcl::SetIfChanged(FShowCloseButton, value))
        return;
    // The close box is created the first time it is needed and afterwards only shown or hidden;
    // its presence changes the layout.
    if (value)
        NeedCloseButton();
    if (FCloseButton)
        FCloseButton->SetVisible(value);
    InvalidateTabs();
}
void TFcCustomTabControl::SetShowFocusRect(bool value) {
    if (vcl::SetIfChanged(FShowFocusRect, value))
        Invalidate();
}
void TFcCustomTabControl::SetShowFullFrame(bool value) {
    if (!vcl::SetIfChanged(FShowFullFrame, value))
        return;
    if (!value)
        FShowShadow = false;
    InvalidateTabs();
}
void TFcCustomTabControl::SetShowShadow(bool value) {
    if (!vcl::SetIfChanged(FShowShadow, value))
        return;
    if (value)
        FShowFullFrame = true;
    InvalidateTabs();
}
void TFcCustomTabControl::SetTabHeight(int32_t value) { SetIntProp(FTabHeight, value); }
void TFcCustomTabControl::SetTabOrientation(TFcTabOrientation value) {
    if (!vcl::SetIfChanged(FTabOrientation, value))
        return;
    // While loading, no relayout happens; Loaded marks the layout dirty once streaming ends.
    if (!GetComponentState().Contains(vcl::csLoading))
        InvalidateTabs();
}
void TFcCustomTabControl::SetTabSequence(TFcTabSequence value) { SetRelayout(FTabSequence, value); }
void TFcCustomTabControl::SetTabStyle(TFcTabStyle value) { SetRelayout(FTabStyle, value); }
void TFcCustomTabControl::SetTabWidth(int32_t value) { SetIntProp(FTabWidth, value); }
void TFcCustomTabControl::SetTextAlignment(TFcHorizontalAlignment value) { SetRelayout(FTextAlignment, value); }
void TFcCustomTabControl::SetTextAlignmentVertical(TFcVerticalAlignment value) {
    SetRelayout(FTextAlignmentVertical, value);
}
void TFcCustomTabControl::SetTextOrientation(TOrientation value) {
    if (!vcl::SetIfChanged(FTextOrientation, value))
        return;
    // Rotated GDI text needs a TrueType font, so a non-TrueType font is replaced for vertical
    // captions. During loading, Loaded does this instead.
    if (!GetComponentState().Contains(vcl::csLoading) && value == orVertical && !IsTrueTypeFont(GetFont()))
        GetFont()->SetName("Verdana");
    InvalidateTabs();
}
void TFcCustomTabControl::SetTransparent(bool value) { SetRepaint(FTransparent, value); }
void TFcCustomTabControl::SetUseColoredTabs(bool value) { SetRepaint(FUseColoredTabs, value); }
void TFcCustomTabControl::SetUseGradients(bool value) { SetRepaint(FUseGradients, value); }

// The old list is unregistered before switching. FreeNotification makes Notification clear FImages
// if the list is destroyed first.
void TFcCustomTabControl::SetImages(vcl::TCustomImageList* value) {
    if (FImages == value)
        return;
    if (FImages)
        FImages->UnRegisterChanges(FImageChangeLink.get());
    FImages = value;
    if (FImages) {
        FImages->RegisterChanges(FImageChangeLink.get());
        FImages->FreeNotification(this);
    }
    InvalidateTabs();
}
void TFcCustomTabControl::ImagesChanged(vcl::TObject*) { InvalidateTabs(); }
// Copies the values into the owned set; value stays the caller's.
void TFcCustomTabControl::SetTabColors(TFcTabColors* value) { FTabColors->Assign(value); }
void TFcCustomTabControl::SetTextColors(TFcTextColors* value) { FTextColors->Assign(value); }

void TFcCustomTabControl::SetRegionCacheCapacity(int32_t n) {
    // -1 is always passed on; a positive count is passed only when it differs. Zero and other
    // negatives are ignored here, so SetCapacity's raise is never reached from this setter.
    if (n == -1 || (n > 0 && n != FRegionCache->GetCapacity()))
        FRegionCache->SetCapacity(n);
}

// Only a clean-to-dirty change invalidates, so repeated InvalidateTabs calls while the layout is
// already dirty cause one repaint.
void TFcCustomTabControl::SetLayoutDirty(bool value) {
    const bool was = FLayoutDirty;
    FLayoutDirty = value;
    if (value && !was)
        LayoutChanged();
}

void TFcCustomTabControl::LayoutChanged() {
    // FHotRepaintOnly is cleared before invalidating, so the next paint does not run with that
    // flag still set.
    FHotRepaintOnly = false;
    Invalidate();
}

void TFcCustomTabControl::SetShowCard(bool value) {
    if (vcl::SetIfChanged(FShowCard, value))
        InvalidateTabs();
}

// The flat colour shaded by FFlatColorAdjustment; it serves as the frame colour of both child
// buttons.
TColor TFcCustomTabControl::FlatShade() const { return ShadeColor(FFlatColor, FFlatColorAdjustment); }

void TFcCustomTabControl::UpdateButtonColors() {
    if (FScroller)
        FScroller->SetFrameColor(FlatShade());
    if (FCloseButton)
        FCloseButton->SetFrameColor(FlatShade());
}

// Created once and owned by this control. It stays hidden until placed. The handlers ask
// UpRightScrollsForward at click time, so later changes of side or sequence need no rewiring.
void TFcCustomTabControl::NeedScroller() {
    if (FScroller)
        return;
    FScroller = new TFcTabScroller(this);
    FScroller->SetTabControl(this);
    FScroller->SetVisible(false);
    FScroller->SetParent(this);
    FScroller->SetFrameColor(FlatShade());
    FScroller->OnUpRightClick = [this](vcl::TObject*) {
        if (UpRightScrollsForward())
            ScrollTabsForward();
        else
            ScrollTabsBack();
    };
    FScroller->OnDownLeftClick = [this](vcl::TObject*) {
        if (UpRightScrollsForward())
            ScrollTabsBack();
        else
            ScrollTabsForward();
    };
}

void TFcCustomTabControl::NeedCloseButton() {
    if (FCloseButton)
        return;
    // Created once, hidden until placed; its click is routed to CloseTabClick.
    FCloseButton = new TFcTabCloseButton(this);
    FCloseButton->SetTabControl(this);
    FCloseButton->SetVisible(false);
    FCloseButton->SetParent(this);
    FCloseButton->SetFrameColor(FlatShade());
    FCloseButton->OnClose = [this](vcl::TObject*) { CloseTabClick(); };
}

void TFcCustomTabControl::CloseTabClick() {
    // Nothing happens without a selection. DoClose starts from false, so a tab is closed only when
    // an OnClose handler sets allowClose.
    if (FTabIndex != -1 && DoClose())
        CloseActiveTab();
}

void TFcCustomTabControl::Notification(vcl::TComponent* component, vcl::TOperation operation) {
    vcl::TCustomControl::Notification(component, operation);
    // Pointers to freed components are cleared so later paints and layouts do not use them; losing
    // the image list also redoes the layout.
    if (operation == vcl::opRemove) {
        if (component == FImages) {
            FImages = nullptr;
            InvalidateTabs();
        }
        if (component == FScroller)
            FScroller = nullptr;
        if (component == FCloseButton)
            FCloseButton = nullptr;
        if (component == FMarkerWindow)
            FMarkerWindow = nullptr;
    }
}

// ---- Events --------------------------------------------------------------------------------------------

void TFcCustomTabControl::DoChanging(int32_t newIndex, bool& allowChange) {
    // Without a handler, allowChange keeps the value the caller passed in.
    if (OnChanging)
        OnChanging(this, newIndex, allowChange);
}
void TFcCustomTabControl::DoGetTextColor(int32_t tabIndex, TFcTextStyle style, TColor& color, bool& handled) {
    // Without a handler, color and handled keep the caller's values.
    if (OnGetTextColor)
        OnGetTextColor(this, tabIndex, style, color, handled);
}
void TFcCustomTabControl::DoTabClick() {
    if (OnTabClick)
        OnTabClick(this);
}
void TFcCustomTabControl::DoPaintBackground(vcl::TCanvas* canvas, const TRect& rect, bool& handled) {
    if (OnPaintBackground)
        OnPaintBackground(this, canvas, rect, handled);
}
void TFcCustomTabControl::DoPaintCardBackground(vcl::TCanvas* canvas, int32_t row, const TRect& rect,
                                                bool& handled) {
    if (OnPaintCardBackground)
        OnPaintCardBackground(this, canvas, row, rect, handled);
}
void TFcCustomTabControl::DoPaintTabBackground(vcl::TCanvas* canvas, int32_t tabIndex, const TRect& rect,
                                               bool& handled) {
    if (OnPaintTabBackground)
        OnPaintTabBackground(this, canvas, tabIndex, rect, handled);
}
void TFcCustomTabControl::DoChange() {
    if (OnChange)
        OnChange(this);
}
bool TFcCustomTabControl::DoClose() {
    // Closing is refused by default.
    bool allow = false;
    if (OnClose)
        OnClose(this, allow);
    return allow;
}

// ---- Messages, loading, streaming ----------------------------------------------------------------------

void TFcCustomTabControl::Dispatch(vcl::TMessage& m) {
    // Input messages are tried first; one that is handled there goes no further.
    if (InputMessage(m))
        return;
    switch (m.Msg) {
    case vcl::CM_PARENTCOLORCHANGED:
        // Follows the parent's colour only when ParentBackgroundColor is set and a parent exists;
        // the message still reaches the base class.
        if (FParentBackgroundColor && GetParent()) {
            FBackgroundColor = GetParent()->GetColor();
            LayoutChanged();
        }
        vcl::TCustomControl::Dispatch(m);
        return;
    case vcl::CM_COLORCHANGED:
        // With coloured tabs, the message is not passed to the base class; the children receive
        // CM_PARENTCOLORCHANGED instead.
        if (FUseColoredTabs) {
            vcl::TMessage n{vcl::CM_PARENTCOLORCHANGED, 0, 0, 0};
            Broadcast(n);
            return;
        }
        vcl::TCustomControl::Dispatch(m);
        LayoutChanged();
        return;
    case vcl::CM_FONTCHANGED:
        // The tab font is re-copied from the control font before the base handling runs.
        FTabFont->Assign(GetFont());
        InvalidateTabs();
        vcl::TCustomControl::Dispatch(m);
        return;
    case win::WM_SETFOCUS:
    case win::WM_KILLFOCUS:
        // A focus change repaints so the focus rectangle is drawn or removed.
        LayoutChanged();
        vcl::TCustomControl::Dispatch(m);
        return;
    case win::WM_ERASEBKGND:
        // Returning 1 reports the background as erased, leaving all drawing to Paint.
        m.Result = 1;
        return;
    default:
        vcl::TCustomControl::Dispatch(m);
    }
}

void TFcCustomTabControl::Resize() {
    vcl::TCustomControl::Resize();
    InvalidateTabs();
}

void TFcCustomTabControl::Loaded() {
    vcl::TCustomControl::Loaded();
    // The hint set at design time is saved after streaming so tab hints can be shown and the
    // control's own hint restored later.
    FOwnHint = GetHint();
    SetLayoutDirty(true);
    // The streamed index is applied (a page control chooses its page itself afterwards).
    const int32_t index = FTabIndex;
    if (FTextOrientation == orVertical && !IsTrueTypeFont(GetFont()))
        GetFont()->SetName("Verdana");
    FTabIndex = -1;
    ApplyTabIndex(index);
}

void TFcCustomTabControl::DefineProperties(vcl::TFiler* filer) {
    vcl::TCustomControl::DefineProperties(filer);
    // FixedDimension is streamed as an extra property; the final true means it is always written.
    filer->DefineProperty(
        "FixedDimension", [this](vcl::TReader* r) { FFixedDimension = int32_t(r->ReadInteger()); },
        [this](vcl::TWriter* w) { w->WriteInteger(FFixedDimension); }, true);
}

// ---- The publishing control ----------------------------------------------------------------------------

TFcTabControl::TFcTabControl(vcl::TComponent* owner)
    : TFcCustomTabControl(owner), FTabNames(std::make_unique<vcl::TStringList>()) {
    // Every edit of the name list resizes the tab list and rewrites the captions.
    FTabNames->SetOnChange([this](vcl::TObject* s) { TabNamesChanged(s); });
}

// The handler is detached so no change notification reaches this control while it is being
// destroyed.
TFcTabControl::~TFcTabControl() { FTabNames->SetOnChange(nullptr); }

vcl::TStrings* TFcTabControl::GetTabNames() const { return FTabNames.get(); }
void TFcTabControl::SetTabNames(vcl::TStrings* value) { FTabNames->Assign(value); }

void TFcTabControl::TabNamesChanged(vcl::TObject*) {
    TFcTabDataList* tabs = GetTabs();
    // Records are removed or added only at the end, so tabs at existing indexes keep their
    // colours, images and other settings. Example: 3 tabs and 2 names delete the last tab; then
    // both remaining captions are rewritten.
    while (tabs->Count() > FTabNames->Count())
        tabs->Delete(tabs->Count() - 1);
    while (tabs->Count() < FTabNames->Count())
        tabs->Add();
    for (int32_t i = 0; i < tabs->Count(); ++i)
        tabs->Items(i)->Caption = FTabNames->Get(i);
    InvalidateTabs();
}

} // namespace controls
