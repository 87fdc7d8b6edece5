#include "ChildUnit.h"

#include "BoardView.h"
#include "ConnUnit.h"
#include "PictureLink.h"
#include "Ports.h"
#include "StudyWords.h"
#include "mediapak/mediapak.h"
#include "text/qgb2312.h"
#include "tsPublic.h"
#include "ui/busycursor.h"
#include "ui/fonts.h"
#include "ui/pacer.h"
#include "ui/prompter.h"
#include "ui/skin.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QVBoxLayout>

#include <sys/socket.h>

namespace qv::cobbleton {

Ports& ports() {
    static Ports p;
    return p;
}

namespace {

const QString kTitle = QStringLiteral("提示...");
constexpr int kBurstMs = 100;
constexpr int kScrollFrameMs = 2;
constexpr int kRivalCellW = 27, kRivalCellH = 12, kRivalStepX = 29, kRivalStepY = 14, kRivalMargin = 3;
constexpr int kRivalHeight = 208;
// How long a dropped peer's connection stays open for the reason written to it.
constexpr int kLingerMs = 10000;

qv::shared::FrameConfig cobbletonConfig() {
    qv::shared::FrameConfig c;
    c.caption = QStringLiteral("网络Tarrowind");
    c.selection = qv::shared::FrameConfig::Selection::Graded;
    c.stats = qv::shared::FrameConfig::Stats::OnePlayer;
    c.quitName = QStringLiteral("sbQuit");
    c.pause = qv::shared::FrameConfig::Pause::None;  // enabled by a game, but never shown here
    c.masteryQuestion = QStringLiteral("是否将该单词的熟悉程度设为最高级？");
    c.speechFlags = 129;
    c.columnWidth = 180;
    c.optionsOpen = false;
    c.studyOpen = false;
    c.hint = QStringLiteral(
        "　游戏规则：点击开始按钮之后，单词从屏幕上方下降。"
        "  玩家点击鼠标左键时，被选中的单词将快速下落到屏幕底部。"
        "  玩家点击鼠标右键时，屏幕下方的单词将快速上升到屏幕上方。"
        "  当单词英汉对应并且位置上下相邻时，单词将消失。\n"
        "  游戏目的：提高对英语单词和相对应的汉语词义的判断能力。");
    return c;
}

}  // namespace

TChildFrm::TChildFrm()
    : ModuleFrame(cobbletonConfig()), model_(*this, study()),
      net_(std::make_unique<NetModel>(static_cast<NetHost&>(*this), QString(), QString())) {
    tMove_.setInterval(15000);
    connect(&tMove_, &QTimer::timeout, this, [this] { tMoveTimer(); });
    netTick_.setInterval(NetModel::kTickMs);
    connect(&netTick_, &QTimer::timeout, this, [this] { net_->tick(); });
    buildView();
    buildSide();
    syncNet();
}

TChildFrm::~TChildFrm() {
    tMove_.stop();
    netTick_.stop();
    for (auto& [id, s] : conns_) s->disconnect(this);
    if (client_) client_->disconnect(this);
}

void TChildFrm::ApplySystems(const qv::shared::Systems& systems) {
    ModuleFrame::ApplySystems(systems);
    // The peer's fields start as the player's own until the peer introduces itself.
    net_ = std::make_unique<NetModel>(static_cast<NetHost&>(*this), systems.UserNumber, systems.UserName);
    picture_ = std::make_unique<PictureLink>(qv::shared::LauncherDir() + QStringLiteral("/Temp"), systems.UserNumber);
    model_.setSound(systems.Sound);
    model_.setSpeak(systems.Speak);
    syncNet();
}

const QString& TChildFrm::LocalIP() const {
    // Looked up when first needed, not at every start: the host name's lookup may go to the network.
    if (!localIp_) localIp_ = qv::shared::GetLocalIP();
    return *localIp_;
}

void TChildFrm::buildView() {
    auto* area = new QVBoxLayout(playArea());
    area->setContentsMargins(0, 0, 0, 0);
    area->setSpacing(0);
    pBack_ = new BoardView(model_, playArea());
    pBack_->onMove = [this](int x) {
        if (model_.hover(x)) pBack_->update();
    };
    pBack_->onPress = [this](BoardModel::Button b) {
        model_.press(b);
        pBack_->update();
    };
    area->addWidget(pBack_, 1);

    auto* bar = new QHBoxLayout;
    btnCreaServ_ = new QPushButton(QStringLiteral("创建服务器"), playArea());
    btnCreaServ_->setObjectName(QStringLiteral("btnCreaServ"));
    btnConn_ = new QPushButton(QStringLiteral("连接服务器"), playArea());
    btnConn_->setObjectName(QStringLiteral("btnConn"));
    for (QPushButton* b : {btnCreaServ_, btnConn_}) {
        b->setFocusPolicy(Qt::NoFocus);
        bar->addWidget(b);
    }
    bar->addStretch(1);
    area->addLayout(bar);
    connect(btnCreaServ_, &QPushButton::clicked, this, [this] { btnCreaServClick(); });
    connect(btnConn_, &QPushButton::clicked, this, [this] { btnConnClick(); });

    // The game's own options come first.
    auto* moveRow = new QHBoxLayout;
    moveRow->addWidget(new QLabel(QStringLiteral("下落间隔"), this));
    spMove_ = new QSpinBox(this);
    spMove_->setObjectName(QStringLiteral("spMove"));
    spMove_->setRange(1, 100);
    spMove_->setValue(15);
    moveRow->addWidget(spMove_);
    moveRow->addWidget(new QLabel(QStringLiteral("秒"), this));
    ownOptionsTop()->addLayout(moveRow);
    connect(spMove_, &QSpinBox::valueChanged, this, [this](int s) { tMove_.setInterval(s * 1000); });
    auto* reRow = new QHBoxLayout;
    reRow->addWidget(new QLabel(QStringLiteral("重复单词数："), this));
    spReNumber_ = new QSpinBox(this);
    spReNumber_->setObjectName(QStringLiteral("spReNumber"));
    spReNumber_->setRange(1, 10);
    spReNumber_->setValue(3);
    reRow->addWidget(spReNumber_);
    ownOptionsTop()->addLayout(reRow);
    connect(spReNumber_, &QSpinBox::valueChanged, this, [this](int n) { model_.setReNumber(n); });
}

void TChildFrm::buildSide() {
    // The rival's board in small, under the help text.
    pnlRival_ = new QWidget(this);
    pnlRival_->setObjectName(QStringLiteral("pnlRival"));
    pnlRival_->setFixedSize(config().columnWidth - 4, kRivalHeight);
    qv::ui::setBackground(pnlRival_, QColor(0x20, 0x30, 0x50));
    imgRival_ = new QLabel(pnlRival_);
    imgRival_->setObjectName(QStringLiteral("imgRival"));
    imgRival_->setGeometry(pnlRival_->rect());
    imgRival_->setScaledContents(true);
    imgRi_ = new QLabel(pnlRival_);
    imgRi_->setObjectName(QStringLiteral("imgRi"));
    qv::ui::setBackground(imgRi_, QColor(255, 64, 64, 110));
    imgRi_->hide();
    pnlRival_->hide();
    sideColumn()->insertWidget(2, pnlRival_);

    // Online players.
    auto* users = new QWidget(this);
    users->setObjectName(QStringLiteral("pnlUserList"));
    auto* ul = new QVBoxLayout(users);
    ul->setContentsMargins(0, 0, 0, 0);
    dbgOnlineUser_ = new QTableWidget(0, 3, users);
    dbgOnlineUser_->setObjectName(QStringLiteral("dbgOnlineUser"));
    dbgOnlineUser_->setHorizontalHeaderLabels(
        {QStringLiteral("序号"), QStringLiteral("用户昵称"), QStringLiteral("用户积分")});
    dbgOnlineUser_->setToolTip(QStringLiteral("当前用户的字体颜色为红色!"));
    dbgOnlineUser_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgOnlineUser_->setSelectionMode(QAbstractItemView::NoSelection);
    dbgOnlineUser_->verticalHeader()->hide();
    dbgOnlineUser_->setColumnWidth(0, 30);
    dbgOnlineUser_->setColumnWidth(1, 64);
    dbgOnlineUser_->horizontalHeader()->setStretchLastSection(true);
    dbgOnlineUser_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    dbgOnlineUser_->setFixedHeight(96);
    ul->addWidget(dbgOnlineUser_);
    addSection(QStringLiteral(" 在线用户     "), users, true, 3);

    // System messages and the chat box at the bottom.
    mMessage_ = new QPlainTextEdit(this);
    mMessage_->setObjectName(QStringLiteral("mMessage"));
    mMessage_->setReadOnly(true);
    mMessage_->setMinimumHeight(80);
    addSection(QStringLiteral(" 系统消息"), mMessage_);
    auto* chat = new QWidget(this);
    chat->setObjectName(QStringLiteral("pnlSendMesa"));
    auto* cl = new QVBoxLayout(chat);
    cl->setContentsMargins(0, 0, 0, 0);
    comOnlineList_ = new QComboBox(chat);
    comOnlineList_->setObjectName(QStringLiteral("comOnlineList"));
    cl->addWidget(comOnlineList_);
    auto* row = new QHBoxLayout;
    edtChatMess_ = new QLineEdit(chat);
    edtChatMess_->setObjectName(QStringLiteral("edtChatMess"));
    auto* send = new QPushButton(QStringLiteral("发送"), chat);
    send->setObjectName(QStringLiteral("btnSendMess"));
    row->addWidget(edtChatMess_, 1);
    row->addWidget(send);
    cl->addLayout(row);
    sideColumn()->insertWidget(sideColumn()->count() - 1, chat);
    connect(send, &QPushButton::clicked, this, [this] { btnSendMessClick(); });
    connect(edtChatMess_, &QLineEdit::returnPressed, this, [this] { btnSendMessClick(); });
}

// The rival's cells, made when a rival first shows: most windows never see one, and 78 hidden labels
// would only slow every start.
void TChildFrm::buildRivalCells() {
    if (ri_[0][0]) return;
    QFont riFont(qv::ui::installedFace(QStringLiteral("宋体")));
    riFont.setPixelSize(7);
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c) {
            auto* l = new QLabel(pnlRival_);
            l->setObjectName(QStringLiteral("Ri%1%2").arg(r).arg(c));
            l->setGeometry(kRivalMargin + kRivalStepX * c, kRivalMargin + kRivalStepY * r, kRivalCellW, kRivalCellH);
            l->setFont(riFont);
            l->setAlignment(Qt::AlignCenter);
            l->setTextFormat(Qt::PlainText);
            l->setAutoFillBackground(true);
            l->hide();
            ri_[size_t(r)][size_t(c)] = l;
        }
}

