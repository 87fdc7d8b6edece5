#pragma once
// Qt keys as Windows virtual-key codes, for games whose key rules are written in those codes (the
// duels' keyboard player, for one). Keypad keys are told apart through Qt's keypad modifier: keypad 8
// is VK_NUMPAD8 (104), the 8 above the letters is '8' (56). With Num Lock off the keypad sends
// navigation keys, which map like the navigation block (keypad 8 then is VK_UP), as on Windows.
#include <Qt>

class QKeyEvent;

namespace qv::ui {

namespace vk {
constexpr int Back = 8, Tab = 9, Clear = 12, Return = 13, Shift = 16, Control = 17, Menu = 18, Pause = 19, Capital = 20,
              Escape = 27, Space = 32, Prior = 33, Next = 34, End = 35, Home = 36, Left = 37, Up = 38, Right = 39,
              Down = 40, Snapshot = 44, Insert = 45, Delete = 46, LWin = 91, Apps = 93, Numpad1 = 97, Numpad2 = 98,
              Numpad8 = 104, A = 65, Z = 90, F11 = 122, Numpad0 = 96, Multiply = 106, Add = 107, Subtract = 109,
              Decimal = 110, Divide = 111, F1 = 112, NumLock = 144, Scroll = 145;
// '0'..'9' are 48..57 and 'A'..'Z' 65..90, as the characters.
}  // namespace vk

// The virtual-key code of a Qt key, 0 for a key without one.
int virtualKey(int qtKey, Qt::KeyboardModifiers modifiers);
int virtualKey(const QKeyEvent& event);

// A key that types into the focused control (printable text) or moves the focus (Tab): a window
// that takes the keys of its game lets these through.
bool isTypingKey(const QKeyEvent& event);

}  // namespace qv::ui
