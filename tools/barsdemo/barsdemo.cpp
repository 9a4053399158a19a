// The command bars' demonstration: a form read from its layout file (TBarsDemoForm.txt, embedded at build
// time) with a main menu bar ("&File": New Ctrl+N, Open... Ctrl+O, Save Ctrl+S, Save As...; "&Help": About), a
// toolbar docked below it (a plain button, a check button that is down, a drop-down button and a button showing
// its caption), a floating toolbar of two buttons, and a popup menu (Insert Frame, Remove Frame, Select All
// Ctrl+A) that a right click on the form opens at the pointer; a second docked toolbar holds an edit item
// (edName) and a combo of one, two and three (cbPick), and the File menu ends with a numbered list of two
// recent files (liRecent), whose entries are named liRecent.N after their index. The plain buttons carry 16 x 16 pictures of
// their own: a square of one colour (red, green, blue, orange, magenta) on olive, the colour that stands for
// transparent.
//
// Every command run prints its item's tag:
//   tag N
// and the edit, the combo and the list print what changed:
//   edit TEXT / combo INDEX / list INDEX
// With --bounds the program prints, once its windows show, where they are on the screen:
//   window form|menubar|docked|floating X,Y WxH   (the form and its three bars' windows)
//   button NAME X,Y WxH                            (each shown link of the docked toolbar, the floating one and
//                                                  the menu bar, in that order, by item name)
//   ready
// and afterwards, as menus open and close (a menu is named after its sub item or popup menu):
//   menu NAME X,Y WxH
//   entry NAME/ITEM X,Y WxH                        (each shown entry of that menu)
//   closed NAME
// (the toolbars popup of a right click on a dock or toolbar is named "toolbars", its entries by caption; the
// menu of a toolbar's end mark is named "quick", its sub-menu "&Add or Remove Buttons" "buttons", whose check
// entries are named after the commands they stand for)
// and, with --bounds, the end mark of each docked toolbar that has one:
//   mark NAME X,Y WxH                              (NAME as in the window lines)
// With --render FILE.bmp it shows the same form on the headless screen instead (the size of --screen, its
// work area the whole screen, the colour scheme LOOMWICK_THEME names, as on the desktop; with --menu NAME the
// menu bar's entry NAME opened by its Alt key, as a user would; with --drop COMBO that combo's list open below
// it, printed as "list COMBO X,Y WxH" and its entries as COMBO/N), prints the same lines, then the centre of each
// button and open menu entry with the colour the render has there:
//   point NAME X,Y R,G,B                           (NAME as in the button and entry lines)
// writes the whole screen as a 24-bit BMP file and ends.
// Options: --width N (the form's client width, so that a toolbar too long for it is cut off at its end mark),
// --screen WxH (default 1024x768), --style standard|enhanced|flat|xp|office11 (the manager's style,
// so the painter family the bars draw with), --seconds N (the desktop run ends after N seconds), --pointer X,Y
// (the render's pointer, where a desktop check parks its own; default the screen's bottom-right pixel),
// --store ini FILE or --store registry PATH (the bar layout is read from there when the form is made and
// written there before it goes).
// With --mdi (desktop runs) the form is an MDI frame holding two child forms, "Picture A" (ChildA, a red icon,
// its own main menu bar "&Image") and "Picture B" (ChildB, a blue icon, "&Frames"), B in front; with --bounds it
// prints where their captions are and, whenever the frame's main menu bar changes, its entries ("[icon]" for a
// maximized child's icon), the icon's rectangle and the caption buttons' at the bar's end:
//   caption NAME X,Y                               (the middle of the child's caption)
//   merged CAPTION...
//   icon NAME X,Y WxH                              (NAME: the maximized child)
//   mdibutton 0|1|2 X,Y WxH                        (minimize, restore, close)
// With --customize the customizing form opens once the form shows (the "Frames" category also offers an edit
// and a combo that no bar shows), and the program prints the form and its parts:
//   customize X,Y WxH client CWxCH                 (the form's window and its client size)
//   tab N X,Y WxH                                  (the page control's tabs, in order)
//   control NAME X,Y WxH                           (the toolbar buttons New, Rename, Delete, Reset and Close)
//   toolbar CAPTION X,Y WxH                        (each line of the toolbars list)
//   category NAME X,Y WxH                          (each line of the categories list)
//   command CAPTION X,Y WxH                        (each command line of the selected category)
// Closing the customizing form ends the program, which then prints each bar with its visibility and the items
// of its links, and the items of its hidden links; a desktop run with --bounds prints them too when it ends:
//   bar CAPTION visible|hidden ITEM ITEM ...
//   hiddenlinks CAPTION ITEM ...
// Used by tests/external/bars_toolbar.sh, tests/external/bars_menus.sh, tests/external/bars_mdi.sh,
// tests/external/bars_customize.sh and tests/external/bars_quickmenu.sh.
#include "bars/xbBar.h"
#include "bars/xbBarMdi.h"
#include "bars/xbBarPopupMenu.h"
#include "bars/xbBarSubMenu.h"
#include "customize/xbBarCustForm.h"
#include "customize/xbBarCustPopup.h"
#include "customize/xbBarCustStartup.h"
#include "customize/xbBarQuickControl.h"
#include "lookandfeel/lkStartup.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/user/controls/CommCtrl.h"
#include "platform/backend/headless/HeadlessScreen.h"
#include "platform/backend/qt/QtScreen.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Icon.h"
#include "platform/vcl/Scope.h"
#include "platform/vcl/TypInfo.h"
#include "platform/win/theme/ThemeEngine.h"
#include "platform/win/user/Keys.h"
#include "platform/win/user/Metrics.h"
#include "platform/win/user/Messages.h"
#include "platform/win/user/User.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cctype>
#include <exception>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace resources {
void RegisterResources();
}

