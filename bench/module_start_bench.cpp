// Time from pFormShow to the module's window painted, for each module of kModules whose file is in
// build/bin, against Learn's, beside a bare top-level Qt window shown maximized and painted (the yardstick).
// Offscreen platform. Every library is loaded once and stays loaded, as the launcher keeps it; each
// start creates the window afresh (the previous one is closed and freed). Each benchmark starts its
// module (and Learn) once before timing, so no module carries the process's first paints or its own
// first start. Each timed start is paired with a start of Learn right after it and the repetitions
// are interleaved by default, so a change of the machine's load falls on both sides of a ratio.
// Target: every module within 1.5x Learn.
#include <benchmark/benchmark.h>

#include "PubRecord.h"
#include "ratio.h"
#include "db/testdb.h"
#include "text/qgb2312.h"
#include "ui/application.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QTimer>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <string>

#include <dlfcn.h>

namespace {

// The modules timed, those whose file is in build/bin (bench/CMakeLists.txt builds the same list
// first); Learn is the reference. The duels played at one computer open the second-player dialog
// first: their start ends with that dialog painted, which is then left with "返回".
const char* const kModules[] = {"Learn",     "Tumblestack", "Dominoes",   "Farhollow", "Sentence",
                                "Cobbleton", "Wordduel",    "Tumbleduel", "Tileduel"};

QString modulePath(const char* name) { return QStringLiteral(QV_BIN_DIR "/%1.so").arg(QString::fromLatin1(name)); }

// Notes the first paint of a top-level window that did not exist when it was made.
class PaintWatch : public QObject {
public:
    PaintWatch() {
        for (QWidget* w : QApplication::topLevelWidgets()) before_.insert(w);
        qApp->installEventFilter(this);
    }
    ~PaintWatch() override { qApp->removeEventFilter(this); }
    bool painted() const { return painted_; }
    // The painted window, while it exists (a modal dialog is gone when its start returns).
    QWidget* window() const { return window_.data(); }
    // For a modal dialog, the time its first paint ended; the dialog is then rejected.
    std::chrono::steady_clock::time_point dialogPainted() const { return dialogPainted_; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && !painted_) {
            auto* w = qobject_cast<QWidget*>(o);
            if (w && w->isWindow() && !before_.count(w)) {
                painted_ = true;
                window_ = w;
                if (auto* d = qobject_cast<QDialog*>(w))
                    QTimer::singleShot(0, d, [this, d] {
                        dialogPainted_ = std::chrono::steady_clock::now();
                        d->reject();
                    });
            }
        }
        return false;
    }

private:
    std::set<QWidget*> before_;
    bool painted_ = false;
    QPointer<QWidget> window_;
    std::chrono::steady_clock::time_point dialogPainted_{};
};

// Runs `start`, then the event loop until a new window has painted; returns the seconds taken, or -1
// when nothing painted within a generous bound. Closes and frees the window afterwards.
double timeToPaint(const std::function<void()>& start) {
    PaintWatch watch;
    const auto t0 = std::chrono::steady_clock::now();
    start();
    for (int i = 0; i < 100000 && !watch.painted(); ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    auto t1 = std::chrono::steady_clock::now();
    // A modal dialog has been painted and left by the time `start` returns.
    if (watch.dialogPainted() != std::chrono::steady_clock::time_point{}) t1 = watch.dialogPainted();
    QPointer<QWidget> shown = watch.window();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) w->close();
    if (shown) delete shown.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return watch.painted() ? std::chrono::duration<double>(t1 - t0).count() : -1;
}

