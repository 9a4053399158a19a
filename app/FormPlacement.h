// Where the editor's windows were: each window's restored bounds and state, kept in "forminfo.ini" in
// the user's configuration folder (one section per window, its name followed by "Position"), and put back
// clamped to the work area of a monitor.
#pragma once

#include "platform/win/WinTypes.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vcl {
class TCustomForm;
}

namespace app {

// The placement file: "forminfo.ini" in the folder of the registry store ($XDG_CONFIG_HOME/loomwick/);
// empty when the store has no file (no home), and then the placements are kept in memory for the run and
// nothing is written.
std::string FormPlacementFileName();

// The key's integer value, or the default when the file, section or key is missing or not a number. An
// empty file name stands for the placements kept in memory.
int32_t ReadIniInt(const std::string& file, const std::string& section, const std::string& key,
                   int32_t defaultValue);
// Writes the value (other sections and keys stay); false when writing failed. An empty file name stands for
// the placements kept in memory.
bool WriteIniInt(const std::string& file, const std::string& section, const std::string& key, int32_t value);
// Writes the values as one change, in one save under the file's lock: a reader or another program finds all
// of them or none of them. False when writing failed (and then none was written), with the reason in failure
// when one is given.
bool WriteIniInts(const std::string& file, const std::string& section,
                  const std::vector<std::pair<std::string, int32_t>>& values, std::string* failure = nullptr);

// Switches the form to its normal state and stores, as one change, the state it had ("State": 0 normal,
// 1 maximised, 2 minimised) and its restored "Left", "Top", "Right" and "Bottom". With hideFirst the form is
// hidden once its placement is taken, before the write, which may wait for another program's save of the
// file (a window that closes does not stay on screen meanwhile). Returns why the placement was not written,
// empty when it was.
std::string SaveFormPlacement(vcl::TCustomForm* form, const std::string& name, bool hideFirst = false);
// Puts the form back where it was, clamped to a monitor's work area; sizes of 10 or less are not applied.
// False when there is no placement.
bool RestoreFormPlacement(vcl::TCustomForm* form, const std::string& name, bool skipState, bool skipSize);
void CenterFormOnWorkArea(vcl::TCustomForm* form);
// The work area of the monitor that shows the application's main form, or of the primary monitor before
// there is one.
win::TRect MainWorkArea();
// Moves rect into area without changing its size; one larger than the area ends at its left and top edges.
void ClampRectToArea(const win::TRect& area, win::TRect& rect);

} // namespace app
