#include "imaging/io/IOLzw.h"

#include "gif/GifLzw.h"
#include "gif/GifStreamUtils.h"
#include "platform/vcl/Exceptions.h"
#include "platform/vcl/Scope.h"
#include "platform/vcl/Streams.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace imaging {

// ---- GIF -------------------------------------------------------------------------------------------------

namespace {

// The data sub-blocks of one image, gathered: bounded by what the stream holds.
std::vector<uint8_t> LzwGatherSubBlocks(vcl::TStream* stream, bool& endedByZeroBlock) {
    std::vector<uint8_t> data;
    endedByZeroBlock = false;
    for (;;) {
        uint8_t length = 0;
        if (stream->Read(&length, 1) != 1)
            return data;
        if (length == 0) {
            endedByZeroBlock = true;
            return data;
        }
        size_t old = data.size();
        data.resize(old + length);
        int32_t got = stream->Read(data.data() + old, length);
        if (got != length) {
            data.resize(old + size_t(std::max(got, 0)));
            return data;
        }
    }
}

} // namespace

bool IOGifLzwDecode(vcl::TStream* stream, int32_t height, int32_t width, bool interlaced, uint8_t* pixels) {
    int64_t produced = 0;
    return IOGifLzwDecodeCounted(stream, height, width, interlaced, pixels, produced);
}

bool IOGifLzwDecodeCounted(vcl::TStream* stream, int32_t height, int32_t width, bool interlaced,
                           uint8_t* pixels, int64_t& produced) {
    produced = 0;
    if (!stream || !pixels || width <= 0 || height <= 0)
        return false;
    const int64_t count = int64_t(width) * height;
    std::memset(pixels, 0, size_t(count));
    uint8_t minCodeSize = 0;
    if (stream->Read(&minCodeSize, 1) != 1)
        return false;
    bool endedByZeroBlock = false;
    std::vector<uint8_t> data = LzwGatherSubBlocks(stream, endedByZeroBlock);
    // The code table holds 4096 codes: a clear code beyond it cannot be decoded.
    if (minCodeSize > 11)
        return false;
    try {
        gif::TGifLzwDecoder decoder(minCodeSize, data.data(), data.size(), endedByZeroBlock);
        if (!interlaced) {
            // The decoder may write past the pixels it produced: what the codes did not reach stays 0.
            vcl::ScopeExit rest([&]() noexcept {
                const int64_t written = std::clamp<int64_t>(decoder.GetWrittenInCall(), 0, count);
                std::memset(pixels + written, 0, size_t(count - written));
            });
            produced = decoder.Decode(pixels, count);
        } else {
            // Rows arrive in the four passes of the interlace order.
            std::unique_ptr<uint8_t[]> staging(new uint8_t[size_t(count)]());
            produced = decoder.Decode(staging.get(), count);
            int64_t source = 0;
            for (const gif::TGifInterlacePass& pass : gif::GifInterlacePasses)
                for (int32_t y = pass.Start; y < height && source < produced; y += pass.Step) {
                    int64_t n = std::min<int64_t>(width, produced - source);
                    std::memcpy(pixels + int64_t(y) * width, staging.get() + source, size_t(n));
                    source += n;
                }
        }
    } catch (const vcl::Exception&) {
        return false;
    }
    return produced > 0;
}

bool IOGifLzwEncode(vcl::TStream* stream, int32_t height, int32_t width, bool interlaced,
                    const uint8_t* pixels, int32_t bitsPerPixel) {
    if (!stream || bitsPerPixel < 1 || bitsPerPixel > 8 || width < 0 || height < 0)
        return false;
    try {
        gif::TLZWEncoder encoder;
        encoder.EncodeFrame(stream, bitsPerPixel, width, height, interlaced, pixels, 1 << bitsPerPixel);
    } catch (const vcl::Exception&) {
        return false;
    }
    return true;
}

// ---- TIFF ------------------------------------------------------------------------------------------------

namespace {

constexpr int32_t LzwClearCode = 256;
constexpr int32_t LzwEndCode = 257;
constexpr int32_t LzwFirstFree = 258;
constexpr int32_t LzwTableSize = 4096;

// One strip's code stream, decoded into a window of its output from which the rows are handed out. A
// string added to the table is the previous string and the first byte of the next, which the output
// already holds one after the other: each entry remembers where that was, and while the window still
// holds the place its string is copied from there; older strings are written back to front along the
// prefix chain (the length of every entry is known). No allocation per code; the last string may run past
// the row into the window, where the next row finds it.
struct TTiffLzwDecodeState {
    static constexpr int64_t History = 128 * 1024;      // output kept before the next row for copies
    static constexpr int64_t Slack = LzwTableSize + 16; // the longest string, and the 16-byte copies
    // After a clear code the next code is a single byte and makes no entry. The decoder still "makes" one,
    // into this slot, which no code can name (the end code's), so that its loop needs no test for it.
    static constexpr int32_t AfterClear = LzwEndCode;

