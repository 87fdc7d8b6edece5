/*
 * Runs a game that rebuilds a sentence from its words: slots on the upper board hold placed words
 * and tiles on the lower board hold the words still to place. SentenceModel owns all game state,
 * and it is built with this window as its host, so it reads lessons and speaks or informs through
 * lessonKeys, lessonRows, speak and inform. Every model step goes through drive, which calls
 * syncView afterwards so the widgets are redrawn from the model's Board. Mouse presses and
 * releases on cells arrive through eventFilter: a press picks a tile, and a release over a slot
 * flies the word there with blocking, repaint-only waits. While a flight runs, flying_ blocks any
 * new pick or drop.
 */
#include "ChildUnit.h"

#include "TextFit.h"
#include "ui/busycursor.h"
#include "ui/fonts.h"
#include "ui/pacer.h"
#include "ui/prompter.h"
#include "ui/skin.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qv::sentence {

namespace {

// Every slot, tile and the moving card share this size. The picture inside a cell is one pixel
// smaller in each direction.
constexpr int kCellWidth = 130;
constexpr int kCellHeight = 45;
// Left edges of the columns. Slots and tiles in the same column line up.
constexpr int kColumnLeft[kColumns] = {8, 147, 285, 423, 561, 699};
constexpr int kSlotTop[kColumns] = {12, 65, 119, 172, 225, 279};
// Tile rows start below the red split line at kSplitTop. With six rows, the last slot row ends at
// 279 + 45 = 324, which is above 335, and the first tile row starts at 351.
constexpr int kTileTop[kColumns] = {351, 402, 454, 506, 558, 610};
constexpr int kSplitTop = 335;
constexpr int kWordFont = 16;
// A flight repaints after every step; this pause keeps it visible.
constexpr int kFlightStepMs = 4;
// After a wrong drop, the word stays in the slot this long before it flies back.
constexpr int kMissWaitMs = 200;
// A completed sentence stays on screen this long before the next one loads.
constexpr int kCompleteWaitMs = 500;

const QString kBoxTitle = QStringLiteral("系统提示");

// Cell i sits in column i % kColumns and row i / kColumns. For example, with six columns cell 7 is
// at column 1, row 1, so its slot is at (147, 65) and its tile is at (147, 402).
QPoint slotPos(int i) { return {kColumnLeft[i % kColumns], kSlotTop[i / kColumns]}; }
QPoint tilePos(int i) { return {kColumnLeft[i % kColumns], kTileTop[i / kColumns]}; }

// The sentence game turns off the frame's class list, selection, statistics and pause. It keeps
// its own help text and option headers.
qv::shared::FrameConfig sentenceConfig() {
    qv::shared::FrameConfig c;
    c.caption = QStringLiteral("对句子");
    c.classList = false;
    c.selection = qv::shared::FrameConfig::Selection::None;
    c.stats = qv::shared::FrameConfig::Stats::None;
    c.quitName = QStringLiteral("spQuit");
    c.pause = qv::shared::FrameConfig::Pause::None;
    c.speechSpeed = 100;
    c.speechFlags = 129;
    c.columnWidth = 170;
    c.helpHeader = QStringLiteral("       游戏说明");
    c.optionsHeader = QStringLiteral("       游戏选项");
    c.headerArrows = false;
    c.hint = QStringLiteral(
        "　游戏规则：点击开始之后，电脑把课文中的句子拆分为单词，显示在下部，用户把单词重新组合成原来的句子，"
        "成功则进入下一句。操作方法"
        "  ：对准下部的单词点击鼠标左键，然后点击上部，单词移动到指定的位置；对准下部的单词点击鼠标右键，"
        "单词移动到上部第一个尚未被占据"
        "  的空缺位置。如果单词放置的位置正确，则停留不动，否则单词将移动回到下部。"
        "点击“朗读”将朗读当前正在学习的句子全句。\n"
        "  游戏目的：提高组词成句的能力，增加语法和句子结构的熟悉程度。");
    return c;
}

// The tile picture kept with the window: a raised, lightly shaded card.
const QPixmap& tileBackground() {
    // Built once, on the first call, and then shared by every window. Each caller paints on its
    // own copy.
    static const QPixmap pm = [] {
        QPixmap p(kCellWidth - 1, kCellHeight - 1);
        QPainter g(&p);
        QLinearGradient shade(0, 0, 0, p.height());
        shade.setColorAt(0, QColor(0xFF, 0xFF, 0xF4));
        shade.setColorAt(1, QColor(0xE2, 0xD6, 0xA8));
        g.fillRect(p.rect(), shade);
        g.setPen(QColor(0x8B, 0x6F, 0x3A));
        g.drawRect(p.rect().adjusted(0, 0, -1, -1));
        return p;
    }();
    return pm;
}

// Draws a word on the tile picture: 宋体 bold, 16 points or less, narrower than the picture.
void drawWord(qv::shared::TtsImage* picture, const QString& text, const QColor& colour) {
    // Skips the repaint when the same word is already drawn. To force a redraw, callers clear the
    // word with SetWord({}).
    if (picture->Word() == text && !picture->pixmap().isNull()) return;
    picture->SetWord(text);
    // QPixmap is implicitly shared, so painting on this copy leaves the cached background
    // untouched.
    QPixmap pm = tileBackground();
    // An empty word leaves a blank card.
    if (!text.isEmpty()) {
        QFont font(qv::ui::installedFace(QStringLiteral("宋体")));
        font.setBold(true);
        font.setPointSize(qv::shared::fitFontSize(text, kWordFont, pm.width(), qv::shared::widthAt(font)));
        QPainter g(&pm);
        g.setFont(font);
        g.setPen(colour);
        g.drawText(pm.rect(), Qt::AlignCenter, text);
    }
    picture->setPixmap(pm);
}

// Creates a hidden panel at `at` and stores its picture label through `picture`. Both are owned by
// `parent` through Qt parenting. The one-pixel strip on the right and bottom of the panel stays
// uncovered by the picture.
QWidget* makeCell(QWidget* parent, const QString& name, QPoint at, qv::shared::TtsImage** picture) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(name);
    panel->setGeometry(QRect(at, QSize(kCellWidth, kCellHeight)));
    *picture = new qv::shared::TtsImage(panel);
    (*picture)->setGeometry(0, 0, kCellWidth - 1, kCellHeight - 1);
    (*picture)->setScaledContents(true);
    (*picture)->setAlignment(Qt::AlignCenter);
    (*picture)->setCursor(Qt::PointingHandCursor);
    panel->hide();
    return panel;
}

}  // namespace

