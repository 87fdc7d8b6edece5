/*
 * Checks `FormShow` and `ModuleWindow`. A window is created once, gets its settings from a
 * `TRSystems` record converted to `Systems`, and is shown maximized. Later calls only restore and
 * raise it, while the per-call callback still runs. A failed or refused set-up leaves no window,
 * and the wait cursor is always restored. A second part checks how `MakeGameLaunchInfo` cuts the
 * nickname bytes. The global `behaviour` steers the stub `Frm`.
 */
#include "FormShow.h"

#include "text/qgb2312.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace qv::shared;

namespace {

// One `QApplication` for the whole test binary, created on the first call. Each test calls this
// before making widgets.
QApplication& app() {
    static int argc = 1;
    static char name[] = "shared_tests";
    static char* argv[] = {name, nullptr};
    static QApplication a(argc, argv);
    return a;
}

struct Behaviour {
    int applied = 0;
    bool throwOnApply = false;
    bool refuse = false;
    Systems seen;
};
// `Frm` takes no constructor arguments, so this global is how each test sets and observes what it
// does.
Behaviour behaviour;

class Frm : public QWidget {
public:
    // Counts calls and keeps the last `Systems`, then throws or refuses as the test asks.
    bool ApplySystems(const Systems& s) {
        ++behaviour.applied;
        behaviour.seen = s;
        if (behaviour.throwOnApply) throw std::runtime_error("set-up failed");
        return !behaviour.refuse;
    }
};

// The record holds raw pointers into `name` and `book`, so both must outlive its use.
TRSystems record(const QByteArray& name, const QByteArray& book) {
    TRSystems rs{};
    rs.UserID = 7;
    rs.UserName = name.constData();
    rs.DefBook = book.constData();
    rs.GroupSize = 30;
    rs.Speak = true;
    return rs;
}

}  // namespace

TEST(FormShow, CreatesOnceThenRaisesWithoutCopyingAgain) {
    app();
    behaviour = {};
    ModuleWindow<Frm> window;
    const QByteArray name = qv::text::toGb2312(QStringLiteral("小明")), book = "0,4,18";
    int everyCall = 0;
    EXPECT_TRUE(FormShow<Frm>(window, record(name, book), [&](Frm&) { ++everyCall; }));
    ASSERT_TRUE(window);
    Frm* first = window.get();
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(first->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(behaviour.seen.UserName, QStringLiteral("小明"));
    EXPECT_EQ(behaviour.seen.DefBook, QStringLiteral("0,4,18"));
    // A field left unset in the record arrives as an empty string.
    EXPECT_EQ(behaviour.seen.UserNumber, QString());  // null text reads as empty
    EXPECT_TRUE(behaviour.seen.Speak);

    // Minimized first, so the second call has to restore and maximize the window.
    first->showMinimized();
    const QByteArray other = "x";
    EXPECT_TRUE(FormShow<Frm>(window, record(other, other), [&](Frm&) { ++everyCall; }));
    EXPECT_EQ(window.get(), first);
    // Still 1, and the user name is unchanged: reusing the window does not apply the new record.
    // The callback still ran on both calls.
    EXPECT_EQ(behaviour.applied, 1);
    EXPECT_EQ(behaviour.seen.UserName, QStringLiteral("小明"));
    EXPECT_TRUE(first->windowState() & Qt::WindowMaximized);
    EXPECT_FALSE(first->windowState() & Qt::WindowMinimized);
    EXPECT_EQ(everyCall, 2);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // `ModuleWindow` notices the deletion, so the next call creates a new window and applies the
    // new record.
    delete first;  // the user closed it
    EXPECT_FALSE(window);
    EXPECT_TRUE(FormShow<Frm>(window, record(other, other)));
    EXPECT_EQ(behaviour.applied, 2);
    EXPECT_EQ(behaviour.seen.UserName, QStringLiteral("x"));
}

TEST(FormShow, FailedSetUpDestroysTheWindowAndRestoresTheCursor) {
    app();
    behaviour = {};
    behaviour.throwOnApply = true;
    ModuleWindow<Frm> window;
    const QByteArray b = "4";
    // The exception passes through to the caller, yet no window, top-level widget or override
    // cursor is left behind.
    EXPECT_THROW(FormShow<Frm>(window, record(b, b)), std::runtime_error);
    EXPECT_FALSE(window);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());

    behaviour.throwOnApply = false;
    behaviour.refuse = true;  // a cancelled second-player dialog
    // A refusal still returns true but leaves no window.
    EXPECT_TRUE(FormShow<Frm>(window, record(b, b)));
    EXPECT_FALSE(window);
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
}

TEST(GameLaunchInfo, TheNicknameIsCutTo32BytesAtACharacterBoundary) {
    struct Case {
        QString name;
        QByteArray stored;
    };
    // The name is cut to at most 32 bytes, then a NUL. 'a' plus 16 two-byte characters makes 33
    // bytes, so the last character is dropped whole and 31 bytes remain. Sixteen such characters
    // make exactly 32 bytes and stay.
    const Case cases[] = {
        {QStringLiteral("小明"), qv::text::toGb2312(QStringLiteral("小明"))},
        {QString(40, u'a'), QByteArray(32, 'a')},
        // 33 bytes: the last character would need bytes 32 and 33, so it goes whole
        {QStringLiteral("a") + QString(16, u'中'), qv::text::toGb2312(QStringLiteral("a") + QString(15, u'中'))},
        {QString(16, u'中'), qv::text::toGb2312(QString(16, u'中'))},
        {QString(), QByteArray()},
    };
    // A local's address gives distinct non-null pointers. They are only compared and never
    // dereferenced.
    int marker = 0;
    auto* conn = reinterpret_cast<qv::db::Connection*>(&marker);
    auto* wnd = reinterpret_cast<HWND>(&marker);
    for (const Case& c : cases) {
        const TGameLaunchInfo info = qv::shared::MakeGameLaunchInfo(7, c.name, conn, wnd);
        EXPECT_EQ(QByteArray(info.UserName), c.stored);
        EXPECT_EQ(info.UserName[32], '\0');
        EXPECT_EQ(info.UserID, 7);
        EXPECT_EQ(info.Connection, conn);
        EXPECT_EQ(info.MainWnd, wnd);
    }
}
