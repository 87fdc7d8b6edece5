/*
 * Builds the card game's window and keeps it a mirror of the CardGame member. Clicks, option
 * changes and timer ticks each call into the game, then syncView copies every place, the deck, the
 * hint, the pause state and the wait cursor into the widgets, and starts or stops the four timers
 * to match the game's running flags. The game calls back through the CardHost overrides to play
 * sounds, repaint faces, the table picture and fade frames, and to replay a request it had
 * deferred. The card images are created only once some place is first shown.
 */
#include "BaseUnit.h"

#include "CardPaint.h"
#include "mediapak/mediapak.h"
#include "ui/busycursor.h"
#include "ui/fonts.h"
#include "ui/pacer.h"
#include "ui/prompter.h"
#include "ui/skin.h"

#include <QAction>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTextEdit>
#include <QVBoxLayout>

namespace qv::farhollow {

namespace {

// Minimum width of the user column. It also sets the splitter's first sizes: 124 for the user
// column and 496 (4 × 124) for the table.
constexpr int kUserColumn = 124;

// The shared frame's settings for this game: graded selection, one-player statistics, pause
// disabled at start, and the caller's rules text as the hint.
qv::shared::FrameConfig cardConfig(const QString& rules) {
    qv::shared::FrameConfig c;
    c.caption = QStringLiteral("Cardmere");
    c.selection = qv::shared::FrameConfig::Selection::Graded;
    c.stats = qv::shared::FrameConfig::Stats::OnePlayer;
    c.pause = qv::shared::FrameConfig::Pause::DisabledAtStart;
    c.masteryQuestion = QStringLiteral("是否将该单词的熟悉程度设为最高级？");
    c.speechSpeed = 125;
    c.speechFlags = 10;
    c.hint = rules;
    c.studyHeader = QStringLiteral("  学习情况    ");
    c.columnWidth = 179;
    return c;
}

// Copies a CardImage's rectangle and shown flag onto a widget. The game computes the geometry;
// this only applies it.
void applyImage(QWidget* w, const CardImage& img) {
    w->setGeometry(img.r.x, img.r.y, img.r.w, img.r.h);
    w->setVisible(img.shown);
}

// Copies the word id, word, record number and status onto the image, so that TtsImage carries the
// card's word with it.
void applyTags(TtsImage* w, const CardImage& img) {
    w->SetWordId(img.wordId);
    w->SetWord(img.word);
    w->SetRecNo(img.recNo);
    w->SetStatus(img.status);
}

// Each such picture starts hidden and scales its pixmap to its own size. Callers show it or set
// its geometry later.
QLabel* plainImage(QWidget* parent, const QString& name) {
    auto* l = new qv::shared::StretchedPicture(parent);
    l->setObjectName(name);
    l->setScaledContents(true);
    l->hide();
    return l;
}

// A plain picture on a black background, used for the deck shadow and the card shadows.
QLabel* blackImage(QWidget* parent, const QString& name) {
    QLabel* l = plainImage(parent, name);
    qv::ui::setBackground(l, Qt::black);
    return l;
}

// The place of a card image: the row and column digits that end its name.
std::pair<int, int> placeOf(const QObject* image) {
    // Works only while each index is one digit, since makeCards names images with row then column
    // and no separator: "ArrView12" gives (1, 2). A two-digit index would be split wrongly.
    const QString n = image->objectName();
    return {n.at(n.size() - 2).digitValue(), n.at(n.size() - 1).digitValue()};
}

// The range is set before the value, so a starting value above QSpinBox's default maximum of 99 is
// not clamped.
QSpinBox* spin(QWidget* parent, const QString& name, int lo, int hi, int step, int value) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(name);
    s->setRange(lo, hi);
    s->setSingleStep(step);
    s->setValue(value);
    return s;
}

// A caption with its spin box in the gap: "单词少于 [3] 重发牌".
QHBoxLayout* spinRow(QWidget* parent, const QString& before, QSpinBox* box, const QString& after) {
    // The trailing stretch keeps the caption, box and caption packed to the left.
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(before, parent));
    row->addWidget(box);
    row->addWidget(new QLabel(after, parent));
    row->addStretch(1);
    return row;
}

