#pragma once
// The frame every module's main window shares around its game: the word-class list kept per user,
// the new-group step, the study statistics panel, the speech speed bar, the collapsible side
// sections, the pause and quit buttons, the mastery and game-over questions, and the clean-up at
// close. A module derives its TChildFrm from ModuleFrame, describes its differences in FrameConfig
// and puts its game into playArea(). The side column (SideColumn), the statistics panel
// (StudyPanel) and the questions' guard (QuitGuard) are parts of their own. The frame answers the
// games' study interface (Study) for each player: the word lists and the statistics queries are its
// own, and a game reaches them only through study().
#include "PubRecord.h"
#include "QuitGuard.h"
#include "Study.h"
#include "TTTS.h"
#include "db/db.h"

#include <QString>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>

class QAction;
class QHBoxLayout;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QSlider;
class QTextEdit;
class QVBoxLayout;

namespace qv::shared {

class SideColumn;
class StudyPanel;

struct FrameConfig {
    QString caption;
    bool classList = true;
    enum class Selection { Graded, Flat, None };
    Selection selection = Selection::Graded;
    bool secondList = false;  // dsRand, flat
    // The lists are selected at the first game only; every later game of the window plays them again
    // from their first word, while its statistics follow the classes ticked now.
    bool selectOnce = false;
    // The statistics panel: none, the user's on qGrade, or the duel layout, totals above and a group
    // box per player ("鼠标玩家" on qGrade, "键盘玩家" on qGradeR).
    enum class Stats { None, OnePlayer, Duel };
    Stats stats = Stats::OnePlayer;
    QString quitName = QStringLiteral("sbQuit");
    enum class Pause { Enabled, DisabledAtStart, AlwaysDisabled, None };
    Pause pause = Pause::Enabled;
    bool holdClockOnQuit = false;
    QString masteryQuestion;  // empty: no mastery action
    int speechSpeed = 100;
    int speechFlags = 0;
    bool stopBeforeSpeaking = true;
    bool stopSpeechAtClose = true;
    QString hint;  // the rules text of the help section
    // The side column: its width and its section titles (without the trailing arrows, which a
    // module may do without), and whether the options and statistics start open.
    int columnWidth = 178;
    QString helpHeader = QStringLiteral(" 游戏说明     ");
    QString optionsHeader = QStringLiteral(" 选项         ");
    QString studyHeader = QStringLiteral(" 学习情况     ");
    bool headerArrows = true;
    bool optionsOpen = true;
    bool studyOpen = true;
    // The window sees every key before the focused control (previewKey).
    bool keyPreview = false;
};

class ModuleFrame : public QWidget {
    Q_OBJECT
public:
    explicit ModuleFrame(FrameConfig config, QWidget* parent = nullptr);
    ~ModuleFrame() override;

    // Keeps the copy of the launcher's settings, attaches the data sets to its connection and ticks
    // the class list from DefClass. A module with more to set up declares its own ApplySystems that
    // calls this one first (the entry helper calls the window type's own).
    void ApplySystems(const Systems& systems);
    const Systems& systems() const { return systems_; }
    const FrameConfig& config() const { return config_; }

    // The class digits of the ticked entries ("013", "5"), and the class list for SQL ("0,1,3").
    QString tickedClasses() const;
    QString buildClassList() const;

    // The empty-list box, for a game whose fresh group came back empty.
    void showEmptyGroupBox();
    // Shown text of a statistics box: field TotNum, TotGrade, CurrGrade, Cell or CurrNum; set 0 for
    // qGrade, 1 for qGradeR (whose totals are the shared boxes above).
    QString statText(const QString& field, int set = 0) const;

    bool speechUsable() const { return bool(tts_); }
    void speakWord(const QString& word);

    // The study records of a player for the game's model: player 0 is the signed-in user (in the
    // duels the mouse player), player 1 the duels' keyboard player. Each selects from this window's
    // lists (the new-group step opens every player's statistics), grades its player's words and
    // refreshes its player's statistics after each answer.
    Study& study(int player = 0);

    // Keeps what the window shows on screen for `ms` without freezing it: the window paints, moves and
    // resizes meanwhile, but takes no input (clicks, keys, the wheel, shortcuts). A close asked for
    // meanwhile comes after the handler that held has returned. The game stops its own timers first.
    void holdInput(int ms);

    // The questions of the frame. Each runs the module's hooks below.
    void spQuitClick();
    void actAlreadyExecute();
    void gameOver();
    void setPauseCaption(bool paused);

