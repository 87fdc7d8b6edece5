#include "ModuleFrame.h"

#include "SideColumn.h"
#include "StudyPanel.h"
#include "tsPublic.h"
#include "ui/busycursor.h"
#include "ui/pacer.h"
#include "ui/prompter.h"
#include "ui/skin.h"

#include <QAction>
#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPixmapCache>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QSplitter>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

namespace qv::shared {

namespace {

const QString kTitle = QStringLiteral("提示...");

// The speech speed bar's positions 0, 1, 2 give the engine these speeds.
constexpr int kSlowestVoiceSpeed = 130;
constexpr int kVoiceSpeedStep = 10;

bool isInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: return true;
    default: return false;
    }
}

// While it lives, the user's input to one window goes nowhere and a close of the window waits;
// everything else (painting, moves, resizes, timers) runs as usual.
class InputHold final : public QObject {
public:
    explicit InputHold(QWidget& window) : window_(window) { qApp->installEventFilter(this); }
    ~InputHold() override { qApp->removeEventFilter(this); }
    InputHold(const InputHold&) = delete;
    InputHold& operator=(const InputHold&) = delete;

    bool closeAsked() const { return closeAsked_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close && watched == &window_) {
            closeAsked_ = true;
            event->ignore();
            return true;
        }
        if (!isInput(event->type()) || !inWindow(watched)) return false;
        // An accepted override tells the shortcut map the key is taken, so no action fires either.
        if (event->type() == QEvent::ShortcutOverride) event->accept();
        return true;
    }

private:
    // A widget of the window, or an object (an action) that one of them owns.
    bool inWindow(QObject* o) const {
        for (; o; o = o->parent())
            if (o->isWidgetType()) return static_cast<QWidget*>(o)->window() == &window_;
        return false;
    }

    QWidget& window_;
    bool closeAsked_ = false;
};

}  // namespace

class ModuleFrame::PlayerStudy final : public Study {
public:
    PlayerStudy(ModuleFrame& frame, int player) : frame_(frame), player_(player) {}

    std::optional<StudyGroup> newGroup() override { return frame_.startGroup(); }
    std::optional<std::vector<StudyWord>> selectGroup() override {
        qv::ui::BusyCursor busy;
        if (!frame_.selectMainList()) return std::nullopt;
        return readStudyWords(frame_.dsCK);
    }
    // The panel follows each answer from here, so a game's way to the records and back ends here.
    void recordAnswer(int wordId, bool right) override {
        RecordAnswer(*frame_.systems_.Connection, frame_.playerUserId(player_), wordId, 1, right);
        frame_.requeryStats(player_);
    }
    void setMastered(int wordId) override {
        SetWordMastered(*frame_.systems_.Connection, frame_.playerUserId(player_), wordId);
        frame_.requeryStats(player_);
    }

private:
    ModuleFrame& frame_;
    int player_;
};

ModuleFrame::ModuleFrame(FrameConfig config, QWidget* parent)
    : QWidget(parent, Qt::Window), config_(std::move(config)), studies_{std::make_unique<PlayerStudy>(*this, 0),
                                                                        std::make_unique<PlayerStudy>(*this, 1)} {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("ChildFrm"));
    setWindowTitle(config_.caption);
    buildLayout();
    qv::ui::applySkin(this);
    pStudy_->fitGroupTitles();
    // Maximized is asked for when shown; without a window manager to honour it the window still
    // starts as large as the screen.
    if (QScreen* screen = QGuiApplication::primaryScreen()) resize(screen->availableGeometry().size());

    if (config_.keyPreview) qApp->installEventFilter(this);
    if (!config_.masteryQuestion.isEmpty()) {
        actAlready_ = new QAction(this);
        actAlready_->setObjectName(QStringLiteral("actAlready"));
        actAlready_->setShortcut(QKeySequence(Qt::Key_Delete));
        actAlready_->setShortcutContext(Qt::WindowShortcut);
        connect(actAlready_, &QAction::triggered, this, [this] { actAlreadyExecute(); });
        addAction(actAlready_);
    }
}

ModuleFrame::~ModuleFrame() {
    // The style caches pictures of this window's controls under keys made from their palettes, which
    // are the window's own: no later window finds them again. They go with the window instead of
    // piling up with every window opened until the cache is full.
    if (QCoreApplication::instance()) QPixmapCache::clear();
}

