// Frame import: bitmaps of every depth, icons with masks, metafiles, pictures and copies of frames.
#include "GifTestUtil.h"

#include "gif/GifDocument.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Icon.h"
#include "platform/vcl/Metafile.h"
#include "platform/vcl/Picture.h"
#include "platform/vcl/Scope.h"
#include "platform/vcl/Streams.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/gdi/GdiObjects.h"
#include "tests/platform/win/gdi/MetafileWriter.h"

#include <gtest/gtest.h>

using namespace gif;
using giftest::Bytes;
using giftest::FramePixels;

namespace {

// A bitmap of the given format and size whose pixel (x, y) has the colour f(x, y).
template <typename F> std::unique_ptr<vcl::TBitmap> Picture(vcl::TPixelFormat format, int w, int h, F f) {
    // Pixels are always set at 24 bits and the bitmap is only then switched to the requested
    // format, so each lower depth holds whatever its own conversion makes of the colours; the
    // tests choose colours that survive it.
    auto b = std::make_unique<vcl::TBitmap>();
    b->SetPixelFormat(vcl::pf24bit);
    b->SetSize(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b->GetCanvas()->SetPixel(x, y, f(x, y));
    if (format != vcl::pf24bit)
        b->SetPixelFormat(format);
    return b;
}

// Looks the index at (x, y) up in the table the frame uses, so tests compare colours rather than
// indices, which import may number freely.
vcl::TColor EntryOf(TGifFrame* frame, int x, int y) {
    return frame->EffectiveColorMap()->EntryColor(frame->PixelAt(x, y));
}

} // namespace

// Pixel (x, y) gets colors[(x + y) % Colors]: at 4 colours pixel (4, 1) is colors[1], white; a
// 1-bit bitmap gets only black and white.
TEST(GifImport, BitmapsOfEveryDepthKeepTheirColours) {
    const vcl::TColor colors[4] = {0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00};
    struct Case {
        vcl::TPixelFormat Format;
        int Colors; // colours used (web colours so that the reduction keeps them)
    };
    for (Case c : {Case{vcl::pf1bit, 2}, Case{vcl::pf4bit, 4}, Case{vcl::pf8bit, 4}, Case{vcl::pf16bit, 4},
                   Case{vcl::pf24bit, 4}, Case{vcl::pf32bit, 4}}) {
        auto bitmap = Picture(c.Format, 9, 3, [&](int x, int y) { return colors[(x + y) % c.Colors]; });
        TGifDocument doc;
        doc.AppendFrame(bitmap.get());
        ASSERT_EQ(doc.FrameCount(), 1);
        TGifFrame* frame = doc.Frame(0);
        EXPECT_EQ(frame->Descriptor().Width, 9);
        EXPECT_EQ(frame->Descriptor().Height, 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 9; ++x)
                ASSERT_EQ(EntryOf(frame, x, y), colors[(x + y) % c.Colors])
                    << c.Format << " " << x << "," << y;
        // Import must convert its own copy: switching the caller's bitmap to another depth would
        // show here.
        EXPECT_EQ(bitmap->GetPixelFormat(), c.Format) << "the caller's bitmap is left as it was";
    }
}

// A picture of more than 8 bits is reduced from a 24-bit copy (none for a 24-bit picture, whose rows the
// reduction reads as they are) into an 8-bit picture made twice over; these copies are charged to the
// document budget (GifMaxDocumentPixels, as bytes) before any is made: a byte over it is refused.
TEST(GifImport, CopiesOfTheReductionAreChargedToTheDocumentBudget) {
    // A 32-bit picture is charged 3 bytes per pixel for its 24-bit copy and 2 for the 8-bit
    // picture made twice, 5 in all; a 24-bit picture with the web reduction skips the copy and is
    // charged 2.
    struct Case {
        vcl::TPixelFormat Format;
        TGifReductionMethod Method;
        int64_t Bytes; // per pixel
    };
    for (Case c : {Case{vcl::pf24bit, rdWebSafe216, 2}, Case{vcl::pf32bit, rdWebSafe216, 5},
                   Case{vcl::pf16bit, rdOctree, 5}, Case{vcl::pf24bit, rdNone, 3}}) {
        // The bitmap has 8 x 4 = 32 pixels, so the budget is the whole charge (over 0) or one byte
        // less (over 1): for 32-bit, 160 passes and 159 is refused.
        for (int64_t over : {0, 1}) {
            SCOPED_TRACE(testing::Message() << c.Format << " " << int(c.Method) << " over " << over);
            // Colours every depth holds exactly and every reduction keeps.
            auto color = [](int x, int y) {
                // Each channel is 0 or 0xFF, which every depth holds and the 216-colour web
                // palette contains; x = 3, y = 1 gives 0xFF + 0xFF00 + 2 * 0x7F8000 = 0xFFFFFF.
                return vcl::TColor((x & 1) * 0xFF + (y & 1) * 0xFF00 + (x & 2) * 0x7F8000);
            };
            auto bitmap = Picture(c.Format, 8, 4, color);
            // The first 16 bytes of row 3 lie inside the row at every depth tested (at least 2
            // bytes per pixel), and are compared after import to prove the caller's pixels
            // untouched.
            const std::vector<uint8_t> before(static_cast<uint8_t*>(bitmap->ScanLine(3)),
                                              static_cast<uint8_t*>(bitmap->ScanLine(3)) + 8 * 2);
            TGifDocument doc;
            doc.SetReductionMethod(c.Method);
            vcl::TSetForScope<int64_t> budget(GifMaxDocumentPixels, c.Bytes * 32 - over);
            if (over) {
                // A refused import must throw and leave the document with no frame, not a
                // half-built one.
                try {
                    doc.AppendFrame(bitmap.get());
                    ADD_FAILURE() << "imported above the budget";
                } catch (const EGifError& e) {
                    EXPECT_STREQ(e.what(), "Image is too large");
                }
                EXPECT_EQ(doc.FrameCount(), 0);
            } else {
                doc.AppendFrame(bitmap.get());
                ASSERT_EQ(doc.FrameCount(), 1);
                for (int y = 0; y < 4; ++y)
                    for (int x = 0; x < 8; ++x)
                        ASSERT_EQ(EntryOf(doc.Frame(0), x, y), color(x, y)) << x << "," << y;
            }
            EXPECT_EQ(bitmap->GetPixelFormat(), c.Format);
            EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(bitmap->ScanLine(3)),
                                           static_cast<uint8_t*>(bitmap->ScanLine(3)) + 8 * 2),
                      before)
                << "the caller's pixels are left as they were";
        }
    }
}

