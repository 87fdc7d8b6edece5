// The custom word book's conversion and adding, without widgets or database: tables of cases over a
// store kept in memory.
#include <QMap>

#include <gtest/gtest.h>

#include "WordBook.h"
#include "db/db.h"

using namespace lintrel::wordbook;

namespace {

// Known words by lower-case spelling; records what the adding writes and what each commit kept.
class MemoryStore : public WordStore {
public:
    // Keys are lower-cased, so find matches any case and a second know of the same spelling
    // replaces the first; every known word gets the phonetic [p].
    void know(qint64 id, const QString& word, int cls, int tag, const QString& meaning = QStringLiteral("意思")) {
        known_[word.toLower()] = KnownWord{id, word, QStringLiteral("[p]"), meaning, cls, tag};
    }
    std::optional<KnownWord> find(const QString& word) override {
        const auto it = known_.constFind(word.toLower());
        return it == known_.cend() ? std::nullopt : std::optional<KnownWord>(*it);
    }
    // begin drops anything pending and counts itself; commit moves pending writes into committed,
    // so committed shows what transactions kept and begins how many were opened.
    void begin() override {
        ++begins;
        pending.clear();
    }
    void commit() override {
        committed += pending;
        pending.clear();
    }
    // Writes are recorded as text, a mark with the word id and an insert with word, class number
    // and meaning, the form the adding tables compare against.
    void markCustom(qint64 id) override { pending << QStringLiteral("mark %1").arg(id); }
    void insertCustom(const WordRow& row, int cls) override {
        // Throws before recording, so the failing row never reaches pending.
        if (row.word == failOn) throw qv::db::DbError(QStringLiteral("disk I/O error"));
        pending << QStringLiteral("insert %1 %2 %3").arg(row.word).arg(cls).arg(row.meaning);
    }

