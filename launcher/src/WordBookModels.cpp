/*
 * Item models and delegates for the manager's three grids, each model built on RowsModel with its
 * column titles over a vector of rows. StatusModel sorts its rows in place by a clicked column and
 * stores a changed grade only after its writeGrade callback has written it. WordListModel always
 * holds at least one row and lets only the cells of new-word rows be edited. StatusDelegate paints
 * rows in alternating colours and changes a grade only through a drop-down list. WordListDelegate
 * gives the class column a drop-down of class names and caps text editors at kMaxWordLength.
 */
#include "WordBookModels.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace lintrel {

using wordbook::CustomWord;
using wordbook::StatusRow;
using wordbook::WordRow;

namespace {

// Three-way comparison on one column: negative, zero or positive. Column 0 and unknown columns
// compare equal, so the stable sort leaves those rows where they are.
int compareStatus(const StatusRow& a, const StatusRow& b, int column) {
    auto number = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    switch (column) {
    // Case is ignored: "apple" and "Apple" compare equal and keep their previous order.
    case StatusModel::colWord: return a.word.compare(b.word, Qt::CaseInsensitive);
    // Meanings are Chinese text, compared by the user's locale rather than by code point.
    case StatusModel::colMeaning: return a.meaning.localeAwareCompare(b.meaning);
    case StatusModel::colGrade:
        // A missing grade sorts first, as the database sorts empty values.
        if (a.grade.isNull() || b.grade.isNull()) return number(!a.grade.isNull(), !b.grade.isNull());
        return number(a.grade.toLongLong(), b.grade.toLongLong());
    case StatusModel::colMistake: return number(a.mistake, b.mistake);
    case StatusModel::colRight: return number(a.right, b.right);
    default: return 0;
    }
}

}  // namespace

// ---- StatusModel ----

StatusModel::StatusModel()
    : RowsModel({QStringLiteral("序号"), QStringLiteral("单词"), QStringLiteral("词意"), QStringLiteral("熟悉程度"),
                 QStringLiteral("错误次数"), QStringLiteral("正确次数")}) {}

void StatusModel::setRows(std::vector<StatusRow> rows) {
    // A new list shows unsorted, so the sort state is cleared and the next click on any column
    // sorts ascending.
    sortColumn_ = -1;
    ascending_ = true;
    resetRows(std::move(rows));
    // The count and total boxes follow the new rows.
    emit totalsChanged();
}

qint64 StatusModel::totalGrade() const { return wordbook::totalGrade(rows_); }

void StatusModel::sortBy(int column) {
    // Column 0 (序号) is the row's position, so sorting by it is refused, as are columns out of
    // range.
    if (column <= colNo || column >= colCount) return;
    // A second click on a column sorted ascending turns it descending; any other click, including
    // a third on the same column, sorts ascending.
    ascending_ = !(sortColumn_ == column && ascending_);
    sortColumn_ = column;
    emit layoutAboutToBeChanged();
    // The sort is stable, so rows that compare equal keep the order of the previous sort: sorting
    // by grade after sorting by word leaves each grade's words in alphabetical order.
    std::stable_sort(rows_.begin(), rows_.end(), [this](const StatusRow& a, const StatusRow& b) {
        const int c = compareStatus(a, b, sortColumn_);
        return ascending_ ? c < 0 : c > 0;
    });
    emit layoutChanged();
}

QVariant StatusModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    const StatusRow& r = rows_[size_t(index.row())];
    switch (index.column()) {
    // 序号 is computed from the row's position, so it reads 1..n after any sort.
    case colNo: return index.row() + 1;
    case colWord: return r.word;
    case colMeaning: return r.meaning;
    // This value may be null when the word has no grade yet.
    case colGrade: return r.grade;
    case colMistake: return r.mistake;
    case colRight: return r.right;
    default: return {};
    }
}

Qt::ItemFlags StatusModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Only the grade column can be edited.
    if (index.column() == colGrade) f |= Qt::ItemIsEditable;
    return f;
}

