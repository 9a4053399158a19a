// The painter contract of the bars: every metric and every pixel of a toolbar, menu, dock or item control
// comes from one painter family. A family is a class with no state; each has exactly one immutable
// instance, which the bar manager chooses from its effective style and keeps. A family that uses another
// family's behaviour calls that family's instance. Here: the family tree, the choice, and each family's
// metrics and yes/no answers; the drawing operations join them with the bar windows.
#pragma once

#include "platform/vcl/Types.h"
#include "platform/vcl/GraphicsObjects.h"
#include "platform/win/WinTypes.h"
#include "platform/win/gdi/Gdi.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vcl {
class TBitmap;
class TCustomImageList;
} // namespace vcl

namespace bars {

struct TxbGlyphDrawParams;

// How an item control is drawn: on a toolbar, in a menu, on a rotated vertical toolbar.
enum TxbPaintType { ptToolbar = 0, ptMenu = 1, ptVertical = 2 };

// The state of an item as its control hands it to the painter: enabled, selected (hot), pressed, down
// (checked, or its menu open), opens a menu (a drop-down button or a sub item), its drop-down part selected,
// in a menu (else on a toolbar), on a vertical toolbar, caption only, a glyph present.
enum TxbItemDrawState {
    idsEnabled,
    idsSelected,
    idsPressed,
    idsDown,
    idsOpensMenu,
    idsDropDownSelected,
    idsInMenu,
    idsVertical,
    idsCaptionOnly,
    idsGlyph
};
using TxbItemDrawStates = vcl::TSet<TxbItemDrawState>;

// The sides a bar docks to (dsNone: floating).
enum TxbBarDockingStyle { dsNone, dsLeft, dsTop, dsRight, dsBottom };

// What the painters read from the bar manager: its flat brushes, the themed bar brush, the bars' background
// bitmap, the arrow widths and its flags. Empty without a manager: the families' own brushes stand in.
struct TxbPaintManager {
    win::HBRUSH FlatFaceBrush = nullptr;
    win::HBRUSH FlatCheckedBrush = nullptr;
    win::HBRUSH FlatPressedBrush = nullptr;
    win::HBRUSH FlatSelectedBrush = nullptr;
    win::HBRUSH FlatBorderBrush = nullptr;
    win::HBRUSH ThemedBarBrush = nullptr;
    vcl::TBitmap* BarBitmap = nullptr;
    int32_t ButtonArrowWidth = 11;
    int32_t LargeButtonArrowWidth = 13;
    bool LargeIcons = false;
    bool ThemeActive = false; // the manager draws with the visual styles
    bool FormActive = true;
};

struct TxbPaintDock;
class TxbBarItemControlPainter;

// What lies under a docked toolbar: its dock's background at the bar's place, so that a dock picture goes on
// under the bar. The dock's own picture (or the manager's bar picture) is tiled; else the dock's family paints
// the dock from its record.
struct TxbPaintDockUnder {
    bool Present = false;
    win::TPoint Offset{}; // the bar's place on the dock
    bool Tiled = false;   // Bitmap tiled (none: the brush)
    vcl::TBitmap* Bitmap = nullptr;
    const TxbPaintDock* Dock = nullptr; // the dock's record, for its family (none: nothing is painted)
    const TxbBarItemControlPainter* Painter = nullptr;
};

// What a window shows behind its items, as the painters draw it (TxbBarItemControlPainter::
// DrawWindowBackground): the brush given, a solid colour, a tiled picture, a status bar's background over its
// whole window, a toolbar's (docked: its dock's under it), or a menu's.
enum TxbPaintBackgroundKind { pbBrush, pbSolid, pbTiled, pbStatusBar, pbBar, pbMenu };

struct TxbPaintBackground {
    TxbPaintBackgroundKind Kind = pbBrush;
    win::COLORREF Color = 0;        // pbSolid
    vcl::TBitmap* Bitmap = nullptr; // pbTiled, pbMenu
    // Where the client area lies in the window: a picture or gradient is placed in window coordinates.
    win::TPoint Origin{};
    win::TSize WindowSize{}; // pbStatusBar: the whole window
    bool RarelyUsedRow = false; // pbMenu: painted for a rarely used row
    // The window's own menu flag and arrow size: an item's copy of the record may say how the item is drawn.
    bool IsMenu = false;
    int32_t ArrowSize = 0;
    // The family that draws the window's own background (a status bar's, a toolbar's, a menu's): the window's,
    // whichever family draws the items on it.
    const TxbBarItemControlPainter* Painter = nullptr;
};

// Where the painters paint: what they read from the bar or menu window holding the items (never changed).
// The window fills it (TCustomxbBarControl::MakePaintWindow), once a paint; tests make one by hand.
struct TxbPaintWindow {
    // The window the record was made for, as an identity only: the painters never read it (the tests'
    // recording painter compares it).
    const void* Source = nullptr;
    TxbPaintManager Manager;
    win::HFONT Font = nullptr;
    // The window's brushes: background, face, selection (hot menu rows), secondary (checked buttons).
    // OwnBrush is the background the window was given itself (none: the family's).
    win::HBRUSH Brush = nullptr;
    win::HBRUSH OwnBrush = nullptr;
    win::HBRUSH FaceBrush = nullptr;
    win::HBRUSH SelectionBrush = nullptr;
    win::HBRUSH SecondaryBrush = nullptr;
    // What the window shows behind its items (pbBrush: the rect is filled with the brush given).
    TxbPaintBackground Background;
    // A docked toolbar: its dock's background under it.
    TxbPaintDockUnder DockUnder;
    bool IsMenu = false;
    bool SubMenu = false;     // a drop-down menu window (its side strip and rows)
    bool Toolbar = false;     // a toolbar window
    bool Floating = false;    // not docked: a floating toolbar, a menu
    int32_t DockingStyle = 0; // TxbBarDockingStyle: 0 floating, 1 left, 2 top, 3 right, 4 bottom
    bool MainMenu = false;    // the main menu bar
    bool StatusBar = false;
    bool Bordered = false; // a toolbar with a single border
    bool Vertical = false; // a vertical toolbar
    bool Rotated = false;  // a vertical toolbar whose text turns
    bool HasOwnBackground = false;
    // The window belongs to a quick customization menu (the end mark's window or its check entries' menu).
    bool QuickCustomizing = false;
    int32_t TextRowHeight = 0;
    int32_t MenuRowHeight = 0; // also the width of the menu's glyph column
    int32_t SideBarWidth = 0;  // a menu's side strip
    int32_t ArrowSize = 0;
    int32_t ComboButtonWidth = 0;
    // Glyph sizes: the manager's button width and height and glyph size, the menu's glyph size.
    int32_t ButtonWidth = 23;
    int32_t ButtonHeight = 22;
    int32_t GlyphSize = 16;
    int32_t MenuGlyphSize = 16;
    bool StretchGlyphs = false;
    bool LargeIcons = false;
    bool MakeDisabledImagesFaded = false;
    // The window's font is below 16 points (a thin check mark).
    bool SmallFont = true;
    // The window rect in its own window coordinates, and the client rect in them.
    win::TRect Bounds{};
    win::TRect ClientInWindow{};
    // Where a menu meets the item that opened it (client coordinates; empty when it does not).
    win::TRect OwnerJoint{};
    // The window's cache of a background drawn once (none: drawn every time).
    vcl::TBitmap* BackgroundCache = nullptr;
};

// The state of one item as it is painted.
struct TxbItemPaintState {
    bool Enabled = true;
    bool Selected = false; // hot
    bool Pressed = false;
    bool Down = false; // checked, or its menu open
    bool OpensMenu = false;
    bool DropDownSelected = false;
    bool CaptionOnly = false;
    bool HasGlyph = false;
    bool RarelyUsed = false;
    // Where the menu this item opened meets it while the menu is open, in the coordinates of the item's
    // device context (the flat families leave that joint unframed); empty otherwise.
    win::TRect OpenMenuJoint{};
    // A sub item (it opens a menu but has no drop-down part); one of the main menu bar as IsMainMenuBarItem
    // tells.
    bool SubItem = false;
    bool MainMenuBarItem = false;
};

// A glyph: an image of a list, or a bitmap.
struct TxbGlyphSource {
    vcl::TCustomImageList* Images = nullptr;
    int32_t ImageIndex = -1;
    vcl::TBitmap* Bitmap = nullptr;
};

// One item control as the painters read it: its window, its state, glyph and caption, and what kind of item
// it is. The item control fills it when it paints (TxbBarItemControl::MakePaintItem).
struct TxbPaintItem {
    const void* Source = nullptr; // the item control, as TxbPaintWindow::Source
    TxbPaintWindow Window;        // IsMenu as the item is drawn (in a menu, or on a bar)
    TxbItemDrawStates States;     // as the control hands them
    TxbItemPaintState State;      // the same, unpacked, with the item's own facts
    TxbPaintType PaintType = ptToolbar;
    TxbGlyphSource Glyph; // with the small images
    vcl::TCustomImageList* LargeImages = nullptr;
    bool HasGlyph = false; // a bitmap that is not empty, or an image of its list
    std::string Caption;
    bool SubItemControl = false; // the control of a sub item
    bool ShowsCaption = true;    // a sub item shows its caption
    bool ShowsGlyph = false;     // a sub item shows its glyph
    bool ButtonDown = false;     // a button that stays down (checked)
    // The glyph with the large or the small images.
    TxbGlyphSource GlyphFor(bool large) const {
        TxbGlyphSource glyph = Glyph;
        if (large)
            glyph.Images = LargeImages;
        return glyph;
    }
};

// What the dock painters read from a dock: its side, client rect, background cache and rows.
struct TxbPaintDock {
    const void* Source = nullptr; // as TxbPaintWindow::Source
    int32_t DockingStyle = 0;
    int32_t Align = 0; // vcl::TAlign
    win::TRect ClientRect{};
    vcl::TBitmap* BackgroundCache = nullptr;
    // Each row: its rect, and whether its leading bar (the first visible one) has a border and is no status
    // bar.
    struct Row {
        win::TRect Rect{};
        bool Bordered = false;
    };
    std::vector<Row> Rows;
};

// What the bar painters read from a toolbar window: its docking, client size, end mark and caption.
struct TxbPaintBar {
    TxbPaintWindow Window;
    int32_t DockingStyle = 0; // TxbBarDockingStyle: 0 floating, 1 left, 2 top, 3 right, 4 bottom
    int32_t ClientWidth = 0;
    int32_t ClientHeight = 0;
    bool Truncated = false;
    int32_t MarkState = 0; // 0 normal, 1 hot, 2 pressed
    int32_t CloseButtonState = 0;
    bool CanMove = true;
    bool HasBorder = false; // a single border (BorderStyle bbsSingle)
    bool MainMenu = false;
    bool HasBar = false;  // the window shows a bar
    bool HasMark = false; // the end mark shows (docked at the bar's end, floating in the caption)
    win::TRect CaptionRect{};
    // The floating caption: its text, a close button (the bar may close, is no main menu and the window has a
    // caption), the end mark shown in it, the form active, the caption font from the system.
    std::string Caption;
    bool ShowsCloseButton = false;
    bool ShowsMark = false;
    bool Active = true;
    bool UseSystemFont = true;
    bool IsVertical() const { return DockingStyle == 1 || DockingStyle == 3; }
};

// What the menu painters read from a menu window.
struct TxbPaintMenu {
    TxbPaintWindow Window;
    int32_t ClientWidth = 0;
    int32_t ClientHeight = 0;
    int32_t SideBarWidth = 0;
    int32_t TextHeight = 0;   // the text height of "0"
    int32_t QqTextHeight = 0; // the text height of "Qq"
    bool Detachable = false;
    bool DetachBarHot = false;
    bool ShowsExpandButton = false;
    bool ExpandHot = false;
    int32_t ExpandRowHeight = 0;
    // The background is painted for a rarely used row.
    bool RarelyUsedRow = false;
    // The light background of a hot expand row (button face + 20 a channel); its palette on screens of 8 bits
    // per pixel or fewer.
    win::HBRUSH LightBrush = nullptr;
    win::HPALETTE LightPalette = nullptr;
};

// What a menu window shows of its rows when the painter paints around them: the first and the last shown
// row, whether rows are hidden above or below, and whether the last row starts a run of rarely used rows.
struct TxbMenuContent {
    win::TRect FirstRect{};
    win::TRect LastRect{};
    bool HiddenAbove = false;
    bool HiddenBelow = false;
    bool LastStartsRun = false;
    bool LastRarelyUsed = false;
};

// One row of a menu that shows rarely used rows: the row, the indent of its left strip, and its place in
// the runs of rarely used rows.
struct TxbRarelyUsedRow {
    win::TRect Rect{};
    int32_t Indent = 0;
    bool First = false;     // the first row of the menu
    bool Last = false;      // the last row of the menu
    bool StartsRun = false; // its rarely used state differs from the row above
    bool RarelyUsed = false;
    win::TRect SeparatorRect{}; // its group separator, empty when none
};

// Row metrics a menu window keeps.
struct TxbMenuMetrics {
    int32_t ArrowWidth = 0;
    int32_t ExpandRowHeight = 0;
    int32_t GlyphStretchReference = 0;
};

class TxbBarItemControlPainter {
public:
    TxbBarItemControlPainter(const TxbBarItemControlPainter&) = delete;
    TxbBarItemControlPainter& operator=(const TxbBarItemControlPainter&) = delete;
    virtual ~TxbBarItemControlPainter() = default;
    // The family's class name ("TxbBarItemControlEnhancedPainter").
    virtual const char* ClassName() const = 0;

