// The main window: books, module launching through the fake module, start-up and close sequences.
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QSettings>
#include <QSpinBox>
#include <QLayout>
#include <QSplitter>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <dlfcn.h>
#include <elf.h>

#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

#include "InterUnit.h"
#include "MainUnit.h"
#include "ModuleFile.h"
#include "db/testdb.h"
#include "mediapak/mediapak.h"
#include "support.h"
#include "text/qgb2312.h"
#include "ui/pacer.h"
#include "ui/prompter.h"

using namespace lintrel;
using qv::ui::Answer;

namespace {

// The fake module as loaded from one test directory: the launcher and the test share its handle.
class Fake {
public:
    // Opening a path the launcher has already loaded gives back that same library with its
    // reference count raised, so the Fake* getters read the counters the launcher's call wrote.
    // Opened first, as in the throwing test, the launcher's later dlopen of the same file gets
    // this copy and its settings.
    explicit Fake(const QString& path) {
        lib_ = dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
        // On failure the message carries dlerror's text and lib_ stays null, so the destructor
        // skips dlclose.
        EXPECT_NE(lib_, nullptr) << dlerror();
    }
    // This only drops the test's own reference: while the launcher still holds the library it
    // stays mapped.
    ~Fake() {
        if (lib_) dlclose(lib_);
    }
    // Looks the exported name up and casts it to F, which must match the function as the fake
    // module defines it; a name the module does not export gives a null pointer.
    template <typename F>
    F fn(const char* name) const {
        return reinterpret_cast<F>(dlsym(lib_, name));
    }
    // How many times the module's entry has been called in this loaded copy: 1 after the first
    // launch, 2 after a second.
    int calls() const { return fn<int (*)()>("FakeCalls")(); }
    int integer(const char* f) const { return fn<int (*)(const char*)>("FakeInt")(f); }
    // The module hands text fields back as GB2312 bytes, so they are decoded before being compared
    // with the launcher's QStrings.
    QString text(const char* f) const { return qv::text::fromGb2312(fn<const char* (*)(const char*)>("FakeText")(f)); }
    // The connection pointer exactly as the launcher passed it; tests compare it with the address
    // of the window's ADO.
    void* connection() const { return fn<void* (*)()>("FakeConnection")(); }
    // Makes the module's entry throw when it is next called, so the launcher's error box can be
    // checked.
    void setThrow(bool on) const { fn<void (*)(bool)>("FakeSetThrow")(on); }

private:
    void* lib_ = nullptr;
};

// Each test gets a fresh temporary database holding one user, and a window that is built but not
// started, so a test can change rows or hooks before calling FormCreate.
class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        test::ensureApp();
        // The fifth value is the user's stored book list, which start-up reads back as book 11
        // ticked. The null sixth leaves the class column empty, for which a launch passes "5".
        userId = db.addUser({QStringLiteral("张三"), QStringLiteral("小张"), QStringLiteral("pw"),
                             QStringLiteral("Head005"), QStringLiteral("11"), QVariant()});
        makeWindow();
    }
    // A launcher window of its own, not yet created (FormCreate), over the fixture's database.
    void makeWindow() {
        // The window works in the database directory: install copies modules there and the web
        // test writes Lintrel.ini there.
        frm = std::make_unique<TMainFrm>(db.dir());
        // Sign-in is tested on its own: here it signs the fixture's user in directly.
        frm->runSignIn = [this](TInterFrm&) {
            frm->Systems.UserID = userId;
            frm->Systems.UserNumber = QStringLiteral("张三");
            frm->Systems.UserName = QStringLiteral("小张");
            frm->Systems.HeadName = QStringLiteral("Head005");
            // Returning true lets FormCreate go on. The four fields set here are the ones a launch
            // later hands to the module.
            return true;
        };
    }

    // Copies a built module into the database directory under the file name the launcher looks
    // for. QFile::copy will not overwrite, so a name is installed once per fixture.
    QString install(const char* source, const QString& name) {
        const QString path = db.dir() + QLatin1Char('/') + name;
        EXPECT_TRUE(QFile::copy(QString::fromLocal8Bit(source), path));
        return path;
    }

    bool ticked(int book) const { return frm->clbBook->item(book)->checkState() == Qt::Checked; }

    // An empty caption returns the group item itself. Every group with the given text is searched.
    // Null comes back when nothing matches, and doubleClick rejects that.
    QTreeWidgetItem* node(const QString& group, const QString& caption) {
        for (int g = 0; g < frm->tvDll->topLevelItemCount(); ++g) {
            QTreeWidgetItem* gi = frm->tvDll->topLevelItem(g);
            if (gi->text(0) != group) continue;
            if (caption.isEmpty()) return gi;
            for (int i = 0; i < gi->childCount(); ++i)
                if (gi->child(i)->text(0) == caption) return gi->child(i);
        }
        return nullptr;
    }

    void doubleClick(QTreeWidgetItem* item) {
        ASSERT_NE(item, nullptr);
        // The handler takes no item argument: it acts on the tree's current item, so that item is
        // set first.
        frm->tvDll->setCurrentItem(item);
        frm->tvDllDblClick();
    }

    // Members are destroyed in reverse order, so frm goes before db and the window never outlives
    // its database directory.
    qv::testdb::TempDatabase db;
    int userId = 0;
    std::unique_ptr<TMainFrm> frm;
    // Records every box the window shows (title, text, icon, buttons) and answers them in order
    // from its answers list; an empty shown list proves nothing was reported.
    qv::ui::ScriptedPrompter boxes;
};