// The model holds a reference to this window as its host. syncView runs last because it writes to
// the labels, buttons and radios that the build steps create.
TChildFrm::TChildFrm() : ModuleFrame(sentenceConfig()), model_(*this) {
    buildBoard();
    buildButtons();
    buildOptions();
    syncView();
}

TChildFrm::~TChildFrm() = default;

void TChildFrm::buildBoard() {
    auto* area = new QVBoxLayout(playArea());
    area->setContentsMargins(0, 0, 0, 0);
    pnlClient_ = new QWidget(playArea());
    pnlClient_->setObjectName(QStringLiteral("pnlClient"));
    qv::ui::setBackground(pnlClient_, QColor(Qt::darkBlue));
    // The board is just large enough for the last column and the last tile row plus an 8-pixel
    // margin. With six columns and rows, that is 699 + 130 + 8 = 837 by 610 + 45 + 8 = 663.
    pnlClient_->setMinimumSize(kColumnLeft[kColumns - 1] + kCellWidth + 8, kTileTop[kColumns - 1] + kCellHeight + 8);
    area->addWidget(pnlClient_, 1);

    pnlSpilt_ = new QWidget(pnlClient_);
    pnlSpilt_->setObjectName(QStringLiteral("pnlSpilt"));
    qv::ui::setBackground(pnlSpilt_, Qt::red);
    // Four pixels high, at y 335, between the slot rows and the tile rows.
    pnlSpilt_->setGeometry(0, kSplitTop, pnlClient_->minimumWidth(), 4);
    pnlClient_->installEventFilter(this);  // the line follows the play area's width
}

