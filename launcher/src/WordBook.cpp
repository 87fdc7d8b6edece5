#include "WordBook.h"

#include <algorithm>
#include <array>
#include <utility>

namespace lintrel::wordbook {

namespace {

const std::array<QString, 19> kBookNames = {
    QStringLiteral("小学"),           QStringLiteral("初中"),        QStringLiteral("高中"),
    QStringLiteral("四级1"),          QStringLiteral("四级2"),       QStringLiteral("六级"),
    QStringLiteral("研究生入学词汇"), QStringLiteral("TOFEL"),       QStringLiteral("GRE"),
    QStringLiteral("GMAT"),           QStringLiteral("大学词组"),    QStringLiteral("新概念第1册"),
    QStringLiteral("新概念第2册"),    QStringLiteral("新概念第3册"), QStringLiteral("新概念第4册"),
    QStringLiteral("职称A"),          QStringLiteral("职称B"),       QStringLiteral("职称C"),
    QStringLiteral("用户词库")};

bool isAsciiLetter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

bool isAsciiDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }

// The punctuation of Chinese text: the marks of the CJK block (、。〃〈〉《》「」『』【】〔〕...), the
// full-width forms of the ASCII marks (！，．：；？（）...) and the half-width CJK marks (｡｢｣､), and
// the double quotes, dashes, ellipsis and interpunct that Chinese text shares with general punctuation.
// The single quotes are left out: ’ is also the apostrophe of English text ("don’t" stays one token).
bool isChinesePunctuation(QChar c) {
    const char16_t u = c.unicode();
    if (u >= 0x3000 && u <= 0x303f) return c.isPunct();
    if (u >= 0xff01 && u <= 0xff65) return !c.isLetterOrNumber();
    return u == 0x00b7 || u == 0x2014 || u == 0x2015 || u == 0x201c || u == 0x201d || u == 0x2026;
}

// Whether the character at `i` parts words: white space, control characters, the punctuation of
// Chinese text, and what stands for a byte that was not text (U+FFFD from the decoder, a surrogate
// without its partner). A surrogate pair is one character of a word, refused with it.
bool separates(QStringView text, qsizetype i) {
    const QChar c = text[i];
    const char16_t u = c.unicode();
    if (u < 0x80) return u <= u' ' || u == 0x7f;
    if (c.isHighSurrogate()) return i + 1 >= text.size() || !text[i + 1].isLowSurrogate();
    if (c.isLowSurrogate()) return i == 0 || !text[i - 1].isHighSurrogate();
    return u == QChar::ReplacementCharacter || c.isSpace() || c.category() == QChar::Other_Control ||
           isChinesePunctuation(c);
}

int permille(qsizetype done, qsizetype total) { return total <= 0 ? 1000 : int(done * 1000 / total); }

// Runs one step as one transaction; what the step did before a failure is committed.
template <typename Work>
void inTransaction(WordLookup& lookup, Work&& work) {
    lookup.begin();
    try {
        work();
    } catch (...) {
        lookup.commit();
        throw;
    }
    lookup.commit();
}

}  // namespace

const QStringList& classNames() {
    static const QStringList names = {QStringLiteral("动词"), QStringLiteral("名词"), QStringLiteral("副词"),
                                      QStringLiteral("形容词"), QStringLiteral("其它")};
    return names;
}

QString className(int cls) { return cls >= 0 && cls < classNames().size() ? classNames()[cls] : QString(); }

std::optional<int> classNumber(const QString& name) {
    const int i = int(classNames().indexOf(name));
    return i < 0 ? std::nullopt : std::optional<int>(i);
}

QString bookName(int tag) { return tag >= 0 && tag < int(kBookNames.size()) ? kBookNames[size_t(tag)] : QString(); }

std::optional<QStringView> tokenWord(QStringView token) {
    qsizetype end = token.size();
    if (end == 0) return std::nullopt;
    qsizetype letters = end;
    // The exception is for one ASCII character: a digit stays part of the word ("mp3"), a mark such as
    // a comma or a full stop does not. Any other character (Chinese, an accented letter, an emoji)
    // refuses the token, as it did when text was GB2312 bytes.
    if (end > 1 && !isAsciiLetter(token[end - 1])) {
        if (token[end - 1].unicode() >= 0x80) return std::nullopt;
        letters = end - 1;
        if (!isAsciiDigit(token[end - 1])) end = letters;
    }
    if (end > kMaxWordLength) return std::nullopt;
    for (qsizetype i = 0; i < letters; ++i)
        if (!isAsciiLetter(token[i])) return std::nullopt;
    return token.left(end);
}