void TChildFrm::showEvent(QShowEvent* e) {
    ModuleFrame::showEvent(e);
    if (shown_) return;
    shown_ = true;
    // The queue size is fixed by the repeat count at the first show.
    model_.setReNumber(spReNumber_->value());
    model_.fixQueueSize();
}

bool TChildFrm::clientConnected() const { return client_ && client_->state() == QAbstractSocket::ConnectedState; }

// The board's own game.

void TChildFrm::startGameTimer() {
    tMove_.setInterval(spMove_->value() * 1000);
    tMove_.start();
}

void TChildFrm::startGame(bool renew) {
    qv::ui::BusyCursor busy;
    if (renew) model_.clear();
    if (!model_.newGame()) return;
    startGameTimer();
}

void TChildFrm::sbNewClick() {
    startGame(model_.running());
    if (isServer()) net_->sendToPeer(QByteArray(1, proto::MSG_NEWGAME));
    sendBoard();
    pBack_->update();
}

void TChildFrm::restartGame() {
    startGame(true);
    pBack_->update();
}

void TChildFrm::tMoveTimer() {
    if (model_.gameOverNow()) {
        tMove_.stop();
        gameOver();
        return;
    }
    // The push is made at once; the board then slides the 45 px down to where it now is.
    model_.tick();
    for (int d = 1; d <= kCellH; ++d) {
        pBack_->setScroll(d - kCellH);
        pBack_->repaint();
        qv::ui::pacer().blockingWait(kScrollFrameMs);
    }
    pBack_->setScroll(0);
    pBack_->update();
}

