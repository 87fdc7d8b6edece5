#pragma once
// The window side of a primary surface: a child widget over the bound window's whole area that paints
// the part of the primary lying under the window.
#include "ddraw/ddraw.h"

#include <QRect>
#include <QWidget>

class PrimaryView : public QWidget {
public:
    // windowed: the primary is the desktop, shown at the window's screen position; otherwise it is the
    // full-screen display, shown from the window's top-left corner.
    static bool bind(IDirectDrawSurface7* primary, HWND hwnd, bool windowed);
    static void unbind(IDirectDrawSurface7* primary);
    static void changed(IDirectDrawSurface7* primary);
    // The window's client area in screen coordinates; empty for a window that is gone.
    static QRect screenRectOf(HWND hwnd);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PrimaryView(QWidget* window, IDirectDrawSurface7* primary, bool windowed);
    IDirectDrawSurface7* primary_;
    bool windowed_;
};
