#pragma once
// The solo word dominoes window: the shared module frame around a table of word tiles, a thin view
// of DominoesModel.
#include "DominoesModel.h"
#include "ModuleFrame.h"
#include "TileOptions.h"
#include "TileTableView.h"

#include <QColor>
#include <QFont>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace qv::dominoes {

class TChildFrm : public qv::shared::ModuleFrame, private DominoesHost {
    Q_OBJECT
public:
    TChildFrm();
    ~TChildFrm() override;

    const DominoesModel& model() const { return model_; }

    // The controls, for the handlers and for tests.
    QWidget* pBack() const { return pBack_; }
    QLabel* iBack() const { return iBack_; }
    QLabel* lHint() const { return lHint_; }
    QPushButton* sbFetch() const { return sbFetch_; }
    QLineEdit* edSel() const { return edSel_; }
    QLineEdit* edMove() const { return edMove_; }
    QLineEdit* edFont() const { return edFont_; }
    QPushButton* btSel() const { return btSel_; }
    QPushButton* btMove() const { return btMove_; }
    QPushButton* btFont() const { return btFont_; }
    QSpinBox* seSize() const { return seSize_; }
    // Tile i ("Word" followed by i), null before the first game.
    qv::shared::TWordStyle* tile(int i) const { return tiles_->tile(i); }

    QColor placedColor() const { return selColor_; }
    QColor pressedColor() const { return moveColor_; }
    QColor tableColor() const;

    // The colour and font dialogs; tests put scripted answers here. nullopt: cancelled.
    qv::dominoes::ColorChooser chooseColor;
    qv::dominoes::FontChooser chooseFont;

    // Handlers.
    void sbNewClick() override;
    void actNewExecute();
    void actReNewExecute();
    void actFetchExecute();
    void seSizeChange(int size);
    void btSelClick();
    void btMoveClick();
    void btFontClick();

protected:
    int currentWordId() const override { return model_.selectedWordId(); }
    void restartGame() override { actReNewExecute(); }
    void freeGameControls() override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // DominoesHost
    std::optional<std::vector<TileWord>> reselect() override;
    int randomBelow(int n) override;
    void speak(const QString& word) override { speakWord(word); }
    void recordRight(int wordId) override;
    void showEmptyGroup() override { showEmptyGroupBox(); }
    void informAllDealt() override;
    void gameOver() override { ModuleFrame::gameOver(); }

    void buildView();
    void actCreateExecute();
    void TileMouseDown(int i, tile::ShiftState shift, QPoint at);
    void TileMouseMove(QPoint at);
    void TileMouseUp();
    void syncView();
    void pickColor(QColor& colour, QLineEdit* box);

    DominoesModel model_;
    std::unique_ptr<TileTableView> tiles_;
    QWidget* pBack_ = nullptr;
    QLabel* iBack_ = nullptr;
    QLabel* lHint_ = nullptr;
    QPushButton* sbFetch_ = nullptr;
    QLineEdit* edSel_ = nullptr;
    QLineEdit* edMove_ = nullptr;
    QLineEdit* edFont_ = nullptr;
    QPushButton* btSel_ = nullptr;
    QPushButton* btMove_ = nullptr;
    QPushButton* btFont_ = nullptr;
    QSpinBox* seSize_ = nullptr;
    QColor selColor_;
    QColor moveColor_;
};

}  // namespace qv::dominoes
