/*
 * Implements the sentence game without widgets. Free functions cut a sentence into numbered
 * pieces, turn seven-digit tree indexes into lesson keys and plot tile flights. Board deals one
 * sentence onto tiles and checks each drop. SentenceModel holds the lesson state: enter,
 * chooseNode or a radio click sets lessonKey_, openLesson fetches its rows through SentenceHost,
 * and load picks row_ and deals that row's English. start and the sentence steps open the lesson
 * through openWithRows, the lesson steps through closeLesson and openLesson, and each ends in
 * load, with stayOnRow_ telling it whether to keep or advance the row.
 */
#include "SentenceModel.h"

#include <QStringList>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace qv::sentence {

std::vector<Piece> cutSentence(const QString& sentence) {
    // Leading blanks would shift every cut; the data holds none, so trimming first changes nothing
    // for good sentences.
    const QString s = sentence.trimmed();
    const int length = int(s.size());
    QStringList raw;
    int start = 0;
    // Every blank ends a piece; the piece before the closing mark ends the walk, so that mark is in
    // no piece.
    for (int i = 0; i + 1 < length; ++i) {
        if (s[i] == u' ') {
            raw << s.mid(start, i - start + 1);
            start = i + 1;
        }
        // When the next-to-last character is itself a blank, both appends run and this one is
        // empty; the blank check below drops it.
        if (i == length - 2) raw << s.mid(start, i - start + 1);
    }

    std::vector<Piece> pieces;
    for (QString text : raw) {
        // "Yes, " ends with its blank, so its comma is removed and it becomes "Yes "; a comma
        // survives only where it is the piece's last character.
        const bool endsWithComma = text.endsWith(u',');
        text.remove(u',');
        if (endsWithComma) text += u',';
        // A blank piece could never be placed, and the sentence never completed.
        if (text.trimmed().isEmpty()) continue;
        if (int(pieces.size()) == kBoardSize) break;
        const int k = int(pieces.size());
        // Example: "the cat saw the dog." numbers its pieces 0, 1, 2, 0, 4. The match includes the
        // trailing blank, so a final "the" would not match "the ".
        int number = k;
        for (const Piece& earlier : pieces)
            if (earlier.text.compare(text, Qt::CaseInsensitive) == 0) {
                number = earlier.number;
                break;
            }
        pieces.push_back({text, number});
    }
    return pieces;
}

QString tileText(const QString& piece) {
    const QString t = piece.trimmed();
    // "a" reads "A"; "cat " reads "cat".
    return t.size() == 1 ? t.toUpper() : t;
}

QString placedText(const QString& piece) {
    const QString t = piece.trimmed();
    // "i " reads "I"; "The " reads "the".
    return t.compare(QLatin1String("i"), Qt::CaseInsensitive) == 0 ? QStringLiteral("I") : t.toLower();
}

const std::vector<LessonNode>& lessonTree() {
    // Built once, on the first call; the order is the root, then each book followed by its
    // lessons.
    static const std::vector<LessonNode> tree = [] {
        std::vector<LessonNode> t{{1100000, QStringLiteral("新概念")}};
        const struct {
            int book;
            const char* name;
            int lessons;
        } books[] = {{12, "第二册", 96}, {13, "第三册", 60}, {14, "第四册", 48}};
        for (const auto& b : books) {
            // Book 12 gives 1112000 and lessons 1112001 to 1112096, titled "第01课" to "第96课".
            const int base = 1100000 + b.book * 1000;
            t.push_back({base, QString::fromUtf8(b.name)});
            for (int n = 1; n <= b.lessons; ++n)
                t.push_back({base + n, QStringLiteral("第%1课").arg(n, 2, 10, QChar(u'0'))});
        }
        return t;
    }();
    return tree;
}

bool isLessonNode(int stateIndex) { return stateIndex % 1000 != 0; }

namespace {

const LessonNode* findNode(int stateIndex) {
    for (const LessonNode& n : lessonTree())
        if (n.stateIndex == stateIndex) return &n;
    return nullptr;
}

}  // namespace

QString lessonKeyOf(int stateIndex) {
    if (!isLessonNode(stateIndex)) return {};
    // Integer division cuts the index down to its parents: 1113007 gives 1100000 and 1113000, so
    // the key is "新概念第三册第07课".
    const LessonNode* root = findNode(stateIndex / 100000 * 100000);
    const LessonNode* book = findNode(stateIndex / 1000 * 1000);
    const LessonNode* lesson = findNode(stateIndex);
    if (!root || !book || !lesson) return {};
    return root->text + book->text + lesson->text;
}

