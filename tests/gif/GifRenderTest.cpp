// Frame rendering: bitmaps and masks, palettes, placement, tiling, transparent copies, the screen bitmap.
#include "GifTestUtil.h"

#include "gif/GifColorReduction.h"
#include "gif/GifCompose.h"
#include "gif/GifDocument.h"
#include "platform/vcl/Bitmap.h"
#include "platform/win/gdi/Gdi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

using namespace gif;
using giftest::AddFrame;
using giftest::Blue;
using giftest::Bytes;
using giftest::Green;
using giftest::Red;
using giftest::White;

namespace {

// Pixels of this colour appear as '.' in Rows, so they mark where a canvas was left as it was.
constexpr vcl::TColor Gray = 0x808080;

// A document with a screen of w x h and a global table of the colours given.
std::unique_ptr<TGifDocument> MakeDoc(int w, int h, std::initializer_list<vcl::TColor> colors) {
    // The colours go into the global table in the order given, so the first colour is index 0, the
    // second index 1, and so on.
    auto doc = std::make_unique<TGifDocument>();
    for (vcl::TColor c : colors)
        doc->GlobalColorMap()->AppendColor(c);
    doc->SetWidth(w);
    doc->SetHeight(h);
    return doc;
}

// Appends a graphic control extension to the frame's extension list that marks palette index
// `index` as transparent; the later mask and transparent-painting checks depend on it.
void MakeTransparent(TGifFrame* frame, int index) {
    auto* gce = new TGifGraphicControlExtension(frame);
    frame->GetExtensionList()->AppendItem(gce);
    gce->SetTransparentFlag(true);
    gce->SetTransparentIndex(index);
}

// A 32-bit canvas of w x h filled with one colour.
std::unique_ptr<vcl::TBitmap> Canvas(int w, int h, vcl::TColor fill) {
    // The canvas is 32-bit, so Rows and the tests that read ScanLine as uint32_t see one 4-byte
    // pixel per column.
    auto b = std::make_unique<vcl::TBitmap>();
    b->SetPixelFormat(vcl::pf32bit);
    b->SetSize(w, h);
    b->GetCanvas()->GetBrush()->SetColor(fill);
    b->GetCanvas()->FillRect({0, 0, w, h});
    return b;
}

// Each row of the canvas as a string: one letter per pixel of a known colour, '?' for others.
std::vector<std::string> Rows(vcl::TBitmap* b) {
    // GetPixel returns a TColor, so each case compares the exact colour; index 0 of an empty or
    // short table drawn black lands on case 0 and shows as 'K'.
    std::vector<std::string> rows;
    for (int y = 0; y < b->GetHeight(); ++y) {
        std::string row;
        for (int x = 0; x < b->GetWidth(); ++x) {
            switch (b->GetCanvas()->GetPixel(x, y)) {
            case Red:
                row += 'R';
                break;
            case Green:
                row += 'G';
                break;
            case Blue:
                row += 'B';
                break;
            case White:
                row += 'W';
                break;
            case Gray:
                row += '.';
                break;
            case 0:
                row += 'K';
                break;
            default:
                row += '?';
                break;
            }
        }
        rows.push_back(row);
    }
    return rows;
}

// Clips a DC to the union of two rectangles.
void ClipToEither(win::HDC dc, const win::TRect (&rects)[2]) {
    // The two rectangles are ORed into one region, so drawing may reach pixels in either rectangle
    // but none outside both.
    win::HRGN clip = win::CreateRectRgn(rects[0].Left, rects[0].Top, rects[0].Right, rects[0].Bottom);
    win::HRGN second = win::CreateRectRgn(rects[1].Left, rects[1].Top, rects[1].Right, rects[1].Bottom);
    win::CombineRgn(clip, clip, second, win::RGN_OR);
    // SelectClipRgn takes a copy of the region, so both region handles can be deleted right after.
    win::SelectClipRgn(dc, clip);
    win::DeleteObject(clip);
    win::DeleteObject(second);
}

// Rectangles are half-open: Left and Top are inside, Right and Bottom are not, the same rule GDI
// uses for clipping rectangles.
bool InsideEither(const win::TRect (&rects)[2], int x, int y) {
    for (const win::TRect& r : rects)
        if (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom)
            return true;
    return false;
}

} // namespace

TEST(GifRender, PlainBitmapKeepsIndicesAndDrawsOutOfTableIndicesBlack) {
    // Index 200 is far past the three-entry table; the bitmap must still hold the raw index, and
    // painting must show black there.
    auto doc = MakeDoc(4, 1, {Red, Green, Blue});
    TGifFrame* frame = AddFrame(*doc, 4, 1, {0, 1, 2, 200});
    vcl::TBitmap* bitmap = frame->FrameBitmap();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetPixelFormat(), vcl::pf8bit);
    const auto* row = static_cast<const uint8_t*>(bitmap->ScanLine(0));
    EXPECT_EQ(Bytes(row, row + 4), (Bytes{0, 1, 2, 200}));
    // A second FrameBitmap call must hand back the same object, not build a new one.
    EXPECT_EQ(frame->FrameBitmap(), bitmap) << "the bitmap is cached";
    auto canvas = Canvas(4, 1, White);
    frame->PaintFrame(canvas->GetCanvas(), {0, 0, 4, 1}, false, false);
    EXPECT_EQ(Rows(canvas.get())[0], "RGBK");
}

