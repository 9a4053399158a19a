#include "platform/backend/qt/QtKeyOrder.h"

#include <algorithm>

namespace qtbackend {

void QtKeyOrder::Read(unsigned keycode, bool press, uint32_t time) {
    FRead.push_back({++FSeq, keycode, press, time});
    if (FRead.size() > MaxRead)
        FRead.pop_front();
}

std::u32string QtKeyOrder::Commit(std::u32string_view text) {
    // The key being read as the text came is the input method's own: the text stands in its place. Only keys
    // read before it, still to come, make the text wait.
    if (FHeld.empty() && (FRead.empty() || FRead.front().Seq >= FSeq))
        return std::u32string(text);
    if (!text.empty())
        FHeld.emplace_back(FSeq, text);
    return {};
}

std::u32string QtKeyOrder::Before(unsigned keycode, bool press, uint32_t time) {
    auto it = std::find_if(FRead.begin(), FRead.end(), [&](const ReadKey& k) {
        return k.Keycode == keycode && k.Press == press && k.Time == time;
    });
    if (it == FRead.end())
        return {}; // not read from the server (made by Qt, or by a test): it keeps its place
    // The keys read before this one that have not come went to the input method or elsewhere.
    const uint64_t seq = it->Seq;
    FRead.erase(FRead.begin(), std::next(it));
    return Release(seq);
}

std::u32string QtKeyOrder::After() {
    return Release(FRead.empty() ? FSeq : FRead.front().Seq);
}

std::u32string QtKeyOrder::Drain() {
    FRead.clear();
    return Release(FSeq);
}

// The waiting commits made while a key up to `upTo` was being read.
std::u32string QtKeyOrder::Release(uint64_t upTo) {
    std::u32string text;
    while (!FHeld.empty() && FHeld.front().first <= upTo) {
        text += FHeld.front().second;
        FHeld.pop_front();
    }
    return text;
}

} // namespace qtbackend
