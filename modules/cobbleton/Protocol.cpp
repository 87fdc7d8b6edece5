#include "Protocol.h"

#include <array>

namespace qv::cobbleton::proto {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isFlag(char c) { return c == '0' || c == '1'; }
bool ipChar(char c) { return isDigit(c) || c == '.'; }
char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

constexpr qsizetype kMaxNumberRun = 16;  // a score's digits or an address's digits and dots, with room
constexpr qsizetype kCellReach = 512;    // how far a cell's "4ARS" is looked for when telling its start
constexpr qsizetype kWait = -1;          // a message's end has not arrived yet
constexpr qsizetype kMaxClassSpan = 11;  // the longest marker, "服务IP地址:"

// A decimal number as the wire writes it: optional "-", digits, no leading zeros, fits an int.
std::optional<int> number(const QByteArray& s) {
    const qsizetype start = s.startsWith('-') ? 1 : 0;
    const qsizetype digits = s.size() - start;
    if (digits < 1 || digits > 9) return std::nullopt;
    if (digits > 1 && s[start] == '0') return std::nullopt;
    int v = 0;
    for (qsizetype i = start; i < s.size(); ++i) {
        if (!isDigit(s[i])) return std::nullopt;
        v = v * 10 + (s[i] - '0');
    }
    return start ? -v : v;
}

void appendNumber(QByteArray& out, qint64 v) {
    char digits[24];
    int k = 0;
    quint64 u = v < 0 ? quint64(0) - quint64(v) : quint64(v);
    do {
        digits[k++] = char('0' + u % 10);
        u /= 10;
    } while (u);
    if (v < 0) out += '-';
    while (k) out += digits[--k];
}

const QByteArray& nameMark(char kind) { return kind == MSG_USERINFO ? kMarkName2 : kMarkName3; }
const QByteArray& scoreMark(char kind) { return kind == MSG_USERINFO ? kMarkScore2 : kMarkScore3; }
const QByteArray& numberMark(char kind) { return kind == MSG_USERINFO ? kMarkNumber2 : kMarkNumber3; }
// The marker before a view message's address.
const QByteArray& addressMark(char kind) { return kind == MSG_VIEWREADY ? kMarkServerIp : kMarkClientIp; }

bool bytesAt(QByteArrayView buf, qsizetype at, const QByteArray& what) {
    return buf.size() - at >= what.size() && buf.sliced(at, what.size()) == QByteArrayView(what);
}

// The bytes that have arrived from `at` could still be `what` (letters in either case).
bool prefixOf(QByteArrayView buf, qsizetype at, const QByteArray& what) {
    const qsizetype have = std::min(buf.size() - at, what.size());
    for (qsizetype i = 0; i < have; ++i)
        if (upper(buf[at + i]) != upper(what[i])) return false;
    return true;
}

// What starts at a position of the stream, worked out once from the bytes there and after it.
enum Class : quint8 {
    kCellMark = 1 << 0,     // "4ARS": a cell's text ends here
    kMarkedStart = 1 << 1,  // "44end", or a kind 2, 3, 6 or 7 with the marker that opens it
    kStop = 1 << 2,         // never in a cell's text: a marked start or a field marker of kinds 2, 3, 6, 7
    kCellHead = 1 << 3,     // "4" and a flag
    kOpensInText = 1 << 4,  // a cell head between a non-digit and a non-digit
    kNameMark = 1 << 5,     // "2用户昵称" or "3用户昵称" (the byte there tells which)
    kScoreMark = 1 << 6,    // "2用户积分" or "3用户积分"
    kAddressMark = 1 << 7,  // "服务IP地址:" or "客户IP地址:"
};

// How many bytes from a position decide its class, at most kMaxClassSpan.
qsizetype classSpan(char c) {
    switch (c) {
    case MSG_CELL: return kBoardEnd.size();  // "44end", "4ARS", a head with the byte after its flag
    case MSG_USERINFO:
    case MSG_HOSTINFO:
    case MSG_VIEWREADY:
    case MSG_VIEWREQUEST: return 1 + kMarkSize;  // the kind and the marker that opens it
    case '\xC7': return kMarkRequester.size();
    case '\xB7': return kMarkServerIp.size();
    case '\xBF': return kMarkClientIp.size();
    default: return 1;
    }
}

// The bytes that can start something the splitter looks for: a cell's "4", a kind with a marker,
// and the first bytes of the markers that stand inside a message.
constexpr std::array<bool, 256> kMayStart = [] {
    std::array<bool, 256> t{};
    for (const char c : {char(MSG_CELL), char(MSG_USERINFO), char(MSG_HOSTINFO), char(MSG_VIEWREADY),
                         char(MSG_VIEWREQUEST), '\xC7', '\xB7', '\xBF'})
        t[quint8(c)] = true;
    return t;
}();

// The markers that may start at `p` (whose byte may start one) other than a cell head.
quint8 classifyMarker(QByteArrayView buf, qsizetype p, char next) {
    const qsizetype n = buf.size();
    switch (buf[p]) {
    case MSG_CELL:
        if (next == 'A' && bytesAt(buf, p, kMarkCell)) return kCellMark;
        if (next == MSG_CELL && n - p >= kBoardEnd.size() && prefixOf(buf, p, kBoardEnd)) return kMarkedStart | kStop;
        return 0;
    case MSG_USERINFO:
    case MSG_HOSTINFO:
        if (next == buf[p]) return bytesAt(buf, p + 1, numberMark(buf[p])) ? kMarkedStart | kStop : 0;
        if (bytesAt(buf, p, nameMark(buf[p]))) return kNameMark | kStop;
        if (bytesAt(buf, p, scoreMark(buf[p]))) return kScoreMark | kStop;
        return 0;
    case MSG_VIEWREADY: return next == MSG_VIEWREADY && bytesAt(buf, p + 1, kMarkRequester6) ? kMarkedStart | kStop : 0;
    case MSG_VIEWREQUEST:
        return next == MSG_VIEWREQUEST && bytesAt(buf, p + 1, kMarkRequester7) ? kMarkedStart | kStop : 0;
    case '\xC7': return bytesAt(buf, p, kMarkRequester) ? kStop : 0;
    case '\xB7': return bytesAt(buf, p, kMarkServerIp) ? kStop | kAddressMark : 0;
    case '\xBF': return bytesAt(buf, p, kMarkClientIp) ? kStop | kAddressMark : 0;
    default: return 0;
    }
}

// The class of `p` from the bytes that have arrived: a class only gains bits as more arrive. Most
// bytes start nothing, and most of the rest are "4" and a flag.
inline quint8 classify(QByteArrayView buf, qsizetype p) {
    const char b = buf[p];
    if (!kMayStart[quint8(b)]) return 0;
    const qsizetype n = buf.size();
    const char next = p + 1 < n ? buf[p + 1] : '\0';
    if (b != MSG_CELL || !isFlag(next)) return classifyMarker(buf, p, next);
    const bool betweenNonDigits = p >= 1 && p + 2 < n && !isDigit(buf[p - 1]) && !isDigit(buf[p + 2]);
    return kCellHead | (betweenNonDigits ? kOpensInText : 0);
}

}  // namespace

