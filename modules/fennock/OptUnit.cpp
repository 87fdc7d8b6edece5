/*
 * Builds the game options dialog from a GameOpt and reads one back. The constructor sets two
 * sliders and a checkable book list from the current options. options() turns whatever the widgets
 * hold into a new GameOpt. The interval is kept in whole seconds on the slider and in milliseconds
 * in GameOpt, and the checked books become a comma-separated list of their row indices.
 */
#include "OptUnit.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>

namespace qv::fennock {

TOptForm::TOptForm(const GameOpt& current, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("游戏设置"));
    auto* g = new QGridLayout(this);
    g->addWidget(new QLabel(QStringLiteral("发牌间隔:"), this), 0, 0);
    suiTrackBar1 = new QSlider(Qt::Horizontal, this);
    suiTrackBar1->setRange(1, 30);
    // Milliseconds become whole seconds, truncated: 5500 ms shows as 5. A value outside 1 to 30 is
    // pinned to the slider's range.
    suiTrackBar1->setValue(current.intervalMs / 1000);
    g->addWidget(suiTrackBar1, 0, 1);
    Label2 = new QLabel(this);
    g->addWidget(Label2, 0, 2);
    g->addWidget(new QLabel(QStringLiteral("词库:"), this), 1, 0, Qt::AlignTop);
    CheckListBox1 = new QListWidget(this);
    for (int i = 0; i < bookNames().size(); ++i) {
        auto* item = new QListWidgetItem(bookNames()[i], CheckListBox1);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Row index i is the book's position in bookNames(), the same index options() writes into
        // grades.
        item->setCheckState(gradeChecked(current.grades, i) ? Qt::Checked : Qt::Unchecked);
    }
    // Tall enough for all fourteen books, so none is cut or needs scrolling.
    CheckListBox1->setMinimumHeight(CheckListBox1->sizeHintForRow(0) * CheckListBox1->count() +
                                    2 * CheckListBox1->frameWidth());
    g->addWidget(CheckListBox1, 1, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("重复次数:"), this), 2, 0);
    suiTrackBar2 = new QSlider(Qt::Horizontal, this);
    suiTrackBar2->setRange(GameOpt::kMinRepeat, GameOpt::kMaxRepeat);
    suiTrackBar2->setValue(current.repeat);
    g->addWidget(suiTrackBar2, 2, 1);
    Label7 = new QLabel(this);
    g->addWidget(Label7, 2, 2);
    // One lambda refreshes both value labels, so a change on either slider rewrites both. The call
    // below fills them before any change.
    auto show = [this] {
        Label2->setText(QString::number(suiTrackBar1->value()) + QStringLiteral("秒"));
        Label7->setText(QString::number(suiTrackBar2->value()) + QStringLiteral("个"));
    };
    connect(suiTrackBar1, &QSlider::valueChanged, this, show);
    connect(suiTrackBar2, &QSlider::valueChanged, this, show);
    show();
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    g->addWidget(buttons, 3, 0, 1, 3);
}

GameOpt TOptForm::options() const {
    GameOpt o;
    // Seconds back to milliseconds: a slider at 5 gives 5000.
    o.intervalMs = suiTrackBar1->value() * 1000;
    o.repeat = suiTrackBar2->value();
    QStringList checked;
    for (int i = 0; i < CheckListBox1->count(); ++i)
        if (CheckListBox1->item(i)->checkState() == Qt::Checked) checked << QString::number(i);
    // Checked rows 0, 2 and 5 give "0,2,5". With none checked the string is empty.
    o.grades = checked.join(QLatin1Char(','));
    return o;
}

}  // namespace qv::fennock