std::optional<QStringView> Tokeniser::next() {
    const qsizetype size = text_.size();
    while (pos_ < size && separates(text_, pos_)) ++pos_;
    if (pos_ >= size) return std::nullopt;
    const qsizetype start = pos_;
    while (pos_ < size && !separates(text_, pos_)) ++pos_;
    return text_.mid(start, pos_ - start);
}

Conversion::Conversion(QString text) : text_(std::move(text)), tokens_(text_), rows_(1) {}

bool Conversion::step(WordLookup& lookup, int tokens) {
    if (done_) return true;
    inTransaction(lookup, [&] {
        for (int n = 0; n < tokens; ++n) {
            const std::optional<QStringView> token = tokens_.next();
            if (!token) {
                done_ = true;
                return;
            }
            const std::optional<QStringView> word = tokenWord(*token);
            if (!word) continue;
            // The word is ASCII letters and perhaps a last digit: setting the case bit lowers each letter
            // and leaves a digit as it is.
            key_.resize(word->size());
            QChar* k = key_.data();
            for (QChar c : *word) *k++ = QChar(char16_t(c.unicode() | 0x20));
            if (seen_.contains(key_)) continue;
            seen_.insert(key_);
            take(lookup, word->toString());
        }
    });
    return done_;
}

void Conversion::take(WordLookup& lookup, const QString& word) {
    if (!rows_.back().word.isEmpty()) rows_.emplace_back();
    WordRow& row = rows_.back();
    row.word = word;
    if (const std::optional<KnownWord> known = lookup.find(word)) {
        row.phonetic = known->phonetic;
        row.meaning = known->meaning;
        row.klass = className(known->cls);
        row.source = bookName(known->tag);
    } else {
        row.source = kNewWord;
    }
}

int Conversion::progress() const { return done_ ? 1000 : std::min(999, permille(tokens_.position(), text_.size())); }

std::vector<WordRow> Conversion::takeRows() {
    std::vector<WordRow> out = std::move(rows_);
    rows_.assign(1, WordRow{});
    return out;
}

std::vector<WordRow> convertText(const QString& text, WordLookup& lookup) {
    Conversion c(text);
    while (!c.step(lookup, 1 << 20)) {
    }
    return c.takeRows();
}

Adding::Adding(std::vector<WordRow> rows) : rows_(std::move(rows)) {}

Adding::~Adding() {
    try {
        finish();
    } catch (...) {
        // A caller that wants to hear of a failed commit calls finish() itself.
    }
}

void Adding::finish() {
    WordStore* store = std::exchange(open_, nullptr);
    if (store) store->commit();
}

int Adding::progress() const { return permille(qsizetype(next_), qsizetype(rows_.size())); }

std::optional<QString> missingText(const QString& word, const QString& meaning) {
    if (word.trimmed().isEmpty()) return QStringLiteral(" 无单词，添加不成功。");
    if (meaning.trimmed().isEmpty()) return QStringLiteral(" 无词意，添加不成功。");
    return std::nullopt;
}

void Adding::addRow(WordStore& store, const WordRow& row) {
    std::optional<QString> missing = missingText(row.word, row.meaning);
    const std::optional<int> cls = classNumber(row.klass);
    if (!missing && !cls) missing = QStringLiteral(" 无词类，添加不成功。");
    if (missing) {
        lines_ << row.word + *missing;
        ++failed_;
        return;
    }
    // A known word is looked up again: the database may have changed since the conversion. One
    // that has gone since is added as a new word.
    const std::optional<KnownWord> known = row.isNew() ? std::nullopt : store.find(row.word);
    if (known)
        store.markCustom(known->id);
    else
        store.insertCustom(row, *cls);
    ++added_;
}

bool Adding::step(WordStore& store, int rows) {
    if (done()) return true;
    if (next_ >= rows_.size()) {
        finish();
        return true;
    }
    if (!open_) {
        store.begin();
        open_ = &store;
    }
    try {
        for (int n = 0; n < rows && next_ < rows_.size(); ++n) {
            addRow(store, rows_[next_]);
            ++next_;
        }
    } catch (...) {
        finish();
        throw;
    }
    return false;
}

QStringList Adding::report() const {
    QStringList out = lines_;
    if (!done()) return out;
    if (out.isEmpty()) out << QStringLiteral("全部添加成功！");
    out << QStringLiteral("成功添加 %1 个单词!").arg(added_) << QStringLiteral("共有 %1 个单词添加失败!").arg(failed_);
    return out;
}

QStringList addWords(const std::vector<WordRow>& rows, WordStore& store, int* added, int* failed) {
    Adding a(rows);
    while (!a.step(store, 1 << 20)) {
    }
    if (added) *added = a.added();
    if (failed) *failed = a.failed();
    return a.report();
}

}  // namespace lintrel::wordbook
