// The real launcher window starting the real Wordduel.so from its tree node and its menu item, the
// second-player dialog first.
#include "qvtest/duel_launcher.h"

namespace {

struct Launcher : qvtest::DuelLauncherTest {};

TEST_F(Launcher, TreeAndMenuSignInTheSecondPlayerFirst) {
    startDuel({"wordduel_launcher_tests", QStringLiteral("Wordduel"), QStringLiteral("Quillstead对战"),
               QStringLiteral("Quillstead"), QStringLiteral("miWordduel"), 21});
    checkTreeAndMenu();
}

}  // namespace
