/*
 * Exercises the common-control wrappers (list view, status bar, progress bar, track bar, up-down
 * and image list) on forms from the fixture's MakeForm. Each test drives the controls with
 * injected mouse and key input or by direct calls, and pumps messages so the native controls
 * respond. It then checks the wrapper's properties and events, and often queries the native window
 * directly with SendMessage to confirm the two agree. FrameList supplies the four-row report list
 * that several tests start from, so their expected captions, widths and sub-item texts all trace
 * back to it.
 */
#include "platform/vcl/ComCtrls.h"

#include "VclControlsSupport.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Exceptions.h"
#include "platform/vcl/ImgList.h"
#include "platform/win/user/controls/CommCtrl.h"

#include <algorithm>
#include <functional>
#include <map>

using namespace vcl;
using vcltest::Place;
using vcltest::VclControlsTest;

namespace {

// Builds a multi-select, read-only report list with a 196-wide "Frame" column and a 96-wide "Size"
// column. Later tests assume these exact widths and the read-only start.
TListView* FrameList(TWinControl* parent) {
    auto* lv = Place<TListView>(parent, {10, 10, 360, 200});
    lv->SetViewStyle(vsReport);
    lv->SetMultiSelect(true);
    lv->SetReadOnly(true);
    TListColumn* frame = lv->GetColumns()->Add();
    frame->SetCaption("Frame");
    frame->SetWidth(196);
    TListColumn* size = lv->GetColumns()->Add();
    size->SetCaption("Size");
    size->SetWidth(96);
    // Item i gets caption "Frame i+1" and sub-item "10*(i+1) KB", so item 3 reads "Frame 4" / "40
    // KB".
    for (int i = 0; i < 4; ++i) {
        TListItem* item = lv->GetItems()->Add();
        item->SetCaption("Frame " + std::to_string(i + 1));
        item->GetSubItems()->Add(std::to_string(10 * (i + 1)) + " KB");
    }
    return lv;
}

} // namespace

TEST_F(VclControlsTest, ListViewReportsEverySelectionChangeByMouseKeysOrCode) {
    TForm* form = MakeForm();
    TListView* lv = FrameList(form);
    std::vector<std::pair<int, bool>> events;
    lv->OnSelectItem = [&](TObject*, TListItem* item, bool selected) {
        events.push_back({item->GetIndex(), selected});
    };
    // The label rectangle of item 1; the point 5 right and 3 down of its corner is reused at the
    // end for GetItemAt, since no rows move in between.
    TRect r = lv->GetItems()->GetItem(1)->DisplayRect(drLabel);
    Click(lv, r.Left + 5, r.Top + 3);
    EXPECT_EQ(events, (std::vector<std::pair<int, bool>>{{1, true}}));
    EXPECT_EQ(lv->GetSelected(), lv->GetItems()->GetItem(1));
    events.clear();
    // Holding Shift across the Down key extends the selection from item 1 to item 2 instead of
    // moving it, so only item 2's gain is reported and two rows stay selected.
    FScreen.InjectKey(win::VK_SHIFT, true);
    Key(win::VK_DOWN);
    FScreen.InjectKey(win::VK_SHIFT, false);
    Pump();
    EXPECT_EQ(lv->GetSelCount(), 2);
    EXPECT_EQ(events, (std::vector<std::pair<int, bool>>{{2, true}}));
    events.clear();
    lv->SetSelected(lv->GetItems()->GetItem(0)); // by code: reported as well
    // Going from rows 1 and 2 to row 0 alone means two rows lose the selection and one gains it,
    // hence three events.
    EXPECT_EQ(lv->GetSelCount(), 1);
    EXPECT_EQ(events.size(), 3u);
    // GetNextItem starting from nullptr over all rows returns the first selected one, which is now
    // row 0.
    EXPECT_EQ(lv->GetNextItem(nullptr, sdAll, {isSelected}), lv->GetItems()->GetItem(0));
    EXPECT_EQ(lv->GetItemAt(r.Left + 5, r.Top + 3), lv->GetItems()->GetItem(1));
}

