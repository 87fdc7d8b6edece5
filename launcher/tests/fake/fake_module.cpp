// A stand-in module for the launcher's tests: records the settings record of every call and can be
// told to throw from its entry.
#include <stdexcept>
#include <string>

#include "PubRecord.h"

namespace {

struct Recorded {
    int calls = 0;
    void* application = nullptr;
    std::string userNumber, userName, userPassword, defBook, defClass, headName;
    int userId = 0, orderMode = 0, groupSize = 0;
    void* connection = nullptr;
    bool speak = false, sound = false;
    bool nullTexts = true;  // every empty text arrived as a null pointer
};
Recorded g_last;
bool g_throw = false;

std::string copy(const char* s, bool& nulls) {
    if (s && !*s) nulls = false;
    return s ? std::string(s) : std::string();
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) bool pFormShow(void* application, TRSystems s) {
    ++g_last.calls;
    g_last.application = application;
    g_last.nullTexts = true;
    g_last.userNumber = copy(s.UserNumber, g_last.nullTexts);
    g_last.userName = copy(s.UserName, g_last.nullTexts);
    g_last.userPassword = copy(s.UserPassword, g_last.nullTexts);
    g_last.defBook = copy(s.DefBook, g_last.nullTexts);
    g_last.defClass = copy(s.DefClass, g_last.nullTexts);
    g_last.headName = copy(s.HeadName, g_last.nullTexts);
    g_last.userId = s.UserID;
    g_last.orderMode = s.OrderMode;
    g_last.groupSize = s.GroupSize;
    g_last.connection = s.Connection;
    g_last.speak = s.Speak;
    g_last.sound = s.Sound;
    if (g_throw) throw std::runtime_error("fake module failure");
    return true;
}

__attribute__((visibility("default"))) void FakeSetThrow(bool on) { g_throw = on; }
__attribute__((visibility("default"))) int FakeCalls() { return g_last.calls; }
__attribute__((visibility("default"))) void* FakeApplication() { return g_last.application; }
__attribute__((visibility("default"))) void* FakeConnection() { return g_last.connection; }
__attribute__((visibility("default"))) bool FakeNullTexts() { return g_last.nullTexts; }

// Integer fields by name: UserID, OrderMode, GroupSize, Speak, Sound.
__attribute__((visibility("default"))) int FakeInt(const char* field) {
    const std::string f = field;
    if (f == "UserID") return g_last.userId;
    if (f == "OrderMode") return g_last.orderMode;
    if (f == "GroupSize") return g_last.groupSize;
    if (f == "Speak") return g_last.speak;
    if (f == "Sound") return g_last.sound;
    return -1;
}

// Text fields by name, as the GB2312 bytes received.
__attribute__((visibility("default"))) const char* FakeText(const char* field) {
    const std::string f = field;
    if (f == "UserNumber") return g_last.userNumber.c_str();
    if (f == "UserName") return g_last.userName.c_str();
    if (f == "UserPassword") return g_last.userPassword.c_str();
    if (f == "DefBook") return g_last.defBook.c_str();
    if (f == "DefClass") return g_last.defClass.c_str();
    if (f == "HeadName") return g_last.headName.c_str();
    return "";
}
}
