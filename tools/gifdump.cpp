// gifdump: a developer tool for checking the GIF reader and writer against other programs.
//
//   gifdump [info] FILE            header, frames, extensions and issues, one line each (status 1 when
//                                  nothing could be read: its "error" line says why)
//   gifdump frames FILE DIR        every frame's own pixels as DIR/frame-NNN.pam (RGBA through the
//                                  frame's colour table, alpha 0 for its transparent index)
//   gifdump rgba FILE              every frame's RGBA to standard output, transparent pixels as 0,0,0,0
//   gifdump indices FILE           every frame's colour indices to standard output
//   gifdump insert PICTURE OUT     a BMP picture made a frame as the editor inserts one (TGifFrame::Assign: a
//                                  picture of more than 8 bits reduced to 256 colours by the document's
//                                  method), appended to a new document, saved as OUT
//   gifdump roundtrip IN OUT [--rle]   load and save (also: gifdump --rewrite IN OUT [--rle])
//   gifdump composed FILE DIR [RRGGBB|background]  the logical screen after each frame, composed with
//                                  the disposal methods as the playback painter shows it (gif/GifCompose.h),
//                                  as DIR/composed-NNN.ppm;
//                                  the screen starts in the colour given (default ff00ff; "background":
//                                  the header's background colour), which also shows through where a
//                                  frame restores to the background
//   gifdump play FILE              plays the animation inline on an off-screen canvas (one pass, or the
//                                  loop count's passes) and prints each event with its time on a
//                                  manual clock
// frames, composed and roundtrip of a FILE that holds no frame write nothing and fail (status 1), saying so.
// Every command but info (whose "issue" lines say it) warns on stderr of a FILE read in part, a damaged one
// ("gifdump: FILE: warning: the file is damaged: Premature end of data"), and writes what was read; a FILE
// that cannot be read at all is refused with its name and the reason.
#include "gif/GifCompose.h"
#include "gif/GifDocument.h"
#include "gif/GifPainter.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Streams.h"
#include "platform/win/kernel/Kernel.h"
#include "tools/ToolBatch.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace gif;

uint32_t DumpChecksum(const uint8_t* p, int64_t n) {
    uint32_t h = 2166136261u;
    for (int64_t i = 0; i < n; ++i)
        h = (h ^ p[i]) * 16777619u;
    return h;
}

std::string DumpPrintable(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c >= 32 && c < 127 && c != '"' && c != '\\') {
            out += char(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        }
    }
    return out;
}

// Writes any number of bytes through a stream, whose single writes are limited to 2 GB.
void DumpWriteLarge(vcl::TStream& stream, const uint8_t* data, size_t size) {
    for (size_t at = 0; at < size; at += size_t(1) << 30)
        stream.WriteBuffer(data + at, int32_t(std::min(size - at, size_t(1) << 30)));
}

std::unique_ptr<TGifDocument> DumpLoad(const std::string& file, std::vector<std::string>& issues) {
    auto doc = std::make_unique<TGifDocument>();
    doc->OnIssue = [&issues](vcl::TObject*, int32_t, const std::string& message) {
        issues.push_back(message);
    };
    doc->LoadFromFile(file);
    return doc;
}

// The document of FILE for a command that writes what it holds: a file that cannot be read is refused with
// its name (a file that cannot be opened is named by the open's own words), and a damaged one is said to be.
std::unique_ptr<TGifDocument> DumpRead(const std::string& file) {
    vcl::TMemoryStream data;
    data.LoadFromFile(file);
    auto doc = std::make_unique<TGifDocument>();
    try {
        doc->LoadFromStream(&data);
    } catch (const std::exception& e) {
        throw std::runtime_error(file + ": " + e.what());
    }
    if (const std::string damage = doc->GetDamage(); !damage.empty())
        std::fprintf(stderr, "gifdump: %s: warning: the file is damaged: %s\n", file.c_str(), damage.c_str());
    return doc;
}

// A frame's colours as RGBA, one entry a pixel index: indices beyond the colour table are black; the
// transparent index has alpha 0 (and is black too when zeroTransparent).
struct DumpRgbaTable {
    uint8_t Entries[256][4];
};

DumpRgbaTable DumpFrameRgbaTable(TGifFrame* frame, bool zeroTransparent) {
    const TGifColorMap* map = frame->EffectiveColorMap();
    int transparent = -1;
    if (TGifGraphicControlExtension* gce = frame->GetControlExtension())
        if (gce->GetTransparentFlag())
            transparent = gce->GetTransparentIndex();
    DumpRgbaTable table{};
    for (int index = 0; index < 256; ++index) {
        uint8_t* q = table.Entries[index];
        if (index < map->GetEntryCount() && !(index == transparent && zeroTransparent)) {
            q[0] = map->Entry(index).Red;
            q[1] = map->Entry(index).Green;
            q[2] = map->Entry(index).Blue;
        }
        q[3] = index == transparent ? 0 : 255;
    }
    return table;
}

