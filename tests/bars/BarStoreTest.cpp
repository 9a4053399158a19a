// The layout store in the registry and in an ini file: round trips of places, link overrides and usage, what
// the standard style leaves out, stale bars, renamed items, other keys under the path, and stores edited by
// hand.
#include "ToolbarTestSupport.h"

#include "platform/vcl/IniFiles.h"
#include "platform/vcl/Registry.h"
#include "platform/vcl/StringList.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace bars;
using namespace barstest;

namespace {

// Which store a parameterized test runs against; each TEST_P below runs once for the registry and
// once for the ini file.
enum class Store { Registry, Ini };

// Gives each test its own temporary config directory, so stored layouts from one test or run
// cannot reach another; Save, Load and the node helpers choose the backend from GetParam.
class BarStoreTest : public ToolbarFixture, public ::testing::WithParamInterface<Store> {
protected:
    void SetUp() override {
        ToolbarFixture::SetUp();
        // Saves both the old XDG_CONFIG_HOME and whether it existed, so TearDown can unset the
        // variable when it was absent instead of leaving it set to an empty string.
        const char* old = std::getenv("XDG_CONFIG_HOME");
        FHadConfig = old != nullptr;
        FOldConfig = old ? old : "";
        // The directory name joins the process id and the fixture's address, so parallel processes
        // and successive fixtures get distinct paths.
        FDir = std::filesystem::temp_directory_path() /
               ("lw-barstore-" + std::to_string(::getpid()) + "-" +
                std::to_string(reinterpret_cast<uintptr_t>(this)));
        // Clears whatever an earlier, interrupted run left at the same path.
        std::filesystem::remove_all(FDir);
        std::filesystem::create_directories(FDir);
        ::setenv("XDG_CONFIG_HOME", FDir.c_str(), 1);
        // The ini store lives in the temporary directory, so the remove_all in TearDown deletes it
        // as well.
        FIni = (FDir / "bars.ini").string();
        // These names matter: the ini section names are built from them, as in
        // "StoreForm.xbBarManager1." in Node.
        Form->SetName("StoreForm");
        Manager->SetName("xbBarManager1");
        FScreen.SetMonitors({{{0, 0, 1024, 768}, {0, 0, 1024, 768}, true}});
        Form->Show();
    }
    void TearDown() override {
        // The form and manager are torn down first; only after that are the files removed and the
        // environment variable put back.
        ToolbarFixture::TearDown();
        std::filesystem::remove_all(FDir);
        if (FHadConfig)
            ::setenv("XDG_CONFIG_HOME", FOldConfig.c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
    }
    // A bar of named links.
    TxbBar* NamedBar(int links) {
        // Unnamed items get "Item1", "Item2", … from FItems, which counts across every NamedBar
        // call in a test. In the first test, the second link of the first NamedBar(3) is therefore
        // "Item2", the name the round trip expects.
        TxbBar* bar = MakeBar(Buttons(links));
        for (int i = 0; i < links; ++i) {
            TxbBarItem* item = bar->GetItemLinks()->GetItem(i)->GetItem();
            if (item->GetName().empty())
                item->SetName("Item" + std::to_string(++FItems));
        }
        return bar;
    }
    void Save() {
        if (GetParam() == Store::Registry)
            Manager->SaveToRegistry(Path);
        else
            Manager->SaveToIniFile(FIni);
    }
    void Load() {
        if (GetParam() == Store::Registry)
            Manager->LoadFromRegistry(Path);
        else
            Manager->LoadFromIniFile(FIni);
        DrainMessages();
    }
    // The sections (ini) or keys (registry, as sections of its file) the store holds for the manager.
    std::vector<std::string> Nodes() {
        // Both stores are read back as ini-format files: the registry's backing file is opened
        // with TMemIniFile too, and its keys appear there as section names.
        vcl::TMemIniFile ini(GetParam() == Store::Ini ? FIni : vcl::TRegistry::StoreFileName());
        vcl::TStringList sections;
        ini.ReadSections(&sections);
        std::vector<std::string> result;
        for (int32_t i = 0; i < sections.GetCount(); ++i)
            result.push_back(sections.Get(i));
        return result;
    }
    bool HasNode(const std::string& suffix) {
        // Matches on a suffix because full section names carry the form, manager or registry-root
        // prefix; ".Bar1" matches "StoreForm.xbBarManager1.Bar1".
        for (const std::string& n : Nodes())
            if (n.size() >= suffix.size() && n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0)
                return true;
        return false;
    }
    // The node of the manager's bar or link as the store names it.
    std::string Node(const std::string& place) {
        // Places use '/' as the separator. For "Bar0/ItemLink1" the ini gives
        // "StoreForm.xbBarManager1.Bar0.ItemLink1", and the registry gives
        // "HKEY_CURRENT_USER\Software\Test\Bars\Bar0\ItemLink1".
        std::string s = place;
        if (GetParam() == Store::Ini) {
            for (char& c : s)
                if (c == '/')
                    c = '.';
            return "StoreForm.xbBarManager1." + s;
        }
        for (char& c : s)
            if (c == '/')
                c = '\\';
        // An empty place names the root key itself, without a trailing backslash.
        return "HKEY_CURRENT_USER\\Software\\Test\\Bars" + std::string(s.empty() ? "" : "\\") + s;
    }
    std::string Value(const std::string& place, const std::string& name) {
        vcl::TMemIniFile ini(GetParam() == Store::Ini ? FIni : vcl::TRegistry::StoreFileName());
        return ini.ReadString(Node(place), name, "<none>");
    }
    void WriteHostile(const std::string& place, const std::string& name, const std::string& value) {
        // Writes a raw value into the backing file without going through the manager; UpdateFile
        // flushes it so the next Load reads it.
        const std::string file = GetParam() == Store::Ini ? FIni : vcl::TRegistry::StoreFileName();
        vcl::TMemIniFile ini(file);
        ini.WriteString(Node(place), name, value);
        ini.UpdateFile();
    }

    // Relative key with a trailing backslash, as passed to SaveToRegistry and LoadFromRegistry;
    // Node spells the same key out under HKEY_CURRENT_USER.
    const std::string Path = "Software\\Test\\Bars\\";
    std::filesystem::path FDir;
    std::string FIni;
    std::string FOldConfig;
    bool FHadConfig = false;
    int FItems = 0;
};

TEST_P(BarStoreTest, PlacesOverridesAndVisibilityComeBack) {
    TxbBar* docked = NamedBar(3);
    TxbBar* floating = NamedBar(2);
    floating->SetDockingStyle(dsNone);
    floating->SetFloatLeft(300);
    floating->SetFloatTop(220);
    floating->SetFloatClientWidth(60);
    docked->SetCaption("Standard");
    docked->SetVisible(true);
    floating->SetVisible(true);
    DrainMessages();
    TxbBarItemLink* link = docked->GetItemLinks()->GetItem(1);
    link->SetUserCaption("Mine");
    link->SetUserWidth(44);
    link->SetUserDefine(TxbBarUserDefines{udCaption, udWidth});
    link->SetBeginGroup(true);
    docked->GetItemLinks()->GetItem(2)->SetVisible(false);
    const int32_t floatLeft = floating->GetFloatLeft(), floatTop = floating->GetFloatTop();
    // What is read right after Save shows what the standard style writes and what it leaves out.
    Save();
    // Standard style: no usage and no recent-items options.
    EXPECT_EQ(Value("Bar0/ItemLink1", "UseCount"), "<none>");
    EXPECT_EQ(Value("Bar0/ItemLink1", "RecentIndex"), "<none>");
    EXPECT_EQ(Value("", GetParam() == Store::Ini ? "MenusShowRecentItemsFirst" : "MenusShowRecentItemsFirst"), "<none>");
    // In the backing file, registry integers appear as "dword:" values while the ini stores plain
    // decimals. The ini keeps manager-level values in a "Main" section; the registry keeps them on
    // the root key.
    EXPECT_EQ(Value(GetParam() == Store::Ini ? "Main" : "", "BarCount"),
              GetParam() == Store::Ini ? "2" : "dword:2");

    // Everything changes, then the store puts it back.
    docked->SetCaption("Other");
    // Caption, links, visibility and float position all change before Load, so each assertion
    // proves the value came from the store and was not simply left in place.
    docked->GetItemLinks()->Clear();
    floating->SetVisible(false);
    floating->SetFloatLeft(10);
    Load();
    EXPECT_EQ(docked->GetCaption(), "Standard");
    ASSERT_EQ(docked->GetItemLinks()->GetCount(), 3);
    TxbBarItemLink* back = docked->GetItemLinks()->GetItem(1);
    // After Clear the links are rebuilt from the stored item names, so the rebuilt link must point
    // at the same named item.
    EXPECT_EQ(back->GetItem()->GetName(), "Item2");
    EXPECT_EQ(back->GetUserCaption(), "Mine");
    EXPECT_EQ(back->GetUserWidth(), 44);
    EXPECT_EQ(back->GetUserDefine(), (TxbBarUserDefines{udCaption, udWidth}));
    EXPECT_TRUE(back->GetBeginGroup());
    EXPECT_FALSE(docked->GetItemLinks()->GetItem(2)->GetVisible());
    EXPECT_TRUE(docked->GetVisible());
    EXPECT_EQ(docked->GetDockingStyle(), dsTop);
    EXPECT_TRUE(floating->GetVisible());
    EXPECT_EQ(floating->GetDockingStyle(), dsNone);
    EXPECT_EQ(floating->GetFloatLeft(), floatLeft);
    EXPECT_EQ(floating->GetFloatTop(), floatTop);
}

TEST_P(BarStoreTest, UsageComesBackInTheEnhancedStyle) {
    // The enhanced style is set before anything is saved, since the standard style stores no
    // UseCount.
    Manager->SetStyle(bmsEnhanced);
    TxbBar* bar = NamedBar(3);
    bar->GetItemLinks()->GetItem(2)->MoveToRecentFront(true);
    bar->GetItemLinks()->GetItem(2)->MoveToRecentFront(true);
    // Use count and recent index are captured, not hard-coded, after the two moves to the recent
    // front.
    const int32_t uses = bar->GetItemLinks()->GetItem(2)->GetUseCount();
    const int32_t recent = bar->GetItemLinks()->GetItem(2)->GetRecentIndex();
    Save();
    EXPECT_NE(Value("Bar0/ItemLink2", "UseCount"), "<none>");
    bar->GetItemLinks()->Clear();
    Load();
    ASSERT_EQ(bar->GetItemLinks()->GetCount(), 3);
    EXPECT_EQ(bar->GetItemLinks()->GetItem(2)->GetUseCount(), uses);
    EXPECT_EQ(bar->GetItemLinks()->GetItem(2)->GetRecentIndex(), recent);
}

TEST_P(BarStoreTest, SavingAgainLeavesNoStaleBarAndOthersKeysStay) {
    NamedBar(1);
    NamedBar(1);
    // A key owned by someone else is placed under the same path before saving, to check that Save
    // removes only the manager's own stale nodes.
    if (GetParam() == Store::Registry) {
        vcl::TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("\\Software\\Test\\Bars\\Someone", true));
        reg.WriteInteger("Kept", 1);
    } else {
        vcl::TMemIniFile ini(FIni);
        ini.WriteString("OtherForm.Bars.Main", "Kept", "1");
        ini.UpdateFile();
    }
    Save();
    EXPECT_TRUE(HasNode(GetParam() == Store::Ini ? ".Bar1" : "\\Bar1"));
    // After the second bar is deleted, the next Save must drop Bar1 and its link nodes while
    // keeping Bar0's.
    delete Manager->GetBars()->GetItem(1);
    Save();
    EXPECT_FALSE(HasNode(GetParam() == Store::Ini ? ".Bar1" : "\\Bar1"));
    EXPECT_FALSE(HasNode(GetParam() == Store::Ini ? ".Bar1.ItemLink0" : "\\Bar1\\ItemLink0"));
    EXPECT_TRUE(HasNode(GetParam() == Store::Ini ? ".Bar0.ItemLink0" : "\\Bar0\\ItemLink0"));
    EXPECT_TRUE(HasNode(GetParam() == Store::Ini ? "OtherForm.Bars.Main" : "\\Someone"));
}

TEST_P(BarStoreTest, ALinkWhoseItemWasRenamedGoesAndTheOthersKeepTheirOrder) {
    TxbBar* bar = NamedBar(3);
    Save();
    // The rename happens after Save, so the stored middle link names an item that no longer
    // exists; after Load only Item1 and Item3 remain, in that order.
    bar->GetItemLinks()->GetItem(1)->GetItem()->SetName("Renamed");
    Load();
    ASSERT_EQ(bar->GetItemLinks()->GetCount(), 2);
    EXPECT_EQ(bar->GetItemLinks()->GetItem(0)->GetItem()->GetName(), "Item1");
    EXPECT_EQ(bar->GetItemLinks()->GetItem(1)->GetItem()->GetName(), "Item3");
}

TEST_P(BarStoreTest, AHandEditedStoreLoadsAsFarAsItMakesSense) {
    TxbBar* bar = NamedBar(2);
    bar->SetCaption("Tools");
    bar->SetVisible(true);
    Save();
    const bool ini = GetParam() == Store::Ini;
    // Registry integers need the "dword:" prefix in the backing file; ini integers are written
    // bare.
    auto integer = [&](const std::string& v) { return ini ? v : "dword:" + v; };
    // Each value written from here on is out of range or of the wrong kind (DockControl names an
    // item, not a dock); Load must still produce a usable layout.
    WriteHostile(ini ? "Main" : "", "BarCount", integer("2000000000"));
    WriteHostile(ini ? "Main" : "", "MenuAnimations", integer("99"));
    WriteHostile("Bar0", "DockingStyle", integer("99"));
    WriteHostile("Bar0", "Row", integer("1000000000"));
    WriteHostile("Bar0", "FloatClientWidth", integer("-5"));
    WriteHostile("Bar0", "DockControl", "StoreForm.Item1");
    WriteHostile("Bar0", "ItemLinkCount", integer("2000000000"));
    WriteHostile("Bar0/ItemLink0", "UserDefine", ini ? "255" : "hex:ff");
    // A gap: the bar at index 4 is the only other one.
    vcl::TMemIniFile file(ini ? FIni : vcl::TRegistry::StoreFileName());
    vcl::TStringList values;
    file.ReadSectionValues(Node("Bar0"), &values);
    for (int32_t i = 0; i < values.GetCount(); ++i) {
        const std::string& line = values.Get(i);
        const size_t eq = line.find('=');
        WriteHostile("Bar4", line.substr(0, eq), line.substr(eq + 1));
    }
    // Captions are unique among bars.
    WriteHostile("Bar4", "Caption", "Tools 2");
    // The width is set before Load, so the 0 expected afterwards comes from the stored -5, not
    // from the earlier value.
    bar->SetFloatClientWidth(70);
    Load();
    EXPECT_EQ(Manager->GetMenuAnimations(), maNone);
    // Five bars are expected even though BarCount was written as two billion.
    ASSERT_EQ(Manager->GetBars()->GetCount(), 5);
    EXPECT_EQ(bar->GetDockingStyle(), dsTop);
    EXPECT_EQ(bar->GetFloatClientWidth(), 0);
    EXPECT_TRUE(bar->GetVisible());
    ASSERT_EQ(bar->GetItemLinks()->GetCount(), 2);
    // Only the four known bits stay; an ini file keeps no glyph.
    const TxbBarUserDefines expected =
        ini ? TxbBarUserDefines{udCaption, udPaintStyle, udWidth} : TxbBarUserDefines{udCaption, udGlyph, udPaintStyle, udWidth};
    EXPECT_EQ(bar->GetItemLinks()->GetItem(0)->GetUserDefine(), expected);
    // The bar read from beyond the gap has its place but no link keys.
    EXPECT_EQ(Manager->GetBars()->GetItem(4)->GetCaption(), "Tools 2");
    EXPECT_EQ(Manager->GetBars()->GetItem(4)->GetItemLinks()->GetCount(), 0);
    // The row check applies only when the bar ends up docked in a dock control; the huge stored
    // Row must not leave more rows than there are bars.
    if (bar->GetControl() && bar->GetControl()->GetDockControl()) {
        EXPECT_LE(bar->GetControl()->GetDockControl()->GetRowCount(), Manager->GetBars()->GetCount());
    }
}

TEST_P(BarStoreTest, AnIniBarSectionCountsWithARowAndTakesDefaultsForWhatItLacks) {
    if (GetParam() != Store::Ini)
        GTEST_SKIP() << "the registry store ends a bar at a missing value";
    TxbBar* bar = NamedBar(1);
    bar->SetVisible(true);
    Save();
    // Bar1 gets only Row and Caption; Bar2 gets a Caption but no Row. With BarCount 3, only two
    // bars are expected, so the section without a Row does not count as a bar.
    WriteHostile("Bar1", "Row", "0");
    WriteHostile("Bar1", "Caption", "Lean");
    WriteHostile("Bar2", "Caption", "No row");
    WriteHostile("Main", "BarCount", "3");
    Load();
    ASSERT_EQ(Manager->GetBars()->GetCount(), 2);
    TxbBar* lean = Manager->GetBars()->GetItem(1);
    EXPECT_EQ(lean->GetCaption(), "Lean");
    // Values missing from Bar1's section take defaults: hidden and floating.
    EXPECT_FALSE(lean->GetVisible());
    EXPECT_EQ(lean->GetDockingStyle(), dsNone);
    EXPECT_TRUE(bar->GetVisible());
}

// The name generator gives each instantiation the suffix "Registry" or "Ini" instead of a numeric
// index.
INSTANTIATE_TEST_SUITE_P(Stores, BarStoreTest, ::testing::Values(Store::Registry, Store::Ini),
                         [](const auto& info) { return info.param == Store::Ini ? "Ini" : "Registry"; });

} // namespace
