/*
 * Tests the application-wide services: the pacer that waits with or without running events, the
 * fake clock, errors escaping event handlers becoming message boxes, Qt translations, the Chinese
 * locale set up for the C library, Qt and fontconfig, the busy cursor, seeded randomness, skins
 * and font substitution. Declaring a FakePacer, FakeClock, ScriptedPrompter or SeededRandom makes
 * the matching global accessor (pacer(), appClock(), prompter(), appRandom()) use it while it
 * lives. Skins are application-wide, so tests that change them put WinXP back at the end. Locale
 * tests save and restore the environment, and one runs a separate probe process because the C
 * library and Qt read the locale once per process.
 */
#include "db/db.h"
#include "ui/application.h"
#include "ui/busycursor.h"
#include "ui/clock.h"
#include "ui/fonts.h"
#include "ui/pacer.h"
#include "ui/prompter.h"
#include "ui/skin.h"

#include <QCursor>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLibraryInfo>
#include <QFontInfo>
#include <QImage>
#include <QTimer>
#include <QIcon>
#include <QPixmap>
#include <QProcess>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStyleOptionSpinBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <stdexcept>
#include <vector>

using namespace qv::ui;

// With both fakes alive, every wait is recorded and advances the fake clock by its length without
// real sleeping.
TEST(Pacer, FakeRecordsWaitsAdvancesClockAndPumpsOnce) {
    FakeClock clock;
    FakePacer pacer;
    int pumps = 0;
    // onPump runs during a pumping wait while the pacer is busy. The nested pumpingWait(5) is
    // recorded as a third wait but does not pump again, so waits holds 1000, 40 and 5 while pumps
    // stays 1.
    pacer.onPump = [&](int) {
        ++pumps;
        EXPECT_TRUE(qv::ui::pacer().busy());
        qv::ui::pacer().pumpingWait(5);  // a click during the animation starts another: no second pump
    };
    qv::ui::pacer().blockingWait(1000);
    qv::ui::pacer().pumpingWait(40);
    EXPECT_EQ(pumps, 1);
    EXPECT_FALSE(qv::ui::pacer().busy());
    ASSERT_EQ(pacer.waits.size(), 3u);
    EXPECT_EQ(pacer.waits[0].kind, FakePacer::Kind::Blocking);
    EXPECT_EQ(pacer.waits[1].ms, 40);
    // 1000 + 40 + 5 gives 1045 ms, which the date-time form below reads as one second and 45 ms
    // after the fake clock's starting moment.
    EXPECT_EQ(appClock().nowMs(), 1045);
    EXPECT_EQ(appClock().now(), QDateTime(QDate(2024, 1, 1), QTime(8, 0, 1, 45)));
}

// The real pacer: a blocking wait leaves the zero timer queued, and the later pumping wait runs
// it.
TEST(Pacer, BlockingWaitRunsNoEventsPumpingWaitDoesAndDoesNotNest) {
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    pacer().blockingWait(20);
    EXPECT_FALSE(ran);

    // The inner call runs after the outer lambda has returned, so what it writes lives here, and
    // its context drops it should the test end first.
    bool nestedSaw = true, busyInside = false, later = false;
    // Giving the inner timer this object as its context makes Qt drop the timer if the object is
    // destroyed before it fires.
    QObject scope;
    QTimer::singleShot(0, [&] {
        busyInside = pacer().busy();
        QTimer::singleShot(0, &scope, [&later] { later = true; });
        // This pumping wait starts while the outer one is already running, so it returns without
        // running events; later is still false when read, and busyInside shows the pacer was busy.
        pacer().pumpingWait(10);
        nestedSaw = later;
    });
    pacer().pumpingWait(50);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(busyInside);
    EXPECT_FALSE(nestedSaw);
    EXPECT_FALSE(pacer().busy());
}