    // Item faces and marks.
    virtual bool KeepsWindowBackgroundPressed() const { return false; }
    virtual bool HandlesRarelyUsedBackground() const { return false; }
    virtual int32_t GetPressedGlyphOffset() const { return 0; }
    virtual int32_t GetDownGlyphOffset(bool pressed) const { return 0; }
    virtual bool HasSplitDropDownHotTrack() const { return false; }
    virtual bool HighlightsDropDownPart() const { return true; }
    virtual int32_t GetLoweredFrameWidth() const { return 0; }

    // Bar metrics.
    virtual int32_t GetGripIndent() const { return 0; }
    virtual int32_t GetFloatingBorderWidth() const;
    virtual int32_t GetFloatingBorderHeight() const;
    virtual int32_t GetFixedBarGripSize() const { return 0; }
    virtual int32_t GetGripSize() const { return 0; }
    virtual int32_t GetGripBarWidth() const { return 3; }
    virtual int32_t GetButtonArrowWidth(const TxbPaintManager& manager) const;
    virtual int32_t GetLargeButtonArrowWidth(const TxbPaintManager& manager) const;
    virtual int32_t GetMenuSeparatorIndent() const { return 0; }
    virtual bool HasThemedBackground() const { return false; }
    virtual bool UsesFlatSelection() const { return false; }
    virtual int32_t GetMenuRowIndent() const { return 6; }
    virtual bool HotTracksMark() const { return false; }
    virtual bool SupportsQuickCustomizing() const { return false; }
    virtual int32_t GetToolbarSeparatorSize() const { return 6; }
    // The distance from a separator area's edge to its line.
    virtual int32_t GetSeparatorLineOffset() const { return (GetToolbarSeparatorSize() - 2) / 2; }
    virtual int32_t GetDockedFrameWidth() const { return 1; }
    // The non-client space of a docked bar with a single border, for the bar (the main menu or not) and the
    // docking style it has or is measured for (the grip is added to it).
    virtual win::TRect GetDockedBorderRect(bool mainMenu, int32_t dockingStyle) const { return {2, 2, 2, 2}; }
    virtual int32_t GetSmallCaptionHeight() const;
    int32_t GetFloatingCaptionHeight() const { return GetSmallCaptionHeight() + 1; }
    virtual bool HasThemedCaption() const { return false; }
    virtual int32_t GetFloatingSideBorder() const { return 0; }
    virtual int32_t GetFloatingTopBorder() const { return 0; }
    virtual int32_t GetFloatingBottomBorder() const { return 0; }
    virtual bool UsesSystemCloseHitTest() const { return false; }
    virtual bool UsesSystemCaptionMetrics() const { return false; }
    virtual int32_t GetStatusBarTopBorder() const { return 2; }
    // The size grip of a status bar: the horizontal scroll arrow's width and height.
    virtual win::TSize GetSizeGripSize(const TxbPaintManager& manager) const;
    virtual bool AlignsQuickMenuLeft() const { return false; }
    virtual int32_t GetButtonHeightIndent() const { return 6; }
    virtual int32_t GetButtonWidthIndent() const { return 7; }
    virtual void AdjustMenuGlyphWidth(int32_t& width) const {}
    virtual void AdjustMenuButtonWidth(int32_t& width) const {}
    virtual void AdjustMenuCaptionHeight(int32_t& height) const {}

    // Buttons, combos, menus and edits.
    virtual bool HotTracksDropDownPart() const { return false; }
    virtual int32_t GetComboButtonIndent() const { return 1; }
    virtual int32_t GetDropDownListBorder() const { return 0; }
    virtual int32_t GetMenuFrameWidth() const { return 2; }
    virtual int32_t GetMenuSeparatorHeight() const { return 10; }
    virtual int32_t GetMenuBorderIndent() const { return 3; }
    virtual bool SeparatorsTakeSpace() const { return false; }
    virtual int32_t GetMenuScrollArrowHeight() const { return 1; }
    // How much each side of a detach bar's rect shrinks (left/right, top/bottom).
    virtual win::TPoint GetDetachBarShrink() const { return {3, 3}; }
    // The caption part of an edit item for its text width, in the window w describes.
    virtual int32_t CalcEditCaptionWidth(const TxbPaintWindow& w, int32_t textWidth) const { return textWidth + 6; }
    virtual win::DWORD GetEditStyle() const;
    virtual bool IsFlatLike() const { return false; }
    virtual int32_t GetProgressChunkSize() const { return 12; }
    virtual int32_t GetFlatExtraIndent() const { return 0; }

    // ---- Drawing the windows and item controls ask for, from the records they fill (their MakePaint*
    // methods). Rectangles are in the coordinates of dc; an operation taking the rectangle
    // by reference shrinks it by what it drew. Item controls.
    virtual void DrawItemGlyph(const TxbPaintItem& item, win::HDC dc, const win::TRect& rect,
                               const win::TRect* glyphRect = nullptr) const;
    virtual void DrawMenuButton(const TxbPaintItem& item, win::HDC dc, const win::TRect& rect) const;
    // One line of caption text aligned left (0), centred (1) or right (2); rotated on vertical toolbars.
    virtual void DrawItemCaption(const TxbPaintItem& item, win::HDC dc, int32_t alignment,
                                 const win::TRect& rect, const std::string& text, bool clip, bool rotated,
                                 bool keepColor) const;
    virtual void DrawLoweredFrame(const TxbPaintItem& item, win::HDC dc, win::TRect& rect) const;
    // The arrow part of a split button.
    virtual void DrawDropDownButtonPart(const TxbPaintItem& item, win::HDC dc, const win::TRect& rect) const;
    // Sub items: the arrow size, height and width, and the whole item (open: its menu is shown).
    virtual bool IsMainMenuBarItem(const TxbPaintItem& item) const { return false; }
    virtual int32_t GetSubItemArrowSize(const TxbPaintItem& item) const;
    virtual int32_t CalcSubItemHeight(const TxbPaintItem& item) const;
    virtual int32_t CalcSubItemWidth(const TxbPaintItem& item) const;
    virtual void DrawSubItem(const TxbPaintItem& item, win::HDC dc, bool open, bool highlighted,
                             const win::TRect& rect) const;
    // The button at the right of a combo item; buttonRect receives its rect.
    virtual void DrawComboButton(const TxbPaintItem& item, win::HDC dc, const win::TRect& rect,
                                 win::TRect& buttonRect) const;
    // Edit controls: the caption part (rect becomes the edit part after it) and the frame (rect shrinks by
    // it).
    virtual void DrawEdit(const TxbPaintItem& item, win::HDC dc, win::TRect& rect, bool highlighted) const;
    virtual void DrawEditFrame(const TxbPaintItem& item, win::HDC dc, win::TRect& rect,
                               bool highlighted) const;
    virtual void GetComboColors(const TxbPaintWindow& w, TxbItemDrawStates states, int32_t& textColor,
                                win::HBRUSH& brush) const {
        GetItemColors(w, states, textColor, brush);
    }
    // Moves a pressed glyph's or caption's rectangle (down: a button that stays down).
    virtual void OffsetPressedGlyph(bool down, bool pressed, win::TRect& rect) const {}
    virtual void OffsetPressedCaption(bool pressed, win::TRect& rect) const {}
    // The border of a drop-down list window (its width: GetDropDownListBorder).
    virtual void DrawDropDownListBorder(win::HDC dc, const win::TRect& rect) const {}
    virtual void GetItemColors(const TxbPaintWindow& w, TxbItemDrawStates states, int32_t& textColor,
                               win::HBRUSH& brush) const;
    virtual int32_t GetMenuCaptionOffset(const TxbPaintWindow& w) const;

