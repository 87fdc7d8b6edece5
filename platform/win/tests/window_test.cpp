/*
 * Tests the Win32 window emulation, which maps a QObject to an HWND through RegisterWindow. A send
 * on the owner's thread calls the handler directly, while a post is queued. A send from another
 * thread runs on the owner's thread, including inside a nested loop. A timed-out or orphaned send
 * never runs. Handles die with their widget and are never reused. GetWindowRect and GetClientRect
 * report screen and client rectangles. It also checks the type and color macros and that the last
 * error is kept per thread.
 */
#include "win/lasterror.h"
#include "win/types.h"
#include "win/window.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>

namespace {

QApplication& app() {
    static int argc = 1;
    static char name[] = "win_tests";
    static char* argv[] = {name, nullptr};
    // Created on first use and never deleted, so a single QApplication serves every test.
    static auto* a = new QApplication(argc, argv);
    return *a;
}

// Pumps the calling thread's events until `done` or a generous bound; the bound only stops a hang.
template <class Pred>
void pumpUntil(Pred done) {
    // Each round processes events for at most 5 ms and then sleeps 0.2 ms, so the wait is capped
    // at about 104 seconds.
    for (int i = 0; i < 20000 && !done(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

class WindowTest : public ::testing::Test {
protected:
    // Ensures the QApplication exists before any test creates a widget.
    void SetUp() override { app(); }
};

}  // namespace

TEST(WinTypes, ColorAndResultHelpers) {
    // Red is packed in the low byte: RGB(0xFF,0,0xFF) gives 0x00FF00FF.
    static_assert(RGB(0xFF, 0, 0xFF) == 0x00FF00FFu);
    static_assert(GetRValue(RGB(1, 2, 3)) == 1 && GetGValue(RGB(1, 2, 3)) == 2 && GetBValue(RGB(1, 2, 3)) == 3);
    static_assert(FAILED(E_FAIL) && SUCCEEDED(S_FALSE) && WM_USER == 0x400);
    static_assert(sizeof(HRESULT) == 4 && sizeof(DWORD) == 4 && sizeof(LPARAM) == sizeof(void*));
}

TEST(WinLastError, IsPerThread) {
    SetLastError(42);
    std::thread([] {
        // A new thread starts with its own last error of 0, and its 7 does not reach the main
        // thread's 42.
        EXPECT_EQ(GetLastError(), 0u);
        SetLastError(7);
        EXPECT_EQ(GetLastError(), 7u);
    }).join();
    EXPECT_EQ(GetLastError(), 42u);
}

TEST_F(WindowTest, RegistryFollowsTheWidgetsLife) {
    auto* w = new QWidget;
    HWND h = RegisterWindow(w, [](UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(IsWindow(h));
    EXPECT_EQ(WidgetOfWindow(h), w);
    EXPECT_EQ(WindowOfObject(w), h);
    // An object that is already registered gets no second handle.
    EXPECT_EQ(RegisterWindow(w, [](UINT, WPARAM, LPARAM) -> LRESULT { return 0; }), nullptr);
    delete w;
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(WidgetOfWindow(h), nullptr);
    SetLastError(0);
    // A send to a dead handle returns 0 and sets ERROR_INVALID_WINDOW_HANDLE.
    EXPECT_EQ(SendMessage(h, WM_USER, 0, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_FALSE(PostMessage(h, WM_USER, 0, 0));
    EXPECT_FALSE(IsWindow(nullptr));

    QObject plain;
    // Any QObject can be registered; WidgetOfWindow is null only because this object is not a
    // widget.
    HWND h2 = RegisterWindow(&plain, [](UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    EXPECT_NE(h2, h);  // never reused
    EXPECT_EQ(WidgetOfWindow(h2), nullptr);
    EXPECT_EQ(ObjectOfWindow(h2), &plain);
    UnregisterWindow(h2);
    // A second unregister of the same handle is harmless.
    UnregisterWindow(h2);
    EXPECT_FALSE(IsWindow(h2));
}

TEST_F(WindowTest, SameThreadSendIsDirectAndPostIsQueued) {
    QWidget w;
    std::vector<UINT> seen;
    HWND h = RegisterWindow(&w, [&](UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        seen.push_back(m);
        return LRESULT(wp) + lp;
    });
    // The send runs the handler right away: 40 + 2 = 42.
    EXPECT_EQ(SendMessage(h, WM_USER + 2, 40, 2), 42);
    EXPECT_TRUE(PostMessage(h, WM_USER + 1, 0, 0));
    // The post has not run yet; it runs only when events are pumped.
    EXPECT_EQ(seen, (std::vector<UINT>{WM_USER + 2}));
    pumpUntil([&] { return seen.size() == 2; });
    EXPECT_EQ(seen, (std::vector<UINT>{WM_USER + 2, WM_USER + 1}));
    DWORD_PTR r = 0;
    // 5 + 6 = 11 comes back through r.
    EXPECT_TRUE(SendMessageTimeout(h, WM_USER, 5, 6, SMTO_NORMAL, 2000, &r));
    EXPECT_EQ(r, 11u);
}

TEST_F(WindowTest, CrossThreadSendRunsOnOwnerThreadAndWaits) {
    QWidget w;
    std::atomic<bool> onOwner{false};
    HWND h = RegisterWindow(&w, [&](UINT, WPARAM wp, LPARAM) -> LRESULT {
        onOwner = QThread::currentThread() == w.thread();
        return LRESULT(wp * 2);
    });
    auto result = std::async(std::launch::async, [h] { return SendMessage(h, WM_USER, 21, 0); });
    // The sender blocks until the main thread, which owns w, pumps and serves the call.
    pumpUntil([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    EXPECT_EQ(result.get(), 42);
    EXPECT_TRUE(onOwner);
}

TEST_F(WindowTest, NestedModalLoopServesQueuedSends) {
    QWidget w;
    std::future<LRESULT> inner;
    HWND h = nullptr;
    h = RegisterWindow(&w, [&](UINT m, WPARAM, LPARAM) -> LRESULT {
        if (m == WM_USER + 1) {  // a "modal" loop inside a handler
            QEventLoop loop;
            // Sends from another thread while the handler sits inside its own event loop; that
            // loop serves the send, which returns 99. A 1 ms timer ends the loop once the send has
            // finished.
            inner = std::async(std::launch::async, [&] { return SendMessage(h, WM_USER + 2, 0, 0); });
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, [&] {
                if (inner.wait_for(std::chrono::seconds(0)) == std::future_status::ready) loop.quit();
            });
            poll.start(1);
            loop.exec();
            return 1;
        }
        return 99;
    });
    EXPECT_EQ(SendMessage(h, WM_USER + 1, 0, 0), 1);
    EXPECT_EQ(inner.get(), 99);
}

TEST_F(WindowTest, TimedOutCallNeverRunsLater) {
    QWidget w;
    std::atomic<int> runs{0};
    HWND h = RegisterWindow(&w, [&](UINT, WPARAM, LPARAM) -> LRESULT { return ++runs; });
    // The owner does not pump until the sender has given up.
    auto result = std::async(std::launch::async, [h] {
        DWORD_PTR r = 123;
        LRESULT ok = SendMessageTimeout(h, WM_USER, 0, 0, SMTO_NORMAL, 20, &r);
        return std::tuple(ok, r, GetLastError());
    });
    // The main thread blocks here without pumping, so the 20 ms timeout expires. The send returns
    // FALSE with r cleared to 0 and ERROR_TIMEOUT.
    auto [ok, r, err] = result.get();
    EXPECT_EQ(ok, FALSE);
    EXPECT_EQ(r, 0u);
    EXPECT_EQ(err, ERROR_TIMEOUT);
    // Pumping after the timeout shows that the abandoned call was dropped rather than run late.
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 0);
}

TEST_F(WindowTest, WindowDestroyedWhileSendIsQueuedAnswersZero) {
    auto* w = new QWidget;
    std::atomic<int> runs{0};
    HWND h = RegisterWindow(w, [&](UINT, WPARAM, LPARAM) -> LRESULT { return ++runs + 10; });
    std::atomic<bool> started{false};
    auto result = std::async(std::launch::async, [&] {
        started = true;
        return SendMessage(h, WM_USER, 0, 0);
    });
    while (!started) std::this_thread::yield();
    // Let the send reach the queue, then destroy the window without pumping.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    delete w;
    EXPECT_EQ(result.get(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 0);
}

TEST_F(WindowTest, ScreenRectanglesOfAWindowAndOfAPanelInIt) {
    auto* top = new QWidget;
    auto* panel = new QWidget(top);
    top->setGeometry(100, 50, 400, 300);
    panel->setGeometry(2, 9, 200, 100);
    top->show();
    const HWND hTop = RegisterWindow(top, [](UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    const HWND hPanel = RegisterWindow(panel, [](UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    const QPoint origin = top->mapToGlobal(QPoint(0, 0));
    RECT r{};
    ASSERT_TRUE(GetWindowRect(hPanel, &r));
    // The panel sits at (2,9) inside top, so its screen rectangle is origin + (2,9) to origin +
    // (202,109).
    EXPECT_EQ(r, (RECT{origin.x() + 2, origin.y() + 9, origin.x() + 202, origin.y() + 109}));
    ASSERT_TRUE(GetWindowRect(hTop, &r));
    // A top-level window's rectangle includes its frame, so it starts at or before the client
    // origin.
    EXPECT_EQ(r.right - r.left, top->frameGeometry().width());
    EXPECT_LE(r.left, origin.x());
    EXPECT_LE(r.top, origin.y());
    ASSERT_TRUE(GetClientRect(hPanel, &r));
    EXPECT_EQ(r, (RECT{0, 0, 200, 100}));

    EXPECT_FALSE(GetWindowRect(hPanel, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // Deleting top also deletes its child panel, so both handles become invalid.
    delete top;
    EXPECT_FALSE(GetWindowRect(hPanel, &r));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_FALSE(GetClientRect(hTop, &r));
}
