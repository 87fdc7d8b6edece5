// Checks the sources of the shipped word database: data/words/bookNN.tsv and data/sentences.tsv.
// Every rule here protects a reader further on: column sizes, GB2312 at the C interfaces, the word
// classes and books the lists and quotas know, and the lessons the sentence tree offers.
#include "text/gb2312.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Books are indexed 0..kBooks-1 and read from data/words/bookNN.tsv. The custom book 18 is not
// among them.
constexpr int kBooks = 18;       // books 0..17; the custom book 18 ships empty
constexpr int kSchoolBooks = 7;  // books 0..6 need the larger minimum
// The total over all books, checked apart from the per-book minimums below.
constexpr size_t kMinWords = 4000;
constexpr size_t kMinPerBook = 120;
// Applies to books below kSchoolBooks; the other books need only kMinPerBook.
constexpr size_t kMinSchoolBook = 400;
// Counted in code points, not bytes: "苹果" is 2 characters, although it takes 6 bytes.
constexpr size_t kColumnChars = 50;
constexpr size_t kMaxSentenceWords = 36;
constexpr size_t kMinSentencesPerLesson = 4;
const char* const kBookHeader = "word\tphonetic\tmeaning\tclass\tfreq";
const char* const kSentenceHeader = "lesson\tenglish\tchinese";

struct Line {
    int number;
    std::vector<std::string> fields;
};

// Empty fields are kept: "a\t\tb" gives {"a", "", "b"}, a trailing tab gives an empty last field,
// and "" gives one empty field.
std::vector<std::string> splitTabs(const std::string& s) {
    std::vector<std::string> out;
    std::string::size_type start = 0;
    for (;;) {
        const auto tab = s.find('\t', start);
        out.push_back(s.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return out;
        start = tab + 1;
    }
}

// Data lines of a TSV file: the header, '#' comments and blank lines are skipped. Without
// `headerRequired` a first line that is not the header is data.
std::vector<Line> readTsv(const fs::path& path, const std::string& header, std::vector<std::string>& errors,
                          bool headerRequired = true) {
    // Binary mode keeps '\r', which is then stripped by hand, so CRLF and LF files read alike.
    std::ifstream in(path, std::ios::binary);
    std::vector<Line> lines;
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
        ++number;
        if (!text.empty() && text.back() == '\r') text.pop_back();
        if (number == 1 && text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
        if (number == 1 && text == header) continue;
        if (number == 1 && headerRequired) {
            errors.push_back(path.filename().string() + ": the first line is not the header");
            continue;
        }
        // Only an empty line is skipped; a line of spaces is data and fails the field checks.
        if (text.empty() || text[0] == '#') continue;
        lines.push_back({number, splitTabs(text)});
    }
    return lines;
}

// Code points of a UTF-8 text, or nothing when it is not valid UTF-8.
std::optional<std::u32string> decodeUtf8(const std::string& s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The lead byte gives the number of continuation bytes: 0xxxxxxx 0, 110xxxxx 1, 1110xxxx
        // 2, 11110xxx 3. A stray continuation byte or 0xF8 and above gives -1.
        int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
        // A sequence cut off at the end of the text is rejected; the last continuation byte must
        // lie inside the string.
        if (extra < 0 || i + extra >= s.size()) return std::nullopt;
        // 0x3F >> extra keeps the payload bits of the lead byte. "é" = C3 A9 gives 0xC3 & 0x1F =
        // 0x03, then (0x03 << 6) | 0x29 = 0xE9.
        char32_t c = extra == 0 ? b : b & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            const auto n = static_cast<unsigned char>(s[i + k]);
            if ((n & 0xC0) != 0x80) return std::nullopt;
            c = (c << 6) | (n & 0x3F);
        }
        out.push_back(c);
        i += extra + 1;
    }
    return out;
}

// True on any code point in CJK Unified Ideographs or Extension A. Chinese punctuation such as "。"
// alone does not count.
bool hasChinese(const std::u32string& s) {
    for (char32_t c : s)
        if ((c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF)) return true;
    return false;
}

// Only spaces and tabs count as blank, and an empty string is blank.
bool isBlank(const std::string& s) { return s.find_first_not_of(" \t") == std::string::npos; }

// Accepts digits with at most one dot and at least one digit: "1207", "0.5" and "5." pass; "-3",
// "+1", "1e3" and "." fail.
bool isNonNegativeNumber(const std::string& s) {
    if (s.empty()) return false;
    bool digit = false, dot = false;
    for (char c : s) {
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c == '.' && !dot)
            dot = true;
        else
            return false;
    }
    return digit;
}

