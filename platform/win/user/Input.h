// Input from the screen: backends queue raw mouse and keyboard events here; the window system turns them
// into messages when a message loop takes them, as the real system does.
#pragma once

#include "platform/win/WinTypes.h"

#include <cstdint>
#include <string>

namespace win {

enum class MouseAction { Move, LeftDown, LeftUp, RightDown, RightUp, MiddleDown, MiddleUp, Wheel };

// A mouse event at a screen position; wheelDelta in multiples of WHEEL_DELTA for Wheel.
void QueueMouseInput(MouseAction action, TPoint screen, int wheelDelta = 0);
// What a key types when the desktop says it types nothing (a dead key, a key with Ctrl the layout gives no
// character).
constexpr uint32_t NoCharacter = 0xFFFFFFFF;
// A key going down or up. `character` is what the key types with the current modifiers (a Unicode code
// point), NoCharacter, or 0 to let the built-in US layout decide. `vk` may name the left or the right key of
// a modifier (VK_LCONTROL, VK_RMENU): the generic key's state follows both, and its messages name the generic
// key, a right-hand one marked extended, as the window system's do.
void QueueKeyInput(int vk, bool down, uint32_t character = 0);
// A character no key typed here: composed from a dead key and the key after it, or committed by an input
// method. It reaches the focus window as WM_CHAR, in turn with the input queued before it, and changes no key
// state.
void QueueCharInput(uint32_t character);
// What an input method is composing now (UTF-8; empty when the composition ended without a commit), and
// where its cursor stands in it (a byte offset). It reaches the focus window in turn with the input queued
// before it: WM_IME_STARTCOMPOSITION when a composition begins there, WM_IME_COMPOSITION, and
// WM_IME_ENDCOMPOSITION when it is emptied. The text it commits comes as characters (QueueCharInput).
void QueueCompositionInput(const std::string& text, int cursor);
// The composition the window shows (its text and cursor); false when it has none.
bool GetComposition(HWND hwnd, std::string* text, int* cursor);
// Commits the window's composition to it as characters (WM_CHAR, sent) and ends it; the screen's input method
// forgets it (CompositionCompleted). The window system does so itself before the window loses the focus: a
// composition stays in the window it was typed in. False when the window has none.
bool CompleteComposition(HWND hwnd);
// A key that went down or up where no event of it came here (released while another program had the
// keyboard, or held already when the keyboard came): its state changes in turn with the input queued before
// it, and no message or hook hears of it (nothing here saw it happen).
void QueueLostKey(int vk, bool down);
// The generic key of a modifier's left or right key (VK_LCONTROL: VK_CONTROL); any other key itself.
int GenericKey(int vk);
// Discards queued input and resets the key and button state (tests start from a clean slate).
void ResetInputState();

} // namespace win
