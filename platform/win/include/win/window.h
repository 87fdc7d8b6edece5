#pragma once
// Windows as message targets. A QObject (normally a QWidget) is registered with a message handler and
// gets an HWND. Its owner thread is the object's thread. SendMessage from the owner thread calls the
// handler directly; from any other thread the call is queued to the owner thread, which runs it in
// whatever event loop it is in (nested modal loops included), and the sender waits for the result.
// A window that is gone answers 0. The registration ends by itself when the object is destroyed.
#include "win/types.h"

#include <functional>

class QObject;
class QWidget;

using WindowHandler = std::function<LRESULT(UINT msg, WPARAM wParam, LPARAM lParam)>;

constexpr UINT SMTO_NORMAL = 0x0000;
constexpr UINT SMTO_BLOCK = 0x0001;
constexpr UINT SMTO_ABORTIFHUNG = 0x0002;

// Registers `object` (which must outlive nothing: destroying it unregisters it). Call it on the
// object's thread. Handles are never reused during the life of the process.
QV_WIN_API HWND RegisterWindow(QObject* object, WindowHandler handler);
// Ends the registration early; pending sends to the window answer 0. Safe to call twice.
QV_WIN_API void UnregisterWindow(HWND hwnd);

QV_WIN_API BOOL IsWindow(HWND hwnd);
// The registered object, or nullptr (also when the object is not a QWidget). Only for the owner thread.
QV_WIN_API QWidget* WidgetOfWindow(HWND hwnd);
QV_WIN_API QObject* ObjectOfWindow(HWND hwnd);
// The handle of a registered object, or nullptr.
QV_WIN_API HWND WindowOfObject(const QObject* object);

// A window's rectangle in screen coordinates: a top-level window with its frame, a child window
// (a panel drawn on) its own area. FALSE, with ERROR_INVALID_WINDOW_HANDLE, for a window that is gone
// or is no widget. Only for the owner thread.
QV_WIN_API BOOL GetWindowRect(HWND hwnd, RECT* rect);
// The client area in client coordinates: (0, 0, width, height).
QV_WIN_API BOOL GetClientRect(HWND hwnd, RECT* rect);

// Waits as long as it takes. 0 (and ERROR_INVALID_WINDOW_HANDLE as the last error) for a window that
// is gone or goes before the call runs.
QV_WIN_API LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Nonzero when the handler ran, with its result in *result (may be null). Zero when the window is gone
// (ERROR_INVALID_WINDOW_HANDLE) or the owner did not start the call within `timeoutMs`
// (ERROR_TIMEOUT); a call that timed out never runs later. A call that has started is always waited
// for, since its arguments may point into the sender's memory.
QV_WIN_API LRESULT SendMessageTimeout(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeoutMs,
                                      DWORD_PTR* result);
// Queues the call to the owner thread and returns at once; FALSE for a window that is gone. A window
// destroyed before the call runs drops it.
QV_WIN_API BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
