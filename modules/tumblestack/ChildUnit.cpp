/*
 * Builds and drives the falling-word game window. A FallBoard holds all game state, and this frame
 * turns that state into widgets and timers. Each handler (button click, timer tick, cell click)
 * calls one board method and then syncView, which places, fills, shows or hides every cell from
 * the board and ends with syncTimers, so the three timers follow the board's fallRuns, bursting
 * and turning states. The meaning column's card backs exist from construction; actCreate adds
 * faces, word backs and labels on the first new game, and syncView skips those until then. A
 * clicked label is identified by its object name, which parseCellName turns back into a row and
 * column.
 */
#include "ChildUnit.h"

#include "FallOptions.h"
#include "TextFit.h"
#include "mediapak/mediapak.h"
#include "ui/busycursor.h"
#include "ui/fonts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>

namespace qv::tumblestack {

using qv::fallboard::BurstIntervalMs;
using qv::fallboard::CellHeight;
using qv::fallboard::cellName;
using qv::fallboard::CellRef;
using qv::fallboard::CellTextInsetX;
using qv::fallboard::CellTextInsetY;
using qv::fallboard::CellWidth;
using qv::fallboard::DefaultFallInterval;
using qv::fallboard::parseCellName;
using qv::fallboard::Picture;
using qv::fallboard::pictureName;
using qv::fallboard::TurnIntervalMs;
using qv::fallboard::VisibleRows;
using qv::fallboard::WordFontMax;
using qv::shared::setPointSize;

namespace {

// Cells are centred in a column, so each cell's left lies (kColumnWidth − CellWidth) / 2 inside
// it; buildView passes that offset to board_.locate.
constexpr int kColumnWidth = 200;   // iAcceBack and pWord
// The same margin bounds the hint: showLastMatch derives the hint's room from it, so the hint ends
// left of the meaning strip.
constexpr int kColumnMargin = 176;  // from the play area's left (meanings) and right (words) edges
constexpr int kMeaningFont = 9;
constexpr int kFaceFont = 10;
// showLastMatch starts from kHintFontPx and passes kHintMinFontPx to fitFontSize as the smallest
// size before it breaks lines instead.
constexpr int kHintFontPx = 21;
constexpr int kHintMinFontPx = 14;
constexpr int kHintGap = 4;  // between the hint and the meaning column
const QColor kActiveCaption(0x0a, 0x24, 0x6a);
const QColor kFaceColour(0xf4, 0xee, 0xd8);
const char* const kCellPrefixBack = "BackL";
const char* const kCellPrefixView = "ViewL";

// The settings handed to ModuleFrame before board_ exists; the caption is also the window title
// the tests look windows up by.
qv::shared::FrameConfig tumbleConfig() {
    qv::shared::FrameConfig c;
    c.caption = QStringLiteral("Cascadro");
    c.selection = qv::shared::FrameConfig::Selection::Graded;
    c.stats = qv::shared::FrameConfig::Stats::OnePlayer;
    c.pause = qv::shared::FrameConfig::Pause::DisabledAtStart;
    c.holdClockOnQuit = false;
    c.masteryQuestion = QStringLiteral("是否将该单词的熟悉程度设为最高级？");
    c.speechSpeed = 100;
    c.speechFlags = 0;
    c.stopBeforeSpeaking = false;
    c.hint = QStringLiteral(
        "　游戏规则：游戏开始之后，单词从屏幕上方下降，玩家使用鼠标点选单词或词义。"
        "  如果点选的单词和词义匹配，选中的单词、词义将消失。"
        "选中的单词、词义将消失，玩家得分。\n"
        "  游戏目的：提高对英语单词和相对应的汉语词义的判断能力。");
    return c;
}

// Meanings, words and faces all use this one face, differing only in size and weight.
QFont songFont(int pointSize, bool bold) {
    QFont f(qv::ui::installedFace(QStringLiteral("宋体")));
    f.setPointSize(pointSize);
    f.setBold(bold);
    return f;
}

// Each picture is decoded once per process; the cells only swap pixmaps.
const QPixmap& picture(const char* name) {
    // Function-static, so it lives for the whole process and is shared by every window; keyed by
    // the picture name's bytes.
    static QHash<QByteArray, QPixmap> cache;
    auto it = cache.find(name);
    if (it == cache.end()) it = cache.insert(name, qv::media::jpegPicture(QString::fromLatin1(name)));
    return *it;
}

// The current name is kept in the "picture" property, and setPixmap runs only when the name
// changes, so syncView can call this on every tick at little cost; tests read the same property to
// see which picture a cell shows.
void showPicture(QLabel* cell, const char* name) {
    if (cell->property("picture").toByteArray() == name) return;
    cell->setProperty("picture", QByteArray(name));
    cell->setPixmap(picture(name));
}

// A meaning cell: its text fitted inside the picture's frame, smaller or on more lines when long.
class MeaningLabel : public qv::shared::TtsLabel {
public:
    using TtsLabel::TtsLabel;

protected:
    // Replaces QLabel's own painting: only the text is drawn, fitted by drawFittedText into the
    // rect shrunk by the insets on every side, so no ink falls outside the picture's frame
    // whatever the label's alignment or wrap settings.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        qv::shared::drawFittedText(p, rect().adjusted(CellTextInsetX, CellTextInsetY, -CellTextInsetX, -CellTextInsetY),
                                   text(), font());
    }
};

}  // namespace

