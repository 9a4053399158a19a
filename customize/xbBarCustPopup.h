// The context menus of customization: the toolbars popup (a right click on a dock or toolbar lists the bars
// the user may show or hide, then "&Customize...") and the customizing popup (a right click on a command
// while customizing: reset, delete, rename, restyle, group; at design time also new commands and deleting the
// bar). Both are menu windows of the bars over link collections of their own, made of internal items; both
// behave as ordinary menus while the manager customizes.
#pragma once

#include "bars/xbBarSubMenu.h"

#include <cstdint>
#include <memory>

namespace bars {
class TxbBarItemLink;
class TxbBarItemLinks;
class TxbBarManager;
class TxbBarEdit;
} // namespace bars

namespace customize {

class TxbBarToolbarsPopup : public bars::TxbBarSubMenuControl {
public:
    // Fills its links through the manager (one entry per closable bar, "&Customize...").
    explicit TxbBarToolbarsPopup(bars::TxbBarManager* manager);
    ~TxbBarToolbarsPopup() override;
    bool IsCustomizing() override { return false; }
    bars::TxbBarItemLinks* GetPopupLinks() const { return FLinks.get(); }

private:
    std::unique_ptr<bars::TxbBarItemLinks> FLinks;
};

// Opens the toolbars popup of manager at a screen point, or nothing when it has no entries.
void ShowToolbarsPopup(vcl::TControl* control, bars::TxbBarManager* manager, const win::TPoint& screenPoint);

// The entries' Tags.
enum : int32_t {
    cpAddSubItem = -4,
    cpAddButton = -3,
    cpAddItem = -2,
    cpDeleteBar = -1,
    cpReset = 0,
    cpDelete = 1,
    cpName = 2,
    cpDefaultStyle = 3,
    cpTextOnlyAlways = 4,
    cpTextOnlyInMenus = 5,
    cpImageAndText = 6,
    cpBeginGroup = 7,
    cpVisible = 8,
    cpMostRecentlyUsed = 9,
    // An item class offered to users: cpAddItemClass - its index.
    cpAddItemClass = -100,
};

class TxbBarCustomizingPopup : public bars::TxbBarSubMenuControl {
public:
    // The popup for itemLink of itemLinks (null: for the bar showing itemLinks).
    TxbBarCustomizingPopup(bars::TxbBarManager* manager, bars::TxbBarItemLink* itemLink,
                           bars::TxbBarItemLinks* itemLinks);
    ~TxbBarCustomizingPopup() override;
    bool IsCustomizing() override { return false; }
    void DoCloseUp() override;
    bars::TxbBarItemLinks* GetPopupLinks() const { return FLinks.get(); }
    // The design-time entries before the run-time ones.
    int32_t GetDesignEntryCount() const { return FDesignEntryCount; }
    // Runs the command of an entry's Tag (what a click on it does).
    void RunCommand(int32_t tag);
    // The same for manager, once the popup is gone (the click on the entry closed it).
    static void RunCommand(bars::TxbBarManager* manager, int32_t tag);

private:
    bars::TxbBarItem* AddEntry(int32_t tag, bars::TxbBarItem* item);
    void AddCommandItem(int32_t tag);
    void NameChanged(bars::TxbBarEdit* edit);
    // Frees the entries' links and, for the open popup, forgets it and what it was opened for.
    void ReleaseEntries() noexcept;

    std::unique_ptr<bars::TxbBarItemLinks> FLinks;
    int32_t FDesignEntryCount = 0;
};

// The open customizing popup, null when none.
TxbBarCustomizingPopup* GetCustomizingPopup();
// The link it was opened for; null for a bar, or once the link is gone.
bars::TxbBarItemLink* GetCustomizingPopupLink();
// Opens the customizing popup at a screen point.
void ShowCustomizingPopup(bars::TxbBarManager* manager, bars::TxbBarItemLink* link, bars::TxbBarItemLinks* links,
                          const win::TPoint& screenPoint);

// Installs both popups behind the bars' entry points (start-up), and takes them away.
void InstallCustomizingPopups();
void RemoveCustomizingPopups();

} // namespace customize
