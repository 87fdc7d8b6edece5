#include "SideColumn.h"

#include "ui/skin.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <functional>

namespace qv::shared {

namespace {

// A click on a section header.
class ClickFilter : public QObject {
public:
    ClickFilter(QObject* parent, std::function<void()> onClick) : QObject(parent), onClick_(std::move(onClick)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease) onClick_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> onClick_;
};

// A section's header line: a rounded band under its caption.
class SectionHeader : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x3a, 0x6e, 0xa5));
        p.drawRoundedRect(QRectF(rect()), 8, 8);
    }
};

}  // namespace

SideColumn::SideColumn(int width, bool arrows, QWidget* parent) : QScrollArea(parent), width_(width), arrows_(arrows) {
    setObjectName(QStringLiteral("sbRight"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(true);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->installEventFilter(this);
    fitWidth();

    column_ = new QWidget(this);
    column_->setObjectName(QStringLiteral("pRight"));
    column_->setFixedWidth(width_);
    sections_ = new QVBoxLayout(column_);
    sections_->setContentsMargins(2, 2, 2, 2);
    sections_->setSpacing(2);
    sections_->addStretch(1);
}

void SideColumn::finish() {
    setWidget(column_);
    column_->setAutoFillBackground(false);  // the window's background, as without the scroll area
}

QWidget* SideColumn::addSection(const QString& title, QWidget* body, bool open, int position) {
    auto* header = new SectionHeader(column_);
    auto* hl = new QHBoxLayout(header);
    hl->setContentsMargins(6, 2, 6, 2);
    const bool arrows = arrows_;
    auto caption = [title, arrows](bool shown) {
        return arrows ? title + (shown ? QStringLiteral("<<") : QStringLiteral(">>")) : title;
    };
    auto* label = new QLabel(caption(open), header);
    label->setObjectName(QStringLiteral("header") + body->objectName());
    qv::ui::setTextColor(label, Qt::white);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    label->setCursor(Qt::PointingHandCursor);
    hl->addWidget(label);
    label->installEventFilter(new ClickFilter(label, [caption, label, body] {
        body->setVisible(!body->isVisibleTo(body->parentWidget()));
        label->setText(caption(body->isVisibleTo(body->parentWidget())));
    }));
    body->setParent(column_);
    body->setVisible(open);
    // The stretch stays last, so sections stack from the top.
    const int end = sections_->count() - 1;
    const int at = position < 0 || position > end ? end : position;
    sections_->insertWidget(at, header);
    sections_->insertWidget(at + 1, body);
    return header;
}

bool SideColumn::eventFilter(QObject* watched, QEvent* event) {
    if (watched == verticalScrollBar() && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) fitWidth();
    return QScrollArea::eventFilter(watched, event);
}

void SideColumn::fitWidth() {
    const QScrollBar* bar = verticalScrollBar();
    setFixedWidth(width_ + (bar->isVisibleTo(this) ? bar->sizeHint().width() : 0));
}

}  // namespace qv::shared
