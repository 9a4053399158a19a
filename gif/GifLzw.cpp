#include "gif/GifLzw.h"

#include "gif/GifStreamUtils.h"
#include "platform/vcl/Scope.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gif {

// Decoder

namespace {

// A table entry's word: where (bits 0-31), length (32-47), first pixel (48-55), suffix (56-63).
constexpr uint64_t DecoderEntry(uint32_t where, uint32_t length, uint8_t first, uint8_t suffix) {
    return uint64_t(where) | uint64_t(length) << 32 | uint64_t(first) << 48 | uint64_t(suffix) << 56;
}
constexpr uint32_t DecoderWhere(uint64_t entry) {
    return uint32_t(entry);
}
constexpr int32_t DecoderLength(uint64_t entry) {
    return int32_t(uint16_t(entry >> 32));
}
constexpr uint8_t DecoderFirst(uint64_t entry) {
    return uint8_t(entry >> 48);
}
constexpr uint8_t DecoderSuffix(uint64_t entry) {
    return uint8_t(entry >> 56);
}

// Copies a string to the end of the output 16 bytes at a time, writing up to 15 bytes past its end (the
// caller leaves that room). The source lies wholly before the destination, so no byte of the string is
// written before it has been read.
inline void DecoderCopyString(uint8_t* dst, const uint8_t* src, int32_t length) {
    do {
        uint8_t chunk[16];
        std::memcpy(chunk, src, 16);
        std::memcpy(dst, chunk, 16);
        src += 16;
        dst += 16;
        length -= 16;
    } while (length > 0);
}

} // namespace

TGifLzwDecoder::TGifLzwDecoder(int32_t minCodeSize, const uint8_t* data, size_t size, bool endedByZeroBlock) {
    std::memset(FPrefix, 0, sizeof(FPrefix));
    std::memset(FEntries, 0, sizeof(FEntries));
    Start(minCodeSize, data, size, endedByZeroBlock);
}

void TGifLzwDecoder::Restart(int32_t minCodeSize, const uint8_t* data, size_t size, bool endedByZeroBlock) {
    // Above the roots, only the entries below the next free one were written since the table was clear.
    const int32_t clear = 1 << minCodeSize;
    const int32_t used = std::max(FClear, FNextFree);
    if (used > clear) {
        std::memset(FPrefix + clear, 0, size_t(used - clear) * sizeof(FPrefix[0]));
        std::memset(FEntries + clear, 0, size_t(used - clear) * sizeof(FEntries[0]));
    }
    Start(minCodeSize, data, size, endedByZeroBlock);
}

void TGifLzwDecoder::Start(int32_t minCodeSize, const uint8_t* data, size_t size, bool endedByZeroBlock) {
    FMinCodeSize = minCodeSize;
    FClear = 1 << minCodeSize;
    FEnd = FClear + 1;
    FEndedByZeroBlock = endedByZeroBlock;
    FSource = data;
    FSourceEnd = data + size;
    FBits = 0;
    FBitCount = 0;
    FPrevious = -1;
    FFirstPixel = 0;
    FStarted = false;
    FEnded = false;
    FUnderRun = false;
    FWrittenInCall = 0;
    FPending.clear();
    for (int32_t i = 0; i < FClear; ++i) {
        FPrefix[i] = 0;
        FEntries[i] = DecoderEntry(0, 1, uint8_t(i), uint8_t(i));
    }
    FNextFree = FClear + 2;
    ResetTable();
}

void TGifLzwDecoder::ResetTable() {
    // The roots never change, and an entry is only ever written as the next free one: those from the next
    // free one up are still clear since the last reset, and only the ones defined since are cleared.
    const auto defined = size_t(std::max(FNextFree - FClear, 0));
    std::memset(FPrefix + FClear, 0, defined * sizeof(FPrefix[0]));
    std::memset(FEntries + FClear, 0, defined * sizeof(FEntries[0]));
    FWidth = FMinCodeSize + 1;
    FLimit = 2 * FClear;
    FNextFree = FClear + 2;
}

int32_t TGifLzwDecoder::ReadCode() {
    if (FBitCount < FWidth) {
        while (FBitCount <= 56 && FSource < FSourceEnd) {
            FBits |= uint64_t(*FSource++) << FBitCount;
            FBitCount += 8;
        }
        // A code is taken only when all its bits are there; a partial code at the end is padding.
        if (FBitCount < FWidth) {
            if (FBitCount == 0 && FEndedByZeroBlock)
                FUnderRun = true;
            return -1;
        }
    }
    auto code = int32_t(FBits & ((1u << FWidth) - 1));
    FBits >>= FWidth;
    FBitCount -= FWidth;
    return code;
}

