#include "TestHooks.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "InterUnit.h"
#include "MainUnit.h"
#include "ui/prompter.h"

namespace lintrel {
namespace {

class ExitOnPaint : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint && !armed_) {
            armed_ = true;
            // Let this paint reach the screen, then end without tearing anything down.
            QTimer::singleShot(0, [] {
                std::fflush(nullptr);
                _exit(0);
            });
        }
        return false;
    }

private:
    bool armed_ = false;
};

void grab(QWidget* w, const QString& file) {
    QApplication::processEvents();
    if (!w->grab().save(file)) std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
}

}  // namespace

void installTestHooks(TMainFrm& main) {
    if (qEnvironmentVariableIntValue("LINTREL_EXIT_ON_SIGNIN") == 1) {
        auto original = main.runSignIn;
        main.runSignIn = [original](TInterFrm& dlg) {
            dlg.installEventFilter(new ExitOnPaint(&dlg));
            return original(dlg);
        };
        return;
    }
    const QString shots = qEnvironmentVariable("LINTREL_SHOT_DIR");
    if (shots.isEmpty()) return;
    QDir().mkpath(shots);
    // Every box answers its default (OK): the new user is created, the close question accepted.
    static qv::ui::ScriptedPrompter* answers = new qv::ui::ScriptedPrompter;
    (void)answers;
    TMainFrm* frame = &main;
    main.runSignIn = [frame, shots](TInterFrm& dlg) {
        if (!dlg.FormShow()) return false;
        QTimer::singleShot(1500, &dlg, [&dlg, shots] {
            dlg.edNumber->setText(QStringLiteral("demo"));
            dlg.edPass->setText(QStringLiteral("demo"));
            dlg.cbHead->setCurrentText(QStringLiteral("Head003"));
            grab(&dlg, shots + QStringLiteral("/signin.png"));
            dlg.btnOKClick();
        });
        if (dlg.exec() != QDialog::Accepted) return false;
        // Runs once the main window is shown and the program's own loop has started.
        QTimer::singleShot(1500, frame, [frame, shots] {
            grab(frame, shots + QStringLiteral("/main.png"));
            // Then the first module of the tree, when it is built.
            QTreeWidgetItem* first = frame->tvDll->topLevelItem(0)->child(0);
            frame->tvDll->setCurrentItem(first);
            frame->tvDllDblClick();
            QTimer::singleShot(1500, frame, [frame, shots] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w != frame && w->isVisible() && !qobject_cast<QDialog*>(w))
                        grab(w, shots + QStringLiteral("/module.png"));
                frame->close();
            });
        });
        return true;
    };
}

}  // namespace lintrel
