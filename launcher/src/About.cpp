#include "About.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lintrel {

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("关于"));
    auto* name = new QLabel(QString::fromLatin1(kProductName), this);
    QFont f = name->font();
    f.setPointSize(f.pointSize() * 2);
    f.setBold(true);
    name->setFont(f);
    auto* version = new QLabel(QStringLiteral("版本 %1").arg(QString::fromLatin1(kProductVersion)), this);
    auto* note = new QLabel(QStringLiteral("英语单词学习软件"), this);
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    for (QWidget* w : {static_cast<QWidget*>(name), static_cast<QWidget*>(version), static_cast<QWidget*>(note)})
        layout->addWidget(w, 0, Qt::AlignHCenter);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    setFixedSize(sizeHint().expandedTo(QSize(260, 160)));
}

}  // namespace lintrel