QButtonGroup* radioGroup(QWidget* parent, QVBoxLayout* into, const QString& name, const QString& title,
                         const QStringList& items, int checked, int columns) {
    // Each button's id is its index, and buttons fill the grid row by row: 3 items in 2 columns
    // give (0,0), (0,1), (1,0). The group box and the button group share one object name.
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(name);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(4, 2, 4, 2);
    auto* group = new QButtonGroup(box);
    group->setObjectName(name);
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], box);
        b->setFocusPolicy(Qt::NoFocus);
        group->addButton(b, i);
        grid->addWidget(b, i / columns, i % columns);
    }
    // `checked` must be a valid index, since button() returns null for an unknown id.
    group->button(checked)->setChecked(true);
    into->addWidget(box);
    return group;
}

}  // namespace

// game_ receives this window as its host. buildOptions must run before the last line, which
// creates spHint_; valueChanged does not fire for the starting value, so the hint interval is set
// by hand here.
TBaseFrm::TBaseFrm(const QString& rules) : ModuleFrame(cardConfig(rules)), game_(*this, study()) {
    tDeal_.setInterval(CardGame::kDealMs);
    tTurn_.setInterval(CardGame::kTurnMs);
    tFade_.setInterval(CardGame::kFadeFrameMs);
    connect(&tDeal_, &QTimer::timeout, this, [this] { tDealTimer(); });
    connect(&tTurn_, &QTimer::timeout, this, [this] { tTurnTimer(); });
    connect(&tHint_, &QTimer::timeout, this, [this] { tHintTimer(); });
    connect(&tFade_, &QTimer::timeout, this, [this] { tFadeTimer(); });
    buildView();
    buildOptions();
    spHintChange(spHint_->value());
}

// Stops all four timers so that no tick reaches the game while the window is being destroyed.
TBaseFrm::~TBaseFrm() { freeGameControls(); }

void TBaseFrm::buildView() {
    // Sky blue under the skin's controls (a palette: a second style sheet would style every control again).
    QPalette sky = palette();
    sky.setColor(QPalette::Window, QColor(0x87, 0xce, 0xeb));
    setPalette(sky);
    // Close and minimize buttons only. The window is not created yet, so the flags need not be sent
    // anywhere (setWindowFlags would rebuild the widget).
    overrideWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                        Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // The splitter fills the play area with no margin: the user column on the left, the table
    // panel on the right.
    auto* area = new QHBoxLayout(playArea());
    area->setContentsMargins(0, 0, 0, 0);
    auto* split = new QSplitter(Qt::Horizontal, playArea());
    area->addWidget(split);

    auto* user = new QWidget(split);
    user->setObjectName(QStringLiteral("pUser"));
    user->setMinimumWidth(kUserColumn);
    auto* ul = new QVBoxLayout(user);
    ul->setContentsMargins(2, 6, 2, 2);
    userIco_ = new qv::shared::StretchedPicture(user);
    userIco_->setObjectName(QStringLiteral("UserIco"));
    userIco_->setFixedSize(81, 97);
    userIco_->setScaledContents(true);
    ul->addWidget(userIco_, 0, Qt::AlignHCenter);
    userName_ = new qv::shared::NameLabel(user);
    userName_->setObjectName(QStringLiteral("UserName"));
    userName_->setAlignment(Qt::AlignCenter);
    ul->addWidget(userName_);
    auto* memo = new QTextEdit(user);
    memo->setReadOnly(true);
    ul->addWidget(memo, 1);

    // The event filter turns the panel's Resize events into BackPanelResize. iBottomPic_ is the
    // panel's first child, so every later sibling paints above it.
    backPanel_ = new QWidget(split);
    backPanel_->setObjectName(QStringLiteral("BackPanel"));
    backPanel_->installEventFilter(this);
    iBottomPic_ = new qv::shared::StretchedPicture(backPanel_);
    iBottomPic_->setObjectName(QStringLiteral("iBottomPic"));
    iBottomPic_->setScaledContents(true);
    split->addWidget(user);
    split->addWidget(backPanel_);
    // Only the table panel takes extra width, and neither side can be collapsed away.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setCollapsible(0, false);
    split->setCollapsible(1, false);
    split->setSizes({kUserColumn, 4 * kUserColumn});

    // The deck: its shadow under it, and the card that travels while dealing.
    iShadow_ = blackImage(backPanel_, QStringLiteral("iShadow"));
    lgImage_ = plainImage(backPanel_, QStringLiteral("lgImage"));
    dealImage_ = plainImage(backPanel_, QStringLiteral("DealImage"));

    // The card images come when a game first shows a card (makeCards).
    hintImage_ = plainImage(backPanel_, QStringLiteral("HintImage"));
    hintImage_->resize(CardGame::kHintWidth, CardGame::kHintHeight);
    hint_ = QImage(CardGame::kHintWidth, CardGame::kHintHeight, QImage::Format_RGB32);

    // Uses one bold, 21-pixel face for the new, pause and quit buttons, each 80×35.
    QFont caption(qv::ui::installedFace(QStringLiteral("楷体_GB2312")));
    caption.setPixelSize(21);
    caption.setBold(true);
    for (QPushButton* b : {sbNew(), sbStop(), quitButton()}) {
        b->setFixedSize(80, 35);
        b->setFont(caption);
    }

    // The menu's quit item goes through the same spQuitClick as the frame's quit button.
    auto* bar = new QMenuBar(this);
    QMenu* menu = bar->addMenu(QStringLiteral("游戏"));
    miQuit_ = menu->addAction(QStringLiteral("退出"));
    miQuit_->setObjectName(QStringLiteral("miQuit"));
    connect(miQuit_, &QAction::triggered, this, [this] { spQuitClick(); });
    layout()->setMenuBar(bar);
}

