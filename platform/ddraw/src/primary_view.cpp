#include "primary_view.h"

#include "presenting.h"

#include "win/window.h"

#include <QEvent>
#include <QImage>
#include <QMetaObject>
#include <QPainter>
#include <QPointer>
#include <QThread>

#include <mutex>
#include <new>
#include <unordered_map>

namespace {

std::mutex& viewsMutex() {
    static std::mutex m;
    return m;
}

using Views = std::unordered_map<const IDirectDrawSurface7*, QPointer<PrimaryView>>;

// In the library's own storage and never destroyed; empty (holding no memory) once the last primary
// is unbound, so unloading the library leaves nothing behind.
Views& views() {
    alignas(Views) static unsigned char storage[sizeof(Views)];
    static auto* v = new (storage) Views;
    return *v;
}

QPointer<PrimaryView> viewOf(const IDirectDrawSurface7* s) {
    std::lock_guard lk(viewsMutex());
    auto it = views().find(s);
    return it == views().end() ? QPointer<PrimaryView>() : it->second;
}

}  // namespace

PrimaryView::PrimaryView(QWidget* window, IDirectDrawSurface7* primary, bool windowed)
    : QWidget(window), primary_(primary), windowed_(windowed) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setGeometry(window->rect());
    window->installEventFilter(this);
    show();
    raise();
}

bool PrimaryView::bind(IDirectDrawSurface7* primary, HWND hwnd, bool windowed) {
    QWidget* w = WidgetOfWindow(hwnd);
    if (!w) return false;
    auto* v = new PrimaryView(w, primary, windowed);
    std::lock_guard lk(viewsMutex());
    views()[primary] = v;
    return true;
}

void PrimaryView::unbind(IDirectDrawSurface7* primary) {
    QPointer<PrimaryView> v;
    {
        std::lock_guard lk(viewsMutex());
        auto it = views().find(primary);
        if (it == views().end()) return;
        v = it->second;
        views().erase(it);
        if (views().empty()) Views().swap(views());
    }
    if (!v) return;
    v->primary_ = nullptr;
    if (QThread::currentThread() == v->thread())
        delete v.data();
    else
        v->deleteLater();
}

void PrimaryView::changed(IDirectDrawSurface7* primary) {
    QPointer<PrimaryView> v = viewOf(primary);
    if (!v) return;
    if (QThread::currentThread() == v->thread())
        v->update();
    else
        QMetaObject::invokeMethod(
            v,
            [v] {
                if (v) v->update();
            },
            Qt::QueuedConnection);
}

QRect PrimaryView::screenRectOf(HWND hwnd) {
    QWidget* w = WidgetOfWindow(hwnd);
    if (!w) return {};
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

bool PrimaryView::eventFilter(QObject* watched, QEvent* event) {
    // Controls added to the window later stay above the picture, as child windows do over a clipped
    // primary.
    if (watched == parent() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return false;
}

void PrimaryView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (!primary_) return;
    QImage::Format f;
    switch (primary_->format_.dwRGBBitCount) {
    case 16: f = QImage::Format_RGB16; break;
    case 24: f = QImage::Format_BGR888; break;
    case 32: f = QImage::Format_RGB32; break;
    default: return;
    }
    auto image = [f](IDirectDrawSurface7* s) {
        return QImage(s->pixels_, s->width_, s->height_, qsizetype(s->pitch_), f);
    };
    // The pixels are read in place: locking would first copy in what is shown without a copy.
    if (!primary_->acquire(true)) return;
    const QPoint origin = windowed_ ? mapToGlobal(QPoint(0, 0)) : QPoint(0, 0);
    p.drawImage(QPoint(0, 0), image(primary_), QRect(origin, size()));
    const Presenting::Shown shown = Presenting::peek(primary_);
    if (shown.src) {
        if (shown.src->acquire(true)) {
            p.drawImage(QPoint(shown.at.left, shown.at.top) - origin, image(shown.src),
                        QRect(shown.from.left, shown.from.top, shown.from.right - shown.from.left,
                              shown.from.bottom - shown.from.top));
            shown.src->releaseLock();
        }
        shown.src->Release();
    }
    primary_->releaseLock();
}
