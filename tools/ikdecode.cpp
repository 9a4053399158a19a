// ikdecode IN OUT [options]: reads IN through the imaging library's format registry (the format found from
// the content, else from the extension) and writes OUT: an RGBA PAM (P7, TUPLTYPE RGB_ALPHA; alpha 255 where
// the image has none) when OUT ends in ".pam", else the format of OUT's extension. Used by the checks against
// other programs' decoders and encoders.
// Options: --index N (icon, cursor or GIF image to read), --bits N and --samples N (the depth to write),
// --raw (no run-length coding), --gray (gray Targa and JPEG 2000 files), --rate R (JPEG 2000 rate).
// Exits with 1 and a message (with the reason the reader gives) when a file cannot be read or written, with 2
// for a bad command line, and with 3 for a file that was read but is damaged: OUT is written from what could
// be read and a warning says what is wrong. OUT is replaced whole or not at all, without waiting for the disk
// (IkdecodeSave): it can be made again from IN, and the two flushes of a durable save were a good part of
// the processor time of a small picture's command.
#include "imaging/core/IKBitmap.h"
#include "imaging/io/IOFormatRegistry.h"
#include "imaging/io/IOParams.h"
#include "imaging/io/JpegFilter.h"
#include "imaging/io/PnmFilter.h"
#include "platform/vcl/Exceptions.h"
#include "platform/vcl/Streams.h"
#include "tools/ToolBatch.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

void IkdecodeSave(const std::string& path, const std::function<void(vcl::TStream& stream)>& write) {
    vcl::SaveFileSafely(path, write, vcl::ssReplaceOnly);
}

std::string IkdecodeExtension(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    return path.substr(dot + 1);
}

// Written a row at a time: a copy of the whole picture in RGBA would cost a third more than the picture.
void IkdecodeWritePam(const std::string& path, imaging::TIKBitmap& bitmap) {
    const int32_t w = bitmap.Width();
    const int32_t h = bitmap.Height();
    imaging::TIKBitmap* alpha = bitmap.HasAlphaChannel() ? bitmap.GetAlphaChannel() : nullptr;
    const std::string header = "P7\nWIDTH " + std::to_string(w) + "\nHEIGHT " + std::to_string(h) +
                               "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    std::vector<uint8_t> row(size_t(w) * 4);
    IkdecodeSave(path, [&](vcl::TStream& stream) {
        stream.WriteBuffer(header.data(), int32_t(header.size()));
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                const imaging::TIKColorTriple c = bitmap.PixelColor(x, y);
                uint8_t* p = row.data() + size_t(x) * 4;
                p[0] = c.R;
                p[1] = c.G;
                p[2] = c.B;
                p[3] = alpha && y < alpha->Height() && x < alpha->Width() ? alpha->PixelColor(x, y).G : 255;
            }
            stream.WriteBuffer(row.data(), int32_t(row.size()));
        }
    });
}

// JPEG to PNM: each row goes to the file as the decoder makes it, so that no image of the whole picture is
// made (its memory, fresh pages the system clears, took longer than the decoding). The file's bytes are
// those of the bitmap's writer, asked for the depth wanted; a colour file's rows are made by the library in
// the file's order, R, G, B, where the writer keeps them.
class IkdecodePnmRows : public imaging::TIKJpegRowSink {
public:
    IkdecodePnmRows(vcl::TStream& out, imaging::TIOParamsVals& params, imaging::TIKProgressContext& progress,
                    int32_t bitsWanted, int32_t samplesWanted)
        : FOut(out), FParams(params), FProgress(progress), FBits(bitsWanted), FSamples(samplesWanted) {}
    bool Started() const { return FWriter.has_value(); }
    void Start(int32_t width, int32_t height) override {
        FParams.BitsPerSample = FBits;
        FParams.SamplesPerPixel = FSamples;
        FWriter.emplace(&FOut, width, imaging::ikbf24Bit, height, FParams, FProgress);
    }
    void Row(int32_t, imaging::TIKBitmap& row) override { FWriter->Row(&row, 0); }
    bool TakesRgb() const override {
        return imaging::TIKPnmRowWriter::WritesRgb(imaging::ikbf24Bit, FBits, FSamples);
    }
    uint8_t* RgbRow(int32_t) override { return FWriter->RgbRow(); }
    void RgbRowDone(int32_t) override { FWriter->RgbRowDone(); }
    void Finish() {
        if (FWriter)
            FWriter->Flush();
    }

private:
    vcl::TStream& FOut;
    imaging::TIOParamsVals& FParams;
    imaging::TIKProgressContext& FProgress;
    int32_t FBits, FSamples;
    std::optional<imaging::TIKPnmRowWriter> FWriter;
};

