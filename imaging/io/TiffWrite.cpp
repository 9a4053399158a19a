/*
 * Writes one picture as a single-page, little-endian TIFF. EncodeBitmapToTiff works out the page's
 * form from the parameters and the bitmap: bit depth, samples, photometric interpretation,
 * compression, predictor and alpha. It then drives a TiffWriter, which collects IFD entries while
 * the data goes straight to the stream. Values too large for an entry, and the one strip that
 * holds every row, are written as they come, each starting on a word boundary. Finish writes the
 * sorted IFD last, then goes back and replaces the 8-byte placeholder at the start with the
 * header. Every offset counts from the stream's position when writing began, and once the progress
 * record is aborting, the writer and the row loops stop writing.
 */
#include "imaging/io/TiffWrite.h"

#include "imaging/core/IKBitmap.h"
#include "imaging/core/IKColorReduce.h"
#include "imaging/core/IKPixelUtils.h"
#include "imaging/core/IKQuantizer.h"
#include "imaging/io/Ccitt.h"
#include "imaging/io/IOFilterSupport.h"
#include "imaging/io/JpegFilter.h"
#include "platform/vcl/Streams.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace imaging {

// The largest of R, G and B becomes the ink scale and K is 255 minus it. For example, R=200,
// G=100, B=0 gives m=200, so C=0, M=255-127=128, Y=255 and K=55. A zero maximum is raised to 1
// only so that the divisions below are defined.
void TiffBgrToCmyk(TIKColorTriple color, uint8_t* cmyk) {
    int32_t m = std::max({color.R, color.G, color.B});
    if (m == 0)
        m = 1;
    cmyk[0] = uint8_t(255 - color.R * 255 / m);
    cmyk[1] = uint8_t(255 - color.G * 255 / m);
    cmyk[2] = uint8_t(255 - color.B * 255 / m);
    cmyk[3] = uint8_t(255 - m);
}

// Codes one row as PackBits into a local buffer and writes it in one call. A run of 4 to 128 equal
// bytes becomes the pair (1-run, byte), so a run of 5 gives the header 0xFC. Other bytes gather
// into literal records of at most 128 bytes, each with the header count-1. The reserve covers the
// worst case of one header per 128 literals. An empty row writes nothing.
void EncodePackBitsRow(const uint8_t* row, int32_t size, vcl::TStream* stream, bool& aborting) {
    std::vector<uint8_t> out;
    out.reserve(size_t(size) + size_t(size) / 128 + 2);
    int32_t literalStart = 0, literalCount = 0;
    auto flushLiterals = [&] {
        if (literalCount == 0)
            return;
        out.push_back(uint8_t(literalCount - 1));
        out.insert(out.end(), row + literalStart, row + literalStart + literalCount);
        literalCount = 0;
    };
    int32_t i = 0;
    while (i < size) {
        int32_t run = 1;
        // The run is capped at 128 because a repeat header can only express 1-128 as a signed byte
        // (1-run down to -127).
        while (i + run < size && run < 128 && row[i + run] == row[i])
            ++run;
        if (run >= 4) {
            flushLiterals();
            out.push_back(uint8_t(int8_t(1 - run)));
            out.push_back(row[i]);
            i += run;
        } else {
            // A full literal record (header 127) must be closed before another byte joins it.
            if (literalCount == 128)
                flushLiterals();
            if (literalCount == 0)
                literalStart = i;
            ++literalCount;
            ++i;
        }
    }
    flushLiterals();
    if (!out.empty() && !aborting)
        IKWriteStreamChecked(stream, aborting, out.data(), int32_t(out.size()));
}

namespace {

// The page forms the row writer knows. tkBilevel marks CCITT-coded pages, and tkYCbCr marks JPEG
// pages.
enum TiffKind { tkBilevel, tkGray, tkPalette, tkRGB, tkCMYK, tkCIELab, tkYCbCr };

struct TiffEntryOut {
    uint16_t Tag = 0;
    uint16_t Type = 0;
    uint32_t Count = 0;
    // SHORT values sit in the low 16 bits, so that once written little-endian they occupy the
    // first two bytes of the value field.
    uint32_t Value = 0; // inline value (little-endian in the file) or offset from the header
};

// The state of one write: the stream, its start (the header's position) and the entries so far.
class TiffWriter {
public:
    // FStart is taken at construction, so the caller must create the writer at the position where
    // the header is to go.
    TiffWriter(vcl::TStream* stream, TIKProgressContext& progress)
        : FStream(stream), FProgress(progress), FStart(stream->GetPosition()) {}

