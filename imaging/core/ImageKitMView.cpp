// The multi-image view: construction, the entry list, layout and Update, scrolling, selection by mouse and
// keys, playing, and the messages it answers.
#include "imaging/core/ImageKitMView.h"

#include "imaging/core/IKBitmap.h"
#include "imaging/core/IKHelpers.h"
#include "imaging/core/IKVirtualDibList.h"
#include "imaging/core/IKWorkBitmaps.h"
#include "imaging/core/ImageKitMViewEntry.h"
#include "imaging/core/ImageKitProc.h"
#include "imaging/io/IOComponent.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/GraphicsObjects.h"
#include "platform/vcl/Picture.h"
#include "platform/vcl/Scope.h"
#include "platform/win/user/Keys.h"
#include "platform/win/user/Messages.h"
#include "platform/win/user/ScrollBars.h"
#include "platform/win/user/User.h"

#include <algorithm>
#include <climits>

namespace imaging {

namespace {

// The play timer's id.
constexpr uintptr_t PlayTimerId = 1;
// Display copies mapped at once (each takes at least 64 KiB of address space).
constexpr int32_t DisplayCopiesMapped = 1024;

// Sets a flag of the view for a scope and puts the old value back, unless the view was freed meanwhile (by
// a user handler called in the scope).
class MViewFlagWhileAlive {
public:
    // Keeps references to the flag and to the caller's watch, so both must outlive the guard. The
    // old value is read and the new one set in a single std::exchange.
    MViewFlagWhileAlive(bool& flag, bool value, const vcl::TAliveWatch& alive)
        : FFlag(flag), FOld(std::exchange(flag, value)), FAlive(alive) {}
    // The old value goes back only while the watch still reports the view alive. After a handler
    // has freed the view, FFlag refers to storage that no longer belongs to it.
    ~MViewFlagWhileAlive() {
        if (FAlive)
            FFlag = FOld;
    }
    // Not copyable, because two copies would each write the old value back.
    MViewFlagWhileAlive(const MViewFlagWhileAlive&) = delete;
    MViewFlagWhileAlive& operator=(const MViewFlagWhileAlive&) = delete;

private:
    // These reference the view's own flag and a watch that lives on the caller's stack, so a guard
    // lives only within one view method.
    bool& FFlag;
    bool FOld;
    const vcl::TAliveWatch& FAlive;
};

} // namespace

// ---- Captions ---------------------------------------------------------------------------------------------

TIKMText::TIKMText(vcl::TControl* owner, int32_t position)
    : Position(position), FOwner(owner), FFont(std::make_unique<vcl::TFont>()) {
    // A caption owned by a multi-image view starts with that view's font and background. Any other
    // owner gives the default font on a button-face background.
    if (auto* view = dynamic_cast<TImageKitMView*>(owner)) {
        FFont->Assign(view->GetFont());
        Background = view->GetBackground();
    } else {
        Background = vcl::clBtnFace;
    }
}

TIKMText::~TIKMText() = default;

// ---- Construction -----------------------------------------------------------------------------------------

TImageKitMView::TImageKitMView(vcl::TComponent* owner)
    : TIKView(owner), FCache(std::make_unique<TIKVirtualDIBList>()),
      FDisplayCache(std::make_unique<TIKVirtualDIBList>()), FThumbnailsBackground(vcl::clBtnFace),
      FThumbnailsBorderColor(vcl::clBtnFace) {
    // The source-image list keeps as many blocks mapped as the image cache size says.
    // SetImageCacheSize keeps the two in step later.
    FCache->SetMaxMapped(FImageCacheSize);
    // Display copies are small and every visible cell's is read at every paint: a limit below the cells in
    // view would map and unmap one per cell and paint.
    FDisplayCache->SetMaxMapped(DisplayCopiesMapped);
    // Held as a raw pointer but owned by the view. The destructor frees it last, after everything
    // else that may still use it.
    FIO = new TImageKitIO(this);
    FTransition = std::make_unique<TIKTransitionEffects>(this);
    FWallPaper = std::make_unique<vcl::TPicture>();
    // This DrawDib handle is used by PaletteChanged and closed in the destructor.
    FDrawDib = IKDrawDibOpen();
    // Default size of 180 by 90, keeping the current position.
    TIKView::SetBounds(FLeft, FTop, 180, 90);
    SetDpi(IKDisplay().DpiX, IKDisplay().DpiY);
}

TImageKitMView::~TImageKitMView() {
    // Cleared first, so watches taken from the token (SelectAt, KeyDown, the flag guards) no
    // longer count the view as alive.
    FAliveToken.Clear();
    // Writes the checked-out selected bitmap back while the source list still holds its entry.
    ClearSelection();
    AbortLoads();
    if (FStarter)
        FStarter->Stop();
    // Running jobs are taken out of FRunning under the library lock, then freed after the lock is
    // released.
    std::vector<std::unique_ptr<TLoadJob>> jobs;
    {
        std::lock_guard lock(IKLibraryLock());
        jobs.swap(FRunning);
    }
    for (auto& job : jobs)
        FreeJob(job.get());
    FStarter.reset();
    if (FMIO) {
        // FMIO is already null when mio->Free() runs, so anything reached during the free finds no
        // MIO on the view.
        TImageKitMIO* mio = std::exchange(FMIO, nullptr);
        mio->Free();
    }
    FreeProc();
    // Entries are released from the back. Each one returns its source block and its display copy
    // to their lists before the entry itself is destroyed.
    while (!FEntries.empty()) {
        TEntry* e = FEntries.back().get();
        FCache->ReleaseEntry(e->Image);
        FDisplayCache->ReleaseEntry(e->DisplayCopy);
        FEntries.pop_back();
    }
    FWallPaper.reset();
    FTransition.reset();
    // From here on, Update and PlayStep return at once.
    FDestroying = true;
    ClearSelection();
    // The play timer can only be killed through an existing window handle.
    if (FPlayTimer && HandleAllocated())
        win::KillTimer(FHandle, PlayTimerId);
    IKDrawDibClose(FDrawDib);
    if (FIO) {
        TImageKitIO* io = std::exchange(FIO, nullptr);
        io->Free();
    }
}

TImageKitMIO* TImageKitMView::GetMIO() {
    // Created on first use and attached to this view. It takes the current progress handler, and
    // SetOnProgress keeps that in step afterwards.
    if (!FMIO) {
        FMIO = new TImageKitMIO(this);
        FMIO->SetAttachedMView(this);
        FMIO->OnProgress = FOnProgress;
    }
    return FMIO;
}

void TImageKitMView::SetOnProgress(TIKProgressEvent value) {
    // The base class stores the handler in FOnProgress. An existing MIO is given the new handler
    // here; one created later gets it in GetMIO.
    TIKView::SetOnProgress(std::move(value));
    if (FMIO)
        FMIO->OnProgress = FOnProgress;
}

// ---- Entries ----------------------------------------------------------------------------------------------

TImageKitMView::TEntry* TImageKitMView::EntryAt(int32_t index) const {
    // Null for any index outside 0..ImageCount()-1, so every per-index getter and setter below
    // ignores a bad index.
    return index >= 0 && index < ImageCount() ? FEntries[size_t(index)].get() : nullptr;
}

void TImageKitMView::InsertImage(int32_t index) {
    // Stopping play first restores the saved selection through SelectInternal, so the index shift
    // below also adjusts it.
    SetPlaying(false);
    auto entry = std::make_unique<TEntry>();
    entry->Background = FBackground;
    entry->TopText = std::make_unique<TIKMText>(this, 0);
    entry->InfoText = std::make_unique<TIKMText>(this, 1);
    entry->BottomText = std::make_unique<TIKMText>(this, 2);
    // A negative index counts as 0, and an index at or past the end appends.
    index = std::max(index, 0);
    // The entry list and the load bookkeeping change together under the library lock.
    std::unique_lock lock(IKLibraryLock());
    if (index >= ImageCount()) {
        FEntries.push_back(std::move(entry));
    } else {
        FEntries.insert(FEntries.begin() + index, std::move(entry));
        // Loads for the entries at and after index are kept pointing at those entries.
        ShiftLoads(index, 1);
        // The entries at and after the index moved one place on.
        if (FSelectedImage >= index)
            ++FSelectedImage;
        for (int32_t& m : FMultiSelected)
            if (m >= index)
                ++m;
    }
    // Released before Update runs, because Update's FreeDisplayCopies takes the same lock.
    lock.unlock();
    FLastChange = lcInsert;
    FLastChangeIndex = index;
    NotifyListeners();
    Update();
}

bool TImageKitMView::DeleteImage(int32_t index) {
    // Returns false only for an index outside the list. Playing stops first, as in InsertImage.
    SetPlaying(false);
    if (index < 0 || index >= ImageCount())
        return false;
    // The selection is cleared before the erase so the selected bitmap is written back while its
    // entry exists. Only this single index is selected again afterwards; the multi-selection is
    // lost.
    const int32_t selected = FSelectedImage;
    ClearSelection();
    {
        std::lock_guard lock(IKLibraryLock());
        TEntry* e = FEntries[size_t(index)].get();
        FCache->ReleaseEntry(e->Image);
        FDisplayCache->ReleaseEntry(e->DisplayCopy);
        FEntries.erase(FEntries.begin() + index);
        // A load of the deleted entry stores nothing; later entries' loads follow them.
        FQueue.erase(std::remove(FQueue.begin(), FQueue.end(), index), FQueue.end());
        for (const auto& job : FRunning)
            if (job->IO && job->IO->GetTag() == index) {
                // Tag -2 matches no entry, so an aborting load of the deleted entry cannot store
                // into whatever entry now holds its index.
                job->IO->SetTag(-2);
                job->IO->SetAborting(true);
            }
        ShiftLoads(index + 1, -1);
    }
    // Example: with selection 5 and index 3 deleted, 4 is selected. With selection 3 and index 3
    // deleted out of 10, 3 stays (now the next image). Deleting the last of 4 while it is selected
    // gives 2. Emptying the list gives -1, which SelectInternal ignores.
    if (selected >= 0) {
        int32_t again = selected;
        if (selected > index || (selected == index && selected >= ImageCount()))
            again = selected - 1;
        SelectInternal(again);
    }
    FLastChange = lcDelete;
    FLastChangeIndex = index;
    NotifyListeners();
    return true;
}

int32_t TImageKitMView::TakeLastChange() {
    // Each change is handed out once, and the kind is reset to lcNone. FLastChangeIndex is not
    // reset.
    return std::exchange(FLastChange, int32_t(lcNone));
}

void TImageKitMView::SetImageDelay(int32_t index, int32_t milliseconds) {
    if (TEntry* e = EntryAt(index))
        e->Delay = milliseconds;
}

int32_t TImageKitMView::GetImageDelay(int32_t index) const {
    const TEntry* e = EntryAt(index);
    return e ? e->Delay : 0;
}

void TImageKitMView::SetImageOriginalWidth(int32_t index, int32_t value) {
    if (TEntry* e = EntryAt(index))
        FCache->SetOriginalWidth(e->Image, value);
}

void TImageKitMView::SetImageOriginalHeight(int32_t index, int32_t value) {
    if (TEntry* e = EntryAt(index))
        FCache->SetOriginalHeight(e->Image, value);
}

int32_t TImageKitMView::GetImageOriginalWidth(int32_t index) const {
    // Returns 0 when the index is bad or the entry has no stored image yet.
    const TEntry* e = EntryAt(index);
    return e && e->Image ? e->Image->OriginalWidth : 0;
}

int32_t TImageKitMView::GetImageOriginalHeight(int32_t index) const {
    const TEntry* e = EntryAt(index);
    return e && e->Image ? e->Image->OriginalHeight : 0;
}

void TImageKitMView::SetImageFileName(int32_t index, const std::string& fileName) {
    // The file name string is read and written only under the library lock.
    std::lock_guard lock(IKLibraryLock());
    if (TEntry* e = EntryAt(index))
        e->FileName = fileName;
}

std::string TImageKitMView::GetImageFileName(int32_t index) const {
    std::lock_guard lock(IKLibraryLock());
    const TEntry* e = EntryAt(index);
    return e ? e->FileName : std::string();
}

void TImageKitMView::SetImageID(int32_t index, int32_t id) {
    if (TEntry* e = EntryAt(index))
        e->ID = id;
}

int32_t TImageKitMView::GetImageID(int32_t index) const {
    const TEntry* e = EntryAt(index);
    // Returns -1 for a bad index.
    return e ? e->ID : -1;
}

int32_t TImageKitMView::GetImageBackground(int32_t index) const {
    const TEntry* e = EntryAt(index);
    return e ? e->Background : 0;
}

TIKMText* TImageKitMView::GetImageTopText(int32_t index) const {
    const TEntry* e = EntryAt(index);
    return e ? e->TopText.get() : nullptr;
}

TIKMText* TImageKitMView::GetImageInfoText(int32_t index) const {
    const TEntry* e = EntryAt(index);
    return e ? e->InfoText.get() : nullptr;
}

TIKMText* TImageKitMView::GetImageBottomText(int32_t index) const {
    const TEntry* e = EntryAt(index);
    return e ? e->BottomText.get() : nullptr;
}

bool TImageKitMView::HasImage(int32_t index) const {
    std::lock_guard lock(IKLibraryLock());
    const TEntry* e = EntryAt(index);
    // True once the entry has a block in the source list.
    return e && e->Image;
}

int32_t TImageKitMView::GetStoredWidth(int32_t index) {
    std::lock_guard lock(IKLibraryLock());
    const TEntry* e = EntryAt(index);
    // The width is read from the stored header, which maps the block first. The result is 0 when
    // there is no image or the block cannot be mapped.
    return e && e->Image ? FCache->ImageWidth(e->Image) : 0;
}

int32_t TImageKitMView::GetStoredHeight(int32_t index) {
    std::lock_guard lock(IKLibraryLock());
    const TEntry* e = EntryAt(index);
    return e && e->Image ? FCache->ImageHeight(e->Image) : 0;
}

void TImageKitMView::FreeDisplayCopy(TEntry* entry) {
    // Both callers hold the library lock while this runs. Nulling the pointer keeps a later
    // release from freeing the block twice.
    if (entry && entry->DisplayCopy) {
        FDisplayCache->ReleaseEntry(entry->DisplayCopy);
        entry->DisplayCopy = nullptr;
    }
}

void TImageKitMView::FreeDisplayCopies() {
    std::lock_guard lock(IKLibraryLock());
    for (auto& e : FEntries)
        FreeDisplayCopy(e.get());
}

// ---- Properties -------------------------------------------------------------------------------------------

void TImageKitMView::SetThumbWidth(int32_t value) {
    FThumbWidth = value;
    // A change of thumbnail size drops every display copy before the layout is redone.
    FreeDisplayCopies();
    Update();
}

void TImageKitMView::SetThumbHeight(int32_t value) {
    FThumbHeight = value;
    FreeDisplayCopies();
    Update();
}

void TImageKitMView::SetHorizBorder(int32_t value) {
    FHorizBorder = value;
    Update();
}

void TImageKitMView::SetVertBorder(int32_t value) {
    FVertBorder = value;
    Update();
}

void TImageKitMView::SetBottomGap(int32_t value) {
    FBottomGap = value;
    Update();
}

void TImageKitMView::SetUpperGap(int32_t value) {
    FUpperGap = value;
    Update();
}

void TImageKitMView::SetVisibleSelection(bool value) {
    FVisibleSelection = value;
    Update();
}

void TImageKitMView::SetSelectionWidth(int32_t value) {
    FSelectionWidth = value;
    Update();
}

void TImageKitMView::SetSelectionColor(int32_t value) {
    FSelectionColor = value;
    Update();
}

void TImageKitMView::SetGridWidth(int32_t value) {
    FGridWidth = value;
    Update();
}

void TImageKitMView::SetRemoveCorrupted(bool value) {
    FRemoveCorrupted = value;
    Update();
}

void TImageKitMView::SetDrawImageBackground(bool value) {
    FDrawImageBackground = value;
    Update();
}

void TImageKitMView::SetStyle(TIKMStyle value) {
    // Update runs only on a real change, unlike the setters above, which update on any assignment.
    if (vcl::SetIfChanged(FStyle, value))
        Update();
}

void TImageKitMView::SetSelectionStyle(TIKSStyle value) {
    if (vcl::SetIfChanged(FSelectionStyle, value))
        Update();
}

void TImageKitMView::SetEnableMultiSelect(bool value) {
    if (vcl::SetIfChanged(FEnableMultiSelect, value))
        Update();
}

void TImageKitMView::SetThumbnailsBorderWidth(int32_t value) {
    if (vcl::SetIfChanged(FThumbnailsBorderWidth, value))
        Update();
}

void TImageKitMView::SetThumbnailsBorderColor(int32_t value) {
    if (vcl::SetIfChanged(FThumbnailsBorderColor, value))
        Update();
}

void TImageKitMView::SetWallPaperStyle(TIKWallPaperStyle value) {
    if (vcl::SetIfChanged(FWallPaperStyle, value))
        Update();
}

void TImageKitMView::SetWallPaper(vcl::TPicture* value) {
    FWallPaper->Assign(value);
    Update();
}

void TImageKitMView::SetDisplayMode(TIKMDisplayMode value) {
    // While playing, the mode is forced to single. The new value is only stored as the one to
    // restore when play ends.
    if (FPlaying) {
        FSavedDisplayMode = value;
        return;
    }
    FDisplayMode = value;
    Update();
}

void TImageKitMView::SetImageCacheSize(int32_t value) {
    FImageCacheSize = value;
    // SetMaxMapped raises values below 1 to 1.
    FCache->SetMaxMapped(value);
}

void TImageKitMView::SetScrollBars(vcl::TScrollStyle value) {
    FScrollBars = value;
    // Only the bars the new style excludes are hidden here. Whether the others show is left to
    // Update's scroll bar pass.
    if (HasParentWindow() && HandleAllocated()) {
        if (value != vcl::ssVertical && value != vcl::ssBoth)
            win::ShowScrollBar(FHandle, win::SB_VERT, win::FALSE);
        if (value != vcl::ssHorizontal && value != vcl::ssBoth)
            win::ShowScrollBar(FHandle, win::SB_HORZ, win::FALSE);
    }
    Update();
}

void TImageKitMView::SetBackground(int32_t value) {
    TIKView::SetBackground(value);
    Update();
}

// ---- Layout and Update ------------------------------------------------------------------------------------

int32_t TImageKitMView::CellPitchX() const {
    // At least 1, so GridColumns, ImageAtPos and KeyDown never divide by zero, even with a zero or
    // negative thumbnail size and border.
    return std::max(FThumbWidth + FHorizBorder, 1);
}

int32_t TImageKitMView::CellPitchY() const {
    return std::max(FThumbHeight + FVertBorder, 1);
}

int32_t TImageKitMView::GridColumns() const {
    // Any value other than -1 is used as it is, including 0. With -1 the grid takes as many
    // columns as fit: client width 500, border 10 and thumbnail 110 give (500-10)/120 = 4.
    if (FGridWidth != -1)
        return FGridWidth;
    const int32_t cw = const_cast<TImageKitMView*>(this)->GetClientWidth();
    return (cw - FHorizBorder) / CellPitchX();
}

void TImageKitMView::Layout() {
    const int32_t gw = GridColumns();
    const bool grid = FDisplayMode == mdGrid;
    // Entries are placed row by row, gw to a row. Positions are computed in 64 bits and clamped,
    // so huge lists or cells cannot overflow. With gw 0 or negative, c never equals gw again, so
    // every entry stays in row 0.
    int32_t c = 0, r = 0;
    int64_t maxRight = 0, maxBottom = 0;
    for (auto& e : FEntries) {
        if (grid) {
            e->X = int32_t(std::clamp<int64_t>(int64_t(c) * CellPitchX() + FHorizBorder, INT32_MIN, INT32_MAX));
            e->Y = int32_t(std::clamp<int64_t>(int64_t(r) * CellPitchY() + FVertBorder, INT32_MIN, INT32_MAX));
            e->Row = r;
            e->Col = c;
            if (++c == gw) {
                c = 0;
                ++r;
            }
        } else {
            // Outside grid mode every entry sits at the origin, so the virtual size is one cell
            // plus borders.
            e->X = e->Y = e->Row = e->Col = 0;
        }
        maxRight = std::max(maxRight, int64_t(e->X) + FThumbWidth + FHorizBorder);
        maxBottom = std::max(maxBottom, int64_t(e->Y) + FThumbHeight + FVertBorder);
    }
    // An empty list gives a virtual size of 0 by 0.
    FVirtualWidth = int32_t(std::clamp<int64_t>(maxRight, 0, INT32_MAX));
    FVirtualHeight = int32_t(std::clamp<int64_t>(maxBottom, 0, INT32_MAX));
}

void TImageKitMView::GetMaxViewXY(int32_t& maxX, int32_t& maxY) {
    // These are the largest origins that still fill the client area, or 0 when the content fits.
    maxX = std::max(FVirtualWidth - GetClientWidth(), 0);
    maxY = std::max(FVirtualHeight - GetClientHeight(), 0);
}

void TImageKitMView::Update() {
    // While painting is locked, during a nested Update, or while destroying, only a repaint is
    // asked for.
    if (FPaintLock > 0 || FUpdating || FDestroying) {
        if (!FDestroying && HandleAllocated())
            Invalidate();
        return;
    }
    const vcl::TComponentState state = GetComponentState();
    // Any other component state (loading, for instance), or having no parent window, skips the
    // layout and only repaints.
    if (!(state.Empty() || state == vcl::TComponentState{vcl::csDesigning} ||
          state == vcl::TComponentState{vcl::csFreeNotification}) ||
        !HasParentWindow()) {
        if (HandleAllocated())
            Invalidate();
        return;
    }
    if (!IsDesigning()) {
        // FUpdating makes any Update reached from inside, such as from scroll bar changes, only
        // invalidate.
        vcl::TSetForScope<bool> updating(FUpdating, true);
        FreeDisplayCopies();
        Layout();
        // A bar that appears or vanishes changes the client area, and with it the layout and the bars.
        for (int pass = 0; pass < 9; ++pass) {
            const int32_t clientWidth = GetClientWidth(), clientHeight = GetClientHeight();
            UpdateScrollBars();
            if (GetClientWidth() == clientWidth && GetClientHeight() == clientHeight)
                break;
            Layout();
        }
        NotifyListeners();
    }
    Invalidate();
}

// The bars' thumbs span one origin less than the single-image view's.
double TImageKitMView::ThumbFactor(int32_t clientSize, int32_t maxOrigin) const {
    // Example: client 400 with a maximum origin of 1000 gives 1399/65536.
    return (double(clientSize) + maxOrigin - 1) / 65536.0;
}

// ---- Scrolling --------------------------------------------------------------------------------------------

void TImageKitMView::SetViewX(int32_t value) {
    SetViewXY(value, FViewY);
}

void TImageKitMView::SetViewY(int32_t value) {
    SetViewXY(FViewX, value);
}

void TImageKitMView::SetViewXY(int32_t x, int32_t y) {
    // Both values are clamped to 0..the maximum origin, and nothing happens if neither moves. Only
    // an axis that moved gets its bar thumb set.
    int32_t maxX = 0, maxY = 0;
    GetMaxViewXY(maxX, maxY);
    x = std::clamp(x, 0, maxX);
    y = std::clamp(y, 0, maxY);
    const bool movedX = x != FViewX, movedY = y != FViewY;
    if (!movedX && !movedY)
        return;
    FViewX = x;
    FViewY = y;
    Invalidate();
    if (movedX)
        SetThumb(win::SB_HORZ, FViewX, FHThumbFactor);
    if (movedY)
        SetThumb(win::SB_VERT, FViewY, FVThumbFactor);
}

void TImageKitMView::ScrollSteps(bool horizontal, const TIKScrollBarParams& params, int64_t& line, int64_t& page) {
    // A -1 in the params picks the default: one cell pitch per line and one client size per page.
    // For example, thumbnail 100 and border 8 give a line step of 108.
    const int64_t cell = horizontal ? CellPitchX() : CellPitchY();
    const int64_t client = horizontal ? GetClientWidth() : GetClientHeight();
    line = params.LineStep == -1 ? cell : params.LineStep;
    page = params.PageStep == -1 ? client : params.PageStep;
}

// ---- Layout queries ---------------------------------------------------------------------------------------

int32_t TImageKitMView::ImageRow(int32_t index) const {
    const TEntry* e = EntryAt(index);
    return e ? e->Row : 0;
}

int32_t TImageKitMView::ImageCol(int32_t index) const {
    const TEntry* e = EntryAt(index);
    return e ? e->Col : 0;
}

int32_t TImageKitMView::ImageX(int32_t index) const {
    const TEntry* e = EntryAt(index);
    return e ? e->X : 0;
}

int32_t TImageKitMView::ImageY(int32_t index) const {
    const TEntry* e = EntryAt(index);
    return e ? e->Y : 0;
}

int32_t TImageKitMView::ImageAtPos(int32_t x, int32_t y) const {
    // The cell is found from row and column rather than by scanning the entries. The point must
    // then lie on the thumbnail, not in the border gap. Returns -1 for a gap, a point before the
    // origin, or a cell past the last entry.
    const int64_t vx = int64_t(x) + FViewX, vy = int64_t(y) + FViewY;
    if (vx < 0 || vy < 0)
        return -1;
    const int64_t row = vy / CellPitchY(), col = vx / CellPitchX();
    const int64_t index = col + row * GridColumns();
    if (index < 0 || index >= ImageCount())
        return -1;
    const TEntry* e = FEntries[size_t(index)].get();
    if (vx < e->X || vx > int64_t(e->X) + FThumbWidth - 1 || vy < e->Y || vy > int64_t(e->Y) + FThumbHeight)
        return -1;
    return int32_t(index);
}

// ---- Selection --------------------------------------------------------------------------------------------

int32_t TImageKitMView::MultiSelectedImage(int32_t i) const {
    // Returns -1 for a position outside the multi-selection.
    return i >= 0 && i < MultiSelectedCount() ? FMultiSelected[size_t(i)] : -1;
}

bool TImageKitMView::IsSelected(int32_t index) const {
    // True for the single selection or for any multi-selected index.
    return index == FSelectedImage ||
           std::find(FMultiSelected.begin(), FMultiSelected.end(), index) != FMultiSelected.end();
}

void TImageKitMView::ReleaseSelectedBitmap() {
    std::lock_guard lock(IKLibraryLock());
    // The written-back pixels may differ from the old ones, so the display copy of the selected
    // entry is dropped.
    if (FSelectedBitmap) {
        FCache->ReleaseBitmap(std::exchange(FSelectedBitmap, nullptr), true);
        FreeDisplayCopy(EntryAt(FSelectedImage));
    }
}

void TImageKitMView::TakeSelectedBitmap() {
    // The selected image stays checked out while it is selected, and ReleaseSelectedBitmap returns
    // it.
    FSelectedBitmap = GetImageBitmap(FSelectedImage);
}

void TImageKitMView::SelectInternal(int32_t index) {
    // Ignored while playing or for a bad index. Without multi-select, the single selection just
    // moves. With it, a plain select replaces the list. In adding mode an already listed index is
    // toggled off, leaving no single selection and nothing checked out, unless FAddWithoutToggle
    // is set; then it moves to the end of the list and is selected.
    if (FPlaying || !EntryAt(index))
        return;
    ReleaseSelectedBitmap();
    if (FEnableMultiSelect) {
        if (!FAdding) {
            FMultiSelected.clear();
        } else {
            auto found = std::find(FMultiSelected.begin(), FMultiSelected.end(), index);
            if (found != FMultiSelected.end()) {
                FMultiSelected.erase(found);
                if (!FAddWithoutToggle) {
                    FSelectedImage = -1;
                    return;
                }
            }
        }
        FMultiSelected.push_back(index);
    }
    FSelectedImage = index;
    TakeSelectedBitmap();
    NotifyListeners();
}

void TImageKitMView::ClearSelection() {
    // The selected bitmap is written back before its index is forgotten.
    ReleaseSelectedBitmap();
    FSelectedImage = -1;
    FMultiSelected.clear();
}

void TImageKitMView::SetSelectedImage(int32_t index) {
    // Ignored while playing.
    if (FPlaying)
        return;
    SelectInternal(index);
    Update();
    // The handler may free the view: nothing of it is touched after the call.
    if (OnImageSelect)
        OnImageSelect(this, FSelectedImage);
}

void TImageKitMView::Deselect() {
    ClearSelection();
    Update();
}

void TImageKitMView::SelectRange(int32_t from, int32_t to) {
    // Selects the entries strictly between from and to, because callers select the two ends
    // themselves. Indexes already listed are skipped, so adding mode does not toggle them off.
    const int32_t gw = GridColumns();
    const auto listed = [this](int32_t i) {
        return std::find(FMultiSelected.begin(), FMultiSelected.end(), i) != FMultiSelected.end();
    };
    // With ikmoRegion the rectangle of rows and columns is taken instead. For example, from 1 to 7
    // in a 3-column grid spans rows 0..2 of column 1 and adds 4.
    if (FMultiSelectionOptions.Contains(ikmoRegion) && gw > 0) {
        const int32_t r0 = std::min(ImageRow(from), ImageRow(to)), r1 = std::max(ImageRow(from), ImageRow(to));
        const int32_t c0 = std::min(ImageCol(from), ImageCol(to)), c1 = std::max(ImageCol(from), ImageCol(to));
        for (int32_t r = r0; r <= r1; ++r)
            for (int32_t c = c0; c <= c1; ++c) {
                const int64_t i = int64_t(c) + int64_t(r) * gw;
                if (i < ImageCount() && i != from && i != to && !listed(int32_t(i)))
                    SelectInternal(int32_t(i));
            }
        return;
    }
    const int32_t step = to > from ? 1 : -1;
    for (int32_t i = from + step; i != to; i += step)
        if (!listed(i))
            SelectInternal(i);
}

bool TImageKitMView::SelectAt(int32_t x, int32_t y, vcl::TShiftState shift) {
    // Returns false only when a handler freed the view; a point with no image under it also gives
    // true.
    const vcl::TAliveWatch alive = FAliveToken.Watch();
    // Ctrl, Shift, or an adding mode already set means this click alone selects in adding mode.
    MViewFlagWhileAlive adding(FAdding, FAdding || shift.Contains(vcl::ssCtrl) || shift.Contains(vcl::ssShift),
                               alive);
    const int32_t index = ImageAtPos(x, y);
    if (index < 0)
        return true;
    // Shift extends the selection from the current entry towards the clicked one before the
    // clicked one is selected.
    if (shift.Contains(vcl::ssShift) && FSelectedImage >= 0 &&
        (index != FSelectedImage || (FAdding && FEnableMultiSelect)))
        SelectRange(FSelectedImage, index);
    SelectInternal(index);
    if (FVisibleSelection)
        Update();
    if (OnImageSelect)
        OnImageSelect(this, FSelectedImage);
    // If a handler freed the view, nothing more of it is touched.
    if (!alive)
        return false;
    NotifyListeners();
    return alive.Alive();
}

// ---- Mouse ------------------------------------------------------------------------------------------------

void TImageKitMView::MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int32_t x, int32_t y) {
    TIKView::MouseDown(button, shift, x, y);
    // The press that a double click delivers is skipped once. WndProc sets FAfterDblClick and this
    // clears it.
    if (std::exchange(FAfterDblClick, false))
        return;
    if (CanFocus())
        SetFocus();
    // The press position, origin and entry are kept for dragging in MouseMove and MouseUp.
    FDownPos = {x, y};
    FDownOrigin = {FViewX, FViewY};
    FDownEntry = FDragEntry = ImageAtPos(x, y);
    FDraggedSelection = false;
}

