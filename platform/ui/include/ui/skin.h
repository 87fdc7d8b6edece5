#pragma once
// The window skins, by the names the windows ask for. Looks, not pixels: each is a Qt style sheet.
#include <QString>

#include <optional>

class QWidget;

namespace qv::ui {

enum class Skin { WinXP, DeepBlue, Protein, MacOS, BlueGlass };

// "WinXP", "DeepBlue", ... (case-insensitive); nullopt for an unknown name.
std::optional<Skin> skinByName(const QString& name);
QString skinName(Skin skin);
QString styleSheet(Skin skin);
// Gives `window` and its children the skin (replaces the window's own style sheet).
void applySkin(QWidget* window, Skin skin = Skin::WinXP);

}  // namespace qv::ui
