#pragma once
// The game's text messages on TCP port 59420, byte for byte. A message is one kind digit and a body;
// texts are GB2312 and numbers decimal ASCII. The wire has no lengths or terminators, so the receiver
// splits what it reads by the shape each kind allows (Splitter) and checks every field before use.
#include <QByteArray>

#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace qv::cobbleton::proto {

inline constexpr quint16 kGamePort = 59420;

// Fixed markers (GB2312).
inline const QByteArray kMarkNumber2 = QByteArray("2\xD3\xC3\xBB\xA7\xB1\xEA\xCA\xB6");     // "2用户标识"
inline const QByteArray kMarkName2 = QByteArray("2\xD3\xC3\xBB\xA7\xEA\xC7\xB3\xC6");       // "2用户昵称"
inline const QByteArray kMarkScore2 = QByteArray("2\xD3\xC3\xBB\xA7\xBB\xFD\xB7\xD6");      // "2用户积分"
inline const QByteArray kMarkNumber3 = QByteArray("3\xD3\xC3\xBB\xA7\xB1\xEA\xCA\xB6");     // "3用户标识"
inline const QByteArray kMarkName3 = QByteArray("3\xD3\xC3\xBB\xA7\xEA\xC7\xB3\xC6");       // "3用户昵称"
inline const QByteArray kMarkScore3 = QByteArray("3\xD3\xC3\xBB\xA7\xBB\xFD\xB7\xD6");      // "3用户积分"
inline const QByteArray kMarkRequester6 = QByteArray("6\xC7\xEB\xC7\xF3\xD3\xC3\xBB\xA7");  // "6请求用户"
inline const QByteArray kMarkRequester7 =
    QByteArray("7\xC7\xEB\xC7\xF3\xD3\xC3\xBB\xA7");  // "7请求用户", a view request's head
inline const QByteArray kMarkServerIp = QByteArray("\xB7\xFE\xCE\xF1IP\xB5\xD8\xD6\xB7:");  // "服务IP地址:"
inline const QByteArray kMarkRequester = QByteArray("\xC7\xEB\xC7\xF3\xD3\xC3\xBB\xA7:");   // "请求用户:"
inline const QByteArray kMarkClientIp = QByteArray("\xBF\xCD\xBB\xA7IP\xB5\xD8\xD6\xB7:");  // "客户IP地址:"
inline const QByteArray kMarkCell = QByteArray("4ARS");
inline const QByteArray kBoardEnd = QByteArray("44end");
inline constexpr int kMarkSize = 9;  // every identity marker, and the unread head of a view request

inline constexpr int kBoardRows = 13;
inline constexpr int kBoardCols = 6;

// What may be left waiting for its end once a read is split; past it the connection is dropped.
inline constexpr qsizetype kMaxPending = 64 * 1024;

enum Kind : char {
    MSG_USERLIST = '0',
    MSG_NEWGAME = '1',
    MSG_USERINFO = '2',
    MSG_HOSTINFO = '3',
    MSG_CELL = '4',
    MSG_CURSOR = '5',
    MSG_VIEWREADY = '6',
    MSG_VIEWREQUEST = '7',
    MSG_CHAT = '8',
    MSG_QUIT = '9',
};

// Builders: the exact bytes of each message (texts already GB2312).
QByteArray userInfo(char kind, const QByteArray& number, const QByteArray& name, int score);  // kind 2 or 3
QByteArray cell(bool shown, const QByteArray& text, int row, int column, int status);
// The same bytes as cell(), added to `out` (a whole board is built in one buffer).
void appendCell(QByteArray& out, bool shown, const QByteArray& text, int row, int column, int status);
QByteArray cursor(int column, int lowestRow);
QByteArray viewReady(const QByteArray& requester, const QByteArray& localIp);
QByteArray viewRequest(const QByteArray& target, const QByteArray& requester, const QByteArray& ip);
QByteArray quit(const QByteArray& number);

