/*
 * Runs the two-player falling-word duel window: the mouse board on the left, the keyboard board on
 * the right, and the two player pictures between them. game_ holds all game state. Each handler
 * (fall tick, per-side burst tick, a click, a key or a button) changes the game and then calls
 * syncView. syncView starts or stops the timers to match the game and repaints both boards. When a
 * burst on one side pushes an extra word, the other board's slide runs to its end inside that same
 * event. freeGameControls stops everything once the window closes.
 */
#include "ChildUnit.h"

#include "FallOptions.h"
#include "TextFit.h"
#include "mediapak/mediapak.h"
#include "ui/busycursor.h"
#include "ui/fonts.h"
#include "ui/keys.h"
#include "ui/pacer.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace qv::tumbleduel {

namespace {

using qv::fallboard::CellWidth;
using qv::fallboard::DefaultFallInterval;
using qv::fallboard::WordFontMax;

// Milliseconds between two slide steps of an extra word.
constexpr int kSlideWaitMs = 10;

qv::shared::FrameConfig duelConfig() {
    qv::shared::FrameConfig c;
    c.caption = QStringLiteral("Vorlask对战");
    c.selection = qv::shared::FrameConfig::Selection::Flat;
    c.stats = qv::shared::FrameConfig::Stats::Duel;
    // The list is selected once per window; every game replays it from its first word.
    c.selectOnce = true;
    c.pause = qv::shared::FrameConfig::Pause::DisabledAtStart;
    c.stopBeforeSpeaking = false;
    c.keyPreview = true;
    c.hint = QStringLiteral(
        "　游戏规则：点击开始按钮之后，单词从屏幕上方下降，左边玩家使用鼠标，右边玩家操作键盘，"
        "A、Z键控制单词上下移动，上下箭头控制词义上下移动"
        "玩家从旁边的汉语词义中点选与正在下降的单词相对应的，也可选择已落下单词，"
        "如果选择正确，选中的单词、词义将消失，玩家得分。当玩家连续消去三个单词的时候，对手额外增加一个单词。 \r"
        "  游戏目的：提高对英语单词和相对应的汉语词义的判断能力。");
    return c;
}

}  // namespace

// game_ gets one study per side and is built after the DuelFrame base.
TChildFrm::TChildFrm() : DuelFrame(duelConfig()), game_(*this, study(Mouse), study(Keyboard)) {
    // The fall interval is counted in units of 100 ms, the same unit the spin box uses in
    // buildView.
    tMove_.setInterval(DefaultFallInterval * 100);
    connect(&tMove_, &QTimer::timeout, this, [this] { tMoveTimer(); });
    for (Side s : {Mouse, Keyboard}) {
        tBurst_[size_t(s)].setInterval(qv::fallboard::BurstIntervalMs);
        // Each burst timer captures its own side, so a tick advances only that board.
        connect(&tBurst_[size_t(s)], &QTimer::timeout, this, [this, s] { tBurstTimer(s); });
    }
    buildView();
    // Nothing has started yet, so this sync leaves every timer stopped and only paints the empty
    // boards.
    syncView();
}

TChildFrm::~TChildFrm() {
    // Stops the timers before the members are destroyed, so no tick reaches a half-destroyed game.
    tMove_.stop();
    for (QTimer& t : tBurst_) t.stop();
}

void TChildFrm::buildView() {
    auto* area = new QHBoxLayout(playArea());
    area->setContentsMargins(0, 0, 0, 0);
    pBack_ = new QWidget(playArea());
    pBack_->setObjectName(QStringLiteral("pBack"));
    area->addWidget(pBack_);
    auto* back = new QHBoxLayout(pBack_);
    back->setContentsMargins(0, 0, 0, 0);
    back->setSpacing(0);

    for (Side s : {Mouse, Keyboard}) {
        BoardGeometry g;
        g.backdropRight = s == Keyboard;
        auto* panel = new BoardPanel(game_.board(s), g, pBack_);
        panel->setObjectName(s == Mouse ? QStringLiteral("pLeft") : QStringLiteral("pRight"));
        // Gives the board the same column positions the panel draws at, so the board's state and
        // the painting agree.
        game_.board(s).locate(g.meaningLeft(), g.wordLeft());
        boards_[size_t(s)] = panel;
    }
    // Only the mouse board answers clicks.
    boards_[Mouse]->onClick = [this](int column, int index) { actClickExecute(column, index); };

    auto* center = new QWidget(pBack_);
    center->setObjectName(QStringLiteral("pCenter"));
    auto* c = new QVBoxLayout(center);
    auto player = [&](QLabel*& picture, qv::shared::NameLabel*& name, const char* pictureName, const char* labelName) {
        picture = new QLabel(center);
        picture->setObjectName(QString::fromLatin1(pictureName));
        picture->setFixedSize(100, 105);
        picture->setScaledContents(true);
        name = new qv::shared::NameLabel(center);
        name->setObjectName(QString::fromLatin1(labelName));
        name->setAlignment(Qt::AlignCenter);
        QFont f(qv::ui::installedFace(QStringLiteral("楷体_GB2312")));
        f.setPixelSize(20);
        f.setBold(true);
        name->setFont(f);
        c->addWidget(picture, 0, Qt::AlignHCenter);
        c->addWidget(name);
    };
    player(iUserL_, userL_, "iUserL", "UserL");
    c->addStretch(1);
    player(iUserR_, userR_, "iUserR", "UserR");

    back->addWidget(boards_[Mouse]);
    back->addWidget(center, 1);
    back->addWidget(boards_[Keyboard]);
    // Hands both pictures and both name labels to the base frame, which fills them in.
    setPlayerViews(iUserL_, userL_, iUserR_, userR_);

    qv::fallboard::styleFrameButtons(*this);

    spMove_ = qv::fallboard::addFallIntervalOption(*this);
    // Spin value v becomes v × 100 ms; for example, 5 gives 500 ms. Changing the interval of a
    // running timer restarts it.
    connect(spMove_, &QSpinBox::valueChanged, this, [this](int v) { tMove_.setInterval(v * 100); });
    setFocusPolicy(Qt::StrongFocus);
}

