// Words added through the manager are studied: book 18 ticked in the launcher, the drill asks them.
// The test's own directory is the launcher's directory, as in use: the drill looks for Words/ck.db
// beside the running program, so this test has an executable and a directory of its own.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "InterUnit.h"
#include "MainUnit.h"
#include "ViewUnit.h"
#include "db/testdb.h"
#include "qvtest/app.h"
#include "ui/editfocus.h"
#include "ui/prompter.h"

using namespace lintrel;

namespace {

// Returns the first visible top-level window titled Quillstead, or null when none is up; the test
// asserts on that null right after the double-click, so a drill that never opened fails there and
// not at a later child lookup.
QWidget* drillWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == QLatin1String("Quillstead")) return w;
    return nullptr;
}

TEST(CustomWordsStudied, Book18AloneDrillsTheAddedAndMarkedWords) {
    // The application is named for this test's own executable, so applicationDirPath below is a
    // directory no other test writes its Words/ck.db or Learn.so into.
    qv::ui::installEditFocusSelection(qvtest::app("learn_wordbook_tests"));
    const QString dir = QCoreApplication::applicationDirPath();
    qv::testdb::TempDatabase source;
    source.addWords(40, QStringLiteral("w"), 4, 1);
    source.addWord({QStringLiteral("echo"), QStringLiteral("回声"), 1, 2});
    const int user = source.addUser({QStringLiteral("u"), QStringLiteral("U"), QStringLiteral("p"),
                                     QStringLiteral("Head001"), QStringLiteral("4"), QStringLiteral("5")});
    // The source connection is closed before its file is copied, so the copy made below holds
    // every word and the user just added.
    source.connection().close();
    // Files left by an earlier run are removed first, because QFile::copy refuses to overwrite an
    // existing destination and the two ASSERTs below would fail.
    for (const char* f : {"/Words/ck.db", "/Learn.so"}) QFile::remove(dir + QString::fromLatin1(f));
    ASSERT_TRUE(QDir(dir).mkpath(QStringLiteral("Words")));
    ASSERT_TRUE(QFile::copy(source.path(), dir + QStringLiteral("/Words/ck.db")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QV_BIN "/Learn.so"), dir + QStringLiteral("/Learn.so")));
    qv::ui::ScriptedPrompter boxes;

    auto frm = std::make_unique<TMainFrm>(dir);
    // Sign-in is replaced by setting the user id straight away, so no sign-in dialog is shown.
    frm->runSignIn = [&](TInterFrm&) {
        frm->Systems.UserID = user;
        return true;
    };
    ASSERT_TRUE(frm->FormCreate());
    frm->show();

    // The manager, as the user drives it: paste, give the new words a meaning and a class, add.
    const QStringList fresh = {"kiwi", "fig", "plum", "lime", "pear", "date", "yuzu"};
    // Queued before the click on btnWordBook: that click runs the manager modally and only returns
    // once it closes, so this zero-delay timer fires inside the manager's own event loop, where
    // the manager is the active modal widget.
    QTimer::singleShot(0, [&] {
        auto* m = qobject_cast<TViewFrm*>(QApplication::activeModalWidget());
        if (!m) return;
        m->btnAddPage->click();
        m->memoText->setPlainText(fresh.join(QLatin1Char(' ')) + QStringLiteral(" echo"));
        m->btnConvert->click();
        // Conversion may finish later; events are pumped, at most 10000 passes, until the manager
        // stops reporting busy.
        for (int i = 0; i < 10000 && m->busy(); ++i) QCoreApplication::processEvents();
        // Only rows 0 to 6, the seven fresh words in pasted order, get a meaning (果0 to 果6) and a
        // class; the echo row is left as the conversion made it.
        for (int r = 0; r < fresh.size(); ++r) {
            m->wordList.setData(m->wordList.index(r, WordListModel::colMeaning), QStringLiteral("果%1").arg(r),
                                Qt::EditRole);
            m->wordList.setData(m->wordList.index(r, WordListModel::colClass), QStringLiteral("名词"), Qt::EditRole);
        }
        m->btnAddWords->click();
        for (int i = 0; i < 10000 && m->busy(); ++i) QCoreApplication::processEvents();
        m->btnReturn->click();
    });
    frm->btnWordBook->click();
    ASSERT_TRUE(boxes.shown.empty()) << boxes.lastText().toStdString();
    // The count of 8 is the seven fresh words plus echo, which the manager marks custom as well
    // even though the source database already held it.
    ASSERT_EQ(qv::db::scalar(frm->ADO, QStringLiteral("SELECT count(*) FROM TWord WHERE isCus <> 0")).toInt(), 8);

    // Book 18 alone.
    frm->clbBook->item(4)->setCheckState(Qt::Unchecked);
    // With book 4 unchecked and book 18 checked, the launcher's default book becomes 18 alone, so
    // the drill can draw only on custom words.
    frm->clbBook->item(18)->setCheckState(Qt::Checked);
    EXPECT_EQ(frm->Systems.DefBook, QStringLiteral("18"));
    // The drill is the first child of the first group in the module tree; its caption is checked
    // before the double-click starts it.
    QTreeWidgetItem* node = frm->tvDll->topLevelItem(0)->child(0);
    ASSERT_EQ(node->text(0), QStringLiteral("Quillstead"));
    frm->tvDll->setCurrentItem(node);
    frm->tvDllDblClick();
    QWidget* drill = drillWindow();
    ASSERT_NE(drill, nullptr);
    // sbNew asks the first question; any message box here would mean the drill found nothing to
    // ask.
    drill->findChild<QPushButton*>(QStringLiteral("sbNew"))->click();
    ASSERT_TRUE(boxes.shown.empty()) << boxes.lastText().toStdString();

    // Question and choices come from the custom book only (either direction).
    QSet<QString> custom = {QStringLiteral("echo"), QStringLiteral("回声")};
    // Both the words and their meanings go in the set, since the question may show either side and
    // the choices the other.
    for (int r = 0; r < fresh.size(); ++r) custom << fresh[r] << QStringLiteral("果%1").arg(r);
    const QString question = drill->findChild<QLabel*>(QStringLiteral("lWord"))->text();
    EXPECT_TRUE(custom.contains(question)) << question.toStdString();
    // The six choices are the labels Label0 to Label5.
    for (int tag = 0; tag < 6; ++tag) {
        const QString choice = drill->findChild<QLabel*>(QStringLiteral("Label%1").arg(tag))->text();
        EXPECT_TRUE(custom.contains(choice)) << choice.toStdString();
    }

    // Ok answers the launcher's close question, so close() goes through and unloads the module.
    boxes.answers = {qv::ui::Answer::Ok};
    EXPECT_TRUE(frm->close());
}

}  // namespace