// Parsed messages. A message that fails any check parses to nothing and so changes nothing.
struct UserList {
    QByteArray body;
};
struct NewGame {};
struct UserInfo {
    char kind;
    QByteArray number, name;
    int score;
};
struct Cell {
    bool shown;
    QByteArray text;
    int row, column, status;
};
struct BoardEnd {};
struct Cursor {
    int column, row;
};  // row -1: the column is empty
struct ViewReady {
    QByteArray requester, ip;
};
struct ViewRequest {
    QByteArray target, requester, ip;
};
struct Chat {
    QByteArray body;
};
struct Quit {
    QByteArray number;
};
using Message = std::variant<UserList, NewGame, UserInfo, Cell, BoardEnd, Cursor, ViewReady, ViewRequest, Chat, Quit>;

std::optional<Message> parse(const QByteArray& message);

// Whether a kind-2 or kind-3 score could come from the user `number` (the receiver knows its own
// score and the last one each peer sent). A score no peer could have, ending in "1" where the read
// ends or a message plainly begins, is the score followed by the server's new game ("1").
using ScoreCheck = std::function<bool(const QByteArray& number, qint64 score)>;

// Cuts the byte stream of one connection into messages:
// - a cell ends with its status byte after "4ARS" and the row and column digits; rows 10-12 take two
//   digits when a column digit and a status byte follow (the sender's next message after a cell is
//   always another "4"), otherwise the row is one digit;
// - "44end" stands alone; "1" is one byte;
// - kinds 2 and 3 end with the score's digits, kinds 6 and 7 with the address's digits and dots, and a
//   cursor with its row ("-1", or one digit, or "10".."12" unless a marked message starts at the second
//   digit); these stop early where a message plainly begins: "44end", a kind 2, 3, 6 or 7 with the
//   marker that opens it ("2用户标识", "3用户标识", "6请求用户", "7请求用户"), or a cell whose "4ARS"
//   comes within 512 bytes with no field marker before it (a number running into a cell gives the
//   cell the last "40" or "41" of its digits);
// - a message whose marker is missing ends where the next one plainly begins; inside a cell's text a
//   cell opens only with "40" or "41" between a non-digit and a non-digit, so numbers in words and
//   meanings stay text; a cell still waiting for its "4ARS" when a later read that does not finish it
//   begins with a whole message of its own (each message is written whole) ends where that read
//   begins, or earlier where a user list, chat or quit begins in its text not inside a number (that
//   message then runs to the end of its read), so a cell whose rest the next read brings always ends
//   as in one read;
// - kinds 0, 8, 9 and an unknown first byte run to the end of the read.
// A message whose end has not arrived yet waits for the next read. Where a read ends inside a score,
// address or cursor row, what has arrived is taken as the whole number. No byte is changed, dropped or
// added: malformed messages come out too, and parse() refuses them.
//
// The splitter keeps its place between reads: each position is classified once (what marker, if any,
// starts there), and a message that waits goes on from where the last read left it, so a peer's bytes
// cost the same however they are cut and however long a message waits.
class Splitter {
public:
    // Appends a read and hands out the whole messages; false when what is left unfinished passes
    // kMaxPending (the caller drops the peer).
    bool feed(const QByteArray& read, std::vector<QByteArray>& out, const ScoreCheck& check = {});
    const QByteArray& pending() const { return buf_; }
    // Positions classified or scanned so far: tests check that this grows with the bytes read.
    qint64 steps() const { return steps_; }

private:
    class Scanner;  // the rules above, over one read (Protocol.cpp)
    enum class Phase : quint8 { Start, CellText, CellTail, Fields, Number };
    // How far the message at the front of pending() has been read; positions are offsets in pending().
    struct Progress {
        qsizetype start = 0;
        Phase phase = Phase::Start;
        qsizetype pos = 0;         // the next position a scan looks at
        qsizetype mark = -1;       // "4ARS", or the marker before a score or an address
        qsizetype firstOpen = -1;  // the first cell opening in a cell's text
        qsizetype nameMark = -1;   // kinds 2 and 3: the name marker
        qsizetype lastStop = -1;   // kinds 2, 3, 6 and 7: the last field marker
        qsizetype lastHead = -1;   // ... and the last "4" and a flag
    };

    QByteArray buf_;
    std::vector<quint8> classes_;  // of buf_'s first positions, each settled by the bytes after it
    Progress msg_;
    qint64 steps_ = 0;
};

}  // namespace qv::cobbleton::proto
