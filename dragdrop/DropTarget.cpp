/*
 * Implements an OLE drop target component that registers one or more windowed controls, turns the
 * shell's IDropTarget calls into component events, and reads dropped or pasted data either at once
 * or on a worker thread. Each registered control gets a hidden TWinControlProxy child whose window
 * creation and destruction register and revoke the control's window with OLE. A drag runs
 * DragEnter, any number of DragOver calls, then DragLeave or Drop; these share FDataObject,
 * FTarget, the drag-image state and the no-scroll zone, and each of the four OLE methods catches
 * every exception so none leaves the call. While FAsyncTransfer is set, new drags are refused and
 * the data is kept until TransferEnded runs. TCustomDropMultiTarget supplies the data side by
 * handing the data object to a list of data formats.
 */
#include "dragdrop/DropTarget.h"

#include "dragdrop/DragDropFormats.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Canvas.h"
#include "platform/vcl/Clipbrd.h"
#include "platform/vcl/Scope.h"
#include "platform/vcl/Thread.h"
#include "platform/vcl/TypInfo.h"
#include "platform/win/user/Messages.h"
#include "platform/win/user/User.h"
#include "platform/win/user/WindowStyles.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace dragdrop {

// Milliseconds, like timer intervals. AutoScrollDelay is the wait before the first scroll step
// once the cursor leaves the no-scroll zone. AutoScrollInterval is the default wait between later
// steps, which OnScroll may change per step. Values below 1 are used as 1.
int32_t AutoScrollDelay = 50;
int32_t AutoScrollInterval = 50;

namespace {
// Raised by the multi target's ClearData, by PasteFromClipboard and by Assign while a transfer
// thread still reads the data.
const char* const dropTargetAsyncMessage = "Can't clear data while async data transfer is in progress";
}

// ---- TControlList ---------------------------------------------------------------------------------------

int32_t TControlList::Add(vcl::TWinControl* control) {
    // Appends and returns the new item's position, so the first Add on an empty list returns 0.
    FItems.push_back(control);
    return int32_t(FItems.size()) - 1;
}

void TControlList::Insert(int32_t index, vcl::TWinControl* control) {
    // The index is clamped to 0..Count, so -1 inserts at the front and any index past the end
    // appends.
    FItems.insert(FItems.begin() + std::clamp<ptrdiff_t>(index, 0, ptrdiff_t(FItems.size())), control);
}

void TControlList::Delete(int32_t index) {
    FItems.erase(FItems.begin() + index);
}

int32_t TControlList::IndexOf(vcl::TWinControl* control) const {
    auto it = std::find(FItems.begin(), FItems.end(), control);
    // Gives -1 for a control not in the list; Register and Unregister treat a negative result as
    // not registered.
    return it == FItems.end() ? -1 : int32_t(it - FItems.begin());
}

// ---- TWinControlProxy ----------------------------------------------------------------------------------------

TWinControlProxy::TWinControlProxy(TCustomDropTarget* owner) : TWinControl(owner), FDropTarget(owner) {}

void TWinControlProxy::CreateParams(vcl::TCreateParams& params) {
    TWinControl::CreateParams(params);
    // The proxy is never seen: its window only follows the parent's.
    params.Style &= ~win::WS_VISIBLE;
    params.Width = 0;
    params.Height = 0;
}

void TWinControlProxy::CreateWnd() {
    TWinControl::CreateWnd();
    // Registers the parent's window, not the proxy's own, with the owning drop target as its
    // IDropTarget; a failure raises through OleCheck.
    OleCheck(win::RegisterDragDrop(GetParent()->GetHandle(), static_cast<win::IDropTarget*>(FDropTarget)));
}

void TWinControlProxy::DestroyWnd() {
    // The parent may already be detached or have no handle, in which case there is no registration
    // to revoke.
    if (GetParent() && GetParent()->HandleAllocated())
        win::RevokeDragDrop(GetParent()->GetHandle());
    TWinControl::DestroyWnd();
}

// ---- The transfer thread ----------------------------------------------------------------------------------

// Reads the data of an asynchronous drop. The data object travels to the thread marshalled; the target's
// end-of-transfer handler runs on the GUI thread once the thread is done.
class TDropTargetTransferThread : public vcl::TThread {
public:
    // Created suspended, so GetData starts it only after construction succeeds. The data object is
    // marshalled here, on the thread that received it, because a COM interface may not be used
    // directly from another apartment.
    TDropTargetTransferThread(TCustomDropTarget* target, int32_t effect, win::IDataObject* data)
        : TThread(true), FTarget(target), FEffect(effect) {
        SetFreeOnTerminate(true);
        // TransferEnded clears FAsyncTransfer, which the destructor and DropTargetEnter wait on.
        SetOnTerminate([target](TObject* sender) { target->TransferEnded(sender); });
        win::IStream* stream = nullptr;
        OleCheck(win::CoMarshalInterThreadInterfaceInStream(win::IDataObject::Iid, data, &stream));
        FStream = win::ComPtr<win::IStream>::Attach(stream);
    }

protected:
    void Execute() override {
        // Each thread needs its own COM initialisation before it can unmarshal the interface.
        win::CoInitialize(nullptr);
        win::HRESULT outcome = win::S_OK;
        win::ComPtr<win::IDataObject> data;
        void* object = nullptr;
        // Detach hands the stream's reference to the call, which releases the stream. A failure to
        // unmarshal skips the read and reports E_UNEXPECTED.
        if (win::SUCCEEDED(win::CoGetInterfaceAndReleaseStream(FStream.Detach(), win::IDataObject::Iid, &object))) {
            data = win::ComPtr<win::IDataObject>::Attach(static_cast<win::IDataObject*>(object));
            // The target keeps the same object for the transfer and reads it through DoGetData.
            try {
                FTarget->DoGetData();
            } catch (...) {
                // An exception from the read becomes a failed outcome for the source rather than
                // ending the thread.
                outcome = win::E_UNEXPECTED;
            }
        } else {
            outcome = win::E_UNEXPECTED;
        }
        // The source is told the outcome and the drop effect given to the constructor.
        if (data)
            if (auto operation = data.As<win::IAsyncOperation>())
                operation->EndOperation(outcome, nullptr, win::DWORD(FEffect));
        // The unmarshalled proxy is released before CoUninitialize, while this thread's COM is
        // still initialised.
        data = nullptr;
        win::CoUninitialize();
    }

private:
    // Used from the worker thread. The target's destructor waits for the transfer to end, so this
    // pointer outlives the thread's use of it.
    TCustomDropTarget* FTarget;
    int32_t FEffect;
    win::ComPtr<win::IStream> FStream;
};