// An 8-bit bitmap already has a table, so the frame's indices must equal the raw bytes of the scan
// line, and the local table must reach at least the index used.
TEST(GifImport, EightBitBitmapKeepsTableAndIndices) {
    auto bitmap = Picture(vcl::pf8bit, 3, 1, [](int x, int) { return x == 1 ? 0x0000FF : 0x00FF00; });
    const auto* row = static_cast<const uint8_t*>(bitmap->ScanLine(0));
    Bytes indices(row, row + 3);
    TGifDocument doc;
    doc.AppendFrame(bitmap.get());
    EXPECT_EQ(FramePixels(doc.Frame(0)), indices);
    EXPECT_GT(doc.Frame(0)->GetLocalColorMap()->GetEntryCount(), indices[1]);
}

// The web palette numbers colours as 36 r + 6 g + b, each step worth 51: index 43 has 43 / 36 = 1,
// 43 / 6 % 6 = 1, 43 % 6 = 1, so 51, 51, 51.
TEST(GifImport, TrueColourIsReducedToTheWebPaletteByDefault) {
    auto bitmap = Picture(vcl::pf24bit, 4, 4,
                          [](int x, int y) { return vcl::TColor(x * 60 + (y * 70 << 8) + (0x30 << 16)); });
    TGifDocument doc;
    doc.AppendFrame(bitmap.get());
    TGifFrame* frame = doc.Frame(0);
    for (uint8_t p : FramePixels(frame)) {
        ASSERT_LT(p, 216);
        TGifRGB e = frame->GetLocalColorMap()->Entry(p);
        EXPECT_EQ(e, (TGifRGB{uint8_t(51 * (p / 36)), uint8_t(51 * (p / 6 % 6)), uint8_t(51 * (p % 6))}));
    }
}

// 0xB0 is 10110000, giving pixels 1, 0, 1, 1, 0, 0, 0, 0; the ninth pixel is the top bit of 0x80,
// so 1.
TEST(GifImport, OneBitRowsReadMostSignificantBitFirst) {
    auto bitmap = std::make_unique<vcl::TBitmap>();
    bitmap->SetMonochrome(true);
    bitmap->SetSize(9, 1);
    auto* row = static_cast<uint8_t*>(bitmap->ScanLine(0));
    row[0] = 0xB0;
    row[1] = 0x80;
    TGifDocument doc;
    doc.AppendFrame(bitmap.get());
    EXPECT_EQ(FramePixels(doc.Frame(0)), (Bytes{1, 0, 1, 1, 0, 0, 0, 0, 1}));
}

