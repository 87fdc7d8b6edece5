#pragma once
// The solo word dominoes window: the tile-table frame with the tiles left to deal, a thin view of
// DominoesModel.
#include "DominoesModel.h"
#include "TileTableFrame.h"

class QLabel;

namespace qv::dominoes {

class TChildFrm : public TileTableFrame, private DominoesHost {
    Q_OBJECT
public:
    TChildFrm();
    ~TChildFrm() override;

    const DominoesModel& model() const { return model_; }

    // The controls, for the handlers and for tests.
    QLabel* lHint() const { return lHint_; }

    // Handlers.
    void sbNewClick() override;
    void actNewExecute();
    void actReNewExecute();

protected:
    int currentWordId() const override { return model_.selectedWordId(); }
    void restartGame() override { actReNewExecute(); }
    void showEvent(QShowEvent* e) override;
    void syncView() override;

private:
    // DominoesHost
    void informAllDealt() override;
    void gameOver() override { ModuleFrame::gameOver(); }

    void buildView();

    DominoesModel model_;
    QLabel* lHint_ = nullptr;
};

}  // namespace qv::dominoes
