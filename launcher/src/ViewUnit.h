#pragma once
// The custom word book manager "用户词库管理": the user's learning state with editable grades, the
// conversion of a pasted text into words for the custom word book, and the custom word book's list.
// It works on the launcher's connection, on the launcher's thread. Long conversions and additions
// run in steps from the dialog's event loop, so the window repaints, shows progress and can be closed
// meanwhile; an adding is one transaction, committed at its end or when it stops early. Each page
// lives in a file of its own (ViewStatusPage.cpp, ViewAddPage.cpp, ViewEditPage.cpp), its grids built
// through ViewGrids.h.
#include <QDialog>
#include <QTimer>

#include <memory>

#include "NameLabel.h"
#include "PubRecord.h"
#include "WordBook.h"
#include "WordBookModels.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableView;

namespace lintrel {

class TViewFrm : public QDialog {
    Q_OBJECT
public:
    TViewFrm(qv::shared::Systems& systems, QWidget* parent = nullptr);
    ~TViewFrm() override;

    // Top bar.
    void btnStatusClick();    // "察看词库学习情况"
    void btnAddPageClick();   // "用户词库添加新词"
    void btnEditPageClick();  // "用户词库编辑"
    // Second page.
    void btnConvertClick();
    void btnNewWordClick();
    void btnAddWordsClick();
    void miDeleteRowClick();
    // Third page.
    void btnDeleteOneClick();
    void btnDeleteAllClick();
    void btnEditClick();

    // True while a conversion or an adding is under way.
    bool busy() const { return conversion_ || adding_; }
    // Work per step; tests make it smaller.
    int tokensPerStep = wordbook::kTokensPerStep;
    int rowsPerStep = wordbook::kRowsPerStep;

    QPushButton* btnStatus = nullptr;
    QPushButton* btnAddPage = nullptr;
    QPushButton* btnEditPage = nullptr;
    QPushButton* btnReturn = nullptr;
    QStackedWidget* pages = nullptr;

    qv::shared::NameLabel* lbUser = nullptr;
    QLabel* lbCount = nullptr;
    QLabel* lbTotal = nullptr;
    QTableView* gridStatus = nullptr;
    StatusModel statusModel;

    QPlainTextEdit* memoText = nullptr;
    QPushButton* btnConvert = nullptr;
    QTableView* StringGrid1 = nullptr;
    WordListModel wordList;
    QAction* miDeleteRow = nullptr;
    QPushButton* btnNewWord = nullptr;
    QPushButton* btnAddWords = nullptr;
    QProgressBar* progress = nullptr;
    QWidget* pnlResult = nullptr;
    QPlainTextEdit* memoResult = nullptr;
    QPushButton* btnResultOK = nullptr;

    QTableView* gridCustom = nullptr;
    CustomModel customWords;
    QPushButton* btnDeleteOne = nullptr;
    QPushButton* btnDeleteAll = nullptr;
    QPushButton* btnEdit = nullptr;
    QWidget* pnlEdit = nullptr;
    QLineEdit* edId = nullptr;
    QLineEdit* edWord = nullptr;
    QLineEdit* edMeaning = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    QWidget* buildStatusPage();
    QWidget* buildAddPage();
    QWidget* buildEditPage();
    void openStatus();
    void openCustomWords();
    void showTotals();
    void fillEditPanel();
    // Stores the panel's edit, if any; false (after a box) when it is refused and nothing is stored.
    bool saveEditPanel();
    void workStep();
    void setBusy(bool on);
    void stopWork();

    qv::shared::Systems& systems_;
    std::unique_ptr<wordbook::WordStore> store_;
    std::unique_ptr<wordbook::Conversion> conversion_;
    std::unique_ptr<wordbook::Adding> adding_;
    QTimer tWork_;
    qint64 editingId_ = 0;
};

}  // namespace lintrel