    int64_t Start() const { return FStart; }
    // The current position as an offset from the header.
    uint32_t Offset() { return uint32_t(FStream->GetPosition() - FStart); }
    bool Failed() const { return FProgress.IsAborting(); }

    // Once the progress record is aborting, writes are dropped silently, so later entries may
    // record offsets of data that never reached the stream.
    void Write(const void* data, int32_t size) {
        if (!Failed())
            IKFilterWrite(FStream, FProgress, data, size);
    }
    // Values outside the entries start on a word boundary.
    void Align() {
        // Pads with one zero byte when the offset is odd. For example, offset 21 becomes 22.
        if (Offset() & 1) {
            uint8_t zero = 0;
            Write(&zero, 1);
        }
    }

    void AddLong(uint16_t tag, uint32_t value) { FEntries.push_back({tag, 4, 1, value}); }
    void AddShort(uint16_t tag, uint16_t value) { FEntries.push_back({tag, 3, 1, value}); }
    // The 8 bytes of the rational are written at once at the current position, and the entry keeps
    // only their offset. Calls between strips or other blocks therefore interleave their data with
    // those blocks.
    void AddRational(uint16_t tag, uint32_t num, uint32_t den) {
        Align();
        uint32_t offset = Offset();
        uint8_t b[8];
        Put32(b, num);
        Put32(b + 4, den);
        Write(b, 8);
        FEntries.push_back({tag, 5, 1, offset});
    }
    void AddAscii(uint16_t tag, const std::string& text) {
        if (text.empty())
            return;
        // Text is cut to 1 MiB. The count includes the closing NUL, which c_str supplies when the
        // text is written out of line.
        std::string value = text.substr(0, std::min<size_t>(text.size(), 1 << 20));
        uint32_t count = uint32_t(value.size() + 1);
        // Up to three characters fit in the entry itself. For example, "abc" gives count 4 with
        // the bytes a, b, c, 0.
        if (count <= 4) {
            uint8_t b[4] = {};
            std::memcpy(b, value.data(), value.size());
            FEntries.push_back({tag, 2, count, Get32(b)});
            return;
        }
        Align();
        uint32_t offset = Offset();
        Write(value.c_str(), int32_t(count));
        FEntries.push_back({tag, 2, count, offset});
    }
    void AddShortArray(uint16_t tag, const std::vector<uint16_t>& values) {
        uint8_t inlineBytes[4] = {};
        // One or two values go inline as little-endian pairs; three or more are written out of
        // line.
        if (values.size() <= 2) {
            for (size_t i = 0; i < values.size(); ++i) {
                inlineBytes[2 * i] = uint8_t(values[i]);
                inlineBytes[2 * i + 1] = uint8_t(values[i] >> 8);
            }
            FEntries.push_back({tag, 3, uint32_t(values.size()), Get32(inlineBytes)});
            return;
        }
        Align();
        uint32_t offset = Offset();
        std::vector<uint8_t> raw(values.size() * 2);
        for (size_t i = 0; i < values.size(); ++i) {
            raw[2 * i] = uint8_t(values[i]);
            raw[2 * i + 1] = uint8_t(values[i] >> 8);
        }
        Write(raw.data(), int32_t(raw.size()));
        FEntries.push_back({tag, 3, uint32_t(values.size()), offset});
    }
    // Only a page with IPTC records gets the tag: an entry of no values is not valid TIFF.
    void AddIptc(const TIKIPTCInfoList& records) {
        if (records.Count() == 0)
            return;
        std::vector<uint8_t> block = records.SaveToBuffer(false);
        if (block.empty())
            return;
        // Pads to whole LONGs, so a 10-byte block becomes 12 bytes recorded as 3 values.
        block.resize((block.size() + 3) / 4 * 4);
        Align();
        uint32_t offset = Offset();
        Write(block.data(), int32_t(block.size()));
        FEntries.push_back({33723, 4, uint32_t(block.size() / 4), offset});
    }

