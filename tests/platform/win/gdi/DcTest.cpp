/*
 * Exercises the device-context side of the GDI layer: the default contents of a new memory DC,
 * object selection and deferred deletion checked through live object counts, SaveDC and RestoreDC,
 * logical-to-device mapping through origins and extents, block pixel writes, device caps,
 * palettes, system colours and attribute setters. Most tests draw into bitmaps made by the DibDC
 * helper and read results back with GetPixel. The screen depth set by SetScreenBitsPixel and the
 * colours set by SetSysColors are global state shared across tests, so each test that changes them
 * restores 32 bits or calls ResetSysColors before it ends.
 */
#include "GdiTestUtil.h"

#include <gtest/gtest.h>

using namespace win;
using namespace gditest;

TEST(GdiDc, NewMemoryDcHasAOneByOneMonochromeBitmap) {
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAP bm{};
    // GetObject answers the number of bytes it wrote, so a full BITMAP proves the DC's current
    // bitmap is a real object and not a null selection.
    ASSERT_EQ(GetObject(AsBitmap(GetCurrentObject(dc, OBJ_BITMAP)), sizeof bm, &bm), int(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 1);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    // Compatible with that bitmap: monochrome too.
    HBITMAP c = CreateCompatibleBitmap(dc, 8, 8);
    GetObject(c, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    DeleteObject(c);
    // With the screen: 32 bits.
    c = CreateCompatibleBitmap(nullptr, 8, 8);
    GetObject(c, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    DeleteObject(c);
    EXPECT_EQ(GetObjectType(dc), OBJ_MEMDC);
    DeleteDC(dc);
}

TEST(GdiDc, SelectObjectReturnsThePreviousAndObjectsAreCounted) {
    // Counts are taken as deltas against these baselines because other objects may already be
    // alive.
    int bitmaps = GdiObjectCount(GdiKind::gkBitmap), dcs = GdiObjectCount(GdiKind::gkDC);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP a = CreateCompatibleBitmap(nullptr, 2, 2);
    HBITMAP b = CreateCompatibleBitmap(nullptr, 2, 2);
    HGDIOBJ first = SelectObject(dc, a);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(SelectObject(dc, b), ToGdiObj(a));
    // A bitmap lives in one DC at a time.
    HDC other = CreateCompatibleDC(nullptr);
    // b is still selected in dc, so a second DC cannot take it and SelectObject answers null.
    EXPECT_EQ(SelectObject(other, b), nullptr);
    DeleteDC(other);
    // Deleting a selected bitmap defers until it is deselected.
    EXPECT_TRUE(DeleteObject(b));
    // Three more than the baseline: a, b and the 1 x 1 default bitmap of dc; b still counts
    // because it is selected.
    EXPECT_EQ(GdiObjectCount(GdiKind::gkBitmap), bitmaps + 3);
    SelectObject(dc, first);
    // Reselecting the default bitmap deselects b, which completes its deferred deletion and drops
    // the count by one.
    EXPECT_EQ(GdiObjectCount(GdiKind::gkBitmap), bitmaps + 2);
    EXPECT_EQ(GetObjectType(b), 0u); // the stale handle is refused, not followed
    EXPECT_EQ(SelectObject(dc, b), nullptr);
    DeleteObject(a);
    DeleteDC(dc);
    // DeleteDC also frees its default bitmap, bringing the count back to the baseline.
    EXPECT_EQ(GdiObjectCount(GdiKind::gkBitmap), bitmaps);
    EXPECT_EQ(GdiObjectCount(GdiKind::gkDC), dcs);
    // Stock objects are never freed.
    EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH)));
    EXPECT_EQ(GetObjectType(AsBrush(GetStockObject(WHITE_BRUSH))), OBJ_BRUSH);
}

TEST(GdiDc, SaveAndRestoreBringBackStateAndObjects) {
    DibDC d(4, 4, 32);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    SetTextColor(d.Dc, RGB(1, 2, 3));
    int saved = SaveDC(d.Dc);
    // The first save level is 1.
    EXPECT_EQ(saved, 1);
    HGDIOBJ oldBrush = SelectObject(d.Dc, red);
    SetTextColor(d.Dc, RGB(4, 5, 6));
    SetViewportOrgEx(d.Dc, 2, 2, nullptr);
    // -1 restores the most recent save, undoing the brush, text colour and viewport origin set
    // after it.
    EXPECT_TRUE(RestoreDC(d.Dc, -1));
    EXPECT_EQ(GetTextColor(d.Dc), RGB(1, 2, 3));
    EXPECT_EQ(GetCurrentObject(d.Dc, OBJ_BRUSH), oldBrush);
    POINT org{};
    GetViewportOrgEx(d.Dc, &org);
    EXPECT_EQ(org, (POINT{0, 0}));
    EXPECT_FALSE(RestoreDC(d.Dc, -1)); // nothing left to restore
    // Level 3 was never saved, so the restore is refused.
    EXPECT_FALSE(RestoreDC(d.Dc, 3));
    DeleteObject(red);
}