void TImageKitMView::MouseMove(vcl::TShiftState shift, int32_t x, int32_t y) {
    TIKView::MouseMove(shift, x, y);
    // Only moves with a button held do anything.
    if (!shift.Contains(vcl::ssLeft) && !shift.Contains(vcl::ssRight) && !shift.Contains(vcl::ssMiddle))
        return;
    if (FMouseInteract.Contains(mmiSelect) && FEnableMultiSelect) {
        const int32_t index = ImageAtPos(x, y);
        // Acts only when the pointer enters another cell or gap.
        if (index != FDragEntry) {
            FDragEntry = index;
            // A drag over the cells selects the run from the pressed entry to the one under the pointer.
            const vcl::TAliveWatch alive = FAliveToken.Watch();
            MViewFlagWhileAlive withoutToggle(FAddWithoutToggle, true, alive);
            // Outside adding mode the selection restarts at the pressed entry (0 for a press in a
            // gap), and a Shift select extends it. A press on 2 dragged onto 5 selects 2 to 5.
            if (!FAdding && index >= 0) {
                ClearSelection();
                SelectInternal(FDownEntry >= 0 ? FDownEntry : 0);
                if (!SelectAt(x, y, vcl::TShiftState{vcl::ssShift}))
                    return;
            }
            // The gesture is marked, so MouseUp does not select again at the release point.
            FDraggedSelection = true;
        }
    }
    // The origin moves by the pointer's travel since the press: dragging 30 pixels left from
    // origin 100 gives 130.
    if (FMouseInteract.Contains(mmiScroll))
        SetViewXY(FDownOrigin.X + FDownPos.X - x, FDownOrigin.Y + FDownPos.Y - y);
}

