// TImageKitMView: the multi-image view. An ordered list of image entries shown as a scrollable grid of
// thumbnail cells (captions, bevels, selection frames, wallpaper) or one entry at a time, which can be played
// as an animation. The images live in an image cache file (IKVirtualDibList.h), with a second cache for the
// copies already scaled to their cells; an entry without an image is loaded from its file (or asked for by its
// ID) when its cell is drawn. The multi-image I/O component follows the view's list (TIKMultiViewLink); an
// I/O or processing component attached to the view works on the selected entry's lent TBitmap.
//
// The model, layout, scrolling, selection, keys and playing are in ImageKitMView.cpp, painting in
// ImageKitMViewPaint.cpp, storing and loading images in ImageKitMViewLoad.cpp, the property tables in
// ImageKitMViewTables.cpp.
#pragma once

#include "imaging/core/IKDefs.h"
#include "imaging/core/IKTransitions.h"
#include "imaging/core/IKView.h"
#include "imaging/core/ImageKitView.h"
#include "imaging/io/MultiIOComponent.h"
#include "platform/vcl/Scope.h"
#include "platform/vcl/Thread.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vcl {
class TBitmap;
class TCanvas;
class TFont;
class TPicture;
} // namespace vcl

namespace imaging {

class TIKBitmap;
class TIKVirtualDIBList;
struct TIKVirtualDIBEntry;
class TImageKitIO;
class TImageKitProc;
class TImageKitMView;
class TIKStarter;
struct TIKDrawDibContext;

enum TIKStoreType : uint8_t { iktNormal, iktThumb };
enum TIKMDisplayMode : uint8_t { mdGrid, mdSingle };
enum TIKMStyle : uint8_t { ikmsFlat, ikmsACD };
enum TIKSStyle : uint8_t { ikssAround, ikssACD };
enum TIKWallPaperStyle : uint8_t { ikwoNormal, ikwoStretch, ikwoTile };
enum TIKMMouseInteractItem : uint8_t { mmiScroll, mmiSelect };
using TIKMMouseInteract = vcl::TSet<TIKMMouseInteractItem>;
enum TIKMKeyInteractItem : uint8_t { mkiMoveSelected };
using TIKMKeyInteract = vcl::TSet<TIKMKeyInteractItem>;
enum TIKMultiSelectionOption : uint8_t { ikmoRegion };
using TIKMultiSelectionOptions = vcl::TSet<TIKMultiSelectionOption>;

// w x h fitted into boxWidth x boxHeight keeping the aspect ratio (each side truncated, at least 1); out
// unchanged when w or h is 0.
void IKFitKeepingAspect(int32_t w, int32_t h, int32_t boxWidth, int32_t boxHeight, int32_t& outW, int32_t& outH);

using TIKImageSelectEvent = std::function<void(vcl::TObject* Sender, int32_t idx)>;
using TIKImageDrawEvent =
    std::function<void(vcl::TObject* Sender, int32_t idx, int32_t Left, int32_t Top, vcl::TCanvas* Canvas)>;
using TIKDrawProgressEvent = std::function<void(vcl::TObject* Sender, int32_t per, int32_t idx)>;
using TIKImageIDRequestEvent = std::function<void(vcl::TObject* Sender, int32_t ID, vcl::TBitmap*& Bitmap)>;
using TIKWrongImageEvent =
    std::function<void(vcl::TObject* Sender, TIKBitmap* OutBitmap, int32_t idx, bool& Handled)>;

// One caption of an entry: above the image (Position 0), in the info strip at the cell's bottom (1) or
// below the image (2).
class TIKMText : public vcl::TObject {
public:
    // The font is a copy of the owner's when the owner is a multi-image view; the background is the view's,
    // or the button-face colour for another owner.
    TIKMText(vcl::TControl* owner, int32_t position);
    ~TIKMText() override;

    std::string Caption;
    vcl::TFont* GetFont() const { return FFont.get(); }
    int32_t Background;
    int32_t Position;

private:
    vcl::TControl* FOwner;
    std::unique_ptr<vcl::TFont> FFont;
};

// The thread that starts the background loads of one view: it waits on the library lock's condition until
// a load is queued and a place in the pool is free (or it is told to end), then starts the queued loads.
class TIKStarter : public vcl::TThread {
public:
    explicit TIKStarter(TImageKitMView* view);
    ~TIKStarter() override;
    // Ends the thread and waits for it.
    void Stop();

protected:
    void Execute() override;

private:
    TImageKitMView* FView;
};

class TImageKitMView : public TIKView, public TIKMultiViewLink {
public:
    explicit TImageKitMView(vcl::TComponent* owner);
    ~TImageKitMView() override;