TEST_F(VclControlsTest, ListViewColumnsClicksSortingAndRecreationKeepItems) {
    TForm* form = MakeForm();
    TListView* lv = FrameList(form);
    TListColumn* clicked = nullptr;
    lv->OnColumnClick = [&](TObject*, TListColumn* c) { clicked = c; };
    // The header is its own child window, so the click point is given in its client coordinates: x
    // 220 lies past the first column's 196 pixels and inside the second, so OnColumnClick must
    // report column 1.
    auto header = reinterpret_cast<win::HWND>(win::SendMessage(lv->GetHandle(), win::LVM_GETHEADER, 0, 0));
    TPoint p{220, 5};
    win::ClientToScreen(header, &p);
    FScreen.InjectClick(p);
    Pump();
    EXPECT_EQ(clicked, lv->Column(1));
    // State set before sorting: item 3 ("Frame 4") is selected, so the sort must carry that
    // selection to the row where the item lands.
    lv->GetItems()->GetItem(2)->SetChecked(false);
    lv->GetItems()->GetItem(3)->SetSelected(true);
    // The comparator returns b against a, so AlphaSort orders captions descending and "Frame 4"
    // moves to row 0.
    lv->OnCompare = [](TObject*, TListItem* a, TListItem* b, int32_t, int32_t& r) {
        r = b->GetCaption().compare(a->GetCaption());
    };
    lv->AlphaSort();
    EXPECT_EQ(lv->GetItems()->GetItem(0)->GetCaption(), "Frame 4");
    EXPECT_TRUE(lv->GetItems()->GetItem(0)->GetSelected());
    lv->SetCheckboxes(true);
    lv->GetItems()->GetItem(1)->SetChecked(true);
    lv->SetHideSelection(false); // a new window
    // These checks run on the re-created window: item count, selection, the check set just before,
    // the column width from FrameList, and the sub-item text read natively.
    EXPECT_EQ(lv->GetItems()->GetCount(), 4);
    EXPECT_TRUE(lv->GetItems()->GetItem(0)->GetSelected());
    EXPECT_TRUE(lv->GetItems()->GetItem(1)->GetChecked());
    EXPECT_EQ(lv->Column(0)->GetWidth(), 196);
    char text[32] = {};
    win::LVITEM item;
    // With wParam 0 this reads row 0's sub-item 1 from the native control; after the descending
    // sort row 0 is "Frame 4", whose size is "40 KB".
    item.iSubItem = 1;
    item.pszText = text;
    item.cchTextMax = sizeof(text);
    win::SendMessage(lv->GetHandle(), win::LVM_GETITEMTEXT, 0, reinterpret_cast<win::LPARAM>(&item));
    EXPECT_STREQ(text, "40 KB");
    std::vector<std::string> deleted;
    // OnDeletion fires per item for both removal paths: one for Delete(0), three for Clear, four
    // in total.
    lv->OnDeletion = [&](TObject*, TListItem* i) { deleted.push_back(i->GetCaption()); };
    lv->GetItems()->Delete(0);
    lv->Clear();
    EXPECT_EQ(deleted.size(), 4u);
}

