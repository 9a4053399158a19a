// The layout store of a manager: the bars with their docked and floating places, their links with the
// user's overrides and usage, the sub items' links and a few options, under a registry path or in sections
// of an ini file. The two stores hold the same values in the same order; one walk writes and reads both
// through a small node interface (a registry key or an ini section). What is read is checked: a store edited
// by hand loads as far as it makes sense and never runs beyond the keys or sections it holds.
#include "bars/xbBarManager.h"

#include "bars/xbBarItemLinks.h"
#include "bars/xbBarSubItem.h"
#include "bars/xbBars.h"
#include "bars/xbDockControl.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/IniFiles.h"
#include "platform/vcl/Registry.h"
#include "platform/vcl/Scope.h"
#include "platform/vcl/Streams.h"
#include "platform/vcl/StringList.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bars {

namespace {

// One store: nodes are named by their place ("" the options, "Bar0", "Bar0/ItemLink2", "SubItem_x"); the
// store turns them into registry keys or ini sections. Reads answer nothing for a missing value.
class TLayoutStore {
public:
    virtual ~TLayoutStore() = default;
    // Makes node the current one for the reads and writes that follow, replacing any before it.
    // With create false, a missing node answers false and nothing is made.
    virtual bool Open(const std::string& node, bool create) = 0;
    virtual void Close() = 0;
    virtual void WriteBool(const std::string& name, bool value) = 0;
    virtual void WriteInteger(const std::string& name, int32_t value) = 0;
    virtual void WriteString(const std::string& name, const std::string& value) = 0;
    virtual std::optional<bool> ReadBool(const std::string& name) = 0;
    virtual std::optional<int32_t> ReadInteger(const std::string& name) = 0;
    virtual std::optional<std::string> ReadString(const std::string& name) = 0;
    // The set of user overrides: one byte in the registry, an integer in an ini file.
    virtual void WriteUserDefine(uint8_t value) = 0;
    virtual std::optional<int32_t> ReadUserDefine() = 0;
    // Glyphs are kept in the registry only.
    virtual bool KeepsGlyphs() const = 0;
    // A bar value missing from the registry ends the bar's reading; an ini file's bar takes its current value
    // (no dock, hidden) instead, and counts only with a Row of -999 or more.
    virtual bool MissingValueEndsBar() const = 0;
    // Stores the link's glyph in the current node; this default keeps nothing, as for an ini file.
    virtual void WriteGlyph(vcl::TBitmap* glyph) {}
    virtual void ReadGlyph(vcl::TBitmap* glyph) {}
    // The indices n of the nodes prefix + n that exist under parent ("" the store's top).
    virtual std::vector<int32_t> Indices(const std::string& parent, const std::string& prefix) = 0;
};

// Accepts only a canonical non-negative decimal: "7" gives 7 and "0" gives 0. Empty text, "07",
// "-1", "7a" and values beyond int32_t give none, so a key named Bar07 is never taken for Bar7.
std::optional<int32_t> ParseIndex(const std::string& text) {
    int32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0 || text.empty() ||
        (text.size() > 1 && text[0] == '0'))
        return std::nullopt;
    return value;
}

