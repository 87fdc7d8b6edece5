#include "CardGame.h"

#include <algorithm>

namespace qv::farhollow {

namespace {

const QString kHintTitle = QStringLiteral("恭喜！ 回答正确...");

// The diamond: seven levels 70 pixels apart holding 1, 2, 3, 4, 3, 2 and 1 cards, 140 pixels apart.
constexpr Point kDiamond[CardGame::kRows][CardGame::kCols] = {
    {{0, 0}, {-70, 70}, {70, 70}, {-140, 140}},
    {{0, 140}, {140, 140}, {-210, 210}, {-70, 210}},
    {{70, 210}, {210, 210}, {-140, 280}, {0, 280}},
    {{140, 280}, {-70, 350}, {70, 350}, {0, 420}},
};
constexpr int kDiamondHeight = 490;  // seven levels of 70 pixels

}  // namespace

CardGame::CardGame(CardHost& host, qv::shared::Study& study, qv::ui::Random& random)
    : host_(host), study_(study), random_(random) {
    clearCells(true);
}

Point CardGame::diamondOffset(int row, int col) { return kDiamond[row][col]; }

Point CardGame::toPicture(Point p, int tableW, int tableH, int picW, int picH) {
    if (tableW <= 0 || tableH <= 0) return p;
    return {p.x * picW / tableW, p.y * picH / tableH};
}

void CardGame::setTable(int width, int height) {
    tableW_ = width;
    tableH_ = height;
    actCalculateExecute();
    moveImagesToPlaces();
    dealX_ = deck().x;
    if (!dealOn_) dealY_ = deck().y;
}

void CardGame::actCalculateExecute() {
    if (layout_ == Layout::Rectangle) {
        baseX_ = (tableW_ - (kCardWidth + kGapX) * kCols + kGapX) / 2;
        baseY_ = (tableH_ - (kCardHeight + kGapY) * (kRows - 1)) / 2;
    } else {
        baseX_ = (tableW_ - kCardWidth) / 2;
        baseY_ = (tableH_ - kDiamondHeight) / 2 + 20;
    }
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c) {
            TWord& cell = at(r, c).cell;
            if (layout_ == Layout::Rectangle) {
                cell.X = c * (kGapX + kCardWidth) + baseX_;
                cell.Y = r * (kGapY + kCardHeight) + baseY_ + 20;
            } else {
                cell.X = baseX_ + kDiamond[r][c].x;
                cell.Y = baseY_ + kDiamond[r][c].y;
            }
        }
}

void CardGame::moveImagesToPlaces() {
    for (auto& row : places_)
        for (Place& p : row) {
            p.face.r.x = p.back.r.x = p.cell.X;
            p.face.r.y = p.back.r.y = p.cell.Y;
            p.shadow.r.x = p.cell.X + kShadowOffset;
            p.shadow.r.y = p.cell.Y + kShadowOffset;
        }
}

// Every image at its place, card-sized and hidden, carrying no word.
void CardGame::actCreateExecute() {
    for (auto& row : places_)
        for (Place& p : row) {
            p.face.r = p.back.r = {p.cell.X, p.cell.Y, kCardWidth, kCardHeight};
            p.shadow.r = {p.cell.X + kShadowOffset, p.cell.Y + kShadowOffset, kCardWidth, kCardHeight};
            p.face.shown = p.back.shown = p.shadow.shown = false;
            p.face.wordId = p.back.wordId = 0;
            p.face.recNo = p.back.recNo = 0;
        }
}

void CardGame::clearCells(bool otherText) {
    for (auto& row : places_)
        for (Place& p : row) {
            p.cell.Text.clear();
            if (otherText) p.cell.OtherText.clear();
            p.cell.WordId = 0;
            p.cell.RecNo = 0;
            p.cell.Status = kUnfilled;
        }
}

bool CardGame::defer(Request r, Layout layout) {
    if (!busy_) return false;
    if (r == Request::Close) {
        closeDeferred_ = true;
    } else if (r == Request::Layout) {
        deferred_ = Request::Layout;
        deferredLayout_ = layout;
    } else if (!deferred_) {
        deferred_ = Request::NewGame;  // a layout change asked for earlier starts a new game anyway
    }
    return true;
}

void CardGame::stopTurn() { turnOn_ = false; }

void CardGame::forgetOpenCards() { prevRow_ = prevCol_ = curRow_ = curCol_ = -1; }

