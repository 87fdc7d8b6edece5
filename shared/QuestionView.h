#pragma once
// The question area of the six-choice drills (Learn and the two-player drill), Panel2: the question
// lWord across the top and under it the answer rows of pSign, 60 pixels high with a 2-pixel red line
// between neighbours: "不认识" (LabelNo, Tag -1), the six choices Label0 to Label5 (Tags 0 to 5) and
// a drill's own rows after them (Tags 6 on). A drill puts its strips (marks, cursor bars, players)
// beside the rows. It also adds the drills' options to the frame's options section.
//
// Every setter changes only what differs: a countdown tick that changes nothing here repaints
// nothing here.
#include "DrillControls.h"

#include <QString>
#include <QWidget>

#include <vector>

class QHBoxLayout;
class QLabel;

namespace qv::shared {

class ModuleFrame;

class QuestionView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWordHeight = 105;
    static constexpr int kRowHeight = 60;
    static constexpr int kRowGap = 2;
    static constexpr int kChoiceFont = 16;  // the rows' size, and the question's in direction 1

    // A row's colours: navy with white text; white with navy text (the drill's pick); black with white
    // text (the two-player drill's correct row).
    enum class Look { Normal, Picked, Correct };
    struct ExtraRow {
        QString name;
        QString caption;
    };

    // Fills `frame`'s play area and adds "单词刷新速度：" (1 to `maxSeconds`, starting at `seconds`),
    // "单词字体缩放：" and "显示方式：" to its options.
    QuestionView(ModuleFrame& frame, int maxSeconds, int seconds, const std::vector<ExtraRow>& extraRows = {});

    QLabel* lWord() const { return lWord_; }
    QWidget* pSign() const { return pSign_; }
    // The row with this Tag; nullptr for a Tag it does not have.
    QLabel* row(int tag) const;
    int lastTag() const { return int(rows_.size()) - 2; }
    int signHeight() const;
    const DrillOptions& options() const { return options_; }
    // The controls whose keys a drill sees first: the help, the options and the class list.
    std::vector<QWidget*> keyControls() const;
    // The size chosen in "单词字体缩放：" (36 while it is empty).
    int wordFontSize() const;

    // Strips beside the rows, each at the top: on the left in the order added, then on the right.
    void addLeft(QWidget* strip);
    void addRight(QWidget* strip);

    // The question text at the largest size up to `pointSize` whose line fits lWord's height.
    void showQuestion(const QString& text, int pointSize);
    void showRow(int tag, const QString& text);
    // The largest size up to `pointSize` whose line fits a row's height.
    void setRowSize(int tag, int pointSize);
    void setLook(int tag, Look look);

signals:
    // The pointer moved over a row; the left button was pressed on a row and released over it still.
    void rowHovered(int tag);
    void rowClicked(int tag);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct RowState {
        QLabel* label = nullptr;
        int size = -1;  // the size last asked for
        Look look = Look::Normal;
    };

    ModuleFrame& frame_;
    DrillOptions options_;
    QLabel* lWord_ = nullptr;
    int wordSize_ = -1;
    QWidget* pSign_ = nullptr;
    QHBoxLayout* body_ = nullptr;
    int leftStrips_ = 0;
    std::vector<RowState> rows_;  // Tag -1 first
};

}  // namespace qv::shared
