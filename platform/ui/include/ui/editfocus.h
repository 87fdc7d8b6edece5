#pragma once
// Edit boxes take the focus as the platform's edit boxes did: entering one by the keyboard, by the
// program or when its window first shows selects its whole text, so typing replaces what stands there
// (a remembered login id, a number). A mouse click places the caret where it lands, and returning to a
// window, or from a menu, keeps the selection the box had. Applies to line edits, editable combo boxes
// and spin boxes of the whole program.
class QApplication;

namespace qv::ui {

// Installs the behaviour on `app` once; later calls do nothing. Application's constructor calls it.
void installEditFocusSelection(QApplication& app);

}  // namespace qv::ui
