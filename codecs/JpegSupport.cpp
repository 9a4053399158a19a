/*
 * Lets libjpeg callers get fatal errors back as a message instead of a process exit, keep warnings
 * quiet, cap the number of scans a decoder may start, and reject headers whose pixel count the
 * data could not code. InitJpegErrorBridge must fill the bridge before the library uses
 * cinfo->err. JpegLimitScans then installs a limit as cinfo->progress, and its callback raises a
 * fatal error through err->error_exit. Both callbacks find their record by casting the library's
 * pointer, so each Pub must stay the first field.
 */
#include "codecs/JpegSupport.h"

#include <algorithm>
#include <cstdio>

#include <jerror.h>

namespace codecs {

namespace {

// Declared ahead so JpegExceededScanLimit can compare the installed monitor against it.
void JpegScanLimitProgress(j_common_ptr cinfo);

// The scan limit of cinfo when it is installed and has just been passed, else nullptr.
const TJpegScanLimit* JpegExceededScanLimit(j_common_ptr cinfo) {
    // Comparing the callback shows that the progress record is a TJpegScanLimit before the cast; a
    // compressor or any other monitor yields nullptr.
    if (!cinfo->is_decompressor || !cinfo->progress ||
        cinfo->progress->progress_monitor != JpegScanLimitProgress)
        return nullptr;
    const auto* limit = reinterpret_cast<const TJpegScanLimit*>(cinfo->progress);
    return limit->Exceeded ? limit : nullptr;
}

void JpegBridgeErrorExit(j_common_ptr cinfo) {
    auto* bridge = reinterpret_cast<TJpegErrorBridge*>(cinfo->err);
    if (bridge->Aborting)
        bridge->Aborting->store(true);
    if (const TJpegScanLimit* limit = JpegExceededScanLimit(cinfo))
        std::snprintf(bridge->Message, sizeof(bridge->Message), "the image has more than %d scans",
                      limit->MaxScans);
    else if (bridge->Describe)
        bridge->Describe(cinfo, cinfo->err->msg_code, bridge->Message, sizeof(bridge->Message));
    else
        cinfo->err->format_message(cinfo, bridge->Message);
    // Lands in the setjmp of JpegTry, so error_exit never returns to the library.
    std::longjmp(bridge->Jump, 1);
}

// Level -1 is a warning; higher levels are trace messages, which nobody reads.
void JpegBridgeEmitMessage(j_common_ptr cinfo, int level) {
    auto* bridge = reinterpret_cast<TJpegErrorBridge*>(cinfo->err);
    // Only the first warning's text is kept; later ones only raise the count and replace the last
    // code.
    if (level == -1) {
        if (bridge->WarningCount == 0)
            cinfo->err->format_message(cinfo, bridge->FirstWarning);
        ++bridge->WarningCount;
        bridge->LastWarningCode = cinfo->err->msg_code;
    }
}

void JpegBridgeOutputMessage(j_common_ptr) {}

// Runs when a decompressor or compressor starts on another datastream.
void JpegBridgeReset(j_common_ptr cinfo) {
    auto* bridge = reinterpret_cast<TJpegErrorBridge*>(cinfo->err);
    bridge->WarningCount = 0;
    bridge->LastWarningCode = 0;
    bridge->FirstWarning[0] = 0;
    cinfo->err->num_warnings = 0;
    cinfo->err->msg_code = 0;
}

void JpegScanLimitProgress(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor)
        return;
    auto* limit = reinterpret_cast<TJpegScanLimit*>(cinfo->progress);
    // Example: with MaxScans 500, scans up to 500 pass and the error fires when input_scan_number
    // reaches 501.
    if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number <= limit->MaxScans)
        return;
    limit->Exceeded = true;
    // A real code is set so that error_exit has one, though JpegBridgeErrorExit writes the
    // scan-limit text instead.
    cinfo->err->msg_code = JERR_BAD_SCAN_SCRIPT;
    cinfo->err->error_exit(cinfo);
}

} // namespace

void JpegLimitScans(j_decompress_ptr cinfo, TJpegScanLimit& limit, int maxScans) {
    limit.Pub.progress_monitor = JpegScanLimitProgress;
    limit.MaxScans = maxScans;
    limit.Exceeded = false;
    cinfo->progress = &limit.Pub;
}

jpeg_error_mgr* InitJpegErrorBridge(TJpegErrorBridge& bridge, std::atomic<bool>* aborting,
                                    TJpegDescribeProc describe) {
    jpeg_std_error(&bridge.Pub);
    bridge.Pub.error_exit = JpegBridgeErrorExit;
    bridge.Pub.emit_message = JpegBridgeEmitMessage;
    bridge.Pub.output_message = JpegBridgeOutputMessage;
    bridge.Pub.reset_error_mgr = JpegBridgeReset;
    bridge.Pub.trace_level = 0;
    bridge.Message[0] = 0;
    bridge.WarningCount = 0;
    bridge.LastWarningCode = 0;
    bridge.Aborting = aborting;
    bridge.Describe = describe;
    return &bridge.Pub;
}

bool JpegDataCanFill(int64_t width, int64_t height, int64_t dataBytes) {
    constexpr int64_t smallPicture = int64_t(1) << 24;
    constexpr int64_t pixelsPerByte = 4096;
    if (width <= 0 || height <= 0)
        return true;
    // Tests before multiplying, so width * height cannot overflow.
    if (width > INT64_MAX / height)
        return false;
    const int64_t pixels = width * height;
    if (pixels <= smallPicture)
        return true;
    // Adds 1024 bytes of slack and clamps at zero. A bytes value whose product with 4096 could
    // overflow passes outright. Example: 2^26 pixels need 16384 bytes, so dataBytes 15360 just
    // passes.
    const int64_t bytes = std::max<int64_t>(dataBytes + 1024, 0);
    return bytes >= INT64_MAX / pixelsPerByte || pixels <= bytes * pixelsPerByte;
}

} // namespace codecs
