// Combo items: edit items with a drop-down window under the edit part. TCustomxbBarCombo takes any window the
// application supplies; TxbBarCustomCombo brings its own owner-drawn list (TxbBarDropDownListBox) filled from
// a string list, with a prefix search while the user types; TxbBarCombo is its published form. Their item
// controls draw the drop-down button and open and close the window on clicks, F4 and Alt+Up/Down.
#pragma once

#include "bars/xbBarEdit.h"
#include "platform/vcl/StdCtrls.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vcl {
class TStrings;
class TStringList;
} // namespace vcl

namespace bars {

class TCustomxbBarCombo;
class TxbBarCustomCombo;
class TxbBarComboControl;

using TxbBarCheckKeyForDropDownWindowEvent =
    std::function<void(TCustomxbBarCombo* Sender, uint16_t Key, vcl::TShiftState Shift, bool& AcceptKey)>;
using TxbBarGetDropDownWindowEvent = std::function<void(TCustomxbBarCombo* Sender, win::HWND& Window)>;
using TxbBarDrawItemEvent = std::function<void(TxbBarCustomCombo* Sender, int32_t AIndex, const win::TRect& ARect,
                                               vcl::TOwnerDrawState AState)>;
using TxbBarMeasureItemEvent = std::function<void(TxbBarCustomCombo* Sender, int32_t AIndex, int32_t& AHeight)>;

class TCustomxbBarCombo : public TxbBarEdit {
public:
    explicit TCustomxbBarCombo(vcl::TComponent* owner);

    // Whether a key typed while the drop-down is open goes to the drop-down window.
    virtual bool CheckKeyForDropDownWindow(uint16_t key, vcl::TShiftState shift);
    virtual win::HWND GetDropDownWindow();
    virtual void PrepareDropDownWindow() {}
    // Opens the drop-down at the screen point (below the edit part), placed inside the work area.
    virtual void DropDown(int32_t x, int32_t y);
    virtual void CloseUp();
    virtual void AfterDropDown() {}

    // Without the editor the control draws the value and the whole value area opens the drop-down.
    bool GetShowEditor() const { return !FEditorHidden; }
    void SetShowEditor(bool value) { FEditorHidden = !value; }

    TxbBarCheckKeyForDropDownWindowEvent OnCheckKeyForDropDownWindow;
    vcl::TNotifyEvent OnCloseUp;
    vcl::TNotifyEvent OnDropDown;
    TxbBarGetDropDownWindowEvent OnGetDropDownWindow;
};

// The owner-drawn list a list combo drops down: a top-level tool window whose frame the painter draws and
// whose selection follows the mouse like a menu.
class TxbBarDropDownListBox : public vcl::TCustomListBox, public lookandfeel::TlkLinkedObject {
public:
    explicit TxbBarDropDownListBox(vcl::TComponent* owner);
    ~TxbBarDropDownListBox() override;
    TxbBarCustomCombo* GetCombo() const { return FCombo; }
    void SetCombo(TxbBarCustomCombo* value) { FCombo = value; }
    // The list was opened while the mouse button was held on the combo control.
    bool GetTrackingFromCombo() const { return FTrackingFromCombo; }
    void SetTrackingFromCombo(bool value) { FTrackingFromCombo = value; }

    std::function<void(int32_t index, const win::TRect& rect, vcl::TOwnerDrawState state)> OnDrawEntry;
    std::function<void(int32_t index, int32_t& height)> OnMeasureEntry;

protected:
    void CreateParams(vcl::TCreateParams& params) override;
    void CreateWnd() override;
    void WndProc(vcl::TMessage& message) override;
    void DrawItem(int32_t index, const win::TRect& rect, vcl::TOwnerDrawState state) override;
    void MeasureItem(int32_t index, int32_t& height) override;

private:
    void PressAt(win::LPARAM point);
    void MouseMove(vcl::TMessage& message);
    void LButtonUp(vcl::TMessage& message);
    void KeyDown(vcl::TMessage& message);
    // The combo control of the current link shows the selected entry.
    void ShowSelectionInCombo();
    TxbBarCustomCombo* FCombo = nullptr;
    bool FTrackingFromCombo = false;
};

class TxbBarCustomCombo : public TCustomxbBarCombo {
public:
    explicit TxbBarCustomCombo(vcl::TComponent* owner);
    ~TxbBarCustomCombo() override;
    void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

    bool CheckKeyForDropDownWindow(uint16_t key, vcl::TShiftState shift) override;
    win::HWND GetDropDownWindow() override;
    void PrepareDropDownWindow() override;
    void DropDown(int32_t x, int32_t y) override;
    void CloseUp() override;
    void AfterDropDown() override;
    void DoCurChange() override;
    void DrawValue(TxbBarItemControl* control, vcl::TCanvas* canvas, TxbBarItemLink* link,
                   const win::TRect& rect) override;
    void SetText(const std::string& value) override;

