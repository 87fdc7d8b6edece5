// The yardstick for the launcher's start-up: a bare Qt program that shows one empty dialog and ends
// as soon as it has been painted. With --label the dialog shows one line of Chinese text, which makes
// Qt load its font database as every program showing text must.
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

#include <cstring>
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
    if (argc > 1 && std::strcmp(argv[1], "--label") == 0)
        (new QVBoxLayout(&dlg))->addWidget(new QLabel(QStringLiteral("用户登陆"), &dlg));
    ExitOnPaint filter;
    dlg.installEventFilter(&filter);
    return dlg.exec();
}