TEST(GifRender, MaskMarksTransparentPixelsWithRowsPaddedTo16Bits) {
    // The frame is 17 pixels wide so that a 1-bit mask row needs 3 bytes, which padding to 16 bits
    // rounds up to 4.
    auto doc = MakeDoc(17, 1, {Red, Green});
    Bytes pixels(17, 0);
    // Pixels 0, 9 and 16 use index 1. Pixel 0 is the top bit of byte 0 (0x80), pixel 9 is bit 6 of
    // byte 1 (0x40), and pixel 16 is the top bit of byte 2 (0x80).
    pixels[0] = pixels[9] = pixels[16] = 1;
    TGifFrame* frame = AddFrame(*doc, 17, 1, pixels);
    MakeTransparent(frame, 1);
    ASSERT_TRUE(frame->MaskAvailable());
    win::BITMAP info{};
    ASSERT_NE(win::GetObject(frame->GetMask(), sizeof info, &info), 0);
    EXPECT_EQ(info.bmWidthBytes, 4);
    EXPECT_EQ(info.bmBitsPixel, 1);
    uint8_t bits[4] = {};
    win::GetBitmapBits(frame->GetMask(), 4, bits);
    // A set mask bit marks a transparent pixel, and every other bit stays clear.
    EXPECT_EQ(bits[0], 0x80);
    EXPECT_EQ(bits[1], 0x40);
    EXPECT_EQ(bits[2], 0x80);
    // Drawn with transparency the canvas shows through; without, the colour is drawn.
    auto canvas = Canvas(17, 1, White);
    frame->PaintFrame(canvas->GetCanvas(), {0, 0, 17, 1}, true, false);
    EXPECT_EQ(Rows(canvas.get())[0], "WRRRRRRRRWRRRRRRW");
    // The second paint goes over the first without transparency, so the three white gaps become
    // green, which is index 1 of the table.
    frame->PaintFrame(canvas->GetCanvas(), {0, 0, 17, 1}, false, false);
    EXPECT_EQ(Rows(canvas.get())[0], "GRRRRRRRRGRRRRRRG");
}

TEST(GifRender, UnusedTransparentIndexGivesNoMaskAndDrawsOpaque) {
    auto doc = MakeDoc(2, 1, {Red, Green, Blue});
    TGifFrame* frame = AddFrame(*doc, 2, 1, {0, 1});
    // No pixel uses index 2, so the frame builds no mask, and transparent painting draws every
    // pixel.
    MakeTransparent(frame, 2);
    EXPECT_FALSE(frame->MaskAvailable());
    auto canvas = Canvas(2, 1, White);
    frame->PaintFrame(canvas->GetCanvas(), {0, 0, 2, 1}, true, false);
    EXPECT_EQ(Rows(canvas.get())[0], "RG");
}

TEST(GifRender, ReplacingThePaletteRebuildsTheBitmap) {
    auto doc = MakeDoc(1, 1, {Red});
    TGifFrame* frame = AddFrame(*doc, 1, 1, {0});
    // A local table overrides the global one, so index 0 of this frame is green, not the global
    // red.
    frame->GetLocalColorMap()->AppendColor(Green);
    vcl::TBitmap* before = frame->FrameBitmap();
    ASSERT_NE(before, nullptr);
    EXPECT_TRUE(frame->BitmapBuilt());
    // Replacing the palette must drop the built bitmap and flag the document's palette as
    // modified.
    frame->ReplaceFramePalette(CreateWebSafePalette());
    EXPECT_FALSE(frame->BitmapBuilt());
    EXPECT_TRUE(doc->GetPaletteModified());
    // A colour change of the local table drops the frame's palette and the next bitmap shows it.
    frame->GetLocalColorMap()->SetEntryColor(0, Blue);
    // The bitmap is freed so the next paint builds it again from the local table, where index 0 is
    // now blue.
    frame->FreeFrameBitmap();
    auto canvas = Canvas(1, 1, White);
    frame->PaintFrame(canvas->GetCanvas(), {0, 0, 1, 1}, false, false);
    EXPECT_EQ(Rows(canvas.get())[0], "B");
}

TEST(GifRender, PaintFrameScalesTheFrameIntoTheScreenRectangle) {
    auto doc = MakeDoc(40, 40, {Red});
    TGifFrame* frame = AddFrame(*doc, 20, 20, Bytes(400, 0), 10, 10);
    // The 40 x 40 screen drawn into 80 x 80 doubles everything: the frame at (10,10) size 20 maps
    // to 20..60. In the second target, 40 x 20 at (5,5), x is kept and y halved: left 5+10=15,
    // right 5+30=35, top 5+5=10, bottom 5+15=20.
    EXPECT_EQ(frame->ScaleToTarget({0, 0, 80, 80}), (vcl::TRect{20, 20, 60, 60}));
    EXPECT_EQ(frame->ScaleToTarget({5, 5, 45, 25}), (vcl::TRect{15, 10, 35, 20}));
    auto canvas = Canvas(80, 80, White);
    frame->PaintFrame(canvas->GetCanvas(), {0, 0, 80, 80}, false, false);
    auto rows = Rows(canvas.get());
    // Row 19 lies just above the frame's scaled top edge of 20, and row 60 just below its bottom
    // edge, so both rows stay white.
    EXPECT_EQ(rows[19], std::string(80, 'W'));
    EXPECT_EQ(rows[20], std::string(20, 'W') + std::string(40, 'R') + std::string(20, 'W'));
    EXPECT_EQ(rows[59][59], 'R');
    EXPECT_EQ(rows[60][40], 'W');
}

