/*
 * Drives `RecordAnswer`, `SetWordMastered` and `SaveDefClass` against a fresh temporary database
 * for each case and reads TUserStatus back through `readStatus`. It covers the grade rules, a row
 * written by another writer between the lookup and the insert, grades kept apart per user, text
 * stored through bound parameters, and database errors reaching the caller.
 */
#include "db/testdb.h"
#include "tsPublic.h"

#include <gtest/gtest.h>

using namespace qv::shared;
using qv::db::DataSet;
using qv::testdb::TempDatabase;

namespace {

struct Status {
    bool exists;
    int grade, right, mistake;
    // `hasDate` is true when EndDate is not NULL.
    bool hasDate;
};

Status readStatus(TempDatabase& t, int user, int word) {
    DataSet ds(&t.connection());
    ds.open(QStringLiteral("SELECT * FROM TUserStatus WHERE UserID = :u AND WordID = :w"), {{"u", user}, {"w", word}});
    // No row reads as `exists == false` with zero counts.
    if (ds.isEmpty()) return {false, 0, 0, 0, false};
    // There must be exactly one row for each user and word.
    EXPECT_EQ(ds.recordCount(), 1);
    return {true, ds.integer(QStringLiteral("Grade")), ds.integer(QStringLiteral("RightTime")),
            ds.integer(QStringLiteral("MistakeTime")), !ds.isNull(QStringLiteral("EndDate"))};
}

}  // namespace

