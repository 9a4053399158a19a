// The window placement store over an ini file.
#include "app/FormPlacement.h"

#include "platform/vcl/Application.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/IniFiles.h"
#include "platform/vcl/Registry.h"
#include "platform/vcl/SysUtils.h"
#include "platform/win/kernel/Files.h"

#include <exception>

namespace app {

namespace {

// A window named "Main" is kept in the section "MainPosition".
std::string Section(const std::string& name) {
    return name + "Position";
}

// Gives 0 when the rectangles only touch or do not meet, since then the intersection has no
// positive width or height. Example: (0,0,100,100) and (50,50,200,200) share 50 x 50 = 2500.
int64_t OverlapArea(const win::TRect& a, const win::TRect& b) {
    // In 64 bits: the edges of a stored placement may lie far apart.
    const win::TRect overlap = win::Intersect(a, b);
    const int64_t w = int64_t(overlap.Right) - overlap.Left;
    const int64_t h = int64_t(overlap.Bottom) - overlap.Top;
    return w > 0 && h > 0 ? w * h : 0;
}

// The work area of the monitor that holds the point, when one does.
bool WorkAreaAt(win::TPoint point, win::TRect& area) {
    if (!vcl::Screen)
        return false;
    for (int32_t i = 0; i < vcl::Screen->GetMonitorCount(); ++i) {
        vcl::TMonitor m = vcl::Screen->GetMonitor(i);
        if (win::Contains(m.BoundsRect, point)) {
            area = m.WorkareaRect;
            return true;
        }
    }
    return false;
}

// Without a home the placements are kept here for the run, as the registry store keeps its values.
vcl::TMemIniFile& PlacementsInMemory() {
    static vcl::TMemIniFile placements{std::string()};
    return placements;
}

} // namespace

std::string FormPlacementFileName() {
    // Without a settings folder (no home) the placements stay in memory: a name without a folder would
    // put the file in the working folder.
    const std::string store = vcl::TRegistry::StoreFileName();
    // ExtractFilePath keeps the trailing separator, so the name can be appended directly.
    return store.empty() ? std::string() : vcl::ExtractFilePath(store) + "forminfo.ini";
}

// The file is opened again on each call, so one restore reads it up to five times. A failure to
// open or read gives the default instead of an exception.
int32_t ReadIniInt(const std::string& file, const std::string& section, const std::string& key,
                   int32_t defaultValue) {
    if (file.empty())
        return PlacementsInMemory().ReadInteger(section, key, defaultValue);
    try {
        vcl::TIniFile ini(file);
        return ini.ReadInteger(section, key, defaultValue);
    } catch (const std::exception&) {
        return defaultValue;
    }
}

bool WriteIniInt(const std::string& file, const std::string& section, const std::string& key, int32_t value) {
    return WriteIniInts(file, section, {{key, value}});
}

// The values become text before the try block, so only the store work is guarded. A missing folder
// is created before the ini file is opened. A caught exception's text goes to failure when one is
// given; WriteIniInt passes none.
bool WriteIniInts(const std::string& file, const std::string& section,
                  const std::vector<std::pair<std::string, int32_t>>& values, std::string* failure) {
    std::vector<vcl::TIniDocument::TEntry> entries;
    for (const auto& [key, value] : values)
        entries.emplace_back(key, vcl::IntToStr(value));
    try {
        if (file.empty()) {
            PlacementsInMemory().WriteSectionValues(section, entries);
            return true;
        }
        std::string folder = vcl::ExtractFileDir(file);
        if (!folder.empty() && !vcl::DirectoryExists(folder))
            win::CreateDirectoryPath(folder);
        vcl::TIniFile ini(file);
        ini.WriteSectionValues(section, entries);
        return true;
    } catch (const std::exception& e) {
        if (failure)
            *failure = e.what();
        return false;
    }
}

win::TRect MainWorkArea() {
    // With no screen or no monitor, the answer is an empty rectangle.
    if (!vcl::Screen || vcl::Screen->GetMonitorCount() == 0)
        return {};
    vcl::TCustomForm* mainForm = vcl::Application ? vcl::Application->GetMainForm() : nullptr;
    if (!mainForm)
        return vcl::Screen->MonitorFromPoint({1, 1}, vcl::mdPrimary).WorkareaRect;
    // The monitor that shows most of the main form, else the one nearest to its middle.
    win::TRect bounds = mainForm->GetBoundsRect();
    int64_t best = 0;
    win::TRect area;
    for (int32_t i = 0; i < vcl::Screen->GetMonitorCount(); ++i) {
        vcl::TMonitor m = vcl::Screen->GetMonitor(i);
        int64_t overlap = OverlapArea(m.BoundsRect, bounds);
        // The test is strictly greater, so on a tie the earlier monitor keeps the form.
        if (overlap > best) {
            best = overlap;
            area = m.WorkareaRect;
        }
    }
    if (best > 0)
        return area;
    // Used only when the form overlaps no monitor, for example a form placed wholly off screen.
    win::TPoint middle{bounds.Left + bounds.Width() / 2, bounds.Top + bounds.Height() / 2};
    return vcl::Screen->MonitorFromPoint(middle, vcl::mdNearest).WorkareaRect;
}

// Right and bottom are pulled in first, then left and top, so the left and top edges win. Example:
// area 0..1000 and rect 0..1200 shifts by -200 to -200..1000, then by +200 back to 0..1200.
void ClampRectToArea(const win::TRect& area, win::TRect& rect) {
    auto shift = [&rect](int32_t dx, int32_t dy) {
        rect.Left += dx;
        rect.Right += dx;
        rect.Top += dy;
        rect.Bottom += dy;
    };
    if (rect.Right > area.Right)
        shift(area.Right - rect.Right, 0);
    if (rect.Bottom > area.Bottom)
        shift(0, area.Bottom - rect.Bottom);
    if (rect.Left < area.Left)
        shift(area.Left - rect.Left, 0);
    if (rect.Top < area.Top)
        shift(0, area.Top - rect.Top);
}

std::string SaveFormPlacement(vcl::TCustomForm* form, const std::string& name, bool hideFirst) {
    if (!form)
        return std::string();
    const std::string file = FormPlacementFileName();
    const std::string section = Section(name);
    // The state is read before the switch to normal, so the stored State is the one the user had.
    // r then holds the restored bounds.
    vcl::TWindowState state = form->GetWindowState();
    // The restored bounds are the ones worth keeping.
    if (state != vcl::wsNormal)
        form->SetWindowState(vcl::wsNormal);
    win::TRect r = form->GetBoundsRect();
    if (hideFirst)
        form->Hide();
    // One change: two editors closing at once leave one placement or the other, never a mix of both.
    std::string failure;
    // The memory store always reports success. A failed write whose exception text is empty still
    // gets a message naming the file.
    if (!WriteIniInts(file, section,
                      {{"State", state == vcl::wsMinimized   ? 2
                                 : state == vcl::wsMaximized ? 1
                                                             : 0},
                       {"Top", r.Top},
                       {"Left", r.Left},
                       {"Right", r.Right},
                       {"Bottom", r.Bottom}},
                      &failure) &&
        failure.empty())
        failure = "Unable to write to " + file;
    return failure;
}

bool RestoreFormPlacement(vcl::TCustomForm* form, const std::string& name, bool skipState, bool skipSize) {
    if (!form)
        return false;
    const std::string file = FormPlacementFileName();
    const std::string section = Section(name);
    int32_t left = ReadIniInt(file, section, "Left", -1);
    // A stored Left of -1 reads the same as a missing key: no placement.
    if (left == -1)
        return false;
    int32_t top = ReadIniInt(file, section, "Top", -1);
    int32_t right = ReadIniInt(file, section, "Right", -1);
    int32_t bottom = ReadIniInt(file, section, "Bottom", -1);

    win::TRect area;
    vcl::TCustomForm* mainForm = vcl::Application ? vcl::Application->GetMainForm() : nullptr;
    // Only the main form goes back to the monitor that holds its stored top-left corner. Other
    // forms, or a corner on no monitor, use the work area of the main form's monitor.
    if (!(mainForm && mainForm->GetName() == form->GetName() && WorkAreaAt({left, top}, area)))
        area = MainWorkArea();

    // The stored rectangle is clamped, but SetBounds applies the current size when skipSize is set
    // or a stored size is too small. The clamp then fixes only the top-left corner.
    win::TRect rect{left, top, right, bottom};
    ClampRectToArea(area, rect);
    int32_t width = form->GetWidth();
    int32_t height = form->GetHeight();
    if (!skipSize) {
        // A missing Bottom or Right reads as -1, which gives a negative size, so the current size
        // stays.
        if (bottom - top > 10)
            height = bottom - top;
        if (right - left > 10)
            width = right - left;
    }
    form->SetBounds(rect.Left, rect.Top, width, height);
    if (!skipState) {
        // A missing State reads as 0, so the window becomes normal. Any number other than 0, 1 or
        // 2 leaves the state as it is.
        switch (ReadIniInt(file, section, "State", 0)) {
        case 0:
            form->SetWindowState(vcl::wsNormal);
            break;
        case 1:
            form->SetWindowState(vcl::wsMaximized);
            break;
        case 2:
            form->SetWindowState(vcl::wsMinimized);
            break;
        default:
            break;
        }
    }
    return true;
}

void CenterFormOnWorkArea(vcl::TCustomForm* form) {
    if (!form)
        return;
    // Example: work area (0,0,1920,1040) and a form of 800 x 600 give a position of 560, 220. With
    // no screen the empty area puts the form at minus half its size.
    win::TRect area = MainWorkArea();
    form->SetBounds(area.Left + (area.Width() - form->GetWidth()) / 2,
                    area.Top + (area.Height() - form->GetHeight()) / 2, form->GetWidth(), form->GetHeight());
}

} // namespace app