TEST(GdiDc, FillRectIsHalfOpenAndFollowsOrigins) {
    DibDC d(6, 6, 32);
    d.Fill(RGB(255, 255, 255));
    HBRUSH b = CreateSolidBrush(RGB(0, 0, 0));
    SetViewportOrgEx(d.Dc, 1, 0, nullptr);
    SetWindowOrgEx(d.Dc, 0, -1, nullptr);
    // Device point = logical - window origin + viewport origin: x 1..3 becomes 2..4 and y 1..2
    // becomes 2..3, so the half-open rectangle paints pixels (2,2) and (3,2) only.
    RECT r{1, 1, 3, 2};
    FillRect(d.Dc, &r, b);
    SetViewportOrgEx(d.Dc, 0, 0, nullptr);
    SetWindowOrgEx(d.Dc, 0, 0, nullptr);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            // Matches the trace above: right and bottom edges excluded.
            bool in = x >= 2 && x < 4 && y == 2;
            EXPECT_EQ(GetPixel(d.Dc, x, y), in ? RGB(0, 0, 0) : RGB(255, 255, 255)) << x << "," << y;
        }
    DeleteObject(b);
}

TEST(GdiDc, SetPixelsVSetsABlockThroughTheOriginAndTheClip) {
    // A 3 x 2 block: red, kept, blue over green, white, kept.
    const COLORREF block[] = {RGB(255, 0, 0), CLR_INVALID,        RGB(0, 0, 255),
                              RGB(0, 255, 0), RGB(255, 255, 255), CLR_INVALID};
    const COLORREF ground = RGB(9, 9, 9);
    for (int bpp : {32, 24}) {
        DibDC d(6, 6, bpp);
        d.Fill(ground);
        // Logical (x, y) is pixel (x - 1, y + 1); the clip leaves logical x < 4, pixel x < 3.
        SetWindowOrgEx(d.Dc, 1, -1, nullptr);
        IntersectClipRect(d.Dc, 0, 0, 4, 6);
        // Logical (2,2) is pixel (1,3) for red; blue lands at logical x 4, outside the clip, so it
        // is dropped; the second row reaches pixels (1,4) and (2,4).
        EXPECT_TRUE(SetPixelsV(d.Dc, 2, 2, 3, 2, block));
        SetWindowOrgEx(d.Dc, 0, 0, nullptr);
        SelectClipRgn(d.Dc, nullptr);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x) {
                COLORREF want = ground;
                if (x == 1 && y == 3)
                    want = RGB(255, 0, 0);
                else if (x == 1 && y == 4)
                    want = RGB(0, 255, 0);
                else if (x == 2 && y == 4)
                    want = RGB(255, 255, 255);
                EXPECT_EQ(GetPixel(d.Dc, x, y), want) << bpp << " bits " << x << "," << y;
            }
    }
    // A null DC is refused.
    EXPECT_FALSE(SetPixelsV(nullptr, 0, 0, 3, 2, block));
}