    virtual void DrawItem(int32_t index, const win::TRect& rect, vcl::TOwnerDrawState state);
    virtual vcl::TCanvas* GetCanvas();
    virtual int32_t GetDropDownListWidth();
    virtual void MeasureItemHeight(int32_t index, int32_t& height);
    virtual void MeasureItemWidth(int32_t index, int32_t& width);

    // The entry sharing the longest prefix with text (case folded; the earliest among equals); -1 for none.
    int32_t FindItemByPrefix(const std::string& text) const;
    // Brings the editing control's own index and the open list in line with the typed text.
    void SyncListBox();

    int32_t GetDropDownCount() const { return FDropDownCount; }
    void SetDropDownCount(int32_t value) { FDropDownCount = value; }
    int32_t GetDropDownWidth() const { return FDropDownWidth; }
    void SetDropDownWidth(int32_t value) { FDropDownWidth = value; }
    int32_t GetItemHeight() const { return FItemHeight; }
    void SetItemHeight(int32_t value) { FItemHeight = value; }
    int32_t GetItemIndex() const { return FItemIndex; }
    // An index outside the entries becomes -1; the text follows the entry and OnChange fires.
    void SetItemIndex(int32_t value);
    vcl::TStrings* GetItems() const;
    void SetItems(vcl::TStrings* value);
    bool GetSorted() const { return FSorted; }
    void SetSorted(bool value);
    TxbBarDropDownListBox* GetListBox() const { return FListBox; }
    // The entry at index, empty outside the entries.
    std::string GetEntry(int32_t index) const;
    // The combo control of the active link when it is a list combo's control.
    TxbBarComboControl* GetActiveComboControl() const;

    TxbBarDrawItemEvent OnDrawItem;
    TxbBarMeasureItemEvent OnMeasureItem;

private:
    void ItemsChanged();
    int32_t FDropDownCount = 8;
    int32_t FDropDownWidth = 0;
    bool FValueDrawing = false;
    int32_t FItemHeight = 0;
    int32_t FItemIndex = -1;
    std::unique_ptr<vcl::TStringList> FItems;
    TxbBarDropDownListBox* FListBox = nullptr;
    bool FSorted = false;
    vcl::TCanvas* FCurrentCanvas = nullptr;
};

class TxbBarCombo : public TxbBarCustomCombo {
public:
    using TxbBarCustomCombo::TxbBarCustomCombo;
};

// The control of combo items: an edit control with a drop-down button at the right end of its edit part.
class TCustomxbBarComboControl : public TxbBarEditControl {
public:
    using TxbBarEditControl::TxbBarEditControl;

    void CloseUp(bool byKey) override;
    void GetColors(TxbItemDrawStates states, int32_t& textColor, win::HBRUSH& brush) override;
    void Draw(const win::TRect& rect, TxbPaintType paintType) override;
    void WindowProc(vcl::TMessage& message) override;
    bool IsDropDownOpen() const override { return FDroppedDown; }
    virtual void SetDroppedDown(bool value);

    TCustomxbBarCombo* GetCombo() const { return dynamic_cast<TCustomxbBarCombo*>(GetItem()); }
    win::HWND GetDropDownWindow() const;
    const win::TRect& GetButtonRect() const { return FButtonRect; }

private:
    win::TRect FButtonRect{};
    bool FDroppedDownAtPress = false;
    bool FDroppedDown = false;
};

// The control of list combos: its own entry index steps through the entries in the edit part (Up, Down, the
// wheel) before anything is committed.
class TxbBarComboControl : public TCustomxbBarComboControl {
public:
    using TCustomxbBarComboControl::TCustomxbBarComboControl;

    void SetFocused(bool value) override;
    void WindowProc(vcl::TMessage& message) override;

    int32_t GetItemIndex() const { return FItemIndex; }
    // Shows entry index in the edit part (the item's Text outside the entries); the item does not change.
    void SetItemIndex(int32_t index);
    // Only stores the own index (the prefix search keeps it in line with the typed text).
    void AssignItemIndex(int32_t index) { FItemIndex = index; }
    TxbBarCustomCombo* GetListCombo() const { return dynamic_cast<TxbBarCustomCombo*>(GetItem()); }

private:
    int32_t EntryCount() const;
    int32_t FItemIndex = -1;
};

// Registers the combo items' property tables and kinds.
void RegisterBarComboTables();

} // namespace bars
