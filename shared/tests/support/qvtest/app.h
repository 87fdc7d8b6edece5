#pragma once
// Test support shared by the widget tests of the shared units, the launcher and the modules.
#include "PubRecord.h"
#include "qapp.h"

#include <QApplication>
#include <QList>
#include <QListWidget>
#include <QString>
#include <QWidget>

namespace qvtest {

// The top-level windows captioned `title` (a module's windows as the launcher's tests see them);
// `visibleOnly` leaves out those hidden.
inline QList<QWidget*> windowsTitled(const QString& title, bool visibleOnly = false) {
    QList<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowTitle() == title && (!visibleOnly || w->isVisible())) out << w;
    return out;
}

// The ticked rows of a module window's class list (clbClass), as digits ("013").
inline QString tickedClasses(QWidget* window) {
    QString out;
    auto* list = window->findChild<QListWidget*>(QStringLiteral("clbClass"));
    for (int i = 0; list && i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked) out += QChar(u'0' + i);
    return out;
}

// Signs the test database's first user (张三 / 小张, head Head005) into a settings record.
inline void signIn(qv::shared::Systems& s, int userId) {
    s.UserID = userId;
    s.UserNumber = QStringLiteral("张三");
    s.UserName = QStringLiteral("小张");
    s.HeadName = QStringLiteral("Head005");
}

// The record a module window gets in its window tests: the user on book "4" with `classes`, groups
// of 10, speech and sound on.
inline qv::shared::Systems studySystems(qv::db::Connection& connection, int userId,
                                        const QString& classes = QStringLiteral("1")) {
    qv::shared::Systems s;
    s.UserID = userId;
    s.DefBook = QStringLiteral("4");
    s.DefClass = classes;
    s.GroupSize = 10;
    s.Connection = &connection;
    s.Speak = true;
    s.Sound = true;
    return s;
}

}  // namespace qvtest
