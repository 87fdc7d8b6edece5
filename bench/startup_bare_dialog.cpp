// The yardstick for the launcher's start-up: a bare Qt program that shows one empty dialog and ends
// as soon as it has been painted.
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>

#include <unistd.h>

namespace {
class ExitOnPaint : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) QTimer::singleShot(0, [] { _exit(0); });
        return false;
    }
};
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QDialog dlg;
    dlg.resize(311, 272);
    ExitOnPaint filter;
    dlg.installEventFilter(&filter);
    return dlg.exec();
}