// Per place a shadow, the face and above it the back, named by prefix, row and column, above the
// deck and under the hint. Made with the window they were a good part of the cost of opening it, and
// a window closed before its first game never shows them.
void TBaseFrm::makeCards() {
    // backs_[0][0] doubles as the "cards exist" flag, which makes repeated calls no-ops. Siblings
    // created later paint above earlier ones: the shadow, then the face, then the back.
    if (backs_[0][0]) return;
    const QPixmap back = qv::media::jpegPicture(QStringLiteral("BackPic"));
    for (int r = 0; r < CardGame::kRows; ++r)
        for (int c = 0; c < CardGame::kCols; ++c) {
            const QString rc = QStringLiteral("%1%2").arg(r).arg(c);
            shadows_[size_t(r)][size_t(c)] = blackImage(backPanel_, QStringLiteral("ArrShadow") + rc);
            for (auto* arr : {&views_, &backs_}) {
                auto* img = new TtsImage(backPanel_);
                img->setObjectName((arr == &views_ ? QStringLiteral("ArrView") : QStringLiteral("ArrBack")) + rc);
                img->setScaledContents(true);
                img->setCursor(Qt::PointingHandCursor);
                img->installEventFilter(this);
                img->hide();
                (*arr)[size_t(r)][size_t(c)] = img;
            }
            backs_[size_t(r)][size_t(c)]->setPixmap(back);
        }
    // The hint was created before the cards, so it has to be raised again to stay on top of them.
    hintImage_->raise();
}

