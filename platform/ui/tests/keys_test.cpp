/*
 * Tests the mapping from Qt key events to numeric virtual-key codes and the check for typing keys.
 * Each table case goes through both the key-and-modifier overload and the QKeyEvent overload, so
 * the two must agree. The keypad modifier separates keypad digits and operators from the main
 * block, and keys without a code map to 0. A probe widget confirms that presses dispatched through
 * Qt reach keyPressEvent and map the same way, and a last table settles which presses count as
 * typing.
 */
#include "ui/keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Records the virtual-key code of every key press that reaches it.
class KeyProbe : public QWidget {
public:
    // Codes in arrival order; the test compares the whole vector at once.
    std::vector<int> codes;

protected:
    void keyPressEvent(QKeyEvent* e) override { codes.push_back(qv::ui::virtualKey(*e)); }
};

}  // namespace

TEST(Keys, VirtualKeyTable) {
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        int vk;
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier, pad = Qt::KeypadModifier;
    // Letters give their uppercase ASCII code whatever Shift does, so A is 65 with or without it.
    // Keypad digits count up from keypad 0 at 96 (keypad 1 is 97, keypad 9 is 105), while
    // main-block digit 8 gives 56. Keypad 8 without Num Lock arrives as Key_Up and reads as Up,
    // 38.
    const Case cases[] = {
        // the codes the duels read
        {"Enter", Qt::Key_Return, none, 13},
        {"keypad Enter", Qt::Key_Enter, pad, 13},
        {"Up", Qt::Key_Up, none, 38},
        {"Down", Qt::Key_Down, none, 40},
        {"A", Qt::Key_A, none, 65},
        {"shifted A", Qt::Key_A, Qt::ShiftModifier, 65},
        {"Z", Qt::Key_Z, none, 90},
        {"keypad 1", Qt::Key_1, pad, 97},
        {"keypad 2", Qt::Key_2, pad, 98},
        {"keypad 8", Qt::Key_8, pad, 104},
        {"F11", Qt::Key_F11, none, 122},
        // keypad and main block differ
        {"digit 8", Qt::Key_8, none, 56},
        {"keypad 0", Qt::Key_0, pad, 96},
        {"keypad 9", Qt::Key_9, pad, 105},
        {"keypad 8 without Num Lock", Qt::Key_Up, pad, 38},
        {"keypad star", Qt::Key_Asterisk, pad, 106},
        {"keypad minus", Qt::Key_Minus, pad, 109},
        {"keypad point", Qt::Key_Period, pad, 110},
        {"main minus has no code here", Qt::Key_Minus, none, 0},
        {"Escape", Qt::Key_Escape, none, 27},
        {"Delete", Qt::Key_Delete, none, 46},
        {"F1", Qt::Key_F1, none, 112},
        {"unknown", Qt::Key_Launch0, none, 0},
    };
    for (const Case& c : cases) {
        // Names the failing row in the output, since the loop covers every case.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qv::ui::virtualKey(c.key, c.modifiers), c.vk);
        // The event carries no text, so its code must come from key and modifiers alone to match
        // the overload above.
        const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers);
        EXPECT_EQ(qv::ui::virtualKey(event), c.vk);
    }
}

TEST(Keys, SynthesisedEventsThroughAWidget) {
    KeyProbe probe;
    // Key_2 appears with and without the keypad modifier to show the same key giving different
    // codes: 98 on the keypad, 50 in the main block.
    const std::pair<int, Qt::KeyboardModifiers> presses[] = {{Qt::Key_Z, Qt::NoModifier},
                                                             {Qt::Key_2, Qt::KeypadModifier},
                                                             {Qt::Key_2, Qt::NoModifier},
                                                             {Qt::Key_Enter, Qt::KeypadModifier},
                                                             {Qt::Key_F11, Qt::NoModifier}};
    for (auto [key, mods] : presses) {
        QKeyEvent e(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(&probe, &e);
    }
    // One code per press, in order: Z 90, keypad 2 98, digit 2 50, keypad Enter 13, F11 122.
    EXPECT_EQ(probe.codes, (std::vector<int>{90, 98, 50, 13, 122}));
}

TEST(Keys, TypingKeysAreTextAndTab) {
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* text;
        bool typing;
    };
    // Text alone does not decide: Backtab with no text is typing, while Return, which carries
    // "\r", is not; Up and Delete carry no text and are not typing.
    const Case cases[] = {
        {Qt::Key_A, Qt::NoModifier, "a", true},      {Qt::Key_8, Qt::KeypadModifier, "8", true},
        {Qt::Key_Tab, Qt::NoModifier, "\t", true},   {Qt::Key_Backtab, Qt::ShiftModifier, "", true},
        {Qt::Key_Up, Qt::NoModifier, "", false},     {Qt::Key_Return, Qt::NoModifier, "\r", false},
        {Qt::Key_Delete, Qt::NoModifier, "", false},
    };
    for (const Case& c : cases) {
        const QKeyEvent e(QEvent::KeyPress, c.key, c.modifiers, QString::fromLatin1(c.text));
        EXPECT_EQ(qv::ui::isTypingKey(e), c.typing) << c.key;
    }
}
