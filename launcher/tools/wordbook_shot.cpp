// Writes pictures of the custom word book manager's three pages, for tools/screenshot-wordbook.sh.
//   wordbook_shot <launcher-dir> <png>   (the directory holds Words/ck.db, which gets a user "demo"
//   with some learning state and a few custom words; <png> wordbook.png names wordbook-1.png to -3.png)
#include "ViewUnit.h"
#include "qvtest/shot.h"
#include "ui/skin.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>

namespace {

constexpr const char* kPasted =
    "The little prince looked at the rose, and the rose looked at him. \"Good morning,\" said the fox.\n"
    "\"Come and play with me,\" proposed the little prince. \"I cannot play with you,\" the fox said. "
    "\"I am not tamed.\" It is the time you have wasted for your rose that makes your rose so important.";

bool save(QWidget& w, const qvtest::Shot& shot, int page) {
    QApplication::processEvents();
    return shot.write(w, shot.picture(QStringLiteral("-%1").arg(page)));
}

}  // namespace

int main(int argc, char** argv) {
    return qvtest::runShot(argc, argv, "wordbook_shot <launcher-dir> <png>", [](const qvtest::Shot& shot) {
        qv::db::Connection& conn = shot.conn;
        qv::shared::Systems s = qvtest::demoSystems(conn, QStringLiteral("小明"));
        // Some answers in the first book, and a few words of other books already in the custom book.
        qv::db::exec(conn,
                     QStringLiteral("INSERT INTO TUserStatus (UserID, WordID, Grade, RightTime, MistakeTime, EndDate) "
                                    "SELECT :u, ID, (ID * 7) % 23 - 2, (ID * 7) % 23, ID % 4, '2024-05-01 09:00:00' "
                                    "FROM TWord WHERE Tag = 0 ORDER BY ID LIMIT 40"),
                     {{"u", s.UserID}});
        qv::db::exec(conn, QStringLiteral("UPDATE TWord SET isCus = 1 WHERE ID IN (SELECT ID FROM TWord WHERE Tag = 5 "
                                          "ORDER BY ID LIMIT 6)"));

        bool written = true;
        {
            lintrel::TViewFrm frm(s);
            qv::ui::applySkin(&frm);
            frm.show();
            frm.gridStatus->setCurrentIndex(frm.statusModel.index(2, lintrel::StatusModel::colGrade));
            written = save(frm, shot, 1) && written;

            frm.btnAddPage->click();
            frm.memoText->setPlainText(QString::fromUtf8(kPasted));
            frm.btnConvert->click();
            while (frm.busy()) QApplication::processEvents();
            // Two new words as the user fills them in.
            lintrel::WordListModel& list = frm.wordList;
            const struct {
                const char* word;
                const char* meaning;
                const char* klass;
            } typed[] = {{"prince", "n. 王子", "名词"}, {"tamed", "adj. 驯服的", "形容词"}};
            for (int r = 0; r < list.rowCount(); ++r)
                for (const auto& t : typed)
                    if (list.rows()[size_t(r)].word == QLatin1String(t.word)) {
                        list.setData(list.index(r, lintrel::WordListModel::colMeaning), QString::fromUtf8(t.meaning),
                                     Qt::EditRole);
                        list.setData(list.index(r, lintrel::WordListModel::colClass), QString::fromUtf8(t.klass),
                                     Qt::EditRole);
                    }
            frm.StringGrid1->setCurrentIndex(list.index(1, lintrel::WordListModel::colWord));
            written = save(frm, shot, 2) && written;

            frm.btnAddWords->click();
            while (frm.busy()) QApplication::processEvents();
            frm.btnResultOK->click();
            frm.btnEditPage->click();
            QApplication::processEvents();  // the list's layout, before scrolling to its last word
            frm.gridCustom->setCurrentIndex(frm.customWords.index(frm.customWords.rowCount() - 1, 0));
            frm.gridCustom->scrollToBottom();
            frm.btnEdit->click();
            QApplication::processEvents();
            written = save(frm, shot, 3) && written;
        }
        return shot.result(written);
    });
}