// The string of a code whose expansion is not fixed (it hangs on entries that were not defined when it was
// made, which only damaged data produces), walked entry by entry into FStack in reverse. The walk is
// bounded by the table size, so a cycle of entries cannot loop forever.
int32_t TGifLzwDecoder::WalkSlow(int32_t code, uint8_t* forward) {
    int32_t sp = 0;
    int32_t c = code;
    if (c >= FNextFree) {
        FStack[sp++] = uint8_t(FFirstPixel);
        c = FPrevious;
    }
    int32_t steps = 0;
    while (c >= FClear) {
        FStack[sp++] = DecoderSuffix(FEntries[c]);
        if (FPrefix[c] == c || ++steps > TableSize)
            RaiseGifError("Circular decoder table entry");
        c = FPrefix[c];
    }
    FFirstPixel = DecoderSuffix(FEntries[c]);
    FStack[sp++] = DecoderSuffix(FEntries[c]);
    for (int32_t i = 0; i < sp; ++i)
        forward[i] = FStack[sp - 1 - i];
    return sp;
}

int64_t TGifLzwDecoder::Decode(uint8_t* __restrict out, int64_t count) {
    // The hot state lives in locals: stores through the output pointer would otherwise make the compiler
    // reload every member after every pixel. The tables are reached through this, one register for all.
    uint16_t* const prefix = FPrefix;
    uint64_t* const entries = FEntries;
    const int32_t clear = FClear;
    uint64_t bits = FBits;
    int32_t bitCount = FBitCount;
    const uint8_t* src = FSource;
    const uint8_t* const srcEnd = FSourceEnd;
    int32_t width = FWidth;
    int32_t nextFree = FNextFree;
    int32_t limit = FLimit;
    int32_t previous = FPrevious;

    auto readCode = [&]() -> int32_t {
        if (bitCount < width) {
            if (srcEnd - src >= 8) {
                // Eight bytes at once; the bits beyond the counted bytes are the next bytes' own bits, so
                // loading them again later changes nothing.
                uint64_t v;
                std::memcpy(&v, src, 8);
                bits |= v << bitCount;
                int32_t taken = (63 - bitCount) >> 3;
                src += taken;
                bitCount += 8 * taken;
            } else {
                while (bitCount <= 56 && src < srcEnd) {
                    bits |= uint64_t(*src++) << bitCount;
                    bitCount += 8;
                }
                // A code is taken only when all its bits are there; a partial code at the end is padding.
                if (bitCount < width) {
                    if (bitCount == 0 && FEndedByZeroBlock)
                        FUnderRun = true;
                    return -1;
                }
            }
        }
        auto code = int32_t(bits & ((1u << width) - 1));
        bits >>= width;
        bitCount -= width;
        return code;
    };
    FWrittenInCall = 0;
    int64_t pos = 0;
    int64_t previousAt = -1; // where the previous string starts in out, -1 when not in this call
    auto store = [&] {
        FWrittenInCall = pos;
        FBits = bits;
        FBitCount = bitCount;
        FSource = src;
        FWidth = width;
        FNextFree = nextFree;
        FLimit = limit;
        FPrevious = previous;
        // The first pixel of the previous string, which a string of a code not yet in the table ends with.
        if (previousAt >= 0)
            FFirstPixel = out[previousAt];
    };
    auto load = [&] {
        width = FWidth;
        nextFree = FNextFree;
        limit = FLimit;
        previous = FPrevious;
    };

    // A fixed string whose entry was made in this call is copied from where the output already holds it: the
    // entry is the previous string followed by the first pixel of the next one, which this call wrote one
    // after the other. Entries made by earlier calls point into earlier outputs and are walked along their
    // chain, as is the first entry a call makes (its previous string is in the previous call's output).
    const bool canCopy = count <= int64_t(UINT32_MAX);
    int32_t copyFrom = canCopy ? nextFree + 1 : TableSize;

    uint8_t temp[2 * TableSize + 2];
    // The rest of a string that did not fit into the previous call's output comes first.
    if (!FPending.empty() && count > 0) {
        const auto n = size_t(std::min<int64_t>(count, int64_t(FPending.size())));
        std::memcpy(out, FPending.data(), n);
        FPending.erase(FPending.begin(), FPending.begin() + ptrdiff_t(n));
        pos = int64_t(n);
    }
    // Nothing follows the end code. Decoding always starts with a table reset, whether or not the data
    // begins with a clear code.
    bool cleared = !FStarted;
    if (FEnded)
        count = pos;
    // The common case in a loop of its own, with few branches and all of them foreseeable: a root or a fixed
    // string made in this call, copied 16 bytes at a time from where the output holds it (a root's entry
    // points at the start of the output, and its pixel is stored over the first byte), the bit buffer filled
    // up to 56 bits before every code. It runs while the source has 8 bytes and the output room for the
    // string and its copy's overrun, and returns the first code it does not take (a clear or end code, a code
    // not yet in the table, an entry made by an earlier call or not fixed, a string near the output's end),
    // or -1 when it stopped before reading one. Entries from the next free one up, and those of the clear and
    // end codes, are all zeros (a reset clears what it defined), so a length of 0 tells all codes it leaves
    // to the general road but those of earlier entries. The tables are reached through this: the loop has more
    // values than registers, and two more pointers to keep spilled its other state to the stack.
    auto decodeCommon = [&]() -> int32_t {
        if (srcEnd - src < 8 || previous < 0 || previous >= nextFree)
            return -1;
        const uint64_t previousEntry = FEntries[previous];
        if (DecoderLength(previousEntry) == 0 || count < 16)
            return -1;
        const uint8_t* const srcLast = srcEnd - 8;
        const int64_t outLast = count - 15;
        const auto earlier = uint32_t(copyFrom - clear);
        // The entry the next code completes with its first pixel: the previous string's place, its length
        // plus one and its first pixel.
        constexpr uint64_t lengthAndFirst = 0x00FFFFFF00000000u, oneLonger = uint64_t(1) << 32;
        uint64_t next = ((previousEntry & lengthAndFirst) + oneLonger) | uint32_t(previousAt);
        uint32_t mask = (1u << width) - 1;
        while (src <= srcLast) {
            uint64_t v;
            std::memcpy(&v, src, 8);
            bits |= v << bitCount;
            src += (63 - bitCount) >> 3;
            bitCount |= 56;
            const auto code = int32_t(bits & mask);
            const uint64_t entry = FEntries[code];
            const int32_t length = DecoderLength(entry);
            // The code is taken from the bit buffer only here: one left to the general road is taken there.
            if (length == 0 || uint32_t(code - clear) < earlier || pos + length > outLast)
                return code;
            bits >>= width;
            bitCount -= width;
            const int64_t at = pos;
            // The first 16 bytes hold nearly every string; the rest of a longer one follows.
            const uint8_t* const from = out + DecoderWhere(entry);
            uint8_t chunk[16];
            std::memcpy(chunk, from, 16);
            std::memcpy(out + at, chunk, 16);
            if (length > 16) [[unlikely]]
                DecoderCopyString(out + at + 16, from + 16, length - 16);
            out[at] = DecoderFirst(entry);
            pos += length;
            if (nextFree < TableSize) {
                FEntries[nextFree] = next | uint64_t(DecoderFirst(entry)) << 56;
                FPrefix[nextFree] = uint16_t(previous);
                ++nextFree;
                if (nextFree >= limit && limit < TableSize) {
                    limit *= 2;
                    ++width;
                    mask = (1u << width) - 1;
                }
            }
            next = ((entry & lengthAndFirst) + oneLonger) | uint32_t(at);
            previous = code;
            previousAt = at;
        }
        return -1;
    };

    while (pos < count) {
        int32_t code;
        if (!cleared) {
            code = decodeCommon();
            if (code < 0)
                code = readCode();
            else {
                bits >>= width;
                bitCount -= width;
            }
            if (code < 0)
                break;
            cleared = code == clear;
        }
        if (cleared) {
            cleared = false;
            FStarted = true;
            store();
            ResetTable();
            load();
            copyFrom = canCopy ? clear + 2 : TableSize;
            do
                code = readCode();
            while (code == clear);
            if (code < 0)
                break;
            if (code == clear + 1) {
                FEnded = true;
                break;
            }
            previous = code;
            previousAt = pos;
            out[pos++] = uint8_t(code);
            continue;
        }
        if (code == clear + 1) {
            FEnded = true;
            break;
        }
        const int64_t room = count - pos;
        const int64_t at = pos;
        if (code < clear) {
            out[pos++] = uint8_t(code);
        } else if (code < nextFree && DecoderLength(entries[code]) != 0) {
            const uint64_t entry = entries[code];
            const int32_t length = DecoderLength(entry);
            if (code >= copyFrom && length + 15 <= room) {
                DecoderCopyString(out + pos, out + DecoderWhere(entry), length);
            } else {
                uint8_t* dst = length <= room ? out + pos : temp;
                int32_t c = code;
                for (int32_t i = length - 1; i > 0; --i) {
                    dst[i] = DecoderSuffix(entries[c]);
                    c = prefix[c];
                }
                dst[0] = DecoderSuffix(entries[c]);
                if (dst == temp) {
                    std::memcpy(out + pos, temp, size_t(room));
                    FPending.assign(temp + room, temp + length);
                }
            }
            pos += std::min<int64_t>(room, length);
        } else if (code >= nextFree && DecoderLength(entries[previous]) != 0) {
            // A code not yet in the table: the previous string followed by its own first pixel.
            const uint64_t entry = entries[previous];
            const int32_t length = DecoderLength(entry) + 1;
            if (previousAt >= 0 && length + 15 <= room) {
                DecoderCopyString(out + pos, out + previousAt, length - 1);
                out[pos + length - 1] = DecoderFirst(entry);
            } else {
                uint8_t* dst = length <= room ? out + pos : temp;
                int32_t c = previous;
                dst[length - 1] = DecoderFirst(entry);
                for (int32_t i = length - 2; i >= 0; --i) {
                    dst[i] = DecoderSuffix(entries[c]);
                    c = prefix[c];
                }
                if (dst == temp) {
                    std::memcpy(out + pos, temp, size_t(room));
                    FPending.assign(temp + room, temp + length);
                }
            }
            pos += std::min<int64_t>(room, length);
        } else {
            store();
            const int32_t length = WalkSlow(code, temp);
            load();
            const auto fit = int32_t(std::min<int64_t>(room, length));
            std::memcpy(out + pos, temp, size_t(fit));
            if (fit < length)
                FPending.assign(temp + fit, temp + length);
            pos += fit;
        }
        if (nextFree < TableSize) {
            // The previous string followed by the first pixel of this one.
            const int32_t n = nextFree;
            const uint64_t prefixEntry = entries[previous];
            const int32_t prefixLength = DecoderLength(prefixEntry);
            // Fixed only when the prefix is a fixed string that was already defined.
            entries[n] =
                DecoderEntry(uint32_t(previousAt), previous != n && prefixLength != 0 ? prefixLength + 1 : 0,
                             DecoderFirst(prefixEntry), out[at]);
            prefix[n] = uint16_t(previous);
            ++nextFree;
            if (nextFree >= limit && limit < TableSize) {
                limit *= 2;
                ++width;
            }
        }
        previous = code;
        previousAt = at;
    }
    store();
    return pos;
}