TEST_F(MainWindow, LeftColumnMeetsTheSplitterWithoutAGap) {
    ASSERT_TRUE(frm->FormCreate());
    frm->resize(1016, 731);
    frm->show();
    auto* splitter = qobject_cast<QSplitter*>(frm->centralWidget());
    ASSERT_NE(splitter, nullptr);
    // Activating the layout settles geometries at once, without running the event loop.
    splitter->parentWidget()->layout()->activate();
    QWidget* left = splitter->widget(0);
    // Worked case: with the left column at x 0 and 185 wide, geometry().right() is 184, so the
    // handle must start at 185.
    EXPECT_EQ(left->width(), 185);
    EXPECT_EQ(splitter->handle(1)->x(), left->geometry().right() + 1);  // no empty background between
    EXPECT_EQ(splitter->handle(1)->width(), 5);
}

TEST_F(MainWindow, StartUpRestoresTheUsersBooksAndDefaults) {
    ASSERT_TRUE(frm->FormCreate());
    EXPECT_EQ(frm->windowTitle(), QStringLiteral("Quorvel2.05"));
    // Nineteen book rows; the list comes from the window, not from the user's row.
    EXPECT_EQ(frm->clbBook->count(), 19);
    EXPECT_EQ(frm->clbBook->item(18)->text(), QStringLiteral("用户词库"));
    EXPECT_TRUE(ticked(11));
    EXPECT_FALSE(ticked(1));
    EXPECT_FALSE(ticked(4));
    EXPECT_EQ(frm->Systems.DefBook, QStringLiteral("11"));
    EXPECT_EQ(frm->spNum->value(), 30);
    EXPECT_EQ(frm->rgMode->checkedId(), 0);
    EXPECT_TRUE(frm->cbTTS->isChecked());
    EXPECT_TRUE(frm->cbSound->isChecked());
    EXPECT_TRUE(node(QStringLiteral("单机游戏"), {})->isExpanded());
    // The window's own ADO is the address later passed to every module as its connection.
    EXPECT_EQ(frm->Systems.Connection, &frm->ADO);
    // No audio device where the tests run: the player is disabled and nothing is reported.
    if (!qv::media::audioAvailable()) {
        EXPECT_FALSE(frm->MediaPlayer->isEnabled());
    }
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(MainWindow, PlayerButtonsFollowThePressedButton) {
    ASSERT_TRUE(frm->FormCreate());
    // Each bool formats as 1 or 0, in Play, Pause, Stop order, so "011" means Play disabled and
    // Pause and Stop enabled. isEnabledTo ignores the player's own state, which is disabled when
    // there is no audio device.
    auto enabled = [this] {
        return QString("%1%2%3")
            .arg(frm->btnPlay->isEnabledTo(frm->MediaPlayer))
            .arg(frm->btnPause->isEnabledTo(frm->MediaPlayer))
            .arg(frm->btnStop->isEnabledTo(frm->MediaPlayer));
    };
    EXPECT_EQ(enabled(), QStringLiteral("011"));
    frm->MediaPlayerClick(TMainFrm::PlayerButton::Pause);
    EXPECT_EQ(enabled(), QStringLiteral("100"));
    frm->MediaPlayerClick(TMainFrm::PlayerButton::Play);
    EXPECT_EQ(enabled(), QStringLiteral("011"));
    frm->MediaPlayerClick(TMainFrm::PlayerButton::Stop);
    EXPECT_EQ(enabled(), QStringLiteral("100"));
}

TEST_F(MainWindow, CancelledSignInEndsStartUp) {
    frm->runSignIn = [](TInterFrm&) { return false; };
    // A false from the sign-in hook ends FormCreate with false.
    EXPECT_FALSE(frm->FormCreate());
}

TEST_F(MainWindow, EmptyStoredBooksStartWithBookFourAndTickingStoresThem) {
    qv::db::exec(db.connection(), QStringLiteral("update TUser set defBook = ''"));
    ASSERT_TRUE(frm->FormCreate());
    // With nothing stored, book 4 is ticked by default.
    EXPECT_TRUE(ticked(4));
    frm->clbBook->item(0)->setCheckState(Qt::Checked);
    frm->clbBook->item(18)->setCheckState(Qt::Checked);
    // Each tick writes the whole list of ticked rows, comma-separated, to Systems.DefBook and at
    // once to the user's row: rows 0 and 18 join the default 4.
    EXPECT_EQ(frm->Systems.DefBook, QStringLiteral("0,4,18"));
    EXPECT_EQ(
        test::scalar(db.connection(), QStringLiteral("select defBook from TUser where UserID = :id"), {{"id", userId}})
            .toString(),
        QStringLiteral("0,4,18"));
}

TEST_F(MainWindow, LaunchPassesTheRecordToTheModule) {
    install(LINTREL_FAKE_MODULE, QStringLiteral("Learn.so"));
    ASSERT_TRUE(frm->FormCreate());
    // Each of the four settings changed here appears in the record below: radio 3 as OrderMode, 55
    // as GroupSize and the unticked speech box as Speak 0; Sound keeps its default of 1.
    frm->rgMode->button(3)->setChecked(true);
    frm->spNum->setValue(55);
    frm->cbTTS->setChecked(false);
    doubleClick(node(QStringLiteral("单机游戏"), QStringLiteral("Quillstead")));

    // Opened after the launch, so it shares the copy the launcher loaded, which is held in slot 1.
    Fake fake(db.dir() + QStringLiteral("/Learn.so"));
    ASSERT_EQ(fake.calls(), 1);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(fake.integer("UserID"), userId);
    EXPECT_EQ(fake.text("UserNumber"), QStringLiteral("张三"));
    EXPECT_EQ(fake.text("UserName"), QStringLiteral("小张"));
    EXPECT_EQ(fake.text("HeadName"), QStringLiteral("Head005"));
    EXPECT_EQ(fake.text("DefBook"), QStringLiteral("11"));
    EXPECT_EQ(fake.text("DefClass"), QStringLiteral("5"));  // empty column
    EXPECT_EQ(fake.integer("OrderMode"), 3);
    EXPECT_EQ(fake.integer("GroupSize"), 55);
    EXPECT_EQ(fake.integer("Speak"), 0);
    EXPECT_EQ(fake.integer("Sound"), 1);
    EXPECT_EQ(fake.connection(), static_cast<void*>(&frm->ADO));
    EXPECT_NE(frm->ModuleHandles.handle(1), nullptr);

    // The stored classes are read at every start.
    qv::db::exec(db.connection(), QStringLiteral("update TUser set defClass = '013'"));
    // The module is already loaded in its slot, so the same copy's entry runs again and the call
    // count goes to 2.
    doubleClick(node(QStringLiteral("单机游戏"), QStringLiteral("Quillstead")));
    EXPECT_EQ(fake.calls(), 2);
    EXPECT_EQ(fake.text("DefClass"), QStringLiteral("013"));
}

TEST_F(MainWindow, NoBookTickedShowsTheBoxAndStartsNothing) {
    install(LINTREL_FAKE_MODULE, QStringLiteral("Learn.so"));
    ASSERT_TRUE(frm->FormCreate());
    // Unticking the only ticked book stores an empty list at once, as the next line reads back.
    frm->clbBook->item(11)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(test::scalar(db.connection(), QStringLiteral("select defBook from TUser")).toString(), QString());
    doubleClick(node(QStringLiteral("单机游戏"), QStringLiteral("Quillstead")));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, QStringLiteral("提示..."));
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("请选择词库！"));
    EXPECT_EQ(boxes.shown[0].icon, qv::ui::Icon::Information);
    // Refused before loading: slot 1 stays empty.
    EXPECT_EQ(frm->ModuleHandles.handle(1), nullptr);
}

