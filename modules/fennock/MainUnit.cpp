/*
 * Builds the hand game's window and keeps its drawing on screen. The constructor lays out the
 * controls, reads the options and the voice speed, and hooks the native window so link
 * notifications reach the session. FormShow then sets up the DirectDraw field and loads its
 * pictures. The drawing_ flag gates every call into the drawing, and dirty_ marks a composed frame
 * that present has not yet flipped. Mouse and key input go to RoundModel, and after each one
 * schedule re-arms the single-shot clock for the round's next due step.
 */
#include "MainUnit.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QStyle>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>

#include "GameLook.h"
#include "Pictures.h"
#include "TTTS.h"
#include "TextFit.h"
#include "tobrin/tobrin.h"
#include "ui/prompter.h"
#include "win/gdi.h"
#include "win/window.h"

namespace qv::fennock {

// Read once, in the constructor, to fill the "本机地址:" label.
qv::shared::AddressSource g_localAddresses = qv::shared::SystemAddresses();

namespace {

// The play field's size, shared by MainPanel's geometry, the DirectDraw object and the background
// picture, so all three must stay equal.
constexpr int kFieldW = 816;
constexpr int kFieldH = 718;
constexpr int kLabelPx = 12;

// A device context over a copy of `image`; deleted with dropDC.
HDC imageDC(const QImage& image) {
    // The RGB32 conversion gives the GDI bitmap a fixed pixel layout; dropDC frees both the DC and
    // this bitmap.
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, qv::win::bitmapFromImage(image.convertToFormat(QImage::Format_RGB32)));
    return dc;
}

// The bitmap handle is fetched before DeleteDC, since it cannot be reached once the DC is gone,
// and it is deleted after, when it is no longer selected into a DC.
void dropDC(HDC dc) {
    HGDIOBJ bmp = GetCurrentObject(dc, OBJ_BITMAP);
    DeleteDC(dc);
    DeleteObject(bmp);
}

// NoFocus keeps a click from taking keyboard focus, so focus stays on the play field, where the
// space key deals.
QPushButton* button(QWidget* parent, const QString& text, int x, int y, int w = 80, int h = 26) {
    auto* b = new QPushButton(text, parent);
    b->setGeometry(x, y, w, h);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QLabel* label(QWidget* parent, const QString& text, int x, int y, int w = 60, int h = 18) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(x, y, w, h);
    return l;
}

}  // namespace

// Each axis gets half the free room, or none if the frame is larger. With available
// (0,0,1920,1040) and frame 1024x760 this gives (448,140); with a frame wider than the screen, x
// stays at available.left().
QPoint TMainForm::centredOn(const QRect& available, const QSize& frame) {
    return QPoint(available.left() + std::max(0, (available.width() - frame.width()) / 2),
                  available.top() + std::max(0, (available.height() - frame.height()) / 2));
}

// The order matters: buildWindow creates the slider before it is set, and session_ needs local_
// before changed() and showSpeed read it.
TMainForm::TMainForm(const TGameLaunchInfo& info, const QString& dir) : QWidget(nullptr), info_(info), file_(dir) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Quorvel - Tarrowind"));
    setFixedSize(1016, 729);
    setFont(gameFont("SimSun", kLabelPx));
    round_ = std::make_unique<RoundModel>(*this);
    clock_ = new QTimer(this);
    clock_->setSingleShot(true);
    // Each tick re-arms the clock through schedule, so the round keeps itself running for as long
    // as msUntilDue is not negative.
    connect(clock_, &QTimer::timeout, this, [this] {
        round_->tick();
        schedule();
    });
    buildWindow();
    startSpeech();
    local_ = file_.readOptions();
    session_ = std::make_unique<SessionModel>(*this, QByteArray(info_.UserName), local_);
    // setValue emits valueChanged whenever the value differs from the slider's current one, so
    // this also passes the stored speed to setVoiceSpeed.
    suiTrackBar2->setValue(file_.readVoiceSpeed());
    // Only WM_GAMENOTIFY is handled; every other message routed here returns 0.
    hwnd_ = RegisterWindow(this, [this](UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        return msg == WM_GAMENOTIFY ? WMGameNotify(int(w), l) : 0;
    });
    showOpponentBoard(nullptr);
    Label10->setText(QStringLiteral("本机地址:") + qv::shared::GetLocalIP(g_localAddresses));
    changed();
    showSpeed();
}

TMainForm::~TMainForm() {
    // Stopping the clock first means no tick can reach the round while it is being torn down.
    clock_->stop();
    round_.reset();  // deletes the cards' pictures while the drawing still exists
    if (drawing_) ReleaseDirectDrawObject();
    for (HFONT f : wordFonts_)
        if (f) DeleteObject(f);
    for (HFONT f : meaningFonts_)
        if (f) DeleteObject(f);
    if (stripFont_) DeleteObject(stripFont_);
    UnregisterWindow(hwnd_);
}

