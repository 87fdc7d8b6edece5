/*
 * Declares TChildFrm, which is the module frame and, privately, the BoardHost its FallBoard calls
 * back for word font sizes, speech and the empty-group box. The frame owns the board, the three
 * timers and raw pointers to widgets it parents itself. Handlers and control accessors are public
 * so tests can drive and inspect the window without real input.
 */
#pragma once
// The falling-word game's main window: the shared module frame around a view of FallBoard.
#include "FallBoard.h"
#include "ModuleFrame.h"
#include "tsControl.h"

#include <QTimer>

#include <array>

class QLabel;
class QSpinBox;

namespace qv::tumblestack {

using qv::fallboard::BoardHost;
using qv::fallboard::ColCount;
using qv::fallboard::FallBoard;
using qv::fallboard::RowCount;

// BoardHost is a private base: only board_, given *this in the constructor, reaches its callbacks.
class TChildFrm : public qv::shared::ModuleFrame, private BoardHost {
    Q_OBJECT
public:
    TChildFrm();
    ~TChildFrm() override;

    const FallBoard& board() const { return board_; }

    // The controls, for the handlers and for tests.
    QWidget* pBack() const { return pBack_; }
    QWidget* pWord() const { return pWord_; }
    QLabel* iAcceBack() const { return iAcceBack_; }
    QLabel* lHint() const { return lHint_; }
    QLabel* dImage() const { return dImage_; }
    QLabel* fImage() const { return fImage_; }
    qv::shared::TtsLabel* view(int index, int column) const { return view_[size_t(index)][size_t(column)]; }
    qv::shared::TtsImage* back(int index, int column) const { return back_[size_t(index)][size_t(column)]; }
    qv::shared::TtsImage* face(int row) const { return face_[size_t(row)]; }
    QSpinBox* spMove() const { return spMove_; }
    // Non-const so tests can check and stop the timers directly.
    QTimer& tMove() { return tMove_; }
    QTimer& tBurstL() { return tBurstL_; }
    QTimer& tTurn() { return tTurn_; }

    // Handlers.
    void sbNewClick() override;
    void sbStopClick() override;
    void tMoveTimer();
    void tBurstLTimer();
    void tTurnTimer();
    void spMoveChange(int value);
    void actClickExecute(qv::shared::TtsLabel* label);
    void WordMouseDown(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);

protected:
    // The frame's current word is the board's selected word; WordMouseDown treats an id of 0 or
    // below as none.
    int currentWordId() const override { return board_.selectedWordId(); }
    // Restarting goes through the same path as the new-game button.
    void restartGame() override { sbNewClick(); }
    void freeGameControls() override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // BoardHost
    int wordFontSize(const QString& word) override;
    void speak(const QString& word) override { speakWord(word); }
    void showEmptyGroup() override { showEmptyGroupBox(); }

    void buildView();
    qv::shared::TtsImage* makeBack(QWidget* parent, int index, int column);
    // The cells that the first game needs beyond the card backs.
    void actCreate();
    void placeColumns();
    void drawFaces();
    void syncView();
    void syncTimers();
    void showLastMatch(const QString& match);

    // Declared before the timers and widgets, so it is constructed first from the init list.
    FallBoard board_;
    // Set by the first new game and never cleared; gates the pause button.
    bool newPressed_ = false;
    QTimer tMove_, tBurstL_, tTurn_;
    QWidget* pBack_ = nullptr;
    QWidget* pWord_ = nullptr;
    QLabel* bottomImage_ = nullptr;
    QLabel* iAcceBack_ = nullptr;
    QLabel* lHint_ = nullptr;
    QLabel* dImage_ = nullptr;
    QLabel* fImage_ = nullptr;
    QSpinBox* spMove_ = nullptr;
    // Column 0 holds the meaning backs in pBack_, column 1 the word backs in pWord_; entries stay
    // null until built, column 1 and the labels and faces until actCreate.
    std::array<std::array<qv::shared::TtsImage*, ColCount>, RowCount> back_{};
    std::array<std::array<qv::shared::TtsLabel*, ColCount>, RowCount> view_{};
    std::array<qv::shared::TtsImage*, RowCount> face_{};
};

}  // namespace qv::tumblestack
