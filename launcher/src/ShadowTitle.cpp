#include "ShadowTitle.h"

#include <QPainter>

namespace lintrel {

ShadowTitle::ShadowTitle(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
    // The program's own face is a 黑体 stand-in already (fonts.h); a second CJK face would be loaded
    // for these few characters before the sign-in dialog could first show.
    QFont f = font();
    f.setPointSize(18);
    f.setBold(true);
    setFont(f);
}

QSize ShadowTitle::sizeHint() const {
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(text_) + 6, fm.height() + 6};
}

void ShadowTitle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRect r = rect().adjusted(0, 0, -3, -3);
    p.setPen(Qt::gray);
    p.drawText(r.translated(3, 3), Qt::AlignCenter, text_);
    p.setPen(Qt::red);
    p.drawText(r, Qt::AlignCenter, text_);
}

}  // namespace lintrel