void TMainForm::buildWindow() {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x1c, 0x30, 0x50));
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    MainPanel = new QWidget(this);
    MainPanel->setGeometry(2, 9, kFieldW, kFieldH);
    // Mouse tracking delivers MouseMove without a pressed button, so the pointer's column follows
    // the mouse.
    MainPanel->setMouseTracking(true);
    // With an opaque paint event Qt skips erasing the panel; eventFilter then swallows its paints,
    // leaving the area to DirectDraw.
    MainPanel->setAttribute(Qt::WA_OpaquePaintEvent);
    MainPanel->installEventFilter(this);
    MainPanel->setFocusPolicy(Qt::StrongFocus);

    label(this, QStringLiteral("对手"), 834, 12, 80);
    Image3 = new QLabel(this);
    Image3->setGeometry(834, 32, 173, 172);
    ReadyImage = new QLabel(Image3);
    ReadyImage->setGeometry(38, 70, 104, 32);
    ReadyImage->setPixmap(QPixmap::fromImage(keyed(readyPicture())));
    ReadyImage->hide();

    RichViewEdit = new QTextEdit(this);
    RichViewEdit->setGeometry(834, 214, 174, 148);
    RichViewEdit->setReadOnly(true);
    RichViewEdit->setAcceptRichText(false);
    RichViewEdit->setStyleSheet(QStringLiteral("background: #0a1a4a; color: white;"));
    ChatEdit = new QLineEdit(this);
    ChatEdit->setGeometry(834, 370, 128, 22);
    ChatEdit->setMaxLength(kMaxChatChars);
    SendButton = button(this, QStringLiteral("发送"), 966, 368, 42);
    SendButton->setEnabled(false);
    // Return sends only when the send button is enabled, which changed() ties to the session being
    // linked.
    connect(ChatEdit, &QLineEdit::returnPressed, this, [this] {
        if (SendButton->isEnabled()) SendButtonClick();
    });
    connect(SendButton, &QPushButton::clicked, this, &TMainForm::SendButtonClick);

    OptButton = button(this, QStringLiteral("游戏设置"), 825, 440);
    connect(OptButton, &QPushButton::clicked, this, &TMainForm::OptButtonClick);
    Label10 = label(this, QString(), 826, 472, 185);
    Label10->setCursor(Qt::PointingHandCursor);
    Label10->installEventFilter(this);
    label(this, QStringLiteral("读音"), 825, 495, 40);
    label(this, QStringLiteral("慢"), 884, 495, 16);
    suiTrackBar2 = new QSlider(Qt::Horizontal, this);
    suiTrackBar2->setGeometry(902, 493, 91, 20);
    suiTrackBar2->setRange(kMinVoiceSpeed, kMaxVoiceSpeed);
    suiTrackBar2->setPageStep(50);
    suiTrackBar2->setSingleStep(25);
    label(this, QStringLiteral("快"), 996, 495, 16);
    connect(suiTrackBar2, &QSlider::valueChanged, this, &TMainForm::setVoiceSpeed);
    label(this, QStringLiteral("速度:"), 825, 534, 40);
    Label4 = label(this, QString(), 865, 534, 62);
    label(this, QStringLiteral("比分:"), 929, 534, 40);
    Label6 = label(this, QString(), 969, 534, 46);
    label(this, QStringLiteral("局数:"), 825, 560, 40);
    Label12 = label(this, QString(), 864, 560, 140);

    label(this, QStringLiteral("主机地址:"), 828, 610, 80);
    IPEdit = new QLineEdit(QStringLiteral("127.0.0.1"), this);
    IPEdit->setGeometry(828, 630, 176, 22);
    HostButton = button(this, QStringLiteral("建立游戏"), 828, 661);
    connect(HostButton, &QPushButton::clicked, this, &TMainForm::suiImageButton2Click);
    LinkButton = button(this, QStringLiteral("加入游戏"), 922, 661);
    connect(LinkButton, &QPushButton::clicked, this, &TMainForm::LinkButton1Click);
    StartButton = button(this, QStringLiteral("开始"), 842, 692);
    StartButton->setEnabled(false);
    connect(StartButton, &QPushButton::clicked, this, &TMainForm::StartButtonClick);
    // Same place as the start button; it is shown by startRound and hidden again by roundOver.
    ReStartButton = button(this, QStringLiteral("放弃"), 841, 692);
    ReStartButton->hide();
    connect(ReStartButton, &QPushButton::clicked, this, &TMainForm::ReStartButtonClick);
    // Narrower than the others, so its right edge stays inside the client area.
    CloseButton = button(this, QStringLiteral("退出"), 939, 692, 75);
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);
}

