/*
 * Runs the vocabulary drill window. TChildFrm turns clicks, hovers, keys and a 100 ms timer into
 * calls on DrillModel, and after each step syncView copies the model's state back into the
 * question view, the right and wrong marks, the status panel and the buttons. Steps that can throw
 * go through drive, which syncs even when an exception escapes. Key presses reach FormKeyDown both
 * through keyPressEvent and through an event filter on the view's controls, and passesThrough
 * decides which keys stay with the focused control.
 */
#include "ChildUnit.h"

#include "mediapak/mediapak.h"
#include "ui/busycursor.h"
#include "ui/keys.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>

namespace qv::learn {

using qv::shared::QuestionView;

namespace {

// The mark strip beside the rows is this wide and each mark is this square, so placeMark centres a
// mark at x = (129 - 60) / 2 = 34.
constexpr int kStripWidth = 129;
constexpr int kMarkSize = 60;

qv::shared::FrameConfig learnConfig() {
    qv::shared::FrameConfig c;
    c.caption = QStringLiteral("Quillstead");
    c.selection = qv::shared::FrameConfig::Selection::Graded;
    c.secondList = true;
    c.stats = qv::shared::FrameConfig::Stats::OnePlayer;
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

TChildFrm::TChildFrm() : ModuleFrame(learnConfig()), model_(*this, study()) {
    // FormCreate: six choices, not paused (the model's initial state).
    buildView();
    // The model counts its clock in these ticks: ask sets ticks_ to seconds * 10, so 15 seconds
    // gives 150 ticks of 100 ms each.
    tMove_.setInterval(100);
    connect(&tMove_, &QTimer::timeout, this, [this] { tMoveTimer(); });
    syncView();
}

TChildFrm::~TChildFrm() { tMove_.stop(); }

void TChildFrm::buildView() {
    view_ = new QuestionView(*this, DrillModel::kLongestSeconds, DrillModel::kDefaultSeconds,
                             {{QStringLiteral("LabelS"), QStringLiteral("将该单词熟悉程度设为最高级")}});
    // Filtered so that a plain right-click on the word can run actAlreadyExecute (see
    // eventFilter).
    view_->lWord()->installEventFilter(this);
    markStrip_ = new QWidget(view_);
    markStrip_->setFixedSize(kStripWidth, view_->signHeight());
    iRight_ = new QLabel(markStrip_);
    iRight_->setObjectName(QStringLiteral("iRight"));
    iError_ = new QLabel(markStrip_);
    iError_->setObjectName(QStringLiteral("iError"));
    for (QLabel* mark : {iRight_, iError_}) {
        mark->setFixedSize(kMarkSize, kMarkSize);
        mark->setScaledContents(true);
        mark->hide();
    }
    view_->addLeft(markStrip_);
    view_->hide();
    // The hover and click signals carry a row's tag, and row(tag) turns it back into the label
    // whose Tag property the handlers read.
    connect(view_, &QuestionView::rowHovered, this, [this](int tag) { Label5MouseMove(row(tag)); });
    connect(view_, &QuestionView::rowClicked, this, [this](int tag) { Label5Click(row(tag)); });

    auto* statusBar = new QWidget(this);
    statusBar->setObjectName(QStringLiteral("StatusBar1"));
    auto* sb = new QHBoxLayout(statusBar);
    sb->setContentsMargins(2, 1, 2, 1);
    // Only the first panel receives text in this file, the model's status line.
    const int widths[3] = {200, 200, 50};
    for (size_t i = 0; i < status_.size(); ++i) {
        status_[i] = new QLabel(statusBar);
        status_[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        status_[i]->setFixedWidth(widths[i]);
        sb->addWidget(status_[i]);
    }
    sb->addStretch(1);
    windowBottom()->addWidget(statusBar);

    connect(seSpeed(), &QSpinBox::valueChanged, this, [this](int v) { model_.setSeconds(v); });
    connect(comWordFont(), &QComboBox::currentIndexChanged, this, [this] { comWordFontChange(); });
    connect(cbSel(), &QComboBox::currentIndexChanged, this, [this](int i) { model_.setShowMode(ShowMode(i)); });
    // The spin box's starting value reaches the model here, because valueChanged fires only on
    // later changes.
    model_.setSeconds(seSpeed()->value());

    // Keys pressed in these controls reach the window's key handler first.
    for (QWidget* w : view_->keyControls()) w->installEventFilter(this);
    // Lets the frame itself hold focus, so keyPressEvent receives keys that are aimed at no
    // control.
    setFocusPolicy(Qt::StrongFocus);
}

void TChildFrm::placeMark(QLabel* mark, int tag, int& shownAt) {
    // shownAt caches the tag the mark stands at, so repeated syncs with no change skip the move. A
    // tag of kNoMark, or a tag with no row, hides the mark.
    if (tag == shownAt) return;
    shownAt = tag;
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
    // Font sizes are reset only when a new question appears, so a size picked in comWordFont holds
    // until then. Direction 0 puts wordFontSize on lWord and kChoiceFont on the rows; direction 1
    // swaps them.
    if (model_.questionNo() != shownQuestion_) {
        shownQuestion_ = model_.questionNo();
        lWordSize_ = model_.direction() == 0 ? view_->wordFontSize() : QuestionView::kChoiceFont;
        choiceSize_ = model_.direction() == 0 ? QuestionView::kChoiceFont : view_->wordFontSize();
    }
    view_->setVisible(model_.playing());
    view_->showQuestion(model_.question(), lWordSize_);
    // Tags run from kRowNo to kRowMastered. Only tags 0 to 5 carry choice text, but every tag gets
    // its picked or normal look.
    for (int tag = DrillModel::kRowNo; tag <= DrillModel::kRowMastered; ++tag) {
        if (tag >= 0 && tag < 6) {
            view_->showRow(tag, model_.rows()[tag]);
            view_->setRowSize(tag, choiceSize_);
        }
        view_->setLook(tag, tag == model_.pick() ? QuestionView::Look::Picked : QuestionView::Look::Normal);
    }
    lWord()->setProperty("Tag", model_.correctRow());
    placeMark(iRight_, model_.rightMark(), rightAt_);
    placeMark(iError_, model_.errorMark(), errorAt_);
    status_[0]->setText(model_.status());
    sbStop()->setEnabled(model_.stopEnabled());
    setPauseCaption(model_.paused());
    pSign()->setEnabled(model_.rowsEnabled());
    // The timer is started only when it is inactive, because QTimer::start restarts the interval.
    // Restarting it on every sync, which each hover triggers, would keep pushing back the next
    // tick.
    if (model_.timerRunning() && !tMove_.isActive())
        tMove_.start();
    else if (!model_.timerRunning())
        tMove_.stop();
}

void TChildFrm::sbNewClick() {
    qv::ui::BusyCursor busy;
    // newGame returns false while a judged answer is being held, or when no non-empty group comes
    // back; in those cases the view is left as it was.
    if (model_.newGame()) syncView();
}

void TChildFrm::sbStopClick() {
    if (model_.togglePause()) syncView();
}

// A step that throws (a failed grade write) still leaves the view, and its clock, showing the model.
template <class Step>
auto TChildFrm::drive(Step&& step) {
    // Sync's destructor runs both on a normal return and during stack unwinding.
    struct Sync {
        TChildFrm* w;
        ~Sync() { w->syncView(); }
    } sync{this};
    return step();
}

void TChildFrm::tMoveTimer() {
    // tick can run out the clock and judge the answer, and the grade write inside that judgement
    // can throw.
    drive([this] { model_.tick(); });
}

void TChildFrm::Label5MouseMove(QLabel* r) {
    // Hovering moves the pick only while the clock runs. During the corrective wait, the pick
    // stays where the wrong click left it.
    if (!model_.timerRunning()) return;
    model_.hover(r->property("Tag").toInt());
    syncView();
}

void TChildFrm::Label5Click(QLabel* r) {
    // Clicks count while the clock runs, and also while the model waits for the corrective click
    // on the right answer.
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
    // Any other key is consumed without changing the model (key returns true for Key::Other), so
    // no sync is needed.
    if (k == DrillModel::Key::Other) return model_.key(k);
    return drive([&] { return model_.key(k); });
}

void TChildFrm::comWordFontChange() {
    const QString t = comWordFont()->currentText();
    // An empty entry is ignored. Otherwise the size goes to whichever side shows the word: lWord
    // in direction 0, the choice rows in direction 1.
    if (t.isEmpty()) return;
    if (model_.direction() == 0)
        lWordSize_ = t.toInt();
    else
        choiceSize_ = t.toInt();
    syncView();
}

bool TChildFrm::holdClock() {
    // Returns whether the clock was running, so that resumeClock restarts it only in that case.
    // The sync stops tMove_ to match the held clock.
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
    // No syncView here; tMove_ is stopped directly instead.
    model_.holdClock();
    tMove_.stop();
}

void TChildFrm::showEvent(QShowEvent* e) {
    ModuleFrame::showEvent(e);
    // The bitmaps load on the first show only, because later shows find the pixmaps already set.
    if (iRight_->pixmap().isNull()) pLoadBitmap(iRight_, "Right");
    if (iError_->pixmap().isNull()) pLoadBitmap(iError_, "Error");
}

namespace {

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

bool isEditBox(const QObject* o) {
    return qobject_cast<const QAbstractSpinBox*>(o) || qobject_cast<const QLineEdit*>(o);
}

// The drill's keys go to the drill. Typing still reaches the focused control, Tab still moves the
// focus, and an edit box ("单词刷新速度：") keeps its editing keys (Backspace, Delete, Ctrl+A, ...);
// every other key-down belongs to the drill.
bool passesThrough(const QObject* focused, const QKeyEvent* e) {
    return !isDrillKey(e) && (qv::ui::isTypingKey(*e) || isEditBox(focused));
}

}  // namespace

void TChildFrm::keyPressEvent(QKeyEvent* e) {
    // Keys the drill does not consume go on to the base handler.
    if (!passesThrough(this, e) && FormKeyDown(e->key(), e->modifiers()))
        e->accept();
    else
        ModuleFrame::keyPressEvent(e);
}

bool TChildFrm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lWord()) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* m = static_cast<QMouseEvent*>(event);
            // Reacts only to a press of the right button alone with no modifier. Returning false
            // still lets lWord receive the event.
            if (m->buttons() == Qt::RightButton && m->modifiers() == Qt::NoModifier) actAlreadyExecute();
        }
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        // A true result from FormKeyDown stops the event before the watched control sees it.
        if (passesThrough(watched, k)) return false;
        return FormKeyDown(k->key(), k->modifiers());
    }
    return ModuleFrame::eventFilter(watched, event);
}

// DrillHost

void TChildFrm::showJudged() {
    syncView();
    // repaint draws the marks at once, before the hold of kJudgedWaitMs. The model calls this with
    // its judging flag set, so ticks, clicks and keys in the meantime change nothing.
    repaint();
    holdInput(DrillModel::kJudgedWaitMs);
}

}  // namespace qv::learn