bool StatusModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.column() != colGrade || role != Qt::EditRole) return false;
    bool ok = false;
    // The delegate passes the combo's text. Anything that is not an integer within
    // kMinGrade..kMaxGrade is refused.
    const int grade = value.toString().toInt(&ok);
    if (!ok || grade < wordbook::kMinGrade || grade > wordbook::kMaxGrade) return false;
    StatusRow& r = rows_[size_t(index.row())];
    // Choosing the grade the row already has writes nothing and still counts as done.
    if (!r.grade.isNull() && r.grade.toLongLong() == grade) return true;
    // The database write comes first. Without a writer, or if the write fails, the row keeps its
    // old grade.
    if (!writeGrade || !writeGrade(r.wordId, grade)) return false;
    r.grade = grade;
    emit dataChanged(index, index);
    // Any change to a single grade changes the total grade.
    emit totalsChanged();
    return true;
}

// ---- WordListModel ----

WordListModel::WordListModel()
    : RowsModel({QStringLiteral("序号"), QStringLiteral("单词"), QStringLiteral("音标"), QStringLiteral("词意"),
                 QStringLiteral("词类"), QStringLiteral("词库来源")}) {
    // The grid starts with one empty row, which a conversion later fills.
    rows_.emplace_back();
}

void WordListModel::setRows(std::vector<WordRow> rows) {
    // An empty result keeps the one empty row.
    if (rows.empty()) rows.emplace_back();
    resetRows(std::move(rows));
}

void WordListModel::removeRowAt(int row) {
    if (row < 0 || row >= int(rows_.size())) return;
    // Removing the only row blanks it instead, so the list never becomes empty.
    if (rows_.size() == 1) {  // the grid keeps one data row
        rows_.front() = WordRow{};
        emit dataChanged(index(0, 0), index(0, colCount - 1));
        return;
    }
    beginRemoveRows({}, row, row);
    rows_.erase(rows_.begin() + row);
    endRemoveRows();
    // The rows after the removed one move up, so their 序号 change: removing the second of five rows
    // renumbers the rows now shown as 2 to 4.
    if (row < int(rows_.size())) emit dataChanged(index(row, colNo), index(int(rows_.size()) - 1, colNo));
}

int WordListModel::addNewWordRow() {
    // An empty last row (the blank start row or an earlier new row left unfilled) is reused
    // instead of adding another.
    if (!rows_.back().word.isEmpty()) {
        beginInsertRows({}, int(rows_.size()), int(rows_.size()));
        rows_.emplace_back();
        endInsertRows();
    }
    const int last = int(rows_.size()) - 1;
    // The row is marked 生词, so isNew() holds for it and flags() lets its cells be edited.
    rows_.back().source = wordbook::kNewWord;
    emit dataChanged(index(last, 0), index(last, colCount - 1));
    return last;
}

QVariant WordListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    const WordRow& r = rows_[size_t(index.row())];
    switch (index.column()) {
    case colNo: return index.row() + 1;
    case colWord: return r.word;
    case colPhonetic: return r.phonetic;
    case colMeaning: return r.meaning;
    case colClass: return r.klass;
    case colSource: return r.source;
    default: return {};
    }
}

Qt::ItemFlags WordListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const int c = index.column();
    // Only rows of new words are editable, and never their 序号 or 词库来源 cells; a known word's cells
    // stay as the look-up filled them.
    if (c != colNo && c != colSource && rows_[size_t(index.row())].isNew()) f |= Qt::ItemIsEditable;
    return f;
}

bool WordListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // The check goes through flags(), so a direct call obeys the same rule as the view does.
    if (!index.isValid() || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
    WordRow& r = rows_[size_t(index.row())];
    // Every text is cut to kMaxWordLength (50) characters, the length that the text editors also
    // allow.
    const QString text = value.toString().left(wordbook::kMaxWordLength);
    switch (index.column()) {
    case colWord: r.word = text; break;
    case colPhonetic: r.phonetic = text; break;
    case colMeaning: r.meaning = text; break;
    case colClass:
        // The class must be empty or one of classNames(): "名词" is kept, while "noun" is refused.
        if (!text.isEmpty() && !wordbook::classNumber(text)) return false;
        r.klass = text;
        break;
    default: return false;
    }
    emit dataChanged(index, index);
    return true;
}

// ---- CustomModel ----

CustomModel::CustomModel()
    : RowsModel({QStringLiteral("序号"), QStringLiteral("单词"), QStringLiteral("音标"), QStringLiteral("词意")}) {}

void CustomModel::setWord(qint64 id, const QString& word, const QString& meaning) {
    // Every row with this id is updated; an id that is not in the list changes nothing.
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].id == id) {
            rows_[i].word = word;
            rows_[i].meaning = meaning;
            emit dataChanged(index(int(i), colWord), index(int(i), colMeaning));
        }
}