QByteArray userInfo(char kind, const QByteArray& number, const QByteArray& name, int score) {
    return QByteArray(1, kind) + numberMark(kind) + number.trimmed() + nameMark(kind) + name.trimmed() +
           scoreMark(kind) + QByteArray::number(score);
}

void appendCell(QByteArray& out, bool shown, const QByteArray& text, int row, int column, int status) {
    const char head[2] = {MSG_CELL, shown ? '1' : '0'};
    out.append(head, 2);
    out += text;
    if (row >= 0 && row <= 99 && column >= 0 && column <= 9 && status >= 0 && status <= 9) {
        // The board's own cells: the marker and the numbers in one piece.
        char tail[8] = {'4', 'A', 'R', 'S'};
        int k = 4;
        if (row >= 10) tail[k++] = char('0' + row / 10);
        tail[k++] = char('0' + row % 10);
        tail[k++] = char('0' + column);
        tail[k++] = char('0' + status);
        out.append(tail, k);
        return;
    }
    out += kMarkCell;
    appendNumber(out, row);
    appendNumber(out, column);
    appendNumber(out, status);
}

QByteArray cell(bool shown, const QByteArray& text, int row, int column, int status) {
    QByteArray out;
    out.reserve(text.size() + 16);
    appendCell(out, shown, text, row, column, status);
    return out;
}