// A text that goes into a column: valid UTF-8, within the size, GB2312 unless exempt.
void checkText(const std::string& where, const char* column, const std::string& text, bool gb2312,
               std::vector<std::string>& errors) {
    const auto cps = decodeUtf8(text);
    if (!cps) {
        errors.push_back(where + ": " + column + " is not UTF-8");
        return;
    }
    if (cps->size() > kColumnChars) errors.push_back(where + ": " + column + " is longer than 50 characters");
    if (gb2312 && !qv::text::encodableInGb2312(text))
        errors.push_back(where + ": " + column + " \"" + text + "\" has a character GB2312 cannot hold");
}

// wordClass stays -1 until checkBookLine accepts the row and sets it to 0..4.
struct BookRow {
    std::string word;
    int wordClass = -1;
};

// One line of a word book; the phonetic column holds IPA, which GB2312 has no characters for, and never
// crosses a GB2312 interface, so it is the one text exempt from that rule.
std::optional<BookRow> checkBookLine(const std::string& where, const std::vector<std::string>& f,
                                     std::vector<std::string>& errors) {
    if (f.size() != 5) {
        errors.push_back(where + ": expected 5 fields, found " + std::to_string(f.size()));
        return std::nullopt;
    }
    const auto& [word, phonetic, meaning, cls, freq] = std::tie(f[0], f[1], f[2], f[3], f[4]);
    const size_t before = errors.size();
    if (isBlank(word)) errors.push_back(where + ": empty word");
    // Outer spaces are a fault here even though the builder trims them, so the file itself must be
    // tidy.
    if (!word.empty() && (word.front() == ' ' || word.back() == ' '))
        errors.push_back(where + ": word \"" + word + "\" has outer spaces");
    if (isBlank(meaning)) errors.push_back(where + ": empty meaning");
    checkText(where, "word", word, true, errors);
    checkText(where, "phonetic", phonetic, false, errors);
    checkText(where, "meaning", meaning, true, errors);
    // The Chinese check is skipped for a blank meaning, which is already reported, and for bad
    // UTF-8 (cps empty), which checkText has reported.
    if (!isBlank(meaning)) {
        const auto cps = decodeUtf8(meaning);
        if (cps && !hasChinese(*cps)) errors.push_back(where + ": meaning \"" + meaning + "\" has no Chinese");
    }
    // The class is not trimmed here, so " 3" is rejected.
    if (cls.size() != 1 || cls[0] < '0' || cls[0] > '4')
        errors.push_back(where + ": class \"" + cls + "\" is not 0..4");
    if (!freq.empty() && !isNonNegativeNumber(freq))
        errors.push_back(where + ": freq \"" + freq + "\" is not a non-negative number");
    // errors is shared by all lines, so only this line's new messages decide whether a row is
    // returned.
    if (errors.size() != before) return std::nullopt;
    // Safe only after the class check passed, which the line above ensures.
    return BookRow{word, cls[0] - '0'};
}

// One sentence line: plain English, single spaces, closing punctuation, a Chinese translation.
void checkSentenceLine(const std::string& where, const std::vector<std::string>& f, std::vector<std::string>& errors) {
    if (f.size() != 3) {
        errors.push_back(where + ": expected 3 fields, found " + std::to_string(f.size()));
        return;
    }
    const auto& [lesson, english, chinese] = std::tie(f[0], f[1], f[2]);
    // Returning here lets the later checks use front(), back() and the Chinese check without
    // guarding empty text.
    if (isBlank(lesson) || isBlank(english) || isBlank(chinese)) {
        errors.push_back(where + ": empty field");
        return;
    }
    for (const auto* text : {&lesson, &english, &chinese})
        if (!qv::text::encodableInGb2312(*text))
            errors.push_back(where + ": \"" + *text + "\" has a character GB2312 cannot hold");
    // english is not blank, so it holds at least one character and front() and back() are valid.
    if (english.front() == ' ' || english.back() == ' ' || english.find("  ") != std::string::npos)
        errors.push_back(where + ": \"" + english + "\" is not single-spaced");
    // Any byte of 0x80 or above rejects non-ASCII text such as curly quotes. Bytes below 0x20
    // reject tabs and control characters.
    for (unsigned char c : english)
        if (c >= 0x80 || (c < 0x20)) {
            errors.push_back(where + ": \"" + english + "\" is not plain English text");
            break;
        }
    std::string end = english;
    while (!end.empty() && (end.back() == '"' || end.back() == '\'' || end.back() == ')')) end.pop_back();
    if (end.empty() || std::string(".!?").find(end.back()) == std::string::npos)
        errors.push_back(where + ": \"" + english + "\" does not end in punctuation");
    // Words are whitespace-separated tokens: 36 pass, 37 fail.
    std::istringstream words(english);
    size_t count = 0;
    for (std::string w; words >> w;) ++count;
    if (count > kMaxSentenceWords) errors.push_back(where + ": more than 36 words");
    const auto cps = decodeUtf8(chinese);
    if (!cps || !hasChinese(*cps)) errors.push_back(where + ": the translation has no Chinese");
}