// The play area with its button bar on the left, beyond a splitter the side column with the rules,
// the options and the statistics, and under both a row across the window for a module's status bar.
void ModuleFrame::buildLayout() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    root->addWidget(splitter, 1);
    windowBottom_ = new QVBoxLayout;
    root->addLayout(windowBottom_);

    QWidget* left = buildPlayColumn(splitter);
    side_ = new SideColumn(config_.columnWidth, config_.headerArrows, splitter);
    QWidget* column = side_->column();

    mHint_ = new QTextEdit(column);
    mHint_->setObjectName(QStringLiteral("mHint"));
    mHint_->setReadOnly(true);
    mHint_->setPlainText(config_.hint);
    // When the column is short the rules give way first, but keep a few lines to read.
    mHint_->setMinimumHeight(5 * mHint_->fontMetrics().lineSpacing() + 2 * mHint_->frameWidth() +
                             2 * int(mHint_->document()->documentMargin()));
    addSection(config_.helpHeader, mHint_);
    addSection(config_.optionsHeader, buildOptions(), config_.optionsOpen);
    pStudy_ = new StudyPanel(config_.stats == FrameConfig::Stats::Duel, column);
    if (config_.stats != FrameConfig::Stats::None)
        addSection(config_.studyHeader, pStudy_, config_.studyOpen);
    else
        pStudy_->hide();
    side_->finish();

    splitter->addWidget(left);
    splitter->addWidget(side_);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    splitter->setCollapsible(0, false);
    // The splitter shares out the width by the sizes it holds; without them the first layout gives the
    // fixed column a wider slot than it fills, leaving an empty strip at the window's edge.
    splitter->setSizes({QWIDGETSIZE_MAX / 2, config_.columnWidth});
}

// The play area over the bar of "新游戏", "暂停" and "退出".
QWidget* ModuleFrame::buildPlayColumn(QWidget* parent) {
    auto* left = new QWidget(parent);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    playArea_ = new QWidget(left);
    playArea_->setObjectName(QStringLiteral("playArea"));
    // A click anywhere in the game takes the focus from an option box, so the game's keys (Del)
    // reach it again; its pieces take no focus of their own.
    playArea_->setFocusPolicy(Qt::ClickFocus);
    leftLayout->addWidget(playArea_, 1);

    auto* bar = buttonBar_ = new QHBoxLayout;
    sbNew_ = new QPushButton(QStringLiteral("新游戏"), left);
    sbNew_->setObjectName(QStringLiteral("sbNew"));
    sbStop_ = new QPushButton(QStringLiteral("暂停"), left);
    sbStop_->setObjectName(QStringLiteral("sbStop"));
    quit_ = new QPushButton(QStringLiteral("退出"), left);
    quit_->setObjectName(config_.quitName);
    bar->addStretch(1);
    bar->addWidget(sbNew_);
    bar->addWidget(sbStop_);
    bar->addWidget(quit_);
    bar->addStretch(1);
    leftLayout->addLayout(bar);
    for (QPushButton* b : {sbNew_, sbStop_, quit_}) b->setFocusPolicy(Qt::NoFocus);

    switch (config_.pause) {
    case FrameConfig::Pause::Enabled: break;
    case FrameConfig::Pause::DisabledAtStart:
    case FrameConfig::Pause::AlwaysDisabled: sbStop_->setEnabled(false); break;
    case FrameConfig::Pause::None: sbStop_->hide(); break;
    }
    connect(sbNew_, &QPushButton::clicked, this, [this] { sbNewClick(); });
    connect(sbStop_, &QPushButton::clicked, this, [this] { sbStopClick(); });
    connect(quit_, &QPushButton::clicked, this, [this] { spQuitClick(); });
    return left;
}