TEST_F(MainWindow, MissingFileOrEntryDoesNothingVisible) {
    install(LINTREL_FAKE_NOENTRY, QStringLiteral("Join.so"));
    ASSERT_TRUE(frm->FormCreate());
    doubleClick(node(QStringLiteral("单机游戏"), QStringLiteral("Tarrowind")));  // Block.so: no file
    EXPECT_EQ(frm->ModuleHandles.handle(6), nullptr);
    doubleClick(node(QStringLiteral("单机游戏"), QStringLiteral("单词连连看")));  // Join.so: no entry
    // A file without the entry is still loaded and keeps its slot; only the call is skipped.
    EXPECT_NE(frm->ModuleHandles.handle(3), nullptr);
    doubleClick(node(QStringLiteral("单机游戏"), {}));  // a group node
    // A file cut short, as a copy broken off half way leaves it, is not mapped.
    ASSERT_TRUE(test::copyCut(QStringLiteral(LINTREL_FAKE_MODULE), db.dir() + QStringLiteral("/Dominoes.so"), 4096));
    doubleClick(node(QStringLiteral("单机游戏"), QStringLiteral("单词多米诺")));
    EXPECT_EQ(frm->ModuleHandles.handle(7), nullptr);
    EXPECT_TRUE(boxes.shown.empty());
}