    // ---- The entries ----
    int32_t ImageCount() const { return int32_t(FEntries.size()); }
    int32_t GetImageCount() const override { return ImageCount(); }
    // Stops playing; a new empty entry at index (appended at or past the end).
    void InsertImage(int32_t index) override;
    // Stops playing; false for an index outside the list. The selection returns to the entry it was on.
    bool DeleteImage(int32_t index);
    void SetImageBitmap(int32_t index, TIKBitmap* bitmap) override;
    void SetImage(int32_t index, vcl::TBitmap* bitmap);
    void SetImageDelay(int32_t index, int32_t milliseconds) override;
    int32_t GetImageDelay(int32_t index) const;
    void SetImageOriginalWidth(int32_t index, int32_t value);
    void SetImageOriginalHeight(int32_t index, int32_t value);
    int32_t GetImageOriginalWidth(int32_t index) const;
    int32_t GetImageOriginalHeight(int32_t index) const;
    // Where the entry is loaded from, and the ID its OnImageIDRequest gets (-1 none).
    void SetImageFileName(int32_t index, const std::string& fileName);
    std::string GetImageFileName(int32_t index) const;
    void SetImageID(int32_t index, int32_t id);
    int32_t GetImageID(int32_t index) const;
    int32_t GetImageBackground(int32_t index) const;
    // The three captions of an entry (null outside the list).
    TIKMText* GetImageTopText(int32_t index) const;
    TIKMText* GetImageInfoText(int32_t index) const;
    TIKMText* GetImageBottomText(int32_t index) const;
    // True when the entry holds an image.
    bool HasImage(int32_t index) const;
    // The stored image's size (0 without one).
    int32_t GetStoredWidth(int32_t index);
    int32_t GetStoredHeight(int32_t index);
    // The entry's image lent from the cache (loaded at once when it has none); null when it still has none.
    vcl::TBitmap* GetImageBitmap(int32_t index);
    // Loads one entry now; false when reading its file failed.
    bool LoadImageNow(int32_t index);
    // Asks for a background load; false when the caller must load at once instead.
    bool RequestLoad(int32_t index);
    // Stops all background loading and waits (serving the loads' calls to this thread) for the running loads
    // to end.
    virtual void AbortLoads();
    // A background load's end, on this thread: its image is stored into the entry it was started for.
    void LoadFinished(vcl::TObject* sender);
    // Background loads started and not yet reaped, and entries waiting for one.
    int32_t RunningLoadCount() const;
    int32_t QueuedLoadCount() const;
    // The placeholder of an image that could not be loaded.
    virtual void DrawWrongImage(TIKBitmap* bitmap, int32_t index);

    // ---- Layout and scrolling ----
    int32_t ImageRow(int32_t index) const;
    int32_t ImageCol(int32_t index) const;
    int32_t ImageX(int32_t index) const;
    int32_t ImageY(int32_t index) const;
    // The entry whose cell holds client point (x, y), else -1.
    int32_t ImageAtPos(int32_t x, int32_t y) const;
    // The number of columns (GridWidth, or as many as fit with -1).
    int32_t GridColumns() const;
    void SetViewX(int32_t value) override;
    void SetViewY(int32_t value) override;
    void SetViewXY(int32_t x, int32_t y);
    void GetMaxViewXY(int32_t& maxX, int32_t& maxY) override;
    int32_t GetVirtualWidth() const { return FVirtualWidth; }
    int32_t GetVirtualHeight() const { return FVirtualHeight; }

    // ---- Selection ----
    int32_t GetSelectedImage() const { return FSelectedImage; }
    void SetSelectedImage(int32_t index);
    void Deselect();
    int32_t MultiSelectedCount() const { return int32_t(FMultiSelected.size()); }
    int32_t MultiSelectedImage(int32_t i) const;
    bool IsSelected(int32_t index) const;

    // ---- Playing ----
    bool GetPlaying() const { return FPlaying; }
    void SetPlaying(bool value);
    bool GetPlayLoop() const { return FPlayLoop; }
    void SetPlayLoop(bool value) { FPlayLoop = value; }
    int32_t GetPlayFrame() const { return FPlayFrame; }
    void SetPlayFrame(int32_t value) { FPlayFrame = value; }

    // ---- The last list change (for the multi-image I/O component) ----
    int32_t TakeLastChange() override;
    int32_t GetLastChangeIndex() const override { return FLastChangeIndex; }

