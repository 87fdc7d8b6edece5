#include "ui/busycursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace qv::ui {

BusyCursor::BusyCursor() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        set_ = true;
    }
}

BusyCursor::~BusyCursor() {
    if (set_ && QCoreApplication::instance()) QGuiApplication::restoreOverrideCursor();
}

}  // namespace qv::ui