TEST(GdiDc, SetPixelsVMatchesSetPixelVOnEveryTargetAndMapping) {
    // A 7 x 5 block of colours, some kept, a palette index and a system colour among them, drawn half off
    // the bitmap; each target and mapping against the same block set pixel by pixel.
    std::vector<COLORREF> block(35);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = i % 6 == 5 ? CLR_INVALID : RGB(37 * i, 255 - 19 * i, 90 + 4 * i);
    block[3] = PALETTEINDEX(3);
    block[4] = 0x80000000 | COLOR_HIGHLIGHT;
    struct Case {
        int Bpp;
        bool Scaled;
    };
    for (const Case& c : {Case{32, false}, Case{32, true}, Case{24, false}, Case{16, false}, Case{8, false},
                          Case{4, true}, Case{1, false}}) {
        DibDC one(9, 9, c.Bpp), all(9, 9, c.Bpp);
        for (DibDC* d : {&one, &all}) {
            d->Fill(RGB(200, 100, 50));
            if (c.Scaled) {
                // Window extent 2 against viewport extent 3 makes each logical unit 1.5 pixels, so
                // rounding of scaled points is compared as well.
                SetMapMode(d->Dc, MM_ANISOTROPIC);
                SetWindowExtEx(d->Dc, 2, 2, nullptr);
                SetViewportExtEx(d->Dc, 3, 3, nullptr);
            }
            // The clip is in logical units and cuts into the block, which already starts at
            // negative coordinates.
            IntersectClipRect(d->Dc, -5, -5, 5, 4);
        }
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x)
                if (block[size_t(y) * 7 + size_t(x)] != CLR_INVALID)
                    SetPixelV(one.Dc, x - 2, y - 1, block[size_t(y) * 7 + size_t(x)]);
        EXPECT_TRUE(SetPixelsV(all.Dc, -2, -1, 7, 5, block.data()));
        // Mapping and clip are reset so GetPixel below addresses raw pixels on both bitmaps alike.
        for (DibDC* d : {&one, &all}) {
            SetMapMode(d->Dc, MM_TEXT);
            SelectClipRgn(d->Dc, nullptr);
        }
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 9; ++x)
                ASSERT_EQ(GetPixel(all.Dc, x, y), GetPixel(one.Dc, x, y))
                    << c.Bpp << " bits" << (c.Scaled ? " scaled " : " ") << x << "," << y;
    }
}

TEST(GdiDc, DeviceCapsAndMapping) {
    HDC s = GetScreenDC();
    EXPECT_EQ(GetDeviceCaps(s, BITSPIXEL), 32);
    EXPECT_EQ(GetDeviceCaps(s, PLANES), 1);
    EXPECT_EQ(GetDeviceCaps(s, LOGPIXELSX), 96);
    EXPECT_EQ(GetDeviceCaps(s, NUMCOLORS), -1);
    // Switching the screen to 8 bits makes it report a 256-entry palette; it is put back to 32
    // right after.
    SetScreenBitsPixel(8);
    EXPECT_EQ(GetDeviceCaps(s, SIZEPALETTE), 256);
    EXPECT_NE(GetDeviceCaps(s, RASTERCAPS) & RC_PALETTE, 0);
    SetScreenBitsPixel(32);

    DibDC d(10, 10, 32);
    SetMapMode(d.Dc, MM_ANISOTROPIC);
    SetWindowExtEx(d.Dc, 100, 100, nullptr);
    SetViewportExtEx(d.Dc, 10, -10, nullptr);
    SetViewportOrgEx(d.Dc, 0, 10, nullptr);
    POINT p[2] = {{50, 50}, {100, 0}};
    // With window extent 100, viewport extent (10,-10) and origin (0,10): x = 50 * 10 / 100 = 5
    // and y = 10 + 50 * -10 / 100 = 5; (100,0) maps to (10,10).
    LPtoDP(d.Dc, p, 2);
    EXPECT_EQ(p[0], (POINT{5, 5}));
    EXPECT_EQ(p[1], (POINT{10, 10}));
    // Only the first point is converted back.
    DPtoLP(d.Dc, p, 1);
    EXPECT_EQ(p[0], (POINT{50, 50}));
    SetMapMode(d.Dc, MM_ISOTROPIC);
    SetWindowExtEx(d.Dc, 100, 100, nullptr);
    // Isotropic mode shrinks the larger viewport extent, so 20 x 10 against 100 x 100 becomes 10 x
    // 10.
    SetViewportExtEx(d.Dc, 20, 10, nullptr);
    SIZE ext{};
    GetViewportExtEx(d.Dc, &ext);
    EXPECT_EQ(ext, (SIZE{10, 10})); // one unit is as wide as it is high
}

