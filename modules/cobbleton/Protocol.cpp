#include "Protocol.h"

namespace qv::cobbleton::proto {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isFlag(char c) { return c == '0' || c == '1'; }
bool ipChar(char c) { return isDigit(c) || c == '.'; }
char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

constexpr qsizetype kMaxNumberRun = 16;  // a score's digits or an address's digits and dots, with room
constexpr qsizetype kCellReach = 512;    // how far a cell's "4ARS" is looked for when telling its start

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

bool bytesAt(const QByteArray& buf, qsizetype at, const QByteArray& what) {
    return buf.size() - at >= what.size() && QByteArrayView(buf).sliced(at, what.size()) == QByteArrayView(what);
}

// The bytes that have arrived from `at` could still be `what` (letters in either case).
bool prefixOf(const QByteArray& buf, qsizetype at, const QByteArray& what) {
    const qsizetype have = std::min(buf.size() - at, what.size());
    for (qsizetype i = 0; i < have; ++i)
        if (upper(buf[at + i]) != upper(what[i])) return false;
    return true;
}

// A message with a fixed opening begins at `at`: "44end", or a kind 2, 3, 6 or 7 with its marker.
bool markedStart(const QByteArray& buf, qsizetype at) {
    switch (buf[at]) {
    case MSG_CELL: return buf.size() - at >= kBoardEnd.size() && prefixOf(buf, at, kBoardEnd);
    case MSG_USERINFO: return bytesAt(buf, at + 1, kMarkNumber2);
    case MSG_HOSTINFO: return bytesAt(buf, at + 1, kMarkNumber3);
    case MSG_VIEWREADY: return bytesAt(buf, at + 1, kMarkRequester6);
    case MSG_VIEWREQUEST: return bytesAt(buf, at + 1, kMarkRequester7);
    default: return false;
    }
}

// What a cell's text never holds: a marked start, or a field marker of kinds 2, 3, 6 and 7.
bool notCellText(const QByteArray& buf, qsizetype at) {
    switch (buf[at]) {
    case MSG_USERINFO: return bytesAt(buf, at, kMarkName2) || bytesAt(buf, at, kMarkScore2) || markedStart(buf, at);
    case MSG_HOSTINFO: return bytesAt(buf, at, kMarkName3) || bytesAt(buf, at, kMarkScore3) || markedStart(buf, at);
    case '\xC7': return bytesAt(buf, at, kMarkRequester);
    case '\xB7': return bytesAt(buf, at, kMarkServerIp);
    case '\xBF': return bytesAt(buf, at, kMarkClientIp);
    default: return markedStart(buf, at);
    }
}

// A cell could begin at `at`: "4", its flag, then a text up to a "4ARS" that starts no later than `limit`.
bool cellAhead(const QByteArray& buf, qsizetype at, qsizetype limit) {
    const qsizetype n = buf.size();
    if (at + 1 >= n || buf[at] != MSG_CELL || !isFlag(buf[at + 1])) return false;
    const qsizetype last = std::min({limit, n - kMarkCell.size(), at + 2 + kCellReach});
    for (qsizetype i = at + 2; i <= last; ++i) {
        if (bytesAt(buf, i, kMarkCell)) return true;
        if (notCellText(buf, i)) return false;
    }
    return false;
}

// A number may run straight on into a cell: its "4", its flag and the digits its text starts with.
// Of the "40" and "41" in the digits from `at` (before `limit`), the cell takes the last that can open
// one; -1 when none can.
qsizetype cellInDigits(const QByteArray& buf, qsizetype at, qsizetype limit) {
    qsizetype cell = -1;
    for (qsizetype i = at; i < limit && i < buf.size() && i - at < kMaxNumberRun && isDigit(buf[i]); ++i)
        if (cellAhead(buf, i, buf.size())) cell = i;
    return cell;
}

// "40" or "41" inside a word or meaning that opens a cell of its own: it stands between a non-digit and
// a text that does not start with a digit, so that numbers in texts ("word0040", "意40") stay text.
bool opensInText(const QByteArray& buf, qsizetype at) {
    return at >= 1 && at + 2 < buf.size() && buf[at] == MSG_CELL && isFlag(buf[at + 1]) && !isDigit(buf[at - 1]) &&
           !isDigit(buf[at + 2]);
}

// Where, in [from, to), the next message plainly begins when the one before lacks its marker or its
// fixed parts; `to` when nowhere. In a cell's text (`cellText`: `to` is that cell's "4ARS") a cell opens
// as opensInText() says; elsewhere as cellAhead() says, taking the last "40" or "41" of a digit run.
qsizetype nextStart(const QByteArray& buf, qsizetype from, qsizetype to, bool cellText) {
    for (qsizetype i = from; i < to; ++i) {
        const char c = buf[i];
        if (c != MSG_CELL && c != MSG_USERINFO && c != MSG_HOSTINFO && c != MSG_VIEWREADY && c != MSG_VIEWREQUEST)
            continue;
        if (markedStart(buf, i)) return i;
        if (c != MSG_CELL) continue;
        if (cellText) {
            if (opensInText(buf, i)) return i;
        } else if (cellAhead(buf, i, to)) {
            return std::max(i, cellInDigits(buf, i, to));
        }
    }
    return to;
}

// The end of a number of `allowed` characters from `at`: where a marked message begins, where a cell
// that the number runs into begins, or after its last character. `plain` tells whether a message
// plainly begins there (or the read ends).
qsizetype numberEnd(const QByteArray& buf, qsizetype at, bool (*allowed)(char), bool* plain = nullptr) {
    const qsizetype n = buf.size();
    qsizetype i = at;
    qsizetype cell = -1;
    while (i < n && i - at < kMaxNumberRun && allowed(buf[i])) {
        if (i > at && markedStart(buf, i)) break;
        if (i > at && cell < 0 && isDigit(buf[i])) cell = cellInDigits(buf, i, n);
        ++i;
    }
    if (cell > at) i = cell;
    if (plain) *plain = i == n || cell > at || markedStart(buf, i);
    return i;
}

// The first message of `bytes` is complete and passes its checks.
bool beginsWhole(const QByteArray& bytes, const ScoreCheck& check) {
    const qsizetype end = messageEnd(bytes, 0, check);
    return end > 0 && parse(bytes.left(end)).has_value();
}

// What is left of a read is a cell that still waits for its "4ARS".
bool cellAwaitingMarker(const QByteArray& pending) {
    return pending.size() >= 2 && pending[0] == MSG_CELL && isFlag(pending[1]) && pending.indexOf(kMarkCell, 2) < 0;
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

qsizetype messageEnd(const QByteArray& buf, qsizetype at, const ScoreCheck& check) {
    const qsizetype n = buf.size();
    if (at >= n) return 0;
    // A message whose fixed parts do not match, or whose marker is missing, ends where the next begins.
    const auto malformed = [&](qsizetype from) { return nextStart(buf, from, n, false); };
    const char kind = buf[at];
    switch (kind) {
    case MSG_NEWGAME: return at + 1;
    case MSG_CELL: {
        if (prefixOf(buf, at, kBoardEnd)) return n - at >= kBoardEnd.size() ? at + kBoardEnd.size() : 0;
        if (!isFlag(buf[at + 1])) return malformed(at + 1);
        const qsizetype mark = buf.indexOf(kMarkCell, at + 2);
        const qsizetype text = mark < 0 ? n : mark;
        const qsizetype next = mark < 0 ? nextStart(buf, at + 2, n, false) : nextStart(buf, at + 2, mark, true);
        if (next < text) return next;
        if (mark < 0) return 0;
        const qsizetype d = mark + kMarkCell.size();
        if (n - d < 3) return 0;
        const char d1 = buf[d], d2 = buf[d + 1], d3 = buf[d + 2];
        const auto col = [](char c) { return c >= '0' && c <= '5'; };
        if (d1 == '1' && d2 >= '0' && d2 <= '2' && col(d3)) {
            if (n - d < 4) return 0;
            if (isFlag(buf[d + 3])) return d + 4;
        }
        if (isDigit(d1) && col(d2) && isFlag(d3)) return d + 3;
        return malformed(d);
    }
    case MSG_CURSOR: {
        const qsizetype r = at + 2;
        if (r >= n) return 0;
        if (buf[r] == '-') return r + 1 < n ? r + 2 : 0;
        if (buf[r] == '1' && r + 1 < n && buf[r + 1] >= '0' && buf[r + 1] <= '2' && !markedStart(buf, r + 1))
            return r + 2;
        return r + 1;
    }
    case MSG_USERINFO:
    case MSG_HOSTINFO: {
        if (!prefixOf(buf, at + 1, numberMark(kind))) return malformed(at + 1);
        const qsizetype fields = at + 1 + kMarkSize;
        if (n < fields) return 0;
        const qsizetype sm = buf.indexOf(scoreMark(kind), fields);
        const qsizetype to = sm < 0 ? n : sm;
        const qsizetype next = nextStart(buf, fields, to, false);
        if (next < to) return next;
        if (sm < 0) return 0;
        const qsizetype digits = sm + kMarkSize;
        if (digits >= n) return 0;
        bool plain = false;
        qsizetype e = numberEnd(buf, digits, isDigit, &plain);
        if (e == digits) return malformed(digits);
        if (check && e - digits >= 2 && buf[e - 1] == '1' && plain) {
            const qsizetype nm = buf.indexOf(nameMark(kind), fields);
            const QByteArray user = buf.mid(fields, (nm >= 0 && nm < sm ? nm : sm) - fields);
            if (!check(user, buf.mid(digits, e - digits).toLongLong())) --e;  // the "1" is a new game
        }
        return e;
    }
    case MSG_VIEWREADY:
    case MSG_VIEWREQUEST: {
        const bool ready = kind == MSG_VIEWREADY;
        if (ready && !prefixOf(buf, at + 1, kMarkRequester6)) return malformed(at + 1);
        const qsizetype fields = at + 1 + kMarkSize;
        if (n < fields) return 0;
        const QByteArray& ipMark = ready ? kMarkServerIp : kMarkClientIp;
        const qsizetype m = buf.indexOf(ipMark, fields);
        const qsizetype to = m < 0 ? n : m;
        const qsizetype next = nextStart(buf, fields, to, false);
        if (next < to) return next;
        if (m < 0) return 0;
        const qsizetype address = m + ipMark.size();
        if (address >= n) return 0;
        return numberEnd(buf, address, ipChar);
    }
    default: return n;  // kinds 0, 8, 9 and anything unknown run to the end of the read
    }
}

bool Splitter::feed(const QByteArray& read, std::vector<QByteArray>& out, const ScoreCheck& check) {
    // A cell that the read does not finish, where the read begins a whole message of its own, lacks
    // its "4ARS": it goes out as it is (parse() refuses it) and the read is split on its own.
    if (cellAwaitingMarker(pending_) && !beginsWhole(pending_ + read, check) && beginsWhole(read, check)) {
        out.push_back(pending_);
        pending_.clear();
    }
    pending_ += read;
    qsizetype at = 0;
    while (at < pending_.size()) {
        const qsizetype end = messageEnd(pending_, at, check);
        if (end == 0) break;
        out.push_back(pending_.mid(at, end - at));
        at = end;
    }
    pending_.remove(0, at);
    if (pending_.size() > kMaxPending) {
        pending_.clear();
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