    // The word whose insert throws DbError.
    QString failOn;
    int begins = 0;
    QStringList pending;
    QStringList committed;

private:
    QMap<QString, KnownWord> known_;
};

// Rows as "word/source" for compact expectations.
QStringList brief(const std::vector<WordRow>& rows) {
    // A row with empty word and source gives "/".
    QStringList out;
    for (const WordRow& r : rows) out << r.word + QLatin1Char('/') + r.source;
    return out;
}

// n copies of w, for the length limit and for made-up words that differ by length.
QString letters(int n) { return QString(n, QLatin1Char('w')); }

// A UTF-16 literal with every unit kept, NULs and unpaired surrogates included.
template <size_t N>
QString utf16(const char16_t (&units)[N]) {
    // N - 1 leaves out the literal's closing NUL; passing the length keeps NULs inside the text.
    return QString::fromUtf16(units, N - 1);
}

struct ConversionCase {
    const char* name;
    QString text;
    QStringList rows;
};

TEST(Conversion, Table) {
    MemoryStore store;
    // apple is known in tag 4, so its rows show the book name 四级2; every other accepted word is
    // 生词.
    store.know(7, QStringLiteral("apple"), 1, 4);
    const QString fifty = letters(50);
    // Every full-width form of an ASCII mark (U+FF01..U+FF5E but the letters and digits) after a word
    // of its own.
    QString fullWidth;
    QStringList fullWidthRows;
    for (char16_t u = 0xff01; u <= 0xff5e; ++u) {
        if (QChar(u).isLetterOrNumber()) continue;
        // Each mark follows a word one w longer than the one before, so no two words repeat; the
        // 32 marks give words of 2 to 33 letters, within the 50 a word may have.
        const QString word = QStringLiteral("w") + letters(fullWidthRows.size() + 1);
        fullWidth += word + QChar(u);
        fullWidthRows << word + QStringLiteral("/生词");
    }
    // The cases pin down the token rules: words split at white space, control characters, invalid
    // or unpaired units and Chinese or full-width marks; one trailing mark such as a comma, full
    // stop or apostrophe is stripped; a word is ASCII letters, with a digit allowed only as its
    // last character, at most 50 long; repeats are dropped regardless of case, keeping the first
    // spelling; and text with nothing accepted still yields one empty row.
    const ConversionCase cases[] = {
        {"three words", QStringLiteral("apple banana cherry"), {"apple/四级2", "banana/生词", "cherry/生词"}},
        {"repeats far apart",
         QStringLiteral("one two three four five six seven eight nine ten one"),
         {"one/生词", "two/生词", "three/生词", "four/生词", "five/生词", "six/生词", "seven/生词", "eight/生词",
          "nine/生词", "ten/生词"}},
        {"repeats ignore case", QStringLiteral("The the THE"), {"The/生词"}},
        {"apostrophe inside refused", QStringLiteral("don't it's cats' cat"), {"cats/生词", "cat/生词"}},
        {"trailing comma accepted and stripped", QStringLiteral("word, word next."), {"word/生词", "next/生词"}},
        {"line breaks and tabs separate",
         QStringLiteral("apple banana\ncherry dog\nelephant\tfox"),
         {"apple/四级2", "banana/生词", "cherry/生词", "dog/生词", "elephant/生词", "fox/生词"}},
        {"a run of white space is one separator",
         QStringLiteral("one \ntwo\r\n three\n\n\t four\v\ffive"),
         {"one/生词", "two/生词", "three/生词", "four/生词", "five/生词"}},
        {"control characters separate",
         utf16(u"nul\0one\x01two\x1f"
               u"three\x7f"
               u"four\x85"
               u"five\x9f"
               u"six"),
         {"nul/生词", "one/生词", "two/生词", "three/生词", "four/生词", "five/生词", "six/生词"}},
        {"other white space separates",
         QStringLiteral("no\u00a0break\u3000wide\u2028line\u2003em"),
         {"no/生词", "break/生词", "wide/生词", "line/生词", "em/生词"}},
        {"a mark before a line break stays one mark",
         QStringLiteral("end.\nnext,\r\nlast"),
         {"end/生词", "next/生词", "last/生词"}},
        {"a word next to an invalid byte is found",
         QString::fromUtf8("cat\xff"
                           "dog \xc3"
                           "bird \xe4\xb8"
                           "fish"),
         {"cat/生词", "dog/生词", "bird/生词", "fish/生词"}},
        {"an unpaired surrogate separates",
         utf16(u"ant\xd800"
               u"bee\xdc00"
               u"cow \xdc00\xd800"),
         {"ant/生词", "bee/生词", "cow/生词"}},
        {"non-ASCII refused", QStringLiteral("café naïve 中文 cat中 Ｗord ok"), {"ok/生词"}},
        {"emoji refused", QStringLiteral("cat😀 😀 dog"), {"dog/生词"}},
        {"single non-letter refused", QStringLiteral("a , b"), {"a/生词", "b/生词"}},
        {"refused last token leaves no empty row", QStringLiteral("cat ."), {"cat/生词"}},
        {"letters at both ends of the alphabet", QStringLiteral("Zaz azA"), {"Zaz/生词", "azA/生词"}},
        {"refused tokens after a known word add nothing", QStringLiteral("apple , don't 1x"), {"apple/四级2"}},
        {"51 letters refused, 50 kept",
         letters(51) + QStringLiteral(" ") + fifty + QStringLiteral(","),
         {fifty + QStringLiteral("/生词")}},
        {"SQL text never becomes a word", QStringLiteral("Robert'); DROP TABLE TWord;--"), {"DROP/生词", "TABLE/生词"}},
        {"known word filled from the look-up", QStringLiteral("APPLE"), {"APPLE/四级2"}},
        {"nothing accepted leaves one empty row", QStringLiteral("  \n 123 ,, "), {"/"}},
        {"empty text", QString(), {"/"}},
        {"a trailing digit stays part of the word",
         QStringLiteral("mp3 b2 MP3 x9"),
         {"mp3/生词", "b2/生词", "x9/生词"}},
        {"letters only before the last character", QStringLiteral("route66 a1b 3 42 mp3, ok"), {"ok/生词"}},
        {"Chinese punctuation separates words",
         QStringLiteral("quince，raisin salad。tea，「fig」『yam』【kiwi】lime；lemon：melon！pear？plum、date（nut）"),
         {"quince/生词", "raisin/生词", "salad/生词", "tea/生词", "fig/生词", "yam/生词", "kiwi/生词", "lime/生词",
          "lemon/生词", "melon/生词", "pear/生词", "plum/生词", "date/生词", "nut/生词"}},
        {"a Chinese mark at a word's end goes as an ASCII one does",
         QStringLiteral("violin, cello， harp。 oboe。\nflute！"),
         {"violin/生词", "cello/生词", "harp/生词", "oboe/生词", "flute/生词"}},
        {"full-width forms of the ASCII marks separate words", fullWidth, fullWidthRows},
        {"Chinese quotes, book titles, dashes and ellipses separate",
         QStringLiteral("“apple”《book》〈page〉wait……dash——end·mark"),
         {"apple/四级2", "book/生词", "page/生词", "wait/生词", "dash/生词", "end/生词", "mark/生词"}},
        {"full-width letters and digits and the typographic apostrophe still refuse",
         QStringLiteral("ｍｐ３ mp３ don’t ‘quoted’ fine"),
         {"fine/生词"}},
    };
    // The cases share one store that knows only apple.
    for (const ConversionCase& c : cases) {
        EXPECT_EQ(brief(convertText(c.text, store)), c.rows) << c.name;
    }
}

TEST(Conversion, KnownWordCellsAndTheSameResultAgain) {
    MemoryStore store;
    store.know(3, QStringLiteral("run"), 0, 11, QStringLiteral("跑"));
    // run is known with class 0 and tag 11, so its row is filled as 动词 from book 新概念第1册 with the
    // store's phonetic and meaning; fast is unknown and gets only its word and 生词.
    const std::vector<WordRow> rows = convertText(QStringLiteral("run fast"), store);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (WordRow{"run", "[p]", "跑", "动词", "新概念第1册"}));
    EXPECT_FALSE(rows[0].isNew());
    EXPECT_EQ(rows[1], (WordRow{"fast", "", "", "", "生词"}));
    EXPECT_TRUE(rows[1].isNew());
    // Converting the same text again gives equal rows, so nothing is kept between calls.
    EXPECT_EQ(convertText(QStringLiteral("run fast"), store), rows);
}