void TBaseFrm::buildOptions() {
    QWidget* host = playArea();
    // Allows 0 to 3 in steps of 1, starting from the game's own value.
    spReNumber_ = spin(host, QStringLiteral("spReNumber"), 0, 3, 1, game_.reNumber());
    ownOptions()->addLayout(spinRow(host, QStringLiteral("单词少于"), spReNumber_, QStringLiteral("重发牌")));
    connect(spReNumber_, &QSpinBox::valueChanged, this, [this](int v) { game_.setReNumber(v); });

    // Diamond starts checked. The tooltip sits on the group box, the parent of button 0, and warns
    // that diamond fixes a deal at 16 cards.
    rgAlign_ = radioGroup(host, ownOptions(), QStringLiteral("rgAlign"), QStringLiteral("排列方式"),
                          {QStringLiteral("矩形"), QStringLiteral("菱形")}, int(Layout::Diamond), 1);
    rgAlign_->button(0)->parentWidget()->setToolTip(QStringLiteral("设置为菱形后发牌数量将固定为16张"));
    connect(rgAlign_, &QButtonGroup::idClicked, this, [this](int i) { rgAlignClick(i); });

    rgNew_ = radioGroup(host, ownOptions(), QStringLiteral("rgNew"), QStringLiteral("重发牌方式"),
                        {QStringLiteral("重发"), QStringLiteral("补空")}, int(RedealMode::Again), 1);
    connect(rgNew_, &QButtonGroup::idClicked, this, [this](int i) { rgNewClick(i); });

    // Two columns put "否" and "是" side by side. The score spin box stays disabled until "是" is
    // picked, and any change to it reapplies the rule with the current choice.
    rgInte_ = radioGroup(host, ownOptions(), QStringLiteral("rgInte"), QStringLiteral("是否控制退出时积分"),
                         {QStringLiteral("否"), QStringLiteral("是")}, 0, 2);
    connect(rgInte_, &QButtonGroup::idClicked, this, [this](int i) { rgInteClick(i); });
    spInte_ = spin(host, QStringLiteral("spInte"), 5, 5000, 5, 20);
    spInte_->setEnabled(false);
    ownOptions()->addLayout(spinRow(host, QStringLiteral("积分低于"), spInte_, QStringLiteral("不能退出")));
    connect(spInte_, &QSpinBox::valueChanged, this, [this] { rgInteClick(rgInte_->checkedId()); });

    // 10 to 100 in steps of 10. spHintChange divides by 10, so the hint timer runs every 1 to 10
    // ms.
    spHint_ = spin(host, QStringLiteral("spHint"), 10, 100, 10, 10);
    ownOptions()->addLayout(spinRow(host, QStringLiteral("提示时间"), spHint_, QStringLiteral("毫秒")));
    connect(spHint_, &QSpinBox::valueChanged, this, [this](int v) { spHintChange(v); });
}

void TBaseFrm::ApplySystems(const qv::shared::Systems& systems) {
    ModuleFrame::ApplySystems(systems);
    userName_->setName(systems.UserName);
    pLoadJpeg(userIco_, systems.HeadName.toLatin1().constData());
}

// bottom_ being null marks the first show, so the pictures are loaded once. The resize sizes the
// game's table before tableChanged paints the table picture at that size.
void TBaseFrm::showEvent(QShowEvent* e) {
    ModuleFrame::showEvent(e);
    if (!bottom_.isNull()) return;
    bottom_ = qv::media::bitmapPicture(QStringLiteral("Bottom"));
    const QPixmap back = qv::media::jpegPicture(QStringLiteral("BackPic"));
    for (QLabel* deck : {lgImage_, dealImage_}) {
        deck->setPixmap(back);
        deck->show();
    }
    iShadow_->show();
    BackPanelResize();
    tableChanged();
}

// The game learns the table size before syncView applies geometry. The hint is centred
// horizontally: a 600-pixel panel and a hint of width W put it at x = (600 − W) / 2.
void TBaseFrm::BackPanelResize() {
    iBottomPic_->setGeometry(backPanel_->rect());
    game_.setTable(backPanel_->width(), backPanel_->height());
    hintImage_->move((backPanel_->width() - CardGame::kHintWidth) / 2, CardGame::kHintTop);
    syncView();
}

// The first loop runs only while no cards exist, and builds them as soon as any place shows a
// face, back or shadow. The second loop then mirrors every place.
void TBaseFrm::syncView() {
    for (int r = 0; r < CardGame::kRows && !backs_[0][0]; ++r)
        for (int c = 0; c < CardGame::kCols; ++c) {
            const Place& p = game_.place(r, c);
            if (p.face.shown || p.back.shown || p.shadow.shown) makeCards();
        }
    for (int r = 0; r < CardGame::kRows && backs_[0][0]; ++r)
        for (int c = 0; c < CardGame::kCols; ++c) {
            const Place& p = game_.place(r, c);
            TtsImage* face = views_[size_t(r)][size_t(c)];
            TtsImage* back = backs_[size_t(r)][size_t(c)];
            applyImage(shadows_[size_t(r)][size_t(c)], p.shadow);
            applyImage(face, p.face);
            applyImage(back, p.back);
            applyTags(face, p.face);
            applyTags(back, p.back);
            face->setEnabled(!game_.cardsDisabled());
            back->setEnabled(!game_.cardsDisabled());
        }
    const auto place = [](QWidget* w, const Rect& r) { w->setGeometry(r.x, r.y, r.w, r.h); };
    place(lgImage_, game_.deck());
    place(iShadow_, game_.deckShadow());
    place(dealImage_, game_.dealCard());
    hintImage_->setVisible(game_.hint().shown);
    sbStop()->setEnabled(game_.stopEnabled());
    setPauseCaption(game_.paused());
    // The hourglass on the window while a card turns.
    if (game_.turnRunning() != cursorSet_) {
        cursorSet_ = game_.turnRunning();
        if (cursorSet_)
            setCursor(Qt::WaitCursor);
        else
            unsetCursor();
    }
    syncTimers();
}