class TRegistryStore : public TLayoutStore {
public:
    explicit TRegistryStore(std::string path) : FPath(std::move(path)) {
        if (FPath.empty() || FPath[0] != '\\')
            FPath.insert(FPath.begin(), '\\');
        while (FPath.size() > 1 && FPath.back() == '\\')
            FPath.pop_back();
    }
    // Joins a node to the path with its slashes turned into backslashes: Bar0/ItemLink2 under \A
    // gives \A\Bar0\ItemLink2. The options node is the path's own key.
    std::string Key(const std::string& node) const {
        std::string key = FPath;
        if (!node.empty()) {
            key += '\\';
            for (char c : node)
                key += c == '/' ? '\\' : c;
        }
        return key;
    }
    bool Open(const std::string& node, bool create) override {
        // The previous key is closed first. Without create, only an existing key is opened, so
        // loading never adds empty keys.
        FRegistry.CloseKey();
        return create ? FRegistry.OpenKey(Key(node), true) : FRegistry.KeyExists(Key(node)) && FRegistry.OpenKey(Key(node), false);
    }
    void Close() override { FRegistry.CloseKey(); }
    void WriteBool(const std::string& name, bool value) override { FRegistry.WriteBool(name, value); }
    void WriteInteger(const std::string& name, int32_t value) override { FRegistry.WriteInteger(name, value); }
    void WriteString(const std::string& name, const std::string& value) override { FRegistry.WriteString(name, value); }
    // A missing value answers nullopt before read is tried, and any std::exception thrown by read
    // is turned into nullopt as well.
    template <class F> auto Read(const std::string& name, F read) -> std::optional<decltype(read())> {
        if (!FRegistry.ValueExists(name))
            return std::nullopt;
        try {
            return read();
        } catch (const std::exception&) {
            // A value of another type counts as missing.
            return std::nullopt;
        }
    }
    std::optional<bool> ReadBool(const std::string& name) override {
        return Read(name, [&] { return FRegistry.ReadBool(name); });
    }
    std::optional<int32_t> ReadInteger(const std::string& name) override {
        return Read(name, [&] { return FRegistry.ReadInteger(name); });
    }
    std::optional<std::string> ReadString(const std::string& name) override {
        return Read(name, [&] { return FRegistry.ReadString(name); });
    }
    // The override set is kept as a single binary byte named UserDefine.
    void WriteUserDefine(uint8_t value) override { FRegistry.WriteBinaryData("UserDefine", &value, 1); }
    std::optional<int32_t> ReadUserDefine() override {
        // Only one byte is read, matching WriteUserDefine; the Read wrapper turns a missing value
        // into nullopt.
        return Read("UserDefine", [&] {
            uint8_t value = 0;
            FRegistry.ReadBinaryData("UserDefine", &value, 1);
            return int32_t(value);
        });
    }
    bool KeepsGlyphs() const override { return true; }
    bool MissingValueEndsBar() const override { return true; }
    // The bitmap is serialised into memory and stored whole as the UserGlyph binary value of the
    // current link key.
    void WriteGlyph(vcl::TBitmap* glyph) override {
        vcl::TMemoryStream stream;
        glyph->SaveToStream(&stream);
        FRegistry.WriteBinaryData("UserGlyph", stream.Memory(), int32_t(stream.GetSize()));
    }
    void ReadGlyph(vcl::TBitmap* glyph) override {
        // A missing or empty value leaves the link's glyph as it is.
        const int32_t size = FRegistry.ValueExists("UserGlyph") ? FRegistry.GetDataSize("UserGlyph") : 0;
        if (size <= 0)
            return;
        vcl::TMemoryStream stream;
        stream.SetSize(size);
        FRegistry.ReadBinaryData("UserGlyph", stream.Memory(), size);
        // Rewinds so that LoadFromStream starts at the first byte.
        stream.SetPosition(0);
        glyph->LoadFromStream(&stream);
    }
    // Lists subkeys of parent named prefix plus a canonical index: with prefix Bar, Bar3 gives 3,
    // while Bar, Bar03 and Barx are skipped. The parent is closed afterwards, so the caller must
    // Open a node again before reading. Results come in the registry's order, and the walk sorts
    // them.
    std::vector<int32_t> Indices(const std::string& parent, const std::string& prefix) override {
        std::vector<int32_t> result;
        if (!Open(parent, false))
            return result;
        vcl::TStringList names;
        FRegistry.GetKeyNames(&names);
        for (int32_t i = 0; i < names.GetCount(); ++i) {
            const std::string& name = names.Get(i);
            if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0)
                if (auto n = ParseIndex(name.substr(prefix.size())))
                    result.push_back(*n);
        }
        Close();
        return result;
    }
    // Removes the keys of bars and sub items below the path (the keys of their links with them); other keys
    // there are someone else's.
    void DeleteOwnKeys() {
        // Key names are gathered and the path's key closed before any deletion. A bar key counts
        // only with a canonical index (Bar2, not Bar02 or Bars), and a sub item key only with
        // something after SubItem_. Each one's link subkeys are deleted before the key itself.
        if (!Open("", false))
            return;
        vcl::TStringList names;
        FRegistry.GetKeyNames(&names);
        Close();
        for (int32_t i = 0; i < names.GetCount(); ++i) {
            const std::string& name = names.Get(i);
            const bool bar = name.size() > 3 && name.compare(0, 3, "Bar") == 0 && ParseIndex(name.substr(3));
            const bool sub = name.compare(0, 8, "SubItem_") == 0 && name.size() > 8;
            if (!bar && !sub)
                continue;
            if (Open(name, false)) {
                vcl::TStringList links;
                FRegistry.GetKeyNames(&links);
                Close();
                for (int32_t j = 0; j < links.GetCount(); ++j)
                    FRegistry.DeleteKey(Key(name) + "\\" + links.Get(j));
            }
            FRegistry.DeleteKey(Key(name));
        }
    }