namespace barsdemo {

void RegisterDemoForms();

using namespace vcl;

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

std::string RectText(const TRect& r) {
    return std::to_string(r.Left) + "," + std::to_string(r.Top) + " " + std::to_string(r.Width()) + "x" +
           std::to_string(r.Height());
}

class TBarsDemoForm : public TForm {
public:
    explicit TBarsDemoForm(TComponent* owner) : TForm(owner) {
        InitInheritedComponent(typeid(TBarsDemoForm));
        miSave->SetDropDownMenu(pumSave);
        // A right click anywhere on the form opens the frames' popup menu at the pointer.
        bars::TxbBarPopupMenuLink* link = xbBarManager1->GetPopupMenuLinks()->Add();
        link->SetControl(this);
        link->SetPopupMenu(pumFrames);
        const std::pair<bars::TxbBarButton*, TColor> pictures[] = {
            {miNew, TColor(0x0000FF)},         {miLoop, TColor(0x00C000)},        {miSave, TColor(0xFF0000)},
            {miFrameInsert, TColor(0x0080FF)}, {miFrameRemove, TColor(0xFF00FF)},
        };
        for (const auto& [item, colour] : pictures)
            SetPicture(item, colour);
        edName->OnChange = [this](TObject*) { Say("edit " + edName->GetText()); };
        cbPick->OnChange = [this](TObject*) { Say("combo " + std::to_string(cbPick->GetItemIndex())); };
        liRecent->OnClick = [this](TObject*) { Say("list " + std::to_string(liRecent->GetItemIndex())); };
    }

    bars::TxbBarManager* xbBarManager1 = nullptr;
    bars::TxbBarButton* miNew = nullptr;
    bars::TxbBarButton* miSave = nullptr;
    bars::TxbBarButton* miLoop = nullptr;
    bars::TxbBarButton* miFrameInsert = nullptr;
    bars::TxbBarButton* miFrameRemove = nullptr;
    bars::TxbBarPopupMenu* pumSave = nullptr;
    bars::TxbBarPopupMenu* pumFrames = nullptr;
    bars::TxbBarEdit* edName = nullptr;
    bars::TxbBarCombo* cbPick = nullptr;
    bars::TxbBarListItem* liRecent = nullptr;

    void MenuItemClick(TObject* sender) { Say("tag " + std::to_string(static_cast<TComponent*>(sender)->GetTag())); }

    bars::TxbBar* MenuBar() const { return xbBarManager1->FindBarByName("Main"); }
    bars::TxbBar* Docked() const { return xbBarManager1->FindBarByName("Tools"); }
    bars::TxbBar* Floating() const { return xbBarManager1->FindBarByName("Frames"); }
    bars::TxbBar* Edits() const { return xbBarManager1->FindBarByName("Edits"); }

    // The window of a bar on the screen (empty when it has none).
    static TRect BarWindowRect(bars::TxbBar* bar) {
        TRect r{0, 0, 0, 0};
        if (bars::TxbBarControl* control = bar ? bar->GetControl() : nullptr; control && control->HandleAllocated())
            win::GetWindowRect(control->GetHandle(), &r);
        return r;
    }