std::optional<int> lessonNumber(const QString& key) {
    const qsizetype n = key.size();
    // "新概念第二册第01课" gives 1; keys shorter than three characters, or not ending in 课, give nothing.
    if (n < 3 || !key.endsWith(u'课')) return std::nullopt;
    const QChar tens = key[n - 3], ones = key[n - 2];
    auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    if (!digit(tens) || !digit(ones)) return std::nullopt;
    return (tens.unicode() - u'0') * 10 + (ones.unicode() - u'0');
}

// Slots lie above tiles. Each step climbs at least 6 pixels, so a flight ends.
std::vector<QPoint> flightOut(QPoint tile, QPoint slot) {
    std::vector<QPoint> path;
    const int dx = tile.x() - slot.x();
    const int dy = tile.y() - slot.y();
    QPoint p = tile;
    // A tile that is not below the slot gets a path holding only the slot.
    if (dy > 0) {
        // Within 30 pixels sideways the word climbs straight up, 8 pixels a step; the diagonal
        // loop then fails its height test at once.
        if (std::abs(dx) < 30)
            while (p.y() > slot.y()) {
                p.ry() -= 8;
                path.push_back(p);
            }
        // Example: tile (100,300) to slot (40,100). dx is 60 and dy is 200, so each step climbs
        // 200/60+6 = 9 and moves 6 to the left. After ten steps it is at (40,210); x matches, and
        // the final push jumps to the slot.
        while (p.y() > slot.y() && p.x() != slot.x()) {
            if (std::abs(dx) > dy) {
                p.rx() -= 3 * (dx / dy);
                p.ry() -= 6;
            } else {
                p.ry() -= dy / std::abs(dx) + 6;
                p.rx() += dx > 0 ? -6 : 6;
            }
            path.push_back(p);
        }
    }
    path.push_back(slot);
    return path;
}

std::vector<QPoint> flightBack(QPoint slot, QPoint tile) {
    std::vector<QPoint> path;
    const int dx = tile.x() - slot.x();
    const int dy = tile.y() - slot.y();
    QPoint p = slot;
    if (dy > 0) {
        if (std::abs(dx) < 30)
            while (p.y() < tile.y()) {
                p.ry() += 8;
                path.push_back(p);
            }
        while (p.y() < tile.y() && p.x() != tile.x()) {
            if (std::abs(dx) > dy) {
                p.ry() += 6;
                // The mirror of flightOut, except that in the shallow branch x moves by dx/dy per
                // step, not three times that.
                p.rx() += dx / dy;
            } else {
                p.ry() += dy / std::abs(dx) + 6;
                p.rx() += dx > 0 ? 6 : -6;
            }
            path.push_back(p);
        }
    }
    path.push_back(tile);
    return path;
}

// Board

void Board::clear() {
    slots_.fill({});
    tiles_.fill({});
    moving_ = {};
    picked_ = -1;
}

void Board::deal(const QString& sentence, const std::function<int(int)>& randomBelow) {
    // Clearing first keeps every cell past the new sentence hidden.
    clear();
    const std::vector<Piece> pieces = cutSentence(sentence);
    const int count = int(pieces.size());
    for (int k = 0; k < count; ++k) {
        slots_[size_t(k)] = {pieces[size_t(k)].text, pieces[size_t(k)].number, true};
        tiles_[size_t(k)] = {{}, k, true};
    }
    // An empty sentence leaves both at -1, so complete() is true and firstEmptySlot() is -1 at
    // once.
    lastIndex_ = wordsLeft_ = count - 1;

    // Every piece but the last goes to a free tile before the last one, each free tile equally
    // likely; the last piece to the last tile.
    std::vector<int> free;
    // At step k, lastIndex_ - k of the first lastIndex_ tiles are still free, so free is never
    // empty. Example with 3 pieces: piece 0 goes to tile 0 or 1, piece 1 to the other, and piece 2
    // to tile 2.
    for (int k = 0; k < count; ++k) {
        int t = lastIndex_;
        if (k < lastIndex_) {
            free.clear();
            for (int i = 0; i < lastIndex_; ++i)
                if (tiles_[size_t(i)].caption.isEmpty()) free.push_back(i);
            // The clamp pulls any value the source returns into the range of free.
            const int r = std::clamp(randomBelow(int(free.size())), 0, int(free.size()) - 1);
            t = free[size_t(r)];
        }
        Cell& slot = slots_[size_t(k)];
        tiles_[size_t(t)].caption = slot.caption;
        tiles_[size_t(t)].tag = slot.tag;
        // The slot keeps its tag and stays shown with an empty caption; it is waiting for its
        // piece.
        slot.caption.clear();
    }
}

