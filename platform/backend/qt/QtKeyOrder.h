// The keys of the desktop's keyboard and the text an input method commits, put back in the order the user
// typed them.
//
// Qt hands a key to its input method as it reads the key from the X server: a dead key, the keys of a compose
// sequence, and the input method commits its text at once, by a call. A key the input method leaves waits in
// Qt's queue of window-system events and reaches the window after every key read with it. Typed quickly, "a",
// then "^" and Space on a German keyboard would reach a field as "^a". The X server's order is seen as Qt
// reads each key (Read); a commit waits until every key read before it has come, and goes before the first
// key read after it.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>

namespace qtbackend {

class QtKeyOrder {
public:
    // At most this many keys are remembered as read and not yet come. Qt reads all the server has sent
    // before it delivers any (a burst of hundreds of keys), and the keys read are forgotten once Qt's event
    // handling has returned (Drain); until then a key Qt gives to a window of its own (its file dialog) is
    // remembered too, though it never reaches the program's windows.
    static constexpr size_t MaxRead = 1 << 16;

    // Qt reads a key event from the X server (`time` is the server's).
    void Read(unsigned keycode, bool press, uint32_t time);
    // An input method commits `text`: what is to be typed now (the text, or nothing when it waits).
    std::u32string Commit(std::u32string_view text);
    // A key comes to a window: what is to be typed before it.
    std::u32string Before(unsigned keycode, bool press, uint32_t time);
    // The key has been taken: what no longer waits.
    std::u32string After();
    // Qt has delivered all it read: everything still waiting, in order.
    std::u32string Drain();
    // Whether a commit waits.
    bool Waiting() const { return !FHeld.empty(); }

private:
    struct ReadKey {
        uint64_t Seq;
        unsigned Keycode;
        bool Press;
        uint32_t Time;
    };
    // The keys read and not yet come, in the order read.
    std::deque<ReadKey> FRead;
    // Waiting commits, each with the number of the last key read when it was made: it goes after every key
    // read before that one.
    std::deque<std::pair<uint64_t, std::u32string>> FHeld;
    uint64_t FSeq = 0;

    std::u32string Release(uint64_t upTo);
};

} // namespace qtbackend