    const uint8_t* Input = nullptr;
    const uint8_t* InputEnd = nullptr;
    uint64_t Bits = 0; // most significant bit first: the next code at the top; least: at the bottom
    int32_t BitCount = 0;
    bool OldStyle = false; // least significant bit first, no early change
    bool Ended = false;
    int32_t Width = 9;
    int32_t NextFree = AfterClear;
    int32_t Limit = (1 << 9) - 1; // NextFree at which the codes widen, or the table is full
    int32_t Previous = 0;
    int64_t PreviousStart = 0; // where the previous code's string was written (in the window)
    // The table: entries from LzwFirstFree on are written before any code can name them, so only the
    // single bytes are set up (a strip of one row should not pay for clearing the rest).
    // One entry in 16 bytes, so that a code reads and a new entry writes a single cache line.
    struct TEntry {
        int64_t Start;   // where the string stands whole in the window; below 0 once it left it
        uint16_t Prefix; // the entry one byte shorter
        uint16_t Length;
        uint8_t Suffix; // the last byte
        uint8_t First;  // the first byte
    };
    TEntry Table[LzwTableSize + 1];
    // The window is never read where it was not written, and grows without being cleared: a strip read
    // whole asks for a window of its whole output.
    std::unique_ptr<uint8_t[]> Window;
    size_t WindowSize = 0;
    int64_t WindowBase = 0; // output position of Window[0]
    int64_t Produced = 0;   // output decoded so far
    int64_t Delivered = 0;  // output handed out so far

    TTiffLzwDecodeState() {
        for (int32_t i = 0; i < 256; ++i) {
            Table[i].Suffix = Table[i].First = uint8_t(i);
            Table[i].Length = 1;
            Table[i].Start = 0;
            Table[i].Prefix = 0;
        }
    }
    void ResetTable() {
        Width = 9;
        NextFree = AfterClear;
        Limit = OldStyle ? (1 << 9) : (1 << 9) - 1;
        Previous = 0;
    }

    // The next row of count bytes; nullptr when the data ends, breaks off or holds a code the table
    // cannot know before it is complete.
    const uint8_t* NextRow(int64_t count) {
        if (Delivered + count + Slack > WindowBase + int64_t(WindowSize) &&
            WindowSize < size_t(2 * History + count + Slack)) {
            // The window grows with the output up to its full size, so that short strips stay small.
            const size_t size = std::max(2 * WindowSize, size_t(Delivered - WindowBase + count + Slack));
            std::unique_ptr<uint8_t[]> grown(new uint8_t[size]);
            if (Produced > WindowBase)
                std::memcpy(grown.get(), Window.get(), size_t(Produced - WindowBase));
            Window = std::move(grown);
            WindowSize = size;
        }
        if (Delivered + count + Slack > WindowBase + int64_t(WindowSize)) {
            // Keep History bytes before the row and what was decoded past the end of the last one; the
            // entries' places move with the bytes.
            const int64_t keep = std::max(WindowBase, Delivered - History);
            const int64_t shift = keep - WindowBase;
            std::memmove(Window.get(), Window.get() + shift, size_t(Produced - keep));
            WindowBase = keep;
            for (TEntry& entry : Table)
                entry.Start -= shift;
            PreviousStart -= shift;
        }
        if (Produced < Delivered + count && !Ended) {
            if (OldStyle)
                Decode<true>(Delivered + count);
            else
                Decode<false>(Delivered + count);
        }
        if (Produced < Delivered + count)
            return nullptr;
        const uint8_t* row = Window.get() + (Delivered - WindowBase);
        Delivered += count;
        return row;
    }

    // The string of code (in the table) into dst[0..Length[code]).
    void WriteString(int32_t code, uint8_t* dst) const {
        // Length bounds the walk: every entry's prefix is one byte shorter.
        for (int32_t i = Table[code].Length - 1; i > 0; --i) {
            dst[i] = Table[code].Suffix;
            code = Table[code].Prefix;
        }
        dst[0] = Table[code].Suffix;
    }