// Where the file contents of a module's segments end: what a copy stripped of all that follows its
// last segment (the section table, the symbols) keeps.
qint64 segmentsEnd(const QString& module) {
    QFile f(module);
    // -1 for a file that cannot be opened; the caller then fails its ASSERT_LT.
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray bytes = f.readAll();
    Elf64_Ehdr header;
    // memcpy rather than a pointer cast, as QByteArray data carries no alignment for the ELF
    // structs.
    std::memcpy(&header, bytes.constData(), sizeof header);
    qint64 end = 0;
    for (int i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment;
        std::memcpy(&segment, bytes.constData() + header.e_phoff + i * sizeof segment, sizeof segment);
        end = std::max<qint64>(end, qint64(segment.p_offset + segment.p_filesz));
    }
    return end;
}

// Only a whole ELF shared object is handed to the loader.
TEST(ModuleFile, OnlyAWholeSharedObjectIsLoadable) {
    const QString module = QStringLiteral(LINTREL_FAKE_MODULE);
    const qint64 size = QFileInfo(module).size();
    const qint64 stripped = segmentsEnd(module);
    // Guarantees the stripped case really drops bytes and does not repeat the whole-file case.
    ASSERT_LT(stripped, size);
    QTemporaryDir dir;
    struct Case {
        const char* what;
        qint64 bytes;  // of the module; -1: the text below
        bool loadable;
    };
    const Case cases[] = {
        {"the whole file", size, true},
        {"ending with its last segment", stripped, true},
        {"one byte short of its last segment's end", stripped - 1, false},
        {"cut inside the ELF header", 40, false},
        {"cut inside the program headers", 100, false},
        {"cut after the first page", 4096, false},
        {"empty", 0, false},
        {"a text file", -1, false},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.what));
        if (c.bytes >= 0) {
            ASSERT_TRUE(test::copyCut(module, path, c.bytes)) << c.what;
        } else {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // 400 copies of a 13-byte line make 5200 bytes, more than the 4096-byte cut, so the
            // rejection rests on the contents and not on the size.
            f.write(QByteArray("not a module\n").repeated(400));
        }
        // Each case's description doubles as its file name and as the failure message.
        EXPECT_EQ(moduleFileLoadable(path), c.loadable) << c.what;
        if (c.loadable) {
            // For accepted files the real loader must agree, so the check never accepts what
            // dlopen refuses.
            void* loaded = dlopen(path.toUtf8().constData(), RTLD_NOW | RTLD_LOCAL);
            EXPECT_NE(loaded, nullptr) << c.what;
            if (loaded) dlclose(loaded);
        }
    }
    EXPECT_FALSE(moduleFileLoadable(dir.filePath(QStringLiteral("missing.so"))));
}

