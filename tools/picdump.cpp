// picdump [--io | --imagekit] FILE OUT.pam: loads FILE through the class library's picture classes when one
// is registered for its extension (BMP, icons, GIF, metafiles drawn at their own size on white, one of more
// than 64 MB of 24-bit rows in bands), otherwise, and for every format it reads when --io is given (JPEG,
// PNG, TIFF, GIF, BMP, PCX, TGA, PNM, icons, cursors, JPEG 2000, metafiles through the metafile import),
// through the imaging library's I/O component by its extension; and writes its pixels as an RGBA PAM (P7,
// TUPLTYPE RGB_ALPHA; alpha 255 where the picture has none). Used by the checks against other programs'
// decoders. With --imagekit it takes the editor's road for image files of other formats instead: a TImageKit
// (on the headless screen) loads the file by its extension, reduces it to 256 colours (ConvertTo(256, false))
// and hands out its bitmap, whose pixels are written. A picture read from a damaged file (indexes beyond its
// colour table, say, or a GIF or a metafile that ends early: the metafile's records that are there are
// drawn) is written with a warning on stderr ("warning: the file is damaged: ..."). A picture drawn at the
// size its file claims (a metafile, a GIF's screen) whose canvas would pass the picture-reading budget is
// refused ("Image is too large"). Exits with 1 and a message (with
// the reader's reason on the I/O component's roads) when the file cannot be read or written.
#include "gif/GifDocument.h"
#include "imaging/core/IKBitmap.h"
#include "imaging/core/ImageKit.h"
#include "imaging/io/IOComponent.h"
#include "imaging/io/IOFormatRegistry.h"
#include "imaging/io/IOParams.h"
#include "platform/backend/headless/HeadlessScreen.h"
#include "platform/vcl/Exceptions.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/ImageBudget.h"
#include "platform/vcl/Streams.h"
#include "platform/win/gdi/Metafile.h"
#include "tools/ToolBatch.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A picture's pixels as R, G, B, A rows from the top, handed out one row at a time so that the tool keeps no
// copy of the whole picture beside the library's.
struct TPicdumpRows {
    int32_t Width = 0;
    int32_t Height = 0;
    std::function<void(int32_t y, uint8_t* rgba)> Row;
};

TPicdumpRows PicdumpDibRows(const vcl::TDibFormat& format, std::function<const uint8_t*(int32_t)> rowAt) {
    // Rows of 24 bits and of 8-bit indexes (what the roads draw and reduce into) are read straight, the
    // others a pixel at a time.
    std::vector<uint32_t> table;
    if (format.BitCount == 8)
        for (uint32_t index = 0; index < 256; ++index)
            table.push_back(index < format.Colors.size() ? format.Colors[index] & 0xFFFFFF : 0);
    return {format.Width, format.Height, [format, rowAt, table](int32_t y, uint8_t* out) {
                const uint8_t* row = rowAt(y);
                for (int32_t x = 0; x < format.Width; ++x) {
                    uint8_t alpha = 255;
                    uint32_t c;
                    if (format.BitCount == 24)
                        c = uint32_t(row[3 * x + 2]) << 16 | uint32_t(row[3 * x + 1]) << 8 | row[3 * x];
                    else if (format.BitCount == 8)
                        c = table[row[x]];
                    else
                        c = vcl::DibPixelColor(format, row, x, &alpha);
                    out[4 * x] = uint8_t(c >> 16);
                    out[4 * x + 1] = uint8_t(c >> 8);
                    out[4 * x + 2] = uint8_t(c);
                    out[4 * x + 3] = alpha;
                }
            }};
}

