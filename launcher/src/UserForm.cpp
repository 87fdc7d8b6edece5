#include "UserForm.h"

#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "MediaBridge.h"
#include "ShadowTitle.h"

namespace lintrel {

namespace {

// The dialogs' background, painted at the start of each of their paints. A style sheet would do the
// same but restyles every control of the dialog, which made showing the sign-in dialog noticeably slower.
class GradientBackground : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            auto* w = static_cast<QWidget*>(watched);
            QLinearGradient g(0, 0, 0, w->height());
            g.setColorAt(0, QColor(0xdf, 0xe9, 0xf7));
            g.setColorAt(1, QColor(0xa9, 0xc2, 0xe6));
            QPainter(w).fillRect(static_cast<QPaintEvent*>(event)->rect(), g);
        }
        return false;
    }
};

}  // namespace

ShadowTitle* makeUserForm(QDialog* dialog, const QString& title, UserBoxes& f) {
    dialog->installEventFilter(new GradientBackground(dialog));
    auto* header = new ShadowTitle(title, dialog);
    f.edName = new QLineEdit(dialog);
    f.edName->setObjectName(QStringLiteral("edName"));
    f.edName->setMaxLength(50);
    f.edPass = new QLineEdit(dialog);
    f.edPass->setObjectName(QStringLiteral("edPass"));
    f.edPass->setEchoMode(QLineEdit::Password);
    f.cbHead = new QComboBox(dialog);
    f.cbHead->setObjectName(QStringLiteral("cbHead"));
    f.cbHead->addItems(headNames());
    f.cbHead->setCurrentIndex(-1);
    f.ImageHead = new QLabel(dialog);
    f.ImageHead->setObjectName(QStringLiteral("ImageHead"));
    f.ImageHead->setFixedSize(49, 57);
    f.ImageHead->setFrameShape(QFrame::Box);
    f.ImageHead->setScaledContents(true);
    return header;
}

void layOutUserForm(QDialog* dialog, ShadowTitle* title, const UserBoxes& form, QWidget* number, QLayout* buttons) {
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("用户邮箱："), dialog), 0, 0);
    grid->addWidget(number, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("用户昵称："), dialog), 1, 0);
    grid->addWidget(form.edName, 1, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("登陆密码："), dialog), 2, 0);
    grid->addWidget(form.edPass, 2, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("头像："), dialog), 3, 0);
    grid->addWidget(form.cbHead, 3, 1, Qt::AlignTop);
    grid->addWidget(form.ImageHead, 3, 2, Qt::AlignRight);
    auto* outer = new QVBoxLayout(dialog);
    outer->addWidget(title, 0, Qt::AlignHCenter);
    outer->addLayout(grid);
    outer->addStretch();
    outer->addLayout(buttons);
}

}  // namespace lintrel