// The 73 cells wait until the board first shows one: made with the window, they were most of the
// cost of opening it, and a window opened only to pick a lesson never needs them.
void TChildFrm::makeCells() {
    // pnlMove_ is created last, so a non-null value means every cell already exists.
    if (pnlMove_) return;
    for (int i = 0; i < kBoardSize; ++i) {
        // Names are padded to two digits, so cell 5 becomes "pnlTop05".
        slots_[size_t(i)] = makeCell(pnlClient_, QStringLiteral("pnlTop%1").arg(i, 2, 10, QChar(u'0')), slotPos(i),
                                     &slotPictures_[size_t(i)]);
        qv::ui::setBackground(slots_[size_t(i)], QColor(0xff, 0xff, 0xe1));
        tiles_[size_t(i)] = makeCell(pnlClient_, QStringLiteral("pnlBot%1").arg(i, 2, 10, QChar(u'0')), tilePos(i),
                                     &tilePictures_[size_t(i)]);
        // The filter goes on each panel and also on its picture, because the picture covers almost
        // the whole panel. eventFilter accepts either one as the cell.
        for (QObject* o : {static_cast<QObject*>(slots_[size_t(i)]), static_cast<QObject*>(slotPictures_[size_t(i)]),
                           static_cast<QObject*>(tiles_[size_t(i)]), static_cast<QObject*>(tilePictures_[size_t(i)])})
            o->installEventFilter(this);
    }
    // The moving card starts at the first tile's place. syncView moves it to the picked tile
    // before showing it.
    pnlMove_ = makeCell(pnlClient_, QStringLiteral("pnlMove"), tilePos(0), &movePicture_);
    pnlMove_->installEventFilter(this);
    movePicture_->installEventFilter(this);
}

void TChildFrm::buildButtons() {
    sbNew()->setText(QStringLiteral("开始"));
    QHBoxLayout* bar = buttonBar();
    memo1_ = new QLabel(sbNew()->parentWidget());
    memo1_->setObjectName(QStringLiteral("Memo1"));
    memo1_->setWordWrap(true);
    memo1_->setContentsMargins(6, 0, 0, 0);
    // The status label is fixed to the width of the longest expected status text, plus 16 pixels.
    memo1_->setFixedWidth(memo1_->fontMetrics().horizontalAdvance(
                              QStringLiteral("您当前学习的是新概念第二册第01课!本课共有5句,当前是第1句!")) +
                          16);
    bar->insertWidget(0, memo1_);

    btnRecite_ = new QPushButton(QStringLiteral("朗读"), sbNew()->parentWidget());
    btnRecite_->setObjectName(QStringLiteral("btnRecite"));
    const char* captions[4] = {"上一句", "下一句", "上一课", "下一课"};
    QList<QPushButton*> added{btnRecite_};
    for (int n = 0; n < 4; ++n) {
        suiButtons_[size_t(n)] = new QPushButton(QString::fromUtf8(captions[n]), sbNew()->parentWidget());
        suiButtons_[size_t(n)]->setObjectName(QStringLiteral("suiButton%1").arg(n + 1));
        added << suiButtons_[size_t(n)];
    }
    // The recite button and the four navigation buttons go straight after the start button, in
    // this order.
    int at = bar->indexOf(sbNew()) + 1;
    for (QPushButton* b : added) bar->insertWidget(at++, b);
    // Clicking these buttons does not move keyboard focus.
    for (QPushButton* b : added) b->setFocusPolicy(Qt::NoFocus);
    connect(btnRecite_, &QPushButton::clicked, this, [this] { btnReciteClick(); });
    connect(suiButtons_[0], &QPushButton::clicked, this, [this] { suiButton1Click(); });
    connect(suiButtons_[1], &QPushButton::clicked, this, [this] { suiButton2Click(); });
    connect(suiButtons_[2], &QPushButton::clicked, this, [this] { suiButton3Click(); });
    connect(suiButtons_[3], &QPushButton::clicked, this, [this] { suiButton4Click(); });
}

