#pragma once
// The sign-in dialog: offers the users who signed in here, creates a new user for an unknown login id,
// checks the password and fills the user fields of the launcher's record.
#include <QDialog>

#include "PubRecord.h"
#include "UserForm.h"
#include "UserDirectory.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace lintrel {

class TInterFrm : public QDialog, public UserBoxes {
    Q_OBJECT
public:
    TInterFrm(qv::shared::Systems& systems, QWidget* parent = nullptr);
    ~TInterFrm() override;

    // Opens the user lists and fills the boxes from the current history row. False (after the
    // database box) when the database cannot be used: the launcher then ends.
    bool FormShow();

    void btnOKClick();
    void btnEditClick();
    void DBLookupComboBox1Pick(int row);

    // Runs the profile dialog for "修改"; tests replace it.
    std::function<void(qv::shared::Systems&)> showProfile;

    QLineEdit* edNumber = nullptr;
    QComboBox* DBLookupComboBox1 = nullptr;
    QPushButton* btnEdit = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    // Fills nickname and avatar from the user of exactly this login id; blanks them for anyone else.
    void fillFrom(const QString& number);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void setHead(const QString& head);
    void displayHead();
    void normaliseBoxes();
    void fillRecord(int userId);

    qv::shared::Systems& systems_;
    UserDirectory users_;
    bool usable_ = false;   // the database answered FormShow's queries
    bool painted_ = false;  // pictures wait for the first paint: the dialog must not wait for them
};

}  // namespace lintrel
