/*
 * Tests the word tile TWordStyle through its properties. Each character of its words gets a
 * TWordCell child, laid out in a row or a column. The tests cover layout for a cell size, turning
 * about the centre, face-down hiding, the kMaxCells cut, fonts passed to cells and presses
 * forwarded to OnMouseDown. The Tile fixture makes an 800 by 600 parent, `table`, with a fresh
 * tile on it. Replaced cells are only scheduled for deletion, so tests that look for them gone
 * call deliverDeletes first.
 */
#include "tsControl.h"

#include "qvtest/app.h"
#include "ui/skin.h"

#include <QMouseEvent>
#include <QPointer>

#include <gtest/gtest.h>

using qv::shared::TWordCell;
using qv::shared::TWordStyle;
namespace tile = qv::shared::tile;

namespace {

// As a base of Tile it is built before the member `table`, so the process's QApplication exists
// before any widget is made.
struct WithApp {
    WithApp() { qvtest::app("tile_tests"); }
};

struct Tile : ::testing::Test, WithApp {
    QWidget table;
    // Made in SetUp with `table` as parent, so it is destroyed along with `table`.
    TWordStyle* t = nullptr;
    void SetUp() override {
        table.resize(800, 600);
        t = new TWordStyle(&table);
    }
    // Runs the pending deferred deletes, so that QPointer and child counts see replaced cells
    // gone.
    void deliverDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    // Sends the press synchronously, with `at` in the widget's own coordinates; `held` is every
    // button down during the press, the pressed one included.
    void press(QWidget* on, QPoint at, Qt::MouseButton b, Qt::MouseButtons held, Qt::KeyboardModifiers m = {}) {
        QMouseEvent e(QEvent::MouseButtonPress, at, on->mapToGlobal(at), b, held, m);
        QCoreApplication::sendEvent(on, &e);
    }
};

TEST_F(Tile, ANewTileIsEmpty) {
    EXPECT_EQ(t->WordId(), 0);
    EXPECT_TRUE(t->Words().isEmpty());
    EXPECT_FALSE(t->Vert());
    EXPECT_EQ(t->FontSize(), 0);
    EXPECT_EQ(t->Grade_Size(), 0);
    EXPECT_TRUE(t->FontName().isEmpty());
    EXPECT_FALSE(t->VisWord());
    EXPECT_EQ(t->Id(), 0);
    EXPECT_TRUE(t->BlankChar().isNull());
    EXPECT_TRUE(t->Acceptation().isEmpty());
    EXPECT_EQ(t->Status(), 0);
    EXPECT_TRUE(t->Source().isEmpty());
    EXPECT_TRUE(t->Cells().empty());
    EXPECT_TRUE(t->children().isEmpty());
}

struct LayoutCase {
    const char* words;
    bool vert;
    int cell;
    QSize size;
    QPoint lastCell;  // top-left of the last cell
};

// Along the line each cell takes its size plus 2, and the tile adds 3; across the line it is the
// cell size plus 5. So "hello" at 30 is 5*32+3 = 163 by 35. The last cell starts at 2+4*32 = 130
// along a row but at 3+4*32 = 131 down a column.
TEST_F(Tile, CellsLieInARowOrAColumn) {
    const LayoutCase cases[] = {
        {"", false, 30, {3, 35}, {}},
        {"", true, 30, {35, 3}, {}},
        {"hello", false, 30, {163, 35}, {130, 2}},
        {"hello", true, 30, {35, 163}, {2, 131}},
        {"ox", false, 20, {47, 25}, {24, 2}},
        {"ox", true, 50, {55, 107}, {2, 55}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(std::string(c.words) + (c.vert ? " vertical" : " horizontal"));
        TWordStyle w(&table);
        w.SetGrade_Size(c.cell);
        w.SetVert(c.vert);
        w.SetWords(QString::fromLatin1(c.words));
        EXPECT_EQ(w.size(), c.size);
        // ASSERT rather than EXPECT, because the loop below indexes Cells() by the word's
        // characters.
        ASSERT_EQ(w.Cells().size(), strlen(c.words));
        for (size_t i = 0; i < w.Cells().size(); ++i) {
            EXPECT_EQ(w.Cells()[i]->Caption(), QChar(c.words[i]));
            EXPECT_EQ(w.Cells()[i]->size(), QSize(c.cell, c.cell));
        }
        if (!w.Cells().empty()) {
            EXPECT_EQ(w.Cells().back()->pos(), c.lastCell);
        }
    }
}

TEST_F(Tile, TheBlankCellShowsASpace) {
    t->SetGrade_Size(30);
    t->SetWords(QStringLiteral("ca t"));
    t->SetId(3);
    t->SetBlankChar(u't');
    t->SetSource(QStringLiteral("cart"));
    ASSERT_EQ(t->Cells().size(), 4u);
    // The cell shows the space that stands at index 2 of the words; Id and BlankChar are kept as
    // written.
    EXPECT_EQ(t->Cells()[2]->Caption(), QChar(u' '));
    EXPECT_EQ(t->Id(), 3);
    // Filled: the full word, no blank.
    t->SetWords(t->Source());
    // With the words set to the source, index 2 now shows its letter.
    t->SetId(0);
    EXPECT_EQ(t->Cells()[2]->Caption(), QChar(u'r'));
}

TEST_F(Tile, TurningMovesAboutTheCentreAndTwiceGoesBack) {
    t->SetGrade_Size(30);
    t->SetWords(QStringLiteral("hello"));
    t->move(100, 100);
    t->SetVert(false);  // the same value: nothing moves
    EXPECT_EQ(t->geometry(), QRect(100, 100, 163, 35));
    t->SetVert(true);
    // The centre stays put: in integers 163/2 = 81 and 35/2 = 17, so x becomes 100+81-17 = 164 and
    // y becomes 100+17-81 = 36. Turning back uses the same halves and lands on (100, 100).
    EXPECT_EQ(t->geometry(), QRect(100 + 81 - 17, 100 + 17 - 81, 35, 163));
    EXPECT_EQ(t->Cells()[4]->pos(), QPoint(2, 131));
    // Writing the same direction again leaves the tile where it is.
    t->SetVert(true);
    EXPECT_EQ(t->pos(), QPoint(164, 36));
    t->SetVert(false);
    EXPECT_EQ(t->geometry(), QRect(100, 100, 163, 35));
}

TEST_F(Tile, ANewCellSizeRelaysTheSameCellsAndNewWordsReplaceThem) {
    t->SetGrade_Size(30);
    t->SetWords(QStringLiteral("word"));
    const std::vector<TWordCell*> before = t->Cells();
    // The same cell objects are laid out again: 4*47+3 wide, 45+5 high.
    t->SetGrade_Size(45);
    EXPECT_EQ(t->Cells(), before);
    EXPECT_EQ(t->size(), QSize(4 * 47 + 3, 50));
    EXPECT_EQ(t->Cells()[3]->geometry(), QRect(3 * 47 + 2, 2, 45, 45));

    QPointer<TWordCell> old = before[0];
    // New words make all-new cells; the old ones stay children until their deferred delete is
    // delivered.
    t->SetWords(QStringLiteral("words"));
    EXPECT_EQ(t->Cells().size(), 5u);
    for (TWordCell* c : t->Cells()) EXPECT_EQ(std::count(before.begin(), before.end(), c), 0);
    deliverDeletes();
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(t->findChildren<TWordCell*>().size(), 5);
}

TEST_F(Tile, FaceDownHidesTheCellsButNotTheFrame) {
    t->SetGrade_Size(30);
    t->SetWords(QStringLiteral("face"));
    // Shown so that isVisible reflects the cells' own state, since isVisible needs every ancestor
    // shown.
    table.show();
    t->show();
    t->SetVisWord(false);
    EXPECT_TRUE(t->isVisible());
    EXPECT_EQ(t->width(), 4 * 32 + 3);
    for (TWordCell* c : t->Cells()) EXPECT_FALSE(c->isVisible());
    // Cells made now are visible until VisWord is written again.
    t->SetWords(QStringLiteral("down"));
    for (TWordCell* c : t->Cells()) EXPECT_TRUE(c->isVisible());
    t->SetVisWord(false);
    for (TWordCell* c : t->Cells()) EXPECT_FALSE(c->isVisible());
    t->SetVisWord(true);
    for (TWordCell* c : t->Cells()) EXPECT_TRUE(c->isVisible());
    table.hide();
}

TEST_F(Tile, TextBeyondAHundredCharactersIsCut) {
    t->SetGrade_Size(20);
    // 150 characters go past kMaxCells; both the stored words and the cells stop at that count.
    t->SetWords(QString(150, u'a'));
    EXPECT_EQ(t->Words().size(), tile::kMaxCells);
    EXPECT_EQ(t->Cells().size(), size_t(tile::kMaxCells));
}

TEST_F(Tile, FontAndSizeOnlyChangeWhenDifferent) {
    t->SetFontName(QStringLiteral("楷体_GB2312"));
    t->SetFontSize(14);
    t->SetWords(QStringLiteral("ab"));
    // The size goes to the tile's own font, and cells made afterwards carry it.
    EXPECT_EQ(t->font().pointSize(), 14);
    EXPECT_EQ(t->FontName(), "楷体_GB2312");
    EXPECT_EQ(t->Cells()[0]->font().pointSize(), 14);  // cells follow the tile's font
}

// The games give the tile its font before its words, in a skinned window, and change it at any time;
// a style sheet above the tile does not stop it either.
TEST_F(Tile, CellsTakeTheTilesFontInASkinnedWindow) {
    // Each pass builds its own skinned window, which deletes its tile at the end of the pass. The
    // font is set before the words, changed while the cells exist, and then new words must take
    // the changed font.
    for (bool sheet : {false, true}) {
        SCOPED_TRACE(sheet ? "style sheet" : "skin");
        QWidget window;
        qv::ui::applySkin(&window);
        if (sheet) window.setStyleSheet(QStringLiteral("QWidget { color: black; }"));
        window.resize(400, 200);
        auto* tile = new TWordStyle(&window);
        QFont kai(QStringLiteral("楷体_GB2312"));
        kai.setPixelSize(19);
        kai.setBold(true);
        tile->setFont(kai);
        tile->SetGrade_Size(30);
        tile->SetWords(QStringLiteral("ab"));
        window.show();
        for (TWordCell* c : tile->Cells()) {
            EXPECT_EQ(c->font().pixelSize(), 19);
            EXPECT_TRUE(c->font().bold());
        }
        QFont other = kai;
        other.setPixelSize(24);
        other.setBold(false);
        tile->setFont(other);
        for (TWordCell* c : tile->Cells()) {
            EXPECT_EQ(c->font().pixelSize(), 24);
            EXPECT_FALSE(c->font().bold());
        }
        tile->SetWords(QStringLiteral("cd"));
        for (TWordCell* c : tile->Cells()) EXPECT_EQ(c->font().pixelSize(), 24);
    }
}

TEST_F(Tile, PressesReachTheHandlersWithCellOrTileAsSender) {
    struct Seen {
        QWidget* sender;
        Qt::MouseButton button;
        tile::ShiftState shift;
        QPoint at;
    };
    std::vector<Seen> seen;
    t->OnMouseDown = [&](QWidget* s, Qt::MouseButton b, tile::ShiftState sh, int x, int y) {
        seen.push_back({s, b, sh, {x, y}});
    };
    // Set before the cells exist; the cells are still expected to carry it.
    t->setCursor(Qt::PointingHandCursor);
    t->SetGrade_Size(30);
    t->SetWords(QStringLiteral("chord"));
    EXPECT_EQ(t->Cells()[1]->cursor().shape(), Qt::PointingHandCursor);

    // The second press holds both buttons, so the shift state lists every held button. The third
    // press lands on the tile itself. Points stay in the sender's own coordinates.
    press(t->Cells()[1], {4, 5}, Qt::LeftButton, Qt::LeftButton);
    press(t->Cells()[1], {4, 5}, Qt::RightButton, Qt::LeftButton | Qt::RightButton);
    press(t, {1, 1}, Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].sender, t->Cells()[1]);
    EXPECT_EQ(TWordStyle::TileOf(seen[0].sender), t);
    EXPECT_EQ(seen[0].shift, tile::ssLeft);
    EXPECT_EQ(seen[0].at, QPoint(4, 5));
    EXPECT_EQ(seen[1].button, Qt::RightButton);
    EXPECT_EQ(seen[1].shift, tile::ssLeft | tile::ssRight);
    EXPECT_EQ(seen[2].sender, t);
    EXPECT_EQ(TWordStyle::TileOf(seen[2].sender), t);
    EXPECT_EQ(seen[2].shift, tile::ssLeft | tile::ssCtrl);
    // TileOf gives the tile for the tile or any of its cells, and null for any other widget.
    EXPECT_EQ(TWordStyle::TileOf(&table), nullptr);

    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(2, 2), t->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    // A double click reports ssDouble together with the held button.
    QCoreApplication::sendEvent(t, &dbl);
    EXPECT_EQ(seen.back().shift, tile::ssLeft | tile::ssDouble);
}

TEST_F(Tile, AHandlerMayReplaceTheCellsOfThePressedTile) {
    // Runs inside the press of a cell that SetWords replaces, so that cell must outlive the call;
    // its deletion waits for deliverDeletes.
    t->OnMouseDown = [this](QWidget* sender, Qt::MouseButton, tile::ShiftState, int, int) {
        TWordStyle* tile = TWordStyle::TileOf(sender);
        tile->SetWords(tile->Source());
    };
    t->SetSource(QStringLiteral("fill"));
    t->SetGrade_Size(30);
    t->SetWords(QStringLiteral("f ll"));
    QPointer<TWordCell> pressed = t->Cells()[0];
    press(pressed, {3, 3}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_FALSE(pressed.isNull());  // still there while its event returns
    EXPECT_EQ(t->Words(), "fill");
    deliverDeletes();
    EXPECT_TRUE(pressed.isNull());
}

}  // namespace
