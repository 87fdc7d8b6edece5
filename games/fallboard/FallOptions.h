#pragma once
// The window pieces both falling-word games show alike: the frame's buttons in their face and the
// game's own option, the fall interval.
class QSpinBox;

namespace qv::shared {
class ModuleFrame;
}

namespace qv::fallboard {

// "开始", "暂停" and the quit button in bold 楷体 at 21 px, at least 80 by 35.
void styleFrameButtons(qv::shared::ModuleFrame& frame);

// Adds "下落间隔：" with its spin box ("spMove", tenths of a second per fall step, 1 to 100, at the
// default interval) to the frame's own options and returns the spin box.
QSpinBox* addFallIntervalOption(qv::shared::ModuleFrame& frame);

}  // namespace qv::fallboard
