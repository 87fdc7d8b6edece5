#include "ShadowTitle.h"

#include <QPainter>

#include "ui/fonts.h"

namespace lintrel {

ShadowTitle::ShadowTitle(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
    QFont f = font();
    f.setFamily(qv::ui::installedFace(QStringLiteral("黑体")));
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
