#include "win/window.h"

#include "win/lasterror.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QWidget>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace {

// One cross-thread send. The sender and the owner race for it: the owner may start it only while it
// is pending, the sender may give it up only while it is pending.
struct Call {
    enum class State { Pending, Running, Done, Abandoned };
    std::mutex m;
    std::condition_variable cv;
    State state = State::Pending;
    LRESULT result = 0;
    bool ran = false;
};

struct Entry {
    QObject* object = nullptr;
    std::shared_ptr<const WindowHandler> handler;
    QMetaObject::Connection destroyedConnection;
    std::vector<std::shared_ptr<Call>> pending;
};

class Registry {
public:
    static Registry& instance() {
        static Registry* r = new Registry;  // outlives every static destructor that may unregister
        return *r;
    }

    std::mutex m;
    std::unordered_map<std::uintptr_t, Entry> windows;
    std::unordered_map<const QObject*, std::uintptr_t> byObject;
    std::uintptr_t nextId = 0x10000;
};

std::uintptr_t idOf(HWND h) { return reinterpret_cast<std::uintptr_t>(h); }
HWND handleOf(std::uintptr_t id) { return reinterpret_cast<HWND>(id); }

void finish(const std::shared_ptr<Call>& call, LRESULT result, bool ran) {
    std::lock_guard lk(call->m);
    if (call->state == Call::State::Pending || call->state == Call::State::Running) {
        call->state = Call::State::Done;
        call->result = result;
        call->ran = ran;
    }
    call->cv.notify_all();
}

// Runs on the owner thread, from its event loop.
void runQueued(std::uintptr_t id, const std::shared_ptr<Call>& call, UINT msg, WPARAM wp, LPARAM lp) {
    std::shared_ptr<const WindowHandler> handler;
    {
        auto& reg = Registry::instance();
        std::lock_guard lk(reg.m);
        auto it = reg.windows.find(id);
        if (it != reg.windows.end()) {
            std::erase(it->second.pending, call);
            handler = it->second.handler;
        }
    }
    {
        std::lock_guard lk(call->m);
        if (call->state != Call::State::Pending) return;
        if (!handler) {
            call->state = Call::State::Done;
            call->cv.notify_all();
            return;
        }
        call->state = Call::State::Running;
    }
    LRESULT r = 0;
    try {
        r = (*handler)(msg, wp, lp);
    } catch (...) {
        finish(call, 0, true);
        throw;
    }
    finish(call, r, true);
}

// Queues a call to the owner thread. Returns nullopt when the window is gone. Holding the registry
// lock while posting keeps the object alive: it unregisters (under the same lock) before it dies.
std::optional<std::shared_ptr<Call>> queueCall(std::uintptr_t id, UINT msg, WPARAM wp, LPARAM lp, bool wantCall) {
    auto& reg = Registry::instance();
    std::lock_guard lk(reg.m);
    auto it = reg.windows.find(id);
    if (it == reg.windows.end()) return std::nullopt;
    auto call = std::make_shared<Call>();
    if (wantCall) it->second.pending.push_back(call);
    QMetaObject::invokeMethod(
        it->second.object, [id, call, msg, wp, lp] { runQueued(id, call, msg, wp, lp); }, Qt::QueuedConnection);
    return call;
}

struct Lookup {
    QObject* object = nullptr;
    std::shared_ptr<const WindowHandler> handler;
};

std::optional<Lookup> find(HWND hwnd) {
    auto& reg = Registry::instance();
    std::lock_guard lk(reg.m);
    auto it = reg.windows.find(idOf(hwnd));
    if (it == reg.windows.end()) return std::nullopt;
    return Lookup{it->second.object, it->second.handler};
}

}  // namespace

