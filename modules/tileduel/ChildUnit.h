#pragma once
// The dominoes window against the computer: the tile-table frame with the score column and the
// turn clock; a thin view of TileduelModel. The computer's move runs on a step timer, so the
// window stays live during it without running anything inside it.
#include "NameLabel.h"
#include "TileTableFrame.h"
#include "TileduelModel.h"

class QLabel;
class QPushButton;
class QSpinBox;
class QTimer;

namespace qv::tileduel {

class TChildFrm : public qv::dominoes::TileTableFrame, private TileduelHost {
    Q_OBJECT
public:
    TChildFrm();
    ~TChildFrm() override;

    // The frame's setup, then the player's picture and nickname.
    void ApplySystems(const qv::shared::Systems& systems);

    const TileduelModel& model() const { return model_; }

    // The controls, for the handlers and for tests.
    QWidget* pCircs() const { return pCircs_; }
    QLabel* iUser() const { return iUser_; }
    QLabel* iUserL() const { return iUserL_; }
    qv::shared::NameLabel* User() const { return User_; }
    QLabel* UserL() const { return UserL_; }
    QLabel* lHi() const { return lHi_; }
    QLabel* lTime() const { return lTime_; }
    QLabel* lRe() const { return lRe_; }
    QLabel* lScore() const { return lScore_; }
    QLabel* lScoreR() const { return lScoreR_; }
    QLabel* lHint() const { return lHint_; }
    QPushButton* sbPass() const { return sbPass_; }
    QPushButton* sbSurr() const { return sbSurr_; }
    QSpinBox* spMove() const { return spMove_; }
    QTimer* tMove() const { return tMove_; }
    // The timer that runs the computer's move step by step.
    QTimer* tStep() const { return tStep_; }

    // Handlers.
    void sbNewClick() override;
    void actNewExecute();
    void actReNewExecute();
    void sbPassClick();
    void sbSurrClick();
    void tMoveTimer();
    void stepTimer();

protected:
    int currentWordId() const override { return model_.selectedWordId(); }
    void restartGame() override { actReNewExecute(); }
    bool holdClock() override { return model_.holdClock(); }
    void resumeClock(bool was) override { model_.resumeClock(was); }
    void freeGameControls() override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void syncView() override;

private:
    // TileduelHost
    void turnSound() override;
    void informAllDealt() override;
    void informOpponentPass() override;
    bool askNewGame(const QString& title, const QString& text) override;
    void renewGame() override { actReNewExecute(); }
    void scheduleStep(int ms) override;

    void buildView();
    void buildScoreColumn();
    void placeScoreColumn();
    void placeTurnLabels();

    TileduelModel model_;
    QWidget* pCircs_ = nullptr;
    QLabel* iUser_ = nullptr;
    QLabel* iUserL_ = nullptr;
    qv::shared::NameLabel* User_ = nullptr;
    QLabel* UserL_ = nullptr;
    QLabel* lHi_ = nullptr;
    QLabel* lTime_ = nullptr;
    QLabel* lRe_ = nullptr;
    QLabel* lStat_ = nullptr;
    QLabel* lHeads_ = nullptr;
    QLabel* lScore_ = nullptr;
    QLabel* lColon_ = nullptr;
    QLabel* lScoreR_ = nullptr;
    QLabel* lHint_ = nullptr;
    QPushButton* sbPass_ = nullptr;
    QPushButton* sbSurr_ = nullptr;
    QSpinBox* spMove_ = nullptr;
    QTimer* tMove_ = nullptr;
    QTimer* tStep_ = nullptr;
};

}  // namespace qv::tileduel
