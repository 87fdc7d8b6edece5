#include "RegisterUnit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <stdexcept>

#include "MediaBridge.h"
#include "Passwords.h"
#include "ShadowTitle.h"
#include "UserDirectory.h"
#include "ui/prompter.h"

namespace lintrel {

TRegisterFrm::TRegisterFrm(SystemsRecord& systems, QWidget* parent) : QDialog(parent), systems_(systems) {
    setObjectName(QStringLiteral("RegisterFrm"));
    setWindowTitle(QStringLiteral("修改用户注册信息"));
    setFixedSize(290, 288);
    setStyleSheet(QStringLiteral(
        "#RegisterFrm { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #dfe9f7, stop:1 #a9c2e6); }"));

    auto* title = new ShadowTitle(QStringLiteral("修改用户注册信息"), this);
    edNumber = new QLineEdit(this);
    edNumber->setObjectName(QStringLiteral("edNumber"));
    edNumber->setReadOnly(true);
    edName = new QLineEdit(this);
    edName->setObjectName(QStringLiteral("edName"));
    edName->setMaxLength(50);
    edPass = new QLineEdit(this);
    edPass->setObjectName(QStringLiteral("edPass"));
    edPass->setEchoMode(QLineEdit::Password);
    cbHead = new QComboBox(this);
    cbHead->setObjectName(QStringLiteral("cbHead"));
    cbHead->addItems(headNames());
    cbHead->setCurrentIndex(-1);
    ImageHead = new QLabel(this);
    ImageHead->setFixedSize(49, 57);
    ImageHead->setFrameShape(QFrame::Box);
    ImageHead->setScaledContents(true);
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("用户邮箱："), this), 0, 0);
    grid->addWidget(edNumber, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("用户昵称："), this), 1, 0);
    grid->addWidget(edName, 1, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("登陆密码："), this), 2, 0);
    grid->addWidget(edPass, 2, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("头像："), this), 3, 0);
    grid->addWidget(cbHead, 3, 1, Qt::AlignTop);
    grid->addWidget(ImageHead, 3, 2, Qt::AlignRight);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(title, 0, Qt::AlignHCenter);
    outer->addLayout(grid);
    outer->addStretch();
    outer->addLayout(buttons);

    connect(btnOK, &QPushButton::clicked, this, &TRegisterFrm::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cbHead, &QComboBox::currentTextChanged, this, [this](const QString& h) { showHead(ImageHead, h); });
}

void TRegisterFrm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!filled_) FormShow();
}

void TRegisterFrm::FormShow() {
    filled_ = true;
    edNumber->setText(systems_.UserNumber);
    edName->setText(systems_.UserName);
    cbHead->setCurrentIndex(cbHead->findText(systems_.HeadName));
    showHead(ImageHead, cbHead->currentText());
    edPass->clear();
    edName->setFocus();
}

void TRegisterFrm::btnOKClick() {
    if (edName->text().isEmpty()) {
        qv::ui::prompter().inform(this, QStringLiteral("提示..."), QStringLiteral("用户名称不能为空，请重新输入！"));
        edNumber->setFocus();
        return;
    }
    try {
        const QString stored =
            edPass->text().isEmpty()
                ? QString()
                : QString::fromStdString(qv::passwords::makeStored(edPass->text().toStdString()));
        UserDirectory users(systems_.Connection);
        if (users.updateProfile(systems_.UserID, edNumber->text(), edName->text(), stored, cbHead->currentText()) != 1)
            throw std::runtime_error("user row not found");
    } catch (const std::exception& e) {
        // The record stays as it was; the user can try again or cancel.
        qv::ui::prompter().ask(this, QStringLiteral("提示..."),
                               QStringLiteral("用户注册信息修改失败！\n%1").arg(QString::fromUtf8(e.what())),
                               qv::ui::Buttons::Ok, qv::ui::Icon::Critical);
        return;
    }
    qv::ui::prompter().inform(this, QStringLiteral("恭喜..."), QStringLiteral("用户注册信息修改成功！"));
    systems_.UserNumber = edNumber->text();
    systems_.UserName = edName->text();
    systems_.HeadName = cbHead->currentText();
    if (!edPass->text().isEmpty()) systems_.UserPassword = edPass->text();
    accept();
}

}  // namespace lintrel