// Each item knows its row through inserts in the middle, deletions and sorts, with and without a window: a
// caption set afterwards reaches the window's own row of that item.
TEST_F(VclControlsTest, ItemsKnowTheirRowsAfterTheListMoved) {
    TForm* form = MakeForm();
    // Runs once with no handle and once with a created window, so row bookkeeping is checked in
    // the wrapper alone and where it must also match the native rows.
    for (bool windowed : {false, true}) {
        SCOPED_TRACE(windowed ? "with a window" : "without a window");
        auto* lv = new TListView(form);
        lv->SetViewStyle(vsReport);
        lv->GetColumns()->Add()->SetCaption("Frame");
        if (windowed) {
            lv->SetParent(form);
            lv->HandleNeeded();
        }
        TListItems* items = lv->GetItems();
        // Starts as b d f, with f at index 2.
        for (const char* caption : {"b", "d", "f"})
            items->Add()->SetCaption(caption);
        TListItem* last = items->GetItem(2);
        EXPECT_EQ(last->GetIndex(), 2);
        // Inserting at 0, 2 and 4 gives a b c d e f, moving f from index 2 to 5.
        items->Insert(0)->SetCaption("a");
        items->Insert(2)->SetCaption("c");
        items->Insert(4)->SetCaption("e");
        EXPECT_EQ(last->GetIndex(), 5);
        items->Delete(1); // b
        // Returns b against a, so the sort is descending.
        lv->OnCompare = [](TObject*, TListItem* a, TListItem* b, int32_t, int32_t& r) {
            r = b->GetCaption().compare(a->GetCaption());
        };
        lv->AlphaSort(); // f e d c a
        std::vector<std::string> rows;
        for (int32_t i = 0; i < items->GetCount(); ++i) {
            TListItem* item = items->GetItem(i);
            EXPECT_EQ(item->GetIndex(), i) << item->GetCaption();
            EXPECT_EQ(items->IndexOf(item), i);
            // Appending the current index after the sort makes each caption record the row the
            // item believes it holds; a stale row would show up as a mismatch here or in the
            // native read below.
            item->SetCaption(item->GetCaption() + std::to_string(i));
            rows.push_back(item->GetCaption());
        }
        EXPECT_EQ(rows, (std::vector<std::string>{"f0", "e1", "d2", "c3", "a4"}));
        if (windowed)
            for (int32_t i = 0; i < items->GetCount(); ++i) {
                char text[32] = {};
                win::LVITEM item;
                item.pszText = text;
                item.cchTextMax = sizeof(text);
                // Reads each native row's text by index; it must equal the caption set through the
                // item, proving SetCaption reached that item's current row.
                win::SendMessage(lv->GetHandle(), win::LVM_GETITEMTEXT, win::WPARAM(i),
                                 reinterpret_cast<win::LPARAM>(&item));
                EXPECT_EQ(text, rows[size_t(i)]);
            }
        // After removing row 0, the remaining four are renumbered densely from 0, and IndexOf on
        // nullptr gives -1.
        items->Delete(0);
        EXPECT_EQ(items->GetItem(0)->GetIndex(), 0);
        EXPECT_EQ(items->GetItem(3)->GetIndex(), 3);
        EXPECT_EQ(items->IndexOf(nullptr), -1);
        delete lv;
    }
}

TEST_F(VclControlsTest, ListViewCustomDrawColoursARow) {
    TForm* form = MakeForm();
    TListView* lv = FrameList(form);
    std::vector<int> asked;
    // The handler reddens row 0's font and turns default drawing off for row 2. Every row must
    // still be offered to it.
    lv->OnCustomDrawItem = [&](TCustomListView* sender, TListItem* item, TCustomDrawState,
                               bool& defaultDraw) {
        asked.push_back(item->GetIndex());
        if (item->GetIndex() == 0)
            sender->GetCanvas()->GetFont()->SetColor(clRed);
        defaultDraw = item->GetIndex() != 2;
    };
    lv->Repaint();
    Pump();
    // Checks only that each index appears, so repeated or reordered callbacks during the repaint
    // do not fail the test.
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(std::find(asked.begin(), asked.end(), i), asked.end()) << i;
}

TEST_F(VclControlsTest, StatusBarPanelsAndOwnerDrawnOnes) {
    TForm* form = MakeForm();
    auto* bar = new TStatusBar(form);
    bar->SetParent(form);
    // Widths 20, 225 and 50. The native rectangle of panel 1 ends at the running total 20 + 225 =
    // 245, which SB_GETRECT checks below.
    for (int w : {20, 225, 50})
        bar->GetPanels()->Add()->SetWidth(w);
    // Only panel 0 is owner-drawn, so every OnDrawPanel call must name index 0.
    bar->GetPanels()->GetItem(0)->SetStyle(psOwnerDraw);
    int drawn = 0;
    bar->OnDrawPanel = [&](TStatusBar* sb, TStatusPanel* panel, const TRect& rect) {
        ++drawn;
        EXPECT_EQ(panel->GetIndex(), 0);
        sb->GetCanvas()->GetBrush()->SetColor(clRed);
        sb->GetCanvas()->FillRect(rect);
    };
    bar->GetPanels()->GetItem(2)->SetText("Ready");
    bar->Repaint();
    EXPECT_GT(drawn, 0);
    // The status bar sits on the form's bottom edge: its bottom equals the form's client height.
    EXPECT_EQ(bar->GetTop() + bar->GetHeight(), form->GetClientHeight());
    char text[32] = {};
    // SB_GETTEXT with index 2 reads panel 2's text straight from the native control.
    win::SendMessage(bar->GetHandle(), win::SB_GETTEXT, 2, reinterpret_cast<win::LPARAM>(text));
    EXPECT_STREQ(text, "Ready");
    TRect part;
    win::SendMessage(bar->GetHandle(), win::SB_GETRECT, 1, reinterpret_cast<win::LPARAM>(&part));
    EXPECT_EQ(part.Right, 245);
    // A progress bar can sit inside it.
    auto* progress = new TProgressBar(form);
    progress->SetParent(bar);
    progress->SetBounds(250, 2, 100, 14);
    progress->SetPosition(50);
    // From position 50 one StepIt is expected to land on 60.
    progress->StepIt();
    EXPECT_EQ(progress->GetPosition(), 60);
}