void TMainForm::centre() {
    if (QScreen* s = screen()) move(centredOn(s->availableGeometry(), frameGeometry().size()));
}

bool TMainForm::FormShow() {
    // Placed before it is shown, so the window manager puts it there; centred again once its frame
    // is known.
    centre();
    show();
    // The panel gets a native handle of its own to give DirectDraw as its target, while hwnd_ is
    // passed beside it.
    panel_ = RegisterWindow(MainPanel, [](UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    if (CreateDirectDrawObject(panel_, hwnd_, kFieldW, kFieldH) < 0) {
        qv::ui::prompter().ask(this, kTitle, QStringLiteral("无法启动DirectDraw对象."), qv::ui::Buttons::Ok,
                               qv::ui::Icon::Critical);
        // Deferred, so the window closes after FormShow has returned false to its caller instead
        // of during the call.
        QTimer::singleShot(0, this, &QWidget::close);
        return false;
    }
    drawing_ = true;
    HDC cards = imageDC(cardStrip());
    HDC ready = imageDC(readyPicture());
    HDC back = imageDC(background(kFieldW, kFieldH));
    // The three DCs are freed right after the load calls.
    LoadResource1(cards, ready, back);
    dropDC(cards);
    dropDC(ready);
    dropDC(back);
    HDC results = imageDC(resultStrip());
    LoadResource2(results);
    dropDC(results);
    stripFont_ = qv::win::fontFromQFont(gameFont("SimSun", 24));
    // The native window's Expose events reach eventFilter, which redraws the last frame after the
    // window is uncovered.
    if (QWindow* w = windowHandle()) w->installEventFilter(this);
    // The first frame is composed and presented at once, before any round starts.
    round_->redraw();
    present();
    return true;
}

void TMainForm::present() {
    // Only a frame not yet shown goes out: presenting repaints, which wakes the loop that calls Idle
    // again.
    if (drawing_ && dirty_) {
        dirty_ = false;
        Flip();
    }
}

void TMainForm::presentAgain() {
    // The back buffer still holds the last composed frame; Flip puts it where the field is now.
    if (drawing_) dirty_ = true;
}

void TMainForm::moveEvent(QMoveEvent* e) {
    QWidget::moveEvent(e);
    // The first move whose frame size differs from the client size shows that the window manager's
    // frame is known; the window is centred again once, with centring_ cleared so later moves by
    // the user stay.
    if (centring_ && frameGeometry().size() != size()) {
        centring_ = false;
        centre();
    }
    presentAgain();
}

void TMainForm::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    presentAgain();
}

void TMainForm::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    presentAgain();
}

void TMainForm::closeEvent(QCloseEvent* e) {
    file_.writeVoiceSpeed(suiTrackBar2->value());
    e->accept();
}

bool TMainForm::eventFilter(QObject* o, QEvent* e) {
    // Expose is observed but not consumed, so Qt still handles it.
    if (o == windowHandle()) {
        if (e->type() == QEvent::Expose) presentAgain();
        return false;
    }
    if (o == Label10 && e->type() == QEvent::MouseButtonPress) {
        const QString text = Label10->text();
        // Copies what follows the first colon: "本机地址:x" gives "x". Without a colon indexOf gives
        // -1, and the whole text is copied.
        QApplication::clipboard()->setText(text.mid(text.indexOf(QLatin1Char(':')) + 1));
        addChatLine(QStringLiteral("本机地址已经复制."));
        return true;
    }
    if (o != MainPanel) return false;
    switch (e->type()) {
    // Only the x coordinate is passed, since the pointer picks a column.
    case QEvent::MouseMove: round_->pointerAt(static_cast<QMouseEvent*>(e)->position().toPoint().x()); break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        // The second of two quick presses comes as a double-click: it takes or drops all the same.
        const auto b = static_cast<QMouseEvent*>(e)->button();
        if (b == Qt::LeftButton) round_->take();
        if (b == Qt::RightButton) round_->drop();
        // A take or drop can change the score and the round's next due time, so both are
        // refreshed.
        showScore();
        schedule();
        return true;
    }
    case QEvent::Paint: return true;  // the play field is the drawing's own view
    default: break;
    }
    return false;
}

void TMainForm::keyPressEvent(QKeyEvent* e) {
    // The ChatEdit check lets typed spaces stay in the chat line during a round.
    if (e->key() == Qt::Key_Space && round_->playing() && !ChatEdit->hasFocus()) {
        round_->dealNow();
        schedule();
        return;
    }
    QWidget::keyPressEvent(e);
}