// board_ gets *this as its BoardHost; the fall interval counts in units of 100 ms, as spMoveChange
// does. buildView must run before syncView, which reads the backs it creates.
TChildFrm::TChildFrm() : ModuleFrame(tumbleConfig()), board_(*this, study()) {
    tMove_.setInterval(DefaultFallInterval * 100);
    tBurstL_.setInterval(BurstIntervalMs);
    tTurn_.setInterval(TurnIntervalMs);
    connect(&tMove_, &QTimer::timeout, this, [this] { tMoveTimer(); });
    connect(&tBurstL_, &QTimer::timeout, this, [this] { tBurstLTimer(); });
    connect(&tTurn_, &QTimer::timeout, this, [this] { tTurnTimer(); });
    buildView();
    syncView();
}

// The timers are stopped before any member is destroyed, so no timeout can reach the frame during
// teardown.
TChildFrm::~TChildFrm() {
    tMove_.stop();
    tBurstL_.stop();
    tTurn_.stop();
}

// pBack_ is the only widget in the play area's layout; everything inside it is placed by hand in
// placeColumns, which eventFilter reruns on each resize of pBack_.
void TChildFrm::buildView() {
    auto* area = new QHBoxLayout(playArea());
    area->setContentsMargins(0, 0, 0, 0);
    pBack_ = new QWidget(playArea());
    pBack_->setObjectName(QStringLiteral("pBack"));
    pBack_->installEventFilter(this);
    area->addWidget(pBack_);

    // Siblings created later stack above earlier ones, so the backdrop lies lowest, the meaning
    // strip above it, and pWord_ above both.
    bottomImage_ = new qv::shared::StretchedPicture(pBack_);
    bottomImage_->setObjectName(QStringLiteral("BottomImage"));
    bottomImage_->setScaledContents(true);
    iAcceBack_ = new qv::shared::StretchedPicture(pBack_);
    iAcceBack_->setObjectName(QStringLiteral("iAcceBack"));
    iAcceBack_->setScaledContents(true);

    // Word cells are children of pWord_, so their coordinates are relative to this column;
    // syncView adds pWord_'s position when it moves fImage onto a word.
    pWord_ = new QWidget(pBack_);
    pWord_->setObjectName(QStringLiteral("pWord"));
    pWord_->setAutoFillBackground(true);
    QPalette pal = pWord_->palette();
    pal.setColor(QPalette::Window, kActiveCaption);
    pWord_->setPalette(pal);

    // The meaning column's backgrounds show the card backs from the start; the other cells wait
    // for the first game (actCreate), which keeps the window's start light.
    for (int r = 0; r < RowCount; ++r) back_[size_t(r)][0] = makeBack(pBack_, r, 0);

    // Hidden until the first match; syncView then shows it and keeps it shown.
    lHint_ = new QLabel(pBack_);
    lHint_->setObjectName(QStringLiteral("lHint"));
    QFont hintFont(qv::ui::installedFace(QStringLiteral("楷体_GB2312")));
    hintFont.setPixelSize(kHintFontPx);
    hintFont.setBold(true);
    lHint_->setFont(hintFont);
    lHint_->setAutoFillBackground(true);
    lHint_->setMargin(4);
    lHint_->hide();

    dImage_ = new QLabel(pBack_);
    dImage_->setObjectName(QStringLiteral("dImage"));
    fImage_ = new QLabel(pBack_);
    fImage_->setObjectName(QStringLiteral("fImage"));
    // One burst picture for the meaning and one for the word, each the size of a cell so it covers
    // the cell it is moved onto.
    for (QLabel* burst : {dImage_, fImage_}) {
        burst->setScaledContents(true);
        burst->resize(CellWidth, CellHeight);
        burst->hide();
    }

    qv::fallboard::styleFrameButtons(*this);

    // The game's own option.
    spMove_ = qv::fallboard::addFallIntervalOption(*this);
    connect(spMove_, &QSpinBox::valueChanged, this, [this](int v) { spMoveChange(v); });

    // Both columns keep fixed places inside their areas, so the cells' lefts are known now.
    board_.locate(kColumnMargin + (kColumnWidth - CellWidth) / 2, (kColumnWidth - CellWidth) / 2);
    // eventFilter calls placeColumns on every later resize of pBack_; this call gives the columns
    // their places before the first one.
    placeColumns();
}

