#include "ChildUnit.h"

#include "TileOptions.h"
#include "mediapak/mediapak.h"
#include "ui/busycursor.h"
#include "ui/clock.h"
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

namespace qv::tileduel {

using qv::dominoes::TileTableView;

namespace {

const QColor kPlacedColor(123, 33, 2);     // 139643
const QColor kPressedColor(255, 255, 255);  // the edit box's own colour
const QColor kTableColor(236, 233, 216);    // the table panel's
constexpr int kColumnWidth = 130;
constexpr int kPicture = 64;

qv::shared::FrameConfig tileduelConfig() {
    qv::shared::FrameConfig c;
    c.caption = QStringLiteral("单词多米诺人机对战");
    c.selection = qv::shared::FrameConfig::Selection::Graded;
    c.statsQueries = 1;
    c.quitName = QStringLiteral("sbQuit");
    c.pause = qv::shared::FrameConfig::Pause::AlwaysDisabled;
    c.holdClockOnQuit = true;
    c.masteryQuestion = QStringLiteral("是否将该单词的熟悉程度设为最高级？");
    c.speechSpeed = 100;
    c.speechFlags = 100;
    c.stopSpeechAtClose = false;
    c.hint = qv::dominoes::tileRulesText();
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

TChildFrm::TChildFrm() : ModuleFrame(tileduelConfig()), model_(*this) {
    selColor_ = kPlacedColor;
    moveColor_ = kPressedColor;
    chooseColor = qv::dominoes::colorDialog(this);
    chooseFont = qv::dominoes::fontDialog(this);
    buildView();
}

TChildFrm::~TChildFrm() = default;

QColor TChildFrm::tableColor() const { return kTableColor; }

void TChildFrm::ApplySystems(const qv::shared::Systems& s) {
    ModuleFrame::ApplySystems(s);
    pLoadJpeg(iUser_, s.HeadName.toUtf8().constData());
    User_->setText(s.UserName);
}

void TChildFrm::buildView() {
    auto* area = new QHBoxLayout(playArea());
    area->setContentsMargins(0, 0, 0, 0);
    area->setSpacing(0);
    const qv::dominoes::TablePanel table = qv::dominoes::makeTablePanel(playArea(), kTableColor);
    pBack_ = table.pBack;
    iBack_ = table.iBack;
    pBack_->installEventFilter(this);
    area->addWidget(pBack_, 1);
    tiles_ = std::make_unique<TileTableView>(
        pBack_, TileTableView::Handlers{[this](int i, tile::ShiftState s, QPoint at) { TileMouseDown(i, s, at); },
                                        [this](QPoint at) { TileMouseMove(at); }, [this] { TileMouseUp(); }});
    buildScoreColumn();
    area->addWidget(pCircs_);

    sbFetch_ = barButton(this, QStringLiteral("sbFetch"), QStringLiteral("取牌"));
    sbFetch_->setEnabled(false);
    buttonBar()->insertWidget(buttonBar()->indexOf(sbNew()) + 1, sbFetch_);
    connect(sbFetch_, &QPushButton::clicked, this, [this] { actFetchExecute(); });
    sbPass_ = barButton(this, QStringLiteral("sbPass"), QStringLiteral("PASS"));
    sbPass_->setEnabled(false);
    buttonBar()->insertWidget(buttonBar()->indexOf(sbFetch_) + 1, sbPass_);
    connect(sbPass_, &QPushButton::clicked, this, [this] { sbPassClick(); });
    lHint_ = label(this, QStringLiteral("lHint"));
    buttonBar()->insertWidget(buttonBar()->indexOf(quitButton()) + 1, lHint_);

    auto* moveRow = new QHBoxLayout;
    moveRow->addWidget(new QLabel(QStringLiteral("每回合时间 ："), this));
    spMove_ = new QSpinBox(this);
    spMove_->setObjectName(QStringLiteral("spMove"));
    spMove_->setRange(10, 60);
    spMove_->setValue(TileduelModel::kDefaultMoveSeconds);
    moveRow->addWidget(spMove_, 1);
    ownOptions()->addLayout(moveRow);
    connect(spMove_, &QSpinBox::valueChanged, this, [this](int v) { model_.setMoveSeconds(v); });

    const qv::dominoes::TileOptionRows rows =
        qv::dominoes::addTileOptions(this, ownOptions(), selColor_, moveColor_, TileduelModel::kDefaultCell);
    edSel_ = rows.edSel;
    edMove_ = rows.edMove;
    edFont_ = rows.edFont;
    btFont_ = rows.btFont;
    seSize_ = rows.seSize;
    connect(rows.btSel, &QPushButton::clicked, this, [this] { pickColor(selColor_, edSel_); });
    connect(rows.btMove, &QPushButton::clicked, this, [this] { pickColor(moveColor_, edMove_); });
    connect(btFont_, &QPushButton::clicked, this, [this] { btFontClick(); });
    connect(seSize_, &QSpinBox::valueChanged, this, [this](int v) { seSizeChange(v); });

    tMove_ = new QTimer(this);
    tMove_->setInterval(1000);
    connect(tMove_, &QTimer::timeout, this, [this] { tMoveTimer(); });
    tStep_ = new QTimer(this);
    tStep_->setSingleShot(true);
    connect(tStep_, &QTimer::timeout, this, [this] { stepTimer(); });
}

void TChildFrm::buildScoreColumn() {
    pCircs_ = new QWidget(playArea());
    pCircs_->setObjectName(QStringLiteral("pCircs"));
    pCircs_->setFixedWidth(kColumnWidth);
    pCircs_->installEventFilter(this);
    iUserL_ = label(pCircs_, QStringLiteral("iUserL"));
    iUserL_->setScaledContents(true);
    UserL_ = label(pCircs_, QStringLiteral("UserL"), QStringLiteral("对手：电脑"));
    iUser_ = label(pCircs_, QStringLiteral("iUser"));
    iUser_->setScaledContents(true);
    User_ = label(pCircs_, QStringLiteral("User"));
    lHi_ = label(pCircs_, QStringLiteral("lHi"));
    lTime_ = label(pCircs_, QStringLiteral("lTime"));
    QFont big(QStringLiteral("黑体"));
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
    const int w = pCircs_->width(), h = pCircs_->height();
    iUserL_->setGeometry((w - kPicture) / 2, 8, kPicture, kPicture);
    UserL_->setGeometry(8, 8 + kPicture + 4, w - 16, 20);
    iUser_->setGeometry((w - kPicture) / 2, h - kPicture - 32, kPicture, kPicture);
    User_->setGeometry(8, h - 26, w - 16, 20);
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
    if (model_.turn() == Turn::Computer) {
        timeTop = UserL_->y() + 50 + hiHeight;
    } else {
        timeTop = sbSurr_->y() - lTime_->height() - 5;
    }
    lHi_->setGeometry(8, timeTop - hiHeight, w - 16, hiHeight);
    lTime_->setGeometry(8, timeTop, 60, lTime_->height());
    lRe_->setGeometry(70, timeTop + 6 + 16, w - 72, 20);
}

void TChildFrm::showEvent(QShowEvent* e) {
    ModuleFrame::showEvent(e);
    if (!iBack_->pixmap().isNull()) return;
    pLoadBitmap(iBack_, "Bottom");
    pLoadJpeg(iUserL_, "Head014");
    iBack_->setGeometry(pBack_->rect());
    iBack_->lower();
    lHi_->clear();
    lHint_->clear();
    lTime_->clear();
    lRe_->hide();
    lScore_->setText(QStringLiteral("0"));
    lScoreR_->setText(QStringLiteral("0"));
    placeScoreColumn();
}

bool TChildFrm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) {
        if (watched == pBack_) {
            iBack_->setGeometry(pBack_->rect());
            model_.setTableSize(pBack_->size());
        } else if (watched == pCircs_) {
            placeScoreColumn();
        }
    }
    return ModuleFrame::eventFilter(watched, event);
}

void TChildFrm::sbNewClick() {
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
    if (newGroup() != Group::Started) return;
    model_.setTableSize(pBack_->size());
    model_.setMoveSeconds(spMove_->value());
    if (model_.start(qv::dominoes::readTileWords(dsCK))) {
        tiles_->create(edFont_->font());
        tMove_->start();
    }
    syncView();
}

void TChildFrm::actReNewExecute() {
    tStep_->stop();
    model_.renew();
    syncView();
    actNewExecute();
}

void TChildFrm::actFetchExecute() {
    model_.setTableSize(pBack_->size());
    model_.fetch();
    syncView();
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

void TChildFrm::TileMouseDown(int i, tile::ShiftState shift, QPoint at) {
    model_.press(i, shift, at);
    syncView();
}

void TChildFrm::TileMouseMove(QPoint at) {
    if (model_.move(at)) syncView();
}

void TChildFrm::TileMouseUp() {
    model_.release();
    syncView();
}

void TChildFrm::seSizeChange(int size) {
    model_.setTableSize(pBack_->size());
    model_.setCellSize(size);
    syncView();
}

void TChildFrm::pickColor(QColor& colour, QLineEdit* box) {
    if (qv::dominoes::pickColor(chooseColor, colour, box)) syncView();
}

void TChildFrm::btFontClick() {
    if (const std::optional<QFont> f = qv::dominoes::pickFont(chooseFont, edFont_, btFont_)) tiles_->setFont(*f);
}

void TChildFrm::syncView() {
    const bool moving = model_.computerMoving();
    const bool started = model_.started();
    lHint_->setText(model_.hintText());
    lHi_->setText(model_.turnText());
    lTime_->setText(started ? QString::number(model_.secondsLeft()) : QString());
    lRe_->setVisible(started);
    lScore_->setText(QString::number(model_.playerScore()));
    lScoreR_->setText(QString::number(model_.computerScore()));
    placeTurnLabels();
    // While the computer moves, nothing that could end or restart the game is offered.
    sbNew()->setEnabled(!moving);
    quitButton()->setEnabled(!moving);
    sbFetch_->setEnabled(started && !moving);
    sbPass_->setEnabled(model_.passEnabled() && !moving);
    sbSurr_->setEnabled(model_.surrenderEnabled() && !moving);
    tiles_->sync(model_.table(), {kTableColor, moveColor_, selColor_});
}

void TChildFrm::freeGameControls() {
    // A move under way ends here: no step follows, and no tile is touched after the close.
    tStep_->stop();
    tMove_->stop();
    model_.abandonMove();
    tiles_->free();
}

// TileduelHost

std::optional<std::vector<TileWord>> TChildFrm::reselect() {
    if (!selectMainList()) return std::nullopt;
    return qv::dominoes::readTileWords(dsCK);
}

int TChildFrm::randomBelow(int n) { return qv::ui::appRandom().below(n); }

// Played whatever the Sound switch says.
void TChildFrm::turnSound() { pPlaySound("MusPoint"); }

void TChildFrm::recordRight(int wordId) {
    RecordAnswerFor(wordId, true);
    requeryStats();
}

void TChildFrm::informAllDealt() {
    syncView();
    qv::ui::prompter().ask(this, QStringLiteral("提示.."), QStringLiteral("牌已取完！"), qv::ui::Buttons::Ok,
                           qv::ui::Icon::Information);
}

void TChildFrm::informOpponentPass() {
    syncView();
    qv::ui::prompter().ask(this, QStringLiteral("提示..."), QStringLiteral("对手PASS"), qv::ui::Buttons::Ok,
                           qv::ui::Icon::Information);
}

bool TChildFrm::askNewGame(const QString& title, const QString& text) {
    syncView();
    const QPointer<TChildFrm> self(this);
    const bool ok = qv::ui::prompter().ask(this, title, text, qv::ui::Buttons::OkCancel, qv::ui::Icon::Question) ==
                    qv::ui::Answer::Ok;
    return ok && self && isVisible();
}

void TChildFrm::scheduleStep(int ms) { tStep_->start(ms); }

}  // namespace qv::tileduel
