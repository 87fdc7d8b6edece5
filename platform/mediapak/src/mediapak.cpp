#include "mediapak/mediapak.h"

#include "mediapak/musicplayer.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QLabel>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QThread>
#include <QUrl>

namespace qv::media {
namespace {

enum class Kind { Jpeg, Bitmap, Sound, Music };

struct Entry {
    Kind kind;
    QString path;  // resource path
};

// Lower-case name -> resource, built once from what the library carries.
const QHash<QString, Entry>& index() {
    static const QHash<QString, Entry> entries = [] {
        QHash<QString, Entry> map;
        QDirIterator it(QStringLiteral(":/qv-media"), QDir::Files);
        while (it.hasNext()) {
            const QFileInfo file(it.next());
            const QString suffix = file.suffix().toLower();
            Kind kind;
            if (suffix == QLatin1String("jpg"))
                kind = Kind::Jpeg;
            else if (suffix == QLatin1String("bmp"))
                kind = Kind::Bitmap;
            else if (suffix == QLatin1String("wav"))
                kind = Kind::Sound;
            else if (suffix == QLatin1String("mp3"))
                kind = Kind::Music;
            else
                continue;
            map.insert(file.completeBaseName().toLower(), {kind, file.filePath()});
        }
        return map;
    }();
    return entries;
}

const Entry* find(const QString& name, Kind kind) {
    auto it = index().constFind(name.toLower());
    return it != index().constEnd() && it->kind == kind ? &*it : nullptr;
}

QString nameOf(const char* name) { return name ? QString::fromLatin1(name) : QString(); }

// Each picture is decoded once per process and kept here, apart from Qt's pixmap cache (which a
// closing module window empties): a window opened again shows its pictures without decoding them.
QPixmap picture(const QString& name, Kind kind) {
    const Entry* e = find(name, kind);
    if (!e) return {};
    static auto* decoded = new QHash<QString, QPixmap>;  // never destroyed: no pixmap outlives Qt
    auto it = decoded->constFind(e->path);
    if (it == decoded->constEnd()) it = decoded->insert(e->path, QPixmap::fromImage(QImage(e->path)));
    return *it;
}

bool onGuiThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

QString g_launcherDir;

}  // namespace

QPixmap jpegPicture(const QString& name) { return picture(name, Kind::Jpeg); }
QPixmap bitmapPicture(const QString& name) { return picture(name, Kind::Bitmap); }

QByteArray musicData(const QString& name) {
    const Entry* e = find(name, Kind::Music);
    if (!e) return {};
    QFile f(e->path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool audioAvailable() { return onGuiThread() && !QMediaDevices::audioOutputs().isEmpty(); }

QString launcherDir() {
    if (!g_launcherDir.isEmpty()) return g_launcherDir;
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(u'/', 0, -2);
}

void setLauncherDir(const QString& dir) { g_launcherDir = dir; }

QString musicFilePath() { return launcherDir() + QStringLiteral("/Temp/TEMP.MP3"); }

}  // namespace qv::media

using namespace qv::media;

void pLoadJpeg(QLabel* picture, const char* name) {
    if (picture) picture->setPixmap(jpegPicture(nameOf(name)));
}

void pLoadBitmap(QLabel* picture, const char* name) {
    if (picture) picture->setPixmap(bitmapPicture(nameOf(name)));
}

void pPlaySound(const char* name) {
    const Entry* e = find(nameOf(name), Kind::Sound);
    if (!e || !audioAvailable()) return;
    // One effect per sound, kept for the life of the application; QSoundEffect loads asynchronously
    // and plays as soon as it is ready.
    static QHash<QString, QSoundEffect*> effects;
    QSoundEffect*& effect = effects[e->path];
    if (!effect) {
        effect = new QSoundEffect(QCoreApplication::instance());
        QObject::connect(effect, &QObject::destroyed, [path = e->path] { effects.remove(path); });
        effect->setSource(QUrl(QStringLiteral("qrc") + e->path));
    }
    effect->play();
}

bool pPlayMusic(MusicPlayer* player, const char* path, const char* name) {
    const QByteArray data = musicData(nameOf(name));
    if (data.isEmpty() || !path || !*path) return false;
    QString target = QString::fromUtf8(path).replace(u'\\', u'/');
    if (QDir::isRelativePath(target)) target = launcherDir() + u'/' + target;

    if (player) player->close();  // the player may hold the file we are about to replace
    if (!QDir().mkpath(QFileInfo(target).absolutePath())) return false;
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size()) return false;
    file.close();
    return player && player->openAndPlay(target);
}
