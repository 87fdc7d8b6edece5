// A module's start, from pFormShow to its window painted, for each module of kModules whose file is in
// build/bin, against the same windows built bare: a top-level QWidget of the module window's size,
// painting the pictures the module's window shows (and, for the duels, a QDialog of their second-player
// dialog's size before it). Offscreen platform.
//
// BM_ModuleStart: a start of a module that has started before. Every library is loaded once and stays
// loaded, as the launcher keeps it; each start creates the window afresh (the previous one is closed and
// freed) and the pictures are decoded already (the module keeps them for the process, the reference
// keeps its own). Each timed start is followed by a start of the bare windows, so a change of the
// machine's load falls on both.
// BM_FirstStart: the first start of a module in a launcher's process: a process of its own that first
// shows a stand-in for the launcher's window (text, and the user's picture as the sign-in dialog shows
// it), then times the module's first start (the library loaded, its pictures decoded) and the bare
// windows decoding the same pictures, in turn first or second.
//
// The duels played at one computer open their second-player dialog first: it is filled in and its OK
// pressed once painted, and the time its OK handler takes is not counted (the sign-in's password check
// is made slow on purpose). Their start ends with their window painted.
// Targets: a start within kStartTarget times its bare windows' start, a first start within
// kFirstStartTarget times theirs. Each module's start against a Learn start after it is shown for scale.
#include <benchmark/benchmark.h>

#include "Passwords.h"
#include "PubRecord.h"
#include "ratio.h"
#include "db/testdb.h"
#include "mediapak/mediapak.h"
#include "text/qgb2312.h"
#include "ui/application.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// A module window is its many controls with Chinese text against one bare widget: a start took 13-26
// times the bare windows' (the duels, two windows each, the most), a first start, which also loads the
// library and its code's first paints, 3-8 times, in runs at a load of 5-25.
constexpr double kStartTarget = 40;
constexpr double kFirstStartTarget = 12;

// The modules timed, those whose file is in build/bin (bench/CMakeLists.txt builds the same list first),
// each with the pictures (files of the media library) its window decodes when it first starts in a
// launcher whose sign-in dialog has shown the user's picture.
struct ModuleInfo {
    const char* name;
    std::vector<const char*> pictures;
};
const ModuleInfo kModules[] = {
    {"Learn", {"Right.bmp", "Error.bmp"}},
    {"Tumblestack", {"BackPic.jpg", "Bottom.bmp", "TumblePic.jpg"}},
    {"Dominoes", {"Bottom.bmp"}},
    {"Farhollow", {"Bottom.bmp", "BackPic.jpg"}},
    {"Sentence", {}},
    {"Cobbleton",
     {"Bottom.bmp", "BeamPic.jpg", "wBack.jpg", "sBack.jpg", "dBurst.jpg", "fBurst.jpg", "dBurst1.jpg", "fBurst1.jpg"}},
    {"Wordduel", {"Head002.jpg", "Right.bmp", "Error.bmp"}},
    {"Tumbleduel", {"Head002.jpg", "TumblePic.jpg"}},
    {"Tileduel", {"Bottom.bmp", "Head014.jpg"}},
};

// The module every other start is shown against for scale: the project's own simplest window.
const char* const kScaleModule = "Learn";

// The entry of kModules of that name, or nullptr.
const ModuleInfo* moduleInfo(const QByteArray& name) {
    for (const ModuleInfo& m : kModules)
        if (name == m.name) return &m;
    return nullptr;
}

// The signed-in user's picture, which the launcher's sign-in dialog has shown before any module starts.
const char* const kUserHead = "Head001";
// The second player of the duels.
const char* const kPlayerTwo = "u2";
const char* const kPlayerTwoPassword = "pw2";

QString modulePath(const char* name) { return QStringLiteral(QV_BIN_DIR "/%1.so").arg(QString::fromLatin1(name)); }

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// What a start showed: its window's size, and its dialog's when it had one.
struct Shape {
    QSize window, dialog;
};

// Times a start: from its call to the first paint of a new top-level window that is not a dialog.
// A new dialog is answered once painted (`answer` fills it in and presses OK); the time the answer
// takes is not counted.
class StartWatch : public QObject {
public:
    explicit StartWatch(std::function<void(QDialog&)> answer) : answer_(std::move(answer)) {
        for (QWidget* w : QApplication::topLevelWidgets()) before_.insert(w);
        qApp->installEventFilter(this);
    }
    ~StartWatch() override { qApp->removeEventFilter(this); }

