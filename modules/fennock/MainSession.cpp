// The window as the link session's host, and the buttons of the link, the chat and the options:
// what the session asks of the round and the view, and what the player's presses ask of the session.
#include "MainUnit.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "GameLook.h"
#include "OptUnit.h"
#include "text/qgb2312.h"
#include "tobrin/tobrin.h"
#include "ui/prompter.h"

namespace qv::fennock {

namespace {

// The window manager's title bar holds the frame's buttons beside the caption.
constexpr int kTitleButtonsRoom = 120;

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

}  // namespace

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
