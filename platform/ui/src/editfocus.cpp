#include "ui/editfocus.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPointer>

namespace qv::ui {
namespace {

// Set on a box whose window lost the activation while the box had the focus.
const char* const kLeftWithWindow = "qvLeftWithWindow";

class EditFocusSelection : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusOut) {
            if (static_cast<QFocusEvent*>(event)->reason() == Qt::ActiveWindowFocusReason)
                watched->setProperty(kLeftWithWindow, true);
        } else if (event->type() == QEvent::FocusIn) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            const bool back = watched->property(kLeftWithWindow).toBool();
            watched->setProperty(kLeftWithWindow, QVariant());
            if (reason == Qt::MouseFocusReason || reason == Qt::PopupFocusReason || reason == Qt::MenuBarFocusReason)
                return false;
            if (reason == Qt::ActiveWindowFocusReason && back) return false;
            selectAll(watched);
        }
        return false;
    }

private:
    static void selectAll(QObject* watched) {
        if (auto* edit = qobject_cast<QLineEdit*>(watched)) {
            edit->selectAll();
        } else if (auto* combo = qobject_cast<QComboBox*>(watched)) {
            if (QLineEdit* edit = combo->lineEdit()) edit->selectAll();
        } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(watched)) {
            spin->selectAll();
        }
    }
};

}  // namespace

void installEditFocusSelection(QApplication& app) {
    static QPointer<QObject> installed;  // goes with its application
    if (installed) return;
    installed = new EditFocusSelection(&app);
    app.installEventFilter(installed);
}

}  // namespace qv::ui
