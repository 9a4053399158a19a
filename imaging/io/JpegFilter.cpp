/*
 * Reads and writes JPEG datastreams by driving the library's decompress and compress objects over
 * vcl streams. Reading finds the start-of-image marker and points a stream-backed source manager
 * first at an optional tables stream and then at the image. It then picks the output colour space
 * and scale and checks the size against the pixel limit, the data length and the picture budget.
 * Rows are decoded one at a time into a 24-bit bitmap or a row sink, with CMYK and stored RGB rows
 * converted through a row buffer. Writing uses a destination manager whose window grows, applies
 * all settings in one guarded call, writes the saved markers and then feeds rows converted to the
 * file's layout. Each library call runs under JpegTry, and its failure becomes an abort message or
 * an EIKJpegException.
 */
#include "imaging/io/JpegFilter.h"

#include "codecs/JpegSupport.h"
#include "imaging/core/IKBitmap.h"
#include "imaging/core/IKHelpers.h"
#include "imaging/io/IOCodecUtil.h"
#include "imaging/io/IOFilterSupport.h"
#include "imaging/io/IOParams.h"
#include "platform/vcl/ImageBudget.h"
#include "platform/vcl/Streams.h"

#include <algorithm>
#include <optional>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

// The library's header defines TRUE and FALSE as macros; other headers of a unity build declare those names.
#undef TRUE
#undef FALSE