    bool done() const { return done_; }
    Clock::time_point end() const { return end_; }
    Clock::duration answering() const { return answering_; }
    const Shape& shape() const { return shape_; }
    // The windows the start made, for closing them.
    bool isNew(QWidget* w) const { return !before_.count(w); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::Paint) return false;
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || !w->isWindow() || before_.count(w) || painted_.count(w)) return false;
        painted_.insert(w);
        // The paint has begun: what comes after it in the event loop follows the painted window.
        if (auto* d = qobject_cast<QDialog*>(w)) {
            shape_.dialog = d->size();
            QTimer::singleShot(0, d, [this, d] {
                const auto t = Clock::now();
                answer_(*d);
                answering_ += Clock::now() - t;
            });
        } else {
            shape_.window = w->size();
            QTimer::singleShot(0, this, [this] {
                end_ = Clock::now();
                done_ = true;
            });
        }
        return false;
    }

private:
    std::function<void(QDialog&)> answer_;
    std::set<QWidget*> before_, painted_;
    bool done_ = false;
    Clock::time_point end_{};
    Clock::duration answering_{};
    Shape shape_;
};

struct Timed {
    double seconds = -1;  // -1: no window painted within a generous bound
    Shape shape;
};

// Runs `start`, then the event loop until its window has painted; closes and frees the windows it made.
Timed timeStart(const std::function<void()>& start, const std::function<void(QDialog&)>& answer) {
    StartWatch watch(answer);
    const auto t0 = Clock::now();
    start();
    for (int i = 0; i < 100000 && !watch.done(); ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    Timed out;
    if (watch.done()) out = {seconds(watch.end() - t0 - watch.answering()), watch.shape()};
    for (QWidget* w : QApplication::topLevelWidgets())
        if (watch.isNew(w) && w->isVisible()) w->close();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (watch.isNew(w)) w->deleteLater();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return out;
}

// The second player's sign-in: login id and password, then OK.
void signInPlayerTwo(QDialog& d) {
    auto* number = d.findChild<QLineEdit*>(QStringLiteral("edNumber"));
    auto* pass = d.findChild<QLineEdit*>(QStringLiteral("edPass"));
    auto* ok = d.findChild<QPushButton*>(QStringLiteral("btnOK"));
    if (!number || !pass || !ok) return d.reject();
    number->setText(QString::fromLatin1(kPlayerTwo));
    pass->setText(QString::fromLatin1(kPlayerTwoPassword));
    ok->click();
}

// ---- the reference: the same windows built bare --------------------------------------------------

std::vector<QPixmap> decode(const ModuleInfo& m) {
    std::vector<QPixmap> out;
    for (const char* file : m.pictures)
        out.push_back(QPixmap::fromImage(QImage(QStringLiteral(":/qv-media/") + QString::fromLatin1(file))));
    return out;
}

// A top-level window of the module window's size that paints the module's pictures at their own size.
class BareWindow : public QWidget {
public:
    explicit BareWindow(std::vector<QPixmap> pictures) : QWidget(nullptr, Qt::Window), pictures_(std::move(pictures)) {
        setAttribute(Qt::WA_DeleteOnClose);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        int x = 0;
        for (const QPixmap& pic : pictures_) {
            p.drawPixmap(x, 0, pic);
            x += pic.width();
        }
    }

private:
    std::vector<QPixmap> pictures_;
};

// Shows the bare windows of `shape`: the dialog first when there is one (accepted once painted), then
// the window with `pictures`, made by `pictures` when the start runs (so it may decode them).
void showBare(const Shape& shape, const std::function<std::vector<QPixmap>()>& pictures) {
    if (shape.dialog.isValid()) {
        QDialog d;
        d.setFixedSize(shape.dialog);
        if (d.exec() != QDialog::Accepted) return;
    }
    auto* w = new BareWindow(pictures());
    w->resize(shape.window);
    w->setWindowState(Qt::WindowMaximized);
    w->show();
}

void acceptDialog(QDialog& d) { d.accept(); }

// ---- the module ----------------------------------------------------------------------------------

struct Fixture {
    Fixture() {
        db.begin();
        db.addWords(200, QStringLiteral("w"), 4, 0);
        user = db.addUser({QStringLiteral("u1"), QStringLiteral("小明")});
        db.addUser({QString::fromLatin1(kPlayerTwo), QStringLiteral("小红"),
                    QString::fromStdString(qv::passwords::makeStored(kPlayerTwoPassword)), QStringLiteral("Head002")});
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
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// The launcher's settings record for user `user` on `connection`.
struct Record {
    Record(int user, qv::db::Connection* connection) {
        rs.UserID = user;
        rs.UserNumber = number.constData();
        rs.UserName = name.constData();
        rs.DefBook = book.constData();
        rs.DefClass = cls.constData();
        rs.GroupSize = 20;
        rs.Connection = connection;
        rs.HeadName = kUserHead;
        rs.Speak = true;
        rs.Sound = true;
    }
    // The record points into the texts below.
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;
    QByteArray name = qv::text::toGb2312(QStringLiteral("小明"));
    QByteArray number = "u1", book = "4", cls = "5";
    TRSystems rs{};
};

TFormShow loadModule(const char* name) {
    void* lib = dlopen(modulePath(name).toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    return lib ? reinterpret_cast<TFormShow>(dlsym(lib, "pFormShow")) : nullptr;
}

// A module library, loaded once for the whole run, as the launcher keeps it.
TFormShow loaded(const char* name) {
    static std::map<std::string, TFormShow> shows;
    auto it = shows.find(name);
    if (it == shows.end()) it = shows.emplace(name, loadModule(name)).first;
    return it->second;
}

Timed startModule(TFormShow show, const TRSystems& rs) {
    return timeStart([show, &rs] { show(nullptr, rs); }, signInPlayerTwo);
}

// The shapes of the modules' windows, from their start in this process (BM_ModuleStart's first).
Shape shapeOf(const ModuleInfo& m) {
    static std::map<std::string, Shape> shapes;
    auto it = shapes.find(m.name);
    if (it == shapes.end()) {
        const Record record(fixture().user, &fixture().db.connection());
        const TFormShow show = loaded(m.name);
        it = shapes.emplace(m.name, show ? startModule(show, record.rs).shape : Shape{}).first;
    }
    return it->second;
}

// Each start of the module is followed by a start of its bare windows, and by a start of Learn, so all
// meet the same load of the machine; the verdict is the median over the repetitions of the ratio of
// their sums; its ratio to the Learn starts is shown for scale.
void BM_ModuleStart(benchmark::State& state, const ModuleInfo* m) {
    const TFormShow show = loaded(m->name), learn = loaded(kScaleModule);
    if (!show || !learn) {
        state.SkipWithError("module without pFormShow");
        return;
    }
    // Untimed: what only a first start does is not what is measured here (shapeOf starts it once).
    const Shape shape = shapeOf(*m);
    shapeOf(*moduleInfo(kScaleModule));
    const Record record(fixture().user, &fixture().db.connection());
    const std::vector<QPixmap> pictures = decode(*m);
    for (const QPixmap& p : pictures)
        if (p.isNull()) {
            state.SkipWithError("a picture of kModules is not in the media library");
            return;
        }
    const auto bare = [&] { showBare(shape, [&] { return pictures; }); };
    timeStart(bare, acceptDialog);
    const bool againstLearn = show != learn;
    double sum = 0, reference = 0, learnSum = 0;
    for (auto _ : state) {
        const Timed s = startModule(show, record.rs);
        const Timed r = timeStart(bare, acceptDialog);
        const Timed l = againstLearn ? startModule(learn, record.rs) : s;
        if (s.seconds < 0 || r.seconds < 0 || l.seconds < 0) {
            state.SkipWithError("a window did not paint");
            return;
        }
        state.SetIterationTime(s.seconds);
        sum += s.seconds;
        reference += r.seconds;
        learnSum += l.seconds;
    }
    state.counters["bare_ms"] = 1000 * reference / double(state.iterations());
    const std::string name = std::string("BM_ModuleStart/") + m->name;
    qvbench::verdict(state, name, sum / reference, "x", "its windows built bare after each", kStartTarget);
    if (againstLearn)
        qvbench::ratio(state, name + " against " + kScaleModule, sum / learnSum, "the Learn start after each");
}

// ---- first starts, each in a process of its own --------------------------------------------------

// The variable that makes this program time one first start instead of running the benchmarks:
// "<module>,<database>,<user>,<order>,<width>x<height>[,<width>x<height>]", the last being the dialog's.
const char* const kFirstStartVariable = "QV_FIRST_START";

QString sizeText(const QSize& s) { return QStringLiteral("%1x%2").arg(s.width()).arg(s.height()); }

QSize parseSize(const QString& text) {
    const QStringList wh = text.split(u'x');
    return wh.size() == 2 ? QSize(wh[0].toInt(), wh[1].toInt()) : QSize();
}

// The launcher's window as a module finds it: shown maximized and painted, with Chinese text and the
// user's picture (decoded by the media library, as the sign-in dialog decodes it).
QWidget* showLauncherStandIn() {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->addWidget(new QLabel(QStringLiteral("\"Quorvel\"软件介绍：选择词库，然后双击一个游戏开始学习。"), w));
    auto* head = new QLabel(w);
    pLoadJpeg(head, kUserHead);
    v->addWidget(head);
    w->showMaximized();
    bool painted = false;
    struct Watch : QObject {
        bool* painted;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) *painted = true;
            return false;
        }
    } watch;
    watch.painted = &painted;
    w->installEventFilter(&watch);
    for (int i = 0; i < 100000 && !painted; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
    w->removeEventFilter(&watch);
    return w;
}

// The child's part: prints "<module seconds> <bare seconds>" and ends.
int timeFirstStart(const QString& spec) {
    const QStringList f = spec.split(u',');
    if (f.size() < 5) return 2;
    const QByteArray name = f[0].toLatin1();
    const ModuleInfo* m = moduleInfo(name);
    if (!m) return 2;
    qv::db::Connection connection(f[1]);
    const Record record(f[2].toInt(), &connection);
    const Shape shape{parseSize(f[4]), f.size() > 5 ? parseSize(f[5]) : QSize()};
    showLauncherStandIn();
    const auto bare = [&] { return timeStart([&] { showBare(shape, [m] { return decode(*m); }); }, acceptDialog); };
    const auto module = [&] {
        return timeStart(
            [&] {
                if (const TFormShow show = loadModule(m->name)) show(nullptr, record.rs);
            },
            signInPlayerTwo);
    };
    Timed s, r;
    if (f[3] == QLatin1String("0")) {
        s = module();
        r = bare();
    } else {
        r = bare();
        s = module();
    }
    std::printf("%.9f %.9f\n", s.seconds, r.seconds);
    std::fflush(stdout);
    // The module stays loaded to the end, as in the launcher; nothing needs tearing down.
    _exit(s.seconds < 0 || r.seconds < 0 ? 1 : 0);
}

// A first start in a new process: module seconds and bare seconds, or nothing when it failed.
std::optional<std::pair<double, double>> runFirstStart(const ModuleInfo& m, const Shape& shape, int order) {
    QString spec = QStringLiteral("%1,%2,%3,%4,%5")
                       .arg(QString::fromLatin1(m.name), fixture().db.path())
                       .arg(fixture().user)
                       .arg(order)
                       .arg(sizeText(shape.window));
    if (shape.dialog.isValid()) spec += u',' + sizeText(shape.dialog);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kFirstStartVariable), spec);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral("/proc/self/exe"), {});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return std::nullopt;
    const QList<QByteArray> out = p.readAllStandardOutput().trimmed().split(' ');
    if (out.size() != 2) return std::nullopt;
    return std::pair{out[0].toDouble(), out[1].toDouble()};
}

