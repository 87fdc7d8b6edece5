/*
 * Builds the word book manager dialog: a bar of four buttons over a stack of three pages, whose
 * stack indexes 0, 1 and 2 follow the order the pages are built in. The page buttons switch the
 * stack and reload that page's data. A zero-interval timer drives the stepped work through
 * workStep, and closing or destroying the dialog stops that work first.
 */
#include "ViewUnit.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "WordBookStore.h"
#include "ui/application.h"

namespace lintrel {

using namespace wordbook;

// The dialog: the top bar over the three pages, each built and run in a file of its own
// (ViewStatusPage.cpp, ViewAddPage.cpp, ViewEditPage.cpp).

TViewFrm::TViewFrm(qv::shared::Systems& systems, QWidget* parent)
    : QDialog(parent), systems_(systems), store_(std::make_unique<DbWordStore>(*systems.Connection)) {
    setObjectName(QStringLiteral("ViewFrm"));
    setWindowTitle(QStringLiteral("用户词库管理"));
    resize(1000, 640);

    auto* bar = new QHBoxLayout;
    btnStatus = new QPushButton(QStringLiteral("察看词库学习情况"), this);
    btnAddPage = new QPushButton(QStringLiteral("用户词库添加新词"), this);
    btnEditPage = new QPushButton(QStringLiteral("用户词库编辑"), this);
    btnReturn = new QPushButton(QStringLiteral("返回"), this);
    for (QPushButton* b : {btnStatus, btnAddPage, btnEditPage, btnReturn}) {
        // Not auto-default, so pressing Enter in a page's editors does not click whichever bar
        // button last had focus.
        b->setAutoDefault(false);
        bar->addWidget(b);
    }
    bar->addStretch();

    pages = new QStackedWidget(this);
    pages->addWidget(buildStatusPage());
    pages->addWidget(buildAddPage());
    pages->addWidget(buildEditPage());

    auto* v = new QVBoxLayout(this);
    v->addLayout(bar);
    v->addWidget(pages, 1);

    // With interval 0 the timer fires whenever the event loop is idle, so one work step runs
    // between repaints and input.
    tWork_.setInterval(0);
    connect(&tWork_, &QTimer::timeout, this, &TViewFrm::workStep);
    connect(btnStatus, &QPushButton::clicked, this, &TViewFrm::btnStatusClick);
    connect(btnAddPage, &QPushButton::clicked, this, &TViewFrm::btnAddPageClick);
    connect(btnEditPage, &QPushButton::clicked, this, &TViewFrm::btnEditPageClick);
    connect(btnReturn, &QPushButton::clicked, this, &QDialog::reject);

    // The dialog opens on the status page with its rows already loaded.
    btnStatusClick();
}

TViewFrm::~TViewFrm() {
    try {
        // A destructor must not throw, so a failure while stopping is dropped here.
        stopWork();
    } catch (...) {
    }
}

void TViewFrm::done(int result) {
    // Closing stops the work after the last finished step; what it did stays.
    try {
        stopWork();
    } catch (const std::exception& e) {
        qv::ui::showException(e);
    }
    // An edit still open in the third page's panel is stored on closing; a refused one stays
    // unstored after saveEditPanel's box.
    if (!pnlEdit->isHidden()) saveEditPanel();
    QDialog::done(result);
}

// ---- Top bar ----

void TViewFrm::btnStatusClick() {
    pages->setCurrentIndex(0);
    openStatus();
}

void TViewFrm::btnAddPageClick() { pages->setCurrentIndex(1); }

void TViewFrm::btnEditPageClick() {
    pages->setCurrentIndex(2);
    openCustomWords();
}

}  // namespace lintrel
