#pragma once
// The custom word book manager's rules, without widgets: turning a pasted text into a word list and
// adding that list to the custom word book. Both run in steps, so the window can show progress and
// stay responsive between them; the whole-run helpers serve tests and callers without a window.
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <vector>

namespace lintrel::wordbook {

constexpr int kMaxWordLength = 50;  // TWord.单词 holds 50 characters
// Work per step of the window's conversion and adding: a few tens of milliseconds at most, so the
// window repaints and answers between steps (bench/wordbook_bench.cpp measures the longest step).
constexpr int kTokensPerStep = 5000;
constexpr int kRowsPerStep = 1500;
// "生词": the "词库来源" of a word the database does not know.
inline const QString kNewWord = QStringLiteral("生词");

// "动词", "名词", "副词", "形容词", "其它" for Class 0..4, and back; anything else has no name.
QString className(int cls);
std::optional<int> classNumber(const QString& name);
const QStringList& classNames();
// The short book names of the word list ("四级1", ..., "用户词库") for Tag 0..18; "" otherwise.
QString bookName(int tag);

// One row of the word list, as its cells show it; "序号" is the row's position.
struct WordRow {
    QString word;
    QString phonetic;  // 音标
    QString meaning;   // 词意
    QString klass;     // 词类, a class name
    QString source;    // 词库来源: a book name, "生词", or empty
    // A row without a known book holds a new word, whether it says "生词" or nothing.
    bool isNew() const { return source.isEmpty() || source == kNewWord; }
    bool operator==(const WordRow&) const = default;
};

// Why a word cannot be stored: " 无单词，添加不成功。" without a word, " 无词意，添加不成功。" without
// a meaning (the adding's report puts the word before it); nothing when both are there. A word or
// meaning of blanks only counts as none: it would show as an empty question.
std::optional<QString> missingText(const QString& word, const QString& meaning);

// A TWord row as the look-up finds it.
struct KnownWord {
    qint64 id = 0;
    QString word;
    QString phonetic;
    QString meaning;
    int cls = 0;
    int tag = 0;
};

// Finds the first TWord row whose word equals `word` without regard to case. The conversion reads in
// one transaction per step and the adding writes in one transaction, from begin() to commit(), so the
// database is locked and synced once per step or adding, not once per word.
class WordLookup {
public:
    virtual ~WordLookup() = default;
    virtual std::optional<KnownWord> find(const QString& word) = 0;
    virtual void begin() = 0;
    // Makes lasting what was done since begin(); also called after a failure, so the rows before
    // it stay added.
    virtual void commit() = 0;
};

// What the adding writes.
class WordStore : public WordLookup {
public:
    virtual void markCustom(qint64 id) = 0;                      // isCus = 1
    virtual void insertCustom(const WordRow& row, int cls) = 0;  // a new word in book 18
};

// The word that a token stands for (the token itself, or all of it but its last character), or
// nothing when the token is refused. A token is ASCII letters, except that the last character of a
// longer token may be another ASCII character: a digit, which stays part of the word ("mp3"), or a
// mark ("word,"), which does not. Longer than kMaxWordLength: refused.
std::optional<QStringView> tokenWord(QStringView token);

// Cuts the text into tokens at every run of white space or control characters (blanks, line
// breaks, tabs, NUL, ...), of the punctuation of Chinese text (，。、「」（）...) and of characters
// that stand for bytes that were not text, so a word beside any of them is still found. It keeps its
// place between calls, so each character is looked at no more than twice however the work is split
// into steps.
class Tokeniser {
public:
    explicit Tokeniser(QStringView text) : text_(text) {}
    // The next token, never empty; nullopt at the end of the text.
    std::optional<QStringView> next();
    qsizetype position() const { return pos_; }

private:
    QStringView text_;
    qsizetype pos_ = 0;
};

// " 转换 ": each accepted word once (repeats compare without regard to case, as the look-up does),
// looked up and put in its row.
class Conversion {
public:
    explicit Conversion(QString text);
    Conversion(const Conversion&) = delete;  // the tokeniser looks into text_
    Conversion& operator=(const Conversion&) = delete;
    // Handles up to `tokens` tokens; true once the whole text is done.
    bool step(WordLookup& lookup, int tokens);
    bool done() const { return done_; }
    // 0..1000 of the text handled.
    int progress() const;
    // The word list: at least one row (empty when no word was accepted).
    std::vector<WordRow> takeRows();

private:
    // Puts a word not seen before in its row, looked up.
    void take(WordLookup& lookup, const QString& word);

    QString text_;
    Tokeniser tokens_;
    QSet<QString> seen_;  // the words taken, in lower case
    QString key_;         // a word in lower case, reused: repeats cost no allocation
    std::vector<WordRow> rows_;
    bool done_ = false;
};

std::vector<WordRow> convertText(const QString& text, WordLookup& lookup);

// "将单词加入用户词库": every row in order, in steps, all in one transaction, committed in a step of
// its own after the last row: each commit writes and syncs every index page the rows touched, so
// committing once costs a fraction of committing every step. Stopped early (finish()) or by a
// database error, it commits the rows before; the error goes on to the caller.
class Adding {
public:
    explicit Adding(std::vector<WordRow> rows);
    ~Adding();  // finishes, should the caller not have
    Adding(const Adding&) = delete;
    Adding& operator=(const Adding&) = delete;
    bool step(WordStore& store, int rows);
    // Commits what was done; the remaining rows are not added.
    void finish();
    bool done() const { return next_ >= rows_.size() && !open_; }
    int progress() const;  // 0..1000
    int added() const { return added_; }
    int failed() const { return failed_; }
    // The report lines; the summary lines come once every row is done.
    QStringList report() const;

private:
    void addRow(WordStore& store, const WordRow& row);

    std::vector<WordRow> rows_;
    size_t next_ = 0;
    WordStore* open_ = nullptr;  // the store whose transaction holds the rows added so far
    int added_ = 0;
    int failed_ = 0;
    QStringList lines_;
};

// Runs a whole Adding; returns its report.
QStringList addWords(const std::vector<WordRow>& rows, WordStore& store, int* added = nullptr, int* failed = nullptr);

}  // namespace lintrel::wordbook