// A picture's rows drawn on white into band, a 24-bit bitmap of up to bandBytes of rows, each band drawn when
// its first row is asked for (rows are asked for from the top). warning receives what the first play of a
// metafile that ends early says.
TPicdumpRows PicdumpBandedRows(vcl::TGraphic* graphic, vcl::TBitmap& band, int64_t bandBytes,
                               std::string& warning) {
    const int32_t width = graphic->GetWidth(), height = graphic->GetHeight();
    const int32_t bandRows = int32_t(std::clamp<int64_t>(bandBytes / (int64_t(width) * 3 + 1), 1, height));
    auto top = std::make_shared<int32_t>(-1);
    band.SetPixelFormat(vcl::pf24bit);
    return {width, height, [graphic, &band, &warning, top, bandRows, width, height](int32_t y, uint8_t* out) {
                if (*top < 0 || y < *top || y >= *top + bandRows) {
                    // Every band has the same size (the last one's rows past the picture stay unused), so
                    // that the bitmap is made once.
                    *top = y - y % bandRows;
                    band.SetSize(width, bandRows);
                    band.GetCanvas()->GetBrush()->SetColor(vcl::clWhite);
                    band.GetCanvas()->FillRect(vcl::Rect(0, 0, width, bandRows));
                    band.GetCanvas()->Draw(0, -*top, graphic);
                    if (warning.empty())
                        warning = win::MetafilePlayWarning();
                }
                PicdumpDibRows(band.GetDibFormat(), [&band](int32_t row) {
                    return static_cast<const uint8_t*>(band.ScanLine(row));
                }).Row(y - *top, out);
            }};
}

// Bands of 16 MB: a one-frame GIF is drawn in them, and a metafile of more than 64 MB of 24-bit rows (one up
// to that size is drawn whole). Each play of a metafile's band has the band's share of the work a play of
// the whole picture may do, so that the bands together cost what the whole does; a flood fill stops at a
// band's edge.
constexpr int64_t PicdumpBandBytes = int64_t(16) << 20;
constexpr int64_t PicdumpMetafileWholeBytes = int64_t(64) << 20;

// A picture that is drawn rather than read (a metafile, a GIF's screen) has the size its file claims, which
// a file of a hundred bytes can make 80000 x 80000: its canvas, in 24-bit colour, gets the budget of picture
// reading, and a larger one is refused before any of it is drawn or written.
void PicdumpCheckCanvas(vcl::TGraphic* graphic) {
    if (!vcl::ImageReadFits(vcl::ImageReadBytes(graphic->GetWidth(), graphic->GetHeight(), 3)))
        throw vcl::EInvalidGraphic(imaging::IOImageTooLargeMessage);
}

// The picture's rows; converted receives the drawing of a picture that is no bitmap, warning what a play of
// a metafile that ends early says.
TPicdumpRows PicdumpRows(vcl::TGraphic* graphic, vcl::TBitmap& converted, std::string& warning) {
    if (auto* icon = dynamic_cast<vcl::TIcon*>(graphic)) {
        const vcl::TDibImage& image = icon->GetImage();
        return PicdumpDibRows(image.Format, [&image](int32_t y) { return image.TopRow(y); });
    }
    auto* bitmap = dynamic_cast<vcl::TBitmap*>(graphic);
    if (!bitmap)
        PicdumpCheckCanvas(graphic);
    if (dynamic_cast<vcl::TMetafile*>(graphic)) {
        // A metafile shows white where it draws nothing.
        if (int64_t(graphic->GetWidth()) * 3 * graphic->GetHeight() > PicdumpMetafileWholeBytes)
            return PicdumpBandedRows(graphic, converted, PicdumpBandBytes, warning);
        converted.SetPixelFormat(vcl::pf24bit);
        converted.SetSize(graphic->GetWidth(), graphic->GetHeight());
        converted.GetCanvas()->GetBrush()->SetColor(vcl::clWhite);
        converted.GetCanvas()->FillRect(vcl::Rect(0, 0, graphic->GetWidth(), graphic->GetHeight()));
        converted.GetCanvas()->Draw(0, 0, graphic);
        warning = win::MetafilePlayWarning();
        bitmap = &converted;
    } else if (!bitmap) {
        // Any other picture class is drawn onto a white 24-bit bitmap (its pixels are opaque there). One that
        // draws the same picture each time (a GIF of one frame; an animation's first screen comes from its
        // painter, which goes on) is drawn a band of rows at a time, so that the tool holds no copy of the
        // whole picture beside the document's.
        auto* gif = dynamic_cast<gif::TGifDocument*>(graphic);
        if (gif && gif->FrameCount() == 1)
            return PicdumpBandedRows(graphic, converted, PicdumpBandBytes, warning);
        converted.SetPixelFormat(vcl::pf24bit);
        converted.Assign(graphic);
        bitmap = &converted;
    }
    return PicdumpDibRows(bitmap->GetDibFormat(),
                          [bitmap](int32_t y) { return static_cast<const uint8_t*>(bitmap->ScanLine(y)); });
}

