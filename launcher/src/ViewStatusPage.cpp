// The word book manager's first page: the user's learning state, with the grades edited from a
// drop-down and the columns sorted by their titles.
#include "ViewUnit.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

#include "ViewGrids.h"
#include "WordBookStore.h"
#include "ui/application.h"

namespace lintrel {

using namespace wordbook;

namespace {

// A framed read-only value beside its title.
void makeValueBox(QLabel* box, const QString& name) {
    box->setObjectName(name);
    box->setFrameShape(QFrame::StyledPanel);
    box->setMinimumWidth(110);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
}

QLabel* valueBox(QWidget* parent, const QString& name) {
    auto* l = new QLabel(parent);
    makeValueBox(l, name);
    return l;
}

}  // namespace

QWidget* TViewFrm::buildStatusPage() {
    auto* page = new QWidget(this);
    auto* head = new QHBoxLayout;
    // A login id left as nickname can be 50 characters: elided to the box's room, as every name is.
    lbUser = new qv::shared::NameLabel(page);
    makeValueBox(lbUser, QStringLiteral("lbUser"));
    lbCount = valueBox(page, QStringLiteral("lbCount"));
    lbTotal = valueBox(page, QStringLiteral("lbTotal"));
    head->addWidget(new QLabel(QStringLiteral("用户昵称"), page));
    head->addWidget(lbUser);
    head->addSpacing(16);
    head->addWidget(new QLabel(QStringLiteral("记录总数"), page));
    head->addWidget(lbCount);
    head->addSpacing(16);
    head->addWidget(new QLabel(QStringLiteral("总熟悉程度"), page));
    head->addWidget(lbTotal);
    head->addStretch();

    gridStatus = makeGrid(page, QStringLiteral("gridStatus"), &statusModel);
    gridStatus->setItemDelegate(new StatusDelegate(gridStatus));
    gridStatus->setSelectionBehavior(QAbstractItemView::SelectItems);
    gridStatus->setEditTriggers(QAbstractItemView::DoubleClicked);
    gridStatus->installEventFilter(this);
    setWidths(gridStatus, {48, 300, 300, 80, 80, 80});
    fitNumberColumn(gridStatus, 48);
    QHeaderView* h = gridStatus->horizontalHeader();
    h->setSectionsClickable(true);
    connect(h, &QHeaderView::sectionClicked, this, [this, h](int column) {
        statusModel.sortBy(column);
        if (statusModel.sortColumn() < 0) return;
        h->setSortIndicatorShown(true);
        h->setSortIndicator(statusModel.sortColumn(),
                            statusModel.ascending() ? Qt::AscendingOrder : Qt::DescendingOrder);
    });
    statusModel.writeGrade = [this](qint64 wordId, int grade) {
        // The write runs inside the view's editing; its error is shown here rather than thrown
        // through the view, which then keeps the old grade.
        try {
            return setGrade(*systems_.Connection, systems_.UserID, wordId, grade);
        } catch (const std::exception& e) {
            qv::ui::showException(e);
            return false;
        }
    };
    connect(&statusModel, &StatusModel::totalsChanged, this, &TViewFrm::showTotals);

    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    v->addLayout(head);
    v->addWidget(new QLabel(QStringLiteral("  双击熟悉程度可对所选单词的熟悉程度进行修改，修改值从0到20"), page));
    v->addWidget(gridStatus, 1);
    return page;
}

void TViewFrm::openStatus() {
    StatusBook book = loadStatus(*systems_.Connection, systems_.UserID);
    lbUser->setName(book.userName.isEmpty() ? systems_.UserName : book.userName);
    gridStatus->horizontalHeader()->setSortIndicatorShown(false);
    statusModel.setRows(std::move(book.rows));
}

void TViewFrm::showTotals() {
    lbCount->setText(QString::number(statusModel.rowCount()));
    lbTotal->setText(QString::number(statusModel.totalGrade()));
}

bool TViewFrm::eventFilter(QObject* watched, QEvent* event) {
    // Typed keys do nothing in the status grid: a grade changes only through its drop-down.
    if (watched == gridStatus && event->type() == QEvent::KeyPress &&
        !static_cast<QKeyEvent*>(event)->text().trimmed().isEmpty())
        return true;
    return QDialog::eventFilter(watched, event);
}

}  // namespace lintrel
