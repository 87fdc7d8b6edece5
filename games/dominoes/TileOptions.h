#pragma once
// What both dominoes windows build the same way around their table: the table panel with its
// background picture, and the tile options ("选中颜色：", "移动颜色：", "边框：", "字体：") with their
// colour and font buttons.
#include "DominoTable.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QVBoxLayout;
class QWidget;

namespace qv::dominoes {

// The rules shown under "游戏说明".
QString tileRulesText();
// "楷体_GB2312", 19 pixels high, bold.
QFont defaultTileFont();
// A colour box shows its colour as its background.
void showColor(QLineEdit* box, const QColor& c);

// The colour and font dialogs behind the "..." buttons; tests put scripted answers in their place.
// nullopt: cancelled.
using ColorChooser = std::function<std::optional<QColor>(const QColor& current)>;
using FontChooser = std::function<std::optional<QFont>(const QFont& current)>;
ColorChooser colorDialog(QWidget* owner);
FontChooser fontDialog(QWidget* owner);
// A colour button: true when a colour was chosen, kept in `colour` and shown in `box`.
bool pickColor(const ColorChooser& choose, QColor& colour, QLineEdit* box);
// The font button: the chosen font, shown in the sample box (its button follows the box's height).
std::optional<QFont> pickFont(const FontChooser& choose, QLineEdit* edFont, QPushButton* btFont);

// The table panel "pBack" in `parent`'s layout, with the picture "iBack" that covers it.
struct TablePanel {
    QWidget* pBack = nullptr;
    QLabel* iBack = nullptr;
};
TablePanel makeTablePanel(QWidget* parent, const QColor& colour);

// The tile option rows, added to `into`; the colour boxes show `placed` and `pressed`.
struct TileOptionRows {
    QLineEdit* edSel = nullptr;
    QLineEdit* edMove = nullptr;
    QLineEdit* edFont = nullptr;
    QPushButton* btSel = nullptr;
    QPushButton* btMove = nullptr;
    QPushButton* btFont = nullptr;
    QSpinBox* seSize = nullptr;
};
TileOptionRows addTileOptions(QWidget* owner, QVBoxLayout* into, const QColor& placed, const QColor& pressed, int cell);

}  // namespace qv::dominoes
