// Window items: bar items that show a small text editor instead of a button. The user clicks into the item
// (or reaches it by keyboard) and types. TxbBarWindowItem holds the committed text and the editing events;
// TxbBarEdit adds a width, a length limit, read-only mode and a caption shown beside the edit part. The item
// only holds the data and fires the events: the editing runs in the item control of each shown link
// (TxbBarWinControl, TxbBarEditControl), which owns a child "EDIT" window while the link is shown.
#pragma once

#include "bars/xbBarItem.h"
#include "bars/xbBarItemControl.h"
#include "platform/vcl/Controls.h"

#include <cstdint>
#include <string>

namespace vcl {
class TCanvas;
}

namespace bars {

class TxbBarWinControl;

class TxbBarWindowItem : public TxbBarItem {
public:
    explicit TxbBarWindowItem(vcl::TComponent* owner);
    // A click enters the editor; the click chain never runs.
    bool CanClick() const override { return false; }

    const std::string& GetText() const { return FText; }
    // Nothing for an unchanged text; otherwise stores it and fires OnChange between two repaints of the links.
    virtual void SetText(const std::string& value);
    // Puts the focus into the edit window of the first link whose control is a window item control (and,
    // with onlyVisible, whose bar window is visible). A link in a menu cannot take it: nothing happens.
    virtual void FocusEditor(bool onlyVisible);

    // The text the user sees: the edit window's while a link is being edited, else Text.
    std::string GetCurText() const;
    // The link being edited (its control dropped down), null when none.
    TxbBarItemLink* GetActiveLink() const;
    // The active link when its control's edit window is focused for editing.
    TxbBarItemLink* GetFocusedLink() const;
    // The editor-hidden flag (combo items without ShowEditor draw their value and never edit it in place).
    bool GetEditorHidden() const { return FEditorHidden; }

    virtual void DoChange();
    virtual void DoCurChange();
    // OnChange between two repaints of the links, so that a handler sees the item already showing its value.
    void ChangeBetweenRepaints();
    virtual void DoEnter();
    virtual void DoExit();
    virtual void DoKeyDown(uint16_t& key, vcl::TShiftState shift);
    virtual void DoKeyPress(char& key);
    virtual void DoKeyUp(uint16_t& key, vcl::TShiftState shift);

    vcl::TNotifyEvent OnChange;
    vcl::TNotifyEvent OnCurChange;
    vcl::TNotifyEvent OnEnter;
    vcl::TNotifyEvent OnExit;
    vcl::TKeyEvent OnKeyDown;
    vcl::TKeyPressEvent OnKeyPress;
    vcl::TKeyEvent OnKeyUp;

protected:
    bool FEditorHidden = false;

private:
    std::string FText;
};

class TxbBarEdit : public TxbBarWindowItem {
public:
    explicit TxbBarEdit(vcl::TComponent* owner);
    // On a toolbar only an edit with a visible caption has a mnemonic to be selected by.
    bool CanSelectByAccel(TxbBarItemLink* link) const override;

    // Draws the value into rect when no edit window shows it.
    virtual void DrawValue(TxbBarItemControl* control, vcl::TCanvas* canvas, TxbBarItemLink* link,
                           const win::TRect& rect);
    // Every link without its own width whose control is an edit control rebuilds its window.
    virtual void WidthChanged();
    // The active link's control is a combo control with its drop-down open.
    bool IsDroppedDown() const;

    int32_t GetMaxLength() const { return FMaxLength; }
    // 0 (no limit) for any value of 0 or below.
    void SetMaxLength(int32_t value) { FMaxLength = value > 0 ? value : 0; }
    bool GetReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value) { FReadOnly = value; }
    bool GetShowCaption() const { return FShowCaption; }
    void SetShowCaption(bool value);
    int32_t GetWidth() const { return FWidth; }
    // Never below the least edit width.
    void SetWidth(int32_t value);

private:
    int32_t FMaxLength = 0;
    bool FReadOnly = false;
    bool FShowCaption = false;
    int32_t FWidth = 100;
};

// The host of a window item's child window: shows it over the item's edit part while the user edits, routes
// its messages through the item's events and the bar window's keyboard handling, and hides it again.
class TxbBarWinControl : public TxbBarItemControl {
public:
    explicit TxbBarWinControl(TxbBarItemLink* link);
    ~TxbBarWinControl() override;