void TImageKitMView::MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int32_t x, int32_t y) {
    TIKView::MouseUp(button, shift, x, y);
    // Only a left release selects or scrolls.
    if (FPlaying || button != vcl::mbLeft)
        return;
    if (!FDraggedSelection && FMouseInteract.Contains(mmiSelect) && !SelectAt(x, y, shift))
        return;
    if (FMouseInteract.Contains(mmiScroll))
        SetViewXY(FDownOrigin.X + FDownPos.X - x, FDownOrigin.Y + FDownPos.Y - y);
}

// ---- Keys -------------------------------------------------------------------------------------------------

bool TImageKitMView::FullyVisible(int32_t index) {
    // True for a bad index, so callers do not scroll for it.
    const TEntry* e = EntryAt(index);
    if (!e)
        return true;
    const int64_t x = int64_t(e->X) - FViewX, y = int64_t(e->Y) - FViewY;
    return x >= 0 && y >= 0 && x + FThumbWidth <= GetClientWidth() && y + FThumbHeight <= GetClientHeight();
}

void TImageKitMView::KeyScroll(int32_t index, bool towardsEnd) {
    const TEntry* e = EntryAt(index);
    if (!e || FullyVisible(index))
        return;
    // Towards the end, the entry's bottom edge, and its right edge if it is still hidden, plus the
    // border is brought to the client's far edge. Backwards, its top and left border go to the
    // origin. SetViewXY clamps both.
    if (towardsEnd) {
        SetViewY(e->Y + FThumbHeight + FVertBorder - GetClientHeight());
        if (!FullyVisible(index))
            SetViewX(e->X + FThumbWidth + FHorizBorder - GetClientWidth());
    } else {
        SetViewY(e->Y - FVertBorder);
        if (!FullyVisible(index))
            SetViewX(e->X - FHorizBorder);
    }
}