    struct Shown {
        std::string Name;
        TRect Screen;
    };
    // A link's item name; an entry a list item made is named after the list and its entry's index.
    static std::string ItemName(bars::TxbBarItemLink* link) {
        // A check entry of the end mark's sub-menu stands for a command of the toolbar.
        if (auto* check = dynamic_cast<customize::TxbBarQuickCustItem*>(link->GetItem())) {
            bars::TxbBarItemLink* represented = check->GetRepresented(link);
            return represented && represented->GetItem() ? represented->GetItem()->GetName() : "?";
        }
        bars::TxbBarItem* real = link->GetRealLink()->GetItem();
        if (link->GetItem()->GetName().empty() && real && real != link->GetItem())
            return real->GetName() + "." + std::to_string(link->GetItem()->GetTag());
        // The library's own entries (the toolbars popup's) have no name: their caption stands for them.
        if (link->GetItem()->GetName().empty())
            return link->GetItem()->GetCaption();
        return link->GetItem()->GetName();
    }
    // Each shown link of a bar's window: its item's name and its rectangle on the screen.
    static std::vector<Shown> Links(bars::TCustomxbBarControl* window, const std::string& prefix = "") {
        std::vector<Shown> shown;
        if (!window || !window->HandleAllocated() || !window->GetItemLinks())
            return shown;
        bars::TxbBarItemLinks* links = window->GetItemLinks();
        for (int32_t i = 0; i < links->GetCount(); ++i) {
            bars::TxbBarItemLink* link = links->GetItem(i);
            if (link->GetControl() && link->GetItem())
                shown.push_back({prefix + ItemName(link), window->GetItemScreenRect(link->GetControl())});
        }
        return shown;
    }

    std::vector<Shown> Buttons() const {
        std::vector<Shown> all;
        for (bars::TxbBar* bar : {Docked(), Floating(), MenuBar(), Edits()})
            for (Shown& s : Links(bar ? bar->GetControl() : nullptr))
                all.push_back(std::move(s));
        return all;
    }

    void ReportBounds() {
        Say("window form " + RectText(GetBoundsRect()));
        Say("window menubar " + RectText(BarWindowRect(MenuBar())));
        Say("window docked " + RectText(BarWindowRect(Docked())));
        Say("window floating " + RectText(BarWindowRect(Floating())));
        Say("window edits " + RectText(BarWindowRect(Edits())));
        for (const Shown& s : Buttons())
            Say("button " + s.Name + " " + RectText(s.Screen));
        const std::pair<const char*, bars::TxbBar*> docked[] = {{"docked", Docked()}, {"edits", Edits()}};
        for (const auto& [name, bar] : docked) {
            bars::TxbBarControl* control = bar ? bar->GetControl() : nullptr;
            if (!control || !control->HandleAllocated())
                continue;
            if (const TRect mark = control->GetMarkScreenRect(); !mark.IsEmpty())
                Say(std::string("mark ") + name + " " + RectText(mark));
        }
    }

