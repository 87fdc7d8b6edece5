#include "MainUnit.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QStyle>
#include <QTextEdit>
#include <QTextDocument>
#include <QTextLayout>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cmath>

#include "OptUnit.h"
#include "Pictures.h"
#include "TTTS.h"
#include "TextFit.h"
#include "tsPublic.h"
#include "db/db.h"
#include "mediapak/mediapak.h"
#include "text/qgb2312.h"
#include "tobrin/tobrin.h"
#include "ui/prompter.h"
#include "win/gdi.h"
#include "win/window.h"

namespace qv::fennock {

qv::shared::AddressSource g_localAddresses = qv::shared::SystemAddresses();

namespace {

const QString kTitle = QStringLiteral("Quorvel");
constexpr int kCardW = RoundModel::kCardWidth;
constexpr int kCardH = RoundModel::kCardHeight;
constexpr int kFieldW = 816;
constexpr int kFieldH = 718;
// Card text keeps clear of the card's rounded frame.
constexpr int kCardTextWidth = kCardW - 2 * 7;
constexpr int kMeaningPx = 14;
constexpr int kMeaningFontSteps = 3;  // 14, 12 and 10 pixels
constexpr int kWordPx = 24;
constexpr int kLabelPx = 12;
// The window manager's title bar holds the frame's buttons beside the caption.
constexpr int kTitleButtonsRoom = 120;

// A font of the game. The face name is copied out of this library: Qt's font cache keeps it after
// the library is unloaded. Fully hinted: card text is drawn without antialiasing, where partly
// hinted glyphs leave gaps inside words at some sizes.
QFont gameFont(const char* face, int px, bool bold = true) {
    QFont f(QString::fromUtf8(face));
    f.setPixelSize(px);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

// A device context over a copy of `image`; deleted with dropDC.
HDC imageDC(const QImage& image) {
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, qv::win::bitmapFromImage(image.convertToFormat(QImage::Format_RGB32)));
    return dc;
}

void dropDC(HDC dc) {
    HGDIOBJ bmp = GetCurrentObject(dc, OBJ_BITMAP);
    DeleteDC(dc);
    DeleteObject(bmp);
}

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

const char* soundName(Sound s) {
    switch (s) {
    case Sound::Go: return "GO";
    case Sound::GetCard: return "GETCARD";
    case Sound::Ready: return "READY";
    case Sound::Win: return "WIN";
    case Sound::Lose: return "LOSE";
    case Sound::Enter: return "ENTER";
    }
    return "";
}

// A modal box of the link ("等待游戏连接", "正在连接") that the link's notifications close. Wide
// enough for its caption beside the frame's buttons.
QDialog* linkDialog(QWidget* parent, const QString& caption, const QString& text) {
    auto* d = new QDialog(parent);
    d->setWindowTitle(caption);
    auto* v = new QVBoxLayout(d);
    v->addWidget(new QLabel(text, d));
    auto* cancel = new QPushButton(QStringLiteral("取消"), d);
    QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
    v->addWidget(cancel, 0, Qt::AlignCenter);
    QFont title = QApplication::font();
    title.setBold(true);
    const int captionWidth = QFontMetrics(title).horizontalAdvance(caption) * 3 / 2;
    d->setMinimumWidth(std::max(d->sizeHint().width(), captionWidth + kTitleButtonsRoom));
    return d;
}

// The lines Qt's word wrap makes of `text` at `width` (breaks between words only), and the widest.
QStringList wrapWords(const QString& text, const QFont& font, int width, int* widest) {
    QTextLayout layout(text, font);
    QStringList lines;
    *widest = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
        *widest = std::max(*widest, int(std::ceil(line.naturalTextWidth())));
    }
    layout.endLayout();
    return lines;
}

}  // namespace

QPoint TMainForm::centredOn(const QRect& available, const QSize& frame) {
    return QPoint(available.left() + std::max(0, (available.width() - frame.width()) / 2),
                  available.top() + std::max(0, (available.height() - frame.height()) / 2));
}