bool Board::pick(int tile) {
    if (tile < 0 || tile >= kBoardSize) return false;
    const Cell& t = tiles_[size_t(tile)];
    // A placed tile is hidden and a tile past the sentence is hidden and empty, so neither can be
    // picked.
    if (!t.shown || t.caption.isEmpty()) return false;
    picked_ = tile;
    const bool isI = t.caption.trimmed().compare(QLatin1String("i"), Qt::CaseInsensitive) == 0;
    // Picking again before a drop only replaces picked_ and moving_.
    moving_ = {isI ? QStringLiteral("I") : t.caption, t.tag, true};
    return true;
}

Board::Drop Board::drop(int slot) {
    if (!moving_.shown || picked_ < 0 || slot < 0 || slot >= kBoardSize) return Drop::Ignored;
    Cell& s = slots_[size_t(slot)];
    if (!s.shown || !s.caption.isEmpty()) return Drop::Ignored;
    // Tags hold piece numbers, so equal words fit each other's slots.
    if (s.tag != moving_.tag) {
        ++wrongCount_;
        return Drop::Miss;
    }
    ++rightCount_;
    s.caption = moving_.caption;
    moving_ = {};
    tiles_[size_t(picked_)].caption.clear();
    tiles_[size_t(picked_)].shown = false;
    picked_ = -1;
    // After all count pieces fit, wordsLeft_ reaches -1 and complete() turns true.
    --wordsLeft_;
    return Drop::Fit;
}

int Board::firstEmptySlot() const {
    for (int i = 0; i <= lastIndex_; ++i)
        if (slots_[size_t(i)].shown && slots_[size_t(i)].caption.isEmpty()) return i;
    return -1;
}

// SentenceModel

namespace {

// Shown by openWithRows when a lesson has no rows.
const QString kNoData = QStringLiteral("系统内没有数据可供使用!");

}  // namespace

void SentenceModel::enter() {
    // resetCounters also zeroes wordsLeft_, so complete() stays false until the next deal.
    board_.resetCounters();
    clearRadios();
    keyPos_ = 0;
    for (int n = 0; n < kRadios && keyPos_ < keys_.size(); ++n) radios_[size_t(n)] = keys_[keyPos_++];
    lessonKey_ = lessonTitle_ = QString::fromUtf8(kDefaultLesson);
    // The default lesson is prepared but closed; start opens it.
    closeLesson();
    prepared_ = true;
}

void SentenceModel::clearRadios() {
    // Keys come from the host only once per model; if lessonKeys throws, keysOpen_ stays false and
    // the next call asks again.
    if (!keysOpen_) {
        keys_ = host_.lessonKeys();
        keysOpen_ = true;
        keyPos_ = 0;
    }
    radios_.fill({});
}

// The next ten keys from where the last filling stopped, back to the first after the last.
void SentenceModel::contSelect() {
    clearRadios();
    if (keyPos_ >= keys_.size()) return;
    for (int n = 0; n < kRadios; ++n) {
        radios_[size_t(n)] = keys_[keyPos_++];
        if (keyPos_ == keys_.size()) {
            // Example with 4 keys from keyPos_ 0: the radios get k0 to k3 twice, then k0 and k1,
            // and keyPos_ ends at 2. When the tenth radio takes the last key, keyPos_ stays at the
            // end, and the next call blanks the list and returns.
            if (n == kRadios - 1) break;
            keyPos_ = 0;
        }
    }
}

void SentenceModel::chooseNode(int stateIndex) {
    startEnabled_ = reciteEnabled_ = false;
    closeLesson();
    lessonTitle_.clear();
    const QString key = lessonKeyOf(stateIndex);
    if (key.isEmpty()) return;  // the root or a book: choose a lesson first
    lessonTitle_ = key;
    // Staying makes the first load show row 0 of the fresh lesson.
    stayOnRow_ = true;
    // The key changes only while the radio list has entries; otherwise only the title changes.
    if (radioShown(0)) lessonKey_ = key;
    prepared_ = true;
    startEnabled_ = true;
}

void SentenceModel::start() {
    stayOnRow_ = true;
    reciteEnabled_ = false;
    if (!prepared_) {
        host_.inform(QStringLiteral("请您先选择教材!"));
        return;
    }
    if (!openWithRows()) return;
    // Staying, so it shows row_: 0 for a freshly opened lesson, the current row otherwise.
    load();
    reciteEnabled_ = true;
}