TEST(Answers, GradeTable) {
    enum Act { Right, Wrong, Mastered };
    struct Case {
        const char* name;
        std::optional<Status> before;  // nullopt: no row yet
        std::vector<Act> acts;
        Status after;
    };
    // The rules these rows trace: a right answer adds 1 to the grade up to 20, and RightTime still
    // counts past the cap (20 right stays at 20 with 21 rights). A wrong answer subtracts 1 with
    // no floor (-5 becomes -6). Mastery sets the grade to 20; a new row then gets no EndDate,
    // while an existing row keeps its counts and date.
    const Case cases[] = {
        {"first right", std::nullopt, {Right}, {true, 1, 1, 0, true}},
        {"first wrong", std::nullopt, {Wrong}, {true, -1, 0, 1, true}},
        {"wrong twice", std::nullopt, {Wrong, Wrong}, {true, -2, 0, 2, true}},
        {"19 right", Status{true, 19, 19, 0, true}, {Right}, {true, 20, 20, 0, true}},
        {"20 right", Status{true, 20, 20, 0, true}, {Right}, {true, 20, 21, 0, true}},
        {"below zero", Status{true, -5, 0, 5, true}, {Wrong}, {true, -6, 0, 6, true}},
        {"mastered new", std::nullopt, {Mastered}, {true, 20, 0, 0, false}},
        {"mastered twice", std::nullopt, {Mastered, Mastered}, {true, 20, 0, 0, false}},
        {"mastered keeps counts", Status{true, 3, 4, 1, true}, {Mastered}, {true, 20, 4, 1, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDatabase t;
        const int user = t.addUser({QStringLiteral("a@b")});
        const int word = t.addWord({QStringLiteral("apple"), QStringLiteral("苹果")});
        // Earlier rows get a fixed date, so `hasDate` starts out true.
        if (c.before)
            t.addStatus({user, word, c.before->grade, c.before->right, c.before->mistake,
                         QStringLiteral("2024-01-02 03:04:05")});
        for (Act a : c.acts) {
            if (a == Mastered)
                SetWordMastered(t.connection(), user, word);
            else
                RecordAnswer(t.connection(), user, word, 1, a == Right);
        }
        const Status s = readStatus(t, user, word);
        EXPECT_TRUE(s.exists);
        EXPECT_EQ(s.grade, c.after.grade);
        EXPECT_EQ(s.right, c.after.right);
        EXPECT_EQ(s.mistake, c.after.mistake);
        EXPECT_EQ(s.hasDate, c.after.hasDate);
    }
}

// Another program sharing the file can write the user's row of the word after an answer looked for it
// (a trigger stands in for it here, writing the row just before ours): the answer or the mastery
// then moves that row rather than failing on the unique index.
TEST(Answers, ARowWrittenBeforeOursIsMovedOn) {
    enum Act { Right, Wrong, Mastered };
    struct Case {
        Act act;
        int grade, rightTime, mistakeTime;
        bool newDate;
    };
    const Case cases[] = {
        {Right, 6, 6, 0, true},
        {Wrong, 4, 5, 1, true},
        {Mastered, 20, 5, 0, false},
    };
    for (const Case& c : cases) {
        // Traces the numeric value of the act.
        SCOPED_TRACE(c.act);
        TempDatabase t;
        const int user = t.addUser({QStringLiteral("a")});
        const int word = t.addWord({QStringLiteral("apple"), QStringLiteral("苹果")});
        // The temporary trigger inserts a row with grade 5, 5 rights and 0 mistakes just before
        // the code's own insert. The cases expect that row to move on: a right answer gives 6/6/0,
        // a wrong one 4/5/1, and mastery gives 20 with the counts left as they were.
        qv::db::exec(t.connection(),
                     QStringLiteral("CREATE TEMP TRIGGER OtherProgram BEFORE INSERT ON TUserStatus BEGIN "
                                    "INSERT INTO TUserStatus (UserID, WordID, Grade, RightTime, MistakeTime, EndDate) "
                                    "VALUES (NEW.UserID, NEW.WordID, 5, 5, 0, '2024-01-02 03:04:05'); END"));
        if (c.act == Mastered)
            SetWordMastered(t.connection(), user, word);
        else
            RecordAnswer(t.connection(), user, word, 1, c.act == Right);
        const Status s = readStatus(t, user, word);
        EXPECT_EQ(s.grade, c.grade);
        EXPECT_EQ(s.right, c.rightTime);
        EXPECT_EQ(s.mistake, c.mistakeTime);
        // Compares EndDate with the trigger's date. An answer writes a new date; mastery leaves
        // the old one.
        EXPECT_EQ(
            qv::db::scalar(t.connection(), QStringLiteral("SELECT EndDate <> '2024-01-02 03:04:05' FROM TUserStatus"))
                .toBool(),
            c.newDate);
    }
}

TEST(Answers, TwoUsersKeepIndependentGrades) {
    TempDatabase t;
    const int a = t.addUser({QStringLiteral("a")}), b = t.addUser({QStringLiteral("b")});
    const int w = t.addWord({QStringLiteral("apple"), QStringLiteral("苹果")});
    RecordAnswer(t.connection(), a, w, 1, true);
    RecordAnswer(t.connection(), a, w, 1, true);
    RecordAnswer(t.connection(), b, w, 1, false);
    // User a had two right answers, giving 2; user b had one wrong answer, giving -1.
    EXPECT_EQ(readStatus(t, a, w).grade, 2);
    EXPECT_EQ(readStatus(t, b, w).grade, -1);
}

TEST(Answers, SaveDefClassStoresTheTextAsGiven) {
    TempDatabase t;
    const int u = t.addUser({QStringLiteral("a")});
    // The leading zero survives, so the value is stored as text, not as a number.
    SaveDefClass(t.connection(), QStringLiteral("013"), u);
    EXPECT_EQ(qv::db::scalar(t.connection(), QStringLiteral("SELECT defClass FROM TUser")).toString(),
              QStringLiteral("013"));
    // A hostile text stays data.
    SaveDefClass(t.connection(), QStringLiteral("5'; DROP TABLE TUser; --"), u);
    // The table still holds its one user after storing this text.
    EXPECT_EQ(qv::db::scalar(t.connection(), QStringLiteral("SELECT count(*) FROM TUser")).toInt(), 1);
}

TEST(Answers, FailuresGoOnToTheCaller) {
    TempDatabase t;
    // With the table gone, the failure must surface as `DbError` rather than being swallowed.
    qv::db::exec(t.connection(), QStringLiteral("DROP TABLE TUserStatus"));
    EXPECT_THROW(RecordAnswer(t.connection(), 1, 1, 1, true), qv::db::DbError);
}
