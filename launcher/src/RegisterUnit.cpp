#include "RegisterUnit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "MediaBridge.h"
#include "db/db.h"
#include "Passwords.h"
#include "UserForm.h"
#include "UserDirectory.h"
#include "ui/prompter.h"

namespace lintrel {

TRegisterFrm::TRegisterFrm(qv::shared::Systems& systems, QWidget* parent) : QDialog(parent), systems_(systems) {
    setObjectName(QStringLiteral("RegisterFrm"));
    setWindowTitle(QStringLiteral("修改用户注册信息"));
    setFixedSize(290, 288);

    edNumber = new QLineEdit(this);
    edNumber->setObjectName(QStringLiteral("edNumber"));
    edNumber->setReadOnly(true);
    ShadowTitle* title = makeUserForm(this, QStringLiteral("修改用户注册信息"), *this);
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layOutUserForm(this, title, *this, edNumber, buttons);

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
    QString cause;
    try {
        const QString stored = edPass->text().isEmpty()
                                   ? QString()
                                   : QString::fromStdString(qv::passwords::makeStored(edPass->text().toStdString()));
        UserDirectory users(systems_.Connection);
        if (users.updateProfile(systems_.UserID, edNumber->text(), edName->text(), stored, cbHead->currentText()) != 1)
            cause = QStringLiteral("该用户已不存在。");
    } catch (const qv::db::DbError& e) {
        cause = qv::db::describeError(e);
    }
    if (!cause.isEmpty()) {
        // The record stays as it was; the user can try again or cancel.
        qv::ui::prompter().ask(this, QStringLiteral("提示..."), QStringLiteral("用户注册信息修改失败！\n") + cause,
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