void TImageKitMView::KeyDown(uint16_t& key, vcl::TShiftState shift) {
    TIKView::KeyDown(key, shift);
    // Only the keys from VK_PRIOR to VK_DOWN act (the page keys, End, Home and arrows), and none
    // while playing.
    if (FPlaying || key < win::VK_PRIOR || key > win::VK_DOWN)
        return;
    // Ctrl or Shift with multi-select adds each entry moved to, without toggling it off.
    const bool adding = FEnableMultiSelect && (shift.Contains(vcl::ssCtrl) || shift.Contains(vcl::ssShift));
    // OnImageSelect may free the view: each selection answers whether it still lives.
    const vcl::TAliveWatch alive = FAliveToken.Watch();
    // Each move goes through SetSelectedImage, so OnImageSelect fires. The result tells whether
    // the view survived it.
    const auto select = [this, &alive](int32_t index) {
        SetSelectedImage(index);
        return alive.Alive();
    };
    MViewFlagWhileAlive addingFlag(FAdding, FAdding || adding, alive);
    MViewFlagWhileAlive withoutToggle(FAddWithoutToggle, FAddWithoutToggle || adding, alive);
    const int32_t gw = GridColumns();
    // A page is the rows wholly in view times the columns: client height 500, border 10 and pitch
    // 120 give 4 rows, times 5 columns, for 20 entries.
    const int32_t page =
        int32_t(std::clamp<int64_t>(int64_t(gw) * ((GetClientHeight() - FVertBorder) / CellPitchY()), 0, INT32_MAX));
    const int32_t s = FSelectedImage, count = ImageCount();
    switch (key) {
    case win::VK_LEFT:
        // With no selection nothing happens. From 0, the index -1 is ignored and the selection
        // stays.
        if (s >= 0) {
            if (!select(s - 1))
                return;
            if (const TEntry* e = EntryAt(FSelectedImage); e && !FullyVisible(FSelectedImage))
                SetViewXY(e->X - FHorizBorder, e->Y - FVertBorder);
        }
        break;
    case win::VK_RIGHT:
        // With no selection, s is -1, so this selects entry 0. Past the last entry the index is
        // ignored.
        if (!select(s + 1))
            return;
        if (const TEntry* e = EntryAt(FSelectedImage); e && !FullyVisible(FSelectedImage))
            SetViewXY(e->X + FThumbWidth + FHorizBorder - GetClientWidth(),
                      e->Y + FThumbHeight + FVertBorder - GetClientHeight());
        break;
    case win::VK_UP:
        if (s >= 0) {
            // With FGridWidth 0 this moves one entry; otherwise it moves one row up, stopping at
            // entry 0.
            if (!select(FGridWidth == 0 ? s - 1 : std::max(s - gw, 0)))
                return;
            KeyScroll(FSelectedImage, false);
        }
        break;
    case win::VK_DOWN:
        // Stops at the last entry. With no selection in a 4-column grid it lands on entry 3.
        if (!select(FGridWidth == 0 ? s + 1 : std::min(s + gw, count - 1)))
            return;
        KeyScroll(FSelectedImage, true);
        break;
    case win::VK_HOME:
        if (!select(0))
            return;
        SetViewXY(0, 0);
        break;
    case win::VK_END:
        if (!select(count - 1))
            return;
        KeyScroll(FSelectedImage, true);
        break;
    case win::VK_NEXT:
        // The 64-bit sum cannot overflow. An index past the end is ignored, and the selection
        // stays.
        if (!select(int32_t(std::min<int64_t>(int64_t(s) + page, INT32_MAX))))
            return;
        KeyScroll(FSelectedImage, true);
        break;
    case win::VK_PRIOR:
        if (s >= 0) {
            // A result below 0 is ignored, and the selection stays.
            if (!select(s - page))
                return;
            KeyScroll(FSelectedImage, false);
        }
        break;
    default:
        break;
    }
    Update();
}