    // Bar windows: colours, brushes and backgrounds.
    virtual int32_t GetCaptionColor(bool active) const;
    virtual int32_t GetCaptionTextColor() const;
    virtual int32_t GetCaptionButtonColor(int32_t state) const;
    virtual win::HBRUSH GetBarBrush(const TxbPaintManager& manager) const;
    virtual win::HBRUSH GetBackgroundBrush(const TxbPaintWindow& w) const;
    virtual win::HBRUSH GetBarBackgroundBrush(const TxbPaintWindow& w) const;
    virtual win::HBRUSH GetSecondaryBrush(const TxbPaintWindow& w) const;
    virtual win::HBRUSH GetFaceBrush(const TxbPaintWindow& w) const;
    virtual win::HBRUSH GetSelectionBrush(const TxbPaintWindow& w) const;
    virtual bool HasShadow(const TxbPaintWindow& w) const { return false; }
    virtual void DrawDockBackground(const TxbPaintDock& dock, win::HDC dc, int32_t color, win::HBRUSH brush,
                                    const win::TRect& rect, const win::TRect& offsetRect) const;
    virtual void DrawDockedBarBackground(const TxbPaintWindow& w, win::HDC dc, int32_t color,
                                         win::HBRUSH brush, const win::TRect& rect,
                                         const win::TRect& offsetRect) const;
    virtual void DrawFloatingBarBackground(const TxbPaintWindow& w, win::HDC dc, int32_t color,
                                           win::HBRUSH brush, const win::TRect& rect,
                                           const win::TRect& offsetRect) const;
    // The strip where a window meets the item that opened it.
    virtual void FillOwnerJoint(const TxbPaintWindow& w, win::HDC dc) const;
    virtual int32_t GetComboButtonWidth(win::HDC dc, int32_t digitWidth) const { return 2 * digitWidth - 1; }
    int32_t CalcMenuRowHeight(int32_t textHeight) const { return textHeight + GetMenuRowIndent(); }

    // Toolbar windows: separators, frames, captions and the end mark.
    virtual void DrawToolbarSeparator(const TxbPaintWindow& w, win::HDC dc, bool across, win::HBRUSH brush,
                                      const win::TRect& rect) const;
    // Each side of the part of a docked bordered toolbar's frame that DrawDockedFrame paints.
    virtual win::TRect GetDockedFrameWidths(const TxbPaintBar& bar) const;
    virtual void DrawDockedFrame(const TxbPaintBar& bar, win::HDC dc, const win::TRect& rect) const;
    virtual void DrawFloatingFrame(const TxbPaintBar& bar, win::HDC dc, win::HBRUSH brush,
                                   int32_t borderWidth, const win::TRect& rect) const;
    virtual void DrawFloatingCaption(const TxbPaintBar& bar, win::HDC dc, win::HBRUSH brush,
                                     const win::TRect& rect) const;
    virtual void FillCaption(const TxbPaintWindow& w, win::HDC dc, win::HBRUSH brush,
                             const win::TRect& rect) const;
    // State 0 normal, 1 hot, 2 pressed.
    virtual void FillCaptionButton(const TxbPaintWindow& w, win::HDC dc, int32_t state,
                                   const win::TRect& rect) const;
    virtual void DrawCaptionCloseButton(const TxbPaintBar& bar, win::HDC dc, const win::TRect& rect) const;
    virtual win::TSize GetCloseButtonSize() const { return {GetSmallCaptionHeight(), GetSmallCaptionHeight()}; }
    virtual void DrawFloatingBackground(const TxbPaintWindow& w, win::HDC dc, int32_t color,
                                        win::HBRUSH brush, const win::TRect& rect) const;
    virtual void DrawMarkBackground(const TxbPaintBar& bar, win::HDC dc, win::HBRUSH brush,
                                    const win::TRect& rect) const;
    virtual void DrawMarkChevrons(const TxbPaintBar& bar, win::HDC dc, const win::TRect& rect) const;
    void DrawMark(const TxbPaintBar& bar, win::HDC dc, win::HBRUSH brush, const win::TRect& rect) const {
        DrawMarkBackground(bar, dc, brush, rect);
        DrawMarkChevrons(bar, dc, rect);
    }
    // The quick-customize arrow of a floating caption's mark button, in the caption button colour of its state.
    virtual void DrawMarkArrow(const TxbPaintBar& bar, win::HDC dc, const win::TRect& rect) const;
    virtual win::TRect CalcMarkRect(const TxbPaintBar& bar) const;
    virtual win::TRect GetMarkRect(const TxbPaintBar& bar) const { return CalcMarkRect(bar); }
    // A docked bar's mark reaches into its non-client frame, which is painted again with the mark.
    virtual bool MarkReachesFrame() const { return false; }
    // Kind 0 minimize, 1 restore, 2 close; inactive when the system menu's command is disabled; flat for a
    // close button drawn with the manager's FlatCloseButton.
    virtual void DrawMenuBarCaptionButton(const TxbPaintWindow& w, int32_t kind, const win::TRect& rect,
                                          win::HDC dc, bool selected, bool pressed, bool inactive,
                                          bool flat) const;
    // A status bar's size-grip column and top border strip (window coordinates).
    virtual void DrawSizeGrip(const TxbPaintWindow& w, win::HDC dc, win::HBRUSH brush,
                              const win::TRect& rect) const;
    virtual void DrawStatusBarBorder(const TxbPaintWindow& w, win::HDC dc, win::HBRUSH brush,
                                     const win::TRect& rect) const;

    // Menu windows: the non-client border (and the joint with the opening item).
    virtual void DrawMenuBorder(const TxbPaintMenu& menu, win::HDC dc, const win::TRect& rect) const;

    // ---- What the painters read
    static TxbItemPaintState MakePaintState(TxbItemDrawStates states, bool rarelyUsed);
    // The arrow size of sub items: half the font's height.
    static int32_t GetSubItemArrowSizeFor(win::HFONT font);

