#include "imaging/io/PnmFilter.h"

#include "imaging/core/IKBitmap.h"
#include "imaging/core/IKPixelUtils.h"
#include "imaging/io/IOByteReader.h"
#include "imaging/io/IOFilterSupport.h"
#include "imaging/io/IOParams.h"
#include "platform/vcl/Streams.h"
#include "platform/vcl/SysUtils.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace imaging {

namespace {

// Tokens longer than this are consumed but not kept: no number or magic is that long.
constexpr size_t PnmMaxTokenLength = 1024;
constexpr int32_t PnmMaxSampleValue = 65535;

bool PnmIsAlnum(int32_t c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string PnmReadTokenFrom(TIKByteReader& in) {
    int32_t c = in.GetByte();
    while (c >= 0 && c != '#' && !PnmIsAlnum(c))
        c = in.GetByte();
    if (c < 0)
        return std::string();
    std::string token(1, char(c));
    if (c == '#') {
        std::string text;
        for (c = in.GetByte(); c >= 0 && c != '\n' && c != '\r'; c = in.GetByte())
            if (text.size() < PnmMaxTokenLength)
                text += char(c);
        return token + vcl::Trim(text);
    }
    for (c = in.GetByte(); c >= 0 && PnmIsAlnum(c); c = in.GetByte())
        if (token.size() < PnmMaxTokenLength)
            token += char(c);
    return token; // the byte that ended the token is consumed too
}

// The next token that is not a comment; empty at the end of the data.
std::string PnmReadValueToken(TIKByteReader& in) {
    for (;;) {
        std::string token = PnmReadTokenFrom(in);
        if (token.empty() || token[0] != '#')
            return token;
    }
}

bool PnmIsMagic(const std::string& token) {
    return token.size() == 2 && token[0] == 'P' && token[1] >= '1' && token[1] <= '6';
}

// Scales a sample of 0..maxval to 0..255, clamping values above maxval.
inline uint8_t PnmScale(int32_t value, int32_t maxval) {
    if (value < 0)
        value = 0;
    if (value >= maxval)
        return 255;
    return uint8_t(int64_t(value) * 255 / maxval);
}

struct TPnmHeader {
    char Kind = 0; // '1' .. '6'
    int32_t Width = -1;
    int32_t Height = -1;
    int32_t MaxVal = 1;
};

// Reads the header, collecting comments; false when the stream ends before the magic or the magic is
// not one of the six.
bool PnmReadHeader(TIKByteReader& in, TPnmHeader& header, std::vector<std::string>& comments) {
    int32_t values[3] = {-1, -1, -1};
    int32_t wanted = 0; // 0 before the magic
    int32_t got = 0;
    for (;;) {
        std::string token = PnmReadTokenFrom(in);
        if (token.empty())
            break;
        if (token[0] == '#') {
            comments.push_back(token.substr(1));
            continue;
        }
        if (wanted == 0) {
            if (!PnmIsMagic(token))
                return false;
            header.Kind = token[1];
            wanted = (header.Kind == '1' || header.Kind == '4') ? 2 : 3;
            continue;
        }
        values[got++] = vcl::StrToIntDef(token, -1);
        if (got == wanted)
            break;
    }
    if (wanted == 0)
        return false;
    header.Width = values[0];
    header.Height = values[1];
    header.MaxVal = wanted == 2 ? 1 : values[2];
    return true;
}

// At least this many bytes must follow the header for the image to be complete: the binary forms need
// their exact size, the ASCII forms one byte per sample.
int64_t PnmMinimumData(const TPnmHeader& h) {
    const int64_t w = h.Width;
    const int64_t pixels = w * h.Height;
    const int64_t sampleBytes = h.MaxVal > 255 ? 2 : 1;
    switch (h.Kind) {
    case '1':
    case '2':
        return pixels;
    case '3':
        return pixels * 3;
    case '4':
        return (w + 7) / 8 * h.Height;
    case '5':
        return pixels * sampleBytes;
    default:
        return pixels * 3 * sampleBytes;
    }
}

// Reads an ASCII sample; false at the end of the data.
bool PnmReadAsciiSample(TIKByteReader& in, int32_t maxval, uint8_t& out) {
    const std::string token = PnmReadValueToken(in);
    if (token.empty())
        return false;
    out = PnmScale(vcl::StrToIntDef(token, 0), maxval);
    return true;
}

void PnmDecodePlainBits(TIKByteReader& in, TIKBitmap* bitmap, const TPnmHeader& h,
                        TIKProgressContext& progress) {
    for (int32_t y = 0; y < h.Height; ++y) {
        uint8_t* row = bitmap->ScanLine(y);
        int32_t x = 0;
        while (x < h.Width) {
            const int32_t c = in.GetByte();
            if (c < 0) {
                progress.SetAborting(
                    "the pixel data ends before the picture is complete"); // the pixels read so far stay
                return;
            }
            if (c == '#') { // a comment runs to the end of its line
                int32_t d = in.GetByte();
                while (d >= 0 && d != '\n' && d != '\r')
                    d = in.GetByte();
            } else if (c == '0') {
                IKPutBit(row, x++, true);
            } else if (c == '1') {
                IKPutBit(row, x++, false);
            }
        }
        if (y + 1 < h.Height)
            progress.AdvanceRows();
        else
            ++progress.RowsDone;
    }
}

void PnmDecodeAscii(TIKByteReader& in, TIKBitmap* bitmap, const TPnmHeader& h, TIKProgressContext& progress) {
    const bool color = h.Kind == '3';
    for (int32_t y = 0; y < h.Height; ++y) {
        uint8_t* row = bitmap->ScanLine(y);
        for (int32_t x = 0; x < h.Width; ++x) {
            uint8_t* p = row + 3 * size_t(x);
            uint8_t r = 0, g = 0, b = 0;
            bool ok = PnmReadAsciiSample(in, h.MaxVal, r);
            if (color && ok)
                ok = PnmReadAsciiSample(in, h.MaxVal, g) && PnmReadAsciiSample(in, h.MaxVal, b);
            if (!ok) {
                progress.SetAborting(
                    "a pixel sample is missing or not a number within the largest sample value");
                return;
            }
            if (!color)
                g = b = r;
            p[0] = b;
            p[1] = g;
            p[2] = r;
        }
        progress.AdvanceRows();
    }
}

// B, G, R pixels to R, G, B (or back: the swap is its own inverse), in may be out: four pixels (12 bytes) at a
// time while 16-byte loads and stores stay inside the rows, the rest a pixel at a time. Each group is loaded
// before the group in front of it is stored: the store's last four bytes are the next group's as loaded,
// and a load that straddled the store before it would wait for that store.
void PnmBgrToRgb(const uint8_t* in, uint8_t* out, int32_t width) {
    int32_t x = 0;
#if defined(__SSE2__)
    if (width >= 6) {
        const __m128i kept = _mm_setr_epi8(0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, -1, -1, -1, -1);
        const __m128i firsts = _mm_setr_epi8(-1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, 0, 0, 0, 0);
        const __m128i lasts = _mm_setr_epi8(0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, 0, 0);
        const auto swap = [&](__m128i v) {
            return _mm_or_si128(_mm_and_si128(v, kept), _mm_or_si128(_mm_and_si128(_mm_srli_si128(v, 2), firsts),
                                                                    _mm_and_si128(_mm_slli_si128(v, 2), lasts)));
        };
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        for (; x + 10 <= width; x += 4) {
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + int64_t(x + 4) * 3));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + int64_t(x) * 3), swap(v));
            v = next;
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + int64_t(x) * 3), swap(v));
        x += 4;
    }
