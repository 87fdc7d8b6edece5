#pragma once
// The body every module's pFormShow shares.
//
//   namespace qv::learn { qv::shared::ModuleWindow<TChildFrm> ChildFrm; }
//   extern "C" bool pFormShow(void*, TRSystems rs) { return qv::shared::FormShow(qv::learn::ChildFrm, rs); }
//
// The window type F is a QWidget (top-level, usually with Qt::WA_DeleteOnClose) with a default
// constructor and `ApplySystems(const qv::shared::Systems&)`, which keeps the copy and attaches the
// window's data sets to its Connection. ApplySystems may return bool: false means the window
// refuses to open (a cancelled second-player dialog) and is destroyed without a message.
#include "PubRecord.h"

#include <QApplication>
#include <QCursor>
#include <QPointer>
#include <QWidget>

#include <concepts>
#include <functional>
#include <type_traits>

namespace qv::shared {

// The module-global reference to the main window. It clears itself when the window is destroyed,
// and destroys a window still open when the module library is unloaded, so no widget outlives its
// code.
template <class F>
class ModuleWindow {
public:
    ModuleWindow() = default;
    ~ModuleWindow() {
        if (ptr_ && QCoreApplication::instance()) delete ptr_.data();
    }
    ModuleWindow(const ModuleWindow&) = delete;
    ModuleWindow& operator=(const ModuleWindow&) = delete;

    F* get() const { return ptr_.data(); }
    F* operator->() const { return ptr_.data(); }
    explicit operator bool() const { return !ptr_.isNull(); }
    void reset(F* w = nullptr) { ptr_ = w; }

private:
    QPointer<F> ptr_;
};

// Shows the hourglass for its lifetime, restored on every path out, exceptions included.
class WaitCursor {
public:
    WaitCursor() {
        if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            active_ = true;
        }
    }
    ~WaitCursor() {
        if (active_) QApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool active_ = false;
};

template <class F>
concept ModuleForm = std::derived_from<F, QWidget> && requires(F& f, const Systems& s) {
    f.ApplySystems(s);
};

// Raises the existing window, or creates it from a deep copy of `rs`, runs ApplySystems, maximizes
// and shows it without waiting. `everyCall` (optional) runs after that on every call, the first
// and each repeated one. A window whose set-up throws is destroyed and the reference cleared; the
// exception goes on to the caller. Returns true.
template <ModuleForm F>
bool FormShow(ModuleWindow<F>& window, const TRSystems& rs, const std::function<void(F&)>& everyCall = {}) {
    WaitCursor wait;
    if (F* w = window.get()) {
        w->setWindowState((w->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
        w->show();
        w->raise();
        w->activateWindow();
    } else {
        const Systems copy = Systems::fromRecord(rs);
        F* created = new F();
        window.reset(created);
        try {
            bool accepted = true;
            if constexpr (std::is_same_v<decltype(created->ApplySystems(copy)), bool>)
                accepted = created->ApplySystems(copy);
            else
                created->ApplySystems(copy);
            if (!accepted) {
                delete window.get();
                window.reset();
                return true;
            }
            created->setWindowState(created->windowState() | Qt::WindowMaximized);
            created->show();
        } catch (...) {
            delete window.get();
            window.reset();
            throw;
        }
    }
    if (everyCall && window) everyCall(*window.get());
    return true;
}

}  // namespace qv::shared