namespace {
// Throws from its event handler on QEvent::User, either a std::runtime_error with a message or,
// when unknown is set, a bare int.
class Thrower : public QObject {
public:
    bool unknown = false;
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) {
            if (unknown) throw 42;
            throw std::runtime_error("磁盘已满");
        }
        return QObject::event(e);
    }
};
}  // namespace

// The application catches what a handler throws during dispatch, so sendEvent returns normally and
// exactly one box is shown per throw.
TEST(Application, ExceptionFromHandlerBecomesOneErrorBox) {
    ScriptedPrompter boxes;
    // The error box takes its title from the application name, so a known name is set before the
    // check.
    QCoreApplication::setApplicationName(QStringLiteral("Lintrel"));
    Thrower t;
    QEvent ev(QEvent::User);
    EXPECT_NO_THROW(QCoreApplication::sendEvent(&t, &ev));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("磁盘已满"));
    EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Lintrel"));
    EXPECT_EQ(boxes.shown[0].icon, Icon::Critical);
    EXPECT_EQ(boxes.shown[0].buttons, Buttons::Ok);

    // A throw that is not a std::exception still yields a box, bringing the count to 2.
    t.unknown = true;
    EXPECT_NO_THROW(QCoreApplication::sendEvent(&t, &ev));
    EXPECT_EQ(boxes.shown.size(), 2u);
}

// showException turns a DbError built from an SQLite message, a code and a file path into a
// Chinese text naming that file and why it failed. exceptionText of a plain std::exception is just
// its what().
TEST(Application, DatabaseErrorNamesTheFileAndTheCauseInChinese) {
    ScriptedPrompter boxes;
    showException(qv::db::DbError(QStringLiteral("attempt to write a readonly database"), 8,
                                  QStringLiteral("/home/u/Words/ck.db")));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("词库读写出错：\n词库文件“/home/u/Words/ck.db”是只读的，无法写入。"));
    EXPECT_EQ(boxes.shown[0].icon, Icon::Critical);
    EXPECT_EQ(exceptionText(std::runtime_error("x")), QStringLiteral("x"));
}

TEST(Application, QtsOwnTextsAreChineseWhenTheTranslationIsInstalled) {
    const QString file = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_zh_CN.qm");
    // Without the zh_CN catalog in Qt's translations path the check means nothing, so the test is
    // skipped.
    if (!QFile::exists(file)) GTEST_SKIP() << "no Qt translations on this machine";
    EXPECT_TRUE(Application::loadQtTranslations());
    EXPECT_TRUE(Application::loadQtTranslations());  // once only
    // With the catalog installed, Qt's own strings such as the line edit's context menu no longer
    // come back untranslated.
    EXPECT_NE(QCoreApplication::translate("QLineEdit", "&Undo"), QStringLiteral("&Undo"));
}

