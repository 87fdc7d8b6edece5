// The custom word book manager's window, offscreen: opened modally from the launcher, grades from
// the drop-down, sorting, colours, the conversion and adding in steps, and the custom book's list.
#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "InterUnit.h"
#include "MainUnit.h"
#include "ViewUnit.h"
#include "db/testdb.h"
#include "support.h"
#include "ui/prompter.h"

using namespace lintrel;

namespace {

class Manager : public ::testing::Test {
protected:
    void SetUp() override {
        test::ensureApp();
        userId = db.addUser({QStringLiteral("u@x"), QStringLiteral("小明")});
        const int other = db.addUser({QStringLiteral("v@x"), QStringLiteral("小红")});
        const char* words[] = {"delta", "alpha", "Charlie", "bravo"};
        const int grades[] = {3, 12, 0, 7};
        for (int i = 0; i < 4; ++i) {
            const int id = db.addWord({QString::fromLatin1(words[i]), QStringLiteral("意思%1").arg(i), 1, 4});
            db.addStatus({userId, id, grades[i], i, 4 - i});
            db.addStatus({other, id, 20});
        }
        systems.UserID = userId;
        systems.UserName = QStringLiteral("小明");
        systems.Connection = &db.connection();
    }

    std::unique_ptr<TViewFrm> open() {
        auto frm = std::make_unique<TViewFrm>(systems);
        frm->show();
        return frm;
    }
    QVariant cell(const QString& sql) { return qv::db::scalar(db.connection(), sql); }
    QStringList column(QAbstractItemModel* m, int c) {
        QStringList out;
        for (int r = 0; r < m->rowCount(); ++r) out << m->index(r, c).data().toString();
        return out;
    }
    // Runs the dialog's event loop until its work is done.
    void finish(TViewFrm& frm) {
        for (int i = 0; i < 100000 && frm.busy(); ++i) QCoreApplication::processEvents();
        ASSERT_FALSE(frm.busy());
    }