// ---- Playing ----------------------------------------------------------------------------------------------

void TImageKitMView::SetPlaying(bool value) {
    if (value == FPlaying)
        return;
    if (value) {
        // Starting saves the display mode and the selection, clears the selection so its bitmap is
        // written back, and shows the first step.
        FSavedDisplayMode = FDisplayMode;
        FSavedSelected = FSelectedImage;
        ClearSelection();
        Update();
        FPlaying = true;
        PlayStep();
        return;
    }
    // Stopping runs PlayStep once with FPlaying false, which only kills the timer, then restores
    // the mode and the selection.
    FPlaying = false;
    PlayStep();
    FDisplayMode = FSavedDisplayMode;
    SelectInternal(FSavedSelected);
    Update();
}

void TImageKitMView::PlayStep() {
    // Returns at once when already inside a step or while destroying.
    if (FInPlayStep || FDestroying)
        return;
    vcl::TSetForScope<bool> inStep(FInPlayStep, true);
    // The timer is set again on every step with the shown frame's delay, so each frame keeps its
    // own delay.
    if (FPlayTimer) {
        if (HandleAllocated())
            win::KillTimer(FHandle, PlayTimerId);
        FPlayTimer = 0;
    }
    if (!FPlaying)
        return;
    if (FDisplayMode != mdSingle) {
        FDisplayMode = mdSingle;
        Update();
    }
    // The frame is clamped to the list, which may have shrunk since the last step. With an empty
    // list nothing is shown and no timer is set.
    FPlayFrame = std::min(FPlayFrame, ImageCount() - 1);
    if (ImageCount() == 0)
        return;
    FPlayFrame = std::max(FPlayFrame, 0);
    FShownFrame = FPlayFrame;
    // The frame is painted at once without erasing, so it is on screen before its delay starts.
    if (HandleAllocated()) {
        win::InvalidateRect(FHandle, nullptr, win::FALSE);
        win::UpdateWindow(FHandle);
    }
    const int32_t shown = FPlayFrame;
    // After the last frame the next one is 0. Without looping, play stops there.
    if (FPlayFrame == ImageCount() - 1) {
        FPlayFrame = 0;
        NotifyListeners();
        if (!FPlayLoop) {
            // Stops on the last entry: the display mode and selection come back.
            FPlaying = false;
            FDisplayMode = FSavedDisplayMode;
            SelectInternal(FSavedSelected);
            Update();
            return;
        }
    } else {
        ++FPlayFrame;
    }
    if (HandleAllocated())
        FPlayTimer = win::SetTimer(FHandle, PlayTimerId, win::UINT(std::max(GetImageDelay(shown), 10)), nullptr);
}