    bool ClicksItem() override;
    void CloseUp(bool byKey) override;
    void Enter(bool byMouse) override;
    bool ClosesMenusOnClick() override { return false; }
    win::HWND GetChildWindow() override { return FChildWindow; }
    win::TRect GetEditRect() override { return GetChildWindowRect(); }
    bool IsEditing() override { return FFocused; }
    // A combo control's drop-down window is open.
    virtual bool IsDropDownOpen() const { return false; }

    // Makes the child window (edit controls) and routes its messages to WindowProc.
    virtual void SubclassWindow();
    virtual void DestroyChildWindow();
    // The whole text of the child window.
    virtual std::string GetText();
    virtual void SetFocused(bool value);
    virtual void SetText(const std::string& text);
    // The child window's procedure.
    virtual void WindowProc(vcl::TMessage& message);

    // The edit rect when enabled (no width when the editor is hidden), else empty.
    win::TRect GetChildWindowRect();
    void SetEditRect(const win::TRect& rect);
    bool GetFocused() const { return FFocused; }
    TxbBarWindowItem* GetWindowItem() const;

    // The subclassing procedure finds its control through this window property.
    static win::LRESULT ChildWindowProc(win::HWND hwnd, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam);

protected:
    // The child window's own procedure handles the message.
    void CallDefault(vcl::TMessage& message);
    // Removes the child window's pending WM_CHAR messages.
    void RemovePendingChars();
    // The moving flag of a dragged toolbar: its controls drop their child windows meanwhile.
    bool InMovingToolbar() const;
    // Applies the painter's edit margins (edit controls).
    virtual void ApplyEditMargins() {}
    void Unsubclass();

    bool FSettingText = false;
    win::HWND FChildWindow = nullptr;

private:
    void EnterEditing();
    void LeaveEditing();
    // The child window's focus and key messages; true when the message goes on to CommonWindowProc.
    bool ChildKillFocus(vcl::TMessage& message, TxbBarWindowItem* item, TCustomxbBarControl* window);
    bool ChildKey(vcl::TMessage& message, TxbBarWindowItem* item);
    bool ChildChar(vcl::TMessage& message, TxbBarWindowItem* item);
    bool ChildSysKey(vcl::TMessage& message, TCustomxbBarControl* window);
    // The common handling of step two; false when the message is finished.
    void CommonWindowProc(vcl::TMessage& message);

    bool FFocused = false;
    int32_t FAltCount = 0;
    win::WNDPROC FPrevWindowProc = nullptr;
    win::HWND FPrevFocus = nullptr;
    win::TRect FEditRect{};
};

// The control of an edit item: caption, frame and value drawn by the painter, an "EDIT" child window for
// typing; Enter and Tab commit the text.
class TxbBarEditControl : public TxbBarWinControl {
public:
    explicit TxbBarEditControl(TxbBarItemLink* link);

    void Enter(bool byMouse) override;
    bool IsHighlighted() override;
    int32_t GetHeight() override;
    int32_t GetClientAlignWidth() override { return GetCaptionWidth() + 20; }
    int32_t GetWidth() override;
    void Draw(const win::TRect& rect, TxbPaintType paintType) override;
    void SubclassWindow() override;
    void SetFocused(bool value) override;
    void SetText(const std::string& text) override;
    void WindowProc(vcl::TMessage& message) override;
    // The bar window rebuilds (the item's width changed).
    virtual void RebuildParentWindow() { RebuildWindow(); }

    // Menus always show the caption; toolbars with the item's ShowCaption.
    bool ShowsCaption();
    int32_t GetCaptionWidth();
    int32_t GetMaxLength() const;
    bool IsReadOnly() const;
    TxbBarEdit* GetEdit() const;

protected:
    void ApplyEditMargins() override;
    // Steps 1 to 3 of the drawing: caption, frame, edit rect; rect becomes the edit part.
    void DrawFrameAndCaption(win::TRect& rect, TxbPaintType paintType, bool highlighted);
    // The value while the edit window is hidden (the item's DrawValue writes it), in the painter's edit
    // colours.
    void DrawValueText(win::HDC dc, const win::TRect& rect);
};

// The shift state of a key message: Shift and Ctrl from the key state, Alt from the key data (bit 29).
vcl::TShiftState KeyDataShift(win::LPARAM keyData);

// Registers the edit item's property tables and the kind.
void RegisterBarEditTables();

} // namespace bars