TEST(GifRender, TilesStartAtTheFramePositionAndStepByTheScreen) {
    auto doc = MakeDoc(20, 20, {Red, Blue});
    Bytes pixels(100, 0);
    // Only the top-left pixel uses index 1 (blue), so each blue pixel on the canvas shows where
    // one tile starts.
    pixels[0] = 1; // top-left corner marks each tile
    TGifFrame* frame = AddFrame(*doc, 10, 10, pixels, 5, 5);
    for (bool transparent : {false, true}) {
        if (transparent)
            MakeTransparent(frame, 0);
        auto canvas = Canvas(50, 30, White);
        frame->PaintFrame(canvas->GetCanvas(), {0, 0, 50, 30}, transparent, true);
        auto rows = Rows(canvas.get());
        std::vector<std::pair<int, int>> corners;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 50; ++x)
                if (rows[size_t(y)][size_t(x)] == 'B')
                    corners.emplace_back(x, y);
        // The tiles start at the frame's offset (5,5) and step by 20, the screen size, not by the
        // 50 x 30 target; the tiles at x 45 and y 25 are cut by the canvas edge but their corners
        // still show.
        EXPECT_EQ(corners,
                  (std::vector<std::pair<int, int>>{{5, 5}, {25, 5}, {45, 5}, {5, 25}, {25, 25}, {45, 25}}))
            << "transparent " << transparent;
        // Pixel (6,6) uses index 0: red when opaque, white when index 0 is transparent and the
        // canvas shows through.
        EXPECT_EQ(rows[6][6], transparent ? 'W' : 'R');
    }
}

TEST(GifRender, ZeroSizedScreenNeitherDividesNorLoopsForever) {
    TGifDocument doc;
    doc.GlobalColorMap()->AppendColor(Red);
    TGifFrame* frame = AddFrame(doc, 2, 2, Bytes(4, 0));
    // A width and height of 0 would give a tile step of 0 and a scale divisor of 0, so both paint
    // calls below must return.
    doc.GetHeader()->ScreenDescriptor().Width = 0; // a hostile descriptor
    doc.GetHeader()->ScreenDescriptor().Height = 0;
    auto canvas = Canvas(6, 6, White);
    frame->PaintFrame(canvas->GetCanvas(), {0, 0, 6, 6}, false, true);
    frame->PaintFrame(canvas->GetCanvas(), {0, 0, 6, 6}, false, false);
    // After both calls the bottom row of the 6 x 6 canvas must be red.
    EXPECT_EQ(Rows(canvas.get())[5], "RRRRRR");
}

TEST(GifRender, TransparentStretchCopyKeepsTheDestinationAndItsColours) {
    auto doc = MakeDoc(2, 2, {Red, Green});
    // Pixels read red, green / green, red, and index 1 (green) is transparent, so only the
    // diagonal is drawn.
    TGifFrame* frame = AddFrame(*doc, 2, 2, {0, 1, 1, 0});
    MakeTransparent(frame, 1);
    ASSERT_TRUE(frame->MaskAvailable());
    for (int scale : {1, 3}) {
        auto canvas = Canvas(6, 6, Gray);
        win::HDC dc = canvas->GetCanvas()->GetHandle();
        // The text and background colours are set to odd values to check that the copy puts them
        // back afterwards.
        win::SetTextColor(dc, 0x123456);
        win::SetBkColor(dc, 0x654321);
        win::HDC maskDC = win::CreateCompatibleDC(nullptr);
        // The mask stays owned by the frame, so the memory DC's original object is selected back
        // before the DC is deleted.
        win::HGDIOBJ old = win::SelectObject(maskDC, frame->GetMask());
        TransparentStretchCopy(dc, 0, 0, 2 * scale, 2 * scale, frame->FrameBitmap()->GetCanvas()->GetHandle(),
                               0, 0, 2, 2, maskDC, 0, 0);
        win::SelectObject(maskDC, old);
        win::DeleteDC(maskDC);
        EXPECT_EQ(win::GetTextColor(dc), 0x123456u);
        EXPECT_EQ(win::GetBkColor(dc), 0x654321u);
        auto rows = Rows(canvas.get());
        // At scale 1 only pixels (0,0) and (1,1) are drawn. At scale 3 each source pixel becomes a
        // 3 x 3 block, so row 0 starts with RRR and row 5 ends with RRR, while the gray shows
        // through elsewhere.
        EXPECT_EQ(rows[0], scale == 1 ? "R....." : "RRR...") << scale;
        EXPECT_EQ(rows[2 * scale - 1], scale == 1 ? ".R...." : "...RRR") << scale;
    }
}

