#pragma once
// The two-player drill's main window: the shared module frame around a view of DuelModel, with the
// second player signed in before the window opens.
#include "DuelFrame.h"
#include "DuelModel.h"
#include "QuestionView.h"

#include <QTimer>

#include <array>

namespace qv::wordduel {

class TChildFrm : public qv::shared::DuelFrame, private DuelHost {
    Q_OBJECT
public:
    TChildFrm();
    ~TChildFrm() override;

    const DuelModel& model() const { return model_; }

    // Controls, for the handlers and for tests.
    QLabel* lLeft() const { return lLeft_; }
    QLabel* lRight() const { return lRight_; }
    qv::shared::NameLabel* UserL() const { return userL_; }
    qv::shared::NameLabel* UserR() const { return userR_; }
    QLabel* iUserL() const { return iUserL_; }
    QLabel* iUserR() const { return iUserR_; }
    // Counters: side 0 mouse (left), 1 keyboard (right); 0 right, 1 wrong, 2 score, 3 seconds left.
    QLabel* counter(int side, int which) const { return counters_[size_t(side)][size_t(which)]; }
    QLabel* mark(int side, bool right) const { return marks_[size_t(side)][right ? 0 : 1]; }
    QWidget* Panel2() const { return view_; }
    QLabel* lWord() const { return view_->lWord(); }
    QLabel* row(int tag) const { return view_->row(tag); }
    QComboBox* cbSel() const { return view_->options().cbSel; }
    QComboBox* comWordFont() const { return view_->options().comWordFont; }
    QSpinBox* seSpeed() const { return view_->options().seSpeed; }
    QTimer& tMove() { return tMove_; }

    // Handlers.
    void sbNewClick() override;
    void tMoveTimer();
    void Label5MouseMove(int tag);
    void Label5Click();
    // True when the key is consumed.
    bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);

protected:
    void freeGameControls() override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    // DuelHost
    void speak(const QString& word) override { speakWord(word); }
    void holdJudged() override;

    void buildView();
    void syncView();
    void placeBar(QLabel* bar, int tag);

    DuelModel model_;
    QTimer tMove_;
    qv::shared::QuestionView* view_ = nullptr;
    QWidget* panel1_ = nullptr;
    QWidget* panel13_ = nullptr;
    QLabel* lLeft_ = nullptr;
    QLabel* lRight_ = nullptr;
    std::array<std::array<QLabel*, 2>, 2> marks_{};
    std::array<std::array<QLabel*, 4>, 2> counters_{};
    std::array<QLabel*, 2> timeCaptions_{};
    qv::shared::NameLabel* userL_ = nullptr;
    qv::shared::NameLabel* userR_ = nullptr;
    QLabel* iUserL_ = nullptr;
    QLabel* iUserR_ = nullptr;
    int shownQuestion_ = 0;
};

}  // namespace qv::wordduel
