// What accompanies the custom control base: its scroll bars and size grip, the components that belong to a
// control, and the settings controller whose hidden window hears the system's non-client metrics change and
// tells the registered controls.
#include "lookandfeel/lkControls.h"
#include "lookandfeel/lkLookAndFeels.h"

#include "platform/vcl/Application.h"
#include "platform/vcl/Controls.h"
#include "platform/win/user/Messages.h"
#include "platform/win/user/Metrics.h"
#include "platform/win/user/User.h"

#include <algorithm>
#include <vector>

namespace lookandfeel {

// ---- TlkControlScrollBar --------------------------------------------------------------------------------

TlkControlScrollBar::TlkControlScrollBar(TlkControl* owner) : TlkScrollBar(owner) {
    // The bar starts hidden and out of the tab order; ApplyParameters shows it later when
    // Data.Visible is set.
    SetColor(vcl::clBtnFace);
    vcl::TControlStyle style = GetControlStyle();
    style.Exclude(vcl::csFramed);
    style.Include(vcl::csNoDesignVisible);
    SetControlStyle(style);
    SetTabStop(false);
    SetVisible(false);
    // The bar's look and feel takes the owning control's as its master, so it follows the owner's
    // settings.
    GetLookAndFeel()->SetMasterLookAndFeel(owner->GetLookAndFeel());
}

void TlkControlScrollBar::Dispatch(vcl::TMessage& m) {
    switch (m.Msg) {
    case win::WM_LBUTTONDOWN: {
        // FocusParent may run code that destroys this bar, so the click is passed on only if
        // link.Alive() shows it still exists.
        TlkObjectLinkScope link(this);
        FocusParent();
        if (link.Alive())
            TlkScrollBar::Dispatch(m);
        return;
    }
    // A nonzero result to the design hit test lets the bar take mouse input at design time.
    case vcl::CM_DESIGNHITTEST: m.Result = 1; return;
    default: TlkScrollBar::Dispatch(m);
    }
}

// A TlkControl parent decides through FocusWhenChildClicked whether a click here should focus it;
// any other parent is focused only if CanFocus allows.
void TlkControlScrollBar::FocusParent() {
    vcl::TWinControl* parent = GetParent();
    if (!parent)
        return;
    if (auto* control = dynamic_cast<TlkControl*>(parent)) {
        if (control->FocusWhenChildClicked(this))
            control->SetFocus();
    } else if (parent->CanFocus())
        parent->SetFocus();
}

// Range, position and step sizes are pushed only while Data.Visible is set, so a hidden bar keeps
// its last range; enabled and visible state are applied on every call.
void TlkControlScrollBar::ApplyParameters() {
    if (Data.Visible) {
        SetScrollParams(Data.Min, Data.Max, Data.Position, Data.PageSize, true);
        SetSmallChange(Data.SmallChange);
        SetLargeChange(Data.LargeChange);
    }
    SetEnabled(Data.Enabled);
    SetVisible(Data.Visible);
}

// ---- TlkSizeGrip ----------------------------------------------------------------------------------------

TlkSizeGrip::TlkSizeGrip(vcl::TComponent* owner) : vcl::TCustomControl(owner) {
    SetColor(vcl::clBtnFace);
    vcl::TControlStyle style = GetControlStyle();
    style.Include(vcl::csNoDesignVisible);
    SetControlStyle(style);
}

// Paints the whole client area in the control colour, clBtnFace unless changed after construction.
void TlkSizeGrip::Paint() {
    GetCanvas()->GetBrush()->SetColor(GetColor());
    GetCanvas()->FillRect(GetClientRect());
}

// ---- TlkControlChildComponent --------------------------------------------------------------------------

TlkControlChildComponent::~TlkControlChildComponent() {
    // Detaches from the owning control, if one is set, as this component goes away.
    if (FControl)
        FControl->RemoveChildComponent(this);
}

// Only stores the pointer; unlike SetParentComponent it does not call the control's
// AddChildComponent.
void TlkControlChildComponent::SetControl(TlkControl* value) { FControl = value; }

vcl::TComponent* TlkControlChildComponent::GetParentComponent() const { return FControl; }

// A value that is not a TlkControl, including null, is ignored.
void TlkControlChildComponent::SetParentComponent(vcl::TComponent* value) {
    if (auto* control = dynamic_cast<TlkControl*>(value))
        control->AddChildComponent(this);
}

// ---- The settings controller ----------------------------------------------------------------------------

namespace {

// Controls holds each registered control once; Window is the hidden window, made at the first
// registration and freed when the list empties.
struct TlkSettingsController {
    std::vector<TlkControl*> Controls;
    win::HWND Window = nullptr;
};

// Made on first registration and destroyed only by FreeSettingsController; an emptied list leaves
// the object alive.
std::unique_ptr<TlkSettingsController> SettingsController;

void SettingsControllerProc(vcl::TMessage& m) {
    // Only a non-client metrics change is handled; each control that has a handle is sent
    // LKM_SCROLLBARMETRICSCHANGED, and controls without one are skipped.
    if (m.Msg == win::WM_SETTINGCHANGE && m.WParam == win::SPI_SETNONCLIENTMETRICS) {
        // A copy: a control told may go, or make another.
        const std::vector<TlkControl*> controls = SettingsController ? SettingsController->Controls
                                                                     : std::vector<TlkControl*>();
        for (TlkControl* control : controls)
            if (control->HandleAllocated())
                win::SendNotifyMessage(control->GetHandle(), LKM_SCROLLBARMETRICSCHANGED, 0, 0);
        m.Result = 0;
        return;
    }
    // Every other message goes to the default procedure for the controller window.
    m.Result = win::DefWindowProc(SettingsController ? SettingsController->Window : nullptr, m.Msg, m.WParam,
                                  m.LParam);
}

} // namespace

void RegisterSettingsControl(TlkControl* control) {
    if (!SettingsController)
        SettingsController = std::make_unique<TlkSettingsController>();
    auto& list = SettingsController->Controls;
    // Registering a control that is already listed does nothing.
    if (std::find(list.begin(), list.end(), control) != list.end())
        return;
    list.push_back(control);
    // The window is made again if an earlier unregister freed it.
    if (!SettingsController->Window)
        SettingsController->Window = vcl::AllocateHWnd(&SettingsControllerProc);
}

void UnregisterSettingsControl(TlkControl* control) {
    if (!SettingsController)
        return;
    auto& list = SettingsController->Controls;
    // Removes every occurrence; an unlisted control leaves the list unchanged.
    list.erase(std::remove(list.begin(), list.end(), control), list.end());
    if (list.empty() && SettingsController->Window) {
        vcl::DeallocateHWnd(SettingsController->Window);
        SettingsController->Window = nullptr;
    }
}

win::HWND SettingsControllerWindow() { return SettingsController ? SettingsController->Window : nullptr; }

// A later RegisterSettingsControl builds a fresh controller and window.
void FreeSettingsController() {
    if (SettingsController && SettingsController->Window)
        vcl::DeallocateHWnd(SettingsController->Window);
    SettingsController.reset();
}

} // namespace lookandfeel
