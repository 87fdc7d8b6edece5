#include "Protocol.h"

namespace qv::cobbleton::proto {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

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

const QByteArray& nameMark(char kind) { return kind == MSG_USERINFO ? kMarkName2 : kMarkName3; }
const QByteArray& scoreMark(char kind) { return kind == MSG_USERINFO ? kMarkScore2 : kMarkScore3; }
const QByteArray& numberMark(char kind) { return kind == MSG_USERINFO ? kMarkNumber2 : kMarkNumber3; }

bool startsWithNoCase(const QByteArray& buf, qsizetype at, const QByteArray& what) {
    return buf.size() - at >= what.size() && buf.mid(at, what.size()).toUpper() == what.toUpper();
}

// A message that plainly begins at `at`: a cell whose "4ARS" has arrived, "44end", or an identity
// message with its first marker. Digits of a trailing number stop there.
bool plainStart(const QByteArray& buf, qsizetype at) {
    if (at >= buf.size()) return false;
    const char k = buf[at];
    if (k == MSG_CELL) {
        if (startsWithNoCase(buf, at, kBoardEnd)) return true;
        return at + 1 < buf.size() && (buf[at + 1] == '0' || buf[at + 1] == '1') &&
               buf.indexOf(kMarkCell, at + 2) >= 0;
    }
    if (k == MSG_USERINFO || k == MSG_HOSTINFO) return buf.mid(at + 1, kMarkSize) == numberMark(k);
    return false;
}

// The end of a number made of `allowed` characters from `at`, stopping where a message plainly begins.
qsizetype trailingEnd(const QByteArray& buf, qsizetype at, bool (*allowed)(char)) {
    qsizetype i = at;
    while (i < buf.size() && allowed(buf[i]) && !(i > at && plainStart(buf, i))) ++i;
    return i;
}

bool ipChar(char c) { return isDigit(c) || c == '.'; }

}  // namespace

QByteArray userInfo(char kind, const QByteArray& number, const QByteArray& name, int score) {
    return QByteArray(1, kind) + numberMark(kind) + number.trimmed() + nameMark(kind) + name.trimmed() +
           scoreMark(kind) + QByteArray::number(score);
}

QByteArray cell(bool shown, const QByteArray& text, int row, int column, int status) {
    return QByteArray(1, MSG_CELL) + (shown ? "1" : "0") + text + kMarkCell + QByteArray::number(row) +
           QByteArray::number(column) + QByteArray::number(status);
}

QByteArray cursor(int column, int lowestRow) {
    return QByteArray(1, MSG_CURSOR) + QByteArray::number(column) + QByteArray::number(lowestRow);
}

QByteArray viewReady(const QByteArray& requester, const QByteArray& localIp) {
    return QByteArray(1, MSG_VIEWREADY) + kMarkRequester6 + requester + kMarkServerIp + localIp;
}

QByteArray viewRequest(const QByteArray& target, const QByteArray& requester, const QByteArray& ip) {
    // The receiver skips nine bytes after the kind; the marker of a view answer fills them.
    return QByteArray(1, MSG_VIEWREQUEST) + QByteArray("7") + kMarkRequester6.mid(1) + target +
           kMarkRequester + requester + kMarkClientIp + ip;
}

QByteArray quit(const QByteArray& number) { return QByteArray(1, MSG_QUIT) + number; }

qsizetype messageEnd(const QByteArray& buf, qsizetype at) {
    const qsizetype n = buf.size();
    if (at >= n) return 0;
    const auto prefixOf = [&](const QByteArray& what, qsizetype from) {  // the arrived bytes could still be `what`
        const qsizetype have = std::min(n - from, what.size());
        return buf.mid(from, have).toUpper() == what.left(have).toUpper();
    };
    switch (buf[at]) {
    case MSG_NEWGAME:
        return at + 1;
    case MSG_CELL: {
        if (prefixOf(kBoardEnd, at)) return n - at >= kBoardEnd.size() ? at + kBoardEnd.size() : 0;
        const qsizetype mark = buf.indexOf(kMarkCell, at + 2);
        if (mark < 0) return 0;
        const qsizetype d = mark + kMarkCell.size();
        if (n - d < 3) return 0;
        const char d1 = buf[d], d2 = buf[d + 1], d3 = buf[d + 2];
        const auto col = [](char c) { return c >= '0' && c <= '5'; };
        const auto status = [](char c) { return c == '0' || c == '1'; };
        if (d1 == '1' && d2 >= '0' && d2 <= '2' && col(d3)) {
            if (n - d < 4) return 0;
            if (status(buf[d + 3])) return d + 4;
        }
        if (isDigit(d1) && col(d2) && status(d3)) return d + 3;
        return n;
    }
    case MSG_CURSOR: {
        const qsizetype r = at + 2;
        if (r >= n) return 0;
        if (buf[r] == '-') return r + 1 < n ? r + 2 : 0;
        if (buf[r] == '1' && r + 1 < n && buf[r + 1] >= '0' && buf[r + 1] <= '2' && !plainStart(buf, r + 1))
            return r + 2;
        return r + 1;
    }
    case MSG_USERINFO:
    case MSG_HOSTINFO: {
        const char k = buf[at];
        if (!prefixOf(numberMark(k), at + 1)) return n;
        const qsizetype s = buf.indexOf(scoreMark(k), at + 1 + kMarkSize);
        if (s < 0) return 0;
        const qsizetype digits = s + kMarkSize;
        if (digits >= n) return 0;
        const qsizetype e = trailingEnd(buf, digits, isDigit);
        return e > digits ? e : n;
    }
    case MSG_VIEWREADY:
    case MSG_VIEWREQUEST: {
        const bool ready = buf[at] == MSG_VIEWREADY;
        if (ready && !prefixOf(kMarkRequester6, at + 1)) return n;
        const QByteArray& ipMark = ready ? kMarkServerIp : kMarkClientIp;
        const qsizetype m = buf.indexOf(ipMark, at + 1 + kMarkSize);
        if (m < 0) return 0;
        return trailingEnd(buf, m + ipMark.size(), ipChar);
    }
    default:
        return n;  // kinds 0, 8, 9 and anything unknown run to the end of the read
    }
}

bool Splitter::feed(const QByteArray& read, std::vector<QByteArray>& out) {
    if (pending_.size() + read.size() > kMaxPending) {
        pending_.clear();
        return false;
    }
    pending_ += read;
    qsizetype at = 0;
    while (at < pending_.size()) {
        const qsizetype end = messageEnd(pending_, at);
        if (end == 0) break;
        out.push_back(pending_.mid(at, end - at));
        at = end;
    }
    pending_.remove(0, at);
    return true;
}

std::optional<Message> parse(const QByteArray& m) {
    if (m.isEmpty()) return std::nullopt;
    const char kind = m[0];
    const QByteArray body = m.mid(1);
    switch (kind) {
    case MSG_USERLIST:
        return UserList{body};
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
    case MSG_CHAT:
        return Chat{body};
    case MSG_QUIT:
        return Quit{body};
    default:
        return std::nullopt;
    }
}

}  // namespace qv::cobbleton::proto