// x * 3 + (x / 85 << 16) gives a different colour for each x (x * 3 stays below 65536), so 256
// pixels fill a table exactly and 257 need one entry too many; x = 100 gives 300 + (1 << 16).
TEST(GifImport, WithoutReductionAt256ColoursAndOverflowBeyond) {
    for (int n : {256, 257}) {
        auto bitmap =
            Picture(vcl::pf24bit, n, 1, [](int x, int) { return vcl::TColor(x * 3 + (x / 85 << 16)); });
        TGifDocument doc;
        doc.SetReductionMethod(rdNone);
        if (n == 256) {
            doc.AppendFrame(bitmap.get());
            EXPECT_EQ(doc.Frame(0)->GetLocalColorMap()->GetEntryCount(), 256);
            EXPECT_EQ(EntryOf(doc.Frame(0), 100, 0), vcl::TColor(300 + (1 << 16)));
        } else {
            try {
                doc.AppendFrame(bitmap.get());
                ADD_FAILURE() << "257 colours imported";
            } catch (const EGifError& e) {
                EXPECT_STREQ(e.what(), "Color table overflow");
            }
            EXPECT_EQ(doc.FrameCount(), 0);
        }
    }
}

TEST(GifImport, TransparentBitmapAndIconMaskBecomeATransparentBlackEntry) {
    // A bitmap whose transparent colour is its bottom-left pixel's.
    auto bitmap =
        Picture(vcl::pf24bit, 3, 2, [](int x, int y) { return x == 0 && y == 1 ? 0xFFFFFF : 0x0000FF; });
    // The transparent pixel gets a black entry appended after the pruned table, so pixel (1, 1)
    // must keep a different index.
    bitmap->SetTransparent(true);
    TGifDocument doc;
    doc.AppendFrame(bitmap.get());
    TGifFrame* frame = doc.Frame(0);
    ASSERT_NE(frame->GetControlExtension(), nullptr);
    EXPECT_TRUE(frame->GetTransparentFrame());
    const int t = frame->TransparentIndex();
    EXPECT_EQ(t, frame->GetLocalColorMap()->GetEntryCount() - 1)
        << "a new entry at the end of the pruned table";
    EXPECT_EQ(frame->GetLocalColorMap()->EntryColor(t), 0);
    EXPECT_EQ(frame->PixelAt(0, 1), t);
    EXPECT_NE(frame->PixelAt(1, 1), t);

    // An icon made from a colour image and a mask whose set bits are transparent.
    auto color = Picture(vcl::pf24bit, 4, 4, [](int, int) { return 0x00FF00; });
    uint16_t maskRows[4] = {0x00F0, 0x0090, 0x0090,
                            0x00F0}; // rows of 16 bits, first byte first: 1111, 1001 ...
    // CreateBitmap takes rows padded to 16 bits, hence one uint16_t per 4-pixel row.
    win::HBITMAP mask = win::CreateBitmap(4, 4, 1, 1, maskRows);
    win::ICONINFO info{win::TRUE, 0, 0, mask, color->GetHandle()};
    vcl::TIcon icon;
    icon.SetHandle(win::CreateIconIndirect(&info));
    win::DeleteObject(mask);
    TGifDocument iconDoc;
    iconDoc.AppendFrame(&icon);
    TGifFrame* iconFrame = iconDoc.Frame(0);
    const int it = iconFrame->TransparentIndex();
    ASSERT_GE(it, 0);
    EXPECT_EQ(iconFrame->GetLocalColorMap()->EntryColor(it), 0);
    // Row 0 is fully masked, so pixel 0 is transparent; (1, 1) lies inside the 1001 row and keeps
    // the colour image's green, while (0, 1) is masked.
    EXPECT_EQ(FramePixels(iconFrame)[0], it);
    EXPECT_EQ(EntryOf(iconFrame, 1, 1), 0x00FF00);
    EXPECT_EQ(iconFrame->PixelAt(0, 1), it);
}