QByteArray cursor(int column, int lowestRow) {
    return QByteArray(1, MSG_CURSOR) + QByteArray::number(column) + QByteArray::number(lowestRow);
}

QByteArray viewReady(const QByteArray& requester, const QByteArray& localIp) {
    return QByteArray(1, MSG_VIEWREADY) + kMarkRequester6 + requester + kMarkServerIp + localIp;
}

QByteArray viewRequest(const QByteArray& target, const QByteArray& requester, const QByteArray& ip) {
    // The receiver skips the nine bytes after the kind; "7请求用户" fills them.
    return QByteArray(1, MSG_VIEWREQUEST) + kMarkRequester7 + target + kMarkRequester + requester + kMarkClientIp + ip;
}

QByteArray quit(const QByteArray& number) { return QByteArray(1, MSG_QUIT) + number; }

namespace {

// What one number's look ahead for a "4ARS" has found, so that the heads in its digits share one look.
struct Ahead {
    qsizetype next = -1;  // the first position not looked at yet
    qsizetype hit = -1;   // the first "4ARS" or field marker found
};

}  // namespace

// The rules of the splitter over what has arrived; one scanner serves one read.
class Splitter::Scanner {
public:
    Scanner(Splitter& s, const ScoreCheck& check)
        : s_(s), buf_(s.buf_), n_(s.buf_.size()), settledBelow_(n_ - kMaxClassSpan), check_(check) {}

    // Where the message `m` ends, or kWait; `m` keeps how far it got.
    qsizetype end(Progress& m) {
        switch (m.phase) {
        case Phase::Start: return start(m);
        case Phase::CellText: return cellText(m);
        case Phase::CellTail: return cellTail(m);
        case Phase::Fields: return fields(m);
        case Phase::Number: return number(m);
        }
        return kWait;
    }

    // The message at `at` is complete and passes its checks.
    bool beginsWhole(qsizetype at) {
        Progress probe;
        probe.start = probe.pos = at;
        const qsizetype e = end(probe);
        return e != kWait && parse(buf_.sliced(at, e - at).toByteArray()).has_value();
    }

    // A user list, chat or quit that begins in a cell's text in [from, to) after the text's start or a
    // non-digit and before a non-digit, so not inside a number; -1 when none.
    qsizetype openEndedIn(qsizetype from, qsizetype to) {
        for (qsizetype p = from; p + 1 < to; ++p) {
            ++s_.steps_;
            const char c = buf_[p];
            if ((c == MSG_USERLIST || c == MSG_CHAT || c == MSG_QUIT) && (p == from || !isDigit(buf_[p - 1])) &&
                !isDigit(buf_[p + 1]))
                return p;
        }
        return -1;
    }

private:
    quint8 classAt(qsizetype p) {
        const std::vector<quint8>& classes = s_.classes_;
        return p < qsizetype(classes.size()) ? classes[size_t(p)] : classifyFrom(p);
    }
    // Positions are classified once the bytes that decide them have arrived, all that have at once,
    // and kept; the last few of a read are worked out again as long as they are asked for.
    Q_NEVER_INLINE quint8 classifyFrom(qsizetype p) {
        std::vector<quint8>& classes = s_.classes_;
        const qsizetype from = classes.size();
        const qsizetype to = settledFrom(from);
        classes.resize(size_t(to));
        // Locals, so that storing a class does not make the compiler read the bytes' place again.
        const QByteArrayView buf = buf_;
        quint8* const out = classes.data();
        for (qsizetype q = from; q < to; ++q) out[q] = classify(buf, q);
        s_.steps_ += to - from;
        if (p < to) return classes[size_t(p)];
        ++s_.steps_;
        return classify(buf_, p);
    }
    // The cell head ("4" and a flag) that a "4ARS" at `mark` closes: the first after the last field
    // marker `stop` and within reach; -1 when none. `lastHead` is the last head a scan passed, so the
    // look back is made only when it finds a cell, once a message.
    qsizetype headClosedBy(qsizetype mark, qsizetype stop, qsizetype lastHead) {
        if (lastHead <= stop || lastHead + 2 + kCellReach < mark) return -1;
        for (qsizetype p = std::max(stop + 1, mark - 2 - kCellReach);; ++p) {
            ++s_.steps_;
            if (classAt(p) & kCellHead) return p;
        }
    }
    bool settled(qsizetype p) const { return p < settledBelow_ || p + classSpan(buf_[p]) <= n_; }