void TGifLzwDecoder::ReadTrailingCode() {
    if (!FEnded && FPending.empty() && ReadCode() == FEnd)
        FEnded = true;
}

// Sub-block writer

int32_t TGifStream::Read(void*, int32_t) {
    throw vcl::Exception("Invalid stream operation");
}
int32_t TGifStream::Write(const void*, int32_t) {
    throw vcl::Exception("Invalid stream operation");
}
int64_t TGifStream::Seek(int64_t, vcl::TSeekOrigin) {
    throw vcl::Exception("Invalid stream operation");
}

int32_t TGifWriter::Write(const void* buffer, int32_t count) {
    const auto* p = static_cast<const uint8_t*>(buffer);
    for (int32_t i = 0; i < count; ++i)
        PutByte(p[i]);
    return count;
}

void TGifWriter::EmitBlock() {
    FBuffer[0] = uint8_t(FFill - 1);
    FTarget->WriteBuffer(FBuffer, FFill);
    FFill = 1;
    FDirty = false;
}

void TGifWriter::Flush() {
    if (FDirty && FFill > 1)
        EmitBlock();
}

// Encoder base

void TGifEncoder::ColorError() {
    RaiseGifError("Color not in color table");
}

void TGifEncoder::EncodeFrame(vcl::TStream* stream, int32_t bitsPerPixel, int32_t width, int32_t height,
                              bool interlaced, const uint8_t* pixels, int32_t colorLimit) {
    FColorLimit = colorLimit;
    FBitsPerPixel = std::clamp(bitsPerPixel, 2, 8);
    FWidth = width;
    FHeight = height;
    FInterlaced = interlaced;
    FPixels = pixels;
    FInitialWidth = FBitsPerPixel + 1;
    WriteStreamByte(stream, uint8_t(FBitsPerPixel));
    FWidthBits = FInitialWidth;
    FCodeLimit = CodeLimit(FInitialWidth);
    FClearCode = 1 << (FInitialWidth - 1);
    FEndCode = FClearCode + 1;
    FFirstFree = FClearCode + 2;
    FBucket = 0;
    FBucketBits = 0;
    FCleared = false;
    TGifWriter writer(stream);
    {
        FWriter = &writer;
        vcl::ScopeExit detach([this]() noexcept { FWriter = nullptr; });
        if (pixels && height > 0 && width > 0)
            EncodePixels();
        EmitCode(FEndCode);
        writer.Flush();
    }
    WriteStreamByte(stream, 0);
}