private:
    std::string FPath;
    vcl::TRegistry FRegistry;
};

class TIniStore : public TLayoutStore {
public:
    // prefix comes from IniPrefix, for example Form1.xbBarManager1., and heads every section this
    // store touches.
    TIniStore(const std::string& fileName, std::string prefix) : FIni(fileName), FPrefix(std::move(prefix)) {}
    // The options node becomes prefix + Main; other nodes turn their slashes into dots past the
    // prefix. With prefix Form1.Manager1., node Bar0/ItemLink2 gives
    // Form1.Manager1.Bar0.ItemLink2.
    std::string Section(const std::string& node) const {
        std::string section = FPrefix + (node.empty() ? "Main" : node);
        std::replace(section.begin() + std::ptrdiff_t(FPrefix.size()), section.end(), '/', '.');
        return section;
    }
    bool Open(const std::string& node, bool create) override {
        FSection = Section(node);
        // Nothing is written on opening: a created section appears with its first write, and
        // without create a missing section answers false.
        return create || FIni.SectionExists(FSection);
    }
    // The section stays current; only the next Open replaces it.
    void Close() override {}
    void WriteBool(const std::string& name, bool value) override { FIni.WriteBool(FSection, name, value); }
    void WriteInteger(const std::string& name, int32_t value) override { FIni.WriteInteger(FSection, name, value); }
    void WriteString(const std::string& name, const std::string& value) override {
        FIni.WriteString(FSection, name, value);
    }
    std::optional<bool> ReadBool(const std::string& name) override {
        if (!FIni.ValueExists(FSection, name))
            return std::nullopt;
        return FIni.ReadBool(FSection, name, false);
    }
    std::optional<int32_t> ReadInteger(const std::string& name) override {
        if (!FIni.ValueExists(FSection, name))
            return std::nullopt;
        // Text that is no number counts as missing.
        const int32_t a = FIni.ReadInteger(FSection, name, 0), b = FIni.ReadInteger(FSection, name, 1);
        if (a != b)
            return std::nullopt;
        return a;
    }
    std::optional<std::string> ReadString(const std::string& name) override {
        if (!FIni.ValueExists(FSection, name))
            return std::nullopt;
        return FIni.ReadString(FSection, name, "");
    }
    // Kept as a plain integer holding the same bits as the registry byte.
    void WriteUserDefine(uint8_t value) override { WriteInteger("UserDefine", value); }
    std::optional<int32_t> ReadUserDefine() override { return ReadInteger("UserDefine"); }
    bool KeepsGlyphs() const override { return false; }
    bool MissingValueEndsBar() const override { return false; }
    // Sections are flat, so children are found by name. The head is prefix + Bar at the top, and
    // Section(Bar0) + .ItemLink below a bar. Form1.Manager1.Bar0.ItemLink2 matches the head
    // Form1.Manager1.Bar, but its rest, 0.ItemLink2, fails ParseIndex, so link sections never
    // count as bars.
    std::vector<int32_t> Indices(const std::string& parent, const std::string& prefix) override {
        std::vector<int32_t> result;
        vcl::TStringList sections;
        FIni.ReadSections(&sections);
        const std::string head = parent.empty() ? FPrefix + prefix : Section(parent) + "." + prefix;
        for (int32_t i = 0; i < sections.GetCount(); ++i) {
            const std::string& name = sections.Get(i);
            if (name.size() > head.size() && name.compare(0, head.size(), head) == 0)
                if (auto n = ParseIndex(name.substr(head.size())))
                    result.push_back(*n);
        }
        return result;
    }
    // Erases every section that begins with the prefix: options, bars, links and sub items alike.
    void EraseOwnSections() {
        vcl::TStringList sections;
        FIni.ReadSections(&sections);
        for (int32_t i = 0; i < sections.GetCount(); ++i)
            if (sections.Get(i).compare(0, FPrefix.size(), FPrefix) == 0)
                FIni.EraseSection(sections.Get(i));
    }
    // The memory ini file writes its changes to disk only here; loading never calls it.
    void UpdateFile() { FIni.UpdateFile(); }

private:
    vcl::TMemIniFile FIni;
    std::string FPrefix;
    std::string FSection;
};