// The options section "pOption": a module's first options, "词类：" with the class list, a module's
// note on the classes, "语速：" with the speed bar, then the module's own options.
QWidget* ModuleFrame::buildOptions() {
    auto* options = new QWidget(side_->column());
    options->setObjectName(QStringLiteral("pOption"));
    auto* opt = new QVBoxLayout(options);
    opt->setContentsMargins(2, 2, 2, 2);
    ownOptionsTop_ = new QVBoxLayout;
    opt->addLayout(ownOptionsTop_);
    if (config_.classList) {
        opt->addWidget(new QLabel(QStringLiteral("词类："), options));
        clbClass_ = new QListWidget(options);
        clbClass_->setObjectName(QStringLiteral("clbClass"));
        for (const char* name : {"动词", "名词", "副词", "形容词", "其它", "所有"}) {
            auto* item = new QListWidgetItem(QString::fromUtf8(name), clbClass_);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
            item->setCheckState(Qt::Unchecked);
        }
        clbClass_->setFixedHeight(6 * 20 + 6);
        connect(clbClass_, &QListWidget::itemChanged, this, [this](QListWidgetItem* i) { clbClassClickCheck(i); });
        opt->addWidget(clbClass_);
    }
    underClassList_ = new QVBoxLayout;
    opt->addLayout(underClassList_);
    opt->addWidget(new QLabel(QStringLiteral("语速："), options));
    trackBar_ = new QSlider(Qt::Horizontal, options);
    trackBar_->setObjectName(QStringLiteral("TrackBar"));
    trackBar_->setRange(0, 2);
    trackBar_->setValue(1);
    trackBar_->setPageStep(1);
    trackBar_->setTickPosition(QSlider::TicksBelow);
    connect(trackBar_, &QSlider::valueChanged, this, [this](int v) { TrackBarChange(v); });
    opt->addWidget(trackBar_);
    ownOptions_ = new QVBoxLayout;
    opt->addLayout(ownOptions_);
    return options;
}

QVBoxLayout* ModuleFrame::sideColumn() const { return side_->sections(); }

QWidget* ModuleFrame::pStudy() const { return pStudy_; }

QWidget* ModuleFrame::addSection(const QString& title, QWidget* body, bool open, int position) {
    return side_->addSection(title, body, open, position);
}

void ModuleFrame::ApplySystems(const Systems& systems) {
    systems_ = systems;
    for (qv::db::DataSet* ds : {&dsCK, &dsRand, &qGrade, &qGradeR}) ds->setConnection(systems_.Connection);
    if (clbClass_) {
        const QSignalBlocker block(clbClass_);
        for (int i = 0; i < clbClass_->count(); ++i)
            if (systems_.DefClass.contains(QChar(u'0' + i))) clbClass_->item(i)->setCheckState(Qt::Checked);
    }
}

QString ModuleFrame::tickedClasses() const {
    QString out;
    if (!clbClass_) return out;
    for (int i = 0; i < clbClass_->count(); ++i)
        if (clbClass_->item(i)->checkState() == Qt::Checked) out += QChar(u'0' + i);
    return out;
}

QString ModuleFrame::buildClassList() const {
    if (!clbClass_) return {};
    if (clbClass_->item(5)->checkState() == Qt::Checked) return QStringLiteral("0,1,2,3,4");
    QStringList parts;
    for (int i = 0; i < 5; ++i)
        if (clbClass_->item(i)->checkState() == Qt::Checked) parts << QString::number(i);
    return parts.join(u',');
}

void ModuleFrame::clbClassClickCheck(QListWidgetItem*) {
    const QString classes = tickedClasses();
    if (classes.isEmpty() || !systems_.Connection) return;
    SaveDefClass(*systems_.Connection, classes, systems_.UserID);
}

bool ModuleFrame::selectMainList() {
    ClassList = buildClassList();
    return SelectStudyWords(dsCK, systems_.UserID, systems_.OrderMode, systems_.GroupSize, systems_.DefBook, ClassList,
                            config_.selection == FrameConfig::Selection::Graded);
}

void ModuleFrame::showEmptyGroupBox() {
    qv::ui::prompter().inform(this, kTitle, QStringLiteral("所选单词已学习完毕！请选择其它词类或或更高级别词库"));
}

bool ModuleFrame::selectLists() {
    ClassList = buildClassList();
    if (config_.selection == FrameConfig::Selection::None) return true;
    if (!selectMainList()) return false;
    if (!config_.secondList || SelectStudyWords(dsRand, systems_.UserID, systems_.OrderMode, systems_.GroupSize,
                                                systems_.DefBook, ClassList, false))
        return true;
    // Both lists or neither: a window that selects once takes an open main list for a whole selection.
    dsCK.close();
    return false;
}

void ModuleFrame::openStats() {
    if (config_.stats != FrameConfig::Stats::None)
        qGrade.open(StudyStatsSql(systems_.DefBook, ClassList, playerUserId(0)));
    if (config_.stats == FrameConfig::Stats::Duel)
        qGradeR.open(StudyStatsSql(systems_.DefBook, ClassList, playerUserId(1)));
    showStats();
}

bool ModuleFrame::checkEmptyGroup() {
    if (config_.selection == FrameConfig::Selection::None || !dsCK.isEmpty()) return false;
    showEmptyGroupBox();
    return true;
}