    qsizetype start(Progress& m) {
        const qsizetype at = m.start;
        const char kind = buf_[at];
        switch (kind) {
        case MSG_NEWGAME: return at + 1;
        case MSG_CELL:
            if (prefixOf(buf_, at, kBoardEnd)) return n_ - at >= kBoardEnd.size() ? at + kBoardEnd.size() : kWait;
            if (!isFlag(buf_[at + 1])) return nextStart(at + 1);
            m.phase = Phase::CellText;
            m.pos = at + 2;
            return cellText(m);
        case MSG_CURSOR: return cursorEnd(at);
        case MSG_USERINFO:
        case MSG_HOSTINFO:
        case MSG_VIEWREADY:
        case MSG_VIEWREQUEST: {
            // The receiver does not read the nine bytes that open a view request.
            const QByteArray* opening = kind == MSG_VIEWREQUEST ? nullptr
                                        : kind == MSG_VIEWREADY ? &kMarkRequester6
                                                                : &numberMark(kind);
            if (opening && !prefixOf(buf_, at + 1, *opening)) return nextStart(at + 1);
            if (n_ < at + 1 + kMarkSize) return kWait;
            m.phase = Phase::Fields;
            m.pos = at + 1 + kMarkSize;
            m.lastStop = m.pos - 1;
            return fields(m);
        }
        default: return n_;  // kinds 0, 8, 9 and anything unknown run to the end of the read
        }
    }

    // A scan that waits keeps as progress only the positions whose class cannot change any more. It
    // still looks at the last few of the read, since what they already show is so, but what it
    // gathers there is taken back unless it ends the message.
    struct Kept {
        qsizetype pos = -1, firstOpen = -1, nameMark = -1, lastStop = -1, lastHead = -1;
    };
    // Counts a scan's steps in a register and adds them up once.
    struct Tally {
        qint64& total;
        qint64 n = 0;
        ~Tally() { total += n; }
    };
    // The first position from `pos` on that is not settled: classes up to it are final, and a waiting
    // scan may keep its progress up to it.
    qsizetype settledFrom(qsizetype pos) const {
        qsizetype end = std::max(pos, settledBelow_);
        while (end < n_ && settled(end)) ++end;
        return end;
    }

    // A cell's text up to its "4ARS". A marked message ends it early, and so does a cell opening in
    // it once the text is known not to end first.
    qsizetype cellText(Progress& m) {
        const qsizetype keep = settledFrom(m.pos);
        Kept kept;
        Tally tally{s_.steps_};
        for (; m.pos < n_; ++m.pos) {
            ++tally.n;
            if (m.pos == keep) kept = {m.pos, m.firstOpen};
            const quint8 c = classAt(m.pos);
            if (!c) continue;
            if (c & kCellMark) {
                if (m.firstOpen >= 0) return m.firstOpen;
                m.mark = m.pos;
                m.phase = Phase::CellTail;
                return cellTail(m);
            }
            if (c & kMarkedStart) return m.firstOpen >= 0 ? m.firstOpen : m.pos;
            if ((c & kOpensInText) && m.firstOpen < 0) m.firstOpen = m.pos;
        }
        if (kept.pos >= 0) {
            m.pos = kept.pos;
            m.firstOpen = kept.firstOpen;
        }
        return kWait;
    }

    // The row, the column and the status after "4ARS".
    qsizetype cellTail(Progress& m) {
        const qsizetype d = m.mark + kMarkCell.size();
        if (n_ - d < 3) return kWait;
        const char d1 = buf_[d], d2 = buf_[d + 1], d3 = buf_[d + 2];
        const auto col = [](char c) { return c >= '0' && c <= '5'; };
        if (d1 == '1' && d2 >= '0' && d2 <= '2' && col(d3)) {
            if (n_ - d < 4) return kWait;
            if (isFlag(buf_[d + 3])) return d + 4;
        }
        if (isDigit(d1) && col(d2) && isFlag(d3)) return d + 3;
        return nextStart(d);
    }