// The name of a component preceded by the names of its named owners: Form1.xbBarDockControl1.
std::string ComponentPath(vcl::TComponent* component) {
    std::string path = component->GetName();
    // Each named owner's name goes in front, so the outermost named owner comes first.
    for (vcl::TComponent* owner = component->GetOwner(); owner; owner = owner->GetOwner())
        if (!owner->GetName().empty())
            path = owner->GetName() + "." + path;
    return path;
}

// value is used only when present and within 0..last; a missing or out-of-range value keeps
// current, so a hand-edited 99 leaves the setting as it is.
template <class E> E Enumeration(std::optional<int32_t> value, E current, E last) {
    return value && *value >= 0 && *value <= int32_t(last) ? E(*value) : current;
}

class TStoreWalk {
public:
    TStoreWalk(TxbBarManager* manager, TLayoutStore& store) : FManager(manager), FStore(store) {}

    // The options node is written and closed first. Each bar node is then opened and left open for
    // SaveLinks, which writes the link count there before closing it.
    void Save() {
        TxbBars* bars = FManager->GetBars();
        // When the options node cannot be made, nothing at all is saved.
        if (!FStore.Open("", true))
            return;
        // The recent-items options are written only in non-standard style, and Load reads them
        // only then.
        if (FManager->IsNonStandardStyle()) {
            FStore.WriteBool("MenusShowRecentItemsFirst", FManager->GetMenusShowRecentItemsFirst());
            FStore.WriteBool("ShowFullMenusAfterDelay", FManager->GetShowFullMenusAfterDelay());
        }
        FStore.WriteBool("LargeIcons", FManager->GetLargeIcons());
        FStore.WriteInteger("MenuAnimations", int32_t(FManager->GetMenuAnimations()));
        FStore.WriteBool("ShowHint", FManager->GetShowHint());
        FStore.WriteBool("ShowShortCutInHint", FManager->GetShowShortCutInHint());
        FStore.WriteInteger("BarCount", bars->GetCount());
        FStore.Close();
        // Bar nodes are numbered by position in the collection; Load adds bars until each read
        // index exists.
        for (int32_t i = 0; i < bars->GetCount(); ++i) {
            TxbBar* bar = bars->GetItem(i);
            const std::string node = "Bar" + std::to_string(i);
            if (!FStore.Open(node, true))
                continue;
            FStore.WriteString("Caption", bar->GetCaption());
            // An unset dock control writes no path; ReadBar decides per store what that absence
            // means.
            if (bar->GetDockedDockControl())
                FStore.WriteString("DockedDockControl", ComponentPath(bar->GetDockedDockControl()));
            FStore.WriteInteger("DockedDockingStyle", int32_t(bar->GetDockedDockingStyle()));
            FStore.WriteInteger("DockedLeft", bar->GetDockedLeft());
            FStore.WriteInteger("DockedTop", bar->GetDockedTop());
            FStore.WriteBool("OneOnRow", bar->GetOneOnRow());
            FStore.WriteInteger("Row", bar->GetRow());
            FStore.WriteInteger("FloatLeft", bar->GetFloatLeft());
            FStore.WriteInteger("FloatTop", bar->GetFloatTop());
            FStore.WriteInteger("FloatClientWidth", bar->GetFloatClientWidth());
            FStore.WriteInteger("FloatClientHeight", bar->GetFloatClientHeight());
            if (bar->GetDockControl())
                FStore.WriteString("DockControl", ComponentPath(bar->GetDockControl()));
            FStore.WriteInteger("DockingStyle", int32_t(bar->GetDockingStyle()));
            FStore.WriteBool("Visible", bar->GetVisible());
            SaveLinks(node, bar->GetItemLinks(), true);
        }
        // Only named sub items are stored, under SubItem_ plus the name, because Load finds them
        // again by that name.
        for (int32_t i = 0; i < FManager->GetItemCount(); ++i) {
            auto* sub = dynamic_cast<TCustomxbBarSubItem*>(FManager->GetItem(i));
            if (sub && !sub->GetName().empty() && FStore.Open("SubItem_" + sub->GetName(), true))
                SaveLinks("SubItem_" + sub->GetName(), sub->GetItemLinks(), false);
        }
    }

