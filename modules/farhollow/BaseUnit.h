#pragma once
// The card game's window: the shared module frame around a view of CardGame. It mirrors the places,
// sizes and visibility of the card images, paints faces, the hint and the table picture, and runs
// the game's timers.
#include "CardGame.h"
#include "ModuleFrame.h"
#include "NameLabel.h"
#include "tsControl.h"

#include <QImage>
#include <QPixmap>
#include <QTimer>

#include <array>

class QButtonGroup;
class QLabel;
class QSpinBox;

namespace qv::farhollow {

using qv::shared::TtsImage;

class TBaseFrm : public qv::shared::ModuleFrame, private CardHost {
    Q_OBJECT
public:
    explicit TBaseFrm(const QString& rules);
    ~TBaseFrm() override;

    // The frame's set-up, then the user's name and picture.
    void ApplySystems(const qv::shared::Systems& systems);

    const CardGame& game() const { return game_; }

    // The controls, for the handlers and for tests.
    QWidget* BackPanel() const { return backPanel_; }
    QLabel* iBottomPic() const { return iBottomPic_; }
    QLabel* UserIco() const { return userIco_; }
    qv::shared::NameLabel* UserName() const { return userName_; }
    // The card images are made when a game first shows one.
    TtsImage* ArrView(int r, int c) { return makeCards(), views_[size_t(r)][size_t(c)]; }
    TtsImage* ArrBack(int r, int c) { return makeCards(), backs_[size_t(r)][size_t(c)]; }
    QLabel* ArrShadow(int r, int c) { return makeCards(), shadows_[size_t(r)][size_t(c)]; }
    QLabel* lgImage() const { return lgImage_; }
    QLabel* iShadow() const { return iShadow_; }
    QLabel* DealImage() const { return dealImage_; }
    QLabel* HintImage() const { return hintImage_; }
    QSpinBox* spReNumber() const { return spReNumber_; }
    QSpinBox* spInte() const { return spInte_; }
    QSpinBox* spHint() const { return spHint_; }
    QButtonGroup* rgAlign() const { return rgAlign_; }
    QButtonGroup* rgNew() const { return rgNew_; }
    QButtonGroup* rgInte() const { return rgInte_; }
    QAction* miQuit() const { return miQuit_; }
    QTimer& tDeal() { return tDeal_; }
    QTimer& tTurn() { return tTurn_; }
    QTimer& tHint() { return tHint_; }
    QTimer& tFade() { return tFade_; }

    // Handlers.
    void sbNewClick() override;
    void actNewExecute();
    void sbStopClick() override;
    void rgAlignClick(int item);
    void rgNewClick(int item);
    void rgInteClick(int item);
    void spHintChange(int value);
    void CardBackMouseDown(TtsImage* back);
    void CardFrontMouseDown(TtsImage* face, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
    void tDealTimer();
    void tTurnTimer();
    void tHintTimer();
    void tFadeTimer();

protected:
    int currentWordId() const override { return game_.currentWordId(); }
    void freeGameControls() override;
    void showEvent(QShowEvent* e) override;
    bool canClose() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // CardHost
    void cardTouched(int status, const QString& word) override;
    void facesPainted() override;
    void tableChanged() override;
    void processPending() override;
    void fadeFrame(int frame) override;
    void runDeferred(Request r) override;

    void buildView();
    void makeCards();
    void buildOptions();
    void syncView();
    void syncTimers();
    void BackPanelResize();
    void paintHint();

    CardGame game_;
    QTimer tDeal_, tTurn_, tHint_, tFade_;

    QWidget* backPanel_ = nullptr;
    QLabel* iBottomPic_ = nullptr;
    QLabel* userIco_ = nullptr;
    qv::shared::NameLabel* userName_ = nullptr;
    QLabel* lgImage_ = nullptr;
    QLabel* iShadow_ = nullptr;
    QLabel* dealImage_ = nullptr;
    QLabel* hintImage_ = nullptr;
    std::array<std::array<QLabel*, CardGame::kCols>, CardGame::kRows> shadows_{};
    std::array<std::array<TtsImage*, CardGame::kCols>, CardGame::kRows> views_{};
    std::array<std::array<TtsImage*, CardGame::kCols>, CardGame::kRows> backs_{};
    std::array<std::array<QImage, CardGame::kCols>, CardGame::kRows> faces_{};
    QSpinBox* spReNumber_ = nullptr;
    QSpinBox* spInte_ = nullptr;
    QSpinBox* spHint_ = nullptr;
    QButtonGroup* rgAlign_ = nullptr;
    QButtonGroup* rgNew_ = nullptr;
    QButtonGroup* rgInte_ = nullptr;
    QAction* miQuit_ = nullptr;

    QPixmap bottom_;    // the "Bottom" picture as loaded
    QImage fadeTable_;  // the table picture at table size while a pair fades
    QImage hint_;
    bool cursorSet_ = false;
};

}  // namespace qv::farhollow
