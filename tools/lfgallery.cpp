// Draws every drawing operation of the five look-and-feel painters in every button state into one picture
// (the WinXP painter through the built-in blue visual style) and writes it as a BMP file:
//   lfgallery OUT.bmp [--cells FILE] [--window]
// Columns: per painter (Flat, Standard, UltraFlat, Office11, WinXP) the states default, normal, hot, pressed
// and disabled; rows: the operations. Printed, and written to FILE with --cells, one a line:
//   grid X Y CELLW CELLH COLUMNS ROWS
//   cell PAINTER OPERATION STATE X Y W H     the rect the operation drew into
// --window then shows the picture at the screen's top-left corner through the Qt screen until the window is
// closed (printing "shown WxH" once it is up).
#include "lookandfeel/lkLookAndFeels.h"
#include "platform/backend/headless/HeadlessScreen.h"
#include "platform/backend/qt/QtScreen.h"
#include "platform/vcl/Bitmap.h"
#include "platform/win/gdi/DrawText.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/theme/ThemeEngine.h"
#include "platform/win/user/User.h"
#include "tools/ToolOutput.h"

#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace resources {
// Declared here and called in main after the blue theme scheme is set and before
// InitializeLookAndFeel, so the painters can use the registered resources from their first drawing
// on.
void RegisterResources();
}

using namespace lookandfeel;

