/*
 * Handles the solo dominoes window. Construction builds the table, the fetch button, a hint label
 * under the class list and the tile options. New-game requests go to DominoesModel, and each
 * handler ends in syncView, which copies the model's hint text and tiles into the widgets.
 */
#include "ChildUnit.h"

#include "ui/busycursor.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv::dominoes {

TChildFrm::TChildFrm() : TileTableFrame(tileFrameConfig(QStringLiteral("单词多米诺")), model_), model_(*this, study()) {
    buildView();
}

TChildFrm::~TChildFrm() = default;

void TChildFrm::buildView() {
    auto* area = new QVBoxLayout(playArea());
    area->setContentsMargins(0, 0, 0, 0);
    buildTable(area);
    buildFetchButton();

    lHint_ = new QLabel(this);
    lHint_->setObjectName(QStringLiteral("lHint"));
    underClassList()->addWidget(lHint_);

    buildTileOptions();
}

void TChildFrm::showEvent(QShowEvent* e) {
    TileTableFrame::showEvent(e);
    if (showTablePicture()) lHint_->clear();
}

// A new game during a game renews first; otherwise it deals straight away.
void TChildFrm::sbNewClick() {
    if (model_.started())
        actReNewExecute();
    else
        actNewExecute();
}

void TChildFrm::actNewExecute() {
    qv::ui::BusyCursor busy;
    // The model gets pBack's current size before dealing so the tiles are laid out for the table
    // as it is now.
    model_.setTableSize(pBack()->size());
    if (model_.start()) {
        actCreateExecute();
        // Fetching is enabled only when the deal succeeded.
        sbFetch()->setEnabled(true);
    }
    syncView();
}

// The table is cleared and synced before the new deal, so it shows empty even if that deal then
// fails.
void TChildFrm::actReNewExecute() {
    model_.renew();
    syncView();
    actNewExecute();
}

void TChildFrm::syncView() {
    lHint_->setText(model_.hintText());
    syncTiles();
}

// DominoesHost

void TChildFrm::informAllDealt() { inform(QStringLiteral("提示.."), QStringLiteral("牌已摸完！")); }

}  // namespace qv::dominoes
