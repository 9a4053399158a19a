// A control's two drags: its own drag and drop inside it (a TlkDragAndDropObject follows the pointer and
// chooses the cursor; the operation ends accepted on release, refused on Escape or a cancel), and the class
// library's drag between controls with the copy cursor while Ctrl is held and optional drag images.
#include "lookandfeel/lkControls.h"
#include "lookandfeel/lkGraphics.h"

#include "platform/vcl/Application.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Scope.h"
#include "platform/win/user/Messages.h"
#include "platform/win/user/User.h"

namespace lookandfeel {

namespace {

// The class library's drag object most recently seen over a TlkControl.
vcl::TDragObject* LastDragObject = nullptr;

} // namespace

// Returns what DragOver last recorded. It becomes null when a drag leaves a control, or when the
// recorded TlkDragControlObject finishes.
vcl::TDragObject* CurrentDragObject() { return LastDragObject; }

// ---- TlkDragAndDropObject -------------------------------------------------------------------------------

TlkDragAndDropObject::TlkDragAndDropObject(TlkControl* control) : FControl(control) {}

TlkCanvas* TlkDragAndDropObject::GetCanvas() const { return FControl->GetLkCanvas(); }

void TlkDragAndDropObject::SetDirty(bool value) {
    // DirtyChanged runs only when SetIfChanged reports a change, so setting the same value again
    // does not call it a second time.
    if (vcl::SetIfChanged(FDirty, value))
        DirtyChanged();
}

// Both points start at the pointer's current position, converted from screen to client
// coordinates, before BeginDragAndDrop runs. Its base calls DirtyChanged.
void TlkDragAndDropObject::Init() {
    win::TPoint p;
    win::GetCursorPos(&p);
    CurMousePos = PrevMousePos = FControl->ScreenToClient(p);
    BeginDragAndDrop();
}

// The old current point moves into PrevMousePos before the new one is stored. For example, moves
// to (10,5) then (12,5) leave Prev=(10,5) and Cur=(12,5) when DragAndDrop runs.
void TlkDragAndDropObject::DoDragAndDrop(const vcl::TPoint& point, bool& accepted) {
    PrevMousePos = CurMousePos;
    CurMousePos = point;
    DragAndDrop(point, accepted);
}

// BeforeEndDragAndDrop runs first; its base sets the object dirty, so DirtyChanged fires before
// EndDragAndDrop.
void TlkDragAndDropObject::DoEndDragAndDrop(bool accepted) {
    BeforeEndDragAndDrop(accepted);
    EndDragAndDrop(accepted);
}

vcl::TCursor TlkDragAndDropObject::GetDragAndDropCursor(bool accepted) {
    return accepted ? vcl::crDrag : vcl::crNoDrop;
}

// The base clears the dirty flag and applies the virtual cursor on each move, so a descendant that
// overrides only GetDragAndDropCursor still has its cursor shown.
void TlkDragAndDropObject::DragAndDrop(const vcl::TPoint&, bool& accepted) {
    SetDirty(false);
    vcl::Screen->SetCursor(GetDragAndDropCursor(accepted));
}

// ---- The control's own drag and drop --------------------------------------------------------------------

TlkDragAndDropObject* TlkControl::GetDragAndDropObject() {
    // Made on first use: from the factory when one is set, else a plain TlkDragAndDropObject. It
    // lives until FinishDragAndDrop resets it.
    if (!FDragAndDropObject)
        FDragAndDropObject = FDragAndDropObjectClass ? FDragAndDropObjectClass(this)
                                                     : std::make_unique<TlkDragAndDropObject>(this);
    return FDragAndDropObject.get();
}

void TlkControl::SetDragAndDropObjectClass(TDragAndDropObjectFactory value) {
    FDragAndDropObjectClass = std::move(value);
}

void TlkControl::SetDragAndDropState(TlkDragAndDropState value) {
    if (!vcl::SetIfChanged(FDragAndDropState, value))
        return;
    // A return to ddsNone calls MouseCaptureReleased, except while FinishDragAndDrop is running.
    if (value == ddsNone && !FFinishingDragAndDrop)
        MouseCaptureReleased();
}

// The object's Init runs before the capture is taken. The screen cursor is saved so that
// EndDragAndDrop can restore it.
void TlkControl::BeginDragAndDrop() {
    GetDragAndDropObject()->Init();
    win::SetCapture(GetHandle());
    FDragAndDropPrevCursor = vcl::Screen->GetCursor();
    SetDragAndDropState(ddsInProcess);
}

void TlkControl::DragAndDrop(const vcl::TPoint& p, bool& accepted) { GetDragAndDropObject()->DoDragAndDrop(p, accepted); }

void TlkControl::EndDragAndDrop(bool accepted) {
    SetDragAndDropState(ddsNone);
    vcl::Screen->SetCursor(FDragAndDropPrevCursor);
    // Capture is released only when this control has a window and still holds the capture, so
    // another window's capture is left alone.
    if (HandleAllocated() && win::GetCapture() == GetHandle())
        win::ReleaseCapture();
    SetMouseCaptureObject(nullptr);
    // The drag object hears the end last, after the state, cursor, capture and capture object have
    // been reset.
    GetDragAndDropObject()->DoEndDragAndDrop(accepted);
}

void TlkControl::FinishDragAndDrop(bool accepted) {
    // A call made while finishing, for example from a callback below, returns at once.
    if (FFinishingDragAndDrop)
        return;
    // The link detects whether the control is destroyed by the callbacks made inside the block.
    TlkObjectLinkScope link(this);
    {
        vcl::TSetForScope finishing(FFinishingDragAndDrop, true);
        // Only an operation in process gets EndDragAndDrop; one still starting just returns to
        // ddsNone.
        if (FDragAndDropState == ddsInProcess)
            EndDragAndDrop(accepted);
        else
            SetDragAndDropState(ddsNone);
        // If the control is gone, none of its members may be touched.
        if (!link.Alive())
            return;
    }
    // The object is dropped, so the next operation makes a fresh one through the factory.
    FDragAndDropObject.reset();
}

// ---- The class library's drag ---------------------------------------------------------------------------

void TlkDragControlObject::Finished(vcl::TObject* target, int32_t x, int32_t y, bool accepted) {
    // The recorded pointer is cleared before the object deletes itself; nothing may use the object
    // after this call.
    vcl::TDragControlObject::Finished(target, x, y, accepted);
    if (LastDragObject == this)
        LastDragObject = nullptr;
    delete this;
}

vcl::TCursor TlkDragControlObject::GetDragCursor(bool accepted, int32_t x, int32_t y) {
    // The copy cursor is used only over a target that accepts while Ctrl is held; otherwise the
    // base chooses.
    if (accepted && IsCtrlPressed())
        return crlkDragCopy;
    return vcl::TDragControlObject::GetDragCursor(accepted, x, y);
}

void TlkControl::DoStartDrag(vcl::TDragObject*& dragObject) {
    vcl::TCustomControl::DoStartDrag(dragObject);
    // An object that the base call supplied is kept as is.
    if (dragObject)
        return;
    dragObject = CreateDragObject();
    // A refused object is deleted and the drag cancelled. A null object from CreateDragObject is
    // left null.
    if (dragObject && !AcceptsDragObject(dragObject)) {
        delete dragObject;
        dragObject = nullptr;
        vcl::CancelDrag();
    }
}

void TlkControl::DragOver(vcl::TObject* source, int32_t x, int32_t y, vcl::TDragState state, bool& accept) {
    // The class library hands a control's drag over as the dragged control: the drag object is the current
    // one.
    vcl::TDragObject* object = dynamic_cast<vcl::TDragObject*>(source);
    if (!object)
        object = vcl::CurrentDragObject();
    // dsDragLeave clears the record, so CurrentDragObject answers null once the drag has left.
    LastDragObject = state == vcl::dsDragLeave ? nullptr : object;
    vcl::TCustomControl::DragOver(source, x, y, state, accept);
}

void TlkControl::DoEndDrag(vcl::TObject* target, int32_t x, int32_t y) {
    TlkObjectLinkScope link(this);
    vcl::TCustomControl::DoEndDrag(target, x, y);
    // The images are released only if the control survived the base call.
    if (link.Alive())
        FDragImages.reset();
}

// The list is built once and kept until DoEndDrag. The result is null when images are not wanted
// or the list is empty.
vcl::TDragImageList* TlkControl::GetDragImages() {
    if (!HasDragImages())
        return nullptr;
    if (!FDragImages) {
        FDragImages = CreateDragImages();
        InitDragImages(FDragImages.get());
    }
    return FDragImages->GetCount() > 0 ? FDragImages.get() : nullptr;
}

void TlkControl::InitDragImages(TlkDragImageList* list) {
    const vcl::TPoint size = DragImagesSize();
    list->SetWidth(size.X);
    list->SetHeight(size.Y);
    // A zero or negative size sets the list's dimensions but adds no image. The list stays empty,
    // and GetDragImages returns null.
    if (size.X <= 0 || size.Y <= 0)
        return;
    vcl::TBitmap image;
    image.SetSize(size.X, size.Y);
    TlkCanvas canvas(image.GetCanvas());
    DrawDragImage(&canvas, {0, 0, size.X, size.Y});
    // The bitmap's transparent colour serves as the mask when the image is added.
    list->AddMasked(&image, image.GetTransparentColor());
}

} // namespace lookandfeel