#endif
    for (; x < width; ++x) {
        const uint8_t* p = in + 3 * size_t(x);
        uint8_t* o = out + 3 * size_t(x);
        const uint8_t r = p[0];
        o[0] = p[2];
        o[1] = p[1];
        o[2] = r;
    }
}

// File samples in RGB order become the image's blue, green, red, in place.
void PnmSwapRedBlue(uint8_t* row, int32_t width) {
    PnmBgrToRgb(row, row, width);
}

// Every sample value of the file scaled to 0..255 once, instead of a division per sample: 256 entries
// for one-byte samples, 65536 for two-byte ones (values above maxval read as 255).
std::vector<uint8_t> PnmScaleTable(int32_t maxval) {
    std::vector<uint8_t> table(maxval > 255 ? 65536 : 256);
    for (size_t v = 0; v < table.size(); ++v)
        table[v] = PnmScale(int32_t(v), maxval);
    return table;
}

// What reading a binary file's rows needs beside the header.
struct TPnmBinaryRows {
    explicit TPnmBinaryRows(const TPnmHeader& h)
        : Samples(h.Kind == '6' ? 3 : h.Kind == '5' ? 1 : 0), Wide(h.MaxVal > 255),
          RowBytes(Samples == 0 ? (size_t(h.Width) + 7) / 8 : size_t(h.Width) * Samples * (Wide ? 2 : 1)),
          // Colour rows of full-range bytes have the image row's size and are read straight into it; other
          // rows go through a buffer.
          Direct(Samples == 3 && h.MaxVal == 255),
          Scale(h.MaxVal == 255 || Samples == 0 ? std::vector<uint8_t>() : PnmScaleTable(h.MaxVal)),
          Buffer(Direct ? 0 : RowBytes) {}
    int32_t Samples;
    bool Wide;
    size_t RowBytes;
    bool Direct;
    std::vector<uint8_t> Scale;
    std::vector<uint8_t> Buffer;
};

