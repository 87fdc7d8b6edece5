#pragma once
// The right-hand column of a module window: collapsible sections, each a header line over its body,
// stacked from the top. It keeps its width and scrolls when its sections cannot all stand at full
// height (a 1024x768 desktop), so the window never asks for more than the screen.
#include <QScrollArea>
#include <QString>

class QVBoxLayout;

namespace qv::shared {

class SideColumn : public QScrollArea {
public:
    // `arrows`: the headers end in "<<" while their body shows and ">>" while it is hidden.
    SideColumn(int width, bool arrows, QWidget* parent);
    // Puts the column into the scroll area once its first sections are in: the area sizes the
    // column by what it holds when it takes it, and a column taken empty does not show its scroll
    // bar until the events after the window opens have run.
    void finish();

    // The column's widget ("pRight") and its layout, whose last item is the stretch under the
    // sections.
    QWidget* column() const { return column_; }
    QVBoxLayout* sections() const { return sections_; }

    // Adds `body` under a header reading `title` at `position` (an index into sections(); -1: after
    // the last one); a click on the header shows or hides the body. Returns the header.
    QWidget* addSection(const QString& title, QWidget* body, bool open = true, int position = -1);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Exactly the column's width, widened by the scroll bar while the bar shows, so the column
    // itself keeps its width and the play area gives way.
    void fitWidth();

    int width_;
    bool arrows_;
    QWidget* column_;
    QVBoxLayout* sections_;
};

}  // namespace qv::shared
