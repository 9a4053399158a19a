// The bar manager: construction rules, the stored settings, the settings' rules, design-time renames and
// the modified notification.
#include "BarsTestSupport.h"

#include "bars/xbBarButton.h"

#include "platform/vcl/Exceptions.h"
#include "platform/vcl/Filer.h"
#include "platform/vcl/FormText.h"
#include "platform/vcl/StringList.h"
#include "platform/vcl/Streams.h"
#include "platform/vcl/TypInfo.h"

using namespace bars;
using namespace barstest;

namespace {

class ManagerTest : public BarsFixture {
protected:
    // The manager as a form resource writes it.
    std::string WrittenText(TxbBarManager* manager) {
        vcl::TMemoryStream binary;
        {
            // The block ends the writer's life before the stream's Memory and GetSize are read, so
            // the text is built only after the writer is gone.
            vcl::TWriter writer(&binary);
            writer.WriteRootComponent(manager);
        }
        // The bytes are copied with the stream's size rather than read as a C string, so zero
        // bytes inside the binary form survive into the conversion.
        return vcl::ObjectBinaryToText(
            std::string(static_cast<const char*>(binary.Memory()), size_t(binary.GetSize())));
    }
};

// Runs f and returns the message of a vcl::Exception it throws, or an empty string when f returns
// normally; other exception types pass through, so an empty result always means that f completed.
std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const vcl::Exception& e) {
        return e.Message();
    }
    return "";
}

// Both refusals are checked for what they leave behind: the failed manager must be neither in the
// global manager list nor among the form's components, and the first manager must still own items
// and receive their clicks.
TEST_F(ManagerTest, ASecondManagerOnAFormIsRefusedAndTheFirstKeepsWorking) {
    TxbBarManager* first = MakeManager();
    std::vector<TxbBarItem*> clicked;
    first->OnClickItem = [&](vcl::TObject*, TxbBarItem* item) { clicked.push_back(item); };
    EXPECT_EQ(ErrorOf([&] { new TxbBarManager(Form); }), "A Form should contain only a single TxbBarManager");
    EXPECT_EQ(BarManagerList()->GetCount(), 1);
    EXPECT_EQ(Form->GetComponentCount(), 1);
    EXPECT_EQ(GetBarManagerByForm(Form), first);
    // The item gets no SetBarManager call; it finds the form's single manager by its owner, which
    // is why a second manager on the same form is refused.
    auto* item = new TxbBarItem(Form);
    EXPECT_EQ(item->GetBarManager(), first);
    item->Click();
    EXPECT_EQ(clicked, std::vector<TxbBarItem*>{item});
    EXPECT_EQ(first->GetItemCount(), 1);
}

// A plain TComponent is an owner but no form, so the constructor throws before the manager joins
// the owner or the manager list, as the two counts show.
TEST_F(ManagerTest, AnOwnerThatIsNoFormIsRefused) {
    vcl::TComponent owner(nullptr);
    EXPECT_EQ(ErrorOf([&] { new TxbBarManager(&owner); }),
              "TxbBarManager should have as its Owner - TForm (TCustomForm)");
    EXPECT_EQ(owner.GetComponentCount(), 0);
    EXPECT_EQ(BarManagerList()->GetCount(), 0);
    // Without an owner the main form is taken; here there is none.
    EXPECT_NE(ErrorOf([&] { new TxbBarManager(nullptr); }), "");
}