    // The IFD at the next word boundary, then the header pointing at it; the stream ends after the IFD.
    void Finish() {
        // The IFD must start on a word boundary, and nothing is written once a failure is
        // recorded.
        Align();
        if (Failed())
            return;
        uint32_t ifd = Offset();
        // Entries are sorted by tag because TIFF requires ascending tags. The sort is stable, so
        // duplicate tags keep the order in which they were added.
        std::stable_sort(FEntries.begin(), FEntries.end(),
                         [](const TiffEntryOut& a, const TiffEntryOut& b) { return a.Tag < b.Tag; });
        // The IFD is laid out as a 2-byte entry count, 12 bytes per entry and a 4-byte next-IFD
        // offset. That offset is left zero, which ends the chain after this one page.
        std::vector<uint8_t> raw(2 + FEntries.size() * 12 + 4);
        raw[0] = uint8_t(FEntries.size());
        raw[1] = uint8_t(FEntries.size() >> 8);
        for (size_t i = 0; i < FEntries.size(); ++i) {
            uint8_t* p = raw.data() + 2 + i * 12;
            p[0] = uint8_t(FEntries[i].Tag);
            p[1] = uint8_t(FEntries[i].Tag >> 8);
            p[2] = uint8_t(FEntries[i].Type);
            p[3] = uint8_t(FEntries[i].Type >> 8);
            Put32(p + 4, FEntries[i].Count);
            Put32(p + 8, FEntries[i].Value);
        }
        Write(raw.data(), int32_t(raw.size()));
        int64_t end = FStream->GetPosition();
        // The header replaces the 8-byte placeholder written first: "II" for little-endian, 42,
        // then the IFD's offset. The stream is then returned to its end.
        FStream->Seek(FStart, vcl::soBeginning);
        uint8_t header[8] = {'I', 'I', 42, 0};
        Put32(header + 4, ifd);
        Write(header, 8);
        FStream->Seek(end, vcl::soBeginning);
    }

    // These are little-endian helpers, matching the "II" header.
    static void Put32(uint8_t* p, uint32_t v) {
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        p[2] = uint8_t(v >> 16);
        p[3] = uint8_t(v >> 24);
    }
    static uint32_t Get32(const uint8_t* p) {
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }

    vcl::TStream* Stream() const { return FStream; }
    TIKProgressContext& Progress() { return FProgress; }

private:
    vcl::TStream* FStream;
    TIKProgressContext& FProgress;
    int64_t FStart;
    std::vector<TiffEntryOut> FEntries;
};

// What the row writer needs to know about the page.
struct TiffStripContext {
    // Kind selects how each 24-bit pixel becomes samples. The fields below come from the page
    // parameters in EncodeBitmapToTiff.
    TiffKind Kind = tkRGB;
    uint16_t Compression = 1;
    bool TwoDimensional = false;
    int32_t Predictor = 1;
    // The quantizer is only needed for tkGray and tkPalette rows, which look up each pixel's index
    // in it.
    TIKQuantizer* Quantizer = nullptr;
    int32_t BitsPerSample = 8;
    int32_t JpegQuality = 80;
    TTiffLzwEncoderProc LzwEncoder = nullptr;
    TIKBitmap* Alpha = nullptr; // an RGB page's alpha channel, written as a fourth sample
};

// The alpha channel of a picture that has one which is not opaque everywhere; null otherwise.
TIKBitmap* TiffAlphaToKeep(TIKBitmap* bitmap) {
    // The channel is kept only when its size matches the picture. The scan stops at the first
    // value below 255.
    if (!bitmap->HasAlphaChannel())
        return nullptr;
    TIKBitmap* alpha = bitmap->GetAlphaChannel();
    if (!alpha || alpha->Width() != bitmap->Width() || alpha->Height() != bitmap->Height())
        return nullptr;
    for (int32_t y = 0; y < alpha->Height(); ++y) {
        const uint8_t* row = alpha->ScanLine(y);
        for (int32_t x = 0; x < alpha->Width(); ++x)
            if (row[x] != 255)
                return alpha;
    }
    return nullptr;
}

// Codes one row with the page's compression (uncompressed, LZW or PackBits); false after a short write.
void TiffWriteCodedRow(TiffWriter& w, const TiffStripContext& ctx, const uint8_t* row, int32_t size,
                       void*& lzwState) {
    bool aborting = false;
    // The LZW coder keeps its state in lzwState across calls, so every row of the strip must go
    // through the same variable. A false return marks the write as aborting.
    if (ctx.Compression == 5) {
        if (!ctx.LzwEncoder(row, size, w.Stream(), lzwState))
            w.Progress().SetAborting();
        return;
    }
    if (ctx.Compression == 32773)
        EncodePackBitsRow(row, size, w.Stream(), aborting);
    else
        IKWriteStreamChecked(w.Stream(), aborting, row, size);
    if (aborting)
        w.Progress().SetAborting();
}

void EncodeTiffJpegStrip(TiffWriter& w, TIKBitmap* bitmap, const TiffStripContext& ctx) {
    TIOParamsVals jpegParams;
    jpegParams.JpegQuality = ctx.JpegQuality;
    try {
        // The whole picture becomes one JPEG stream, which is the page's single strip. A JPEG
        // error marks the write as aborting instead of propagating.
        EncodeBitmapToJpeg(w.Stream(), bitmap, jpegParams, w.Progress());
    } catch (const EIKJpegException&) {
        w.Progress().SetAborting();
    }
}

void WriteTiffStrips(TiffWriter& w, TIKBitmap* bitmap, const TiffStripContext& ctx) {
    TIKProgressContext& progress = w.Progress();
    const int32_t width = bitmap->Width(), height = bitmap->Height();
    // Reports percent done. The product is taken in 64 bits, and the divisor is at least 1.
    auto report = [&](int32_t y) {
        if (progress.OnProgress)
            progress.OnProgress(progress.Sender, int32_t(int64_t(y) * 100 / std::max(1, height)));
    };
    void* lzwState = nullptr;
    if (bitmap->PixelFormat() == ikbf1Bit) {
        // A one-bit row is (width+7)/8 bytes. For example, width 10 gives 2 bytes.
        const int32_t rowBytes = (width + 7) / 8;
        bool aborting = false;
        // The G3 and G4 coders carry unfinished bits and the reference row (ref) from one row to
        // the next. These must live outside the row loop.
        int32_t pendingBits = 0;
        uint8_t pendingByte = 0;
        std::vector<uint8_t> ref;
        for (int32_t y = 0; y < height && !progress.IsAborting(); ++y) {
            report(y);
            const uint8_t* row = bitmap->ScanLine(y);
            switch (ctx.Compression) {
            case 2:
                EncodeCcittMhRow(row, width, w.Stream(), aborting);
                break;
            case 3:
                if (ctx.TwoDimensional)
                    EncodeCcittG32dRow(row, width, w.Stream(), aborting, ref, pendingBits, pendingByte);
                else
                    EncodeCcittG3Row(row, width, w.Stream(), aborting, pendingBits, pendingByte);
                break;
            case 4:
                EncodeCcittG4Row(row, width, w.Stream(), aborting, ref, pendingBits, pendingByte);
                break;
            default:
                TiffWriteCodedRow(w, ctx, row, rowBytes, lzwState);
                break;
            }
            if (aborting)
                progress.SetAborting();
        }
        // After the last row, the G3 and G4 coders get one more call with no row, passing the bit
        // state carried over.
        if (ctx.Compression == 3 && ctx.TwoDimensional)
            EncodeCcittG32dRow(nullptr, width, w.Stream(), aborting, ref, pendingBits, pendingByte);
        else if (ctx.Compression == 3)
            EncodeCcittG3Row(nullptr, width, w.Stream(), aborting, pendingBits, pendingByte);
        else if (ctx.Compression == 4)
            EncodeCcittG4Row(nullptr, width, w.Stream(), aborting, ref, pendingBits, pendingByte);
        if (aborting)
            progress.SetAborting();
    } else {
        if (ctx.Compression == 7) {
            EncodeTiffJpegStrip(w, bitmap, ctx);
            return;
        }
        // Gray and palette rows have 1 sample, CMYK or RGB with alpha 4, and others 3.
        const int32_t samples = ctx.Kind == tkGray || ctx.Kind == tkPalette ? 1
                                : ctx.Kind == tkCMYK || ctx.Alpha           ? 4
                                                                            : 3;
        // Packed rows round up to whole bytes. For example, 4-bit palette samples at width 5 give
        // (20+7)/8 = 3 bytes.
        const int64_t rowBytes = (int64_t(ctx.BitsPerSample) * samples * width + 7) / 8;
        std::vector<uint8_t> buffer(size_t(rowBytes) + 4);
        for (int32_t y = 0; y < height && !progress.IsAborting(); ++y) {
            report(y);
            const uint8_t* src = bitmap->ScanLine(y);
            const uint8_t* alpha = ctx.Alpha ? ctx.Alpha->ScanLine(y) : nullptr;
            // The buffer is cleared for each row because sub-byte indices are ORed into it.
            std::fill(buffer.begin(), buffer.end(), 0);
            for (int32_t x = 0; x < width; ++x) {
                TIKColorTriple c{src[3 * x], src[3 * x + 1], src[3 * x + 2]};
                uint8_t* d = buffer.data() + int64_t(x) * samples;
                switch (ctx.Kind) {
                case tkCMYK:
                    TiffBgrToCmyk(c, d);
                    break;
                case tkCIELab: {
                    TIKCIELab lab = IKRGBToCIELab(IKPackTriple(c));
                    d[0] = lab.L;
                    d[1] = uint8_t(lab.a);
                    d[2] = uint8_t(lab.b);
                    break;
                }
                case tkGray:
                case tkPalette: {
                    // A negative index from the quantizer is stored as 0.
                    int32_t index = std::max(0, ctx.Quantizer->RGBIndex(c));
                    if (ctx.BitsPerSample == 8) {
                        buffer[size_t(x)] = uint8_t(index);
                    } else {
                        // Indices are packed most significant bit first. For example, at 4 bits,
                        // pixel 3 starts at bit 12 and fills the low nibble of byte 1 (0x80>>4 =
                        // 0x08 down to 0x01).
                        int64_t bit = int64_t(x) * ctx.BitsPerSample;
                        for (int32_t b = ctx.BitsPerSample - 1; b >= 0; --b, ++bit)
                            if ((index >> b) & 1)
                                buffer[size_t(bit >> 3)] |= uint8_t(0x80 >> (bit & 7));
                    }
                    break;
                }
                default:
                    d[0] = c.R;
                    d[1] = c.G;
                    d[2] = c.B;
                    if (alpha)
                        d[3] = alpha[x];
                    break;
                }
            }
            // Horizontal differencing runs from the last sample backwards, so each sample
            // subtracts its neighbour's original value, modulo 256. For example, 10 then 13
            // becomes 10 then 3. The first pixel is kept, and an alpha sample is differenced like
            // the others.
            if (ctx.Predictor == 2 && ctx.Kind == tkRGB)
                for (int64_t i = int64_t(width) * samples - 1; i >= samples; --i)
                    buffer[size_t(i)] = uint8_t(buffer[size_t(i)] - buffer[size_t(i - samples)]);
            TiffWriteCodedRow(w, ctx, buffer.data(), int32_t(rowBytes), lzwState);
        }
    }
    // A finished strip gets a final call with no row so that the LZW coder can close its output. A
    // failure there marks the write as aborting.
    if (ctx.Compression == 5 && !progress.IsAborting()) {
        if (!ctx.LzwEncoder(nullptr, 0, w.Stream(), lzwState))
            progress.SetAborting();
    } else if (ctx.Compression == 5 && lzwState) {
        ctx.LzwEncoder(nullptr, 0, w.Stream(), lzwState); // releases the coder's state
    }
}

uint32_t TiffPositionRational(int32_t value) {
    // Scales by 10000 and rounds, for use over a denominator of 10000. For example, 3 gives
    // 30000/10000. Negative positions become 0.
    return uint32_t(std::max<int64_t>(0, std::llround(double(value) * 10000.0)));
}

} // namespace