// The file dialog's dates and sizes come from the system locale, which is Chinese (China) whatever the
// machine's: the test program sets it up as the launcher does. The kinds of entry that Qt's catalog
// leaves in English are Chinese too.
TEST(Application, StandardDialogsShowChineseDatesSizesAndKinds) {
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    // Both the default locale and the system locale must be Chinese (China).
    EXPECT_EQ(QLocale().name(), chinese.name());
    EXPECT_EQ(QLocale::system().name(), chinese.name());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("music.mp3"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("abc");
    file.close();
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    // QFileSystemModel gathers file details off the main thread, so the test waits for
    // directoryLoaded, capped at 5 s, unless rows are already present.
    QFileSystemModel model;
    model.setRootPath(dir.path());
    QEventLoop loop;
    QObject::connect(&model, &QFileSystemModel::directoryLoaded, &loop, &QEventLoop::quit);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    if (model.rowCount(model.index(dir.path())) == 0) loop.exec();
    // Column 1 is the size, column 3 the modification time and column 2 the kind. A 3-byte file
    // must read as the Chinese locale formats 3 bytes.
    EXPECT_EQ(model.index(path, 1).data().toString(), chinese.formattedDataSize(3));
    EXPECT_EQ(model.index(path, 3).data().toString(),
              chinese.toString(QFileInfo(path).lastModified(), QLocale::ShortFormat));
    EXPECT_EQ(model.index(dir.filePath(QStringLiteral("sub")), 2).data().toString(), QStringLiteral("文件夹"));
    // The root directory reports the drive kind, also in Chinese.
    EXPECT_EQ(model.index(QStringLiteral("/"), 2).data().toString(), QStringLiteral("驱动器"));
}

// The locale variables useChineseLocale reads and writes, put back as they were when it goes.
class SavedLocaleVariables {
public:
    // The first four names are in the same order as the values of the fontconfig test below.
    static constexpr const char* kNames[] = {"LC_ALL", "LC_CTYPE", "LANG", "FC_LANG", "LANGUAGE"};
    // Unset variables are kept as nullopt, so the destructor can tell unsetting apart from setting
    // a value.
    SavedLocaleVariables() {
        for (const char* n : kNames)
            saved_.push_back(qEnvironmentVariableIsSet(n) ? std::optional<QByteArray>(qgetenv(n)) : std::nullopt);
    }
    ~SavedLocaleVariables() {
        for (size_t i = 0; i < saved_.size(); ++i) set(kNames[i], saved_[i] ? saved_[i]->constData() : "");
    }
    // "" unsets.
    static void set(const char* name, const char* value) {
        // An empty value unsets the variable instead of setting it to "".
        if (*value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }

private:
    std::vector<std::optional<QByteArray>> saved_;
};

// Fontconfig reads its language from the locale variables too; the Chinese locale leaves it the
// machine's, since a Chinese one would give the program other faces (and localised face names).
TEST(Application, TheChineseLocaleLeavesFontconfigTheMachinesLanguage) {
    // Each case sets the four variables and expects FC_LANG to come from the first of LC_ALL,
    // LC_CTYPE and LANG that is set, with "C" when none is and an existing FC_LANG kept. For
    // example, LC_ALL en_GB.UTF-8 wins over fr_FR and de_DE. LC_ALL itself always ends as
    // zh_CN.UTF-8.
    SavedLocaleVariables saved;
    const struct {
        const char* values[4];  // LC_ALL, LC_CTYPE, LANG, FC_LANG; "" for unset
        const char* fcLang;
    } cases[] = {
        {{"", "", "de_DE.UTF-8", ""}, "de_DE.UTF-8"},
        {{"en_GB.UTF-8", "fr_FR", "de_DE", ""}, "en_GB.UTF-8"},
        {{"", "fr_FR.UTF-8", "de_DE", ""}, "fr_FR.UTF-8"},
        {{"", "", "", ""}, "C"},
        {{"", "", "de_DE", "ja"}, "ja"},
    };
    for (const auto& c : cases) {
        // FC_LANG is set or cleared on every pass, so a value left by the previous case cannot
        // carry over.
        for (int i = 0; i < 4; ++i) SavedLocaleVariables::set(SavedLocaleVariables::kNames[i], c.values[i]);
        Application::useChineseLocale([](const char*) { return true; });
        EXPECT_EQ(qgetenv("FC_LANG"), QByteArray(c.fcLang)) << c.fcLang;
        EXPECT_EQ(qgetenv("LC_ALL"), QByteArray("zh_CN.UTF-8"));
    }
}

// The C library takes the Chinese locale only where the machine has it: one it cannot load leaves it
// in ASCII "C". Elsewhere the machine's variables stay as they were. Qt's default locale is Chinese
// either way.
TEST(Application, TheChineseLocaleGoesToTheCLibraryOnlyWhereTheMachineHasIt) {
    // The checks are captureless lambdas, so the name they are asked about is recorded in a
    // static.
    SavedLocaleVariables saved;
    static QByteArray askedFor;
    const Application::LocaleCheck present = [](const char* name) {
        askedFor = name;
        return true;
    };
    const Application::LocaleCheck missing = [](const char* name) {
        askedFor = name;
        return false;
    };
    const struct {
        bool present;
        const char* lcAll;  // before and after; "" for unset
        const char* then;
    } cases[] = {
        {true, "", "zh_CN.UTF-8"},     {true, "en_GB.UTF-8", "zh_CN.UTF-8"},  {false, "", ""},
        {false, "C.UTF-8", "C.UTF-8"}, {false, "en_GB.UTF-8", "en_GB.UTF-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.present ? "present, " : "missing, ") + c.lcAll);
        qputenv("LANG", "C.UTF-8");
        SavedLocaleVariables::set("LC_ALL", c.lcAll);
        askedFor.clear();
        Application::useChineseLocale(c.present ? present : missing);
        // Every call asks about zh_CN.UTF-8. LANG stays untouched, LANGUAGE is always zh_CN and
        // Qt's default locale is Chinese in both cases.
        EXPECT_EQ(askedFor, QByteArray("zh_CN.UTF-8"));
        EXPECT_EQ(qEnvironmentVariableIsSet("LC_ALL"), *c.then != 0);
        EXPECT_EQ(qgetenv("LC_ALL"), QByteArray(c.then));
        EXPECT_EQ(qgetenv("LANG"), QByteArray("C.UTF-8"));
        EXPECT_EQ(qgetenv("LANGUAGE"), QByteArray("zh_CN"));
        EXPECT_EQ(QLocale().name(), QLocale(QLocale::Chinese, QLocale::China).name());
    }
    // C and POSIX are loadable everywhere; a made-up name is not.
    EXPECT_TRUE(Application::localeAvailable("C"));
    EXPECT_TRUE(Application::localeAvailable("POSIX"));
    EXPECT_FALSE(Application::localeAvailable("zz_ZZ.UTF-8"));
}

// The program started on a machine whose own locale is C.UTF-8, with the Chinese locale and without:
// Qt's locales are Chinese both times (the file dialog's sizes and dates), and without it the C library
// keeps the machine's UTF-8 locale, in which window titles reach the window manager intact.
TEST(Application, StartedWithAndWithoutTheChineseLocaleTheDialogsAreChinese) {
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    for (const char* availability : {"present", "missing"}) {
        SCOPED_TRACE(availability);
        QProcess probe;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The child keeps only LANG=C.UTF-8 from the locale variables, and the offscreen platform
        // lets it start without a display.
        for (const char* n : {"LC_ALL", "LC_CTYPE", "LC_MESSAGES", "LC_NUMERIC", "LC_TIME", "LANGUAGE"})
            env.remove(QString::fromLatin1(n));
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        probe.setProcessEnvironment(env);
        // QV_LOCALE_PROBE is a string macro holding the probe program's path; the argument tells
        // it whether the Chinese locale counts as present.
        probe.start(QStringLiteral(QV_LOCALE_PROBE), {QString::fromLatin1(availability)});
        ASSERT_TRUE(probe.waitForFinished(30000));
        ASSERT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
        QMap<QString, QString> seen;
        for (const QString& line : QString::fromUtf8(probe.readAllStandardOutput()).split(u'\n')) {
            const qsizetype eq = line.indexOf(u'=');
            // Each output line is key=value, split at the first '='. Lines with no key before the
            // '=' are skipped, so the trailing empty line adds nothing.
            if (eq > 0) seen.insert(line.left(eq), line.mid(eq + 1));
        }
        EXPECT_EQ(seen.value(QStringLiteral("system")), chinese.name());
        EXPECT_EQ(seen.value(QStringLiteral("default")), chinese.name());
        EXPECT_EQ(seen.value(QStringLiteral("size")), chinese.formattedDataSize(3));
        EXPECT_EQ(seen.value(QStringLiteral("date")),
                  chinese.toString(QDateTime(QDate(2024, 5, 6), QTime(7, 8)), QLocale::ShortFormat));
        if (std::strcmp(availability, "present") == 0) {
            EXPECT_EQ(seen.value(QStringLiteral("LC_ALL")), QStringLiteral("zh_CN.UTF-8"));
        } else {
            EXPECT_EQ(seen.value(QStringLiteral("LC_ALL")), QString());
            // The C-library check only applies where the machine can load C.UTF-8.
            if (Application::localeAvailable("C.UTF-8")) {
                EXPECT_EQ(seen.value(QStringLiteral("ctype")), QStringLiteral("C.UTF-8"));
                EXPECT_EQ(seen.value(QStringLiteral("codeset")), QStringLiteral("UTF-8"));
            }
        }
    }
}

// BusyCursor sets the wait cursor as the application override, and its destructor, run during
// unwinding, removes it, leaving no override.
TEST(BusyCursor, RestoredWhenScopeThrows) {
    try {
        BusyCursor hourglass;
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        throw std::runtime_error("x");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// Two SeededRandom scopes with seed 7 must produce the same 50 draws. below(n) stays in [0, n),
// below(0) returns 0 and unit() stays in [0, 1).
TEST(Random, SeededIsRepeatableAndInRange) {
    std::vector<int> a, b;
    {
        SeededRandom r(7);
        for (int i = 0; i < 50; ++i) a.push_back(appRandom().below(6));
    }
    {
        SeededRandom r(7);
        for (int i = 0; i < 50; ++i) b.push_back(appRandom().below(6));
    }
    EXPECT_EQ(a, b);
    for (int v : a) EXPECT_TRUE(v >= 0 && v < 6);
    EXPECT_EQ(appRandom().below(0), 0);
    double u = appRandom().unit();
    EXPECT_TRUE(u >= 0.0 && u < 1.0);
}

namespace {

// The colour of a picture's text: the pixel in `area` farthest from the background `bg`.
QColor inkOf(const QImage& img, const QRect& area, const QColor& bg) {
    // far starts at -1, so the first pixel is always taken. Ties keep the earliest pixel in
    // row-by-row order, and an area entirely of the background colour returns bg.
    QColor ink = bg;
    int far = -1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = img.pixelColor(x, y);
            const int d =
                std::abs(c.red() - bg.red()) + std::abs(c.green() - bg.green()) + std::abs(c.blue() - bg.blue());
            if (d > far) far = d, ink = c;
        }
    return ink;
}

// Sum of absolute channel differences, 0 for equal colours up to 765 for black against white.
int distance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

}  // namespace

// Lowercase names are accepted and skinName gives back the proper capitalisation. Applying a skin
// through one widget changes the application palette and restyles every window, including one made
// before.
TEST(Skin, EveryStyleAppliesByNameToTheWholeApplication) {
    QWidget first;
    auto* before = new QPushButton(QStringLiteral("新游戏"), &first);
    for (const char* name : {"WinXP", "DeepBlue", "Protein", "MacOS", "BlueGlass"}) {
        auto skin = skinByName(QString::fromLatin1(name).toLower());
        ASSERT_TRUE(skin) << name;
        EXPECT_EQ(skinName(*skin), QLatin1String(name));
        QWidget w;
        applySkin(&w, *skin);
        EXPECT_EQ(installedSkin(), skin);
        const SkinColors c = skinColors(*skin);
        EXPECT_EQ(QApplication::palette().color(QPalette::Base), c.base);
        EXPECT_EQ(QApplication::palette().color(QPalette::Text), c.text);
        // Windows made before and after wear it, without a style sheet of their own.
        auto* after = new QPushButton(QStringLiteral("新游戏"), &w);
        for (QPushButton* b : {before, after}) {
            b->resize(80, 24);
            // The window's own style sheet stays empty, so the look comes from the
            // application-wide skin.
            EXPECT_TRUE(b->window()->styleSheet().isEmpty());
            const QImage img = b->grab().toImage();
            // Row 0 at the middle is the button border and must match exactly. Pixels near the top
            // and bottom at rows 3 and 20 only need to be within 40 of the gradient ends.
            EXPECT_EQ(img.pixelColor(40, 0), c.border) << name;
            EXPECT_LT(distance(img.pixelColor(3, 3), c.buttonTop), 40) << name;
            EXPECT_LT(distance(img.pixelColor(3, 20), c.buttonBottom), 40) << name;
        }
    }
    installSkin(Skin::WinXP);
    // Installing the current skin again leaves the installed skin as it was.
    installSkin(Skin::WinXP);  // already there: nothing changes
    EXPECT_EQ(installedSkin(), Skin::WinXP);
    // An unknown name gives an empty result, and the skins have distinct field colours.
    EXPECT_FALSE(skinByName(QStringLiteral("Aqua")));
    EXPECT_NE(skinColors(Skin::WinXP).base, skinColors(Skin::DeepBlue).base);
}

// A standard icon is read from its files once: a window that makes a menu bar each time it opens
// does not read them again.
TEST(Skin, StandardIconsAreReadOnce) {
    installSkin(Skin::WinXP);
    QWidget w;
    for (QStyle::StandardPixmap sp : {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_MessageBoxQuestion}) {
        const QIcon first = w.style()->standardIcon(sp, nullptr, &w);
        EXPECT_FALSE(first.isNull()) << sp;
        // An equal cache key on the second request shows the icon came from a cache and was not
        // read again.
        EXPECT_EQ(w.style()->standardIcon(sp, nullptr, &w).cacheKey(), first.cacheKey()) << sp;
    }
}

TEST(Skin, SpinBoxArrowsShowWhereTheyStep) {
    for (Skin skin : {Skin::WinXP, Skin::DeepBlue}) {
        installSkin(skin);
        const SkinColors c = skinColors(skin);
        // The arrow is expected in white or black, chosen by the lightness of the skin's text
        // colour (above 128 gives white).
        const QColor arrow = c.text.lightness() > 128 ? QColor(Qt::white) : QColor(Qt::black);
        QSpinBox box;
        box.setRange(0, 10);
        // At the maximum only down can step, so the up arrow takes the disabled text colour.
        box.setValue(10);  // at the top: only down steps
        box.resize(80, 20);
        const QImage img = box.grab().toImage();
        auto arrowIn = [&](bool up) {
            QStyleOptionSpinBox o;
            o.initFrom(&box);
            o.rect = box.rect();
            const QRect r = box.style()->subControlRect(QStyle::CC_SpinBox, &o,
                                                        up ? QStyle::SC_SpinBoxUp : QStyle::SC_SpinBoxDown, &box);
            // Samples the grabbed image at the centre of the style's rectangle for that arrow.
            return img.pixelColor(r.center().x(), r.center().y());
        };
        EXPECT_EQ(arrowIn(false), arrow) << skinName(skin).toStdString();
        EXPECT_EQ(arrowIn(true), c.disabledText) << skinName(skin).toStdString();
    }
    installSkin(Skin::WinXP);
}

// An edit, a spin box or a list that takes no input shows it under every skin: not the field colour,
// not the text colour.
TEST(Skin, DisabledInputsLookDisabled) {
    for (const char* name : {"WinXP", "DeepBlue", "Protein", "MacOS", "BlueGlass"}) {
        // Dereferenced without checking because these names resolve, as the first skin test
        // asserts.
        const Skin skin = *skinByName(QString::fromLatin1(name));
        installSkin(skin);
        const SkinColors c = skinColors(skin);
        QWidget w;
        auto* edit = new QLineEdit(QStringLiteral("20"), &w);
        auto* spin = new QSpinBox(&w);
        spin->setValue(20);
        auto* list = new QListWidget(&w);
        list->addItem(QStringLiteral("20"));
        for (QWidget* input : std::initializer_list<QWidget*>{edit, spin, list}) {
            SCOPED_TRACE(std::string(name) + " " + input->metaObject()->className());
            input->resize(80, 24);
            for (bool enabled : {true, false}) {
                input->setEnabled(enabled);
                const QImage img = input->grab().toImage();
                // The field colour is sampled at the middle column 3 px above the bottom, away
                // from the text. The ink is searched in a 24x18 area from (2,2), where "20" is
                // drawn.
                const QColor field = img.pixelColor(input->width() / 2, input->height() - 3);
                const QColor ink = inkOf(img, QRect(2, 2, 24, 18), field);
                // Enabled inputs must show exactly the base colour with ink within 120 of the text
                // colour. Disabled ones must differ from the base by more than 24 and from the
                // text by more than 90.
                if (enabled) {
                    EXPECT_EQ(field, c.base);
                    EXPECT_LT(distance(ink, c.text), 120);
                } else {
                    EXPECT_GT(distance(field, c.base), 24);
                    EXPECT_GT(distance(ink, c.text), 90);
                }
            }
        }
    }
    installSkin(Skin::WinXP);
}

TEST(Skin, ToolButtonsSizedForTheirIconShowIt) {
    // The file dialog's buttons are such buttons: under a skin they must not come out blank.
    QPixmap red(16, 16);
    red.fill(Qt::red);
    for (Skin skin : {Skin::WinXP, Skin::DeepBlue}) {
        QWidget w;
        applySkin(&w, skin);
        auto* b = new QToolButton(&w);
        b->setIcon(QIcon(red));
        b->setIconSize(QSize(16, 16));
        // A 24x24 button leaves only a small margin around the 16x16 icon.
        b->setFixedSize(24, 24);
        w.resize(40, 40);
        const QImage img = b->grab().toImage();
        int shown = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) shown += img.pixelColor(x, y) == QColor(Qt::red);
        // 16 * 16 * 3 / 4 = 192, so at least three quarters of the icon's 256 pixels must come out
        // pure red.
        EXPECT_GE(shown, 16 * 16 * 3 / 4) << skinName(skin).toStdString();
    }
}

TEST(Fonts, ChineseFacesResolveToInstalledCjkFonts) {
    // After setupFonts, Chinese and Windows face names must resolve to an installed family whose
    // name marks a CJK font, and Times New Roman to a metric-compatible serif.
    setupFonts();
    for (const char* face : {"宋体", "楷体_GB2312", "黑体", "SimSun", "KaiTi", "SimHei"}) {
        QString family = QFontInfo(QFont(QString::fromUtf8(face))).family();
        EXPECT_TRUE(family.contains(QLatin1String("CJK")) || family.contains(QLatin1String("UKai")) ||
                    family.contains(QLatin1String("WenQuanYi")))
            << face << " -> " << family.toStdString();
    }
    EXPECT_EQ(QFontInfo(QFont(QStringLiteral("Times New Roman"))).family(), QStringLiteral("Liberation Serif"));
}

namespace {
class Counter : public QWidget {
public:
    int paints = 0;
    // Counts paint events only; nothing is drawn.
    void paintEvent(QPaintEvent*) override { ++paints; }
};
}  // namespace

TEST(Pacer, BlockingWaitPaintsWhatWasChanged) {
    Counter w;
    w.resize(100, 100);
    w.show();
    // The pumping wait lets the first paint after show() happen, so before counts only paints that
    // have already run.
    pacer().pumpingWait(50);
    const int before = w.paints;
    w.update();
    // Even with a zero wait and no events run, a blocking wait still delivers the pending repaint
    // asked for by update().
    pacer().blockingWait(0);
    EXPECT_GT(w.paints, before);
}