// A drawing handler that raises leaves the canvas as it found it: unlocked and without the borrowed DC.
TEST_F(VclControlsTest, OwnerDrawHandlerThatRaisesGivesTheCanvasBack) {
    TForm* form = MakeForm();
    auto* bar = new TStatusBar(form);
    bar->SetParent(form);
    bar->GetPanels()->Add()->SetWidth(40);
    bar->GetPanels()->GetItem(0)->SetStyle(psOwnerDraw);
    int raised = 0;
    bar->OnDrawPanel = [&](TStatusBar*, TStatusPanel*, const TRect&) {
        ++raised;
        throw EConvertError("cannot draw");
    };
    std::vector<std::string> reported;
    // Captures the text of exceptions the application reports. It is reset right after the repaint
    // so the handler, which refers to this test's local vector, is not called once the test has
    // ended.
    Application->OnException = [&](TObject*, const std::exception& e) { reported.push_back(e.what()); };
    bar->Repaint();
    Application->OnException = nullptr;
    EXPECT_GT(raised, 0);
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported[0], "cannot draw");
    // After the throw the canvas must have no lock left and no device context attached.
    EXPECT_EQ(bar->GetCanvas()->GetLockCount(), 0);
    EXPECT_FALSE(bar->GetCanvas()->HandleAllocated());
}

TEST_F(VclControlsTest, TrackBarChangesByKeysAndUpDownStepsItsEdit) {
    TForm* form = MakeForm();
    auto* track = Place<TTrackBar>(form, {10, 10, 55, 160});
    track->SetOrientation(trVertical);
    track->SetMax(4);
    int changes = 0;
    track->OnChange = [&](TObject*) { ++changes; };
    // Setting the position by code fires no OnChange; only the key press below does.
    track->SetPosition(1);
    EXPECT_EQ(changes, 0);
    track->SetFocus();
    // On this vertical bar, Down raises the position from 1 to 2 and fires OnChange once.
    Key(win::VK_DOWN);
    EXPECT_EQ(track->GetPosition(), 2);
    EXPECT_EQ(changes, 1);

    auto* edit = Place<TEdit>(form, {100, 10, 180, 31});
    auto* spin = Place<TUpDown>(form, {180, 10, 196, 31});
    spin->SetMax(1000);
    // Attaching moves the up-down to the edit's right edge and writes its position into the edit
    // as text.
    spin->SetAssociate(edit);
    spin->SetPosition(5);
    EXPECT_EQ(edit->GetText(), "5");
    EXPECT_EQ(spin->GetLeft(), edit->GetLeft() + edit->GetWidth());
    std::vector<TUDBtnType> clicks;
    spin->OnClick = [&](TObject*, TUDBtnType b) { clicks.push_back(b); };
    spin->SetIncrement(10);
    // With Increment 10, a click near the top hits the up button: 5 becomes 15, the edit follows,
    // and btNext is reported.
    Click(spin, 5, 2);
    EXPECT_EQ(spin->GetPosition(), 15);
    EXPECT_EQ(edit->GetText(), "15");
    spin->OnChanging = [](TObject*, bool& allow) { allow = false; };
    // A click near the bottom targets the down button, but OnChanging vetoes it: the position
    // stays 15 and no OnClick is recorded, so clicks holds only btNext.
    Click(spin, 5, spin->GetHeight() - 3);
    EXPECT_EQ(spin->GetPosition(), 15);
    EXPECT_EQ(clicks, std::vector<TUDBtnType>{btNext});
}