// ---- TCustomDropTarget ------------------------------------------------------------------------------------

TCustomDropTarget::TCustomDropTarget(vcl::TComponent* owner) : TDragDropComponent(owner) {
    // Works as a one-shot timer: AutoScrollStep stops it on every tick and restarts it only while
    // scrolling goes on.
    FScrollTimer = new vcl::TTimer(this);
    FScrollTimer->SetEnabled(false);
    FScrollTimer->SetOnTimer([this](TObject* sender) { AutoScrollStep(sender); });
    // Image 0 of the drag-cursor list is fully transparent: it replaces the cursor part of a drag image.
    FDragCursorImages = new vcl::TImageList(this);
    vcl::TBitmap blank;
    blank.SetSize(32, 32);
    blank.GetCanvas()->GetBrush()->SetColor(vcl::clWindow);
    blank.GetCanvas()->FillRect({0, 0, 32, 32});
    FDragCursorImages->AddMasked(&blank, vcl::clWindow);
}

TCustomDropTarget::~TCustomDropTarget() {
    // A transfer still running reads this component: it ends first.
    while (FAsyncTransfer) {
        // TransferEnded reaches this thread as a synchronised call, so pending synchronised calls
        // must be run here. Without that the flag would never clear and the loop would never end.
        if (!vcl::CheckSynchronize(0))
            std::this_thread::yield();
    }
    FDataObject = nullptr;
    FDropTargetHelper = nullptr;
    // Removes every registered control and frees its proxy, which revokes the OLE registrations.
    Unregister(nullptr);
}

win::HRESULT TCustomDropTarget::QueryInterface(win::REFIID iid, void** object) {
    return TInterfacedComponent::QueryInterface(iid, object);
}

win::ULONG TCustomDropTarget::AddRef() {
    return TInterfacedComponent::AddRef();
}

win::ULONG TCustomDropTarget::Release() {
    return TInterfacedComponent::Release();
}

bool TCustomDropTarget::GetInterface(win::REFIID iid, void** object) {
    // Lets QueryInterface hand out this component as IDropTarget; every other interface is left to
    // the base.
    if (iid == win::IDropTarget::Iid) {
        *object = static_cast<win::IDropTarget*>(this);
        return true;
    }
    return TInterfacedComponent::GetInterface(iid, object);
}

// ---- Registration ------------------------------------------------------------------------------------------

void TCustomDropTarget::Register(vcl::TWinControl* control) {
    // A control that is already registered is left as it is, so a repeated Register changes
    // neither the order nor the proxies.
    if (control && FTargets.IndexOf(control) >= 0)
        return;
    // In single-target mode a new registration replaces all others, and a null control then just
    // unregisters everything. While loading, nothing is removed.
    if (!FMultiTarget && !GetComponentState().Contains(vcl::csLoading))
        Unregister(nullptr);
    if (!control)
        return;
    // After the last registered control that contains it: a nested target is found before its container.
    int32_t at = FTargets.Count();
    // Example: with [Form, Panel] registered, adding an Edit inside Panel gives at = 2, so the
    // list becomes [Form, Panel, Edit]. Adding Panel2 inside Form instead gives at = 1, so the
    // list becomes [Form, Panel2, Panel].
    for (int32_t i = FTargets.Count() - 1; i >= 0; --i)
        if (FTargets.Items(i)->ContainsControl(control)) {
            at = i + 1;
            break;
        }
    FTargets.Insert(at, control);
    // Lets Notification unregister the control when it is destroyed.
    control->FreeNotification(this);
    vcl::TObjectPtr<TWinControlProxy> proxy(new TWinControlProxy(this));
    // A control that refuses the proxy is no target.
    vcl::ScopeExit unlisted([this, control]() noexcept { FTargets.Delete(FTargets.IndexOf(control)); });
    // Giving the proxy a parent may create its window and with it the OLE registration. If this
    // raises, the scope guard removes the control again and the object pointer frees the proxy.
    proxy->SetParent(control);
    unlisted.Dismiss();
    proxy.release(); // this target owns it
}

