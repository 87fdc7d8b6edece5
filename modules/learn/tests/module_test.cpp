// Learn.so as the launcher sees it: loaded by path, started through pFormShow, unloaded at exit.
#include "DrillControls.h"
#include "PubRecord.h"
#include "TextFit.h"
#include "drill_probe.h"
#include "db/testdb.h"
#include "qvtest/app.h"
#include "text/qgb2312.h"
#include "ui/prompter.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QWidget>

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>

using learntest::drillWindows;
using qvtest::tickedClasses;

namespace {

QString modulePath() { return qEnvironmentVariable("QV_BIN_DIR") + QStringLiteral("/Learn.so"); }

struct Module : ::testing::Test {
    qv::testdb::TempDatabase db;
    qv::ui::ScriptedPrompter prompter;
    QByteArray name = qv::text::toGb2312(QStringLiteral("小明"));
    QByteArray book = "4";
    void* lib = nullptr;
    TFormShow show = nullptr;

    void SetUp() override {
        qvtest::app("learn_module_tests");
        lib = dlopen(modulePath().toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(lib, nullptr) << dlerror();
        show = reinterpret_cast<TFormShow>(dlsym(lib, "pFormShow"));
        ASSERT_NE(show, nullptr);
    }
    void TearDown() override {
        if (lib) dlclose(lib);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    bool start(const QByteArray& defClass) {
        TRSystems rs{};
        rs.UserID = 1;
        rs.UserName = name.constData();
        rs.DefBook = book.constData();
        rs.DefClass = defClass.constData();
        rs.GroupSize = 10;
        rs.Connection = &db.connection();
        return show(nullptr, rs);
    }
};

TEST_F(Module, ExportsOnlyTheEntryPoint) {
    EXPECT_EQ(dlsym(lib, "_ZN2qv5learn8ChildFrmE"), nullptr);
    EXPECT_EQ(dlsym(lib, "_ZN2qv6shared16SelectStudyWordsERNS_2db7DataSetEiiiRK7QStringS6_b"), nullptr);
}

TEST_F(Module, ASecondStartRaisesTheSameWindowAndAStartAfterCloseReadsAgain) {
    ASSERT_TRUE(start("1"));
    ASSERT_EQ(drillWindows().size(), 1);
    QPointer<QWidget> first = drillWindows().front();
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(first->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(tickedClasses(first), "1");

    ASSERT_TRUE(start("3"));
    ASSERT_EQ(drillWindows().size(), 1);
    EXPECT_EQ(drillWindows().front(), first.data());
    EXPECT_EQ(tickedClasses(first), "1");  // the settings are copied once, at creation

    first->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(drillWindows().isEmpty());

    ASSERT_TRUE(start("3"));
    ASSERT_EQ(drillWindows().size(), 1);
    EXPECT_EQ(tickedClasses(drillWindows().front()), "3");
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(Module, UnloadingDestroysAnOpenWindow) {
    ASSERT_TRUE(start("5"));
    QPointer<QWidget> w = drillWindows().value(0);
    ASSERT_FALSE(w.isNull());
    const QString path = modulePath();
    ASSERT_EQ(dlclose(lib), 0);
    lib = nullptr;
    EXPECT_TRUE(w.isNull());
    EXPECT_TRUE(drillWindows().isEmpty());
    // The library really went away, so its code is no longer needed by any widget.
    EXPECT_EQ(dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_NOLOAD), nullptr);
    QCoreApplication::processEvents();
}

// Qt's font caches outlive the module: nothing its window gave them may point into its memory. The
// next drill window (Wordduel's, say) asks for the same faces; an AddressSanitizer build reports the
// read of the unloaded module's memory if a cached name still points there.
TEST_F(Module, FontsLookedUpAfterUnloadingReadNoModuleMemory) {
    ASSERT_TRUE(start("5"));
    QCoreApplication::processEvents();
    const QString path = modulePath();
    ASSERT_EQ(dlclose(lib), 0);
    lib = nullptr;
    ASSERT_EQ(dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_NOLOAD), nullptr);
    std::unique_ptr<QLabel> next(qv::shared::makeQuestionLabel(nullptr, 105));
    for (int size = 48; size >= qv::shared::kMinFontSize; --size) {
        QFont f = next->font();
        f.setPointSize(size);
        EXPECT_GT(QFontMetrics(f).height(), 0);
    }
}

}  // namespace