TEST(GdiDc, PalettesAndHalftone) {
    struct {
        WORD version, count;
        PALETTEENTRY e[3];
    } lp{0x300, 3, {{255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, PC_NOCOLLAPSE}}};
    HPALETTE pal = CreatePalette(reinterpret_cast<LOGPALETTE*>(&lp));
    ASSERT_NE(pal, nullptr);
    // A null buffer asks only for the entry count.
    EXPECT_EQ(GetPaletteEntries(pal, 0, 0, nullptr), 3u);
    WORD n = 0;
    // For a palette GetObject writes just the entry count as a WORD and answers 2 bytes.
    EXPECT_EQ(GetObject(pal, sizeof n, &n), 2);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(10, 10, 200)), 2u);
    PALETTEENTRY e[3];
    // Five entries are asked for from index 1 but only two remain, so two are returned; e[1] is
    // palette entry 2, the one flagged PC_NOCOLLAPSE.
    EXPECT_EQ(GetPaletteEntries(pal, 1, 5, e), 2u);
    EXPECT_EQ(e[1].peFlags, PC_NOCOLLAPSE);
    DeleteObject(pal);

    PALETTEENTRY sys[20];
    HPALETTE def = AsPalette(GetStockObject(DEFAULT_PALETTE));
    EXPECT_EQ(GetPaletteEntries(def, 0, 20, sys), 20u);
    EXPECT_EQ(sys[7].peRed, 192);
    EXPECT_EQ(sys[8].peGreen, 220); // money green
    EXPECT_EQ(sys[19].peBlue, 255);

    HPALETTE ht = CreateHalftonePalette(nullptr);
    PALETTEENTRY h[256];
    EXPECT_EQ(GetPaletteEntries(ht, 0, 256, h), 256u);
    // The expected entry at 10 + 36r + 6g + b holds (51r, 51g, 51b), here r 5, g 1 and b 2.
    EXPECT_EQ(h[10 + 36 * 5 + 6 * 1 + 2].peRed, 255);
    EXPECT_EQ(h[10 + 36 * 5 + 6 * 1 + 2].peGreen, 51);
    EXPECT_EQ(h[10 + 36 * 5 + 6 * 1 + 2].peBlue, 102);
    EXPECT_EQ(h[255].peRed, 255);
    // A 32-bit screen holds any colour, so the nearest colour is the colour itself.
    EXPECT_EQ(GetNearestColor(GetScreenDC(), RGB(1, 2, 3)), RGB(1, 2, 3));
    DeleteObject(ht);
}

TEST(GdiDc, SystemColoursAndTheirBrushes) {
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(212, 208, 200));
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
    EXPECT_EQ(GetSysColor(COLOR_BTNTEXT), RGB(0, 0, 0));
    HBRUSH face = GetSysColorBrush(COLOR_3DFACE);
    int before = GdiObjectCount(GdiKind::gkBrush);
    // The brush from GetSysColorBrush survives DeleteObject, as the unchanged count shows.
    EXPECT_TRUE(DeleteObject(face)); // ignored: a stock brush
    EXPECT_EQ(GdiObjectCount(GdiKind::gkBrush), before);
    INT el = COLOR_BTNFACE;
    COLORREF white = RGB(255, 255, 255);
    EXPECT_TRUE(SetSysColors(1, &el, &white));
    DibDC d(1, 1, 32);
    RECT r{0, 0, 1, 1};
    // The brush was fetched before SetSysColors yet paints white, so it follows the current system
    // colour rather than the one at creation.
    FillRect(d.Dc, &r, face);
    EXPECT_EQ(GetPixel(d.Dc, 0, 0), white);
    ResetSysColors();
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(212, 208, 200));
    // An index past the system colour table gives no brush.
    EXPECT_EQ(GetSysColorBrush(99), nullptr);
}

