#pragma once
// A dialog header: the text in red over a grey copy of itself shifted by three pixels.
#include <QWidget>

namespace lintrel {

class ShadowTitle : public QWidget {
public:
    ShadowTitle(const QString& text, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QString text() const { return text_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
};

}  // namespace lintrel