std::optional<StudyGroup> ModuleFrame::startGroup() {
    qv::ui::BusyCursor busy;
    if (config_.selectOnce && dsCK.isOpen())
        ClassList = buildClassList();  // the lists stay as they are; the statistics follow the ticks
    else if (!selectLists())
        return std::nullopt;
    openStats();
    if (checkEmptyGroup()) return std::nullopt;
    StudyGroup group{readStudyWords(dsCK), {}};
    if (config_.secondList) group.distractors = readStudyWords(dsRand);
    return group;
}

void ModuleFrame::requeryStats(int set) {
    qv::db::DataSet& q = set == 0 ? qGrade : qGradeR;
    if (q.isOpen()) q.requery();
    showStats();
}

void ModuleFrame::showStats() { pStudy_->showValues(qGrade, qGradeR); }

QString ModuleFrame::statText(const QString& field, int set) const { return pStudy_->text(field, set); }

void ModuleFrame::speakWord(const QString& word) {
    if (!tts_ || !systems_.Speak) return;
    if (config_.stopBeforeSpeaking) tts_->StopSpeaking();
    tts_->SpeakText(SpeakableText(word), config_.speechFlags);
}

void ModuleFrame::TrackBarChange(int position) {
    if (tts_ && systems_.Speak) tts_->SetVoiceSpeed(kSlowestVoiceSpeed + kVoiceSpeedStep * position);
}

Study& ModuleFrame::study(int player) { return *studies_[player == 0 ? 0 : 1]; }

void ModuleFrame::holdInput(int ms) {
    bool closeAsked = false;
    {
        InputHold hold(*this);
        qv::ui::pacer().pumpingWait(ms);
        closeAsked = hold.closeAsked();
    }
    if (closeAsked)
        QMetaObject::invokeMethod(
            this, [this] { close(); }, Qt::QueuedConnection);
}

void ModuleFrame::spQuitClick() {
    const bool hold = config_.holdClockOnQuit;
    const bool was = hold ? holdClock() : false;
    switch (guard_.askQuit()) {
    case QuitGuard::Answer::Gone: break;
    case QuitGuard::Answer::Yes:
        quitConfirmed();
        close();
        break;
    case QuitGuard::Answer::No:
        if (hold) resumeClock(was);
        break;
    }
}

void ModuleFrame::actAlreadyExecute() {
    if (config_.masteryQuestion.isEmpty()) return;
    const int wordId = currentWordId();
    if (wordId < 1) return;
    // The frame's own question, not an answer: the statistics stay as they were.
    if (guard_.ask(kTitle, config_.masteryQuestion) == QuitGuard::Answer::Yes)
        SetWordMastered(*systems_.Connection, playerUserId(0), wordId);
}

void ModuleFrame::gameOver() {
    switch (guard_.ask(QStringLiteral("游戏结束"), QStringLiteral("是否继续新游戏？"))) {
    case QuitGuard::Answer::Gone: break;
    case QuitGuard::Answer::Yes: restartGame(); break;
    case QuitGuard::Answer::No: close(); break;
    }
}

void ModuleFrame::setPauseCaption(bool paused) {
    sbStop_->setText(paused ? QStringLiteral("继续") : QStringLiteral("暂停"));
}

void ModuleFrame::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    guard_.setClosed(false);
    if (shownOnce_) return;
    shownOnce_ = true;
    try {
        tts_ = std::make_unique<TTTS>(config_.speechSpeed);
    } catch (...) {
        tts_.reset();  // no engine: the module stays silent
    }
}

// Key preview: the first delivery of a key event to this window (its focused control, or the window
// itself) goes to previewKey; the same event propagating to parents is not previewed again.
bool ModuleFrame::eventFilter(QObject* watched, QEvent* event) {
    if (config_.keyPreview && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        auto* w = qobject_cast<QWidget*>(watched);
        QWidget* first = focusWidget() ? focusWidget() : this;
        if (w == first && w->window() == this) return previewKey(static_cast<QKeyEvent*>(event));
    }
    return QWidget::eventFilter(watched, event);
}

void ModuleFrame::closeEvent(QCloseEvent* e) {
    if (!canClose()) {
        e->ignore();
        return;
    }
    dsCK.close();
    dsRand.close();
    if (tts_ && systems_.Speak && config_.stopSpeechAtClose) tts_->StopSpeaking();
    freeGameControls();
    tts_.reset();
    guard_.setClosed(true);
    e->accept();
}

}  // namespace qv::shared
