#include "ModuleFrame.h"

#include "tsPublic.h"
#include "ui/busycursor.h"
#include "ui/prompter.h"
#include "ui/skin.h"

#include <QAction>
#include <QCloseEvent>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QListWidget>
#include <QPixmapCache>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSplitter>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace qv::shared {

namespace {

const QString kTitle = QStringLiteral("提示...");

const std::array<QString, 5> kStatFields = {QStringLiteral("TotNum"), QStringLiteral("TotGrade"),
                                            QStringLiteral("CurrGrade"), QStringLiteral("Cell"),
                                            QStringLiteral("CurrNum")};
const std::array<QString, 5> kStatLabels = {QStringLiteral("目标词库单词总数"), QStringLiteral("全部掌握所需熟悉程度"),
                                            QStringLiteral("目标词库当前熟悉程度"), QStringLiteral("熟悉程度百分比"),
                                            QStringLiteral("当前词库已学单词")};

// A click on a section header.
class ClickFilter : public QObject {
public:
    ClickFilter(QObject* parent, std::function<void()> onClick) : QObject(parent), onClick_(std::move(onClick)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease) onClick_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> onClick_;
};

// A section's header line: a rounded band under its caption.
class SectionHeader : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x3a, 0x6e, 0xa5));
        p.drawRoundedRect(QRectF(rect()), 8, 8);
    }
};

// The side column's scroll area: exactly the column's width, widened by the scroll bar while the
// bar shows, so the column itself keeps its width and the play area gives way.
class SideScroll : public QScrollArea {
public:
    SideScroll(int columnWidth, QWidget* parent) : QScrollArea(parent), columnWidth_(columnWidth) {
        setObjectName(QStringLiteral("sbRight"));
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setWidgetResizable(true);
        viewport()->setAutoFillBackground(false);
        verticalScrollBar()->installEventFilter(this);
        fitWidth();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == verticalScrollBar() && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
            fitWidth();
        return QScrollArea::eventFilter(watched, event);
    }

private:
    void fitWidth() {
        const QScrollBar* bar = verticalScrollBar();
        setFixedWidth(columnWidth_ + (bar->isVisibleTo(this) ? bar->sizeHint().width() : 0));
    }
    int columnWidth_;
};

}  // namespace

ModuleFrame::ModuleFrame(FrameConfig config, QWidget* parent)
    : QWidget(parent, Qt::Window), config_(std::move(config)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("ChildFrm"));
    setWindowTitle(config_.caption);
    buildLayout();
    qv::ui::applySkin(this);
    clearGroupTitles();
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

void ModuleFrame::buildLayout() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    root->addWidget(splitter, 1);
    windowBottom_ = new QVBoxLayout;
    root->addLayout(windowBottom_);

    auto* left = new QWidget(splitter);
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

    // The side column scrolls when its sections cannot all stand at full height (a 1024x768
    // desktop), so the window never asks for more than the screen.
    auto* scroll = new SideScroll(config_.columnWidth, splitter);
    auto* column = new QWidget(scroll);
    column->setObjectName(QStringLiteral("pRight"));
    column->setFixedWidth(config_.columnWidth);
    column_ = new QVBoxLayout(column);
    column_->setContentsMargins(2, 2, 2, 2);
    column_->setSpacing(2);
    column_->addStretch(1);

    mHint_ = new QTextEdit(column);
    mHint_->setObjectName(QStringLiteral("mHint"));
    mHint_->setReadOnly(true);
    mHint_->setPlainText(config_.hint);
    // When the column is short the rules give way first, but keep a few lines to read.
    mHint_->setMinimumHeight(5 * mHint_->fontMetrics().lineSpacing() + 2 * mHint_->frameWidth() +
                             2 * int(mHint_->document()->documentMargin()));
    addSection(config_.helpHeader, mHint_);

    auto* options = new QWidget(column);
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
    addSection(config_.optionsHeader, options, config_.optionsOpen);

    pStudy_ = new QWidget(column);
    pStudy_->setObjectName(QStringLiteral("pStudy"));
    buildStudy();
    if (config_.statsQueries > 0)
        addSection(config_.studyHeader, pStudy_, config_.studyOpen);
    else
        pStudy_->hide();

    scroll->setWidget(column);
    column->setAutoFillBackground(false);  // the window's background, as without the scroll area
    splitter->addWidget(left);
    splitter->addWidget(scroll);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    splitter->setCollapsible(0, false);
    // The splitter shares out the width by the sizes it holds; without them the first layout gives the
    // fixed column a wider slot than it fills, leaving an empty strip at the window's edge.
    splitter->setSizes({QWIDGETSIZE_MAX / 2, config_.columnWidth});
}

