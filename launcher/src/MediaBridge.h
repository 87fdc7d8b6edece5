#pragma once
// The launcher's uses of the media library, in one place. The library is loaded on first use (see
// the media helper), so nothing here is needed before the first window is painted.
#include <QString>
#include <QStringList>

class QLabel;
class QWidget;

namespace lintrel {

// Shows the avatar picture `name` ("Head001".."Head014") in `image`; an unknown name shows nothing.
void showHead(QLabel* image, const QString& name);

// The avatar names, in list order.
QStringList headNames();

// The helper's entry points; null when it cannot be loaded (the launcher then has no pictures or music).
struct MediaApi {
    void (*showHead)(QLabel*, const char*);
    void* (*musicCreate)(QWidget*);
    void (*musicDestroy)(void*);
    bool (*musicStart)(void*, const char*, const char*);
    void (*musicCommand)(void*, int);
    bool (*musicOpen)(void*, const char*);
};
const MediaApi* mediaApi();

}  // namespace lintrel
