/*
 * Checks the focus behaviour the application object installs on text inputs. A line edit, an
 * editable combo box or a spin box that gains focus by keyboard, by the program or by the window's
 * first focus selects its whole text, while a click or a return from a popup or the menu bar
 * selects nothing. Focus events are delivered directly with sendEvent, so no window is shown and
 * each case picks its own reason. Further tests check that regaining focus through window
 * activation keeps the caret, and that a password box shows stars under a style sheet.
 */
#include "ui/editfocus.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QSpinBox>
#include <QStyle>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// sendEvent delivers the event synchronously, so the focus handler has run before this returns and
// the caller can read the selection at once.
void focusEvent(QWidget* w, QEvent::Type type, Qt::FocusReason reason) {
    QFocusEvent e(type, reason);
    QCoreApplication::sendEvent(w, &e);
}

struct ReasonCase {
    Qt::FocusReason reason;
    bool selects;
};

// Each ReasonCase from the instantiation below runs the test once: the reason sent and whether
// that reason must select the text.
class EditFocus : public ::testing::TestWithParam<ReasonCase> {};

// The test program's application object is qv::ui::Application, which installs the behaviour.
TEST_P(EditFocus, SelectsTheWholeTextUnlessClickedOrBackFromAMenu) {
    const ReasonCase c = GetParam();
    QWidget window;
    auto* edit = new QLineEdit(QStringLiteral("u1"), &window);
    auto* combo = new QComboBox(&window);
    combo->setEditable(true);
    combo->setEditText(QStringLiteral("alice"));
    auto* spin = new QSpinBox(&window);
    spin->setValue(30);
    // The casts give the braced list a single element type; all three widgets then receive the
    // same focus reason.
    for (QWidget* w : {static_cast<QWidget*>(edit), static_cast<QWidget*>(combo), static_cast<QWidget*>(spin)})
        focusEvent(w, QEvent::FocusIn, c.reason);
    EXPECT_EQ(edit->selectedText(), c.selects ? "u1" : "");
    EXPECT_EQ(combo->lineEdit()->selectedText(), c.selects ? "alice" : "");
    // A spin box keeps its text in an internal QLineEdit child, which findChild returns; the
    // selection is read there.
    EXPECT_EQ(spin->findChild<QLineEdit*>()->selectedText(), c.selects ? "30" : "");
}

// Keyboard, program and first-window focus select; mouse, popup and menu-bar focus leave the caret
// alone.
INSTANTIATE_TEST_SUITE_P(Reasons, EditFocus,
                         ::testing::Values(ReasonCase{Qt::TabFocusReason, true},
                                           ReasonCase{Qt::BacktabFocusReason, true},
                                           ReasonCase{Qt::OtherFocusReason, true},         // setFocus() by the program
                                           ReasonCase{Qt::ActiveWindowFocusReason, true},  // the window's first focus
                                           ReasonCase{Qt::MouseFocusReason, false},
                                           ReasonCase{Qt::PopupFocusReason, false},
                                           ReasonCase{Qt::MenuBarFocusReason, false}));

TEST(EditFocusWindow, ReturningToTheWindowKeepsTheCaret) {
    QLineEdit edit(QStringLiteral("abc"));
    focusEvent(&edit, QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    EXPECT_EQ(edit.selectedText(), "abc");
    // Moving the caret drops the selection made by the first focus-in, so the checks below can
    // tell whether a later focus-in selects again.
    edit.setCursorPosition(1);
    // An activation focus-out followed by an activation focus-in models switching to another
    // window and back: nothing is selected and the caret stays at 1.
    focusEvent(&edit, QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    focusEvent(&edit, QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    EXPECT_EQ(edit.selectedText(), "");
    EXPECT_EQ(edit.cursorPosition(), 1);
    // Leaving it for another box and coming back selects again.
    focusEvent(&edit, QEvent::FocusOut, Qt::TabFocusReason);
    focusEvent(&edit, QEvent::FocusIn, Qt::TabFocusReason);
    EXPECT_EQ(edit.selectedText(), "abc");
}

}  // namespace

TEST(PasswordBox, ShowsAStarForEachCharacter) {
    QLineEdit edit;
    edit.setEchoMode(QLineEdit::Password);
    // A style sheet puts the widget under Qt's style-sheet style, so the password character hint
    // is read through that style.
    edit.setStyleSheet(QStringLiteral("QLineEdit { color: navy; }"));  // skinned windows keep it too
    EXPECT_EQ(edit.style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, &edit), int('*'));
}
