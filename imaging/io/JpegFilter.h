// The JPEG filter: reads a JPEG datastream from a stream into a TIKBitmap (24-bit B,G,R rows) and the
// parameter record, and writes a TIKBitmap as a JPEG datastream, over libjpeg with stream source and
// destination managers of 64 KB buffers. Library errors become the caller's Aborting flag (and, when
// writing, an EIKJpegException with the library's message).
#pragma once

#include "imaging/core/IKHelpers.h"
#include "imaging/io/IOParams.h"
#include "platform/vcl/Exceptions.h"

#include <cstdint>
#include <functional>

namespace vcl {
class TStream;
}

namespace imaging {

class TIKBitmap;

class EIKJpegException : public vcl::Exception {
public:
    using Exception::Exception;
};

// Reads one datastream that starts within the first 100 bytes from the stream's position. tablesStream
// (nullptr, or a stream other than stream) holds an abbreviated tables-only datastream read first.
// ikrmParamsOnly stops once the output size is known, leaving the bitmap alone; ikjoRawComponents gives the
// stored components of a YCbCr datastream without colour conversion. Failure sets the Aborting flag; errors
// in the tables stream and a datastream of more than codecs::JpegDefaultMaxScans scans (each a pass over the
// whole picture, which a hostile file repeats every ten bytes) also raise EIKJpegException, as does a picture
// whose read would hold more than the picture budget (vcl::ImageReadFits: the bitmap, and the library's
// coefficients of the whole image for a progressive datastream), with "Image is too large", before any of
// it is allocated.
void DecodeJpegToBitmap(vcl::TStream* stream, vcl::TStream* tablesStream, TIKBitmap* bitmap,
                        TIOParamsVals& params, TIKProgressContext& progress, TIKReadMode mode,
                        TIKJpegOutput output);
// Where DecodeJpegRows hands the rows: Start with the picture's size, then Row for each row in turn, the
// row's 24-bit pixels in row 0 of a bitmap of one row. Either may raise, which ends the reading.
// A sink that keeps R, G, B rows (a PNM file's order) says so with TakesRgb: the library then writes each row
// in that order straight where RgbRow(y) points (3 * width bytes), and RgbRowDone(y) is called instead of
// Row.
class TIKJpegRowSink {
public:
    virtual ~TIKJpegRowSink() = default;
    virtual void Start(int32_t width, int32_t height) = 0;
    virtual void Row(int32_t y, TIKBitmap& row) = 0;
    virtual bool TakesRgb() const { return false; }
    virtual uint8_t* RgbRow(int32_t y) { return nullptr; }
    virtual void RgbRowDone(int32_t y) {}
};
// Reads as DecodeJpegToBitmap reads a whole image (ikrmImage, ikjoConverted, no tables stream), each row
// handed to sink as it is made instead of kept: rows after a row the decoder could not deliver are not
// handed on, and the Aborting flag is set as DecodeJpegToBitmap would set it.
void DecodeJpegRows(vcl::TStream* stream, TIOParamsVals& params, TIKProgressContext& progress,
                    TIKJpegRowSink& sink);
// Writes the bitmap as one complete datastream at the stream's position. Bitmaps that are not 24-bit are
// converted first. Library errors set the Aborting flag and raise EIKJpegException; a short write sets the
// flag only.
void EncodeBitmapToJpeg(vcl::TStream* stream, TIKBitmap* bitmap, TIOParamsVals& params,
                        TIKProgressContext& progress);
// Writes as EncodeBitmapToJpeg writes a 24-bit bitmap of width x height whose row y rowAt(y) gives (B, G, R
// pixels, as the bitmap's rows, or R, G, B with rgbRows) when asked for, in order; a null row ends the
// writing there, the datastream unfinished.
void EncodeJpegRows(vcl::TStream* stream, int32_t width, int32_t height, TIOParamsVals& params,
                    TIKProgressContext& progress, const std::function<uint8_t*(int32_t y)>& rowAt,
                    bool rgbRows = false);
// The absolute position of the first FF D8 FF within the 100 positions from the stream's position, or -1.
// The position is restored.
int64_t LocateJpegSignature(vcl::TStream* stream);

// Adobe-style inverted CMYK (C, M, Y, K as stored) to a colour, and back.
TIKColorTriple JpegCmykToBgr(const uint8_t* cmyk);
void JpegBgrToCmyk(TIKColorTriple color, uint8_t* cmyk);

} // namespace imaging
