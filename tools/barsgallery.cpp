// Draws the command bars on the headless screen in one painter family and one colour scheme and writes each
// part as a 24-bit BMP file, for checks that compute the expected colours themselves:
//   barsgallery standard|enhanced|flat|office11|xp classic|white|black|blue DIR
// The schemes are the built-in system colours (classic), a scheme with a white button face, one with a black
// button face, and the built-in visual style in its blue scheme over the built-in system colours (blue). Only
// blue has a visual style; without one, xp draws as Enhanced, as the bar manager chooses. Printed, one a line:
//   sys NAME R,G,B                  the scheme's system colours the bars draw with
//   glyph NAME R,G,B                the colour of a button's 16 x 16 picture: a square from (2, 2) to (13, 13)
//                                   on the key colour (NAME key), which stands for transparent
//   file FILE W H                   a picture written to DIR
//   part FILE NAME X Y W H          where a part lies in that picture
// The pictures: menubar.bmp, toolbar.bmp (buttons normal, hot, pressed, checked, disabled, faded and a
// drop-down button; the hot and pressed buttons are taken while the pointer rests on them or holds them down,
// the faded one while the manager fades disabled pictures), truncated-h.bmp and truncated-v.bmp (bars too long
// for their form, with their end marks), menu.bmp (an open menu: shortcut, separator, check, sub-menu arrow,
// disabled entry and, where the family shows them, rarely used entries), floating.bmp (a floating bar with its
// caption and close button), dock.bmp (the top dock with two rows) and hint.bmp (a hint).
#include "bars/xbBar.h"
#include "bars/xbBarHints.h"
#include "bars/xbBarPopupMenu.h"
#include "lookandfeel/lkStartup.h"
#include "platform/backend/headless/HeadlessScreen.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Forms.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/kernel/Clock.h"
#include "platform/win/theme/ThemeEngine.h"
#include "platform/win/user/Input.h"
#include "platform/win/user/User.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <stdexcept>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace resources {
void RegisterResources();
}