// The stretched transparent copy through raster operations, as it was drawn before the one-pass copy: the
// source with its transparent pixels blacked out, the destination cleared through the mask, the two ORed.
void RasterOpStretchCopy(win::HDC dest, int dx, int dy, int dw, int dh, win::HDC source, int sw, int sh,
                         win::HBITMAP mask) {
    // Three DCs: the frame's mask, an inverted copy of it, and a colour copy of the source with
    // transparent pixels cleared to black.
    win::HDC maskDC = win::CreateCompatibleDC(nullptr), monoDC = win::CreateCompatibleDC(dest),
             colorDC = win::CreateCompatibleDC(dest);
    win::HBITMAP mono = win::CreateBitmap(sw, sh, 1, 1, nullptr), color = win::CreateCompatibleBitmap(dest, sw, sh);
    win::HGDIOBJ oldMask = win::SelectObject(maskDC, mask), oldMono = win::SelectObject(monoDC, mono),
                 oldColor = win::SelectObject(colorDC, color);
    // After inversion, opaque pixels are 1 (white) and transparent pixels are 0.
    win::BitBlt(monoDC, 0, 0, sw, sh, maskDC, 0, 0, win::NOTSRCCOPY);
    // A mono-to-colour copy maps 0 to the DC's text colour and 1 to its background colour. With
    // the defaults of a new DC, black and white, transparent pixels become black and opaque pixels
    // white.
    win::BitBlt(colorDC, 0, 0, sw, sh, monoDC, 0, 0, win::SRCCOPY);
    // ANDing with the source keeps opaque colours and leaves transparent pixels at 0.
    win::BitBlt(colorDC, 0, 0, sw, sh, source, 0, 0, win::SRCAND);
    // Black text and white background make the next mono-to-colour stretch turn transparent (1)
    // pixels white, so AND keeps the destination, and opaque (0) pixels black, so AND clears it.
    win::SetTextColor(dest, 0x000000);
    win::SetBkColor(dest, 0xFFFFFF);
    win::StretchBlt(dest, dx, dy, dw, dh, maskDC, 0, 0, sw, sh, win::SRCAND);
    // ORing the cleared destination with the blacked-out source puts the source colour in opaque
    // places and leaves transparent ones unchanged.
    win::StretchBlt(dest, dx, dy, dw, dh, colorDC, 0, 0, sw, sh, win::SRCPAINT);
    win::SelectObject(maskDC, oldMask);
    win::SelectObject(monoDC, oldMono);
    win::SelectObject(colorDC, oldColor);
    win::DeleteObject(mono);
    win::DeleteObject(color);
    for (win::HDC dc : {maskDC, monoDC, colorDC})
        win::DeleteDC(dc);
}

TEST(GifRender, TransparentStretchCopyDrawsWhatTheRasterOperationsDrew) {
    // Enlarged, shrunk, one axis each way, at odd offsets and over the target's edges, into 24- and 32-bit
    // targets of random pixels (alpha bytes included), under both stretch modes: every byte as before.
    std::mt19937 rng(7);
    // 37 x 23 is small and odd in both sizes, so every case stretches by a ratio that is not a
    // whole number.
    constexpr int fw = 37, fh = 23;
    auto doc = std::make_unique<TGifDocument>();
    for (int i = 0; i < 256; ++i)
        doc->GlobalColorMap()->AppendColor(vcl::TColor(rng() & 0xFFFFFF));
    Bytes pixels(size_t(fw) * fh);
    for (auto& p : pixels)
        p = uint8_t(rng() % 4 == 0 ? 9 : rng() % 256);
    TGifFrame* frame = AddFrame(*doc, fw, fh, pixels);
    MakeTransparent(frame, 9);
    ASSERT_TRUE(frame->MaskAvailable());
    win::HDC source = frame->FrameBitmap()->GetCanvas()->GetHandle();
    struct Case {
        int X, Y, W, H;
    } cases[] = {{0, 0, 74, 46}, {3, 5, 111, 23}, {-10, -7, 80, 60}, {60, 40, 55, 30}, {1, 2, 20, 11},
                 {0, 0, 37, 50}, {5, 0, 18, 46},  {0, 0, 1, 1},      {-97, 3, 190, 9}};
    for (vcl::TPixelFormat format : {vcl::pf24bit, vcl::pf32bit})
        for (int mode : {win::BLACKONWHITE, win::COLORONCOLOR})
            for (const Case& c : cases) {
                SCOPED_TRACE(::testing::Message() << (format == vcl::pf24bit ? 24 : 32) << " bits, mode " << mode
                                                  << ", " << c.X << "," << c.Y << " " << c.W << "x" << c.H);
                vcl::TBitmap before, after;
                for (vcl::TBitmap* b : {&before, &after}) {
                    b->SetPixelFormat(format);
                    // The two targets are filled below with the same random bytes, alpha included,
                    // so any difference comes from the copy alone.
                    b->SetSize(97, 61);
                }
                // Only the pixel bytes are filled and compared: 291 per row at 24 bits and 388 at
                // 32 bits, with any row padding left out.
                const int rowBytes = format == vcl::pf24bit ? 3 * 97 : 4 * 97;
                for (int y = 0; y < 61; ++y)
                    for (int x = 0; x < rowBytes; ++x) {
                        const auto v = uint8_t(rng());
                        static_cast<uint8_t*>(before.ScanLine(y))[x] = v;
                        static_cast<uint8_t*>(after.ScanLine(y))[x] = v;
                    }
                win::HDC old = before.GetCanvas()->GetHandle(), now = after.GetCanvas()->GetHandle();
                // Both DCs get the same stretch mode, so the two paths shrink with the same rule.
                win::SetStretchBltMode(old, mode);
                win::SetStretchBltMode(now, mode);
                RasterOpStretchCopy(old, c.X, c.Y, c.W, c.H, source, fw, fh, frame->GetMask());
                win::HDC maskDC = win::CreateCompatibleDC(nullptr);
                win::HGDIOBJ oldMask = win::SelectObject(maskDC, frame->GetMask());
                TransparentStretchCopy(now, c.X, c.Y, c.W, c.H, source, 0, 0, fw, fh, maskDC, 0, 0);
                win::SelectObject(maskDC, oldMask);
                win::DeleteDC(maskDC);
                // The reference leaves the DC's text and background colours at black and white,
                // but only pixel bytes are compared here.
                for (int y = 0; y < 61; ++y)
                    ASSERT_EQ(0, std::memcmp(before.ScanLine(y), after.ScanLine(y), size_t(rowBytes))) << y;
            }
}