    // Kinds 2, 3, 6 and 7 up to the marker before their number; a marked message, or a cell that
    // starts before it, ends the message early.
    qsizetype fields(Progress& m) {
        const char kind = buf_[m.start];
        const bool info = kind == MSG_USERINFO || kind == MSG_HOSTINFO;
        const char own = info ? kind : addressMark(kind)[0];  // the first byte of this kind's markers
        const quint8 numberMark = info ? kScoreMark : kAddressMark;
        const qsizetype keep = settledFrom(m.pos);
        Kept kept;
        Tally tally{s_.steps_};
        for (; m.pos < n_; ++m.pos) {
            ++tally.n;
            if (m.pos == keep) kept = {m.pos, -1, m.nameMark, m.lastStop, m.lastHead};
            const quint8 c = classAt(m.pos);
            if (c == kCellHead) {
                m.lastHead = m.pos;
                continue;
            }
            if (!c) continue;
            const bool ours = buf_[m.pos] == own;
            if (ours && (c & numberMark)) {
                m.mark = m.pos;
                m.phase = Phase::Number;
                return number(m);
            }
            if (c & kMarkedStart) return m.pos;
            if (c & kStop) {
                if (info && ours && (c & kNameMark) && m.nameMark < 0) m.nameMark = m.pos;
                m.lastStop = m.pos;
            } else if (c & kCellMark) {
                if (const qsizetype head = headClosedBy(m.pos, m.lastStop, m.lastHead); head >= 0)
                    return lastHeadInDigits(head);
            } else if (c & kCellHead) {
                m.lastHead = m.pos;
            }
        }
        if (kept.pos >= 0) {
            m.pos = kept.pos;
            m.nameMark = kept.nameMark;
            m.lastStop = kept.lastStop;
            m.lastHead = kept.lastHead;
        }
        return kWait;
    }

    // The score or the address after its marker.
    qsizetype number(Progress& m) {
        const char kind = buf_[m.start];
        const bool info = kind == MSG_USERINFO || kind == MSG_HOSTINFO;
        const qsizetype from = m.mark + (info ? kMarkSize : addressMark(kind).size());
        if (from >= n_) return kWait;
        bool plain = false;
        qsizetype e = numberEnd(from, info ? isDigit : ipChar, plain);
        if (!info) return e;
        if (e == from) return nextStart(from);
        if (check_ && e - from >= 2 && buf_[e - 1] == '1' && plain) {
            const qsizetype user = m.start + 1 + kMarkSize;
            const qsizetype userEnd = m.nameMark >= 0 ? m.nameMark : m.mark;
            if (!check_(buf_.sliced(user, userEnd - user).toByteArray(), buf_.sliced(from, e - from).toLongLong()))
                --e;  // the "1" is a new game
        }
        return e;
    }

    qsizetype cursorEnd(qsizetype at) {
        const qsizetype r = at + 2;
        if (r >= n_) return kWait;
        if (buf_[r] == '-') return r + 1 < n_ ? r + 2 : kWait;
        if (buf_[r] == '1' && r + 1 < n_ && buf_[r + 1] >= '0' && buf_[r + 1] <= '2' &&
            !(classAt(r + 1) & kMarkedStart))
            return r + 2;
        return r + 1;
    }

    // Where, from `from`, the next message plainly begins after one that lacks its marker or its
    // fixed parts: a marked message, or a cell whose "4ARS" follows within reach; the end of the read
    // when nowhere.
    qsizetype nextStart(qsizetype from) {
        qsizetype lastStop = from - 1, lastHead = -1;
        for (qsizetype p = from; p < n_; ++p) {
            ++s_.steps_;
            const quint8 c = classAt(p);
            if (c & kMarkedStart) return p;
            if (c & kStop) {
                lastStop = p;
            } else if (c & kCellMark) {
                if (const qsizetype head = headClosedBy(p, lastStop, lastHead); head >= 0)
                    return lastHeadInDigits(head);
            } else if (c & kCellHead) {
                lastHead = p;
            }
        }
        return n_;
    }