QVariant CustomModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole) return {};
    const CustomWord& w = rows_[size_t(index.row())];
    switch (index.column()) {
    // In this grid the 序号 column shows the word's id, not the row's position.
    case colId: return w.id;
    case colWord: return w.word;
    case colPhonetic: return w.phonetic;
    case colMeaning: return w.meaning;
    default: return {};
    }
}

// ---- StatusDelegate ----

void StatusDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const bool selected = opt.state & QStyle::State_Selected;
    // Row 0 is shown as 1, so it counts as odd and the first row gets oddBack().
    const bool odd = (index.row() + 1) % 2 == 1;
    painter->save();
    painter->fillRect(opt.rect, selected ? selectedBack() : (odd ? oddBack() : evenBack()));
    // Text in rows that are not selected is always black, whatever the style's palette says.
    painter->setPen(selected ? selectedText() : QColor(Qt::black));
    painter->setFont(opt.font);
    // The text sits 3 pixels in from each side and is elided on the right when it does not fit.
    const QRect text = opt.rect.adjusted(3, 0, -3, 0);
    painter->drawText(text, int(opt.displayAlignment | Qt::AlignVCenter),
                      opt.fontMetrics.elidedText(opt.text, Qt::ElideRight, text.width()));
    painter->restore();
}

QWidget* StatusDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const {
    // Only the grade column gets an editor, so a double-click on any other cell opens nothing.
    if (index.column() != StatusModel::colGrade) return nullptr;
    auto* combo = new QComboBox(parent);
    // The grades are listed from kMaxGrade down to kMinGrade, and up to 20 of them show without
    // scrolling.
    for (int g = wordbook::kMaxGrade; g >= wordbook::kMinGrade; --g) combo->addItem(QString::number(g));
    combo->setMaxVisibleItems(20);
    // Key presses in the open list go through this delegate's eventFilter, which drops typed
    // characters.
    combo->view()->installEventFilter(const_cast<StatusDelegate*>(this));
    auto* self = const_cast<StatusDelegate*>(this);
    // Choosing an item stores it and closes the editor at once, without waiting for the focus to
    // leave.
    connect(combo, &QComboBox::activated, self, [self, combo] {
        emit self->commitData(combo);
        emit self->closeEditor(combo);
    });
    // The list opens at once: choosing from it is the only way to change a grade.
    QTimer::singleShot(0, combo, [combo] {
        // This runs on a later turn of the event loop, after the view has placed and shown the
        // editor. A combo that is hidden by then opens nothing.
        if (combo->isVisible()) combo->showPopup();
    });
    return combo;
}

void StatusDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* combo = static_cast<QComboBox*>(editor);
    // The combo starts at the current grade. A missing grade is not found (-1) and falls back to
    // the first item, the highest grade.
    const int i = combo->findText(index.data(Qt::EditRole).toString());
    combo->setCurrentIndex(std::max(0, i));
}

void StatusDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    // setData checks the range and writes the grade through writeGrade before keeping it.
    model->setData(index, static_cast<QComboBox*>(editor)->currentText(), Qt::EditRole);
}

bool StatusDelegate::eventFilter(QObject* watched, QEvent* event) {
    // Keys without visible text, such as the arrows, still pass through, so the list can be moved
    // through with the keyboard.
    if (event->type() == QEvent::KeyPress && !static_cast<QKeyEvent*>(event)->text().trimmed().isEmpty())
        return true;  // typed characters never pick a grade
    return QStyledItemDelegate::eventFilter(watched, event);
}

// ---- WordListDelegate ----

QWidget* WordListDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const {
    // The class column is edited by choosing from the five class names rather than by typing.
    if (index.column() == WordListModel::colClass) {
        auto* combo = new QComboBox(parent);
        combo->addItems(wordbook::classNames());
        return combo;
    }
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    // Text editors are capped at kMaxWordLength, the same limit that setData cuts to.
    if (auto* line = qobject_cast<QLineEdit*>(editor)) line->setMaxLength(wordbook::kMaxWordLength);
    return editor;
}

void WordListDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // An empty or unknown class is not found and selects the first name, 动词.
        combo->setCurrentIndex(std::max(0, combo->findText(index.data(Qt::EditRole).toString())));
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void WordListDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        model->setData(index, combo->currentText(), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

}  // namespace lintrel