TEST(GifRender, LargeFramesSampledShowWhatTheirBitmapShows) {
    // A frame above the size drawn without a bitmap is sampled straight from its pixels (1:1 a run of each
    // row, opaque ones through plain memory in strips). The same frame's bitmap, drawn through the general
    // path (a stretched copy, or the masked copy when transparent), must show the same colours: tables of
    // 2, 16 and 256 entries (indices beyond a short table show black), with and without a transparent index,
    // at an odd width, hanging over every edge of the target, and twice as large. Only the alpha bytes may
    // differ: a sampled pixel carries 0 there, a copy from the bitmap keeps the target's.
    constexpr int fw = 1001, fh = 501, tw = 301, th = 201;
    std::mt19937 rng(5);
    struct Place {
        int X, Y, Scale;
    } places[] = {{-350, -150, 1}, {100, 50, 1}, {-900, -400, 1}, {-1, -1, 1}, {-350, -150, 2}, {37, 11, 2}};
    for (int entries : {2, 16, 256})
        for (bool transparent : {false, true}) {
            auto doc = std::make_unique<TGifDocument>();
            for (int i = 0; i < entries; ++i)
                doc->GlobalColorMap()->AppendColor(vcl::TColor(rng() & 0xFFFFFF));
            Bytes pixels(size_t(fw) * fh);
            for (auto& p : pixels)
                p = uint8_t(rng() % std::min(entries + 1, 256));
            TGifFrame* frame = AddFrame(*doc, fw, fh, pixels);
            if (transparent)
                MakeTransparent(frame, entries / 2);
            for (const Place& p : places) {
                SCOPED_TRACE(::testing::Message() << entries << " entries" << (transparent ? ", transparent" : "")
                                                  << " at " << p.X << "," << p.Y << " x" << p.Scale);
                const vcl::TRect rect{p.X, p.Y, p.X + fw * p.Scale, p.Y + fh * p.Scale};
                auto sampled = Canvas(tw, th, Gray), general = Canvas(tw, th, Gray);
                for (int y = 0; y < th; ++y)
                    for (int x = 0; x < tw; ++x) {
                        const uint32_t c = rng() & 0xFFFFFF;
                        static_cast<uint32_t*>(sampled->ScanLine(y))[x] = c;
                        static_cast<uint32_t*>(general->ScanLine(y))[x] = c;
                    }
                frame->PaintFrameAt(sampled->GetCanvas(), rect, transparent, false);
                // The sampled path must not leave a built bitmap behind; this is what shows the
                // frame really was sampled.
                EXPECT_FALSE(frame->BitmapBuilt());

                vcl::TBitmap* bitmap = frame->FrameBitmap();
                ASSERT_NE(bitmap, nullptr);
                // A transparent index that no pixel uses gives no mask, and such a frame is drawn
                // opaque, as in the earlier test with index 2.
                if (transparent && frame->MaskAvailable()) {
                    win::HDC maskDC = win::CreateCompatibleDC(nullptr);
                    win::HGDIOBJ old = win::SelectObject(maskDC, frame->GetMask());
                    TransparentStretchCopy(general->GetCanvas()->GetHandle(), rect.Left, rect.Top,
                                           rect.Right - rect.Left, rect.Bottom - rect.Top,
                                           bitmap->GetCanvas()->GetHandle(), 0, 0, fw, fh, maskDC, 0, 0);
                    win::SelectObject(maskDC, old);
                    win::DeleteDC(maskDC);
                } else {
                    general->GetCanvas()->StretchDraw(rect, bitmap);
                }
                frame->FreeFrameBitmap();
                for (int y = 0; y < th; ++y) {
                    const auto* a = static_cast<const uint32_t*>(sampled->ScanLine(y));
                    const auto* b = static_cast<const uint32_t*>(general->ScanLine(y));
                    for (int x = 0; x < tw; ++x)
                        ASSERT_EQ(a[x] & 0xFFFFFF, b[x] & 0xFFFFFF) << x << "," << y;
                }
            }
        }
}