// Starts only inactive timers, because start() on a running timer would restart its interval and
// delay the next tick.
void TBaseFrm::syncTimers() {
    const std::pair<QTimer*, bool> timers[] = {{&tDeal_, game_.dealRunning()},
                                               {&tTurn_, game_.turnRunning()},
                                               {&tHint_, game_.hintRunning()},
                                               {&tFade_, game_.fadeRunning()}};
    for (auto [t, on] : timers) {
        if (on && !t->isActive())
            t->start();
        else if (!on && t->isActive())
            t->stop();
    }
}

void TBaseFrm::sbNewClick() { actNewExecute(); }

// If defer returns true, the game has postponed the request and replays it through runDeferred.
// Syncing between beginNewGame and dealGroup lets the view show the new game's state before the
// deal.
void TBaseFrm::actNewExecute() {
    if (game_.defer(Request::NewGame)) return;
    qv::ui::BusyCursor busy;
    game_.beginNewGame();
    syncView();
    game_.dealGroup();
    syncView();
}

void TBaseFrm::sbStopClick() {
    game_.togglePause();
    syncView();
}

// Item 0 is rectangle and any other item is diamond. The layout is stored with a deferred request;
// once applied, a new game starts.
void TBaseFrm::rgAlignClick(int item) {
    const Layout l = item == 0 ? Layout::Rectangle : Layout::Diamond;
    if (game_.defer(Request::Layout, l)) return;
    game_.changeLayout(l);
    syncView();
    actNewExecute();
}

void TBaseFrm::rgNewClick(int item) { game_.setRedealMode(item == 1 ? RedealMode::FillGaps : RedealMode::Again); }

// Turning the rule off still passes the spin box's current score to the game.
void TBaseFrm::rgInteClick(int item) {
    spInte_->setEnabled(item == 1);
    game_.setLeaveRule(item == 1, spInte_->value());
}

void TBaseFrm::spHintChange(int value) { tHint_.setInterval(value / 10); }

// The row and column come from the clicked image's name.
void TBaseFrm::CardBackMouseDown(TtsImage* back) {
    const auto [r, c] = placeOf(back);
    game_.backPressed(r, c);
    syncView();
}

void TBaseFrm::CardFrontMouseDown(TtsImage* face, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    const auto [r, c] = placeOf(face);
    // True only for the right button pressed alone with no modifier key. When facePressed returns
    // true, the frame's already-known action runs.
    const bool rightAlone = buttons == Qt::RightButton && modifiers == Qt::NoModifier;
    if (game_.facePressed(r, c, rightAlone)) actAlreadyExecute();
    syncView();
}

// Each timer tick advances the game one step and then mirrors the result.
void TBaseFrm::tDealTimer() {
    game_.dealTick();
    syncView();
}

void TBaseFrm::tTurnTimer() {
    game_.turnTick();
    syncView();
}

// The hint picture is repainted before syncView decides whether it is visible.
void TBaseFrm::tHintTimer() {
    game_.hintTick();
    paintHint();
    syncView();
}

void TBaseFrm::tFadeTimer() {
    game_.fadeTick();
    syncView();
}

void TBaseFrm::paintHint() {
    qv::farhollow::paintHint(hint_, game_.hint(), palette().color(QPalette::Highlight),
                             palette().color(QPalette::Base));
    hintImage_->setPixmap(QPixmap::fromImage(hint_));
}