// The name comes from cellName with the "BackL" prefix, the row and the column, which tests look
// up; the cell stays hidden until syncView gives it a picture.
qv::shared::TtsImage* TChildFrm::makeBack(QWidget* parent, int index, int column) {
    auto* bg = new qv::shared::TtsImage(parent);
    bg->setObjectName(cellName(QLatin1String(kCellPrefixBack), index, column));
    bg->setScaledContents(true);
    bg->setCursor(Qt::PointingHandCursor);
    bg->hide();
    return bg;
}

// Called on every new game but returns at once when view_[0][0] exists, so the cells are made only
// once. Meaning labels are MeaningLabels in pBack_, word labels plain TtsLabels in pWord_; fonts
// is indexed by column, 0 for meanings and 1 for words. Every label reports its mouse events to
// eventFilter.
void TChildFrm::actCreate() {
    if (view_[0][0]) return;
    const QFont fonts[ColCount] = {songFont(kMeaningFont, true), songFont(WordFontMax, true)};
    for (int r = 0; r < RowCount; ++r) {
        auto* face = new qv::shared::TtsImage(pBack_);
        face->setObjectName(QStringLiteral("Face%1").arg(r, 2, 10, QLatin1Char('0')));
        face->setScaledContents(true);
        face->setCursor(Qt::PointingHandCursor);
        face->hide();
        // The face lies under its row's card back; during the turn syncView sizes both from
        // turnShape so one gives way to the other.
        face->stackUnder(back_[size_t(r)][0]);
        face_[size_t(r)] = face;
        back_[size_t(r)][1] = makeBack(pWord_, r, 1);
        for (int c = 0; c < ColCount; ++c) {
            QWidget* parent = c == 0 ? pBack_ : pWord_;
            auto* label = c == 0 ? new MeaningLabel(parent) : new qv::shared::TtsLabel(parent);
            label->setObjectName(cellName(QLatin1String(kCellPrefixView), r, c));
            label->setAlignment(Qt::AlignCenter);
            label->setWordWrap(true);
            label->setAttribute(Qt::WA_TranslucentBackground);
            label->setCursor(Qt::PointingHandCursor);
            label->setFont(fonts[c]);
            label->installEventFilter(this);
            label->hide();
            view_[size_t(r)][size_t(c)] = label;
        }
    }
    // The word column under the hint and the burst pictures.
    pWord_->stackUnder(lHint_);
}