TEST(Conversion, NamesOfBooksAndClasses) {
    // The tags shown name books up to 18, the custom book; 19 and -1 give an empty name. Class
    // numbers 0 to 4 map to names and back, 5 gives an empty name, and a name such as 所有 gives no
    // number.
    const struct {
        int tag;
        const char* name;
    } books[] = {{0, "小学"},   {3, "四级1"},     {4, "四级2"}, {7, "TOFEL"},
                 {17, "职称C"}, {18, "用户词库"}, {19, ""},     {-1, ""}};
    for (const auto& b : books) EXPECT_EQ(bookName(b.tag), QString::fromUtf8(b.name)) << b.tag;
    const char* classes[] = {"动词", "名词", "副词", "形容词", "其它"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(className(i), QString::fromUtf8(classes[i]));
        EXPECT_EQ(classNumber(QString::fromUtf8(classes[i])), i);
    }
    EXPECT_EQ(className(5), QString());
    EXPECT_EQ(classNumber(QStringLiteral("所有")), std::nullopt);
}

TEST(Conversion, StepsEndWithTheSameRowsAndReportProgress) {
    MemoryStore store;
    QString text;
    const QString separators[] = {QStringLiteral(" "), QStringLiteral("\n"), QStringLiteral("\t"),
                                  QStringLiteral("\r\n"), QStringLiteral(" \n ")};
    // Each item is a token like w3x, refused since its digit is not last, then a single letter a
    // to z, with the separators in turn, so 300 items give refusals, repeats and mixed white space
    // over many steps.
    for (int i = 0; i < 300; ++i)
        text += QStringLiteral("w%1x ").arg(i % 7) + QString(QChar(u'a' + i % 26)) + separators[i % 5];
    Conversion c(text);
    int steps = 0, last = -1;
    // step returns true once done; until then progress rises every step and stays below 1000, and
    // the cap fails the test if a step never finishes.
    while (!c.step(store, 10)) {
        EXPECT_GT(c.progress(), last);
        EXPECT_LT(c.progress(), 1000);
        last = c.progress();
        ASSERT_LT(++steps, 1000);
    }
    EXPECT_GT(steps, 10);
    EXPECT_EQ(c.progress(), 1000);
    // The stepped rows equal a one-shot conversion of the same text.
    EXPECT_EQ(c.takeRows(), convertText(text, store));
}