// Each iteration is one process; the verdict is the median over the repetitions of the ratio of the
// sums of the module's and the bare windows' first starts.
void BM_FirstStart(benchmark::State& state, const ModuleInfo* m) {
    if (!loaded(m->name)) {
        state.SkipWithError("module without pFormShow");
        return;
    }
    const Shape shape = shapeOf(*m);
    double sum = 0, reference = 0;
    int order = 0;
    for (auto _ : state) {
        const auto t = runFirstStart(*m, shape, order);
        order ^= 1;
        if (!t) {
            state.SkipWithError("the first start did not paint");
            return;
        }
        state.SetIterationTime(t->first);
        sum += t->first;
        reference += t->second;
    }
    state.counters["bare_ms"] = 1000 * reference / double(state.iterations());
    qvbench::verdict(state, std::string("BM_FirstStart/") + m->name, sum / reference, "x",
                     "its windows built bare, same process", kFirstStartTarget);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString firstStart = qEnvironmentVariable(kFirstStartVariable);
    qv::ui::Application app(argc, argv);
    if (!firstStart.isEmpty()) return timeFirstStart(firstStart);
    for (const ModuleInfo& m : kModules) {
        if (!QFile::exists(modulePath(m.name))) continue;
        benchmark::RegisterBenchmark((std::string("BM_ModuleStart/") + m.name).c_str(), BM_ModuleStart, &m)
            ->UseManualTime()
            ->Iterations(30)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("BM_FirstStart/") + m.name).c_str(), BM_FirstStart, &m)
            ->UseManualTime()
            ->Iterations(6)
            ->Unit(benchmark::kMillisecond);
    }
    // The database is built before anything is timed.
    fixture();
    return qvbench::runWithRatios(argc, argv, {}, qvbench::interleavedRepetitions());
}
