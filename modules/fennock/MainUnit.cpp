#include "MainUnit.h"

#include <QApplication>
#include <cstring>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QHostInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include "OptUnit.h"
#include "Pictures.h"
#include "TTTS.h"
#include "db/db.h"
#include "mediapak/mediapak.h"
#include "text/qgb2312.h"
#include "tobrin/tobrin.h"
#include "ui/clock.h"
#include "ui/prompter.h"
#include "win/gdi.h"
#include "win/window.h"

namespace qv::fennock {

namespace {

const QString kTitle = QStringLiteral("Quorvel");
constexpr int kCardW = RoundModel::kCardWidth;
constexpr int kCardH = RoundModel::kCardHeight;
constexpr int kFieldW = 816;
constexpr int kFieldH = 718;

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

QString localAddress() {
    const auto addrs = QHostInfo::fromName(QHostInfo::localHostName()).addresses();
    QString last;
    for (const auto& a : addrs)
        if (a.protocol() == QAbstractSocket::IPv4Protocol) last = a.toString();
    return last;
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

// A modal box of the link ("等待游戏连接", "正在连接") that the link's notifications close.
QDialog* linkDialog(QWidget* parent, const QString& caption, const QString& text) {
    auto* d = new QDialog(parent);
    d->setWindowTitle(caption);
    auto* v = new QVBoxLayout(d);
    v->addWidget(new QLabel(text, d));
    auto* cancel = new QPushButton(QStringLiteral("取消"), d);
    QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
    v->addWidget(cancel, 0, Qt::AlignCenter);
    return d;
}

}  // namespace

TMainForm::TMainForm(const TGameLaunchInfo& info, const QString& dir)
    : QWidget(nullptr), info_(info), file_(dir) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Quorvel - Tarrowind"));
    setFixedSize(1016, 729);
    QFont f(QStringLiteral("SimSun"));
    f.setBold(true);
    f.setPixelSize(12);
    setFont(f);
    round_ = std::make_unique<RoundModel>(*this, qv::ui::appClock(), qv::ui::appRandom());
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
    roundOpt_ = local_;
    suiTrackBar2->setValue(file_.readVoiceSpeed());
    hwnd_ = RegisterWindow(this, [this](UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        return msg == WM_GAMENOTIFY ? WMGameNotify(int(w), l) : 0;
    });
    showOpponentBoard(nullptr);
    Label10->setText(QStringLiteral("本机地址:") + localAddress());
    showScore();
    showSpeed();
}

TMainForm::~TMainForm() {
    clock_->stop();
    round_.reset();  // deletes the cards' pictures while the drawing still exists
    if (drawing_) ReleaseDirectDrawObject();
    for (HFONT f : wordFonts_)
        if (f) DeleteObject(f);
    if (meaningFont_) DeleteObject(meaningFont_);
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
    ReadyImage->setPixmap(QPixmap::fromImage(readyPicture()));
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
    Label6 = label(this, QString(), 969, 534, 45);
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
    CloseButton = button(this, QStringLiteral("退出"), 939, 692);
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);
}

bool TMainForm::FormShow() {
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
    QFont mf(QStringLiteral("SimSun"));
    mf.setPixelSize(14);
    mf.setBold(true);
    meaningFont_ = qv::win::fontFromQFont(mf);
    QFont sf(QStringLiteral("SimSun"));
    sf.setPixelSize(24);
    sf.setBold(true);
    stripFont_ = qv::win::fontFromQFont(sf);
    round_->redraw();
    present();
    return true;
}

void TMainForm::present() {
    // Only a new frame goes out: presenting repaints, which wakes the loop that calls Idle again.
    if (drawing_ && dirty_) {
        dirty_ = false;
        Flip();
    }
}

void TMainForm::closeEvent(QCloseEvent* e) {
    file_.writeVoiceSpeed(suiTrackBar2->value());
    e->accept();
}