    // The open menus of the active chain, outermost first.
    static std::vector<bars::TCustomxbBarControl*> OpenMenus() {
        std::vector<bars::TCustomxbBarControl*> menus;
        for (bars::TCustomxbBarControl* w = bars::GetActiveBarControl(); w; w = w->GetParentBarControl())
            if (w->IsMenu() && w->HandleAllocated() && win::IsWindowVisible(w->GetHandle()))
                menus.insert(menus.begin(), w);
        // The end mark's menu opens without becoming active: it heads the chain of its sub-menu, if any.
        if (bars::TCustomxbBarControl* quick = customize::GetQuickControl();
            quick && quick->HandleAllocated() && win::IsWindowVisible(quick->GetHandle()) &&
            (menus.empty() || menus.front() != quick))
            menus.insert(menus.begin(), quick);
        return menus;
    }
    // A menu's name: its sub item's, or its popup menu's.
    std::string MenuName(bars::TCustomxbBarControl* menu) const {
        if (dynamic_cast<customize::TxbBarQuickControl*>(menu))
            return "quick";
        if (auto* sub = dynamic_cast<bars::TxbBarSubMenuControl*>(menu)) {
            if (bars::TxbBarSubItemControl* opener = sub->GetSubItemControl(); opener && opener->GetItem()) {
                if (dynamic_cast<customize::TxbBarQuickSubItem*>(opener->GetItem()))
                    return "buttons";
                return opener->GetItem()->GetName();
            }
        }
        if (dynamic_cast<customize::TxbBarToolbarsPopup*>(menu))
            return "toolbars";
        for (bars::TxbBarPopupMenu* popup : {pumFrames, pumSave})
            if (popup->GetControl() == menu)
                return popup->GetName();
        return "menu";
    }
    std::vector<Shown> Entries(bars::TCustomxbBarControl* menu) const { return Links(menu, MenuName(menu) + "/"); }
    void ReportMenu(bars::TCustomxbBarControl* menu) {
        TRect r{0, 0, 0, 0};
        win::GetWindowRect(menu->GetHandle(), &r);
        Say("menu " + MenuName(menu) + " " + RectText(r));
        for (const Shown& s : Entries(menu))
            Say("entry " + s.Name + " " + RectText(s.Screen));
    }
    // Reports menus that opened or closed since the last look (polled: a menu's events name no window).
    void WatchMenus() {
        std::map<win::HWND, std::string> now;
        for (bars::TCustomxbBarControl* menu : OpenMenus()) {
            now[menu->GetHandle()] = MenuName(menu);
            if (!FReported.count(menu->GetHandle()))
                ReportMenu(menu);
        }
        for (const auto& [handle, name] : FReported)
            if (!now.count(handle))
                Say("closed " + name);
        FReported = std::move(now);
    }

private:
    std::map<win::HWND, std::string> FReported;
    static void SetPicture(bars::TxbBarButton* item, TColor colour) {
        TBitmap glyph;
        glyph.SetSize(16, 16);
        TCanvas* c = glyph.GetCanvas();
        c->GetBrush()->SetColor(TColor(0x008080));
        c->FillRect({0, 0, 16, 16});
        c->GetBrush()->SetColor(colour);
        c->FillRect({2, 2, 14, 14});
        item->SetGlyph(&glyph);
    }
};

void RegisterDemoClasses() {
    DefineFormClass<TBarsDemoForm, TForm>()
        .Field("xbBarManager1", &TBarsDemoForm::xbBarManager1)
        .Field("miNew", &TBarsDemoForm::miNew)
        .Field("miSave", &TBarsDemoForm::miSave)
        .Field("miLoop", &TBarsDemoForm::miLoop)
        .Field("miFrameInsert", &TBarsDemoForm::miFrameInsert)
        .Field("miFrameRemove", &TBarsDemoForm::miFrameRemove)
        .Field("pumSave", &TBarsDemoForm::pumSave)
        .Field("pumFrames", &TBarsDemoForm::pumFrames)
        .Field("edName", &TBarsDemoForm::edName)
        .Field("cbPick", &TBarsDemoForm::cbPick)
        .Field("liRecent", &TBarsDemoForm::liRecent)
        .Method("MenuItemClick", &TBarsDemoForm::MenuItemClick);
    RegisterClass<TBarsDemoForm>("TBarsDemoForm");
    RegisterDemoForms();
}

struct Options {
    bool Mdi = false;
    int Seconds = 0;
    bool Bounds = false;
    const char* Render = nullptr;
    int ScreenWidth = 1024, ScreenHeight = 768;
    int PointerX = -1, PointerY = -1;
    const char* Style = nullptr;
    const char* Menu = nullptr;
    // The combo whose list the render shows open.
    const char* Drop = nullptr;
    bool Customize = false;
    // The form's client width (0: the layout file's).
    int Width = 0;
    // The layout store: "ini" with a file name or "registry" with a path below the current user's root.
    const char* Store = nullptr;
    const char* StoreWhere = nullptr;
};

// The layout store the options name: read when the form is made, written before it goes.
void LoadLayout(bars::TxbBarManager* manager, const Options& options) {
    if (!options.Store)
        return;
    if (std::strcmp(options.Store, "ini") == 0)
        manager->LoadFromIniFile(options.StoreWhere);
    else
        manager->LoadFromRegistry(options.StoreWhere);
}

void SaveLayout(bars::TxbBarManager* manager, const Options& options) {
    if (!options.Store)
        return;
    if (std::strcmp(options.Store, "ini") == 0)
        manager->SaveToIniFile(options.StoreWhere);
    else
        manager->SaveToRegistry(options.StoreWhere);
}

bool ParseStyle(const std::string& name, bars::TxbBarManagerStyle* style) {
    const std::pair<const char*, bars::TxbBarManagerStyle> styles[] = {
        {"standard", bars::bmsStandard}, {"enhanced", bars::bmsEnhanced}, {"flat", bars::bmsFlat},
        {"xp", bars::bmsXP},             {"office11", bars::bmsOffice11},
    };
    for (const auto& [text, value] : styles)
        if (name == text) {
            *style = value;
            return true;
        }
    return false;
}

// The libraries the form is built from, started on whichever screen is installed.
class Libraries {
public:
    Libraries() {
        resources::RegisterResources();
        lookandfeel::InitializeLookAndFeel();
        customize::InitializeCustomizing();
        Application->Initialize();
        Application->SetTitle("Loomwick command bars");
        RegisterDemoClasses();
    }
    ~Libraries() {
        customize::FinalizeCustomizing();
        lookandfeel::FinalizeLookAndFeel();
    }
    Libraries(const Libraries&) = delete;
    Libraries& operator=(const Libraries&) = delete;
};

TBarsDemoForm* MakeForm(const Options& options) {
    TBarsDemoForm* form = nullptr;
    Application->CreateForm(form);
    bars::TxbBarManagerStyle style;
    if (options.Style && ParseStyle(options.Style, &style))
        form->xbBarManager1->SetStyle(style);
    LoadLayout(form->xbBarManager1, options);
    if (options.Mdi)
        form->SetFormStyle(fsMDIForm);
    if (options.Width > 0)
        form->SetClientWidth(options.Width);
    return form;
}

// The MDI children of --mdi and what the frame's main menu bar shows of them.
class MdiDemo {
public:
    explicit MdiDemo(TBarsDemoForm* frame) : FFrame(frame) {
        MakeChild("ChildA", "Picture A", "&Image", 0x0000FF, 20);
        MakeChild("ChildB", "Picture B", "&Frames", 0xFF0000, 80);
    }
    ~MdiDemo() {
        for (win::HICON icon : FIcons)
            win::DestroyIcon(icon);
    }
    MdiDemo(const MdiDemo&) = delete;
    MdiDemo& operator=(const MdiDemo&) = delete;

