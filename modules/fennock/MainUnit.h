#pragma once
// The hand game's window: the play field drawn through tobrin, the opponent's board, the chat, the
// link buttons and the options. The round is RoundModel and the link session SessionModel; this class
// hosts both and hands the link's notifications to the session. Its parts live in a file each:
// MainUnit.cpp the window itself (its controls, showing the frames, input, the labels and views),
// MainRound.cpp the round's host (words, card pictures, drawing), MainSession.cpp the session's host
// with the link, chat and option buttons, and MainSound.cpp the sounds and speech.
#include <QImage>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>

#include "GameOptions.h"
#include "PubRecord.h"
#include "RoundModel.h"
#include "SessionModel.h"
#include "tsPublic.h"
#include "win/gdi.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTextEdit;
class QTimer;
class QDialog;

namespace qv::shared {
class TTTS;
}

namespace qv::fennock {

// Where the window's local address ("本机地址:") comes from; tests give their own.
extern qv::shared::AddressSource g_localAddresses;

class TMainForm : public QWidget, public RoundHost, public SessionHost {
    Q_OBJECT
public:
    static constexpr int kMaxChatChars = 200;

    // `info` outlives the window. `dir` holds Option.ini.
    TMainForm(const TGameLaunchInfo& info, const QString& dir);
    ~TMainForm() override;

    // Creation's second half: the play field, the pictures, the options. False when the drawing
    // could not be set up (the window then closes itself).
    bool FormShow();
    // Presents the current frame (the launcher's idle call).
    void present() override;

    // Handlers, public for tests.
    void suiImageButton2Click();  // host
    void LinkButton1Click();      // join
    void StartButtonClick();      // ready
    void SendButtonClick();
    void OptButtonClick();
    void ReStartButtonClick();
    LRESULT WMGameNotify(int code, LPARAM data);

    RoundModel& round() { return *round_; }
    const GameOpt& localOptions() const { return local_; }
    const GameOpt& roundOptions() const { return session_->roundOptions(); }
    SessionModel& session() { return *session_; }
    bool isHost() const { return session_->isHost(); }
    bool ownReady() const { return session_->ownReady(); }
    bool peerReady() const { return session_->peerReady(); }
    HWND handle() const { return hwnd_; }
    // Opponent boards received since the window opened.
    int peerBoards() const { return peerBoards_; }

    QPushButton *SendButton, *StartButton, *ReStartButton, *LinkButton, *HostButton, *OptButton, *CloseButton;
    QLineEdit *ChatEdit, *IPEdit;
    QTextEdit* RichViewEdit;
    QLabel *Image3, *ReadyImage, *Label4, *Label6, *Label10, *Label12;
    QSlider* suiTrackBar2;
    QWidget* MainPanel;

    // Where the window goes: centred on the available desktop, its top-left corner kept on it.
    static QPoint centredOn(const QRect& available, const QSize& frame);

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    // RoundHost
    std::optional<std::vector<WordRow>> queryWords(const std::vector<int>& books) override;
    IDirectDrawSurface7* makePicture(int kind, const QByteArray& text) override;
    void deletePicture(IDirectDrawSurface7* picture) override;
    void grayPair(IDirectDrawSurface7* a, IDirectDrawSurface7* b) override;
    void showPair(const QByteArray& text) override;
    void draw(BoardCard** board, BoardCard** hand, int offsetY, int column) override;
    void pause(int ms) override;
    void sendBoard(BoardCard** board, int score) override;
    void sendLost() override;
    void play(Sound sound) override;
    void speak(const QByteArray& word) override;
    void showResult(bool lost) override;
    // SessionHost (sendLost and play serve both)
    void setReady(int ready) override;
    void sendGameData(const GameOpt& options) override;
    void sendTalk(const QByteArray& line) override;
    RoundModel::Start startRound(const GameOpt& options) override;
    bool playing() const override;
    void winRound() override;
    void abandonRound() override;
    RoundModel::Start checkWords(const GameOpt& options) override;
    void redrawIdle() override;
    void closeLinkDialogs() override;
    void addChatLine(const QString& text) override;
    void postBox(const QString& text, bool error) override;
    void showOpponent(const std::int32_t* kinds, int score) override;
    void changed() override;

    void buildWindow();
    // Speech is optional: without an engine the game runs silently.
    void startSpeech();
    void setVoiceSpeed(int speed);
    void centre();
    // The last composed frame goes out again at the next present: the window moved, was resized or
    // exposed, and the picture on the screen is no longer where the field is.
    void presentAgain();
    // A round won, lost or abandoned: its last frame goes out, and the restart button and the clock stop.
    void roundOver();
    void showScore();
    void showSpeed();
    void showOpponentBoard(const std::int32_t* kinds);
    void schedule();
    HFONT wordFont(int px);
    HFONT meaningFont(int px);

    const TGameLaunchInfo& info_;
    OptionFile file_;
    GameOpt local_;
    std::unique_ptr<RoundModel> round_;
    std::unique_ptr<SessionModel> session_;
    std::unique_ptr<qv::shared::TTTS> speech_;
    QTimer* clock_ = nullptr;
    QDialog* cntForm_ = nullptr;
    QDialog* waitForm_ = nullptr;
    HWND hwnd_ = nullptr;
    HWND panel_ = nullptr;
    bool drawing_ = false;
    bool dirty_ = false;    // a frame was composed and not yet presented
    bool centring_ = true;  // until the window manager's frame is known
    int peerBoards_ = 0;
    QImage opponentBack_, opponentMeaning_, opponentWord_;  // the opponent view's pictures at its size
    HFONT stripFont_ = nullptr;
    std::array<HFONT, 8> wordFonts_{};
    std::array<HFONT, 3> meaningFonts_{};
};

}  // namespace qv::fennock