namespace {

using vcl::TColor;
using win::TPoint;
using win::TRect;

// Writes the line and flushes at once, so a process reading the output sees each line as soon as
// it is said, even if the tool stops later.
void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// Formats a COLORREF as decimal R,G,B from its low, middle and high bytes, e.g. 0x123456 gives
// "86,52,18".
std::string Rgb(win::COLORREF c) {
    return std::to_string(c & 0xFF) + "," + std::to_string((c >> 8) & 0xFF) + "," + std::to_string((c >> 16) & 0xFF);
}

// ---- Schemes ------------------------------------------------------------------------------------------------

struct SchemeColour {
    // The system colour index that is read back with GetSysColor.
    int Index;
    // The name printed after "sys" for this colour.
    const char* Name;
};
// The 19 system colours printed as sys lines in main, after any scheme is applied; the caption
// colours are printed but never changed by ApplyScheme.
constexpr SchemeColour SchemeColours[] = {
    {win::COLOR_BTNFACE, "BTNFACE"},       {win::COLOR_BTNSHADOW, "BTNSHADOW"},
    {win::COLOR_BTNHIGHLIGHT, "BTNHIGHLIGHT"}, {win::COLOR_BTNTEXT, "BTNTEXT"},
    {win::COLOR_3DDKSHADOW, "3DDKSHADOW"}, {win::COLOR_3DLIGHT, "3DLIGHT"},
    {win::COLOR_HIGHLIGHT, "HIGHLIGHT"},   {win::COLOR_HIGHLIGHTTEXT, "HIGHLIGHTTEXT"},
    {win::COLOR_GRAYTEXT, "GRAYTEXT"},     {win::COLOR_MENU, "MENU"},
    {win::COLOR_MENUTEXT, "MENUTEXT"},     {win::COLOR_WINDOW, "WINDOW"},
    {win::COLOR_WINDOWTEXT, "WINDOWTEXT"}, {win::COLOR_INFOBK, "INFOBK"},
    {win::COLOR_INFOTEXT, "INFOTEXT"},     {win::COLOR_ACTIVECAPTION, "ACTIVECAPTION"},
    {win::COLOR_INACTIVECAPTION, "INACTIVECAPTION"}, {win::COLOR_CAPTIONTEXT, "CAPTIONTEXT"},
    {win::COLOR_INACTIVECAPTIONTEXT, "INACTIVECAPTIONTEXT"},
};

// A scheme's colours besides the built-in ones: button face, its text, shadow and highlight, the selection.
struct Scheme {
    // Face also serves as 3D light, menu, window and hint background, and Text as 3D dark shadow,
    // menu, window and hint text; Gray is the disabled-text colour.
    win::COLORREF Face, Text, Shadow, Highlight, Selection, SelectionText, Gray;
};
constexpr Scheme WhiteFace{0xFFFFFF, 0x000000, 0x808080, 0xC0C0C0, 0x800000, 0xFFFFFF, 0x808080};
constexpr Scheme BlackFace{0x000000, 0xFFFFFF, 0x808080, 0xFFFFFF, 0x800080, 0xFFFFFF, 0x00FF00};

// Overwrites 15 system colours in one SetSysColors call; every other system colour keeps the value
// the theme scheme set in main.
void ApplyScheme(const Scheme& s) {
    const std::pair<int, win::COLORREF> colours[] = {
        {win::COLOR_BTNFACE, s.Face},          {win::COLOR_3DLIGHT, s.Face},
        {win::COLOR_BTNTEXT, s.Text},          {win::COLOR_BTNSHADOW, s.Shadow},
        {win::COLOR_BTNHIGHLIGHT, s.Highlight}, {win::COLOR_3DDKSHADOW, s.Text},
        {win::COLOR_HIGHLIGHT, s.Selection},   {win::COLOR_HIGHLIGHTTEXT, s.SelectionText},
        {win::COLOR_GRAYTEXT, s.Gray},         {win::COLOR_MENU, s.Face},
        {win::COLOR_MENUTEXT, s.Text},         {win::COLOR_WINDOW, s.Face},
        {win::COLOR_WINDOWTEXT, s.Text},       {win::COLOR_INFOBK, s.Face},
        {win::COLOR_INFOTEXT, s.Text},
    };
    // SetSysColors takes two parallel arrays, so the pairs are split into indices and values kept
    // in the same order.
    std::vector<win::INT> elements;
    std::vector<win::COLORREF> values;
    for (const auto& [index, value] : colours) {
        elements.push_back(index);
        values.push_back(value);
    }
    win::SetSysColors(int(elements.size()), elements.data(), values.data());
}

// ---- The bars -----------------------------------------------------------------------------------------------

constexpr win::COLORREF GlyphKey = 0x008080; // olive

// Holds the headless screen, manual clock, output directory and painter family for one run;
// MainForm must run before Hint, because Hint takes the first form in Forms.
struct Gallery {
    // Set by main; every picture is read from this screen and all input is injected through it.
    headless::HeadlessScreen* Screen = nullptr;
    // The clock that Advance moves; hint delays only pass when it is advanced.
    win::ManualClock* Clock = nullptr;
    std::string Dir;
    bars::TxbBarManagerStyle Style = bars::bmsEnhanced;
    // Keeps every form alive until the Gallery is destroyed, which main does before it frees the
    // hint window and shuts down the bars.
    std::vector<std::unique_ptr<vcl::TForm>> Forms;

    // Empties the message queue up to four times over, dispatching each message, so painting and
    // state changes caused by injected input or time are finished before pixels are read.
    void Drain() {
        win::MSG m;
        for (int round = 0; round < 4; ++round)
            while (win::PeekMessage(&m, nullptr, 0, 0, win::PM_REMOVE)) {
                win::TranslateMessage(&m);
                win::DispatchMessage(&m);
            }
    }
    // Moves the manual clock forward, then drains so that whatever the new time makes due gets
    // handled.
    void Advance(uint64_t ms) {
        Clock->Advance(ms);
        Drain();
    }
    // Every injected event is followed by a drain, so the next step sees the bars after they have
    // reacted.
    void Mouse(win::MouseAction action, TPoint p) {
        Screen->InjectMouse(action, p);
        Drain();
    }
    void Key(int vk, bool down) {
        Screen->InjectKey(vk, down);
        Drain();
    }
    // Presses the modifier, taps the key and releases the modifier in that order; for example,
    // VK_MENU with 'F' opens the menu whose caption is "&File".
    void Chord(int modifier, int vk) {
        Key(modifier, true);
        Key(vk, true);
        Key(vk, false);
        Key(modifier, false);
    }