    // Decodes until the output reaches target or the data ends. The loop keeps few values live, so that
    // they all stay in registers: the output is a pointer into the window, entries hold window places, the
    // first code after a clear makes its entry in a slot no code names, and one comparison each guards
    // the rare cases (a clear or end code, a code not yet in the table, a wider code or a full table).
    template <bool Lsb> void Decode(int64_t target) {
        const uint8_t* src = Input;
        const uint8_t* const srcEnd = InputEnd;
        uint64_t bits = Bits;
        int32_t bitCount = BitCount;
        int32_t width = Width;
        int32_t nextFree = NextFree;
        int32_t limit = Limit;
        int32_t previous = Previous;
        uint8_t* const window = Window.get();
        uint8_t* out = window + (Produced - WindowBase);
        uint8_t* const outEnd = window + (target - WindowBase);
        uint8_t* previousOut = window + PreviousStart;
        TEntry* const table = Table;
        constexpr bool oldStyle = Lsb;
        bool ended = false;

        while (out < outEnd) {
            // The next code; a partial code at the end of the data ends it.
            if (bitCount < width) {
                if (srcEnd - src >= 8) [[likely]] {
                    // Eight bytes at once: the bits loaded beyond the counted bytes are those bytes' own
                    // bits, so loading them again later changes nothing.
                    uint64_t v;
                    std::memcpy(&v, src, 8);
                    if constexpr (Lsb)
                        bits |= v << bitCount;
                    else
                        bits |= __builtin_bswap64(v) >> bitCount;
                    const int32_t taken = (63 - bitCount) >> 3;
                    src += taken;
                    bitCount += 8 * taken;
                } else {
                    while (bitCount <= 56 && src < srcEnd) {
                        if constexpr (Lsb)
                            bits |= uint64_t(*src++) << bitCount;
                        else
                            bits |= uint64_t(*src++) << (56 - bitCount);
                        bitCount += 8;
                    }
                    if (bitCount < width) {
                        ended = true;
                        break;
                    }
                }
            }
            int32_t code;
            if constexpr (Lsb) {
                code = int32_t(bits & ((1u << width) - 1));
                bits >>= width;
            } else {
                code = int32_t(bits >> (64 - width));
                bits <<= width;
            }
            bitCount -= width;

            if (uint32_t(code - LzwClearCode) < 2) [[unlikely]] {
                if (code == LzwEndCode) {
                    ended = true;
                    break;
                }
                width = 9;
                nextFree = AfterClear;
                limit = oldStyle ? (1 << 9) : (1 << 9) - 1;
                continue;
            }
            // The new entry: the previous string and the first byte of this one (its own first byte when
            // the code is the entry being made).
            const TEntry& prev = table[previous];
            uint8_t tail;
            if (code < nextFree) [[likely]] {
                tail = table[code].First;
            } else {
                // Only the entry being made may be named; after a clear, only a single byte.
                if (code > nextFree || nextFree == AfterClear) {
                    ended = true;
                    break;
                }
                tail = prev.First;
            }
            TEntry& made = table[nextFree];
            made.Start = previousOut - window;
            made.Prefix = uint16_t(previous);
            made.Length = uint16_t(prev.Length + 1);
            made.Suffix = tail;
            made.First = prev.First;
            if (++nextFree >= limit) [[unlikely]] {
                if (width < 12) {
                    ++width;
                    limit = width < 12 ? (oldStyle ? (1 << width) : (1 << width) - 1) : LzwTableSize;
                } else {
                    // A full table makes no more entries: what the loop makes goes to the spare slot
                    // beyond it, which no code can name.
                    nextFree = LzwTableSize;
                }
            }
            previous = code;
            previousOut = out;
            if (code < 256) {
                *out++ = uint8_t(code);
                continue;
            }
            const TEntry& entry = table[code];
            const int32_t len = entry.Length;
            if (entry.Start >= 0) [[likely]] {
                // Copied from where the output holds it; the entry just made overlaps its own copy, which
                // a forward copy of bytes reproduces.
                const uint8_t* from = window + entry.Start;
                if (out - from >= len) {
                    if (len <= 16) {
                        uint8_t chunk[16];
                        std::memcpy(chunk, from, 16);
                        std::memcpy(out, chunk, 16);
                    } else {
                        std::memcpy(out, from, size_t(len));
                    }
                } else {
                    for (int32_t i = 0; i < len; ++i)
                        out[i] = from[i];
                }
            } else {
                WriteString(code, out);
            }
            out += len;
        }
        Input = src;
        Bits = bits;
        BitCount = bitCount;
        Width = width;
        NextFree = nextFree;
        Limit = limit;
        Previous = previous;
        PreviousStart = previousOut - window;
        Produced = WindowBase + (out - window);
        Ended = ended;
    }
};

struct TTiffLzwEncodeState {
    static constexpr int32_t HashBits = 14;
    static constexpr uint32_t HashEmpty = 0xFFFFFFFFu;
    uint32_t Hash[1 << HashBits];
    int32_t Width = 9;
    int32_t NextFree = LzwFirstFree;
    int32_t Current = -1;
    uint64_t Bits = 0;
    int32_t BitCount = 0;
    bool Started = false;
    std::vector<uint8_t> Out;

