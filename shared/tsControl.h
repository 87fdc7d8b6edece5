#pragma once
// Picture and label controls that carry the identity of the word they show, so a game can read the
// word back from the control the player clicked (the setters only store: no repaint, no check), and
// the word tile of the dominoes games.
#include "WordTile.h"

#include <QColor>
#include <QLabel>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QMouseEvent;
class QPainter;

namespace qv::shared {

// The word identity both controls carry.
class TtsWordTag {
public:
    int WordId() const { return wordId_; }
    int RecNo() const { return recNo_; }
    int Status() const { return status_; }
    void SetWordId(int v) { wordId_ = v; }
    void SetRecNo(int v) { recNo_ = v; }
    void SetStatus(int v) { status_ = v; }

private:
    int wordId_ = 0;
    int recNo_ = 0;
    int status_ = 0;
};

// A backdrop picture: with scaled contents it is drawn stretched over the control, smoothed. An
// enlarged picture is painted from a copy made at the control's size, kept by the control and, for
// the next window, by the library, so a repaint or a window opened again is a plain copy.
class StretchedPicture : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QPixmap enlarged_;
    qint64 enlargedFrom_ = 0;  // cacheKey of the picture enlarged_ was made from
};

class TtsImage : public StretchedPicture, public TtsWordTag {
    Q_OBJECT
    Q_PROPERTY(int WordId READ WordId WRITE SetWordId)
    Q_PROPERTY(QString Word READ Word WRITE SetWord)
    Q_PROPERTY(int RecNo READ RecNo WRITE SetRecNo)
    Q_PROPERTY(int Status READ Status WRITE SetStatus)
public:
    using StretchedPicture::StretchedPicture;

    const QString& Word() const { return word_; }
    void SetWord(const QString& v) { word_ = v; }

private:
    QString word_;
};

class TtsLabel : public QLabel, public TtsWordTag {
    Q_OBJECT
    Q_PROPERTY(int WordId READ WordId WRITE SetWordId)
    Q_PROPERTY(int RecNo READ RecNo WRITE SetRecNo)
    Q_PROPERTY(int Status READ Status WRITE SetStatus)
public:
    using QLabel::QLabel;
};

// The word tile of the dominoes games: one word as a row or a column of square letter cells, one
// character hidden. It lays out its own cells and knows no game rules.

// The mouse handlers a game installs on a tile. `sender` is the letter cell under the pointer, or
// the tile itself over its frame; x and y are relative to the sender.
using TileMouseButton =
    std::function<void(QWidget* sender, Qt::MouseButton button, tile::ShiftState shift, int x, int y)>;
using TileMouseMove = std::function<void(QWidget* sender, tile::ShiftState shift, int x, int y)>;

// The shift state of a mouse event: its buttons, Shift/Ctrl/Alt, and whether it is a double-click.
tile::ShiftState ShiftOf(const QMouseEvent* e);

// Mouse delivery of the tile and of its cells: each calls the handlers it was given.
class TileMouseTarget : public QWidget {
public:
    using QWidget::QWidget;
    TileMouseButton OnMouseDown, OnMouseUp;
    TileMouseMove OnMouseMove;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
};

// One letter cell: white, a lowered bevel, its character centred in the tile's font.
class TWordCell : public TileMouseTarget {
    Q_OBJECT
public:
    TWordCell(QWidget* tile, QChar ch);
    QChar Caption() const { return ch_; }
    // How a cell looks, drawn at `r` with the painter's font.
    static void Paint(QPainter& p, const QRect& r, QChar ch);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QChar ch_;
};

class TWordStyle : public TileMouseTarget {
    Q_OBJECT
    Q_PROPERTY(int WordId READ WordId WRITE SetWordId)
    Q_PROPERTY(QString Words READ Words WRITE SetWords)
    Q_PROPERTY(bool Vert READ Vert WRITE SetVert)
    Q_PROPERTY(int FontSize READ FontSize WRITE SetFontSize)
    Q_PROPERTY(int Grade_Size READ Grade_Size WRITE SetGrade_Size)
    Q_PROPERTY(QString FontName READ FontName WRITE SetFontName)
    Q_PROPERTY(bool VisWord READ VisWord WRITE SetVisWord)
    Q_PROPERTY(int Id READ Id WRITE SetId)
    Q_PROPERTY(QChar BlankChar READ BlankChar WRITE SetBlankChar)
    Q_PROPERTY(QString Acceptation READ Acceptation WRITE SetAcceptation)
    Q_PROPERTY(int Status READ Status WRITE SetStatus)
    Q_PROPERTY(QString Source READ Source WRITE SetSource)
public:
    explicit TWordStyle(QWidget* parent = nullptr);

    int WordId() const { return wordId_; }
    void SetWordId(int v) { wordId_ = v; }
    const QString& Words() const { return words_; }
    // Replaces every cell: one per character (at most tile::kMaxCells, the rest is cut), each with
    // the handlers and cursor the tile has now, visible whatever VisWord says.
    void SetWords(const QString& v);
    bool Vert() const { return vert_; }
    // A new value turns the tile about its centre.
    void SetVert(bool v);
    int FontSize() const { return fontSize_; }
    void SetFontSize(int v);
    int Grade_Size() const { return gradeSize_; }
    // A new value lays the existing cells out again.
    void SetGrade_Size(int v);
    const QString& FontName() const { return fontName_; }
    void SetFontName(const QString& v);
    bool VisWord() const { return visWord_; }
    // Shows or hides every cell; the frame stays.
    void SetVisWord(bool v);
    int Id() const { return id_; }
    void SetId(int v) { id_ = v; }
    QChar BlankChar() const { return blankChar_; }
    void SetBlankChar(QChar v) { blankChar_ = v; }
    const QString& Acceptation() const { return acceptation_; }
    void SetAcceptation(const QString& v) { acceptation_ = v; }
    int Status() const { return status_; }
    void SetStatus(int v) { status_ = v; }
    const QString& Source() const { return source_; }
    void SetSource(const QString& v) { source_ = v; }

    // The colour of the frame around and between the cells.
    QColor Color() const { return color_; }
    void SetColor(const QColor& c);

    const std::vector<TWordCell*>& Cells() const { return cells_; }
    // How the tile's own panel looks (its cells are drawn over it).
    static void PaintFrame(QPainter& p, const QRect& r, const QColor& color);
    // The tile a handler's sender belongs to: the sender's parent when that is a tile, else the
    // sender itself when it is one; null otherwise.
    static TWordStyle* TileOf(QObject* sender);

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* e) override;

private:
    void ArrangeCells();

    int wordId_ = 0;
    QString words_;
    bool vert_ = false;
    int fontSize_ = 0;
    int gradeSize_ = 0;
    QString fontName_;
    bool visWord_ = false;
    int id_ = 0;
    QChar blankChar_;
    QString acceptation_;
    int status_ = 0;
    QString source_;
    QColor color_;
    std::vector<TWordCell*> cells_;
};

}  // namespace qv::shared
