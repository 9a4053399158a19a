// The byte search and the transparency rule the optimiser shares with the colour table merge and its tests. The optimisation itself is declared with the
// document and the frame (TGifDocument::Optimize, TGifDocument::OptimizeToGlobalColorMap,
// TGifFrame::TrimTransparentBorder, TGifFrame::BlankUnchangedPixels) and defined in GifOptimize.cpp.
#pragma once

#include <cstdint>

namespace gif {

class TGifFrame;

// True when value occurs among the first count bytes of buffer.
bool ContainsByte(const uint8_t* buffer, uint8_t value, int64_t count);

// True when readers see the frame's transparency even where none of its pixels uses the transparent index:
// common readers start the screen see-through only when the first frame is transparent (seen where the
// first frame leaves the screen uncovered, or gives it back by restoring the previous screen), and clear a
// frame that restores the background to see-through only when that frame is transparent (to the
// background colour otherwise). Such a frame keeps its transparency through every step that drops an
// unused one.
bool TransparencyShowsWithoutPixels(const TGifFrame* frame);

// True when the merge into one colour table must make the frame transparent, with an index none of its
// pixels uses, for those readers to see it as before: in a file without a global table they start the screen
// see-through and clear a frame that restores the background see-through whatever the frame declares, in
// one with a global table only as TransparencyShowsWithoutPixels says. Such a frame is not transparent yet,
// its document has no global table, and the merge would give it the first.
bool MergeMustAddTransparency(const TGifFrame* frame);

} // namespace gif