void TCustomDropTarget::Unregister(vcl::TWinControl* control) {
    if (!control) {
        // Runs from the end, because each call deletes its own entry from the list.
        for (int32_t i = FTargets.Count() - 1; i >= 0; --i)
            Unregister(FTargets.Items(i));
        return;
    }
    int32_t index = FTargets.IndexOf(control);
    if (index < 0)
        return;
    // A drag in progress over this control loses its target.
    if (FTarget == control)
        FTarget = nullptr;
    FTargets.Delete(index);
    if (!control->GetComponentState().Contains(vcl::csDestroying))
        control->RemoveFreeNotification(this);
    // Only this target's own proxy is removed, so a control shared with another drop target keeps
    // that target's proxy. The search stops at the first match, since Register adds one proxy per
    // control.
    for (int32_t i = control->GetControlCount() - 1; i >= 0; --i) {
        auto* proxy = dynamic_cast<TWinControlProxy*>(control->GetControl(i));
        if (proxy && proxy->GetOwner() == this) {
            proxy->SetParent(nullptr); // revokes the registration
            proxy->Free();
            break;
        }
    }
}

void TCustomDropTarget::Notification(vcl::TComponent* component, vcl::TOperation operation) {
    TDragDropComponent::Notification(component, operation);
    if (operation != vcl::opRemove)
        return;
    // At design time SetTarget only stores FTarget without registering anything, so its removal is
    // handled here.
    if (GetComponentState().Contains(vcl::csDesigning) && static_cast<vcl::TComponent*>(FTarget) == component)
        FTarget = nullptr;
    // A registered control that is being removed is unregistered; the loop stops because the list
    // has just changed.
    for (int32_t i = 0; i < FTargets.Count(); ++i)
        if (static_cast<vcl::TComponent*>(FTargets.Items(i)) == component) {
            Unregister(FTargets.Items(i));
            break;
        }
}

vcl::TWinControl* TCustomDropTarget::GetTarget() const {
    // FTarget is the control under a drag at run time and the stored value at design time. At run
    // time with no drag in progress, the first registered control is reported, or null if none is
    // registered.
    if (FTarget || GetComponentState().Contains(vcl::csDesigning))
        return FTarget;
    return FTargets.Count() > 0 ? FTargets.Items(0) : nullptr;
}

void TCustomDropTarget::SetTarget(vcl::TWinControl* value) {
    if (value == FTarget)
        return;
    if (GetComponentState().Contains(vcl::csDesigning)) {
        FTarget = value;
        return;
    }
    // With MultiTarget set, assigning Target also drops every other registration; without it,
    // Register does that itself. Either way, unless the component is loading, only the new control
    // stays registered, and null leaves none.
    if (FMultiTarget && !GetComponentState().Contains(vcl::csLoading))
        Unregister(nullptr);
    Register(value);
}

void TCustomDropTarget::SetShowImage(bool value) {
    // Takes effect on a drag in progress. The shell helper shows or hides its image; otherwise,
    // while a data object is held, the image-list drag image is shown or hidden.
    FShowImage = value;
    if (FDropTargetHelper)
        FDropTargetHelper->Show(value ? win::TRUE : win::FALSE);
    else if (FDataObject)
        win::ImageList_DragShowNolock(value ? win::TRUE : win::FALSE);
}

vcl::TWinControl* TCustomDropTarget::HitTest(TPoint screen) const {
    // Checks the most recently inserted controls first, so a nested control wins over the control
    // that contains it. Controls without a window are skipped, and the point is in screen
    // coordinates.
    for (int32_t i = FTargets.Count() - 1; i >= 0; --i) {
        vcl::TWinControl* c = FTargets.Items(i);
        win::TRect r;
        if (c->HandleAllocated() && win::GetWindowRect(c->GetHandle(), &r) && win::Contains(r, screen))
            return c;
    }
    return nullptr;
}

TPoint TCustomDropTarget::TargetClientPoint(TPoint screen) const {
    // With no target, the point is returned unchanged in screen coordinates.
    return FTarget ? FTarget->ScreenToClient(screen) : screen;
}

// ---- IDropTarget ------------------------------------------------------------------------------------------

void TCustomDropTarget::DropTargetHandleException() {
    try {
        try {
            // Rethrows the exception being handled, so this may be called only from inside a catch
            // block.
            throw;
        } catch (const std::exception& e) {
            if (vcl::Application)
                vcl::Application->HandleException(this, e);
        } catch (...) {
            if (vcl::Application)
                vcl::Application->HandleException(this, vcl::Exception("Unexpected exception in a drop target"));
        }
    } catch (...) {
        // The exception handler itself failed: nothing more may leave the OLE call.
    }
}

win::HRESULT TCustomDropTarget::DragEnter(win::IDataObject* data, win::DWORD keyState, TPoint point,
                                          win::DWORD* effect) {
    // OLE passes the allowed effects in and reads the chosen one back; a null pointer is refused
    // before any state changes.
    if (!effect)
        return win::E_INVALIDARG;
    int32_t e = int32_t(*effect);
    try {
        win::HRESULT hr = DropTargetEnter(data, keyState, point, e);
        *effect = win::DWORD(e);
        return hr;
    } catch (...) {
        DropTargetHandleException();
        // A failed entry drops the data object, unless a transfer thread still reads it.
        if (!FAsyncTransfer)
            FDataObject = nullptr;
        *effect = win::DROPEFFECT_NONE;
        return win::E_UNEXPECTED;
    }
}