void CardGame::beginNewGame() {
    // A turn still running would finish on the new table, and its card would be compared with the
    // first card of the new game.
    stopTurn();
    forgetOpenCards();
    dealOn_ = false;
    stopEnabled_ = true;
    paused_ = false;
    dealt_ = 0;
    actCalculateExecute();
    actCreateExecute();
    hint_.shown = false;
    actDisCompExecute();
    clearCells(false);
}

bool CardGame::dealGroup() {
    std::optional<qv::shared::StudyGroup> group = study_.newGroup();
    if (!group || group->words.empty()) return false;
    words_ = std::move(group->words);
    pos_ = 0;
    RandWordExecute();
    BrushViewExecute();
    stopEnabled_ = true;
    startDeal();
    return true;
}

void CardGame::changeLayout(Layout l) {
    stopTurn();
    forgetOpenCards();
    layout_ = l;
    stopEnabled_ = false;
    clearCells(true);
    actCalculateExecute();
    actCreateExecute();
}

Point CardGame::FindFreeCell(int r0, int c0) const {
    int r = r0, c = c0;
    for (int i = 1; taken(r, c) && i < std::max(kRows, kCols); ++i) {
        r = std::max(r0 - i, 0);
        c = std::max(c0 - i, 0);
        for (; r < r0 + i && r < kRows - 1; ++r)
            if (!taken(r, c)) return {r, c};
        for (; c < c0 + i && c < kCols - 1; ++c)
            if (!taken(r, c)) return {r, c};
        r = std::min(r, kRows - 1);
        for (; r > r0 - i && r > 0; --r)
            if (!taken(r, c)) return {r, c};
        c = std::min(c, kCols - 1);
        for (; c > c0 - i && c > 0; --c)
            if (!taken(r, c)) return {r, c};
    }
    return {r, c};
}

Point CardGame::randomFreePlace() {
    const int r = random_.below(kRows);
    const int c = random_.below(kCols);
    return taken(r, c) ? FindFreeCell(r, c) : Point{r, c};
}

// Fills exactly the empty places, pair by pair; a list that runs out is selected again, so a small
// group is dealt twice. With no more words the remaining places stay empty (WordId 0).
void CardGame::RandWordExecute() {
    const int pairs = (kCards - dealt_) / 2;
    for (int i = 0; i < pairs; ++i) {
        if (pos_ >= words_.size()) {
            std::optional<std::vector<CardWord>> fresh = study_.selectGroup();
            if (!fresh || fresh->empty()) return;
            words_ = std::move(*fresh);
            pos_ = 0;
        }
        const CardWord& w = words_[pos_];
        const int recNo = int(pos_) + 1;
        for (int kind : {kWordCard, kMeaningCard}) {
            const Point p = randomFreePlace();
            TWord& cell = at(p.x, p.y).cell;
            if (cell.WordId != 0) return;  // no empty place left
            cell.WordId = w.id;
            cell.Text = kind == kWordCard ? w.word : w.meaning;
            cell.OtherText = kind == kWordCard ? w.meaning : w.word;
            cell.RecNo = recNo;
            cell.Status = kind;
        }
        ++pos_;
    }
}

void CardGame::BrushViewExecute() {
    for (auto& row : places_)
        for (Place& p : row)
            for (CardImage* img : {&p.face, &p.back}) {
                img->wordId = p.cell.WordId;
                img->word = p.cell.Text;
                img->status = p.cell.Status;
                img->recNo = p.cell.RecNo;
            }
    host_.facesPainted();
}

void CardGame::startDeal() { dealOn_ = true; }

void CardGame::actEnCompExecute() {
    cardsDisabled_ = false;
    paused_ = false;  // a deal or a hint that enables the cards ends a pause made meanwhile
}

void CardGame::actDisCompExecute() { cardsDisabled_ = true; }

void CardGame::dealTick() {
    if (!dealOn_) return;
    Place* target = nullptr;
    for (auto& row : places_) {
        for (Place& p : row)
            if (!p.face.shown && !p.back.shown) {
                target = &p;
                break;
            }
        if (target) break;
    }
    // The deal ends with sixteen cards down, however the count stands: a full table ends it too.
    if (target && dealt_ < kCards) {
        if (target->back.r.y - dealY_ > kDealStep) {
            dealY_ += kDealStep;
            return;
        }
        dealY_ = target->back.r.y;
        if (target->back.r.x + kDealStep < dealX_) {
            dealX_ -= kDealStep;
            return;
        }
        target->back.shown = true;
        target->shadow.shown = true;
        dealX_ = deck().x;
        dealY_ = deck().y;
        ++dealt_;
        if (dealt_ < kCards) return;
    }
    dealt_ = kCards;
    for (auto& row : places_)
        for (Place& p : row) p.face.shown = true;
    dealOn_ = false;
    actEnCompExecute();
}