// BoardHost

void TChildFrm::playSound(const char* name) { pPlaySound(name); }

void TChildFrm::speak(const QString& word) { speakWord(word); }

void TChildFrm::burst(int upperRow, int column) {
    for (int frame = 1; frame <= 2; ++frame) {
        pBack_->setBurst(upperRow, column, frame);
        pBack_->repaint();
        qv::ui::pacer().blockingWait(kBurstMs);
    }
    pBack_->setBurst(-1, -1, 0);
}

void TChildFrm::sendBoard() {
    if (net_->role() == NetModel::Role::Alone) return;
    // The 79 messages go out in one write, the same bytes as one write each; nothing waits here.
    QByteArray board;
    board.reserve(boardBytes_);
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c) {
            const Cell& cell = model_.cell(r, c);
            auto& [text, bytes] = sentText_[size_t(r)][size_t(c)];
            if (text != cell.text) {
                text = cell.text;
                bytes = qv::text::toGb2312(cell.text);
            }
            proto::appendCell(board, cell.shown, bytes, r, c, cell.status);
        }
    board += proto::kBoardEnd;
    boardBytes_ = board.size();
    net_->sendToPeer(board);
}

void TChildFrm::sendCursor(int column, int lowestRow) { net_->sendToPeer(proto::cursor(column, lowestRow)); }