// The image's rows (24-bit ones read straight, others a pixel at a time); its alpha channel where it has one.
TPicdumpRows PicdumpRows(imaging::TIKBitmap& image) {
    return {image.Width(), image.Height(), [&image](int32_t y, uint8_t* out) {
                const uint8_t* row = image.PixelFormat() == imaging::ikbf24Bit ? image.ScanLine(y) : nullptr;
                for (int32_t x = 0; x < image.Width(); ++x) {
                    const imaging::TIKColorTriple c =
                        row ? imaging::TIKColorTriple{row[3 * x], row[3 * x + 1], row[3 * x + 2]}
                            : image.PixelColor(x, y);
                    out[4 * x] = c.R;
                    out[4 * x + 1] = c.G;
                    out[4 * x + 2] = c.B;
                    out[4 * x + 3] = 255;
                }
                if (image.HasAlphaChannel()) {
                    const uint8_t* alpha = image.GetAlphaChannel()->ScanLine(y);
                    for (int32_t x = 0; x < image.Width(); ++x)
                        out[4 * x + 3] = alpha[x];
                }
            }};
}

bool PicdumpIsMetafile(const std::string& fileName) {
    const int32_t id = imaging::TImageKitIO::FormatIdOfExtension(fileName);
    return id == imaging::ikfWmf || id == imaging::ikfEmf;
}

// Whether the I/O component has a reader for the file's extension (metafiles only with --io: without it they
// are left to the pictures).
bool PicdumpImagingReads(const std::string& fileName, bool forceIO) {
    if (PicdumpIsMetafile(fileName))
        return forceIO;
    const int32_t id = imaging::TImageKitIO::FormatIdOfExtension(fileName);
    if (id == imaging::ikfUnknown)
        return false;
    const imaging::TIKFormatEntry* entry = imaging::FindFormatEntryById(id);
    return id <= imaging::ikfJ2k || (entry && entry->Read && entry->Read != imaging::NoFormatRead);
}

// The I/O component's refusal, with the reader's reason as the other tools give it.
[[noreturn]] void PicdumpCannotRead(const imaging::TIKReadNotes& notes) {
    throw vcl::EInvalidGraphic("the image cannot be read: " +
                               (notes.Reason.empty() ? std::string("the reader gave no reason") : notes.Reason));
}

// The editor's road: load by extension, 256 colours, the view's bitmap.
TPicdumpRows PicdumpImageKit(imaging::TImageKit& kit, const std::string& fileName) {
    kit.LoadFromFileByExtension(fileName);
    if (kit.GetIO()->GetAborting())
        PicdumpCannotRead(kit.GetIO()->GetReadNotes());
    kit.ConvertTo(256, false);
    vcl::TBitmap* bitmap = kit.GetBitmap();
    if (!bitmap || bitmap->GetWidth() <= 0 || bitmap->GetHeight() <= 0)
        throw vcl::EInvalidGraphic("the image is empty");
    return PicdumpDibRows(bitmap->GetDibFormat(),
                          [bitmap](int32_t y) { return static_cast<const uint8_t*>(bitmap->ScanLine(y)); });
}

} // namespace