    // The form is owned by Forms and given its bounds as left, top, width and height; for example,
    // {460, 0, 680, 300} gives a form 220 wide and 300 high.
    vcl::TForm* MakeForm(const TRect& bounds) {
        Forms.push_back(std::make_unique<vcl::TForm>(nullptr));
        vcl::TForm* form = Forms.back().get();
        form->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
        return form;
    }
    // The manager is created with the form as its owner and is not deleted here; the painter
    // family is set at once, so bars added later use it.
    bars::TxbBarManager* MakeManager(vcl::TForm* form) {
        auto* manager = new bars::TxbBarManager(form);
        manager->SetStyle(Style);
        return manager;
    }
    // Shows the form and makes it foreground, active and focused, so injected keys such as the
    // Alt+F chord reach it.
    static void Activate(vcl::TForm* form) {
        form->Show();
        win::SetForegroundWindow(form->GetHandle());
        win::SetActiveWindow(form->GetHandle());
        win::SetFocus(form->GetHandle());
    }

    // Builds a 24-bit 16 x 16 picture: the key colour everywhere, then a square filled over {2, 2,
    // 14, 14}, which covers pixels 2 to 13 on each axis as the glyph lines describe.
    static void SetPicture(bars::TxbBarItem* item, win::COLORREF colour) {
        vcl::TBitmap glyph;
        glyph.SetPixelFormat(vcl::pf24bit);
        glyph.SetSize(16, 16);
        vcl::TCanvas* c = glyph.GetCanvas();
        c->GetBrush()->SetColor(TColor(GlyphKey));
        c->FillRect({0, 0, 16, 16});
        c->GetBrush()->SetColor(TColor(colour));
        c->FillRect({2, 2, 14, 14});
        item->SetGlyph(&glyph);
    }
    // An item of the form (a button unless Item says otherwise) with that caption, linked at the end of links.
    template <class Item = bars::TxbBarButton>
    static Item* AddItem(vcl::TForm* form, bars::TxbBarItemLinks* links, const std::string& caption,
                         bool beginGroup = false) {
        // The form is passed as the item's owner; beginGroup starts a group at this link, which
        // gives the Loop entry the separator in front of it.
        auto* item = new Item(form);
        item->SetCaption(caption);
        bars::TxbBarItemLink* link = links->Add();
        link->SetItem(item);
        link->SetBeginGroup(beginGroup);
        return item;
    }
    static bars::TxbBar* AddBar(bars::TxbBarManager* manager, const std::string& name, bars::TxbBarDockingStyle style) {
        // Name and caption are the same string, so a floating bar shows its name in its title.
        bars::TxbBar* bar = manager->GetBars()->Add();
        bar->SetName(name);
        bar->SetCaption(name);
        bar->SetDockingStyle(style);
        return bar;
    }

    // ---- Pictures

