#pragma once
// The window piece both dominoes games are built on: the shared module frame with the table panel
// and its 25 word tiles, the tile options ("选中颜色：", "移动颜色：", "边框：", "字体："), the
// handlers of the tiles and the options, and the answers to the game that both windows give the
// same way. A game's window derives from it, adds its own controls and shows its model in syncView.
#include "ModuleFrame.h"
#include "TileGame.h"
#include "TileOptions.h"
#include "TileTableView.h"

#include <QColor>
#include <QFont>

#include <memory>
#include <optional>
#include <vector>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace qv::dominoes {

// The frame both tile games open with `caption`: graded selection, the rules as the hint, and the
// mastery question about the last pressed tile's word.
qv::shared::FrameConfig tileFrameConfig(const QString& caption);

class TileTableFrame : public qv::shared::ModuleFrame, protected virtual TileGameHost {
    Q_OBJECT
public:
    ~TileTableFrame() override;

    // The controls, for the handlers and for tests.
    QWidget* pBack() const { return pBack_; }
    QLabel* iBack() const { return iBack_; }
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
    ColorChooser chooseColor;
    FontChooser chooseFont;

    // Handlers.
    void actFetchExecute();
    void seSizeChange(int size);
    void btSelClick();
    void btMoveClick();
    void btFontClick();

protected:
    // `game` is the window's model, used from the first event on.
    TileTableFrame(const qv::shared::FrameConfig& config, TileGame& game);

    // The table panel, stretched in `area`.
    void buildTable(QBoxLayout* area);
    // "取牌" in the button bar after "新游戏", disabled until the first deal.
    void buildFetchButton();
    // The tile option rows in the window's own options.
    void buildTileOptions();
    // The first show lays the table's picture under the tiles; true that once.
    bool showTablePicture();
    // The 25 tiles, made once per window.
    void actCreateExecute();
    // The tiles as the table stands.
    void syncTiles();
    // Shows the game as it stands; every handler here ends with it.
    virtual void syncView() = 0;
    // An information box.
    void inform(const QString& title, const QString& text);

    void freeGameControls() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // TileGameHost
    void speak(const QString& word) override { speakWord(word); }
    void showEmptyGroup() override { showEmptyGroupBox(); }

private:
    void TileMouseDown(int i, tile::ShiftState shift, QPoint at);
    void TileMouseMove(QPoint at);
    void TileMouseUp();
    void pickColor(QColor& colour, QLineEdit* box);

    TileGame& game_;
    std::unique_ptr<TileTableView> tiles_;
    QWidget* pBack_ = nullptr;
    QLabel* iBack_ = nullptr;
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