// The backdrop fills pBack_, the meaning strip starts kColumnMargin from the left, and the word
// column ends kColumnMargin from the right; with a 1000 px wide pBack_, pWord_ spans x 624 to 823.
// The hint sits at the bottom-left corner.
void TChildFrm::placeColumns() {
    const int w = pBack_->width();
    const int h = pBack_->height();
    bottomImage_->setGeometry(0, 0, w, h);
    iAcceBack_->setGeometry(kColumnMargin, 0, kColumnWidth, h);
    pWord_->setGeometry(w - kColumnMargin - kColumnWidth, 0, kColumnWidth, h);
    lHint_->adjustSize();
    lHint_->move(0, h - lHint_->height());
}

void TChildFrm::showEvent(QShowEvent* e) {
    ModuleFrame::showEvent(e);
    // Pictures load only when the label still has none, so showing the window again does not
    // reload them.
    if (bottomImage_->pixmap().isNull()) pLoadBitmap(bottomImage_, "Bottom");
    if (iAcceBack_->pixmap().isNull()) pLoadJpeg(iAcceBack_, "TumblePic");
    // The backdrop covers the play area, so nothing beneath it needs painting first.
    bottomImage_->setAttribute(Qt::WA_OpaquePaintEvent, !bottomImage_->pixmap().isNull());
}

// Paints each visible row's meaning on a cell-sized pixmap in kFaceColour: on one line when it
// measures under CellWidth − 5, otherwise broken by breakLines. Each line is centred, so its left
// is half of the width left over, and lineTop spreads the lines vertically. SetWord gives the face
// its text for speech. Only rows below VisibleRows get a face painted, matching the rows syncView
// shows faces for.
void TChildFrm::drawFaces() {
    QFont font = songFont(kFaceFont, false);
    const QFontMetrics fm(font);
    const auto measure = qv::shared::widthIn(font);
    for (int r = 0; r < VisibleRows; ++r) {
        const QString& text = board_.meaningRecord(r).Text;
        QPixmap pm(CellWidth, CellHeight);
        pm.fill(kFaceColour);
        QPainter p(&pm);
        p.setFont(font);
        p.setPen(Qt::black);
        const QStringList lines =
            measure(text) < CellWidth - 5 ? QStringList{text} : qv::shared::breakLines(text, CellWidth, measure);
        for (int k = 0; k < lines.size(); ++k) {
            const int left = (CellWidth - measure(lines[k])) / 2;
            const int top = qv::shared::lineTop(k, int(lines.size()), CellHeight, fm.height());
            p.drawText(left, top + fm.ascent(), lines[k]);
        }
        p.end();
        qv::shared::TtsImage* face = face_[size_t(r)];
        face->setPixmap(pm);
        face->SetWord(text);
    }
}

