/*
 * Builds the two-player duel window and keeps it as a thin view over DuelModel. Each input
 * (pointer over a row or the left strip, a click, an arrow or Enter key, the one-second timer)
 * goes to the model, and then syncView redraws every label, bar, mark and counter from the model's
 * state. The model calls holdJudged twice per judgement, and each call redraws and holds the
 * screen. tMove_ ticks once a second while the model's clock runs, and syncView restarts it
 * whenever a new question appears.
 */
#include "ChildUnit.h"

#include "mediapak/mediapak.h"
#include "ui/busycursor.h"
#include "ui/keys.h"
#include "ui/skin.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QSpinBox>
#include <QVBoxLayout>

namespace qv::wordduel {

using qv::shared::QuestionView;

namespace {

constexpr int kRowHeight = QuestionView::kRowHeight;
constexpr int kPlayerWidth = 97;
constexpr int kBarWidth = 14;
constexpr int kMarkSize = 52;

// The shared frame's setup: a flat selection, a second word list chosen only once, duel
// statistics, no pause, and a rules text for the hint.
qv::shared::FrameConfig duelConfig() {
    qv::shared::FrameConfig c;
    c.caption = QStringLiteral("Quillstead对战");
    c.selection = qv::shared::FrameConfig::Selection::Flat;
    c.secondList = true;
    c.selectOnce = true;
    c.stats = qv::shared::FrameConfig::Stats::Duel;
    c.quitName = QStringLiteral("spQuit");
    c.pause = qv::shared::FrameConfig::Pause::None;
    c.hint = QStringLiteral(
        "　游戏规则：点击开始按钮之后，电脑给出单词，玩家选择相应的汉语词义，如果在规定时间内选择正确，电脑读取下一单词。\n"
        "  游戏目的：快速熟悉单词，提高词汇量。");
    return c;
}

// A centred bold counter that starts at "0", in the given colour and pixel size, with an object
// name so it can be found by name.
QLabel* counterLabel(QWidget* parent, const char* name, const char* colour, int px) {
    auto* l = new QLabel(QStringLiteral("0"), parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setAlignment(Qt::AlignCenter);
    QFont f = l->font();
    f.setPixelSize(px);
    f.setBold(true);
    l->setFont(f);
    qv::ui::setTextColor(l, QColor(QLatin1String(colour)));
    return l;
}

}  // namespace

// The base frame is built first, so study() can already supply the mouse and keyboard players'
// records to the model.
TChildFrm::TChildFrm() : DuelFrame(duelConfig()), model_(*this, study(DuelModel::Mouse), study(DuelModel::Keyboard)) {
    // One timeout is one second of the model's countdown.
    tMove_.setInterval(1000);
    connect(&tMove_, &QTimer::timeout, this, [this] { tMoveTimer(); });
    // The view must exist before syncView, which reads every widget it creates.
    buildView();
    syncView();
}

TChildFrm::~TChildFrm() { tMove_.stop(); }

void TChildFrm::buildView() {
    view_ = new QuestionView(*this, DuelModel::kLongestSeconds, DuelModel::kDefaultSeconds);
    const int signHeight = view_->signHeight();

    // The player columns: the signed-in user beside the mouse side's counters (left), the second
    // player beside the keyboard side's (right).
    auto playerColumn = [&](int side, const char* name, QLabel*& picture, qv::shared::NameLabel*& user) {
        auto* col = new QWidget(view_);
        col->setObjectName(QString::fromLatin1(name));
        col->setFixedWidth(kPlayerWidth);
        auto* v = new QVBoxLayout(col);
        v->setContentsMargins(2, 4, 2, 4);
        v->setSpacing(2);
        picture = new QLabel(col);
        picture->setObjectName(side == 0 ? QStringLiteral("iUserL") : QStringLiteral("iUserR"));
        picture->setFixedSize(70, 70);
        picture->setScaledContents(true);
        v->addWidget(picture, 0, Qt::AlignHCenter);
        user = new qv::shared::NameLabel(col);
        user->setObjectName(side == 0 ? QStringLiteral("UserL") : QStringLiteral("UserR"));
        user->setAlignment(Qt::AlignCenter);
        v->addWidget(user);
        // Per side, index 3 is the seconds-left counter; indexes 0 to 2 are right, wrong and
        // score, matching counters_.
        const char* names[2][4] = {{"LRighTime", "LErrorTime", "Linte", "lTimeLeft"},
                                   {"RRighTime", "RErrorTime", "Rinte", "lTime"}};
        timeCaptions_[size_t(side)] = new QLabel(QStringLiteral("剩余时间"), col);
        // Hidden until the first game, but holding its line: the counters under it stay put.
        QSizePolicy keep = timeCaptions_[size_t(side)]->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        timeCaptions_[size_t(side)]->setSizePolicy(keep);
        v->addWidget(timeCaptions_[size_t(side)], 0, Qt::AlignHCenter);
        // The seconds-left counter sits above the other three, in a larger 32 px font.
        counters_[size_t(side)][3] = counterLabel(col, names[side][3], "red", 32);
        v->addWidget(counters_[size_t(side)][3]);
        const char* captions[3] = {"答对次数", "答错次数", "本次积分"};
        const char* colours[3] = {"blue", "red", "purple"};
        for (int i = 0; i < 3; ++i) {
            v->addWidget(new QLabel(QString::fromUtf8(captions[i]), col), 0, Qt::AlignHCenter);
            counters_[size_t(side)][size_t(i)] = counterLabel(col, names[side][i], colours[i], 24);
            v->addWidget(counters_[size_t(side)][size_t(i)]);
        }
        v->addStretch(1);
        return col;
    };
    // The bar strips: a cursor bar beside the rows, and the marks beside it.
    auto barStrip = [&](int side, const char* name, int width, QLabel*& bar, const char* barName) {
        auto* strip = new QWidget(view_);
        strip->setObjectName(QString::fromLatin1(name));
        strip->setFixedSize(width, signHeight);
        strip->setMouseTracking(true);
        bar = new QLabel(strip);
        bar->setObjectName(QString::fromLatin1(barName));
        bar->setFixedSize(kBarWidth, kRowHeight);
        // The left strip's bar hugs its right edge and the right strip's bar hugs its left edge,
        // so both bars sit next to the rows.
        bar->move(side == 0 ? width - kBarWidth : 0, 0);
        const char* markNames[2][2] = {{"iRight", "iError"}, {"rRight", "rError"}};
        for (int r = 0; r < 2; ++r) {
            auto* m = new QLabel(strip);
            m->setObjectName(QString::fromLatin1(markNames[side][r]));
            m->setFixedSize(kMarkSize, kMarkSize);
            m->setScaledContents(true);
            // Marks stay hidden until a judgement; their pictures are loaded in showEvent.
            m->hide();
            marks_[size_t(side)][size_t(r)] = m;
        }
        return strip;
    };

    // The order of addLeft and addRight calls gives the layout: player column, strip, rows, strip,
    // player column.
    view_->addLeft(playerColumn(0, "Panel4", iUserL_, userL_));
    panel1_ = barStrip(0, "Panel1", 72, lLeft_, "lLeft");
    // Only the mouse player's strip and bar are filtered, for pointer tracking and clicks; the
    // right strip follows keys only.
    panel1_->installEventFilter(this);
    lLeft_->installEventFilter(this);
    view_->addLeft(panel1_);
    panel13_ = barStrip(1, "Panel13", 70, lRight_, "lRight");
    view_->addRight(panel13_);
    view_->addRight(playerColumn(1, "pCenter", iUserR_, userR_));
    setPlayerViews(iUserL_, userL_, iUserR_, userR_);
    for (QLabel* c : timeCaptions_) c->hide();
    connect(view_, &QuestionView::rowHovered, this, [this](int tag) { Label5MouseMove(tag); });
    connect(view_, &QuestionView::rowClicked, this, [this] { Label5Click(); });

    connect(seSpeed(), &QSpinBox::valueChanged, this, [this](int v) { model_.setSeconds(v); });
    connect(comWordFont(), &QComboBox::currentIndexChanged, this, [this] { syncView(); });
    connect(cbSel(), &QComboBox::currentIndexChanged, this, [this](int i) { model_.setShowMode(i); });
    // valueChanged fires only on a change, so the model takes the spin box's starting value here.
    model_.setSeconds(seSpeed()->value());

    // Keys pressed while an option control has focus still reach FormKeyDown; keys it does not
    // take go on to the control.
    for (QWidget* w : view_->keyControls()) w->installEventFilter(this);
    setFocusPolicy(Qt::StrongFocus);
}

// Keeps the bar's x and moves it to the top of the row; tag -1 is the "不认识" row.
void TChildFrm::placeBar(QLabel* bar, int tag) { bar->move(bar->x(), row(tag)->y()); }

void TChildFrm::syncView() {
    const bool newQuestion = model_.questionNo() != shownQuestion_;
    shownQuestion_ = model_.questionNo();
    // Direction 0 (word to meaning) shows the question in the chosen word font and the rows in the
    // choice font; direction 1 swaps them.
    const int lWordSize = model_.direction() == 0 ? view_->wordFontSize() : QuestionView::kChoiceFont;
    const int choiceSize = model_.direction() == 0 ? QuestionView::kChoiceFont : view_->wordFontSize();
    view_->showQuestion(model_.question(), lWordSize);
    // The loop starts at kRowNo (-1). That row gets a size and look but no text, because rows()
    // holds only the choices.
    for (int tag = DuelModel::kRowNo; tag < qv::shared::kChoiceCount; ++tag) {
        if (tag >= 0) view_->showRow(tag, model_.rows()[tag]);
        view_->setRowSize(tag, choiceSize);
        // Rows are marked as correct only during the first hold of a judgement, when the model has
        // correctShown set.
        const bool black = model_.correctShown() && model_.isRight(tag);
        view_->setLook(tag, black ? QuestionView::Look::Correct : QuestionView::Look::Normal);
    }
    lWord()->setProperty("Tag", model_.correctRow());
    const QLabel* bars[2] = {lLeft_, lRight_};
    for (int s : {0, 1}) {
        const DuelModel::Score& side = model_.side(DuelModel::Side(s));
        QLabel* bar = const_cast<QLabel*>(bars[s]);
        placeBar(bar, side.cursor);
        // A committed side's bar turns dark cyan, so the other player can see who has already
        // answered.
        qv::ui::setBackground(bar, side.committed ? QColor(Qt::darkCyan) : QColor(Qt::white));
        bar->setVisible(model_.playing());
        for (int r : {0, 1}) {
            QLabel* m = marks_[size_t(s)][size_t(r)];
            // A mark shows only while judging, and only the Right label (r 0) or the Error label
            // (r 1), as markRight chooses.
            const bool shown = side.mark != DuelModel::kNoMark && side.markRight == (r == 0) && model_.judging();
            m->setVisible(shown);
            // On the left the mark sits at x 2, clear of the bar at the right edge; on the right
            // it sits past the bar. The y value centres the 52 px mark on the marked row.
            if (shown) m->move(s == 0 ? 2 : kBarWidth + 2, row(side.mark)->y() + (kRowHeight - kMarkSize) / 2);
        }
        counters_[size_t(s)][0]->setText(QString::number(side.right));
        counters_[size_t(s)][1]->setText(QString::number(side.wrong));
        counters_[size_t(s)][2]->setText(QString::number(side.score()));
        // The score keeps its default colour until an answer is counted. After that it is blue
        // above zero and red at zero or below; for example 3 right and 3 wrong gives 0, shown in
        // red.
        if (side.right + side.wrong > 0)
            qv::ui::setTextColor(counters_[size_t(s)][2], side.score() > 0 ? Qt::blue : Qt::red);
        // The seconds counter is blank between games.
        counters_[size_t(s)][3]->setText(model_.playing() ? QString::number(model_.ticks()) : QString());
    }
    for (QLabel* c : timeCaptions_) c->setVisible(model_.playing());
    view_->pSign()->setVisible(model_.playing());
    // Each question gets a full first second: a tick that fell due while the window was held never
    // judges the next question at once.
    if (!model_.timerRunning())
        tMove_.stop();
    else if (newQuestion || !tMove_.isActive())
        tMove_.start();
}

void TChildFrm::sbNewClick() {
    // The busy cursor covers loading the word group. When newGame fails, nothing changes on
    // screen.
    qv::ui::BusyCursor busy;
    if (model_.newGame()) syncView();
}

// One second less; at 0 the question is judged with the picks as they are.
void TChildFrm::tMoveTimer() {
    model_.tick();
    syncView();
}

void TChildFrm::Label5MouseMove(int tag) {
    // Ignored between questions and once the mouse player has committed, so the bar stays on the
    // committed row.
    if (!model_.timerRunning() || model_.side(DuelModel::Mouse).committed) return;
    // Pointer moves inside the same row would otherwise redraw the whole view each time.
    if (model_.side(DuelModel::Mouse).cursor == tag) return;
    model_.hover(tag);
    syncView();
}

void TChildFrm::Label5Click() {
    if (!model_.timerRunning() || model_.side(DuelModel::Mouse).committed) return;
    if (systems().Sound) pPlaySound("MusPoint");
    model_.click();
    syncView();
    // Paints the bar's committed colour at once rather than on a later pass of the event loop.
    lLeft_->repaint();
}

bool TChildFrm::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    DuelModel::Key k = DuelModel::Key::Other;
    // Arrow keys and numpad 8 and 2 move the keyboard cursor, and Return commits. Any other key is
    // returned unconsumed and gets the frame's normal handling.
    switch (qv::ui::virtualKey(key, modifiers)) {
    case qv::ui::vk::Up:
    case qv::ui::vk::Numpad8: k = DuelModel::Key::Up; break;
    case qv::ui::vk::Down:
    case qv::ui::vk::Numpad2: k = DuelModel::Key::Down; break;
    case qv::ui::vk::Return: k = DuelModel::Key::Enter; break;
    default: return false;
    }
    // The model refuses keys with no question running or after the keyboard side has committed;
    // these keys pass on.
    if (!model_.key(k)) return false;
    syncView();
    return true;
}

// A closed window waits for its deletion: its clock must not judge anything meanwhile.
void TChildFrm::freeGameControls() { tMove_.stop(); }

void TChildFrm::showEvent(QShowEvent* e) {
    // Mark pictures load on the first show only; a pixmap that is already set is not loaded again.
    ModuleFrame::showEvent(e);
    for (auto& side : marks_) {
        if (side[0]->pixmap().isNull()) pLoadBitmap(side[0], "Right");
        if (side[1]->pixmap().isNull()) pLoadBitmap(side[1], "Error");
    }
}

void TChildFrm::keyPressEvent(QKeyEvent* e) {
    if (FormKeyDown(e->key(), e->modifiers()))
        e->accept();
    else
        ModuleFrame::keyPressEvent(e);
}

bool TChildFrm::eventFilter(QObject* watched, QEvent* event) {
    // A key press on any watched object goes to the duel first; the filter blocks it only when
    // FormKeyDown takes it.
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        return FormKeyDown(k->key(), k->modifiers());
    }
    if (watched == panel1_ && event->type() == QEvent::MouseMove) {
        // Over the strip: the row whose band holds the pointer.
        const int y = int(static_cast<QMouseEvent*>(event)->position().y());
        // The bounds are strict, so a pointer exactly on a row's top edge or bottom edge selects
        // nothing.
        for (int tag = DuelModel::kRowNo; tag < qv::shared::kChoiceCount; ++tag)
            if (row(tag)->y() < y && y < row(tag)->y() + kRowHeight) Label5MouseMove(tag);
    } else if (watched == lLeft_ && event->type() == QEvent::MouseButtonRelease) {
        auto* m = static_cast<QMouseEvent*>(event);
        // A click counts only when the left button is released inside the bar, so dragging off the
        // bar cancels it.
        if (m->button() == Qt::LeftButton && lLeft_->rect().contains(m->position().toPoint())) Label5Click();
    }
    // Strip and bar events always continue to their widgets; other watched objects go through the
    // frame's filter.
    if (watched == panel1_ || watched == lLeft_) return false;
    return ModuleFrame::eventFilter(watched, event);
}

// DuelHost

void TChildFrm::holdJudged() {
    syncView();
    // Paints now, before holdInput spends kJudgedWaitMs (2000 ms) taking no input, so the held
    // screen is the judged one.
    repaint();
    holdInput(DuelModel::kJudgedWaitMs);
}

}  // namespace qv::wordduel
