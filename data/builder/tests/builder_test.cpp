#include "wordsource.h"

#include "db/db.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using qv::data::runBuilder;

namespace {

const char* const kHeader = "word\tphonetic\tmeaning\tclass\tfreq\n";

class Builder : public ::testing::Test {
protected:
    void SetUp() override { QDir(tmp.path()).mkpath(QStringLiteral("data/words")); }

    void write(const QString& rel, const QByteArray& content) {
        QFile f(tmp.filePath(QStringLiteral("data/") + rel));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    int run(QStringList extra = {}) {
        out.clear();
        err.clear();
        QTextStream o(&out), e(&err);
        QStringList args{QStringLiteral("--data"), tmp.filePath(QStringLiteral("data")), QStringLiteral("--out"), db()};
        return runBuilder(args + extra, o, e);
    }
    QString db() const { return tmp.filePath(QStringLiteral("bin/Words/ck.db")); }

    QTemporaryDir tmp;
    QString out, err;
};

}  // namespace

TEST_F(Builder, FillsWordsAndSentencesAndReportsCounts) {
    write(QStringLiteral("words/book04.tsv"), QByteArray(kHeader) +
                                                  "# comment\n\nNation\t[ˈneɪʃn]\tn. 国家\t1\t120\r\n"
                                                  "run\t\tv. 跑\t0\t\nbecause of\t\t由于\t4\t7.5\n");
    write(QStringLiteral("words/book18.tsv"), "ignored: the custom book ships empty");
    write(QStringLiteral("words/book00.tsv"), QByteArray("\xEF\xBB\xBF") + kHeader + "cat\t\t猫\t1\t3\n");
    write(QStringLiteral("sentences.tsv"), "lesson\tenglish\tchinese\n新概念第二册第01课\tIt is late.\t很晚了。\n");
    ASSERT_EQ(run(), 0) << err.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("book00: 1 words")));
    EXPECT_TRUE(out.contains(QStringLiteral("book04: 3 words")));
    EXPECT_TRUE(out.contains(QStringLiteral("sentences: 1")));

    qv::db::Connection c(db());
    qv::db::DataSet ds(&c);
    ds.open(QStringLiteral("SELECT * FROM TWord ORDER BY 逆序"));
    ASSERT_EQ(ds.recordCount(), 4);
    EXPECT_EQ(ds.text(QStringLiteral("单词")), QStringLiteral("because of"));  // "fo esuaceb"
    ds.next();
    EXPECT_EQ(ds.text(QStringLiteral("单词")), QStringLiteral("Nation"));
    EXPECT_EQ(ds.text(QStringLiteral("逆序")), QStringLiteral("noitan"));
    EXPECT_EQ(ds.text(QStringLiteral("音标")), QStringLiteral("[ˈneɪʃn]"));
    EXPECT_EQ(ds.integer(QStringLiteral("Class")), 1);
    EXPECT_EQ(ds.integer(QStringLiteral("Tag")), 4);
    EXPECT_EQ(ds.integer(QStringLiteral("isCus")), 0);
    EXPECT_EQ(ds.real(QStringLiteral("词频")), 120.0);
    ASSERT_TRUE(ds.locate(QStringLiteral("单词"), QStringLiteral("run")));
    EXPECT_TRUE(ds.isNull(QStringLiteral("词频")));
    EXPECT_EQ(qv::db::scalar(c, QStringLiteral("SELECT Tag FROM TWord WHERE 单词 = 'cat'")).toInt(), 0);
    EXPECT_EQ(qv::db::scalar(c, QStringLiteral("SELECT Chin FROM Sentence")).toString(), QStringLiteral("很晚了。"));
    EXPECT_EQ(qv::db::scalar(c, QStringLiteral("SELECT count(*) FROM TUser")).toInt(), 0);
}