    void ReportCaptions() {
        for (int32_t i = 0; i < FFrame->GetMDIChildCount(); ++i) {
            TCustomForm* child = FFrame->GetMDIChildren(i);
            TRect r{0, 0, 0, 0};
            win::GetWindowRect(child->GetHandle(), &r);
            const int32_t y = r.Top + win::GetSystemMetrics(win::SM_CYFRAME) + win::GetSystemMetrics(win::SM_CYCAPTION) / 2;
            Say("caption " + child->GetName() + " " + std::to_string((r.Left + r.Right) / 2) + "," + std::to_string(y));
        }
    }
    // Prints the frame's main menu bar when its entries changed.
    void Watch() {
        bars::TxbBar* bar = FFrame->MenuBar();
        bars::TxbBarControl* window = bar ? bar->GetControl() : nullptr;
        if (!window || !window->HandleAllocated())
            return;
        std::string merged;
        bars::TxbBarItemLinks* links = bar->GetItemLinks();
        for (int32_t i = 0; i < links->GetCount(); ++i) {
            bars::TxbBarItem* item = links->GetItem(i)->GetItem();
            merged += std::string(merged.empty() ? "" : " ") +
                      (dynamic_cast<bars::TSystemMenuSubItem*>(item) ? "[icon]" : item->GetCaption());
        }
        if (!vcl::SetIfChanged(FMerged, merged))
            return;
        Say("merged " + merged);
        if (auto* icon = links->GetCount() > 0 ? dynamic_cast<bars::TSystemMenuSubItem*>(links->GetItem(0)->GetItem())
                                               : nullptr;
            icon && links->GetItem(0)->GetControl())
            if (TWinControl* child = TWinControl::FindControl(icon->GetChild()))
                Say("icon " + child->GetName() + " " + RectText(window->GetItemScreenRect(links->GetItem(0)->GetControl())));
        for (int32_t i = 0; i < 3; ++i) {
            TRect r = window->GetMDIButtonRect(i);
            if (r.IsEmpty())
                continue;
            win::MapWindowPoints(window->GetHandle(), nullptr, reinterpret_cast<win::TPoint*>(&r), 2);
            Say("mdibutton " + std::to_string(i) + " " + RectText(r));
        }
    }

private:
    void MakeChild(const char* name, const char* caption, const char* menu, TColor colour, int32_t at) {
        auto* child = new TForm(Application);
        child->SetName(name);
        child->SetCaption(caption);
        child->SetFormStyle(fsMDIChild);
        child->SetBounds(at, at, 260, 170);
        child->GetIcon()->SetHandle(MakeIcon(colour));
        auto* manager = new bars::TxbBarManager(child);
        manager->SetStyle(FFrame->xbBarManager1->GetStyle());
        bars::TxbBar* bar = manager->GetBars()->Add();
        bar->SetIsMainMenu(true);
        manager->SetMainMenuBar(bar);
        bar->SetDockingStyle(bars::dsTop);
        auto* sub = new bars::TxbBarSubItem(child);
        sub->SetCaption(menu);
        auto* entry = new bars::TxbBarButton(child);
        entry->SetCaption(std::string("Show ") + caption);
        sub->GetItemLinks()->Add()->SetItem(entry);
        bar->GetItemLinks()->Add()->SetItem(sub);
        bar->SetVisible(true);
        child->Show();
    }
    // A 16 x 16 icon of one colour.
    win::HICON MakeIcon(TColor colour) {
        TBitmap picture, mask;
        picture.SetSize(16, 16);
        picture.GetCanvas()->GetBrush()->SetColor(colour);
        picture.GetCanvas()->FillRect(TRect{0, 0, 16, 16});
        mask.SetMonochrome(true);
        mask.SetSize(16, 16);
        mask.GetCanvas()->GetBrush()->SetColor(clBlack);
        mask.GetCanvas()->FillRect(TRect{0, 0, 16, 16});
        win::ICONINFO info{};
        info.fIcon = win::TRUE;
        info.hbmColor = picture.GetHandle();
        info.hbmMask = mask.GetHandle();
        win::HICON icon = win::CreateIconIndirect(&info);
        FIcons.push_back(icon);
        return icon;
    }

