// The custom word book's database work on a word database of its own: the look-up, the adding, the
// deletions, the user's learning state and grade edits.
#include <climits>

#include <gtest/gtest.h>

#include "WordBookStore.h"
#include "db/testdb.h"
#include "support.h"

using namespace lintrel::wordbook;
using qv::testdb::TempDatabase;

namespace {

// Each test gets a fresh TempDatabase holding the same three built-in words, and the tests compare
// against the ids kept here instead of fixed numbers.
class Store : public ::testing::Test {
protected:
    void SetUp() override {
        // catalog is class 1 in book 5, there to show that its prefix cat neither finds nor marks
        // it; Apple has a capital and a phonetic for the case-blind look-up; run, added with the
        // true flag, is the one word already marked as custom.
        catalog = db.addWord({QStringLiteral("catalog"), QStringLiteral("目录"), 1, 5});
        apple =
            db.addWord({QStringLiteral("Apple"), QStringLiteral("苹果"), 1, 0, false, {}, QStringLiteral("[ˈæpəl]")});
        marked = db.addWord({QStringLiteral("run"), QStringLiteral("跑"), 0, 2, true});
    }
    // Reads one value back through the connection the stores write on.
    QVariant cell(const QString& sql) { return qv::db::scalar(db.connection(), sql); }
    // Every built-in row except its mark, in id order.
    QString builtIn() {
        // Tag 18 holds the custom book's own rows, and isCus is left out, so the string stays
        // equal across deletions that only clear marks, while any change to a built-in word's
        // text, class or book would show.
        return cell(QStringLiteral(
                        "SELECT group_concat(ID || ':' || 单词 || ':' || ifnull(音标, '') || ':' || 词意 || ':' || "
                        "Class || ':' || Tag, '|') FROM (SELECT * FROM TWord WHERE Tag <> 18 ORDER BY ID)"))
            .toString();
    }
    // Both helpers build a DbWordStore per call on the fixture's connection.
    std::vector<WordRow> convert(const QString& text) {
        DbWordStore store(db.connection());
        return convertText(text, store);
    }
    QStringList add(const std::vector<WordRow>& rows) {
        DbWordStore store(db.connection());
        return addWords(rows, store);
    }

    TempDatabase db;
    int catalog = 0, apple = 0, marked = 0;
};

TEST_F(Store, TheLookUpMatchesWholeWordsWithoutRegardToCase) {
    DbWordStore store(db.connection());
    // In the cases, 0 stands for Apple's id, 1 for catalog's and -1 for no match; cat, app and ru
    // are prefixes of stored words and must not match, and the empty word finds nothing.
    const struct {
        const char* word;
        int id;
    } cases[] = {{"apple", 0}, {"APPLE", 0}, {"catalog", 1}, {"cat", -1}, {"app", -1}, {"ru", -1}, {"", -1}};
    for (const auto& c : cases) {
        const std::optional<KnownWord> found = store.find(QString::fromLatin1(c.word));
        const int want = c.id == 0 ? apple : c.id == 1 ? catalog : -1;
        EXPECT_EQ(found ? int(found->id) : -1, want) << c.word;
    }
    // A lower-case look-up still returns the word as stored, Apple, with its phonetic, meaning,
    // class and book.
    const KnownWord a = *store.find(QStringLiteral("apple"));
    EXPECT_EQ(a.word, QStringLiteral("Apple"));
    EXPECT_EQ(a.phonetic, QStringLiteral("[ˈæpəl]"));
    EXPECT_EQ(a.meaning, QStringLiteral("苹果"));
    EXPECT_EQ(a.cls, 1);
    EXPECT_EQ(a.tag, 0);
}

TEST_F(Store, PastedCatIsANewWordAndCatalogStaysUnmarked) {
    // cat is unknown, so its row is a new word (生词), while apple carries its book's name (小学, tag
    // 0); the new row gets a meaning and class because adding refuses rows without them.
    std::vector<WordRow> rows = convert(QStringLiteral("cat apple"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].source, QStringLiteral("生词"));
    EXPECT_EQ(rows[1].source, QStringLiteral("小学"));
    rows[0].meaning = QStringLiteral("猫");
    rows[0].klass = QStringLiteral("名词");
    EXPECT_EQ(add(rows).first(), QStringLiteral("全部添加成功！"));
    // catalog keeps isCus 0 although cat is its prefix; apple is marked 1 and stays in book 0.
    EXPECT_EQ(cell(QStringLiteral("SELECT isCus FROM TWord WHERE ID = %1").arg(catalog)).toInt(), 0);
    EXPECT_EQ(cell(QStringLiteral("SELECT isCus || ':' || Tag FROM TWord WHERE ID = %1").arg(apple)).toString(),
              QStringLiteral("1:0"));
    // Ids above marked are only rows the adding inserted: cat lands in book 18 as class 1 (名词),
    // marked custom, with the typed meaning.
    EXPECT_EQ(cell(QStringLiteral("SELECT 单词 || ':' || Tag || ':' || Class || ':' || isCus || ':' || 词意 FROM TWord "
                                  "WHERE ID > %1")
                       .arg(marked))
                  .toString(),
              QStringLiteral("cat:18:1:1:猫"));
}

TEST_F(Store, AWordWithATrailingCommaIsStoredWithoutIt) {
    // The comma is stripped from word and the full stop from apple, which is why apple is found;
    // only word becomes a book 18 row.
    std::vector<WordRow> rows = convert(QStringLiteral("word, apple."));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].source, QStringLiteral("小学"));  // found without the full stop
    rows[0].meaning = QStringLiteral("词");
    rows[0].klass = QStringLiteral("名词");
    add(rows);
    EXPECT_EQ(cell(QStringLiteral("SELECT group_concat(单词) FROM TWord WHERE Tag = 18")).toString(),
              QStringLiteral("word"));
}