// Three books with 96, 60 and 48 lessons give 204 keys. Numbers are two-digit, so lesson 5 gives
// "新概念第二册第05课". The lesson column must match byte for byte.
std::vector<std::string> lessonKeys() {
    std::vector<std::string> keys;
    const std::pair<const char*, int> books[] = {{"第二册", 96}, {"第三册", 60}, {"第四册", 48}};
    for (const auto& [book, lessons] : books)
        for (int n = 1; n <= lessons; ++n) {
            char num[12];
            std::snprintf(num, sizeof num, "%02d", n);
            keys.push_back(std::string("新概念") + book + "第" + num + "课");
        }
    return keys;
}

fs::path dataDir() {
    // Without QV_SOURCE_DIR the path is relative to the current working directory.
    const char* src = std::getenv("QV_SOURCE_DIR");
    return fs::path(src ? src : ".") / "data";
}

// Book 3 gives <data>/words/book03.tsv.
fs::path bookPath(int book) {
    char name[16];
    std::snprintf(name, sizeof name, "book%02d.tsv", book);
    return dataDir() / "words" / name;
}

// Caps the failure message at 40 lines: 55 errors print 40 lines and "... and 15 more".
std::string report(const std::vector<std::string>& errors) {
    std::string out;
    for (size_t i = 0; i < errors.size() && i < 40; ++i) out += errors[i] + "\n";
    if (errors.size() > 40) out += "... and " + std::to_string(errors.size() - 40) + " more\n";
    return out;
}

// present tells a missing file from one whose lines were all rejected, which has no rows.
struct Book {
    bool present = false;
    std::vector<BookRow> rows;
};

// Every book file read and checked line by line, once for all tests.
struct Books {
    std::vector<Book> books = std::vector<Book>(kBooks);
    std::vector<std::string> errors;

    // All books share one error list, and only rows without a fault reach rows, so the count and
    // class tests see only valid rows.
    Books() {
        for (int b = 0; b < kBooks; ++b) {
            const auto path = bookPath(b);
            if (!fs::exists(path)) continue;
            books[b].present = true;
            for (const auto& line : readTsv(path, kBookHeader, errors)) {
                const auto where = path.filename().string() + ":" + std::to_string(line.number);
                if (auto row = checkBookLine(where, line.fields, errors)) books[b].rows.push_back(*row);
            }
        }
    }
};

// A function-local static is built on the first call and shared by all tests, whatever order they
// run in.
const Books& books() {
    static const Books instance;
    return instance;
}

// "x" is only the location prefix; the tests look only at whether the list is empty.
std::vector<std::string> checkBookLineErrors(const std::vector<std::string>& fields) {
    std::vector<std::string> errors;
    checkBookLine("x", fields, errors);
    return errors;
}

std::vector<std::string> checkSentenceErrors(const std::vector<std::string>& fields) {
    std::vector<std::string> errors;
    checkSentenceLine("x", fields, errors);
    return errors;
}

}  // namespace

TEST(WordDataRules, AcceptGoodLinesAndFlagEachFault) {
    EXPECT_TRUE(checkBookLineErrors({"apple", "[ˈæpəl]", "n. 苹果", "1", "1207"}).empty());
    EXPECT_TRUE(checkBookLineErrors({"look after", "", "照顾", "0", ""}).empty());
    // Each bad row has one fault, so a non-empty result shows that fault alone is caught.
    const std::vector<std::vector<std::string>> bad = {
        {"apple", "", "苹果", "1"},                    // a field missing
        {"", "", "苹果", "1", "1"},                    // no word
        {"apple", "", "", "1", "1"},                   // no meaning
        {"apple", "", "n. apple", "1", "1"},           // meaning without Chinese
        {"apple", "", "苹果", "5", "1"},               // class out of range
        {"apple", "", "苹果", "", "1"},                // no class
        {"apple", "", "苹果", "1", "-3"},              // negative frequency
        {"apple", "", "苹果€", "1", "1"},              // not GB2312
        {"Straße", "", "街道", "1", "1"},              // not GB2312
        {std::string(51, 'a'), "", "苹果", "1", "1"},  // too long
        {"apple", "", "苹果", "1", "1", "extra"},      // a field too many
    };
    // fields[0] names the failing case; the no-word row prints empty.
    for (const auto& fields : bad) EXPECT_FALSE(checkBookLineErrors(fields).empty()) << fields[0];
}

