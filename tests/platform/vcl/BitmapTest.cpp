#include "platform/vcl/Exceptions.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Streams.h"
#include "platform/win/gdi/Gdi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace vcl;

namespace {

// The colour of a pixel read straight from the bitmap's rows, as a TColor.
TColor PixelAt(TBitmap& b, int x, int y) {
    uint32_t rgb = DibPixelColor(b.GetDibFormat(), static_cast<const uint8_t*>(b.ScanLine(y)), x);
    return TColor((rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16));
}

void SetAt(TBitmap& b, int x, int y, TColor c) {
    uint32_t rgb = uint32_t(c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF);
    SetDibPixelColor(b.GetDibFormat(), static_cast<uint8_t*>(b.ScanLine(y)), x, rgb);
}

// Colours every depth holds exactly (the 8-bit table is the halftone cube, channels in steps of 51).
const std::vector<TColor> Exact = {clBlack, clWhite, clRed, clLime, clBlue, clYellow, clFuchsia, clAqua};

const char* Name(TPixelFormat pf) {
    static const char* names[] = {"pfDevice", "pf1bit",  "pf4bit",  "pf8bit",  "pf15bit",
                                  "pf16bit",  "pf24bit", "pf32bit", "pfCustom"};
    return names[pf];
}

} // namespace

TEST(TBitmap, ScanLineAddressesBottomUpRowsPaddedToFourBytes) {
    struct Case {
        TPixelFormat Format;
        int RowBytes; // for a width of 5
    };
    for (Case c : {Case{pf1bit, 4}, Case{pf4bit, 4}, Case{pf8bit, 8}, Case{pf15bit, 12}, Case{pf16bit, 12},
                   Case{pf24bit, 16}, Case{pf32bit, 20}}) {
        SCOPED_TRACE(Name(c.Format));
        TBitmap b;
        b.SetPixelFormat(c.Format);
        b.SetSize(5, 3);
        auto* row0 = static_cast<uint8_t*>(b.ScanLine(0));
        auto* row1 = static_cast<uint8_t*>(b.ScanLine(1));
        auto* row2 = static_cast<uint8_t*>(b.ScanLine(2));
        EXPECT_EQ(row0 - row1, c.RowBytes);
        EXPECT_EQ(row1 - row2, c.RowBytes);
        EXPECT_EQ(b.GetPixelFormat(), c.Format);
        // The last row is the start of the pixel block, as in the section itself.
        win::DIBSECTION ds{};
        ASSERT_EQ(win::GetObject(reinterpret_cast<win::HGDIOBJ>(b.GetHandle()), sizeof ds, &ds),
                  int(sizeof ds));
        EXPECT_EQ(row2, ds.dsBm.bmBits);
        for (int row : {-1, 3}) {
            try {
                b.ScanLine(row);
                ADD_FAILURE() << "row " << row << " accepted";
            } catch (const EInvalidGraphicOperation& e) {
                EXPECT_STREQ(e.what(), "Scan line index out of range");
            }
        }
    }
}

TEST(TBitmap, PixelFormatConversionsKeepPixels) {
    for (TPixelFormat to : {pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfDevice}) {
        SCOPED_TRACE(Name(to));
        TBitmap b;
        b.SetPixelFormat(pf24bit);
        b.SetSize(int(Exact.size()), 2);
        for (int x = 0; x < int(Exact.size()); ++x) {
            SetAt(b, x, 0, Exact[x]);
            SetAt(b, x, 1, Exact[Exact.size() - 1 - x]);
        }
        b.SetPixelFormat(to);
        EXPECT_EQ(b.GetPixelFormat(), to);
        b.SetPixelFormat(pf24bit);
        for (int x = 0; x < int(Exact.size()); ++x) {
            EXPECT_EQ(PixelAt(b, x, 0), Exact[x]) << x;
            EXPECT_EQ(PixelAt(b, x, 1), Exact[Exact.size() - 1 - x]) << x;
        }
    }
    // One bit keeps black and white.
    TBitmap mono;
    mono.SetPixelFormat(pf24bit);
    mono.SetSize(3, 1);
    SetAt(mono, 0, 0, clBlack);
    SetAt(mono, 1, 0, clWhite);
    SetAt(mono, 2, 0, clBlack);
    mono.SetMonochrome(true);
    EXPECT_TRUE(mono.GetMonochrome());
    EXPECT_EQ(mono.GetPixelFormat(), pf1bit);
    EXPECT_EQ(PixelAt(mono, 0, 0), clBlack);
    EXPECT_EQ(PixelAt(mono, 1, 0), clWhite);
}