TEST_F(MainWindow, ThrowingEntryShowsInterfaceError) {
    const QString path = install(LINTREL_FAKE_MODULE, QStringLiteral("Tumbleduel.so"));
    Fake fake(path);
    // Set before the launcher loads the file; its later dlopen gets this same copy and so the
    // throwing flag.
    fake.setThrow(true);
    ASSERT_TRUE(frm->FormCreate());
    doubleClick(node(QStringLiteral("伴侣对战"), QStringLiteral("Durnhelm")));
    // The entry was reached once; the exception was then caught by the launcher and shown as a
    // critical box, with the library left loaded in slot 25.
    EXPECT_EQ(fake.calls(), 1);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, QStringLiteral("提示"));
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("接口错误"));
    EXPECT_EQ(boxes.shown[0].icon, qv::ui::Icon::Critical);
    EXPECT_NE(frm->ModuleHandles.handle(25), nullptr);
}

TEST_F(MainWindow, MenuItemsLaunchByNameIntoTheirTagSlot) {
    install(LINTREL_FAKE_MODULE, QStringLiteral("Farhollow.so"));
    ASSERT_TRUE(frm->FormCreate());
    QAction* item = frm->findMenuItem(QStringLiteral("miFarhollow"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("Cardmere..."));
    item->trigger();
    Fake fake(db.dir() + QStringLiteral("/Farhollow.so"));
    EXPECT_EQ(fake.calls(), 1);
    EXPECT_NE(frm->ModuleHandles.handle(1), nullptr);  // the menu's slot, not the tree's 4
    EXPECT_EQ(frm->ModuleHandles.handle(4), nullptr);
    // The menu item exists but is hidden.
    EXPECT_FALSE(frm->findMenuItem(QStringLiteral("miStudynet"))->isVisible());
}

TEST_F(MainWindow, CloseAsksThenFreesModulesAndDeletesTheMusicFile) {
    install(LINTREL_FAKE_MODULE, QStringLiteral("Learn.so"));
    ASSERT_TRUE(frm->FormCreate());
    doubleClick(node(QStringLiteral("单机游戏"), QStringLiteral("Quillstead")));
    ASSERT_TRUE(QDir().mkpath(db.dir() + QStringLiteral("/Temp")));
    QFile music(frm->musicFile());
    // An empty file is enough: close must remove it whatever it holds.
    ASSERT_TRUE(music.open(QIODevice::WriteOnly));
    music.close();
    frm->show();

    boxes.answers = {Answer::Cancel};
    // Cancel keeps everything: close returns false, the music file stays and the database stays
    // open.
    EXPECT_FALSE(frm->close());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("你确定要退出系统吗？"));
    EXPECT_EQ(boxes.shown[0].title, QStringLiteral("提示..."));
    EXPECT_EQ(boxes.shown[0].buttons, qv::ui::Buttons::OkCancel);
    EXPECT_TRUE(QFile::exists(frm->musicFile()));
    EXPECT_TRUE(frm->ADO.isOpen());

    bool ended = false;
    QObject::connect(frm.get(), &TMainFrm::closedForGood, [&] { ended = true; });
    boxes.answers = {Answer::Ok};
    // With Ok the whole sequence runs inside close: closedForGood is emitted before close returns,
    // then modules are freed, the file deleted and the connection closed.
    EXPECT_TRUE(frm->close());
    EXPECT_TRUE(ended);
    EXPECT_FALSE(QFile::exists(frm->musicFile()));
    EXPECT_EQ(frm->ModuleHandles.handle(1), nullptr);
    EXPECT_FALSE(frm->ADO.isOpen());
}