    // ---- Item drawing
    virtual void DrawButtonFace(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s, win::TRect rect,
                                win::HBRUSH brush) const {}
    // A check mark of line thickness t (1 or 2) with its box at (x, y).
    virtual void DrawCheckMark(win::HDC dc, bool enabled, int32_t t, int32_t x, int32_t y) const {}
    void DrawGlyphPlaceholder(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s, bool check,
                              win::TRect rect, win::HBRUSH brush) const;
    virtual void DrawGlyph(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s,
                           const TxbGlyphSource& glyph, win::TRect area, win::TRect glyphRect,
                           win::HBRUSH brush) const;
    // The family's effects of the shared glyph routine (a hot shadow, the background always copied).
    virtual void AdjustGlyphEffects(TxbGlyphDrawParams& params) const {}
    virtual void DrawArrow(win::HDC dc, const win::TRect& rect, bool down, bool enabled, bool selected) const;
    virtual void DrawArrowGlyph(win::HDC dc, const win::TRect& rect, int32_t size, bool down, bool enabled,
                                bool selected) const;
    virtual vcl::TColor GetDisabledGlyphFadeColor(const TxbPaintWindow& w) const;
    virtual void GetCaptionTextColors(bool enabled, bool selected, bool keepColor, win::COLORREF& top,
                                      win::COLORREF& under) const;
    virtual bool IsSmallButton(const win::TRect& rect) const { return rect.Bottom - rect.Top < 17; }
    virtual void DrawTriangle(win::HDC dc, int colorIndex, int32_t size, int32_t x, int32_t y) const;
    // A down triangle size wide and size div 2 + 1 rows high at (x, y), filled row by row.
    static void FillDownTriangle(win::HDC dc, win::COLORREF colour, int32_t size, int32_t x, int32_t y);
    void DrawPlainText(win::HDC dc, const win::TRect& rect, bool opaque, const std::string& text,
                       int32_t offset) const;
    // The window's background in rect as its record describes it (w.Background); brush, else the window's,
    // for what the description leaves to a brush.
    void DrawWindowBackground(const TxbPaintWindow& w, win::HDC dc, win::HBRUSH brush, const win::TRect& rect,
                              int32_t color = int32_t(vcl::clBtnFace)) const;
    // With useBrush the rect is filled with the brush; without, the window's background is drawn there.
    void DrawItemBackground(const TxbPaintWindow& w, win::HDC dc, bool useBrush, win::HBRUSH brush,
                            const win::TRect& rect) const;
    // A 1-pixel ring: framed with the brush, or the window background in it (framed with its brush when the
    // background is one brush).
    void FrameItemBackground(const TxbPaintWindow& w, win::HDC dc, bool useBrush, win::HBRUSH brush,
                             const win::TRect& rect) const;
    virtual void DrawSeparatorLine(win::HDC dc, const win::TRect& rect) const;
    // The glyph part of an item: its area and centred glyph rect, then the glyph area (background, glyph,
    // face). A given glyph rect replaces the computed place of the face.
    void PaintItemGlyph(const TxbPaintWindow& w, win::HDC dc, const win::TRect& rect, const TxbItemPaintState& s,
                       const TxbGlyphSource& glyph, const win::TRect* glyphRect = nullptr) const;
    // The area DrawItemGlyph works in and the glyph rect centred in it.
    win::TRect CalcGlyphArea(const TxbPaintWindow& w, const win::TRect& rect) const;
    win::TSize CalcGlyphSize(const TxbPaintWindow& w, const TxbGlyphSource& glyph) const;
    win::TRect CalcGlyphRect(const TxbPaintWindow& w, const win::TRect& area, const TxbItemPaintState& s,
                             const TxbGlyphSource& glyph) const;
    void DrawGlyphArea(const TxbPaintWindow& w, win::HDC dc, const win::TRect& area, const win::TRect& glyphRect,
                       const TxbItemPaintState& s, const TxbGlyphSource& glyph) const;
    virtual void PaintMenuButton(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s,
                                const win::TRect& rect, const std::string& caption,
                                const TxbGlyphSource& glyph) const {}
    // Whether a selected item's caption and arrow stand on the selection colour, and so take the selection's
    // text colour.
    virtual bool DrawsOnSelection(const TxbPaintWindow& w, const TxbItemPaintState& s) const { return s.Selected; }
    // One line of caption; alignment 0 left, 1 centre, 2 right.
    void PaintItemCaption(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s, bool keepColor,
                         int32_t alignment, bool clip, const win::TRect& rect, const std::string& text,
                         bool rotated = false) const;
    virtual void PaintLoweredFrame(win::HDC dc, win::TRect& rect) const {}
    virtual void DrawGlyphFrame(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s, bool framed,
                                win::TRect& rect) const {}
    virtual win::HBRUSH GetItemBackgroundBrush(const TxbPaintWindow& w, const TxbItemPaintState& s) const {
        return w.Brush;
    }
    virtual void DrawProgressFrame(const TxbPaintWindow& w, win::HDC dc, win::TRect& rect) const;
    // The filled part ends at the position within minimum .. maximum; a bar without a range stays empty.
    virtual void DrawProgressBar(const TxbPaintWindow& w, win::HDC dc, int32_t minimum, int32_t maximum,
                                 int32_t position, bool solid, bool vertical, vcl::TColor color,
                                 const win::TRect& rect) const;
    // The end of the filled part of a progress bar from start over length.
    static int32_t CalcProgressEnd(int32_t start, int32_t length, int32_t minimum, int32_t maximum,
                                   int32_t position);
    // The arrow part of a split button: its background, an edge while active, the arrow.
    virtual void PaintDropDownButtonPart(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s,
                                         const win::TRect& rect) const;
    // Sub items: height and width from what the item shows, and the item itself (a menu row with its arrow,
    // or a toolbar button with glyph part, caption and, off the main menu, a drop-down arrow).
    int32_t CalcSubItemHeightFor(const TxbPaintWindow& w, bool showsGlyph, bool showsCaption) const;
    int32_t CalcSubItemWidthFor(const TxbPaintWindow& w, const std::string& caption, bool showsGlyph,
                                bool showsCaption, bool mainMenu) const;
    void PaintSubItem(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s, const win::TRect& rect,
                      const std::string& caption, const TxbGlyphSource& glyph, bool mainMenu,
                      bool mainMenuBarItem) const;
    // The combo button's arrow: half the button's width made odd (size), centred in the button, moved right and
    // down by shift; its top-left corner.
    static win::TPoint PlaceComboArrow(const win::TRect& button, int32_t shift, int32_t& size);
    // The combo button: the right part of rect, comboButtonWidth wide, returned.
    virtual win::TRect PaintComboButton(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s,
                                        bool droppedDown, int32_t comboButtonWidth, vcl::TColor textColor,
                                        win::HBRUSH brush, const win::TRect& rect) const;
    // Edits: the two rings of the frame (rect shrinks by 2), the caption part, the value text.
    virtual void PaintEditFrame(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s, bool active,
                                win::TRect& rect) const;
    virtual void PaintEdit(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s, bool active,
                           const win::TRect& rect, const std::string& caption) const;
    // The caption part of an edit item at the left of rect (the edit part follows 4 pixels after it).
    win::TRect CalcEditCaptionPart(const TxbPaintWindow& w, const win::TRect& rect, const std::string& caption) const;
    // The value of an edit whose window is hidden: text and background from the edit colours.
    virtual void PaintEditText(const TxbPaintWindow& w, win::HDC dc, bool enabled, const win::TRect& rect,
                               const std::string& text) const;
    virtual void GetEditColors(const TxbPaintWindow& w, bool enabled, win::COLORREF& text,
                               win::COLORREF& background) const;
    void DrawEditValue(win::HDC dc, win::TRect rect, win::HBRUSH brush, const std::string& text) const;
    virtual void AdjustMenuCaptionIndent(win::TRect& rect) const {}
    // One entry of a combo's list, or with valueDrawing the combo's value drawn in its control.
    virtual void DrawComboListItem(win::HDC dc, const win::TRect& rect, const std::string& text,
                                   bool valueDrawing) const;
    virtual void SetEditMargins(win::HWND edit) const {}
    virtual void SelectEditText(win::HWND edit, bool notify) const;
    // Drop-down, spin, text and caption parts.
    virtual void DrawEllipsisButton(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s,
                                    win::TRect& inner, const win::TRect& rect) const;
    // The three dots of an ellipsis button, each dot wide and high, from top in inner.
    void DrawEllipsisDots(win::HDC dc, const TxbItemPaintState& s, const win::TRect& inner, int32_t dot,
                          int32_t top) const;
    virtual void DrawTextButton(win::HDC dc, bool pressed, const std::string& text, const win::TRect& rect) const;
    // One half of a spin button: the upper (up) or lower part of rect split at splitY, its arrow of size at
    // the offset from the part's left.
    virtual void DrawSpinArrow(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s, bool up,
                               const win::TRect& rect, int32_t splitY, int32_t size, int32_t offset) const;
    // The half's frame and arrow in part; flat: the arrow in button text (button face when hot on a white-face
    // scheme), disabled in plain button shadow instead of embossed.
    void PaintSpinHalf(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s, bool up,
                       const win::TRect& part, int32_t size, int32_t offset, bool flat) const;
    virtual void DrawCaptionItem(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s,
                                 const win::TRect& rect, const std::string& caption, bool arrowDown) const;
    // The caption item's body above its bottom line.
    virtual void PaintCaptionItemBody(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s,
                                      const win::TRect& body) const;
    virtual win::HBRUSH GetStaticBrush() const { return win::GetSysColorBrush(win::COLOR_BTNSHADOW); }
    // A solid triangle pointing down, up or right.
    static void FillTriangle(win::HDC dc, const win::POINT (&points)[3], win::COLORREF colour);
    // A down triangle size wide at (x, y): enabled in the colour, disabled embossed (highlight one pixel right
    // and down under shadow).
    static void DrawDownTriangle(win::HDC dc, int32_t x, int32_t y, int32_t size, bool enabled, win::COLORREF colour);

    // ---- Bars, menus and docks
    virtual void PaintToolbarSeparator(const TxbPaintWindow& w, win::HDC dc, bool across, win::HBRUSH brush,
                                      const win::TRect& rect) const;
    virtual void PaintCaptionButton(const TxbPaintWindow& w, win::HDC dc, int32_t state, const win::TRect& rect,
                                    bool active) const;
    virtual void DrawDropDownArrow(win::HDC dc, const win::TRect& rect, win::COLORREF color) const;
    virtual void DrawMarkChevron(const TxbPaintBar& bar, win::HDC dc, int32_t position, const win::TRect& rect) const {}
    virtual void PaintMarkBackground(const TxbPaintBar& bar, win::HDC dc, win::HBRUSH brush,
                                    const win::TRect& rect) const {}
    virtual void PaintMarkChevrons(const TxbPaintBar& bar, win::HDC dc, const win::TRect& rect) const;
    // The end mark of the enhanced and flat looks: a two-pixel ">" (or "v") chevron, and the quick-customize
    // triangle in the mark arrow's colour followed by the chevrons.
    void PaintTwoPixelChevron(const TxbPaintBar& bar, win::HDC dc, int32_t position, const win::TRect& rect) const;
    void PaintTriangleMarkChevrons(const TxbPaintBar& bar, win::HDC dc, const win::TRect& rect) const;
    virtual int32_t GetMarkArrowColorIndex(const TxbPaintBar& bar) const;
    void PaintMark(const TxbPaintBar& bar, win::HDC dc, win::HBRUSH brush, const win::TRect& rect) const;
    virtual win::TRect CalcBarMarkRect(const TxbPaintBar& bar) const { return {}; }
    virtual void PaintCaptionCloseButton(const TxbPaintBar& bar, win::HDC dc, win::TRect rect, bool pressed) const {}
    virtual void PaintDockedFrame(const TxbPaintBar& bar, win::HDC dc, win::TRect rect) const {}
    virtual void PaintFloatingFrame(const TxbPaintBar& bar, win::HDC dc, win::HBRUSH brush, int32_t borderWidth,
                                   win::TRect rect) const {}
    // kind 0 minimize, 1 restore, 2 close; inactive when the system menu's command is disabled; flat for a
    // close button drawn with the manager's FlatCloseButton.
    virtual void PaintMenuBarCaptionButton(const TxbPaintWindow& w, win::HDC dc, int32_t kind, const win::TRect& rect, bool selected,
                                          bool pressed, bool inactive, bool flat) const {}
    // The floating caption: the line under it, the close button, the text, the end mark.
    virtual void PaintFloatingCaption(const TxbPaintBar& bar, win::HDC dc, win::HBRUSH brush,
                                      const win::TRect& rect) const;
    // Where the caption's text lies when the mark sits in the caption (text comes as the caption's rect).
    virtual void PlaceCaptionText(const TxbPaintBar& bar, const win::TRect& mark, win::TRect& text) const {
        text.Left = mark.Right + 3;
    }
    // The end mark's button in a floating caption: its face for the mark's state and the arrow.
    virtual void PaintCaptionMark(const TxbPaintBar& bar, win::HDC dc, const win::TRect& mark) const;
    void PaintSizeGrip(const TxbPaintWindow& w, win::HDC dc, win::HBRUSH brush, const win::TRect& rect) const;
    virtual void DrawSizeGripGlyph(const TxbPaintWindow& w, win::HDC dc, win::HBRUSH brush,
                                   const win::TRect& rect) const;
    // The font of a floating caption: the system's small caption font, or with useSystemFont off the bar
    // font's face at least 11 pixels high.
    static win::LOGFONT GetFloatingCaptionFont(bool useSystemFont, win::HFONT barFont);
    static win::LOGFONT AdjustFloatingCaptionFont(win::LOGFONT systemFont, bool useSystemFont, win::HFONT barFont);
    // Menus.
    virtual TxbMenuMetrics CalcMenuMetrics(int32_t rowHeight, int32_t textHeight) const;
    virtual int32_t GetMenuArrowSize(int32_t rowHeight) const { return (rowHeight - 6) / 2; }
    virtual win::TSize CalcMenuSize(const TxbPaintMenu& menu, win::TSize content, int32_t rowHeight) const;
    virtual int32_t GetDetachBarHeight(const TxbPaintMenu& menu) const;
    // The text height of "Qq" halved, made odd: the tear-off strip's own height.
    static int32_t GetMenuHalfTextHeight(const TxbPaintMenu& menu);
    // The group separator above a row: indent is how far the band of rarely used rows reaches left of the row,
    // captionOffset where the row's caption starts (its item control's GetCaptionOffset).
    virtual void DrawMenuSeparator(const TxbPaintMenu& menu, win::HDC dc, bool rarelyUsedRunStart, int32_t indent,
                                   int32_t captionOffset, const win::TRect& itemRect,
                                   win::TRect& separatorRect) const;
    virtual void DrawMenuScrollArrow(const TxbPaintMenu& menu, win::HDC dc, bool up, const win::TRect& rect) const;
    virtual void DrawMenuExpandArrow(const TxbPaintMenu& menu, win::HDC dc, bool hot, const win::TRect& rect) const;
    // The expand row at the bottom of a menu (its arrow follows).
    virtual void PaintMenuExpandRow(const TxbPaintMenu& menu, win::HDC dc, const win::TRect& row) const;
    virtual void DrawMenuFrame(const TxbPaintMenu& menu, win::HDC dc, win::HBRUSH brush, win::TRect rect) const;
    virtual void DrawDetachBar(const TxbPaintMenu& menu, win::HDC dc, const win::TRect& rect) const;
    // The rect of a menu's links: for layout with the row limit, for painting from the first row unlimited.
    struct TxbMenuClientRect {
        win::TRect Rect{};
        int32_t FirstRow = 0;
        int32_t Limit = -1; // -1: no limit
    };
    virtual TxbMenuClientRect CalcMenuClientRect(const TxbPaintMenu& menu, bool forLayout) const;
    // The rect inside margins of the given width (none at the top and bottom of a detachable menu).
    static TxbMenuClientRect CalcMenuClientRectWithin(const TxbPaintMenu& menu, bool forLayout, int32_t margin);
    // The menu's background: the bitmap tiled, or without one the brush.
    virtual void DrawMenuBackground(const TxbPaintMenu& menu, win::HDC dc, vcl::TColor color, win::HBRUSH brush,
                                    const win::TRect& rect, vcl::TBitmap* bitmap) const;
    // Without a bitmap DrawMenuBackground fills with the brush alone (not so where the menu has a gradient).
    virtual bool HasPlainMenuBackground() const { return true; }
    virtual win::HBRUSH GetMenuItemBrush() const { return nullptr; }
    virtual win::HBRUSH GetMenuBackgroundBrush() const { return win::GetSysColorBrush(win::COLOR_BTNFACE); }

