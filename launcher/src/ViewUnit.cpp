#include "ViewUnit.h"

#include <QAction>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

#include "WordBook.h"
#include "WordBookStore.h"
#include "ui/application.h"
#include "ui/prompter.h"

namespace lintrel {

using namespace wordbook;

namespace {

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

// The width of the word list's "词库来源" column that shows its title and the longest source whole.
int sourceColumnWidth(const QTableView* grid) {
    int width = std::max(cellWidth(grid, kNewWord), titleWidth(grid, WordListModel::colSource));
    for (int tag = 0;; ++tag) {
        const QString name = bookName(tag);
        if (name.isEmpty()) break;
        width = std::max(width, cellWidth(grid, name));
    }
    return width;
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

    tWork_.setInterval(0);
    connect(&tWork_, &QTimer::timeout, this, &TViewFrm::workStep);
    connect(btnStatus, &QPushButton::clicked, this, &TViewFrm::btnStatusClick);
    connect(btnAddPage, &QPushButton::clicked, this, &TViewFrm::btnAddPageClick);
    connect(btnEditPage, &QPushButton::clicked, this, &TViewFrm::btnEditPageClick);
    connect(btnReturn, &QPushButton::clicked, this, &QDialog::reject);

    btnStatusClick();
}

TViewFrm::~TViewFrm() {
    try {
        stopWork();
    } catch (...) {
    }
}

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

QWidget* TViewFrm::buildAddPage() {
    auto* page = new QWidget(this);
    auto* hint = new QLabel(QStringLiteral("   在“文本输入框”内输入文本，点击“转换”将把文本框中的单词转换到单词列表中。"
                                           "点击“将单词加入用户词库”，将把单词列表中的单词加入用户词库中。"),
                            page);
    hint->setWordWrap(true);

    memoText = new QPlainTextEdit(page);
    memoText->setObjectName(QStringLiteral("memoText"));
    btnConvert = new QPushButton(QStringLiteral(" 转换 "), page);
    btnConvert->setAutoDefault(false);
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("文本输入框"), page));
    left->addWidget(memoText, 1);
    left->addWidget(btnConvert, 0, Qt::AlignLeft);

    StringGrid1 = makeGrid(page, QStringLiteral("StringGrid1"), &wordList);
    StringGrid1->setItemDelegate(new WordListDelegate(StringGrid1));
    StringGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                 QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    setWidths(StringGrid1, {41, 149, 134, 186, 68, 64});
    fitNumberColumn(StringGrid1, 41);
    // Every column in sight, the last one wide enough for its title and every book's name.
    StringGrid1->setMinimumWidth(numberColumnWidth(StringGrid1, 41) + 149 + 134 + 186 + 68 +
                                 sourceColumnWidth(StringGrid1) + StringGrid1->verticalScrollBar()->sizeHint().width() +
                                 2 * StringGrid1->frameWidth());
    miDeleteRow = new QAction(QStringLiteral("删除本行"), StringGrid1);
    StringGrid1->addAction(miDeleteRow);
    StringGrid1->setContextMenuPolicy(Qt::ActionsContextMenu);

    btnNewWord = new QPushButton(QStringLiteral("增加生词"), page);
    btnAddWords = new QPushButton(QStringLiteral("将单词加入用户词库"), page);
    progress = new QProgressBar(page);
    progress->setObjectName(QStringLiteral("progress"));
    progress->setRange(0, 1000);
    progress->setTextVisible(false);
    progress->hide();
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btnNewWord, btnAddWords}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addWidget(progress, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("单词列表"), page));
    right->addWidget(StringGrid1, 1);
    right->addLayout(buttons);

    auto* body = new QHBoxLayout;
    body->addLayout(left, 1);
    body->addLayout(right, 2);
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(hint);
    v->addLayout(body, 1);

    // The result panel lies over the word list until "确定".
    auto* panel = new QFrame(page);
    pnlResult = panel;
    panel->setObjectName(QStringLiteral("pnlResult"));
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    panel->setAutoFillBackground(true);
    memoResult = new QPlainTextEdit(panel);
    memoResult->setObjectName(QStringLiteral("memoResult"));
    memoResult->setReadOnly(true);
    btnResultOK = new QPushButton(QStringLiteral("确定"), panel);
    btnResultOK->setAutoDefault(false);
    auto* pv = new QVBoxLayout(panel);
    pv->addWidget(memoResult, 1);
    pv->addWidget(btnResultOK, 0, Qt::AlignHCenter);
    panel->resize(380, 260);
    panel->hide();

    connect(btnConvert, &QPushButton::clicked, this, &TViewFrm::btnConvertClick);
    connect(btnNewWord, &QPushButton::clicked, this, &TViewFrm::btnNewWordClick);
    connect(btnAddWords, &QPushButton::clicked, this, &TViewFrm::btnAddWordsClick);
    connect(miDeleteRow, &QAction::triggered, this, &TViewFrm::miDeleteRowClick);
    connect(btnResultOK, &QPushButton::clicked, panel, &QWidget::hide);
    return page;
}