void TGifEncoder::EmitClear() {
    FCleared = true;
    EmitCode(FClearCode);
}

std::vector<int32_t> TGifEncoder::RowOrder() const {
    std::vector<int32_t> rows;
    rows.reserve(size_t(std::max(FHeight, 0)));
    if (!FInterlaced) {
        for (int32_t y = 0; y < FHeight; ++y)
            rows.push_back(y);
        return rows;
    }
    for (const TGifInterlacePass& pass : GifInterlacePasses)
        for (int32_t y = pass.Start; y < FHeight; y += pass.Step)
            rows.push_back(y);
    return rows;
}

// LZW encoder

TLZWEncoder::TLZWEncoder() = default;

int32_t TLZWEncoder::Find(uint32_t key) const {
    constexpr uint32_t mask = (1u << HashBits) - 1;
    uint32_t slot = (key * 0x9E3779B1u) >> (32 - HashBits);
    for (;;) {
        uint32_t entry = FHash[slot];
        if (entry == HashEmpty)
            return -1;
        if ((entry >> 12) == key)
            return int32_t(entry & 0xFFF);
        slot = (slot + 1) & mask;
    }
}

void TLZWEncoder::Store(uint32_t key, int32_t code) {
    FLastChild[key >> 8] = ((key & 0xFF) << 16) | uint32_t(code);
    // At most 4093 keys live in 16384 slots, so a free slot is always found.
    constexpr uint32_t mask = (1u << HashBits) - 1;
    uint32_t slot = (key * 0x9E3779B1u) >> (32 - HashBits);
    while (FHash[slot] != HashEmpty)
        slot = (slot + 1) & mask;
    FHash[slot] = (key << 12) | uint32_t(code & 0xFFF);
    FUsedSlots[FUsedCount++] = uint16_t(slot);
}

