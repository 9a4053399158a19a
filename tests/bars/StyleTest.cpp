// The manager's look: the painter family its style chooses, the metrics it caches, the Flat brushes, the
// bar font and the redraw lock.
#include "BarsTestSupport.h"

#include "lookandfeel/lkLookAndFeels.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/ImgList.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/user/Metrics.h"

#include <algorithm>
#include <cmath>

using namespace bars;
using namespace barstest;

namespace {

// Adds nothing to BarsFixture; it only groups these tests under one name.
class StyleTest : public BarsFixture {};

TEST_F(StyleTest, ThePainterFollowsStyleLookAndFeelAndTheme) {
    // Starts from an engine built with false, the state the table's "no theme" notes describe,
    // which is why bmsXP falls back to Enhanced in the table below.
    RestartWith(MakeEngine(false));
    TxbBarManager* manager = MakeManager();
    // No style set: Enhanced.
    EXPECT_STREQ(manager->GetPainter()->ClassName(), "TxbBarItemControlEnhancedPainter");
    // Each case sets the look-and-feel kind and native flag before the style, so SetStyle chooses
    // the painter with the case's look-and-feel already in place.
    struct Case {
        TxbBarManagerStyle Style;
        lookandfeel::TlkLookAndFeelKind Kind;
        bool Native;
        const char* Painter;
    };
    const Case cases[] = {
        {bmsStandard, lookandfeel::lfFlat, false, "TxbBarItemControlStandardPainter"},
        {bmsEnhanced, lookandfeel::lfFlat, false, "TxbBarItemControlEnhancedPainter"},
        {bmsFlat, lookandfeel::lfFlat, false, "TxbBarItemControlFlatPainter"},
        {bmsOffice11, lookandfeel::lfFlat, false, "TxbBarItemControlOffice11Painter"},
        {bmsXP, lookandfeel::lfFlat, false, "TxbBarItemControlEnhancedPainter"}, // no theme
        {bmsUseLookAndFeel, lookandfeel::lfFlat, false, "TxbBarItemControlEnhancedPainter"},
        {bmsUseLookAndFeel, lookandfeel::lfStandard, false, "TxbBarItemControlStandardPainter"},
        {bmsUseLookAndFeel, lookandfeel::lfUltraFlat, false, "TxbBarItemControlFlatPainter"},
        {bmsUseLookAndFeel, lookandfeel::lfOffice11, false, "TxbBarItemControlOffice11Painter"},
        {bmsUseLookAndFeel, lookandfeel::lfUltraFlat, true, "TxbBarItemControlFlatPainter"}, // no theme
    };
    // State carries over between cases: the last case leaves the kind at lfUltraFlat and
    // NativeStyle on, and the steps after the loop depend on that.
    for (const Case& c : cases) {
        manager->GetLookAndFeel()->SetKind(c.Kind);
        manager->GetLookAndFeel()->SetNativeStyle(c.Native);
        manager->SetStyle(c.Style);
        EXPECT_STREQ(manager->GetPainter()->ClassName(), c.Painter) << c.Style << " " << c.Kind << " " << c.Native;
    }
    // Visual styles switched on: the theme notification re-applies the style and XP takes over.
    manager->SetStyle(bmsXP);
    win::SetThemeEngine(MakeEngine(true));
    EXPECT_TRUE(manager->GetThemeActive());
    EXPECT_STREQ(manager->GetPainter()->ClassName(), "TxbBarItemControlXPPainter");
    manager->SetStyle(bmsUseLookAndFeel);
    // The last table case left NativeStyle on, so with a theme active bmsUseLookAndFeel resolves
    // to bmsXP.
    EXPECT_EQ(manager->GetEffectiveStyle(), bmsXP); // NativeStyle on
    EXPECT_STREQ(manager->GetPainter()->ClassName(), "TxbBarItemControlXPPainter");
    // The kind is still lfUltraFlat, so turning NativeStyle off re-selects the Flat painter
    // without another SetStyle call.
    manager->GetLookAndFeel()->SetNativeStyle(false);
    EXPECT_STREQ(manager->GetPainter()->ClassName(), "TxbBarItemControlFlatPainter");
    // With the theme switched off, bmsXP falls back to Enhanced again, as it did in the table.
    win::SetThemeEngine(MakeEngine(false));
    manager->SetStyle(bmsXP);
    EXPECT_STREQ(manager->GetPainter()->ClassName(), "TxbBarItemControlEnhancedPainter");
}

TEST_F(StyleTest, EachStyleCachesItsGripIndentAndArrowMetrics) {
    TxbBarManager* manager = MakeManager();
    struct Case {
        TxbBarManagerStyle Style;
        int32_t GripSize, SeparatorIndent, Arrow;
    };
    // The grip sizes equal the painters' GetGripSize values (9, 6, 6, 8), and each sum starts with
    // that family's grip indent (2, 1, 1, 3). The separator indents match the painters' menu
    // separator indents (2, 12, 8, 8).
    const Case cases[] = {{bmsStandard, 2 + 2 * 3 + 1, 2, 11},
                          {bmsEnhanced, 1 + 3 + 2, 12, 11},
                          {bmsFlat, 1 + 3 + 2, 8, 10},
                          {bmsOffice11, 3 + 3 + 2, 8, 10}};
    for (const Case& c : cases) {
        manager->SetStyle(c.Style);
        EXPECT_EQ(manager->GetGripSize(), c.GripSize) << c.Style;
        EXPECT_EQ(manager->GetMenuSeparatorIndent(), c.SeparatorIndent) << c.Style;
        EXPECT_EQ(manager->GetArrowWidth(), c.Arrow) << c.Style;
    }
    // XP is not in the table because bmsXP without a theme gives Enhanced, so the XP painter is
    // asked directly, using a paint manager made from this manager.
    EXPECT_EQ(XPPainter()->GetButtonArrowWidth(manager->MakePaintManager()), 14);
    manager->SetStyle(bmsEnhanced);
    manager->SetLargeIcons(true);
    EXPECT_EQ(manager->GetArrowWidth(), 23); // 22 raised to the next odd number
    EXPECT_EQ(manager->GetImageSize(), 32);
    // A set arrow width of 12 is likewise raised to the next odd number, 13, once the icons are
    // small again.
    manager->SetButtonArrowWidth(12);
    manager->SetLargeIcons(false);
    EXPECT_EQ(manager->GetArrowWidth(), 13);
}

TEST_F(StyleTest, LargeImagesSetTheButtonSize) {
    TxbBarManager* manager = MakeManager();
    // The default 16-pixel images plus the button indents shared by all families: 7 across and 6
    // down.
    EXPECT_EQ(manager->GetButtonWidth(), 16 + 7);
    EXPECT_EQ(manager->GetButtonHeight(), 16 + 6);
    vcl::TCustomImageList large(Form, 24, 24);
    manager->SetLargeImages(&large);
    manager->SetUseLargeImagesForLargeIcons(true);
    // The large list only counts when UseLargeImagesForLargeIcons is on: the image size becomes
    // 24, the width 24 + 7 = 31 and the height 24 + 6 = 30.
    manager->SetLargeIcons(true);
    EXPECT_EQ(manager->GetImageSize(), 24);
    EXPECT_EQ(manager->GetButtonWidth(), 31);
    EXPECT_EQ(manager->GetButtonHeight(), 30);
    // Without a large list, large icons fall back to the 32-pixel size seen in the earlier test.
    manager->SetLargeImages(nullptr);
    EXPECT_EQ(manager->GetImageSize(), 32);
}

TEST_F(StyleTest, TheFlatBrushesHoldTheDerivedColours) {
    const win::INT elements[] = {win::COLOR_BTNSHADOW, win::COLOR_BTNFACE, win::COLOR_HIGHLIGHT, win::COLOR_WINDOW};
    const win::COLORREF values[] = {win::RGB(128, 100, 51), win::RGB(212, 208, 200), win::RGB(10, 36, 106),
                                    win::RGB(255, 255, 255)};
    // The colours are set before the manager exists, so its Flat brushes are derived from these
    // values.
    win::SetSysColors(4, elements, values);
    TxbBarManager* manager = MakeManager();
    // Reads a brush's colour back through its LOGBRUSH.
    auto brushColour = [](win::HBRUSH brush) {
        win::LOGBRUSH lb{};
        win::GetObject(brush, sizeof(lb), &lb);
        return int32_t(lb.lbColor);
    };
    // Border: 8/10 of each shadow channel, rounded; face: c + (255 - c) * 16 / 100, rounded.
    EXPECT_EQ(brushColour(manager->GetFlatBorderBrush()), int32_t(win::RGB(102, 80, 41)));
    // Traced: the shadow (128, 100, 51) times 0.8 gives 102.4, 80 and 40.8, rounded to (102, 80,
    // 41); the face gives 212 + 43 × 0.16 = 218.88 → 219, 208 + 47 × 0.16 = 215.52 → 216 and 200 +
    // 55 × 0.16 = 208.8 → 209.
    EXPECT_EQ(brushColour(manager->GetFlatFaceBrush()), int32_t(win::RGB(219, 216, 209)));
    // The blends: percentages of face, highlight and window per channel.
    auto blend = [](int f, int h, int w) {
        const int face[3] = {212, 208, 200}, hi[3] = {10, 36, 106}, wi[3] = {255, 255, 255};
        int c[3];
        for (int i = 0; i < 3; ++i)
            c[i] = std::clamp(int(std::lround(face[i] * f / 100.0) + std::lround(hi[i] * h / 100.0) +
                                  std::lround(wi[i] * w / 100.0)),
                              0, 255);
        return int32_t(win::RGB(uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2])));
    };
    EXPECT_EQ(brushColour(manager->GetFlatCheckedBrush()), blend(11, 9, 73));
    EXPECT_EQ(brushColour(manager->GetFlatPressedBrush()), blend(14, 44, 40));
    // The face share is −2 %: for red, lround(−4.24) = −4, plus 3 and 184, gives 183.
    EXPECT_EQ(brushColour(manager->GetFlatSelectedBrush()), blend(-2, 30, 72));
    // The plain colour must equal the selected brush's colour.
    EXPECT_EQ(manager->GetFlatSelectedColor(), blend(-2, 30, 72));
}

