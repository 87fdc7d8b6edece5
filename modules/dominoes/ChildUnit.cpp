#include "ChildUnit.h"

#include "StudyWords.h"
#include "mediapak/mediapak.h"
#include "ui/busycursor.h"
#include "ui/clock.h"
#include "ui/prompter.h"

#include <QColorDialog>
#include <QEvent>
#include <QFontDialog>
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
    c.hint = QStringLiteral("　游戏规则：点击开始按钮之后，电脑给玩家发单词，玩家可以随意选择一个单词放到桌中间，"
                            "点击鼠标右键将改变单词的横或者竖的排列方式，单词放好之后不能再移动，"
                            "玩家继续选择单词放到桌上，但是要求后来放置的单词的字母要能够正好填入先前放置的单词的空格内，否则放置无效。"
                            "可取单词上限为25个，取完单词之后，玩家确认不可再连接，选择退出游戏，开始计分，与其他单词连接成功一个得1分，剩余的单词每个负1分。"
                            "\n  游戏目的：提高单词拼写能力。");
    return c;
}

QFont defaultTileFont() {
    QFont f(QStringLiteral("楷体_GB2312"));
    f.setPixelSize(19);
    f.setBold(true);
    return f;
}

// The study group as tiles take it; a word without characters cannot carry a blank and is left out.
std::vector<TileWord> readWords(qv::db::DataSet& ds) {
    std::vector<TileWord> out;
    for (qv::shared::StudyWord& w : qv::shared::readStudyWords(ds))
        if (!w.word.isEmpty()) out.push_back({w.id, std::move(w.word), std::move(w.meaning)});
    return out;
}

}  // namespace

TChildFrm::TChildFrm() : ModuleFrame(dominoesConfig()), model_(*this) {
    selColor_ = kPlacedColor;
    moveColor_ = kPressedColor;
    chooseColor = [this](const QColor& current) -> std::optional<QColor> {
        const QColor c = QColorDialog::getColor(current, this);
        return c.isValid() ? std::optional(c) : std::nullopt;
    };
    chooseFont = [this](const QFont& current) -> std::optional<QFont> {
        bool ok = false;
        const QFont f = QFontDialog::getFont(&ok, current, this);
        return ok ? std::optional(f) : std::nullopt;
    };
    buildView();
}

TChildFrm::~TChildFrm() = default;

QColor TChildFrm::tableColor() const { return kTableColor; }

void TChildFrm::buildView() {
    auto* area = new QVBoxLayout(playArea());
    area->setContentsMargins(0, 0, 0, 0);
    pBack_ = new QWidget(playArea());
    pBack_->setObjectName(QStringLiteral("pBack"));
    pBack_->setAutoFillBackground(true);
    QPalette pal = pBack_->palette();
    pal.setColor(QPalette::Window, kTableColor);
    pBack_->setPalette(pal);
    pBack_->installEventFilter(this);
    area->addWidget(pBack_, 1);
    iBack_ = new QLabel(pBack_);
    iBack_->setObjectName(QStringLiteral("iBack"));
    iBack_->setScaledContents(true);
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

    auto colourRow = [this](const QString& caption, const QString& name, QLineEdit*& box, QPushButton*& button) {
        ownOptions()->addWidget(new QLabel(caption, this));
        auto* row = new QHBoxLayout;
        box = new QLineEdit(this);
        box->setObjectName(name);
        box->setReadOnly(true);
        box->setFocusPolicy(Qt::NoFocus);
        button = new QPushButton(QStringLiteral("..."), this);
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedWidth(40);
        row->addWidget(box, 1);
        row->addWidget(button);
        ownOptions()->addLayout(row);
    };
    colourRow(QStringLiteral("选中颜色："), QStringLiteral("edSel"), edSel_, btSel_);
    colourRow(QStringLiteral("移动颜色："), QStringLiteral("edMove"), edMove_, btMove_);
    showColor(edSel_, selColor_);
    showColor(edMove_, moveColor_);
    connect(btSel_, &QPushButton::clicked, this, [this] { btSelClick(); });
    connect(btMove_, &QPushButton::clicked, this, [this] { btMoveClick(); });

    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(new QLabel(QStringLiteral("边框："), this));
    seSize_ = new QSpinBox(this);
    seSize_->setObjectName(QStringLiteral("seSize"));
    seSize_->setRange(20, 50);
    seSize_->setSingleStep(5);
    seSize_->setValue(DominoesModel::kDefaultCell);
    sizeRow->addWidget(seSize_, 1);
    ownOptions()->addLayout(sizeRow);
    connect(seSize_, &QSpinBox::valueChanged, this, [this](int v) { seSizeChange(v); });

    ownOptions()->addWidget(new QLabel(QStringLiteral("字体："), this));
    auto* fontRow = new QHBoxLayout;
    edFont_ = new QLineEdit(QStringLiteral("示例"), this);
    edFont_->setObjectName(QStringLiteral("edFont"));
    edFont_->setReadOnly(true);
    edFont_->setFocusPolicy(Qt::NoFocus);
    edFont_->setFont(defaultTileFont());
    btFont_ = new QPushButton(QStringLiteral("..."), this);
    btFont_->setFocusPolicy(Qt::NoFocus);
    btFont_->setFixedWidth(40);
    fontRow->addWidget(edFont_, 1);
    fontRow->addWidget(btFont_);
    ownOptions()->addLayout(fontRow);
    connect(btFont_, &QPushButton::clicked, this, [this] { btFontClick(); });
}

void TChildFrm::showColor(QLineEdit* box, const QColor& c) {
    box->setStyleSheet(QStringLiteral("QLineEdit { background: %1; }").arg(c.name()));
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
    if (model_.start(readWords(dsCK))) {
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
    const std::optional<QColor> c = chooseColor(colour);
    if (!c) return;
    colour = *c;
    showColor(box, colour);
    syncView();
}

void TChildFrm::btSelClick() { pickColor(selColor_, edSel_); }

// The pressed colour had no dialog of its own; it gets the same one.
void TChildFrm::btMoveClick() { pickColor(moveColor_, edMove_); }

void TChildFrm::btFontClick() {
    const std::optional<QFont> f = chooseFont(edFont_->font());
    if (!f) return;
    edFont_->setFont(*f);
    btFont_->setFixedHeight(std::max(1, edFont_->height() - 1));
    tiles_->setFont(*f);
}

void TChildFrm::syncView() {
    lHint_->setText(model_.hintText());
    tiles_->sync(model_.table(), {kTableColor, moveColor_, selColor_});
}

void TChildFrm::freeGameControls() { tiles_->free(); }

// DominoesHost

std::optional<std::vector<TileWord>> TChildFrm::reselect() {
    if (!selectMainList()) return std::nullopt;
    return readWords(dsCK);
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