    void Load() {
        TxbBars* bars = FManager->GetBars();
        // A store without the options node loads nothing, not even sub items.
        if (!FStore.Open("", false))
            return;
        const bool recent = FManager->IsNonStandardStyle();
        if (recent) {
            if (auto v = FStore.ReadBool("MenusShowRecentItemsFirst"))
                FManager->SetMenusShowRecentItemsFirst(*v);
            if (auto v = FStore.ReadBool("ShowFullMenusAfterDelay"))
                FManager->SetShowFullMenusAfterDelay(*v);
        }
        if (auto v = FStore.ReadBool("LargeIcons"))
            FManager->SetLargeIcons(*v);
        // A missing or out-of-range value keeps the current animations.
        FManager->SetMenuAnimations(
            Enumeration(FStore.ReadInteger("MenuAnimations"), FManager->GetMenuAnimations(), maFade));
        if (auto v = FStore.ReadBool("ShowHint"))
            FManager->SetShowHint(*v);
        if (auto v = FStore.ReadBool("ShowShortCutInHint"))
            FManager->SetShowShortCutInHint(*v);
        // Read before Close, while the options node is still current.
        const std::optional<int32_t> count = FStore.ReadInteger("BarCount");
        FStore.Close();
        // With a count, every bar is hidden first, so bars the store does not load stay hidden. A
        // missing or negative count leaves the bars untouched.
        if (count && *count >= 0) {
            for (int32_t i = 0; i < bars->GetCount(); ++i)
                bars->GetItem(i)->SetVisible(false);
            // Only the bars the store holds are read, however large the count it names.
            for (int32_t i : Sorted(FStore.Indices("", "Bar")))
                if (i < *count)
                    LoadBar(i);
        }
        // Sub items whose node is missing keep their links as they are.
        for (int32_t i = 0; i < FManager->GetItemCount(); ++i) {
            auto* sub = dynamic_cast<TCustomxbBarSubItem*>(FManager->GetItem(i));
            if (sub && !sub->GetName().empty() && FStore.Open("SubItem_" + sub->GetName(), false))
                LoadLinks("SubItem_" + sub->GetName(), sub->GetItemLinks(), false);
        }
    }

private:
    static std::vector<int32_t> Sorted(std::vector<int32_t> v) {
        std::sort(v.begin(), v.end());
        return v;
    }