struct Fixture {
    Fixture() {
        db.begin();
        db.addWords(200, QStringLiteral("w"), 4, 0);
        user = db.addUser({QStringLiteral("u1"), QStringLiteral("小明")});
        // As many lessons as the shipped table: 204 keys of five sentences.
        for (int k = 0; k < 204; ++k)
            for (int r = 0; r < 5; ++r)
                db.addSentence({QStringLiteral("新概念第二册第%1课").arg(k + 1, 3, 10, QChar(u'0')),
                                QStringLiteral("Last week I went to the cinema with my sister."),
                                QStringLiteral("我上周和妹妹去看了电影。")});
        db.commit();
    }
    qv::testdb::TempDatabase db;
    int user = 0;
    QByteArray name = qv::text::toGb2312(QStringLiteral("小明"));
    QByteArray number = "u1", book = "4", cls = "5", head = "Head001";

    TRSystems record() {
        TRSystems rs{};
        rs.UserID = user;
        rs.UserNumber = number.constData();
        rs.UserName = name.constData();
        rs.DefBook = book.constData();
        rs.DefClass = cls.constData();
        rs.GroupSize = 20;
        rs.Connection = &db.connection();
        rs.HeadName = head.constData();
        rs.Speak = true;
        rs.Sound = true;
        return rs;
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void showBareWindow() {
    auto* w = new QWidget(nullptr, Qt::Window);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowState(Qt::WindowMaximized);
    w->show();
}

void BM_BareWindow(benchmark::State& state) {
    timeToPaint(showBareWindow);
    for (auto _ : state) {
        const double s = timeToPaint(showBareWindow);
        if (s < 0) {
            state.SkipWithError("the window did not paint");
            return;
        }
        state.SetIterationTime(s);
    }
}

// A module library, loaded once for the whole run.
struct Module {
    void* lib = nullptr;
    TFormShow show = nullptr;
};

Module& module(const char* name) {
    static std::map<std::string, Module> loaded;
    Module& m = loaded[name];
    if (!m.lib) {
        m.lib = dlopen(modulePath(name).toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
        m.show = m.lib ? reinterpret_cast<TFormShow>(dlsym(m.lib, "pFormShow")) : nullptr;
    }
    return m;
}

double startModule(const char* name) {
    const TFormShow show = module(name).show;
    return show ? timeToPaint([show] { show(nullptr, fixture().record()); }) : -1;
}

const char* const kReference = "Learn";

// Each start of a module is followed by a start of Learn, so both meet the same load of the
// machine; the verdict is the median over the repetitions of the ratio of their sums.
void BM_ModuleStart(benchmark::State& state, const char* name) {
    const bool paired = std::string(name) != kReference;
    if (!module(name).show || (paired && !module(kReference).show)) {
        state.SkipWithError("module without pFormShow");
        return;
    }
    // Untimed: what only a first start does is not what is measured.
    startModule(name);
    if (paired) startModule(kReference);
    double sum = 0, reference = 0;
    for (auto _ : state) {
        const double s = startModule(name);
        const double r = paired ? startModule(kReference) : s;
        if (s < 0 || r < 0) {
            state.SkipWithError("the module's window did not paint");
            return;
        }
        state.SetIterationTime(s);
        sum += s;
        reference += r;
    }
    if (!paired || reference <= 0) return;
    state.counters["vs_learn"] = sum / reference;
    qvbench::verdict(state, std::string("BM_ModuleStart/") + name, sum / reference, "x", "the Learn start after each",
                     1.5);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qv::ui::Application app(argc, argv);
    benchmark::RegisterBenchmark("BM_BareWindow", BM_BareWindow)
        ->UseManualTime()
        ->Iterations(30)
        ->Unit(benchmark::kMillisecond);
    for (const char* name : kModules) {
        if (!QFile::exists(modulePath(name))) continue;
        benchmark::RegisterBenchmark((std::string("BM_ModuleStart/") + name).c_str(), BM_ModuleStart, name)
            ->UseManualTime()
            ->Iterations(30)
            ->Unit(benchmark::kMillisecond);
    }
    // The database is built before anything is timed.
    fixture();
    return qvbench::runWithRatios(argc, argv, {}, qvbench::interleavedRepetitions());
}