TEST(GifRender, LargeFramesSampledInPlaceKeepTheClippingAndTheOrigin) {
    // A 32-bit target takes a large frame's samples in its own pixels, a 24-bit one through a buffer. Both
    // show what the rules give, through a window origin and a clipping region of two rectangles: inside the
    // clipping the colour of the source pixel under the target pixel (pixel (x - left) / scale of the row)
    // with a top byte of 0 in the 32-bit target, and the target as it was under a transparent pixel; outside
    // the clipping the target as it was, its top byte included.
    constexpr int fw = 800, fh = 700, tw = 240, th = 160, left = -100, top = -50;
    // Device pixel (x,y) is logical (x+30, y-20). With the frame's left at -100 and top at -50,
    // device (10,10) at scale 2 shows column (10+30+100)/2 = 70 and row (10-20+50)/2 = 20.
    constexpr int originX = 30, originY = -20; // logical (30, -20) is target pixel (0, 0)
    std::mt19937 rng(9);
    auto doc = std::make_unique<TGifDocument>();
    for (int i = 0; i < 16; ++i)
        doc->GlobalColorMap()->AppendColor(vcl::TColor(rng() & 0xFFFFFF));
    Bytes pixels(size_t(fw) * fh);
    for (auto& p : pixels)
        p = uint8_t(rng() % 16);
    TGifFrame* frame = AddFrame(*doc, fw, fh, pixels);
    // Index 3 is always marked transparent; the `transparent` argument decides whether painting
    // honours it.
    MakeTransparent(frame, 3);
    // The clipping rectangles are in device pixels, the same units InsideEither is given below.
    const win::TRect clipRects[] = {{10, 10, 100, 80}, {120, 50, 230, 150}};
    auto clipped = [&](int x, int y) { return InsideEither(clipRects, x, y); };
    for (int scale : {1, 2})
        for (bool transparent : {false, true})
            for (vcl::TPixelFormat format : {vcl::pf32bit, vcl::pf24bit}) {
                SCOPED_TRACE(::testing::Message() << "x" << scale << (transparent ? " transparent" : " opaque")
                                                  << (format == vcl::pf32bit ? " 32" : " 24") << "-bit");
                vcl::TBitmap target;
                target.SetPixelFormat(format);
                target.SetSize(tw, th);
                const int bytes = format == vcl::pf32bit ? 4 : 3;
                for (int y = 0; y < th; ++y)
                    for (int i = 0; i < tw * bytes; ++i)
                        static_cast<uint8_t*>(target.ScanLine(y))[i] = uint8_t(rng());
                std::vector<std::vector<uint8_t>> before;
                for (int y = 0; y < th; ++y) {
                    const auto* row = static_cast<const uint8_t*>(target.ScanLine(y));
                    before.emplace_back(row, row + tw * bytes);
                }
                win::HDC dc = target.GetCanvas()->GetHandle();
                // The origin is set before the clip, and the clip stays in device units, so the
                // two are checked independently.
                win::SetWindowOrgEx(dc, originX, originY, nullptr);
                ClipToEither(dc, clipRects);
                frame->PaintFrameAt(target.GetCanvas(), {left, top, left + fw * scale, top + fh * scale},
                                    transparent, false);
                for (int y = 0; y < th; ++y) {
                    const auto* row = static_cast<const uint8_t*>(target.ScanLine(y));
                    for (int x = 0; x < tw; ++x) {
                        const uint8_t* was = before[size_t(y)].data() + x * bytes;
                        const uint8_t index =
                            pixels[size_t((y + originY - top) / scale) * fw + size_t((x + originX - left) / scale)];
                        // For a 24-bit target want[3] is never compared, since memcmp reads only 3
                        // bytes.
                        uint8_t want[4] = {was[0], was[1], was[2], bytes == 4 ? was[3] : uint8_t(0)};
                        if (clipped(x, y) && !(transparent && index == 3)) {
                            const TGifRGB c = doc->GlobalColorMap()->Entry(index);
                            want[0] = c.Blue;
                            want[1] = c.Green;
                            want[2] = c.Red;
                            // The sampled path writes 0 into the top byte of a 32-bit target.
                            want[3] = 0;
                        }
                        ASSERT_EQ(0, std::memcmp(row + x * bytes, want, size_t(bytes))) << x << "," << y;
                    }
                }
            }
}