TEST_F(StyleTest, NestedRedrawLocksRestoreWhatTheyFound) {
    TxbBarManager* manager = MakeManager();
    {
        // Each lock records the state it found and restores it when it ends.
        TxbBarRedrawLock outer(manager);
        EXPECT_TRUE(manager->GetRedrawLocked());
        {
            TxbBarRedrawLock inner(manager);
            EXPECT_TRUE(manager->GetRedrawLocked());
        }
        EXPECT_TRUE(manager->GetRedrawLocked()); // the inner end does not release the outer lock
    }
    // The outer lock found the manager unlocked, so it unlocks on exit.
    EXPECT_FALSE(manager->GetRedrawLocked());
}

TEST_F(StyleTest, AChangedFontTurnsUseSystemFontOff) {
    TxbBarManager* manager = MakeManager();
    EXPECT_TRUE(manager->GetUseSystemFont());
    win::NONCLIENTMETRICS metrics;
    win::SystemParametersInfo(win::SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
    // A new manager takes the face name of the system's non-client menu font.
    EXPECT_EQ(manager->GetFont()->GetName(), metrics.lfMenuFont.lfFaceName);
    EXPECT_NE(manager->GetFontHandle(), nullptr);
    // Renaming the font is enough to switch UseSystemFont off.
    manager->GetFont()->SetName("Arial");
    EXPECT_FALSE(manager->GetUseSystemFont());
    // Switching it back on restores the system menu font's face name.
    manager->SetUseSystemFont(true);
    EXPECT_TRUE(manager->GetUseSystemFont());
    EXPECT_EQ(manager->GetFont()->GetName(), metrics.lfMenuFont.lfFaceName);
}

TEST_F(StyleTest, AManagerReturnsItsGdiObjects) {
    std::vector<int> before;
    // Takes a count per GDI object kind, before the manager exists.
    for (int k = 0; k < int(win::GdiKind::gkCount); ++k)
        before.push_back(win::GdiObjectCount(win::GdiKind(k)));
    TxbBarManager* manager = MakeManager();
    // The custom font and the Flat style are set so that a font and the Flat brushes exist when
    // the manager is deleted.
    manager->GetFont()->SetName("Arial");
    manager->SetStyle(bmsFlat);
    delete manager;
    // Every kind must return to its count from before the manager was made.
    for (int k = 0; k < int(win::GdiKind::gkCount); ++k)
        EXPECT_EQ(win::GdiObjectCount(win::GdiKind(k)), before[size_t(k)]) << "kind " << k;
}

} // namespace