TMainForm::TMainForm(const TGameLaunchInfo& info, const QString& dir) : QWidget(nullptr), info_(info), file_(dir) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Quorvel - Tarrowind"));
    setFixedSize(1016, 729);
    setFont(gameFont("SimSun", kLabelPx));
    round_ = std::make_unique<RoundModel>(*this);
    clock_ = new QTimer(this);
    clock_->setSingleShot(true);
    connect(clock_, &QTimer::timeout, this, [this] {
        round_->tick();
        schedule();
    });
    buildWindow();
    // Speech is optional: without an engine the game runs silently.
    try {
        speech_ = std::make_unique<qv::shared::TTTS>(file_.readVoiceSpeed());
    } catch (...) {
    }
    local_ = file_.readOptions();
    session_ = std::make_unique<SessionModel>(*this, QByteArray(info_.UserName), local_);
    suiTrackBar2->setValue(file_.readVoiceSpeed());
    hwnd_ = RegisterWindow(this, [this](UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        return msg == WM_GAMENOTIFY ? WMGameNotify(int(w), l) : 0;
    });
    showOpponentBoard(nullptr);
    Label10->setText(QStringLiteral("本机地址:") + qv::shared::GetLocalIP(g_localAddresses));
    changed();
    showSpeed();
}

TMainForm::~TMainForm() {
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
    MainPanel->setMouseTracking(true);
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
    connect(suiTrackBar2, &QSlider::valueChanged, this, [this](int v) {
        try {
            if (speech_) speech_->SetVoiceSpeed(v);
        } catch (...) {
        }
    });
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
    panel_ = RegisterWindow(MainPanel, [](UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    if (CreateDirectDrawObject(panel_, hwnd_, kFieldW, kFieldH) < 0) {
        qv::ui::prompter().ask(this, kTitle, QStringLiteral("无法启动DirectDraw对象."), qv::ui::Buttons::Ok,
                               qv::ui::Icon::Critical);
        QTimer::singleShot(0, this, &QWidget::close);
        return false;
    }
    drawing_ = true;
    HDC cards = imageDC(cardStrip());
    HDC ready = imageDC(readyPicture());
    HDC back = imageDC(background(kFieldW, kFieldH));
    LoadResource1(cards, ready, back);
    dropDC(cards);
    dropDC(ready);
    dropDC(back);
    HDC results = imageDC(resultStrip());
    LoadResource2(results);
    dropDC(results);
    stripFont_ = qv::win::fontFromQFont(gameFont("SimSun", 24));
    if (QWindow* w = windowHandle()) w->installEventFilter(this);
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
    if (o == windowHandle()) {
        if (e->type() == QEvent::Expose) presentAgain();
        return false;
    }
    if (o == Label10 && e->type() == QEvent::MouseButtonPress) {
        const QString text = Label10->text();
        QApplication::clipboard()->setText(text.mid(text.indexOf(QLatin1Char(':')) + 1));
        addChatLine(QStringLiteral("本机地址已经复制."));
        return true;
    }
    if (o != MainPanel) return false;
    switch (e->type()) {
    case QEvent::MouseMove: round_->pointerAt(static_cast<QMouseEvent*>(e)->position().toPoint().x()); break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        // The second of two quick presses comes as a double-click: it takes or drops all the same.
        const auto b = static_cast<QMouseEvent*>(e)->button();
        if (b == Qt::LeftButton) round_->take();
        if (b == Qt::RightButton) round_->drop();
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
    if (e->key() == Qt::Key_Space && round_->playing() && !ChatEdit->hasFocus()) {
        round_->dealNow();
        schedule();
        return;
    }
    QWidget::keyPressEvent(e);
}

void TMainForm::schedule() {
    const int due = round_->msUntilDue();
    if (due < 0)
        clock_->stop();
    else
        clock_->start(due);
}

// --- the round's host ---

std::optional<std::vector<WordRow>> TMainForm::queryWords(const std::vector<int>& books) {
    if (!info_.Connection || books.empty()) return std::vector<WordRow>{};
    QStringList tags;
    for (int b : books) tags << QString::number(b);  // numbers only: they come from gradeBooks
    try {
        qv::db::DataSet ds(info_.Connection);
        ds.open(QStringLiteral("select ID, 单词, 词意 from TWord where Tag in (%1)").arg(tags.join(QLatin1Char(','))));
        std::vector<WordRow> rows;
        for (ds.first(); !ds.eof(); ds.next())
            rows.push_back({ds.value(QStringLiteral("ID")).toInt(), ds.value(QStringLiteral("单词")).toString(),
                            ds.value(QStringLiteral("词意")).toString()});
        return rows;
    } catch (const qv::db::DbError& e) {
        postBox(QStringLiteral("读取单词出错: ") + qv::db::describeError(e), true);
        return std::nullopt;
    }
}

HFONT TMainForm::wordFont(int px) {
    const int i = std::clamp((px - kMinWordFontPx) / 4, 0, int(wordFonts_.size()) - 1);
    if (!wordFonts_[std::size_t(i)])
        wordFonts_[std::size_t(i)] = qv::win::fontFromQFont(gameFont("Times New Roman", kMinWordFontPx + 4 * i));
    return wordFonts_[std::size_t(i)];
}

HFONT TMainForm::meaningFont(int px) {
    const int i = std::clamp((kMeaningPx - px) / 2, 0, kMeaningFontSteps - 1);
    if (!meaningFonts_[std::size_t(i)])
        meaningFonts_[std::size_t(i)] = qv::win::fontFromQFont(gameFont("SimSun", kMeaningPx - 2 * i));
    return meaningFonts_[std::size_t(i)];
}

IDirectDrawSurface7* TMainForm::makePicture(int kind, const QByteArray& text) {
    if (!drawing_) return nullptr;
    const QString t = qv::text::fromGb2312(text);
    QStringList lines;
    int px = 0;
    if (kind == kBoardCardMeaning) {
        // The meaning in lines of the card's inner width, smaller when two lines do not hold it.
        for (int step = 0; step < kMeaningFontSteps; ++step) {
            px = kMeaningPx - 2 * step;
            const QFont f = gameFont("SimSun", px);
            lines = qv::shared::meaningLines(t, kCardTextWidth, qv::shared::widthIn(f));
            if (lines.size() * QFontMetrics(f).height() <= kCardH) break;
        }
    } else {
        // The word font shrinks until the word, wrapped between words, fits the card's inner box.
        px = fitWordFont(kWordPx, [&](int size) {
            const QFont f = gameFont("Times New Roman", size);
            int widest = 0;
            lines = wrapWords(t, f, kCardTextWidth, &widest);
            return widest <= kCardTextWidth && lines.size() * QFontMetrics(f).height() <= kCardH;
        });
        int widest = 0;
        lines = wrapWords(t, gameFont("Times New Roman", px), kCardTextWidth, &widest);
    }
    // Broken here, so the card's own word wrap over its full width never joins them again.
    const QByteArray drawn = qv::text::toGb2312(lines.join(QLatin1Char('\n')));
    IDirectDrawSurface7* s = nullptr;
    CreateWord(kind, drawn.constData(), meaningFont(kind == kBoardCardMeaning ? px : kMeaningPx), wordFont(px),
               RGB(0, 0, 0), &s);
    return s;
}

void TMainForm::deletePicture(IDirectDrawSurface7* picture) {
    if (drawing_ && picture) DeleteSurf(&picture);
}

void TMainForm::grayPair(IDirectDrawSurface7* a, IDirectDrawSurface7* b) {
    if (drawing_) GrayBox(a, b);
}

void TMainForm::showPair(const QByteArray& text) {
    if (drawing_) DrawWord(text.constData(), stripFont_, RGB(0, 0, 0));
}

void TMainForm::draw(BoardCard** board, BoardCard** hand, int offsetY, int column) {
    if (!drawing_) return;
    DrawTo(board, hand, offsetY, column);
    dirty_ = true;
}

void TMainForm::pause(int ms) {
    // The fade runs to its end inside one event, as the round expects.
    QThread::msleep(ulong(ms));
}

void TMainForm::sendBoard(BoardCard** board, int score) { SendRemote(board, score); }

void TMainForm::sendLost() { SendLost(); }

void TMainForm::play(Sound sound) { pPlaySound(soundName(sound)); }

void TMainForm::speak(const QByteArray& word) {
    if (!speech_) return;
    QString t = qv::text::fromGb2312(word);
    t.remove(QLatin1Char('.'));
    t.remove(QLatin1Char(','));
    try {
        speech_->StopSpeaking();
        speech_->SpeakText(t, 129);
    } catch (...) {
        // Speech degrades to silence; the taken card stays in the hand.
    }
}

void TMainForm::showResult(bool lost) {
    if (drawing_) {
        DrawWin(lost ? 1 : 0);
        dirty_ = true;
    }
    roundOver();
    session_->roundEnded();
}

void TMainForm::roundOver() {
    present();
    ReStartButton->hide();
    clock_->stop();
}

// --- the session's host ---

void TMainForm::setReady(int ready) { SetReady(ready); }

void TMainForm::sendGameData(const GameOpt& options) {
    SendGameData(qv::text::toGb2312(options.grades).constData(), options.intervalMs, options.repeat);
}

void TMainForm::sendTalk(const QByteArray& line) { SendTalk(line.constData()); }

RoundModel::Start TMainForm::startRound(const GameOpt& options) {
    const auto started = round_->startRound(options);
    if (started == RoundModel::Start::AlreadyPlaying) return started;
    // Cleared either way: a failed start also ends the round the opponent had begun.
    showOpponentBoard(nullptr);
    if (started == RoundModel::Start::Started) {
        MainPanel->setFocus();
        ReStartButton->show();
        showSpeed();
        schedule();
    }
    return started;
}

bool TMainForm::playing() const { return round_->playing(); }

void TMainForm::winRound() { round_->opponentLost(); }

void TMainForm::abandonRound() {
    round_->abandon();
    roundOver();
}

RoundModel::Start TMainForm::checkWords(const GameOpt& options) { return round_->checkWords(options); }

void TMainForm::redrawIdle() { round_->redrawIdle(); }

void TMainForm::closeLinkDialogs() {
    if (waitForm_) waitForm_->accept();
    if (cntForm_) cntForm_->accept();
}

void TMainForm::showOpponent(const std::int32_t* kinds, int score) {
    ++peerBoards_;
    round_->setOpponentScore(score);
    showScore();
    showOpponentBoard(kinds);
}

void TMainForm::changed() {
    const SessionModel& s = *session_;
    SendButton->setEnabled(s.linked());
    StartButton->setEnabled(s.canGetReady());
    // Hosting or joining while linked would cover a running board with a waiting dialog.
    LinkButton->setEnabled(!s.linked() && !s.joining());
    HostButton->setEnabled(LinkButton->isEnabled());
    ReadyImage->setVisible(s.peerReady());
    showScore();
}

// --- labels and views ---

void TMainForm::showScore() {
    // A peer's score is its own word: the label shrinks its text rather than cut it.
    const QString score = QStringLiteral("%1 / %2").arg(round_->score()).arg(round_->opponentScore());
    const int px = qv::shared::fitFontSize(score, kLabelPx, Label6->width(), [](const QString& text, int size) {
        return QFontMetrics(gameFont("SimSun", size)).horizontalAdvance(text);
    });
    if (Label6->font().pixelSize() != px) Label6->setFont(gameFont("SimSun", px));
    Label6->setText(score);
    Label12->setText(session_->linked() ? QStringLiteral("%1 胜 %2 负").arg(round_->won()).arg(round_->lost())
                                        : QString());
}

void TMainForm::showSpeed() {
    Label4->setText(QString::number(session_->roundOptions().intervalMs / 1000) + QStringLiteral("秒/层"));
}

void TMainForm::showOpponentBoard(const std::int32_t* kinds) {
    constexpr QSize kView(173, 172), kCell(30, 12);
    // Shrunk once, averaging every source pixel: a plain stretch skips most of them, and the thin
    // column lines and card frames with them.
    if (opponentBack_.isNull()) {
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
    QString shown = text.left(SessionModel::kMaxPeerLine);
    // A speaker's name stays on the line's first row with what follows it, elided when too long.
    if (const auto speaker = SessionModel::speakerOf(shown); speaker.name > 0) {
        const QFontMetrics fm(RichViewEdit->font());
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
    QTimer::singleShot(0, this,
                       [this, text, icon] { qv::ui::prompter().ask(this, kTitle, text, qv::ui::Buttons::Ok, icon); });
}

// --- buttons ---

void TMainForm::suiImageButton2Click() {
    if (!HostButton->isEnabled()) return;
    SetAccept(1);
    cntForm_ = linkDialog(this, QStringLiteral("等待游戏连接"), QStringLiteral("正在等待游戏者连接到本地."));
    cntForm_->exec();
    delete cntForm_;
    cntForm_ = nullptr;
    SetAccept(0);
}

void TMainForm::LinkButton1Click() {
    if (!LinkButton->isEnabled()) return;
    session_->joinStarted();
    if (ConnectGame(IPEdit->text().toLocal8Bit().constData()) != 0) {
        qv::ui::prompter().ask(this, kTitle, QStringLiteral("无法进行网络连接."), qv::ui::Buttons::Ok,
                               qv::ui::Icon::Critical);
        session_->joinEnded();
        return;
    }
    waitForm_ = linkDialog(this, QStringLiteral("正在连接"), QStringLiteral("正在连接请稍等...."));
    const bool byLink = waitForm_->exec() == QDialog::Accepted;
    delete waitForm_;
    waitForm_ = nullptr;
    if (!byLink) {
        Disconnect();
        session_->joinEnded();
    }
}

void TMainForm::StartButtonClick() {
    if (!session_->canGetReady()) return;
    round_->clearPairs();
    session_->ready(local_);
    present();
}

void TMainForm::SendButtonClick() {
    const QString typed = ChatEdit->text().left(kMaxChatChars);
    if (typed.isEmpty()) return;
    const QString line = SessionModel::talkLine(qv::text::fromGb2312(info_.UserName), typed);
    addChatLine(line);
    SendTalk(qv::text::toGb2312(line).constData());
    ChatEdit->clear();
    ChatEdit->setFocus();
}

void TMainForm::OptButtonClick() {
    if (round_->playing() || session_->ownReady()) {
        qv::ui::prompter().ask(this, kTitle, QStringLiteral("游戏进行中或准备后，不能进行设置，请在结束游戏以后再试."),
                               qv::ui::Buttons::Ok, qv::ui::Icon::Critical);
        return;
    }
    if (session_->linked() && !session_->isHost()) {
        qv::ui::prompter().ask(this, kTitle, QStringLiteral("只能在游戏的主控端进行游戏设置."), qv::ui::Buttons::Ok,
                               qv::ui::Icon::Information);
        return;
    }
    TOptForm dlg(local_, this);
    if (dlg.exec() == QDialog::Accepted) {
        local_ = dlg.options();
        file_.writeOptions(local_);
    }
}

void TMainForm::ReStartButtonClick() {
    round_->giveUp();
    showScore();
}

LRESULT TMainForm::WMGameNotify(int code, LPARAM data) {
    session_->notify(code, std::intptr_t(data));
    return 0;
}

}  // namespace qv::fennock