// ---- Messages ---------------------------------------------------------------------------------------------

void TImageKitMView::WndProc(vcl::TMessage& m) {
    switch (m.Msg) {
    case win::WM_SIZE:
        // A resize changes the columns and the bars, so the layout is redone.
        TIKView::WndProc(m);
        Update();
        return;
    case win::WM_MOUSEWHEEL:
        TIKView::WndProc(m);
        // One cell a message, whatever the delta.
        SetViewY(int32_t(std::clamp<int64_t>(
            int64_t(FViewY) + (win::GET_WHEEL_DELTA_WPARAM(m.WParam) > 0 ? -1 : 1) * int64_t(CellPitchY()),
            INT32_MIN, INT32_MAX)));
        // Reports the wheel message as handled.
        m.Result = 0;
        return;
    case win::WM_LBUTTONDBLCLK:
        // Flagged before the base class runs, so MouseDown skips the press it delivers.
        FAfterDblClick = true;
        TIKView::WndProc(m);
        return;
    case win::WM_TIMER:
        // Only the play timer is handled here; other timers go to the base class.
        if (m.WParam == PlayTimerId) {
            PlayStep();
            return;
        }
        TIKView::WndProc(m);
        return;
    default:
        TIKView::WndProc(m);
    }
}

bool TImageKitMView::PaletteChanged(bool) {
    // Palette changes go to the shared view helper with this view's DrawDib handle.
    return IKViewPaletteChanged(this, FDrawDib);
}

} // namespace imaging
