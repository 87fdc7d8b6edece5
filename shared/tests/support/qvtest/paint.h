#pragma once
// What a window repaints: the union of the regions its widgets paint, in the window's coordinates.
// A step that changes one label should repaint that label, not the window around it.
#include <QApplication>
#include <QEventLoop>
#include <QPaintEvent>
#include <QRegion>
#include <QTimer>
#include <QWidget>

namespace qvtest {

class PaintProbe : public QObject {
public:
    explicit PaintProbe(QWidget* window) : window_(window) { qApp->installEventFilter(this); }
    ~PaintProbe() override { qApp->removeEventFilter(this); }
    PaintProbe(const PaintProbe&) = delete;
    PaintProbe& operator=(const PaintProbe&) = delete;

    // Lets the window settle (until a round of the event loop repaints nothing: the first texts of
    // a window can still change its layout), then starts recording afresh.
    void settle() {
        for (int i = 0; i < 50; ++i) {
            painted_ = {};
            flush();
            if (painted_.isEmpty()) break;
        }
        painted_ = {};
    }
    // Lets the repaints that are due happen and returns what was painted since settle().
    QRegion painted() {
        flush();
        return painted_;
    }
    // A widget's place in the window.
    QRect placeOf(const QWidget* w) const { return QRect(w->mapTo(window_, QPoint()), w->size()); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            if (w->window() == window_)
                painted_ += static_cast<QPaintEvent*>(event)->region().translated(w->mapTo(window_, QPoint()));
        }
        return false;
    }

private:
    // The repaints that are due: the window's update request is handled by the event loop after a
    // short delay of the platform's.
    void flush() {
        QEventLoop loop;
        QTimer::singleShot(30, &loop, &QEventLoop::quit);
        loop.exec();
    }

    QWidget* window_;
    QRegion painted_;
};

}  // namespace qvtest