    qv::testdb::TempDatabase db;
    qv::shared::Systems systems;
    qv::ui::ScriptedPrompter boxes;
    int userId = 0;
};

TEST_F(Manager, TheLaunchersButtonOpensItModally) {
    TMainFrm main(db.dir());
    main.runSignIn = [&](TInterFrm&) {
        main.Systems.UserID = userId;
        main.Systems.UserName = QStringLiteral("小明");
        return true;
    };
    ASSERT_TRUE(main.FormCreate());
    main.show();
    QString seen;
    QTimer::singleShot(0, [&] {
        auto* frm = qobject_cast<TViewFrm*>(QApplication::activeModalWidget());
        if (!frm) return;
        seen = QStringLiteral("%1|%2|%3|%4")
                   .arg(frm->windowTitle())
                   .arg(frm->isModal())
                   .arg(frm->pages->currentIndex())
                   .arg(frm->lbCount->text());
        frm->btnReturn->click();
    });
    main.btnWordBook->click();
    EXPECT_EQ(seen, QStringLiteral("用户词库管理|1|0|4"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(Manager, TheFirstPageShowsTheUsersRowsAndTotals) {
    auto frm = open();
    EXPECT_EQ(frm->lbUser->text(), QStringLiteral("小明"));
    EXPECT_EQ(frm->lbCount->text(), QStringLiteral("4"));
    EXPECT_EQ(frm->lbTotal->text(), QStringLiteral("22"));
    EXPECT_EQ(column(&frm->statusModel, StatusModel::colNo), QStringList({"1", "2", "3", "4"}));
    EXPECT_EQ(column(&frm->statusModel, StatusModel::colGrade), QStringList({"3", "12", "0", "7"}));
    QStringList titles;
    for (int c = 0; c < frm->statusModel.columnCount(); ++c)
        titles << frm->statusModel.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(titles, QStringList({"序号", "单词", "词意", "熟悉程度", "错误次数", "正确次数"}));
    EXPECT_EQ(frm->gridStatus->columnWidth(1), 300);
    EXPECT_EQ(frm->gridStatus->columnWidth(2), 300);
}

// Even at the dialog's narrowest, with a list long enough to scroll, the word list's source column
// shows the longest book name whole, with every column in sight.
TEST_F(Manager, TheSourceColumnShowsTheLongestBookName) {
    auto frm = open();
    frm->btnAddPageClick();
    std::vector<wordbook::WordRow> rows(60);
    for (auto& r : rows) {
        r.word = QStringLiteral("abandon");
        r.source = QStringLiteral("研究生入学词汇");
    }
    frm->wordList.setRows(rows);
    frm->resize(frm->minimumSizeHint().width(), frm->height());
    QCoreApplication::processEvents();
    QTableView* grid = frm->StringGrid1;
    ASSERT_TRUE(grid->verticalScrollBar()->isVisible());
    const int margin = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
    EXPECT_GE(grid->columnWidth(WordListModel::colSource),
              grid->fontMetrics().horizontalAdvance(QStringLiteral("研究生入学词汇")) + margin);
    EXPECT_LE(grid->horizontalHeader()->length(), grid->viewport()->width());
    EXPECT_LE(frm->minimumSizeHint().width(), 1016);
}

// A nickname of 50 characters (a login id left as nickname can be that long) shows in its box as the
// other name places show it: whole characters up to "…", the whole name in the tooltip, and the
// dialog still fits a 1024x768 desktop.
TEST_F(Manager, ALongNicknameIsElidedInItsBox) {
    const QString name = QString(49, QChar(u'长')) + QStringLiteral("尾");
    systems.UserID = db.addUser({QStringLiteral("long@x"), name});
    auto frm = open();
    QCoreApplication::processEvents();
    QLabel* box = frm->lbUser;
    const QString shown = box->text();
    ASSERT_TRUE(shown.endsWith(QChar(u'\u2026'))) << shown.toStdString();
    EXPECT_TRUE(name.startsWith(shown.chopped(1)));
    EXPECT_LE(box->fontMetrics().horizontalAdvance(shown), box->contentsRect().width());
    EXPECT_EQ(box->toolTip(), name);
    EXPECT_LE(frm->minimumSizeHint().width(), 1016);
}

// "序号" shows five-digit numbers whole on every page: row numbers of long lists, and word ids.
TEST_F(Manager, TheNumberColumnsShowFiveDigitNumbersWhole) {
    auto frm = open();
    frm->statusModel.setRows(std::vector<wordbook::StatusRow>(10000));
    frm->wordList.setRows(std::vector<wordbook::WordRow>(10000));
    wordbook::CustomWord own, later;
    own.id = 29123;
    later.id = 1029123456;  // ids are never reused: a long-kept database counts on
    frm->customWords.setRows({own, later});
    for (QTableView* grid : {frm->gridStatus, frm->StringGrid1, frm->gridCustom}) {
        const QString widest = grid->model()->index(grid->model()->rowCount() - 1, 0).data().toString();
        ASSERT_GE(widest.size(), 5);
        const int margin = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
        EXPECT_GE(grid->columnWidth(0), grid->fontMetrics().horizontalAdvance(widest) + margin)
            << grid->objectName().toStdString();
    }
}

TEST_F(Manager, AGradeChosenFromTheDropDownIsStoredAndTypedKeysDoNothing) {
    auto frm = open();
    const QModelIndex grade = frm->statusModel.index(1, StatusModel::colGrade);  // alpha, 12
    QTest::keyClicks(frm->gridStatus, QStringLiteral("5"));
    EXPECT_EQ(frm->gridStatus->findChild<QComboBox*>(), nullptr);

    frm->gridStatus->setCurrentIndex(grade);
    frm->gridStatus->edit(grade);
    auto* combo = frm->gridStatus->findChild<QComboBox*>();
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->count(), 21);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("20"));
    EXPECT_EQ(combo->itemText(20), QStringLiteral("0"));
    EXPECT_EQ(combo->maxVisibleItems(), 20);
    EXPECT_EQ(combo->currentText(), QStringLiteral("12"));
    QTest::keyClicks(combo, QStringLiteral("1"));
    EXPECT_EQ(combo->currentText(), QStringLiteral("12"));

    combo->setCurrentIndex(combo->findText(QStringLiteral("19")));
    emit combo->activated(combo->currentIndex());
    QCoreApplication::processEvents();
    EXPECT_EQ(
        cell(QStringLiteral("SELECT Grade FROM TUserStatus WHERE UserID = %1 AND WordID = 2").arg(userId)).toInt(), 19);
    EXPECT_EQ(cell(QStringLiteral("SELECT sum(Grade) FROM TUserStatus WHERE UserID <> %1").arg(userId)).toInt(), 80);
    EXPECT_EQ(grade.data().toInt(), 19);
    EXPECT_EQ(frm->lbTotal->text(), QStringLiteral("29"));

    // Grades outside 0..20 are never written, however they arrive.
    for (const QVariant& v : {QVariant(21), QVariant(-1), QVariant(QStringLiteral("x"))})
        EXPECT_FALSE(frm->statusModel.setData(grade, v, Qt::EditRole)) << v.toString().toStdString();
    EXPECT_FALSE(
        frm->statusModel.setData(frm->statusModel.index(1, StatusModel::colWord), QStringLiteral("z"), Qt::EditRole));
    EXPECT_EQ(
        cell(QStringLiteral("SELECT Grade FROM TUserStatus WHERE UserID = %1 AND WordID = 2").arg(userId)).toInt(), 19);
}

TEST_F(Manager, AGradeThatCannotBeWrittenIsReportedAndKeepsTheOldValue) {
    qv::db::exec(db.connection(), QStringLiteral("CREATE TRIGGER locked BEFORE UPDATE ON TUserStatus "
                                                 "BEGIN SELECT RAISE(ABORT, 'database is locked'); END"));
    auto frm = open();
    const QModelIndex grade = frm->statusModel.index(0, StatusModel::colGrade);
    frm->gridStatus->edit(grade);
    auto* combo = frm->gridStatus->findChild<QComboBox*>();
    ASSERT_NE(combo, nullptr);
    combo->setCurrentIndex(combo->findText(QStringLiteral("15")));
    emit combo->activated(combo->currentIndex());
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.lastText().contains(QStringLiteral("database is locked")));
    EXPECT_EQ(grade.data().toInt(), 3);
    EXPECT_EQ(frm->lbTotal->text(), QStringLiteral("22"));
}

TEST_F(Manager, AColumnTitleSortsAscendingThenDescending) {
    auto frm = open();
    QHeaderView* header = frm->gridStatus->horizontalHeader();
    auto clickTitle = [&](int c) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(c) + 10, 5));
    };
    clickTitle(StatusModel::colWord);
    EXPECT_EQ(column(&frm->statusModel, StatusModel::colWord), QStringList({"alpha", "bravo", "Charlie", "delta"}));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    clickTitle(StatusModel::colWord);
    EXPECT_EQ(column(&frm->statusModel, StatusModel::colWord), QStringList({"delta", "Charlie", "bravo", "alpha"}));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    clickTitle(StatusModel::colGrade);
    EXPECT_EQ(column(&frm->statusModel, StatusModel::colGrade), QStringList({"0", "3", "7", "12"}));
    clickTitle(StatusModel::colGrade);
    EXPECT_EQ(column(&frm->statusModel, StatusModel::colGrade), QStringList({"12", "7", "3", "0"}));
    EXPECT_EQ(column(&frm->statusModel, StatusModel::colNo), QStringList({"1", "2", "3", "4"}));
    clickTitle(StatusModel::colGrade);
    EXPECT_EQ(column(&frm->statusModel, StatusModel::colGrade), QStringList({"0", "3", "7", "12"}));
}