namespace {

// An item that counts the glyph refreshes it hears and whether the redraw lock was held then.
class TGlyphItem : public TxbBarItem {
public:
    using TxbBarItem::TxbBarItem;
    // Records the call and whether the lock was held during it, then calls the base so normal
    // glyph handling still runs.
    void GlyphChanged() override {
        ++Refreshes;
        LockedThen = GetBarManager()->GetRedrawLocked();
        TxbBarItem::GlyphChanged();
    }
    // Large and Hot let the test choose which image lists the item reports using.
    bool UsesLargeImages() const override { return Large; }
    bool UsesHotImages() const override { return Hot; }
    int Refreshes = 0;
    bool LockedThen = false;
    bool Large = false;
    bool Hot = false;
};

class ImageListRefreshTest : public BarsFixture {};

TEST_F(ImageListRefreshTest, EachListRefreshesTheItemsThatUseItUnderTheRedrawLock) {
    TxbBarManager* manager = MakeManager();
    auto* indexed = new TGlyphItem(Form);
    indexed->SetImageIndex(0);
    auto* plain = new TGlyphItem(Form);
    auto* large = new TGlyphItem(Form);
    large->Large = true;
    auto* hot = new TGlyphItem(Form);
    hot->Hot = true;
    auto counts = [&] {
        return std::vector<int>{indexed->Refreshes, plain->Refreshes, large->Refreshes, hot->Refreshes};
    };
    // A baseline is taken because building the items may already have refreshed them.
    const std::vector<int> before = counts();
    vcl::TCustomImageList images(Form, 16, 16), largeImages(Form, 32, 32), hotImages(Form, 16, 16);
    manager->SetImages(&images);
    // Only the item with an image index reacts to the small list; plain, large and hot items are
    // left alone.
    EXPECT_EQ(counts(), (std::vector<int>{before[0] + 1, before[1], before[2], before[3]}));
    EXPECT_TRUE(indexed->LockedThen);
    // The lock held during the refresh is released once SetImages returns.
    EXPECT_FALSE(manager->GetRedrawLocked());
    manager->SetLargeImages(&largeImages);
    manager->SetHotImages(&hotImages);
    // The large list reaches only the large item and the hot list only the hot item, once each.
    EXPECT_EQ(counts(), (std::vector<int>{before[0] + 1, before[1], before[2] + 1, before[3] + 1}));
    // A change inside a list reaches the items through the change link.
    vcl::TBitmap strip;
    strip.SetSize(16, 16);
    // Adding a bitmap changes the list itself, and the indexed item is refreshed a second time.
    images.Add(&strip, nullptr);
    EXPECT_EQ(indexed->Refreshes, before[0] + 2);
    // A list freed leaves the manager.
    manager->SetHotImages(nullptr);
    EXPECT_EQ(manager->GetHotImages(), nullptr);
    // The lists live on the stack, so they are detached from the manager before they are
    // destroyed.
    manager->SetImages(nullptr);
    manager->SetLargeImages(nullptr);
}

TEST_F(ImageListRefreshTest, AFreedImageListLeavesTheManager) {
    TxbBarManager* manager = MakeManager();
    auto* images = new vcl::TCustomImageList(Form, 16, 16);
    manager->SetImages(images);
    // Freeing the list alone clears the manager's reference to it.
    images->Free();
    EXPECT_EQ(manager->GetImages(), nullptr);
}

TEST_F(ImageListRefreshTest, BarBackgroundsAreKeptAndCopied) {
    TxbBarManager* manager = MakeManager();
    manager->SetStyle(bmsFlat);
    vcl::TBitmap tile;
    tile.SetSize(8, 8);
    manager->GetBackgrounds()->SetBar(&tile);
    // The bitmap is kept: GetBar is non-empty after SetBar.
    EXPECT_FALSE(manager->GetBackgrounds()->GetBar()->GetEmpty());
    // Setting a background leaves the Flat painter in place.
    EXPECT_STREQ(manager->GetPainter()->ClassName(), "TxbBarItemControlFlatPainter");
    TxbBarBackgrounds copy(manager);
    // Assign copies the bar bitmap into a second background set built on the same manager, so its
    // width reads 8.
    copy.Assign(manager->GetBackgrounds());
    EXPECT_EQ(copy.GetBar()->GetWidth(), 8);
}

} // namespace