    // Borders of item controls: style 0 none, 1 sunken, 2 raised, 3 etched, 4 raised then sunken; rect shrinks.
    virtual void DrawBorderEdge(win::HDC dc, int32_t style, int32_t width, win::TRect& rect) const;
    // The quick customization menu's background brush and the square of an entry's check.
    virtual win::HBRUSH GetQuickMenuBrush() const { return GetBackgroundBrush(TxbPaintWindow{}); }
    virtual void CalcQuickItemRect(win::TRect& rect) const { rect.Right = rect.Left + rect.Bottom - rect.Top; }
    virtual void DrawQuickItemCheck(const TxbPaintWindow& w, win::HDC dc, bool checked, const win::TRect& rect) const {}
    // Drop-down windows: the non-client rect (shrinks; the grip strip taken at the corner's side) and the corner
    // of the size grip (0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right), from where the window lies
    // against the item control's rect; and their non-client painting.
    virtual int32_t CalcDropDownNCRect(win::TRect& rect, bool sizeGrip, const win::TRect& controlRect,
                                       const win::TRect& dropDownRect) const;
    virtual void DrawDropDownNC(win::HWND window, bool hasGripBar, int32_t corner, win::TRect& closeRect,
                                win::TRect& gripRect, bool closeHot, bool closePressed) const;
    virtual int32_t GetGripStripHeight() const;
    virtual vcl::TColor GetDropDownColor() const { return vcl::clBtnFace; }
    virtual vcl::TColor GetProgressColor() const { return vcl::clHighlight; }
    virtual int32_t GetMenuItemExtra(const TxbPaintItem& item) const { return 0; }
    virtual void PaintMenuContent(const TxbPaintMenu& menu, win::HDC dc, const TxbMenuContent& content) const;
    // The non-client border; a detachable menu's detach bar goes into detachRect (given by the window).
    virtual void PaintMenuBorder(const TxbPaintMenu& menu, win::HDC dc, win::TRect rect,
                                 const win::TRect& detachRect) const;
    virtual void PaintRarelyUsedItemFrame(const TxbPaintMenu& menu, win::HDC dc, const TxbRarelyUsedRow& row) const {}

protected:
    TxbBarItemControlPainter() = default;
};

using TxbBarItemControlPainterClass = const TxbBarItemControlPainter*;

class TxbBarItemControlStandardPainter : public TxbBarItemControlPainter {
public:
    const char* ClassName() const override { return "TxbBarItemControlStandardPainter"; }
    bool KeepsWindowBackgroundPressed() const override { return true; }
    int32_t GetPressedGlyphOffset() const override { return 1; }
    int32_t GetDownGlyphOffset(bool pressed) const override { return 1; }
    int32_t GetLoweredFrameWidth() const override { return 1; }
    int32_t GetGripIndent() const override { return 2; }
    int32_t GetGripSize() const override { return GetGripIndent() + 2 * GetGripBarWidth() + 1; }
    int32_t GetMenuSeparatorIndent() const override { return 2; }
    int32_t GetFloatingSideBorder() const override { return 4; }
    int32_t GetFloatingTopBorder() const override { return 2; }
    int32_t GetFloatingBottomBorder() const override { return 1; }
    bool UsesSystemCloseHitTest() const override { return true; }
    bool UsesSystemCaptionMetrics() const override { return true; }
    int32_t GetDropDownListBorder() const override { return 2; }
    bool SeparatorsTakeSpace() const override { return true; }
    int32_t GetMenuScrollArrowHeight() const override { return 2; }
    bool IsSmallButton(const win::TRect& rect) const override { return false; }
    // Only a menu row is filled with the selection brush: a hot or open button of a toolbar or the menu bar keeps
    // the button face under its raised or sunken edge, and its caption the button-text colour.
    bool DrawsOnSelection(const TxbPaintWindow& w, const TxbItemPaintState& s) const override {
        return s.Selected && w.IsMenu;
    }

    void DrawButtonFace(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s, win::TRect rect,
                        win::HBRUSH brush) const override;
    void DrawCheckMark(win::HDC dc, bool enabled, int32_t t, int32_t x, int32_t y) const override;
    void DrawSeparatorLine(win::HDC dc, const win::TRect& rect) const override;
    void PaintMenuButton(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s, const win::TRect& rect,
                        const std::string& caption, const TxbGlyphSource& glyph) const override;
    void PaintLoweredFrame(win::HDC dc, win::TRect& rect) const override;
    void DrawGlyphFrame(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s, bool framed,
                        win::TRect& rect) const override;
    win::HBRUSH GetItemBackgroundBrush(const TxbPaintWindow& w, const TxbItemPaintState& s) const override;
    void DrawMarkChevron(const TxbPaintBar& bar, win::HDC dc, int32_t position, const win::TRect& rect) const override;
    void PaintMarkBackground(const TxbPaintBar& bar, win::HDC dc, win::HBRUSH brush,
                            const win::TRect& rect) const override;
    win::TRect CalcBarMarkRect(const TxbPaintBar& bar) const override;
    void PaintCaptionCloseButton(const TxbPaintBar& bar, win::HDC dc, win::TRect rect, bool pressed) const override;
    void PaintDockedFrame(const TxbPaintBar& bar, win::HDC dc, win::TRect rect) const override;
    void PaintFloatingFrame(const TxbPaintBar& bar, win::HDC dc, win::HBRUSH brush, int32_t borderWidth,
                           win::TRect rect) const override;
    void PaintMenuBarCaptionButton(const TxbPaintWindow& w, win::HDC dc, int32_t kind, const win::TRect& rect,
                                   bool selected, bool pressed, bool inactive, bool flat) const override;
    void PaintDropDownButtonPart(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s,
                                 const win::TRect& rect) const override;
    win::TRect PaintComboButton(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s, bool droppedDown,
                                int32_t comboButtonWidth, vcl::TColor textColor, win::HBRUSH brush,
                                const win::TRect& rect) const override;
    void PaintRarelyUsedItemFrame(const TxbPaintMenu& menu, win::HDC dc, const TxbRarelyUsedRow& row) const override;
    void SetEditMargins(win::HWND edit) const override;
    void DrawDropDownListBorder(win::HDC dc, const win::TRect& rect) const override;
    void OffsetPressedGlyph(bool down, bool pressed, win::TRect& rect) const override;
    void OffsetPressedCaption(bool pressed, win::TRect& rect) const override;

protected:
    // One grip bar (raised edge, face inside, a highlight pixel in its corner), then excluded from the clip.
    void DrawGripBar(win::HDC dc, const win::TRect& rect, bool vertical) const;
    friend const TxbBarItemControlPainter* StandardPainter();
    friend class TxbBarItemControlEnhancedPainter;
    TxbBarItemControlStandardPainter() = default;
};

class TxbBarItemControlEnhancedPainter : public TxbBarItemControlStandardPainter {
public:
    const char* ClassName() const override { return "TxbBarItemControlEnhancedPainter"; }
    int32_t GetGripIndent() const override { return 1; }
    int32_t GetGripSize() const override { return GetGripIndent() + GetGripBarWidth() + 2; }
    int32_t GetMenuSeparatorIndent() const override { return 12; }
    bool SupportsQuickCustomizing() const override { return true; }