TEST_F(Manager, TheFirstPageHasItsColours) {
    auto frm = open();
    frm->resize(1000, 640);
    frm->gridStatus->setCurrentIndex(frm->statusModel.index(2, StatusModel::colWord));
    QCoreApplication::processEvents();
    const QImage shot = frm->gridStatus->viewport()->grab().toImage();
    auto at = [&](int row, int col) {
        const QRect r = frm->gridStatus->visualRect(frm->statusModel.index(row, col));
        return QColor(shot.pixel(r.right() - 2, r.center().y()));
    };
    EXPECT_EQ(at(0, StatusModel::colWord), StatusDelegate::oddBack());
    EXPECT_EQ(at(1, StatusModel::colMeaning), StatusDelegate::evenBack());
    EXPECT_EQ(at(3, StatusModel::colGrade), StatusDelegate::evenBack());
    EXPECT_EQ(at(2, StatusModel::colMeaning), StatusDelegate::oddBack());
    EXPECT_EQ(at(2, StatusModel::colWord), StatusDelegate::selectedBack());
    // The selected cell's text is red, the others' black.
    auto inks = [&](int row, int col) {
        const QRect r = frm->gridStatus->visualRect(frm->statusModel.index(row, col));
        QSet<QRgb> out;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x < r.left() + 60; ++x) {
                const QColor c(shot.pixel(x, y));
                if (c.red() > 200 && c.green() < 60 && c.blue() < 60) out << 0xff0000;
                if (c.red() < 60 && c.green() < 60 && c.blue() < 60) out << 0;
            }
        return out;
    };
    EXPECT_EQ(inks(2, StatusModel::colWord), QSet<QRgb>({0xff0000}));
    EXPECT_EQ(inks(0, StatusModel::colWord), QSet<QRgb>({0}));
}

