// The customizing form's lists and painters: command lines in each painter family against pixel values worked
// out from the line geometry (the 23-pixel glyph cell, the caption from 26 pixels, the arrow 9 pixels from the
// right and 7 from the top, the edit's caption box and 12-pixel combo button), the themed parts of the XP
// painter, the commands list's focus rectangle, and the toolbars list's check boxes driven by mouse and keys.
#include "CustomizeTestSupport.h"
#include "../bars/PaintTestSupport.h"

#include "bars/xbBarButton.h"
#include "bars/xbBarCombo.h"
#include "bars/xbBarEdit.h"
#include "bars/xbBarItemLinks.h"
#include "bars/xbBarPopupMenu.h"
#include "bars/xbBarSubMenu.h"
#include "bars/xbBarSubItem.h"
#include "bars/xbBars.h"
#include "customize/xbBarCustForm.h"
#include "lookandfeel/xbOffice11.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/StringList.h"
#include "platform/win/user/Input.h"
#include "platform/win/user/Keys.h"
#include "platform/win/user/Messages.h"

using namespace bars;
using namespace barstest;
using namespace customize;
using namespace lookandfeel;

namespace {

constexpr int LineWidth = 200, LineHeight = 22;

win::COLORREF ColorOf(vcl::TColor c) { return win::COLORREF(vcl::ColorToRGB(c)); }

class CustFormPainterTest : public BarsFixture {
protected:
    void SetUp() override {
        BarsFixture::SetUp();
        Manager = MakeManager();
        Images = new vcl::TImageList(Form);
        vcl::TBitmap glyph;
        glyph.SetPixelFormat(vcl::pf24bit);
        glyph.SetSize(16, 16);
        glyph.GetCanvas()->GetBrush()->SetColor(vcl::clRed);
        glyph.GetCanvas()->FillRect({0, 0, 16, 16});
        // The bottom-left pixel gives the transparent colour.
        glyph.GetCanvas()->SetPixel(0, 15, vcl::clFuchsia);
        Images->AddMasked(&glyph, vcl::clFuchsia);
        Manager->SetImages(Images);
    }
    template <class T> T* Item(const std::string& caption, int32_t imageIndex = -1) {
        auto* item = new T(Form);
        item->SetCaption(caption);
        item->SetImageIndex(imageIndex);
        return item;
    }
    // Draws one line with the painter on a fresh surface.
    std::unique_ptr<Surface> Line(TxbBarCustomizingFormPainterClass painter, TxbBarItem* item, bool selected) {
        auto s = std::make_unique<Surface>(LineWidth, LineHeight);
        vcl::TCanvas* canvas = s->Bitmap.GetCanvas();
        canvas->GetFont()->SetName("MS Sans Serif");
        canvas->GetFont()->SetHeight(-11);
        const std::string caption = vcl::RemoveAccelChars(item->GetCaption());
        if (dynamic_cast<TxbBarEdit*>(item))
            painter->DrawEditItem(canvas, {0, 0, LineWidth, LineHeight}, selected, caption, item);
        else
            painter->DrawButtonItem(canvas, {0, 0, LineWidth, LineHeight}, selected, caption, item);
        return s;
    }
    // The leftmost column from 'from' where the text (any pixel other than the background the line has at
    // its top row) is drawn.
    static int FirstTextColumn(Surface& s, int from) {
        for (int x = from; x < s.Width; ++x)
            for (int y = 2; y < s.Height - 2; ++y)
                if (s.Pixel(x, y) != s.Pixel(x, 0))
                    return x;
        return -1;
    }