    static TRect WindowRect(vcl::TWinControl* window) {
        // The whole window including its frame, in screen coordinates, so part offsets are
        // measured from the outer corner.
        TRect r{};
        win::GetWindowRect(window->GetHandle(), &r);
        return r;
    }
    // The screen's pixels of rect as a picture (24 bits, bottom-up rows) in DIR.
    void Write(const std::string& file, const TRect& rect, vcl::TBitmap* picture = nullptr) {
        // Without a picture, the rect is read from the screen right now; Toolbar passes a picture
        // it has built from several moments.
        vcl::TBitmap own;
        if (!picture) {
            picture = &own;
            Grab(own, rect);
        }
        picture->SaveToFile(Dir + "/" + file);
        // The printed size comes from rect, which matches the picture only when the picture was
        // grabbed from that same rect.
        Say("file " + file + " " + std::to_string(rect.Width()) + " " + std::to_string(rect.Height()));
    }
    // Sizes the picture to rect and fills it from the screen, so it shows the current state of
    // every pixel.
    void Grab(vcl::TBitmap& picture, const TRect& rect) {
        picture.SetPixelFormat(vcl::pf24bit);
        picture.SetSize(rect.Width(), rect.Height());
        Copy(picture, rect, rect);
    }
    // Puts the screen's pixels of part (screen coordinates, within rect) into the picture of rect.
    void Copy(vcl::TBitmap& picture, const TRect& rect, const TRect& part) {
        std::vector<win::COLORREF> pixels;
        Screen->ComposeScreen(part, &pixels);
        const win::COLORREF* c = pixels.data();
        for (int y = part.Top; y < part.Bottom; ++y) {
            auto* row = static_cast<uint8_t*>(picture.ScanLine(y - rect.Top));
            for (int x = part.Left; x < part.Right; ++x, ++c) {
                uint8_t* p = row + 3 * (x - rect.Left);
                p[0] = uint8_t((*c >> 16) & 0xFF);
                p[1] = uint8_t((*c >> 8) & 0xFF);
                p[2] = uint8_t(*c & 0xFF);
            }
        }
    }
    // Prints where screen lies relative to origin's top-left corner; for example, origin left 10
    // and screen left 34 give X 24.
    static void Part(const std::string& file, const std::string& name, const TRect& origin, const TRect& screen) {
        Say("part " + file + " " + name + " " + std::to_string(screen.Left - origin.Left) + " " +
            std::to_string(screen.Top - origin.Top) + " " + std::to_string(screen.Width()) + " " +
            std::to_string(screen.Height()));
    }
    // Gives an empty rect when the link has no control or that control has no window, i.e. when
    // the item is not on screen.
    static TRect LinkRect(bars::TxbBarItemLink* link) {
        bars::TxbBarItemControl* control = link->GetControl();
        return control && control->GetWindow() ? control->GetWindow()->GetItemScreenRect(control) : TRect{};
    }
    // Moves a client-coordinate rect to the screen by mapping its top-left corner and keeping its
    // size.
    static TRect ClientToScreen(vcl::TWinControl* window, const TRect& r) {
        const TPoint tl = window->ClientToScreen({r.Left, r.Top});
        return {tl.X, tl.Y, tl.X + r.Width(), tl.Y + r.Height()};
    }
    // Uses integer halves; for example, {10, 20, 31, 40} gives (20, 30).
    static TPoint Centre(const TRect& r) { return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; }

    // ---- The editor-like form: menu bar, toolbar, menu, floating bar, dock

