#include "Protocol.h"

#include <gtest/gtest.h>

using namespace qv::cobbleton::proto;

namespace {

QByteArray hex(const char* h) { return QByteArray::fromHex(h); }

TEST(Markers, AreTheGb2312BytesOfTheWire) {
    const std::pair<const QByteArray*, const char*> cases[] = {
        {&kMarkNumber2, "32D3C3BBA7B1EACAB6"},
        {&kMarkName2, "32D3C3BBA7EAC7B3C6"},
        {&kMarkScore2, "32D3C3BBA7BBFDB7D6"},
        {&kMarkNumber3, "33D3C3BBA7B1EACAB6"},
        {&kMarkName3, "33D3C3BBA7EAC7B3C6"},
        {&kMarkScore3, "33D3C3BBA7BBFDB7D6"},
        {&kMarkRequester6, "36C7EBC7F3D3C3BBA7"},
        {&kMarkServerIp, "B7FECEF14950B5D8D6B73A"},
        {&kMarkRequester, "C7EBC7F3D3C3BBA73A"},
        {&kMarkClientIp, "BFCDBBA74950B5D8D6B73A"},
        {&kMarkCell, "34415253"},
        {&kBoardEnd, "3434656E64"},
    };
    for (auto [mark, bytes] : cases) EXPECT_EQ(*mark, hex(bytes)) << bytes;
}

TEST(Builders, WriteEachKindExactly) {
    const QByteArray name = hex("D5C5C8FD");  // 张三
    const std::pair<QByteArray, QByteArray> cases[] = {
        {userInfo('2', " 1001 ", name, 7), "2" + kMarkNumber2 + "1001" + kMarkName2 + name + kMarkScore2 + "7"},
        {userInfo('3', "1001", name, 0), "3" + kMarkNumber3 + "1001" + kMarkName3 + name + kMarkScore3 + "0"},
        {cell(true, "abc", 12, 3, 1), "41abc4ARS1231"},
        {cell(false, "", 0, 0, 0), "404ARS000"},
        {cursor(2, -1), "52-1"},
        {cursor(5, 11), "5511"},
        {viewReady("1001", "10.0.0.2"), "6" + kMarkRequester6 + "1001" + kMarkServerIp + "10.0.0.2"},
        {quit("1001 "), "91001 "},
    };
    for (const auto& [got, want] : cases) EXPECT_EQ(got.toHex(), want.toHex());
}

TEST(Parse, ReadsEachKind) {
    const auto cellMsg = parse("41" + hex("C6BBB9FB") + "4ARS1231");
    ASSERT_TRUE(cellMsg);
    const auto& c = std::get<Cell>(*cellMsg);
    EXPECT_EQ(c.text, hex("C6BBB9FB"));
    EXPECT_EQ(c.row, 12);
    EXPECT_EQ(c.column, 3);
    EXPECT_EQ(c.status, 1);
    EXPECT_TRUE(c.shown);
    EXPECT_TRUE(std::holds_alternative<BoardEnd>(*parse("44end")));
    EXPECT_TRUE(std::holds_alternative<BoardEnd>(*parse("44END")));
    const auto cur = std::get<Cursor>(*parse("52-1"));
    EXPECT_EQ(cur.column, 2);
    EXPECT_EQ(cur.row, -1);
    const auto info = std::get<UserInfo>(*parse(userInfo('2', "1001", "bob", 12)));
    EXPECT_EQ(info.number, "1001");
    EXPECT_EQ(info.name, "bob");
    EXPECT_EQ(info.score, 12);
    const auto rq = std::get<ViewRequest>(*parse(viewRequest("1001", "1002", "10.0.0.9")));
    EXPECT_EQ(rq.target, "1001");
    EXPECT_EQ(rq.requester, "1002");
    EXPECT_EQ(rq.ip, "10.0.0.9");
    const auto rd = std::get<ViewReady>(*parse(viewReady("1002", "10.0.0.1")));
    EXPECT_EQ(rd.requester, "1002");
    EXPECT_EQ(rd.ip, "10.0.0.1");
    EXPECT_TRUE(std::holds_alternative<NewGame>(*parse("1")));
    EXPECT_EQ(std::get<Quit>(*parse("91001")).number, "1001");
    EXPECT_EQ(std::get<Chat>(*parse("8hi")).body, "hi");
}

TEST(Parse, RejectsMalformedMessages) {
    const QByteArray bad[] = {
        "",
        "x",
        "12",
        "41abc4ARS1351",  // row 13
        "41abc4ARS0531",  // row with a leading zero
        "41abc4ARS061",   // column 6
        "41abc4ARS032",   // status 2
        "41abc4ARS03",    // too short
        "4xabc4ARS031",   // flag
        "41abc",          // no 4ARS
        "56-1",           // column 6
        "5a3",            // column not a digit
        "5213",           // row 13
        "52-2",           // row -2
        "5203",           // row with a leading zero
        "52",
        "5",                                                                   // no row
        "2" + kMarkNumber2 + "1001" + kMarkName2 + "bob",                      // no score marker
        "2" + kMarkNumber2 + "1001" + kMarkScore2 + "4",                       // no name marker
        "2" + kMarkNumber2 + "1001" + kMarkName2 + "bob" + kMarkScore2 + "x",  // score not a number
        "2" + kMarkNumber2 + "1001" + kMarkName2 + "bob" + kMarkScore2 + "99999999999",
        "2" + kMarkNumber2 + "1001" + kMarkName2 + "bob" + kMarkScore2 + "4294967297",  // ten digits: it would overflow
        "524294967297",                                                                 // a row of ten digits
        "2" + kMarkNumber2 + "1001" + kMarkName2 + "bob" + kMarkScore2 + "-1",          // negative score
        "2" + kMarkNumber2 + "1001" + kMarkName2 + "bob" + kMarkScore2 + "07",          // score with a leading zero
        "2junk",
        "6" + kMarkRequester6 + "1001",  // no address marker
        "7short",
    };
    for (const auto& m : bad) EXPECT_FALSE(parse(m).has_value()) << m.toHex().constData();
}

std::vector<QByteArray> splitReads(std::initializer_list<QByteArray> reads) {
    Splitter s;
    std::vector<QByteArray> out;
    for (const auto& r : reads) EXPECT_TRUE(s.feed(r, out));
    return out;
}

std::vector<QByteArray> board() {
    std::vector<QByteArray> msgs;
    for (int r = 0; r < kBoardRows; ++r)
        for (int c = 0; c < kBoardCols; ++c)
            msgs.push_back(cell((r + c) % 2, r % 3 ? QByteArray("word") : hex("C6BBB9FB"), r, c, c % 2));
    msgs.push_back(kBoardEnd);
    return msgs;
}

TEST(Splitter, TwoMessagesInOneRead) {
    const QByteArray a = userInfo('2', "1001", "bob", 15), b = cell(true, "x", 10, 1, 0);
    EXPECT_EQ(splitReads({a + b}), (std::vector<QByteArray>{a, b}));
    EXPECT_EQ(splitReads({cursor(2, 12) + a}), (std::vector<QByteArray>{"5212", a}));
    EXPECT_EQ(splitReads({cursor(2, 1) + a}), (std::vector<QByteArray>{"521", a}));
    EXPECT_EQ(splitReads({a + kBoardEnd}), (std::vector<QByteArray>{a, kBoardEnd}));
    EXPECT_EQ(splitReads({QByteArray("1") + cell(true, "y", 1, 0, 1) + "52-1"}),
              (std::vector<QByteArray>{"1", "41y4ARS101", "52-1"}));
    // A cursor at row 1 and the next board in one read: the row is one digit, the cells stay cells.
    const QByteArray first = cell(true, "x", 0, 0, 1), hidden = cell(false, "", 0, 0, 0);
    EXPECT_EQ(splitReads({cursor(1, 1) + first + hidden}), (std::vector<QByteArray>{"511", first, hidden}));
    EXPECT_EQ(splitReads({cursor(5, 1) + hidden + first}), (std::vector<QByteArray>{"551", hidden, first}));
}

TEST(Splitter, OneMessageOverThreeReads) {
    const QByteArray m = userInfo('3', "1001", hex("D5C5C8FD"), 42);
    EXPECT_EQ(splitReads({m.left(3), m.mid(3, 12), m.mid(15)}), std::vector<QByteArray>{m});
    const QByteArray c = cell(true, hex("C6BBB9FB"), 12, 5, 0);
    EXPECT_EQ(splitReads({c.left(1), c.mid(1, 6), c.mid(7)}), std::vector<QByteArray>{c});
    EXPECT_EQ(splitReads({"4", "4e", "nd"}), std::vector<QByteArray>{kBoardEnd});
}

TEST(Splitter, WholeBoardBackToBackInAnyCutting) {
    const auto msgs = board();
    ASSERT_EQ(msgs.size(), 79u);
    QByteArray all;
    for (const auto& m : msgs) all += m;
    for (int step : {1, 2, 7, 64, int(all.size())}) {
        Splitter s;
        std::vector<QByteArray> out;
        for (qsizetype at = 0; at < all.size(); at += step) ASSERT_TRUE(s.feed(all.mid(at, step), out));
        EXPECT_EQ(out, msgs) << step;
        EXPECT_TRUE(s.pending().isEmpty());
    }
}

TEST(Splitter, OpenEndedKindsRunToTheEndOfTheRead) {
    EXPECT_EQ(splitReads({"8hello41x4ARS001"}), std::vector<QByteArray>{"8hello41x4ARS001"});
    EXPECT_EQ(splitReads({"9100144end"}), std::vector<QByteArray>{"9100144end"});
    EXPECT_EQ(splitReads({"zz"}), std::vector<QByteArray>{"zz"});
}

TEST(Splitter, KindsSixAndSevenCutBeforeTheirAddressMarker) {
    const QByteArray ready = viewReady("1002", "10.0.0.1"), request = viewRequest("1001", "1002", "10.0.0.9");
    for (const QByteArray& m : {ready, request}) {
        const qsizetype marker = m.indexOf(m == ready ? kMarkServerIp : kMarkClientIp);
        for (qsizetype cut : {qsizetype(1), qsizetype(kMarkSize + 1), marker - 1, marker, marker + 3})
            EXPECT_EQ(splitReads({m.left(cut), m.mid(cut)}), std::vector<QByteArray>{m}) << m.left(1).data() << cut;
    }
}

// A message whose marker never comes ends where the next message plainly begins, or where a read that
// begins a whole message of its own comes in, and then also where a chat begins in the cell's text (it
// may be a cell's words until then); the messages after it are read.
TEST(Splitter, MessageWithoutItsMarkerDoesNotSwallowTheNext) {
    const QByteArray info = userInfo('2', "1001", "bob", 15),
                     noScore = "2" + kMarkNumber2 + "1001" + kMarkName2 + "bob";
    const auto msgs = board();
    QByteArray all;
    for (const auto& m : msgs) all += m;
    std::vector<QByteArray> want{"41abc"};
    want.insert(want.end(), msgs.begin(), msgs.end());
    EXPECT_EQ(splitReads({"41abc" + all}), want);
    EXPECT_EQ(splitReads({"41abc", all}), want);
    EXPECT_EQ(splitReads({"41abc", "52-1"}), (std::vector<QByteArray>{"41abc", "52-1"}));
    EXPECT_EQ(splitReads({"41abc", "8hello"}), (std::vector<QByteArray>{"41abc", "8hello"}));
    const std::vector<QByteArray> resynced{"40another-broken", "8hello", "52-1"};
    EXPECT_EQ(splitReads({"40another-broken8hello", "52-1"}), resynced);
    EXPECT_EQ(splitReads({"40another", "-broken8hello", "52-1"}), resynced);
    EXPECT_EQ(splitReads({"408hello", "52-1"}), (std::vector<QByteArray>{"40", "8hello", "52-1"}));
    // A read that stops one byte short of a marker's end in the text: the next byte finishes the marker.
    EXPECT_EQ(splitReads({"41ab44en", "d"}), (std::vector<QByteArray>{"41ab", kBoardEnd}));
    // A kind digit before another digit is a number in the text, not a quit.
    EXPECT_EQ(splitReads({"41(90)", "1"}), (std::vector<QByteArray>{"41(90)", "1"}));
    EXPECT_EQ(splitReads({"40another-broken8hello", "4ARS000"}),
              std::vector<QByteArray>{"40another-broken8hello4ARS000"});
    EXPECT_EQ(splitReads({"41abc" + info}), (std::vector<QByteArray>{"41abc", info}));
    EXPECT_EQ(splitReads({noScore + msgs[0]}), (std::vector<QByteArray>{noScore, msgs[0]}));
    EXPECT_EQ(splitReads({noScore + info}), (std::vector<QByteArray>{noScore, info}));
    const QByteArray noAddress = "6" + kMarkRequester6 + "1001";
    want[0] = noAddress;
    EXPECT_EQ(splitReads({noAddress + all}), want);
}

// Digits that begin the next message are not read as part of a score, an address or a row.
TEST(Splitter, NumberStopsWhereAMarkedMessageBegins) {
    const QByteArray info = userInfo('2', "1001", "bob", 12), host = userInfo('3', "1001", "bob", 140);
    const QByteArray request = viewRequest("1001", "1002", "10.0.0.9"), ready = viewReady("1002", "10.0.0.1");
    const QByteArray c = cell(true, "x", 0, 1, 0);
    const std::pair<QByteArray, std::vector<QByteArray>> cases[] = {
        {info + request, {info, request}},   {info + ready, {info, ready}},     {host + c, {host, c}},
        {ready + request, {ready, request}}, {request + info, {request, info}}, {ready + c, {ready, c}},
    };
    for (const auto& [read, want] : cases) EXPECT_EQ(splitReads({read}), want) << read.toHex().constData();
}

// Words and meanings may hold digits, "40" and "41" among them.
TEST(Splitter, NumbersInTextsStayText) {
    const QByteArray a = cell(true, "word0040", 3, 1, 0), b = cell(true, hex("D2E2") + "41", 12, 5, 1);
    const QByteArray c = cell(false, "MP3 4x4", 0, 0, 1), d = cell(true, "", 7, 2, 0);
    const QByteArray info = userInfo('2', "1401", "bob41", 3);
    const QByteArray year = cell(true, "1941" + hex("C4EA"), 4, 2, 1),
                     year2 = cell(true, "1940" + hex("C4EA"), 5, 3, 1);
    EXPECT_EQ(splitReads({a + b + c + d}), (std::vector<QByteArray>{a, b, c, d}));
    EXPECT_EQ(splitReads({d + year + year2 + a}), (std::vector<QByteArray>{d, year, year2, a}));  // "1941年"
    EXPECT_EQ(splitReads({info + a}), (std::vector<QByteArray>{info, a}));
    EXPECT_EQ(splitReads({info + d}), (std::vector<QByteArray>{info, d}));
    EXPECT_EQ(splitReads({a.left(6), a.mid(6) + b}), (std::vector<QByteArray>{a, b}));    // "41word00" | "40..."
    EXPECT_EQ(splitReads({a.left(10), a.mid(10) + b}), (std::vector<QByteArray>{a, b}));  // "41word0040" | "4ARS..."
    const QByteArray olympics = cell(true, "2008" + hex("C4EA"), 6, 1, 1);                // "2008年" | "4ARS611"
    EXPECT_EQ(splitReads({olympics.chopped(7), olympics.right(7)}), std::vector<QByteArray>{olympics});
    EXPECT_EQ(splitReads({b.left(4), b.mid(4)}), std::vector<QByteArray>{b});
    // "n. 八月 8 月" with the next cell, the first read ending right after "8 ".
    const QByteArray august = cell(true, "n. " + hex("B0CBD4C2") + " 8 " + hex("D4C2"), 3, 2, 1),
                     next = cell(true, "word", 4, 2, 0);
    const qsizetype cut = august.indexOf(" 8 ") + 3;
    EXPECT_EQ(splitReads({august.left(cut), august.mid(cut) + next}), (std::vector<QByteArray>{august, next}));
}

// A board is one big write that TCP may cut anywhere: cut at any byte into two reads, it splits as in
// one read, whatever digits the texts hold.
TEST(Splitter, BoardCutAnywhereSplitsAsInOneRead) {
    // "1941年", "n. 八月 8 月", "num. 十 10", and digits at a text's edges.
    const std::vector<QByteArray> words = {"1941" + hex("C4EA"),
                                           "n. " + hex("B0CBD4C2") + " 8 " + hex("D4C2"),
                                           "num. " + hex("CAAE") + " 10",
                                           "0 zero 9",
                                           "9 o'clock",
                                           "MP3 4x4",
                                           "",
                                           "7-11",
                                           "90",
                                           "8",
                                           "0",
                                           "1",
                                           "5 2-1"};
    // Texts with "40" or "41" between non-digits open a cell in one read too: such a board need only
    // split the same way.
    const std::vector<QByteArray> odd = {"a 40 b 41 c", "8 0 9", "41", "x40"};
    for (const auto* texts : {&words, &odd}) {
        std::vector<QByteArray> msgs;
        for (int r = 0; r < kBoardRows; ++r)
            for (int c = 0; c < kBoardCols; ++c) {
                const size_t i = size_t(r * kBoardCols + c);
                msgs.push_back(cell(i % 3 != 0, (*texts)[i % texts->size()], r, c, (r + c) % 2));
            }
        msgs.push_back(kBoardEnd);
        QByteArray all;
        for (const auto& m : msgs) all += m;
        const auto whole = splitReads({all});
        if (texts == &words) {
            ASSERT_EQ(whole, msgs);
        }
        for (qsizetype cut = 1; cut < all.size(); ++cut)
            ASSERT_EQ(splitReads({all.left(cut), all.mid(cut)}), whole) << "cut at " << cut;
    }
}

// The cap bounds what is left unfinished after splitting, not the size of a read.
TEST(Splitter, LargeReadOfWholeMessagesIsTakenWhole) {
    const auto msgs = board();
    QByteArray all;
    for (int i = 0; i < 100; ++i)
        for (const auto& m : msgs) all += m;
    ASSERT_GT(all.size(), kMaxPending);
    Splitter s;
    std::vector<QByteArray> out;
    EXPECT_TRUE(s.feed(all, out));
    EXPECT_EQ(out.size(), 100 * msgs.size());
    EXPECT_TRUE(s.pending().isEmpty());
}

TEST(Splitter, CapIsExactlySixtyFourKibibytesLeftOpen) {
    const QByteArray whole = cell(true, "x", 3, 2, 1);
    for (qsizetype open : {kMaxPending, kMaxPending + 1}) {
        Splitter s;
        std::vector<QByteArray> out;
        const QByteArray unfinished = "41" + QByteArray(open - 2, 'a');  // a cell whose "4ARS" never comes
        EXPECT_EQ(s.feed(whole + unfinished, out), open == kMaxPending) << open;
        EXPECT_EQ(out, std::vector<QByteArray>{whole});
    }
}

// Streams that never finish a message, under the cap, in reads of 256 bytes: each byte is looked at a
// bounded number of times, however much is already waiting.
TEST(Splitter, WorkGrowsWithTheBytesNotWithWhatWaits) {
    const auto repeat = [](const QByteArray& head, const QByteArray& unit) {
        QByteArray s = head;
        while (s.size() < 60 * 1024) s += unit;
        return s;
    };
    const QByteArray noScore = "2" + kMarkNumber2 + "1001" + kMarkName2 + "bob";
    const QByteArray streams[] = {
        repeat(noScore, "40"),                         // a score marker that never comes, "4" and a flag
        repeat(noScore, "41x"),                        // ... and cell heads between letters
        repeat("6" + kMarkRequester6 + "1001", "40"),  // an address marker that never comes
        repeat("7" + kMarkRequester7 + "1001", "4140"),
        repeat("41", "a"),     // a cell whose "4ARS" never comes
        repeat("41", "x41y"),  // ... with cells opening in its text
        repeat("41", "x8y"),   // ... with chats in its text and reads that begin with them
        repeat("40", "40"),    // ... all "40"
    };
    for (const QByteArray& stream : streams) {
        Splitter s;
        std::vector<QByteArray> out;
        for (qsizetype at = 0; at < stream.size(); at += 256) ASSERT_TRUE(s.feed(stream.mid(at, 256), out));
        EXPECT_LE(s.steps(), 6 * stream.size()) << stream.left(24).toHex().constData();
        QByteArray all;
        for (const auto& m : out) all += m;
        EXPECT_EQ(all + s.pending(), stream);
    }
}

TEST(Splitter, DropsThePeerPastTheCap) {
    Splitter s;
    std::vector<QByteArray> out;
    const QByteArray open = "41" + QByteArray(1000, 'a');  // a cell whose "4ARS" never comes
    bool ok = true;
    for (int i = 0; i < 100 && ok; ++i) ok = s.feed(i ? QByteArray(1000, 'a') : open, out);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(s.pending().isEmpty());
}

}  // namespace
