#pragma once
// The grids of the word book manager's pages, built one way: a table view over its model with the
// manager's rows and selection, its column widths, and the widths that show a text or a title whole.
#include <QString>

#include <initializer_list>

class QAbstractItemModel;
class QTableView;
class QWidget;

namespace lintrel {

QTableView* makeGrid(QWidget* parent, const QString& name, QAbstractItemModel* model);
// The columns' widths from the first on.
void setWidths(QTableView* grid, std::initializer_list<int> widths);
// The width of a cell of `grid` that shows `text` whole.
int cellWidth(const QTableView* grid, const QString& text);
// The width of a column of `grid` that shows its title whole.
int titleWidth(const QTableView* grid, int column);
// The width of a grid's first column, "序号", from `least` up: five-digit numbers (row numbers of a long
// list, word ids) and any longer one the grid holds show whole.
int numberColumnWidth(const QTableView* grid, int least);
// Keeps the "序号" column as wide as numberColumnWidth whenever the grid's rows change.
void fitNumberColumn(QTableView* grid, int least);

}  // namespace lintrel