// A box under its label; the duel layout puts the players' boxes into group boxes.
void ModuleFrame::buildStudy() {
    auto* study = new QVBoxLayout(pStudy_);
    study->setContentsMargins(2, 2, 2, 2);
    auto addBox = [this](QVBoxLayout* into, QWidget* parent, size_t field, int set) {
        into->addWidget(new QLabel(kStatLabels[field], parent));
        auto* box = new QLineEdit(parent);
        box->setReadOnly(true);
        box->setFocusPolicy(Qt::NoFocus);
        box->setObjectName(QStringLiteral("db%1%2").arg(kStatFields[field], set == 0 ? "" : "R"));
        into->addWidget(box);
        statBoxes_[size_t(set)][field] = box;
    };
    if (config_.statsQueries < 2) {
        for (size_t i = 0; i < kStatFields.size(); ++i) addBox(study, pStudy_, i, 0);
        return;
    }
    addBox(study, pStudy_, 0, 0);  // TotNum
    addBox(study, pStudy_, 1, 0);  // TotGrade
    const char* players[2] = {"鼠标玩家", "键盘玩家"};
    for (int set = 0; set < 2; ++set) {
        auto* group = new QGroupBox(QString::fromUtf8(players[set]), pStudy_);
        group->setObjectName(set == 0 ? QStringLiteral("gbMouse") : QStringLiteral("gbKeyboard"));
        auto* g = new QVBoxLayout(group);
        g->setContentsMargins(2, 2, 2, 2);
        for (size_t i = 2; i < kStatFields.size(); ++i) addBox(g, group, i, set);
        study->addWidget(group);
    }
}

// The players' group boxes start their first label below the title, whatever room the skin's frame
// leaves above their contents.
void ModuleFrame::clearGroupTitles() {
    for (QGroupBox* group : pStudy_->findChildren<QGroupBox*>()) {
        group->ensurePolished();
        QStyleOptionGroupBox opt;
        opt.initFrom(group);
        opt.text = group->title();
        opt.lineWidth = 1;
        opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        opt.textAlignment = group->alignment();
        const QRect title = group->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, group);
        const QRect contents =
            group->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxContents, group);
        QLayout* l = group->layout();
        const QMargins m = l->contentsMargins();
        l->setContentsMargins(m.left(), std::max(m.top(), title.bottom() + 1 + 3 - contents.top()), m.right(),
                              m.bottom());
    }
}

QWidget* ModuleFrame::addSection(const QString& title, QWidget* body, bool open, int position) {
    QWidget* parent = column_->parentWidget();
    auto* header = new SectionHeader(parent);
    auto* hl = new QHBoxLayout(header);
    hl->setContentsMargins(6, 2, 6, 2);
    const bool arrows = config_.headerArrows;
    auto caption = [title, arrows](bool shown) {
        return arrows ? title + (shown ? QStringLiteral("<<") : QStringLiteral(">>")) : title;
    };
    auto* label = new QLabel(caption(open), header);
    label->setObjectName(QStringLiteral("header") + body->objectName());
    qv::ui::setTextColor(label, Qt::white);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    label->setCursor(Qt::PointingHandCursor);
    hl->addWidget(label);
    label->installEventFilter(new ClickFilter(label, [caption, label, body] {
        body->setVisible(!body->isVisibleTo(body->parentWidget()));
        label->setText(caption(body->isVisibleTo(body->parentWidget())));
    }));
    body->setParent(parent);
    body->setVisible(open);
    // The stretch stays last, so sections stack from the top.
    const int end = column_->count() - 1;
    const int at = position < 0 || position > end ? end : position;
    column_->insertWidget(at, header);
    column_->insertWidget(at + 1, body);
    return header;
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
    return !config_.secondList || SelectStudyWords(dsRand, systems_.UserID, systems_.OrderMode, systems_.GroupSize,
                                                   systems_.DefBook, ClassList, false);
}