void TChildFrm::syncView() {
    // Acts only when the state differs, because start() on a running timer would restart its
    // countdown on every sync.
    auto follow = [](QTimer& t, bool on) {
        if (on && !t.isActive()) t.start();
        if (!on && t.isActive()) t.stop();
    };
    // The fall timer runs only between a successful start and the end, and not while paused.
    follow(tMove_, game_.started() && !game_.paused() && !game_.over());
    for (Side s : {Mouse, Keyboard}) {
        follow(tBurst_[size_t(s)], game_.board(s).bursting());
        boards_[size_t(s)]->update();
    }
    setPauseCaption(game_.paused());
    // A disabled pBack_ passes no mouse input to the boards, so the mouse side cannot play while
    // paused.
    pBack_->setEnabled(!game_.paused());
}

void TChildFrm::sbNewClick() {
    {
        // The inner scope ends the busy cursor before the buttons are enabled and the view synced.
        qv::ui::BusyCursor busy;
        if (game_.started()) game_.clear();
        // A failed start syncs the view and returns with the buttons left as they were.
        if (!game_.start()) return syncView();
    }
    for (QPushButton* b : {sbNew(), sbStop(), quitButton()}) b->setEnabled(true);
    syncView();
}

void TChildFrm::sbStopClick() {
    game_.togglePause();
    syncView();
}

void TChildFrm::tMoveTimer() {
    const DuelGame::Tick tick = game_.fallTick();
    syncView();
    // The sync runs first, so the fall timer is already stopped by the time gameOver runs.
    if (tick == DuelGame::Tick::Over) gameOver();
}

void TChildFrm::tBurstTimer(Side s) {
    const bool pushed = game_.burstTick(s);
    syncView();
    // pushed means the burst on s gave the other board an extra word, which slides in at once.
    if (pushed) slide(other(s));
}

// The extra word slides in under the stack inside this one event, as an animation: the timers wait.
void TChildFrm::slide(Side s) {
    FallBoard& b = game_.board(s);
    while (b.slideStep()) {
        // repaint paints synchronously, so each step is drawn before the wait instead of only
        // after the loop.
        boards_[size_t(s)]->repaint();
        qv::ui::pacer().blockingWait(kSlideWaitMs);
    }
    syncView();
}

void TChildFrm::actClickExecute(int column, int index) {
    FallBoard& b = game_.board(Mouse);
    if (column == 0)
        b.clickMeaning(index);
    else
        b.clickWord(index);
    syncView();
}

// Every key belongs to the keyboard board; keys that do nothing are swallowed as well.
void TChildFrm::FormKeyDown(int virtualKey) {
    FallBoard& b = game_.board(Keyboard);
    // A board that takes no input still swallows the key, because previewKey returns true
    // regardless.
    if (!b.takesInput()) return;
    switch (virtualKey) {
    case qv::ui::vk::Return: b.judge(); break;
    case qv::ui::vk::Up:
    // Up and Numpad8 move the meaning cursor by +1; Down and Numpad2 move it by -1.
    case qv::ui::vk::Numpad8: b.moveMeaningCursor(1); break;
    case qv::ui::vk::Down:
    case qv::ui::vk::Numpad2: b.moveMeaningCursor(-1); break;
    case qv::ui::vk::A:
    case qv::ui::vk::Numpad1: b.moveWordCursor(1); break;
    case qv::ui::vk::Z:
    case qv::ui::vk::F11: b.moveWordCursor(-1); break;
    // Other keys change nothing, so no sync is needed.
    default: return;
    }
    syncView();
}

bool TChildFrm::previewKey(QKeyEvent* e) {
    if (e->type() == QEvent::KeyPress) FormKeyDown(qv::ui::virtualKey(*e));
    // Every key event is consumed, releases included; only presses reach FormKeyDown.
    return true;
}

void TChildFrm::showEvent(QShowEvent* e) {
    ModuleFrame::showEvent(e);
    // The music plays on the first show only. If Sound is off then, it is not played on a later
    // show either, since the flag is set anyway.
    if (!soundPlayed_ && systems().Sound) pPlaySound("MusPoint");
    soundPlayed_ = true;
}

// A closed window waits for its deletion: nothing of the game may tick on meanwhile.
void TChildFrm::freeGameControls() {
    // Clears the game first, then stops the timers, so no later tick finds the freed game.
    game_.clear();
    tMove_.stop();
    for (QTimer& t : tBurst_) t.stop();
}

// BoardHost

int TChildFrm::wordFontSize(const QString& word) {
    QFont f(qv::ui::installedFace(QStringLiteral("宋体")));
    f.setBold(true);
    // Returns the largest bold size, at most WordFontMax, at which the word fits across CellWidth.
    return qv::shared::fitFontSize(word, WordFontMax, CellWidth, qv::shared::widthAt(f));
}

}  // namespace qv::tumbleduel
