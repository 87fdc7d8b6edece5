/*
 * Builds the widgets and dialog wrappers that both dominoes windows share: the rules text, the
 * default tile font, the table panel with its stretched picture, and the option rows of colour
 * boxes, a cell-size spin box and a font sample. The chooser functions wrap the Qt colour and font
 * dialogs, so pickColor and pickFont only see an optional answer, and a cancelled dialog changes
 * nothing. The windows keep the returned widget pointers and connect the buttons themselves.
 */
#include "TileOptions.h"

#include "tsControl.h"
#include "ui/fonts.h"
#include "ui/skin.h"

#include <QBoxLayout>
#include <QColorDialog>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace qv::dominoes {

namespace {

// With no focus policy, clicking a "..." button leaves keyboard focus where it was.
QPushButton* dotsButton(QWidget* owner) {
    auto* b = new QPushButton(QStringLiteral("..."), owner);
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedWidth(40);
    return b;
}

// The box only displays a colour or a font sample; it is changed through its button, never by
// typing.
QLineEdit* readOnlyBox(QWidget* owner, const QString& name) {
    auto* box = new QLineEdit(owner);
    box->setObjectName(name);
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::NoFocus);
    return box;
}

}  // namespace

QString tileRulesText() {
    return QStringLiteral(
        "　游戏规则：点击开始按钮之后，电脑给玩家发单词，玩家可以随意选择一个单词放到桌中间，"
        "点击鼠标右键将改变单词的横或者竖的排列方式，单词放好之后不能再移动，"
        "玩家继续选择单词放到桌上，但是要求后来放置的单词的字母要能够正好填入先前放置的单词的空格内，否则放置无效。"
        "可取单词上限为25个，取完单词之后，玩家确认不可再连接，选择退出游戏，开始计分，与其他单词连接成功一个得1分，剩余的单词每个负1分。"
        "\n  游戏目的：提高单词拼写能力。");
}

QFont defaultTileFont() {
    QFont f(qv::ui::installedFace(QStringLiteral("楷体_GB2312")));
    f.setPixelSize(19);
    f.setBold(true);
    return f;
}

void showColor(QLineEdit* box, const QColor& c) { qv::ui::setBackground(box, c); }

// QColorDialog::getColor returns an invalid colour when the dialog is cancelled, and that becomes
// nullopt here.
ColorChooser colorDialog(QWidget* owner) {
    return [owner](const QColor& current) -> std::optional<QColor> {
        const QColor c = QColorDialog::getColor(current, owner);
        return c.isValid() ? std::optional(c) : std::nullopt;
    };
}

// getFont reports acceptance through ok, so the returned font is used only when ok is true.
FontChooser fontDialog(QWidget* owner) {
    return [owner](const QFont& current) -> std::optional<QFont> {
        bool ok = false;
        const QFont f = QFontDialog::getFont(&ok, current, owner);
        return ok ? std::optional(f) : std::nullopt;
    };
}

// On a cancel, both the stored colour and the box stay as they were.
bool pickColor(const ColorChooser& choose, QColor& colour, QLineEdit* box) {
    const std::optional<QColor> c = choose(colour);
    if (!c) return false;
    colour = *c;
    showColor(box, colour);
    return true;
}

// The current font is read back from the sample box, so the box is where the chosen font is kept.
// The button takes the box's height at that moment minus one, at least 1 pixel: a box 26 pixels
// high gives a 25-pixel button.
std::optional<QFont> pickFont(const FontChooser& choose, QLineEdit* edFont, QPushButton* btFont) {
    const std::optional<QFont> f = choose(edFont->font());
    if (!f) return std::nullopt;
    edFont->setFont(*f);
    btFont->setFixedHeight(std::max(1, edFont->height() - 1));
    return f;
}

// The table colour fills the panel through the palette's Window role with autoFillBackground.
// iBack is a child of pBack with scaled contents, so a picture loaded later stretches to whatever
// geometry the caller gives it.
TablePanel makeTablePanel(QWidget* parent, const QColor& colour) {
    TablePanel t;
    t.pBack = new QWidget(parent);
    t.pBack->setObjectName(QStringLiteral("pBack"));
    t.pBack->setAutoFillBackground(true);
    QPalette pal = t.pBack->palette();
    pal.setColor(QPalette::Window, colour);
    t.pBack->setPalette(pal);
    t.iBack = new qv::shared::StretchedPicture(t.pBack);
    t.iBack->setObjectName(QStringLiteral("iBack"));
    t.iBack->setScaledContents(true);
    return t;
}

// Rows are added in a fixed order: the two colour rows, the cell-size row, then the font row.
// `placed` is shown in edSel and `pressed` in edMove.
TileOptionRows addTileOptions(QWidget* owner, QVBoxLayout* into, const QColor& placed, const QColor& pressed,
                              int cell) {
    TileOptionRows r;
    auto colourRow = [&](const QString& caption, const QString& name, QLineEdit*& box, QPushButton*& button) {
        into->addWidget(new QLabel(caption, owner));
        auto* row = new QHBoxLayout;
        box = readOnlyBox(owner, name);
        button = dotsButton(owner);
        row->addWidget(box, 1);
        row->addWidget(button);
        into->addLayout(row);
    };
    colourRow(QStringLiteral("选中颜色："), QStringLiteral("edSel"), r.edSel, r.btSel);
    colourRow(QStringLiteral("移动颜色："), QStringLiteral("edMove"), r.edMove, r.btMove);
    showColor(r.edSel, placed);
    showColor(r.edMove, pressed);

    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(new QLabel(QStringLiteral("边框："), owner));
    r.seSize = new QSpinBox(owner);
    r.seSize->setObjectName(QStringLiteral("seSize"));
    // Cell sizes run from 20 to 50 in steps of 5; a value outside that range given to setValue is
    // clamped to it.
    r.seSize->setRange(20, 50);
    r.seSize->setSingleStep(5);
    r.seSize->setValue(cell);
    sizeRow->addWidget(r.seSize, 1);
    into->addLayout(sizeRow);

    into->addWidget(new QLabel(QStringLiteral("字体："), owner));
    auto* fontRow = new QHBoxLayout;
    r.edFont = readOnlyBox(owner, QStringLiteral("edFont"));
    // The sample box shows the default tile font until another is picked.
    r.edFont->setText(QStringLiteral("示例"));
    r.edFont->setFont(defaultTileFont());
    r.btFont = dotsButton(owner);
    fontRow->addWidget(r.edFont, 1);
    fontRow->addWidget(r.btFont);
    into->addLayout(fontRow);
    return r;
}

}  // namespace qv::dominoes
