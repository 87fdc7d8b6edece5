/*
 * Builds the window both dominoes games share around a TileGame: the frame settings, the table
 * panel with its background picture, the "取牌" button and the tile option rows. Mouse events from
 * the tile view, the fetch button and the size option are passed to the game and followed by
 * syncView. The colours chosen are kept here and handed to the tile view in syncTiles. The panel's
 * size is pushed into the game on every resize, and again before fetching or resizing cells, so
 * dealing and centring use the panel as it is now.
 */
#include "TileTableFrame.h"

#include "mediapak/mediapak.h"
#include "ui/prompter.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace qv::dominoes {

namespace {

const QColor kPlacedColor(123, 33, 2);      // 139643
const QColor kPressedColor(255, 255, 255);  // the edit box's own colour
const QColor kTableColor(236, 233, 216);    // the table panel's

}  // namespace

// The settings give graded selection, one-player statistics and a pause that is never enabled; the
// hint shows the rules text.
qv::shared::FrameConfig tileFrameConfig(const QString& caption) {
    qv::shared::FrameConfig c;
    c.caption = caption;
    c.selection = qv::shared::FrameConfig::Selection::Graded;
    c.stats = qv::shared::FrameConfig::Stats::OnePlayer;
    c.quitName = QStringLiteral("sbQuit");
    c.pause = qv::shared::FrameConfig::Pause::AlwaysDisabled;
    c.masteryQuestion = QStringLiteral("是否将该单词的熟悉程度设为最高级？");
    c.speechSpeed = 100;
    c.speechFlags = 100;
    c.stopSpeechAtClose = false;
    c.hint = tileRulesText();
    return c;
}

// selColor_ starts as the placed colour and moveColor_ as the pressed colour; both choosers start
// as the real Qt dialogs owned by this window.
TileTableFrame::TileTableFrame(const qv::shared::FrameConfig& config, TileGame& game)
    : ModuleFrame(config), game_(game), selColor_(kPlacedColor), moveColor_(kPressedColor) {
    chooseColor = colorDialog(this);
    chooseFont = fontDialog(this);
}

TileTableFrame::~TileTableFrame() = default;

QColor TileTableFrame::tableColor() const { return kTableColor; }

void TileTableFrame::buildTable(QBoxLayout* area) {
    const TablePanel table = makeTablePanel(playArea(), kTableColor);
    pBack_ = table.pBack;
    iBack_ = table.iBack;
    // The filter catches the panel's resize events; eventFilter handles them.
    pBack_->installEventFilter(this);
    area->addWidget(pBack_, 1);
    // The view's three handlers send press, move and release back through this frame, which
    // forwards them to the game.
    tiles_ = std::make_unique<TileTableView>(
        pBack_, TileTableView::Handlers{[this](int i, tile::ShiftState s, QPoint at) { TileMouseDown(i, s, at); },
                                        [this](QPoint at) { TileMouseMove(at); }, [this] { TileMouseUp(); }});
}

void TileTableFrame::buildFetchButton() {
    sbFetch_ = new QPushButton(QStringLiteral("取牌"), this);
    sbFetch_->setObjectName(QStringLiteral("sbFetch"));
    sbFetch_->setFocusPolicy(Qt::NoFocus);
    sbFetch_->setEnabled(false);
    // The button is inserted just after the new-game button and starts disabled.
    buttonBar()->insertWidget(buttonBar()->indexOf(sbNew()) + 1, sbFetch_);
    connect(sbFetch_, &QPushButton::clicked, this, [this] { actFetchExecute(); });
}

void TileTableFrame::buildTileOptions() {
    const TileOptionRows rows = addTileOptions(this, ownOptions(), selColor_, moveColor_, TileGame::kDefaultCell);
    edSel_ = rows.edSel;
    edMove_ = rows.edMove;
    edFont_ = rows.edFont;
    btSel_ = rows.btSel;
    btMove_ = rows.btMove;
    btFont_ = rows.btFont;
    seSize_ = rows.seSize;
    connect(btSel_, &QPushButton::clicked, this, [this] { btSelClick(); });
    connect(btMove_, &QPushButton::clicked, this, [this] { btMoveClick(); });
    connect(seSize_, &QSpinBox::valueChanged, this, [this](int v) { seSizeChange(v); });
    connect(btFont_, &QPushButton::clicked, this, [this] { btFontClick(); });
}

// The picture is loaded only once: the call returns false when one is already there. After
// loading, the picture is sized to the panel and lowered beneath its siblings in pBack.
bool TileTableFrame::showTablePicture() {
    if (!iBack_->pixmap().isNull()) return false;
    pLoadBitmap(iBack_, "Bottom");
    iBack_->setGeometry(pBack_->rect());
    iBack_->lower();
    // The picture covers the table, so the table's colour beneath it needs no painting.
    iBack_->setAttribute(Qt::WA_OpaquePaintEvent, !iBack_->pixmap().isNull());
    return true;
}

// Keeps the picture covering the panel and the game's table size current, then passes the event
// on, so no resize is swallowed.
bool TileTableFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == pBack_ && event->type() == QEvent::Resize) {
        iBack_->setGeometry(pBack_->rect());
        game_.setTableSize(pBack_->size());
    }
    return ModuleFrame::eventFilter(watched, event);
}

void TileTableFrame::actCreateExecute() { tiles_->create(edFont_->font()); }

// The size is refreshed first because a draw places the tile relative to the table's bottom edge.
void TileTableFrame::actFetchExecute() {
    game_.setTableSize(pBack_->size());
    game_.fetch();
    syncView();
}

void TileTableFrame::TileMouseDown(int i, tile::ShiftState shift, QPoint at) {
    game_.press(i, shift, at);
    syncView();
}

void TileTableFrame::TileMouseMove(QPoint at) {
    // The view is synced only when the protocol reports that something moved.
    if (game_.move(at)) syncView();
}

void TileTableFrame::TileMouseUp() {
    game_.release();
    syncView();
}

// The table size must be set first, because setCellSize re-centres the placed tiles on it once a
// game has been created.
void TileTableFrame::seSizeChange(int size) {
    game_.setTableSize(pBack_->size());
    game_.setCellSize(size);
    syncView();
}

// The view is synced only when a colour was chosen; a cancel leaves it as it is.
void TileTableFrame::pickColor(QColor& colour, QLineEdit* box) {
    if (qv::dominoes::pickColor(chooseColor, colour, box)) syncView();
}

void TileTableFrame::btSelClick() { pickColor(selColor_, edSel_); }

// The pressed colour had no dialog of its own; it gets the same one.
void TileTableFrame::btMoveClick() { pickColor(moveColor_, edMove_); }

// The font goes straight to the tile view; the table's state does not change, so no sync follows.
void TileTableFrame::btFontClick() {
    if (const std::optional<QFont> f = pickFont(chooseFont, edFont_, btFont_)) tiles_->setFont(*f);
}

// The colours are given in Look's order: table, pressed, placed.
void TileTableFrame::syncTiles() { tiles_->sync(game_.table(), {kTableColor, moveColor_, selColor_}); }

// Shows an information box with a single OK button.
void TileTableFrame::inform(const QString& title, const QString& text) {
    qv::ui::prompter().ask(this, title, text, qv::ui::Buttons::Ok, qv::ui::Icon::Information);
}

void TileTableFrame::freeGameControls() { tiles_->free(); }

}  // namespace qv::dominoes
