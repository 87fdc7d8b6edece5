#pragma once
// The sentence window: the shared module frame around a view of SentenceModel. The play area holds
// 36 slots above a red line and 36 tiles below it; the side column holds the lesson tree and the
// sentence's translation.
#include "ModuleFrame.h"
#include "SentenceModel.h"
#include "tsControl.h"

#include <array>

class QLabel;
class QPushButton;
class QRadioButton;
class QTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace qv::sentence {

class TChildFrm : public qv::shared::ModuleFrame, private SentenceHost {
    Q_OBJECT
public:
    TChildFrm();
    ~TChildFrm() override;

    // Attaches the lesson queries as well as the frame's data sets.
    void ApplySystems(const qv::shared::Systems& systems);
    // What every module start does after raising or creating the window.
    void ResetOnEntry();

    const SentenceModel& model() const { return model_; }

    // The controls, for the handlers and for tests. The board's cells are made when first needed.
    QWidget* pnlClient() const { return pnlClient_; }
    QWidget* slotPanel(int i) { return makeCells(), slots_[size_t(i)]; }
    QWidget* tilePanel(int i) { return makeCells(), tiles_[size_t(i)]; }
    qv::shared::TtsImage* slotPicture(int i) { return makeCells(), slotPictures_[size_t(i)]; }
    qv::shared::TtsImage* tilePicture(int i) { return makeCells(), tilePictures_[size_t(i)]; }
    QWidget* pnlMove() { return makeCells(), pnlMove_; }
    qv::shared::TtsImage* movePicture() { return makeCells(), movePicture_; }
    QPushButton* btnRecite() const { return btnRecite_; }
    QPushButton* suiButton(int n) const { return suiButtons_[size_t(n - 1)]; }  // 1 to 4
    QLabel* Memo1() const { return memo1_; }
    QTextEdit* memMeaning() const { return memMeaning_; }
    QTreeWidget* trvBook() const { return trvBook_; }
    QRadioButton* radio(int n) const { return radios_[size_t(n)]; }  // 0 to 9
    QLabel* rightCountLabel() const { return rightLabel_; }
    QLabel* wrongCountLabel() const { return wrongLabel_; }

    // Handlers.
    void sbNewClick() override;
    void btnReciteClick();
    void suiButton1Click();
    void suiButton2Click();
    void suiButton3Click();
    void suiButton4Click();
    void trvBookClick(QTreeWidgetItem* item);
    void Radi001Click(int n);
    void sbtnContSeleClick();
    // A button pressed on a tile (or its picture, or the moving tile over it).
    void pnlBot00MouseDown(int tile, Qt::MouseButtons buttons);
    void pnlTop00Click(int slot);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // SentenceHost
    std::vector<QString> lessonKeys() override;
    std::vector<SentenceRow> lessonRows(const QString& key) override;
    void speak(const QString& text) override;
    void inform(const QString& text) override;

    void buildBoard();
    void makeCells();
    void buildButtons();
    void buildOptions();
    void syncView();
    void fly(const std::vector<QPoint>& path);
    template <class Step>
    void drive(Step&& step);

    SentenceModel model_;
    qv::db::DataSet adoqBook, adoqBookDist;
    bool flying_ = false;

    QWidget* pnlClient_ = nullptr;
    QWidget* pnlSpilt_ = nullptr;
    std::array<QWidget*, kBoardSize> slots_{};
    std::array<QWidget*, kBoardSize> tiles_{};
    std::array<qv::shared::TtsImage*, kBoardSize> slotPictures_{};
    std::array<qv::shared::TtsImage*, kBoardSize> tilePictures_{};
    QWidget* pnlMove_ = nullptr;
    qv::shared::TtsImage* movePicture_ = nullptr;
    QPushButton* btnRecite_ = nullptr;
    std::array<QPushButton*, 4> suiButtons_{};
    QLabel* memo1_ = nullptr;
    QTextEdit* memMeaning_ = nullptr;
    QTreeWidget* trvBook_ = nullptr;
    std::array<QRadioButton*, SentenceModel::kRadios> radios_{};
    QLabel* rightLabel_ = nullptr;
    QLabel* wrongLabel_ = nullptr;
};

}  // namespace qv::sentence
