// The byte search and the transparency rule the optimiser shares with the colour table merge and its tests. The optimisation itself is declared with the
// document and the frame (TGifDocument::Optimize, TGifDocument::OptimizeToGlobalColorMap,
// TGifFrame::TrimTransparentBorder, TGifFrame::BlankUnchangedPixels) and defined in GifOptimize.cpp.
#pragma once

#include <cstdint>

namespace gif {

class TGifDocument;
class TGifFrame;
class TGifGraphicControlExtension;

// True when value occurs among the first count bytes of buffer.
bool ContainsByte(const uint8_t* buffer, uint8_t value, int64_t count);

// True when readers see the frame's transparency even where none of its pixels uses the transparent index:
// common readers start the screen see-through only when the first frame is transparent (seen where the
// first frame leaves the screen uncovered, or gives it back by restoring the previous screen), and clear a
// frame that restores the background to see-through only when that frame is transparent (to the
// background colour otherwise). Such a frame keeps its transparency through every step that drops an
// unused one.
bool TransparencyShowsWithoutPixels(const TGifFrame* frame);

// True when giving the document a global table must make the frame transparent, with an index none of its
// pixels uses, for those readers to see it as before: in a file without a global table they start the screen
// see-through and clear a frame that restores the background see-through whatever the frame declares, in
// one with a global table only as TransparencyShowsWithoutPixels says. Such a frame is not transparent yet
// (a frame without a control block never is) and its document has no global table: the merge into one table,
// the save's table for the screen and a lone frame's table moved to the screen would give it the first.
bool MergeMustAddTransparency(const TGifFrame* frame);

// True when a frame with pixels has no colour table at all (no table of its own, none for the screen):
// readers show it black or not at all. The merge into one table leaves such a document's tables as they are.
bool AnyFrameWithoutColorTable(const TGifDocument* image);

// Makes every frame that MergeMustAddTransparency names transparent in its own table, before its document
// gets a global table that the frames do not take their colours from: an entry none of its pixels shows, or
// one appended, becomes its transparent index, in a control block made for it when it has none. False, and
// nothing changed, when such a frame has no table of its own or a full one that it shows every entry of.
bool KeepSeeThroughBeforeGlobalTable(TGifDocument* image);

// The frame's control extension, made and appended to its extensions when it has none.
TGifGraphicControlExtension* MakeControlExtension(TGifFrame* frame);

} // namespace gif
