#include "ChildUnit.h"

#include "StudyWords.h"
#include "TileOptions.h"
#include "mediapak/mediapak.h"
#include "ui/busycursor.h"
#include "ui/clock.h"
#include "ui/prompter.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace qv::dominoes {

namespace {

const QColor kPlacedColor(123, 33, 2);     // 139643
const QColor kPressedColor(255, 255, 255);  // the edit box's own colour
const QColor kTableColor(236, 233, 216);    // the table panel's

qv::shared::FrameConfig dominoesConfig() {
    qv::shared::FrameConfig c;
    c.caption = QStringLiteral("单词多米诺");
    c.selection = qv::shared::FrameConfig::Selection::Graded;
    c.statsQueries = 1;
    c.quitName = QStringLiteral("sbQuit");
    c.pause = qv::shared::FrameConfig::Pause::AlwaysDisabled;
    c.masteryQuestion = QStringLiteral("是否将该单词的熟悉程度设为最高级？");
    c.speechSpeed = 100;
    c.speechFlags = 100;
    c.stopSpeechAtClose = false;
    c.hint = tileRulesText();
    return c;
}

}  // namespace

TChildFrm::TChildFrm() : ModuleFrame(dominoesConfig()), model_(*this) {
    selColor_ = kPlacedColor;
    moveColor_ = kPressedColor;
    chooseColor = colorDialog(this);
    chooseFont = fontDialog(this);
    buildView();
}

TChildFrm::~TChildFrm() = default;

QColor TChildFrm::tableColor() const { return kTableColor; }

void TChildFrm::buildView() {
    auto* area = new QVBoxLayout(playArea());
    area->setContentsMargins(0, 0, 0, 0);
    const TablePanel table = makeTablePanel(playArea(), kTableColor);
    pBack_ = table.pBack;
    iBack_ = table.iBack;
    pBack_->installEventFilter(this);
    area->addWidget(pBack_, 1);
    tiles_ = std::make_unique<TileTableView>(
        pBack_, TileTableView::Handlers{[this](int i, tile::ShiftState s, QPoint at) { TileMouseDown(i, s, at); },
                                        [this](QPoint at) { TileMouseMove(at); }, [this] { TileMouseUp(); }});

    sbFetch_ = new QPushButton(QStringLiteral("取牌"), this);
    sbFetch_->setObjectName(QStringLiteral("sbFetch"));
    sbFetch_->setFocusPolicy(Qt::NoFocus);
    sbFetch_->setEnabled(false);
    buttonBar()->insertWidget(buttonBar()->indexOf(sbNew()) + 1, sbFetch_);
    connect(sbFetch_, &QPushButton::clicked, this, [this] { actFetchExecute(); });

    lHint_ = new QLabel(this);
    lHint_->setObjectName(QStringLiteral("lHint"));
    underClassList()->addWidget(lHint_);

    const TileOptionRows rows = addTileOptions(this, ownOptions(), selColor_, moveColor_, DominoesModel::kDefaultCell);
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

void TChildFrm::showEvent(QShowEvent* e) {
    ModuleFrame::showEvent(e);
    if (iBack_->pixmap().isNull()) {
        pLoadBitmap(iBack_, "Bottom");
        iBack_->setGeometry(pBack_->rect());
        iBack_->lower();
        lHint_->clear();
    }
}

bool TChildFrm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == pBack_ && event->type() == QEvent::Resize) {
        iBack_->setGeometry(pBack_->rect());
        model_.setTableSize(pBack_->size());
    }
    return ModuleFrame::eventFilter(watched, event);
}

void TChildFrm::sbNewClick() {
    if (model_.started())
        actReNewExecute();
    else
        actNewExecute();
}

void TChildFrm::actNewExecute() {
    qv::ui::BusyCursor busy;
    if (newGroup() != Group::Started) return;
    model_.setTableSize(pBack_->size());
    if (model_.start(readTileWords(dsCK))) {
        actCreateExecute();
        sbFetch_->setEnabled(true);
    }
    syncView();
}

void TChildFrm::actReNewExecute() {
    model_.renew();
    syncView();
    actNewExecute();
}

// The 25 tiles, made once per window.
void TChildFrm::actCreateExecute() { tiles_->create(edFont_->font()); }

void TChildFrm::actFetchExecute() {
    model_.setTableSize(pBack_->size());
    model_.fetch();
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

void TChildFrm::btSelClick() { pickColor(selColor_, edSel_); }

// The pressed colour had no dialog of its own; it gets the same one.
void TChildFrm::btMoveClick() { pickColor(moveColor_, edMove_); }

void TChildFrm::btFontClick() {
    if (const std::optional<QFont> f = pickFont(chooseFont, edFont_, btFont_)) tiles_->setFont(*f);
}

void TChildFrm::syncView() {
    lHint_->setText(model_.hintText());
    tiles_->sync(model_.table(), {kTableColor, moveColor_, selColor_});
}

void TChildFrm::freeGameControls() { tiles_->free(); }

// DominoesHost

std::optional<std::vector<TileWord>> TChildFrm::reselect() {
    if (!selectMainList()) return std::nullopt;
    return readTileWords(dsCK);
}

int TChildFrm::randomBelow(int n) { return qv::ui::appRandom().below(n); }

void TChildFrm::recordRight(int wordId) {
    RecordAnswerFor(wordId, true);
    requeryStats();
}

void TChildFrm::informAllDealt() {
    qv::ui::prompter().ask(this, QStringLiteral("提示.."), QStringLiteral("牌已摸完！"), qv::ui::Buttons::Ok,
                           qv::ui::Icon::Information);
}

}  // namespace qv::dominoes
