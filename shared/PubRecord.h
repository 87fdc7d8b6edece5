#pragma once
// What the launcher and every module started through pFormShow share: the settings record, the
// cell record and the entry point. The launcher includes this header too.
#include <QByteArray>
#include <QString>

#include <cstdint>

namespace qv::db {
class Connection;
}

// A window handle as platform/win defines it (the same declaration, so both headers mix).
struct HWND__;
using HWND = HWND__*;

extern "C" {

// The launcher's settings, handed to a module by value at every start. Text fields point to
// NUL-terminated GB2312 strings owned by the launcher (null means the empty text); they are valid
// only during the pFormShow call, so a module copies them (see qv::shared::Systems).
struct TRSystems {
    const char* Reserved1;
    const char* Reserved2;
    const char* Reserved3;
    std::int32_t UserID;
    const char* UserNumber;
    const char* UserName;
    const char* UserPassword;
    std::int32_t OrderMode;          // 0..4, see qv::shared::WordOrder
    const char* DefBook;             // book numbers 0..18 ascending, joined by ","
    const char* DefClass;            // class digits 0..5 without separator, 5 = all
    std::int32_t GroupSize;          // 10..100
    qv::db::Connection* Connection;  // the launcher's connection, lent: never closed by a module
    const char* HeadName;
    bool Speak;
    bool Sound;
};

// The module entry point, looked up by the name "pFormShow". `application` is the launcher's
// application object, opaque to modules. Always returns true (1). Each module defines it, usually
// as `return qv::shared::FormShow(ChildFrm, systems);` (FormShow.h).
typedef bool (*TFormShow)(void* application, TRSystems systems);
__attribute__((visibility("default"))) bool pFormShow(void* application, TRSystems systems);
}

extern "C" {

// What the launcher hands the hand game's InitGame, by pointer: the record stays valid and unchanged
// while the game's library is loaded, and the game only reads it.
struct TGameLaunchInfo {
    std::int32_t UserID;
    char UserName[33];               // GB2312 nickname, at most 32 bytes, NUL-terminated
    qv::db::Connection* Connection;  // the launcher's connection, lent: never closed by the game
    HWND MainWnd;                    // the launcher's main window: receives WM_GAMECLOSED
};

// The hand game's entry points, looked up by the names "InitGame" and "Idle".
typedef void (*TInitGame)(TGameLaunchInfo* info);
typedef void (*TIdle)();
}

// Posted (never sent) by the hand game to TGameLaunchInfo::MainWnd once its window is gone or could
// not be made; the launcher then unloads the game's library. WM_USER + 1.
constexpr unsigned int WM_GAMECLOSED = 0x0401;

// The cell record of the grid games: one cell or card, in memory inside one module.
struct TWord {
    std::int32_t WordId = 0;  // TWord.ID
    QString Text;             // what the cell shows
    QString OtherText;        // the partner text
    std::int32_t RecNo = 0;   // record number in the module's word data set
    std::int32_t Status = 0;  // kind or state; each user states its values
    std::int32_t X = 0;       // left edge, pixels
    std::int32_t Y = 0;       // top edge, pixels
};

namespace qv::shared {

// A module's own deep copy of TRSystems, taken before pFormShow returns.
struct Systems {
    QString Reserved1, Reserved2, Reserved3;
    int UserID = 0;
    QString UserNumber;
    QString UserName;
    QString UserPassword;
    int OrderMode = 0;
    QString DefBook;
    QString DefClass;
    int GroupSize = 0;
    qv::db::Connection* Connection = nullptr;
    QString HeadName;
    bool Speak = false;
    bool Sound = false;

    static Systems fromRecord(const TRSystems& rs);  // decodes the GB2312 texts
};

// The other direction: a TRSystems for one pFormShow call. It owns the GB2312 bytes its text
// pointers point into, so it must outlive the call; empty texts travel as null pointers.
class SystemsSnapshot {
public:
    explicit SystemsSnapshot(const Systems& s);
    SystemsSnapshot(const SystemsSnapshot&) = delete;
    SystemsSnapshot& operator=(const SystemsSnapshot&) = delete;
    const TRSystems& record() const { return rec_; }

private:
    const char* keep(QByteArray& slot, const QString& text);
    QByteArray texts_[9];
    TRSystems rec_{};
};

// A launch record for the hand game: the nickname cut to 32 bytes of GB2312 at a character boundary.
TGameLaunchInfo MakeGameLaunchInfo(int userId, const QString& userName, qv::db::Connection* connection, HWND mainWnd);

}  // namespace qv::shared
