#pragma once
// The window skins, by the names the windows ask for. Looks, not pixels: a skin is the application's
// style and palette, so every widget class gets its look once, whatever window it is in. Nothing
// per widget is parsed or matched (a style sheet on a window would be matched against every widget
// made in it, and it stops font inheritance).
#include <QColor>
#include <QString>

#include <optional>

class QWidget;

namespace qv::ui {

enum class Skin { WinXP, DeepBlue, Protein, MacOS, BlueGlass };

// "WinXP", "DeepBlue", ... (case-insensitive); nullopt for an unknown name.
std::optional<Skin> skinByName(const QString& name);
QString skinName(Skin skin);

// A skin's colours.
struct SkinColors {
    QColor window;     // main windows and dialogs
    QColor text;       // ordinary text
    QColor buttonTop;  // button gradient
    QColor buttonBottom;
    QColor border;  // frames and button borders
    QColor hover;   // button under the mouse
    QColor base;    // edits, lists
    QColor select;  // selection background
    QColor selectText;
    QColor menu;  // menu bar
    QColor menuText;
    QColor disabledText;
};
SkinColors skinColors(Skin skin);

// Gives the application the skin: its style and palette, for every window made before or after. A
// repeated call with the skin already in place does nothing. Needs a QApplication.
void installSkin(Skin skin = Skin::WinXP);
// The skin in place, if any.
std::optional<Skin> installedSkin();
// A window asks for its skin: the application's skin becomes `skin` (installSkin).
void applySkin(QWidget* window, Skin skin = Skin::WinXP);

// A widget's own colours, through its palette: its background filled with `background`, its text in
// `text`.
void setBackground(QWidget* widget, const QColor& background);
void setTextColor(QWidget* widget, const QColor& text);

}  // namespace qv::ui
