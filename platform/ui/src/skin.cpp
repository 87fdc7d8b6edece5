#include "ui/skin.h"

#include <QColor>
#include <QWidget>

namespace qv::ui {
namespace {

struct Palette {
    const char* name;
    const char* window;      // window background
    const char* text;        // ordinary text
    const char* buttonTop;   // button gradient
    const char* buttonBottom;
    const char* border;      // frames and button borders
    const char* hover;       // button under the mouse
    const char* base;        // edits, lists
    const char* select;      // selection background
    const char* selectText;
    const char* menu;        // menu bar
    const char* menuText;
};

constexpr Palette kPalettes[] = {
    {"WinXP", "#ece9d8", "#000000", "#ffffff", "#d6d0c5", "#003c74", "#fdd889", "#ffffff", "#316ac5",
     "#ffffff", "#3a6ea5", "#ffffff"},
    {"DeepBlue", "#1f3a60", "#e8f0ff", "#4a6fa5", "#1c3557", "#0b1a30", "#6c93cc", "#16294a", "#f0a830",
     "#000000", "#0f2440", "#e8f0ff"},
    {"Protein", "#dfe6da", "#1c2a16", "#f4f8ef", "#b9c9ab", "#5b7348", "#d5e8c2", "#fbfdf8", "#6e8f52",
     "#ffffff", "#7a9565", "#ffffff"},
    {"MacOS", "#e8e8e8", "#000000", "#fbfbfb", "#d2d2d2", "#8c8c8c", "#cfe3fb", "#ffffff", "#3875d7",
     "#ffffff", "#f2f2f2", "#000000"},
    {"BlueGlass", "#cfe0f3", "#0d2238", "#eef6ff", "#9fc3e8", "#4f7fb3", "#ffffff", "#f6faff", "#2f6fb8",
     "#ffffff", "#6d9fd6", "#ffffff"},
};

const Palette& paletteOf(Skin skin) { return kPalettes[static_cast<int>(skin)]; }

}  // namespace

std::optional<Skin> skinByName(const QString& name) {
    for (int i = 0; i < static_cast<int>(std::size(kPalettes)); ++i)
        if (name.compare(QLatin1String(kPalettes[i].name), Qt::CaseInsensitive) == 0) return static_cast<Skin>(i);
    return std::nullopt;
}

QString skinName(Skin skin) { return QLatin1String(paletteOf(skin).name); }

QString styleSheet(Skin skin) {
    const Palette& p = paletteOf(skin);
    QString css = QStringLiteral(
        "QWidget { color: %text; }\n"
        "QMainWindow, QDialog { background: %window; }\n"
        "QMenuBar { background: %menu; color: %menuText; }\n"
        "QMenuBar::item:selected { background: %select; color: %selectText; }\n"
        "QMenu { background: %base; border: 1px solid %border; }\n"
        "QMenu::item:selected { background: %select; color: %selectText; }\n"
        "QPushButton, QToolButton {\n"
        "  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %btnTop, stop:1 %btnBottom);\n"
        "  border: 1px solid %border; border-radius: 3px; padding: 3px 10px; }\n"
        // Tool buttons are often sized for their icon alone (the file dialog's): wide padding hides it.
        "QToolButton { padding: 2px; }\n"
        "QPushButton:hover, QToolButton:hover { border: 2px solid %hover; }\n"
        "QPushButton:pressed, QToolButton:pressed, QPushButton:checked, QToolButton:checked {\n"
        "  background: %btnBottom; }\n"
        "QPushButton:disabled, QToolButton:disabled { color: #8c8c8c; }\n"
        "QLineEdit, QTextEdit, QPlainTextEdit, QListWidget, QListView, QTreeView, QTreeWidget, QComboBox,\n"
        "QSpinBox, QTableView {\n"
        "  background: %base; border: 1px solid %border; selection-background-color: %select;\n"
        "  selection-color: %selectText; }\n"
        // A styled frame drops the native spin buttons: they are drawn here, arrows from images.
        "QSpinBox { padding-right: 17px; }\n"
        "QSpinBox::up-button, QSpinBox::down-button {\n"
        "  subcontrol-origin: border; width: 16px; border: 1px solid %border;\n"
        "  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %btnTop, stop:1 %btnBottom); }\n"
        "QSpinBox::up-button { subcontrol-position: top right; }\n"
        "QSpinBox::down-button { subcontrol-position: bottom right; border-top: none; }\n"
        "QSpinBox::up-button:hover, QSpinBox::down-button:hover { border-color: %hover; }\n"
        "QSpinBox::up-button:pressed, QSpinBox::down-button:pressed { background: %btnBottom; }\n"
        "QSpinBox::up-arrow { image: url(:/qv-ui/arrow_up_%arrow.xpm); width: 7px; height: 4px; }\n"
        "QSpinBox::down-arrow { image: url(:/qv-ui/arrow_down_%arrow.xpm); width: 7px; height: 4px; }\n"
        "QSpinBox::up-arrow:disabled, QSpinBox::up-arrow:off { image: url(:/qv-ui/arrow_up_grey.xpm); }\n"
        "QSpinBox::down-arrow:disabled, QSpinBox::down-arrow:off { image: url(:/qv-ui/arrow_down_grey.xpm); }\n"
        "QGroupBox { border: 1px solid %border; border-radius: 4px; margin-top: 8px; }\n"
        "QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 3px; }\n"
        "QSlider::groove:horizontal { height: 4px; background: %border; border-radius: 2px; }\n"
        "QSlider::handle:horizontal { width: 10px; margin: -6px 0;\n"
        "  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %btnTop, stop:1 %btnBottom);\n"
        "  border: 1px solid %border; border-radius: 3px; }\n"
        "QSplitter::handle { background: %btnBottom; }\n");
    css.replace(QLatin1String("%arrow"), QColor(QLatin1String(p.text)).lightness() > 128 ? QLatin1String("light")
                                                                                   : QLatin1String("dark"));
    css.replace(QLatin1String("%window"), QLatin1String(p.window));
    css.replace(QLatin1String("%text"), QLatin1String(p.text));
    css.replace(QLatin1String("%btnTop"), QLatin1String(p.buttonTop));
    css.replace(QLatin1String("%btnBottom"), QLatin1String(p.buttonBottom));
    css.replace(QLatin1String("%border"), QLatin1String(p.border));
    css.replace(QLatin1String("%hover"), QLatin1String(p.hover));
    css.replace(QLatin1String("%base"), QLatin1String(p.base));
    css.replace(QLatin1String("%selectText"), QLatin1String(p.selectText));
    css.replace(QLatin1String("%select"), QLatin1String(p.select));
    css.replace(QLatin1String("%menuText"), QLatin1String(p.menuText));
    css.replace(QLatin1String("%menu"), QLatin1String(p.menu));
    return css;
}

void applySkin(QWidget* window, Skin skin) {
    if (window) window->setStyleSheet(styleSheet(skin));
}

}  // namespace qv::ui