// One row of a binary file into a bitmap row (R, G, B with rgb); false (the Aborting flag set) when the data
// ends first.
bool PnmDecodeBinaryRow(TIKByteReader& in, const TPnmHeader& h, TPnmBinaryRows& rows, uint8_t* row,
                        TIKProgressContext& progress, bool rgb = false) {
    const size_t count = size_t(h.Width) * size_t(rows.Samples);
    const size_t rowBytes = rows.RowBytes;
    std::vector<uint8_t>& buffer = rows.Buffer;
    uint8_t* data = rows.Direct ? row : buffer.data();
    const int64_t got = in.Read(data, int64_t(rowBytes));
    if (got < int64_t(rowBytes)) {
        if (rows.Direct && !rgb) // the whole pixels read so far stay, in the image's order
            PnmSwapRedBlue(row, int32_t(std::max<int64_t>(got, 0) / 3));
        progress.SetAborting("the pixel data ends before the picture is complete");
        return false;
    }
    if (rows.Samples == 0) {
        // One-bit rows store 1 for white; the file stores 1 for black.
        for (size_t i = 0; i < rowBytes; ++i)
            row[i] = uint8_t(~buffer[i]);
    } else if (rows.Direct) {
        if (!rgb)
            PnmSwapRedBlue(row, h.Width);
    } else {
        const std::vector<uint8_t>& scale = rows.Scale;
        // Scale in place: two-byte samples shrink to one byte each, front to back.
        if (rows.Wide)
            for (size_t i = 0; i < count; ++i)
                buffer[i] = scale[size_t(buffer[2 * i]) << 8 | buffer[2 * i + 1]];
        else if (!scale.empty())
            for (size_t i = 0; i < count; ++i)
                buffer[i] = scale[buffer[i]];
        if (rows.Samples == 1) {
            for (int32_t x = 0; x < h.Width; ++x) {
                uint8_t* p = row + 3 * size_t(x);
                p[0] = p[1] = p[2] = buffer[size_t(x)];
            }
        } else {
            std::memcpy(row, buffer.data(), count);
            if (!rgb)
                PnmSwapRedBlue(row, h.Width);
        }
    }
    return true;
}

void PnmDecodeBinary(TIKByteReader& in, TIKBitmap* bitmap, const TPnmHeader& h,
                     TIKProgressContext& progress) {
    TPnmBinaryRows rows(h);
    for (int32_t y = 0; y < h.Height; ++y) {
        if (!PnmDecodeBinaryRow(in, h, rows, bitmap->ScanLine(y), progress))
            return;
        progress.AdvanceRows();
    }
}

