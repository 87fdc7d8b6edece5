#pragma once
// The profile dialog: changes the signed-in user's nickname, password and avatar.
#include <QDialog>

#include "PubRecord.h"
#include "UserForm.h"

class QLineEdit;
class QPushButton;

namespace lintrel {

class TRegisterFrm : public QDialog, public UserBoxes {
    Q_OBJECT
public:
    TRegisterFrm(qv::shared::Systems& systems, QWidget* parent = nullptr);

    // Fills the boxes from the record (also run when the dialog is shown).
    void FormShow();
    void btnOKClick();

    QLineEdit* edNumber = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    qv::shared::Systems& systems_;
    bool filled_ = false;
};

}  // namespace lintrel