QWidget* TViewFrm::buildEditPage() {
    auto* page = new QWidget(this);
    gridCustom = makeGrid(page, QStringLiteral("gridCustom"), &customWords);
    gridCustom->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridCustom->setSelectionBehavior(QAbstractItemView::SelectRows);
    setWidths(gridCustom, {60, 200, 180, 300});
    fitNumberColumn(gridCustom, 60);

    btnDeleteOne = new QPushButton(QStringLiteral("单一删除"), page);
    btnDeleteAll = new QPushButton(QStringLiteral("全部删除"), page);
    btnEdit = new QPushButton(QStringLiteral("编辑"), page);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btnDeleteOne, btnDeleteAll, btnEdit}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();

    pnlEdit = new QFrame(page);
    pnlEdit->setObjectName(QStringLiteral("pnlEdit"));
    static_cast<QFrame*>(pnlEdit)->setFrameShape(QFrame::StyledPanel);
    edId = new QLineEdit(pnlEdit);
    edId->setReadOnly(true);
    edWord = new QLineEdit(pnlEdit);
    edMeaning = new QLineEdit(pnlEdit);
    for (QLineEdit* e : {edWord, edMeaning}) e->setMaxLength(kMaxWordLength);
    auto* form = new QGridLayout(pnlEdit);
    form->addWidget(new QLabel(QStringLiteral("  序号"), pnlEdit), 0, 0);
    form->addWidget(edId, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("  单词"), pnlEdit), 1, 0);
    form->addWidget(edWord, 1, 1);
    form->addWidget(new QLabel(QStringLiteral("  词意"), pnlEdit), 2, 0);
    form->addWidget(edMeaning, 2, 1);
    form->setColumnStretch(1, 1);
    pnlEdit->hide();

    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(gridCustom, 1);
    v->addWidget(pnlEdit);
    v->addLayout(buttons);

    connect(btnDeleteOne, &QPushButton::clicked, this, &TViewFrm::btnDeleteOneClick);
    connect(btnDeleteAll, &QPushButton::clicked, this, &TViewFrm::btnDeleteAllClick);
    connect(btnEdit, &QPushButton::clicked, this, &TViewFrm::btnEditClick);
    connect(gridCustom->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!pnlEdit->isHidden()) {
            saveEditPanel();  // a refused edit goes with the word it was for
            fillEditPanel();
        }
    });
    return page;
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

// ---- First page ----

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

// ---- Second page ----

void TViewFrm::btnConvertClick() {
    if (busy()) return;
    wordList.setRows({});
    pnlResult->hide();
    conversion_ = std::make_unique<Conversion>(memoText->toPlainText());
    setBusy(true);
}

void TViewFrm::btnNewWordClick() {
    if (busy()) return;
    const QModelIndex cell = wordList.index(wordList.addNewWordRow(), WordListModel::colWord);
    StringGrid1->setCurrentIndex(cell);
    StringGrid1->setFocus();
}

void TViewFrm::miDeleteRowClick() {
    if (busy()) return;
    const QModelIndex cell = StringGrid1->currentIndex();
    if (cell.isValid()) wordList.removeRowAt(cell.row());
}

void TViewFrm::btnAddWordsClick() {
    if (busy()) return;
    pnlResult->hide();
    adding_ = std::make_unique<Adding>(wordList.rows());
    setBusy(true);
}

void TViewFrm::workStep() {
    try {
        if (conversion_) {
            const bool finished = conversion_->step(*store_, tokensPerStep);
            progress->setValue(conversion_->progress());
            if (finished) {
                wordList.setRows(conversion_->takeRows());
                stopWork();
            }
        } else if (adding_) {
            const bool finished = adding_->step(*store_, rowsPerStep);
            progress->setValue(adding_->progress());
            if (finished) {
                memoResult->setPlainText(adding_->report().join(QLatin1Char('\n')));
                stopWork();
                const QRect over = StringGrid1->geometry();
                pnlResult->move(over.center() - QPoint(pnlResult->width() / 2, pnlResult->height() / 2));
                pnlResult->show();
                pnlResult->raise();
            }
        } else {
            stopWork();
        }
    } catch (const std::exception& e) {
        // The rows before the failing one stay added; the error is reported as every database
        // error of a handler is.
        stopWork();
        qv::ui::showException(e);
    }
}