    void MainForm() {
        // Takes the top-left of the 1024 x 768 screen; the floating bar at (600, 420) and the
        // second form at x 460 stay clear of it.
        vcl::TForm* form = MakeForm({0, 0, 420, 300});
        bars::TxbBarManager* manager = MakeManager(form);
        // Delayed expansion of menus is turned off, so only the explicit Ctrl+Down in Menu can
        // change which entries show.
        manager->SetShowFullMenusAfterDelay(false);
        // The menu bar is the main menu and fills its whole dock row, so the toolbar has to take
        // the next row.
        bars::TxbBar* menuBar = AddBar(manager, "Menu", bars::dsTop);
        menuBar->SetIsMainMenu(true);
        menuBar->SetWholeRow(true);
        bars::TxbBarSubItem* file = AddItem<bars::TxbBarSubItem>(form, menuBar->GetItemLinks(), "&File");
        AddItem<bars::TxbBarSubItem>(form, menuBar->GetItemLinks(), "&Edit");
        AddItem<bars::TxbBarSubItem>(form, menuBar->GetItemLinks(), "&Help");

        // The menu: recent entries first in the family that hides the others.
        bars::TxbBarItemLinks* entries = file->GetItemLinks();
        bars::TxbBarButton* open = AddItem(form, entries, "&Open");
        open->SetShortCut(vcl::ShortCut('O', vcl::TShiftState{vcl::ssCtrl}));
        bars::TxbBarButton* check = AddItem(form, entries, "&Loop", true);
        check->SetButtonStyle(bars::bsChecked);
        check->SetDown(true);
        bars::TxbBarSubItem* more = AddItem<bars::TxbBarSubItem>(form, entries, "&Recent");
        AddItem(form, more->GetItemLinks(), "One");
        bars::TxbBarButton* disabled = AddItem(form, entries, "&Print");
        disabled->SetEnabled(false);
        AddItem(form, entries, "&Seldom");
        AddItem(form, entries, "&Rarely");
        // Rarely used entries are set up only for Enhanced; Menu gets the same flag, so it sends
        // Ctrl+Down and captures parts 4 and 5 only then.
        const bool rarely = Style == bars::bmsEnhanced;
        if (rarely) {
            entries->SetUseRecentItems(true);
            // Entries 0 to 3 (Open, Loop, Recent, Print) get a use count and move to the recent
            // list; Seldom and Rarely at 4 and 5 are marked as not recently used.
            for (int32_t i = 0; i < 4; ++i) {
                entries->GetItem(i)->SetUseCount(30);
                entries->GetItem(i)->MoveToRecentFront(false);
            }
            entries->GetItem(4)->SetMostRecentlyUsed(false);
            entries->GetItem(5)->SetMostRecentlyUsed(false);
        }

        bars::TxbBar* tools = AddBar(manager, "Tools", bars::dsTop);
        // Row 1 is the second dock row, under the menu bar, which gives dock.bmp its two rows.
        tools->SetOneOnRow(true);
        tools->SetRow(1);
        bars::TxbBarItemLinks* links = tools->GetItemLinks();
        struct Spec {
            const char* Name;
            win::COLORREF Colour;
            bool Group;
        };
        // Each button gets its own glyph colour, printed as a glyph line; Group starts a group
        // before checked, disabled and dropdown.
        const Spec specs[] = {{"normal", 0x0000FF, false},  {"hot", 0x00C000, false},     {"pressed", 0xFF0000, false},
                              {"checked", 0x0080FF, true},  {"disabled", 0xFF00FF, true}, {"faded", 0xC08000, false},
                              {"dropdown", 0x00C0C0, true}};
        std::map<std::string, bars::TxbBarButton*> buttons;
        for (const Spec& s : specs) {
            bars::TxbBarButton* b = AddItem(form, links, s.Name, s.Group);
            SetPicture(b, s.Colour);
            buttons[s.Name] = b;
            Say("glyph " + std::string(s.Name) + " " + Rgb(s.Colour));
        }
        Say("glyph key " + Rgb(GlyphKey));
        // States are set after every button exists, looked up by the names used as captions.
        buttons["checked"]->SetButtonStyle(bars::bsChecked);
        buttons["checked"]->SetDown(true);
        buttons["disabled"]->SetEnabled(false);
        buttons["faded"]->SetEnabled(false);
        // The drop-down menu is owned by the form and gets the same manager, so it draws in the
        // same family.
        auto* dropMenu = new bars::TxbBarPopupMenu(form);
        dropMenu->SetBarManager(manager);
        AddItem(form, dropMenu->GetItemLinks(), "Save As");
        buttons["dropdown"]->SetButtonStyle(bars::bsDropDown);
        buttons["dropdown"]->SetDropDownMenu(dropMenu);

        // Not docked; its float position (600, 420) keeps it clear of both forms.
        bars::TxbBar* floating = AddBar(manager, "Float", bars::dsNone);
        floating->SetAllowClose(true);
        floating->SetFloatLeft(600);
        floating->SetFloatTop(420);
        SetPicture(AddItem(form, floating->GetItemLinks(), "One"), 0x0000FF);
        SetPicture(AddItem(form, floating->GetItemLinks(), "Two"), 0x00C000);

        // Bars are made visible only after all their items are linked, then the form is activated
        // and drained, so the window rects read next are final.
        menuBar->SetVisible(true);
        tools->SetVisible(true);
        floating->SetVisible(true);
        Activate(form);
        Drain();

        // The menu bar and its entries.
        bars::TxbBarControl* menuWindow = menuBar->GetControl();
        const TRect menuRect = WindowRect(menuWindow);
        Write("menubar.bmp", menuRect);
        // One part per menu bar entry: entry0 to entry2 for File, Edit and Help.
        for (int32_t i = 0; i < menuBar->GetItemLinks()->GetCount(); ++i)
            Part("menubar.bmp", "entry" + std::to_string(i), menuRect, LinkRect(menuBar->GetItemLinks()->GetItem(i)));

        // The dock with its two rows.
        bars::TxbDockControl* dock = manager->GetBars()->GetDockControl(bars::dsTop);
        // The dock's own window rect; its row rects are in dock client coordinates and are moved
        // to the screen before printing.
        const TRect dockRect = WindowRect(dock);
        Write("dock.bmp", dockRect);
        for (int32_t r = 0; r < dock->GetRowCount(); ++r)
            Part("dock.bmp", "row" + std::to_string(r), dockRect, ClientToScreen(dock, dock->GetRowRect(r)));
        Part("dock.bmp", "menubar", dockRect, menuRect);
        Part("dock.bmp", "toolbar", dockRect, WindowRect(tools->GetControl()));

        // Toolbar runs before Menu, which runs before Floating, so the hover and press on the
        // toolbar are over before the keyboard opens the menu.
        Toolbar(manager, tools, buttons);
        Menu(form, file, rarely);
        Floating(floating);
    }