bool TMainForm::eventFilter(QObject* o, QEvent* e) {
    if (o == Label10 && e->type() == QEvent::MouseButtonPress) {
        const QString text = Label10->text();
        QApplication::clipboard()->setText(text.mid(text.indexOf(QLatin1Char(':')) + 1));
        addChatLine(QStringLiteral("本机地址已经复制."));
        return true;
    }
    if (o != MainPanel) return false;
    switch (e->type()) {
    case QEvent::MouseMove:
        round_->pointerAt(static_cast<QMouseEvent*>(e)->position().toPoint().x());
        break;
    case QEvent::MouseButtonPress: {
        const auto b = static_cast<QMouseEvent*>(e)->button();
        if (b == Qt::LeftButton) round_->take();
        if (b == Qt::RightButton) round_->drop();
        showScore();
        schedule();
        return true;
    }
    case QEvent::Paint:
        return true;  // the play field is the drawing's own view
    default:
        break;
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
        postBox(QStringLiteral("读取单词出错: ") + qv::db::describeError(e), int(qv::ui::Icon::Critical));
        return std::nullopt;
    }
}

HFONT TMainForm::wordFont(int px) {
    const int i = std::clamp((px - kMinWordFontPx) / 4, 0, int(wordFonts_.size()) - 1);
    if (!wordFonts_[std::size_t(i)]) {
        QFont f(QStringLiteral("Times New Roman"));
        f.setPixelSize(kMinWordFontPx + 4 * i);
        f.setBold(true);
        wordFonts_[std::size_t(i)] = qv::win::fontFromQFont(f);
    }
    return wordFonts_[std::size_t(i)];
}

IDirectDrawSurface7* TMainForm::makePicture(int kind, const QByteArray& text) {
    if (!drawing_) return nullptr;
    int px = 24;
    if (kind != kBoardCardMeaning) {
        const QString t = qv::text::fromGb2312(text);
        px = fitWordFont(24, [&](int size) {
            QFont f(QStringLiteral("Times New Roman"));
            f.setPixelSize(size);
            f.setBold(true);
            const QRect r = QFontMetrics(f).boundingRect(QRect(0, 0, 135, 43), Qt::AlignCenter | Qt::TextWordWrap, t);
            return r.left() >= 0 && r.top() >= 0 && r.width() <= kCardW && r.height() <= kCardH;
        });
    }
    IDirectDrawSurface7* s = nullptr;
    CreateWord(kind, text.constData(), meaningFont_, wordFont(px), RGB(0, 0, 0), &s);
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
    present();
    ReStartButton->hide();
    StartButton->setEnabled(linked_);
    ownReady_ = false;
    clock_->stop();
    showScore();
}

// --- labels and views ---

void TMainForm::showScore() {
    Label6->setText(QStringLiteral("%1 / %2").arg(round_->score()).arg(round_->opponentScore()));
    if (linked_ || round_->won() + round_->lost() > 0)
        Label12->setText(QStringLiteral("%1 胜 %2 负").arg(round_->won()).arg(round_->lost()));
}

void TMainForm::showSpeed() { Label4->setText(QString::number(roundOpt_.intervalMs / 1000) + QStringLiteral("秒/层")); }

void TMainForm::showOpponentBoard(const std::int32_t* kinds) {
    QPixmap pic(173, 172);
    {
        QPainter p(&pic);
        p.drawImage(pic.rect(), background(kFieldW, kFieldH));
        if (kinds) {
            const QImage strip = cardStrip();
            for (int i = 0; i < kBoardRows; ++i)
                for (int j = 0; j < kBoardColumns; ++j) {
                    const int k = kinds[15 * j + i];
                    if (k != kBoardCardWord && k != kBoardCardMeaning) continue;
                    const QRect src(k == kBoardCardWord ? kCardW : 0, 0, kCardW, kCardH);
                    p.drawImage(QRect(30 * j, 12 * i, 30, 12), strip, src);
                }
        }
    }
    Image3->setPixmap(pic);
}