// An associate that makes a new window of its own (a property change re-creates it) keeps its arrow keys,
// its text and its place beside the up-down control.
TEST_F(VclControlsTest, UpDownKeepsItsAssociateAcrossTheAssociatesNewWindow) {
    TForm* form = MakeForm();
    auto* edit = Place<TEdit>(form, {100, 10, 180, 31});
    auto* spin = Place<TUpDown>(form, {180, 10, 196, 31});
    spin->SetMax(100);
    spin->SetAssociate(edit);
    TRect editBounds = edit->GetBoundsRect(), spinBounds = spin->GetBoundsRect();
    edit->SetFocus();
    Key(win::VK_UP);
    EXPECT_EQ(spin->GetPosition(), 1);
    // Each CharCase change re-creates the edit, first to upper case and then back. After each, Up
    // in the edit must still step the up-down by one, the text must follow, and neither control
    // may move.
    for (TEditCharCase charCase : {ecUpperCase, ecNormal}) {
        edit->SetCharCase(charCase);
        Pump();
        edit->SetFocus();
        int before = spin->GetPosition();
        Key(win::VK_UP);
        EXPECT_EQ(spin->GetPosition(), before + 1) << int(charCase);
        EXPECT_EQ(edit->GetText(), std::to_string(before + 1));
        EXPECT_EQ(edit->GetBoundsRect(), editBounds);
        EXPECT_EQ(spin->GetBoundsRect(), spinBounds);
    }
}

// Captions are edited in place unless the list is read-only or OnEditing says no; OnEdited may change
// the text the item then takes.
TEST_F(VclControlsTest, ListViewEditsCaptionsThroughOnEditingAndOnEdited) {
    TForm* form = MakeForm();
    TListView* lv = FrameList(form);
    // FrameList made the list read-only, so editing is refused here before any OnEditing handler
    // exists.
    EXPECT_FALSE(lv->GetItems()->GetItem(0)->EditCaption());
    lv->SetReadOnly(false);
    std::vector<int> asked;
    bool allow = true;
    lv->OnEditing = [&](TObject*, TListItem* item, bool& allowEdit) {
        asked.push_back(item->GetIndex());
        allowEdit = allow;
    };
    // OnEdited appends "!", so committing "Title" stores "Title!".
    lv->OnEdited = [&](TObject*, TListItem*, std::string& s) { s += "!"; };
    TListItem* item = lv->GetItems()->GetItem(2);
    ASSERT_TRUE(item->EditCaption());
    EXPECT_TRUE(lv->IsEditing());
    Type("Title");
    Key(win::VK_RETURN);
    EXPECT_FALSE(lv->IsEditing());
    EXPECT_EQ(item->GetCaption(), "Title!");
    // The second edit is cancelled with Escape, so the typed "Gone" is dropped and the caption
    // keeps its committed value.
    ASSERT_TRUE(item->EditCaption());
    Type("Gone");
    Key(win::VK_ESCAPE);
    EXPECT_EQ(item->GetCaption(), "Title!");
    // With allow false, OnEditing is still consulted (index 0 is recorded) but the edit is
    // refused, giving the sequence 2, 2, 0.
    allow = false;
    EXPECT_FALSE(lv->GetItems()->GetItem(0)->EditCaption());
    EXPECT_EQ(asked, (std::vector<int>{2, 2, 0}));
    // The caption survives the window being made again.
    lv->RecreateWnd();
    EXPECT_EQ(lv->GetItems()->GetItem(2)->GetCaption(), "Title!");
}

// An up-down control that already stands beside its associate (a layout saved after attaching) leaves
// both where they are when it attaches again, on either side.
TEST_F(VclControlsTest, UpDownAttachingAgainKeepsALayoutSavedAfterAttaching) {
    for (TUDAlignButton side : {udRight, udLeft}) {
        TForm* form = MakeForm();
        // The edit starts 60 wide at x 100, and the up-down starts far away at x 0.
        auto* edit = Place<TEdit>(form, {100, 10, 160, 31});
        auto* spin = Place<TUpDown>(form, {0, 10, 16, 31});
        spin->SetAlignButton(side);
        spin->SetAssociate(edit);
        spin->HandleNeeded();
        TRect editBounds = edit->GetBoundsRect(), spinBounds = spin->GetBoundsRect();
        // Attaching places the up-down beside the edit and takes its width from the edit, so
        // together they still span the edit's original 60 pixels.
        EXPECT_EQ(editBounds.Width() + spinBounds.Width(), 60) << int(side);
        for (int again = 0; again < 2; ++again) {
            // Each re-creation attaches again; a repeated shrink or move would change the saved
            // rectangles.
            spin->RecreateWnd();
            EXPECT_EQ(edit->GetBoundsRect(), editBounds) << int(side);
            EXPECT_EQ(spin->GetBoundsRect(), spinBounds) << int(side);
        }
        // Each side gets a fresh form so the second pass does not start from the first's layout.
        form->Free();
    }
}

