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

struct UserForm {
    ShadowTitle* title = nullptr;
    QLineEdit* edName = nullptr;
    QLineEdit* edPass = nullptr;
    QComboBox* cbHead = nullptr;
    QLabel* ImageHead = nullptr;
};

// Gives the named dialog its background and creates the title and boxes. Call it after creating
// the login id box and before the buttons: creation order is the tab order.
UserForm makeUserForm(QDialog* dialog, const QString& title);

// Title, login id row, the boxes, then the buttons at the bottom.
void layOutUserForm(QDialog* dialog, const UserForm& form, QWidget* number, QLayout* buttons);

}  // namespace lintrel