void TMainForm::addChatLine(const QString& text) {
    // Plain text only: a peer's line is never markup.
    RichViewEdit->append(QString());
    QTextCursor c = RichViewEdit->textCursor();
    c.movePosition(QTextCursor::End);
    c.insertText(text.left(kMaxChatChars + 40));
    RichViewEdit->setTextCursor(c);
    RichViewEdit->ensureCursorVisible();
}

void TMainForm::postBox(const QString& text, int icon) {
    QTimer::singleShot(0, this, [this, text, icon] {
        qv::ui::prompter().ask(this, kTitle, text, qv::ui::Buttons::Ok, qv::ui::Icon(icon));
    });
}

// --- buttons ---

void TMainForm::suiImageButton2Click() {
    SetAccept(1);
    cntForm_ = linkDialog(this, QStringLiteral("等待游戏连接"), QStringLiteral("正在等待游戏者连接到本地."));
    cntForm_->exec();
    delete cntForm_;
    cntForm_ = nullptr;
    SetAccept(0);
}

void TMainForm::LinkButton1Click() {
    LinkButton->setEnabled(false);
    if (ConnectGame(IPEdit->text().toLocal8Bit().constData()) != 0) {
        qv::ui::prompter().ask(this, kTitle, QStringLiteral("无法进行网络连接."), qv::ui::Buttons::Ok,
                               qv::ui::Icon::Critical);
        LinkButton->setEnabled(true);
        return;
    }
    waitForm_ = linkDialog(this, QStringLiteral("正在连接"), QStringLiteral("正在连接请稍等...."));
    const bool byLink = waitForm_->exec() == QDialog::Accepted;
    delete waitForm_;
    waitForm_ = nullptr;
    if (!byLink) {
        Disconnect();
        LinkButton->setEnabled(true);
    }
}

void TMainForm::StartButtonClick() {
    if (!linked_ || round_->playing()) return;
    round_->clearPairs();
    roundOpt_ = local_;
    StartButton->setEnabled(false);
    SetReady(1);
    round_->redrawIdle();
    ownReady_ = true;
    if (host_ && peerReady_) {
        awaitingStart_ = true;
        SendGameData(qv::text::toGb2312(local_.grades).constData(), local_.intervalMs, local_.repeat);
    } else {
        play(Sound::Ready);
    }
    present();
}

void TMainForm::SendButtonClick() {
    const QString typed = ChatEdit->text().left(kMaxChatChars);
    if (typed.isEmpty()) return;
    const QString line = qv::text::fromGb2312(info_.UserName) + QStringLiteral(" 说:") + typed;
    addChatLine(line);
    SendTalk(qv::text::toGb2312(line).constData());
    ChatEdit->clear();
    ChatEdit->setFocus();
}

