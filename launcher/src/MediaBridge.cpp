#include "MediaBridge.h"

#include <QLabel>

#include <dlfcn.h>

namespace lintrel {

const MediaApi* mediaApi() {
    static const MediaApi* api = []() -> const MediaApi* {
        // Found like the launcher's other libraries, through its run path; never unloaded.
        void* lib = dlopen("liblintrel_media.so", RTLD_NOW | RTLD_LOCAL);
        if (!lib) return nullptr;
        static MediaApi a;
        a.showHead = reinterpret_cast<decltype(a.showHead)>(dlsym(lib, "lintrelShowHead"));
        a.musicCreate = reinterpret_cast<decltype(a.musicCreate)>(dlsym(lib, "lintrelMusicCreate"));
        a.musicDestroy = reinterpret_cast<decltype(a.musicDestroy)>(dlsym(lib, "lintrelMusicDestroy"));
        a.musicStart = reinterpret_cast<decltype(a.musicStart)>(dlsym(lib, "lintrelMusicStart"));
        a.musicCommand = reinterpret_cast<decltype(a.musicCommand)>(dlsym(lib, "lintrelMusicCommand"));
        a.musicOpen = reinterpret_cast<decltype(a.musicOpen)>(dlsym(lib, "lintrelMusicOpen"));
        if (!a.showHead || !a.musicCreate || !a.musicDestroy || !a.musicStart || !a.musicCommand || !a.musicOpen)
            return nullptr;
        return &a;
    }();
    return api;
}

void showHead(QLabel* image, const QString& name) {
    if (const MediaApi* api = mediaApi())
        api->showHead(image, name.toLatin1().constData());
    else
        image->clear();
}

QStringList headNames() {
    QStringList out;
    for (int i = 1; i <= 14; ++i) out << QStringLiteral("Head%1").arg(i, 3, 10, QLatin1Char('0'));
    return out;
}

}  // namespace lintrel
