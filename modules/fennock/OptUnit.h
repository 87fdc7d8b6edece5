#pragma once
// "游戏设置": the row interval, the word books and the repeat count of the local options.
#include <QDialog>

#include "GameOptions.h"

class QLabel;
class QListWidget;
class QSlider;

namespace qv::fennock {

class TOptForm : public QDialog {
    Q_OBJECT
public:
    TOptForm(const GameOpt& current, QWidget* parent);
    // What "确定" stores.
    GameOpt options() const;

    QSlider* suiTrackBar1;
    QListWidget* CheckListBox1;
    QSlider* suiTrackBar2;
    QLabel* Label2;
    QLabel* Label7;
};

}  // namespace qv::fennock