TEST(GifRender, FramesDrawnThroughTheirBitmapShowTheNearestPixelWhenEnlarged) {
    // A 640 x 480 frame, drawn through its bitmap and mask, enlarged twice, five times across and one and a
    // half down, and by a quarter, into a 32-bit target of random pixels clipped to two rectangles that share
    // rows. Inside the clipping each target pixel shows the frame pixel whose centre is nearest its own
    // (column ((2 * (x - left) + 1) * 640) / (2 * width) of the frame), the target's top byte kept, and the
    // target as it was under a transparent pixel; outside it the target as it was.
    constexpr int fw = 640, fh = 480, tw = 900, th = 600, transparentIndex = 9;
    std::mt19937 rng(13);
    auto doc = std::make_unique<TGifDocument>();
    for (int i = 0; i < 256; ++i)
        doc->GlobalColorMap()->AppendColor(vcl::TColor(rng() & 0xFFFFFF));
    // The screen matches the frame, so the target rectangle alone sets the scale.
    doc->SetWidth(fw);
    doc->SetHeight(fh);
    Bytes pixels(size_t(fw) * fh);
    for (auto& p : pixels)
        p = uint8_t(rng() % 4 == 0 ? transparentIndex : rng() % 256);
    TGifFrame* frame = AddFrame(*doc, fw, fh, pixels);
    MakeTransparent(frame, transparentIndex);
    // 640 x 480 is below the sampled-drawing size, so this frame goes through its bitmap and mask.
    ASSERT_FALSE(frame->DrawsSampled());
    // The two rectangles share rows 100..499 and leave columns 450..460 between them, so clipping
    // splits those rows into two runs.
    const win::TRect clipRects[] = {{0, 0, 450, 600}, {461, 100, 900, 500}};
    auto clipped = [&](int x, int y) { return InsideEither(clipRects, x, y); };
    struct Place {
        int X, Y, W, H;
    } places[] = {{-101, -61, 1280, 960}, {-1016, 7, 3200, 720}, {3, -5, 800, 600}};
    for (const Place& p : places)
        for (bool transparent : {true, false}) {
            SCOPED_TRACE(::testing::Message() << p.W << "x" << p.H << " at " << p.X << "," << p.Y
                                              << (transparent ? ", transparent" : ", opaque"));
            vcl::TBitmap target;
            target.SetPixelFormat(vcl::pf32bit);
            target.SetSize(tw, th);
            for (int y = 0; y < th; ++y)
                for (int x = 0; x < tw; ++x)
                    static_cast<uint32_t*>(target.ScanLine(y))[x] = uint32_t(rng());
            std::vector<uint32_t> before(size_t(tw) * th);
            for (int y = 0; y < th; ++y)
                std::memcpy(before.data() + size_t(y) * tw, target.ScanLine(y), size_t(tw) * 4);
            win::HDC dc = target.GetCanvas()->GetHandle();
            ClipToEither(dc, clipRects);
            frame->PaintFrameAt(target.GetCanvas(), {p.X, p.Y, p.X + p.W, p.Y + p.H}, transparent, false);
            for (int y = 0; y < th; ++y) {
                const auto* row = static_cast<const uint32_t*>(target.ScanLine(y));
                for (int x = 0; x < tw; ++x) {
                    const uint32_t was = before[size_t(y) * tw + size_t(x)];
                    uint32_t want = was;
                    if (clipped(x, y) && x >= p.X && x < p.X + p.W && y >= p.Y && y < p.Y + p.H) {
                        // At 1280 wide and X = -101, target x 0 gives (203 * 640) / 2560 = 50, the
                        // frame column whose centre 50.5 lies under it. At 800 wide and X = 3,
                        // target x 3 gives 640 / 1600 = 0.
                        const int64_t fx = ((2 * int64_t(x - p.X) + 1) * fw) / (2 * int64_t(p.W));
                        const int64_t fy = ((2 * int64_t(y - p.Y) + 1) * fh) / (2 * int64_t(p.H));
                        const uint8_t index = pixels[size_t(fy) * fw + size_t(fx)];
                        if (!(transparent && index == transparentIndex)) {
                            const TGifRGB c = doc->GlobalColorMap()->Entry(index);
                            want =
                                (was & 0xFF000000u) | uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue;
                        }
                    }
                    ASSERT_EQ(row[x], want) << x << "," << y;
                }
            }
        }
}

TEST(GifRender, DitheredFramesUseTheWebPaletteAndKeepTheirMask) {
    auto doc = MakeDoc(5, 2, {0x336699, 0x000000});
    // With dithering on, the frame bitmap holds indices into the web-safe palette, not into the
    // document's table.
    doc->SetPaintOptions(TGifPaintOptions{gpoDither});
    ASSERT_TRUE(doc->DitherActive());
    // Index 1 is at (2,0) and (4,1). It is the transparent index, and those two pixels read 0 in
    // the bitmap.
    TGifFrame* frame = AddFrame(*doc, 5, 2, {0, 0, 1, 0, 0, 0, 0, 0, 0, 1});
    MakeTransparent(frame, 1);
    ASSERT_TRUE(frame->MaskAvailable());
    vcl::TBitmap* bitmap = frame->FrameBitmap();
    // 0x336699 is red 0x99, green 0x66, blue 0x33: cube place 3*36 + 2*6 + 1.
    for (int y = 0; y < 2; ++y) {
        const auto* row = static_cast<const uint8_t*>(bitmap->ScanLine(y));
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(row[x], (x == 2 && y == 0) || (x == 4 && y == 1) ? 0 : 121) << x << "," << y;
    }
    auto canvas = Canvas(5, 2, White);
    frame->PaintFrame(canvas->GetCanvas(), {0, 0, 5, 2}, true, false);
    // Column 2 is transparent, so the white canvas shows through there.
    EXPECT_EQ(Rows(canvas.get())[0].substr(2, 1), "W");
}

TEST(GifRender, PalettesComeFromTheTablesAndFailWithoutAny) {
    TGifDocument doc;
    TGifFrame* frame = AddFrame(doc, 1, 1, {0});
    // The inner try checks the message and then rethrows, so EXPECT_THROW still sees the
    // EGifError.
    EXPECT_THROW(
        {
            try {
                doc.GetPalette();
            } catch (const EGifError& e) {
                EXPECT_STREQ(e.what(), "No global or local color table defined");
                throw;
            }
        },
        EGifError);
    // With no global table, the palette comes from the first frame's local table, whose entry 0 is
    // green.
    frame->GetLocalColorMap()->AppendColor(Green);
    win::HPALETTE palette = doc.GetPalette();
    ASSERT_NE(palette, nullptr);
    win::PALETTEENTRY e{};
    win::GetPaletteEntries(palette, 0, 1, &e);
    EXPECT_EQ(e.peGreen, 255);
    // Appending to the global table must drop the cached palette, and the global table then
    // provides entry 0.
    doc.GlobalColorMap()->AppendColor(Blue);
    ASSERT_NE(doc.GetPalette(), nullptr);
    win::GetPaletteEntries(doc.GetPalette(), 0, 1, &e);
    EXPECT_EQ(e.peBlue, 255) << "the global table's colour change dropped the cached palette";
}