TEST_F(VclControlsTest, ImageListKeepsMaskedImagesAndDrawsThemEnabledOrGreyed) {
    // Images are 4 x 4, so the 8 x 4 strip below splits into two.
    TImageList images(nullptr, 4, 4);
    TBitmap strip;
    strip.SetSize(8, 4);
    strip.GetCanvas()->GetBrush()->SetColor(clFuchsia);
    strip.GetCanvas()->FillRect({0, 0, 8, 4});
    strip.GetCanvas()->GetBrush()->SetColor(clBlue);
    // Image 0 gets a blue 2 x 2 top-left corner and image 1 a black top half, both on fuchsia that
    // will be masked out.
    strip.GetCanvas()->FillRect({0, 0, 2, 2});
    strip.GetCanvas()->GetBrush()->SetColor(clBlack);
    strip.GetCanvas()->FillRect({4, 0, 8, 2});
    int changes = 0;
    TChangeLink link;
    link.OnChange = [&](TObject*) { ++changes; };
    images.RegisterChanges(&link);
    // AddMasked returns the index of the first image added, adds both halves, and notifies the
    // registered link once for the whole strip.
    EXPECT_EQ(images.AddMasked(&strip, clFuchsia), 0);
    EXPECT_EQ(images.GetCount(), 2);
    EXPECT_EQ(changes, 1);
    TBitmap target;
    target.SetSize(10, 10);
    target.GetCanvas()->GetBrush()->SetColor(clWhite);
    target.GetCanvas()->FillRect({0, 0, 10, 10});
    images.Draw(target.GetCanvas(), 0, 0, 0, true);
    // Image 0 drawn enabled at the origin: (1,1) is blue, and (3,3) was fuchsia, so the white
    // canvas shows through.
    EXPECT_EQ(target.GetCanvas()->GetPixel(1, 1), clBlue);
    EXPECT_EQ(target.GetCanvas()->GetPixel(3, 3), clWhite); // masked
    images.Draw(target.GetCanvas(), 5, 5, 1, false);
    // Image 1 drawn greyed at (5,5): its black corner pixel lands at (5,5) in the button shadow
    // colour, while (9,9) lies just past the image and stays white.
    EXPECT_EQ(target.GetCanvas()->GetPixel(5, 5), ColorToRGB(clBtnShadow));
    EXPECT_EQ(target.GetCanvas()->GetPixel(9, 9), clWhite);
    TBitmap one;
    // GetBitmap copies one image out at the list's width of 4.
    images.GetBitmap(0, &one);
    EXPECT_EQ(one.GetWidth(), 4);
    images.Clear();
    EXPECT_EQ(images.GetCount(), 0);
    // After Clear, index 0 no longer exists, so Delete throws.
    EXPECT_THROW(images.Delete(0), EInvalidOperation);
}

