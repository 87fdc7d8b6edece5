#pragma once
// The dominoes window against the computer: the shared module frame around the tile table, the
// score column and the turn clock; a thin view of TileduelModel. The computer's move runs on a
// step timer, so the window stays live during it without running anything inside it.
#include "ModuleFrame.h"
#include "TileOptions.h"
#include "TileTableView.h"
#include "TileduelModel.h"

#include <QColor>
#include <QFont>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimer;

namespace qv::tileduel {

class TChildFrm : public qv::shared::ModuleFrame, private TileduelHost {
    Q_OBJECT
public:
    TChildFrm();
    ~TChildFrm() override;

    // The frame's setup, then the player's picture and nickname.
    void ApplySystems(const qv::shared::Systems& systems);

    const TileduelModel& model() const { return model_; }

    // The controls, for the handlers and for tests.
    QWidget* pBack() const { return pBack_; }
    QLabel* iBack() const { return iBack_; }
    QWidget* pCircs() const { return pCircs_; }
    QLabel* iUser() const { return iUser_; }
    QLabel* iUserL() const { return iUserL_; }
    QLabel* User() const { return User_; }
    QLabel* UserL() const { return UserL_; }
    QLabel* lHi() const { return lHi_; }
    QLabel* lTime() const { return lTime_; }
    QLabel* lRe() const { return lRe_; }
    QLabel* lScore() const { return lScore_; }
    QLabel* lScoreR() const { return lScoreR_; }
    QLabel* lHint() const { return lHint_; }
    QPushButton* sbFetch() const { return sbFetch_; }
    QPushButton* sbPass() const { return sbPass_; }
    QPushButton* sbSurr() const { return sbSurr_; }
    QSpinBox* spMove() const { return spMove_; }
    QSpinBox* seSize() const { return seSize_; }
    QTimer* tMove() const { return tMove_; }
    // The timer that runs the computer's move step by step.
    QTimer* tStep() const { return tStep_; }
    qv::shared::TWordStyle* tile(int i) const { return tiles_->tile(i); }
    QColor placedColor() const { return selColor_; }
    QColor tableColor() const;

    qv::dominoes::ColorChooser chooseColor;
    qv::dominoes::FontChooser chooseFont;

    // Handlers.
    void sbNewClick() override;
    void actNewExecute();
    void actReNewExecute();
    void actFetchExecute();
    void sbPassClick();
    void sbSurrClick();
    void tMoveTimer();
    void stepTimer();
    void seSizeChange(int size);
    void pickColor(QColor& colour, QLineEdit* box);
    void btFontClick();

protected:
    int currentWordId() const override { return model_.selectedWordId(); }
    void restartGame() override { actReNewExecute(); }
    bool holdClock() override { return model_.holdClock(); }
    void resumeClock(bool was) override { model_.resumeClock(was); }
    void freeGameControls() override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // TileduelHost
    std::optional<std::vector<TileWord>> reselect() override;
    int randomBelow(int n) override;
    void speak(const QString& word) override { speakWord(word); }
    void turnSound() override;
    void recordRight(int wordId) override;
    void showEmptyGroup() override { showEmptyGroupBox(); }
    void informAllDealt() override;
    void informOpponentPass() override;
    bool askNewGame(const QString& title, const QString& text) override;
    void renewGame() override { actReNewExecute(); }
    void scheduleStep(int ms) override;

    void buildView();
    void buildScoreColumn();
    void placeScoreColumn();
    void placeTurnLabels();
    void TileMouseDown(int i, tile::ShiftState shift, QPoint at);
    void TileMouseMove(QPoint at);
    void TileMouseUp();
    void syncView();

    TileduelModel model_;
    std::unique_ptr<qv::dominoes::TileTableView> tiles_;
    QWidget* pBack_ = nullptr;
    QLabel* iBack_ = nullptr;
    QWidget* pCircs_ = nullptr;
    QLabel* iUser_ = nullptr;
    QLabel* iUserL_ = nullptr;
    QLabel* User_ = nullptr;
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
    QPushButton* sbFetch_ = nullptr;
    QPushButton* sbPass_ = nullptr;
    QPushButton* sbSurr_ = nullptr;
    QLineEdit* edSel_ = nullptr;
    QLineEdit* edMove_ = nullptr;
    QLineEdit* edFont_ = nullptr;
    QPushButton* btFont_ = nullptr;
    QSpinBox* spMove_ = nullptr;
    QSpinBox* seSize_ = nullptr;
    QTimer* tMove_ = nullptr;
    QTimer* tStep_ = nullptr;
    QColor selColor_;
    QColor moveColor_;
};

}  // namespace qv::tileduel