void TChildFrm::buildOptions() {
    auto* caption = new QLabel(QStringLiteral("教材"), this);
    caption->setAlignment(Qt::AlignCenter);
    qv::ui::setBackground(caption, QColor(0x3a, 0x6e, 0xa5));
    qv::ui::setTextColor(caption, Qt::white);
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    ownOptionsTop()->addWidget(caption);

    trvBook_ = new QTreeWidget(this);
    trvBook_->setObjectName(QStringLiteral("trvBook"));
    trvBook_->setHeaderHidden(true);
    trvBook_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    trvBook_->setToolTip(QStringLiteral("教材选择！"));
    trvBook_->setMinimumHeight(260);
    // The tree is built apart and handed to the view whole: one insertion, not one per lesson.
    QList<QTreeWidgetItem*> roots;
    QTreeWidgetItem* book = nullptr;
    // Relies on the order of lessonTree. A node whose index is a multiple of 100000 becomes a
    // top-level root. Other non-lesson nodes become books under the last root, and lesson nodes go
    // under the last book. A book must therefore follow a root, and a lesson must follow a book.
    for (const LessonNode& n : lessonTree()) {
        auto* item = new QTreeWidgetItem(QStringList{n.text});
        item->setData(0, Qt::UserRole, n.stateIndex);
        if (n.stateIndex % 100000 == 0)
            roots << item;
        else if (!isLessonNode(n.stateIndex))
            roots.back()->addChild(book = item);
        else
            book->addChild(item);
    }
    trvBook_->addTopLevelItems(roots);
    // Only the top-level roots open, which shows the books but not their lessons.
    trvBook_->expandToDepth(0);
    connect(trvBook_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* i) { trvBookClick(i); });
    ownOptionsTop()->addWidget(trvBook_, 1);

    // The radio list: a scroll box 3 pixels high, and its paging button on a panel that stays hidden.
    auto* scbBook = new QScrollArea(this);
    scbBook->setObjectName(QStringLiteral("scbBook"));
    scbBook->setFixedHeight(3);
    scbBook->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget(scbBook);
    auto* listLayout = new QVBoxLayout(list);
    for (int n = 0; n < SentenceModel::kRadios; ++n) {
        radios_[size_t(n)] = new QRadioButton(list);
        // Names are padded to three digits, so n = 0 becomes "Radi001".
        radios_[size_t(n)]->setObjectName(QStringLiteral("Radi%1").arg(n + 1, 3, 10, QChar(u'0')));
        connect(radios_[size_t(n)], &QRadioButton::clicked, this, [this, n] { Radi001Click(n); });
        listLayout->addWidget(radios_[size_t(n)]);
    }
    scbBook->setWidget(list);
    ownOptionsTop()->addWidget(scbBook);
    auto* paging = new QWidget(this);
    auto* pagingLayout = new QHBoxLayout(paging);
    auto* cont = new QPushButton(QStringLiteral("继续选择教材"), paging);
    cont->setObjectName(QStringLiteral("sbtnContSele"));
    connect(cont, &QPushButton::clicked, this, [this] { sbtnContSeleClick(); });
    pagingLayout->addWidget(cont);
    paging->hide();
    ownOptionsTop()->addWidget(paging);

    memMeaning_ = new QTextEdit(this);
    memMeaning_->setObjectName(QStringLiteral("memMeaning"));
    memMeaning_->setReadOnly(true);
    memMeaning_->setMinimumHeight(90);
    addSection(QStringLiteral("       中文翻译"), memMeaning_);

    // The score panel: kept, but the layout gives it no height.
    auto* score = new QWidget(this);
    score->setObjectName(QStringLiteral("pnlScore"));
    auto* scoreLayout = new QHBoxLayout(score);
    scoreLayout->addWidget(new QLabel(QStringLiteral(" 正确次数:"), score));
    rightLabel_ = new QLabel(score);
    qv::ui::setTextColor(rightLabel_, Qt::blue);
    scoreLayout->addWidget(rightLabel_);
    scoreLayout->addWidget(new QLabel(QStringLiteral(" 错误次数："), score));
    wrongLabel_ = new QLabel(score);
    qv::ui::setTextColor(wrongLabel_, Qt::red);
    scoreLayout->addWidget(wrongLabel_);
    score->setFixedHeight(0);
    // Goes just before the side column's last item.
    sideColumn()->insertWidget(sideColumn()->count() - 1, score);
}

void TChildFrm::ApplySystems(const qv::shared::Systems& systems) {
    // The base frame applies the systems first. Both queries then use the same connection.
    ModuleFrame::ApplySystems(systems);
    adoqBook.setConnection(systems.Connection);
    adoqBookDist.setConnection(systems.Connection);
    // Only the SQL is set here. lessonKeys opens the query the first time it needs it.
    adoqBookDist.setSql(QStringLiteral("SELECT Distinct  [TextBook]  FROM Sentence Order By  [TextBook]  Asc"));
}

void TChildFrm::ResetOnEntry() {
    drive([this] { model_.enter(); });
}

// A step that throws (a missing table, a failing speech call) still leaves the view showing the model.
template <class Step>
void TChildFrm::drive(Step&& step) {
    // The destructor runs on a normal return and also while an exception unwinds. The exception
    // still leaves drive after the view is synced.
    struct Sync {
        TChildFrm* w;
        ~Sync() { w->syncView(); }
    } sync{this};
    step();
}