TEST(TBitmap, ResizingKeepsTheTopLeftAndFillsNewPixelsWhite) {
    for (TPixelFormat pf : {pf1bit, pf4bit, pf8bit, pf16bit, pf24bit, pf32bit}) {
        SCOPED_TRACE(Name(pf));
        TBitmap b;
        b.SetPixelFormat(pf);
        b.SetSize(3, 2);
        SetAt(b, 0, 0, clBlack);
        SetAt(b, 2, 0, clBlack);
        SetAt(b, 1, 1, clBlack);
        b.SetSize(11, 4);
        EXPECT_EQ(b.GetPixelFormat(), pf);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 11; ++x) {
                bool black = (y == 0 && (x == 0 || x == 2)) || (y == 1 && x == 1);
                EXPECT_EQ(PixelAt(b, x, y), black ? clBlack : clWhite) << x << "," << y;
            }
        b.SetWidth(2);
        b.SetHeight(1);
        EXPECT_EQ(PixelAt(b, 0, 0), clBlack);
        EXPECT_EQ(PixelAt(b, 1, 0), clWhite);
        // A size beyond what the layer allocates is refused and leaves the bitmap as it was.
        EXPECT_THROW(b.SetSize(1 << 20, 1 << 20), EOutOfResources);
        EXPECT_EQ(b.GetWidth(), 2);
        b.SetSize(0, 0);
        EXPECT_TRUE(b.GetEmpty());
        EXPECT_THROW(b.ScanLine(0), EInvalidGraphicOperation);
    }
}

TEST(TBitmap, CanvasDrawingLandsInScanLineMemory) {
    for (TPixelFormat pf : {pf8bit, pf24bit, pf32bit}) {
        SCOPED_TRACE(Name(pf));
        TBitmap b;
        b.SetPixelFormat(pf);
        b.SetSize(6, 4);
        TCanvas* c = b.GetCanvas();
        c->GetBrush()->SetColor(clRed);
        c->FillRect(Rect(1, 1, 4, 3)); // right and bottom edges are outside
        c->SetPixel(5, 0, clBlue);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) {
                TColor want = (x >= 1 && x < 4 && y >= 1 && y < 3) ? clRed
                              : (x == 5 && y == 0)                 ? clBlue
                                                                   : clWhite;
                EXPECT_EQ(PixelAt(b, x, y), want) << x << "," << y;
                EXPECT_EQ(c->GetPixel(x, y), want) << x << "," << y;
            }
        // And memory written through ScanLine shows on the canvas.
        SetAt(b, 0, 3, clLime);
        EXPECT_EQ(c->GetPixel(0, 3), clLime);
    }
}

TEST(TBitmap, ChangesNotifyAndSetModified) {
    TBitmap b;
    int changes = 0;
    b.OnChange = [&](TObject*) { ++changes; };
    b.SetSize(4, 4);
    EXPECT_EQ(changes, 1);
    b.SetSize(4, 4); // unchanged: nothing
    EXPECT_EQ(changes, 1);
    b.GetCanvas()->FillRect(Rect(0, 0, 2, 2));
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(b.GetModified());
}