// Raised inside the output's save when the picture could not be read: the save then leaves no file.
struct IkdecodeUnreadable {};

// Whether the output refused a write (a full disk): a read that stopped for that failed to write, not to
// read.
bool IkdecodeWriteRefused(const vcl::TStream& out) {
    const auto* file = dynamic_cast<const vcl::TFileStream*>(&out);
    return file && file->WriteError() != 0;
}

// A refusal with the reader's reason: status 1.
int IkdecodeCannotRead(const std::string& input, const imaging::TIKProgressContext& progress) {
    const std::string& reason = progress.AbortReason();
    std::fprintf(stderr, "ikdecode: %s: cannot read the image: %s\n", input.c_str(),
                 !reason.empty() ? reason.c_str() : "the reader gave no reason");
    return 1;
}

// A file that was read: status 0, or with the warnings about its damage 3.
int IkdecodeRead(const std::string& input, const imaging::TIKProgressContext& progress) {
    for (const std::string& w : progress.Warnings())
        std::fprintf(stderr, "ikdecode: %s: warning: the file is damaged: %s\n", input.c_str(), w.c_str());
    return progress.Warnings().empty() ? 0 : 3;
}

// Saves output through write, which reads the picture as it writes and raises IkdecodeUnreadable when it
// cannot: then nothing is saved and the tool says so. A write the progress flag marks as failed raises, and
// the save says why in its own words, about the output.
int IkdecodeSaveStreamed(const std::string& input, const std::string& output, const std::atomic<bool>& aborting,
                         const imaging::TIKProgressContext& progress,
                         const std::function<void(vcl::TStream& out)>& write) {
    try {
        IkdecodeSave(output, [&](vcl::TStream& out) {
            write(out);
            if (aborting)
                throw vcl::EWriteError("the image could not be written");
        });
    } catch (const IkdecodeUnreadable&) {
        return IkdecodeCannotRead(input, progress);
    } catch (const vcl::EWriteError& e) {
        std::fprintf(stderr, "ikdecode: %s: %s\n", output.c_str(), e.what());
        return 1;
    }
    return IkdecodeRead(input, progress);
}

} // namespace