void TChildFrm::syncView() {
    const FallBoard::TurnShape& turn = board_.turnShape();
    const bool turning = board_.turning();
    // Before the first game only the meaning backs exist, so each pass of the loop stops after the
    // back.
    const bool cellsMade = view_[0][0] != nullptr;
    for (int r = 0; r < RowCount; ++r) {
        // Meaning row r.
        const int x = board_.meaningRecord(r).X;
        const int top = board_.meaningRecord(r).Y;
        qv::shared::TtsImage* bg = back_[size_t(r)][0];
        const Picture mp = board_.meaningPicture(r);
        // With Picture::None the back keeps its last pixmap but is hidden below.
        if (mp != Picture::None) showPicture(bg, pictureName(mp));
        // During the turn the back takes its offset and height from turnShape (the test sees a 41
        // px high back after one tick) and the face below takes its own.
        if (turning)
            bg->setGeometry(x, top + turn.backOffset, CellWidth, turn.backHeight);
        else
            bg->setGeometry(x, top, CellWidth, CellHeight);
        bg->setVisible(mp != Picture::None);
        if (!cellsMade) continue;
        qv::shared::TtsLabel* label = view_[size_t(r)][0];
        const FallBoard::MeaningLabel& m = board_.meaningLabel(r);
        label->setText(m.text);
        label->SetWordId(m.wordId);
        label->setGeometry(x, top, CellWidth, CellHeight);
        label->setVisible(board_.meaningShown(r));
        qv::shared::TtsImage* face = face_[size_t(r)];
        face->setGeometry(x, top + turn.faceOffset, CellWidth, turn.faceHeight);
        face->setVisible(turning && r < VisibleRows);

        // Word slot r.
        const FallBoard::Slot& s = board_.slot(r);
        const int wx = board_.wordRecord(r).X;
        qv::shared::TtsImage* wbg = back_[size_t(r)][1];
        qv::shared::TtsLabel* word = view_[size_t(r)][1];
        const Picture wp = board_.slotPicture(r);
        if (wp != Picture::None) showPicture(wbg, pictureName(wp));
        // s.top is relative to pWord_, like the word cells themselves.
        wbg->setGeometry(wx, s.top, CellWidth, CellHeight);
        word->setGeometry(wx, s.top, CellWidth, CellHeight);
        word->setText(s.text);
        word->SetWordId(s.wordId);
        setPointSize(word, s.fontSize);
        const bool shown = board_.slotShown(r);
        wbg->setVisible(shown);
        word->setVisible(shown);
    }

    // The burst pictures alternate between two frames by burstFrame and are raised so they lie
    // over the cells they cover.
    const bool burst = cellsMade && board_.bursting();
    if (burst) {
        const int frame = board_.burstFrame();
        showPicture(dImage_, frame == 0 ? "dBurst" : "dBurst1");
        showPicture(fImage_, frame == 0 ? "fBurst" : "fBurst1");
        const int row = board_.selMeaning();
        const int slot = board_.selWord();
        dImage_->move(back_[size_t(row)][0]->pos());
        fImage_->move(pWord_->pos() + back_[size_t(slot)][1]->pos());
        dImage_->raise();
        fImage_->raise();
    }
    dImage_->setVisible(burst);
    fImage_->setVisible(burst);

    // Once any match exists the hint stays shown; the text is laid out again only when the match
    // changes, compared through the "match" property.
    if (!board_.lastMatch().isEmpty()) {
        if (lHint_->property("match").toString() != board_.lastMatch()) showLastMatch(board_.lastMatch());
        lHint_->show();
        lHint_->raise();
    }

    // Stays disabled until the first new game sets newPressed_.
    sbStop()->setEnabled(newPressed_);
    setPauseCaption(board_.paused());
    // Disabling pBack_ blocks clicks on every cell while paused.
    pBack_->setEnabled(!board_.paused());
    // Last, so the timers follow the state the handler has just changed.
    syncTimers();
}

// The hint stays left of the meaning column: smaller type for a long pair, and its lines broken
// when even the smallest is too wide.
void TChildFrm::showLastMatch(const QString& match) {
    // The room left of the meaning strip, less the gap and the label's margin on both sides: 176 −
    // 4 − 2 × 4 = 164 px.
    const int room = kColumnMargin - kHintGap - 2 * lHint_->margin();
    const QFont font = lHint_->font();
    const qv::shared::SizedMeasure measure = [font](const QString& text, int px) {
        QFont f = font;
        f.setPixelSize(px);
        return QFontMetrics(f).horizontalAdvance(text);
    };
    const QStringList paragraphs = match.split(u'\n');
    int px = kHintFontPx;
    // The smallest size any paragraph needs is used for all, so the hint's lines share one size.
    for (const QString& p : paragraphs)
        px = std::min(px, qv::shared::fitFontSize(p, kHintFontPx, room + 1, measure, kHintMinFontPx));
    QStringList lines;
    for (const QString& p : paragraphs)
        lines += qv::shared::meaningLines(p, room, [&measure, px](const QString& t) { return measure(t, px); });
    QFont sized = font;
    sized.setPixelSize(px);
    lHint_->setFont(sized);
    lHint_->setText(lines.join(u'\n'));
    // Holds the unbroken match, for syncView's comparison.
    lHint_->setProperty("match", match);
    lHint_->adjustSize();
    lHint_->move(0, pBack_->height() - lHint_->height());
}