struct AddingCase {
    const char* name;
    std::vector<WordRow> rows;
    QStringList report;
    // writes is what the store's commits kept.
    QStringList writes;
};

TEST(Adding, Table) {
    // A complete row whose word neither store below knows.
    const WordRow fine{"kiwi", "[ki]", "猕猴桃", "名词", "生词"};
    // A blank word or meaning counts as missing, and the empty row reports only its word; a failed
    // row's line starts with its word as typed and it writes nothing. A row with a source is
    // marked by the known id, found regardless of case; an empty source means a new word even for
    // the known plum, and a source whose word the store lacks is inserted. Class names become
    // numbers: 动词 0, 名词 1, 形容词 3. 全部添加成功！ opens the report only when nothing failed.
    const AddingCase cases[] = {
        {"empty word",
         {{"", "", "", "", ""}},
         {" 无单词，添加不成功。", "成功添加 0 个单词!", "共有 1 个单词添加失败!"},
         {}},
        {"no meaning",
         {{"cat", "", "", "名词", "生词"}},
         {"cat 无词意，添加不成功。", "成功添加 0 个单词!", "共有 1 个单词添加失败!"},
         {}},
        {"word of blanks",
         {{"  ", "", "意", "名词", "生词"}},
         {"   无单词，添加不成功。", "成功添加 0 个单词!", "共有 1 个单词添加失败!"},
         {}},
        {"meaning of blanks",
         {{"cat", "", " ", "名词", "生词"}},
         {"cat 无词意，添加不成功。", "成功添加 0 个单词!", "共有 1 个单词添加失败!"},
         {}},
        {"no class",
         {{"cat", "", "猫", "", "生词"}},
         {"cat 无词类，添加不成功。", "成功添加 0 个单词!", "共有 1 个单词添加失败!"},
         {}},
        {"new word inserted",
         {fine},
         {"全部添加成功！", "成功添加 1 个单词!", "共有 0 个单词添加失败!"},
         {"insert kiwi 1 猕猴桃"}},
        {"known word marked",
         {{"apple", "", "苹果", "名词", "四级2"}},
         {"全部添加成功！", "成功添加 1 个单词!", "共有 0 个单词添加失败!"},
         {"mark 7"}},
        {"a row without source is a new word, even when the word is known",
         {{"plum", "", "李子", "形容词", ""}},
         {"全部添加成功！", "成功添加 1 个单词!", "共有 0 个单词添加失败!"},
         {"insert plum 3 李子"}},
        {"a known word that has gone is inserted",
         {{"gone", "", "走了", "动词", "六级"}},
         {"全部添加成功！", "成功添加 1 个单词!", "共有 0 个单词添加失败!"},
         {"insert gone 0 走了"}},
        {"counters over a mix",
         {fine, {"", "", "", "", "生词"}, {"apple", "", "苹果", "名词", "四级2"}, {"fig", "", "", "名词", "生词"}},
         {" 无单词，添加不成功。", "fig 无词意，添加不成功。", "成功添加 2 个单词!", "共有 2 个单词添加失败!"},
         {"insert kiwi 1 猕猴桃", "mark 7"}},
    };
    for (const AddingCase& c : cases) {
        // Each case gets a fresh store knowing Apple as 7 and plum as 9.
        MemoryStore store;
        store.know(7, QStringLiteral("Apple"), 1, 4);
        store.know(9, QStringLiteral("plum"), 1, 5);
        // Both counters start at -1, so the sum check fails unless addWords sets them.
        int added = -1, failed = -1;
        EXPECT_EQ(addWords(c.rows, store, &added, &failed), c.report) << c.name;
        EXPECT_EQ(store.committed, c.writes) << c.name;
        EXPECT_EQ(added + failed, int(c.rows.size())) << c.name;
    }
}