    void Toolbar(bars::TxbBarManager* manager, bars::TxbBar* tools, std::map<std::string, bars::TxbBarButton*>& buttons) {
        bars::TxbBarControl* window = tools->GetControl();
        const TRect rect = WindowRect(window);
        // Finds the link whose item is the named button; it yields null if no link holds it.
        auto linkOf = [&](const std::string& name) {
            bars::TxbBarItemLinks* links = tools->GetItemLinks();
            for (int32_t i = 0; i < links->GetCount(); ++i)
                if (links->GetItem(i)->GetItem() == buttons[name])
                    return links->GetItem(i);
            return static_cast<bars::TxbBarItemLink*>(nullptr);
        };
        vcl::TBitmap picture;
        // The whole toolbar is taken first in its resting state; the areas of the hot, pressed and
        // faded buttons are then overwritten with pixels taken at their own moments.
        Grab(picture, rect);
        // The hot button while the pointer rests on it, the pressed one while it is held down.
        const TRect hot = LinkRect(linkOf("hot"));
        // Only the hot button's area is copied, while the pointer rests over its centre.
        Mouse(win::MouseAction::Move, Centre(hot));
        Copy(picture, rect, hot);
        const TRect pressed = LinkRect(linkOf("pressed"));
        Mouse(win::MouseAction::Move, Centre(pressed));
        Mouse(win::MouseAction::LeftDown, Centre(pressed));
        // Forces any waiting paint, so the pressed look is on the screen before it is copied.
        win::UpdateWindow(window->GetHandle());
        Copy(picture, rect, pressed);
        // The pointer leaves the toolbar while the button is still held and is released at (410,
        // 290), near the form's lower right corner, so the press ends away from the button.
        Mouse(win::MouseAction::Move, {410, 290});
        Mouse(win::MouseAction::LeftUp, {410, 290});
        // The faded button while the manager fades disabled pictures.
        manager->SetMakeDisabledImagesFaded(true);
        Drain();
        // The control is fetched again after the setting change, and the full repaint that follows
        // with its children makes the faded picture show.
        window = tools->GetControl();
        win::RedrawWindow(window->GetHandle(), nullptr, nullptr,
                          win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_FRAME | win::RDW_UPDATENOW | win::RDW_ALLCHILDREN);
        Drain();
        const TRect faded = LinkRect(linkOf("faded"));
        Copy(picture, rect, faded);
        // Fading is turned off again after the copy, so the disabled button's area, taken in the
        // first grab, shows the unfaded look.
        manager->SetMakeDisabledImagesFaded(false);
        Drain();
        Write("toolbar.bmp", rect, &picture);
        for (const char* name : {"normal", "hot", "pressed", "checked", "disabled", "faded", "dropdown"})
            Part("toolbar.bmp", name, rect, LinkRect(linkOf(name)));
        Part("toolbar.bmp", "client", rect, ClientToScreen(window, window->GetClientRect()));
        // A mark rect is printed only when the bar has one, so the mark part line can be missing.
        if (window->HasMark())
            Part("toolbar.bmp", "mark", rect, ClientToScreen(window, window->GetMarkRect()));
    }