TIKColorTriple PnmPixel(TIKBitmap* bitmap, const uint8_t* row, int32_t x, int32_t y) {
    if (bitmap->PixelFormat() == ikbf24Bit) {
        const uint8_t* p = row + 3 * size_t(x);
        return TIKColorTriple{p[0], p[1], p[2]};
    }
    return bitmap->PixelColor(x, y);
}

} // namespace

std::string ReadPnmToken(vcl::TStream* stream) {
    TIKByteReader in(stream);
    std::string token = PnmReadTokenFrom(in);
    in.Release();
    return token;
}

bool IsPnmStream(vcl::TStream* stream) {
    const int64_t start = stream->GetPosition();
    bool result = false;
    {
        TIKByteReader in(stream);
        int32_t count = 0;
        std::string values[3];
        int32_t got = 0;
        while (count < 501 && got < 3) {
            std::string token = PnmReadTokenFrom(in);
            ++count;
            if (token.empty())
                break;
            if (token[0] == '#')
                continue;
            values[got++] = token;
            if (got == 1 && !PnmIsMagic(token))
                break;
        }
        result = got == 3 && PnmIsMagic(values[0]) && vcl::StrToIntDef(values[1], -1) > 0 &&
                 vcl::StrToIntDef(values[2], -1) > 0;
    }
    stream->SetPosition(start);
    return result;
}

namespace {

// The parameters of the header read (h and comments, known when it was one); false, with the Aborting
// flag set, for a header that cannot be read, or (unless only the parameters are wanted) data that cannot
// hold the picture.
bool PnmTakeHeader(TIKByteReader& in, bool known, const TPnmHeader& h, std::vector<std::string> comments,
                   TIOParamsVals& params, TIKProgressContext& progress, TIKReadMode mode) {
    params.PnmComments = std::move(comments);
    if (!known || h.Width < 1 || h.Height < 1 || h.MaxVal < 1 || h.MaxVal > PnmMaxSampleValue) {
        progress.SetAborting(!known ? std::string("the header is not a PNM header (P1 to P6)")
                             : h.Width < 1 || h.Height < 1
                                 ? "the size " + std::to_string(h.Width) + " x " + std::to_string(h.Height) +
                                       " is not valid"
                                 : "the largest sample value " + std::to_string(h.MaxVal) +
                                       " is outside 1.." + std::to_string(PnmMaxSampleValue));
        return false;
    }
    const bool oneBit = h.Kind == '1' || h.Kind == '4';
    params.FreeColorMap();
    params.Width = h.Width;
    params.Height = h.Height;
    params.DpiX = IKDefaultDpiX;
    params.DpiY = IKDefaultDpiY;
    params.BitsPerSample = oneBit ? 1 : 8;
    params.SamplesPerPixel = (h.Kind == '3' || h.Kind == '6') ? 3 : 1;
    if (mode == ikrmParamsOnly)
        return true;
    // Refuse what the data cannot hold before allocating for it.
    if (int64_t(h.Width) * h.Height > IKMaxReadPixels || in.Remaining() < PnmMinimumData(h)) {
        progress.SetAborting(int64_t(h.Width) * h.Height > IKMaxReadPixels
                                 ? std::string("the picture has too many pixels")
                                 : std::string("the pixel data is too short for a picture of ") +
                                       std::to_string(h.Width) + " x " + std::to_string(h.Height));
        return false;
    }
    return true;
}

struct TPnmRowState final : TIKPnmRowReader::TState {
    explicit TPnmRowState(vcl::TStream* stream) : In(stream) {}
    TIKByteReader In;
    TPnmHeader Header;
    std::optional<TPnmBinaryRows> Rows;
};

TPnmRowState* PnmRowState(const std::unique_ptr<TIKPnmRowReader::TState>& state) {
    return static_cast<TPnmRowState*>(state.get());
}

} // namespace

TIKPnmRowReader::TIKPnmRowReader(vcl::TStream* stream) : FStream(stream) {}

