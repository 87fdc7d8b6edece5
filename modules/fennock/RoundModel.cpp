/*
 * Runs one player's round. startRound loads the filtered word rows, and refillDeck turns random
 * picks into word and meaning pairs and a deal order. dealRow, driven by tick or dealNow, pushes
 * every column down one row and lays a new card per column on row 0. Board and hand slots hold raw
 * pointers into live_, which owns the cards; each card's picture is made and released through the
 * host alongside it. take and drop move cards between a column's bottom and the hand, drop then
 * runs checkMatches, and endRound stops play when a column has no room. Every change is drawn at
 * once and handed with the score to host_.sendBoard.
 */
#include "RoundModel.h"

#include <algorithm>

#include "text/gb2312.h"
#include "text/qgb2312.h"

namespace qv::fennock {

namespace {

// The text in GB2312, cut by truncateGb2312 to at most kTextBytes (64) bytes, the form every card
// text takes here.
QByteArray cardText(const QString& text) {
    const QByteArray gb = qv::text::toGb2312(text);
    const auto cut =
        qv::text::truncateGb2312(std::string_view(gb.constData(), std::size_t(gb.size())), RoundModel::kTextBytes);
    return QByteArray(cut.data(), qsizetype(cut.size()));
}

// A kind past the meaning kind marks a card in its fade. Null counts as not fading, so gaps are
// skipped.
bool isFading(const BoardCard* c) { return c && c->kind > kBoardCardMeaning; }

}  // namespace

RoundModel::RoundModel(RoundHost& host, qv::ui::Clock& clock, qv::ui::Random& random)
    : host_(host), clock_(clock), random_(random) {}

RoundModel::~RoundModel() {
    // Only the pictures are released by hand; the cards themselves go with live_.
    for (auto& c : live_) host_.deletePicture(c->surface);
}

int RoundModel::handCount() const {
    return int(std::count_if(hand_.begin(), hand_.end(), [](const BoardCard* c) { return c != nullptr; }));
}

RoundModel::Start RoundModel::startRound(const GameOpt& options) {
    if (playing_) return Start::AlreadyPlaying;
    const GameOpt opt = options.checked();
    // The query comes first: a round that cannot get words leaves nothing half started.
    std::vector<WordRow> eligible;
    if (const Start loaded = loadWords(opt, eligible); loaded != Start::Started) return loaded;

    // words_ must be set before refillDeck, which draws from it. pairs_ and deck_ are left as they
    // are; clearPairs is what empties them.
    words_ = std::move(eligible);
    options_ = opt;
    column_ = kStartColumn;
    score_ = 0;
    opponentScore_ = 0;
    playing_ = true;
    emptyBoard();
    host_.play(Sound::Go);
    refillDeck();
    nextDealAt_ = clock_.nowMs() + options_.intervalMs;
    dealRow();
    return Start::Started;
}

RoundModel::Start RoundModel::loadWords(const GameOpt& options, std::vector<WordRow>& words) {
    auto rows = host_.queryWords(gradeBooks(options.grades));
    if (!rows) return Start::QueryFailed;
    words.clear();
    for (auto& r : *rows)
        if (r.id >= 0 && r.id < kMaxWordId) words.push_back(std::move(r));
    return words.empty() ? Start::NoWords : Start::Started;
}

RoundModel::Start RoundModel::checkWords(const GameOpt& options) {
    std::vector<WordRow> words;
    return loadWords(options.checked(), words);
}

void RoundModel::startForTest(const GameOpt& options) {
    options_ = options.checked();
    emptyBoard();
    playing_ = true;
    column_ = kStartColumn;
    score_ = 0;
    nextDealAt_ = clock_.nowMs() + options_.intervalMs;
}

void RoundModel::clearPairs() {
    pairs_.clear();
    deck_.clear();
}

bool RoundModel::pickWord(int& row) {
    if (words_.empty()) return false;
    row = random_.below(int(words_.size()));
    return true;
}

bool RoundModel::refillDeck() {
    // Each call adds kPairsPerRefill (12) new pairs. It then appends a deal order over every pair
    // accumulated in pairs_, so the order covers earlier pairs again as well as the new ones.
    for (int k = 0; k < kPairsPerRefill; ++k) {
        int row = 0;
        if (!pickWord(row)) return false;
        // A word already among the list's first k pairs gets one more draw, kept whatever it is.
        for (int p = 0; p < k && 2 * p < int(pairs_.size()); ++p)
            if (pairs_[std::size_t(2 * p)].wordId == words_[std::size_t(row)].id) {
                pickWord(row);
                break;
            }
        const WordRow& w = words_[std::size_t(row)];
        // Word first, meaning second: pair p is pairs_[2p] and pairs_[2p + 1], which the deal
        // order below relies on.
        pairs_.push_back({w.id, kBoardCardWord, cardText(w.word)});
        pairs_.push_back({w.id, kBoardCardMeaning, cardText(w.meaning)});
    }
    // The deal order over every pair of the round: batches of twelve pairs, each card dealt
    // `repeat` times, words and meanings of a batch never more than three apart.
    std::vector<int> work(pairs_.size() / 2);
    for (int i = 0; i < int(work.size()); ++i) work[std::size_t(i)] = i;
    while (!work.empty()) {
        std::vector<int> batch;
        while (int(batch.size()) < kPairsPerRefill && !work.empty()) {
            const int i = random_.below(int(work.size()));
            batch.push_back(work[std::size_t(i)]);
            work.erase(work.begin() + i);
        }
        int meanings = 0, wordsDealt = 0;
        for (int rep = 0; rep < options_.repeat; ++rep) {
            std::vector<const DeckCard*> bag;
            for (int p : batch) {
                bag.push_back(&pairs_[std::size_t(2 * p)]);
                bag.push_back(&pairs_[std::size_t(2 * p + 1)]);
            }
            while (!bag.empty()) {
                // Drawn among the cards the balance allows, so the draw always ends.
                std::vector<std::size_t> allowed;
                for (std::size_t i = 0; i < bag.size(); ++i) {
                    const bool meaning = bag[i]->kind == kBoardCardMeaning;
                    // A meaning is allowed while meanings lead words by at most 2, and a word
                    // likewise. After 3 meanings and 0 words, only words can be drawn. The
                    // counters carry across repeats of a batch.
                    if (meaning ? meanings - wordsDealt <= 2 : wordsDealt - meanings <= 2) allowed.push_back(i);
                }
                const std::size_t pick = allowed[std::size_t(random_.below(int(allowed.size())))];
                (bag[pick]->kind == kBoardCardMeaning ? meanings : wordsDealt) += 1;
                deck_.push_back(*bag[pick]);
                bag.erase(bag.begin() + std::ptrdiff_t(pick));
            }
        }
    }
    return true;
}

BoardCard* RoundModel::newCard(int wordId, int kind, const QByteArray& text) {
    // The card belongs to live_. The returned pointer stays valid until freeCard or emptyBoard.
    auto card = std::make_unique<BoardCard>(BoardCard{wordId, kind, nullptr});
    card->surface = host_.makePicture(kind, text);
    live_.push_back(std::move(card));
    return live_.back().get();
}

void RoundModel::freeCard(BoardCard* card) {
    if (!card) return;
    host_.deletePicture(card->surface);
    // Erasing the unique_ptr destroys the card, so callers clear any slot still holding it.
    std::erase_if(live_, [card](const auto& c) { return c.get() == card; });
}

void RoundModel::emptyBoard() {
    // The previous round's cards and pictures go with it.
    for (auto& c : live_) host_.deletePicture(c->surface);
    live_.clear();
    board_.fill(nullptr);
    hand_.fill(nullptr);
    for (auto& t : texts_) t.clear();
    for (auto& t : handTexts_) t.clear();
    offset_ = 0;
}

void RoundModel::placeForTest(int column, int row, int wordId, int kind, const QByteArray& text) {
    const int i = boardIndex(column, row);
    freeCard(board_[i]);
    board_[i] = newCard(wordId, kind, text);
    texts_[i] = text;
}

void RoundModel::handForTest(int slot, int wordId, int kind, const QByteArray& text) {
    freeCard(hand_[slot]);
    hand_[slot] = newCard(wordId, kind, text);
    handTexts_[slot] = text;
}

void RoundModel::drawNow() { host_.draw(board_.data(), hand_.data(), offset_, column_); }

void RoundModel::redraw() { drawNow(); }

void RoundModel::send() { host_.sendBoard(board_.data(), score_); }

void RoundModel::move(int from, int to) {
    // The destination is overwritten without freeing, so callers only move into an empty slot.
    board_[to] = board_[from];
    texts_[to] = texts_[from];
    board_[from] = nullptr;
    texts_[from].clear();
}

void RoundModel::dealRow() {
    if (!playing_) return;
    const int h = handCount();
    // Bottom row first, so each card moves into a slot whose card has already moved down or was
    // empty.
    for (int r = kBoardRows - 1; r >= 0; --r)
        for (int c = 0; c < kBoardColumns; ++c) {
            if (!board_[boardIndex(c, r)]) continue;
            // The bottom row, or the row just above the hand under the player, has no room left.
            if (r == kBoardRows - 1 || (c == column_ && r == kBoardRows - 1 - h)) {
                endRound(true);
                return;
            }
            move(boardIndex(c, r), boardIndex(c, r + 1));
        }
    if (deck_.size() < std::size_t(kBoardColumns)) refillDeck();
    // A row is six cards or nothing.
    if (deck_.size() >= std::size_t(kBoardColumns)) {
        for (int c = 0; c < kBoardColumns; ++c) {
            const DeckCard d = deck_.front();
            deck_.pop_front();
            board_[boardIndex(c, 0)] = newCard(d.wordId, d.kind, d.text);
            texts_[boardIndex(c, 0)] = d.text;
        }
    }
    // The new row starts one card height up and slides down. At 2 px per 20 ms, the 44 px take 22
    // steps, or 440 ms.
    offset_ = -kCardHeight;
    slideStartedAt_ = clock_.nowMs();
    drawNow();
    send();
}

void RoundModel::tick() {
    if (!playing_) return;
    const std::int64_t now = clock_.nowMs();
    if (offset_ < 0) {
        // Steps since the slide began: 100 ms gives 5 steps and offset -44 + 10 = -34, capped at
        // 0. It redraws only when the offset changes.
        const auto steps = (now - slideStartedAt_) / kScrollStepMs;
        const int next = int(std::min<std::int64_t>(0, -kCardHeight + kScrollStepPx * steps));
        if (next != offset_) {
            offset_ = next;
            drawNow();
        }
    }
    if (now >= nextDealAt_) {
        nextDealAt_ = now + options_.intervalMs;
        dealRow();
    }
}

int RoundModel::msUntilDue() const {
    if (!playing_) return -1;
    const std::int64_t now = clock_.nowMs();
    std::int64_t due = nextDealAt_ - now;
    // While sliding, the next 20 ms step may come sooner: 30 ms into the slide it is 10 ms away.
    // An overdue deal gives 0.
    if (offset_ < 0) due = std::min<std::int64_t>(due, kScrollStepMs - (now - slideStartedAt_) % kScrollStepMs);
    return int(std::max<std::int64_t>(0, due));
}

void RoundModel::dealNow() {
    if (!playing_) return;
    nextDealAt_ = clock_.nowMs() + options_.intervalMs;
    dealRow();
}

void RoundModel::pointerAt(int x) {
    if (!playing_ || x / kCardWidth == column_) return;
    // Column from x in card widths, clamped to the board: a pointer past the right edge picks the
    // last column.
    const int target = std::clamp(x / kCardWidth, 0, kBoardColumns - 1);
    if (target == column_) return;
    // h is the highest filled hand slot plus one, the depth the hand hangs below the column.
    int h = 0;
    for (int s = 0; s < kHandSlots; ++s)
        if (hand_[s]) h = s + 1;
    // The hand hangs below the column: it must fit under the target's cards.
    for (int r = kBoardRows - h; r < kBoardRows; ++r)
        if (board_[boardIndex(target, r)]) return;
    column_ = target;
    drawNow();
}

void RoundModel::take() {
    if (!playing_) return;
    host_.play(Sound::GetCard);
    if (hand_[kHandSlots - 1]) return;
    int row = -1;
    for (int r = kBoardRows - 1; r >= 0 && row < 0; --r)
        if (board_[boardIndex(column_, r)]) row = r;
    if (row < 0) return;
    int slot = 0;
    while (hand_[slot]) ++slot;
    const int i = boardIndex(column_, row);
    hand_[slot] = board_[i];
    handTexts_[slot] = texts_[i];
    board_[i] = nullptr;
    texts_[i].clear();
    drawNow();
    send();
    if (hand_[slot]->kind == kBoardCardWord) host_.speak(handTexts_[slot]);
}

void RoundModel::drop() {
    if (!playing_ || !hand_[0]) return;
    int i = -1;
    for (int r = 0; r < kBoardRows && i < 0; ++r)
        if (!board_[boardIndex(column_, r)]) i = r;
    if (i < 0) {
        endRound(true);
        return;
    }
    int row = i;
    // Last slot first, so cards taken from a column and dropped back on it return in their
    // original order.
    for (int s = kHandSlots - 1; s >= 0; --s) {
        if (!hand_[s]) continue;
        board_[boardIndex(column_, row)] = hand_[s];
        texts_[boardIndex(column_, row)] = handTexts_[s];
        hand_[s] = nullptr;
        handTexts_[s].clear();
        if (row == kBoardRows) {  // the stored row 15: the column overflowed
            endRound(true);
            return;
        }
        ++row;
    }
    drawNow();
    // Starts one row above the first dropped card, so that card is tested against the card it now
    // touches.
    checkMatches(std::max(i - 1, 0));
    send();
}

void RoundModel::checkMatches(int start) {
    const int c = column_;
    if (c < 0) return;
    bool matched = false;
    int a = std::max(start, 0);
    while (a < kBoardRows - 1 && board_[boardIndex(c, a + 1)]) {
        BoardCard* top = board_[boardIndex(c, a)];
        BoardCard* below = board_[boardIndex(c, a + 1)];
        // A match needs the same word id, one word and one meaning, and neither card already
        // fading.
        if (top && top->wordId == below->wordId && top->kind != below->kind && !isFading(top) && !isFading(below)) {
            host_.grayPair(top->surface, below->surface);
            const bool wordOnTop = top->kind == kBoardCardWord;
            const QByteArray& word = texts_[boardIndex(c, wordOnTop ? a : a + 1)];
            const QByteArray& meaning = texts_[boardIndex(c, wordOnTop ? a + 1 : a)];
            host_.showPair(word + "  " + meaning);
            drawNow();
            top->kind = below->kind = kBoardCardFadeStart;
            ++score_;
            host_.present();
            matched = true;
            // Both matched cards are skipped, so word, meaning, word of one id scores once per
            // pass.
            a += 2;
        } else {
            a += 1;
        }
    }
    if (!matched) return;
    // The fade blocks for 16 × 20 = 320 ms through host_.pause. Each step raises every fading kind
    // in the column by kBoardCardFadeStart.
    for (int step = 0; step < kFadeSteps; ++step) {
        for (int r = 0; r < kBoardRows; ++r)
            if (BoardCard* k = board_[boardIndex(c, r)]; isFading(k)) k->kind += kBoardCardFadeStart;
        drawNow();
        host_.present();
        host_.pause(kFadeStepMs);
    }
    for (int r = 0; r < kBoardRows; ++r) {
        const int i = boardIndex(c, r);
        if (!isFading(board_[i])) continue;
        freeCard(board_[i]);
        board_[i] = nullptr;
        texts_[i].clear();
    }
    // Closes the gaps: each card moves up to the first empty row above it. The check restarts one
    // row above its new place, so chains can match.
    for (int r = 1; r < kBoardRows; ++r) {
        if (!board_[boardIndex(c, r)]) continue;
        int j = 0;
        while (j < r && board_[boardIndex(c, j)]) ++j;
        if (j < r) {
            move(boardIndex(c, r), boardIndex(c, j));
            checkMatches(std::max(j - 1, 0));
        }
    }
    drawNow();
}

void RoundModel::giveUp() {
    if (playing_) endRound(true);
}

void RoundModel::opponentLost() {
    if (playing_) endRound(false);
}

void RoundModel::abandon() {
    if (!playing_) return;
    // Unlike endRound, neither won_ nor lost_ changes and nothing is sent.
    playing_ = false;
    emptyBoard();
    column_ = -1;
    redrawIdle();
}

// Counts the round into lost_ or won_, and only a loss is announced with sendLost. The last frame
// is drawn while column_ still holds the player's column. The -1 set afterwards keeps later
// redraws and checkMatches off any column.
void RoundModel::endRound(bool lost) {
    playing_ = false;
    (lost ? lost_ : won_) += 1;
    if (lost) {
        host_.play(Sound::Lose);
        host_.sendLost();
    } else {
        host_.play(Sound::Win);
    }
    offset_ = 0;
    drawNow();
    host_.showResult(lost);
    column_ = -1;
}

}  // namespace qv::fennock
