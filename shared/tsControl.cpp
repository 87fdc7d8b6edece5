// The picture and label controls are header-only; this unit holds the word tile and gives the
// controls' meta-objects a home in the shared library.
#include "tsControl.h"

#include "ui/fonts.h"

#include <QCache>
#include <QMouseEvent>
#include <QPainter>

namespace qv::shared {

tile::ShiftState ShiftOf(const QMouseEvent* e) {
    tile::ShiftState s = 0;
    const Qt::MouseButtons b = e->buttons();
    if (b & Qt::LeftButton) s |= tile::ssLeft;
    if (b & Qt::RightButton) s |= tile::ssRight;
    if (b & Qt::MiddleButton) s |= tile::ssMiddle;
    const Qt::KeyboardModifiers m = e->modifiers();
    if (m & Qt::ShiftModifier) s |= tile::ssShift;
    if (m & Qt::ControlModifier) s |= tile::ssCtrl;
    if (m & Qt::AltModifier) s |= tile::ssAlt;
    if (e->type() == QEvent::MouseButtonDblClick) s |= tile::ssDouble;
    return s;
}

// The handler may rebuild this very widget's tile (filling a blank from inside a press), so
// nothing of `this` is touched after the call.
void TileMouseTarget::mousePressEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    if (TileMouseButton h = OnMouseDown) h(this, e->button(), ShiftOf(e), p.x(), p.y());
}

// Qt delivers the second press of a double-click as a plain press first and then this event; the
// handler sees the latter as a press with ssDouble, as the games expect.
void TileMouseTarget::mouseDoubleClickEvent(QMouseEvent* e) { mousePressEvent(e); }

void TileMouseTarget::mouseMoveEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    if (TileMouseMove h = OnMouseMove) h(this, ShiftOf(e), p.x(), p.y());
}

void TileMouseTarget::mouseReleaseEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    if (TileMouseButton h = OnMouseUp) h(this, e->button(), ShiftOf(e), p.x(), p.y());
}

namespace {

// Enlarged copies of the pictures this library shows, by picture and size: a window opened again
// paints its backdrop as a copy instead of scaling it once more. Bounded by their bytes.
QPixmap enlargedCopy(const QPixmap& picture, QSize size) {
    static QCache<std::pair<qint64, qint64>, QPixmap> copies(8 << 20);
    const std::pair<qint64, qint64> key{picture.cacheKey(), (qint64(size.width()) << 32) | size.height()};
    if (const QPixmap* kept = copies.object(key)) return *kept;
    QPixmap copy(size);
    // An opaque picture stays opaque, so painting the copy is a plain copy of its rows.
    if (picture.hasAlphaChannel()) copy.fill(Qt::transparent);
    QPainter p(&copy);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(copy.rect(), picture);
    p.end();
    copies.insert(key, new QPixmap(copy), qsizetype(size.width()) * size.height() * 4);
    return copy;
}

}  // namespace