TEST_F(Manager, ConversionRunsInStepsWithProgressAndTheWindowKeepsWorking) {
    auto frm = open();
    frm->btnAddPage->click();
    QString text;
    // 2000 tokens, 676 of them distinct.
    for (int i = 0; i < 2000; ++i)
        text += QStringLiteral("%1%2z ").arg(QChar(u'a' + i % 26)).arg(QChar(u'a' + i / 26 % 26));
    frm->memoText->setPlainText(text + QStringLiteral("delta"));
    frm->tokensPerStep = 100;
    frm->btnConvert->click();
    ASSERT_TRUE(frm->busy());
    EXPECT_FALSE(frm->btnConvert->isEnabled());
    // Between steps the event loop runs: a timer fires and the progress moves while work is left.
    bool ranMeanwhile = false;
    QTimer::singleShot(0, [&] { ranMeanwhile = frm->busy(); });
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(ranMeanwhile);
    EXPECT_TRUE(frm->progress->isVisible());
    EXPECT_GT(frm->progress->value(), 0);
    EXPECT_LT(frm->progress->value(), 1000);
    finish(*frm);
    EXPECT_FALSE(frm->progress->isVisible());
    EXPECT_TRUE(frm->btnConvert->isEnabled());
    EXPECT_EQ(frm->wordList.rowCount(), 676 + 1);
    const int last = frm->wordList.rowCount() - 1;
    EXPECT_EQ(frm->wordList.index(last, WordListModel::colWord).data().toString(), QStringLiteral("delta"));
    EXPECT_EQ(frm->wordList.index(last, WordListModel::colSource).data().toString(), QStringLiteral("四级2"));
    EXPECT_EQ(frm->wordList.index(last, WordListModel::colNo).data().toInt(), last + 1);
}