    // Controls, named as the windows name them.
    QWidget* playArea() const { return playArea_; }
    QVBoxLayout* ownOptions() const { return ownOptions_; }
    // Under everything, across the whole window (a module's status bar).
    QVBoxLayout* windowBottom() const { return windowBottom_; }
    QPushButton* sbNew() const { return sbNew_; }
    QPushButton* sbStop() const { return sbStop_; }
    QPushButton* quitButton() const { return quit_; }
    // The row of those buttons under the play area (a module's own buttons and notes go into it).
    QHBoxLayout* buttonBar() const { return buttonBar_; }
    QListWidget* clbClass() const { return clbClass_; }
    QSlider* TrackBar() const { return trackBar_; }
    QTextEdit* mHint() const { return mHint_; }
    QWidget* pStudy() const;
    // Above the class list in the options section (a module's options that come first).
    QVBoxLayout* ownOptionsTop() const { return ownOptionsTop_; }
    // Right under the class list (where there is one) in the options section, above the speech
    // speed (a module's note on the chosen classes).
    QVBoxLayout* underClassList() const { return underClassList_; }
    // The side column, and a collapsible section added to it at `position` (an index into the
    // column's layout; -1: after the last one).
    QVBoxLayout* sideColumn() const;
    QWidget* addSection(const QString& title, QWidget* body, bool open = true, int position = -1);

protected:
    // The module's game, called by the frame.
    virtual void sbNewClick() {}
    virtual void sbStopClick() {}
    // Quit question: stop the clock and say whether it ran; resume it after "No".
    virtual bool holdClock() { return false; }
    virtual void resumeClock(bool) {}
    virtual int currentWordId() const { return 0; }
    virtual void restartGame() {}
    // Frees what the game created at run time.
    virtual void freeGameControls() {}
    // The user of a player, whose words study(player) grades and whose statistics set `player`
    // shows: player 0 (qGrade, the mouse player in the duels) is the signed-in user unless a duel
    // says otherwise; player 1 (qGradeR) the keyboard player.
    virtual int playerUserId(int player) const { return player == 0 ? systems_.UserID : 0; }
    // Runs after "Yes" in the quit box, before the window closes (a network game tells its peer).
    virtual void quitConfirmed() {}
    // False refuses a close (the window stays as it is, nothing is cleaned up).
    virtual bool canClose() { return true; }
    // With keyPreview: every key press and release in the window, before the focused control;
    // true consumes it.
    virtual bool previewKey(QKeyEvent*) { return false; }

    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void buildLayout();
    QWidget* buildPlayColumn(QWidget* parent);
    QWidget* buildOptions();
    void clbClassClickCheck(QListWidgetItem* item);
    void TrackBarChange(int position);

    // The study records' work on the lists and the statistics (PlayerStudy).
    // The new-group step: the class list, selectLists (once, with selectOnce), openStats, the empty-list
    // box.
    std::optional<StudyGroup> startGroup();
    // Builds ClassList and selects dsCK (and dsRand); false when a selection failed and said so.
    bool selectLists();
    // Only the main list again, from the current ticks (a game's next group).
    bool selectMainList();
    // Opens the statistics query of each player for the current ClassList and shows it.
    void openStats();
    // True, after the empty-list box, when dsCK holds no word.
    bool checkEmptyGroup();
    void requeryStats(int set);
    void showStats();

    class PlayerStudy;

    // The word group, the second list, and the statistics of player 0 and player 1.
    qv::db::DataSet dsCK, dsRand, qGrade, qGradeR;
    QString ClassList;  // the class numbers of the current group for SQL ("0,1,3")

    FrameConfig config_;
    Systems systems_;
    std::array<std::unique_ptr<PlayerStudy>, 2> studies_;
    std::unique_ptr<TTTS> tts_;
    bool shownOnce_ = false;
    QuitGuard guard_{*this};

    QWidget* playArea_ = nullptr;
    QVBoxLayout* ownOptions_ = nullptr;
    QVBoxLayout* ownOptionsTop_ = nullptr;
    QVBoxLayout* underClassList_ = nullptr;
    QHBoxLayout* buttonBar_ = nullptr;
    SideColumn* side_ = nullptr;
    QVBoxLayout* windowBottom_ = nullptr;
    QPushButton* sbNew_ = nullptr;
    QPushButton* sbStop_ = nullptr;
    QPushButton* quit_ = nullptr;
    QListWidget* clbClass_ = nullptr;
    QSlider* trackBar_ = nullptr;
    QTextEdit* mHint_ = nullptr;
    StudyPanel* pStudy_ = nullptr;
    QAction* actAlready_ = nullptr;
};

}  // namespace qv::shared
