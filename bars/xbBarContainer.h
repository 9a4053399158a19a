// Container items: sub-menu items whose entries are made when a menu shows them. Inside a menu the
// container's own link gives way to the links it generates (the menu window does the replacing); on a toolbar
// its control opens a menu of them. TxbBarListItem turns a list of strings into numbered buttons (a recent-files
// list), one of which may carry a check mark; TxbBarContainerItem inlines copies of its own links.
#pragma once

#include "bars/xbBarSubItem.h"
#include "bars/xbBarSubMenu.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vcl {
class TStrings;
class TStringList;
} // namespace vcl

namespace bars {

class TxbBarButton;
class TxbBarItemLinks;

class TCustomxbBarContainerItem : public TCustomxbBarSubItem {
public:
    explicit TCustomxbBarContainerItem(vcl::TComponent* owner);
    bool HasContent() const override;

    // Puts the entries into links at index for the container's link (firstTime: the item's first link
    // expanded in that window): runs a requested cleanup, then, the first time, OnGetData (whose failure is
    // swallowed).
    virtual void Expand(TxbBarItemLinks* links, int32_t index, TxbBarItemLink* link, bool firstTime);
    // Takes the entries out of links at index again.
    virtual void Collapse(TxbBarItemLinks* links, int32_t index) {}
    virtual void Cleanup() { FCleanupRequested = false; }
    // In a menu the container's own link is taken out while its entries show.
    virtual bool HidesOwnLink() const { return true; }
    // The visibility follows the data, except while the data is being got.
    virtual void DataChanged();
    // The next expansion (or the destructor) cleans up first.
    void RequestCleanup() { FCleanupRequested = true; }
    bool GetCleanupRequested() const { return FCleanupRequested; }
    bool GetGettingData() const { return FGettingData; }

    vcl::TNotifyEvent OnGetData;

protected:
    bool FGettingData = false;
    bool FCleanupRequested = false;
};

// Numbered buttons made from a list of strings; an entry "-" is a group break.
class TxbBarListItem : public TCustomxbBarContainerItem {
public:
    explicit TxbBarListItem(vcl::TComponent* owner);
    ~TxbBarListItem() override;
    void Notification(vcl::TComponent* component, vcl::TOperation operation) override;
    bool HasContent() const override;
    void ExecuteClick() override;
    void Expand(TxbBarItemLinks* links, int32_t index, TxbBarItemLink* link, bool firstTime) override;
    void Collapse(TxbBarItemLinks* links, int32_t index) override;
    void Cleanup() override;
    virtual void GetEntryText(const std::string& text, std::string& display) { display = text; }

    // The position of ItemIndex among the entries that are not group breaks (-1 out of range).
    int32_t GetDataIndex() const;
    // ItemIndex becomes the index in Items of entry value (-1 when there is none).
    void SetDataIndex(int32_t value);
    int32_t GetItemIndex() const { return FItemIndex; }
    void SetItemIndex(int32_t value) { FItemIndex = value; }
    vcl::TStrings* GetItems() const;
    void SetItems(vcl::TStrings* value);
    bool GetShowCheck() const { return FShowCheck; }
    void SetShowCheck(bool value) { FShowCheck = value; }
    bool GetShowNumbers() const { return FShowNumbers; }
    void SetShowNumbers(bool value) { FShowNumbers = value; }
    int32_t GetGeneratedCount() const { return int32_t(FButtons.size()); }
    TxbBarButton* GetGenerated(int32_t index) const { return FButtons.at(size_t(index)); }
    // The accelerator prefix of entry n (counted without group breaks): "&1 " to "&9 ", then "&A " to
    // "&Z "; later entries have none.
    static std::string EntryPrefix(int32_t n);

private:
    void EntryClick(vcl::TObject* sender);
    int32_t EntryCount() const;
    int32_t FItemIndex = -1;
    std::unique_ptr<vcl::TStringList> FItems;
    bool FShowCheck = false;
    bool FShowNumbers = true;
    std::vector<TxbBarButton*> FButtons;
};

// Inlines copies of its own visible links.
class TxbBarContainerItem : public TCustomxbBarContainerItem {
public:
    explicit TxbBarContainerItem(vcl::TComponent* owner);
    bool HasContent() const override;
    void Expand(TxbBarItemLinks* links, int32_t index, TxbBarItemLink* link, bool firstTime) override;
    void Collapse(TxbBarItemLinks* links, int32_t index) override;
    virtual bool HasVisibleLinks() const;
};

// The control of list and container items on toolbars (and in menus while customizing): a sub-item control
// whose menu shows the generated entries.
class TxbBarContainerItemControl : public TxbBarSubItemControl {
public:
    using TxbBarSubItemControl::TxbBarSubItemControl;
    std::string GetCaption() override;
    bool OpensSubMenu() override;
    void Draw(const win::TRect& rect, TxbPaintType paintType) override;
    TxbBarSubMenuControl* CreateSubMenuWindow() override;
    TCustomxbBarContainerItem* GetContainer() const { return dynamic_cast<TCustomxbBarContainerItem*>(GetItem()); }
};

// The menu a container's control opens: it undoes the expansion when it closes.
class TContainerItemSubMenuControl : public TxbBarSubMenuControl {
public:
    TContainerItemSubMenuControl(TxbBarManager* owner, TCustomxbBarContainerItem* item);
    ~TContainerItemSubMenuControl() override;
    bool IsCustomizing() override { return false; }
    void DoCloseUp() override;

private:
    TCustomxbBarContainerItem* FContainerItem;
};

// Registers the container items' property tables and kinds.
void RegisterBarContainerTables();

} // namespace bars
