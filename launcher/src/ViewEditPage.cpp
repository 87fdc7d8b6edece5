// The word book manager's third page: the custom word book's list, its words deleted one by one or
// all at once, and a word's texts edited in the panel under the list.
#include "ViewUnit.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "ViewGrids.h"
#include "WordBookStore.h"
#include "ui/prompter.h"

namespace lintrel {

using namespace wordbook;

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