void EncodeBitmapToTiff(vcl::TStream* stream, TIKBitmap* bitmap, TIOParamsVals& params,
                        TIKProgressContext& progress) {
    // A missing or empty picture writes nothing and marks the write as aborting.
    if (!bitmap || bitmap->Width() <= 0 || bitmap->Height() <= 0) {
        progress.SetAborting();
        return;
    }
    // The working bitmap: one bit, or 24-bit colour.
    std::unique_ptr<TIKBitmap> copy;
    TIKBitmap* work = bitmap;
    // A one-bit, one-sample request first tries to reduce the picture to two colours. Only if that
    // gives nothing is it converted directly to one bit.
    if (params.BitsPerSample == 1 && params.SamplesPerPixel == 1) {
        if (bitmap->PixelFormat() != ikbf1Bit) {
            TIKColorTriple c0, c1;
            copy = IKExtractTwoColorBitmap(bitmap, c0, c1);
            if (!copy) {
                copy = std::make_unique<TIKBitmap>();
                copy->Assign(bitmap);
                copy->ConvertTo(ikbf1Bit);
            }
            work = copy.get();
        }
    } else if (bitmap->PixelFormat() != ikbf24Bit) {
        copy = std::make_unique<TIKBitmap>();
        copy->Assign(bitmap);
        copy->ConvertTo(ikbf24Bit);
        work = copy.get();
    }

    // Palette and gray pages through the quantizer.
    std::unique_ptr<TIKQuantizer> quantizer;
    std::vector<TIKColorTriple> palette;
    // One-sample pages of 2 to 8 bits get a palette of 2^bits entries, for example 16 at 4 bits.
    // The colour map written later is built from that palette. Compression other than LZW or
    // PackBits is dropped for them.
    if (params.SamplesPerPixel == 1 && params.BitsPerSample >= 2 && params.BitsPerSample <= 8 &&
        work->PixelFormat() == ikbf24Bit) {
        params.TiffPhotometric = iktpPalette;
        palette.assign(size_t(1) << params.BitsPerSample, TIKColorTriple{});
        quantizer = std::make_unique<TIKQuantizer>(work, palette, int32_t(palette.size()), -1, 0);
        if (params.TiffCompression != iktcLzw && params.TiffCompression != iktcPackBits)
            params.TiffCompression = iktcNone;
        if (quantizer->GetGrayRamp())
            params.TiffPhotometric = iktpBlackIsZero;
    }
    if (params.TiffPhotometric == iktpPalette && params.SamplesPerPixel > 1)
        params.TiffPhotometric = iktpRgb;
    if (params.BitsPerSample > 8) {
        params.SamplesPerPixel = 3;
        params.BitsPerSample = 8;
        params.TiffPhotometric = iktpRgb;
    }
    // The rules below bring conflicting requests to a form the writer supports. Eight-bit,
    // three-sample pages that asked for gray become RGB. One-bit, one-sample RGB becomes
    // BlackIsZero. YCbCr without JPEG becomes RGB.
    if (params.TiffPhotometric <= iktpBlackIsZero && params.BitsPerSample == 8 && params.SamplesPerPixel == 3)
        params.TiffPhotometric = iktpRgb;
    if (params.TiffPhotometric == iktpRgb && params.SamplesPerPixel == 1 && params.BitsPerSample == 1)
        params.TiffPhotometric = iktpBlackIsZero;
    if (params.TiffPhotometric == iktpYCbCr && params.TiffCompression != iktcJpeg)
        params.TiffPhotometric = iktpRgb;
    // Gray or palette pages that the quantizer did not prepare (several samples, or a depth it does not
    // make) are written as 8-bit RGB.
    if ((params.TiffPhotometric <= iktpBlackIsZero || params.TiffPhotometric == iktpPalette) && !quantizer &&
        work->PixelFormat() == ikbf24Bit) {
        params.TiffPhotometric = iktpRgb;
        params.SamplesPerPixel = 3;
        params.BitsPerSample = 8;
    }

    TiffStripContext ctx;
    ctx.Quantizer = quantizer.get();
    ctx.BitsPerSample = params.BitsPerSample;
    switch (params.TiffPhotometric) {
    case iktpWhiteIsZero:
    case iktpBlackIsZero:
        ctx.Kind = tkGray;
        break;
    case iktpPalette:
        ctx.Kind = tkPalette;
        break;
    case iktpCmyk:
        ctx.Kind = tkCMYK;
        params.SamplesPerPixel = 4;
        break;
    case iktpCieLab:
        ctx.Kind = tkCIELab;
        break;
    default:
        ctx.Kind = tkRGB;
        break;
    }
    bool invert = false;
    switch (params.TiffCompression) {
    case iktcCcitt1D:
    case iktcG3Fax1D:
    case iktcG3Fax2D:
    case iktcG4Fax:
        // CCITT pages are written as photometric 0 (WhiteIsZero), with the bitmap's bits inverted.
        // They then read as the same picture that an uncompressed one-bit page stores under
        // BlackIsZero.
        ctx.Compression = uint16_t(params.TiffCompression == iktcCcitt1D ? 2
                                   : params.TiffCompression == iktcG4Fax ? 4
                                                                         : 3);
        ctx.TwoDimensional = params.TiffCompression == iktcG3Fax2D;
        ctx.Kind = tkBilevel;
        invert = true;
        break;
    case iktcLzw:
        ctx.LzwEncoder = params.EffectiveTiffLzwEncoder();
        // Without an LZW coder available, the page stays uncompressed.
        if (ctx.LzwEncoder) {
            ctx.Compression = 5;
            ctx.Predictor = 2;
        }
        break;
    case iktcJpeg:
        ctx.Compression = 7;
        ctx.Kind = tkYCbCr;
        ctx.JpegQuality = params.TiffJpegQuality;
        break;
    case iktcPackBits:
        ctx.Compression = 32773;
        break;
    default:
        break;
    }
    const bool oneBit = work->PixelFormat() == ikbf1Bit;
    // CCITT coding applies only to one-bit pages. Other pages fall back to no compression and are
    // not inverted.
    if (!oneBit && ctx.Compression >= 2 && ctx.Compression <= 4) {
        ctx.Compression = 1;
        invert = false;
    }
    // A one-bit page has no JPEG form: it is stored uncompressed.
    if (oneBit && ctx.Compression == 7)
        ctx.Compression = 1;
    // The predictor is kept only for 8-bit RGB rows, the only rows WriteTiffStrips differences.
    if (!(ctx.Kind == tkRGB && ctx.BitsPerSample == 8 && !oneBit))
        ctx.Predictor = 1;
    if (ctx.Predictor != 2 && ctx.Compression == 5 && ctx.Kind == tkRGB && !oneBit)
        ctx.Predictor = 1;
    if (invert) {
        // Inversion works on a copy, so the caller's bitmap is left unchanged.
        if (!copy) {
            copy = std::make_unique<TIKBitmap>();
            copy->Assign(work);
            work = copy.get();
        }
        IKInvertBitmap(work);
    }

    // An 8-bit RGB page keeps the picture's alpha as a fourth sample (unassociated alpha).
    if (ctx.Kind == tkRGB && !oneBit && ctx.Compression != 7)
        ctx.Alpha = TiffAlphaToKeep(bitmap);

    TiffWriter w(stream, progress);
    uint8_t placeholder[8] = {};
    // Reserves room for the header, which Finish writes once the IFD's offset is known.
    w.Write(placeholder, 8);
    w.AddLong(256, uint32_t(work->Width()));
    w.AddLong(257, uint32_t(work->Height()));
    const int32_t samples = oneBit                                        ? 1
                            : ctx.Kind == tkGray || ctx.Kind == tkPalette ? 1
                            : ctx.Kind == tkCMYK || ctx.Alpha             ? 4
                                                                          : 3;
    const uint16_t bits =
        oneBit ? 1 : uint16_t(ctx.Kind == tkGray || ctx.Kind == tkPalette ? ctx.BitsPerSample : 8);
    // BitsPerSample has one value per sample. Three or four values go out of line, ahead of the
    // strip.
    if (samples == 1)
        w.AddShort(258, bits);
    else
        w.AddShortArray(258, std::vector<uint16_t>(size_t(samples), bits));
    w.AddShort(259, ctx.Compression);
    uint16_t photometric;
    if (oneBit)
        photometric = ctx.Kind == tkBilevel ? 0 : 1;
    else
        photometric = ctx.Kind == tkGray                            ? 1
                      : ctx.Kind == tkPalette                       ? 3
                      : ctx.Kind == tkCMYK                          ? 5
                      : ctx.Kind == tkYCbCr && ctx.Compression == 7 ? 6
                      : ctx.Kind == tkCIELab                        ? 8
                                                                    : 2;
    w.AddShort(262, photometric);
    w.AddAscii(269, params.TiffDocumentName);
    w.AddAscii(270, params.TiffImageDescription);
    w.Align();
    // The strip must start after any out-of-line values added so far. Every row goes into this one
    // strip, so StripOffsets has a single value.
    const uint32_t stripOffset = w.Offset();
    w.AddLong(273, stripOffset);

    WriteTiffStrips(w, work, ctx);
    if (w.Failed())
        return;

    // The strip's length is how far the stream has moved since its start. RowsPerStrip below is
    // the full height.
    const uint32_t stripBytes = w.Offset() - stripOffset;
    w.AddShort(277, uint16_t(samples));
    w.AddLong(278, uint32_t(work->Height()));
    w.AddLong(279, stripBytes);
    if (ctx.Predictor == 2)
        w.AddShort(317, 2);
    // Resolution falls back from the parameters to IKDefaultDpi and then to 72. It is stored as
    // dpi/1 with ResolutionUnit 2 (inch).
    int32_t dpiX = params.DpiX > 0 ? params.DpiX : IKDefaultDpiX > 0 ? IKDefaultDpiX : 72;
    int32_t dpiY = params.DpiY > 0 ? params.DpiY : IKDefaultDpiY > 0 ? IKDefaultDpiY : 72;
    w.AddRational(282, uint32_t(dpiX), 1);
    w.AddRational(283, uint32_t(dpiY), 1);
    w.AddAscii(285, params.TiffPageName);
    w.AddRational(286, TiffPositionRational(params.TiffXPosition), 10000);
    w.AddRational(287, TiffPositionRational(params.TiffYPosition), 10000);
    if (ctx.Compression == 3)
        w.AddLong(292, ctx.TwoDimensional ? 1 : 0);
    w.AddShort(296, 2);
    if (ctx.Alpha)
        w.AddShort(338, 2); // ExtraSamples: unassociated alpha
    // PageNumber is written only when the page number or page count is set.
    if (params.TiffPageNumber != 0 || params.TiffPageCount != 0)
        w.AddShortArray(297, {uint16_t(params.TiffPageNumber), uint16_t(params.TiffPageCount)});
    w.AddIptc(params.IptcRecords);
    if (ctx.Kind == tkPalette && !oneBit) {
        // Colour map entries are 16-bit: each byte is scaled so that 255 becomes 65535.
        const size_t n = size_t(1) << ctx.BitsPerSample;
        // TIFF lays out the colour map as all reds, then all greens, then all blues, each with
        // 2^bits entries.
        std::vector<uint16_t> map(3 * n);
        for (size_t i = 0; i < n && i < palette.size(); ++i) {
            map[i] = uint16_t(palette[i].R * 257);
            map[n + i] = uint16_t(palette[i].G * 257);
            map[2 * n + i] = uint16_t(palette[i].B * 257);
        }
        w.AddShortArray(320, map);
    }
    // An aborted write has already returned before this point, so only a complete strip gets an
    // IFD and header.
    w.Finish();
}

} // namespace imaging