void CardGame::backPressed(int row, int col) {
    const Place& p = place(row, col);
    if (turnOn_ || busy_ || cardsDisabled_ || !p.back.shown || p.back.r.h <= 0) return;
    host_.cardTouched(p.back.status, p.back.word);
    prevRow_ = curRow_;
    prevCol_ = curCol_;
    curRow_ = row;
    curCol_ = col;
    if (curRow_ != prevRow_ || curCol_ != prevCol_) turnOn_ = true;
}

bool CardGame::facePressed(int row, int col, bool rightButtonAlone) {
    const Place& p = place(row, col);
    if (busy_ || cardsDisabled_ || !p.face.shown) return false;
    host_.cardTouched(p.face.status, p.face.word);
    return rightButtonAlone;
}

void CardGame::turnTick() {
    if (!turnOn_) return;
    Place& p = at(curRow_, curCol_);
    if (p.back.r.h > kTurnStep) {
        for (CardImage* img : {&p.back, &p.face, &p.shadow}) {
            img->r.h -= kTurnStep;
            img->r.y += kTurnStep / 2;
        }
    } else {
        p.back.r.h = 0;
        if (p.face.r.h < kCardHeight + kTurnStep)
            for (CardImage* img : {&p.face, &p.shadow}) {
                img->r.h += kTurnStep;
                img->r.y -= kTurnStep / 2;
            }
    }
    if (p.face.r.h < kCardHeight) return;
    p.face.r.h = kCardHeight;
    turnOn_ = false;
    matchTest();
}

void CardGame::matchTest() {
    if (prevRow_ < 0 || prevCol_ < 0) return;
    Place& a = at(prevRow_, prevCol_);
    const Place& b = at(curRow_, curCol_);
    // An empty place carries WordId 0 whatever its status: only real words can match.
    const bool matched = a.face.wordId >= 1 && a.face.wordId == b.face.wordId && a.face.status != b.face.status;
    if (matched) {
        match();
        return;
    }
    a.back.r.h = kCardHeight;
    a.back.r.y = a.face.r.y;
}

// From the match test to the end of the fade the game is busy: card clicks are refused and a new
// game, a layout change or a close waits, so the two faces being faded stay as they are. A failing
// answer write ends it early and leaves the pair open.
void CardGame::match() {
    busy_ = true;
    struct Release {
        CardGame& g;
        bool armed = true;
        ~Release() {
            if (!armed) return;
            g.busy_ = false;
            g.deferred_.reset();
            g.closeDeferred_ = false;
        }
    } release{*this};
    fadePair_ = {Point{prevRow_, prevCol_}, Point{curRow_, curCol_}};  // the pair, whatever runs meanwhile
    actLinkExecute();
    ShowMatchHint(curRow_, curCol_);
    host_.processPending();
    actRightExecute();
    release.armed = false;
}

void CardGame::actRightExecute() {
    ++score_;
    host_.processPending();
    study_.recordAnswer(at(fadePair_[1].x, fadePair_[1].y).face.wordId, true);
    actFreeExecute();
}

// Removing the pair: its cells are emptied and the table cleared of the line at once; the faces fade
// (VanishPair) and the rest follows when the fade ends (finishFade).
void CardGame::actFreeExecute() {
    actDisCompExecute();
    for (Point p : fadePair_) {
        Place& pl = at(p.x, p.y);
        pl.shadow.shown = false;
        pl.cell.WordId = 0;
        pl.cell.RecNo = 0;
    }
    link_.reset();
    host_.tableChanged();
    VanishPair();
}

// The fade of the captured pair runs on fadeTick.
void CardGame::VanishPair() {
    fadeFrame_ = 0;
    fading_ = true;
}

