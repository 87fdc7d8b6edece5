// The word book manager's second page: a pasted text converted into words, the word list edited, and
// its words added to the custom word book, each in steps from the dialog's event loop.
#include "ViewUnit.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

#include "ViewGrids.h"
#include "WordBookStore.h"
#include "ui/application.h"

namespace lintrel {

using namespace wordbook;

namespace {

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

}  // namespace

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

}  // namespace lintrel