void TLZWEncoder::EmitCode(int32_t code) {
    PackCode(code);
    if (FNextFree > FCodeLimit || FCleared) {
        if (FCleared) {
            FWidthBits = FInitialWidth;
            FCodeLimit = CodeLimit(FInitialWidth);
            FCleared = false;
        } else {
            ++FWidthBits;
            FCodeLimit = FWidthBits == 12 ? 4096 : CodeLimit(FWidthBits);
        }
    }
}

void TLZWEncoder::EmitClear() {
    TGifEncoder::EmitClear();
    if (FChildren) {
        std::fill_n(FChildren.get(), size_t(FFirstFree) << FChildShift, uint16_t(0));
    } else {
        for (int32_t i = 0; i < FUsedCount; ++i)
            FHash[FUsedSlots[i]] = HashEmpty;
        FUsedCount = 0;
        std::fill_n(FLastChild.get(), 4096, 0u);
    }
    FNextFree = FFirstFree;
}

void TLZWEncoder::EncodePixels() {
    if (FBitsPerPixel <= DirectMaxBits && FColorLimit <= (1 << FBitsPerPixel)) {
        FChildShift = FBitsPerPixel;
        FChildren.reset(new uint16_t[size_t(4096) << FChildShift]);
        EncodePixelsDirect();
        return;
    }
    FChildren.reset();
    FHash.reset(new uint32_t[size_t(1) << HashBits]);
    std::fill_n(FHash.get(), size_t(1) << HashBits, HashEmpty);
    FUsedSlots.reset(new uint16_t[4096]);
    FUsedCount = 0;
    FLastChild.reset(new uint32_t[4096]);
    EncodePixelsHashed();
}