    void DrawMarkChevron(const TxbPaintBar& bar, win::HDC dc, int32_t position, const win::TRect& rect) const override;
    void PaintMarkBackground(const TxbPaintBar& bar, win::HDC dc, win::HBRUSH brush,
                            const win::TRect& rect) const override;
    void PaintMarkChevrons(const TxbPaintBar& bar, win::HDC dc, const win::TRect& rect) const override;
    win::TRect CalcBarMarkRect(const TxbPaintBar& bar) const override;
    void PaintDockedFrame(const TxbPaintBar& bar, win::HDC dc, win::TRect rect) const override;

protected:
    friend const TxbBarItemControlPainter* EnhancedPainter();
    TxbBarItemControlEnhancedPainter() = default;
};

class TxbBarItemControlFlatPainter : public TxbBarItemControlPainter {
public:
    const char* ClassName() const override { return "TxbBarItemControlFlatPainter"; }
    bool HasSplitDropDownHotTrack() const override { return true; }
    int32_t GetLoweredFrameWidth() const override { return 1; }
    int32_t GetGripIndent() const override { return 1; }
    int32_t GetGripSize() const override { return GetGripIndent() + GetGripBarWidth() + 2; }
    int32_t GetButtonArrowWidth(const TxbPaintManager& manager) const override;
    int32_t GetLargeButtonArrowWidth(const TxbPaintManager& manager) const override;
    int32_t GetMenuSeparatorIndent() const override { return 8; }
    bool UsesFlatSelection() const override { return true; }
    int32_t GetMenuRowIndent() const override { return 7; }
    bool HotTracksMark() const override { return true; }
    bool SupportsQuickCustomizing() const override { return true; }
    int32_t GetToolbarSeparatorSize() const override { return 5; }
    int32_t GetSeparatorLineOffset() const override { return (GetToolbarSeparatorSize() - 1) / 2; }
    bool AlignsQuickMenuLeft() const override { return true; }
    void AdjustMenuGlyphWidth(int32_t& width) const override { width += 2; }
    void AdjustMenuButtonWidth(int32_t& width) const override { width += 9; }
    void AdjustMenuCaptionHeight(int32_t& height) const override { height += 2; }
    bool HotTracksDropDownPart() const override { return true; }
    int32_t GetDropDownListBorder() const override { return 2; }
    int32_t GetMenuSeparatorHeight() const override { return 5; }
    int32_t GetMenuBorderIndent() const override { return 2; }
    win::TPoint GetDetachBarShrink() const override { return {2, 2}; }
    int32_t CalcEditCaptionWidth(const TxbPaintWindow&, int32_t textWidth) const override { return textWidth + 11; }
    win::DWORD GetEditStyle() const override;
    bool IsFlatLike() const override { return true; }
    int32_t GetFlatExtraIndent() const override { return 9; }

    // Colours and brushes: the manager's five flat brushes (the base's when there is no manager).
    int32_t GetCaptionColor(bool active) const override;
    int32_t GetCaptionButtonColor(int32_t state) const override;
    win::HBRUSH GetBackgroundBrush(const TxbPaintWindow& w) const override;
    win::HBRUSH GetBarBackgroundBrush(const TxbPaintWindow& w) const override;
    win::HBRUSH GetSecondaryBrush(const TxbPaintWindow& w) const override;
    win::HBRUSH GetFaceBrush(const TxbPaintWindow& w) const override;
    win::HBRUSH GetSelectionBrush(const TxbPaintWindow& w) const override;
    win::HBRUSH GetMenuItemBrush() const override { return GetMenuBackgroundBrush(); }
    win::HBRUSH GetMenuBackgroundBrush() const override { return win::GetSysColorBrush(win::COLOR_WINDOW); }
    win::HBRUSH GetQuickMenuBrush() const override { return win::GetSysColorBrush(win::COLOR_WINDOW); }
    // Floating toolbars and menus cast a shadow; docked toolbars do not.
    bool HasShadow(const TxbPaintWindow& w) const override;
    void GetItemColors(const TxbPaintWindow& w, TxbItemDrawStates states, int32_t& textColor,
                       win::HBRUSH& brush) const override;
    int32_t GetMenuCaptionOffset(const TxbPaintWindow& w) const override;

    // Items.
    bool DrawsOnSelection(const TxbPaintWindow& w, const TxbItemPaintState& s) const override;
    void DrawButtonFace(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s, win::TRect rect,
                        win::HBRUSH brush) const override;
    void PaintMenuButton(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s, const win::TRect& rect,
                        const std::string& caption, const TxbGlyphSource& glyph) const override;
    void PaintLoweredFrame(win::HDC dc, win::TRect& rect) const override;
    void DrawBorderEdge(win::HDC dc, int32_t style, int32_t width, win::TRect& rect) const override;
    void DrawGlyphFrame(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s, bool framed,
                        win::TRect& rect) const override;
    win::HBRUSH GetItemBackgroundBrush(const TxbPaintWindow& w, const TxbItemPaintState& s) const override;
    void AdjustMenuCaptionIndent(win::TRect& rect) const override { rect.Top += 2; }

    // Bars and menus.
    void PaintToolbarSeparator(const TxbPaintWindow& w, win::HDC dc, bool across, win::HBRUSH brush,
                               const win::TRect& rect) const override;
    void PaintFloatingFrame(const TxbPaintBar& bar, win::HDC dc, win::HBRUSH brush, int32_t borderWidth,
                           win::TRect rect) const override;
    void PaintDockedFrame(const TxbPaintBar& bar, win::HDC dc, win::TRect rect) const override;
    TxbMenuMetrics CalcMenuMetrics(int32_t rowHeight, int32_t textHeight) const override;
    int32_t GetMenuArrowSize(int32_t rowHeight) const override;
    int32_t GetDetachBarHeight(const TxbPaintMenu& menu) const override;
    void DrawMenuSeparator(const TxbPaintMenu& menu, win::HDC dc, bool rarelyUsedRunStart, int32_t indent,
                           int32_t captionOffset, const win::TRect& itemRect,
                           win::TRect& separatorRect) const override;
    win::TSize CalcMenuSize(const TxbPaintMenu& menu, win::TSize content, int32_t rowHeight) const override;
    TxbMenuClientRect CalcMenuClientRect(const TxbPaintMenu& menu, bool forLayout) const override;
    void PaintMenuExpandRow(const TxbPaintMenu& menu, win::HDC dc, const win::TRect& row) const override;
    void DrawMenuBorder(const TxbPaintMenu& menu, win::HDC dc, const win::TRect& rect) const override;
    void PaintMenuBorder(const TxbPaintMenu& menu, win::HDC dc, win::TRect rect,
                         const win::TRect& detachRect) const override;
    void DrawMenuFrame(const TxbPaintMenu& menu, win::HDC dc, win::HBRUSH brush, win::TRect rect) const override;
    void DrawDetachBar(const TxbPaintMenu& menu, win::HDC dc, const win::TRect& rect) const override;

    // Glyphs, marks and captions.
    void DrawCheckMark(win::HDC dc, bool enabled, int32_t t, int32_t x, int32_t y) const override;
    void AdjustGlyphEffects(TxbGlyphDrawParams& params) const override;
    void PaintMarkBackground(const TxbPaintBar& bar, win::HDC dc, win::HBRUSH brush,
                             const win::TRect& rect) const override;
    void DrawMarkChevron(const TxbPaintBar& bar, win::HDC dc, int32_t position, const win::TRect& rect) const override;
    void PaintMarkChevrons(const TxbPaintBar& bar, win::HDC dc, const win::TRect& rect) const override;
    int32_t GetMarkArrowColorIndex(const TxbPaintBar& bar) const override;
    void PlaceCaptionText(const TxbPaintBar& bar, const win::TRect& mark, win::TRect& text) const override;
    void PaintCaptionMark(const TxbPaintBar& bar, win::HDC dc, const win::TRect& mark) const override;
    void DrawMarkArrow(const TxbPaintBar& bar, win::HDC dc, const win::TRect& rect) const override;
    win::TRect CalcBarMarkRect(const TxbPaintBar& bar) const override;
    void PaintCaptionCloseButton(const TxbPaintBar& bar, win::HDC dc, win::TRect rect, bool pressed) const override;
    void PaintMenuBarCaptionButton(const TxbPaintWindow& w, win::HDC dc, int32_t kind, const win::TRect& rect,
                                   bool selected, bool pressed, bool inactive, bool flat) const override;
    void DrawQuickItemCheck(const TxbPaintWindow& w, win::HDC dc, bool checked, const win::TRect& rect) const override;

    // Split buttons, combos, sub items, edits and the small parts.
    void PaintDropDownButtonPart(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s,
                                 const win::TRect& rect) const override;
    void GetComboColors(const TxbPaintWindow& w, TxbItemDrawStates states, int32_t& textColor,
                        win::HBRUSH& brush) const override;
    win::TRect PaintComboButton(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s, bool droppedDown,
                                int32_t comboButtonWidth, vcl::TColor textColor, win::HBRUSH brush,
                                const win::TRect& rect) const override;
    void DrawDropDownListBorder(win::HDC dc, const win::TRect& rect) const override;
    void DrawComboListItem(win::HDC dc, const win::TRect& rect, const std::string& text,
                           bool valueDrawing) const override;
    int32_t GetSubItemArrowSize(const TxbPaintItem& item) const override;
    int32_t CalcSubItemHeight(const TxbPaintItem& item) const override;
    int32_t CalcSubItemWidth(const TxbPaintItem& item) const override;
    void PaintEditFrame(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s, bool active,
                        win::TRect& rect) const override;
    void PaintEdit(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s, bool active,
                   const win::TRect& rect, const std::string& caption) const override;
    void SetEditMargins(win::HWND edit) const override;
    void SelectEditText(win::HWND edit, bool notify) const override;
    void DrawTextButton(win::HDC dc, bool pressed, const std::string& text, const win::TRect& rect) const override;
    void DrawSpinArrow(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s, bool up,
                       const win::TRect& rect, int32_t splitY, int32_t size, int32_t offset) const override;
    void PaintCaptionItemBody(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s,
                              const win::TRect& body) const override;