// Returning false on Resize lets the panel handle its own resize too. Presses on card images are
// consumed and routed by name prefix; all other events fall through to the frame.
bool TBaseFrm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == backPanel_ && event->type() == QEvent::Resize) {
        BackPanelResize();
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress) {
        auto* m = static_cast<QMouseEvent*>(event);
        const QString name = watched->objectName();
        if (name.startsWith(QLatin1String("ArrBack"))) {
            CardBackMouseDown(static_cast<TtsImage*>(watched));
            return true;
        }
        if (name.startsWith(QLatin1String("ArrView"))) {
            CardFrontMouseDown(static_cast<TtsImage*>(watched), m->buttons(), m->modifiers());
            return true;
        }
    }
    return ModuleFrame::eventFilter(watched, event);
}

// The leaving rule holds for every way of closing; a close asked for while a pair fades waits for
// the end of the fade.
bool TBaseFrm::canClose() {
    // When mayLeave is false the close is refused with a message. When defer returns true the
    // close waits, and runDeferred calls close() later.
    if (!game_.mayLeave()) {
        qv::ui::prompter().inform(this, QStringLiteral("提示"), QStringLiteral("积分不够，不能退出游戏"));
        return false;
    }
    return !game_.defer(Request::Close);
}

void TBaseFrm::freeGameControls() {
    for (QTimer* t : {&tDeal_, &tTurn_, &tHint_, &tFade_}) t->stop();
}

// CardHost

void TBaseFrm::cardTouched(int status, const QString& word) {
    // A card that is not a word plays a sound only if sound is on; a word card speaks its word.
    if (status != kWordCard) {
        if (systems().Sound) pPlaySound("MusPoint");
    } else {
        speakWord(word);
    }
}

// Each face is kept as a QImage in faces_ as well as shown, because fadeFrame blends into these
// images.
void TBaseFrm::facesPainted() {
    for (int r = 0; r < CardGame::kRows; ++r)
        for (int c = 0; c < CardGame::kCols; ++c) {
            const CardImage& f = game_.place(r, c).face;
            faces_[size_t(r)][size_t(c)] = paintFace(f.word, f.status, CardGame::kCardWidth, CardGame::kCardHeight);
            ArrView(r, c)->setPixmap(QPixmap::fromImage(faces_[size_t(r)][size_t(c)]));
        }
}

// The widget is marked opaque only while it has a pixmap, so a null picture still gets its
// background painted. repaint shows the change at once instead of waiting for the event loop.
void TBaseFrm::tableChanged() {
    iBottomPic_->setPixmap(tablePicture(bottom_, game_.link(), game_.tableWidth(), game_.tableHeight()));
    iBottomPic_->setAttribute(Qt::WA_OpaquePaintEvent, !iBottomPic_->pixmap().isNull());
    if (iBottomPic_->isVisible()) iBottomPic_->repaint();
}

// Passes the game's wait for pending work to the shared pacer, with 0 as its argument.
void TBaseFrm::processPending() { qv::ui::pacer().pumpingWait(0); }

// Frame 1 scales the table picture to table size once; every frame blends the piece under each
// face into both fading faces at that frame's alpha. The last frame frees the copy. Point.x is the
// row and Point.y the column.
void TBaseFrm::fadeFrame(int frame) {
    if (frame == 1)
        fadeTable_ =
            bottom_.scaled(game_.tableWidth(), game_.tableHeight()).toImage().convertToFormat(QImage::Format_RGB32);
    const int alpha = CardGame::fadeAlpha(frame);
    const auto pair = game_.fadePair();
    for (const Point& pt : {pair[1], pair[0]}) {
        QImage& face = faces_[size_t(pt.x)][size_t(pt.y)];
        const Rect& r = game_.place(pt.x, pt.y).face.r;
        blendPiece(face, fadeTable_, QPoint(r.x, r.y), alpha);
        ArrView(pt.x, pt.y)->setPixmap(QPixmap::fromImage(face));
    }
    if (frame >= CardGame::kFadeFrames) fadeTable_ = QImage();
}

// Replays a request that defer postponed. The layout case turns the stored layout back into a
// radio item index.
void TBaseFrm::runDeferred(Request r) {
    switch (r) {
    case Request::NewGame: actNewExecute(); break;
    case Request::Layout: rgAlignClick(int(game_.deferredLayout())); break;
    case Request::Close: close(); break;
    }
}

}  // namespace qv::farhollow
