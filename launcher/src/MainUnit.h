#pragma once
// The launcher's main window: word book and option choices, the module tree and menu, background
// music, and the start-up and close sequences.
#include <QMainWindow>
#include <QUrl>

#include <functional>
#include <memory>

#include "HandGameHost.h"
#include "ModuleSlots.h"
#include "PubRecord.h"
#include "db/db.h"

class QAction;
class QButtonGroup;
class QCheckBox;
class QListWidget;
class QMenu;
class QPushButton;
class QSpinBox;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace lintrel {

class TInterFrm;
class MusicBridge;

class TMainFrm : public QMainWindow {
    Q_OBJECT
public:
    // `launcherDir` is the directory of the executable; modules, Words/, Temp/ and Lintrel.ini live there.
    explicit TMainFrm(const QString& launcherDir, QWidget* parent = nullptr);
    ~TMainFrm() override;

    // Start-up after creation: database, sign-in, tree, music, the user's books. False when sign-in
    // did not end with OK; the program then ends. The controls below exist once sign-in succeeded.
    bool FormCreate();

    void OpenDatabase(qv::shared::Systems& record);
    void LaunchModule(const QString& fileName, int slot);
    void tvDllDblClick();
    void miJoinClick(QAction* item);
    void clbBookClickCheck();
    void miWebClick();
    enum class PlayerButton { Play, Pause, Stop };
    // Play leaves pause and stop enabled, pause and stop leave only play; the player acts as well.
    void MediaPlayerClick(PlayerButton button);
    // Close sequence after the question: modules, music, database, music file.
    void FormClose();

    // Runs the sign-in dialog; tests replace it.
    std::function<bool(TInterFrm&)> runSignIn;
    // Opens the custom word book manager modally; tests replace it.
    std::function<void()> showWordBookManager;
    // Starts the hand game of the hand-game file table's `index` through HandGame; tests replace it.
    std::function<void(int)> startHandGame;
    void StartHandGame(int index);

    QString launcherDir() const { return dir_; }
    QString musicFile() const;
    // The product's web page from Lintrel.ini; empty unless it is an http or https address.
    QUrl webPage() const;

    // Group size and switches start as the main window's controls do; every launch reads them again.
    static qv::shared::Systems startingSystems();
    qv::shared::Systems Systems = startingSystems();
    ModuleSlots ModuleHandles;
    HandGameHost* HandGame = nullptr;
    qv::db::Connection ADO;

    QListWidget* clbBook = nullptr;
    QSpinBox* spNum = nullptr;
    QPushButton* btnWordBook = nullptr;
    QButtonGroup* rgMode = nullptr;
    QTreeWidget* tvDll = nullptr;
    QCheckBox* cbTTS = nullptr;
    QCheckBox* cbSound = nullptr;
    QToolButton* btnPlay = nullptr;
    QToolButton* btnPause = nullptr;
    QToolButton* btnStop = nullptr;
    QToolButton* sbMidiaFile = nullptr;
    QWidget* MediaPlayer = nullptr;
    QWidget* pnlVideo = nullptr;

    QAction* findMenuItem(const QString& name) const;

signals:
    // The close sequence has run; the program ends.
    void closedForGood();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void buildWindow();
    QWidget* buildLeftColumn();
    QWidget* buildRightPart();
    void buildTree();
    void buildMenu();
    void startMusic();
    void restoreBooks();
    void setPlayerButtons(bool playing);
    void sbMidiaFileClick();
    // The close sequence once no module's wait or box is running under the event that asked for it.
    void closeAfterWaits();

    QString dir_;
    QString dbPassword_;
    std::unique_ptr<MusicBridge> music_;
    bool closed_ = false;
    bool closePending_ = false;  // a close answered while a module waits, run after its waits and boxes
};

}  // namespace lintrel