    // ---- Components ----
    virtual TImageKitMIO* GetMIO();
    TIKVirtualDIBList* GetImageCache() const { return FCache.get(); }
    TIKVirtualDIBList* GetDisplayCache() const { return FDisplayCache.get(); }

    // ---- The view link ----
    vcl::TBitmap* GetBitmap() override { return FSelectedBitmap; }
    TIKBitmap* GetIKBitmap() override { return nullptr; }
    TIKBitmap* GetAlphaChannel() override { return nullptr; }
    bool HasAlphaChannel() override { return false; }
    void MergeAlphaWithBackground(bool) override {}
    void Assign(vcl::TPersistent*) override {}
    void SetBackground(int32_t value) override;
    // Frees every display copy, lays the cells out, clamps the origin and sets the scroll bars.
    void Update() override;
    // Paints the entries, wallpaper and background onto canvas as the client area shows them.
    virtual void PaintTo(vcl::TCanvas* canvas);

    // ---- Published properties ----
    virtual void SetScrollBars(vcl::TScrollStyle value);
    TIKStoreType GetStoreType() const { return FStoreType; }
    void SetStoreType(TIKStoreType value) { FStoreType = value; }
    int32_t GetThumbWidth() const { return FThumbWidth; }
    void SetThumbWidth(int32_t value);
    int32_t GetThumbHeight() const { return FThumbHeight; }
    void SetThumbHeight(int32_t value);
    int32_t GetHorizBorder() const { return FHorizBorder; }
    void SetHorizBorder(int32_t value);
    int32_t GetVertBorder() const { return FVertBorder; }
    void SetVertBorder(int32_t value);
    int32_t GetBottomGap() const { return FBottomGap; }
    void SetBottomGap(int32_t value);
    int32_t GetUpperGap() const { return FUpperGap; }
    void SetUpperGap(int32_t value);
    TIKMDisplayMode GetDisplayMode() const { return FDisplayMode; }
    void SetDisplayMode(TIKMDisplayMode value);
    int32_t GetGridWidth() const { return FGridWidth; }
    void SetGridWidth(int32_t value);
    bool GetRemoveCorrupted() const { return FRemoveCorrupted; }
    void SetRemoveCorrupted(bool value);
    bool GetDrawImageBackground() const { return FDrawImageBackground; }
    void SetDrawImageBackground(bool value);
    TIKMStyle GetStyle() const { return FStyle; }
    void SetStyle(TIKMStyle value);
    TIKSStyle GetSelectionStyle() const { return FSelectionStyle; }
    void SetSelectionStyle(TIKSStyle value);
    int32_t GetThumbnailsBackground() const { return FThumbnailsBackground; }
    void SetThumbnailsBackground(int32_t value) { FThumbnailsBackground = value; }
    int32_t GetThumbnailsBorderWidth() const { return FThumbnailsBorderWidth; }
    void SetThumbnailsBorderWidth(int32_t value);
    int32_t GetThumbnailsBorderColor() const { return FThumbnailsBorderColor; }
    void SetThumbnailsBorderColor(int32_t value);
    int32_t GetThreadPoolSize() const { return FThreadPoolSize; }
    void SetThreadPoolSize(int32_t value) { FThreadPoolSize = value; }
    vcl::TPicture* GetWallPaper() const { return FWallPaper.get(); }
    void SetWallPaper(vcl::TPicture* value);
    TIKWallPaperStyle GetWallPaperStyle() const { return FWallPaperStyle; }
    void SetWallPaperStyle(TIKWallPaperStyle value);
    bool GetVisibleSelection() const { return FVisibleSelection; }
    void SetVisibleSelection(bool value);
    int32_t GetSelectionWidth() const { return FSelectionWidth; }
    void SetSelectionWidth(int32_t value);
    int32_t GetSelectionColor() const { return FSelectionColor; }
    void SetSelectionColor(int32_t value);
    TIKMMouseInteract GetMouseInteract() const { return FMouseInteract; }
    virtual void SetMouseInteract(TIKMMouseInteract value) { FMouseInteract = value; }
    TIKMKeyInteract GetKeyInteract() const { return FKeyInteract; }
    virtual void SetKeyInteract(TIKMKeyInteract value) { FKeyInteract = value; }
    int32_t GetImageCacheSize() const { return FImageCacheSize; }
    void SetImageCacheSize(int32_t value);
    bool GetEnableMultiSelect() const { return FEnableMultiSelect; }
    void SetEnableMultiSelect(bool value);
    TIKMultiSelectionOptions GetMultiSelectionOptions() const { return FMultiSelectionOptions; }
    void SetMultiSelectionOptions(TIKMultiSelectionOptions value) { FMultiSelectionOptions = value; }
    TIKTransitionType GetTransitionEffect() const { return FTransitionEffect; }
    void SetTransitionEffect(TIKTransitionType value) { FTransitionEffect = value; }
    int32_t GetTransitionDuration() const { return FTransitionDuration; }
    void SetTransitionDuration(int32_t value) { FTransitionDuration = value; }
    TIKTransitionEffects* GetTransitionEffects() const { return FTransition.get(); }
    bool GetEnlargeThumbnails() const { return FEnlargeThumbnails; }
    void SetEnlargeThumbnails(bool value) { FEnlargeThumbnails = value; }
    TResampleFilter GetThumbnailFilter() const { return FThumbnailFilter; }
    void SetThumbnailFilter(TResampleFilter value) { FThumbnailFilter = value; }
    bool GetStoreDisplayCopies() const { return FStoreDisplayCopies; }
    void SetStoreDisplayCopies(bool value) { FStoreDisplayCopies = value; }
    void SetOnProgress(TIKProgressEvent value) override;