TEST(GifImport, AFullTableTurnsTheColourOnlyTransparentPixelsHadIntoTheTransparentEntry) {
    // 255 colours shown and a 256th (the transparent colour) under 17 pixels: no room for one more entry.
    const vcl::TColor key = 0x123456;
    // 16 x 17 = 272 pixels: the first 255 in reading order get distinct colours and the last 17
    // the key, so the key's entry can be reused as the transparent one with no free slot needed.
    auto colour = [&](int x, int y) { return y * 16 + x < 255 ? vcl::TColor((y * 16 + x) * 0x010101 / 2 + 0x80) : key; };
    auto bitmap = Picture(vcl::pf24bit, 16, 17, colour);
    bitmap->SetTransparentColor(key);
    bitmap->SetTransparent(true);
    TGifDocument doc;
    doc.SetReductionMethod(rdNone);
    doc.AppendFrame(bitmap.get());
    TGifFrame* frame = doc.Frame(0);
    const int t = frame->TransparentIndex();
    ASSERT_GE(t, 0) << "a full table lost the picture's transparency";
    // The table stays at 256 entries: the key's slot became the black transparent entry instead of
    // a new one.
    EXPECT_EQ(frame->GetLocalColorMap()->GetEntryCount(), 256);
    EXPECT_EQ(frame->GetLocalColorMap()->EntryColor(t), 0);
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 16; ++x) {
            if (colour(x, y) == key) {
                EXPECT_EQ(frame->PixelAt(x, y), t) << x << "," << y;
            } else {
                EXPECT_NE(frame->PixelAt(x, y), t) << x << "," << y;
                EXPECT_EQ(EntryOf(frame, x, y), colour(x, y)) << x << "," << y;
            }
        }
}

// An unsupported source fails differently by route: Assign throws the conversion error,
// AppendFrame a GIF error.
TEST(GifImport, MetafilesAndPicturesAndUnsupportedSources) {
    vcl::TMetafile empty;
    TGifDocument doc;
    TGifFrame frame(&doc);
    frame.Assign(&empty);
    EXPECT_TRUE(frame.IsEmpty()) << "an empty metafile gives an empty frame";

    vcl::TPicture picture;
    auto bitmap = Picture(vcl::pf24bit, 2, 2, [](int, int) { return 0xFF0000; });
    picture.SetGraphic(bitmap.get());
    frame.Assign(&picture);
    EXPECT_EQ(frame.Descriptor().Width, 2);
    EXPECT_EQ(EntryOf(&frame, 1, 1), 0xFF0000);

    vcl::TStringList strings;
    EXPECT_THROW(frame.Assign(&strings), vcl::EConvertError);
    EXPECT_THROW(doc.AppendFrame(&strings), EGifError);
}

// A metafile that draws only a filled circle: its corners keep the background and become transparent.
TEST(GifImport, MetafileCircleHasTransparentCorners) {
    // The same drawing is made once as WMF and once as EMF; both must give a 32 x 32 frame with
    // transparent corners.
    for (bool wmf : {true, false}) {
        std::vector<uint8_t> bytes;
        if (wmf) {
            metatest::WmfWriter w(false);
            w.WindowOrg(0, 0).WindowExt(32, 32).Brush(0, win::RGB(204, 0, 0)).Select(0).Pen(5, 0, 0).Select(1);
            bytes = w.Ellipse(0, 0, 33, 33).Take();
        } else {
            metatest::EmfWriter e(0, 0, 847, 847, 960, 960, 254, 254); // 32 pixels at 96 per inch
            bytes = e.Brush(1, 0, win::RGB(204, 0, 0)).Select(1).Select(0x80000008).Ellipse(0, 0, 33, 33).Take();
        }
        vcl::TMetafile metafile;
        vcl::TReadOnlyMemoryStream stream(bytes.data(), int64_t(bytes.size()));
        metafile.LoadFromStream(&stream);
        TGifDocument doc;
        TGifFrame frame(&doc);
        frame.Assign(&metafile);
        ASSERT_EQ(frame.Descriptor().Width, 32);
        ASSERT_EQ(frame.Descriptor().Height, 32);
        int32_t t = frame.TransparentIndex();
        ASSERT_GE(t, 0) << (wmf ? "WMF" : "EMF");
        // Each corner lies outside the inscribed circle, so it shows only the background that
        // becomes transparent.
        for (auto [x, y] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}})
            EXPECT_EQ(frame.PixelAt(x, y), t) << x << "," << y;
        EXPECT_NE(frame.PixelAt(16, 16), t);
        // RGB(204, 0, 0) reads back as the colour 0x0000CC, with red in the low byte.
        EXPECT_EQ(EntryOf(&frame, 16, 16), vcl::TColor(0x0000CC));
    }
}

