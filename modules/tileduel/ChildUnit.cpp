/*
 * Runs the window for a game of word dominoes against the computer. It lays out a tile table and a
 * fixed-width score column in the play area, puts Pass and a tile-count hint in the button bar,
 * and adds a per-turn seconds spinner to the options. Each handler forwards the action to
 * TileduelModel and then calls syncView, which copies the model's texts, scores and enabled flags
 * back into the controls. Two timers drive play: tMove_ runs the turn clock once a second, and the
 * single-shot tStep_ runs one step of the computer's move each time the model calls scheduleStep.
 * The model calls back through the TileduelHost methods for sounds, message boxes and restarts.
 */
#include "ChildUnit.h"

#include "mediapak/mediapak.h"
#include "ui/busycursor.h"
#include "ui/fonts.h"
#include "ui/prompter.h"
#include "ui/skin.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace qv::tileduel {

namespace {

// kColumnWidth is the fixed width of the score column, and kPicture is the side of the two square
// head pictures in it.
constexpr int kColumnWidth = 130;
constexpr int kPicture = 64;

// Takes the shared tile-table configuration under this window's title and also sets
// holdClockOnQuit.
qv::shared::FrameConfig tileduelConfig() {
    qv::shared::FrameConfig c = qv::dominoes::tileFrameConfig(QStringLiteral("单词多米诺人机对战"));
    c.holdClockOnQuit = true;
    return c;
}

QLabel* label(QWidget* parent, const QString& name, const QString& text = {}) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

QPushButton* barButton(QWidget* parent, const QString& name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

}  // namespace

// buildView runs in the body, after the base and model_ exist, so the handlers it connects can
// reach the model.
TChildFrm::TChildFrm() : TileTableFrame(tileduelConfig(), model_), model_(*this, study()) { buildView(); }

TChildFrm::~TChildFrm() = default;

void TChildFrm::ApplySystems(const qv::shared::Systems& s) {
    ModuleFrame::ApplySystems(s);
    pLoadJpeg(iUser_, s.HeadName.toUtf8().constData());
    User_->setName(s.UserName);
}

void TChildFrm::buildView() {
    auto* area = new QHBoxLayout(playArea());
    area->setContentsMargins(0, 0, 0, 0);
    area->setSpacing(0);
    buildTable(area);
    buildScoreColumn();
    area->addWidget(pCircs_);

    buildFetchButton();
    sbPass_ = barButton(this, QStringLiteral("sbPass"), QStringLiteral("PASS"));
    sbPass_->setEnabled(false);
    buttonBar()->insertWidget(buttonBar()->indexOf(sbFetch()) + 1, sbPass_);
    connect(sbPass_, &QPushButton::clicked, this, [this] { sbPassClick(); });
    lHint_ = label(this, QStringLiteral("lHint"));
    // As wide as its widest text from the start, so the centred bar does not move when the count appears.
    lHint_->ensurePolished();
    // The label is measured with every count from 0 to kTileCount, and the widest width is kept as
    // its minimum. The text is then cleared, so the label starts out empty.
    int widest = 0;
    for (int left = 0; left <= qv::dominoes::kTileCount; ++left) {
        lHint_->setText(QStringLiteral("剩余牌数：%1").arg(left));
        widest = std::max(widest, lHint_->sizeHint().width());
    }
    lHint_->clear();
    lHint_->setMinimumWidth(widest);
    buttonBar()->insertWidget(buttonBar()->indexOf(quitButton()) + 1, lHint_);

    auto* moveRow = new QHBoxLayout;
    moveRow->addWidget(new QLabel(QStringLiteral("每回合时间 ："), this));
    spMove_ = new QSpinBox(this);
    spMove_->setObjectName(QStringLiteral("spMove"));
    // Each change goes straight to the model, and actNewExecute also copies the current value when
    // a game starts.
    spMove_->setRange(10, 60);
    spMove_->setValue(TileduelModel::kDefaultMoveSeconds);
    moveRow->addWidget(spMove_, 1);
    ownOptions()->addLayout(moveRow);
    connect(spMove_, &QSpinBox::valueChanged, this, [this](int v) { model_.setMoveSeconds(v); });
    buildTileOptions();

    // Each timeout calls model_.tick(), which counts the turn's seconds down.
    tMove_ = new QTimer(this);
    tMove_->setInterval(1000);
    connect(tMove_, &QTimer::timeout, this, [this] { tMoveTimer(); });
    // The timer is single-shot, so at most one step is pending; each step that needs a successor
    // asks for it again through scheduleStep.
    tStep_ = new QTimer(this);
    tStep_->setSingleShot(true);
    connect(tStep_, &QTimer::timeout, this, [this] { stepTimer(); });
}

void TChildFrm::buildScoreColumn() {
    pCircs_ = new QWidget(playArea());
    pCircs_->setObjectName(QStringLiteral("pCircs"));
    pCircs_->setFixedWidth(kColumnWidth);
    // The column's children are placed by hand rather than by a layout, so every resize of the
    // column repositions them through eventFilter.
    pCircs_->installEventFilter(this);
    iUserL_ = label(pCircs_, QStringLiteral("iUserL"));
    iUserL_->setScaledContents(true);
    UserL_ = label(pCircs_, QStringLiteral("UserL"), QStringLiteral("对手：电脑"));
    iUser_ = label(pCircs_, QStringLiteral("iUser"));
    iUser_->setScaledContents(true);
    User_ = new qv::shared::NameLabel(pCircs_);
    User_->setObjectName(QStringLiteral("User"));
    lHi_ = label(pCircs_, QStringLiteral("lHi"));
    lTime_ = label(pCircs_, QStringLiteral("lTime"));
    QFont big(qv::ui::installedFace(QStringLiteral("黑体")));
    big.setPixelSize(40);
    big.setBold(true);
    lTime_->setFont(big);
    lTime_->setFixedHeight(48);
    qv::ui::setTextColor(lTime_, Qt::red);
    lRe_ = label(pCircs_, QStringLiteral("lRe"), QStringLiteral("剩余时间"));
    lRe_->hide();
    sbSurr_ = barButton(pCircs_, QStringLiteral("sbSurr"), QStringLiteral("认输"));
    sbSurr_->setEnabled(false);
    connect(sbSurr_, &QPushButton::clicked, this, [this] { sbSurrClick(); });
    lStat_ = label(pCircs_, QStringLiteral("lStat"), QStringLiteral("得分统计"));
    lHeads_ = label(pCircs_, QStringLiteral("lHeads"), QStringLiteral("   玩家       对手 "));
    lScore_ = label(pCircs_, QStringLiteral("lScore"), QStringLiteral("0"));
    lColon_ = label(pCircs_, QStringLiteral("lColon"), QStringLiteral("："));
    lScoreR_ = label(pCircs_, QStringLiteral("lScoreR"), QStringLiteral("0"));
    for (QLabel* l : {lScore_, lScoreR_}) l->setAlignment(Qt::AlignCenter);
}

// The pictures at the column's top and bottom, surrender and scores in the middle.
void TChildFrm::placeScoreColumn() {
    // For example, with w = 130 the pictures sit at x = (130 - 64) / 2 = 33. The player's picture
    // sits 96 pixels above the bottom, with the name label under it.
    const int w = pCircs_->width(), h = pCircs_->height();
    iUserL_->setGeometry((w - kPicture) / 2, 8, kPicture, kPicture);
    UserL_->setGeometry(8, 8 + kPicture + 4, w - 16, 20);
    iUser_->setGeometry((w - kPicture) / 2, h - kPicture - 32, kPicture, kPicture);
    User_->setGeometry(8, h - 26, w - 16, 20);
    // The surrender button sits 20 pixels below the middle, and the statistics rows hang below it,
    // each one placed from the bottom of the one above.
    sbSurr_->setGeometry(20, h / 2 + 20, w - 40, 28);
    lStat_->setGeometry(8, sbSurr_->geometry().bottom() + 12, w - 16, 20);
    lHeads_->setGeometry(4, lStat_->geometry().bottom() + 4, w - 8, 20);
    const int row = lHeads_->geometry().bottom() + 4;
    lScore_->setGeometry(8, row, 44, 24);
    lColon_->setGeometry(w / 2 - 8, row, 16, 24);
    lScoreR_->setGeometry(w - 52, row, 44, 24);
    placeTurnLabels();
}

// Above the surrender button on the player's turn, under the computer's name on its own.
void TChildFrm::placeTurnLabels() {
    const int w = pCircs_->width();
    const int hiHeight = 20;
    int timeTop = 0;
    // On the computer's turn, UserL_ is at y = 8 + 64 + 4 = 76, so timeTop is 146 and lHi_ sits at
    // 126. On the player's turn with h = 600, sbSurr_ is at y = 320, so timeTop is 320 - 48 - 5 =
    // 267.
    if (model_.turn() == Turn::Computer) {
        timeTop = UserL_->y() + 50 + hiHeight;
    } else {
        timeTop = sbSurr_->y() - lTime_->height() - 5;
    }
    lHi_->setGeometry(8, timeTop - hiHeight, w - 16, hiHeight);
    lTime_->setGeometry(8, timeTop, 60, lTime_->height());
    // lRe_ sits to the right of the 60-pixel-wide time and 22 pixels lower.
    lRe_->setGeometry(70, timeTop + 6 + 16, w - 72, 20);
}

void TChildFrm::showEvent(QShowEvent* e) {
    TileTableFrame::showEvent(e);
    // The column goes back to its empty start only when showTablePicture reports true.
    if (!showTablePicture()) return;
    pLoadJpeg(iUserL_, "Head014");
    lHi_->clear();
    lHint_->clear();
    lTime_->clear();
    lRe_->hide();
    lScore_->setText(QStringLiteral("0"));
    lScoreR_->setText(QStringLiteral("0"));
    placeScoreColumn();
}

bool TChildFrm::eventFilter(QObject* watched, QEvent* event) {
    // The event is always passed on, so the base filter still sees resizes and every other event.
    if (watched == pCircs_ && event->type() == QEvent::Resize) placeScoreColumn();
    return TileTableFrame::eventFilter(watched, event);
}

void TChildFrm::sbNewClick() {
    // Once a game has started, the model asks first and renews the game only if the answer is OK;
    // before that, a new game starts at once.
    if (model_.computerMoving()) return;
    if (model_.started()) {
        model_.newGameAsked();
        syncView();
    } else {
        actNewExecute();
    }
}

void TChildFrm::actNewExecute() {
    qv::ui::BusyCursor busy;
    // The table size and the move length are handed over before start(), because the deal and the
    // first turn's clock use them. If start() fails, the clock stays off but the view is still
    // synced.
    model_.setTableSize(pBack()->size());
    model_.setMoveSeconds(spMove_->value());
    if (model_.start()) {
        actCreateExecute();
        tMove_->start();
    }
    syncView();
}

void TChildFrm::actReNewExecute() {
    // The pending step is stopped first so that it cannot act on the table that renew() clears.
    tStep_->stop();
    model_.renew();
    syncView();
    actNewExecute();
}

void TChildFrm::sbPassClick() {
    model_.pass();
    syncView();
}

void TChildFrm::sbSurrClick() {
    model_.surrender();
    syncView();
}

void TChildFrm::tMoveTimer() {
    model_.tick();
    syncView();
}

void TChildFrm::stepTimer() {
    model_.step();
    syncView();
}

void TChildFrm::syncView() {
    const bool moving = model_.computerMoving();
    const bool started = model_.started();
    lHint_->setText(model_.hintText());
    lHi_->setText(model_.turnText());
    // The time and its caption are shown only once a game has started.
    lTime_->setText(started ? QString::number(model_.secondsLeft()) : QString());
    lRe_->setVisible(started);
    lScore_->setText(QString::number(model_.playerScore()));
    lScoreR_->setText(QString::number(model_.computerScore()));
    placeTurnLabels();
    // While the computer moves, nothing that could end or restart the game is offered.
    sbNew()->setEnabled(!moving);
    quitButton()->setEnabled(!moving);
    sbFetch()->setEnabled(started && !moving);
    sbPass_->setEnabled(model_.passEnabled() && !moving);
    sbSurr_->setEnabled(model_.surrenderEnabled() && !moving);
    syncTiles();
}

void TChildFrm::freeGameControls() {
    // A move under way ends here: no step follows, and no tile is touched after the close.
    tStep_->stop();
    tMove_->stop();
    model_.abandonMove();
    TileTableFrame::freeGameControls();
}

// TileduelHost

// Played whatever the Sound switch says.
void TChildFrm::turnSound() { pPlaySound("MusPoint"); }

void TChildFrm::informAllDealt() {
    // The view is synced before the message box opens, so the box appears over the current state.
    syncView();
    inform(QStringLiteral("提示.."), QStringLiteral("牌已取完！"));
}

void TChildFrm::informOpponentPass() {
    syncView();
    inform(QStringLiteral("提示..."), QStringLiteral("对手PASS"));
}

bool TChildFrm::askNewGame(const QString& title, const QString& text) {
    syncView();
    // The prompt runs its own event loop, during which the window may be closed or destroyed. An
    // OK therefore counts only if the window still exists and is still visible.
    const QPointer<TChildFrm> self(this);
    const bool ok = qv::ui::prompter().ask(this, title, text, qv::ui::Buttons::OkCancel, qv::ui::Icon::Question) ==
                    qv::ui::Answer::Ok;
    return ok && self && isVisible();
}

// start() on a running single-shot timer restarts it, replacing any step still pending with this
// one.
void TChildFrm::scheduleStep(int ms) { tStep_->start(ms); }

}  // namespace qv::tileduel