void TMainForm::OptButtonClick() {
    if (round_->playing() || ownReady_) {
        qv::ui::prompter().ask(this, kTitle,
                               QStringLiteral("游戏进行中或准备后，不能进行设置，请在结束游戏以后再试."),
                               qv::ui::Buttons::Ok, qv::ui::Icon::Critical);
        return;
    }
    if (linked_ && !host_) {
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

void TMainForm::startRound() {
    const auto started = round_->startRound(roundOpt_);
    if (started == RoundModel::Start::AlreadyPlaying) return;
    if (started != RoundModel::Start::Started) {
        // Nothing started: the peer hears a lost round before any start, which ends its wait.
        ownReady_ = false;
        awaitingStart_ = false;
        SetReady(0);
        SendLost();
        StartButton->setEnabled(linked_);
        if (started == RoundModel::Start::NoWords)
            postBox(QStringLiteral("所选的词库中没有单词，无法开始游戏."), int(qv::ui::Icon::Information));
        return;
    }
    MainPanel->setFocus();
    ReStartButton->show();
    showOpponentBoard(nullptr);
    SetReady(0);
    ReadyImage->hide();
    peerReady_ = false;
    awaitingStart_ = false;
    StartButton->setEnabled(false);
    showScore();
    showSpeed();
    schedule();
}

// --- the link ---

void TMainForm::linked(bool asHost) {
    if (waitForm_) waitForm_->accept();
    play(Sound::Enter);
    linked_ = true;
    SendButton->setEnabled(true);
    StartButton->setEnabled(true);
    ownReady_ = false;
    LinkButton->setEnabled(false);
    host_ = asHost;
    if (!asHost) SendTalk((QByteArray(info_.UserName) + qv::text::toGb2312(QStringLiteral(" 进入了房间."))).constData());
    if (cntForm_) cntForm_->accept();
    showScore();
}

void TMainForm::peerGone() {
    SendButton->setEnabled(false);
    ownReady_ = false;
    awaitingStart_ = false;
    SetReady(0);
    ReadyImage->hide();
    peerReady_ = false;
    linked_ = false;
    round_->redrawIdle();
    round_->opponentLost();
    StartButton->setEnabled(false);
    LinkButton->setEnabled(true);
    if (waitForm_) waitForm_->accept();
    Label12->clear();
    host_ = false;
}

LRESULT TMainForm::WMGameNotify(int code, LPARAM data) {
    switch (code) {
    case GN_ACCEPTED:
    case GN_CONNECTED:
        linked(code == GN_ACCEPTED);
        break;
    case GN_PEER_GONE:
        peerGone();
        break;
    case GN_CONNECT_FAILED:
    case GN_BAD_ADDRESS:
        postBox(QStringLiteral("无法连接到指定的游戏."), int(qv::ui::Icon::Information));
        LinkButton->setEnabled(true);
        if (waitForm_) waitForm_->accept();
        host_ = false;
        break;
    case GN_PEER_READY:
        peerReady_ = data != 0;
        ReadyImage->setVisible(peerReady_);
        if (peerReady_ && ownReady_ && host_ && !round_->playing()) {
            awaitingStart_ = true;
            SendGameData(qv::text::toGb2312(local_.grades).constData(), local_.intervalMs, local_.repeat);
        }
        break;
    case GN_PEER_LOST:
        if (round_->playing()) {
            round_->opponentLost();
            showScore();
        } else if (awaitingStart_) {
            // The client could not start: the host does not start alone.
            awaitingStart_ = false;
            ownReady_ = false;
            StartButton->setEnabled(linked_);
            addChatLine(QStringLiteral("对方无法开始游戏."));
        }
        break;
    case GN_PEER_BOARD:
        if (data) {
            std::int32_t kinds[91];
            std::memcpy(kinds, reinterpret_cast<const void*>(data), sizeof kinds);
            ++peerBoards_;
            round_->setOpponentScore(kinds[90]);
            showScore();
            showOpponentBoard(kinds);
        }
        break;
    case GN_PEER_TALK:
        if (data) addChatLine(qv::text::fromGb2312(reinterpret_cast<const char*>(data)).left(kMaxChatChars + 40));
        break;
    case GN_GAME_DATA:
        // Only a ready client that is not playing takes the host's options.
        if (data && linked_ && !host_ && ownReady_ && !round_->playing()) {
            const char* text = reinterpret_cast<const char*>(data);
            const std::size_t n = std::strlen(text);
            std::int32_t values[2];
            std::memcpy(values, text + n + 1, sizeof values);
            roundOpt_ = GameOpt{values[0], qv::text::fromGb2312(QByteArray(text, qsizetype(n))), values[1]}.checked();
            startRound();
        }
        break;
    case GN_GAME_DATA_SENT:
        if (linked_ && host_ && awaitingStart_ && !round_->playing()) startRound();
        break;
    default:
        break;
    }
    return 0;
}

}  // namespace qv::fennock
