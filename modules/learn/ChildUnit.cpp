#include "ChildUnit.h"

#include "DrillControls.h"
#include "TextFit.h"
#include "mediapak/mediapak.h"
#include "ui/busycursor.h"
#include "ui/clock.h"
#include "ui/fonts.h"
#include "ui/keys.h"
#include "ui/pacer.h"
#include "ui/skin.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QFontMetrics>
#include <QSpinBox>
#include <QTextEdit>
#include <QVBoxLayout>

namespace qv::learn {

using qv::shared::setPointSize;

namespace {

constexpr int kWordHeight = 105;
constexpr int kRowHeight = 60;
constexpr int kRowGap = 2;
constexpr int kStripWidth = 129;
constexpr int kMarkSize = 60;
constexpr int kChoiceFont = 16;
constexpr int kDefaultWordFont = 36;


qv::shared::FrameConfig learnConfig() {
    qv::shared::FrameConfig c;
    c.caption = QStringLiteral("Quillstead");
    c.selection = qv::shared::FrameConfig::Selection::Graded;
    c.secondList = true;
    c.statsQueries = 1;
    c.quitName = QStringLiteral("spQuit");
    c.pause = qv::shared::FrameConfig::Pause::DisabledAtStart;
    c.holdClockOnQuit = true;
    c.masteryQuestion = QStringLiteral("是否将该单词记入已学习单词？");
    c.hint = QStringLiteral(
                 "　游戏规则：点击开始按钮之后，电脑给出单词，玩家选择相匹配的汉语词义，如果在规定时间内选择正确，"
                 "电脑读取下一单词。"
                 "  如果选择的单词和词义不匹配，程序暂停，玩家点击正确答案之后，电脑才会读取下一单词。"
                 "  点击“提高该单词的熟悉程度”之后，电脑将把该单词的熟悉程度提到最高级，减少以后该单词在学习中出现的频率。\n"
                 "  游戏目的：快速熟悉单词，提高词汇量。");
    return c;
}


}  // namespace

TChildFrm::TChildFrm() : ModuleFrame(learnConfig()), model_(*this) {
    // FormCreate: six choices, not paused (the model's initial state).
    tMove_.setInterval(100);
    connect(&tMove_, &QTimer::timeout, this, [this] { tMoveTimer(); });
    buildView();
    syncView();
}

TChildFrm::~TChildFrm() { tMove_.stop(); }

void TChildFrm::buildView() {
    auto* area = new QVBoxLayout(playArea());
    area->setContentsMargins(0, 0, 0, 0);
    area->setSpacing(0);

    panel2_ = new QWidget(playArea());
    panel2_->setObjectName(QStringLiteral("Panel2"));
    auto* p2 = new QVBoxLayout(panel2_);
    p2->setContentsMargins(0, 0, 0, 0);
    p2->setSpacing(0);

    lWord_ = qv::shared::makeQuestionLabel(panel2_, kWordHeight);
    lWord_->installEventFilter(this);
    p2->addWidget(lWord_);

    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    markStrip_ = new QWidget(panel2_);
    markStrip_->setFixedWidth(kStripWidth);
    const int signHeight = 8 * kRowHeight + 7 * kRowGap;
    markStrip_->setFixedHeight(signHeight);
    iRight_ = new QLabel(markStrip_);
    iRight_->setObjectName(QStringLiteral("iRight"));
    iError_ = new QLabel(markStrip_);
    iError_->setObjectName(QStringLiteral("iError"));
    for (QLabel* mark : {iRight_, iError_}) {
        mark->setFixedSize(kMarkSize, kMarkSize);
        mark->setScaledContents(true);
        mark->hide();
    }
    body->addWidget(markStrip_, 0, Qt::AlignTop);

    pSign_ = new QWidget(panel2_);
    pSign_->setObjectName(QStringLiteral("pSign"));
    pSign_->setFixedHeight(signHeight);
    qv::ui::setBackground(pSign_, Qt::red);
    auto* sign = new QVBoxLayout(pSign_);
    sign->setContentsMargins(0, 0, 0, 0);
    sign->setSpacing(kRowGap);
    for (int tag = DrillModel::kRowNo; tag <= DrillModel::kRowMastered; ++tag) {
        auto* r = new QLabel(pSign_);
        QString name = tag == DrillModel::kRowNo        ? QStringLiteral("LabelNo")
                       : tag == DrillModel::kRowMastered ? QStringLiteral("LabelS")
                                                         : QStringLiteral("Label%1").arg(tag);
        r->setObjectName(name);
        r->setProperty("Tag", tag);
        r->setFixedHeight(kRowHeight);
        r->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
        r->setMouseTracking(true);
        r->installEventFilter(this);
        setPointSize(r, kChoiceFont);
        if (tag == DrillModel::kRowNo) r->setText(QStringLiteral("不认识"));
        if (tag == DrillModel::kRowMastered) r->setText(QStringLiteral("将该单词熟悉程度设为最高级"));
        sign->addWidget(r);
        rows_[size_t(tag + 1)] = r;
    }
    body->addWidget(pSign_, 1, Qt::AlignTop);
    p2->addLayout(body);
    p2->addStretch(1);
    panel2_->hide();
    area->addWidget(panel2_, 1);

    auto* statusBar = new QWidget(this);
    statusBar->setObjectName(QStringLiteral("StatusBar1"));
    auto* sb = new QHBoxLayout(statusBar);
    sb->setContentsMargins(2, 1, 2, 1);
    const int widths[3] = {200, 200, 50};
    for (size_t i = 0; i < status_.size(); ++i) {
        status_[i] = new QLabel(statusBar);
        status_[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        status_[i]->setFixedWidth(widths[i]);
        sb->addWidget(status_[i]);
    }
    sb->addStretch(1);
    windowBottom()->addWidget(statusBar);

    // The drill's own options.
    const qv::shared::DrillOptions options = qv::shared::addDrillOptions(this, ownOptions(), 10, 5);
    seSpeed_ = options.seSpeed;
    comWordFont_ = options.comWordFont;
    cbSel_ = options.cbSel;
    connect(seSpeed_, &QSpinBox::valueChanged, this, [this](int v) { model_.setSeconds(v); });
    connect(comWordFont_, &QComboBox::currentIndexChanged, this, [this] { comWordFontChange(); });
    connect(cbSel_, &QComboBox::currentIndexChanged, this, [this](int i) { model_.setShowMode(ShowMode(i)); });
    model_.setSeconds(seSpeed_->value());

    // Keys pressed in these controls reach the window's key handler first.
    for (QWidget* w : std::initializer_list<QWidget*>{mHint(), seSpeed_, comWordFont_, cbSel_, clbClass()})
        if (w) w->installEventFilter(this);
    setFocusPolicy(Qt::StrongFocus);
}

QLabel* TChildFrm::row(int tag) const {
    for (QLabel* r : pSign_->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (r->property("Tag").toInt() == tag) return r;
    return nullptr;
}

int TChildFrm::wordFontSize() const {
    const QString t = comWordFont_->currentText();
    return t.isEmpty() ? kDefaultWordFont : t.toInt();
}

void TChildFrm::placeMark(QLabel* mark, int tag) {
    QLabel* r = row(tag);
    if (tag == DrillModel::kNoMark || !r) {
        mark->hide();
        return;
    }
    mark->move((kStripWidth - kMarkSize) / 2, r->y());
    mark->show();
    mark->raise();
}

void TChildFrm::syncView() {
    if (model_.questionNo() != shownQuestion_) {
        shownQuestion_ = model_.questionNo();
        lWordSize_ = model_.direction() == 0 ? wordFontSize() : kChoiceFont;
        choiceSize_ = model_.direction() == 0 ? kChoiceFont : wordFontSize();
    }
    panel2_->setVisible(model_.playing());
    lWord_->setText(model_.question());
    // A large word font on the fixed-height rows must not cut off descenders.
    setPointSize(lWord_, qv::shared::fitFontHeight(lWord_->font(), lWordSize_, kWordHeight));
    for (int tag = DrillModel::kRowNo; tag <= DrillModel::kRowMastered; ++tag) {
        QLabel* r = row(tag);
        if (tag >= 0 && tag < 6) {
            r->setText(model_.rows()[size_t(tag)]);
            setPointSize(r, qv::shared::fitFontHeight(r->font(), choiceSize_, kRowHeight));
        }
        const bool pick = tag == model_.pick();
        qv::shared::setRowLook(r, pick ? Qt::white : Qt::darkBlue, pick ? Qt::darkBlue : Qt::white);
    }
    lWord_->setProperty("Tag", model_.correctRow());
    placeMark(iRight_, model_.rightMark());
    placeMark(iError_, model_.errorMark());
    status_[0]->setText(model_.status());
    sbStop()->setEnabled(model_.stopEnabled());
    setPauseCaption(model_.paused());
    pSign_->setEnabled(model_.rowsEnabled());
    if (model_.timerRunning() && !tMove_.isActive())
        tMove_.start();
    else if (!model_.timerRunning())
        tMove_.stop();
}

void TChildFrm::sbNewClick() {
    qv::ui::BusyCursor busy;
    if (newGroup() != Group::Started) return;
    model_.newGame(qv::shared::readStudyWords(dsCK), qv::shared::readStudyWords(dsRand));
    syncView();
}

void TChildFrm::sbStopClick() {
    if (model_.togglePause()) syncView();
}

// A step that throws (a failed grade write) still leaves the view, and its clock, showing the model.
template <class Step>
auto TChildFrm::drive(Step&& step) {
    struct Sync {
        TChildFrm* w;
        ~Sync() { w->syncView(); }
    } sync{this};
    return step();
}

void TChildFrm::tMoveTimer() {
    drive([this] { model_.tick(); });
}

void TChildFrm::Label5MouseMove(QLabel* r) {
    if (!model_.timerRunning()) return;
    model_.hover(r->property("Tag").toInt());
    syncView();
}

void TChildFrm::Label5Click(QLabel* r) {
    if (!model_.timerRunning() && !model_.waiting()) return;
    if (systems().Sound) pPlaySound("MusPoint");
    drive([&] { return model_.click(r->property("Tag").toInt()); });
}

bool TChildFrm::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    DrillModel::Key k = DrillModel::Key::Other;
    switch (qv::ui::virtualKey(key, modifiers)) {
    case qv::ui::vk::Up:
    case qv::ui::vk::Numpad8: k = DrillModel::Key::Up; break;
    case qv::ui::vk::Down:
    case qv::ui::vk::Numpad2: k = DrillModel::Key::Down; break;
    case qv::ui::vk::Return: k = DrillModel::Key::Enter; break;
    default: break;
    }
    if (k == DrillModel::Key::Other) return model_.key(k);
    return drive([&] { return model_.key(k); });
}

void TChildFrm::comWordFontChange() {
    const QString t = comWordFont_->currentText();
    if (t.isEmpty()) return;
    if (model_.direction() == 0)
        lWordSize_ = t.toInt();
    else
        choiceSize_ = t.toInt();
    syncView();
}

bool TChildFrm::holdClock() {
    const bool was = model_.holdClock();
    syncView();
    return was;
}

void TChildFrm::resumeClock(bool wasRunning) {
    model_.resumeClock(wasRunning);
    syncView();
}

// A closed window waits for its deletion: its clock must not judge anything meanwhile.
void TChildFrm::freeGameControls() {
    model_.holdClock();
    tMove_.stop();
}

void TChildFrm::showEvent(QShowEvent* e) {
    ModuleFrame::showEvent(e);
    if (iRight_->pixmap().isNull()) pLoadBitmap(iRight_, "Right");
    if (iError_->pixmap().isNull()) pLoadBitmap(iError_, "Error");
}

namespace {

// Typing still reaches the focused control, and Tab still moves the focus; every other key-down
// belongs to the drill.
bool passesThrough(const QKeyEvent* e) { return qv::ui::isTypingKey(*e); }

bool isDrillKey(const QKeyEvent* e) {
    switch (qv::ui::virtualKey(*e)) {
    case qv::ui::vk::Up:
    case qv::ui::vk::Down:
    case qv::ui::vk::Return:
    case qv::ui::vk::Numpad8:
    case qv::ui::vk::Numpad2: return true;
    default: return false;
    }
}

}  // namespace

void TChildFrm::keyPressEvent(QKeyEvent* e) {
    if (!isDrillKey(e) && passesThrough(e)) {
        ModuleFrame::keyPressEvent(e);
        return;
    }
    if (FormKeyDown(e->key(), e->modifiers()))
        e->accept();
    else
        ModuleFrame::keyPressEvent(e);
}

bool TChildFrm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched != lWord_ && watched->parent() != pSign_) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (!isDrillKey(k) && passesThrough(k)) return false;
        return FormKeyDown(k->key(), k->modifiers());
    }
    if (auto* r = qobject_cast<QLabel*>(watched); r && r->parent() == pSign_) {
        if (event->type() == QEvent::MouseMove) {
            Label5MouseMove(r);
        } else if (event->type() == QEvent::MouseButtonRelease) {
            auto* m = static_cast<QMouseEvent*>(event);
            if (m->button() == Qt::LeftButton && r->rect().contains(m->position().toPoint())) Label5Click(r);
        }
        return false;
    }
    if (watched == lWord_ && event->type() == QEvent::MouseButtonPress) {
        auto* m = static_cast<QMouseEvent*>(event);
        if (m->buttons() == Qt::RightButton && m->modifiers() == Qt::NoModifier) actAlreadyExecute();
        return false;
    }
    return ModuleFrame::eventFilter(watched, event);
}

// DrillHost

std::optional<std::vector<DrillWord>> TChildFrm::selectGroup() {
    qv::ui::BusyCursor busy;
    if (!selectMainList()) return std::nullopt;
    std::vector<DrillWord> words = qv::shared::readStudyWords(dsCK);
    if (words.empty()) showEmptyGroupBox();
    return words;
}

int TChildFrm::randomBelow(int n) { return qv::ui::appRandom().below(n); }

void TChildFrm::speak(const QString& word) { speakWord(word); }

void TChildFrm::recordAnswer(int wordId, bool right) { RecordAnswerFor(wordId, right); }

void TChildFrm::setMastered(int wordId) { SetMasteredFor(wordId); }

void TChildFrm::requeryStats() { ModuleFrame::requeryStats(); }

void TChildFrm::showJudged() {
    syncView();
    repaint();
    qv::ui::pacer().blockingWait(DrillModel::kJudgedWaitMs);
}

}  // namespace qv::learn