void TLZWEncoder::EncodePixelsDirect() {
    FNextFree = FFirstFree;
    EmitClear();
    const int32_t limit = FColorLimit;
    const int32_t shift = FChildShift;
    uint16_t* children = FChildren.get();
    bool first = true;
    int32_t prefix = 0;
    for (int32_t y : RowOrder()) {
        const uint8_t* p = Row(y);
        const uint8_t* end = p + FWidth;
        if (first) {
            prefix = *p++;
            if (prefix >= limit)
                ColorError();
            first = false;
        }
        for (; p < end; ++p) {
            const int32_t c = *p;
            if (c >= limit)
                ColorError();
            const size_t slot = (size_t(prefix) << shift) | size_t(c);
            if (const uint16_t next = children[slot]) {
                prefix = next;
                continue;
            }
            TLZWEncoder::EmitCode(prefix);
            prefix = c;
            if (FNextFree < 4095) {
                children[slot] = uint16_t(FNextFree);
                std::fill_n(children + (size_t(FNextFree) << shift), size_t(1) << shift, uint16_t(0));
                ++FNextFree;
            } else {
                EmitClear();
            }
        }
    }
    TLZWEncoder::EmitCode(prefix);
}

// One row's pixels [p, end) after prefix; returns the prefix they leave. With the last-child shortcut
// (Shortcut) a pixel that extends the prefix by its most recent extension needs no probe of the hash table;
// hits counts the pixels the shortcut found (or, without it, would have found), misses the others.
template <bool Shortcut>
int32_t TLZWEncoder::EncodeRow(const uint8_t* p, const uint8_t* end, int32_t prefix, int32_t& hits,
                               int32_t& misses) {
    const int32_t limit = FColorLimit;
    for (; p < end; ++p) {
        const int32_t c = *p;
        if (c >= limit)
            ColorError();
        const uint32_t key = (uint32_t(prefix) << 8) | uint32_t(c);
        if constexpr (Shortcut) {
            const uint32_t child = FLastChild[prefix];
            if ((child & 0xFFFF) != 0 && (child >> 16) == uint32_t(c)) {
                prefix = int32_t(child & 0xFFFF);
                ++hits;
                continue;
            }
            ++misses;
        }
        const int32_t code = Find(key);
        if (code >= 0) {
            if constexpr (!Shortcut) {
                // Without a branch: whether the shortcut would have found this code.
                const int32_t hit = (FLastChild[prefix] & 0xFFFF) == uint32_t(code);
                hits += hit;
                misses += 1 - hit;
            }
            prefix = code;
            continue;
        }
        if constexpr (!Shortcut)
            ++misses;
        TLZWEncoder::EmitCode(prefix);
        prefix = c;
        if (FNextFree < 4095)
            Store(key, FNextFree++);
        else
            EmitClear();
    }
    return prefix;
}

void TLZWEncoder::EncodePixelsHashed() {
    FNextFree = FFirstFree;
    EmitClear();
    bool first = true;
    int32_t prefix = 0;
    // The last-child shortcut finds runs and repeated patterns without probing the hash table, but on noise
    // it misses about half the time, and each miss costs a mispredicted branch and a load before the probe.
    // So it is taken only while it keeps hitting: each row takes it when it found (or would have found) at
    // least three quarters of the previous row's pixels.
    bool shortcut = true;
    for (int32_t y : RowOrder()) {
        const uint8_t* p = Row(y);
        const uint8_t* end = p + FWidth;
        if (first) {
            prefix = *p++;
            if (prefix >= FColorLimit)
                ColorError();
            first = false;
        }
        int32_t hits = 0, misses = 0;
        prefix = shortcut ? EncodeRow<true>(p, end, prefix, hits, misses)
                          : EncodeRow<false>(p, end, prefix, hits, misses);
        shortcut = hits >= 3 * misses;
    }
    TLZWEncoder::EmitCode(prefix);
}

// Run-length encoder

void TRLEEncoder::EmitClear() {
    FGrowth = FInitialGrowth;
    FClearLimit = FInitialClearLimit;
    FCodeCount = 0;
    FTableSize = 0;
    TGifEncoder::EmitClear();
    FWidthBits = FInitialWidth;
}