TEST(Adding, ADatabaseErrorKeepsTheRowsBeforeItAndEndsTheAdding) {
    MemoryStore store;
    store.failOn = QStringLiteral("boom");
    std::vector<WordRow> rows;
    for (const char* w : {"one", "two", "three", "boom", "four"}) rows.push_back({w, "", "意", "名词", "生词"});
    Adding adding(rows);
    // With 2 rows a step, the first step adds one and two.
    EXPECT_FALSE(adding.step(store, 2));  // one, two
    // The second step inserts three and throws at boom; three ends up in committed, so rows before
    // the failure were committed and four is never tried.
    EXPECT_THROW(adding.step(store, 2), qv::db::DbError);
    EXPECT_EQ(store.committed, (QStringList{"insert one 1 意", "insert two 1 意", "insert three 1 意"}));
    // One transaction was opened for the whole adding.
    EXPECT_EQ(store.begins, 1);
    EXPECT_FALSE(adding.done());
    // added counts the three rows written before the failure.
    EXPECT_EQ(adding.added(), 3);
    EXPECT_EQ(adding.report(), QStringList());  // no summary for an adding that did not finish
}

// The rows go in in steps, in one transaction committed in a step of its own after the last row, or
// when the adding stops early.
TEST(Adding, TheWholeAddingIsOneTransaction) {
    MemoryStore store;
    // Five equal rows all go in: the adding drops no repeats.
    std::vector<WordRow> rows(5, WordRow{"w", "", "意", "其它", "生词"});
    Adding adding(rows);
    int steps = 1;
    // At 2 rows a step, steps 1 to 3 write 2, 2 and 1 rows with nothing committed, and step 4
    // commits and returns true.
    while (!adding.step(store, 2)) {
        EXPECT_TRUE(store.committed.isEmpty());
        ++steps;
    }
    EXPECT_EQ(steps, 4);
    EXPECT_EQ(store.begins, 1);
    EXPECT_EQ(adding.progress(), 1000);
    EXPECT_EQ(store.committed.size(), 5);
    // A step after the end returns true without opening another transaction.
    EXPECT_TRUE(adding.step(store, 2));
    EXPECT_EQ(store.begins, 1);

    MemoryStore stopped;
    {
        Adding early(rows);
        EXPECT_FALSE(early.step(stopped, 2));
        // finish commits the two rows written so far.
        early.finish();
        EXPECT_EQ(stopped.committed.size(), 2);
        EXPECT_FALSE(early.done());
        EXPECT_EQ(early.report(), QStringList());
    }
    // Leaving the block after finish commits nothing more.
    EXPECT_EQ(stopped.committed.size(), 2);
    {
        Adding dropped(rows);  // left without finish(): what it did is committed all the same
        EXPECT_FALSE(dropped.step(stopped, 3));
    }
    // 5 is the 2 that finish committed plus the 3 committed when dropped went out of scope.
    EXPECT_EQ(stopped.committed.size(), 5);

    // Nothing to add is done at once.
    Adding none({});
    // An empty adding shows full progress before any step, and its first step returns true.
    EXPECT_EQ(none.progress(), 1000);
    EXPECT_TRUE(none.step(store, 2));
}

}  // namespace
