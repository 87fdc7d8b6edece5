// The real launcher window starting the real modules of the build from its tree and its menu, one
// row a module: a start shows one window, a second start only raises it, and the launcher's close
// unloads the module with its window. The duels sign the second player in first; the hand game,
// which the launcher hosts itself, has a test of its own below.
#include "UserTable.h"
#include "launcher_fixture.h"
#include "qvtest/duel.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <functional>
#include <ostream>
#include <vector>

namespace {

using lintrel::test::LauncherTest;

class Launch;

struct ModuleCase {
    const char* name;
    QString module;  // <module>.so
    QString group, node;
    QString menuItem;  // empty: no menu item, the second start is the tree's again
    QString caption;   // its window's caption
    int treeSlot, menuSlot;
    bool menuFirst = false;
    bool secondPlayer = false;  // the duels' second-player dialog comes before the window
    std::function<void(qv::testdb::TempDatabase&)> prepare = {};
    // After the first start and after the second; the second may open the window afresh.
    std::function<void(Launch&, QPointer<QWidget>&)> afterFirst = {}, afterSecond = {};
};

void PrintTo(const ModuleCase& c, std::ostream* os) { *os << c.name; }

class Launch : public LauncherTest, public ::testing::WithParamInterface<ModuleCase> {
public:
    using LauncherTest::db;
    QList<QWidget*> windows() const { return qvtest::windowsTitled(GetParam().caption); }
    void start(bool fromMenu) {
        if (fromMenu)
            startFromMenu(GetParam().menuItem);
        else
            startFromTree(GetParam().group, GetParam().node);
    }
    template <class T>
    static T* child(QWidget* w, const char* name) {
        return w->findChild<T*>(QString::fromLatin1(name));
    }
};

const QString kSolo = QStringLiteral("单机游戏");
const QString kDuel = QStringLiteral("伴侣对战");

std::vector<ModuleCase> cases() {
    auto thirtyWords = [](qv::testdb::TempDatabase& db) {
        db.begin();
        db.addWords(30, QStringLiteral("w"), 4, 1);
        db.commit();
    };
    auto has = [](std::vector<const char*> names) {
        return [names](Launch&, QPointer<QWidget>& w) {
            for (const char* name : names) EXPECT_NE(Launch::child<QWidget>(w, name), nullptr) << name;
        };
    };
    std::vector<ModuleCase> rows;

    ModuleCase learn{"Learn", "Learn", kSolo, "Quillstead", "miLearn", "Quillstead", 1, 3};
    // The settings are copied once, when the window is made: a start after a close reads them again.
    learn.afterFirst = [](Launch& t, QPointer<QWidget>& w) {
        EXPECT_EQ(qvtest::tickedClasses(w), "1");
        qv::db::exec(t.db.connection(), QStringLiteral("update TUser set defClass = '3'"));
    };
    learn.afterSecond = [](Launch& t, QPointer<QWidget>& w) {
        EXPECT_EQ(qvtest::tickedClasses(w), "1");
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(w.isNull());
        t.start(false);
        ASSERT_EQ(t.windows().size(), 1);
        w = t.windows().front();
        EXPECT_EQ(qvtest::tickedClasses(w), "3");
    };
    rows.push_back(learn);
    ModuleCase learnMenuFirst{"LearnFromTheMenuFirst", "Learn", kSolo, "Quillstead", "miLearn", "Quillstead", 1, 3};
    learnMenuFirst.menuFirst = true;
    rows.push_back(learnMenuFirst);

    ModuleCase farhollow{"Farhollow", "Farhollow", kSolo, "Cardmere", "miFarhollow", "Cardmere", 4, 1};
    farhollow.afterFirst = [](Launch&, QPointer<QWidget>& w) {
        EXPECT_EQ(Launch::child<QLabel>(w, "UserName")->text(), "小张");
    };
    rows.push_back(farhollow);

    ModuleCase tumblestack{"Tumblestack", "Tumblestack", kSolo, "Durnhelm", "miTumblestack", "Cascadro", 5, 0};
    tumblestack.prepare = thirtyWords;
    tumblestack.afterFirst = [](Launch&, QPointer<QWidget>& w) {
        EXPECT_TRUE(w->isMaximized() || w->windowState() & Qt::WindowMaximized);
    };
    // The window opens with the ten card backs of its meaning column.
    tumblestack.afterSecond = [](Launch&, QPointer<QWidget>& w) {
        EXPECT_TRUE(Launch::child<QWidget>(w, "BackL0900")->isVisible());
        EXPECT_FALSE(Launch::child<QWidget>(w, "BackL1000")->isVisible());
    };
    rows.push_back(tumblestack);

    ModuleCase dominoes{"Dominoes", "Dominoes", kSolo, "单词多米诺", "miDominoes", "单词多米诺", 7, 0};
    dominoes.afterSecond = has({"pBack", "sbFetch"});
    rows.push_back(dominoes);

    // A second start raises the same window and closes the lesson: "下一句" opens it afresh.
    ModuleCase sentence{"Sentence", "Sentence", kSolo, "对句子", "", "对句子", 8, 8};
    sentence.prepare = [](qv::testdb::TempDatabase& db) {
        db.addSentence(
            {QStringLiteral("新概念第二册第01课"), QStringLiteral("I am a boy."), QStringLiteral("我是个男孩。")});
        db.addSentence(
            {QStringLiteral("新概念第二册第01课"), QStringLiteral("She is a girl."), QStringLiteral("她是个女孩。")});
    };
    sentence.afterFirst = [](Launch&, QPointer<QWidget>& w) {
        EXPECT_EQ(Launch::child<QRadioButton>(w, "Radi001")->text(), "新概念第二册第01课");
        EXPECT_NE(Launch::child<QTreeWidget>(w, "trvBook"), nullptr);
        Launch::child<QPushButton>(w, "sbNew")->click();
        EXPECT_EQ(Launch::child<QLabel>(w, "Memo1")->text(),
                  "您当前学习的是新概念第二册第01课!本课共有2句,当前是第1句!");
        Launch::child<QPushButton>(w, "suiButton2")->click();
        EXPECT_EQ(Launch::child<QLabel>(w, "Memo1")->text(),
                  "您当前学习的是新概念第二册第01课!本课共有2句,当前是第2句!");
    };
    sentence.afterSecond = [](Launch&, QPointer<QWidget>& w) {
        Launch::child<QPushButton>(w, "suiButton2")->click();
        EXPECT_EQ(Launch::child<QLabel>(w, "Memo1")->text(),
                  "您当前学习的是新概念第二册第01课!本课共有2句,当前是第2句!");
    };
    rows.push_back(sentence);

    ModuleCase wordduel{"Wordduel", "Wordduel", kDuel, "Quillstead", "miWordduel", "Quillstead对战", 21, 2};
    ModuleCase tumbleduel{"Tumbleduel", "Tumbleduel", kDuel, "Durnhelm", "miTumbleduel", "Vorlask对战", 25, 0};
    for (ModuleCase* duel : {&wordduel, &tumbleduel}) {
        duel->menuFirst = true;
        duel->secondPlayer = true;
        duel->prepare = [](qv::testdb::TempDatabase& db) { db.addWords(30, QStringLiteral("w"), 4, 1); };
        duel->afterFirst = [](Launch&, QPointer<QWidget>& w) {
            EXPECT_EQ(Launch::child<QLabel>(w, "UserR")->text(), "小李");
        };
        duel->afterSecond = [](Launch&, QPointer<QWidget>&) { QCoreApplication::processEvents(); };
        rows.push_back(*duel);
    }

    ModuleCase tileduel{"Tileduel", "Tileduel", kDuel, "单词多米诺", "miTileduel", "单词多米诺人机对战", 27, 0};
    tileduel.afterSecond = has({"pCircs", "sbPass"});
    rows.push_back(tileduel);
    return rows;
}

// The steps every module takes, with the row's own checks between them.
TEST_P(Launch, StartsOneWindowThatASecondStartRaisesAndTheLauncherUnloads) {
    const ModuleCase& m = GetParam();
    if (m.prepare) m.prepare(db);
    startLauncher("module_launcher_tests", m.module);
    const bool firstFromMenu = m.menuFirst && !m.menuItem.isEmpty();
    const bool secondFromMenu = !m.menuFirst && !m.menuItem.isEmpty();

    bool seen = false;
    if (m.secondPlayer) {
        // "返回": no window.
        db.addUser({QStringLiteral("李四"), QStringLiteral("小李"), qv::shared::StoredPassword(QStringLiteral("p2")),
                    QStringLiteral("Head009")});
        qvtest::answerSecondPlayer(QString(), QString(), 0, &seen);
        start(secondFromMenu);
        EXPECT_TRUE(seen);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(windows().isEmpty());
        seen = false;
        qvtest::answerSecondPlayer(QStringLiteral("李四"), QStringLiteral("p2"), 0, &seen);
    }
    start(firstFromMenu);
    EXPECT_EQ(seen, m.secondPlayer);
    ASSERT_TRUE(boxes.shown.empty()) << boxes.lastText().toStdString();
    ASSERT_EQ(windows().size(), 1);
    QPointer<QWidget> w = windows().front();
    EXPECT_NE(frm->ModuleHandles.handle(firstFromMenu ? m.menuSlot : m.treeSlot), nullptr);
    if (m.afterFirst) m.afterFirst(*this, w);

    // The second start only raises the window; a duel asks for no second player then.
    seen = false;
    if (m.secondPlayer) qvtest::answerSecondPlayer(QString(), QString(), 0, &seen);
    start(secondFromMenu);
    EXPECT_FALSE(seen);
    ASSERT_EQ(windows().size(), 1);
    EXPECT_EQ(windows().front(), w.data());
    EXPECT_NE(frm->ModuleHandles.handle(m.treeSlot), nullptr);
    EXPECT_NE(frm->ModuleHandles.handle(m.menuItem.isEmpty() ? m.treeSlot : m.menuSlot), nullptr);
    if (m.afterSecond) m.afterSecond(*this, w);
    EXPECT_TRUE(boxes.shown.empty()) << boxes.lastText().toStdString();

    EXPECT_TRUE(closeLauncher());
    EXPECT_TRUE(w.isNull());
    EXPECT_TRUE(windows().isEmpty());
    EXPECT_EQ(frm->ModuleHandles.handle(m.treeSlot), nullptr);
    EXPECT_EQ(frm->ModuleHandles.handle(m.menuSlot), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Modules, Launch, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<ModuleCase>& info) { return info.param.name; });

// The hand game is started by the launcher's own host, not into a module slot.
class HandGame : public LauncherTest {
protected:
    void SetUp() override { startLauncher("module_launcher_tests", QStringLiteral("Fennock")); }
    void start() { startFromTree(QStringLiteral("网络对战"), QStringLiteral("Tarrowind")); }
    static QWidget* gameWindow() {
        const QList<QWidget*> shown = qvtest::windowsTitled(QStringLiteral("Quorvel - Tarrowind"), true);
        return shown.isEmpty() ? nullptr : shown.front();
    }
    static void closeGame(QWidget* w) {
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();  // the posted WM_GAMECLOSED
    }
};

TEST_F(HandGame, TheTreeNodeStartsOneGameUntilItsWindowHasClosed) {
    start();
    ASSERT_TRUE(boxes.shown.empty()) << boxes.lastText().toStdString();
    QPointer<QWidget> game = gameWindow();
    ASSERT_TRUE(game);
    EXPECT_TRUE(frm->HandGame->running());

    start();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("正在游戏中请先退出当前游戏."));

    closeGame(game);
    EXPECT_TRUE(game.isNull());
    EXPECT_FALSE(frm->HandGame->running());
    EXPECT_EQ(frm->HandGame->pendingFrees(), 1);

    start();  // at once, while the old library waits for its timer
    EXPECT_EQ(boxes.shown.size(), 1u);
    QPointer<QWidget> again = gameWindow();
    ASSERT_TRUE(again);
    closeGame(again);
}

}  // namespace