// Hands a frame's RGBA to write, top row first, after the bytes of prefix, in bands of whole rows of at most
// about 16 MB (one band for most frames, the prefix in the first), so that the tools keep no RGBA copy of a
// whole frame (4 GB for the largest) beside its pixels.
template <typename F>
void DumpFrameRgbaRows(TGifFrame* frame, bool zeroTransparent, const std::string& prefix, F write) {
    constexpr size_t BandBytes = size_t(16) << 20;
    const DumpRgbaTable table = DumpFrameRgbaTable(frame, zeroTransparent);
    const size_t rowBytes = size_t(frame->Descriptor().Width) * 4;
    const int32_t height = frame->Descriptor().Height;
    const auto bandRows = int32_t(std::clamp<size_t>(rowBytes ? BandBytes / rowBytes : 1, 1, size_t(height)));
    std::vector<uint8_t> band(prefix.size() + rowBytes * size_t(bandRows));
    std::memcpy(band.data(), prefix.data(), prefix.size());
    size_t start = prefix.size();
    for (int32_t top = 0; top < height; top += bandRows) {
        const int32_t rows = std::min(bandRows, height - top);
        uint8_t* q = band.data() + start;
        for (int32_t y = top; y < top + rows; ++y) {
            const uint8_t* p = frame->RowAddress(y);
            for (size_t x = 0; x < rowBytes / 4; ++x, q += 4)
                std::memcpy(q, table.Entries[p[x]], 4);
        }
        write(band.data(), size_t(q - band.data()));
        start = 0;
    }
}

// Status 1 when the file could not be read at all (its "error" line says why); a file read in part prints
// what was read with its issues, status 0.
int DumpInfo(const std::string& file) {
    std::vector<std::string> issues;
    std::unique_ptr<TGifDocument> doc;
    std::string error;
    try {
        doc = DumpLoad(file, issues);
    } catch (const std::exception& e) {
        error = e.what();
    }
    if (!doc) {
        std::printf("error %s\n", error.c_str());
        return 1;
    }
    const TGifScreenDescriptor& s = doc->GetHeader()->ScreenDescriptor();
    std::printf("screen %dx%d background %d aspect %d global-table %d\n", s.Width, s.Height,
                s.BackgroundIndex, s.AspectRatio, doc->GlobalColorMap()->GetEntryCount());
    int loop = -1;
    for (int32_t i = 0; i < doc->FrameCount(); ++i) {
        TGifFrame* frame = doc->Frame(i);
        const TGifImageDescriptor& d = frame->Descriptor();
        TGifGraphicControlExtension* gce = frame->GetControlExtension();
        int transparent = gce && gce->GetTransparentFlag() ? gce->GetTransparentIndex() : -1;
        std::printf(
            "frame %d rect %d,%d %dx%d interlaced %d local-table %d delay %d disposal %d transparent %d "
            "checksum %08x\n",
            i, d.Left, d.Top, d.Width, d.Height, frame->IsInterlaced() ? 1 : 0,
            frame->GetLocalColorMap()->GetEntryCount(), gce ? gce->GetDelayTime() : 0,
            gce ? gce->GetDisposalMethod() : 0, transparent,
            DumpChecksum(frame->GetPixels(), frame->GetPixelCount()));
        for (int32_t k = 0; k < frame->GetExtensionList()->ItemCount(); ++k) {
            TGifExtension* ext = frame->GetExtensionList()->ExtensionAt(k);
            if (auto* loopExt = dynamic_cast<TGifLoopExtension*>(ext)) {
                if (loop < 0)
                    loop = loopExt->GetLoopCount();
                std::printf("  loop %d\n", loopExt->GetLoopCount());
            } else if (auto* comment = dynamic_cast<TGifCommentExtension*>(ext)) {
                std::string text;
                for (int32_t n = 0; n < comment->Lines().Count(); ++n)
                    text += comment->Lines()[n];
                std::printf("  comment \"%s\"\n", DumpPrintable(text).c_str());
            } else if (auto* app = dynamic_cast<TGifApplicationExtension*>(ext)) {
                const TGifAppIdentifier& id = app->GetIdentifier();
                std::printf("  application \"%s\"\n",
                            DumpPrintable(std::string(id.begin(), id.end())).c_str());
            } else if (dynamic_cast<TGifTextExtension*>(ext)) {
                std::printf("  plain-text\n");
            }
        }
    }
    std::printf("frames %d loop %d\n", doc->FrameCount(), loop);
    for (const std::string& issue : issues)
        std::printf("issue %s\n", issue.c_str());
    if (!error.empty())
        std::printf("error %s\n", error.c_str());
    return 0;
}