TEST_F(VclControlsTest, ImageListDrawsEachPixelOfAMaskedGlyphInEveryStyle) {
    // A 3 x 2 glyph: red, masked, blue over a dark grey, a light grey, masked.
    TImageList images(nullptr, 3, 2);
    TBitmap glyph;
    glyph.SetPixelFormat(pf24bit);
    glyph.SetSize(3, 2);
    const TColor cells[2][3] = {{clRed, clFuchsia, clBlue}, {TColor(0x1E140A), TColor(0xC8C8C8), clFuchsia}};
    // Cells are indexed [y][x], so row 0 is red, masked, blue and row 1 is dark grey, light grey,
    // masked.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            glyph.GetCanvas()->SetPixel(x, y, cells[y][x]);
    ASSERT_EQ(images.AddMasked(&glyph, clFuchsia), 0);
    // What each style leaves on a white 32-bit canvas, one letter a pixel: W white, R red, B blue, D dark
    // grey, L light grey, G green (the given background), K black, P red, M dark and N light grey half
    // blended with blue, S and H the shadow and highlight colours of the greyed form.
    const std::map<char, win::COLORREF> colours = {{'W', 0xFFFFFF},
                                                   {'R', 0x0000FF},
                                                   {'B', 0xFF0000},
                                                   {'D', 0x1E140A},
                                                   {'L', 0xC8C8C8},
                                                   {'G', 0x00FF00},
                                                   {'K', 0x000000},
                                                   {'P', 0x7F007F},
                                                   {'M', 0x8E0A05},
                                                   {'N', 0xE36464},
                                                   {'S', win::GetSysColor(win::COLOR_BTNSHADOW)},
                                                   {'H', win::GetSysColor(win::COLOR_BTNHIGHLIGHT)}};
    struct Case {
        const char* Name;
        std::function<void(TCanvas*)> Draw;
        const char* Pixels; // the canvas's 5 x 4 top-left corner, the glyph drawn at (1, 1)
    };
    // Native handle for the cases that call the ImageList functions directly with their own flags
    // and colours.
    const win::HIMAGELIST list = images.GetHandle();
    // In each Pixels string, rows run top to bottom, five letters each. For the off-canvas case,
    // drawing at x -1 hides glyph column 0, so column 1 lands at x 0 and column 2 at x 1. Row 0
    // then reads masked (W) and blue (B), and row 1 reads light grey (L) and masked (W).
    const Case cases[] = {
        {"normal", [&](TCanvas* c) { images.Draw(c, 1, 1, 0, true); },
         "WWWWW"
         "WRWBW"
         "WDLWW"
         "WWWWW"},
        {"background",
         [&](TCanvas* c) { win::ImageList_DrawEx(list, 0, c->GetHandle(), 1, 1, 0, 0, 0x00FF00, 0, 0); },
         "WWWWW"
         "WRGBW"
         "WDLGW"
         "WWWWW"},
        {"mask", [&](TCanvas* c) { win::ImageList_Draw(list, 0, c->GetHandle(), 1, 1, win::ILD_MASK); },
         "WWWWW"
         "WKWKW"
         "WKKWW"
         "WWWWW"},
        // Red (255, 0, 0) with blue (0, 0, 255): (255 * 50 + 0 * 50) / 100 = 127 in red and blue; the dark
        // grey (10, 20, 30): 5, 10, (30 * 50 + 255 * 50) / 100 = 142; the light grey: 100, 100, 227. Blue
        // stays blue.
        {"blended",
         [&](TCanvas* c) {
             win::ImageList_DrawEx(list, 0, c->GetHandle(), 1, 1, 0, 0, win::CLR_NONE, 0xFF0000,
                                   win::ILD_BLEND50);
         },
         "WWWWW"
         "WPWBW"
         "WMNWW"
         "WWWWW"},
        // Dark pixels (red, blue, dark grey) in the shadow colour, their highlight a pixel down and right
        // where no shadow lies; the clip takes the glyph's last column and what lies right of it.
        {"greyed",
         [&](TCanvas* c) {
             win::IntersectClipRect(c->GetHandle(), 0, 0, 3, 5);
             images.Draw(c, 1, 1, 0, false);
         },
         "WWWWW"
         "WSWWW"
         "WSHWW"
         "WWHWW"},
        {"half off the canvas", [&](TCanvas* c) { images.Draw(c, -1, 0, 0, true); },
         "WBWWW"
         "LWWWW"
         "WWWWW"
         "WWWWW"},
    };
    // Every case draws on a fresh white 8 x 8 32-bit bitmap, so one case's result cannot leak into
    // the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TBitmap target;
        target.SetPixelFormat(pf32bit);
        target.SetSize(8, 8);
        target.GetCanvas()->GetBrush()->SetColor(clWhite);
        target.GetCanvas()->FillRect({0, 0, 8, 8});
        c.Draw(target.GetCanvas());
        win::HDC dc = target.GetCanvas()->GetHandle();
        // Clears any clip a case left behind (the greyed case narrows it), since GetPixel reports
        // no colour for points outside the clip region.
        win::SelectClipRgn(dc, nullptr);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(win::GetPixel(dc, x, y), colours.at(c.Pixels[y * 5 + x])) << x << "," << y;
    }
}
