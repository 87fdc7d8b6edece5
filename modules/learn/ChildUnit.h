/*
 * Declares the drill window, which owns a DrillModel and its clock timer and builds a QuestionView
 * with a strip for the right and wrong marks. The window acts as the model's DrillHost, so the
 * model calls back into speak, showEmptyGroup and showJudged while it runs. The accessors expose
 * the controls to the handlers and to tests.
 */
#pragma once
// The drill's main window: the shared module frame around a view of DrillModel.
#include "DrillModel.h"
#include "ModuleFrame.h"
#include "QuestionView.h"

#include <QTimer>

#include <array>

namespace qv::learn {

// Private inheritance keeps the DrillHost callbacks out of the public interface; the constructor
// hands *this to model_ as its host.
class TChildFrm : public qv::shared::ModuleFrame, private DrillHost {
    Q_OBJECT
public:
    TChildFrm();
    ~TChildFrm() override;

    const DrillModel& model() const { return model_; }

    // The controls, for the handlers and for tests.
    QTimer& tMove() { return tMove_; }
    QWidget* Panel2() const { return view_; }
    QLabel* lWord() const { return view_->lWord(); }
    QWidget* pSign() const { return view_->pSign(); }
    // The row with this Tag (-1 to 6).
    QLabel* row(int tag) const { return view_->row(tag); }
    QLabel* iRight() const { return iRight_; }
    QLabel* iError() const { return iError_; }
    QLabel* statusPanel(int i) const { return status_[size_t(i)]; }
    QSpinBox* seSpeed() const { return view_->options().seSpeed; }
    QComboBox* comWordFont() const { return view_->options().comWordFont; }
    QComboBox* cbSel() const { return view_->options().cbSel; }

    // Handlers.
    void sbNewClick() override;
    void sbStopClick() override;
    void tMoveTimer();
    void Label5MouseMove(QLabel* row);
    void Label5Click(QLabel* row);
    // True when the key is consumed.
    bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void comWordFontChange();

protected:
    bool holdClock() override;
    void resumeClock(bool wasRunning) override;
    // Taken from the model, which resets it to 0 when a game ends.
    int currentWordId() const override { return model_.curWordId(); }
    void freeGameControls() override;
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // DrillHost
    void speak(const QString& word) override { speakWord(word); }
    void showEmptyGroup() override { showEmptyGroupBox(); }
    void showJudged() override;

    void buildView();
    void syncView();
    template <class Step>
    auto drive(Step&& step);
    void placeMark(QLabel* mark, int tag, int& shownAt);

    DrillModel model_;
    QTimer tMove_;
    qv::shared::QuestionView* view_ = nullptr;
    QWidget* markStrip_ = nullptr;
    QLabel* iRight_ = nullptr;
    QLabel* iError_ = nullptr;
    int rightAt_ = DrillModel::kNoMark;  // the row each mark stands at
    int errorAt_ = DrillModel::kNoMark;
    std::array<QLabel*, 3> status_{};
    // The question number last synced. When the model's number differs, syncView recomputes both
    // font sizes.
    int shownQuestion_ = 0;
    // Sizes for the word label and the choice rows. comWordFontChange overrides one of them until
    // the next question.
    int lWordSize_ = 36;
    int choiceSize_ = 16;
};

}  // namespace qv::learn
