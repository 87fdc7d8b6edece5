#include "tsControl.h"

#include "qvtest/app.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <gtest/gtest.h>

using qv::shared::StretchedPicture;

namespace {

// A picture of four coloured quarters, so a stretch shows in every pixel.
QPixmap quarters(QSize size, QColor a, QColor b) {
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(0, 0, size.width() / 2, size.height(), a);
    p.fillRect(size.width() / 2, 0, size.width(), size.height(), b);
    p.fillRect(0, size.height() / 2, size.width() / 2, size.height(), b);
    p.end();
    return QPixmap::fromImage(image);
}

// What the control must show: the picture smoothed over `size`.
QImage stretched(const QPixmap& picture, QSize size) {
    QImage out(size, QImage::Format_RGB32);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(out.rect(), picture);
    return out;
}

// The control painted over grey, only inside `region` (its whole rectangle when empty).
QImage shown(StretchedPicture& w, const QRegion& region = {}) {
    QImage out(w.size(), QImage::Format_RGB32);
    out.fill(Qt::gray);
    w.render(&out, {}, region, QWidget::DrawChildren);
    return out;
}

}  // namespace

// The stretched copy follows the picture and the size: a new picture or a new size is never shown
// from the copy of the last one.
TEST(StretchedPicture, ShowsThePictureSmoothedOverItsSizeAfterEachChange) {
    qvtest::app("tile_tests");
    StretchedPicture w;
    w.setScaledContents(true);
    const QPixmap first = quarters({32, 24}, Qt::red, Qt::blue);
    const QPixmap second = quarters({20, 40}, Qt::green, Qt::yellow);
    struct Step {
        const char* what;
        const QPixmap* picture;
        QSize size;
    } steps[] = {
        {"first paint", &first, {300, 200}},           {"the same again", &first, {300, 200}},
        {"another picture", &second, {300, 200}},      {"another size", &second, {140, 45}},
        {"the picture's own size", &second, {20, 40}}, {"smaller than the picture", &second, {10, 30}},
        {"back to the first", &first, {300, 200}},
    };
    for (const Step& s : steps) {
        w.setPixmap(*s.picture);
        w.resize(s.size);
        EXPECT_EQ(shown(w), stretched(*s.picture, s.size)) << s.what;
    }
}

// A paint of two separate rectangles (the parts beside an opaque sibling) fills both and nothing
// between them.
TEST(StretchedPicture, PaintsOnlyTheRegionAsked) {
    qvtest::app("tile_tests");
    StretchedPicture w;
    w.setScaledContents(true);
    const QPixmap picture = quarters({32, 24}, Qt::red, Qt::blue);
    w.setPixmap(picture);
    w.resize(300, 200);
    const QRect left(0, 0, 100, 200), right(200, 0, 100, 200);
    const QImage image = shown(w, QRegion(left) + QRegion(right));
    const QImage whole = stretched(picture, w.size());
    EXPECT_EQ(image.copy(left), whole.copy(left));
    EXPECT_EQ(image.copy(right), whole.copy(right));
    QImage grey(100, 200, QImage::Format_RGB32);
    grey.fill(Qt::gray);
    EXPECT_EQ(image.copy(100, 0, 100, 200), grey);
}