    TIKImageSelectEvent OnImageSelect;
    TIKImageDrawEvent OnBeforeImageDraw;
    TIKImageDrawEvent OnImageDraw;
    TIKDrawProgressEvent OnDrawProgress;
    TIKImageIDRequestEvent OnImageIDRequest;
    TIKWrongImageEvent OnWrongImage;
    TIKProgressEvent OnIOProgress;

    void WndProc(vcl::TMessage& message) override;

protected:
    void Paint() override;
    bool PaletteChanged(bool foreground) override;
    // A line is a cell, a page the client area.
    void ScrollSteps(bool horizontal, const TIKScrollBarParams& params, int64_t& line, int64_t& page) override;
    double ThumbFactor(int32_t clientSize, int32_t maxOrigin) const override;
    void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int32_t x, int32_t y) override;
    void MouseMove(vcl::TShiftState shift, int32_t x, int32_t y) override;
    void MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int32_t x, int32_t y) override;
    void KeyDown(uint16_t& key, vcl::TShiftState shift) override;

private:
    friend class TIKStarter;
    struct TEntry;
    struct TLoadJob;

    TEntry* EntryAt(int32_t index) const;
    // A cell pitch of at least 1, so that no division by it fails.
    int32_t CellPitchX() const;
    int32_t CellPitchY() const;
    void Layout();
    void FreeDisplayCopies();
    void FreeDisplayCopy(TEntry* entry);
    // Selection.
    void SelectInternal(int32_t index);
    void ClearSelection();
    // False when OnImageSelect freed the view.
    bool SelectAt(int32_t x, int32_t y, vcl::TShiftState shift);
    void SelectRange(int32_t from, int32_t to);
    bool FullyVisible(int32_t index);
    void KeyScroll(int32_t index, bool towardsEnd);
    // Playing.
    void PlayStep();
    // Painting (ImageKitMViewPaint.cpp).
    bool CellVisible(int32_t index) const;
    bool DrawEntry(vcl::TCanvas* canvas, int32_t index, bool selectedLook);
    win::TRect DrawEntryImage(vcl::TCanvas* canvas, TEntry* entry, const win::TRect& cell, int32_t captionHeight,
                              bool acd);
    // The captions; the height the info strip takes at the cell's bottom (0 without one).
    int32_t DrawCaptions(vcl::TCanvas* canvas, TEntry* entry, int32_t cx, int32_t cy, int32_t th, bool acd);
    // The cached image stretched to w x h at (x, y) of dc.
    void DrawScaled(win::HDC dc, TIKVirtualDIBEntry* image, int32_t x, int32_t y, int32_t w, int32_t h);
    void DrawWallPaper(vcl::TCanvas* canvas, int32_t cw, int32_t ch);
    TIKVirtualDIBEntry* MakeDisplayCopy(TEntry* entry, int32_t w, int32_t h);
    // Loading (ImageKitMViewLoad.cpp).
    // The thumbnail stored in place of bitmap; null when bitmap is stored as it is.
    std::unique_ptr<TIKBitmap> MakeThumbnail(TIKBitmap* bitmap) const;
    void PrepareLoad(TImageKitIO* io, TEntry* entry);
    // Background loads, with the library lock held.
    bool CanStartLoad() const;
    void StartLoads();
    void ReapLoads();
    void DropInvisibleQueued();
    void WakeStarter();
    // Entries at or after index moved by delta: the queue and the running loads follow them.
    void ShiftLoads(int32_t index, int32_t delta);
    void FreeJob(TLoadJob* job);
    void ReleaseSelectedBitmap();
    void TakeSelectedBitmap();

    // The entries, their images and the copies scaled to their cells; the last list change.
    std::vector<std::unique_ptr<TEntry>> FEntries;
    std::unique_ptr<TIKVirtualDIBList> FCache;
    std::unique_ptr<TIKVirtualDIBList> FDisplayCache;
    int32_t FImageCacheSize = 10;
    bool FStoreDisplayCopies = true;
    TIKStoreType FStoreType = iktNormal;
    int32_t FLastChange = lcNone;
    int32_t FLastChangeIndex = 0;

    // Layout: the cells, their gaps and the grid, and the size of all the cells together.
    int32_t FThumbWidth = 100;
    int32_t FThumbHeight = 100;
    int32_t FHorizBorder = 4;
    int32_t FVertBorder = 4;
    int32_t FBottomGap = 0;
    int32_t FUpperGap = 0;
    TIKMDisplayMode FDisplayMode = mdGrid;
    int32_t FGridWidth = 0;
    int32_t FVirtualWidth = 0;
    int32_t FVirtualHeight = 0;
    bool FUpdating = false;
    bool FDestroying = false;

    // Painting: how the cells, their images and the area around them look.
    TIKDrawDibContext* FDrawDib = nullptr;
    TIKMStyle FStyle = ikmsACD;
    TIKSStyle FSelectionStyle = ikssAround;
    int32_t FThumbnailsBackground;
    int32_t FThumbnailsBorderWidth = 0;
    int32_t FThumbnailsBorderColor;
    bool FDrawImageBackground = false;
    bool FEnlargeThumbnails = true;
    TResampleFilter FThumbnailFilter = rfFastLinear;
    std::unique_ptr<vcl::TPicture> FWallPaper;
    TIKWallPaperStyle FWallPaperStyle = ikwoNormal;

    // Selection: the selected entry and its lent bitmap, the multiple selection, and its frame.
    int32_t FSelectedImage = -1;
    vcl::TBitmap* FSelectedBitmap = nullptr;
    std::vector<int32_t> FMultiSelected;
    bool FEnableMultiSelect = false;
    TIKMultiSelectionOptions FMultiSelectionOptions;
    // While set, a selection adds to the multiple selection; without toggle, an entry in it stays in it.
    bool FAdding = false;
    bool FAddWithoutToggle = false;
    bool FVisibleSelection = true;
    int32_t FSelectionWidth = 3;
    int32_t FSelectionColor = 255;
    TIKMKeyInteract FKeyInteract{mkiMoveSelected};

    // Drag: where the button went down (client point, origin and entry), the entry under the pointer since.
    TIKMMouseInteract FMouseInteract{mmiSelect};
    win::TPoint FDownPos{};
    win::TPoint FDownOrigin{};
    int32_t FDownEntry = -1;
    int32_t FDragEntry = -1;
    bool FDraggedSelection = false;
    // The press of a double click's second click starts nothing.
    bool FAfterDblClick = false;

    // Play: one entry after another in single mode; the mode and selection come back when it stops.
    bool FPlaying = false;
    bool FPlayLoop = true;
    uintptr_t FPlayTimer = 0;
    bool FInPlayStep = false;
    int32_t FPlayFrame = 0;
    // The entry the last play step showed: a repaint between steps shows it again, not the next one.
    int32_t FShownFrame = 0;
    TIKMDisplayMode FSavedDisplayMode = mdGrid;
    int32_t FSavedSelected = -1;
    std::unique_ptr<TIKTransitionEffects> FTransition;
    TIKTransitionType FTransitionEffect = ikttNone;
    int32_t FTransitionDuration = 1000;

    // Loading: the components, and the background loads (guarded by the library lock).
    TImageKitIO* FIO = nullptr;
    TImageKitMIO* FMIO = nullptr;
    int32_t FThreadPoolSize = 5;
    bool FRemoveCorrupted = false;
    std::vector<std::unique_ptr<TLoadJob>> FRunning;
    std::deque<int32_t> FQueue;
    std::unique_ptr<TIKStarter> FStarter;
    std::condition_variable_any FStarterWake;

    // Cleared when the destructor starts: code after a user handler asks it whether the view still lives.
    vcl::TAliveToken FAliveToken;
};

// Registers the multi-image view and its property table (called by RegisterImagingClasses).
void RegisterMultiViewClasses();

} // namespace imaging
