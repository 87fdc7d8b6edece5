#pragma once
// The hand game's window: the play field drawn through tobrin, the opponent's board, the chat, the
// link buttons and the options. The round itself is RoundModel; this class is its host and the
// handler of the link's notifications.
#include <QWidget>

#include <array>
#include <memory>
#include <optional>

#include "GameOptions.h"
#include "PubRecord.h"
#include "RoundModel.h"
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

class TMainForm : public QWidget, public RoundHost {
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
    const GameOpt& roundOptions() const { return roundOpt_; }
    bool isHost() const { return host_; }
    bool ownReady() const { return ownReady_; }
    bool peerReady() const { return peerReady_; }
    HWND handle() const { return hwnd_; }
    // Opponent boards received since the window opened.
    int peerBoards() const { return peerBoards_; }

    QPushButton *SendButton, *StartButton, *ReStartButton, *LinkButton, *HostButton, *OptButton, *CloseButton;
    QLineEdit *ChatEdit, *IPEdit;
    QTextEdit* RichViewEdit;
    QLabel *Image3, *ReadyImage, *Label4, *Label6, *Label10, *Label12;
    QSlider* suiTrackBar2;
    QWidget* MainPanel;

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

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

    void buildWindow();
    void startRound();
    void showScore();
    void showSpeed();
    void showOpponentBoard(const std::int32_t* kinds);
    void addChatLine(const QString& text);
    void schedule();
    void linked(bool asHost);
    void peerGone();
    // A box shown once the current handler has returned: the link's sender waits while it runs.
    void postBox(const QString& text, int icon);
    HFONT wordFont(int px);

    const TGameLaunchInfo& info_;
    OptionFile file_;
    GameOpt local_, roundOpt_;
    std::unique_ptr<RoundModel> round_;
    std::unique_ptr<qv::shared::TTTS> speech_;
    QTimer* clock_ = nullptr;
    QDialog* cntForm_ = nullptr;
    QDialog* waitForm_ = nullptr;
    HWND hwnd_ = nullptr;
    HWND panel_ = nullptr;
    bool drawing_ = false;
    bool dirty_ = false;
    int peerBoards_ = 0;  // a frame was composed and not yet presented
    bool host_ = false;
    bool linked_ = false;
    bool ownReady_ = false;
    bool peerReady_ = false;
    bool awaitingStart_ = false;  // host: game data sent, the client's start not yet confirmed
    QPixmap background_;
    QPixmap cardPics_;
    HFONT meaningFont_ = nullptr;
    HFONT stripFont_ = nullptr;
    std::array<HFONT, 8> wordFonts_{};
};

}  // namespace qv::fennock