TEST(GifRender, ScreenBitmapShowsFrameZeroOnTheScreen) {
    auto doc = MakeDoc(3, 1, {Red, Green});
    AddFrame(*doc, 3, 1, {0, 1, 0});
    vcl::TBitmap* screen = doc->ScreenBitmap();
    ASSERT_NE(screen, nullptr);
    // A frame that covers the whole screen gives a screen bitmap that keeps its 8-bit format.
    EXPECT_EQ(screen->GetPixelFormat(), vcl::pf8bit) << "a copy of frame 0's bitmap";
    EXPECT_EQ(Rows(screen)[0], "RGR");
    // The screen bitmap is cached, so a second call returns the same object.
    EXPECT_EQ(doc->ScreenBitmap(), screen);

    auto small = MakeDoc(4, 2, {Red, Green});
    // A 2 x 1 frame at (1,1) on a 4 x 2 screen covers only the middle of row 1; the rest of the
    // screen shows white.
    AddFrame(*small, 2, 1, {1, 1}, 1, 1);
    vcl::TBitmap* painted = small->ScreenBitmap();
    ASSERT_NE(painted, nullptr);
    EXPECT_EQ(Rows(painted)[1], "WGGW");
    EXPECT_EQ(Rows(painted)[0], "WWWW");
    // Freeing the screen bitmap clears the cache. Assign below takes a screen bitmap again, so it
    // must rebuild one.
    small->FreeScreenBitmap();
    EXPECT_EQ(small->GetCachedBitmap(), nullptr);
    vcl::TBitmap copy;
    copy.Assign(small.get());
    EXPECT_EQ(Rows(&copy)[1], "WGGW") << "a bitmap takes the screen bitmap";
}

TEST(GifRender, RenderingReportsProgressAndLargeFramesRender) {
    auto doc = MakeDoc(1000, 600, {Red, Green});
    TGifFrame* frame = AddFrame(*doc, 1000, 600, Bytes(600000, 1));
    std::vector<int> percents;
    // Every report must name the frame as the sender and carry the rendering message.
    doc->OnProgress = [&](vcl::TObject* sender, vcl::TProgressStage, uint8_t percent, bool, const vcl::TRect&,
                          const std::string& msg) {
        EXPECT_EQ(sender, frame);
        EXPECT_EQ(msg, "Rendering...");
        percents.push_back(percent);
    };
    vcl::TBitmap* bitmap = frame->FrameBitmap();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetWidth(), 1000);
    EXPECT_EQ(static_cast<const uint8_t*>(bitmap->ScanLine(599))[999], 1);
    // 600 rows reported every 32 rows gives rows 0, 32, ..., 576, which is 19 reports, plus one at
    // the start and one at the end: 21.
    ASSERT_EQ(percents.size(), 2u + 19u); // start, rows 0, 32, ..., 576, end
    EXPECT_EQ(percents.front(), 0);
    EXPECT_EQ(percents.back(), 100);
}

// Without a global table, a frame without a local one has no colours: it shows black wherever it is drawn
// (its bitmap, the frame painted, the composed screen), never the first frame's local table.
TEST(GifRender, AFrameWithNeitherTableIsBlackEverywhere) {
    // No global table is added, so only the first frame, through its local table, has any colours.
    TGifDocument doc;
    doc.SetWidth(2);
    doc.SetHeight(1);
    TGifFrame* first = AddFrame(doc, 2, 1, {0, 1});
    first->GetLocalColorMap()->AppendColor(Red);
    first->GetLocalColorMap()->AppendColor(Green);
    // The second frame has no local table, so indices 1 and 0 have no colour to look up.
    TGifFrame* second = AddFrame(doc, 2, 1, {1, 0});
    auto canvas = Canvas(2, 1, White);
    first->PaintFrame(canvas->GetCanvas(), {0, 0, 2, 1}, false, false);
    EXPECT_EQ(Rows(canvas.get())[0], "RG");
    auto bitmap = Canvas(2, 1, White);
    // Drawing the second frame's bitmap must give black, not the first frame's red and green.
    bitmap->GetCanvas()->Draw(0, 0, second->FrameBitmap());
    EXPECT_EQ(Rows(bitmap.get())[0], "KK");
    second->PaintFrame(canvas->GetCanvas(), {0, 0, 2, 1}, false, false);
    EXPECT_EQ(Rows(canvas.get())[0], "KK");
    // The composer's pixels are checked after each Next: red (0xFF0000) at (0,0) for frame 0, then
    // 0 at both pixels once the colourless second frame is drawn.
    TGifComposer composer(&doc, White, false);
    ASSERT_TRUE(composer.Next());
    EXPECT_EQ(composer.Pixel(0, 0), 0xFF0000u);
    ASSERT_TRUE(composer.Next());
    EXPECT_EQ(composer.Pixel(0, 0), 0u);
    EXPECT_EQ(composer.Pixel(1, 0), 0u);
}