    // A number may run straight on into a cell: of the heads in the digits from `head`, the cell
    // takes the last.
    qsizetype lastHeadInDigits(qsizetype head) {
        qsizetype cell = head;
        for (qsizetype i = head; i < n_ && i - head < kMaxNumberRun && isDigit(buf_[i]); ++i) {
            ++s_.steps_;
            if (classAt(i) & kCellHead) cell = i;
        }
        return cell;
    }

    // The end of a number of `allowed` characters from `at`: where a marked message begins, where a
    // cell that the number runs into begins, or after its last character. `plain`: a message plainly
    // begins there, or the read ends.
    qsizetype numberEnd(qsizetype at, bool (*allowed)(char), bool& plain) {
        qsizetype i = at;
        qsizetype cell = -1;
        qsizetype looked = at + 1;  // the heads before this open no cell
        Ahead ahead;
        while (i < n_ && i - at < kMaxNumberRun && allowed(buf_[i])) {
            ++s_.steps_;
            if (i > at && (classAt(i) & kMarkedStart)) break;
            if (i > at && cell < 0 && isDigit(buf_[i])) {
                // Of the heads in the digits from i, the cell takes the last that a "4ARS" follows.
                qsizetype j = std::max(i, looked);
                for (; j < n_ && j - i < kMaxNumberRun && isDigit(buf_[j]); ++j) {
                    ++s_.steps_;
                    if ((classAt(j) & kCellHead) && cellAhead(j, ahead)) cell = j;
                }
                looked = j;
            }
            ++i;
        }
        if (cell > at) i = cell;
        plain = i == n_ || cell > at || (classAt(i) & kMarkedStart);
        return i;
    }

    // A "4ARS" follows the head at `head` within reach, with no field marker before it.
    bool cellAhead(qsizetype head, Ahead& a) {
        const qsizetype from = head + 2;
        const qsizetype last = std::min(n_ - kMarkCell.size(), head + 2 + kCellReach);
        if (a.hit < from) {
            a.hit = -1;
            for (qsizetype p = std::max(from, a.next); p <= last; ++p) {
                ++s_.steps_;
                a.next = p + 1;
                if (classAt(p) & (kCellMark | kStop)) {
                    a.hit = p;
                    break;
                }
            }
        }
        return a.hit >= 0 && a.hit <= last && (classAt(a.hit) & kCellMark);
    }

    Splitter& s_;
    const QByteArrayView buf_;  // what has arrived; it does not change while the scanner works
    const qsizetype n_;
    const qsizetype settledBelow_;  // every position before this has all the bytes that decide it
    const ScoreCheck& check_;
};

bool Splitter::feed(const QByteArray& read, std::vector<QByteArray>& out, const ScoreCheck& check) {
    const qsizetype readStart = buf_.size();
    // A cell that earlier reads left waiting for its "4ARS".
    const bool awaiting = msg_.phase == Phase::CellText;
    buf_ += read;
    Scanner scan(*this, check);
    qsizetype at = msg_.start;
    for (bool first = true; at < buf_.size(); first = false) {
        qsizetype end = scan.end(msg_);
        // Each message is written whole: a read that does not finish such a cell but begins with a
        // whole message of its own shows that the cell's read ended a message. The cell ends there, or
        // where a user list, chat or quit begins in its text, which then runs to the end of its read.
        // Until such a read comes the cell waits: a cell whose rest the next read brings always finishes.
        if (first && awaiting && end == kWait && scan.beginsWhole(readStart)) {
            if (const qsizetype open = scan.openEndedIn(at + 2, readStart); open >= 0) {
                out.push_back(buf_.mid(at, open - at));
                at = open;
            }
            end = readStart;
        }
        if (end == kWait) break;
        out.push_back(buf_.mid(at, end - at));
        at = end;
        msg_ = Progress{};
        msg_.start = msg_.pos = at;
        if (qsizetype(classes_.size()) < at) classes_.resize(size_t(at));
    }
    if (at > 0) {
        // What went out leaves the buffer; the message that waits keeps its place in what remains.
        buf_.remove(0, at);
        classes_.erase(classes_.begin(), classes_.begin() + at);
        for (qsizetype* p :
             {&msg_.start, &msg_.pos, &msg_.mark, &msg_.firstOpen, &msg_.nameMark, &msg_.lastStop, &msg_.lastHead})
            if (*p >= 0) *p -= at;
    }
    if (buf_.size() > kMaxPending) {
        buf_.clear();
        classes_.clear();
        msg_ = Progress{};
        return false;
    }
    return true;
}