// One run of the tool; main runs it once or, with --batch, once per line of a list (tools/ToolBatch.h).
static int Run(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: ikdecode IN OUT [--index N] [--bits N] [--samples N] [--raw] [--gray] "
                             "[--rate R]\n       ikdecode --batch LIST\n"
                             "exit status: 0 done, 1 not read or not written, 2 bad arguments,\n"
                             "             3 read, but damaged (OUT holds what could be read)\n");
        return 2;
    }
    const std::string input = argv[1];
    const std::string output = argv[2];
    // The file an exception is about: the input until it is read (also on the roads that write as they
    // read), then the output.
    std::string named = input;
    try {
        std::atomic<bool> aborting{false};
        imaging::TIKProgressContext progress(aborting);
        imaging::TIOParamsVals params;
        for (int i = 3; i < argc; ++i) {
            const std::string option = argv[i];
            const bool valued =
                option == "--index" || option == "--bits" || option == "--samples" || option == "--rate";
            if (valued && i + 1 >= argc) {
                std::fprintf(stderr, "ikdecode: %s needs a value\n", option.c_str());
                return 2;
            }
            if (option == "--raw") {
                params.TgaCompressed = 0;
                params.PcxCompression = imaging::ikpcNone;
            } else if (option == "--gray") {
                params.TgaGrayLevel = 1;
                params.Jpeg2000ColorSpace = imaging::ikj2Gray;
            } else if (option == "--index") {
                params.IcoImageIndex = params.CurImageIndex = params.GifImageIndex = std::atoi(argv[++i]);
            } else if (option == "--rate") {
                params.Jpeg2000Rate = std::atof(argv[++i]);
            } else if (option == "--bits") {
                params.BitsPerSample = std::atoi(argv[++i]);
            } else if (option == "--samples") {
                params.SamplesPerPixel = std::atoi(argv[++i]);
            } else {
                std::fprintf(stderr, "ikdecode: unknown option %s\n", option.c_str());
                return 2;
            }
        }
        const int32_t bitsWanted = params.BitsPerSample;
        const int32_t samplesWanted = params.SamplesPerPixel;
        int32_t id = imaging::FindFileFormat(input, false);
        const imaging::TIKFormatEntry* entry =
            id != 0 ? imaging::FindFormatEntryById(id)
                    : imaging::FindFormatEntryByExtension(IkdecodeExtension(input));
        if (!entry || !entry->Read) {
            std::fprintf(stderr, "ikdecode: %s: unknown format\n", input.c_str());
            return 1;
        }
        const std::string ext = IkdecodeExtension(output);
        const imaging::TIKFormatEntry* writer =
            ext == "pam" ? nullptr : imaging::FindFormatEntryByExtension(ext);
        if (entry->FormatId == imaging::ikfJpeg && writer && writer->Write == imaging::EncodeBitmapToPnm) {
            vcl::TFileStream stream(input, vcl::fmOpenRead | vcl::fmShareDenyWrite);
            return IkdecodeSaveStreamed(input, output, aborting, progress, [&](vcl::TStream& out) {
                IkdecodePnmRows rows(out, params, progress, bitsWanted, samplesWanted);
                imaging::DecodeJpegRows(&stream, params, progress, rows);
                if (IkdecodeWriteRefused(out))
                    throw vcl::EWriteError("the image could not be written");
                if (aborting || !rows.Started())
                    throw IkdecodeUnreadable();
                rows.Finish();
            });
        }
        // PNM to JPEG: each row read goes to the encoder, likewise, in the file's order (R, G, B).
        if (entry->FormatId == imaging::ikfPnm && writer && writer->FormatId == imaging::ikfJpeg) {
            vcl::TFileStream stream(input, vcl::fmOpenRead | vcl::fmShareDenyWrite);
            imaging::TIKPnmRowReader reader(&stream);
            if (reader.Open(params, progress)) {
                if (aborting || reader.Width() <= 0)
                    return IkdecodeCannotRead(input, progress);
                params.BitsPerSample = bitsWanted;
                params.SamplesPerPixel = samplesWanted;
                std::vector<uint8_t> row(size_t(reader.Width()) * 3);
                return IkdecodeSaveStreamed(input, output, aborting, progress, [&](vcl::TStream& out) {
                    bool unread = false;
                    imaging::WriteJpegEntryRows(
                        &out, reader.Width(), reader.Height(), params, progress,
                        [&](int32_t) -> uint8_t* {
                            unread = !reader.Row(row.data(), progress, true);
                            return unread ? nullptr : row.data();
                        },
                        true);
                    if (unread)
                        throw IkdecodeUnreadable();
                });
            }
        }
        imaging::TIKBitmap bitmap;
        {
            vcl::TFileStream stream(input, vcl::fmOpenRead | vcl::fmShareDenyWrite);
            entry->Read(&stream, &bitmap, params, progress, imaging::ikrmImage);
        }
        if (aborting || bitmap.Width() <= 0)
            return IkdecodeCannotRead(input, progress);
        const int done = IkdecodeRead(input, progress);
        named = output;
        if (ext == "pam") {
            IkdecodeWritePam(output, bitmap);
            return done;
        }
        if (!writer || !writer->Write) {
            std::fprintf(stderr, "ikdecode: %s: no writer for this extension\n", output.c_str());
            return 1;
        }
        params.BitsPerSample = bitsWanted;
        params.SamplesPerPixel = samplesWanted;
        IkdecodeSave(output, [&](vcl::TStream& stream) {
            writer->Write(&stream, &bitmap, params, progress);
            if (aborting)
                throw vcl::EWriteError("the image could not be written");
        });
        return done;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ikdecode: %s: %s\n", named.c_str(), e.what());
        return 1;
    }
}

int main(int argc, char** argv) {
    const int batch = tools::RunBatch(argc, argv, Run);
    return batch >= 0 ? batch : Run(argc, argv);
}