void TRLEEncoder::EmitPlain(int32_t code) {
    FCleared = false;
    PackCode(code);
    ++FCodeCount;
    if (FCodeCount == FGrowth) {
        ++FWidthBits;
        FGrowth += 1 << (FWidthBits - 1);
    }
    if (FCodeCount == FClearLimit)
        EmitClear();
}

void TRLEEncoder::RestoreClearLimit() {
    FClearLimit = FInitialClearLimit;
    if (FCodeCount >= FClearLimit)
        EmitClear();
}

int32_t TRLEEncoder::TriangleCodes(int32_t count, int32_t maxCodes) {
    int64_t n = count;
    int64_t m = maxCodes;
    int64_t triangle = m * (m + 1) / 2;
    int64_t cost = 0;
    if (triangle > 0)
        while (n >= triangle) {
            cost += m;
            n -= triangle;
        }
    if (n > 0) {
        auto k = int64_t(std::sqrt(double(n)));
        while (k > 0 && k * (k + 1) >= 2 * n)
            --k;
        while (k * (k + 1) < 2 * n)
            ++k;
        cost += k;
    }
    return int32_t(std::min<int64_t>(cost, INT32_MAX));
}

void TRLEEncoder::EmitRunFresh(int32_t count) {
    const int32_t base = FFirstFree;
    LiftClearLimit();
    FTablePixel = FRunPixel;
    int32_t k = 1;
    while (count > 0) {
        if (k == 1) {
            FTableSize = 1;
            EmitPlain(FRunPixel);
            count -= 1;
        } else if (k <= count) {
            FTableSize = k;
            EmitPlain(base + k - 2);
            count -= k;
        } else {
            ++FTableSize;
            EmitPlain(count == 1 ? FRunPixel : base + count - 2);
            break;
        }
        k = FCodeCount == 0 ? 1 : k + 1;
    }
    RestoreClearLimit();
}

void TRLEEncoder::EmitRunByCost(int32_t count) {
    if (count > TriangleCodes(count, FMaxRunCodes) + 1) {
        EmitClear();
        EmitRunFresh(count);
    } else {
        for (int32_t i = 0; i < count; ++i)
            EmitPlain(FRunPixel);
    }
}

void TRLEEncoder::EmitRunFromTable(int32_t count) {
    const int32_t base = FFirstFree;
    int32_t repeats = count / FTableSize;
    int32_t left = count % FTableSize;
    int32_t extra = left > 0 ? 1 : 0;
    if (FCodeCount + repeats + extra > FMaxRunCodes) {
        repeats = FMaxRunCodes - FCodeCount;
        left = count - repeats * FTableSize;
        extra = TriangleCodes(left, FMaxRunCodes) + 1;
    }
    if (TriangleCodes(count, FMaxRunCodes) + 1 < repeats + extra) {
        EmitClear();
        EmitRunFresh(count);
        return;
    }
    LiftClearLimit();
    const int32_t runCode = base + FTableSize - 2;
    for (int32_t i = 0; i < repeats; ++i)
        EmitPlain(runCode);
    if (left > 0) {
        if (FCleared)
            EmitRunFresh(left);
        else if (left == 1)
            EmitPlain(FRunPixel);
        else
            EmitPlain(base + left - 2);
    }
    RestoreClearLimit();
}

void TRLEEncoder::EmitRun(int32_t count) {
    if (count <= 0)
        return;
    if (count == 1)
        EmitPlain(FRunPixel);
    else if (FCleared)
        EmitRunFresh(count);
    else if (FTableSize >= 2 && FTablePixel == FRunPixel)
        EmitRunFromTable(count);
    else
        EmitRunByCost(count);
}

void TRLEEncoder::EncodePixels() {
    FInitialGrowth = FClearCode - 1;
    FInitialClearLimit = FBitsPerPixel <= 3 ? 9 : FClearCode - 2;
    FMaxRunCodes = CodeLimit(12) - FFirstFree;
    EmitClear();
    FRunPixel = -1;
    FTablePixel = -1;
    int32_t run = 0;
    const int32_t limit = FColorLimit;
    for (int32_t y : RowOrder()) {
        const uint8_t* p = Row(y);
        const uint8_t* end = p + FWidth;
        for (; p < end; ++p) {
            int32_t c = *p;
            if (c >= limit)
                ColorError();
            if (c == FRunPixel) {
                ++run;
                continue;
            }
            if (run > 0)
                EmitRun(run);
            FRunPixel = c;
            run = 1;
        }
    }
    EmitRun(run);
}

} // namespace gif
