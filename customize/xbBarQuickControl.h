// The quick customization menu of a toolbar's end mark: a window in the toolbar style listing the toolbar's
// commands that are cut off or hidden as rarely used, then "&Add or Remove Buttons", whose sub-menu has one
// check entry per command of the toolbar (checking shows it, unchecking hides it), "&Reset Toolbar" and
// "&Customize...". The window shows the links of a hidden bar of its own; freeing that bar frees the window.
#pragma once

#include "bars/xbBarButton.h"
#include "bars/xbBarItemControl.h"
#include "bars/xbBarSubItem.h"
#include "bars/xbBarToolbar.h"

#include <cstdint>

namespace bars {
class TxbBar;
class TxbBarManager;
} // namespace bars

namespace customize {

class TxbBarQuickSubItem;

class TxbBarQuickControl : public bars::TxbBarControl {
public:
    TxbBarQuickControl(bars::TxbBarManager* manager, bars::TxbBarControl* toolbar);
    ~TxbBarQuickControl() override;
    // Sizes the window to one command per row and shows it, without activation, beside ownerRect (screen).
    void PopupAt(const win::TRect& ownerRect);
    // Closes the menu 200 ms later unless the selection comes back into it.
    static void StartCloseTimer();

    bool IsQuickControl() override { return true; }
    bool IsQuickCustomizingMenu() override { return true; }
    bars::TxbBarControl* GetToolbar() const { return FToolbarWatch ? FToolbar : nullptr; }
    TxbBarQuickSubItem* GetSubItem() const { return FSubItem; }
    // The toolbar link each of the window's links copies (null for the last, the sub item's).
    bars::TxbBarItemLink* GetSourceLink(int32_t index) const;
    win::HBRUSH GetBackgroundBrush() override;
    vcl::TWinControl* GetOwnerControl() override;
    bool TouchesOwnerRect() override;
    void DeactivateAll() override;

protected:
    void WndProc(vcl::TMessage& message) override;

private:
    void FillSubMenu();

    bars::TxbBarControl* FToolbar;
    vcl::TAliveWatch FToolbarWatch;
    TxbBarQuickSubItem* FSubItem = nullptr;
    std::vector<bars::TxbBarItemLink*> FSources;
    // The window is going: it no longer resets the toolbar's mark (which would free it again).
    bool FClosing = false;
};

// The "&Add or Remove Buttons" entry; menus of its links are quick-customizing menus.
class TxbBarQuickSubItem : public bars::TxbBarSubItem {
public:
    using TxbBarSubItem::TxbBarSubItem;
};

// The one item behind every check entry of the sub-menu; each entry's link keeps in Data the toolbar link it
// stands for.
class TxbBarQuickCustItem : public bars::TxbBarButton {
public:
    explicit TxbBarQuickCustItem(vcl::TComponent* owner);
    // The toolbar whose links the entries stand for.
    bars::TxbBar* GetToolbarBar() const { return FBar; }
    void SetToolbarBar(bars::TxbBar* bar) { FBar = bar; }
    // The toolbar link entry stands for, null once it left the toolbar.
    bars::TxbBarItemLink* GetRepresented(bars::TxbBarItemLink* entry) const;

private:
    bars::TxbBar* FBar = nullptr;
};

class TxbBarQuickCustItemControl : public bars::TxbBarButtonControl {
public:
    using TxbBarButtonControl::TxbBarButtonControl;
    bars::TxbBarItemLink* GetRepresented() const;
    bool ClosesMenusOnClick() override { return false; }
    void Click(bool byKey) override;
    std::string GetCaption() override;
    vcl::TBitmap* GetGlyph() override;
    int32_t GetImageIndex() override;
    std::string GetHint() override;
    vcl::TShortCut GetShortCut() override;
    int32_t CalcWidth() override;
    int32_t GetCaptionOffset() override;
    void Draw(const win::TRect& rect, bars::TxbPaintType paintType) override;
};

// "&Reset Toolbar" and "&Customize...", indented like the check entries.
class TxbBarQuickCustExtButton : public bars::TxbBarButton {
public:
    using TxbBarButton::TxbBarButton;
};

class TxbBarQuickCustExtButtonControl : public bars::TxbBarButtonControl {
public:
    using TxbBarButtonControl::TxbBarButtonControl;
    int32_t CalcWidth() override;
    int32_t GetCaptionOffset() override;
    void Draw(const win::TRect& rect, bars::TxbPaintType paintType) override;
};

// Where a menu of size opens beside ownerRect within work: to the right of it, top-aligned, for a vertical
// toolbar; below it otherwise, left-aligned when alignLeft, right-aligned else. A menu fitting on neither side
// opens on the side with more room, its top-left corner kept inside the work area.
win::TPoint PlaceQuickMenu(const win::TRect& ownerRect, win::TSize size, bool vertical, bool alignLeft,
                           const win::TRect& work);

// The open quick control, null when none.
TxbBarQuickControl* GetQuickControl();

// Registers the item classes and installs the window behind the toolbars' end marks (start-up), and undoes it.
void InstallQuickControl();
void RemoveQuickControl();

} // namespace customize