void TChildFrm::syncView() {
    const Board& b = model_.board();
    // Cells are created only once the board first shows a slot or a tile. Until then the loop
    // below is skipped.
    if (!pnlMove_ && !b.moving().shown)
        for (int i = 0; i < kBoardSize && !pnlMove_; ++i)
            if (b.slot(i).shown || b.tile(i).shown) makeCells();
    for (int i = 0; i < kBoardSize && pnlMove_; ++i) {
        const Cell& s = b.slot(i);
        slots_[size_t(i)]->setVisible(s.shown);
        slots_[size_t(i)]->setProperty("Tag", s.tag);
        // An empty slot shows only its panel's pale background. The picture appears only when a
        // word is placed.
        const bool placed = s.shown && !s.caption.isEmpty();
        if (placed)
            drawWord(slotPictures_[size_t(i)], placedText(s.caption), Qt::black);
        else
            slotPictures_[size_t(i)]->SetWord({});
        slotPictures_[size_t(i)]->setVisible(placed);

        const Cell& t = b.tile(i);
        tiles_[size_t(i)]->setVisible(t.shown);
        tiles_[size_t(i)]->setProperty("Tag", t.tag);
        // Tiles are always redrawn from the model. An empty caption gives a blank card.
        drawWord(tilePictures_[size_t(i)], t.caption.isEmpty() ? QString() : tileText(t.caption), Qt::black);
    }
    const Cell& m = b.moving();
    if (m.shown) makeCells();
    // The moving card is drawn in red over the picked tile and raised so it covers its neighbours.
    if (m.shown && b.picked() >= 0) {
        drawWord(movePicture_, placedText(m.caption), Qt::red);
        pnlMove_->move(tilePos(b.picked()));
        pnlMove_->show();
        pnlMove_->raise();
    } else if (pnlMove_) {
        pnlMove_->hide();
    }
    memo1_->setText(model_.status());
    memMeaning_->setPlainText(model_.meaning());
    sbNew()->setEnabled(model_.startEnabled());
    btnRecite_->setEnabled(model_.reciteEnabled());
    for (int n = 0; n < SentenceModel::kRadios; ++n) {
        radios_[size_t(n)]->setText(model_.radio(n));
        radios_[size_t(n)]->setVisible(model_.radioShown(n));
    }
    rightLabel_->setText(QString::number(b.rightCount()));
    wrongLabel_->setText(QString::number(b.wrongCount()));
}

void TChildFrm::sbNewClick() {
    qv::ui::BusyCursor busy;
    drive([this] { model_.start(); });
}

// Not run through drive, so no syncView follows it.
void TChildFrm::btnReciteClick() { model_.recite(); }
void TChildFrm::suiButton1Click() {
    drive([this] { model_.prevSentence(); });
}
void TChildFrm::suiButton2Click() {
    drive([this] { model_.nextSentence(); });
}
void TChildFrm::suiButton3Click() {
    drive([this] { model_.prevLesson(); });
}
void TChildFrm::suiButton4Click() {
    drive([this] { model_.nextLesson(); });
}

void TChildFrm::trvBookClick(QTreeWidgetItem* item) {
    if (!item) return;
    // Captures by reference, which is fine because drive runs the step before returning.
    drive([&] { model_.chooseNode(item->data(0, Qt::UserRole).toInt()); });
}

void TChildFrm::Radi001Click(int n) {
    drive([&] { model_.radioClick(n); });
}
void TChildFrm::sbtnContSeleClick() {
    drive([this] { model_.contSelect(); });
}

// One press is one action: the left button picks the tile up, the right one also drops it into the
// first empty slot. The click that follows a press does nothing more.
void TChildFrm::pnlBot00MouseDown(int tile, Qt::MouseButtons buttons) {
    // Only a lone left or lone right button counts. Both buttons together, or a press during a
    // flight, do nothing.
    if (flying_ || (buttons != Qt::LeftButton && buttons != Qt::RightButton)) return;
    bool picked = false;
    drive([&] { picked = model_.pick(tile); });
    // When there is no empty slot, pnlTop00Click rejects the negative index and the tile stays
    // picked.
    if (picked && buttons == Qt::RightButton) pnlTop00Click(model_.board().firstEmptySlot());
}

// Each point of the path is shown for kFlightStepMs. The pacer's wait repaints but takes no input.
void TChildFrm::fly(const std::vector<QPoint>& path) {
    pnlMove_->show();
    pnlMove_->raise();
    for (const QPoint& p : path) {
        pnlMove_->move(p);
        qv::ui::pacer().blockingWait(kFlightStepMs);
    }
}

