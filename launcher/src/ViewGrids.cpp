#include "ViewGrids.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>

#include <algorithm>

namespace lintrel {

QTableView* makeGrid(QWidget* parent, const QString& name, QAbstractItemModel* model) {
    auto* grid = new QTableView(parent);
    grid->setObjectName(name);
    grid->setModel(model);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(22);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

void setWidths(QTableView* grid, std::initializer_list<int> widths) {
    int c = 0;
    for (int w : widths) grid->setColumnWidth(c++, w);
}

// The width of a cell of `grid` that shows `text` whole.
int cellWidth(const QTableView* grid, const QString& text) {
    const int margin = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
    return grid->fontMetrics().horizontalAdvance(text) + margin + 4;
}

// The width of a column of `grid` that shows its title whole.
int titleWidth(const QTableView* grid, int column) {
    const QHeaderView* header = grid->horizontalHeader();
    const QString title = grid->model()->headerData(column, Qt::Horizontal).toString();
    return header->fontMetrics().horizontalAdvance(title) +
           2 * (header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 2);
}

// The width of a grid's first column, "序号", from `least` up: five-digit numbers (row numbers of a long
// list, word ids) and any longer one the grid holds show whole.
int numberColumnWidth(const QTableView* grid, int least) {
    int width = std::max({least, titleWidth(grid, 0), cellWidth(grid, QStringLiteral("00000"))});
    const QAbstractItemModel* model = grid->model();
    for (int row = 0; row < model->rowCount(); ++row)
        width = std::max(width, cellWidth(grid, model->index(row, 0).data().toString()));
    return width;
}

// Keeps the "序号" column as wide as numberColumnWidth whenever the grid's rows change.
void fitNumberColumn(QTableView* grid, int least) {
    auto fit = [grid, least] { grid->setColumnWidth(0, numberColumnWidth(grid, least)); };
    fit();
    const QAbstractItemModel* model = grid->model();
    QObject::connect(model, &QAbstractItemModel::modelReset, grid, fit);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, grid, fit);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, grid, fit);
}

}  // namespace lintrel
