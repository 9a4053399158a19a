// The painter families: one immutable instance each, and each family's metrics and yes/no answers.
#include "BarsTestSupport.h"

#include "platform/win/user/Metrics.h"
#include "platform/win/user/controls/CommCtrl.h"

using namespace bars;
using namespace barstest;

namespace {

// Family maps 0..4 to Standard, Enhanced, Flat, Office11 and XP, the same order as every name list
// and Expected column in this file, so i must stay in 0..4.
const TxbBarItemControlPainter* Family(int i) {
    // The array is rebuilt on each call, so each call returns whatever the accessor hands out at
    // that moment; the identity checks below rely on an accessor returning the same pointer every
    // time.
    const TxbBarItemControlPainter* families[] = {StandardPainter(), EnhancedPainter(), FlatPainter(),
                                                  Office11Painter(), XPPainter()};
    return families[i];
}

// Passes only if the five accessors yield five distinct objects, each of the class its slot is
// named for, and each accessor returns the same object on every call.
TEST(PainterFamiliesTest, EachFamilyIsOneInstanceOfItsClass) {
    const char* names[] = {"TxbBarItemControlStandardPainter", "TxbBarItemControlEnhancedPainter",
                           "TxbBarItemControlFlatPainter", "TxbBarItemControlOffice11Painter",
                           "TxbBarItemControlXPPainter"};
    for (int i = 0; i < 5; ++i) {
        // An exact class-name match proves that the slot's accessor built that class and not a
        // relative, such as Enhanced built from Standard.
        EXPECT_STREQ(Family(i)->ClassName(), names[i]);
        // All 25 ordered pairs are checked: the 5 pairs with i == j must compare equal across two
        // separate calls, and the 20 other pairs must differ, so an accessor that makes a new
        // painter per call fails on the diagonal.
        for (int j = 0; j < 5; ++j)
            EXPECT_EQ(Family(i) == Family(j), i == j);
    }
    // The class tree: Enhanced is a Standard, Office11 a Flat; XP stands on the base alone.
    EXPECT_NE(dynamic_cast<const TxbBarItemControlStandardPainter*>(EnhancedPainter()), nullptr);
    // A dynamic_cast to a base class gives non-null only when the painter derives from that class.
    EXPECT_NE(dynamic_cast<const TxbBarItemControlFlatPainter*>(Office11Painter()), nullptr);
    // XP must derive from neither Standard nor Flat, so overrides in those classes cannot reach
    // it.
    EXPECT_EQ(dynamic_cast<const TxbBarItemControlStandardPainter*>(XPPainter()), nullptr);
    EXPECT_EQ(dynamic_cast<const TxbBarItemControlFlatPainter*>(XPPainter()), nullptr);
}

// One table row per metric with one expected value per family, so a new metric needs only a new
// row.
TEST(PainterFamiliesTest, MetricsOfEachFamily) {
    // Columns: Standard, Enhanced, Flat, Office11, XP.
    struct Row {
        const char* Name;
        // Get is a plain function pointer, so every lambda in the table must be captureless; each
        // generic auto* lambda is instantiated for the painter pointer when it converts.
        int32_t (*Get)(const TxbBarItemControlPainter*);
        // Indexed like Family: for example, Expected[3] is Office11's value.
        int32_t Expected[5];
    };
    // The rows call each getter with the fixed arguments named in brackets, such as 40 for the
    // edit caption width.
    const Row rows[] = {
        {"GripIndent", [](auto* p) { return p->GetGripIndent(); }, {2, 1, 1, 3, 0}},
        {"GripSize", [](auto* p) { return p->GetGripSize(); }, {9, 6, 6, 8, 5}},
        {"GripBarWidth", [](auto* p) { return p->GetGripBarWidth(); }, {3, 3, 3, 3, 3}},
        {"FixedBarGripSize", [](auto* p) { return p->GetFixedBarGripSize(); }, {0, 0, 0, 2, 0}},
        {"MenuSeparatorIndent", [](auto* p) { return p->GetMenuSeparatorIndent(); }, {2, 12, 8, 8, 0}},
        {"PressedGlyphOffset", [](auto* p) { return p->GetPressedGlyphOffset(); }, {1, 1, 0, 0, 1}},
        {"DownGlyphOffset", [](auto* p) { return p->GetDownGlyphOffset(false); }, {1, 1, 0, 0, 1}},
        {"DownGlyphOffsetPressed", [](auto* p) { return p->GetDownGlyphOffset(true); }, {1, 1, 0, 0, 0}},
        {"LoweredFrameWidth", [](auto* p) { return p->GetLoweredFrameWidth(); }, {1, 1, 1, 1, 0}},
        {"MenuRowIndent", [](auto* p) { return p->GetMenuRowIndent(); }, {6, 6, 7, 7, 6}},
        {"ToolbarSeparatorSize", [](auto* p) { return p->GetToolbarSeparatorSize(); }, {6, 6, 5, 5, 6}},
        {"SeparatorLineOffset", [](auto* p) { return p->GetSeparatorLineOffset(); }, {2, 2, 2, 2, 2}},
        {"DockedFrameWidth", [](auto* p) { return p->GetDockedFrameWidth(); }, {1, 1, 1, 1, 0}},
        {"FloatingSideBorder", [](auto* p) { return p->GetFloatingSideBorder(); }, {4, 4, 0, 0, 0}},
        {"FloatingTopBorder", [](auto* p) { return p->GetFloatingTopBorder(); }, {2, 2, 0, 0, 0}},
        {"FloatingBottomBorder", [](auto* p) { return p->GetFloatingBottomBorder(); }, {1, 1, 0, 0, 0}},
        {"StatusBarTopBorder", [](auto* p) { return p->GetStatusBarTopBorder(); }, {2, 2, 2, 2, 2}},
        {"ButtonHeightIndent", [](auto* p) { return p->GetButtonHeightIndent(); }, {6, 6, 6, 6, 6}},
        {"ButtonWidthIndent", [](auto* p) { return p->GetButtonWidthIndent(); }, {7, 7, 7, 7, 7}},
        {"ComboButtonIndent", [](auto* p) { return p->GetComboButtonIndent(); }, {1, 1, 1, 1, 0}},
        {"DropDownListBorder", [](auto* p) { return p->GetDropDownListBorder(); }, {2, 2, 2, 2, 2}},
        {"MenuFrameWidth", [](auto* p) { return p->GetMenuFrameWidth(); }, {2, 2, 2, 2, 1}},
        {"MenuSeparatorHeight", [](auto* p) { return p->GetMenuSeparatorHeight(); }, {10, 10, 5, 5, 10}},
        {"MenuBorderIndent", [](auto* p) { return p->GetMenuBorderIndent(); }, {3, 3, 2, 2, 1}},
        {"MenuScrollArrowHeight", [](auto* p) { return p->GetMenuScrollArrowHeight(); }, {2, 2, 1, 1, 1}},
        {"EditCaptionWidth(40)",
         [](auto* p) { return p->CalcEditCaptionWidth(TxbPaintWindow{}, 40); },
         {46, 46, 51, 51, 51}},
        {"ProgressChunkSize", [](auto* p) { return p->GetProgressChunkSize(); }, {12, 12, 12, 12, 12}},
        {"FlatExtraIndent", [](auto* p) { return p->GetFlatExtraIndent(); }, {0, 0, 9, 9, 0}},
        {"MenuGlyphWidth(20)",
         [](auto* p) {
             // The Adjust methods change the width in place through a reference, so the row starts
             // from 20 and reports what is left: Flat and Office11 make it 22, XP makes it 21, and
             // Standard and Enhanced leave it at 20.
             int32_t w = 20;
             p->AdjustMenuGlyphWidth(w);
             return w;
         },
         {20, 20, 22, 22, 21}},
        {"MenuButtonWidth(20)",
         [](auto* p) {
             // Flat and Office11 turn 20 into 29. The other three families leave it unchanged.
             int32_t w = 20;
             p->AdjustMenuButtonWidth(w);
             return w;
         },
         {20, 20, 29, 29, 20}},
        {"MenuCaptionHeight(20)",
         [](auto* p) {
             // Flat, Office11 and XP turn a caption height of 20 into 22. Standard and Enhanced
             // keep 20.
             int32_t h = 20;
             p->AdjustMenuCaptionHeight(h);
             return h;
         },
         {20, 20, 22, 22, 22}},
        {"DetachBarShrink.x", [](auto* p) { return p->GetDetachBarShrink().X; }, {3, 3, 2, 2, 2}},
        {"DetachBarShrink.y", [](auto* p) { return p->GetDetachBarShrink().Y; }, {3, 3, 2, 4, 2}},
    };
    // EXPECT keeps going after a mismatch, so every cell is checked in one run, and the message
    // names the row and the painter's class for each wrong cell.
    for (const Row& row : rows)
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(row.Get(Family(i)), row.Expected[i]) << row.Name << " of " << Family(i)->ClassName();
}

// Same layout as the metrics table, with yes/no answers in the Standard, Enhanced, Flat, Office11,
// XP column order.
TEST(PainterFamiliesTest, YesNoAnswersOfEachFamily) {
    struct Row {
        const char* Name;
        // Also a plain function pointer, so these lambdas must stay captureless too.
        bool (*Get)(const TxbBarItemControlPainter*);
        bool Expected[5];
    };
    const Row rows[] = {
        {"KeepsWindowBackgroundPressed", [](auto* p) { return p->KeepsWindowBackgroundPressed(); },
         {true, true, false, false, false}},
        {"HandlesRarelyUsedBackground", [](auto* p) { return p->HandlesRarelyUsedBackground(); },
         {false, false, false, true, false}},
        {"HasSplitDropDownHotTrack", [](auto* p) { return p->HasSplitDropDownHotTrack(); },
         {false, false, true, true, false}},
        // Office11's answer follows its colour set, which is not themed here (Office11PainterTest has both).
        {"HighlightsDropDownPart", [](auto* p) { return p->HighlightsDropDownPart(); },
         {true, true, true, true, true}},
        {"HasThemedBackground", [](auto* p) { return p->HasThemedBackground(); }, {false, false, false, true, true}},
        {"UsesFlatSelection", [](auto* p) { return p->UsesFlatSelection(); }, {false, false, true, true, false}},
        {"HotTracksMark", [](auto* p) { return p->HotTracksMark(); }, {false, false, true, true, true}},
        {"SupportsQuickCustomizing", [](auto* p) { return p->SupportsQuickCustomizing(); },
         {false, true, true, true, true}},
        {"HasThemedCaption", [](auto* p) { return p->HasThemedCaption(); }, {false, false, false, false, true}},
        {"UsesSystemCloseHitTest", [](auto* p) { return p->UsesSystemCloseHitTest(); },
         {true, true, false, false, false}},
        {"UsesSystemCaptionMetrics", [](auto* p) { return p->UsesSystemCaptionMetrics(); },
         {true, true, false, false, false}},
        {"AlignsQuickMenuLeft", [](auto* p) { return p->AlignsQuickMenuLeft(); }, {false, false, true, true, true}},
        {"HotTracksDropDownPart", [](auto* p) { return p->HotTracksDropDownPart(); },
         {false, false, true, true, false}},
        {"SeparatorsTakeSpace", [](auto* p) { return p->SeparatorsTakeSpace(); }, {true, true, false, false, false}},
        {"IsFlatLike", [](auto* p) { return p->IsFlatLike(); }, {false, false, true, true, true}},
    };
    // Each failure names both the answer and the family, so one run reports every wrong cell.
    for (const Row& row : rows)
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(row.Get(Family(i)), row.Expected[i]) << row.Name << " of " << Family(i)->ClassName();
}

// These values depend on the running system's metrics, so they are computed here rather than
// written into the tables.
TEST(PainterFamiliesTest, SystemMetricsAndEditStyles) {
    for (int i = 0; i < 5; ++i) {
        // Index 3, Office11, uses a fixed 3-pixel frame whatever SM_CXFRAME reports. Every other
        // family follows the system value.
        const int32_t frame = i == 3 ? 3 : win::GetSystemMetrics(win::SM_CXFRAME);
        EXPECT_EQ(Family(i)->GetFloatingBorderWidth(), frame) << i;
        // The same split holds for the height, with Office11 fixed at 3 and the others following
        // SM_CYFRAME.
        EXPECT_EQ(Family(i)->GetFloatingBorderHeight(), i == 3 ? 3 : win::GetSystemMetrics(win::SM_CYFRAME)) << i;
        // In every family, including Office11, the floating caption is one pixel taller than that
        // family's small caption.
        EXPECT_EQ(Family(i)->GetFloatingCaptionHeight(), Family(i)->GetSmallCaptionHeight() + 1);
        // Indices 2 to 4 (Flat, Office11, XP) add ES_MULTILINE to ES_AUTOHSCROLL, while Standard
        // and Enhanced use ES_AUTOHSCROLL alone.
        const win::DWORD style = i >= 2 ? (win::ES_AUTOHSCROLL | win::ES_MULTILINE) : win::ES_AUTOHSCROLL;
        // The index in the message shows which family failed.
        EXPECT_EQ(Family(i)->GetEditStyle(), style) << i;
    }
}

} // namespace
