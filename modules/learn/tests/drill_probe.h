#pragma once
// Looks at Learn's drill windows from outside, as the module tests see them.
#include "qvtest/app.h"

#include <QApplication>
#include <QWidget>

namespace learntest {

inline QList<QWidget*> drillWindows() { return qvtest::windowsTitled(QStringLiteral("Quillstead")); }

}  // namespace learntest