void ModuleFrame::openStats() {
    if (config_.statsQueries >= 1) qGrade.open(StudyStatsSql(systems_.DefBook, ClassList, statsUserId(0)));
    if (config_.statsQueries >= 2) qGradeR.open(StudyStatsSql(systems_.DefBook, ClassList, statsUserId(1)));
    showStats();
}

bool ModuleFrame::checkEmptyGroup() {
    if (config_.selection == FrameConfig::Selection::None || !dsCK.isEmpty()) return false;
    showEmptyGroupBox();
    return true;
}

ModuleFrame::Group ModuleFrame::newGroup() {
    qv::ui::BusyCursor busy;
    if (!selectLists()) return Group::Failed;
    openStats();
    return checkEmptyGroup() ? Group::Empty : Group::Started;
}

void ModuleFrame::requeryStats() {
    if (qGrade.isOpen()) qGrade.requery();
    if (qGradeR.isOpen()) qGradeR.requery();
    showStats();
}

void ModuleFrame::showStats() {
    for (int s = 0; s < 2; ++s) {
        const qv::db::DataSet& q = s == 0 ? qGrade : qGradeR;
        for (size_t i = 0; i < kStatFields.size(); ++i) {
            QLineEdit* box = statBoxes_[s][i];
            if (!box) continue;
            const QVariant v = q.isOpen() && !q.isEmpty() ? q.value(kStatFields[i]) : QVariant();
            if (v.isNull())
                box->clear();
            else if (kStatFields[i] == QLatin1String("Cell"))
                box->setText(QString::number(v.toDouble(), 'f', 3) + u'%');
            else
                box->setText(v.toString());
        }
    }
}

QString ModuleFrame::statText(const QString& field, int set) const {
    for (size_t i = 0; i < kStatFields.size(); ++i) {
        if (kStatFields[i] != field) continue;
        QLineEdit* box = statBoxes_[size_t(set)][i] ? statBoxes_[size_t(set)][i] : statBoxes_[0][i];
        return box ? box->text() : QString();
    }
    return {};
}

void ModuleFrame::speakWord(const QString& word) {
    if (!tts_ || !systems_.Speak) return;
    if (config_.stopBeforeSpeaking) tts_->StopSpeaking();
    tts_->SpeakText(SpeakableText(word), config_.speechFlags);
}

void ModuleFrame::TrackBarChange(int position) {
    if (tts_ && systems_.Speak) tts_->SetVoiceSpeed(130 + 10 * position);
}

void ModuleFrame::RecordAnswerFor(int wordId, bool right) {
    RecordAnswer(*systems_.Connection, systems_.UserID, wordId, 1, right);
}

void ModuleFrame::SetMasteredFor(int wordId) { SetWordMastered(*systems_.Connection, systems_.UserID, wordId); }

// Two questions can be open at once (a game's clock runs on under the quit question), and the
// window can be closed or deleted while a question waits (by the other question, or by the launcher
// unloading the module): an answer acts only on a window that is still open.
bool ModuleFrame::ask(const QString& title, const QString& text, bool& yes) {
    const QPointer<ModuleFrame> self(this);
    yes = qv::ui::prompter().confirm(this, title, text);
    return self && !self->closed_;
}

void ModuleFrame::spQuitClick() {
    const bool hold = config_.holdClockOnQuit;
    const bool was = hold ? holdClock() : false;
    bool yes = false;
    if (!ask(kTitle, QStringLiteral("点击[是]回到主界面，[否]继续游戏！"), yes)) return;
    if (yes) {
        quitConfirmed();
        close();
    } else if (hold) {
        resumeClock(was);
    }
}

void ModuleFrame::actAlreadyExecute() {
    if (config_.masteryQuestion.isEmpty()) return;
    const int wordId = currentWordId();
    if (wordId < 1) return;
    bool yes = false;
    if (ask(kTitle, config_.masteryQuestion, yes) && yes) SetMasteredFor(wordId);
}

void ModuleFrame::gameOver() {
    bool yes = false;
    if (!ask(QStringLiteral("游戏结束"), QStringLiteral("是否继续新游戏？"), yes)) return;
    if (yes)
        restartGame();
    else
        close();
}

void ModuleFrame::setPauseCaption(bool paused) {
    sbStop_->setText(paused ? QStringLiteral("继续") : QStringLiteral("暂停"));
}

void ModuleFrame::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    closed_ = false;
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
    closed_ = true;
    e->accept();
}

}  // namespace qv::shared
