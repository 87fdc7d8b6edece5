#pragma once
// What the sign-in and profile dialogs share: background, title, and the nickname, password and
// avatar boxes under the login id, laid out alike.
#include <QString>

class QComboBox;
class QDialog;
class QLabel;
class QLayout;
class QLineEdit;
class QWidget;

namespace lintrel {

class ShadowTitle;

// The boxes both dialogs show under the login id; the dialogs expose them by these names.
struct UserBoxes {
    QLineEdit* edName = nullptr;
    QLineEdit* edPass = nullptr;
    QComboBox* cbHead = nullptr;
    QLabel* ImageHead = nullptr;
};

// Gives the named dialog its background and creates its title and `boxes`. Call it after creating
// the login id box and before the buttons: creation order is the tab order.
ShadowTitle* makeUserForm(QDialog* dialog, const QString& title, UserBoxes& boxes);

// Title, login id row, the boxes, then the buttons at the bottom.
void layOutUserForm(QDialog* dialog, ShadowTitle* title, const UserBoxes& boxes, QWidget* number, QLayout* buttons);

}  // namespace lintrel
