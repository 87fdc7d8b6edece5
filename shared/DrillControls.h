#pragma once
// Controls of the six-choice drills (Learn and the two-player drill): the question label, and the
// options "单词刷新速度：" seconds per question, "单词字体缩放：" the word's size, "显示方式：" the
// question's direction.
class QColor;
class QComboBox;
class QLabel;
class QSpinBox;
class QVBoxLayout;
class QWidget;

namespace qv::shared {

struct DrillOptions {
    QSpinBox* seSpeed = nullptr;
    QComboBox* comWordFont = nullptr;  // "12" to "48", "36" at first
    QComboBox* cbSel = nullptr;        // 0 English to Chinese, 1 Chinese to English, 2 random
};

// Adds the three options to `into` (widgets owned by `parent`); seSpeed runs 1 to `maxSeconds`.
DrillOptions addDrillOptions(QWidget* parent, QVBoxLayout* into, int maxSeconds, int seconds);

// The question label lWord: white bold text centred on navy, `height` pixels high.
QLabel* makeQuestionLabel(QWidget* parent, int height);

// A choice row's look: `text` on `background`, the text 12 pixels in from the left edge.
void setRowLook(QLabel* row, const QColor& background, const QColor& text);

}  // namespace qv::shared
