/*
 * Implements the window reader. The constructor fixes the window from the stream's position and
 * reported size. Refill loads the next chunk into one buffer, allocated on first use. Read, Skip
 * and the inline byte accessors consume bytes from that buffer. Release seeks the stream to the
 * window start plus the bytes consumed, and it does so once only.
 */
#include "imaging/io/IOByteReader.h"

#include "imaging/io/IOFilterSupport.h"
#include "platform/vcl/Streams.h"

#include <algorithm>
#include <cstring>

namespace imaging {

namespace {
// The first read: format detection and headers look at a few bytes.
constexpr size_t ByteReaderFirstRead = 4096;
} // namespace

TIKByteReader::TIKByteReader(vcl::TStream* stream, int64_t limit) : FStream(stream) {
    FStart = stream->GetPosition();
    // A position at or past the reported size gives 0 bytes left. A negative limit takes all of
    // them, and a larger limit is cut down to them.
    const int64_t left = std::max<int64_t>(0, stream->GetSize() - FStart);
    FLimit = limit < 0 ? left : std::min(limit, left);
}

TIKByteReader::~TIKByteReader() {
    try {
        Release();
    } catch (...) {
        // The position of a failing stream does not matter any more.
    }
}

bool TIKByteReader::Refill() {
    // The bytes of the buffer just used move into FConsumedBefore before the counters reset, so
    // Consumed (FConsumedBefore + FPos) stays right across a refill.
    FConsumedBefore += int64_t(FFill);
    FPos = 0;
    FFill = 0;
    if (!FBuffer) {
        FBlock = IKStreamBlockSize(FLimit);
        FBuffer.reset(new uint8_t[FBlock]);
    }
    // The window's first chunk is at most ByteReaderFirstRead bytes, so a short header read does
    // not pull in a whole block; later chunks take FBlock.
    const size_t chunk = FConsumedBefore == 0 ? std::min(FBlock, ByteReaderFirstRead) : FBlock;
    const int64_t want = std::min<int64_t>(int64_t(chunk), FLimit - FConsumedBefore);
    if (want <= 0)
        return false;
    const int32_t got = FStream->Read(FBuffer.get(), int32_t(want));
    if (got <= 0) {
        FLimit = FConsumedBefore; // the stream ended before its reported size
        return false;
    }
    FFill = size_t(got);
    return true;
}

int64_t TIKByteReader::Read(void* dest, int64_t count) {
    auto* out = static_cast<uint8_t*>(dest);
    int64_t done = 0;
    while (done < count) {
        if (FPos == FFill && !Refill())
            break;
        const size_t n = size_t(std::min<int64_t>(count - done, int64_t(FFill - FPos)));
        std::memcpy(out + done, FBuffer.get() + FPos, n);
        FPos += n;
        done += int64_t(n);
    }
    return done;
}

// Skipped bytes still pass through refills, so they are read from the stream and then dropped, not
// seeked over.
int64_t TIKByteReader::Skip(int64_t count) {
    int64_t done = 0;
    while (done < count) {
        if (FPos == FFill && !Refill())
            break;
        const size_t n = size_t(std::min<int64_t>(count - done, int64_t(FFill - FPos)));
        FPos += n;
        done += int64_t(n);
    }
    return done;
}

void TIKByteReader::Release() {
    // A second call, including the destructor's, leaves the stream where the first call put it.
    if (FReleased)
        return;
    FReleased = true;
    FStream->Seek(FStart + Consumed(), vcl::soBeginning);
}

} // namespace imaging