// One run of the tool; main runs it once or, with --batch, once per line of a list (tools/ToolBatch.h).
static int Run(int argc, char** argv) {
    const bool forceIO = argc == 4 && std::string(argv[1]) == "--io";
    const bool imageKit = argc == 4 && std::string(argv[1]) == "--imagekit";
    if (argc != 3 && !forceIO && !imageKit) {
        std::fprintf(stderr,
                     "usage: picdump [--io | --imagekit] FILE OUT.pam\n       picdump --batch LIST\n");
        return 2;
    }
    const char* fileName = argv[argc - 2];
    const char* outName = argv[argc - 1];
    // What the rows are read from lives until they are written.
    std::unique_ptr<imaging::TImageKit> kit;
    std::unique_ptr<imaging::TImageKitIO> io;
    vcl::TPicture picture;
    vcl::TBitmap converted;
    TPicdumpRows rows;
    std::string playWarning; // a metafile drawn in part says why
    try {
        const bool viaIO =
            imageKit  ? false
            : forceIO ? PicdumpImagingReads(fileName, true)
                      : !vcl::TPicture::CreateForFileName(fileName) && PicdumpImagingReads(fileName, false);
        if (imageKit) {
            static headless::HeadlessScreen screen;
            kit = std::make_unique<imaging::TImageKit>(nullptr);
            rows = PicdumpImageKit(*kit, fileName);
            playWarning = kit->GetIO()->GetReadNotes().DrawnInPart;
        } else if (viaIO) {
            io = std::make_unique<imaging::TImageKitIO>();
            if (PicdumpIsMetafile(fileName))
                io->SetBackground(0xFFFFFF); // metafiles on white, as through the pictures
            io->LoadFromFileByExtension(fileName);
            imaging::TIKBitmap* image = io->GetIKBitmap();
            if (io->GetAborting())
                PicdumpCannotRead(io->GetReadNotes());
            if (!image || image->Width() <= 0 || image->Height() <= 0)
                throw vcl::EInvalidGraphic("the image is empty");
            rows = PicdumpRows(*image);
            playWarning = io->GetReadNotes().DrawnInPart;
        } else {
            picture.LoadFromFile(fileName);
            vcl::TGraphic* graphic = picture.GetGraphic();
            if (!graphic || graphic->GetEmpty())
                throw vcl::EInvalidGraphic("the picture is empty");
            rows = PicdumpRows(graphic, converted, playWarning);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "picdump: %s: %s\n", fileName, e.what());
        return 1;
    }
    // A picture read from a damaged file says what is wrong with it, as the other tools do.
    std::vector<std::string> warnings;
    if (io)
        warnings = io->GetReadNotes().Warnings;
    else if (kit)
        warnings = kit->GetIO()->GetReadNotes().Warnings;
    else if (auto* bitmap = dynamic_cast<vcl::TBitmap*>(picture.GetGraphic()))
        warnings = {bitmap->GetLoadWarning()};
    else if (auto* icon = dynamic_cast<vcl::TIcon*>(picture.GetGraphic()))
        warnings = {icon->GetLoadWarning()};
    else if (auto* metafile = dynamic_cast<vcl::TMetafile*>(picture.GetGraphic()))
        warnings = {metafile->GetLoadWarning()};
    else if (auto* gif = dynamic_cast<gif::TGifDocument*>(picture.GetGraphic()))
        warnings = {gif->GetDamage()};
    for (const std::string& warning : warnings)
        if (!warning.empty())
            std::fprintf(stderr, "picdump: %s: warning: the file is damaged: %s\n", fileName,
                         warning.c_str());
    try {
        const std::string header = "P7\nWIDTH " + std::to_string(rows.Width) + "\nHEIGHT " +
                                   std::to_string(rows.Height) +
                                   "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
        vcl::SaveFileSafely(outName, [&](vcl::TStream& stream) {
            stream.WriteBuffer(header.data(), int32_t(header.size()));
            std::vector<uint8_t> row(size_t(rows.Width) * 4);
            for (int32_t y = 0; y < rows.Height; ++y) {
                rows.Row(y, row.data());
                stream.WriteBuffer(row.data(), int32_t(row.size()));
            }
        });
    } catch (const std::exception& e) {
        std::fprintf(stderr, "picdump: %s: %s\n", outName, e.what());
        return 1;
    }
    // A metafile drawn in part says why (a picture drawn in bands is drawn as its rows are written).
    if (!playWarning.empty())
        std::fprintf(stderr, "picdump: %s: %s\n", fileName, playWarning.c_str());
    return 0;
}

int main(int argc, char** argv) {
    const int batch = tools::RunBatch(argc, argv, Run);
    return batch >= 0 ? batch : Run(argc, argv);
}