    TxbBarManager* Manager = nullptr;
    vcl::TImageList* Images = nullptr;
};

TEST_F(CustFormPainterTest, TheStandardLineHasItsCellCaptionAndArrowWhereTheGeometrySays) {
    const win::COLORREF highlight = ColorOf(vcl::clHighlight), face = ColorOf(vcl::clBtnFace);
    TxbBarButton* plain = Item<TxbBarButton>("&Wide");
    // Selected without a glyph: the 23-pixel cell and its edge line in the selection colour, like the text
    // area; the caption in the highlight-text colour from 26 pixels.
    auto s = Line(CustomizingFormStandardPainter(), plain, true);
    for (int x : {0, 22, 23, 24, 199})
        EXPECT_EQ(s->Pixel(x, 2), highlight) << x;
    EXPECT_EQ(FirstTextColumn(*s, 23), 26);
    // Unselected: button face throughout, the caption in the button-text colour, still from 26.
    s = Line(CustomizingFormStandardPainter(), plain, false);
    EXPECT_EQ(s->Pixel(10, 11), face);
    EXPECT_EQ(FirstTextColumn(*s, 23), 26);

    // Selected with a glyph: the cell stays button face inside a raised edge, the glyph centred in it.
    TxbBarButton* glyphed = Item<TxbBarButton>("Red", 0);
    s = Line(CustomizingFormStandardPainter(), glyphed, true);
    EXPECT_EQ(s->Pixel(0, 0), ColorOf(vcl::clBtnHighlight));
    EXPECT_EQ(s->Pixel(22, 21), ColorOf(vcl::clBtnShadow));
    EXPECT_EQ(s->Pixel(1, 1), face);
    EXPECT_EQ(s->Bounds(Rgb(255, 0, 0)), (win::TRect{3, 3, 19, 19}));
    EXPECT_EQ(s->Pixel(24, 11), highlight);

    // A drop-down button shows its arrow part even unselected: the triangle from (191, 7) to (194, 10).
    TxbBarButton* dropDown = Item<TxbBarButton>("Drop");
    dropDown->SetButtonStyle(bsDropDown);
    s = Line(CustomizingFormStandardPainter(), dropDown, false);
    const win::COLORREF text = ColorOf(vcl::clBtnText);
    for (auto [x, y] : std::vector<std::pair<int, int>>{{191, 7}, {191, 13}, {192, 10}, {194, 10}})
        EXPECT_EQ(s->Pixel(x, y), text) << x << "," << y;
    for (auto [x, y] : std::vector<std::pair<int, int>>{{190, 10}, {195, 10}, {191, 6}, {191, 14}})
        EXPECT_NE(s->Pixel(x, y), text) << x << "," << y;
    // A sub-menu item gets the same arrow, selected in the highlight-text colour.
    s = Line(CustomizingFormStandardPainter(), Item<TxbBarSubItem>("Sub"), true);
    EXPECT_EQ(s->Pixel(192, 10), ColorOf(vcl::clHighlightText));
}

TEST_F(CustFormPainterTest, EditAndComboLinesShowTheirCaptionBoxAndButton) {
    TxbBarEdit* edit = Item<TxbBarEdit>("Name");
    auto s = Line(CustomizingFormStandardPainter(), edit, true);
    vcl::TBitmap probe;
    probe.GetCanvas()->GetFont()->SetName("MS Sans Serif");
    probe.GetCanvas()->GetFont()->SetHeight(-11);
    const int box = probe.GetCanvas()->TextWidth("Name") + 3;
    const win::COLORREF highlight = ColorOf(vcl::clHighlight), face = ColorOf(vcl::clBtnFace);
    EXPECT_EQ(s->Pixel(box - 1, 1), highlight);
    for (int x = box; x < box + 4; ++x)
        EXPECT_EQ(s->Pixel(x, 1), face) << x;
    // The sunken edit box, window-coloured inside, up to the right edge.
    EXPECT_EQ(s->Pixel(box + 4, 1), ColorOf(vcl::clBtnShadow));
    EXPECT_EQ(s->Pixel(box + 10, 11), ColorOf(vcl::clWindow));
    EXPECT_EQ(s->Pixel(197, 11), ColorOf(vcl::clWindow));

    // A combo keeps 12 pixels for its button: a down arrow in button text on the button face there.
    TxbBarCombo* combo = Item<TxbBarCombo>("Name");
    s = Line(CustomizingFormStandardPainter(), combo, false);
    const win::COLORREF text = ColorOf(vcl::clBtnText);
    win::TRect arrow{LineWidth, LineHeight, 0, 0};
    for (int y = 0; y < LineHeight; ++y)
        for (int x = LineWidth / 2; x < LineWidth; ++x)
            if (s->Pixel(x, y) == text)
                arrow = {std::min(arrow.Left, x), std::min(arrow.Top, y), std::max(arrow.Right, x + 1),
                         std::max(arrow.Bottom, y + 1)};
    EXPECT_GE(arrow.Left, LineWidth - 14);
    EXPECT_LE(arrow.Right, LineWidth - 2);
    EXPECT_EQ(s->Pixel(LineWidth - 13, 4), face);
    EXPECT_EQ(s->Pixel(LineWidth - 20, 11), ColorOf(vcl::clWindow));
}

TEST_F(CustFormPainterTest, TheStandardComboLineHasItsCaptionBoxAndATwelvePixelButton) {
    vcl::TBitmap probe;
    probe.GetCanvas()->GetFont()->SetName("MS Sans Serif");
    probe.GetCanvas()->GetFont()->SetHeight(-11);
    // The caption box is the text's width + 3, then 4 pixels of the unselected background, then the edit box
    // to the line's end; the button takes the 12 pixels inside the box's 2-pixel border at the right.
    const int box = probe.GetCanvas()->TextWidth("Name") + 3, edit = box + 4;
    const int buttonLeft = LineWidth - 2 - 12, buttonRight = LineWidth - 2, buttonTop = 2, buttonBottom = 20;
    const win::COLORREF face = ColorOf(vcl::clBtnFace), highlight = ColorOf(vcl::clHighlight),
                        light = ColorOf(vcl::clBtnHighlight), shadow = ColorOf(vcl::clBtnShadow),
                        window = ColorOf(vcl::clWindow), text = ColorOf(vcl::clBtnText);
    TxbBarCombo* combo = Item<TxbBarCombo>("Name");
    for (bool selected : {false, true}) {
        SCOPED_TRACE(selected ? "selected" : "unselected");
        auto s = Line(CustomizingFormStandardPainter(), combo, selected);
        for (int x : {0, box - 1})
            for (int y : {0, LineHeight - 1})
                EXPECT_EQ(s->Pixel(x, y), selected ? highlight : face) << x << "," << y;
        for (int x = box; x < edit; ++x)
            EXPECT_EQ(s->Pixel(x, 11), face) << x;
        // Selected, the edit box is sunken: button shadow at its top and left, button highlight at its
        // bottom and right; unselected its outer frame is the brush's colour. Window colour inside.
        if (selected) {
            EXPECT_EQ(s->Pixel(edit, 11), shadow);
            EXPECT_EQ(s->Pixel(edit + 10, 0), shadow);
            EXPECT_EQ(s->Pixel(LineWidth - 1, 11), light);
            EXPECT_EQ(s->Pixel(edit + 10, LineHeight - 1), light);
        } else {
            EXPECT_EQ(s->Pixel(edit, 11), face);
            EXPECT_EQ(s->Pixel(edit + 10, 0), face);
        }
        EXPECT_EQ(s->Pixel(edit + 2, 11), window);
        EXPECT_EQ(s->Pixel(buttonLeft - 1, 11), window);
        // The button's frame: raised when selected (highlight top and left, shadow bottom and right), a
        // button-highlight ring otherwise.
        EXPECT_EQ(s->Pixel(buttonLeft, 11), light);
        EXPECT_EQ(s->Pixel(buttonLeft + 5, buttonTop), light);
        EXPECT_EQ(s->Pixel(buttonRight - 1, 11), selected ? shadow : light);
        EXPECT_EQ(s->Pixel(buttonLeft + 5, buttonBottom - 1), selected ? shadow : light);
        // A separating line of the unselected background at its left, the same inside, and the down arrow
        // in button text: size 3 (the smallest), a base 5 wide, centred in the area right of the line.
        const win::TRect area{buttonLeft + 2, buttonTop + 1, buttonRight - 1, buttonBottom - 1};
        EXPECT_EQ(s->Pixel(buttonLeft + 1, 4), face);
        EXPECT_EQ(s->Pixel(area.Left, 4), face);
        const int arrowLeft = area.Left + (area.Right - area.Left - 5) / 2;
        const int arrowTop = area.Top + (area.Bottom - area.Top - 3) / 2;
        win::TRect arrow{LineWidth, LineHeight, 0, 0};
        for (int y = 0; y < LineHeight; ++y)
            for (int x = buttonLeft; x < LineWidth; ++x)
                if (s->Pixel(x, y) == text)
                    arrow = {std::min(arrow.Left, x), std::min(arrow.Top, y), std::max(arrow.Right, x + 1),
                             std::max(arrow.Bottom, y + 1)};
        EXPECT_EQ(arrow, (win::TRect{arrowLeft, arrowTop, arrowLeft + 5, arrowTop + 3}));
        for (int row = 0; row < 3; ++row) {
            EXPECT_EQ(s->Pixel(arrowLeft + row, arrowTop + row), text) << row;
            EXPECT_EQ(s->Pixel(arrowLeft + 4 - row, arrowTop + row), text) << row;
            if (row > 0) {
                EXPECT_NE(s->Pixel(arrowLeft + row - 1, arrowTop + row), text) << row;
                EXPECT_NE(s->Pixel(arrowLeft + 5 - row, arrowTop + row), text) << row;
            }
        }
    }
}

TEST_F(CustFormPainterTest, FlatHasASquareCellAndOffice11AGradientOne) {
    TxbBarButton* plain = Item<TxbBarButton>("Wide");
    auto s = Line(CustomizingFormFlatPainter(), plain, false);
    // The cell is as wide as the line is high, in button face; the text area is window-coloured.
    EXPECT_EQ(s->Pixel(21, 11), ColorOf(vcl::clBtnFace));
    EXPECT_EQ(s->Pixel(23, 11), ColorOf(vcl::clWindow));
    EXPECT_EQ(FirstTextColumn(*s, 23), 32);
    // Selected: the flat selection colour inside a highlight frame.
    s = Line(CustomizingFormFlatPainter(), plain, true);
    EXPECT_EQ(s->Pixel(100, 0), ColorOf(vcl::clHighlight));
    EXPECT_EQ(s->Pixel(100, 11), ColorOf(Manager->GetFlatSelectedColor()));

    AcquireOffice11Colors();
    s = Line(CustomizingFormOffice11Painter(), plain, false);
    // The two-stage gradient across the cell (23 bands: the cell and its edge line), then the menu colour.
    for (int x : {0, 11, 22})
        EXPECT_EQ(s->Pixel(x, 11), ColorOf(TwoStageGradientColor(x, 23, MenuColumnFrom, MenuColumnTo,
                                                                Office11GradientPercent)))
            << x;
    EXPECT_EQ(s->Pixel(100, 11), ColorOf(MenuBackground));
    s = Line(CustomizingFormOffice11Painter(), plain, true);
    EXPECT_EQ(s->Pixel(100, 11), ColorOf(SelectedFace));
    FreeOffice11Colors();
}

TEST_F(CustFormPainterTest, TheXPPainterDrawsThemedToolbarEditAndComboParts) {
    auto engine = MakeEngine(true);
    RestartWith(engine);
    Manager = MakeManager();
    Images = new vcl::TImageList(Form);
    vcl::TBitmap glyph;
    glyph.SetSize(16, 16);
    Images->Add(&glyph, nullptr);
    Manager->SetImages(Images);
    TxbBarButton* button = Item<TxbBarButton>("Red", 0);
    button->SetButtonStyle(bsDropDown);
    engine->ClearCalls();
    Line(CustomizingFormXPPainter(), button, true);
    Line(CustomizingFormXPPainter(), Item<TxbBarCombo>("Combo"), false);
    std::vector<std::tuple<std::string, int, int, win::TRect>> drawn;
    for (const win::ThemeCall& call : engine->CallsOf("DrawThemeBackground"))
        drawn.emplace_back(call.Class, call.Part, call.State, call.Rect);
    const int comboLeft = LineWidth - 14;
    EXPECT_EQ(drawn.size(), 4u);
    EXPECT_EQ(drawn[0], std::make_tuple(std::string("ToolBar"), 1, 2, win::TRect{0, 0, 23, 22}));
    EXPECT_EQ(drawn[1], std::make_tuple(std::string("ToolBar"), 1, 2, win::TRect{187, 0, 200, 22}));
    EXPECT_EQ(std::get<0>(drawn[2]), "Edit");
    EXPECT_EQ(std::get<1>(drawn[2]), 1);
    EXPECT_EQ(std::get<2>(drawn[2]), 1);
    EXPECT_EQ(drawn[3], std::make_tuple(std::string("ComboBox"), 1, 1, win::TRect{comboLeft, 2, 198, 20}));
    EXPECT_EQ(CustomizingFormPainterFor(XPPainter()), CustomizingFormXPPainter());
    EXPECT_EQ(CustomizingFormPainterFor(Office11Painter()), CustomizingFormOffice11Painter());
    EXPECT_EQ(CustomizingFormPainterFor(FlatPainter()), CustomizingFormFlatPainter());
    EXPECT_EQ(CustomizingFormPainterFor(EnhancedPainter()), CustomizingFormStandardPainter());
}

// ---- The lists on a window ------------------------------------------------------------------------------

class CustFormListTest : public CustFormPainterTest {
protected:
    void SetUp() override {
        CustFormPainterTest::SetUp();
        FScreen.SetMonitors({{{0, 0, 1024, 768}, {0, 0, 1024, 768}, true}});
        Form->SetBounds(0, 0, 400, 300);
        Form->Show();
        DrainMessages();
    }
    TCheckListBox* MakeBarsList() {
        auto* list = new TCheckListBox(Form);
        list->SetBarManager(Manager);
        list->SetBounds(10, 10, 200, 150);
        list->SetParent(Form);
        list->SetItemHeight(16);
        for (const char* caption : {"Menu", "Frames", "Tools"}) {
            TxbBar* bar = Manager->GetBars()->Add();
            bar->SetCaption(caption);
            bar->SetDockingStyle(dsNone);
            bar->SetFloatLeft(600);
            bar->SetFloatTop(400);
            list->GetItems()->AddObject(caption, bar);
        }
        Manager->GetBars()->GetItem(0)->SetIsMainMenu(true);
        list->HandleNeeded();
        DrainMessages();
        return list;
    }
    // A point of a line, x pixels from its left.
    static win::TPoint LinePoint(TCheckListBox* list, int32_t line, int32_t x) {
        const win::TRect r = list->ItemRect(line);
        return list->ClientToScreen(win::TPoint{r.Left + x, (r.Top + r.Bottom) / 2});
    }
    void Click(win::TPoint p, bool dbl = false) {
        FClock.Advance(dbl ? 10 : 2000);
        FScreen.InjectClick(p);
        DrainMessages();
    }
};

TEST_F(CustFormListTest, TheCheckAreaAndSpaceToggleABarAndTheMainMenuBeeps) {
    TCheckListBox* list = MakeBarsList();
    TxbBar* frames = Manager->GetBars()->GetItem(1);
    EXPECT_FALSE(frames->GetVisible());
    Click(LinePoint(list, 1, 5));
    EXPECT_TRUE(frames->GetVisible());
    // A click on the caption only selects.
    Click(LinePoint(list, 1, 60));
    EXPECT_TRUE(frames->GetVisible());
    EXPECT_EQ(list->GetItemIndex(), 1);
    list->SetFocus();
    FScreen.InjectKeyPress(win::VK_SPACE);
    DrainMessages();
    EXPECT_FALSE(frames->GetVisible());
    // A double click in the check area toggles twice, one on the caption once.
    Click(LinePoint(list, 1, 5));
    Click(LinePoint(list, 1, 5), true);
    EXPECT_FALSE(frames->GetVisible());
    Click(LinePoint(list, 1, 60));
    Click(LinePoint(list, 1, 60), true);
    EXPECT_TRUE(frames->GetVisible());
    // The main menu cannot be closed: its check is grey and a click beeps.
    const size_t beeps = FScreen.Beeps().size();
    EXPECT_FALSE(Manager->GetBars()->GetItem(0)->CanClose());
    Click(LinePoint(list, 0, 5));
    EXPECT_EQ(list->GetItemIndex(), 0);
    EXPECT_EQ(FScreen.Beeps().size(), beeps + 1);
    EXPECT_FALSE(Manager->GetBars()->GetItem(0)->GetVisible());
}

TEST_F(CustFormListTest, TheChecksShowVisibilityAndADesignTimeClickReportsTheBar) {
    TCheckListBox* list = MakeBarsList();
    Manager->GetBars()->GetItem(1)->SetVisible(true);
    list->Invalidate();
    DrainMessages();
    // The check square of a 16-pixel line: from 1 to 15 across, 1 to 15 down; checked shows a dark mark in
    // its middle, unchecked a window-coloured middle.
    auto middle = [&](int32_t line) {
        const win::TRect r = list->ItemRect(line);
        win::TPoint p = list->ClientToScreen(win::TPoint{r.Left + 8, r.Top + 8});
        win::TRect window{};
        win::GetWindowRect(Form->GetHandle(), &window);
        return FScreen.WindowPixel(Form->GetHandle(), p.X - window.Left, p.Y - window.Top);
    };
    EXPECT_EQ(middle(1), ColorOf(vcl::clWindowText));
    EXPECT_EQ(middle(2), ColorOf(vcl::clWindow));

    // At design time a click reports the line's bar to the designer of the manager's form.
    auto* designed = new vcl::TForm(nullptr);
    designed->SetDesigning(true);
    TFakeDesigner designer;
    designed->SetDesigner(&designer);
    auto* designManager = new TxbBarManager(designed);
    TxbBar* bar = designManager->GetBars()->Add();
    list->SetBarManager(designManager);
    list->GetItems()->AddObject("Designed", bar);
    int clicks = 0;
    list->OnClick = [&](vcl::TObject*) { ++clicks; };
    Click(LinePoint(list, 3, 60));
    EXPECT_EQ(designer.Selected, bar);
    EXPECT_EQ(clicks, 1);
    list->Clear();
    designed->SetDesigner(nullptr);
    delete designed;
}

TEST_F(CustFormListTest, OnlyThePaintersFocusRectangleStaysOnTheCommandsList) {
    auto* list = new TCommandsListBox(Form);
    list->SetBarManager(Manager);
    list->SetBounds(10, 10, 200, 100);
    list->SetParent(Form);
    list->SetColor(vcl::clBtnFace);
    list->GetItems()->AddObject("One", Item<TxbBarButton>("One"));
    list->GetItems()->AddObject("Two", Item<TxbBarButton>("Two"));
    list->SetFocus();
    DrainMessages();
    EXPECT_EQ(list->GetItemIndex(), 0);
    list->SetItemIndex(1);
    DrainMessages();
    win::TRect window{};
    win::GetWindowRect(Form->GetHandle(), &window);
    const win::TRect r = list->ItemRect(1);
    auto pixel = [&](int x, int y) {
        win::TPoint p = list->ClientToScreen(win::TPoint{x, y});
        return FScreen.WindowPixel(Form->GetHandle(), p.X - window.Left, p.Y - window.Top);
    };
    // Selected without a glyph: the line is in the selection colour; the list box's own rectangle on the
    // line's edge is gone, the Standard painter's dotted one 2 pixels in is there.
    const win::COLORREF highlight = ColorOf(vcl::clHighlight);
    for (int x = r.Left + 40; x < r.Left + 48; ++x)
        EXPECT_EQ(pixel(x, r.Top), highlight) << x;
    int dotted = 0;
    for (int x = r.Left + 40; x < r.Left + 48; ++x)
        dotted += pixel(x, r.Top + 2) != highlight;
    EXPECT_EQ(dotted, 4);
    // Below the last line the painter's unselected background.
    EXPECT_EQ(pixel(50, r.Bottom + 10), ColorOf(vcl::clBtnFace));
}

TEST_F(CustFormListTest, TheModifyButtonOpensItsMenuAndAClickOnItWhileOpenClosesItForGood) {
    auto* menu = new TxbBarPopupMenu(Form);
    menu->GetItemLinks()->Add()->SetItem(Item<TxbBarButton>("Add..."));
    auto* button = new TCheckableButton(Form);
    button->SetCaption("... modify");
    button->SetBounds(65, 6, 75, 17);
    button->SetParent(Form);
    button->SetDropDownMenu(menu);
    DrainMessages();
    const win::TPoint centre = button->ClientToScreen(win::TPoint{37, 8});

    // The menu runs its loop while it is open: what happens meanwhile is scripted.
    std::vector<std::string> seen;
    auto openState = [&] {
        seen.push_back(std::string(button->GetDown() ? "down" : "up") + (menu->IsOpen() ? " open" : " closed"));
    };
    FScreen.Script([&] {
        openState();
        // The menu drops down below the button.
        ASSERT_NE(menu->GetControl(), nullptr);
        win::TRect shown{};
        win::GetWindowRect(menu->GetControl()->GetHandle(), &shown);
        EXPECT_EQ(shown.Left, button->ClientToScreen(win::TPoint{0, 0}).X);
        EXPECT_EQ(shown.Top, button->ClientToScreen(win::TPoint{0, 17}).Y);
        // A press on the button while the menu is open closes it and does not open it again.
        FClock.Advance(2000);
        FScreen.InjectMouse(win::MouseAction::LeftDown, centre);
    });
    Click(centre);
    openState();
    FScreen.InjectMouse(win::MouseAction::LeftUp, centre);
    DrainMessages();
    // The next click opens it as before; a click elsewhere closes it too.
    FScreen.Script([&] {
        openState();
        FClock.Advance(2000);
        FScreen.InjectClick(Form->ClientToScreen(win::TPoint{300, 250}));
    });
    Click(centre);
    openState();
    EXPECT_EQ(seen, (std::vector<std::string>{"down open", "up closed", "down open", "up closed"}));
    EXPECT_EQ(FScreen.ScriptLeft(), 0u);
}

} // namespace