TEST_F(Store, TextsReachTheDatabaseLiterally) {
    const QString word = QStringLiteral("x'); DROP TABLE TWord; --");
    const QString meaning = QStringLiteral("'; DELETE FROM TUser; --");
    add({{word, QStringLiteral("\"[p]\""), meaning, QStringLiteral("其它"), QStringLiteral("生词")}});
    // Quotes and semicolons are stored as text: both read back unchanged, the count of 4 is the
    // three fixture words plus the new one, and the look-up finds the word by its own text.
    EXPECT_EQ(cell(QStringLiteral("SELECT 单词 FROM TWord WHERE Tag = 18")).toString(), word);
    EXPECT_EQ(cell(QStringLiteral("SELECT 词意 FROM TWord WHERE Tag = 18")).toString(), meaning);
    EXPECT_EQ(cell(QStringLiteral("SELECT count(*) FROM TWord")).toInt(), 4);
    DbWordStore store(db.connection());
    EXPECT_EQ(store.find(word)->word, word);
}

TEST_F(Store, ADatabaseErrorMidWayLeavesTheEarlierRowsAdded) {
    // The trigger aborts any insert of boom, so the adding fails at its fourth row.
    qv::db::exec(db.connection(), QStringLiteral("CREATE TRIGGER boom BEFORE INSERT ON TWord WHEN NEW.单词 = 'boom' "
                                                 "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    std::vector<WordRow> rows;
    for (const char* w : {"one", "two", "boom", "three"}) rows.push_back({w, "", "意", "名词", "生词"});
    // With apple second, the rows run one, apple, two, boom, three, so a mark sits among the new
    // words.
    rows.insert(rows.begin() + 1, WordRow{"apple", "", "苹果", "名词", "小学"});
    DbWordStore store(db.connection());
    Adding adding(rows);
    EXPECT_THROW(adding.step(store, 100), qv::db::DbError);  // all rows in one transaction
    // The step throws at boom, yet one and two stay in book 18 and apple keeps its mark: the rows
    // before the failing one are kept and three is never written.
    EXPECT_EQ(cell(QStringLiteral("SELECT group_concat(单词) FROM TWord WHERE Tag = 18")).toString(),
              QStringLiteral("one,two"));
    EXPECT_EQ(cell(QStringLiteral("SELECT isCus FROM TWord WHERE ID = %1").arg(apple)).toInt(), 1);
    // The connection is usable afterwards: nothing was left open.
    EXPECT_EQ(qv::db::exec(db.connection(), QStringLiteral("UPDATE TWord SET 词意 = 'x' WHERE ID = %1").arg(apple)), 1);
}

// A commit refused by a deferred constraint leaves SQLite's transaction open: the store rolls it
// back, so the adding is undone and the connection's later writes are not held in it.
TEST_F(Store, ACommitThatFailsLeavesNothingOpen) {
    // Foreign keys on, a child column checked only at commit, and a trigger giving an inserted
    // orphan a child with a missing parent: the insert succeeds and only the commit fails.
    for (const char* sql : {"PRAGMA foreign_keys = ON", "CREATE TABLE Parent (id INTEGER PRIMARY KEY)",
                            "CREATE TABLE Child (parent INTEGER REFERENCES Parent (id) DEFERRABLE INITIALLY DEFERRED)",
                            "CREATE TRIGGER orphan AFTER INSERT ON TWord WHEN NEW.单词 = 'orphan' "
                            "BEGIN INSERT INTO Child (parent) VALUES (7); END"})
        qv::db::exec(db.connection(), QString::fromUtf8(sql));
    DbWordStore store(db.connection());
    store.begin();
    store.insertCustom({"orphan", "", "孤", "名词", "生词"}, 1);
    EXPECT_THROW(store.commit(), qv::db::DbError);
    // The orphan row is gone, so the failed commit was rolled back.
    EXPECT_EQ(cell(QStringLiteral("SELECT count(*) FROM TWord WHERE 单词 = 'orphan'")).toInt(), 0);
    // A second transaction on the same store commits normally, and pear being the only book 18 row
    // shows the orphan did not come back with it.
    store.begin();
    store.insertCustom({"pear", "", "梨", "名词", "生词"}, 1);
    store.commit();
    EXPECT_EQ(cell(QStringLiteral("SELECT group_concat(单词) FROM TWord WHERE Tag = 18")).toString(),
              QStringLiteral("pear"));
}

TEST_F(Store, SingleDeletionDeletesBook18WordsAndUnmarksBuiltInOnes) {
    add({{"kiwi", "", "猕猴桃", "名词", "生词"}});
    // The marked built-in word is listed first, the inserted kiwi after it.
    const std::vector<CustomWord> list = loadCustomWords(db.connection());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].id, marked);
    EXPECT_EQ(list[1].word, QStringLiteral("kiwi"));
    const QString before = builtIn();

    // Deleting a book 18 word removes its row; deleting a built-in one only clears isCus.
    removeCustomWord(db.connection(), list[1].id);
    EXPECT_EQ(cell(QStringLiteral("SELECT count(*) FROM TWord WHERE 单词 = 'kiwi'")).toInt(), 0);
    removeCustomWord(db.connection(), marked);
    EXPECT_EQ(cell(QStringLiteral("SELECT isCus FROM TWord WHERE ID = %1").arg(marked)).toInt(), 0);
    EXPECT_EQ(builtIn(), before);  // the built-in word stays in its own book
    EXPECT_TRUE(loadCustomWords(db.connection()).empty());
}