TEST_F(Manager, NewWordsAreTypedAndAddedToTheCustomBook) {
    auto frm = open();
    frm->btnAddPage->click();
    frm->memoText->setPlainText(QStringLiteral("alpha kiwi fig, plum"));
    frm->btnConvert->click();
    finish(*frm);
    WordListModel& list = frm->wordList;
    ASSERT_EQ(list.rowCount(), 4);
    // The known word's row takes no typing; the new words' rows do, except "序号" and "词库来源".
    EXPECT_FALSE(list.flags(list.index(0, WordListModel::colMeaning)) & Qt::ItemIsEditable);
    EXPECT_TRUE(list.flags(list.index(1, WordListModel::colMeaning)) & Qt::ItemIsEditable);
    EXPECT_FALSE(list.flags(list.index(1, WordListModel::colSource)) & Qt::ItemIsEditable);
    EXPECT_FALSE(list.flags(list.index(1, WordListModel::colNo)) & Qt::ItemIsEditable);

    // 词类 through its drop-down over the cell; the other cells as typed (at most 50 characters).
    const QModelIndex klass = list.index(1, WordListModel::colClass);
    frm->StringGrid1->setCurrentIndex(klass);
    frm->StringGrid1->edit(klass);
    auto* combo = frm->StringGrid1->findChild<QComboBox*>();
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 5);
    combo->setCurrentIndex(3);
    frm->StringGrid1->itemDelegate()->setModelData(combo, &list, klass);
    EXPECT_EQ(klass.data().toString(), QStringLiteral("形容词"));
    list.setData(list.index(1, WordListModel::colMeaning), QStringLiteral("猕猴桃"), Qt::EditRole);
    list.setData(list.index(2, WordListModel::colMeaning), QString(60, QChar(u'果')), Qt::EditRole);
    list.setData(list.index(2, WordListModel::colClass), QStringLiteral("名词"), Qt::EditRole);
    EXPECT_FALSE(list.setData(list.index(2, WordListModel::colClass), QStringLiteral("所有"), Qt::EditRole));

    // "删除本行" moves the rows below up and numbers them again.
    frm->StringGrid1->setCurrentIndex(list.index(3, 1));
    frm->miDeleteRow->trigger();
    ASSERT_EQ(list.rowCount(), 3);
    // "增加生词" appends a row marked "生词".
    frm->btnNewWord->click();
    ASSERT_EQ(list.rowCount(), 4);
    EXPECT_EQ(list.index(3, WordListModel::colNo).data().toInt(), 4);
    EXPECT_EQ(list.index(3, WordListModel::colSource).data().toString(), QStringLiteral("生词"));
    EXPECT_EQ(frm->StringGrid1->currentIndex(), list.index(3, WordListModel::colWord));
    list.setData(list.index(3, WordListModel::colWord), QStringLiteral("look up"), Qt::EditRole);

    frm->btnAddWords->click();
    finish(*frm);
    EXPECT_TRUE(frm->pnlResult->isVisible());
    EXPECT_EQ(frm->memoResult->toPlainText(),
              QStringLiteral("look up 无词意，添加不成功。\n成功添加 3 个单词!\n共有 1 个单词添加失败!"));
    EXPECT_EQ(cell(QStringLiteral("SELECT group_concat(单词 || ':' || Class || ':' || length(词意), ' ') "
                                  "FROM (SELECT * FROM TWord WHERE Tag = 18 ORDER BY ID)"))
                  .toString(),
              QStringLiteral("kiwi:3:3 fig:1:50"));
    EXPECT_EQ(cell(QStringLiteral("SELECT isCus FROM TWord WHERE 单词 = 'alpha'")).toInt(), 1);
    frm->btnResultOK->click();
    EXPECT_FALSE(frm->pnlResult->isVisible());
}

TEST(WordList, NewWordRowsAndDeletedRowsKeepOneDataRow) {
    WordListModel list;
    ASSERT_EQ(list.rowCount(), 1);
    EXPECT_EQ(list.addNewWordRow(), 0);  // the empty last row becomes the new word's row
    EXPECT_EQ(list.rows()[0].source, QStringLiteral("生词"));
    list.setData(list.index(0, WordListModel::colWord), QStringLiteral("kiwi"), Qt::EditRole);
    EXPECT_EQ(list.addNewWordRow(), 1);
    list.removeRowAt(0);
    list.removeRowAt(0);
    ASSERT_EQ(list.rowCount(), 1);
    EXPECT_EQ(list.rows()[0], wordbook::WordRow{});
}

