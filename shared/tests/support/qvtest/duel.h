#pragma once
// For the duel tests: answers the next second-player dialog from the event loop of its modal run.
// The controls are found by name, so this works on the dialog of a loaded module as well.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace qvtest {

// Signs `number` in with `password` and the device choice `mode` (OK), or presses "返回" when
// `number` is empty. `seen` (optional) is set when the dialog came up.
inline void answerSecondPlayer(const QString& number, const QString& password, int mode = 0, bool* seen = nullptr) {
    QTimer::singleShot(0, [=] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d || d->objectName() != QLatin1String("FightInterFrm")) return;
        if (seen) *seen = true;
        if (number.isEmpty()) {
            d->findChild<QPushButton*>(QStringLiteral("suiButton1"))->click();
            return;
        }
        d->findChild<QLineEdit*>(QStringLiteral("edNumber"))->setText(number);
        d->findChild<QLineEdit*>(QStringLiteral("edPass"))->setText(password);
        d->findChild<QComboBox*>(QStringLiteral("cbMode"))->setCurrentIndex(mode);
        d->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    });
}

}  // namespace qvtest
