#pragma once
// The two-board duel's main window: the shared module frame around two painted boards of DuelGame,
// the mouse board on the left and the keyboard board on the right, with the second player signed
// in before the window opens.
#include "BoardPainter.h"
#include "DuelGame.h"
#include "DuelFrame.h"

#include <QTimer>

class QLabel;
class QSpinBox;

namespace qv::tumbleduel {

class TChildFrm : public qv::shared::DuelFrame, private qv::fallboard::BoardHost {
    Q_OBJECT
public:
    TChildFrm();
    ~TChildFrm() override;

    const DuelGame& game() const { return game_; }

    // Controls, for the handlers and for tests.
    QWidget* pBack() const { return pBack_; }
    BoardPanel* pLeft() const { return boards_[Mouse]; }
    BoardPanel* pRight() const { return boards_[Keyboard]; }
    qv::shared::NameLabel* UserL() const { return userL_; }
    qv::shared::NameLabel* UserR() const { return userR_; }
    QSpinBox* spMove() const { return spMove_; }
    QTimer& tMove() { return tMove_; }
    QTimer& tBurst(Side s) { return tBurst_[size_t(s)]; }

    // Handlers.
    void sbNewClick() override;
    void sbStopClick() override;
    void tMoveTimer();
    void tBurstTimer(Side s);
    void actClickExecute(int column, int index);
    // A Windows virtual-key code for the keyboard board.
    void FormKeyDown(int virtualKey);

protected:
    void restartGame() override { sbNewClick(); }
    void freeGameControls() override;
    bool previewKey(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    // BoardHost, for both boards
    int wordFontSize(const QString& word) override;
    void speak(const QString& word) override { speakWord(word); }
    // The duel replays its one list: no board selects again.
    void showEmptyGroup() override {}

    void buildView();
    void syncView();
    void slide(Side s);

    DuelGame game_;
    QTimer tMove_;
    std::array<QTimer, 2> tBurst_;
    QWidget* pBack_ = nullptr;
    std::array<BoardPanel*, 2> boards_{};
    QLabel* iUserL_ = nullptr;
    QLabel* iUserR_ = nullptr;
    qv::shared::NameLabel* userL_ = nullptr;
    qv::shared::NameLabel* userR_ = nullptr;
    QSpinBox* spMove_ = nullptr;
    bool soundPlayed_ = false;
};

}  // namespace qv::tumbleduel