    // Precondition: node is open. The count covers every link, even those skipped below, so each
    // saved link keeps its index j and the gaps have no node; ReadLinks closes them up.
    void SaveLinks(const std::string& node, TxbBarItemLinks* links, bool ofBar) {
        FStore.WriteInteger("ItemLinkCount", links->GetCount());
        FStore.Close();
        // Usage is stored only in non-standard style and only for links that use recent items.
        const bool usage = FManager->IsNonStandardStyle() && links->GetUseRecentItems();
        for (int32_t j = 0; j < links->GetCount(); ++j) {
            TxbBarItemLink* link = links->GetItem(j);
            // A link without a named item cannot be found again on load, so it gets no node.
            if (!link->GetItem() || link->GetItem()->GetName().empty())
                continue;
            if (!FStore.Open(node + "/ItemLink" + std::to_string(j), true))
                continue;
            FStore.WriteString("ItemName", link->GetItem()->GetName());
            FStore.WriteBool("BeginGroup", link->GetBeginGroup());
            const TxbBarUserDefines defines = link->GetUserDefine();
            uint8_t bits = 0;
            // Bit d is set for each override d held; caption and width, for example, give (1 <<
            // udCaption) | (1 << udWidth).
            for (TxbBarUserDefine d : {udCaption, udGlyph, udPaintStyle, udWidth})
                if (defines.Contains(d))
                    bits |= uint8_t(1u << d);
            FStore.WriteUserDefine(bits);
            if (defines.Contains(udCaption))
                FStore.WriteString("UserCaption", link->GetUserCaption());
            // An ini file keeps no glyph, though its bit is still written; the loader drops that
            // bit there.
            if (defines.Contains(udGlyph) && FStore.KeepsGlyphs())
                FStore.WriteGlyph(link->GetUserGlyph());
            if (defines.Contains(udPaintStyle))
                FStore.WriteInteger("UserPaintStyle", int32_t(link->GetUserPaintStyle()));
            if (defines.Contains(udWidth))
                FStore.WriteInteger("UserWidth", link->GetUserWidth());
            if (ofBar)
                FStore.WriteBool("Visible", link->GetVisible());
            if (usage) {
                FStore.WriteInteger("UseCount", link->GetUseCount());
                FStore.WriteInteger("RecentIndex", link->GetRecentIndex());
            }
            // Each link node is closed before the next is opened.
            FStore.Close();
        }
    }

    // Reads bar i, adding bars until index i exists. The bar node is opened twice: once for its
    // links, because LoadLinks closes it, and again for its own values.
    void LoadBar(int32_t i) {
        TxbBars* bars = FManager->GetBars();
        const std::string node = "Bar" + std::to_string(i);
        if (!FStore.Open(node, false))
            return;
        // A missing Row reads as -1000, so an ini bar without a Row is skipped before any bar is
        // added.
        if (!FStore.MissingValueEndsBar() && FStore.ReadInteger("Row").value_or(-1000) < -999)
            return;
        while (bars->GetCount() < i + 1)
            bars->Add();
        TxbBar* bar = bars->GetItem(i);
        // Redraws are held off while links load, and released even when loading throws.
        bar->SetRedrawLocked(true);
        vcl::TryFinally([&] { LoadLinks(node, bar->GetItemLinks(), true); }, [bar] { bar->SetRedrawLocked(false); });
        if (!FStore.Open(node, false))
            return;
        // A value missing among the bar's own ends its reading; the bar is shown then.
        bool complete = false;
        // complete stays false when ReadBar answers false or throws.
        vcl::TryFinally([&] { complete = ReadBar(bar); },
                        [&] {
                            if (!complete)
                                bar->SetVisible(true);
                        });
    }