// A file that holds no frame gives nothing to write: the commands that write frames say so and fail rather
// than end with nothing written and nothing said. (Extensions after the last image, such as a loop block in
// a file of no image, are kept on an empty frame of their own: a frame without pixels is no frame here.)
void DumpRefuseFrameless(const std::string& file, const TGifDocument& doc) {
    for (int32_t i = 0; i < doc.FrameCount(); ++i)
        if (!doc.Frame(i)->IsEmpty())
            return;
    throw std::runtime_error(file + ": the file holds no frame; nothing was written");
}

void DumpFrames(const std::string& file, const std::string& dir) {
    auto doc = DumpRead(file);
    DumpRefuseFrameless(file, *doc);
    std::filesystem::create_directories(dir);
    for (int32_t i = 0; i < doc->FrameCount(); ++i) {
        TGifFrame* frame = doc->Frame(i);
        if (frame->IsEmpty())
            continue;
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%03d.pam", i);
        const std::string header = "P7\nWIDTH " + std::to_string(frame->Descriptor().Width) + "\nHEIGHT " +
                                   std::to_string(frame->Descriptor().Height) +
                                   "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
        // A dump of hundreds of files that can be made again: each replaced whole, none waited for on disk.
        vcl::SaveFileSafely(
            dir + name,
            [&](vcl::TStream& stream) {
                DumpFrameRgbaRows(frame, false, header,
                                  [&](const uint8_t* data, size_t size) { DumpWriteLarge(stream, data, size); });
            },
            vcl::ssReplaceOnly);
    }
}

void DumpRaw(const std::string& file, bool rgba) {
    auto doc = DumpRead(file);
    for (int32_t i = 0; i < doc->FrameCount(); ++i) {
        TGifFrame* frame = doc->Frame(i);
        if (frame->IsEmpty())
            continue;
        if (rgba) {
            DumpFrameRgbaRows(frame, true, std::string(),
                              [](const uint8_t* data, size_t size) { std::fwrite(data, 1, size, stdout); });
        } else {
            std::fwrite(frame->GetPixels(), 1, size_t(frame->GetPixelCount()), stdout);
        }
    }
}

void DumpInsert(const std::string& picture, const std::string& out) {
    vcl::TBitmap bitmap;
    bitmap.LoadFromFile(picture);
    TGifDocument doc;
    doc.AppendFrame(&bitmap);
    doc.SaveToFile(out);
}

void DumpRoundTrip(const std::string& in, const std::string& out, bool rle) {
    auto doc = DumpRead(in);
    DumpRefuseFrameless(in, *doc);
    doc->SetEncoderKind(rle ? ekRunLength : ekLzw);
    doc->SaveToFile(out);
}

// Plays doc inline on a screen-sized bitmap of the background colour, on a manual clock that moves by
// itself, calling afterFrame with the bitmap after each frame.
template <typename F>
void DumpPlay(TGifDocument& doc, vcl::TColor background, TGifPaintOptions options, F afterFrame) {
    win::ManualClock clock(0);
    clock.SetAutoAdvance(true);
    win::ScopedClock scoped(clock);
    // The screen is a 32-bit copy of the document too: it and the painter's buffers are charged together,
    // before either is made.
    GifChargeCopyBytes(TGifPainter::BufferBytes(&doc, {0, 0, doc.GetWidth(), doc.GetHeight()}, options) +
                           int64_t(4) * doc.GetWidth() * doc.GetHeight(),
                       1);
    vcl::TBitmap screen;
    screen.SetPixelFormat(vcl::pf32bit);
    screen.SetSize(doc.GetWidth(), doc.GetHeight());
    screen.GetCanvas()->GetBrush()->SetColor(background);
    screen.GetCanvas()->FillRect({0, 0, doc.GetWidth(), doc.GetHeight()});
    doc.SetPlaybackBackground(background);
    doc.OnAfterFrame = [&](vcl::TObject* sender) { afterFrame(static_cast<TGifPainter*>(sender), &screen); };
    doc.StartPainter(nullptr, screen.GetCanvas(), {0, 0, doc.GetWidth(), doc.GetHeight()}, options);
}