win::HRESULT TCustomDropTarget::DragOver(win::DWORD keyState, TPoint point, win::DWORD* effect) {
    if (!effect)
        return win::E_INVALIDARG;
    int32_t e = int32_t(*effect);
    try {
        win::HRESULT hr = DropTargetOver(keyState, point, e);
        *effect = win::DWORD(e);
        return hr;
    } catch (...) {
        DropTargetHandleException();
        *effect = win::DROPEFFECT_NONE;
        return win::E_UNEXPECTED;
    }
}

win::HRESULT TCustomDropTarget::DragLeave() {
    win::HRESULT hr = win::S_OK;
    try {
        DropTargetLeave();
    } catch (...) {
        DropTargetHandleException();
        hr = win::E_UNEXPECTED;
    }
    // The drag state is reset even when the leave handling failed, so the next DragEnter begins
    // with no target, helper or image.
    FTarget = nullptr;
    FDropTargetHelper = nullptr;
    FDragImageHandle = nullptr;
    FDragWithoutTarget = false;
    return hr;
}

win::HRESULT TCustomDropTarget::Drop(win::IDataObject* data, win::DWORD keyState, TPoint point, win::DWORD* effect) {
    win::HRESULT hr;
    // With a null effect pointer the drop still runs, with no allowed effects, and its cleanup
    // still happens, but the call reports E_INVALIDARG.
    int32_t e = effect ? int32_t(*effect) : 0;
    try {
        hr = DropTargetDrop(keyState, point, e);
        // The helper, or the image-list drag image, ends with the drop.
        if (FDropTargetHelper) {
            TPoint screen = point;
            FDropTargetHelper->Drop(data, &screen, win::DWORD(e));
        } else if (FDragImageHandle && FTarget) {
            win::ImageList_DragLeave(FTarget->GetHandle());
        }
    } catch (...) {
        DropTargetHandleException();
        hr = win::E_UNEXPECTED;
        e = 0;
    }
    // Runs after every drop, failed or not. It releases the drag state and, outside a transfer,
    // the data.
    try {
        DropTargetEndDrop();
    } catch (...) {
        DropTargetHandleException();
        hr = win::E_UNEXPECTED;
        e = 0;
    }
    if (effect)
        *effect = win::DWORD(e);
    return effect ? hr : win::E_INVALIDARG;
}

win::HRESULT TCustomDropTarget::DropTargetEnter(win::IDataObject* data, win::DWORD keyState, TPoint point,
                                                int32_t& effect) {
    // The last drop's data is still being read on its thread: no new drag until the transfer has ended.
    if (FAsyncTransfer) {
        effect = win::DROPEFFECT_NONE;
        return win::S_OK;
    }
    // Clears data read for an earlier drag. The multi target would raise here during a transfer,
    // which the check above prevents.
    ClearData();
    FDataObject = win::ComPtr<win::IDataObject>(data);
    const TPoint screen = point;
    FDragWithoutTarget = false;
    // OLE gives the point in screen coordinates. It is kept in that form for the drag-image helper
    // and converted to client coordinates for the handlers.
    FTarget = HitTest(screen);
    if (FTarget) {
        point = TargetClientPoint(screen);
        // Seeds the last point for DragOver's image movement and for auto-scroll.
        FLastPoint = point;
    } else {
        // Without a control under the cursor this drag shows no image and never scrolls (ShowImage and
        // AutoScroll keep their values for the next one).
        FDragWithoutTarget = true;
    }
    // Only data that offers a usable format gets events. Otherwise the data object is dropped, and
    // DragOver later reports the refusal.
    if (data && HasValidFormats(data)) {
        FScrollHorizontal = FScrollVertical = false;
        if (DragScrolls() && FTarget && FTarget->HandleAllocated()) {
            auto style = win::DWORD(win::GetWindowLong(FTarget->GetHandle(), win::GWL_STYLE));
            FScrollHorizontal = (style & win::WS_HSCROLL) != 0;
            FScrollVertical = (style & win::WS_VSCROLL) != 0;
            if (FScrollHorizontal || FScrollVertical) {
                // The no-scroll zone is the client area inset by the font height on each scrolling
                // axis. For a 200 by 100 client area, a font height of -13 and both scroll bars,
                // it is (13, 13)-(187, 87).
                FNoScrollZone = FTarget->GetClientRect();
                int32_t inset = std::abs(FTarget->GetFont()->GetHeight());
                if (FScrollVertical) {
                    FNoScrollZone.Top += inset;
                    FNoScrollZone.Bottom -= inset;
                }
                if (FScrollHorizontal) {
                    FNoScrollZone.Left += inset;
                    FNoScrollZone.Right -= inset;
                }
            }
        }
        // With GetDataOnEnter the data is read here, and a failed read refuses the whole drag; an
        // asynchronous read reports success at once.
        if (FGetDataOnEnter && !GetData(effect)) {
            FDataObject = nullptr;
            effect = win::DROPEFFECT_NONE;
            return win::DV_E_CLIPFORMAT;
        }
        TShiftState shiftState = KeysToShiftState(uint16_t(keyState));
        // The handler sees the effect already narrowed by drag types, keys and scrolling, and may
        // change it; a final 0 drops the data object.
        effect = GetValidDropEffect(shiftState, point, effect);
        DoEnter(shiftState, point, effect);
        if (effect == 0)
            FDataObject = nullptr;
    } else {
        FDataObject = nullptr;
        effect = win::DROPEFFECT_NONE;
    }
    // The drag image: the shell's helper when there is one, else the image list's drag image.
    FDragImageHandle = nullptr;
    if (!DragShowsImage())
        return win::S_OK;
    void* helper = nullptr;
    // The shell helper draws the source's drag image over the target window. If it cannot be
    // created, or it refuses DragEnter, the image-list path below is tried instead.
    if (win::SUCCEEDED(win::CoCreateInstance(CLSID_DragDropHelper, nullptr, win::CLSCTX_INPROC_SERVER,
                                             IDropTargetHelper::Iid, &helper)) &&
        helper) {
        FDropTargetHelper = win::ComPtr<IDropTargetHelper>::Attach(static_cast<IDropTargetHelper*>(helper));
        TPoint at = screen;
        if (win::FAILED(FDropTargetHelper->DragEnter(FTarget ? FTarget->GetHandle() : nullptr, data, &at,
                                                     win::DWORD(effect))))
            FDropTargetHelper = nullptr;
    }
    if (!FDropTargetHelper) {
        FDragImageHandle = win::ImageList_GetDragImage(nullptr, &FImageHotSpot);
        if (FDragImageHandle) {
            // The cursor part of the drag image is replaced by the transparent image 0, placed at
            // the image's hot spot.
            win::ImageList_SetDragCursorImage(FDragCursorImages->GetHandle(), 0, FImageHotSpot.X, FImageHotSpot.Y);
            if (FTarget) {
                // Image-list drag positions are relative to the window, not to its client area.
                TPoint p = ClientToWindowPoint(FTarget->GetHandle(), point);
                win::ImageList_DragEnter(FTarget->GetHandle(), p.X, p.Y);
            }
        }
    }
    return win::S_OK;
}