    TBarsDemoForm* FFrame;
    std::string FMerged;
    std::vector<win::HICON> FIcons;
};

// The headless screen's picture as a bottom-up 24-bit BMP file.
void WriteScreen(headless::HeadlessScreen& screen, int width, int height, const std::string& file) {
    TBitmap picture;
    picture.SetPixelFormat(pf24bit);
    picture.SetSize(width, height);
    std::vector<win::COLORREF> pixels;
    screen.ComposeScreen(win::TRect{0, 0, width, height}, &pixels);
    for (int y = 0; y < height; ++y) {
        auto* row = static_cast<uint8_t*>(picture.ScanLine(y));
        for (int x = 0; x < width; ++x) {
            const win::COLORREF c = pixels[size_t(y) * width + x];
            row[3 * x] = uint8_t((c >> 16) & 0xFF);
            row[3 * x + 1] = uint8_t((c >> 8) & 0xFF);
            row[3 * x + 2] = uint8_t(c & 0xFF);
        }
    }
    picture.SaveToFile(file);
}

// Opens the menu bar's entry of that item name by its Alt key, as a user would.
bool OpenMenuByKey(headless::HeadlessScreen& screen, TBarsDemoForm* form, const std::string& name) {
    bars::TxbBar* bar = form->MenuBar();
    bars::TxbBarItem* item = form->xbBarManager1->FindItemByName(name);
    bool onBar = false;
    for (int32_t i = 0; bar && item && i < bar->GetItemLinks()->GetCount(); ++i)
        onBar = onBar || bar->GetItemLinks()->GetItem(i)->GetItem() == item;
    if (!onBar)
        return false;
    const std::string caption = item->GetCaption();
    const size_t amp = caption.find('&');
    if (amp == std::string::npos || amp + 1 >= caption.size() || !std::isalnum(uint8_t(caption[amp + 1])))
        return false;
    screen.InjectKey(win::VK_MENU, true);
    screen.InjectKeyPress(std::toupper(uint8_t(caption[amp + 1])));
    screen.InjectKey(win::VK_MENU, false);
    return true;
}

int Render(const Options& options) {
    const win::TRect whole{0, 0, options.ScreenWidth, options.ScreenHeight};
    headless::HeadlessScreen screen(whole, whole);
    // As on a desktop without a compositing manager, with the scheme a desktop would install.
    screen.SetComposited(false);
    win::ThemeScheme scheme = win::tsBlue;
    if (const char* name = std::getenv("LOOMWICK_THEME"); name && *name && !win::ParseThemeScheme(name, &scheme))
        scheme = win::tsBlue;
    win::SetThemeScheme(scheme);
    Libraries libraries;
    TBarsDemoForm* form = MakeForm(options);
    const int px = options.PointerX >= 0 ? options.PointerX : options.ScreenWidth - 1;
    const int py = options.PointerY >= 0 ? options.PointerY : options.ScreenHeight - 1;
    screen.InjectMouse(win::MouseAction::Move, {px, py});
    form->Show();
    const auto settle = [] {
        for (int i = 0; i < 5; ++i)
            Application->ProcessMessages();
    };
    settle();
    form->ReportBounds();
    std::vector<TBarsDemoForm::Shown> points = form->Buttons();
    if (options.Menu) {
        if (!OpenMenuByKey(screen, form, options.Menu))
            throw std::runtime_error(std::string("the menu bar has no entry ") + options.Menu + " with an Alt key");
        settle();
        for (bars::TCustomxbBarControl* menu : TBarsDemoForm::OpenMenus()) {
            form->ReportMenu(menu);
            for (TBarsDemoForm::Shown& s : form->Entries(menu))
                points.push_back(std::move(s));
        }
    }
    if (options.Drop) {
        auto* combo = dynamic_cast<bars::TxbBarCombo*>(form->xbBarManager1->FindItemByName(options.Drop));
        if (!combo)
            throw std::runtime_error(std::string("no combo ") + options.Drop);
        // As a click on its button opens it: the editor open, the list below.
        combo->FocusEditor(false);
        settle();
        if (bars::TxbBarComboControl* control = combo->GetActiveComboControl())
            control->SetDroppedDown(true);
        settle();
        vcl::TCustomListBox* list = combo->GetListBox();
        if (!list->HandleAllocated() || !win::IsWindowVisible(list->GetHandle()))
            throw std::runtime_error(std::string("the list of ") + options.Drop + " did not open");
        TRect r{0, 0, 0, 0};
        win::GetWindowRect(list->GetHandle(), &r);
        Say("list " + std::string(options.Drop) + " " + RectText(r));
        for (int32_t i = 0; i < list->GetCount(); ++i) {
            TRect entry = list->ItemRect(i);
            win::MapWindowPoints(list->GetHandle(), nullptr, reinterpret_cast<win::TPoint*>(&entry), 2);
            points.push_back({std::string(options.Drop) + "/" + std::to_string(i), entry});
        }
    }
    for (const TBarsDemoForm::Shown& s : points) {
        const int x = (s.Screen.Left + s.Screen.Right) / 2, y = (s.Screen.Top + s.Screen.Bottom) / 2;
        const win::COLORREF c = screen.ScreenPixel(x, y);
        Say("point " + s.Name + " " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(c & 0xFF) +
            "," + std::to_string((c >> 8) & 0xFF) + "," + std::to_string((c >> 16) & 0xFF));
    }
    WriteScreen(screen, options.ScreenWidth, options.ScreenHeight, options.Render);
    Say("ready");
    SaveLayout(form->xbBarManager1, options);
    form->Free();
    return 0;
}

// The screen rectangle of a control's client area.
TRect ScreenRectOf(TWinControl* control) {
    TRect r{0, 0, 0, 0};
    win::GetWindowRect(control->GetHandle(), &r);
    return r;
}

// The lines of a list box on the screen, each under its text.
void ReportLines(const char* kind, TCustomListBox* list) {
    for (int32_t i = 0; i < list->GetCount(); ++i) {
        TRect r = list->ItemRect(i);
        win::MapWindowPoints(list->GetHandle(), nullptr, reinterpret_cast<win::TPoint*>(&r), 2);
        Say(std::string(kind) + " " + vcl::RemoveAccelChars(list->GetItems()->Get(i)) + " " + RectText(r));
    }
}

void ReportCustomizingForm() {
    customize::TxbBarCustomizingForm* form = customize::GetCustomizingForm();
    if (!form)
        throw std::runtime_error("the customizing form did not open");
    const TRect client = form->GetClientRect();
    Say("customize " + RectText(ScreenRectOf(form)) + " client " + std::to_string(client.Width()) + "x" +
        std::to_string(client.Height()));
    TPageControl* pages = form->PageControl;
    const int32_t tabs = int32_t(win::SendMessage(pages->GetHandle(), win::TCM_GETITEMCOUNT, 0, 0));
    for (int32_t i = 0; i < tabs; ++i) {
        TRect r{0, 0, 0, 0};
        win::SendMessage(pages->GetHandle(), win::TCM_GETITEMRECT, win::WPARAM(i), reinterpret_cast<win::LPARAM>(&r));
        win::MapWindowPoints(pages->GetHandle(), nullptr, reinterpret_cast<win::TPoint*>(&r), 2);
        Say("tab " + std::to_string(i) + " " + RectText(r));
    }
    const std::pair<const char*, TWinControl*> controls[] = {
        {"New", form->BBarNew}, {"Rename", form->BBarRename}, {"Delete", form->BBarDelete},
        {"Reset", form->BBarReset}, {"Close", form->BClose}};
    for (const auto& [name, control] : controls)
        Say(std::string("control ") + name + " " + RectText(ScreenRectOf(control)));
    form->LCategories->HandleNeeded();
    form->GetCommandsListBox()->HandleNeeded();
    ReportLines("toolbar", form->GetBarsListBox());
    ReportLines("category", form->LCategories);
    ReportLines("command", form->GetCommandsListBox());
}

// Each bar with its visibility and the names of its links' items.
void ReportBars(bars::TxbBarManager* manager) {
    for (int32_t i = 0; i < manager->GetBars()->GetCount(); ++i) {
        bars::TxbBar* bar = manager->GetBars()->GetItem(i);
        std::string line = "bar " + bar->GetCaption() + (bar->GetVisible() ? " visible" : " hidden");
        for (int32_t k = 0; k < bar->GetItemLinks()->GetCount(); ++k)
            if (bars::TxbBarItem* item = bar->GetItemLinks()->GetItem(k)->GetItem())
                line += " " + item->GetName();
        Say(line);
        std::string hidden = "hiddenlinks " + bar->GetCaption();
        for (int32_t k = 0; k < bar->GetItemLinks()->GetCount(); ++k)
            if (bars::TxbBarItemLink* link = bar->GetItemLinks()->GetItem(k); !link->GetVisible() && link->GetItem())
                hidden += " " + link->GetItem()->GetName();
        Say(hidden);
    }
}

int Desktop(int argc, char** argv, const Options& options) {
    qtbackend::QtScreen screen(argc, argv);
    Libraries libraries;
    TBarsDemoForm* form = MakeForm(options);
    form->Show();
    std::unique_ptr<MdiDemo> mdi = options.Mdi ? std::make_unique<MdiDemo>(form) : nullptr;
    Application->ProcessMessages();
    if (options.Bounds) {
        form->ReportBounds();
        if (mdi) {
            mdi->ReportCaptions();
            mdi->Watch();
        }
    }
    if (options.Customize) {
        // Closing the customizing form ends the program.
        form->xbBarManager1->OnHideCustomizingForm = [form](TObject*) {
            win::PostMessage(form->GetHandle(), win::WM_CLOSE, 0, 0);
        };
        customize::ShowCustomizingForm(form->xbBarManager1, true);
        Application->ProcessMessages();
        ReportCustomizingForm();
    }
    if (options.Bounds || options.Customize)
        Say("ready");
    TTimer watch(nullptr);
    watch.SetInterval(50);
    watch.SetOnTimer([form, &mdi](TObject*) {
        form->WatchMenus();
        if (mdi)
            mdi->Watch();
    });
    watch.SetEnabled(options.Bounds);
    TTimer limit(nullptr);
    limit.SetEnabled(options.Seconds > 0);
    limit.SetInterval(uint32_t(options.Seconds > 0 ? options.Seconds : 1) * 1000u);
    limit.SetOnTimer([form](TObject*) { form->Close(); });
    Application->Run();
    SaveLayout(form->xbBarManager1, options);
    if (options.Customize) {
        form->xbBarManager1->OnHideCustomizingForm = nullptr;
        customize::ShowCustomizingForm(form->xbBarManager1, false);
    }
    if (options.Customize || options.Bounds)
        ReportBars(form->xbBarManager1);
    form->Free();
    return 0;
}

} // namespace barsdemo