// The picked word flies to the slot; a word that does not belong there flies back after a moment.
// The window takes no input meanwhile: the waits only repaint.
void TChildFrm::pnlTop00Click(int slot) {
    const Board& b = model_.board();
    // Needs a valid index, a picked tile and the moving card on show. This also rejects any drop
    // that arrives while a flight is running.
    if (flying_ || slot < 0 || slot >= kBoardSize || !b.moving().shown || b.picked() < 0) return;
    // Only a shown slot that is still empty can take the word.
    if (!b.slot(slot).shown || !b.slot(slot).caption.isEmpty()) return;
    flying_ = true;
    // Clears flying_ on every exit from this method, including the early return after a miss and
    // any exception.
    struct Landed {
        bool& f;
        ~Landed() { f = false; }
    } landed{flying_};
    const int tile = b.picked();
    // The source tile hides while its moving copy flies, so the word is never shown twice.
    tiles_[size_t(tile)]->hide();
    fly(flightOut(tilePos(tile), slotPos(slot)));
    // The model judges the drop only after the flight ends. `b` is a reference to the model's
    // board, so it shows the new state afterwards.
    const Board::Drop result = model_.drop(slot);
    if (result == Board::Drop::Miss) {
        qv::ui::pacer().blockingWait(kMissWaitMs);
        // After a miss the card flies back along the return path. syncView then shows the tile
        // again as the model left it.
        fly(flightBack(slotPos(slot), tilePos(tile)));
        syncView();
        return;
    }
    syncView();
    if (b.complete()) {
        // Paints the last placed word at once, so it is visible during the blocking wait before
        // the next sentence loads.
        pnlClient_->repaint();
        qv::ui::pacer().blockingWait(kCompleteWaitMs);
        drive([this] { model_.load(); });
    }
}

bool TChildFrm::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // Keeps the red line as wide as the play area on every resize.
    if (watched == pnlClient_ && type == QEvent::Resize) pnlSpilt_->resize(pnlClient_->width(), pnlSpilt_->height());
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease)
        return ModuleFrame::eventFilter(watched, event);
    auto* m = static_cast<QMouseEvent*>(event);
    auto indexIn = [watched](const auto& panels, const auto& pictures) {
        for (int i = 0; i < kBoardSize; ++i)
            if (watched == panels[size_t(i)] || watched == pictures[size_t(i)]) return i;
        return -1;
    };
    if (type == QEvent::MouseButtonPress && m->modifiers() == Qt::NoModifier) {
        int tile = indexIn(tiles_, tilePictures_);
        // The moving card covers the picked tile, so a press on the card counts as a press on that
        // tile.
        if (tile < 0 && (watched == pnlMove_ || watched == movePicture_)) tile = model_.board().picked();
        if (tile >= 0) {
            pnlBot00MouseDown(tile, m->buttons());
            // Consuming the press stops the base frame from also handling it.
            return true;
        }
    }
    // For a release, button() is the button that was let go.
    if (type == QEvent::MouseButtonRelease && m->button() == Qt::LeftButton) {
        const int slot = indexIn(slots_, slotPictures_);
        auto* w = static_cast<QWidget*>(watched);
        // Qt sends the release to the widget that got the press. A press on a slot counts only if
        // it is released inside that same widget.
        if (slot >= 0 && w->rect().contains(m->position().toPoint())) {
            pnlTop00Click(slot);
            return true;
        }
    }
    return ModuleFrame::eventFilter(watched, event);
}

// SentenceHost

std::vector<QString> TChildFrm::lessonKeys() {
    // Opened once. Later calls read the same result set again from its first row.
    if (!adoqBookDist.isOpen()) adoqBookDist.open();
    std::vector<QString> keys;
    for (adoqBookDist.first(); !adoqBookDist.eof(); adoqBookDist.next())
        keys.push_back(adoqBookDist.text(QStringLiteral("TextBook")));
    return keys;
}

std::vector<SentenceRow> TChildFrm::lessonRows(const QString& key) {
    // Runs again on each call with the key bound, giving the English and Chinese of every sentence
    // in that lesson.
    adoqBook.open(QStringLiteral("SELECT Engl, Chin FROM Sentence WHERE TextBook = :key"),
                  {{QStringLiteral("key"), key}});
    std::vector<SentenceRow> rows;
    for (adoqBook.first(); !adoqBook.eof(); adoqBook.next())
        rows.push_back({adoqBook.text(QStringLiteral("Engl")), adoqBook.text(QStringLiteral("Chin"))});
    return rows;
}

void TChildFrm::speak(const QString& text) { speakWord(text); }

// Shows the text in a message box titled with kBoxTitle, on top of this window.
void TChildFrm::inform(const QString& text) { qv::ui::prompter().inform(this, kBoxTitle, text); }

}  // namespace qv::sentence