TEST_F(Builder, BadLinesAreReportedWithFileAndLineAndNothingIsWritten) {
    struct Case {
        const char* file;
        QByteArray content;
        const char* expected;
    };
    const Case cases[] = {
        {"words/book04.tsv", "word\tmeaning\n", "words/book04.tsv:1: the first line must be the header"},
        {"words/book04.tsv", QByteArray(kHeader) + "a\t\t甲\t1\n", "words/book04.tsv:2: expected 5 fields"},
        {"words/book04.tsv", QByteArray(kHeader) + "\n\t\t甲\t1\t\n", "words/book04.tsv:3: empty word"},
        {"words/book05.tsv", QByteArray(kHeader) + "a\t\t\t1\t\n", "words/book05.tsv:2: empty meaning"},
        {"words/book04.tsv", QByteArray(kHeader) + "a\t\t甲\t5\t\n",
         "words/book04.tsv:2: class \"5\" is not one of 0..4"},
        {"words/book04.tsv", QByteArray(kHeader) + "a\t\t甲\tx\t\n", "class \"x\""},
        {"words/book04.tsv", QByteArray(kHeader) + "a\t\t甲\t1\t-3\n",
         "words/book04.tsv:2: freq \"-3\" is not a non-negative number"},
        {"words/book04.tsv", QByteArray(kHeader) + "a\t\t甲\t1\tmany\n", "freq \"many\""},
        {"words/book04.tsv", QByteArray(kHeader) + "a\xff\t\t甲\t1\t\n", "words/book04.tsv:2: not valid UTF-8"},
        {"sentences.tsv", "lesson\tenglish\tchinese\nL1\tHi.\n", "sentences.tsv:2: expected 3 fields"},
        {"sentences.tsv", "lesson\tenglish\tchinese\nL1\t\t你好\n", "sentences.tsv:2: lesson, english and chinese"},
    };
    for (const Case& c : cases) {
        SetUp();
        QDir(tmp.filePath(QStringLiteral("data"))).removeRecursively();
        QDir(tmp.path()).mkpath(QStringLiteral("data/words"));
        write(QStringLiteral("words/book04.tsv"), QByteArray(kHeader) + "ok\t\t好\t1\t\n");
        write(QString::fromLatin1(c.file), c.content);
        EXPECT_EQ(run(), 1) << c.expected;
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.expected))) << err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(db()));
        EXPECT_TRUE(QDir(tmp.path()).entryList({QStringLiteral("bin")}, QDir::Dirs).isEmpty() ||
                    QDir(tmp.filePath(QStringLiteral("bin/Words"))).isEmpty());
    }
}

TEST_F(Builder, KeepsAnExistingDatabaseUnlessForced) {
    write(QStringLiteral("words/book04.tsv"), QByteArray(kHeader) + "ok\t\t好\t1\t\n");
    ASSERT_EQ(run(), 0);
    {
        qv::db::Connection c(db());
        qv::db::exec(c, QStringLiteral("INSERT INTO TUser (UserNumber) VALUES ('me')"));
    }
    EXPECT_EQ(run(), 1);
    EXPECT_TRUE(err.contains(QStringLiteral("--force")));
    qv::db::Connection c(db());
    EXPECT_EQ(qv::db::scalar(c, QStringLiteral("SELECT count(*) FROM TUser")).toInt(), 1);
    c.close();

    EXPECT_EQ(run({QStringLiteral("--force")}), 0) << err.toStdString();
    EXPECT_EQ(qv::db::scalar(c, QStringLiteral("SELECT count(*) FROM TUser")).toInt(), 0);
    EXPECT_EQ(QDir(tmp.filePath(QStringLiteral("bin/Words"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("ck.db")});
}

TEST_F(Builder, UsageAndMissingSourcesFail) {
    QString o, e;
    QTextStream os(&o), es(&e);
    EXPECT_EQ(runBuilder({QStringLiteral("--data")}, os, es), 2);
    EXPECT_TRUE(e.contains(QStringLiteral("usage")));
    EXPECT_EQ(run(), 1);  // no word book at all
    EXPECT_TRUE(err.contains(QStringLiteral("no word book")));
}