// A frame made from a metafile plays it twice: on white for its picture, on black for its mask (once more on
// white, as it was, costs a third play). 200 fills of a 32 x 32 picture make the plays the work that counts.
TEST(GifImport, AFrameFromAMetafilePlaysItTwice) {
    metatest::EmfWriter e(0, 0, 847, 847, 960, 960, 254, 254);
    const std::vector<uint8_t> bytes =
        e.Brush(1, 0, win::RGB(204, 0, 0)).Select(1).Rectangle(-5, -5, 40, 40).Repeat(199).Take();
    vcl::TMetafile metafile;
    vcl::TReadOnlyMemoryStream stream(bytes.data(), int64_t(bytes.size()));
    metafile.LoadFromStream(&stream);
    vcl::TBitmap probe;
    probe.SetPixelFormat(vcl::pf24bit);
    probe.SetSize(32, 32);
    uint64_t before = win::gdi::PixelsWritten();
    probe.GetCanvas()->Draw(0, 0, &metafile);
    const uint64_t play = win::gdi::PixelsWritten() - before;
    // Guards the premise: one play writes more than 200 full fills, so any other drawing is small
    // beside it.
    ASSERT_GT(play, 200u * 32 * 32);
    TGifDocument doc;
    TGifFrame frame(&doc);
    before = win::gdi::PixelsWritten();
    frame.Assign(&metafile);
    const uint64_t work = win::gdi::PixelsWritten() - before;
    EXPECT_GE(work, 2 * play);
    // Two plays plus half of one leaves room for overhead but not for a third play.
    EXPECT_LT(work, 2 * play + play / 2);
    EXPECT_EQ(EntryOf(&frame, 16, 16), vcl::TColor(0x0000CC));
    // The rectangle covers every pixel, so playing on black finds no background and the frame
    // needs no transparent index.
    EXPECT_LT(frame.TransparentIndex(), 0) << "the picture covers its background";
}

TEST(GifImport, CopiedFramesOwnTheirExtensionsAndBitmap) {
    TGifDocument doc;
    doc.GlobalColorMap()->AppendColor(0x0000FF);
    auto* source = giftest::AddFrame(doc, 2, 1, {0, 0});
    auto* comment = new TGifCommentExtension(source);
    comment->Lines().Add("hello");
    source->GetExtensionList()->AppendItem(comment);
    // Asking for the bitmap builds it, so the copy has a built bitmap to duplicate.
    ASSERT_NE(source->FrameBitmap(), nullptr);
    TGifFrame copy(&doc);
    copy.Assign(source);
    EXPECT_TRUE(copy.BitmapBuilt());
    EXPECT_NE(copy.FrameBitmap(), source->FrameBitmap());
    // Deleting the source before reading the copy shows the copy's extension and bitmap do not
    // point into it.
    delete source;
    ASSERT_EQ(copy.GetExtensionList()->ItemCount(), 1);
    EXPECT_EQ(static_cast<TGifCommentExtension*>(copy.GetExtensionList()->ExtensionAt(0))->Lines()[0],
              "hello");
    vcl::TBitmap out;
    out.Assign(&copy);
    // Both pixels are index 0, so drawing the copy shows the global table's only colour.
    EXPECT_EQ(out.GetCanvas()->GetPixel(1, 0), 0x0000FF);
}

TEST(GifImport, ConvertingReportsProgressFromStartToEnd) {
    auto bitmap = Picture(vcl::pf24bit, 5, 70, [](int, int y) { return y < 35 ? 0x000000 : 0xFFFFFF; });
    TGifDocument doc;
    std::vector<std::pair<vcl::TProgressStage, int>> reports;
    doc.OnProgress = [&](vcl::TObject*, vcl::TProgressStage stage, uint8_t percent, bool, const vcl::TRect&,
                         const std::string& msg) {
        // Only the conversion's reports are kept; other messages would shift the indices checked
        // below.
        if (msg == "Converting...")
            reports.emplace_back(stage, percent);
    };
    doc.AppendFrame(bitmap.get());
    ASSERT_EQ(reports.size(), 5u);
    EXPECT_EQ(reports[0], std::make_pair(vcl::psStarting, 0));
    // 32 * 100 / 70 is about 45.7, reported as 45.
    EXPECT_EQ(reports[2], std::make_pair(vcl::psRunning, 45)); // row 32 of 70
    EXPECT_EQ(reports[4], std::make_pair(vcl::psEnding, 100));
}