TIKPnmRowReader::~TIKPnmRowReader() = default;

bool TIKPnmRowReader::Open(TIOParamsVals& params, TIKProgressContext& progress) {
    const int64_t start = FStream->GetPosition();
    auto state = std::make_unique<TPnmRowState>(FStream);
    std::vector<std::string> comments;
    const bool known = PnmReadHeader(state->In, state->Header, comments);
    if (!known || (state->Header.Kind != '5' && state->Header.Kind != '6')) {
        state.reset();
        FStream->SetPosition(start);
        return false;
    }
    if (PnmTakeHeader(state->In, known, state->Header, std::move(comments), params, progress, ikrmImage)) {
        state->Rows.emplace(state->Header);
        IKFilterStartRows(progress, state->Header.Height);
    }
    FState = std::move(state);
    return true;
}

int32_t TIKPnmRowReader::Width() const {
    const TPnmRowState* state = PnmRowState(FState);
    return state && state->Rows ? state->Header.Width : 0;
}

int32_t TIKPnmRowReader::Height() const {
    const TPnmRowState* state = PnmRowState(FState);
    return state && state->Rows ? state->Header.Height : 0;
}

bool TIKPnmRowReader::Row(uint8_t* row, TIKProgressContext& progress, bool rgb) {
    TPnmRowState* state = PnmRowState(FState);
    if (!state || !state->Rows ||
        !PnmDecodeBinaryRow(state->In, state->Header, *state->Rows, row, progress, rgb))
        return false;
    progress.AdvanceRows();
    return true;
}

void DecodePnmToBitmap(vcl::TStream* stream, TIKBitmap* bitmap, TIOParamsVals& params,
                       TIKProgressContext& progress, TIKReadMode mode) {
    TIKByteReader in(stream);
    TPnmHeader h;
    std::vector<std::string> comments;
    const bool known = PnmReadHeader(in, h, comments);
    if (!PnmTakeHeader(in, known, h, std::move(comments), params, progress, mode) || mode == ikrmParamsOnly)
        return;
    const bool oneBit = h.Kind == '1' || h.Kind == '4';
    bitmap->Allocate(h.Width, h.Height, oneBit ? ikbf1Bit : ikbf24Bit);
    IKFilterStartRows(progress, h.Height);
    if (h.Kind == '1')
        PnmDecodePlainBits(in, bitmap, h, progress);
    else if (h.Kind == '2' || h.Kind == '3')
        PnmDecodeAscii(in, bitmap, h, progress);
    else
        PnmDecodeBinary(in, bitmap, h, progress);
}

namespace {

// The kind a bitmap of this format is written as for these sample counts ('4', '5' or '6'; 0: none).
char PnmWrittenKind(TIKBitmapFormat format, int32_t bitsPerSample, int32_t samplesPerPixel) {
    if ((bitsPerSample == 1 && samplesPerPixel == 1) || format == ikbf1Bit)
        return '4';
    if (bitsPerSample == 8 && samplesPerPixel == 1)
        return '5';
    if ((bitsPerSample == 8 && samplesPerPixel == 3) || format == ikbf24Bit)
        return '6';
    return 0;
}

} // namespace

TIKPnmRowWriter::TIKPnmRowWriter(vcl::TStream* stream, int32_t width, TIKBitmapFormat format, int32_t height,
                                 const TIOParamsVals& params, TIKProgressContext& progress)
    : FStream(stream), FProgress(progress), FWidth(width),
      FKind(PnmWrittenKind(format, params.BitsPerSample, params.SamplesPerPixel)) {
    if (FKind == 0)
        return;
    std::string comments;
    for (const std::string& line : params.PnmComments)
        comments += "\n# " + line + "\n";
    const std::string size = std::to_string(width) + " " + std::to_string(height);
    const std::string header =
        std::string("P") + FKind + " " + comments + size + (FKind == '4' ? "\n" : " 255\n");
    FRowBytes = FKind == '4' ? (size_t(width) + 7) / 8 : size_t(width) * (FKind == '5' ? 1 : 3);
    // Rows go out in blocks (IKStreamBlockSize of the file, at least one row), the header with the first; the
    // block is not cleared, every byte of it is written before it goes out.
    const size_t block = IKStreamBlockSize(int64_t(header.size() + FRowBytes * size_t(std::max(height, 0))));
    FBlockSize = std::max(header.size() + FRowBytes, std::max(FRowBytes, block));
    FBlock.reset(new uint8_t[FBlockSize]);
    std::memcpy(FBlock.get(), header.data(), header.size());
    FBlockUsed = header.size();
    IKFilterStartRows(progress, height);
}