HWND RegisterWindow(QObject* object, WindowHandler handler) {
    if (!object || !handler) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto& reg = Registry::instance();
    std::uintptr_t id;
    {
        std::lock_guard lk(reg.m);
        if (reg.byObject.count(object)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        id = reg.nextId;
        reg.nextId += 4;
        Entry e;
        e.object = object;
        e.handler = std::make_shared<const WindowHandler>(std::move(handler));
        reg.windows.emplace(id, std::move(e));
        reg.byObject.emplace(object, id);
    }
    // Direct connection: runs inside the object's destructor, on the thread that destroys it.
    auto c = QObject::connect(object, &QObject::destroyed, [id] { UnregisterWindow(handleOf(id)); });
    {
        std::lock_guard lk(reg.m);
        auto it = reg.windows.find(id);
        if (it != reg.windows.end()) it->second.destroyedConnection = c;
    }
    return handleOf(id);
}

void UnregisterWindow(HWND hwnd) {
    auto& reg = Registry::instance();
    std::vector<std::shared_ptr<Call>> pending;
    QMetaObject::Connection c;
    {
        std::lock_guard lk(reg.m);
        auto it = reg.windows.find(idOf(hwnd));
        if (it == reg.windows.end()) return;
        pending = std::move(it->second.pending);
        c = it->second.destroyedConnection;
        reg.byObject.erase(it->second.object);
        reg.windows.erase(it);
    }
    QObject::disconnect(c);
    for (auto& call : pending) finish(call, 0, false);
}

BOOL IsWindow(HWND hwnd) { return find(hwnd) ? TRUE : FALSE; }

QObject* ObjectOfWindow(HWND hwnd) {
    auto l = find(hwnd);
    return l ? l->object : nullptr;
}

QWidget* WidgetOfWindow(HWND hwnd) { return qobject_cast<QWidget*>(ObjectOfWindow(hwnd)); }

namespace {

RECT toRect(const QRect& r) { return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

QWidget* widgetOrError(HWND hwnd, RECT* rect) {
    QWidget* w = rect ? WidgetOfWindow(hwnd) : nullptr;
    if (!w) SetLastError(rect ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
    return w;
}

}  // namespace

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
    QWidget* w = widgetOrError(hwnd, rect);
    if (!w) return FALSE;
    *rect = toRect(w->isWindow() ? w->frameGeometry() : QRect(w->mapToGlobal(QPoint(0, 0)), w->size()));
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
    QWidget* w = widgetOrError(hwnd, rect);
    if (!w) return FALSE;
    *rect = toRect(w->rect());
    return TRUE;
}

HWND WindowOfObject(const QObject* object) {
    auto& reg = Registry::instance();
    std::lock_guard lk(reg.m);
    auto it = reg.byObject.find(object);
    return it == reg.byObject.end() ? nullptr : handleOf(it->second);
}

namespace {

// Shared by the two sends; timeoutMs < 0 waits forever. Returns whether the handler ran.
bool send(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, long long timeoutMs, LRESULT& out) {
    out = 0;
    auto l = find(hwnd);
    if (!l) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    if (l->object->thread() == QThread::currentThread()) {
        out = (*l->handler)(msg, wp, lp);
        return true;
    }
    auto queued = queueCall(idOf(hwnd), msg, wp, lp, true);
    if (!queued) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    auto& call = *queued;
    std::unique_lock lk(call->m);
    auto settled = [&] { return call->state == Call::State::Done; };
    if (timeoutMs < 0) {
        call->cv.wait(lk, settled);
    } else {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        if (!call->cv.wait_until(lk, deadline, [&] { return call->state != Call::State::Pending; })) {
            call->state = Call::State::Abandoned;
            SetLastError(ERROR_TIMEOUT);
            return false;
        }
        call->cv.wait(lk, settled);
    }
    if (!call->ran) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    out = call->result;
    return true;
}

}  // namespace

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    LRESULT r;
    send(hwnd, msg, wParam, lParam, -1, r);
    return r;
}

LRESULT SendMessageTimeout(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT /*flags*/, UINT timeoutMs,
                           DWORD_PTR* result) {
    LRESULT r;
    bool ran = send(hwnd, msg, wParam, lParam, timeoutMs, r);
    if (result) *result = ran ? DWORD_PTR(r) : 0;
    return ran ? TRUE : FALSE;
}

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!queueCall(idOf(hwnd), msg, wParam, lParam, false)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return TRUE;
}