    void Menu(vcl::TForm* form, bars::TxbBarSubItem* file, bool rarely) {
        // The form is activated again so the Alt+F chord goes to its menu bar.
        Activate(form);
        Drain();
        Chord(win::VK_MENU, 'F');
        if (rarely)
            Chord(win::VK_CONTROL, win::VK_DOWN);
        // Nothing selected: the entries in their plain look.
        auto* menu = dynamic_cast<bars::TCustomxbBarControl*>(file->GetItemLinks()->GetMenuWindow());
        // A missing menu window means the chord did not open the menu; the error ends the run with
        // exit code 1 from main.
        if (!menu)
            throw std::runtime_error("the File menu did not open");
        menu->SelectItemControl(nullptr);
        win::UpdateWindow(menu->GetHandle());
        Drain();
        const TRect rect = WindowRect(menu);
        Write("menu.bmp", rect);
        // Names follow the entry order set in MainForm, indices 0 to 5; rarely1 and rarely2 are
        // printed only when rarely is set, and links without a control are skipped.
        const char* names[] = {"open", "check", "submenu", "disabled", "rarely1", "rarely2"};
        bars::TxbBarItemLinks* links = file->GetItemLinks();
        for (int32_t i = 0; i < links->GetCount() && i < 6; ++i) {
            bars::TxbBarItemLink* link = links->GetItem(i);
            if (!link->GetControl())
                continue;
            if (i >= 4 && !rarely)
                continue;
            Part("menu.bmp", names[i], rect, LinkRect(link));
        }
        Part("menu.bmp", "client", rect, ClientToScreen(menu, menu->GetClientRect()));
        // DeactivateAll is called until no bar control is active, so the menu and the menu bar are
        // both closed before the next picture.
        while (bars::GetActiveBarControl())
            bars::GetActiveBarControl()->DeactivateAll();
        Drain();
    }

    void Floating(bars::TxbBar* bar) {
        bars::TxbBarControl* window = bar->GetControl();
        win::UpdateWindow(window->GetHandle());
        Drain();
        const TRect rect = WindowRect(window);
        Write("floating.bmp", rect);
        // The caption rect is offset from the window's outer corner and is added to rect directly,
        // while the close button and client rects are mapped from client coordinates.
        const TRect caption = window->GetCaptionRect();
        Part("floating.bmp", "caption", rect,
             {rect.Left + caption.Left, rect.Top + caption.Top, rect.Left + caption.Right, rect.Top + caption.Bottom});
        Part("floating.bmp", "close", rect, ClientToScreen(window, window->GetCloseButtonRect()));
        Part("floating.bmp", "client", rect, ClientToScreen(window, window->GetClientRect()));
    }

    // ---- Bars too long for their form

    void Truncated() {
        // The form is 220 wide and 300 high, too small for 14 buttons on the top bar or on the
        // left bar, so both bars are truncated.
        vcl::TForm* form = MakeForm({460, 0, 680, 300});
        bars::TxbBarManager* manager = MakeManager(form);
        bars::TxbBar* top = AddBar(manager, "Top", bars::dsTop);
        bars::TxbBar* left = AddBar(manager, "Left", bars::dsLeft);
        for (bars::TxbBar* bar : {top, left})
            for (int i = 0; i < 14; ++i)
                SetPicture(AddItem(form, bar->GetItemLinks(), "B" + std::to_string(i)), 0x0000FF + 0x1100 * i);
        top->SetVisible(true);
        left->SetVisible(true);
        Activate(form);
        Drain();
        const std::pair<bars::TxbBar*, const char*> shots[] = {{top, "truncated-h.bmp"}, {left, "truncated-v.bmp"}};
        for (const auto& [bar, file] : shots) {
            bars::TxbBarControl* window = bar->GetControl();
            const TRect rect = WindowRect(window);
            Write(file, rect);
            Part(file, "client", rect, ClientToScreen(window, window->GetClientRect()));
            if (window->HasMark())
                Part(file, "mark", rect, ClientToScreen(window, window->GetMarkRect()));
            // Also prints whether the bar reports itself as truncated, as 1 or 0.
            Say(std::string("truncated ") + file + " " + (window->GetTruncated() ? "1" : "0"));
        }
    }

    // ---- A hint

