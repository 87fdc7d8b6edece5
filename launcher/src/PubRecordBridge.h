#pragma once
// Temporary: the shared declaration of the settings record is about to land in shared/PubRecord.h;
// until then the same layout is declared here.
#if __has_include("PubRecord.h")
#include "PubRecord.h"
#else
#include <cstdint>
namespace qv::db {
class Connection;
}
struct TRSystems {
    const char* Reserved1;
    const char* Reserved2;
    const char* Reserved3;
    std::int32_t UserID;
    const char* UserNumber;
    const char* UserName;
    const char* UserPassword;
    std::int32_t OrderMode;
    const char* DefBook;
    const char* DefClass;
    std::int32_t GroupSize;
    qv::db::Connection* Connection;
    const char* HeadName;
    bool Speak;
    bool Sound;
};
typedef bool (*TFormShow)(void* application, TRSystems systems);
#endif
