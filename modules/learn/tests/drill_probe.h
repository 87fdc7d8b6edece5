#pragma once
// Looks at Learn's drill windows from outside, as the launcher and module tests see them.
#include "qvtest/app.h"

#include <QApplication>
#include <QListWidget>
#include <QWidget>

namespace learntest {

inline QList<QWidget*> drillWindows() { return qvtest::windowsTitled(QStringLiteral("Quillstead")); }

// The ticked rows of the class list, as digits.
inline QString ticked(QWidget* w) {
    QString out;
    auto* list = w->findChild<QListWidget*>(QStringLiteral("clbClass"));
    for (int i = 0; list && i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked) out += QChar(u'0' + i);
    return out;
}

}  // namespace learntest