namespace {

// Layout in pixels: a 150-wide label column, the grid 20 below the top, 40x30 cells and five
// states per painter, so the picture is 150 + 25*40 + 4 = 1154 wide and, with the 55 operations
// listed below, 20 + 55*30 + 4 = 1674 high.
constexpr int LabelWidth = 150, Top = 20, CellWidth = 40, CellHeight = 30, States = 5;

using P = TlkCustomLookAndFeelPainter;
using Paint = std::function<void(const P*, TlkCanvas*, const win::TRect&, TlkButtonState)>;

// One row of the gallery: Name labels the row and its cell lines, and Draw paints that operation
// with the given painter into one cell's rect for one state.
struct Operation {
    std::string Name;
    Paint Draw;
};

// Centred caption used by every text-drawing operation; the other TlkPaintText fields keep their
// defaults.
TlkPaintText Caption(const char* text) {
    TlkPaintText t;
    t.Text = text;
    t.HorzAlign = lhaCenter;
    return t;
}

// A scroll-bar part: vertical parts are 17 pixels wide, horizontal ones 17 high, at the cell's top-left.
Operation ScrollBarPart(const char* name, bool horizontal, TlkScrollBarPart part) {
    // horizontal and part are captured by value, so the returned Operation stays valid after this
    // call returns.
    return {name, [horizontal, part](const P* p, TlkCanvas* c, const win::TRect& r, TlkButtonState s) {
                // For a cell {152, 22, 188, 48} the vertical bar is {152, 22, 169, 48} and the
                // horizontal one {152, 22, 188, 39}; both fit the 36x26 cell.
                const win::TRect bar = horizontal ? win::TRect{r.Left, r.Top, r.Right, r.Top + 17}
                                                  : win::TRect{r.Left, r.Top, r.Left + 17, r.Bottom};
                p->PaintScrollBarPart(c, horizontal, s, part, bar);
            }};
}

// The order of this list is the row order both in the picture and in the printed cell lines.
std::vector<Operation> Operations() {
    // Each lambda that draws text captures its own copy of this caption.
    const TlkPaintText text = Caption("Ab");
    return {
        {"PaintDropDownArrow", [](const P* p, TlkCanvas* c, const win::TRect& r, TlkButtonState) {
             p->PaintDropDownArrow(c, r, vcl::clBtnText);
         }},
        {"PaintContent", [text](const P* p, TlkCanvas* c, const win::TRect& r, TlkButtonState) {
             p->PaintContent(c, r, text, r);
         }},
        {"PaintArrowGlyph", [](const P* p, TlkCanvas* c, const win::TRect& r, TlkButtonState s) {
             // The direction is the state modulo 4, so it changes from column to column; the
             // default (0) and disabled (4) columns get the same direction.
             p->PaintArrowGlyph(c, r, vcl::clBtnText, TlkArrowDirection(s % 4));
         }},
        {"PaintArrowButton", [](const P* p, TlkCanvas* c, const win::TRect& r, TlkButtonState s) {
             p->PaintArrowButton(c, r, true, adDown, s);
         }},
        {"PaintButtonFace", [](const P* p, TlkCanvas* c, const win::TRect& r, TlkButtonState s) { p->PaintButtonFace(c, r, s); }},
        {"PaintArrowForState", [](const P* p, TlkCanvas* c, const win::TRect& r, TlkButtonState s) {
             p->PaintArrowForState(c, r, adRight, s);
         }},
        {"PaintContainerBorder", [](const P* p, TlkCanvas* c, const win::TRect& r, TlkButtonState) { p->PaintContainerBorder(c, r); }},
        {"PaintButton", [](const P* p, TlkCanvas* c, const win::TRect& r, TlkButtonState s) {
             p->PaintButton(c, r, vcl::clDefault, vcl::clDefault, true, s, "&Ok");
         }},
        {"PaintGroupedButton", [](const P* p, TlkCanvas* c, const win::TRect& r, TlkButtonState s) {
             p->PaintGroupedButton(c, r, vcl::clBtnShadow, 1, 3, s);
         }},
        {"PaintButtonFrame", [](const P* p, TlkCanvas* c, const win::TRect& r, TlkButtonState s) { p->PaintButtonFrame(c, r, s); }},
        {"PaintHotFrame", [](const P* p, TlkCanvas* c, const win::TRect& r, TlkButtonState s) {
             // The hot flag is set only in the hot column and the default flag only in the default
             // column.
             p->PaintHotFrame(c, r, s == cxbsHot, s == cxbsDefault);
         }},
        {"PaintExpandBox", [](const P* p, TlkCanvas* c, const win::TRect& r, TlkButtonState s) {
             // The painter's own expand-box size is used when it is positive; otherwise the box is
             // an 11-pixel square at the cell's top-left.
             const int n = p->ExpandBoxSize() > 0 ? p->ExpandBoxSize() : 11;
             // s % 2 == 0 makes the flag true for the default, hot and disabled columns (0, 2, 4)
             // and false for normal and pressed.
             p->PaintExpandBox(c, {r.Left, r.Top, r.Left + n, r.Top + n}, vcl::clDefault, s % 2 == 0);
         }},
        {"PaintGroupExpandButton", [](const P* p, TlkCanvas* c, const win::TRect& r, TlkButtonState s) {
             p->PaintGroupExpandButton(c, r, s, s % 2 == 0);
         }},
        {"PaintPlusMinusBox", [](const P* p, TlkCanvas* c, const win::TRect& r, TlkButtonState s) {
             // A fixed 11x11 box at the cell's top-left, with the flag alternating by column as
             // for the expand box.
             p->PaintPlusMinusBox(c, {r.Left, r.Top, r.Left + 11, r.Top + 11}, vcl::clWindow, vcl::clBtnShadow, s % 2 == 0);
         }},
        {"PaintCheckMark", [](const P* p, TlkCanvas* c, const win::TRect& r, TlkButtonState s) {
             // The check-box family below draws into a 13x13 square anchored at the cell's
             // top-left.
             p->PaintCheckMark(c, {r.Left, r.Top, r.Left + 13, r.Top + 13}, vcl::clBtnText, true, s);
         }},
        {"PaintCheckFrame", [](const P* p, TlkCanvas* c, const win::TRect& r, TlkButtonState s) {
             p->PaintCheckFrame(c, {r.Left, r.Top, r.Left + 13, r.Top + 13}, s);
         }},
        {"PaintCheckBox", [](const P* p, TlkCanvas* c, const win::TRect& r, TlkButtonState s) {
             p->PaintCheckBox(c, {r.Left, r.Top, r.Left + 13, r.Top + 13}, true, s);
         }},
        {"PaintRadioButton", [](const P* p, TlkCanvas* c, const win::TRect& r, TlkButtonState s) {
             // Two radio buttons per cell: one at the cell's corner, the second 16 right and 10
             // down with the other flag values and a face colour.
             p->PaintRadioButton(c, r.Left, r.Top, true, s, false, false, vcl::clDefault);
             p->PaintRadioButton(c, r.Left + 16, r.Top + 10, false, s, true, false, vcl::clBtnFace);
         }},
        {"PaintHeader", [text](const P* p, TlkCanvas* c, const win::TRect& r, TlkButtonState s) {
             p->PaintHeader(c, r, r, nLeft, lkbAll, s, text, true);
         }},
        {"PaintHeaderCell", [text](const P* p, TlkCanvas* c, const win::TRect& r, TlkButtonState s) {
             p->PaintHeaderCell(c, r, r, lkbAll, s, text);
         }},
        {"PaintHeaderFrame", [](const P* p, TlkCanvas* c, const win::TRect& r, TlkButtonState s) {
             // The neighbours value cycles with the state modulo 4, so the default and disabled
             // columns show the same neighbours.
             p->PaintHeaderFrame(c, r, TlkHeaderNeighbours(s % 4), lkbAll);
         }},
        {"PaintHeaderPressed", [text](const P* p, TlkCanvas* c, const win::TRect& r, TlkButtonState s) {
             // The pressed mark is drawn over a header cell painted first into the same rect, so
             // it is seen on a real header.
             p->PaintHeaderCell(c, r, r, lkbAll, s, text);
             p->PaintHeaderPressed(c, r);
         }},
        {"PaintHeaderSection", [text](const P* p, TlkCanvas* c, const win::TRect& r, TlkButtonState s) {
             p->PaintHeaderSection(c, r, r, s, lkbAll, text);
         }},
        {"PaintHeaderSectionFrame", [](const P* p, TlkCanvas* c, const win::TRect& r, TlkButtonState s) {
             p->PaintHeaderSectionFrame(c, r, s, lkbAll);
         }},
        {"PaintHeaderSectionContent", [text](const P* p, TlkCanvas* c, const win::TRect& r, TlkButtonState s) {
             p->PaintHeaderSectionContent(c, r, s, text);
         }},
        {"PaintHeaderSectionText", [text](const P* p, TlkCanvas* c, const win::TRect& r, TlkButtonState s) {
             p->PaintHeaderSectionText(c, r, s, text);
         }},
        {"PaintHeaderMark", [](const P* p, TlkCanvas* c, const win::TRect& r, TlkButtonState s) {
             p->PaintHeaderMark(c, r, s % 2 == 0);
         }},
        {"PaintSunkenTextPanel", [text](const P* p, TlkCanvas* c, const win::TRect& r, TlkButtonState) {
             p->PaintSunkenTextPanel(c, r, text);
         }},
        {"PaintRaisedBorder", [](const P* p, TlkCanvas* c, const win::TRect& r, TlkButtonState) { p->PaintRaisedBorder(c, r); }},
        {"PaintSunkenBorder", [](const P* p, TlkCanvas* c, const win::TRect& r, TlkButtonState) { p->PaintSunkenBorder(c, r); }},
        {"PaintBorderLine", [](const P* p, TlkCanvas* c, const win::TRect& r, TlkButtonState) {
             // A 2-pixel strip along the cell's top edge.
             p->PaintBorderLine(c, {r.Left, r.Top, r.Right, r.Top + 2});
         }},
        {"PaintCheckBoxOnly", [](const P* p, TlkCanvas* c, const win::TRect& r, TlkButtonState s) {
             p->PaintCheckBoxOnly(c, {r.Left, r.Top, r.Left + 13, r.Top + 13}, false, s);
         }},
        {"PaintCloseButton", [](const P* p, TlkCanvas* c, const win::TRect& r, TlkButtonState s) {
             // The close button gets the size the painter reports, anchored at the cell's
             // top-left.
             const win::TSize n = p->CloseButtonSize();
             p->PaintCloseButton(c, {r.Left, r.Top, r.Left + n.cx, r.Top + n.cy}, s);
         }},
        {"PaintDropDownButton", [](const P* p, TlkCanvas* c, const win::TRect& r, TlkButtonState s) {
             // A 17-pixel-wide button over the cell's full height; its flag is true only in the
             // default column.
             p->PaintDropDownButton(c, {r.Left, r.Top, r.Left + 17, r.Bottom}, s == cxbsDefault, s);
         }},
        {"PaintPlusButton", [](const P* p, TlkCanvas* c, const win::TRect& r, TlkButtonState s) { p->PaintPlusButton(c, r, s); }},
        {"PaintPlusGlyph", [](const P* p, TlkCanvas* c, const win::TRect& r, TlkButtonState s) { p->PaintPlusGlyph(c, r, s); }},
        {"PaintAutoHideButton", [](const P* p, TlkCanvas* c, const win::TRect& r, TlkButtonState s) {
             const win::TSize n = p->AutoHideButtonSize();
             p->PaintAutoHideButton(c, {r.Left, r.Top, r.Left + n.cx, r.Top + n.cy}, vcl::clBtnFace, s % 2 == 0, s);
         }},
        {"PaintTab", [text](const P* p, TlkCanvas* c, const win::TRect& r, TlkButtonState s) {
             // The last flag is true only in the pressed column.
             p->PaintTab(c, r, r, s, false, lkbBottom, s == cxbsPressed, text);
         }},
        {"PaintTabFrame", [](const P* p, TlkCanvas* c, const win::TRect& r, TlkButtonState s) {
             // Three one-pixel edges (left, top, right) are drawn with the indexes 0, 1 and 2 to
             // outline a tab.
             p->PaintTabFrame(c, {r.Left, r.Top, r.Left + 1, r.Bottom}, false, lkbTop, 0);
             p->PaintTabFrame(c, {r.Left, r.Top, r.Right, r.Top + 1}, false, lkbTop, 1);
             p->PaintTabFrame(c, {r.Right - 1, r.Top, r.Right, r.Bottom}, false, lkbTop, 2);
         }},
        {"PaintTabStrip", [](const P* p, TlkCanvas* c, const win::TRect& r, TlkButtonState) {
             p->PaintTabStrip(c, r, false, lkbAll);
         }},
        {"PaintIndicatorHeader", [](const P* p, TlkCanvas* c, const win::TRect& r, TlkButtonState s) {
             // The number passed runs from 1 to 5 across the states and is never 0.
             p->PaintIndicatorHeader(c, r, vcl::clBtnFace, vcl::clBtnText, s + 1);
         }},
        {"PaintIndicatorCell", [](const P* p, TlkCanvas* c, const win::TRect& r, TlkButtonState s) {
             p->PaintIndicatorCell(c, r, vcl::clBtnFace, vcl::clBtnText, s + 1);
         }},
        ScrollBarPart("ScrollBarLineUp", false, sbpLineUp),
        ScrollBarPart("ScrollBarLineDown", false, sbpLineDown),
        ScrollBarPart("ScrollBarThumb", false, sbpThumbnail),
        ScrollBarPart("ScrollBarTrackBefore", false, sbpPageUp),
        ScrollBarPart("ScrollBarTrackAfter", false, sbpPageDown),
        ScrollBarPart("ScrollBarLineLeft", true, sbpLineUp),
        ScrollBarPart("ScrollBarLineRight", true, sbpLineDown),
        ScrollBarPart("ScrollBarThumbH", true, sbpThumbnail),
        ScrollBarPart("ScrollBarTrackBeforeH", true, sbpPageUp),
        ScrollBarPart("ScrollBarTrackAfterH", true, sbpPageDown),
        {"PaintHeaderWithArrows", [text](const P* p, TlkCanvas* c, const win::TRect& r, TlkButtonState s) {
             p->PaintHeaderWithArrows(c, r, r, TlkHeaderNeighbours(s % 4), haBoth, text);
         }},
        {"PaintFramedArea", [](const P* p, TlkCanvas* c, const win::TRect& r, TlkButtonState) { p->PaintFramedArea(c, r); }},
        {"PaintEdgedStrip", [](const P* p, TlkCanvas* c, const win::TRect& r, TlkButtonState s) {
             // The edged strip gets the cell shrunk through Inflate with -2 horizontally and -6
             // vertically; its flag alternates by column.
             p->PaintEdgedStrip(c, win::Inflate(r, -2, -6), s % 2 == 0, vcl::clWindow);
         }},
    };
}

// A painter together with the name printed above its five columns and written into its cell lines.
struct Family {
    const char* Name;
    const P* Painter;
};

// Indexed by the column's state number, which is also cast to TlkButtonState, so this order must
// follow that enum's order.
const char* const StateNames[States] = {"default", "normal", "hot", "pressed", "disabled"};

// The gallery: labels left, one column per painter and state.
std::string DrawGallery(vcl::TBitmap& bitmap) {
    // The loops below count these five families with the literal 5, so adding a painter means
    // changing those counts and columns too.
    const Family families[] = {{"Flat", FlatLookAndFeelPainter()},
                               {"Standard", StandardLookAndFeelPainter()},
                               {"UltraFlat", UltraFlatLookAndFeelPainter()},
                               {"Office11", Office11LookAndFeelPainter()},
                               {"WinXP", WinXPLookAndFeelPainter()}};
    const std::vector<Operation> operations = Operations();
    const int columns = States * 5;
    bitmap.SetPixelFormat(vcl::pf24bit);
    // The extra 4 pixels leave a margin to the right of the last column and below the last row.
    bitmap.SetSize(LabelWidth + columns * CellWidth + 4, Top + int(operations.size()) * CellHeight + 4);
    vcl::TCanvas* canvas = bitmap.GetCanvas();
    // The white fill runs with a solid brush; switching to a clear brush afterwards keeps the text
    // labels from painting boxes behind them.
    canvas->GetBrush()->SetColor(vcl::clWhite);
    canvas->FillRect({0, 0, bitmap.GetWidth(), bitmap.GetHeight()});
    canvas->GetBrush()->SetStyle(vcl::bsClear);
    // The grid line gives the origin, the cell size and the counts, so a reader can find any cell
    // as Top + row*30 and LabelWidth + column*40.
    std::string cells = "grid " + std::to_string(LabelWidth) + " " + std::to_string(Top) + " " +
                        std::to_string(CellWidth) + " " + std::to_string(CellHeight) + " " + std::to_string(columns) +
                        " " + std::to_string(operations.size()) + "\n";
    // Each name sits above its group of five columns, e.g. Office11 (f = 3) at x = 150 + 3*200 + 2
    // = 752.
    for (int f = 0; f < 5; ++f)
        canvas->TextOut(LabelWidth + f * States * CellWidth + 2, 2, families[f].Name);
    // Every painter draws through this one wrapper of the bitmap's canvas; the raw handle is kept
    // to reset the clipping after each cell.
    TlkCanvas lk(canvas);
    win::HDC dc = canvas->GetHandle();
    for (size_t row = 0; row < operations.size(); ++row) {
        const int y = Top + int(row) * CellHeight;
        // The brush style and font colour are set again for every label because the painters of
        // the previous row may have changed them.
        canvas->GetBrush()->SetStyle(vcl::bsClear);
        canvas->GetFont()->SetColor(vcl::clBlack);
        canvas->TextOut(4, y + 8, operations[row].Name);
        for (int f = 0; f < 5; ++f)
            for (int s = 0; s < States; ++s) {
                // For Standard (f = 1) in the hot state (s = 2): x = 150 + 7*40 = 430, so r =
                // {432, y + 2, 468, y + 28}, 36x26 with a 2-pixel gap on each side.
                const int x = LabelWidth + (f * States + s) * CellWidth;
                const win::TRect r{x + 2, y + 2, x + CellWidth - 2, y + CellHeight - 2};
                operations[row].Draw(families[f].Painter, &lk, r, TlkButtonState(s));
                // Expand boxes leave themselves out of the clipping region: each cell starts unclipped.
                win::SelectClipRgn(dc, nullptr);
                // The brush goes back to solid after every cell so that each painter starts from
                // the same brush style.
                canvas->GetBrush()->SetStyle(vcl::bsSolid);
                // Each cell line records the rect passed to the painter (36x26), not the part it
                // actually covered.
                cells += std::string("cell ") + families[f].Name + " " + operations[row].Name + " " + StateNames[s] +
                         " " + std::to_string(r.Left) + " " + std::to_string(r.Top) + " " +
                         std::to_string(r.Right - r.Left) + " " + std::to_string(r.Bottom - r.Top) + "\n";
            }
    }
    return cells;
}

// Set by ShowGallery before the window is created and read on every WM_PAINT, so it must point to
// a live bitmap while the window exists.
vcl::TBitmap* Shown = nullptr;

win::LRESULT GalleryProc(win::HWND hwnd, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) {
    switch (msg) {
    // The whole bitmap is blitted whatever the update region is; drawing outside it is clipped by
    // the paint DC.
    case win::WM_PAINT: {
        win::PAINTSTRUCT ps;
        win::HDC dc = win::BeginPaint(hwnd, &ps);
        win::BitBlt(dc, 0, 0, Shown->GetWidth(), Shown->GetHeight(), Shown->GetCanvas()->GetHandle(), 0, 0,
                    win::SRCCOPY);
        win::EndPaint(hwnd, &ps);
        return 0;
    }
    // Returning 1 reports the background as erased, so only the blit paints the window.
    case win::WM_ERASEBKGND: return 1;
    // Closing destroys the window, and WM_DESTROY posts the quit message that ends the loop in
    // ShowGallery.
    case win::WM_CLOSE: win::DestroyWindow(hwnd); return 0;
    case win::WM_DESTROY: win::PostQuitMessage(0); return 0;
    }
    return win::DefWindowProc(hwnd, msg, wParam, lParam);
}

// Registers a class, opens a borderless visible window at 0,0 the size of the bitmap, and pumps
// messages until the window is destroyed; returns 1 if the window cannot be created.
int ShowGallery(vcl::TBitmap& bitmap) {
    Shown = &bitmap;
    // Only the window procedure and class name are set before registration.
    win::WNDCLASSEX wc;
    wc.lpfnWndProc = GalleryProc;
    wc.lpszClassName = "LoomwickLookAndFeelGallery";
    win::RegisterClassEx(wc);
    win::HWND hwnd = win::CreateWindowEx(0, wc.lpszClassName.c_str(), "Look-and-feel gallery",
                                         win::WS_POPUP | win::WS_VISIBLE, 0, 0, bitmap.GetWidth(), bitmap.GetHeight(),
                                         nullptr, nullptr, win::GetModuleHandle(nullptr), nullptr);
    if (!hwnd)
        return 1;
    // Printed only once the window exists, and flushed so a program reading stdout sees it while
    // the message loop runs.
    std::printf("shown %dx%d\n", bitmap.GetWidth(), bitmap.GetHeight());
    std::fflush(stdout);
    win::MSG msg;
    // GetMessage returns 0 on the quit message and a negative value on failure; the loop stops in
    // both cases.
    while (win::GetMessage(&msg, nullptr, 0, 0) > 0) {
        win::TranslateMessage(&msg);
        win::DispatchMessage(&msg);
    }
    return 0;
}

int Usage() {
    std::fprintf(stderr, "usage: lfgallery OUT.bmp [--cells FILE] [--window]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string out, cellsPath;
    bool window = false;
    // The first argument not starting with '-' becomes OUT; a second such argument, an unknown
    // option or a --cells without a following value ends the run with usage and exit code 2.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--cells" && i + 1 < argc)
            cellsPath = argv[++i];
        else if (a == "--window")
            window = true;
        else if (!a.empty() && a[0] != '-' && out.empty())
            out = a;
        else
            return Usage();
    }
    if (out.empty())
        return Usage();
    try {
        // Exactly one screen is made: the Qt one with --window, the headless one otherwise; it
        // lives until the try block ends, after FinalizeLookAndFeel.
        std::unique_ptr<qtbackend::QtScreen> qt;
        std::unique_ptr<headless::HeadlessScreen> screen;
        if (window)
            qt = std::make_unique<qtbackend::QtScreen>(argc, argv);
        else
            screen = std::make_unique<headless::HeadlessScreen>();
        // The blue scheme is set before the painters are initialized and put back to classic after
        // they are finalized.
        win::SetThemeScheme(win::tsBlue);
        resources::RegisterResources();
        InitializeLookAndFeel();
        int result = 0;
        {
            vcl::TBitmap bitmap;
            const std::string cells = DrawGallery(bitmap);
            // The file is saved before anything is printed, so an exception from saving prints no
            // cell lines.
            bitmap.SaveToFile(out);
            // The cell lines always go to stdout and, with --cells, to the file as well.
            std::fputs(cells.c_str(), stdout);
            if (!cellsPath.empty())
                tools::SaveToolFile(cellsPath, cells);
            if (window)
                result = ShowGallery(bitmap);
        }
        FinalizeLookAndFeel();
        win::SetThemeScheme(win::tsClassic);
        return result;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lfgallery: %s\n", e.what());
        return 1;
    }
}