void CardGame::actLinkExecute() {
    if (prevRow_ < 0 || prevCol_ < 0 || curRow_ < 0 || curCol_ < 0) return;
    const Rect& pr = at(prevRow_, prevCol_).face.r;
    const Rect& cr = at(curRow_, curCol_).face.r;
    Point p{pr.x, pr.y}, c{cr.x, cr.y};
    if (c.y > p.y) {  // bottom middle of the upper card to top middle of the lower one
        p.x += kCardWidth / 2;
        p.y += kCardHeight;
        c.x += kCardWidth / 2;
    }
    if (c.y == p.y) {  // facing middles of the sides
        if (p.x < c.x) {
            p.x += kCardWidth;
            p.y += kCardHeight / 2;
            c.y += kCardHeight / 2;
        }
        if (p.x > c.x) {
            p.y += kCardHeight / 2;
            c.y += kCardHeight / 2;
            c.x += kCardWidth;
        }
    }
    if (c.y < p.y) {
        p.x += kCardWidth / 2;
        c.y += kCardHeight;
        c.x += kCardWidth / 2;
    }
    link_ = Line{p, c};
    host_.tableChanged();
}

void CardGame::ShowMatchHint(int row, int col) {
    const TWord& cell = at(row, col).cell;
    const bool meaning = cell.Status == kMeaningCard;
    nextTitle_ = kHintTitle;
    nextWord_ = meaning ? cell.OtherText : cell.Text;
    nextMeaning_ = meaning ? cell.Text : cell.OtherText;
    hintStep_ = kHintFirstStep;
    hintOn_ = true;
}

void CardGame::drawHintLines() {
    hint_.title = nextTitle_;
    hint_.word = nextWord_;
    hint_.meaning = nextMeaning_;
    hint_.clearedFrom = -1;
}

void CardGame::hintTick() {
    if (!hintOn_) return;
    hint_.shown = true;
    if (firstHint_) {
        drawHintLines();
        hintOn_ = false;
        actEnCompExecute();
    } else if (hintStep_ >= 0) {
        hint_.clearedFrom = kHintStrip * hintStep_;  // strips right to left; the one for 10 lies beyond
    } else {
        drawHintLines();
        hintOn_ = false;
        if (dealOn_)
            actDisCompExecute();
        else
            actEnCompExecute();
    }
    --hintStep_;
    firstHint_ = false;
}

void CardGame::fadeTick() {
    if (!fading_) return;
    ++fadeFrame_;
    host_.fadeFrame(fadeFrame_);
    if (fadeFrame_ >= kFadeFrames) finishFade();
}

void CardGame::finishFade() {
    for (Point pt : fadePair_) {
        Place& p = at(pt.x, pt.y);
        p.face.shown = false;
        p.shadow.r = {p.cell.X + kShadowOffset, p.cell.Y + kShadowOffset, kCardWidth, kCardHeight};
        p.back.r = {p.cell.X, p.cell.Y, kCardWidth, kCardHeight};
        p.back.shown = false;
    }
    fading_ = false;
    actEnCompExecute();
    dealt_ -= 2;
    if (reNumber_ * 2 >= dealt_) redeal();
    forgetOpenCards();
    busy_ = false;

    if (closeDeferred_) {
        closeDeferred_ = false;
        deferred_.reset();
        host_.runDeferred(Request::Close);
    } else if (deferred_) {
        const Request r = *deferred_;
        deferred_.reset();
        host_.runDeferred(r);
    }
}

// Few cards left: "重发" takes the rest away unrecorded and deals sixteen new ones, "补空" deals new
// pairs into the gaps only.
void CardGame::redeal() {
    actDisCompExecute();
    if (redeal_ == RedealMode::Again) {
        dealt_ = 0;
        for (auto& row : places_)
            for (Place& p : row) {
                p.face.shown = p.back.shown = p.shadow.shown = false;
                p.face.wordId = p.back.wordId = 0;
                p.face.recNo = p.back.recNo = 0;
                p.cell.WordId = 0;
                p.cell.RecNo = 0;
            }
    }
    RandWordExecute();
    BrushViewExecute();
    startDeal();
}

void CardGame::togglePause() {
    if (paused_) {
        paused_ = false;
        if (!dealOn_ && !busy_) actEnCompExecute();
    } else {
        paused_ = true;
        actDisCompExecute();
    }
}

int CardGame::currentWordId() const {
    if (curRow_ < 0 || curCol_ < 0) return 0;
    const int id = place(curRow_, curCol_).cell.WordId;
    return id >= 1 ? id : 0;
}

}  // namespace qv::farhollow