void SentenceModel::radioClick(int n) {
    if (n < 0 || n >= kRadios) return;
    stayOnRow_ = true;
    if (radioShown(0)) lessonKey_ = radios_[size_t(n)];
    closeLesson();
    // openLesson resets row_ to 0; if the host throws here, the lesson stays closed.
    openLesson();
    if (!rows_.empty()) load();
}

void SentenceModel::prevSentence() {
    if (!openWithRows()) return;
    if (row_ == 0) {
        host_.inform(QStringLiteral("当前已经是第一句了!"));
        return;
    }
    --row_;
    stayOnRow_ = true;
    load();
    reciteEnabled_ = true;
}

void SentenceModel::nextSentence() {
    if (!openWithRows()) return;
    if (row_ + 1 >= rowCount()) {
        host_.inform(QStringLiteral("当前已经是最后一句了!"));
        return;
    }
    // This advances only because every load leaves stayOnRow_ false.
    load();
    reciteEnabled_ = true;
}

namespace {

int currentLesson(const QString& key) {
    const std::optional<int> n = lessonNumber(key);
    // Throws instead of returning, and prevLesson and nextLesson let it propagate.
    if (!n) throw std::runtime_error(QStringLiteral("无法识别课号：%1").arg(key).toStdString());
    return *n;
}

}  // namespace

void SentenceModel::moveToLesson(int number) {
    const QString digits = QStringLiteral("%1").arg(number, 2, 10, QChar(u'0'));
    // For "新概念第二册第01课", 2 gives "新概念第二册第02课"; the title gets only "第02课".
    lessonKey_ = lessonKey_.left(lessonKey_.size() - 3) + digits + QStringLiteral("课");
    lessonTitle_ = QStringLiteral("第") + digits + QStringLiteral("课");
}

void SentenceModel::prevLesson() {
    const int n = currentLesson(lessonKey_);
    if (n <= 1) {
        host_.inform(QStringLiteral("当前已经是第一课了!"));
        return;
    }
    moveToLesson(n - 1);
    closeLesson();
    openLesson();
    stayOnRow_ = true;
    // An empty lesson still loads: the board is cleared and the status reports 0 sentences.
    load();
    reciteEnabled_ = true;
}

void SentenceModel::nextLesson() {
    const int n = currentLesson(lessonKey_);
    // A key holds two digits: there is no lesson after 99.
    if (n >= 99) {
        host_.inform(QStringLiteral("当前已经是最后一课了!"));
        return;
    }
    moveToLesson(n + 1);
    closeLesson();
    try {
        openLesson();
    } catch (const std::exception&) {
        closeLesson();  // an unreadable lesson counts as a missing one
    }
    if (rows_.empty()) {
        host_.inform(QStringLiteral("当前已经是最后一课了!"));
        return;
    }
    stayOnRow_ = true;
    load();
    reciteEnabled_ = true;
}

void SentenceModel::load() {
    if (!open_) return;
    // Example: with 5 rows at row 4 and no stay, row_ wraps to 0.
    if (stayOnRow_)
        stayOnRow_ = false;
    else if (row_ + 1 >= rowCount())
        row_ = 0;
    else
        ++row_;
    const bool any = !rows_.empty();
    status_ = QStringLiteral("您当前学习的是%1!本课共有%2句,当前是第%3句!")
                  .arg(lessonTitle_)
                  .arg(rowCount())
                  .arg(any ? row_ + 1 : 0);
    meaning_ = any ? rows_[size_t(row_)].chin : QString();
    // With no rows an empty sentence is dealt, which clears the board.
    board_.deal(any ? rows_[size_t(row_)].engl : QString(), [this](int n) { return random_.below(n); });
}

void SentenceModel::recite() {
    if (open_ && row_ < rowCount()) host_.speak(rows_[size_t(row_)].engl);
}

bool SentenceModel::pick(int tile) {
    if (!board_.pick(tile)) return false;
    // This speaks the tile's caption as dealt, not the "I" form that moving() may hold.
    host_.speak(board_.tile(tile).caption);
    return true;
}

void SentenceModel::openLesson() {
    // If lessonRows throws, open_ and row_ keep their old values.
    rows_ = host_.lessonRows(lessonKey_);
    open_ = true;
    row_ = 0;
}

void SentenceModel::closeLesson() {
    open_ = false;
    rows_.clear();
    row_ = 0;
}

bool SentenceModel::openWithRows() {
    if (!open_) openLesson();
    // An empty lesson stays open, so the next call skips openLesson.
    if (rows_.empty()) {
        host_.inform(kNoData);
        return false;
    }
    return true;
}

}  // namespace qv::sentence
