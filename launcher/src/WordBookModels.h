#pragma once
// Item models and delegates of the custom word book manager's three grids: thin adapters from the
// manager's rows (WordBook.h, WordBookStore.h) to Qt's views.
#include <QAbstractTableModel>
#include <QStyledItemDelegate>

#include <functional>
#include <vector>

#include "WordBook.h"
#include "WordBookStore.h"

namespace lintrel {

// A grid of rows under fixed column titles.
template <typename Row>
class RowsModel : public QAbstractTableModel {
public:
    explicit RowsModel(QStringList titles) : titles_(std::move(titles)) {}
    const std::vector<Row>& rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(titles_.size());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= titles_.size())
            return {};
        return titles_[section];
    }

protected:
    void resetRows(std::vector<Row> rows) {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
    }
    std::vector<Row> rows_;

private:
    QStringList titles_;
};

// First page: "序号", 单词, 词意, 熟悉程度, 错误次数, 正确次数. Only 熟悉程度 is editable, and only with a
// grade 0..20, which `writeGrade` stores before the row changes.
class StatusModel : public RowsModel<wordbook::StatusRow> {
    Q_OBJECT
public:
    enum Column { colNo, colWord, colMeaning, colGrade, colMistake, colRight, colCount };
    StatusModel();
    std::function<bool(qint64 wordId, int grade)> writeGrade;

    void setRows(std::vector<wordbook::StatusRow> rows);
    qint64 totalGrade() const;

    // Ascending, or descending when already sorted ascending by this column. "序号" does not sort.
    void sortBy(int column);
    int sortColumn() const { return sortColumn_; }
    bool ascending() const { return ascending_; }

    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

signals:
    void totalsChanged();

private:
    int sortColumn_ = -1;
    bool ascending_ = true;
};

// Second page: "序号", "单词", "音标", "词意", "词类", "词库来源". The cells of a new word's row accept
// typing (词类 through a drop-down); rows of known words, "序号" and "词库来源" never do.
class WordListModel : public RowsModel<wordbook::WordRow> {
    Q_OBJECT
public:
    enum Column { colNo, colWord, colPhonetic, colMeaning, colClass, colSource, colCount };

    WordListModel();
    void setRows(std::vector<wordbook::WordRow> rows);  // at least one row is kept
    // "删除本行": the rows below move up and are numbered again.
    void removeRowAt(int row);
    // "增加生词": a row is appended when the last one holds a word; the last row becomes "生词".
    int addNewWordRow();

    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
};

// Third page: "序号" (the word's ID), 单词, 音标, 词意; read-only.
class CustomModel : public RowsModel<wordbook::CustomWord> {
    Q_OBJECT
public:
    enum Column { colId, colWord, colPhonetic, colMeaning, colCount };
    CustomModel();
    void setRows(std::vector<wordbook::CustomWord> rows) { resetRows(std::move(rows)); }
    // Shows a word as the editing panel saved it.
    void setWord(qint64 id, const QString& word, const QString& meaning);

    QVariant data(const QModelIndex& index, int role) const override;
};

// The first page's colours: the selected cell red on light blue, the other rows alternately mint and
// pale yellow, drawn by the delegate so no style sheet can change them.
class StatusDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static QColor selectedText() { return QColor(255, 0, 0); }
    static QColor selectedBack() { return QColor(157, 216, 244); }
    static QColor oddBack() { return QColor(209, 254, 237); }   // rows 1, 3, 5, ...
    static QColor evenBack() { return QColor(235, 249, 179); }  // rows 2, 4, 6, ...

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The grade column edits with a drop-down of "20" down to "0" that ignores typed keys.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The word list's typed cells: at most 50 characters (the columns' size), and for "词类" a
// drop-down of the five class names over the cell; the choice goes into the cell when the
// drop-down loses the focus.
class WordListDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};

}  // namespace lintrel