TEST_F(ManagerTest, SettingsAreWrittenOnlyWhenTheyDifferFromTheirDefaults) {
    TxbBarManager* manager = MakeManager();
    manager->SetName("bm");
    std::string text = WrittenText(manager);
    // A new manager writes only UseSystemFont, which has no default.
    EXPECT_NE(text.find("UseSystemFont = True"), std::string::npos) << text;
    for (const char* name : {"Style", "ButtonArrowWidth", "ShowHint", "WaitForDockingTime", "DockColor",
                             "MostRecentItemsPercents", "AllowReset", "Font", "Tag", "Bars"})
        EXPECT_EQ(text.find("\n  " + std::string(name) + " ="), std::string::npos) << name << " in\n" << text;

    struct Change {
        std::function<void()> Set;
        const char* Written;
    };
    // The changes stay applied one after another, so each rewrite also contains the earlier ones;
    // the last text therefore shows all ten settings together.
    const Change changes[] = {
        {[&] { manager->SetStyle(bmsFlat); }, "Style = bmsFlat"},
        {[&] { manager->SetButtonArrowWidth(15); }, "ButtonArrowWidth = 15"},
        {[&] { manager->SetShowHint(false); }, "ShowHint = False"},
        {[&] { manager->SetWaitForDockingTime(40); }, "WaitForDockingTime = 40"},
        {[&] { manager->SetMostRecentItemsPercents(50); }, "MostRecentItemsPercents = 50"},
        {[&] { manager->SetAllowReset(false); }, "AllowReset = False"},
        {[&] { manager->SetLargeIcons(true); }, "LargeIcons = True"},
        {[&] { manager->SetNotDocking(TxbBarDockingStyles{dsLeft}); }, "NotDocking = [dsLeft]"},
        {[&] { manager->SetDockColor(vcl::clTeal); }, "DockColor = clTeal"},
        {[&] { manager->SetUseSystemFont(false); }, "UseSystemFont = False"},
    };
    for (const Change& c : changes) {
        c.Set();
        text = WrittenText(manager);
        EXPECT_NE(text.find(c.Written), std::string::npos) << c.Written << " in\n" << text;
    }
    // SetDockColor earlier in the list switched the automatic dock colour off, so AutoDockColor
    // now differs from its default and is written too.
    EXPECT_NE(text.find("AutoDockColor = False"), std::string::npos);
}

TEST_F(ManagerTest, RecentItemMinCountFollowsThePercentage) {
    TxbBarManager* manager = MakeManager();
    // The expected counts match 100 / (100 - percents): 95 gives 100 / 5 = 20, 98 gives 50, 99
    // gives 100, 50 gives 2 and 0 gives 1; at 100 there is no divisor and the count is 0.
    EXPECT_EQ(manager->GetRecentItemMinCount(), 20); // the default 95
    for (auto [percents, count] : {std::pair{100, 0}, {95, 20}, {0, 1}, {99, 100}, {50, 2}, {98, 50}}) {
        manager->SetMostRecentItemsPercents(uint8_t(percents));
        EXPECT_EQ(manager->GetRecentItemMinCount(), count) << percents;
    }
    // A percentage above 100 is clamped to 100 instead of refused, which gives a count of 0.
    manager->SetMostRecentItemsPercents(150);
    EXPECT_EQ(manager->GetMostRecentItemsPercents(), 100);
    EXPECT_EQ(manager->GetRecentItemMinCount(), 0);
}

TEST_F(ManagerTest, InvalidWidthsAndDockingTimesAreIgnored) {
    TxbBarManager* manager = MakeManager();
    // Too small a width is ignored and the previous value stays: 1 is refused for ButtonArrowWidth
    // (11 stays), while 2 is accepted at the end; 0 is refused for LargeButtonArrowWidth (13
    // stays).
    manager->SetButtonArrowWidth(1);
    EXPECT_EQ(manager->GetButtonArrowWidth(), 11);
    manager->SetLargeButtonArrowWidth(0);
    EXPECT_EQ(manager->GetLargeButtonArrowWidth(), 13);
    // A negative waiting time keeps 21, but 0 is a valid time and is stored.
    manager->SetWaitForDockingTime(-5);
    EXPECT_EQ(manager->GetWaitForDockingTime(), 21);
    manager->SetWaitForDockingTime(0);
    EXPECT_EQ(manager->GetWaitForDockingTime(), 0);
    manager->SetButtonArrowWidth(2);
    EXPECT_EQ(manager->GetButtonArrowWidth(), 2);
}