    // The bar's own values; false when one is missing.
    bool ReadBar(TxbBar* bar) {
        TxbBars* bars = FManager->GetBars();
        const bool strict = FStore.MissingValueEndsBar();
        // The registry passes read on as it is, so a missing value stays missing. An ini file puts
        // the bar's current value in its place: a missing DockedLeft, for example, keeps the bar's
        // DockedLeft.
        auto orCurrent = [strict](auto read, auto current) {
            return read || strict ? read : decltype(read)(current);
        };
        const auto caption = orCurrent(FStore.ReadString("Caption"), bar->GetCaption());
        // Only the registry can miss here; the caption is applied before the remaining values are
        // checked.
        if (!caption)
            return false;
        bar->SetCaption(*caption);
        const auto dockedPath = FStore.ReadString("DockedDockControl");
        // In the registry, a missing path leaves the docked dock control as it is; in an ini file,
        // it clears it.
        if (dockedPath || !strict)
            bar->SetDockedDockControl(
                dockedPath ? dynamic_cast<TxbDockControl*>(FManager->FindDockControlByPath(*dockedPath)) : nullptr);
        const auto dockedStyle = orCurrent(FStore.ReadInteger("DockedDockingStyle"), int32_t(bar->GetDockedDockingStyle()));
        const auto dockedLeft = orCurrent(FStore.ReadInteger("DockedLeft"), bar->GetDockedLeft());
        const auto dockedTop = orCurrent(FStore.ReadInteger("DockedTop"), bar->GetDockedTop());
        const auto oneOnRow = orCurrent(FStore.ReadBool("OneOnRow"), bar->GetOneOnRow());
        const auto row = orCurrent(FStore.ReadInteger("Row"), bar->GetRow());
        const auto floatLeft = orCurrent(FStore.ReadInteger("FloatLeft"), bar->GetFloatLeft());
        const auto floatTop = orCurrent(FStore.ReadInteger("FloatTop"), bar->GetFloatTop());
        const auto floatWidth = orCurrent(FStore.ReadInteger("FloatClientWidth"), bar->GetFloatClientWidth());
        const auto floatHeight = orCurrent(FStore.ReadInteger("FloatClientHeight"), bar->GetFloatClientHeight());
        // None of these nine is applied until all are present.
        if (!dockedStyle || !dockedLeft || !dockedTop || !oneOnRow || !row || !floatLeft || !floatTop ||
            !floatWidth || !floatHeight)
            return false;
        // A style outside 0..dsBottom keeps the bar's current one.
        bar->SetDockedDockingStyle(Enumeration(dockedStyle, bar->GetDockedDockingStyle(), dsBottom));
        bar->SetDockedLeft(*dockedLeft);
        bar->SetDockedTop(*dockedTop);
        bar->SetOneOnRow(*oneOnRow);
        bar->SetRow(*row);
        bar->SetFloatLeft(*floatLeft);
        bar->SetFloatTop(*floatTop);
        // Negative float sizes are raised to 0.
        bar->SetFloatClientWidth(std::max(*floatWidth, 0));
        bar->SetFloatClientHeight(std::max(*floatHeight, 0));
        const auto dockPath = FStore.ReadString("DockControl");
        const auto style = orCurrent(FStore.ReadInteger("DockingStyle"), int32_t(bar->GetDockingStyle()));
        // In an ini file, a missing Visible reads as hidden.
        const auto visible = orCurrent(FStore.ReadBool("Visible"), false);
        TxbDockControl* dock = dockPath ? dynamic_cast<TxbDockControl*>(FManager->FindDockControlByPath(*dockPath))
                                        : nullptr;
        // A dock control found by its path takes precedence; the docking style is applied only
        // when none is found.
        if (dock)
            bar->SetDockControl(dock);
        else if (style)
            bar->SetDockingStyle(Enumeration(style, bar->GetDockingStyle(), dsBottom));
        // Returning false here, after the dock is set, makes LoadBar show the bar.
        if (!style || !visible)
            return false;
        // Showing the bar is part of loading: nothing is reported as modified.
        const bool loading = bars->GetLoading();
        // The previous loading state is restored even if showing throws.
        bars->SetLoading(true);
        vcl::TryFinally([&] { bar->SetVisible(*visible); }, [&] { bars->SetLoading(loading); });
        return true;
    }

    // Precondition: node is open, for its link count. Links are cleared first, and a missing count
    // reads as 0, so no link is read. ApplyLoadedState(true) runs in every case, even after an
    // exception.
    void LoadLinks(const std::string& node, TxbBarItemLinks* links, bool ofBar) {
        links->Clear();
        const int32_t count = FStore.ReadInteger("ItemLinkCount").value_or(0);
        FStore.Close();
        vcl::TryFinally([&] { ReadLinks(node, links, count, ofBar); }, [links] { links->ApplyLoadedState(true); });
    }

