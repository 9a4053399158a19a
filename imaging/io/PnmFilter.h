// Portable bitmap, gray map and pixel map files (PBM, PGM, PPM): the ASCII forms P1-P3 and binary forms
// P4-P6 are read, the binary forms written. Header comments travel through TIOParamsVals::PnmComments.
#pragma once

#include "imaging/io/IOParams.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vcl {
class TStream;
}

namespace imaging {

class TIKBitmap;
enum TIKBitmapFormat : uint8_t;

// The next header token (a run of letters and digits) or a whole comment ("#" and its trimmed text); empty
// at the end of the stream. The stream is left right after the byte that ended the token.
std::string ReadPnmToken(vcl::TStream* stream);
// True when the stream starts with a PNM magic and a positive width and height; the position is restored.
bool IsPnmStream(vcl::TStream* stream);
// Reads one image at the stream's position: a one-bit bitmap for P1 and P4, 24-bit colour otherwise.
// Bad headers, sample values that cannot be scaled and data that ends early set the Aborting flag.
void DecodePnmToBitmap(vcl::TStream* stream, TIKBitmap* bitmap, TIOParamsVals& params,
                       TIKProgressContext& progress, TIKReadMode mode);
// Reads a binary gray or colour file (P5, P6) a row at a time, the pixels and parameters DecodePnmToBitmap
// gives for it: Open reads the header (false, the stream where it was, for any other file); a header or
// size DecodePnmToBitmap refuses sets the Aborting flag and leaves Width 0. Row fills a 24-bit row of
// Width pixels with the next row (B, G, R as a bitmap's rows; R, G, B, the file's order, with rgb); false,
// the Aborting flag set, when the data ends first.
class TIKPnmRowReader {
public:
    explicit TIKPnmRowReader(vcl::TStream* stream);
    ~TIKPnmRowReader();
    TIKPnmRowReader(const TIKPnmRowReader&) = delete;
    TIKPnmRowReader& operator=(const TIKPnmRowReader&) = delete;

    bool Open(TIOParamsVals& params, TIKProgressContext& progress);
    int32_t Width() const;
    int32_t Height() const;
    bool Row(uint8_t* row, TIKProgressContext& progress, bool rgb = false);

    // What the reading keeps between rows (PnmFilter.cpp).
    struct TState {
        virtual ~TState() = default;
    };

private:
    vcl::TStream* FStream;
    std::unique_ptr<TState> FState;
};

// Writes a PNM file a row at a time, the bytes EncodeBitmapToPnm writes for a bitmap of that format and
// size: the header, then each row handed to Row (row y of the bitmap given), gathered into blocks of about
// 64 KB that are written whole; Flush writes the last block. A format and parameters that make no file
// (Writes false) write nothing. A colour file's rows (WritesRgb) may instead be written in place, R, G, B:
// RgbRow gives where the next row's 3 * width bytes go, RgbRowDone takes them.
class TIKPnmRowWriter {
public:
    TIKPnmRowWriter(vcl::TStream* stream, int32_t width, TIKBitmapFormat format, int32_t height,
                    const TIOParamsVals& params, TIKProgressContext& progress);
    ~TIKPnmRowWriter();
    TIKPnmRowWriter(const TIKPnmRowWriter&) = delete;
    TIKPnmRowWriter& operator=(const TIKPnmRowWriter&) = delete;

    bool Writes() const { return FKind != 0; }
    void Row(TIKBitmap* bitmap, int32_t y);
    void Flush();
    // Whether a bitmap of this format is written with these sample counts as a colour file.
    static bool WritesRgb(TIKBitmapFormat format, int32_t bitsPerSample, int32_t samplesPerPixel);
    uint8_t* RgbRow();
    void RgbRowDone();

private:
    vcl::TStream* FStream;
    TIKProgressContext& FProgress;
    int32_t FWidth;
    char FKind;
    size_t FRowBytes = 0;
    std::unique_ptr<uint8_t[]> FBlock;
    size_t FBlockSize = 0;
    size_t FBlockUsed = 0;
};

// Writes P4 (one bit), P5 (gray) or P6 (colour) as BitsPerSample and SamplesPerPixel ask.
void EncodeBitmapToPnm(vcl::TStream* stream, TIKBitmap* bitmap, TIOParamsVals& params,
                       TIKProgressContext& progress);

} // namespace imaging