TEST_F(Store, DeletingAllLeavesTheBuiltInBooksExceptTheMarks) {
    // kiwi and fig are inserted and apple marked; after removing all, no book 18 row or mark is
    // left and the count of 3 is just the fixture's words.
    add({{"kiwi", "", "猕猴桃", "名词", "生词"},
         {"apple", "", "苹果", "名词", "小学"},
         {"fig", "", "无花果", "名词", "生词"}});
    const QString before = builtIn();
    removeAllCustomWords(db.connection());
    EXPECT_EQ(builtIn(), before);
    EXPECT_EQ(cell(QStringLiteral("SELECT count(*) FROM TWord WHERE Tag = 18 OR isCus <> 0")).toInt(), 0);
    EXPECT_EQ(cell(QStringLiteral("SELECT count(*) FROM TWord")).toInt(), 3);
}

TEST_F(Store, TheLearningStateSkipsRowsWhoseWordIsGone) {
    const int user = db.addUser({QStringLiteral("u"), QStringLiteral("小明")});
    const int other = db.addUser({QStringLiteral("v"), QStringLiteral("小红")});
    add({{"kiwi", "", "猕猴桃", "名词", "生词"}});
    const int kiwi = cell(QStringLiteral("SELECT ID FROM TWord WHERE 单词 = 'kiwi'")).toInt();
    // The fields are user, word, grade, right count and mistake count, as the grade test reads
    // them back.
    db.addStatus({user, apple, 5, 6, 1});
    db.addStatus({user, kiwi, 3, 3, 0});
    db.addStatus({user, catalog, -2, 0, 2});
    db.addStatus({other, apple, 20, 20, 0});
    removeCustomWord(db.connection(), kiwi);

    // loadStatus returns apple then catalog: kiwi's row is skipped as its word is gone and the
    // other user's row is not included, so totalGrade is 5 + (-2) = 3.
    const StatusBook book = loadStatus(db.connection(), user);
    EXPECT_EQ(book.userName, QStringLiteral("小明"));
    ASSERT_EQ(book.rows.size(), 2u);
    EXPECT_EQ(book.rows[0].wordId, apple);
    EXPECT_EQ(book.rows[0].word, QStringLiteral("Apple"));
    EXPECT_EQ(book.rows[0].meaning, QStringLiteral("苹果"));
    EXPECT_EQ(book.rows[0].right, 6);
    EXPECT_EQ(book.rows[1].mistake, 2);
    EXPECT_EQ(totalGrade(book.rows), 3);
    // The status row stays: its word id is never given to another word.
    EXPECT_EQ(cell(QStringLiteral("SELECT count(*) FROM TUserStatus WHERE WordID = %1").arg(kiwi)).toInt(), 1);
    // A later word gets an id above kiwi's, so the kept status row cannot attach to it.
    EXPECT_GT(db.addWord({QStringLiteral("new"), QStringLiteral("新")}), kiwi);
}