    // Link nodes are read in ascending index and appended, so gaps close up: nodes 0, 2 and 5 with
    // a count of 6 become links 0, 1 and 2. An index at or beyond count is skipped.
    void ReadLinks(const std::string& node, TxbBarItemLinks* links, int32_t count, bool ofBar) {
        const bool usage = FManager->IsNonStandardStyle() && links->GetUseRecentItems();
        for (int32_t j : Sorted(FStore.Indices(node, "ItemLink"))) {
            if (j >= count || !FStore.Open(node + "/ItemLink" + std::to_string(j), false))
                continue;
            const auto name = FStore.ReadString("ItemName");
            TxbBarItem* item = name && !name->empty() ? FManager->FindItemByName(*name) : nullptr;
            // A link whose item name is missing, empty or unknown adds nothing.
            if (!item)
                continue;
            // The link is added before its values are set, so a failure part-way leaves it with
            // what it got.
            TxbBarItemLink* link = links->Add();
            try {
                link->SetItem(item);
                link->SetBeginGroup(FStore.ReadBool("BeginGroup").value_or(false));
                TxbBarUserDefines defines;
                // A missing override set means no overrides.
                const int32_t bits = FStore.ReadUserDefine().value_or(0);
                for (TxbBarUserDefine d : {udCaption, udGlyph, udPaintStyle, udWidth})
                    if (bits & (1 << d))
                        defines.Include(d);
                // An ini file keeps no glyph: the link shows its item's.
                if (!FStore.KeepsGlyphs())
                    defines.Exclude(udGlyph);
                if (defines.Contains(udCaption))
                    link->SetUserCaption(FStore.ReadString("UserCaption").value_or(""));
                if (defines.Contains(udGlyph))
                    FStore.ReadGlyph(link->GetUserGlyph());
                if (defines.Contains(udPaintStyle))
                    link->SetUserPaintStyle(
                        Enumeration(FStore.ReadInteger("UserPaintStyle"), link->GetUserPaintStyle(), psCaptionGlyph));
                if (defines.Contains(udWidth))
                    link->SetUserWidth(FStore.ReadInteger("UserWidth").value_or(100));
                link->SetUserDefine(defines);
                if (ofBar)
                    link->SetPendingVisible(FStore.ReadBool("Visible").value_or(true));
                if (usage)
                    link->SetPendingRecent(FStore.ReadInteger("RecentIndex").value_or(-1),
                                           std::max(FStore.ReadInteger("UseCount").value_or(0), 0));
            } catch (const std::exception&) {
                // A link that cannot be read keeps what it got.
            }
            FStore.Close();
        }
    }

    TxbBarManager* FManager;
    TLayoutStore& FStore;
};

} // namespace

void TxbBarManager::SaveToRegistry(const std::string& path) {
    // An empty path saves nothing.
    if (path.empty())
        return;
    TRegistryStore store(path);
    // The manager's own bar and sub item keys are removed first, so bars and links that no longer
    // exist leave no keys behind.
    store.DeleteOwnKeys();
    TStoreWalk(this, store).Save();
}

void TxbBarManager::LoadFromRegistry(const std::string& path) {
    if (path.empty())
        return;
    TRegistryStore store(path);
    // Redraws are held for the whole load and released when the lock goes out of scope.
    TxbBarRedrawLock lock(this);
    TStoreWalk(this, store).Load();
}

namespace {
// The owner form's name, then the manager's name, each followed by a dot: Form1.xbBarManager1.
// Without an owner form, the prefix starts with the dot.
std::string IniPrefix(const TxbBarManager* manager) {
    const vcl::TCustomForm* form = manager->GetOwnerForm();
    return (form ? form->GetName() : std::string()) + "." + manager->GetName() + ".";
}
} // namespace

void TxbBarManager::SaveToIniFile(const std::string& fileName) {
    if (fileName.empty())
        return;
    TIniStore store(fileName, IniPrefix(this));
    // All of this manager's sections are erased first, so bars and links that no longer exist
    // leave no sections behind.
    store.EraseOwnSections();
    TStoreWalk(this, store).Save();
    // The memory ini file reaches the disk only now.
    store.UpdateFile();
}

void TxbBarManager::LoadFromIniFile(const std::string& fileName) {
    if (fileName.empty())
        return;
    TIniStore store(fileName, IniPrefix(this));
    TxbBarRedrawLock lock(this);
    TStoreWalk(this, store).Load();
}

} // namespace bars
