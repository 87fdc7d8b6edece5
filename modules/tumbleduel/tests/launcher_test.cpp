// The real launcher window starting the real Tumbleduel.so from its tree node and its menu item, the
// second-player dialog first.
#include "qvtest/duel_launcher.h"

namespace {

struct Launcher : qvtest::DuelLauncherTest {};

TEST_F(Launcher, TreeAndMenuSignInTheSecondPlayerFirst) {
    startDuel({"tumbleduel_launcher_tests", QStringLiteral("Tumbleduel"), QStringLiteral("Vorlask对战"),
               QStringLiteral("Durnhelm"), QStringLiteral("miTumbleduel"), 25});
    checkTreeAndMenu();
}

}  // namespace