    // The flat family's own operations, which Office11 inherits.
    // The 1-pixel selection frame: highlight, or highlight text where the button face is black.
    virtual void FrameSelection(win::HDC dc, const win::TRect& rect) const;
    virtual win::HBRUSH GetShadowBrush() const { return win::GetSysColorBrush(win::COLOR_BTNSHADOW); }
    // The open face of a button, then the rect shrunk by 1 filled with the bar brush.
    virtual void DrawSelectedFrameFilled(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s,
                                         const win::TRect& rect) const;
    // The face of a button whose menu is open.
    virtual void DrawFlatButtonFace(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s,
                                    const win::TRect& rect) const;
    // A frame with the manager's flat border brush (menus and floating toolbars).
    virtual void FrameWithManagerBrush(const TxbPaintManager& manager, win::HDC dc, const win::TRect& rect) const;
    // Fills rect with the bar brush; item is the rect of the button whose open menu rect joins, else empty.
    virtual void FillWithBarBrush(const TxbPaintWindow& w, win::HDC dc, const win::TRect& rect,
                                  const win::TRect& item) const;
    virtual win::HBRUSH GetFlatShadowBrush() const { return win::GetSysColorBrush(win::COLOR_BTNSHADOW); }
    // The 1-pixel ring of a split button's drop-down part that is not pressed open.
    virtual void FrameDropDownPart(const TxbPaintWindow& w, win::HDC dc, bool hot, const win::TRect& rect) const;
    // A part of a menu row that is not hot: of the glyph column (column) or of the text part.
    virtual void FillMenuRowPart(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s, bool column,
                                 const win::TRect& rect) const;

protected:
    friend const TxbBarItemControlPainter* FlatPainter();
    friend class TxbBarItemControlOffice11Painter;
    TxbBarItemControlFlatPainter() = default;
};

class TxbBarItemControlOffice11Painter : public TxbBarItemControlFlatPainter {
public:
    const char* ClassName() const override { return "TxbBarItemControlOffice11Painter"; }
    bool HandlesRarelyUsedBackground() const override { return true; }
    // The drop-down part keeps its own highlight only with the colours derived from the system colours.
    bool HighlightsDropDownPart() const override;
    int32_t GetGripIndent() const override { return 1 + GetOffice11GripExtra(); }
    int32_t GetFloatingBorderWidth() const override { return 3; }
    int32_t GetFloatingBorderHeight() const override { return 3; }
    int32_t GetFixedBarGripSize() const override { return 2; }
    bool HasThemedBackground() const override { return true; }
    win::TPoint GetDetachBarShrink() const override { return {2, 4}; }
    int32_t GetComboButtonWidth(win::HDC, int32_t) const override { return 13; }
    win::TSize GetSizeGripSize(const TxbPaintManager& manager) const override;
    vcl::TColor GetDropDownColor() const override;
    win::HBRUSH GetStaticBrush() const override;
    int32_t GetMenuItemExtra(const TxbPaintItem& item) const override;
    // The family's own operations: the grip's dotted squares, and the grip's extra indent.
    void DrawGripDots(win::HDC dc, const win::TRect& rect, bool vertical) const;
    int32_t GetOffice11GripExtra() const { return 2; }
    // In a menu the caption also spans the menu's text start (side strip, glyph column and its gap).
    int32_t CalcEditCaptionWidth(const TxbPaintWindow& w, int32_t textWidth) const override;
    // A docked bar's mark reaches into its frame, which is painted again as well.
    bool MarkReachesFrame() const override { return true; }
    // The triangle in a colour value, not a system colour index.
    void DrawTriangle(win::HDC dc, int colour, int32_t size, int32_t x, int32_t y) const override;

    // Colours and brushes, all from the Office-2003 colour set.
    int32_t GetCaptionColor(bool active) const override;
    int32_t GetCaptionTextColor() const override;
    int32_t GetCaptionButtonColor(int32_t state) const override;
    win::HBRUSH GetBarBrush(const TxbPaintManager& manager) const override;
    win::HBRUSH GetBackgroundBrush(const TxbPaintWindow& w) const override;
    win::HBRUSH GetSecondaryBrush(const TxbPaintWindow& w) const override;
    win::HBRUSH GetFaceBrush(const TxbPaintWindow& w) const override;
    win::HBRUSH GetSelectionBrush(const TxbPaintWindow& w) const override;
    win::HBRUSH GetMenuBackgroundBrush() const override;
    win::HBRUSH GetQuickMenuBrush() const override { return GetMenuBackgroundBrush(); }
    // Menus cast a shadow; toolbars, docked or floating, do not.
    bool HasShadow(const TxbPaintWindow& w) const override;
    void GetItemColors(const TxbPaintWindow& w, TxbItemDrawStates states, int32_t& textColor,
                       win::HBRUSH& brush) const override;
    vcl::TColor GetDisabledGlyphFadeColor(const TxbPaintWindow& w) const override;
    void GetCaptionTextColors(bool enabled, bool selected, bool keepColor, win::COLORREF& top,
                              win::COLORREF& under) const override;
    void GetEditColors(const TxbPaintWindow& w, bool enabled, win::COLORREF& text,
                       win::COLORREF& background) const override;

    // Items.
    bool DrawsOnSelection(const TxbPaintWindow& w, const TxbItemPaintState& s) const override;
    void DrawButtonFace(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s, win::TRect rect,
                        win::HBRUSH brush) const override;
    // Glyphs always keep the face painted under them, with none of the flat family's effects.
    void AdjustGlyphEffects(TxbGlyphDrawParams& params) const override;
    void DrawArrow(win::HDC dc, const win::TRect& rect, bool down, bool enabled, bool selected) const override;
    void DrawArrowGlyph(win::HDC dc, const win::TRect& rect, int32_t size, bool down, bool enabled,
                        bool selected) const override;
    void DrawGlyphFrame(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s, bool framed,
                        win::TRect& rect) const override;
    win::HBRUSH GetItemBackgroundBrush(const TxbPaintWindow& w, const TxbItemPaintState& s) const override;
    void DrawTextButton(win::HDC dc, bool pressed, const std::string& text, const win::TRect& rect) const override;

    // Bars, docks and menus.
    void DrawDockBackground(const TxbPaintDock& dock, win::HDC dc, int32_t color, win::HBRUSH brush,
                            const win::TRect& rect, const win::TRect& offsetRect) const override;
    void DrawDockedBarBackground(const TxbPaintWindow& w, win::HDC dc, int32_t color, win::HBRUSH brush,
                                 const win::TRect& rect, const win::TRect& offsetRect) const override;
    void DrawFloatingBarBackground(const TxbPaintWindow& w, win::HDC dc, int32_t color, win::HBRUSH brush,
                                   const win::TRect& rect, const win::TRect& offsetRect) const override;
    void DrawFloatingBackground(const TxbPaintWindow& w, win::HDC dc, int32_t color, win::HBRUSH brush,
                                const win::TRect& rect) const override;
    win::TRect GetDockedBorderRect(bool mainMenu, int32_t dockingStyle) const override;
    win::TRect GetDockedFrameWidths(const TxbPaintBar& bar) const override;
    void DrawSizeGrip(const TxbPaintWindow& w, win::HDC dc, win::HBRUSH brush,
                      const win::TRect& rect) const override;
    void DrawStatusBarBorder(const TxbPaintWindow& w, win::HDC dc, win::HBRUSH brush,
                             const win::TRect& rect) const override;
    void PaintToolbarSeparator(const TxbPaintWindow& w, win::HDC dc, bool across, win::HBRUSH brush,
                               const win::TRect& rect) const override;
    void PaintCaptionButton(const TxbPaintWindow& w, win::HDC dc, int32_t state, const win::TRect& rect,
                            bool active) const override;
    // The rounded tab on the dock: the dock under its outer ring, the bar's gradient in the inner one.
    void DrawDockedFrame(const TxbPaintBar& bar, win::HDC dc, const win::TRect& rect) const override;
    void PaintDockedFrame(const TxbPaintBar& bar, win::HDC dc, win::TRect rect) const override;
    void PaintFloatingFrame(const TxbPaintBar& bar, win::HDC dc, win::HBRUSH brush, int32_t borderWidth,
                           win::TRect rect) const override;
    void PaintFloatingCaption(const TxbPaintBar& bar, win::HDC dc, win::HBRUSH brush,
                              const win::TRect& rect) const override;
    // The end mark: the mark gradient of its state (reaching into a bordered docked bar's frame), the
    // quick-customize arrow and, when the bar is cut off, two chevrons, each drawn light then dark.
    void PaintMarkBackground(const TxbPaintBar& bar, win::HDC dc, win::HBRUSH brush,
                             const win::TRect& rect) const override;
    void PaintMarkChevrons(const TxbPaintBar& bar, win::HDC dc, const win::TRect& rect) const override;
    void DrawQuickItemCheck(const TxbPaintWindow& w, win::HDC dc, bool checked, const win::TRect& rect) const override;
    void GetComboColors(const TxbPaintWindow& w, TxbItemDrawStates states, int32_t& textColor,
                        win::HBRUSH& brush) const override;
    win::TRect PaintComboButton(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s, bool droppedDown,
                                int32_t comboButtonWidth, vcl::TColor textColor, win::HBRUSH brush,
                                const win::TRect& rect) const override;
    void PaintEditFrame(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s, bool active,
                        win::TRect& rect) const override;
    void DrawDropDownListBorder(win::HDC dc, const win::TRect& rect) const override;
    TxbMenuMetrics CalcMenuMetrics(int32_t rowHeight, int32_t textHeight) const override;
    int32_t GetDetachBarHeight(const TxbPaintMenu& menu) const override;
    void DrawMenuExpandArrow(const TxbPaintMenu& menu, win::HDC dc, bool hot, const win::TRect& rect) const override;
    // Menus: the glyph column in the column gradient, the rest in the menu background; the frame continues the
    // column at the left; the strip where the menu meets its opening item in the menu background.
    bool HasPlainMenuBackground() const override { return false; }
    void DrawMenuBackground(const TxbPaintMenu& menu, win::HDC dc, vcl::TColor color, win::HBRUSH brush,
                            const win::TRect& rect, vcl::TBitmap* bitmap) const override;
    void DrawMenuFrame(const TxbPaintMenu& menu, win::HDC dc, win::HBRUSH brush, win::TRect rect) const override;
    void DrawDetachBar(const TxbPaintMenu& menu, win::HDC dc, const win::TRect& rect) const override;
    // The menu border ring; a detachable menu's detach area inside it in the menu background round the bar.
    void PaintMenuBorder(const TxbPaintMenu& menu, win::HDC dc, win::TRect rect,
                         const win::TRect& detachRect) const override;
    void FillOwnerJoint(const TxbPaintWindow& w, win::HDC dc) const override;