void TChildFrm::sendScore(int score) { net_->scoreChanged(score); }

// The players' channel.

void TChildFrm::btnCreaServClick() {
    if (!server_) {
        server_ = new QTcpServer(this);
        connect(server_, &QTcpServer::newConnection, this, [this] { serverConnection(); });
    }
    if (!server_->isListening() && !server_->listen(listenAddress(), ports().game)) {
        qv::ui::prompter().warn(this, kTitle, QStringLiteral("创建服务器失败!"));
        return;
    }
    qv::ui::prompter().warn(this, kTitle, QStringLiteral("创建服务器成功!"));
    btnCreaServ_->setEnabled(false);
    btnConn_->setEnabled(false);
    sbNew()->setEnabled(true);
    net_->becomeServer();
    netTick_.start();
}

void TChildFrm::serverConnection() {
    while (QTcpSocket* s = server_->nextPendingConnection()) {
        const int id = nextConn_++;
        conns_[id] = s;
        watch(s, id);
        bool v4 = false;
        const quint32 ip = s->peerAddress().toIPv4Address(&v4);
        net_->clientConnected(id, v4 ? QHostAddress(ip).toString() : s->peerAddress().toString());
    }
}

void TChildFrm::watch(QTcpSocket* s, int conn) {
    s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(s, &QTcpSocket::readyRead, this, [this, s, conn] {
        const QByteArray read = s->readAll();
        if (!read.isEmpty()) net_->receive(conn, read);
    });
    if (conn == NetModel::kClientConn) return;
    connect(s, &QTcpSocket::disconnected, this, [this, s, conn] {
        net_->clientDisconnected(conn);
        conns_.erase(conn);
        s->deleteLater();
    });
}

void TChildFrm::btnConnClick() {
    if (client_) client_->abort();
    TConnFrm dialog(this);
    dialog.edAddr()->setText(defaultServerAddress());
    if (dialog.exec() != QDialog::Accepted) return;
    connectToServer(dialog.edAddr()->text(), dialog.nameMode());
}

