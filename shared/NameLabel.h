#pragma once
// A player's nickname shown within its place. A login id left as nickname can be 50 characters: shown
// whole it would widen a window past the screen, so it is elided to the place it has, with the whole
// name in its tooltip, and it never asks for more room than "…".
#include <QLabel>
#include <QString>

class QLineEdit;

namespace qv::shared {

class NameLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

    // The name to show (setText would show it whole).
    void setName(const QString& name);
    const QString& name() const { return name_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    // Room taken beside the text.
    int sides() const;
    void fit();

    QString name_;
};

// The same in a read-only box of a dialog that keeps its size.
void showName(QLineEdit* box, const QString& name);

}  // namespace qv::shared