    TTiffLzwEncodeState() { ClearHash(); }
    void ClearHash() { std::fill(std::begin(Hash), std::end(Hash), HashEmpty); }
    static uint32_t Slot(uint32_t key) { return (key * 2654435761u) >> (32 - HashBits); }
    int32_t Find(uint32_t key) const {
        for (uint32_t s = Slot(key);; s = (s + 1) & ((1u << HashBits) - 1)) {
            if (Hash[s] == HashEmpty)
                return -1;
            if ((Hash[s] >> 12) == key)
                return int32_t(Hash[s] & 0xFFF);
        }
    }
    void Store(uint32_t key, int32_t code) {
        uint32_t s = Slot(key);
        while (Hash[s] != HashEmpty)
            s = (s + 1) & ((1u << HashBits) - 1);
        Hash[s] = (key << 12) | uint32_t(code);
    }
    void Put(int32_t code) {
        Bits = (Bits << Width) | uint32_t(code);
        BitCount += Width;
        while (BitCount >= 8) {
            Out.push_back(uint8_t(Bits >> (BitCount - 8)));
            BitCount -= 8;
        }
        Bits &= (uint64_t(1) << BitCount) - 1;
    }
    void Clear() {
        Put(LzwClearCode);
        ClearHash();
        Width = 9;
        NextFree = LzwFirstFree;
    }
    void Add(uint8_t c) {
        if (Current < 0) {
            Current = c;
            return;
        }
        const uint32_t key = (uint32_t(Current) << 8) | c;
        int32_t found = Find(key);
        if (found >= 0) {
            Current = found;
            return;
        }
        Put(Current);
        Store(key, NextFree++);
        // The reader adds its entry one code later, so it widens one code earlier (the early change).
        if (NextFree > (1 << Width) - 1 && Width < 12)
            ++Width;
        if (NextFree >= LzwTableSize - 2)
            Clear();
        Current = c;
    }
    void Finish() {
        if (Current >= 0)
            Put(Current);
        Current = -1;
        Put(LzwEndCode);
        if (BitCount > 0)
            Out.push_back(uint8_t(Bits << (8 - BitCount)));
        BitCount = 0;
        Bits = 0;
    }
    bool WriteOut(vcl::TStream* stream) {
        bool ok = true;
        if (!Out.empty()) {
            const auto n = int32_t(Out.size());
            ok = stream->Write(Out.data(), n) == n;
        }
        Out.clear();
        return ok;
    }
};

} // namespace

const uint8_t* IOTiffLzwDecode(const uint8_t* input, int64_t inputSize, int32_t outputSize, void*& state) {
    auto* s = static_cast<TTiffLzwDecodeState*>(state);
    if (!input && outputSize == 0) {
        delete s;
        state = nullptr;
        return nullptr;
    }
    if (!s) {
        if (!input || inputSize <= 0)
            return nullptr;
        s = new TTiffLzwDecodeState;
        state = s;
        s->Input = input;
        s->InputEnd = input + inputSize;
        s->OldStyle = inputSize >= 2 && input[0] == 0 && (input[1] & 1) != 0;
        s->ResetTable();
    }
    if (outputSize <= 0)
        return nullptr;
    return s->NextRow(outputSize);
}

bool IOTiffLzwEncode(const uint8_t* row, int32_t size, vcl::TStream* stream, void*& state) {
    auto* s = static_cast<TTiffLzwEncodeState*>(state);
    if (!s) {
        s = new TTiffLzwEncodeState;
        state = s;
    }
    if (!s->Started) {
        s->Put(LzwClearCode);
        s->Started = true;
    }
    if (!row || size <= 0) {
        s->Finish();
        bool ok = stream && s->WriteOut(stream);
        delete s;
        state = nullptr;
        return ok;
    }
    for (int32_t i = 0; i < size; ++i)
        s->Add(row[i]);
    return stream && s->WriteOut(stream);
}

} // namespace imaging