    // Flat's own operations.
    void FrameSelection(win::HDC dc, const win::TRect& rect) const override;
    win::HBRUSH GetShadowBrush() const override;
    void FrameWithManagerBrush(const TxbPaintManager& manager, win::HDC dc, const win::TRect& rect) const override;
    win::HBRUSH GetFlatShadowBrush() const override;
    // Hot: the highlight frame; in a menu the dark separator colour; on a toolbar the bar's own background.
    void FrameDropDownPart(const TxbPaintWindow& w, win::HDC dc, bool hot, const win::TRect& rect) const override;
    // A menu row's glyph column shows the menu's background (its column gradient, also for a rarely used row),
    // its text part the window brush.
    void FillMenuRowPart(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s, bool column,
                         const win::TRect& rect) const override;
    // A docked bordered toolbar's mark reaches into the rounded frame.
    win::TRect GetMarkRect(const TxbPaintBar& bar) const override;
    // The joint with an open menu takes the end colour of the open button's gradient on the menu's side.
    void FillWithBarBrush(const TxbPaintWindow& w, win::HDC dc, const win::TRect& rect,
                          const win::TRect& item) const override;

private:
    // Where a menu's text starts: its side strip, the glyph column of the row height and the gap after it.
    int32_t MenuTextStart(int32_t sideBarWidth, int32_t rowHeight) const;
    // The frame's share of a docked bar's end mark, in window coordinates.
    void PaintFrameMark(const TxbPaintBar& bar, win::HDC dc, const win::TRect& rect) const;
    friend const TxbBarItemControlPainter* Office11Painter();
    TxbBarItemControlOffice11Painter() = default;
};

class TxbBarItemControlXPPainter : public TxbBarItemControlPainter {
public:
    const char* ClassName() const override { return "TxbBarItemControlXPPainter"; }
    int32_t GetPressedGlyphOffset() const override { return 1; }
    int32_t GetDownGlyphOffset(bool pressed) const override { return pressed ? 0 : 1; }
    int32_t GetGripIndent() const override { return 0; }
    int32_t GetGripSize() const override { return GetGripIndent() + GetGripBarWidth() + 2; }
    int32_t GetButtonArrowWidth(const TxbPaintManager& manager) const override;
    int32_t GetLargeButtonArrowWidth(const TxbPaintManager& manager) const override;
    bool HasThemedBackground() const override { return true; }
    bool HotTracksMark() const override { return true; }
    bool SupportsQuickCustomizing() const override { return true; }
    int32_t GetSeparatorLineOffset() const override { return (GetToolbarSeparatorSize() - 1) / 2; }
    int32_t GetDockedFrameWidth() const override { return 0; }
    bool HasThemedCaption() const override { return true; }
    bool AlignsQuickMenuLeft() const override { return true; }
    void AdjustMenuGlyphWidth(int32_t& width) const override { width += 1; }
    void AdjustMenuCaptionHeight(int32_t& height) const override { height += 2; }
    int32_t GetComboButtonIndent() const override { return 0; }
    int32_t GetDropDownListBorder() const override { return 2; }
    int32_t GetMenuFrameWidth() const override { return 1; }
    int32_t GetMenuBorderIndent() const override { return 1; }
    win::TPoint GetDetachBarShrink() const override { return {2, 2}; }
    int32_t CalcEditCaptionWidth(const TxbPaintWindow&, int32_t textWidth) const override { return textWidth + 11; }
    win::DWORD GetEditStyle() const override;
    bool IsFlatLike() const override { return true; }
    void DrawDropDownNC(win::HWND window, bool hasGripBar, int32_t corner, win::TRect& closeRect,
                        win::TRect& gripRect, bool closeHot, bool closePressed) const override;
    int32_t GetGripStripHeight() const override;

    // Sizes the theme answers (the base's without a theme).
    int32_t GetGripBarWidth() const override;
    int32_t GetToolbarSeparatorSize() const override;
    int32_t GetComboButtonWidth(win::HDC dc, int32_t digitWidth) const override;
    win::TSize GetCloseButtonSize() const override;
    win::TSize GetSizeGripSize(const TxbPaintManager& manager) const override;
    int32_t GetButtonHeightIndent() const override;
    int32_t GetButtonWidthIndent() const override;
    int32_t GetMenuRowIndent() const override;
    int32_t GetMenuSeparatorHeight() const override;
    int32_t GetProgressChunkSize() const override;
    vcl::TColor GetProgressColor() const override;
    vcl::TColor GetDisabledGlyphFadeColor(const TxbPaintWindow& w) const override;

    // Brushes: the manager's themed bar brush behind bars, the menu colour behind menus.
    win::HBRUSH GetBackgroundBrush(const TxbPaintWindow& w) const override;
    win::HBRUSH GetMenuItemBrush() const override { return GetMenuBackgroundBrush(); }
    win::HBRUSH GetMenuBackgroundBrush() const override { return win::GetSysColorBrush(win::COLOR_MENU); }
    bool HasShadow(const TxbPaintWindow& w) const override;
    bool IsMainMenuBarItem(const TxbPaintItem& item) const override;

    // Items.
    void DrawButtonFace(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s, win::TRect rect,
                        win::HBRUSH brush) const override;
    void DrawCheckMark(win::HDC dc, bool enabled, int32_t t, int32_t x, int32_t y) const override;
    void AdjustGlyphEffects(TxbGlyphDrawParams& params) const override;
    win::HBRUSH GetItemBackgroundBrush(const TxbPaintWindow& w, const TxbItemPaintState& s) const override;
    void PaintMenuButton(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s, const win::TRect& rect,
                         const std::string& caption, const TxbGlyphSource& glyph) const override;
    void PaintLoweredFrame(win::HDC dc, win::TRect& rect) const override;
    void AdjustMenuCaptionIndent(win::TRect& rect) const override { rect.Top += 2; }
    void PaintDropDownButtonPart(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s,
                                 const win::TRect& rect) const override;
    void OffsetPressedGlyph(bool down, bool pressed, win::TRect& rect) const override;
    void OffsetPressedCaption(bool pressed, win::TRect& rect) const override;
    win::TRect PaintComboButton(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s, bool droppedDown,
                                int32_t comboButtonWidth, vcl::TColor textColor, win::HBRUSH brush,
                                const win::TRect& rect) const override;
    void DrawDropDownListBorder(win::HDC dc, const win::TRect& rect) const override;
    void DrawComboListItem(win::HDC dc, const win::TRect& rect, const std::string& text,
                           bool valueDrawing) const override;
    void PaintEditFrame(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s, bool active,
                        win::TRect& rect) const override;
    void GetEditColors(const TxbPaintWindow& w, bool enabled, win::COLORREF& text,
                       win::COLORREF& background) const override;
    void SetEditMargins(win::HWND edit) const override;
    void SelectEditText(win::HWND edit, bool notify) const override;
    void DrawTextButton(win::HDC dc, bool pressed, const std::string& text, const win::TRect& rect) const override;
    void DrawSpinArrow(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s, bool up,
                       const win::TRect& rect, int32_t splitY, int32_t size, int32_t offset) const override;
    void DrawEllipsisButton(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s, win::TRect& inner,
                            const win::TRect& rect) const override;
    void DrawProgressFrame(const TxbPaintWindow& w, win::HDC dc, win::TRect& rect) const override {}
    void DrawProgressBar(const TxbPaintWindow& w, win::HDC dc, int32_t minimum, int32_t maximum, int32_t position,
                         bool solid, bool vertical, vcl::TColor color, const win::TRect& rect) const override;

    // Bars, docks and menus.
    void DrawDockBackground(const TxbPaintDock& dock, win::HDC dc, int32_t color, win::HBRUSH brush,
                            const win::TRect& rect, const win::TRect& offsetRect) const override;
    void PaintToolbarSeparator(const TxbPaintWindow& w, win::HDC dc, bool across, win::HBRUSH brush,
                               const win::TRect& rect) const override;
    void PaintDockedFrame(const TxbPaintBar& bar, win::HDC dc, win::TRect rect) const override;
    void PaintFloatingFrame(const TxbPaintBar& bar, win::HDC dc, win::HBRUSH brush, int32_t borderWidth,
                            win::TRect rect) const override;
    void FillCaption(const TxbPaintWindow& w, win::HDC dc, win::HBRUSH brush,
                     const win::TRect& rect) const override;
    void PaintCaptionCloseButton(const TxbPaintBar& bar, win::HDC dc, win::TRect rect, bool pressed) const override;
    void DrawFloatingBackground(const TxbPaintWindow& w, win::HDC dc, int32_t color, win::HBRUSH brush,
                                const win::TRect& rect) const override;
    void PaintMarkBackground(const TxbPaintBar& bar, win::HDC dc, win::HBRUSH brush,
                             const win::TRect& rect) const override;
    void PaintMarkChevrons(const TxbPaintBar& bar, win::HDC dc, const win::TRect& rect) const override;
    void PlaceCaptionText(const TxbPaintBar& bar, const win::TRect& mark, win::TRect& text) const override;
    win::TRect CalcBarMarkRect(const TxbPaintBar& bar) const override;
    void PaintMenuBarCaptionButton(const TxbPaintWindow& w, win::HDC dc, int32_t kind, const win::TRect& rect,
                                   bool selected, bool pressed, bool inactive, bool flat) const override;
    void DrawSizeGripGlyph(const TxbPaintWindow& w, win::HDC dc, win::HBRUSH brush,
                           const win::TRect& rect) const override;
    TxbMenuClientRect CalcMenuClientRect(const TxbPaintMenu& menu, bool forLayout) const override;
    win::TSize CalcMenuSize(const TxbPaintMenu& menu, win::TSize content, int32_t rowHeight) const override;
    int32_t GetDetachBarHeight(const TxbPaintMenu& menu) const override;
    void PaintMenuBorder(const TxbPaintMenu& menu, win::HDC dc, win::TRect rect,
                         const win::TRect& detachRect) const override;
    void DrawMenuFrame(const TxbPaintMenu& menu, win::HDC dc, win::HBRUSH brush, win::TRect rect) const override;
    void DrawMenuSeparator(const TxbPaintMenu& menu, win::HDC dc, bool rarelyUsedRunStart, int32_t indent,
                           int32_t captionOffset, const win::TRect& itemRect,
                           win::TRect& separatorRect) const override;

private:
    friend const TxbBarItemControlPainter* XPPainter();
    TxbBarItemControlXPPainter() = default;
};

// The one instance of each family.
const TxbBarItemControlPainter* StandardPainter();
const TxbBarItemControlPainter* EnhancedPainter();
const TxbBarItemControlPainter* FlatPainter();
const TxbBarItemControlPainter* Office11Painter();
const TxbBarItemControlPainter* XPPainter();

} // namespace bars