void TChildFrm::syncTimers() {
    // The timers follow the board's state; none of them is switched on its own.
    auto follow = [](QTimer& t, bool on) {
        // Started only when idle, since QTimer::start on a running timer restarts it and would
        // push its next tick back; stopped only when running.
        if (on && !t.isActive()) t.start();
        if (!on && t.isActive()) t.stop();
    };
    follow(tMove_, board_.fallRuns());
    follow(tBurstL_, board_.bursting());
    follow(tTurn_, board_.turning());
}

// actCreate comes first because syncView and drawFaces use the cells. The first syncView shows the
// cleared board and stops the old game's timers, so a burst tick cannot touch the new rows; faces
// are painted only when start reports success, and the second syncView starts the new game's
// timers.
void TChildFrm::sbNewClick() {
    qv::ui::BusyCursor busy;
    actCreate();
    if (board_.started()) board_.clear();
    syncView();
    if (board_.start()) drawFaces();
    syncView();
    newPressed_ = true;  // "暂停" is enabled from the first "新游戏" on, whether the game started or not
    for (QPushButton* b : {sbNew(), sbStop(), quitButton()}) b->setEnabled(true);
}

// syncView then sets the fall timer from board_.paused() and the board's run state, so the timer
// follows the pause instead of being toggled itself.
void TChildFrm::sbStopClick() {
    board_.togglePause();
    syncView();
}

// The full board is drawn before gameOver opens its question.
void TChildFrm::tMoveTimer() {
    const FallBoard::Tick tick = board_.fallTick();
    syncView();
    if (tick == FallBoard::Tick::Full) gameOver();
}

void TChildFrm::tBurstLTimer() {
    board_.burstTick();
    syncView();
}

void TChildFrm::tTurnTimer() {
    board_.turnTick();
    syncView();
}

// One step of the option is 100 ms: 1 gives 100 ms and 100 gives 10000 ms; a running timer keeps
// running at the new interval.
void TChildFrm::spMoveChange(int value) { tMove_.setInterval(value * 100); }

// A name parseCellName cannot read gives no cell and the click is ignored; column 0 is a meaning,
// any other a word.
void TChildFrm::actClickExecute(qv::shared::TtsLabel* label) {
    const std::optional<CellRef> cell = parseCellName(label->objectName());
    if (!cell) return;
    if (cell->column == 0)
        board_.clickMeaning(cell->index);
    else
        board_.clickWord(cell->index);
    syncView();
}

// Only a plain right-button press in a started, unpaused game with a selected word (id above 0)
// asks the mastery question, and it concerns the selected word, not the one pressed.
void TChildFrm::WordMouseDown(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    if (buttons != Qt::RightButton || modifiers != Qt::NoModifier) return;
    if (!board_.started() || board_.paused() || board_.selectedWordId() <= 0) return;
    actAlreadyExecute();
}

// A closed window waits for its deletion: nothing of the game may tick on meanwhile.
void TChildFrm::freeGameControls() {
    board_.clear();
    tMove_.stop();
    tBurstL_.stop();
    tTurn_.stop();
}

// Every event is passed on (false) after handling. A left click counts on release and only while
// the pointer is still inside the label; a press on a word label goes to WordMouseDown.
bool TChildFrm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == pBack_ && event->type() == QEvent::Resize) {
        placeColumns();
        return false;
    }
    if (auto* label = qobject_cast<qv::shared::TtsLabel*>(watched)) {
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto* m = static_cast<QMouseEvent*>(event);
            if (m->button() == Qt::LeftButton && label->rect().contains(m->position().toPoint()))
                actClickExecute(label);
        } else if (event->type() == QEvent::MouseButtonPress && label->parent() == pWord_) {
            const auto* m = static_cast<QMouseEvent*>(event);
            WordMouseDown(m->buttons(), m->modifiers());
        }
        return false;
    }
    return ModuleFrame::eventFilter(watched, event);
}

// BoardHost

int TChildFrm::wordFontSize(const QString& word) {
    // Measured with the word label's font, so view_[0][1] must exist: actCreate has to have run
    // before the board asks.
    return qv::shared::fitFontSize(word, WordFontMax, CellWidth, qv::shared::widthAt(view_[0][1]->font()));
}

}  // namespace qv::tumblestack
