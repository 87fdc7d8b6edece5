/*
 * Gives both falling-word windows a shared look: the frame's three buttons in bold 21-pixel type,
 * and the fall-interval spin box.
 */
#include "FallOptions.h"

#include "FallBoard.h"
#include "ModuleFrame.h"
#include "ui/fonts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace qv::fallboard {

void styleFrameButtons(qv::shared::ModuleFrame& frame) {
    QFont f(qv::ui::installedFace(QStringLiteral("楷体_GB2312")));
    f.setPixelSize(21);
    f.setBold(true);
    for (QPushButton* b : {frame.sbNew(), frame.sbStop(), frame.quitButton()}) {
        b->setFont(f);
        b->setMinimumSize(80, 35);
    }
}

QSpinBox* addFallIntervalOption(qv::shared::ModuleFrame& frame) {
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("下落间隔："), &frame));
    auto* spin = new QSpinBox(&frame);
    spin->setObjectName(QStringLiteral("spMove"));
    // Tenths of a second per fall step, so 1 to 100 spans 0.1 s to 10 s; the default 2 means 200
    // ms per step.
    spin->setRange(1, 100);
    spin->setValue(DefaultFallInterval);
    row->addWidget(spin);
    // The frame's options layout takes over the row; the caller keeps the returned spin box to
    // read the interval.
    frame.ownOptions()->addLayout(row);
    return spin;
}

}  // namespace qv::fallboard