TEST(GdiDc, PaletteSelectionOnPalettizedAndTrueColourTargets) {
    struct {
        WORD version, count;
        PALETTEENTRY e[2];
    } lp{0x300, 2, {{10, 20, 30, 0}, {200, 100, 50, 0}}};
    HPALETTE pal = CreatePalette(reinterpret_cast<LOGPALETTE*>(&lp));

    // An 8-bit screen: compatible bitmaps are palettized and take the logical palette when realised.
    SetScreenBitsPixel(8);
    // The bitmap takes the screen's 8-bit format at creation and keeps it after the screen returns
    // to 32 bits.
    HBITMAP ddb = CreateCompatibleBitmap(nullptr, 2, 1);
    SetScreenBitsPixel(32);
    {
        DibDC d(ddb);
        HPALETTE old = SelectPalette(d.Dc, pal, FALSE);
        EXPECT_EQ(old, AsPalette(GetStockObject(DEFAULT_PALETTE)));
        // Realising answers the number of logical palette entries mapped, here both.
        EXPECT_EQ(RealizePalette(d.Dc), 2u);
        EXPECT_TRUE(UpdateColors(d.Dc));
        HBRUSH b = CreateSolidBrush(PALETTEINDEX(1));
        RECT r{0, 0, 1, 1};
        // PALETTEINDEX(1) resolves through the selected palette to (200, 100, 50).
        FillRect(d.Dc, &r, b);
        DeleteObject(b);
        EXPECT_EQ(GetPixel(d.Dc, 0, 0), RGB(200, 100, 50));
        EXPECT_EQ(GetNearestColor(d.Dc, RGB(12, 18, 33)), RGB(10, 20, 30));
        SelectPalette(d.Dc, old, FALSE);
    }
    // A true-colour target: selecting and realising change nothing; PALETTEINDEX still resolves.
    {
        DibDC d(1, 1, 32);
        HPALETTE old = SelectPalette(d.Dc, pal, TRUE);
        // A true-colour target has nothing to realise, so no entries are mapped.
        EXPECT_EQ(RealizePalette(d.Dc), 0u);
        SetPixel(d.Dc, 0, 0, PALETTEINDEX(0));
        EXPECT_EQ(GetPixel(d.Dc, 0, 0), RGB(10, 20, 30));
        SetPixel(d.Dc, 0, 0, PALETTERGB(1, 2, 3));
        EXPECT_EQ(GetPixel(d.Dc, 0, 0), RGB(1, 2, 3));
        SelectPalette(d.Dc, old, FALSE);
    }
    // A palette selected into a DC outlives DeleteObject until it is deselected.
    int palettes = GdiObjectCount(GdiKind::gkPalette);
    HDC dc = CreateCompatibleDC(nullptr);
    SelectPalette(dc, pal, FALSE);
    DeleteObject(pal);
    // pal is selected in dc, so DeleteObject only marks it and the count is unchanged until
    // DeleteDC releases it.
    EXPECT_EQ(GdiObjectCount(GdiKind::gkPalette), palettes);
    DeleteDC(dc);
    EXPECT_EQ(GdiObjectCount(GdiKind::gkPalette), palettes - 1);

    SetScreenBitsPixel(16);
    // A 16-bit screen cannot hold every green level, so the nearest colour differs from the
    // request; at 32 bits it is exact.
    EXPECT_EQ(GetNearestColor(GetScreenDC(), RGB(0, 100, 0)), RGB(0, 101, 0));
    SetScreenBitsPixel(32);
    EXPECT_EQ(GetNearestColor(GetScreenDC(), RGB(0, 100, 0)), RGB(0, 100, 0));
}

TEST(GdiDc, AttributeSettersAnswerTheOldValueAndRefuseValuesOutOfRange) {
    struct Case {
        const char* name;
        int (*set)(HDC, int);
        int (*get)(HDC);
        int initial, valid, invalid;
    } cases[] = {{"bk mode", SetBkMode, GetBkMode, OPAQUE, TRANSPARENT, 3},
                 {"rop2", SetROP2, GetROP2, R2_COPYPEN, R2_XORPEN, R2_WHITE + 1},
                 {"stretch", SetStretchBltMode, GetStretchBltMode, BLACKONWHITE, HALFTONE, HALFTONE + 1},
                 {"poly fill", SetPolyFillMode, GetPolyFillMode, ALTERNATE, WINDING, 0},
                 {"arc", SetArcDirection, GetArcDirection, AD_COUNTERCLOCKWISE, AD_CLOCKWISE, 3},
                 {"map mode", SetMapMode, GetMapMode, MM_TEXT, MM_ANISOTROPIC, MM_ANISOTROPIC + 1}};
    for (const Case& c : cases) {
        DibDC d(4, 4, 32);
        EXPECT_EQ(c.get(d.Dc), c.initial) << c.name;
        EXPECT_EQ(c.set(d.Dc, c.valid), c.initial) << c.name;
        // A refused value answers 0 and, as the next check shows, leaves the old setting.
        EXPECT_EQ(c.set(d.Dc, c.invalid), 0) << c.name;
        EXPECT_EQ(c.get(d.Dc), c.valid) << c.name << ": a refused value changes nothing";
        // A null DC answers 0 from both setter and getter.
        EXPECT_EQ(c.set(nullptr, c.valid), 0) << c.name;
        EXPECT_EQ(c.get(nullptr), 0) << c.name;
    }
    DibDC d(4, 4, 32);
    // The defaults are black text on a white background.
    EXPECT_EQ(SetTextColor(d.Dc, RGB(1, 2, 3)), RGB(0, 0, 0));
    EXPECT_EQ(SetBkColor(d.Dc, RGB(4, 5, 6)), RGB(255, 255, 255));
    EXPECT_EQ(GetTextColor(d.Dc), RGB(1, 2, 3));
    EXPECT_EQ(GetBkColor(d.Dc), RGB(4, 5, 6));
    EXPECT_EQ(SetTextColor(nullptr, 0), CLR_INVALID);
    EXPECT_EQ(GetBkColor(nullptr), CLR_INVALID);
}