namespace imaging {

namespace {

// The library's boolean values, spelled out here because its TRUE and FALSE macros are removed
// above.
constexpr boolean JpegTrue = 1;
constexpr boolean JpegFalse = 0;
// The size of the output buffer; JpegEmptyOutputBuffer never lets the window grow past it.
constexpr int32_t JpegBufferSize = 65536;
// How many leading bytes may come before the start-of-image marker. LocateJpegSignature reads two
// more so that a marker starting at the last offset can still be matched whole.
constexpr int32_t JpegSignatureRange = 100;

// The library's messages in the numbering of its release 6b: a message code of the installed library is
// reported as the 6b code of the message of the same name.
constexpr int JpegClassicCodes[] = {JMSG_NOMESSAGE,
                                    JERR_ARITH_NOTIMPL,
                                    JERR_BAD_ALIGN_TYPE,
                                    JERR_BAD_ALLOC_CHUNK,
                                    JERR_BAD_BUFFER_MODE,
                                    JERR_BAD_COMPONENT_ID,
                                    JERR_BAD_DCT_COEF,
                                    JERR_BAD_DCTSIZE,
                                    JERR_BAD_HUFF_TABLE,
                                    JERR_BAD_IN_COLORSPACE,
                                    JERR_BAD_J_COLORSPACE,
                                    JERR_BAD_LENGTH,
                                    JERR_BAD_LIB_VERSION,
                                    JERR_BAD_MCU_SIZE,
                                    JERR_BAD_POOL_ID,
                                    JERR_BAD_PRECISION,
                                    JERR_BAD_PROGRESSION,
                                    JERR_BAD_PROG_SCRIPT,
                                    JERR_BAD_SAMPLING,
                                    JERR_BAD_SCAN_SCRIPT,
                                    JERR_BAD_STATE,
                                    JERR_BAD_STRUCT_SIZE,
                                    JERR_BAD_VIRTUAL_ACCESS,
                                    JERR_BUFFER_SIZE,
                                    JERR_CANT_SUSPEND,
                                    JERR_CCIR601_NOTIMPL,
                                    JERR_COMPONENT_COUNT,
                                    JERR_CONVERSION_NOTIMPL,
                                    JERR_DAC_INDEX,
                                    JERR_DAC_VALUE,
                                    JERR_DHT_INDEX,
                                    JERR_DQT_INDEX,
                                    JERR_EMPTY_IMAGE,
                                    JERR_EMS_READ,
                                    JERR_EMS_WRITE,
                                    JERR_EOI_EXPECTED,
                                    JERR_FILE_READ,
                                    JERR_FILE_WRITE,
                                    JERR_FRACT_SAMPLE_NOTIMPL,
                                    JERR_HUFF_CLEN_OVERFLOW,
                                    JERR_HUFF_MISSING_CODE,
                                    JERR_IMAGE_TOO_BIG,
                                    JERR_INPUT_EMPTY,
                                    JERR_INPUT_EOF,
                                    JERR_MISMATCHED_QUANT_TABLE,
                                    JERR_MISSING_DATA,
                                    JERR_MODE_CHANGE,
                                    JERR_NOTIMPL,
                                    JERR_NOT_COMPILED,
                                    JERR_NO_BACKING_STORE,
                                    JERR_NO_HUFF_TABLE,
                                    JERR_NO_IMAGE,
                                    JERR_NO_QUANT_TABLE,
                                    JERR_NO_SOI,
                                    JERR_OUT_OF_MEMORY,
                                    JERR_QUANT_COMPONENTS,
                                    JERR_QUANT_FEW_COLORS,
                                    JERR_QUANT_MANY_COLORS,
                                    JERR_SOF_DUPLICATE,
                                    JERR_SOF_NO_SOS,
                                    JERR_SOF_UNSUPPORTED,
                                    JERR_SOI_DUPLICATE,
                                    JERR_SOS_NO_SOF,
                                    JERR_TFILE_CREATE,
                                    JERR_TFILE_READ,
                                    JERR_TFILE_SEEK,
                                    JERR_TFILE_WRITE,
                                    JERR_TOO_LITTLE_DATA,
                                    JERR_UNKNOWN_MARKER,
                                    JERR_VIRTUAL_BUG,
                                    JERR_WIDTH_OVERFLOW,
                                    JERR_XMS_READ,
                                    JERR_XMS_WRITE,
                                    JMSG_COPYRIGHT,
                                    JMSG_VERSION,
                                    JTRC_16BIT_TABLES,
                                    JTRC_ADOBE,
                                    JTRC_APP0,
                                    JTRC_APP14,
                                    JTRC_DAC,
                                    JTRC_DHT,
                                    JTRC_DQT,
                                    JTRC_DRI,
                                    JTRC_EMS_CLOSE,
                                    JTRC_EMS_OPEN,
                                    JTRC_EOI,
                                    JTRC_HUFFBITS,
                                    JTRC_JFIF,
                                    JTRC_JFIF_BADTHUMBNAILSIZE,
                                    JTRC_JFIF_EXTENSION,
                                    JTRC_JFIF_THUMBNAIL,
                                    JTRC_MISC_MARKER,
                                    JTRC_PARMLESS_MARKER,
                                    JTRC_QUANTVALS,
                                    JTRC_QUANT_3_NCOLORS,
                                    JTRC_QUANT_NCOLORS,
                                    JTRC_QUANT_SELECTED,
                                    JTRC_RECOVERY_ACTION,
                                    JTRC_RST,
                                    JTRC_SMOOTH_NOTIMPL,
                                    JTRC_SOF,
                                    JTRC_SOF_COMPONENT,
                                    JTRC_SOI,
                                    JTRC_SOS,
                                    JTRC_SOS_COMPONENT,
                                    JTRC_SOS_PARAMS,
                                    JTRC_TFILE_CLOSE,
                                    JTRC_TFILE_OPEN,
                                    JTRC_THUMB_JPEG,
                                    JTRC_THUMB_PALETTE,
                                    JTRC_THUMB_RGB,
                                    JTRC_UNKNOWN_IDS,
                                    JTRC_XMS_CLOSE,
                                    JTRC_XMS_OPEN,
                                    JWRN_ADOBE_XFORM,
                                    JWRN_BOGUS_PROGRESSION,
                                    JWRN_EXTRANEOUS_DATA,
                                    JWRN_HIT_MARKER,
                                    JWRN_HUFF_BAD_CODE,
                                    JWRN_JFIF_MAJOR,
                                    JWRN_JPEG_EOF,
                                    JWRN_MUST_RESYNC,
                                    JWRN_NOT_SEQUENTIAL,
                                    JWRN_TOO_MUCH_DATA};
// The position of a code in the table is its 6b number, so adding or removing an entry renumbers
// every code after it; the count pins the table down.
static_assert(std::size(JpegClassicCodes) == 124);

// The 6b code of a message of the installed library, or -1 for one that release did not have.
int32_t JpegClassicCode(int code) {
    // A linear search over the 124 entries. The index found is the result, so JMSG_NOMESSAGE maps
    // to 0.
    for (size_t i = 0; i < std::size(JpegClassicCodes); ++i)
        if (JpegClassicCodes[i] == code)
            return int32_t(i);
    return -1;
}

// The message text of a code with every printf placeholder (a leading "0x" and placeholders separated by
// single spaces taken with it) replaced by one "?". The refusal of a picture too large keeps its number:
// it is the library's own limit (not a value read from the data), and the one thing that message says.
void JpegMessageText(j_common_ptr cinfo, int code, char* out, size_t outSize) {
    out[0] = 0;
    const int32_t classic = JpegClassicCode(code);
    // A code that release 6b did not know gets a generic text, because its own text cannot be
    // reported in the classic numbering.
    if (classic < 0) {
        std::snprintf(out, outSize, "Corrupted");
        return;
    }
    if (code == JMSG_COPYRIGHT || code == JMSG_VERSION)
        return;
    // Looks up the text only for codes the message table covers. A code past last_jpeg_message
    // gets no text and an empty result.
    const char* text = code <= cinfo->err->last_jpeg_message ? cinfo->err->jpeg_message_table[code] : nullptr;
    if (!text)
        return;
    const std::string placeholder =
        code == JERR_IMAGE_TOO_BIG ? std::to_string(unsigned(cinfo->err->msg_parm.i[0])) : std::string("?");
    std::string result;
    for (const char* p = text; *p;) {
        // A "0x" directly before a placeholder is swallowed with it, so a made-up "bad value %d at
        // 0x%04x" becomes "bad value ? at ?".
        const bool hex = p[0] == '0' && p[1] == 'x' && p[2] == '%';
        if (*p == '%' || hex) {
            const char* q = hex ? p + 2 : p;
            // A doubled "%" is a literal percent sign and is copied as one.
            if (q[1] == '%') {
                result += '%';
                p = q + 2;
                continue;
            }
            // Skip one or more placeholders separated by single spaces.
            for (;;) {
                // Steps over the "%" and then over flag, width, precision and length characters.
                // The explicit test for a space keeps a space from being taken as a flag, so it
                // can separate placeholders.
                ++q;
                while (*q && std::strchr("0123456789.-+ #l", *q) && *q != ' ')
                    ++q;
                if (*q)
                    ++q; // the conversion letter
                // A run such as "%d %d" or "%u 0x%02x" collapses into a single "?". The loop goes
                // on while a single space is followed by another placeholder.
                const bool more = q[0] == ' ' && (q[1] == '%' || (q[1] == '0' && q[2] == 'x' && q[3] == '%'));
                if (!more)
                    break;
                // Leaves q on that placeholder's "%", which the ++q at the top of the loop then
                // skips.
                q += q[1] == '%' ? 1 : 3;
            }
            result += placeholder;
            p = q;
        } else {
            result += *p++;
        }
    }
    // Truncates to the caller's buffer; snprintf always terminates the string.
    std::snprintf(out, outSize, "%s", result.c_str());
}

// ---- Source manager --------------------------------------------------------------------------------------

struct TJpegSourceMgr {
    // Pub must stay the first member: the callbacks cast the library's jpeg_source_mgr pointer
    // back to the whole struct.
    jpeg_source_mgr Pub;
    vcl::TStream* Stream = nullptr;
    // Set by init_source and cleared by the first fill, so the fill can tell an empty input from a
    // datastream that is cut short.
    bool StartOfFile = false;
    // May be null; when it is set, an input with no bytes at all raises it.
    std::atomic<bool>* Aborting = nullptr;
    // Kept across SetJpegStreamSource calls and only ever replaced by a larger block. The tables
    // read and the image read therefore share one buffer.
    std::unique_ptr<JOCTET[]> Buffer;
    size_t BufferSize = 0;
};

void JpegInitSource(j_decompress_ptr cinfo) {
    // The library calls this before it first reads through the manager, so the next fill is the
    // first one of this source.
    reinterpret_cast<TJpegSourceMgr*>(cinfo->src)->StartOfFile = true;
}

boolean JpegFillInputBuffer(j_decompress_ptr cinfo) {
    auto* src = reinterpret_cast<TJpegSourceMgr*>(cinfo->src);
    int32_t got = 0;
    try {
        // Reads at most one block. A short read is accepted as it is, since the library only needs
        // some bytes per fill.
        got = src->Stream->Read(src->Buffer.get(), int32_t(src->BufferSize));
    } catch (...) {
        got = 0; // a failing stream ends the data like its end does
    }
    if (got <= 0) {
        // Nothing at all was readable: the read is flagged as aborting (when a flag was given)
        // rather than warned about.
        if (src->StartOfFile && src->Aborting)
            src->Aborting->store(true);
        // Data that ends partway counts as a warning, so the picture can still be delivered with
        // the rows it got.
        if (!src->StartOfFile)
            WARNMS(cinfo, JWRN_JPEG_EOF);
        // A fake end-of-image marker makes the library stop cleanly instead of asking for more
        // bytes forever. Every fill after the end delivers these two bytes again.
        src->Buffer[0] = 0xFF;
        src->Buffer[1] = JPEG_EOI;
        got = 2;
    }
    src->Pub.next_input_byte = src->Buffer.get();
    src->Pub.bytes_in_buffer = size_t(got);
    // Every fill after this one, including a fill at the end, counts as past the start.
    src->StartOfFile = false;
    return JpegTrue;
}

void JpegSkipInputData(j_decompress_ptr cinfo, long count) {
    auto* src = reinterpret_cast<TJpegSourceMgr*>(cinfo->src);
    // Zero or negative counts are ignored.
    if (count <= 0)
        return;
    // Consumes whole buffers and refills until the rest of the skip fits in what is buffered. Past
    // the end each refill supplies only the 2-byte fake marker.
    while (count > long(src->Pub.bytes_in_buffer)) {
        count -= long(src->Pub.bytes_in_buffer);
        JpegFillInputBuffer(cinfo);
    }
    src->Pub.next_input_byte += count;
    src->Pub.bytes_in_buffer -= size_t(count);
}

// Nothing to release: the buffer belongs to TJpegSourceMgr and lives as long as it.
void JpegTermSource(j_decompress_ptr) {}

void SetJpegStreamSource(j_decompress_ptr cinfo, TJpegSourceMgr& src, vcl::TStream* stream,
                         std::atomic<bool>* aborting) {
    src.Pub.init_source = JpegInitSource;
    src.Pub.fill_input_buffer = JpegFillInputBuffer;
    src.Pub.skip_input_data = JpegSkipInputData;
    src.Pub.resync_to_restart = jpeg_resync_to_restart;
    src.Pub.term_source = JpegTermSource;
    // An empty buffer makes the library call fill_input_buffer before it reads anything from the
    // new stream. This is what lets the same manager move from the tables stream to the image
    // stream.
    src.Pub.bytes_in_buffer = 0;
    src.Pub.next_input_byte = nullptr;
    src.Stream = stream;
    src.Aborting = aborting;
    cinfo->src = &src.Pub;
    // Read in blocks that suit the size of the data: a small file is not read through 64 KB of fresh memory.
    int64_t left = -1;
    try {
        // Bytes from the current position to the end, as the size request for the block below.
        left = stream->GetSize() - stream->GetPosition();
    } catch (...) {
        left = -1; // a stream without a size is read in the largest blocks
    }
    const size_t size = IKStreamBlockSize(left);
    // The buffer only grows, so a second call for a smaller stream keeps the earlier, larger
    // block.
    if (size > src.BufferSize) {
        src.Buffer.reset(new JOCTET[size]);
        src.BufferSize = size;
    }
}

// ---- Destination manager ---------------------------------------------------------------------------------

struct TJpegDestMgr {
    // Pub must stay the first member: the callbacks cast cinfo->dest back to the whole struct.
    jpeg_destination_mgr Pub;
    vcl::TStream* Stream = nullptr;
    // May be null; when it is set, a failed or short write raises it, and no other failure signal
    // reaches the library.
    std::atomic<bool>* Aborting = nullptr;
    std::unique_ptr<JOCTET[]> Buffer;
    // The bytes handed to the library at a time: 4 KB first, twice as many at each block written, up to the
    // buffer's 64 KB, so that a small datastream touches only a few pages of the buffer.
    size_t Window = 0;
};

void JpegWriteOut(TJpegDestMgr* dest, size_t count) {
    int32_t put = 0;
    try {
        // A stream exception is treated like a write of nothing, and it does not escape into the
        // library.
        put = dest->Stream->Write(dest->Buffer.get(), int32_t(count));
    } catch (...) {
        put = -1;
    }
    // Any count other than the full block, short or failed, stops the work through the abort flag.
    if (put != int32_t(count) && dest->Aborting)
        dest->Aborting->store(true);
}

void JpegInitDestination(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<TJpegDestMgr*>(cinfo->dest);
    // Allocated once per encoder at its full 64 KB; only the window handed out grows.
    if (!dest->Buffer)
        dest->Buffer.reset(new JOCTET[JpegBufferSize]);
    dest->Window = IKStreamBlockSize(0);
    dest->Pub.next_output_byte = dest->Buffer.get();
    dest->Pub.free_in_buffer = dest->Window;
}

boolean JpegEmptyOutputBuffer(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<TJpegDestMgr*>(cinfo->dest);
    // The library calls this only when the window is full, so the whole window is written.
    JpegWriteOut(dest, dest->Window);
    // Windows run 4, 8, 16, 32 and then 64 KB for every later block, never more than the allocated
    // buffer.
    dest->Window = std::min<size_t>(dest->Window * 2, JpegBufferSize);
    dest->Pub.next_output_byte = dest->Buffer.get();
    dest->Pub.free_in_buffer = dest->Window;
    return JpegTrue;
}

void JpegTermDestination(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<TJpegDestMgr*>(cinfo->dest);
    // The window minus what is still free is the tail the last empty_output_buffer did not write.
    const size_t used = dest->Window - dest->Pub.free_in_buffer;
    if (used > 0)
        JpegWriteOut(dest, used);
}

// ---- Library calls that may fail ------------------------------------------------------------------------

struct TJpegCompressSetup {
    // Gathers every setting so that the library calls which apply them can run inside one guarded
    // call.
    int32_t Width, Height, Components;
    J_COLOR_SPACE InSpace, FileSpace;
    uint16_t DpiX, DpiY;
    J_DCT_METHOD Dct;
    bool SetDct, Optimize, Progressive;
    int32_t Smoothing, Quality;
};

// jpeg_set_defaults needs in_color_space and input_components already set, and it resets
// everything else. Every setting after it must therefore follow it.
void JpegApplyCompressSetup(jpeg_compress_struct* cinfo, const TJpegCompressSetup& s) {
    cinfo->image_width = JDIMENSION(s.Width);
    cinfo->image_height = JDIMENSION(s.Height);
    cinfo->input_components = s.Components;
    cinfo->in_color_space = s.InSpace;
    jpeg_set_defaults(cinfo);
    jpeg_set_colorspace(cinfo, s.FileSpace);
    // Unit 1 means the X and Y densities are dots per inch.
    cinfo->density_unit = 1;
    cinfo->X_density = s.DpiX;
    cinfo->Y_density = s.DpiY;
    if (s.SetDct)
        cinfo->dct_method = s.Dct;
    cinfo->optimize_coding = s.Optimize ? JpegTrue : JpegFalse;
    // Out-of-range settings are pinned to 0 through 100 rather than rejected.
    cinfo->smoothing_factor = std::clamp(s.Smoothing, 0, 100);
    // A true force_baseline keeps the quantisation tables within 8-bit values, whatever the
    // quality.
    jpeg_set_quality(cinfo, std::clamp(s.Quality, 0, 100), JpegTrue);
    if (s.Progressive)
        jpeg_simple_progression(cinfo);
}

// Returns false and leaves dct untouched for any other value, so the library's default method
// stays in force.
bool JpegSetDct(uint8_t method, J_DCT_METHOD& dct) {
    switch (method) {
    case ikjdIntegerSlow:
        dct = JDCT_ISLOW;
        return true;
    case ikjdIntegerFast:
        dct = JDCT_IFAST;
        return true;
    case ikjdFloat:
        dct = JDCT_FLOAT;
        return true;
    default:
        return false;
    }
}

// Owns the decompress object and its source manager for one read.
struct TJpegDecoder {
    // Created records whether jpeg_create_decompress succeeded; only then does the destructor
    // destroy the object.
    jpeg_decompress_struct Info{};
    // Receives library errors, warnings and their formatted text for this read.
    codecs::TJpegErrorBridge Err;
    // Filled in by JpegLimitScans; JpegDecode reads Exceeded and MaxScans from it after the read
    // ends.
    codecs::TJpegScanLimit Scans;
    TJpegSourceMgr Source;
    bool Created = false;
    ~TJpegDecoder() {
        if (Created)
            jpeg_destroy_decompress(&Info);
    }
};

// The compress counterpart of TJpegDecoder, destroyed on every exit from JpegEncode, including an
// exception.
struct TJpegEncoder {
    jpeg_compress_struct Info{};
    codecs::TJpegErrorBridge Err;
    TJpegDestMgr Dest;
    bool Created = false;
    ~TJpegEncoder() {
        if (Created)
            jpeg_destroy_compress(&Info);
    }
};

} // namespace

TIKColorTriple JpegCmykToBgr(const uint8_t* cmyk) {
    // Each of the C, M and Y values is scaled by K/255. For example C = 255 with K = 128 gives 255
    // * 128 / 255 = 128.
    const int32_t k = cmyk[3];
    return TIKColorTriple{uint8_t(cmyk[2] * k / 255), uint8_t(cmyk[1] * k / 255), uint8_t(cmyk[0] * k / 255)};
}

void JpegBgrToCmyk(TIKColorTriple color, uint8_t* cmyk) {
    // K is the largest of R, G and B, and the channels are stretched so that the largest becomes
    // 255. For example R = 100, G = 50, B = 0 gives K = 100, C = 255, M = 127, Y = 0. A black
    // pixel keeps K at 1 to avoid dividing by zero and encodes as 0, 0, 0, 1.
    int32_t k = std::max({color.R, color.G, color.B});
    if (k == 0)
        k = 1;
    cmyk[0] = uint8_t(color.R * 255 / k);
    cmyk[1] = uint8_t(color.G * 255 / k);
    cmyk[2] = uint8_t(color.B * 255 / k);
    cmyk[3] = uint8_t(k);
}

// The bytes a read holds at once, known once the output size is: the 24-bit bitmap, a row for the colour
// conversion and, for a progressive (or buffered) datastream, the library's coefficients of the whole image,
// 64 of 16 bits a block of each component, whatever the scale of the output.
int64_t JpegReadCost(const jpeg_decompress_struct* cinfo) {
    // The bitmap's rows, then one row of 4 bytes per pixel for the CMYK conversion buffer.
    int64_t cost = vcl::ImageReadBytes(IKRowLength(cinfo->output_width, 24), cinfo->output_height);
    cost = vcl::ImageReadBytes(1, cost + int64_t(cinfo->output_width) * 4);
    if (cinfo->progressive_mode || cinfo->buffered_image)
        for (int ci = 0; ci < cinfo->num_components; ++ci) {
            const jpeg_component_info& c = cinfo->comp_info[ci];
            // Rounds the blocks up to a whole multiple of the sampling factor, as the library
            // allocates. For example 125 blocks at factor 2 gives (125 + 1) / 2 * 2 = 126.
            const int64_t across = (int64_t(c.width_in_blocks) + c.h_samp_factor - 1) / c.h_samp_factor * c.h_samp_factor;
            const int64_t down = (int64_t(c.height_in_blocks) + c.v_samp_factor - 1) / c.v_samp_factor * c.v_samp_factor;
            // Each block holds DCTSIZE2 (64) coefficients of sizeof(JCOEF) bytes.
            cost = vcl::ImageReadBytes(1, cost + vcl::ImageReadBytes(across, down, DCTSIZE2 * int64_t(sizeof(JCOEF))));
        }
    return cost;
}

int64_t LocateJpegSignature(vcl::TStream* stream) {
    const int64_t start = stream->GetPosition();
    uint8_t window[JpegSignatureRange + 2] = {};
    // A stream shorter than the window yields fewer bytes; only those are searched.
    const int32_t got = stream->Read(window, int32_t(sizeof(window)));
    // The probe leaves the stream where it was found; the caller seeks to the result itself.
    stream->SetPosition(start);
    // Looks for FF D8 FF, the start-of-image marker followed by the next marker's first byte. The
    // result is an absolute stream position.
    for (int32_t i = 0; i + 2 < got; ++i)
        if (window[i] == 0xFF && window[i + 1] == 0xD8 && window[i + 2] == 0xFF)
            return start + i;
    return -1;
}

namespace {

// The reading of DecodeJpegToBitmap; with a sink, each row goes to it as it is made (bitmap is null), through
// a bitmap of one row, or straight where the sink keeps it when it takes the library's R, G, B rows, instead
// of into a bitmap of the whole picture.
void JpegDecode(vcl::TStream* stream, vcl::TStream* tablesStream, TIKBitmap* bitmap, TIOParamsVals& params,
                TIKProgressContext& progress, TIKReadMode mode, TIKJpegOutput output, TIKJpegRowSink* sink) {
    // Clears the warning report first, so that a read which fails early does not leave an earlier
    // read's values in params.
    params.JpegWarningCount = 0;
    params.JpegWarningCode = 0;
    const int64_t at = LocateJpegSignature(stream);
    if (at < 0) {
        progress.SetAborting("no JPEG datastream (start of image marker) is found");
        return;
    }
    stream->SetPosition(at);

    auto dec = std::make_unique<TJpegDecoder>();
    jpeg_decompress_struct* cinfo = &dec->Info;
    // Library errors land in dec->Err instead of ending the process; messages are formatted
    // through JpegMessageText.
    cinfo->err = codecs::InitJpegErrorBridge(dec->Err, progress.Aborting, JpegMessageText);
    std::string tablesError;
    bool storedRgb = false;
    bool cmyk = false;
    bool rgbRows = false;
    // Used when a sink wants B, G, R rows, which are decoded into this one-row bitmap and then
    // handed over.
    std::optional<TIKBitmap> rowBitmap; // a sink's row, made only when the sink needs one
    // Non-empty only when the library's rows must be converted before they reach the target row.
    std::vector<uint8_t> conversion;
    // Kept so that the over-budget case also ends in an exception after the library object is
    // gone.
    bool tooLarge = false;

    // The steps run in order until one fails; the markers and warnings are collected afterwards in every
    // case.
    [&] {
        // A return from this lambda skips the rest of the steps, but the marker and warning code
        // after it still runs.
        if (!codecs::JpegTry(dec->Err, [&] { jpeg_create_decompress(cinfo); }))
            return;
        dec->Created = true;
        if (progress.IsAborting())
            return;
        // A separate tables-only datastream is read first with require_image false. The tables it
        // defines stay in cinfo for the image read from the same object.
        if (tablesStream && tablesStream != stream) {
            SetJpegStreamSource(cinfo, dec->Source, tablesStream, progress.Aborting);
            if (!codecs::JpegTry(dec->Err, [&] { jpeg_read_header(cinfo, JpegFalse); })) {
                // The message is saved because the library's later state would not keep it. The
                // tables error is thrown only after the object is destroyed.
                tablesError = dec->Err.Message;
                return;
            }
        }
        SetJpegStreamSource(cinfo, dec->Source, stream, progress.Aborting);
        if (progress.IsAborting())
            return;
        const bool headerRead = codecs::JpegTry(dec->Err, [&] {
            // Marker saving must be requested before jpeg_read_header. COM and all sixteen APPn
            // markers are kept whole, up to 0xFFFF bytes each.
            jpeg_save_markers(cinfo, JPEG_COM, 0xFFFF);
            for (int m = 0; m < 16; ++m)
                jpeg_save_markers(cinfo, JPEG_APP0 + m, 0xFFFF);
            jpeg_read_header(cinfo, JpegTrue);
        });
        if (!headerRead || progress.IsAborting()) {
            progress.SetAborting(dec->Err.Message[0] ? dec->Err.Message : "the JPEG header cannot be read");
            return;
        }
        // Called after the header, so that the scan limit is in place before any scan is decoded.
        codecs::JpegLimitScans(cinfo, dec->Scans);
        params.BitsPerSample = 8;
        switch (cinfo->jpeg_color_space) {
        case JCS_GRAYSCALE:
            params.JpegColorSpace = ikjcGray;
            // Gray is expanded by the library into 3-byte B, G, R rows, so it fills the bitmap
            // directly.
            cinfo->out_color_space = JCS_EXT_BGR;
            params.SamplesPerPixel = 1;
            break;
        case JCS_RGB:
            params.JpegColorSpace = ikjcRgb;
            cinfo->out_color_space = JCS_RGB;
            params.SamplesPerPixel = 3;
            // Stored RGB comes out as R, G, B and is turned into B, G, R through the conversion
            // buffer.
            storedRgb = true;
            break;
        case JCS_YCbCr:
            params.JpegColorSpace = ikjcYCbCr;
            cinfo->out_color_space = JCS_EXT_BGR;
            params.SamplesPerPixel = 3;
            break;
        case JCS_CMYK:
            params.JpegColorSpace = ikjcCmyk;
            // CMYK and YCCK both come out as 4-byte CMYK, converted to 3 bytes per pixel by
            // JpegCmykToBgr below.
            cinfo->out_color_space = JCS_CMYK;
            params.SamplesPerPixel = 4;
            cmyk = true;
            break;
        case JCS_YCCK:
            params.JpegColorSpace = ikjcYcck;
            cinfo->out_color_space = JCS_CMYK;
            params.SamplesPerPixel = 4;
            cmyk = true;
            break;
        default:
            // Any other colour space keeps the library's own output choice, and SamplesPerPixel is
            // left as it was.
            break;
        }
        // Stored components are handed out raw only for YCbCr data, the one layout that fits the 3-byte rows.
        if (output == ikjoRawComponents && cinfo->jpeg_color_space == JCS_YCbCr) {
            cinfo->out_color_space = JCS_YCbCr;
            // Raw YCbCr rows go straight into the 3-byte target, so neither conversion may run.
            storedRgb = false;
            cmyk = false;
        }
        // A sink of R, G, B rows has the library make them so, where it keeps them.
        rgbRows = sink && sink->TakesRgb() && output == ikjoConverted &&
                  (cinfo->jpeg_color_space == JCS_GRAYSCALE || cinfo->jpeg_color_space == JCS_YCbCr ||
                   storedRgb || cmyk);
        // CMYK data still has to be decoded as CMYK for the conversion, which then writes R, G, B
        // order itself.
        if (rgbRows && !cmyk)
            cinfo->out_color_space = JCS_RGB;
        J_DCT_METHOD dct;
        if (JpegSetDct(params.JpegDctMethod, dct))
            cinfo->dct_method = dct;
        // Unit 0 (no unit, an aspect ratio only) is reported as if it were dots per inch. Unit 2
        // is dots per centimetre, so 72 becomes int(182.88) = 182. Other units leave the DPI
        // fields as they were.
        if (cinfo->density_unit == 0 || cinfo->density_unit == 1) {
            params.DpiX = cinfo->X_density;
            params.DpiY = cinfo->Y_density;
        } else if (cinfo->density_unit == 2) {
            params.DpiX = int32_t(cinfo->X_density * 2.54);
            params.DpiY = int32_t(cinfo->Y_density * 2.54);
        }
        params.FreeColorMap();
        params.JpegProgressive = cinfo->progressive_mode ? 1 : 0;
        params.JpegOriginalWidth = int32_t(cinfo->image_width);
        params.JpegOriginalHeight = int32_t(cinfo->image_height);

        int32_t d = 0;
        switch (params.JpegScale) {
        case ikjsFull:
            d = 1;
            break;
        case ikjsHalf:
            d = 2;
            break;
        case ikjsQuarter:
            d = 4;
            break;
        case ikjsEighth:
            d = 8;
            break;
        // Picks the largest reduction whose output still covers the requested size. For example
        // 4000 x 3000 asked for 800 x 600: at 8 the width is 500, too small; at 4 it is 1000 x
        // 750, so d = 4.
        case ikjsAuto:
            d = 1;
            if (params.Width > 0 && params.Height > 0)
                for (int32_t c : {8, 4, 2}) {
                    if (int64_t(cinfo->image_width) / c >= params.Width &&
                        int64_t(cinfo->image_height) / c >= params.Height) {
                        d = c;
                        break;
                    }
                }
            break;
        default:
            // An unknown setting keeps the denominator the header read left in cinfo.
            d = int32_t(cinfo->scale_denom);
            break;
        }
        cinfo->scale_num = 1;
        cinfo->scale_denom = unsigned(d);
        params.JpegScaleUsed = d;

        // A hostile header may announce an image far larger than its data; refuse it before the library
        // allocates for it.
        if (int64_t(cinfo->image_width) * cinfo->image_height > IOMaxImagePixels) {
            progress.SetAborting("the image of " + std::to_string(cinfo->image_width) + " x " +
                                 std::to_string(cinfo->image_height) + " has more than " +
                                 std::to_string(IOMaxImagePixels) + " pixels");
            return;
        }
        if (mode == ikrmParamsOnly) {
            // The output size without starting the decompressor (which would read a progressive image
            // whole).
            if (!codecs::JpegTry(dec->Err, [&] { jpeg_calc_output_dimensions(cinfo); }))
                return;
            // These are the scaled output dimensions, not the stored ones, which are in
            // JpegOriginalWidth and JpegOriginalHeight.
            params.Width = int32_t(cinfo->output_width);
            params.Height = int32_t(cinfo->output_height);
            return;
        }
        // A header announcing far more pixels than the data could code (a hostile file of a few bytes) is
        // refused before the image is allocated.
        const int64_t available = stream->GetSize() - stream->GetPosition();
        if (!codecs::JpegDataCanFill(cinfo->image_width, cinfo->image_height, available)) {
            progress.SetAborting("the image of " + std::to_string(cinfo->image_width) + " x " +
                                 std::to_string(cinfo->image_height) + " is larger than its data can code");
            return;
        }
        // What the read will hold is charged to the picture budget before the library allocates any of it.
        if (!codecs::JpegTry(dec->Err, [&] { jpeg_calc_output_dimensions(cinfo); }))
            return;
        if (!vcl::ImageReadFits(JpegReadCost(cinfo))) {
            tooLarge = true;
            progress.SetAborting(IOImageTooLargeMessage);
            return;
        }
        // For a progressive datastream this reads and buffers the whole image's coefficients
        // before the first row comes out.
        if (!codecs::JpegTry(dec->Err, [&] { jpeg_start_decompress(cinfo); }))
            return;
        params.Width = int32_t(cinfo->output_width);
        params.Height = int32_t(cinfo->output_height);
        const int32_t width = params.Width, height = params.Height;
        // Every row is written or cleared here: the bitmap need not start zeroed.
        if (sink && !rgbRows)
            bitmap = &rowBitmap.emplace();
        if (bitmap)
            bitmap->AllocateUncleared(width, sink ? 1 : height, ikbf24Bit);
        // Only the whole-picture bitmap needs clearing; a sink receives exactly the rows decoded.
        std::optional<TIKRowClearer> clearer;
        if (sink)
            sink->Start(width, height);
        else
            clearer.emplace(bitmap);
        progress.RowsDone = 0;
        // PerRowStep spreads 100 percent of progress over the rows; an empty image adds none.
        progress.PerRowStep = height > 0 ? 100.0 / height : 0;
        if (cmyk)
            conversion.resize(size_t(width) * 4);
        else if (storedRgb && !rgbRows)
            conversion.resize(size_t(width) * 3);
        while (cinfo->output_scanline < cinfo->output_height) {
            const int32_t y = int32_t(cinfo->output_scanline);
            // The decoder (or the conversion below) writes the row's every pixel: only its padding is cleared.
            if (clearer)
                clearer->ReachWritten(y, int64_t(width) * 3);
            uint8_t* row = rgbRows ? sink->RgbRow(y) : bitmap->ScanLine(sink ? 0 : y);
            // With no conversion buffer the library writes straight into the target row.
            JSAMPROW target = conversion.empty() ? row : conversion.data();
            JDIMENSION read = 0;
            const bool decoded =
                codecs::JpegTry(dec->Err, [&] { read = jpeg_read_scanlines(cinfo, &target, 1); }) && read > 0;
            if (!decoded) {
                // A row the decoder did not deliver ends zeroed, as the rows after it.
                if (!sink)
                    bitmap->ClearRows(y, y + 1);
                break;
            }
            if (cmyk) {
                // Places the blue value first in B, G, R rows and last in R, G, B rows.
                const int32_t blue = rgbRows ? 2 : 0, red = 2 - blue;
                for (int32_t x = 0; x < width; ++x) {
                    const TIKColorTriple c = JpegCmykToBgr(&conversion[size_t(x) * 4]);
                    row[x * 3 + blue] = c.B;
                    row[x * 3 + 1] = c.G;
                    row[x * 3 + red] = c.R;
                }
            } else if (storedRgb && !rgbRows) {
                // Reverses each pixel's stored R, G, B into the bitmap's B, G, R order.
                for (int32_t x = 0; x < width; ++x) {
                    row[x * 3] = conversion[size_t(x) * 3 + 2];
                    row[x * 3 + 1] = conversion[size_t(x) * 3 + 1];
                    row[x * 3 + 2] = conversion[size_t(x) * 3];
                }
            }
            if (rgbRows)
                sink->RgbRowDone(y);
            else if (sink)
                sink->Row(y, *bitmap);
            // Adds the rows read, which is always 1 here because only one row is asked for.
            progress.AdvanceRows(int32_t(read));
            if (progress.IsAborting())
                break;
        }
        // A loop that stopped before the last row marks the read as failed, keeping any library
        // message that names why.
        if (cinfo->output_scanline < cinfo->output_height)
            progress.SetAborting(dec->Err.Message[0] ? dec->Err.Message : "the image data cannot be decoded");
    }();
    // A library error names what is wrong.
    if (progress.IsAborting() && dec->Err.Message[0])
        progress.SetAborting(dec->Err.Message);

    // Markers are collected after failed reads too, since saving began with the header.
    if (dec->Created) {
        params.JpegMarkers.Clear();
        bool first = true;
        for (jpeg_saved_marker_ptr m = cinfo->marker_list; m; m = m->next) {
            // The headers the library writes itself: the JFIF APP0 in front, and Adobe's APP14 (its colour
            // transform follows the colour space a writer chooses, so an old one must not be copied).
            const bool jfifHeader = first && m->marker == JPEG_APP0;
            const bool adobeHeader =
                m->marker == JPEG_APP0 + 14 && m->data_length >= 5 && std::memcmp(m->data, "Adobe", 5) == 0;
            first = false;
            if (jfifHeader || adobeHeader)
                continue;
            // A marker longer than the list allows is cut to its maximum length, not dropped.
            const auto length = int32_t(std::min<unsigned>(m->data_length, TIKMarkerList::IKMaxMarkerLength));
            params.JpegMarkers.AddMarker(uint8_t(m->marker), m->data, length);
        }
        // Finishing is attempted only for a full image read that is not aborting and had no tables
        // error.
        if (!progress.IsAborting() && mode == ikrmImage && tablesError.empty()) {
            // Errors at the end of the data no longer matter: the image is complete.
            dec->Err.Aborting = nullptr;
            codecs::JpegTry(dec->Err, [&] { jpeg_finish_decompress(cinfo); });
        }
        if (dec->Err.WarningCount != 0) {
            const int32_t classic = JpegClassicCode(dec->Err.LastWarningCode);
            params.JpegWarningCount = dec->Err.WarningCount;
            // Reports the 6b number where there is one and the installed library's own code
            // otherwise.
            params.JpegWarningCode = classic >= 0 ? classic : dec->Err.LastWarningCode;
            // The picture was read, but the data is damaged (a datastream cut short reads with gray below
            // the cut, as other decoders show it).
            if (!progress.IsAborting())
                progress.Warn(std::string(dec->Err.FirstWarning) +
                              (dec->Err.WarningCount > 1
                                   ? " (" + std::to_string(dec->Err.WarningCount) + " warnings in all)"
                                   : std::string()));
        }
    }
    // Copied out because the decoder, and these values with it, is destroyed on the next line.
    const bool tooManyScans = dec->Scans.Exceeded;
    const int maxScans = dec->Scans.MaxScans;
    // The library object is destroyed before any exception is thrown below.
    dec.reset();
    // The tables error goes first, then the budget, then the scan limit.
    if (!tablesError.empty())
        throw EIKJpegException(tablesError);
    if (tooLarge)
        throw EIKJpegException(IOImageTooLargeMessage);
    if (tooManyScans)
        throw EIKJpegException("The image has more than " + std::to_string(maxScans) + " scans");
}

} // namespace

void DecodeJpegToBitmap(vcl::TStream* stream, vcl::TStream* tablesStream, TIKBitmap* bitmap,
                        TIOParamsVals& params, TIKProgressContext& progress, TIKReadMode mode,
                        TIKJpegOutput output) {
    // Decodes into the caller's bitmap, with no sink.
    JpegDecode(stream, tablesStream, bitmap, params, progress, mode, output, nullptr);
}

void DecodeJpegRows(vcl::TStream* stream, TIOParamsVals& params, TIKProgressContext& progress,
                    TIKJpegRowSink& sink) {
    // Always a full, converted image read, with no tables stream.
    JpegDecode(stream, nullptr, nullptr, params, progress, ikrmImage, ikjoConverted, &sink);
}

namespace {

// The writing of EncodeBitmapToJpeg from width x height 24-bit rows (B, G, R, or R, G, B with rgbRows), row y
// at rowAt(y); a null row ends the writing there, without the datastream's end.
template <typename RowAt>
void JpegEncode(vcl::TStream* stream, int32_t sourceWidth, int32_t sourceHeight, TIOParamsVals& params,
                TIKProgressContext& progress, RowAt rowAt, bool rgbRows) {
    auto enc = std::make_unique<TJpegEncoder>();
    jpeg_compress_struct* cinfo = &enc->Info;
    // Library errors are routed into enc->Err, formatted as for reading.
    cinfo->err = codecs::InitJpegErrorBridge(enc->Err, progress.Aborting, JpegMessageText);
    if (!codecs::JpegTry(enc->Err, [&] { jpeg_create_compress(cinfo); }))
        throw EIKJpegException(enc->Err.Message);
    enc->Created = true;
    enc->Dest.Stream = stream;
    enc->Dest.Aborting = progress.Aborting;
    // The library calls init_destination from jpeg_start_compress, so the buffer and window are
    // set up there.
    enc->Dest.Pub.init_destination = JpegInitDestination;
    enc->Dest.Pub.empty_output_buffer = JpegEmptyOutputBuffer;
    enc->Dest.Pub.term_destination = JpegTermDestination;
    cinfo->dest = &enc->Dest.Pub;
    // Returns before anything is written to the stream.
    if (progress.IsAborting())
        return;

    TJpegCompressSetup s{};
    s.Width = sourceWidth;
    s.Height = sourceHeight;
    s.Components = 3;
    // The library takes the caller's 3-byte rows in their given order. The switch below overrides
    // this for CMYK and for RGB files.
    s.InSpace = rgbRows ? JCS_RGB : JCS_EXT_BGR;
    bool rgbFile = false, cmyk = false;
    switch (params.JpegColorSpace) {
    case ikjcGray:
        // The library converts the colour rows to gray itself.
        s.FileSpace = JCS_GRAYSCALE;
        break;
    case ikjcYCbCr:
        s.FileSpace = JCS_YCbCr;
        break;
    case ikjcCmyk:
    case ikjcYcck:
        // The rows are converted to 4-byte CMYK below, so the library receives CMYK input.
        s.InSpace = JCS_CMYK;
        s.Components = 4;
        s.FileSpace = params.JpegColorSpace == ikjcCmyk ? JCS_CMYK : JCS_YCCK;
        cmyk = true;
        break;
    default:
        // For an RGB file the library is always given R, G, B rows; B, G, R rows are swapped below
        // (swapRows).
        s.InSpace = JCS_RGB;
        s.FileSpace = JCS_RGB;
        rgbFile = true;
        break;
    }
    // A DPI of 0 falls back to the defaults, and the cast keeps the low 16 bits of any value.
    s.DpiX = uint16_t(params.DpiX != 0 ? params.DpiX : IKDefaultDpiX);
    s.DpiY = uint16_t(params.DpiY != 0 ? params.DpiY : IKDefaultDpiY);
    s.SetDct = JpegSetDct(params.JpegDctMethod, s.Dct);
    s.Optimize = params.JpegOptimalHuffman != 0;
    s.Progressive = params.JpegProgressive != 0;
    s.Smoothing = params.JpegSmoothing;
    s.Quality = params.JpegQuality;
    if (!codecs::JpegTry(enc->Err, [&] {
            JpegApplyCompressSetup(cinfo, s);
            // Writing all tables; the library writes its own JFIF or Adobe header here. This is
            // why a read skips those markers and does not copy them.
            jpeg_start_compress(cinfo, JpegTrue);
        }))
        throw EIKJpegException(enc->Err.Message);
    // Saved markers have to go after jpeg_start_compress and before the first row, the only place
    // where the library accepts them.
    for (int32_t i = 0; i < params.JpegMarkers.Count(); ++i)
        if (!codecs::JpegTry(enc->Err, [&] {
                jpeg_write_marker(cinfo, params.JpegMarkers.MarkerType(i), params.JpegMarkers.MarkerData(i),
                                  unsigned(params.JpegMarkers.MarkerLength(i)));
            }))
            throw EIKJpegException(enc->Err.Message);

    const int32_t width = s.Width, height = s.Height;
    progress.RowsDone = 0;
    progress.PerRowStep = height > 0 ? 100.0 / height : 0;
    const bool swapRows = rgbFile && !rgbRows;
    // Sized 4 bytes per pixel for CMYK and 3 for swapped rows; it stays empty when the rows pass
    // unchanged.
    std::vector<uint8_t> conversion(cmyk ? size_t(width) * 4 : swapRows ? size_t(width) * 3 : 0);
    // Locates blue and red in the caller's rows, as in reading.
    const int32_t blue = rgbRows ? 2 : 0, red = 2 - blue;
    while (cinfo->next_scanline < cinfo->image_height) {
        uint8_t* row = rowAt(int32_t(cinfo->next_scanline));
        // Stops without jpeg_finish_compress, so no end-of-image marker is written. Bytes still in
        // the output buffer are not written either, since only finishing calls term_destination.
        if (!row)
            return;
        uint8_t* pass = row;
        if (cmyk) {
            for (int32_t x = 0; x < width; ++x)
                JpegBgrToCmyk({row[x * 3 + blue], row[x * 3 + 1], row[x * 3 + red]},
                              &conversion[size_t(x) * 4]);
            pass = conversion.data();
        } else if (swapRows) {
            for (int32_t x = 0; x < width; ++x) {
                conversion[size_t(x) * 3] = row[x * 3 + 2];
                conversion[size_t(x) * 3 + 1] = row[x * 3 + 1];
                conversion[size_t(x) * 3 + 2] = row[x * 3];
            }
            pass = conversion.data();
        }
        // One row per call, from the caller's row or from the conversion buffer.
        if (!codecs::JpegTry(enc->Err, [&] { jpeg_write_scanlines(cinfo, &pass, 1); }))
            throw EIKJpegException(enc->Err.Message);
        progress.AdvanceRows();
        if (progress.IsAborting())
            break;
    }
    // Finishing writes the end of the datastream and, through JpegTermDestination, the last
    // partial block. An aborted write skips it.
    if (!progress.IsAborting() && !codecs::JpegTry(enc->Err, [&] { jpeg_finish_compress(cinfo); }))
        throw EIKJpegException(enc->Err.Message);
}

} // namespace

void EncodeBitmapToJpeg(vcl::TStream* stream, TIKBitmap* bitmap, TIOParamsVals& params,
                        TIKProgressContext& progress) {
    std::unique_ptr<TIKBitmap> converted;
    TIKBitmap* source = bitmap;
    // Other pixel formats are encoded from a 24-bit copy; converted owns that copy until the
    // encoding returns.
    if (bitmap->PixelFormat() != ikbf24Bit) {
        converted = IOCopyTo24Bit(bitmap);
        source = converted.get();
    }
    JpegEncode(
        stream, source->Width(), source->Height(), params, progress,
        [source](int32_t y) { return source->ScanLine(y); }, false);
}

void EncodeJpegRows(vcl::TStream* stream, int32_t width, int32_t height, TIOParamsVals& params,
                    TIKProgressContext& progress, const std::function<uint8_t*(int32_t y)>& rowAt,
                    bool rgbRows) {
    // The caller's rowAt may return null to end the writing early.
    JpegEncode(stream, width, height, params, progress, rowAt, rgbRows);
}

} // namespace imaging