void TChildFrm::connectToServer(const QString& address, bool nameMode) {
    Q_UNUSED(nameMode);  // a computer name and an address resolve alike here
    serverAddress_ = address;
    if (serverAddress_.isEmpty()) return;
    if (!client_) {
        client_ = new QTcpSocket(this);
        watch(client_, NetModel::kClientConn);
        connect(client_, &QTcpSocket::connected, this, [this] {
            client_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            net_->becomeClient();
            btnCreaServ_->setEnabled(false);
            btnConn_->setEnabled(false);
            sbNew()->setEnabled(true);
            net_->addMessage(QStringLiteral("成功登录") + serverAddress_);
        });
        connect(client_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
            if (e == QAbstractSocket::RemoteHostClosedError) return;
            if (client_->state() == QAbstractSocket::ConnectedState) return;
            qv::ui::prompter().ask(this, QStringLiteral("系统提示"), QStringLiteral("   系统提示  \n\n连接服务器失败!"),
                                   qv::ui::Buttons::Yes, qv::ui::Icon::Warning);
        });
        connect(client_, &QTcpSocket::disconnected, this, [this] {
            net_->clientClosed();
            btnConn_->setEnabled(true);
            // The player hears of it after the read or write that found it; why, when the server said
            // so, is the line above in the messages.
            QTimer::singleShot(0, this, [this] {
                if (leaving_) return;
                net_->addMessage(QStringLiteral("与服务器的连接已断开"));
                qv::ui::prompter().ask(this, QStringLiteral("系统提示"), QStringLiteral("与服务器的连接已断开!"),
                                       qv::ui::Buttons::Yes, qv::ui::Icon::Warning);
            });
        });
    }
    client_->connectToHost(serverAddress_, ports().game);
    sbNew()->setEnabled(true);
    net_->addMessage(QStringLiteral("正在登录") + serverAddress_ + QStringLiteral("..."));
    net_->updateOnlineUser(true);
}

void TChildFrm::btnSendMessClick() {
    // The chat box only clears the system messages; nothing goes to the peer.
    net_->clearMessages();
    syncNet();
}

void TChildFrm::quitConfirmed() { net_->sendQuit(); }

void TChildFrm::freeGameControls() {
    tMove_.stop();
    netTick_.stop();
    leaving_ = true;
    if (client_) {
        client_->flush();
        client_->disconnectFromHost();
    }
    // The players are told that the server leaves; every connection is then closed.
    if (isServer()) net_->closeServer();
    if (server_) server_->close();
    if (picture_) picture_->removeFiles();
}

// NetHost

QTcpSocket* TChildFrm::socketOf(int conn) const {
    if (conn == NetModel::kClientConn) return client_;
    const auto it = conns_.find(conn);
    return it == conns_.end() ? nullptr : it->second;
}

void TChildFrm::write(int conn, const QByteArray& bytes) {
    QTcpSocket* s = socketOf(conn);
    if (s && s->state() == QAbstractSocket::ConnectedState) s->write(bytes);
}

qint64 TChildFrm::unsent(int conn) const {
    const QTcpSocket* s = socketOf(conn);
    return s ? s->bytesToWrite() : 0;
}

void TChildFrm::closeConnection(int conn, bool afterWrites) {
    if (conn == NetModel::kClientConn) {
        if (client_) client_->abort();  // its disconnect handling tells the player
        return;
    }
    auto it = conns_.find(conn);
    if (it == conns_.end()) return;
    QTcpSocket* s = it->second;
    conns_.erase(it);
    s->disconnect(this);  // the model has let it go: nothing it sends is read any more
    if (!afterWrites) {
        s->abort();
        s->deleteLater();
        return;
    }
    // What was written last (why it is closed) goes out first. Once it is all with the system, only the
    // sending side is shut, and what the peer still sends is taken and dropped until it closes too: a
    // full close with its data unread would reset the connection and lose the reason on the way. A peer
    // that does not take it in time is cut.
    const auto shutWhenSent = [s, shut = std::make_shared<bool>(false)] {
        if (*shut || s->bytesToWrite() > 0) return;
        *shut = true;
        ::shutdown(int(s->socketDescriptor()), SHUT_WR);
    };
    connect(s, &QTcpSocket::readyRead, s, [s] { s->readAll(); });
    connect(s, &QTcpSocket::bytesWritten, s, shutWhenSent);
    connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    s->flush();
    shutWhenSent();
    QTimer::singleShot(kLingerMs, s, [s] {
        s->abort();
        s->deleteLater();
    });
}

