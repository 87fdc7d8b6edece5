#pragma once
// The Chinese faces the windows name (宋体, 楷体_GB2312, 黑体, SimSun, KaiTi, SimHei) and Times New Roman
// are mapped to the installed Debian fonts. Runs once per process; later calls do nothing.
namespace qv::ui {

void setupFonts();

}  // namespace qv::ui
