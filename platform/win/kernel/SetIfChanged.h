// The setter's step of the window-system layer and its backends, which lie below the class library and its
// platform/vcl/Scope.h.
#pragma once

#include <utility>

namespace win {

// Stores value in field unless they are equal; true when it stored. A setter reads
//     if (!SetIfChanged(FTop, top)) return;
template <class T, class U> bool SetIfChanged(T& field, U&& value) {
    if (field == value)
        return false;
    field = std::forward<U>(value);
    return true;
}

} // namespace win