TEST_F(ManagerTest, DockColorFollowsTheFormUntilWritten) {
    TxbBarManager* manager = MakeManager();
    // While AutoDockColor is on, the dock colour is read from the form, so the change of the
    // form's colour shows at once.
    Form->SetColor(vcl::clTeal);
    EXPECT_TRUE(manager->GetAutoDockColor());
    EXPECT_EQ(manager->GetDockColor(), vcl::clTeal);
    // Writing the stored value itself still turns the automatic colour off.
    manager->SetDockColor(vcl::clBtnFace);
    EXPECT_FALSE(manager->GetAutoDockColor());
    EXPECT_EQ(manager->GetDockColor(), vcl::clBtnFace);
    // Turning the automatic colour back on makes the form's colour win again over the value
    // written before.
    manager->SetAutoDockColor(true);
    EXPECT_EQ(manager->GetDockColor(), vcl::clTeal);
}

// At design time a rename of the manager replaces its old name at the front of each item's name
// with the new one, matched without regard to case, as the Edit case shows; only items owned by
// the form are renamed.
TEST_F(ManagerTest, RenamingAtDesignTimeRenamesTheItemsThatCarryTheName) {
    Form->SetDesigning(true);
    TFakeDesigner designer;
    Form->SetDesigner(&designer);
    TxbBarManager* manager = MakeManager();
    manager->SetName("xbBarManager1");
    vcl::TComponent otherOwner(nullptr);
    struct Case {
        const char* Name;
        vcl::TComponent* Owner;
        const char* After;
    };
    // An item named like the manager keeps its name (it is not longer), and so does one of another owner.
    const Case cases[] = {{"xbBarManager1Button3", Form, "bmButton3"},
                          {"XBBARMANAGER1Edit", Form, "bmEdit"},
                          {"xbBarManager1", nullptr, "xbBarManager1"},
                          {"xbBarManager1Other", &otherOwner, "xbBarManager1Other"},
                          {"Button7", Form, "Button7"}};
    std::vector<TxbBarItem*> items;
    for (const Case& c : cases) {
        // One case passes no owner, so that item belongs to no form and keeps its name.
        auto* item = new TxbBarItem(c.Owner);
        item->SetBarManager(manager);
        item->SetName(c.Name);
        items.push_back(item);
    }
    // A name already taken on the form stays with its holder; the rename of that item is skipped.
    auto* holder = new TxbBarItem(Form);
    holder->SetName("bmTaken");
    auto* blocked = new TxbBarItem(Form);
    blocked->SetName("xbBarManager1Taken");
    manager->SetName("bm");
    for (size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(items[i]->GetName(), cases[i].After) << cases[i].Name;
    EXPECT_EQ(blocked->GetName(), "xbBarManager1Taken");
    // Item 3 is owned by a component on the stack and item 2 by none, so both are freed here by
    // hand, item 3 detached from the manager first; the designer on the stack is detached before
    // it goes out of scope.
    items[3]->SetBarManager(nullptr);
    delete items[3];
    delete items[2];
    Form->SetDesigner(nullptr);
}

TEST_F(ManagerTest, ModifiedReachesTheDesignerOnlyAtDesignTimeAndNotWhileLoading) {
    TFakeDesigner designer;
    Form->SetDesigner(&designer);
    TxbBarManager* runtime = MakeManager();
    // At run time Modified only sets Changed; the designer attached to the form is not told.
    runtime->Modified();
    EXPECT_TRUE(runtime->GetChanged());
    EXPECT_EQ(designer.ModifiedCount, 0);
    delete runtime;

    Form->SetDesigning(true);
    TxbBarManager* manager = MakeManager();
    EXPECT_TRUE(manager->GetDesigning());
    const int before = designer.ModifiedCount;
    // At design time a setting change reports exactly one modification to the designer.
    manager->SetShowHint(false);
    EXPECT_EQ(designer.ModifiedCount, before + 1);
    manager->SetChanged(false);
    Form->SetDesigner(nullptr);
    Form->SetDesigner(&designer);
    // While the docks lay themselves out after loading nothing is reported.
    const int loading = designer.ModifiedCount;
    // While LayingOutDocks is set, Modified reports nothing; it is reset afterwards so the manager
    // is not left in that state.
    manager->SetLayingOutDocks(true);
    manager->Modified();
    EXPECT_EQ(designer.ModifiedCount, loading);
    manager->SetLayingOutDocks(false);
    Form->SetDesigner(nullptr);
}

TEST_F(ManagerTest, ChangedCommandsAtDesignTimeRefreshTheCustomizingFormsCommands) {
    int commands = 0, widths = 0;
    TxbCustomizingFormSeam seam;
    seam.RefreshCommands = [&] { ++commands; };
    seam.UpdateCommandWidths = [&] { ++widths; };
    // The seam replaces the customizing form's two refresh hooks with counters; it is reset to an
    // empty seam at the end so that later tests are not counted.
    SetCustomizingFormSeam(seam);
    // At run time nothing is refreshed, customizing or not.
    TxbBarManager* runtime = MakeManager();
    auto* item = new TxbBarButton(Form);
    item->SetCategory(0);
    item->SetCaption("Open");
    runtime->SetCustomizing(true);
    item->SetCaption("Close");
    runtime->SetCustomizing(false);
    EXPECT_EQ(commands, 0);
    delete item;
    delete runtime;

    Form->SetDesigning(true);
    MakeManager();
    item = new TxbBarButton(Form);
    auto* uncategorized = new TxbBarButton(Form);
    item->SetCategory(0);
    // Caption, glyph, shortcut, description and button style each refresh the commands once; an unchanged
    // value and an item without a category nothing.
    item->SetCaption("Open");
    item->SetImageIndex(2);
    item->SetShortCut(vcl::TShortCut(0x4F | 0x4000));
    item->SetDescription("Opens a file");
    // Setting the same description a second time is no change and refreshes nothing, so the five
    // counted refreshes are caption, image, shortcut, the first description and button style.
    item->SetDescription("Opens a file");
    item->SetButtonStyle(bsDropDown);
    // The uncategorized item is absent from the customizing form's command lists, so its caption
    // change refreshes nothing.
    uncategorized->SetCaption("Hidden");
    EXPECT_EQ(commands, 5);
    // A new name has the all-commands columns measured again.
    item->SetName("xbOpen");
    EXPECT_EQ(widths, 1);
    SetCustomizingFormSeam({});
}

TEST_F(ManagerTest, FindDockControlByPathAnswersPlacedDocksOnly) {
    TxbBarManager* manager = MakeManager();
    auto* dock = new TxbBarDockControl(Form);
    dock->SetName("Dock1");
    auto* plain = new vcl::TComponent(Form);
    plain->SetName("Plain");
    // The path is looked up among the form's components, and only a TxbBarDockControl is answered;
    // a component of another class with the name gives nullptr.
    EXPECT_EQ(manager->FindDockControlByPath("Dock1"), dock);
    // Any other component, or nothing, answers no dock.
    EXPECT_EQ(manager->FindDockControlByPath("Plain"), nullptr);
    EXPECT_EQ(manager->FindDockControlByPath("xbBarManager"), nullptr);
    EXPECT_EQ(manager->FindDockControlByPath("Missing"), nullptr);
    EXPECT_EQ(manager->FindDockControlByPath(""), nullptr);
    // A path naming a form that does not exist gives no dock even though the part after the dot
    // names one.
    EXPECT_EQ(manager->FindDockControlByPath("NoForm.Dock1"), nullptr);
}

TEST_F(ManagerTest, CategoriesStartWithDefaultAndListTheirItems) {
    TxbBarManager* manager = MakeManager();
    ASSERT_EQ(manager->GetCategories()->GetCount(), 1);
    EXPECT_EQ(manager->GetCategories()->GetStrings(0), "Default");
    auto* a = new TxbBarItem(Form);
    auto* b = new TxbBarItem(Form);
    a->SetCategory(0);
    // Category 3 does not exist (only Default is listed), so the item keeps -1, which stands for
    // no category.
    b->SetCategory(3); // out of range: ignored
    EXPECT_EQ(b->GetCategory(), -1);
    std::vector<TxbBarItem*> list;
    manager->GetCategoryItems(0, list);
    EXPECT_EQ(list, std::vector<TxbBarItem*>{a});
    // The same list is passed again; an index with no category must leave it empty, so the call
    // clears it before filling.
    manager->GetCategoryItems(5, list);
    EXPECT_TRUE(list.empty());
    a->SetVisible(ivNever);
    // GetCategoryUserItems leaves out an item whose visibility is ivNever, although
    // GetCategoryItems listed it.
    manager->GetCategoryUserItems(0, list);
    EXPECT_TRUE(list.empty());
}

} // namespace

