#pragma once
// For the tests of windows that show players' names: a nickname as long as a login id left as one,
// and the checks that it stays within its place and the window within the smallest desktop.
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QSize>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

namespace qvtest {

// 50 characters: the longest nickname the user table holds.
inline QString longName() { return QStringLiteral("christopher.robinson.hundred.acre.wood@example.com"); }

// The launcher's client area on a 1024x768 desktop with a window manager.
inline QSize smallDesktop() { return {1016, 731}; }

// The window asks for no more than the smallest desktop, so it can be maximized with every control on it.
inline void expectFitsSmallDesktop(QWidget& w) {
    if (w.layout()) w.layout()->activate();
    for (const QSize asked : {w.minimumSize(), w.minimumSizeHint()}) {
        EXPECT_LE(asked.width(), smallDesktop().width()) << "asks for " << asked.width() << "x" << asked.height();
        EXPECT_LE(asked.height(), smallDesktop().height()) << "asks for " << asked.width() << "x" << asked.height();
    }
}

// A name too long for its place shows as its beginning and "…", within the place, and the whole
// name in the tooltip.
template <class Box>
void expectElided(const Box* box, const QString& name, int place) {
    const QString shown = box->text();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(name.startsWith(shown.chopped(1))) << shown.toStdString();
    EXPECT_LE(box->fontMetrics().horizontalAdvance(shown), place);
    EXPECT_EQ(box->toolTip().toStdString(), name.toStdString());
}

inline void expectElided(const QLabel* label, const QString& name) {
    expectElided(label, name, label->contentsRect().width());
}

}  // namespace qvtest