win::HRESULT TCustomDropTarget::DropTargetOver(win::DWORD keyState, TPoint point, int32_t& effect) {
    // DragEnter found no control under the cursor, so the drag is refused on every move.
    if (!FTarget) {
        effect = win::DROPEFFECT_NONE;
        return win::E_UNEXPECTED;
    }
    const TPoint screen = point;
    point = TargetClientPoint(screen);
    TShiftState shiftState = KeysToShiftState(uint16_t(keyState));
    win::HRESULT hr = win::S_OK;
    bool scrolling = false;
    if (FDataObject) {
        effect = GetValidDropEffect(shiftState, point, effect);
        DoDragOver(shiftState, point, effect);
        // The scroll bit comes from GetValidDropEffect or the handler. It starts the timer only
        // when the timer is not already running, so AutoScrollStep's own restarts are not reset on
        // every move.
        scrolling = (uint32_t(effect) & win::DROPEFFECT_SCROLL) != 0;
        if (scrolling && !FScrollTimer->GetEnabled()) {
            FScrollTimer->SetInterval(uint32_t(std::max(AutoScrollDelay, 1)));
            FScrollTimer->SetEnabled(true);
        }
    } else {
        // Refused on entry: the effect is still told, with the refusal.
        effect = GetValidDropEffect(shiftState, point, effect);
        hr = win::DV_E_CLIPFORMAT;
    }
    if (FDropTargetHelper) {
        TPoint at = screen;
        FDropTargetHelper->DragOver(&at, win::DWORD(effect));
    } else if (FDragImageHandle && !scrolling && (point.X != FLastPoint.X || point.Y != FLastPoint.Y)) {
        // The image-list image moves only when the point has changed and no scroll is pending;
        // AutoScrollStep redraws it after scrolling.
        TPoint p = ClientToWindowPoint(FTarget->GetHandle(), point);
        win::ImageList_DragMove(p.X, p.Y);
    }
    // Kept in client coordinates for AutoScrollStep, which decides its directions from it.
    FLastPoint = point;
    return hr;
}

void TCustomDropTarget::DropTargetLeave() {
    if (!FAsyncTransfer) {
        // FDataObject is already empty while ClearData runs, and the object itself is released
        // only when this local goes out of scope.
        win::ComPtr<win::IDataObject> data = std::move(FDataObject);
        ClearData();
    }
    // A pending scroll step must not run after the cursor has left.
    StopScrollTimer();
    if (FDropTargetHelper)
        FDropTargetHelper->DragLeave();
    else if (FDragImageHandle && FTarget)
        win::ImageList_DragLeave(FTarget->GetHandle());
    DoLeave();
}

win::HRESULT TCustomDropTarget::DropTargetDrop(win::DWORD keyState, TPoint point, int32_t& effect) {
    StopScrollTimer();
    // A drag refused on entry, or a transfer still running, refuses the drop.
    if (!FDataObject || FAsyncTransfer) {
        effect = win::DROPEFFECT_NONE;
        return win::E_UNEXPECTED;
    }
    TShiftState shiftState = KeysToShiftState(uint16_t(keyState));
    point = TargetClientPoint(point);
    effect = GetValidDropEffect(shiftState, point, effect);
    // With GetDataOnEnter the data was read on entry and is not read again. Otherwise a failed
    // read turns the drop into no effect.
    if (FGetDataOnEnter || GetData(effect))
        DoDrop(shiftState, point, effect);
    else
        effect = win::DROPEFFECT_NONE;
    return win::S_OK;
}

