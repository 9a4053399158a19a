// Keys and an input method's text in the order typed, fed the orders in which Qt was seen to hand them over:
// the text of a dead key or compose sequence at once, as the key is read, and the keys read with it later.
#include "platform/backend/qt/QtKeyOrder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

using qtbackend::QtKeyOrder;

namespace {

// X keycodes of a German keyboard.
constexpr unsigned A = 38, B = 56, Dead = 49, Space = 65, E = 26;

struct Key {
    unsigned Keycode;
    bool Press;
    uint32_t Time;
};

// Reads `keys` as Qt reads a burst, the input method committing commits[i] as key number i is read (taking
// that key), then delivers the keys it left; returns what reaches the window, keys as [keycode] and text as
// is.
std::u32string Typed(const std::vector<Key>& keys, const std::map<size_t, std::u32string>& commits,
                     bool drain = true) {
    QtKeyOrder order;
    std::u32string out;
    for (size_t i = 0; i < keys.size(); ++i) {
        order.Read(keys[i].Keycode, keys[i].Press, keys[i].Time);
        if (auto it = commits.find(i); it != commits.end())
            out += order.Commit(it->second);
    }
    for (size_t i = 0; i < keys.size(); ++i) {
        if (commits.count(i) || (keys[i].Keycode == Dead && keys[i].Press))
            continue; // the input method took it
        out += order.Before(keys[i].Keycode, keys[i].Press, keys[i].Time);
        if (keys[i].Press)
            out += U"[" + std::u32string(1, char32_t('0' + keys[i].Keycode / 10)) +
                   std::u32string(1, char32_t('0' + keys[i].Keycode % 10)) + U"]";
        out += order.After();
    }
    if (drain)
        out += order.Drain();
    return out;
}

TEST(QtKeyOrder, TextComesBetweenTheKeysTypedAroundIt) {
    // a, ^, Space, b read in one go: "^" is committed as Space is read, before Qt delivers a.
    const std::vector<Key> keys = {{A, true, 1},     {A, false, 2},     {Dead, true, 3}, {Dead, false, 4},
                                   {Space, true, 5}, {Space, false, 6}, {B, true, 7},    {B, false, 8}};
    EXPECT_EQ(Typed(keys, {{4, U"^"}}), U"[38]^[56]");
    EXPECT_EQ(Typed(keys, {{4, U"^"}}, false), U"[38]^[56]") << "the text waited for the end of Qt's events";
    // ^ then e with its release read before the commit goes out: ê between a and b.
    const std::vector<Key> composed = {
        {A, true, 1}, {Dead, true, 2}, {E, true, 3}, {E, false, 4}, {B, true, 5}};
    EXPECT_EQ(Typed(composed, {{2, U"ê"}}), U"[38]ê[56]");
    // Hundreds of keys read before Qt delivers the first (a row typed at every level without a pause), with
    // dead keys among them: each text in its place.
    std::vector<Key> burst;
    std::map<size_t, std::u32string> commits;
    std::u32string typed;
    for (uint32_t t = 0; t < 600; ++t) {
        if (t % 150 == 1) {
            burst.push_back({Dead, true, t});
        } else if (t % 150 == 2) {
            commits[burst.size()] = U"^";
            burst.push_back({Space, true, t});
            typed += U"^";
        } else {
            burst.push_back({A, true, t});
            typed += U"[38]";
        }
    }
    EXPECT_EQ(Typed(burst, commits, false), typed);
}

TEST(QtKeyOrder, TextWithNothingBeforeItGoesAtOnce) {
    QtKeyOrder order;
    EXPECT_EQ(order.Commit(U"你好"), U"你好") << "an input method's text with no key read";
    order.Read(Dead, true, 1);
    order.Read(Space, true, 2);
    EXPECT_EQ(order.Commit(U"^"), U"") << "the dead key has yet to come";
    EXPECT_TRUE(order.Waiting());
    order.Read(E, true, 3);
    EXPECT_EQ(order.Commit(U"é"), U"") << "a second text waits behind the first";
    EXPECT_EQ(order.Drain(), U"^é");
    EXPECT_FALSE(order.Waiting());
    order.Read(A, true, 4);
    EXPECT_EQ(order.Commit(U"x"), U"x") << "keys read before a drain hold nothing back";
}

TEST(QtKeyOrder, KeysQtMadeOrGaveElsewhereHoldNothingForever) {
    QtKeyOrder order;
    order.Read(A, true, 10); // goes to a window of Qt's own
    order.Read(Dead, true, 11);
    order.Read(Space, true, 12);
    EXPECT_EQ(order.Commit(U"^"), U"");
    EXPECT_EQ(order.Before(B, true, 99), U"") << "a key not read from the server keeps its place";
    EXPECT_EQ(order.Before(A, true, 13), U"") << "the same key read at another time is another key";
    order.Read(B, true, 14);
    EXPECT_EQ(order.Before(B, true, 14), U"^") << "the first key read after the text follows it";
    for (uint32_t t = 0; t < QtKeyOrder::MaxRead + 10; ++t)
        order.Read(A, true, 100 + t);
    order.Read(Space, true, 1000);
    EXPECT_EQ(order.Commit(U"'"), U"") << "keys still to come";
    order.Read(B, true, 1001);
    EXPECT_EQ(order.Before(B, true, 1001), U"'");
}

} // namespace