TEST_F(Store, OnlyGradesFrom0To20AreWritten) {
    const int user = db.addUser({QStringLiteral("u"), QStringLiteral("小明")});
    db.addStatus({user, apple, 5, 6, 1, QStringLiteral("2024-01-01 00:00:00")});
    // Grades outside 0 to 20, INT_MIN included, make setGrade return false; both ends, 0 and 20,
    // are written.
    const struct {
        int grade;
        bool written;
    } cases[] = {{-1, false}, {21, false}, {100, false}, {INT_MIN, false}, {0, true}, {20, true}, {7, true}};
    // expect follows the last grade written from the fixture's 5: -1, 21, 100 and INT_MIN keep 5,
    // then 0, 20 and 7 each replace it.
    int expect = 5;
    for (const auto& c : cases) {
        EXPECT_EQ(setGrade(db.connection(), user, apple, c.grade), c.written) << c.grade;
        if (c.written) expect = c.grade;
        EXPECT_EQ(cell(QStringLiteral("SELECT Grade FROM TUserStatus")).toInt(), expect) << c.grade;
    }
    // No grade write touches the right and mistake counts or EndDate.
    EXPECT_EQ(
        cell(QStringLiteral("SELECT RightTime || ':' || MistakeTime || ':' || EndDate FROM TUserStatus")).toString(),
        QStringLiteral("6:1:2024-01-01 00:00:00"));
}

TEST_F(Store, TheEditingPanelSavesWordAndMeaning) {
    // The apostrophe is stored as typed, and Tag stays 2, so the word keeps its built-in book
    // while its text and meaning change.
    saveCustomWord(db.connection(), marked, QStringLiteral("runs'"), QStringLiteral("跑；运行"));
    EXPECT_EQ(cell(QStringLiteral("SELECT 单词 || '=' || 词意 || '=' || Tag FROM TWord WHERE ID = %1").arg(marked))
                  .toString(),
              QStringLiteral("runs'=跑；运行=2"));
}

}  // namespace