void DumpComposed(const std::string& file, const std::string& dir, vcl::TColor background) {
    auto doc = DumpRead(file);
    DumpRefuseFrameless(file, *doc);
    // -1: the screen's own background colour, as the format describes the screen before the first frame.
    if (background < 0)
        background = doc->GlobalColorMap()->GetEntryCount() > 0 ? doc->ScreenBackgroundColor() : 0xFF00FF;
    std::filesystem::create_directories(dir);
    TGifComposer composer(doc.get(), background);
    const int w = composer.Width(), h = composer.Height();
    const std::string header = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    // The painter's pass ends at an empty frame.
    while (composer.Next() && !doc->Frame(composer.FrameIndex())->IsEmpty()) {
        char name[32];
        std::snprintf(name, sizeof name, "/composed-%03d.ppm", composer.FrameIndex());
        vcl::SaveFileSafely(dir + name, [&](vcl::TStream& stream) {
            stream.WriteBuffer(header.data(), int32_t(header.size()));
            std::vector<uint8_t> rgb(size_t(w) * 3);
            for (int y = 0; y < h; ++y) {
                const uint32_t* row = composer.Screen().data() + size_t(y) * size_t(w);
                for (int x = 0; x < w; ++x) {
                    rgb[size_t(x) * 3] = uint8_t(row[x] >> 16);
                    rgb[size_t(x) * 3 + 1] = uint8_t(row[x] >> 8);
                    rgb[size_t(x) * 3 + 2] = uint8_t(row[x]);
                }
                DumpWriteLarge(stream, rgb.data(), rgb.size());
            }
        });
    }
}

void DumpPlayEvents(const std::string& file) {
    auto doc = DumpRead(file);
    // The handlers run while DumpPlay's manual clock, which starts at 0, is installed.
    auto print = [&](const char* name) {
        return [&, name](vcl::TObject* sender) {
            std::printf("%6u ms %s %d\n", win::timeGetTime(), name,
                        static_cast<TGifPainter*>(sender)->GetCurrentFrame());
        };
    };
    doc->OnPlayStart = print("play-start");
    doc->OnBeforeFrame = print("before-frame");
    doc->OnLoopRestart = print("loop-restart");
    doc->OnPlayEnd = print("play-end");
    TGifPaintOptions options;
    for (TGifPaintOption o : {gpoStepFrames, gpoRepeat, gpoUseTransparency})
        options.Include(o);
    DumpPlay(*doc, 0xFFFFFF, options, [&](TGifPainter* painter, vcl::TBitmap*) {
        std::printf("%6u ms after-frame %d\n", win::timeGetTime(), painter->GetCurrentFrame());
    });
}

// The screen's starting colour of composed, RRGGBB in hex digits, as a colour with red in the low byte; -1
// for anything else.
vcl::TColor DumpParseColor(const std::string& text) {
    if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return -1;
    const uint32_t rgb = uint32_t(std::stoul(text, nullptr, 16));
    return vcl::TColor(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
}

int DumpUsage() {
    std::fprintf(stderr, "usage: gifdump [info] FILE | frames FILE DIR | rgba FILE | indices FILE |\n"
                         "       insert PICTURE OUT | roundtrip IN OUT [--rle] | --rewrite IN OUT [--rle] |\n"
                         "       composed FILE DIR [RRGGBB|background] | play FILE | --batch LIST\n");
    return 2;
}

} // namespace

// One run of the tool; main runs it once or, with --batch, once per line of a list (tools/ToolBatch.h).
static int Run(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    int status = 0;
    try {
        if (args.empty())
            return DumpUsage();
        const std::string& command = args[0];
        if (args.size() == 1 && command[0] != '-') {
            status = DumpInfo(command);
        } else if (command == "info" && args.size() == 2) {
            status = DumpInfo(args[1]);
        } else if (command == "frames" && args.size() == 3) {
            DumpFrames(args[1], args[2]);
        } else if ((command == "rgba" || command == "indices") && args.size() == 2) {
            DumpRaw(args[1], command == "rgba");
        } else if (command == "insert" && args.size() == 3) {
            DumpInsert(args[1], args[2]);
        } else if ((command == "roundtrip" || command == "--rewrite") &&
                   (args.size() == 3 || args.size() == 4)) {
            if (args.size() == 4 && args[3] != "--rle")
                return DumpUsage();
            DumpRoundTrip(args[1], args[2], args.size() == 4);
        } else if (command == "composed" && (args.size() == 3 || args.size() == 4)) {
            if (args.size() == 4 && args[3] == "background") {
                DumpComposed(args[1], args[2], -1);
            } else {
                const vcl::TColor color = DumpParseColor(args.size() == 4 ? args[3] : "ff00ff");
                if (color < 0) {
                    std::fprintf(stderr,
                                 "gifdump: the screen colour \"%s\" is neither RRGGBB in hex digits nor "
                                 "\"background\"\n",
                                 args[3].c_str());
                    return DumpUsage();
                }
                DumpComposed(args[1], args[2], color);
            }
        } else if (command == "play" && args.size() == 2) {
            DumpPlayEvents(args[1]);
        } else {
            return DumpUsage();
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gifdump: %s\n", e.what());
        return 1;
    }
    return status;
}

int main(int argc, char** argv) {
    const int batch = tools::RunBatch(argc, argv, Run);
    return batch >= 0 ? batch : Run(argc, argv);
}