std::optional<Message> parse(const QByteArray& m) {
    if (m.isEmpty()) return std::nullopt;
    const char kind = m[0];
    const QByteArray body = m.mid(1);
    switch (kind) {
    case MSG_USERLIST: return UserList{body};
    case MSG_NEWGAME:
        if (!body.isEmpty()) return std::nullopt;
        return NewGame{};
    case MSG_USERINFO:
    case MSG_HOSTINFO: {
        if (!body.startsWith(numberMark(kind))) return std::nullopt;
        const qsizetype nm = body.indexOf(nameMark(kind), kMarkSize);
        if (nm < 0) return std::nullopt;
        const qsizetype sm = body.indexOf(scoreMark(kind), nm + kMarkSize);
        if (sm < 0) return std::nullopt;
        const auto score = number(body.mid(sm + kMarkSize));
        if (!score || *score < 0) return std::nullopt;
        return UserInfo{kind, body.mid(kMarkSize, nm - kMarkSize), body.mid(nm + kMarkSize, sm - nm - kMarkSize),
                        *score};
    }
    case MSG_CELL: {
        if (body.isEmpty()) return std::nullopt;
        // The board's terminator "44end": its body, not the bytes after the flag, reads "4END".
        if (body.left(4).toUpper() == "4END") return BoardEnd{};
        const QByteArray rest = body.mid(1);
        const qsizetype mark = rest.indexOf(kMarkCell);
        if (mark < 0) return std::nullopt;
        const QByteArray after = rest.mid(mark + kMarkCell.size());  // row, column, status
        if (after.size() < 3 || after.size() > 4) return std::nullopt;
        const char status = after.back();
        const char col = after[after.size() - 2];
        const auto row = number(after.left(after.size() - 2));
        if (!row || *row < 0 || *row >= kBoardRows || col < '0' || col >= '0' + kBoardCols ||
            (status != '0' && status != '1') || (body[0] != '0' && body[0] != '1'))
            return std::nullopt;
        return Cell{body[0] == '1', rest.left(mark), *row, col - '0', status - '0'};
    }
    case MSG_CURSOR: {
        if (body.size() < 2) return std::nullopt;
        const char col = body[0];
        const auto row = number(body.mid(1));
        if (col < '0' || col >= '0' + kBoardCols || !row || *row < -1 || *row >= kBoardRows) return std::nullopt;
        return Cursor{col - '0', *row};
    }
    case MSG_VIEWREADY: {
        if (!body.startsWith(kMarkRequester6)) return std::nullopt;
        const qsizetype ip = body.indexOf(kMarkServerIp, kMarkSize);
        if (ip < 0) return std::nullopt;
        return ViewReady{body.mid(kMarkSize, ip - kMarkSize), body.mid(ip + kMarkServerIp.size())};
    }
    case MSG_VIEWREQUEST: {
        if (body.size() < kMarkSize) return std::nullopt;
        const qsizetype rq = body.indexOf(kMarkRequester, kMarkSize);
        if (rq < 0) return std::nullopt;
        const qsizetype ip = body.indexOf(kMarkClientIp, rq + kMarkRequester.size());
        if (ip < 0) return std::nullopt;
        const qsizetype r0 = rq + kMarkRequester.size();
        return ViewRequest{body.mid(kMarkSize, rq - kMarkSize), body.mid(r0, ip - r0),
                           body.mid(ip + kMarkClientIp.size())};
    }
    case MSG_CHAT: return Chat{body};
    case MSG_QUIT: return Quit{body};
    default: return std::nullopt;
    }
}

}  // namespace qv::cobbleton::proto