void TViewFrm::setBusy(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{btnStatus, btnAddPage, btnEditPage, btnConvert, btnNewWord,
                                                      btnAddWords, StringGrid1})
        w->setEnabled(!on);
    memoText->setReadOnly(on);
    progress->setValue(0);
    progress->setVisible(on);
    if (on)
        tWork_.start();
    else
        tWork_.stop();
}

void TViewFrm::stopWork() {
    if (!busy()) return;
    conversion_.reset();
    const std::unique_ptr<Adding> adding = std::move(adding_);
    setBusy(false);
    if (adding) adding->finish();  // what the adding did so far stays
}

void TViewFrm::done(int result) {
    // Closing stops the work after the last finished step; what it did stays.
    try {
        stopWork();
    } catch (const std::exception& e) {
        qv::ui::showException(e);
    }
    if (!pnlEdit->isHidden()) saveEditPanel();
    QDialog::done(result);
}

// ---- Third page ----

void TViewFrm::openCustomWords() {
    const int row = gridCustom->currentIndex().isValid() ? gridCustom->currentIndex().row() : 0;
    customWords.setRows(loadCustomWords(*systems_.Connection));
    if (customWords.rowCount() > 0) {
        gridCustom->setCurrentIndex(customWords.index(std::min(row, customWords.rowCount() - 1), 0));
        gridCustom->scrollTo(gridCustom->currentIndex());
    }
    fillEditPanel();
}

void TViewFrm::btnDeleteOneClick() {
    const QModelIndex cell = gridCustom->currentIndex();
    if (customWords.rowCount() == 0 || !cell.isValid()) return;
    editingId_ = 0;  // the word in the panel goes; nothing of it is saved
    removeCustomWord(*systems_.Connection, customWords.rows()[size_t(cell.row())].id);
    openCustomWords();
}

void TViewFrm::btnDeleteAllClick() {
    editingId_ = 0;
    removeAllCustomWords(*systems_.Connection);
    openCustomWords();
}

void TViewFrm::btnEditClick() {
    if (pnlEdit->isHidden()) {
        fillEditPanel();
        pnlEdit->show();
        btnEdit->setText(QStringLiteral("保存"));
        edWord->setFocus();
        // The list is shorter now; the word being edited stays in sight.
        QTimer::singleShot(0, gridCustom, [this] { gridCustom->scrollTo(gridCustom->currentIndex()); });
        return;
    }
    if (!saveEditPanel()) {
        // The panel stays on the word, ready for the missing text.
        (edWord->text().trimmed().isEmpty() ? edWord : edMeaning)->setFocus();
        return;
    }
    pnlEdit->hide();
    btnEdit->setText(QStringLiteral("编辑"));
    openCustomWords();
}

void TViewFrm::fillEditPanel() {
    const QModelIndex cell = gridCustom->currentIndex();
    const bool any = cell.isValid() && customWords.rowCount() > 0;
    const CustomWord w = any ? customWords.rows()[size_t(cell.row())] : CustomWord{};
    editingId_ = w.id;
    edId->setText(any ? QString::number(w.id) : QString());
    edWord->setText(w.word);
    edMeaning->setText(w.meaning);
    edWord->setModified(false);
    edMeaning->setModified(false);
    edWord->setEnabled(any);
    edMeaning->setEnabled(any);
}

bool TViewFrm::saveEditPanel() {
    if (editingId_ == 0 || !(edWord->isModified() || edMeaning->isModified())) return true;
    // The word is every user's: without a word or a meaning it would be an empty question. Refused as
    // the adding refuses it; the word keeps its stored texts.
    if (const std::optional<QString> missing = missingText(edWord->text(), edMeaning->text())) {
        qv::ui::prompter().inform(this, QStringLiteral("提示..."), (edWord->text() + *missing).trimmed());
        return false;
    }
    saveCustomWord(*systems_.Connection, editingId_, edWord->text(), edMeaning->text());
    customWords.setWord(editingId_, edWord->text(), edMeaning->text());
    edWord->setModified(false);
    edMeaning->setModified(false);
    return true;
}

}  // namespace lintrel
