#pragma once
// The second-player sign-in of the duels played at one computer. Player one is the user signed in
// at the launcher; the dialog signs in player two from the same user table (exact login id, the
// launcher's password rule), lets player two pick an avatar, and lets player one choose the mouse or
// the keyboard (player two gets the other device).
#include "PubRecord.h"
#include "UserTable.h"

#include <QDialog>

#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qv::shared {

// What a duel takes from the dialog after OK.
struct SecondPlayer {
    int UserID = 0;
    QString UserNumber;
    QString UserName;
    QString HeadName;
    int InputMode = 0;  // 0: player one plays with the mouse, player two with the keyboard; 1: the reverse

    // The users who play with the mouse and with the keyboard, player one being `playerOne`.
    int mouseUser(int playerOne) const { return InputMode == 0 ? playerOne : UserID; }
    int keyboardUser(int playerOne) const { return InputMode == 0 ? UserID : playerOne; }
};

class TFightInterFrm : public QDialog {
    Q_OBJECT
public:
    explicit TFightInterFrm(const Systems& systems, QWidget* parent = nullptr);
    ~TFightInterFrm() override;

    // The results, valid after OK.
    SecondPlayer secondPlayer() const;

    // Handlers.
    void FormShow();
    void edNumberExit();
    void DBLookupComboBox1CloseUp(int index);
    void cbHeadChange();
    void ComboBox1Change();
    void cbModeChange();
    void btnOKClick();
    void suiButton1Click() { reject(); }

    // Controls, named as the dialog names them.
    QLineEdit *Edit3 = nullptr, *Edit1 = nullptr, *Edit2 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QLabel* Image2 = nullptr;
    QComboBox* cbMode = nullptr;
    QLineEdit *edNumber = nullptr, *edName = nullptr, *edPass = nullptr;
    QComboBox* DBLookupComboBox1 = nullptr;
    QComboBox* cbHead = nullptr;
    QLabel* ImageHead = nullptr;
    QComboBox* cbModeR = nullptr;
    QPushButton *btnOK = nullptr, *suiButton1 = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillFrom(const UserRow& user);

    Systems systems_;
    UserTable users_;
    bool shown_ = false;
    bool headChanged_ = false;
    int player2Id_ = 0;
    QString lookedUp_;  // the login id the boxes were last filled for
};

// Shows the dialog modally over `parent`; nullopt unless it ended with OK.
std::optional<SecondPlayer> signInSecondPlayer(const Systems& systems, QWidget* parent = nullptr);

}  // namespace qv::shared
