// What the customizing form's tests share: the texts of a list's lines and the name dialog answered by script.
#pragma once

#include "customize/xbBarCustDialogs.h"
#include "platform/backend/headless/HeadlessScreen.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/StringList.h"
#include "platform/win/user/Keys.h"

#include <string>
#include <vector>

namespace custformtest {

inline std::vector<std::string> Lines(vcl::TStrings* strings) {
    std::vector<std::string> lines;
    for (int32_t i = 0; i < strings->GetCount(); ++i)
        lines.push_back(strings->Get(i));
    return lines;
}

inline std::vector<std::string> Lines(vcl::TCustomListBox* list) { return Lines(list->GetItems()); }

// The next modal loop finds the name dialog open, types name into it and presses Enter.
inline void ScriptName(headless::HeadlessScreen& screen, const std::string& name) {
    screen.Script([&screen, name] {
        for (int32_t f = 0; f < vcl::Screen->GetFormCount(); ++f)
            if (auto* dialog = dynamic_cast<customize::TxbBarNameEd*>(vcl::Screen->GetForm(f)))
                dialog->EName->SetText(name);
        screen.InjectKeyPress(win::VK_RETURN);
    });
}

} // namespace custformtest
