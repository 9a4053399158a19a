// The editor's document routines: loading and saving GIF files with the user's messages, normalising a
// document before it is saved or played, adding a picture as a frame under the palette settings, the
// loop count, frame delays and disposals, frame moves, fitting frame and animation sizes to each other,
// reading any supported image file into a bitmap, and the encoded size. They keep no state of their own
// but the hooks the main window sets, and run on the GUI thread only. This is the editor's chief header
// for the code that needs no window.
#pragma once

#include "app/FormPlacement.h"
#include "app/Settings.h"
#include "app/ShellUtils.h"
#include "gif/GifDocument.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vcl {
class TBitmap;
class TSaveDialog;
}
namespace imaging {
class TImageKit;
}

namespace app {

// A colour table of no image: the colour picker's working copy. Its hooks do nothing, and sorting it
// answers false.
class TCmdColorMap : public gif::TGifColorMap {
public:
    void ReportIssue(int32_t severity, const std::string& message) override {}
    void CountUsage(gif::TGifUsageHistogram& histogram) override {}
    void RemapPixels(const gif::TGifRemapTable& map) override {}
    bool SortAndPrune() override { return false; }
    void ColorsChanged() override {}
};

// The hourglass while a routine works; the cursor before it comes back on every exit.
class THourglass {
public:
    THourglass();
    ~THourglass();
    THourglass(const THourglass&) = delete;
    THourglass& operator=(const THourglass&) = delete;

private:
    int16_t FPrevious = 0; // a vcl::TCursor; crDefault
};

// ---- Files -------------------------------------------------------------------------------------------

// Whether an existing file can be opened for reading; when it cannot (no permission, not a file one reads),
// the user is told so with the system's reason, once, and false is returned.
bool GifFileReadable(const std::string& fileName);
// Reads the file into the document; on failure tells the user and returns false, the document as it was.
// A missing file, or one that cannot be opened for reading (GifFileReadable), is refused before it is read.
bool LoadGifFile(gif::TGifDocument* document, const std::string& fileName);
// LoadGifFile's read alone, for a caller that has made those checks itself (and said what they found in its
// own words): the file is read into the document, which is replaced only by a file that holds a picture; a
// damaged one is read with a warning; on failure the user is told and false is returned.
bool ReadGifFile(gif::TGifDocument* document, const std::string& fileName);
// Normalises the document and writes it through a temporary file renamed over the target, so a failed
// save leaves the old file as it was. Saves only when create is set or the file exists; on failure tells
// the user and returns false.
bool SaveGifFile(gif::TGifDocument* document, const std::string& fileName, bool forSaving, bool create);
// Prepares a document for saving (forDisplay false) or playing: a global table when there is none (the
// frames keep how readers show them: see KeepSeeThroughBeforeGlobalTable in gif/GifOptimize.h), exactly one graphic control extension per frame (the last), at most one loop extension, on frame 0 (the
// file's first, with its count, when frame 0 had none; loopCount is no longer used: a moved block keeps its
// count). Disposals stay as they are.
void NormalizeGifForSave(gif::TGifDocument* document, bool forDisplay, int32_t loopCount);
// The bytes SaveToStream writes for the document.
int64_t GifEncodedSize(gif::TGifDocument* document);
// The bytes a save writes for the document: GifEncodedSize of a copy prepared by NormalizeGifForSave.
int64_t SavedGifSize(gif::TGifDocument* document);
// The frame as its file shows it on its own: a copy of its bitmap in which the pixels of its transparent
// colour, when it has one, are see-through (a transparent bitmap keyed on a colour no other pixel shows).
// Nothing for a frame without a picture.
std::unique_ptr<vcl::TBitmap> StillFrameBitmap(gif::TGifFrame* frame);
// StillFrameBitmap takes its fast path while this is on: the still picture of a frame whose bitmap holds
// the frame's own indices (not dithered) stays 8-bit, and only its transparent entry takes a colour that no
// other entry has. Off, every frame takes the general road (a 24-bit copy whose transparent pixels take a
// colour the bitmap's table leaves free). Tests turn it off to compare the two; it is read once a picture.
// On by default.
void SetStillFrameKeyFastPath(bool on);
bool StillFrameKeyFastPath();

// The extension table: 0 ".gif", 1 ".jpg" (and ".jpeg"), 2 ".bmp", 3 ".jif", 4 ".dcx", 5 ".ico",
// 6 ".pbm", 7 ".pcx", 8 ".ljp", 9 ".pgm", 10 ".pic", 11 ".png", 12 ".ppm", 13 ".rle", 14 ".tga",
// 15 ".tif" (and ".tiff"), 16 ".wmf" (and ".emf"), 17 ".wpg", 18 ".avi"; 20 for any other extension.
constexpr int32_t ImageTypeUnknown = 20;
int32_t ImageFileTypeIndex(const std::string& fileName);
// The filter of the dialogs that choose pictures to insert: every format LoadImageFileToBitmap reads, all of
// them together first, one entry per format, and "All files" last (a file of another type is refused with a
// message when it is loaded).
std::string ImageFileFilter();

// ---- Saving under a chosen name ----------------------------------------------------------------------

// Whether the name ends in the extension of a picture, movie or page format other than the one written
// (ownExtension, lower case with its dot: ".gif", ".swf"): data must not go out under a name that says
// otherwise. A name whose extension names no format ("take.2", "anim.v2") is left as typed.
bool NameSaysOtherFormat(const std::string& fileName, const std::string& ownExtension);

// Asks once whether the existing files named (names without their folder) are to be replaced, naming the
// first ten: the box "Confirm Save As" ("This file already exists:" and the name, "Do you want to replace
// it?"), OK and Cancel. True on OK.
bool ConfirmReplacingFiles(win::HWND owner, const std::vector<std::string>& names);

// Runs the save dialog and judges the name chosen before anything is written. A name that says another
// format than ownExtension is refused at once with the box "Not Saved": "<name> was not saved: <writes>, and
// its name says another format. Save it under a name ending in <ownExtension>." (writes: "the editor saves
// GIF files only"). Only then, for a dialog with ofOverwritePrompt, an existing file is replaced when the
// user agrees (ConfirmReplacingFiles): the dialog runs without its own overwrite question (its options are
// put back after), which would come first and ask to replace a file that is then refused. The name to write;
// empty when the user cancelled, the name was refused or the replacement declined.
std::string AskSaveFileName(vcl::TSaveDialog* dialog, win::HWND owner, const std::string& ownExtension,
                            const std::string& writes);

// ---- Frames ------------------------------------------------------------------------------------------

// Asks for palette settings (type, dither, maximum colours) when they are not applied silently; false is
// Cancel. Until the palette dialog sets it, the prompt answers Cancel; tests replace it.
using TPaletteSettingsPrompt = std::function<bool(int32_t& paletteType, int32_t& ditherMethod, int32_t& maxColors)>;
void SetPaletteSettingsPrompt(TPaletteSettingsPrompt prompt);
bool PromptPaletteSettings(int32_t& paletteType, int32_t& ditherMethod, int32_t& maxColors);

// The frames that hold a picture: all but the frames without one at the end (the reader keeps the extensions
// that stand after a file's last image as such a frame; it is not listed, frames are added before it, and
// Save writes it back).
int32_t PictureFrameCount(gif::TGifDocument* document);
// Adds the bitmap as a new frame at index (an index at or beyond the last frame's appends); returns the
// frame's index, or -1 when the user cancelled the palette question. The first picture of a document without
// any gets ApplyFirstFrameDefaults. The new frame's disposal is "restore to background" at the end and
// "restore to previous" before other frames, so that they are drawn as they were. A bitmap that would take
// the document past its budget raises "Image is too large" before anything is asked or added.
int32_t AddBitmapFrame(gif::TGifDocument* document, vcl::TBitmap* bitmap, int32_t index);
// Appends a copy of every frame of source after the document's last frame, each keeping its pixels, colours,
// place, delay, disposal and transparency (not the loop extension: the loop count stays the document's). The
// palette question is asked once for them all; the stored settings decide whether the tables are merged into
// one global table. Returns the index of the first copy, or -1 when the user cancelled. Raises "Image is too
// large", before anything is asked or added, when the frames would take the document past its budget.
int32_t AppendGifFrames(gif::TGifDocument* document, gif::TGifDocument* source);
// What a document's first frame gets: an endless loop extension, a delay of one second, a sorted local
// table and a global table. Nothing when frame 0 already has a loop extension.
void ApplyFirstFrameDefaults(gif::TGifFrame* frame);
// Sets the document's reduction fields; true when the document is to be optimised to one global table.
bool ApplyPaletteSettings(gif::TGifDocument* document, int32_t paletteType, int32_t ditherMethod,
                          int32_t maxColors);
// Sorts and prunes every table, then merges them into one global table.
void OptimizeToGlobalPalette(gif::TGifDocument* document);
// Frees the frame at index; when it was frame 0, its loop extension moves to the new frame 0.
void FreeFrameAt(gif::TGifDocument* document, int32_t index);
// Moves a frame; the loop extension stays at the head of frame 0 with its count.
void MoveFrame(int32_t from, int32_t to, gif::TGifDocument* document);
// True when at least two frames are not empty.
bool IsAnimatedGif(gif::TGifDocument* document);

// ---- Loop count, delays, disposals, comments ---------------------------------------------------------

// How many times the animation plays (0: endless): one more than the repeats its file's first loop extension
// holds (on frame 0, or on a later frame when frame 0 has none), as browsers play it; 1 without one.
int32_t GetLoopCount(gif::TGifDocument* document);
// Makes the animation play count times (0: endless): creates or changes the loop extension of frame 0 with
// count - 1 repeats, or removes it for a single play; a later frame's loop extension moves to frame 0 first.
void SetLoopCount(gif::TGifDocument* document, int32_t count);
// Readies a copy for the painter, which plays a loop extension's count as that many passes: the count of
// every finite loop extension of frame 0 becomes one more, so the copy plays as GetLoopCount says.
void CountFirstPlayForPainter(gif::TGifDocument* copy);
// Puts a new loop extension at the head of the frame's extension list; nothing for a count of 1 or a
// frame that does not exist.
void AddLoopExtension(gif::TGifDocument* document, int32_t frameIndex, int32_t count);
// True when some frame carries a loop extension.
bool HasLoopExtension(gif::TGifDocument* document);
// The delay in hundredths of a second of a frame the editor made; one without a graphic control extension
// gets one (disposal dpRestoreBackground).
void SetFrameDelay(gif::TGifFrame* frame, int32_t delay);
// The frame's graphic control extension. A frame read without one gets one that keeps how it plays: no
// delay, no transparent colour and the disposal unspecified, so the frames after it are still drawn over it.
gif::TGifGraphicControlExtension* FrameControlExtension(gif::TGifFrame* frame);
// The disposal 0..3; a frame without a graphic control extension gets one.
void SetFrameDisposal(gif::TGifFrame* frame, int32_t disposal);
// Appends a comment extension whose lines are those of text.
void AddCommentExtension(gif::TGifFrame* frame, const std::string& text);

// Seconds typed by the user as a delay: hundredths rounded to the nearest, within 0..65535.
uint16_t SecondsToDelay(double seconds);
// A play count typed by the user, within 0..65535.
uint16_t ClampPlayCount(int64_t count);
// The play count of a spin box's value: the nearest whole number within 0..65535 (a value that is no number,
// from text that is none, gives 1).
uint16_t PlayCountFromValue(double value);

// ---- Sizes -------------------------------------------------------------------------------------------

// Makes a bitmap larger than the animation and the animation agree: trimming crops the bitmap to the
// logical screen; otherwise the logical screen grows to the larger of each dimension.
void FitFrameSize(gif::TGifDocument* document, vcl::TBitmap* bitmap, bool trim);
// Crops every frame that reaches past the bitmap's width or height (never below 1 pixel; a frame wholly
// beyond the edge is left); frames keep their extensions and colour tables.
void TrimFramesToSize(gif::TGifDocument* document, vcl::TBitmap* bitmap);
// Keeps the top-left width x height part of the bitmap.
void CropBitmap(vcl::TBitmap* bitmap, int32_t height, int32_t width);

// ---- Other image files --------------------------------------------------------------------------------

// Reads an image file of the type index into the bitmap: 0 on success, -1 on failure (the user has been
// told). A GIF of two or more non-empty frames leaves the bitmap as it is and succeeds. Types other than
// GIF and BMP go through the image component: a true-colour picture reaches the bitmap as it is (the frame's
// reduction makes its palette), others reduced to 256 colours by the component (255 with see-through pixels). The
// pixels a picture leaves see-through (a one-frame GIF's transparent colour and the screen around its frame,
// alpha 0 of a PNG or an icon) come with a fixed transparent colour of the bitmap that no other pixel has.
int32_t LoadImageFileToBitmap(const std::string& fileName, vcl::TBitmap* bitmap, int32_t type);
// The main window's hidden image component, which LoadImageFileToBitmap reads other formats through;
// until one is handed over (and after it is freed) the routines use one of their own.
void SetRoutineImageKit(imaging::TImageKit* kit);

// The colour of the main window's transparent-colour swatch, which a document normalised for display
// takes as its background colour; none until the main window sets the source.
void SetTransparentColorSource(std::function<gif::TGifColor()> source);

} // namespace app
