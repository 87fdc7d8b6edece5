/*
 * Builds the shared controls of the drills. addDrillOptions appends the speed spin box, the
 * word-size list and the direction list to a layout and returns pointers to them so callers can
 * read their values. makeQuestionLabel makes the centred bold question label, and setRowLook
 * colours a choice row.
 */
#include "DrillControls.h"

#include "ui/fonts.h"
#include "ui/skin.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace qv::shared {

// The speed sits on one row between its label and the "秒" unit; each list sits under its own
// label. Every widget is parented to parent.
DrillOptions addDrillOptions(QWidget* parent, QVBoxLayout* into, int maxSeconds, int seconds) {
    DrillOptions o;
    auto* speedRow = new QHBoxLayout;
    speedRow->addWidget(new QLabel(QStringLiteral("单词刷新速度："), parent));
    o.seSpeed = new QSpinBox(parent);
    o.seSpeed->setObjectName(QStringLiteral("seSpeed"));
    o.seSpeed->setRange(1, maxSeconds);
    // QSpinBox clamps a seconds value outside 1 to maxSeconds into that range.
    o.seSpeed->setValue(seconds);
    speedRow->addWidget(o.seSpeed);
    speedRow->addWidget(new QLabel(QStringLiteral("秒"), parent));
    into->addLayout(speedRow);

    into->addWidget(new QLabel(QStringLiteral("单词字体缩放："), parent));
    o.comWordFont = new QComboBox(parent);
    o.comWordFont->setObjectName(QStringLiteral("comWordFont"));
    for (const char* s : {"12", "14", "16", "18", "20", "22", "24", "26", "28", "36", "48"})
        o.comWordFont->addItem(QString::fromLatin1(s));
    // "36" is in the list, so it becomes the selected item.
    o.comWordFont->setCurrentText(QStringLiteral("36"));
    into->addWidget(o.comWordFont);

    into->addWidget(new QLabel(QStringLiteral("显示方式："), parent));
    o.cbSel = new QComboBox(parent);
    o.cbSel->setObjectName(QStringLiteral("cbSel"));
    // The order of the items fixes the indices: 0 English to Chinese, 1 Chinese to English, 2
    // random.
    o.cbSel->addItems({QStringLiteral("英文选中文"), QStringLiteral("中文选英文"), QStringLiteral("随机")});
    into->addWidget(o.cbSel);
    return o;
}

QLabel* makeQuestionLabel(QWidget* parent, int height) {
    auto* l = new QLabel(parent);
    l->setObjectName(QStringLiteral("lWord"));
    l->setFixedHeight(height);
    l->setAlignment(Qt::AlignCenter);
    qv::ui::setBackground(l, QColor(Qt::darkBlue));
    qv::ui::setTextColor(l, Qt::white);
    // A face with a bold of its own: the bold made up for the program's face is not drawn at the
    // largest word sizes.
    QFont font = l->font();
    // If the face is not installed, installedFace returns an empty name and the label keeps its
    // default family.
    if (const QString face = qv::ui::installedFace(QStringList{QStringLiteral("Noto Sans CJK SC")}); !face.isEmpty())
        font.setFamilies({face});
    font.setBold(true);
    l->setFont(font);
    return l;
}

void setRowLook(QLabel* row, const QColor& background, const QColor& text) {
    // Only the left margin is set, which moves the text 12 pixels in.
    row->setContentsMargins(12, 0, 0, 0);
    qv::ui::setBackground(row, background);
    qv::ui::setTextColor(row, text);
}

}  // namespace qv::shared
