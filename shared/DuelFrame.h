#pragma once
// The frame of the duels played at one computer: a module window that signs the second player in
// (TFightInterFrm) before it opens, keeps who plays with the mouse and who with the keyboard, grades
// each one's answers (study(0) the mouse player's, study(1) the keyboard player's) and shows each
// one's statistics ("鼠标玩家" on qGrade, "键盘玩家" on qGradeR).
#include "FightInter.h"
#include "ModuleFrame.h"
#include "NameLabel.h"

class QLabel;

namespace qv::shared {

class DuelFrame : public ModuleFrame {
    Q_OBJECT
public:
    using ModuleFrame::ModuleFrame;

    // Signs the second player in (modally); false when the dialog did not end with OK, and the
    // window is not to open.
    bool ApplySystems(const Systems& systems);
    // The players after the dialog (or given directly): shown on the player panels.
    void applyPlayers(const SecondPlayer& player2);

    const SecondPlayer& player2() const { return player2_; }
    int mouseUser() const { return player2_.mouseUser(systems().UserID); }
    int keyboardUser() const { return player2_.keyboardUser(systems().UserID); }

protected:
    // Where applyPlayers shows player one's avatar and nickname (always the first pair) and player
    // two's, whichever device each plays with.
    void setPlayerViews(QLabel* iUserL, NameLabel* UserL, QLabel* iUserR, NameLabel* UserR);
    int playerUserId(int player) const override { return player == 0 ? mouseUser() : keyboardUser(); }

private:
    SecondPlayer player2_;
    QLabel* iUserL_ = nullptr;
    NameLabel* UserL_ = nullptr;
    QLabel* iUserR_ = nullptr;
    NameLabel* UserR_ = nullptr;
};

}  // namespace qv::shared
