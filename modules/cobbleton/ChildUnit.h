#pragma once
// The card-column game's main window: the shared module frame around a view of BoardModel, the two
// players' channel (QTcpServer/QTcpSocket on this thread) over NetModel, and the rival panel.
#include "BoardModel.h"
#include "ModuleFrame.h"
#include "NetModel.h"

#include <QTimer>

#include <array>
#include <map>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QTableWidget;
class QTcpServer;
class QTcpSocket;

namespace qv::cobbleton {

class BoardView;
class PictureLink;

class TChildFrm : public qv::shared::ModuleFrame, private BoardHost, private NetHost {
    Q_OBJECT
public:
    TChildFrm();
    ~TChildFrm() override;

    // The frame's set-up, then the player's identity for the peer.
    void ApplySystems(const qv::shared::Systems& systems);

    const BoardModel& model() const { return model_; }
    NetModel& net() const { return *net_; }
    // The network address a peer reaches this machine at (GetLocalIP), looked up on first use.
    const QString& LocalIP() const;
    // Tests give the window a network address of their choosing.
    void setLocalIP(const QString& ip) { localIp_ = ip; }
    PictureLink& pictureLink() const { return *picture_; }

    // Controls, for the handlers and for tests.
    BoardView* pBack() const { return pBack_; }
    QWidget* pnlRival() const { return pnlRival_; }
    // A cell of the rival panel; null until a rival first shows.
    QLabel* rivalLabel(int r, int c) const { return ri_[size_t(r)][size_t(c)]; }
    QLabel* imgRi() const { return imgRi_; }
    QLabel* imgRival() const { return imgRival_; }
    QTableWidget* dbgOnlineUser() const { return dbgOnlineUser_; }
    QPlainTextEdit* mMessage() const { return mMessage_; }
    QComboBox* comOnlineList() const { return comOnlineList_; }
    QLineEdit* edtChatMess() const { return edtChatMess_; }
    QPushButton* btnCreaServ() const { return btnCreaServ_; }
    QPushButton* btnConn() const { return btnConn_; }
    QSpinBox* spMove() const { return spMove_; }
    QSpinBox* spReNumber() const { return spReNumber_; }
    QTimer& tMove() { return tMove_; }
    bool isServer() const { return net_->role() == NetModel::Role::Server; }
    bool clientConnected() const;

    // Handlers.
    void sbNewClick() override;
    void tMoveTimer();
    void btnCreaServClick();
    void btnConnClick();
    // The connect step after the dialog: `nameMode` takes the text as a computer name.
    void connectToServer(const QString& address, bool nameMode);
    void btnSendMessClick();

protected:
    int currentWordId() const override { return model_.masteredCandidate(); }
    void restartGame() override;
    void freeGameControls() override;
    void quitConfirmed() override;
    void showEvent(QShowEvent* e) override;

private:
    friend class BoardView;
    // BoardHost
    void playSound(const char* name) override;
    void speak(const QString& word) override;
    void burst(int upperRow, int column) override;
    void sendBoard() override;
    void sendCursor(int column, int lowestRow) override;
    void sendScore(int score) override;
    // NetHost
    void write(int conn, const QByteArray& bytes) override;
    qint64 unsent(int conn) const override;
    void closeConnection(int conn, bool afterWrites) override;
    void startNewGame() override;
    void viewRequested(int conn, const QByteArray& requester) override;
    void viewReady(int conn, const QByteArray& peerIp) override;
    void changed() override;

    void buildView();
    void buildSide();
    void buildRivalCells();
    // The rival panel and the players' list and messages from the NetModel.
    void syncNet();
    void syncRival();
    void syncUsers();
    // The new-group step, then a game from its words and the timer; nothing starts when the group
    // or the game cannot. `renew` clears the board first.
    void startGame(bool renew);
    void startGameTimer();
    void serverConnection();
    void watch(QTcpSocket* socket, int conn);
    QTcpSocket* socketOf(int conn) const;

    BoardModel model_;
    std::unique_ptr<NetModel> net_;
    std::unique_ptr<PictureLink> picture_;
    mutable std::optional<QString> localIp_;
    QString serverAddress_;
    bool shown_ = false;
    QTimer tMove_;
    QTimer netTick_;        // a server's naming time-outs and relays
    bool leaving_ = false;  // the window closes: a lost connection is no news

    BoardView* pBack_ = nullptr;
    QWidget* pnlRival_ = nullptr;
    std::array<std::array<QLabel*, kCols>, kRows> ri_{};
    QLabel* imgRi_ = nullptr;
    QLabel* imgRival_ = nullptr;
    QWidget* usersSection_ = nullptr;
    QTableWidget* dbgOnlineUser_ = nullptr;
    QPlainTextEdit* mMessage_ = nullptr;
    QComboBox* comOnlineList_ = nullptr;
    QLineEdit* edtChatMess_ = nullptr;
    QPushButton* btnCreaServ_ = nullptr;
    QPushButton* btnConn_ = nullptr;
    QSpinBox* spMove_ = nullptr;
    QSpinBox* spReNumber_ = nullptr;

    QTcpServer* server_ = nullptr;
    QTcpSocket* client_ = nullptr;
    std::map<int, QTcpSocket*> conns_;
    int nextConn_ = 1;
    // Each board cell's text as last sent, with its GB2312 bytes: most cells stay the same between sends.
    std::array<std::array<std::pair<QString, QByteArray>, kCols>, kRows> sentText_{};
    qsizetype boardBytes_ = 0;
};

}  // namespace qv::cobbleton