void TMainForm::schedule() {
    const int due = round_->msUntilDue();
    // A negative due means nothing is pending; a due of 0 fires on the next pass of the event
    // loop.
    if (due < 0)
        clock_->stop();
    else
        clock_->start(due);
}

// --- labels and views ---

void TMainForm::showScore() {
    // A peer's score is its own word: the label shrinks its text rather than cut it.
    const QString score = QStringLiteral("%1 / %2").arg(round_->score()).arg(round_->opponentScore());
    // Shrinks from 12 px until the text fits Label6's width; the font is replaced only when the
    // size changes.
    const int px = qv::shared::fitFontSize(score, kLabelPx, Label6->width(), [](const QString& text, int size) {
        return QFontMetrics(gameFont("SimSun", size)).horizontalAdvance(text);
    });
    if (Label6->font().pixelSize() != px) Label6->setFont(gameFont("SimSun", px));
    Label6->setText(score);
    // The win and loss counts show only while linked.
    Label12->setText(session_->linked() ? QStringLiteral("%1 胜 %2 负").arg(round_->won()).arg(round_->lost())
                                        : QString());
}

void TMainForm::showSpeed() {
    // Integer division: 15000 ms shows "15秒/层", and 1500 would show "1".
    Label4->setText(QString::number(session_->roundOptions().intervalMs / 1000) + QStringLiteral("秒/层"));
}

void TMainForm::showOpponentBoard(const std::int32_t* kinds) {
    constexpr QSize kView(173, 172), kCell(30, 12);
    // Shrunk once, averaging every source pixel: a plain stretch skips most of them, and the thin
    // column lines and card frames with them.
    if (opponentBack_.isNull()) {
        // Filled on the first call, which the constructor makes, and reused afterwards.
        opponentBack_ = background(kFieldW, kFieldH).scaled(kView, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QImage strip = keyed(cardStrip()).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        opponentMeaning_ =
            strip.copy(0, 0, kCardW, kCardH).scaled(kCell, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        opponentWord_ =
            strip.copy(kCardW, 0, kCardW, kCardH).scaled(kCell, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    QPixmap pic(kView);
    {
        QPainter p(&pic);
        p.drawImage(0, 0, opponentBack_);
        if (kinds) {
            for (int i = 0; i < kBoardRows; ++i)
                for (int j = 0; j < kBoardColumns; ++j) {
                    // kinds holds 15 entries per column: row i of column j is drawn at (30*j,
                    // 12*i). Any kind other than a word or meaning card leaves the background
                    // showing.
                    const int k = kinds[15 * j + i];
                    if (k != kBoardCardWord && k != kBoardCardMeaning) continue;
                    p.drawImage(kCell.width() * j, kCell.height() * i,
                                k == kBoardCardWord ? opponentWord_ : opponentMeaning_);
                }
        }
    }
    Image3->setPixmap(pic);
}

void TMainForm::addChatLine(const QString& text) {
    // speaker.name is the length of the speaker's name and speaker.mark the length of what follows
    // it.
    QString shown = text.left(SessionModel::kMaxPeerLine);
    // A speaker's name stays on the line's first row with what follows it, elided when too long.
    if (const auto speaker = SessionModel::speakerOf(shown); speaker.name > 0) {
        const QFontMetrics fm(RichViewEdit->font());
        // room is the text width left after the frame, the scroll bar, both document margins and
        // the mark; the name is elided to fit it, so for example a long name loses its end while
        // the mark stays whole.
        const int room = RichViewEdit->width() - 2 * RichViewEdit->frameWidth() -
                         RichViewEdit->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, RichViewEdit) -
                         2 * int(std::ceil(RichViewEdit->document()->documentMargin())) -
                         fm.horizontalAdvance(shown.mid(speaker.name, speaker.mark));
        shown = qv::shared::elideText(shown.left(speaker.name), room, qv::shared::widthIn(RichViewEdit->font())) +
                shown.mid(speaker.name);
    }
    // Plain text only: a peer's line is never markup.
    RichViewEdit->append(QString());
    QTextCursor c = RichViewEdit->textCursor();
    c.movePosition(QTextCursor::End);
    c.insertText(shown);
    RichViewEdit->setTextCursor(c);
    RichViewEdit->ensureCursorVisible();
}

void TMainForm::postBox(const QString& text, bool error) {
    const auto icon = error ? qv::ui::Icon::Critical : qv::ui::Icon::Information;
    // The modal box opens only after the current event has returned, so a caller such as
    // queryWords is not blocked inside its own handler.
    QTimer::singleShot(0, this,
                       [this, text, icon] { qv::ui::prompter().ask(this, kTitle, text, qv::ui::Buttons::Ok, icon); });
}

}  // namespace qv::fennock