TEST_F(Manager, ClosingDuringTheAddingKeepsWhatWasCommitted) {
    auto frm = open();
    std::vector<wordbook::WordRow> rows;
    for (const char* w : {"one", "two", "three"}) rows.push_back({w, "", "意", "名词", "生词"});
    frm->wordList.setRows(rows);
    frm->rowsPerStep = 1;
    frm->btnAddWords->click();
    QCoreApplication::processEvents();  // a step or two
    ASSERT_TRUE(frm->busy());
    const int committed = cell(QStringLiteral("SELECT count(*) FROM TWord WHERE Tag = 18")).toInt();
    EXPECT_GE(committed, 1);
    frm->btnReturn->click();
    EXPECT_FALSE(frm->busy());
    EXPECT_FALSE(frm->isVisible());
    QCoreApplication::processEvents();
    EXPECT_EQ(cell(QStringLiteral("SELECT count(*) FROM TWord WHERE Tag = 18")).toInt(), committed);
}

TEST_F(Manager, ADatabaseErrorWhileAddingShowsTheErrorBoxAndFreesTheWindow) {
    qv::db::exec(db.connection(), QStringLiteral("CREATE TRIGGER boom BEFORE INSERT ON TWord WHEN NEW.单词 = 'boom' "
                                                 "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    auto frm = open();
    std::vector<wordbook::WordRow> rows;
    for (const char* w : {"one", "boom", "two"}) rows.push_back({w, "", "意", "名词", "生词"});
    frm->wordList.setRows(rows);
    frm->btnAddWords->click();
    finish(*frm);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.lastText().contains(QStringLiteral("disk full")));
    EXPECT_FALSE(frm->pnlResult->isVisible());
    EXPECT_TRUE(frm->btnAddWords->isEnabled());
    EXPECT_EQ(cell(QStringLiteral("SELECT group_concat(单词) FROM TWord WHERE Tag = 18")).toString(),
              QStringLiteral("one"));
}

TEST_F(Manager, TheThirdPageDeletesAndEditsTheCustomWords) {
    const int builtIn = db.addWord({QStringLiteral("echo"), QStringLiteral("回声"), 1, 2, true});
    const int own = db.addWord({QStringLiteral("kiwi"), QStringLiteral("猕猴桃"), 1, 18, true});
    db.addWord({QStringLiteral("fig"), QStringLiteral("无花果"), 1, 18, true});
    auto frm = open();
    frm->btnEditPage->click();
    EXPECT_EQ(frm->pages->currentIndex(), 2);
    EXPECT_EQ(column(&frm->customWords, CustomModel::colWord), QStringList({"echo", "kiwi", "fig"}));
    EXPECT_EQ(column(&frm->customWords, CustomModel::colId).first().toInt(), builtIn);

    // "编辑" shows the panel for the selected word, "保存" stores it and hides the panel.
    frm->gridCustom->setCurrentIndex(frm->customWords.index(1, 0));
    frm->btnEdit->click();
    EXPECT_TRUE(frm->pnlEdit->isVisible());
    EXPECT_EQ(frm->btnEdit->text(), QStringLiteral("保存"));
    EXPECT_EQ(frm->edId->text().toInt(), own);
    EXPECT_TRUE(frm->edId->isReadOnly());
    frm->edMeaning->clear();
    QTest::keyClicks(frm->edMeaning, QStringLiteral("kiwi fruit"));
    frm->btnEdit->click();
    EXPECT_FALSE(frm->pnlEdit->isVisible());
    EXPECT_EQ(frm->btnEdit->text(), QStringLiteral("编辑"));
    EXPECT_EQ(cell(QStringLiteral("SELECT 词意 FROM TWord WHERE ID = %1").arg(own)).toString(),
              QStringLiteral("kiwi fruit"));

    frm->gridCustom->setCurrentIndex(frm->customWords.index(0, 0));
    frm->btnDeleteOne->click();
    EXPECT_EQ(column(&frm->customWords, CustomModel::colWord), QStringList({"kiwi", "fig"}));
    EXPECT_EQ(cell(QStringLiteral("SELECT isCus || Tag FROM TWord WHERE ID = %1").arg(builtIn)).toString(),
              QStringLiteral("02"));
    frm->btnDeleteOne->click();
    EXPECT_EQ(column(&frm->customWords, CustomModel::colWord), QStringList({"fig"}));
    EXPECT_EQ(cell(QStringLiteral("SELECT count(*) FROM TWord WHERE ID = %1").arg(own)).toInt(), 0);
    frm->btnDeleteAll->click();
    EXPECT_EQ(frm->customWords.rowCount(), 0);
    frm->btnDeleteOne->click();  // nothing happens on an empty list
    EXPECT_EQ(cell(QStringLiteral("SELECT count(*) FROM TWord")).toInt(), 5);
    EXPECT_TRUE(boxes.shown.empty());
}

// An edit that would leave a word or its meaning empty is refused with the adding page's message,
// however the panel is left, and the word keeps its texts for every user; "保存" keeps the panel open.
TEST_F(Manager, AnEmptyWordOrMeaningIsNeverSaved) {
    const int builtIn = db.addWord({QStringLiteral("echo"), QStringLiteral("回声"), 1, 2, true});
    const int own = db.addWord({QStringLiteral("kiwi"), QStringLiteral("猕猴桃"), 1, 18, true});
    enum Leave { Save, OtherRow, Close };
    const struct {
        const char* name;
        int row;  // 0: echo of book 2, 1: kiwi of the custom book
        QString word, meaning;
        Leave leave;
        QString message;
    } cases[] = {
        {"word cleared, saved", 0, "", "回声", Save, "无单词，添加不成功。"},
        {"own word cleared, saved", 1, "", "猕猴桃", Save, "无单词，添加不成功。"},
        {"word of blanks, saved", 1, "   ", "猕猴桃", Save, "无单词，添加不成功。"},
        {"meaning cleared, saved", 0, "echo", "", Save, "echo 无词意，添加不成功。"},
        {"both cleared, saved", 1, "", "", Save, "无单词，添加不成功。"},
        {"word cleared, another row picked", 0, "", "回声", OtherRow, "无单词，添加不成功。"},
        {"meaning cleared, another row picked", 1, "kiwi", "", OtherRow, "kiwi 无词意，添加不成功。"},
        {"word cleared, window closed", 1, "", "猕猴桃", Close, "无单词，添加不成功。"},
    };
    auto retype = [](QLineEdit* box, const QString& text) {
        box->selectAll();
        box->del();
        box->insert(text);
    };
    const QString stored =
        QStringLiteral("SELECT group_concat(单词 || '/' || 词意, ' ') FROM TWord WHERE ID IN (%1, %2)")
            .arg(builtIn)
            .arg(own);
    const QString before = cell(stored).toString();
    for (const auto& c : cases) {
        boxes.shown.clear();
        auto frm = open();
        frm->btnEditPage->click();
        frm->gridCustom->setCurrentIndex(frm->customWords.index(c.row, 0));
        frm->btnEdit->click();
        retype(frm->edWord, c.word);
        retype(frm->edMeaning, c.meaning);
        if (c.leave == Save) frm->btnEdit->click();
        if (c.leave == OtherRow) frm->gridCustom->setCurrentIndex(frm->customWords.index(1 - c.row, 0));
        if (c.leave == Close) frm->btnReturn->click();
        EXPECT_EQ(cell(stored).toString(), before) << c.name;
        ASSERT_EQ(boxes.shown.size(), 1u) << c.name;
        EXPECT_EQ(boxes.shown[0].title, QStringLiteral("提示...")) << c.name;
        EXPECT_EQ(boxes.lastText(), c.message) << c.name;
        if (c.leave == Save) {
            EXPECT_TRUE(frm->pnlEdit->isVisible()) << c.name;
            EXPECT_EQ(frm->btnEdit->text(), QStringLiteral("保存")) << c.name;
        }
        if (c.leave == OtherRow) {
            EXPECT_EQ(frm->edWord->text(), frm->customWords.rows()[size_t(1 - c.row)].word) << c.name;
        }
    }
}

}  // namespace