int main(int argc, char** argv) {
    barsdemo::Options options;
    for (int i = 1; i < argc; ++i) {
        const bool more = i + 1 < argc;
        if (std::strcmp(argv[i], "--mdi") == 0) {
            options.Mdi = true;
        } else if (std::strcmp(argv[i], "--seconds") == 0 && more) {
            options.Seconds = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--bounds") == 0) {
            options.Bounds = true;
        } else if (std::strcmp(argv[i], "--customize") == 0) {
            options.Customize = true;
        } else if (std::strcmp(argv[i], "--width") == 0 && more && std::atoi(argv[i + 1]) > 0 &&
                   std::atoi(argv[i + 1]) <= 8192) {
            options.Width = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--render") == 0 && more) {
            options.Render = argv[++i];
        } else if (std::strcmp(argv[i], "--screen") == 0 && more &&
                   std::sscanf(argv[i + 1], "%dx%d", &options.ScreenWidth, &options.ScreenHeight) == 2 &&
                   options.ScreenWidth > 0 && options.ScreenHeight > 0 && options.ScreenWidth <= 8192 &&
                   options.ScreenHeight <= 8192) {
            ++i;
        } else if (std::strcmp(argv[i], "--pointer") == 0 && more &&
                   std::sscanf(argv[i + 1], "%d,%d", &options.PointerX, &options.PointerY) == 2) {
            ++i;
        } else if (std::strcmp(argv[i], "--menu") == 0 && more) {
            options.Menu = argv[++i];
        } else if (std::strcmp(argv[i], "--drop") == 0 && more) {
            options.Drop = argv[++i];
        } else if (bars::TxbBarManagerStyle s; std::strcmp(argv[i], "--style") == 0 && more &&
                                                barsdemo::ParseStyle(argv[i + 1], &s)) {
            options.Style = argv[++i];
        } else if (std::strcmp(argv[i], "--store") == 0 && i + 2 < argc &&
                   (std::strcmp(argv[i + 1], "ini") == 0 || std::strcmp(argv[i + 1], "registry") == 0)) {
            options.Store = argv[++i];
            options.StoreWhere = argv[++i];
        } else {
            std::fprintf(stderr, "usage: barsdemo [--mdi] [--bounds] [--customize] [--seconds N] [--width N] [--render FILE.bmp] [--screen WxH] "
                                 "[--pointer X,Y] [--menu NAME] [--drop COMBO] [--style standard|enhanced|flat|xp|office11] "
                                 "[--store ini FILE|--store registry PATH]\n");
            return 2;
        }
    }
    try {
        return options.Render ? barsdemo::Render(options) : barsdemo::Desktop(argc, argv, options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "barsdemo: %s\n", e.what());
        return 1;
    }
}