namespace {

class ManagerStreamTest : public BarsFixture {};

TEST_F(ManagerStreamTest, AFormResourceBringsBackTheSettingsAndItsItems) {
    // TTestItem is registered so the reader can create it by its class name, and its property
    // table is linked to TxbBarItem's so the item's inherited settings are written and read back.
    RegisterItemClass<TTestItem, TCountingControl>("TTestItem", true);
    vcl::LinkPropertyTable(typeid(TTestItem), typeid(TxbBarItem));
    TxbBarManager* manager = MakeManager();
    manager->SetName("bm");
    manager->SetStyle(bmsFlat);
    manager->SetShowHint(false);
    manager->GetCategories()->Add("File");
    auto* open = new TTestItem(Form);
    open->SetName("Open");
    open->SetCategory(1);
    open->SetCaption("&Open...");
    open->SetEnabled(false);
    open->SetVisible(ivInCustomizing);
    // An item the library makes for its own menus: no category, no owner, freed with the manager.
    auto* internal = new TTestItem(nullptr);
    internal->SetName("Internal");
    EXPECT_EQ(internal->GetBarManager(), manager);

    vcl::TMemoryStream stream;
    {
        vcl::TWriter writer(&stream);
        writer.WriteRootComponent(Form);
    }
    // The binary is kept as a string because the form that wrote it is deleted before it is read
    // back.
    const std::string binary(static_cast<const char*>(stream.Memory()), size_t(stream.GetSize()));
    const std::string text = vcl::ObjectBinaryToText(binary);
    EXPECT_NE(text.find("object Open: TTestItem"), std::string::npos) << text;
    EXPECT_EQ(text.find("Internal"), std::string::npos) << text;
    // The form is replaced by an empty one, so everything found after the read must have come from
    // the stream; the fixture's Form now points at the new form.
    delete Form;
    Form = new vcl::TForm(nullptr);
    vcl::TReadOnlyMemoryStream input(binary.data(), int64_t(binary.size()));
    vcl::TReader reader(&input);
    reader.ReadRootComponent(Form);

    TxbBarManager* read = GetBarManagerByForm(Form);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetStyle(), bmsFlat);
    // The painter is chosen from the style that was read, so the flat style gives the flat
    // painter.
    EXPECT_STREQ(read->GetPainter()->ClassName(), "TxbBarItemControlFlatPainter");
    EXPECT_FALSE(read->GetShowHint());
    EXPECT_EQ(read->GetCategories()->GetCount(), 2);
    EXPECT_TRUE(read->CanReset());
    // Only the owned item comes back; the ownerless item was never written.
    ASSERT_EQ(read->GetItemCount(), 1);
    auto* item = dynamic_cast<TTestItem*>(read->GetItem(0));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetName(), "Open");
    EXPECT_EQ(item->GetCategory(), 1);
    EXPECT_EQ(item->GetCaption(), "&Open...");
    EXPECT_FALSE(item->GetEnabled());
    // The visibility read waits for the manager's Loaded.
    EXPECT_EQ(item->GetVisible(), ivInCustomizing);
    // Loading settings does not count as a change.
    EXPECT_FALSE(read->GetChanged());
}

} // namespace
