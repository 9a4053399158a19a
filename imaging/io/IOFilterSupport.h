// Small pieces the format filters share: the checked write that reports a short write through the
// progress record, and the size limits readers check before they allocate.
#pragma once

#include "imaging/core/IKHelpers.h"
#include "imaging/io/IOParams.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace imaging {

// Images with more pixels than this are refused by the readers before anything is allocated.
constexpr int64_t IKMaxReadPixels = int64_t(1) << 30;

// Writes count bytes; when the stream takes fewer, the progress record's Aborting flag is set.
inline void IKFilterWrite(vcl::TStream* stream, TIKProgressContext& progress, const void* buffer,
                          int32_t count) {
    bool aborting = false;
    IKWriteStreamChecked(stream, aborting, buffer, count);
    if (aborting)
        progress.SetAborting();
}

// The block a filter reads or writes a stream of about total bytes in: a 64th of it, rounded up to a power of
// two, at least 4 KB and at most 64 KB (total < 0: not known, 64 KB). Each page of a buffer is a fresh page the
// system clears at its first touch, which on a small file costs more than the fewer calls of larger blocks.
inline size_t IKStreamBlockSize(int64_t total) {
    constexpr size_t least = 4096, most = 65536;
    if (total < 0)
        return most;
    size_t block = least;
    while (block < most && int64_t(block) * 64 < total)
        block *= 2;
    return block;
}

// Sets the step for height rows and clears the counter.
inline void IKFilterStartRows(TIKProgressContext& progress, int32_t height) {
    progress.RowsDone = 0;
    progress.PerRowStep = height > 0 ? 100.0 / height : 0;
}

} // namespace imaging