    void Hint() {
        // The main form made by MainForm, whose manager shows the hint.
        vcl::TForm* form = Forms.front().get();
        auto* manager = bars::GetBarManagerByForm(form);
        // The pointer is placed at (700, 600) before the hint is asked for.
        win::SetCursorPos(700, 600);
        manager->UpdateHint(true, "Open a file");
        // The hint appears only after the show delay passes on the manual clock, so the clock is
        // moved by exactly that delay.
        Advance(bars::BarHintShowDelay);
        bars::TxbBarHintWindow* hint = bars::BarHintWindow();
        if (!hint || !hint->HandleAllocated())
            throw std::runtime_error("no hint window");
        win::UpdateWindow(hint->GetHandle());
        const TRect rect = WindowRect(hint);
        Write("hint.bmp", rect);
        // The text part is the window inset by 3 pixels on each side; for example, a 120 x 20 hint
        // gives text at 3,3 with size 114 x 14.
        Part("hint.bmp", "text", rect, {rect.Left + 3, rect.Top + 3, rect.Right - 3, rect.Bottom - 3});
        manager->UpdateHint(false);
    }
};

// On an unknown name it returns false and leaves *style unchanged.
bool ParseStyle(const std::string& name, bars::TxbBarManagerStyle* style) {
    if (name == "standard")
        *style = bars::bmsStandard;
    else if (name == "enhanced")
        *style = bars::bmsEnhanced;
    else if (name == "flat")
        *style = bars::bmsFlat;
    else if (name == "office11")
        *style = bars::bmsOffice11;
    else if (name == "xp")
        *style = bars::bmsXP;
    else
        return false;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    bars::TxbBarManagerStyle style = bars::bmsEnhanced;
    // Read only when there are at least three arguments, so argv[2] is never read past the end
    // before the count check.
    const std::string scheme = argc > 2 ? argv[2] : "";
    // Anything other than exactly a style, a scheme and a directory prints the usage and exits
    // with code 2.
    if (argc != 4 || !ParseStyle(argv[1], &style) ||
        (scheme != "classic" && scheme != "white" && scheme != "black" && scheme != "blue")) {
        std::fprintf(stderr, "usage: barsgallery standard|enhanced|flat|office11|xp classic|white|black|blue DIR\n");
        return 2;
    }
    try {
        const TRect whole{0, 0, 1024, 768};
        // A 1024 x 768 screen; all the forms, the floating bar and the hint position fit inside
        // it.
        headless::HeadlessScreen screen(whole, whole);
        screen.SetComposited(false);
        // The manual clock starts at 100000 and is the clock in use for this scope, so time moves
        // only when Advance is called.
        win::ManualClock clock(100000);
        win::ScopedClock clockScope(clock);
        // The theme scheme is set first; white and black then overwrite the system colours on top
        // of the classic one.
        win::SetThemeScheme(scheme == "blue" ? win::tsBlue : win::tsClassic);
        if (scheme == "white")
            ApplyScheme(WhiteFace);
        else if (scheme == "black")
            ApplyScheme(BlackFace);
        // The sys lines are printed before the resources, look-and-feel and bars are initialised,
        // and show the colours after the scheme has been applied.
        for (const SchemeColour& c : SchemeColours)
            Say(std::string("sys ") + c.Name + " " + Rgb(win::GetSysColor(c.Index)));
        resources::RegisterResources();
        lookandfeel::InitializeLookAndFeel();
        bars::InitBarCommonModule();
        vcl::Application->Initialize();
        // The hint colour is read after Application is initialised and converted to RGB before
        // printing.
        Say("sys HINT " + Rgb(win::COLORREF(vcl::ColorToRGB(vcl::Application->GetHintColor()))));
        {
            // The gallery is destroyed at the end of this block, freeing its forms before the hint
            // window and bar module are shut down.
            Gallery gallery;
            gallery.Screen = &screen;
            gallery.Clock = &clock;
            gallery.Dir = argv[3];
            gallery.Style = style;
            // The order matters: Hint uses the first form that MainForm made.
            gallery.MainForm();
            gallery.Truncated();
            gallery.Hint();
        }
        bars::FreeBarHintWindow();
        bars::DoneBarCommonModule();
        lookandfeel::FinalizeLookAndFeel();
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "barsgallery: %s\n", e.what());
        return 1;
    }
}