TIKPnmRowWriter::~TIKPnmRowWriter() = default;

void TIKPnmRowWriter::Row(TIKBitmap* bitmap, int32_t y) {
    if (FKind == 0)
        return;
    if (FBlockUsed + FRowBytes > FBlockSize)
        Flush();
    uint8_t* out = FBlock.get() + FBlockUsed;
    FBlockUsed += FRowBytes;
    const int32_t width = FWidth;
    const uint8_t* row = bitmap->ScanLine(y);
    const bool oneBitSource = bitmap->PixelFormat() == ikbf1Bit;
    if (FKind == '4' && oneBitSource) {
        for (size_t i = 0; i < FRowBytes; ++i)
            out[i] = uint8_t(~row[i]);
    } else if (FKind == '4') {
        // A colour image asked for as a bitmap: pixels darker than middle gray become black.
        std::fill(out, out + FRowBytes, 0);
        for (int32_t x = 0; x < width; ++x)
            if (IKTripleGrayLevel(PnmPixel(bitmap, row, x, y)) < 128)
                out[size_t(x) >> 3] |= IKBitMask[x & 7];
    } else if (FKind == '6' && bitmap->PixelFormat() == ikbf24Bit) {
        PnmBgrToRgb(row, out, width);
    } else if (bitmap->PixelFormat() == ikbf24Bit) {
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* p = row + 3 * size_t(x);
            out[size_t(x)] = uint8_t(IKTripleGrayLevel(TIKColorTriple{p[0], p[1], p[2]}));
        }
    } else {
        for (int32_t x = 0; x < width; ++x) {
            const TIKColorTriple c = PnmPixel(bitmap, row, x, y);
            if (FKind == '5') {
                out[size_t(x)] = uint8_t(IKTripleGrayLevel(c));
            } else {
                out[3 * size_t(x)] = c.R;
                out[3 * size_t(x) + 1] = c.G;
                out[3 * size_t(x) + 2] = c.B;
            }
        }
    }
    FProgress.AdvanceRows();
}

bool TIKPnmRowWriter::WritesRgb(TIKBitmapFormat format, int32_t bitsPerSample, int32_t samplesPerPixel) {
    return PnmWrittenKind(format, bitsPerSample, samplesPerPixel) == '6';
}

uint8_t* TIKPnmRowWriter::RgbRow() {
    if (FBlockUsed + FRowBytes > FBlockSize)
        Flush();
    return FBlock.get() + FBlockUsed;
}

void TIKPnmRowWriter::RgbRowDone() {
    FBlockUsed += FRowBytes;
    FProgress.AdvanceRows();
}

void TIKPnmRowWriter::Flush() {
    if (FBlockUsed > 0)
        IKFilterWrite(FStream, FProgress, FBlock.get(), int32_t(FBlockUsed));
    FBlockUsed = 0;
}

void EncodeBitmapToPnm(vcl::TStream* stream, TIKBitmap* bitmap, TIOParamsVals& params,
                       TIKProgressContext& progress) {
    const int32_t width = bitmap->Width();
    const int32_t height = bitmap->Height();
    if (width <= 0 || height <= 0 || bitmap->PixelFormat() == ikbfNone)
        return;
    TIKPnmRowWriter writer(stream, width, bitmap->PixelFormat(), height, params, progress);
    for (int32_t y = 0; y < height && writer.Writes(); ++y)
        writer.Row(bitmap, y);
    writer.Flush();
}

} // namespace imaging