void TChildFrm::startNewGame() {
    if (isServer()) return;  // only the server announces games
    sbNewClick();
}

void TChildFrm::viewRequested(int conn, const QByteArray& requester) {
    // The picture is served to the asking peer's address only; with no file server there is no answer.
    QTcpSocket* s = socketOf(conn);
    if (!picture_ || !s || !picture_->serve(pBack_->grab().toImage(), s->peerAddress())) return;
    // The answer names the address the peer already reaches this machine at: the game connection's
    // own end. With both windows on one machine that is 127.0.0.1, so the download comes from the
    // address that is served, where the machine's network address would not be.
    bool v4 = false;
    const quint32 local = s->localAddress().toIPv4Address(&v4);
    const QString address = v4 ? QHostAddress(local).toString() : LocalIP();
    net_->sendToPeer(proto::viewReady(requester, address.toLatin1()));
}

void TChildFrm::viewReady(int conn, const QByteArray& peerIp) {
    // The file server named must be the game peer's own machine.
    QTcpSocket* s = socketOf(conn);
    const QHostAddress claimed(QString::fromLatin1(peerIp));
    if (!picture_ || !s || claimed.isNull() || !claimed.isEqual(s->peerAddress(), QHostAddress::ConvertV4MappedToIPv4))
        return;
    QPointer<TChildFrm> self(this);
    picture_->fetch(claimed.toString(), [self](const QString& path) {
        if (!self || path.isEmpty()) return;  // both channels failed: the panel keeps its picture
        QPixmap pic(path);
        if (!pic.isNull()) self->imgRival_->setPixmap(pic);
        self->pnlRival_->show();
    });
}

void TChildFrm::changed() { syncNet(); }

void TChildFrm::syncNet() {
    if (net_->rivalShown()) buildRivalCells();
    pnlRival_->setVisible(net_->rivalShown());
    if (ri_[0][0]) syncRival();
    syncUsers();
}

void TChildFrm::syncRival() {
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c) {
            const RivalCell& cell = net_->rivalCell(r, c);
            QLabel* l = ri_[size_t(r)][size_t(c)];
            l->setVisible(cell.shown);
            if (!cell.shown) continue;
            l->setText(cell.text);
            QPalette pal = l->palette();
            pal.setColor(QPalette::Window,
                         cell.status == kMeaning ? QColor(0xFF, 0xFF, 0xE1) : QColor(0xB9, 0xD1, 0xEA));
            l->setPalette(pal);
        }
    imgRi_->setVisible(net_->cursorShown());
    if (net_->cursorShown()) {
        const QLabel* top = ri_[0][size_t(net_->cursorColumn())];
        const int row = net_->cursorRow();
        const int y = row >= 0 ? ri_[size_t(row)][0]->geometry().bottom() + 1 : 0;
        imgRi_->setGeometry(top->x(), y, kRivalCellW, pnlRival_->height() - y);
        imgRi_->raise();
    }
}

void TChildFrm::syncUsers() {
    const auto& users = net_->users();
    dbgOnlineUser_->setRowCount(int(users.size()));
    comOnlineList_->clear();
    for (size_t i = 0; i < users.size(); ++i) {
        const OnlineUser& u = users[i];
        const QString cells[3] = {QString::number(u.seq), u.name, QString::number(u.score)};
        const bool own = u.number.trimmed() == net_->ownNumber().trimmed();
        for (int k = 0; k < 3; ++k) {
            auto* item = new QTableWidgetItem(cells[k]);
            item->setTextAlignment(Qt::AlignCenter);
            if (own) item->setForeground(Qt::red);
            dbgOnlineUser_->setItem(int(i), k, item);
        }
        comOnlineList_->addItem(u.name.trimmed());
    }
    const QString text = net_->messages().join(QLatin1Char('\n'));
    if (mMessage_->toPlainText() != text) mMessage_->setPlainText(text);
}

}  // namespace qv::cobbleton
