#include "NameLabel.h"

#include "TextFit.h"

#include <QEvent>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

namespace qv::shared {

namespace {

// Width of the text area of a line edit: its contents less the frame and the margins it keeps
// either side of the text.
int textWidth(const QLineEdit* box) {
    QStyleOptionFrame opt;
    opt.initFrom(box);
    opt.lineWidth = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, box) : 0;
    const QRect contents = box->style()->subElementRect(QStyle::SE_LineEditContents, &opt, box);
    const QMargins margins = box->textMargins();
    constexpr int kSideMargin = 2;  // QLineEdit's own, either side of the text
    return contents.width() - margins.left() - margins.right() - 2 * kSideMargin;
}

}  // namespace

void NameLabel::setName(const QString& name) {
    name_ = name;
    fit();
    updateGeometry();
}

// The whole name when there is room, never more than "…" when there is not; a line high either way.
QSize NameLabel::sizeHint() const {
    return {sides() + fontMetrics().horizontalAdvance(name_), QLabel::sizeHint().height()};
}

QSize NameLabel::minimumSizeHint() const {
    return {sides() + fontMetrics().horizontalAdvance(kEllipsis), QLabel::minimumSizeHint().height()};
}

int NameLabel::sides() const {
    const QMargins m = contentsMargins();
    return 2 * frameWidth() + m.left() + m.right() + 2 * margin();
}

void NameLabel::resizeEvent(QResizeEvent* e) {
    QLabel::resizeEvent(e);
    fit();
}

void NameLabel::changeEvent(QEvent* e) {
    QLabel::changeEvent(e);
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) fit();
}

void NameLabel::fit() {
    const int place = contentsRect().width() - 2 * margin();
    const QString shown = elideText(name_, place, widthIn(font()));
    if (shown != text()) setText(shown);
    setToolTip(shown == name_ ? QString() : name_);
}

void showName(QLineEdit* box, const QString& name) {
    const QString shown = elideText(name, textWidth(box), widthIn(box->font()));
    box->setText(shown);
    box->setCursorPosition(0);
    box->setToolTip(shown == name ? QString() : name);
}

}  // namespace qv::shared
