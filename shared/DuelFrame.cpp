/*
 * Opens a duel window by running the module setup and then signing in player two. If sign-in is
 * cancelled, ApplySystems returns false. Otherwise applyPlayers stores player two and fills in the
 * avatar and name views set by setPlayerViews.
 */
#include "DuelFrame.h"

#include "mediapak/mediapak.h"

#include <QLabel>

namespace qv::shared {

bool DuelFrame::ApplySystems(const Systems& systems) {
    // The base setup runs even when sign-in is later cancelled.
    ModuleFrame::ApplySystems(systems);
    const std::optional<SecondPlayer> p = signInSecondPlayer(systems);
    if (!p) return false;
    applyPlayers(*p);
    return true;
}

void DuelFrame::applyPlayers(const SecondPlayer& player2) {
    player2_ = player2;
    // Without setPlayerViews the views are null, so player two is only stored.
    if (iUserL_) {
        pLoadJpeg(iUserL_, systems().HeadName.toUtf8().constData());
        UserL_->setName(systems().UserName);
        pLoadJpeg(iUserR_, player2_.HeadName.toUtf8().constData());
        UserR_->setName(player2_.UserName);
    }
}

void DuelFrame::setPlayerViews(QLabel* iUserL, NameLabel* UserL, QLabel* iUserR, NameLabel* UserR) {
    iUserL_ = iUserL;
    UserL_ = UserL;
    iUserR_ = iUserR;
    UserR_ = UserR;
}

}  // namespace qv::shared