void TCustomDropTarget::DropTargetEndDrop() {
    FDropTargetHelper = nullptr;
    FTarget = nullptr;
    FDragImageHandle = nullptr;
    FDragWithoutTarget = false;
    // During an asynchronous transfer the data and the data object stay until the transfer has ended.
    if (FAsyncTransfer)
        return;
    // As in DropTargetLeave, the data object outlives ClearData and is released when the local
    // goes.
    win::ComPtr<win::IDataObject> data = std::move(FDataObject);
    ClearData();
}

// ---- Effects, data and feedback ----------------------------------------------------------------------------

int32_t TCustomDropTarget::GetValidDropEffect(TShiftState shiftState, TPoint point, int32_t effect) {
    // Only effects that both the source and the drag types allow survive; the key state then picks
    // among them.
    int32_t allowed = effect & DragTypesToDropEffect(FDragTypes);
    int32_t result = ShiftStateToDropEffect(shiftState, allowed, true);
    if (DragScrolls() && (FScrollHorizontal || FScrollVertical)) {
        // Outside the no-scroll zone the scroll bit is added on top of the chosen effect. With the
        // zone (13, 13)-(187, 87), a point at (5, 50) gets the bit and one at (50, 50) loses it.
        if (win::Contains(FNoScrollZone, point))
            result = int32_t(uint32_t(result) & ~win::DROPEFFECT_SCROLL);
        else
            result = int32_t(uint32_t(result) | win::DROPEFFECT_SCROLL);
    }
    // The handler has the last word, after scrolling was decided.
    if (OnGetDropEffect)
        OnGetDropEffect(this, shiftState, point, result);
    return result;
}

bool TCustomDropTarget::GetData(int32_t effect) {
    ClearData();
    win::ComPtr<win::IAsyncOperation> operation;
    // Asynchronous reading needs AllowAsyncTransfer, a data object that supports IAsyncOperation,
    // and a source that reports async mode. A failed mode query counts as synchronous.
    if (FAllowAsyncTransfer && FDataObject) {
        operation = FDataObject.As<win::IAsyncOperation>();
        win::BOOL async = win::FALSE;
        if (operation && (win::FAILED(operation->GetAsyncMode(&async)) || !async))
            operation = nullptr;
    }
    if (!operation)
        return DoGetData();
    if (OnStartAsyncTransfer)
        OnStartAsyncTransfer(this);
    // Set before the thread exists, so DropTargetEndDrop and DropTargetLeave keep the data object
    // for it.
    FAsyncTransfer = true;
    // A transfer that cannot start is no transfer.
    vcl::ScopeExit notStarted([this]() noexcept { FAsyncTransfer = false; });
    // Marks the operation as started at the source before the reading thread is made.
    operation->StartOperation(nullptr);
    auto* thread = new TDropTargetTransferThread(this, effect, FDataObject.Get());
    notStarted.Dismiss();
    thread->Start();
    // True means only that the read has started; the data is ready when OnEndAsyncTransfer fires.
    return true;
}

void TCustomDropTarget::TransferEnded(TObject*) {
    // Cleared first, since the multi target's ClearData raises while the flag is set.
    FAsyncTransfer = false;
    // The data was read for OnEndAsyncTransfer; afterwards it goes, as after a drop.
    vcl::TryFinally(
        [&] {
            if (OnEndAsyncTransfer)
                OnEndAsyncTransfer(this);
        },
        [&] {
            win::ComPtr<win::IDataObject> data = std::move(FDataObject);
            ClearData();
        });
}

int32_t TCustomDropTarget::GetPreferredDropEffect() {
    TPreferredDropEffectClipboardFormat format;
    // Gives 0 when the data object does not carry the preferred drop effect format.
    return format.GetData(FDataObject.Get()) ? int32_t(format.GetValue()) : 0;
}

bool TCustomDropTarget::SetPerformedDropEffect(int32_t effect) {
    TPerformedDropEffectClipboardFormat format;
    format.SetValue(uint32_t(effect));
    win::STGMEDIUM medium;
    // Writes the effect back into the source's data object, where the source can read what the
    // target did.
    return format.SetData(FDataObject.Get(), format.GetFormatEtc(), medium);
}

bool TCustomDropTarget::SetPasteSucceeded(int32_t effect) {
    TPasteSuccededClipboardFormat format;
    format.SetValue(uint32_t(effect));
    win::STGMEDIUM medium;
    return format.SetData(FDataObject.Get(), format.GetFormatEtc(), medium);
}

int32_t TCustomDropTarget::PasteFromClipboard() {
    // A new read would clear data that the transfer thread is still filling.
    if (FAsyncTransfer)
        throw vcl::Exception(dropTargetAsyncMessage);
    win::IDataObject* clipboard = nullptr;
    OleCheck(win::OleGetClipboard(&clipboard));
    // The reference returned by the clipboard is taken over, not added to.
    FDataObject = win::ComPtr<win::IDataObject>::Attach(clipboard);
    // Released in every case, unless a transfer reads it on: then its end releases it.
    vcl::ScopeExit release([this]() noexcept {
        if (!FAsyncTransfer)
            FDataObject = nullptr;
    });
    int32_t effect = GetPreferredDropEffect();
    // The preferred effect is reported only when some data was read; otherwise the paste reports
    // 0.
    int32_t result = GetData(effect) ? effect : 0;
    DoPaste(result);
    return result;
}