TEST(TBitmap, StreamsRoundTripEveryFormat) {
    for (TPixelFormat pf : {pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit}) {
        SCOPED_TRACE(Name(pf));
        TBitmap b;
        b.SetPixelFormat(pf);
        b.SetSize(7, 3);
        SetAt(b, 0, 0, clBlack);
        SetAt(b, 6, 2, clBlack);
        TMemoryStream stream;
        b.SaveToStream(&stream);
        stream.SetPosition(0);
        TBitmap c;
        c.LoadFromStream(&stream);
        EXPECT_EQ(c.GetPixelFormat(), pf);
        EXPECT_EQ(c.GetWidth(), 7);
        EXPECT_EQ(c.GetHeight(), 3);
        EXPECT_TRUE(c.Equals(&b));
        EXPECT_EQ(PixelAt(c, 6, 2), clBlack);
        EXPECT_EQ(PixelAt(c, 5, 2), clWhite);
    }
    // A refused stream leaves the bitmap as it was.
    TBitmap b;
    b.SetSize(2, 2);
    const uint8_t junk[] = {'B', 'M', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    TReadOnlyMemoryStream bad(junk, sizeof junk);
    EXPECT_THROW(b.LoadFromStream(&bad), EInvalidGraphic);
    EXPECT_EQ(b.GetWidth(), 2);
}

TEST(TBitmap, AssignCopiesPixelsPaletteAndTransparency) {
    TBitmap a;
    a.SetPixelFormat(pf8bit);
    a.SetSize(3, 2);
    SetAt(a, 1, 1, clRed);
    a.SetTransparentColor(clRed);
    a.SetTransparent(true);
    TBitmap b;
    b.Assign(&a);
    EXPECT_EQ(b.GetPixelFormat(), pf8bit);
    EXPECT_EQ(PixelAt(b, 1, 1), clRed);
    EXPECT_EQ(b.GetTransparentMode(), tmFixed);
    EXPECT_EQ(b.GetTransparentColor(), clRed);
    EXPECT_TRUE(b.GetTransparent());
    EXPECT_NE(b.GetPalette(), a.GetPalette());
    // The copy is independent.
    SetAt(a, 0, 0, clBlack);
    EXPECT_EQ(PixelAt(b, 0, 0), clWhite);
}

TEST(TBitmap, TransparentColorAndMask) {
    TBitmap b;
    b.SetPixelFormat(pf24bit);
    b.SetSize(17, 2);
    SetAt(b, 0, 1, clFuchsia); // bottom-left decides in tmAuto
    SetAt(b, 16, 0, clFuchsia);
    EXPECT_EQ(b.GetTransparentMode(), tmAuto);
    EXPECT_EQ(b.GetTransparentColor(), clFuchsia);
    // The mask is monochrome, rows padded to 16 bits, set where the transparent colour is.
    win::HBITMAP mask = b.GetMaskHandle();
    ASSERT_NE(mask, nullptr);
    win::BITMAP bm{};
    ASSERT_GT(win::GetObject(reinterpret_cast<win::HGDIOBJ>(mask), sizeof bm, &bm), 0);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    EXPECT_EQ(bm.bmWidth, 17);
    TBitmap m;
    m.SetHandle(b.ReleaseMaskHandle());
    EXPECT_EQ(PixelAt(m, 16, 0), clWhite);
    EXPECT_EQ(PixelAt(m, 0, 1), clWhite);
    EXPECT_EQ(PixelAt(m, 1, 1), clBlack);
    b.SetTransparentColor(clBlue);
    EXPECT_EQ(b.GetTransparentMode(), tmFixed);
    b.SetTransparentMode(tmAuto);
    EXPECT_EQ(b.GetTransparentColor(), clFuchsia);
}

TEST(TBitmap, DrawStretchesAndHonoursTransparency) {
    TBitmap src;
    src.SetPixelFormat(pf24bit);
    src.SetSize(2, 1);
    SetAt(src, 0, 0, clRed);
    SetAt(src, 1, 0, clBlue);
    TBitmap dst;
    dst.SetPixelFormat(pf24bit);
    dst.SetSize(6, 2);
    dst.GetCanvas()->GetBrush()->SetColor(clLime);
    dst.GetCanvas()->FillRect(Rect(0, 0, 6, 2));
    dst.GetCanvas()->StretchDraw(Rect(0, 0, 4, 2), &src);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(PixelAt(dst, x, y), x < 2 ? clRed : x < 4 ? clBlue : clLime) << x << "," << y;
    // Transparent: the blue pixel leaves the destination alone.
    src.SetTransparentColor(clBlue);
    src.SetTransparent(true);
    dst.GetCanvas()->FillRect(Rect(0, 0, 6, 2));
    dst.GetCanvas()->Draw(3, 1, &src);
    EXPECT_EQ(PixelAt(dst, 3, 1), clRed);
    EXPECT_EQ(PixelAt(dst, 4, 1), clLime);
}

namespace {

// A see-through picture for the transparent draw's table, the same for the same seed: a colour table of
// entries random colours (entry 1 repeating entry 0 when duplicate; none for 24 bits), pixel values mostly
// within the table and a few beyond a short one (24 bits: five random colours and black), keyed as key says.
// Keyed on the table's last entry (for 8 bits and a full table, value 255), pixels of every row hold that
// value, the first and the fifth of eight and the last in the row's tail.
enum class SeeThroughKey { BottomLeft, Black, FirstEntry, LastEntry, Absent };
void MakeSeeThrough(TBitmap& b, TPixelFormat format, int entries, bool duplicate, SeeThroughKey key,
                    unsigned seed) {
    constexpr int Width = 21, Height = 7;
    std::mt19937 r(seed);
    b.SetPixelFormat(format);
    b.SetSize(Width, Height);
    std::vector<win::PALETTEENTRY> table(size_t(std::max(entries, 2)));
    for (auto& e : table)
        e = {uint8_t(r()), uint8_t(r()), uint8_t(r()), 0};
    if (duplicate)
        table[1] = table[0];
    table.resize(size_t(std::max(entries, 1)));
    std::vector<TColor> shades;
    for (int i = 0; i < 5; ++i)
        shades.push_back(TColor(r() & 0xFFFFFF));
    shades.push_back(clBlack);
    const int bits = format == pf1bit ? 1 : format == pf4bit ? 4 : 8;
    if (entries > 0) {
        std::vector<uint8_t> buffer(sizeof(win::LOGPALETTE) + table.size() * sizeof(win::PALETTEENTRY));
        auto* lp = reinterpret_cast<win::LOGPALETTE*>(buffer.data());
        lp->palVersion = 0x300;
        lp->palNumEntries = win::WORD(table.size());
        std::copy(table.begin(), table.end(), lp->palPalEntry);
        b.SetPalette(win::CreatePalette(lp));
        ASSERT_EQ(b.GetDibFormat().Colors.size(), table.size());
    }
    const auto put = [bits](uint8_t* row, int x, unsigned v) {
        if (bits == 8)
            row[x] = uint8_t(v);
        else if (bits == 4)
            row[x >> 1] = uint8_t((x & 1) ? (row[x >> 1] & 0xF0) | v : (row[x >> 1] & 0x0F) | v << 4);
        else
            row[x >> 3] = uint8_t((row[x >> 3] & ~(0x80 >> (x & 7))) | v << (7 - (x & 7)));
    };
    for (int y = 0; y < Height; ++y) {
        auto* row = static_cast<uint8_t*>(b.ScanLine(y));
        for (int x = 0; x < Width; ++x) {
            if (entries == 0)
                SetAt(b, x, y, shades[r() % shades.size()]);
            else
                put(row, x, std::min(unsigned(r() % unsigned(entries + 2)), (1u << bits) - 1));
        }
        if (key == SeeThroughKey::LastEntry && entries > 0)
            for (int x : {0, 4, Width - 1})
                put(row, x, unsigned(table.size() - 1));
    }
    const auto entryColour = [](const win::PALETTEENTRY& e) {
        return TColor(e.peRed | e.peGreen << 8 | e.peBlue << 16);
    };
    const TColor first = entries > 0 ? entryColour(table.front()) : shades[0];
    if (key == SeeThroughKey::Black)
        b.SetTransparentColor(clBlack);
    else if (key == SeeThroughKey::FirstEntry)
        b.SetTransparentColor(first);
    else if (key == SeeThroughKey::LastEntry)
        b.SetTransparentColor(entries > 0 ? entryColour(table.back()) : shades.back());
    else if (key == SeeThroughKey::Absent)
        b.SetTransparentColor(TColor(0x123457));
    b.SetTransparent(true);
}

} // namespace

TEST(TBitmap, TheTransparentDrawFastPathDrawsWhatTheGeneralRoadDraws) {
    // See-through bitmaps of 1, 4, 8 and 24 bits, with full colour tables (one with a colour twice) and short
    // ones whose pixels also hold values beyond the table (black in the copy), keyed on the bottom-left
    // pixel's colour, on black, on the table's first and last colours (the last shown by value 255 of an
    // 8-bit bitmap, in the mask's whole bytes and in a row's tail) and on a colour no pixel shows; drawn into 32- and
    // 24-bit targets of random bytes, 1:1 inside and over the edges, stretched up, shrunk, and stretched by
    // an odd factor over two edges, in both stretch modes the program draws in. With the fast path on (the
    // one-pass masked copy, the 8-bit mask made a byte at once) every byte must be what the general road
    // draws.
    struct Source {
        TPixelFormat Format;
        int Entries;    // the colour table's length (0: 24 bits)
        bool Duplicate; // entry 1 repeats entry 0's colour
    } sources[] = {{pf1bit, 2, false},   {pf1bit, 1, false},  {pf4bit, 16, false}, {pf4bit, 5, false},
                   {pf8bit, 256, false}, {pf8bit, 256, true}, {pf8bit, 7, false},  {pf24bit, 0, false}};
    struct Place {
        int X, Y, W, H;
    } places[] = {
        {2, 1, 21, 7},   // 1:1 inside
        {-5, -2, 21, 7}, // over the left and top edges
        {20, 5, 21, 7},  // over the right and bottom edges
        {0, 0, 42, 14},  // stretched twice
        {1, 1, 10, 4},   // shrunk
        {-7, 3, 33, 11}, // stretched by an odd factor over two edges
    };
    constexpr int DstW = 29, DstH = 11;
    std::mt19937 rng(11);
    for (const Source& s : sources)
        for (SeeThroughKey key : {SeeThroughKey::BottomLeft, SeeThroughKey::Black, SeeThroughKey::FirstEntry,
                                  SeeThroughKey::LastEntry, SeeThroughKey::Absent})
            for (TPixelFormat target : {pf32bit, pf24bit})
                for (const Place& p : places)
                    for (int mode : {win::BLACKONWHITE, win::COLORONCOLOR}) {
                        SCOPED_TRACE(::testing::Message()
                                     << Name(s.Format) << ", " << s.Entries << " entries"
                                     << (s.Duplicate ? " (one twice)" : "") << ", key " << int(key)
                                     << ", into " << Name(target) << " at " << p.X << "," << p.Y << " " << p.W
                                     << "x" << p.H << ", mode " << mode);
                        const unsigned seed = unsigned(rng());
                        const int rowBytes = DstW * (target == pf32bit ? 4 : 3);
                        TBitmap drawn[2]; // [1]: the fast path
                        for (int on : {1, 0}) {
                            std::mt19937 r(seed ^ 0x5A5A5A5Au);
                            drawn[on].SetPixelFormat(target);
                            drawn[on].SetSize(DstW, DstH);
                            for (int y = 0; y < DstH; ++y) {
                                auto* row = static_cast<uint8_t*>(drawn[on].ScanLine(y));
                                for (int i = 0; i < rowBytes; ++i)
                                    row[i] = uint8_t(r());
                            }
                            // Each road draws a picture of its own: a bitmap keeps its mask once made.
                            TBitmap picture;
                            MakeSeeThrough(picture, s.Format, s.Entries, s.Duplicate, key, seed);
                            SetTransparentDrawFastPath(on == 1);
                            win::SetStretchBltMode(drawn[on].GetCanvas()->GetHandle(), mode);
                            drawn[on].GetCanvas()->StretchDraw(Rect(p.X, p.Y, p.X + p.W, p.Y + p.H),
                                                               &picture);
                            SetTransparentDrawFastPath(true);
                        }
                        for (int y = 0; y < DstH; ++y)
                            ASSERT_EQ(
                                0, std::memcmp(drawn[1].ScanLine(y), drawn[0].ScanLine(y), size_t(rowBytes)))
                                << "row " << y;
                    }
}

TEST(TBitmap, PaletteFollowsTheColourTable) {
    TBitmap b;
    b.SetPixelFormat(pf8bit);
    b.SetSize(2, 1);
    win::HPALETTE p = b.GetPalette();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(win::GetPaletteEntries(p, 0, 0, nullptr), b.GetDibFormat().Colors.size());
    // A new palette becomes the colour table: index 0 now shows the palette's first colour.
    std::vector<uint8_t> buffer(sizeof(win::LOGPALETTE) + 2 * sizeof(win::PALETTEENTRY));
    auto* lp = reinterpret_cast<win::LOGPALETTE*>(buffer.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = 2;
    lp->palPalEntry[0] = {0, 0, 255, 0};
    lp->palPalEntry[1] = {255, 255, 0, 0};
    static_cast<uint8_t*>(b.ScanLine(0))[0] = 0;
    static_cast<uint8_t*>(b.ScanLine(0))[1] = 1;
    b.SetPalette(win::CreatePalette(lp));
    EXPECT_EQ(b.GetCanvas()->GetPixel(0, 0), clBlue);
    EXPECT_EQ(b.GetCanvas()->GetPixel(1, 0), clYellow);
}

TEST(TBitmap, AHandleHandedInComesBackUntouchedAfterAConversion) {
    int before = win::GdiObjectCount(win::GdiKind::gkBitmap);
    const uint8_t rows[] = {0x80, 0, 0x40, 0}; // 2 x 2 monochrome, rows padded to 16 bits
    win::HBITMAP mask = win::CreateBitmap(2, 2, 1, 1, rows);
    {
        TBitmap b;
        b.SetHandle(mask);
        b.SetPixelFormat(pf8bit); // reading it as 8 bits converts it
        EXPECT_EQ(PixelAt(b, 0, 0), clWhite);
        EXPECT_EQ(PixelAt(b, 1, 0), clBlack);
        EXPECT_EQ(PixelAt(b, 1, 1), clWhite);
        EXPECT_EQ(b.ReleaseHandle(), mask);
        EXPECT_EQ(PixelAt(b, 1, 1), clWhite); // the bitmap keeps its converted picture
    }
    win::BITMAP bm{};
    ASSERT_GT(win::GetObject(reinterpret_cast<win::HGDIOBJ>(mask), sizeof bm, &bm), 0);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    win::DeleteObject(reinterpret_cast<win::HGDIOBJ>(mask));
    EXPECT_EQ(win::GdiObjectCount(win::GdiKind::gkBitmap), before);
    // Without ReleaseHandle the bitmap deletes what it was given, converted or not.
    {
        TBitmap b;
        b.SetHandle(win::CreateBitmap(2, 2, 1, 1, rows));
        b.SetPixelFormat(pf24bit);
    }
    EXPECT_EQ(win::GdiObjectCount(win::GdiKind::gkBitmap), before);
}

TEST(TBitmap, IndexedPixelsKeepTheirIndicesWhenResized) {
    // A table that holds white twice: resizing must not move pixels to the first white entry.
    std::vector<uint8_t> buffer(sizeof(win::LOGPALETTE) + 3 * sizeof(win::PALETTEENTRY));
    auto* lp = reinterpret_cast<win::LOGPALETTE*>(buffer.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = 3;
    lp->palPalEntry[0] = {255, 255, 255, 0};
    lp->palPalEntry[1] = {0, 0, 0, 0};
    lp->palPalEntry[2] = {255, 255, 255, 0};
    TBitmap b;
    b.SetPixelFormat(pf8bit);
    b.SetSize(3, 1);
    b.SetPalette(win::CreatePalette(lp));
    static_cast<uint8_t*>(b.ScanLine(0))[1] = 2;
    b.SetSize(5, 2);
    EXPECT_EQ(static_cast<uint8_t*>(b.ScanLine(0))[1], 2);
    TBitmap c;
    c.Assign(&b);
    c.SetPixelFormat(pf4bit);
    c.SetPixelFormat(pf8bit);
    EXPECT_EQ(PixelAt(c, 1, 0), clWhite);
}

TEST(TBitmap, PaletteRoutinesAndPatternBrushes) {
    win::HPALETTE sys = SystemPalette16();
    ASSERT_NE(sys, nullptr);
    EXPECT_EQ(win::GetPaletteEntries(sys, 0, 0, nullptr), 16u);
    win::HPALETTE copy = CopyPalette(sys);
    win::PALETTEENTRY a[16], c[16];
    win::GetPaletteEntries(sys, 0, 16, a);
    win::GetPaletteEntries(copy, 0, 16, c);
    EXPECT_NE(copy, sys);
    EXPECT_EQ(std::memcmp(a, c, sizeof a), 0);
    EXPECT_EQ(CopyPalette(nullptr), nullptr);
    win::DeleteObject(reinterpret_cast<win::HGDIOBJ>(sys));
    win::DeleteObject(reinterpret_cast<win::HGDIOBJ>(copy));

    // A brush with a bitmap tiles it.
    TBitmap pattern;
    pattern.SetPixelFormat(pf24bit);
    pattern.SetSize(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            SetAt(pattern, x, y, (x + y) % 2 ? clBlack : clWhite);
    TBitmap target;
    target.SetPixelFormat(pf24bit);
    target.SetSize(10, 2);
    target.GetCanvas()->GetBrush()->SetBitmap(&pattern);
    target.GetCanvas()->FillRect(Rect(0, 0, 10, 2));
    EXPECT_EQ(PixelAt(target, 8, 0), clWhite);
    EXPECT_EQ(PixelAt(target, 9, 0), clBlack);
    EXPECT_EQ(PixelAt(target, 9, 1), clWhite);
    target.GetCanvas()->GetBrush()->SetBitmap(nullptr);
}