// A close asked for while a module's animation or held second waits (a pumping wait, with the module's
// code under it) unloads nothing until that wait has returned; then the sequence runs as usual.
TEST_F(MainWindow, ACloseDuringAModulesWaitUnloadsItOnlyAfterTheWait) {
    install(LINTREL_FAKE_MODULE, QStringLiteral("Learn.so"));
    ASSERT_TRUE(frm->FormCreate());
    doubleClick(node(QStringLiteral("单机游戏"), QStringLiteral("Quillstead")));
    ASSERT_NE(frm->ModuleHandles.handle(1), nullptr);
    frm->show();
    int ended = 0;
    QObject::connect(frm.get(), &TMainFrm::closedForGood, [&] { ++ended; });

    qv::ui::FakePacer pacer;
    bool loadedAfterClose = false;
    // Runs inside the pumping wait, where a module's own code would be on the stack.
    pacer.onPump = [&](int) {
        // A second close while the first waits asks nothing and cannot take the first one back.
        boxes.answers = {Answer::Ok, Answer::Cancel};
        frm->close();
        frm->close();
        QCoreApplication::processEvents();
        // Even after the events are processed, the library is still loaded while the wait is under
        // way.
        loadedAfterClose = frm->ModuleHandles.handle(1) != nullptr;
    };
    pacer.pumpingWait(1000);
    EXPECT_TRUE(loadedAfterClose);
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(boxes.shown.size(), 1u);
    // Up to 100 rounds of 10 ms, about one second, for the put-off close to finish from the
    // ordinary event loop.
    for (int i = 0; i < 100 && !ended; ++i) {
        QThread::msleep(10);
        QCoreApplication::processEvents();
    }
    // About 100 ms more, so a second closedForGood would be caught by ended reaching 2.
    for (int i = 0; i < 10; ++i) {
        QThread::msleep(10);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(frm->ModuleHandles.handle(1), nullptr);
    EXPECT_FALSE(frm->ADO.isOpen());
    EXPECT_FALSE(frm->isVisible());
}

// After its wait a module may open a box, or a dialog of its own, before its handler returns: a close
// asked for during the wait waits for that loop too, which returns into the module's code, and runs
// from the program's own loop.
TEST_F(MainWindow, ACloseDuringAModulesWaitAlsoWaitsForTheBoxOrDialogItOpensNext) {
    // A loop run for a while inside a handler, as a box or a dialog runs until it is answered.
    auto runLoop = [](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    };
    const struct {
        const char* name;
        bool box;  // else the module's own dialog
    } rows[] = {{"a box", true}, {"a dialog", false}};
    install(LINTREL_FAKE_MODULE, QStringLiteral("Learn.so"));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The first row's window was closed for good; every later row builds a fresh one, and the
        // old window is destroyed when frm is replaced.
        if (&row != rows) makeWindow();
        ASSERT_TRUE(frm->FormCreate());
        doubleClick(node(QStringLiteral("单机游戏"), QStringLiteral("Quillstead")));
        ASSERT_NE(frm->ModuleHandles.handle(1), nullptr);
        frm->show();
        // Every box, the close question included, runs a 60 ms loop of its own, as a real box runs
        // until it is answered.
        boxes.onAsk = [&](const qv::ui::ScriptedPrompter::Shown&) { runLoop(60); };

        QEventLoop top;  // the program's own loop, as main() runs it
        int ended = 0;
        // With top as the context, the connection is dropped when top is destroyed at the end of
        // the row, so a later emission never reaches this row's dead locals.
        QObject::connect(frm.get(), &TMainFrm::closedForGood, &top, [&] {
            ++ended;
            top.quit();
        });
        bool loadedAfterTheLoop = false;
        QTimer::singleShot(0, &top, [&] {
            // The module's handler: an animation's wait, during which the launcher is closed, then a loop.
            QTimer::singleShot(30, frm.get(), [&] {
                boxes.answers = {Answer::Ok};
                frm->close();
            });
            qv::ui::pacer().pumpingWait(150);
            // In the box row the box goes through boxes as well, so shown gets a second entry
            // after the close question.
            if (row.box)
                qv::ui::prompter().inform(nullptr, QStringLiteral("提示..."), QStringLiteral("请选择词类！"));
            else
                runLoop(100);
            loadedAfterTheLoop = frm->ModuleHandles.handle(1) != nullptr;
        });
        // A bound of 5000 ms makes a close that never finishes return from top.exec with ended at
        // 0, so the row fails without hanging.
        QTimer::singleShot(5000, &top, &QEventLoop::quit);
        top.exec();
        boxes.onAsk = nullptr;
        EXPECT_TRUE(loadedAfterTheLoop);
        EXPECT_EQ(ended, 1);
        EXPECT_EQ(frm->ModuleHandles.handle(1), nullptr);
        EXPECT_FALSE(frm->ADO.isOpen());
        EXPECT_FALSE(QFile::exists(frm->musicFile()));
        EXPECT_EQ(boxes.shown.front().text, QStringLiteral("你确定要退出系统吗？"));
        // Cleared so the next row's front() is its own close question.
        boxes.shown.clear();
    }
}

TEST_F(MainWindow, WebPageComesFromTheSettingsAndIsOnlyAWebAddress) {
    // With no settings file the address defaults to an http one.
    EXPECT_EQ(frm->webPage().scheme(), QStringLiteral("http"));  // the default without Lintrel.ini
    struct Case {
        const char* address;
        bool accepted;
    } cases[] = {{"https://words.example.org/q", true},
                 {"file:///etc/passwd", false},
                 {"/usr/bin/xterm", false},
                 {"javascript:alert(1)", false}};
    for (const auto& c : cases) {
        // The temporary QSettings is destroyed at the end of the statement and writes the file
        // then. The window reads the address again at each webPage call, which is why every case
        // sees its own value.
        QSettings(db.dir() + QStringLiteral("/Lintrel.ini"), QSettings::IniFormat)
            .setValue(QStringLiteral("Web/Address"), QString::fromLatin1(c.address));
        // An http or https address comes back valid; a file URL, a bare path and a javascript URL
        // come back invalid.
        EXPECT_EQ(frm->webPage().isValid(), c.accepted) << c.address;
    }
}

}  // namespace