void TCustomDropTarget::Assign(vcl::TPersistent* source) {
    // A clipboard source pastes, and an IDataObject source is read as a copy. Anything else, or an
    // IDataObject whose read fails, goes to the base Assign.
    if (dynamic_cast<vcl::TClipboard*>(source)) {
        PasteFromClipboard();
        return;
    }
    if (auto* object = dynamic_cast<win::IDataObject*>(source)) {
        if (FAsyncTransfer)
            throw vcl::Exception(dropTargetAsyncMessage);
        FDataObject = win::ComPtr<win::IDataObject>(object);
        vcl::ScopeExit release([this]() noexcept {
            if (!FAsyncTransfer)
                FDataObject = nullptr;
        });
        if (GetData(win::DROPEFFECT_COPY))
            return;
    }
    TDragDropComponent::Assign(source);
}

// ---- Events --------------------------------------------------------------------------------------------------

void TCustomDropTarget::DoEnter(TShiftState shiftState, TPoint point, int32_t& effect) {
    if (OnEnter)
        OnEnter(this, shiftState, point, effect);
}

void TCustomDropTarget::DoDragOver(TShiftState shiftState, TPoint point, int32_t& effect) {
    if (OnDragOver)
        OnDragOver(this, shiftState, point, effect);
}

void TCustomDropTarget::DoDrop(TShiftState shiftState, TPoint point, int32_t& effect) {
    if (OnDrop)
        OnDrop(this, shiftState, point, effect);
    // A handler that set the effect to 0 has declined the drop, and nothing is reported back.
    if (effect == 0)
        return;
    // A move the source does itself would delete what the target only copied: tell it a copy was made.
    if (FOptimizedMove && (effect & win::DROPEFFECT_MOVE))
        effect = (effect & ~int32_t(win::DROPEFFECT_MOVE)) | int32_t(win::DROPEFFECT_COPY);
    // The effect is passed by reference, so the value Drop returns to OLE is this changed one too.
    SetPerformedDropEffect(effect);
}

void TCustomDropTarget::DoLeave() {
    if (OnLeave)
        OnLeave(this);
}

void TCustomDropTarget::DoPaste(int32_t& effect) {
    // A paste runs the drop handlers with no keys and the point (0, 0).
    DoDrop(TShiftState(), TPoint{0, 0}, effect);
    if (effect != 0)
        SetPasteSucceeded(effect);
}

void TCustomDropTarget::DoScroll(TPoint point, TScrolDirections& scroll, int32_t& interval) {
    if (OnScroll)
        OnScroll(this, point, scroll, interval);
}

// ---- Auto-scroll -------------------------------------------------------------------------------------------

void TCustomDropTarget::StopScrollTimer() {
    FScrollTimer->SetEnabled(false);
}

void TCustomDropTarget::AutoScrollStep(TObject*) {
    // The timer is stopped at once, so a slow handler cannot see overlapping ticks; it is
    // restarted at the end only if scrolling goes on.
    StopScrollTimer();
    int32_t interval = AutoScrollInterval;
    TScrolDirections scroll;
    // Directions come from where the last point lies outside the zone. With the zone (13,
    // 13)-(187, 87) and the point (5, 95), they are down and left.
    if (!win::Contains(FNoScrollZone, FLastPoint)) {
        if (FLastPoint.Y < FNoScrollZone.Top)
            scroll.Include(sdirUp);
        else if (FLastPoint.Y >= FNoScrollZone.Bottom)
            scroll.Include(sdirDown);
        if (FLastPoint.X < FNoScrollZone.Left)
            scroll.Include(sdirLeft);
        else if (FLastPoint.X >= FNoScrollZone.Right)
            scroll.Include(sdirRight);
    }
    // OnScroll may change the directions and the wait before the next step. Emptying the
    // directions stops auto-scrolling until DragOver starts the timer again.
    DoScroll(FLastPoint, scroll, interval);
    if (scroll.Empty() || !FTarget)
        return;
    // The image-list image is hidden while the window scrolls and drawn again at the last point
    // afterwards.
    if (FDragImageHandle)
        win::ImageList_DragLeave(FTarget->GetHandle());
    vcl::TryFinally(
        [&] {
            if (scroll.Contains(sdirUp))
                FTarget->Perform(win::WM_VSCROLL, win::SB_LINEUP, 0);
            else if (scroll.Contains(sdirDown))
                FTarget->Perform(win::WM_VSCROLL, win::SB_LINEDOWN, 0);
            // FTarget is checked again, since the vertical scroll message runs the control's own
            // message handling first.
            if (FTarget && scroll.Contains(sdirLeft))
                FTarget->Perform(win::WM_HSCROLL, win::SB_LINEUP, 0);
            else if (FTarget && scroll.Contains(sdirRight))
                FTarget->Perform(win::WM_HSCROLL, win::SB_LINEDOWN, 0);
        },
        [&] {
            if (FDragImageHandle && FTarget) {
                TPoint p = ClientToWindowPoint(FTarget->GetHandle(), FLastPoint);
                win::ImageList_DragEnter(FTarget->GetHandle(), p.X, p.Y);
            }
            // Runs even if a scroll message raised, so the image comes back and scrolling
            // continues.
            FScrollTimer->SetInterval(uint32_t(std::max(interval, 1)));
            FScrollTimer->SetEnabled(true);
        });
}