TEST(GdiDc, OriginsAndExtentsHandBackTheOldValue) {
    DibDC d(4, 4, 32);
    POINT old{};
    ASSERT_TRUE(SetBrushOrgEx(d.Dc, 3, 4, &old));
    EXPECT_EQ(old, (POINT{0, 0}));
    ASSERT_TRUE(GetBrushOrgEx(d.Dc, &old));
    EXPECT_EQ(old, (POINT{3, 4}));
    ASSERT_TRUE(SetWindowOrgEx(d.Dc, 5, 6, nullptr));
    // The offset answers the origin before it, (5,6), and moves it to (4,8).
    ASSERT_TRUE(OffsetWindowOrgEx(d.Dc, -1, 2, &old));
    EXPECT_EQ(old, (POINT{5, 6}));
    ASSERT_TRUE(OffsetViewportOrgEx(d.Dc, 7, 8, &old));
    EXPECT_EQ(old, (POINT{0, 0}));
    ASSERT_TRUE(GetWindowOrgEx(d.Dc, &old));
    EXPECT_EQ(old, (POINT{4, 8}));
    ASSERT_TRUE(GetViewportOrgEx(d.Dc, &old));
    EXPECT_EQ(old, (POINT{7, 8}));
    EXPECT_FALSE(GetWindowOrgEx(d.Dc, nullptr));
    EXPECT_FALSE(SetViewportOrgEx(nullptr, 0, 0, nullptr));
    // An offset past the end of the int range stops inside it, in both directions.
    ASSERT_TRUE(SetViewportOrgEx(d.Dc, 0x7FFFFFF0, -0x7FFFFFF0, nullptr));
    // Adding 0x7FFFFFF0 twice would pass the int range; the result must stay positive in X,
    // negative in Y and of equal size, so both directions stop at bounds of the same magnitude.
    ASSERT_TRUE(OffsetViewportOrgEx(d.Dc, 0x7FFFFFF0, -0x7FFFFFF0, nullptr));
    ASSERT_TRUE(GetViewportOrgEx(d.Dc, &old));
    EXPECT_GT(old.X, 0);
    EXPECT_LT(old.Y, 0);
    EXPECT_EQ(old.X, -old.Y);

    // Extents change only in the scalable modes, never to zero, and the fixed modes set their own.
    SIZE ext{};
    // MM_TEXT accepts the call but keeps extents of 1 x 1.
    EXPECT_TRUE(SetWindowExtEx(d.Dc, 50, 50, &ext));
    EXPECT_EQ(ext, (SIZE{1, 1}));
    ASSERT_TRUE(GetWindowExtEx(d.Dc, &ext));
    EXPECT_EQ(ext, (SIZE{1, 1})) << "MM_TEXT keeps its extents";
    SetMapMode(d.Dc, MM_ANISOTROPIC);
    EXPECT_TRUE(SetWindowExtEx(d.Dc, 50, 40, nullptr));
    // A zero extent is refused.
    EXPECT_FALSE(SetViewportExtEx(d.Dc, 0, 10, &ext));
    EXPECT_EQ(ext, (SIZE{1, 1}));
    ASSERT_TRUE(GetWindowExtEx(d.Dc, &ext));
    EXPECT_EQ(ext, (SIZE{50, 40}));
    struct {
        int mode, units;
    } fixed[] = {
        {MM_LOMETRIC, 254}, {MM_HIMETRIC, 2540}, {MM_LOENGLISH, 100}, {MM_HIENGLISH, 1000}, {MM_TWIPS, 1440}};
    for (const auto& f : fixed) {
        SetMapMode(d.Dc, f.mode);
        GetWindowExtEx(d.Dc, &ext);
        EXPECT_EQ(ext, (SIZE{f.units, f.units})) << f.mode;
        GetViewportExtEx(d.Dc, &ext);
        // Each fixed mode sets its window extent to the units in one inch against 96 pixels, with
        // y negated so logical y grows upward.
        EXPECT_EQ(ext, (SIZE{96, -96})) << f.mode;
    }
}