void StretchedPicture::paintEvent(QPaintEvent* e) {
    const QPixmap picture = pixmap();
    if (!hasScaledContents() || picture.isNull()) {
        QLabel::paintEvent(e);
        return;
    }
    QPainter p(this);
    drawFrame(&p);
    const QRect box = contentsRect();
    // A picture shown no larger than it is (a cell, a card turning) is cheap to draw as it is; an
    // enlarged one (a backdrop) is painted from its copy at the control's size.
    const bool enlarged = box.width() > picture.width() || box.height() > picture.height();
    if (enlarged && (enlarged_.size() != box.size() || enlargedFrom_ != picture.cacheKey())) {
        enlarged_ = enlargedCopy(picture, box.size());
        enlargedFrom_ = picture.cacheKey();
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // One rectangle at a time: a paint region of several rectangles (the parts beside an opaque
    // sibling) would send the copy down the raster engine's slow path.
    for (const QRect& part : e->region()) {
        p.setClipRect(part);
        if (enlarged)
            p.drawPixmap(box.topLeft(), enlarged_);
        else
            p.drawPixmap(box, picture);
    }
}

namespace {

// A one-pixel bevel: `topLeft` on the top and left edges, `bottomRight` on the others.
void drawBevel(QPainter& p, const QRect& r, const QColor& topLeft, const QColor& bottomRight) {
    p.setPen(topLeft);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(bottomRight);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

}  // namespace

TWordCell::TWordCell(QWidget* tile, QChar ch) : TileMouseTarget(tile), ch_(ch) {
    // Cells paint every pixel they own, so nothing beneath needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TWordCell::Paint(QPainter& p, const QRect& r, QChar ch) {
    p.fillRect(r, Qt::white);
    drawBevel(p, r, QColor(128, 128, 128), Qt::white);
    if (!ch.isSpace()) {
        p.setPen(Qt::black);
        p.drawText(r, Qt::AlignCenter, QString(ch));
    }
}

void TWordCell::paintEvent(QPaintEvent*) {
    QPainter p(this);
    Paint(p, rect(), ch_);
}

TWordStyle::TWordStyle(QWidget* parent) : TileMouseTarget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(0, 0);
}

void TWordStyle::SetWords(const QString& v) {
    // A cell may still be delivering the event that got here: it goes when control returns to the
    // event loop, hidden until then.
    for (auto it = cells_.rbegin(); it != cells_.rend(); ++it) {
        (*it)->hide();
        (*it)->deleteLater();
    }
    cells_.clear();
    words_ = v.left(tile::kMaxCells);
    cells_.reserve(size_t(words_.size()));
    for (QChar ch : words_) {
        auto* cell = new TWordCell(this, ch);
        cell->OnMouseDown = OnMouseDown;
        cell->OnMouseMove = OnMouseMove;
        cell->OnMouseUp = OnMouseUp;
        cell->setCursor(cursor());
        cell->setFont(font());
        cell->show();
        cells_.push_back(cell);
    }
    ArrangeCells();
}

void TWordStyle::ArrangeCells() {
    const int g = gradeSize_;
    resize(tile::tileSize(g, vert_, int(cells_.size())));
    for (size_t i = 0; i < cells_.size(); ++i)
        cells_[i]->setGeometry(QRect(tile::cellOffset(g, vert_, int(i)), QSize(g, g)));
}

void TWordStyle::SetVert(bool v) {
    if (v == vert_) return;
    move(tile::turnedPos(pos(), size()));
    vert_ = v;
    ArrangeCells();
}

void TWordStyle::SetFontSize(int v) {
    if (v == fontSize_) return;
    fontSize_ = v;
    if (v <= 0) return;  // no size to apply
    QFont f = font();
    f.setPointSize(v);
    setFont(f);
}

void TWordStyle::SetGrade_Size(int v) {
    if (v == gradeSize_) return;
    gradeSize_ = v;
    ArrangeCells();
}

void TWordStyle::SetFontName(const QString& v) {
    if (v == fontName_) return;
    fontName_ = v;
    QFont f = font();
    f.setFamily(qv::ui::ownedCopy(v));  // the font cache keeps the name after the module is gone
    setFont(f);
}

void TWordStyle::SetVisWord(bool v) {
    visWord_ = v;
    for (TWordCell* c : cells_) c->setVisible(v);
}

void TWordStyle::SetColor(const QColor& c) {
    if (c == color_) return;
    color_ = c;
    update();
}

TWordStyle* TWordStyle::TileOf(QObject* sender) {
    if (!sender) return nullptr;
    if (auto* t = qobject_cast<TWordStyle*>(sender->parent())) return t;
    return qobject_cast<TWordStyle*>(sender);
}

void TWordStyle::PaintFrame(QPainter& p, const QRect& r, const QColor& color) {
    p.fillRect(r, color);
    drawBevel(p, r, Qt::white, QColor(64, 64, 64));
}

// Cells carry the tile's font as their own: a style sheet above the tile would stop it on its way
// down to cells made after it was set.
void TWordStyle::changeEvent(QEvent* e) {
    if (e->type() == QEvent::FontChange)
        for (TWordCell* c : cells_) c->setFont(font());
    TileMouseTarget::changeEvent(e);
}

void TWordStyle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    PaintFrame(p, rect(), color_.isValid() ? color_ : palette().color(QPalette::Window));
}

}  // namespace qv::shared