TEST(WordDataRules, SentencesNeedPunctuationSingleSpacesAndATranslation) {
    const std::string key = "新概念第二册第01课";
    EXPECT_TRUE(checkSentenceErrors({key, "It was a fine day.", "那是晴朗的一天。"}).empty());
    EXPECT_TRUE(checkSentenceErrors({key, "He said, \"Wait!\"", "他说：“等等！”"}).empty());
    std::string longSentence;
    for (int i = 0; i < 37; ++i) longSentence += "word ";
    // The last trailing space becomes the full stop, giving 37 tokens "word ... word.".
    longSentence.back() = '.';
    const std::vector<std::vector<std::string>> bad = {
        {key, "It was a fine day", "那是晴朗的一天。"},    // no closing punctuation
        {key, "It was  a fine day.", "那是晴朗的一天。"},  // double space
        {key, "It was a fine day.", "It was fine."},       // no Chinese
        {key, "It was a fine day.", ""},                   // no translation
        {key, longSentence, "太长了。"},                   // 37 words
        {key, "It was a fine day."},                       // a field missing
    };
    // Every bad row has at least two fields, so fields[1] exists.
    for (const auto& fields : bad) EXPECT_FALSE(checkSentenceErrors(fields).empty()) << fields[1];
}

TEST(WordData, EveryLineOfEveryBookIsValid) {
    const auto& data = books();
    EXPECT_TRUE(data.errors.empty()) << report(data.errors);
}

TEST(WordData, NoWordTwiceInOneBook) {
    std::vector<std::string> errors;
    for (int b = 0; b < kBooks; ++b) {
        std::set<std::string> seen;
        for (const auto& row : books().books[b].rows)
            if (!seen.insert(row.word).second)
                errors.push_back("book " + std::to_string(b) + ": \"" + row.word + "\" twice");
    }
    EXPECT_TRUE(errors.empty()) << report(errors);
}

TEST(WordData, EveryBookIsThereWithEnoughWordsOfEveryClass) {
    const auto& data = books();
    size_t total = 0;
    for (int b = 0; b < kBooks; ++b) {
        EXPECT_TRUE(data.books[b].present) << bookPath(b).string() << " is missing";
        const auto& rows = data.books[b].rows;
        total += rows.size();
        EXPECT_GE(rows.size(), b < kSchoolBooks ? kMinSchoolBook : kMinPerBook) << "book " << b;
        // The five-class rule applies to every book of at least 400 valid rows, whatever its
        // number; a 150-row book 10 may lack classes.
        if (rows.size() >= kMinSchoolBook) {
            std::set<int> classes;
            for (const auto& row : rows) classes.insert(row.wordClass);
            EXPECT_EQ(classes.size(), 5u) << "book " << b << " lacks a word class";
        }
    }
    EXPECT_GE(total, kMinWords);
}

TEST(SentenceData, EveryLessonHasEnoughValidSentences) {
    const auto path = dataDir() / "sentences.tsv";
    ASSERT_TRUE(fs::exists(path)) << path.string() << " is missing";
    std::vector<std::string> errors;
    std::map<std::string, size_t> perLesson;
    // The sentence file may lack its header; a first data line is then checked like any other.
    for (const auto& line : readTsv(path, kSentenceHeader, errors, false)) {
        checkSentenceLine("sentences.tsv:" + std::to_string(line.number), line.fields, errors);
        // Lines with errors still count for their lesson, so a lesson short of sentences is
        // reported apart from the bad lines.
        if (!line.fields.empty()) ++perLesson[line.fields[0]];
    }
    // perLesson[key] makes a missing lesson count 0. Keys in the file but not in lessonKeys are
    // not checked.
    for (const auto& key : lessonKeys())
        if (perLesson[key] < kMinSentencesPerLesson)
            errors.push_back(key + ": " + std::to_string(perLesson[key]) + " sentences");
    EXPECT_TRUE(errors.empty()) << report(errors);
}