// ---- TCustomDropMultiTarget ----------------------------------------------------------------------------------

TCustomDropMultiTarget::TCustomDropMultiTarget(vcl::TComponent* owner) : TCustomDropTarget(owner) {
    // By default the multi target reads its data on drop, not on entry.
    SetDragtypes({dtCopy, dtLink});
    SetGetDataOnEnter(false);
    FDataFormats = std::make_unique<TDataFormats>();
}

TCustomDropMultiTarget::~TCustomDropMultiTarget() {
    // Each data format leaves the list as it goes.
    while (FDataFormats->Count() > 0)
        delete FDataFormats->Formats(FDataFormats->Count() - 1);
    FDataFormats.reset();
}

bool TCustomDropMultiTarget::DoGetData() {
    win::IDataObject* data = GetDataObject();
    bool result = false;
    // Every format that the data object offers and the handler accepts reads its part. The result
    // is true if any read succeeded, and the loop does not stop at the first.
    for (int32_t i = 0; i < FDataFormats->Count(); ++i) {
        TCustomDataFormat* format = FDataFormats->Formats(i);
        if (!format->HasValidFormats(data))
            continue;
        bool accept = true;
        DoAcceptFormat(format, accept);
        if (accept && format->GetData(data))
            result = true;
    }
    return result;
}

void TCustomDropMultiTarget::ClearData() {
    // Callers check the transfer flag first; this guard keeps data that a transfer thread is
    // filling from being cleared.
    if (GetAsyncTransfer())
        throw vcl::Exception(dropTargetAsyncMessage);
    for (int32_t i = 0; i < FDataFormats->Count(); ++i)
        FDataFormats->Formats(i)->Clear();
}

bool TCustomDropMultiTarget::HasValidFormats(win::IDataObject* dataObject) {
    if (!dataObject)
        return false;
    win::IEnumFORMATETC* enumerator = nullptr;
    // A null data object, or one that cannot enumerate its formats, has nothing valid.
    if (win::FAILED(dataObject->EnumFormatEtc(win::DATADIR_GET, &enumerator)) || !enumerator)
        return false;
    auto formats = win::ComPtr<win::IEnumFORMATETC>::Attach(enumerator);
    if (win::FAILED(formats->Reset()))
        return false;
    win::FORMATETC formatEtc;
    win::ULONG fetched = 0;
    // For each offered format, the first data format that accepts it, finds its data in the object
    // and passes OnAcceptFormat ends the search with true.
    while (win::SUCCEEDED(formats->Next(1, &formatEtc, &fetched)) && fetched == 1) {
        for (int32_t i = 0; i < FDataFormats->Count(); ++i) {
            TCustomDataFormat* format = FDataFormats->Formats(i);
            if (!format->AcceptFormat(formatEtc) || !format->HasValidFormats(dataObject))
                continue;
            bool accept = true;
            DoAcceptFormat(format, accept);
            if (accept)
                return true;
        }
        // Reset so a stale count cannot keep the loop going after the last format.
        fetched = 0;
    }
    return false;
}

void TCustomDropMultiTarget::DoAcceptFormat(TCustomDataFormat* dataFormat, bool& accept) {
    if (OnAcceptFormat)
        OnAcceptFormat(this, dataFormat, accept);
}

// ---- Property tables ----------------------------------------------------------------------------------------

void RegisterDropTargetTables() {
    vcl::RegisterEnumNames<TDragType>({"dtCopy", "dtMove", "dtLink"});
    using T = TCustomDropTarget;
    // Declared defaults: the properties without one are always stored, so a layout keeps the values it states
    // even where a fresh target has them.
    vcl::DefineClassProperties<T, vcl::TComponent>()
        .Property("Dragtypes", &T::GetDragtypes, &T::SetDragtypes)
        .NoDefault()
        .Property("GetDataOnEnter", &T::GetGetDataOnEnter, &T::SetGetDataOnEnter)
        .NoDefault()
        .Event("OnEnter", &T::OnEnter)
        .Event("OnDragOver", &T::OnDragOver)
        .Event("OnLeave", &T::OnLeave)
        .Event("OnDrop", &T::OnDrop)
        .Event("OnGetDropEffect", &T::OnGetDropEffect)
        .Event("OnScroll", &T::OnScroll)
        .Event("OnStartAsyncTransfer", &T::OnStartAsyncTransfer)
        .Event("OnEndAsyncTransfer", &T::OnEndAsyncTransfer)
        .Property("ShowImage", &T::GetShowImage, &T::SetShowImage)
        .NoDefault()
        .Property("Target", &T::GetTarget, &T::SetTarget)
        .Property("MultiTarget", &T::GetMultiTarget, &T::SetMultiTarget)
        .Default(false)
        .Property("AutoScroll", &T::GetAutoScroll, &T::SetAutoScroll)
        .Default(true)
        .Property("OptimizedMove", &T::GetOptimizedMove, &T::SetOptimizedMove)
        .Default(false)
        .Property("AllowAsyncTransfer", &T::GetAllowAsyncTransfer, &T::SetAllowAsyncTransfer)
        .NoDefault();
    vcl::LinkPropertyTable(typeid(TCustomDropMultiTarget), typeid(TCustomDropTarget));
}

} // namespace dragdrop
