/*
 * A dialog that asks for the game server, either as a computer name or as an IP address. The two
 * radio buttons pick the mode, and RadioGroup1Click swaps the caption and which input shows. In
 * name mode the search button fills the editable host list from the injected scanner. Whatever is
 * picked or typed in the list is copied into edAddr_, so the caller reads the address from edAddr
 * and the mode from nameMode once the dialog is accepted.
 */
#include "ConnUnit.h"

#include "hostscan/hostscan.h"
#include "ui/busycursor.h"
#include "ui/prompter.h"
#include "ui/skin.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace qv::cobbleton {

// The dialog's starting text; the main window also writes this value into edAddr before running
// the dialog.
QString defaultServerAddress() { return QStringLiteral("192.168.0.1"); }

// The default scanner wraps the hostscan library's two functions; the constructor takes a Scanner,
// so another pair can be given in its place.
TConnFrm::Scanner TConnFrm::hostscan() { return {qv::hostscan::LocalHostIPName, qv::hostscan::GetAllHostsName}; }

TConnFrm::TConnFrm(QWidget* parent, Scanner scanner) : QDialog(parent), scanner_(std::move(scanner)) {
    setObjectName(QStringLiteral("ConnFrm"));
    setWindowTitle(QStringLiteral("连接服务器"));
    setFixedSize(263, 174);
    auto* root = new QVBoxLayout(this);
    auto* group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("RadioGroup1"));
    auto* gl = new QHBoxLayout(group);
    byName_ = new QRadioButton(QStringLiteral("计算机名"), group);
    byAddress_ = new QRadioButton(QStringLiteral("IP 地址"), group);
    // The dialog opens in address mode, so itemIndex returns 1 until the name button is chosen.
    byAddress_->setChecked(true);
    gl->addWidget(byName_);
    gl->addWidget(byAddress_);
    root->addWidget(group);

    auto* row = new QHBoxLayout;
    lCap_ = new QLabel(QStringLiteral("IP 地址："), this);
    lCap_->setObjectName(QStringLiteral("lCap"));
    comHostList_ = new QComboBox(this);
    comHostList_->setObjectName(QStringLiteral("comHostList"));
    comHostList_->setEditable(true);
    edAddr_ = new QLineEdit(this);
    edAddr_->setObjectName(QStringLiteral("edAddr"));
    edAddr_->setText(defaultServerAddress());
    row->addWidget(lCap_);
    row->addWidget(comHostList_, 1);
    row->addWidget(edAddr_, 1);
    root->addLayout(row);

    auto* buttons = new QHBoxLayout;
    btnSerch_ = new QPushButton(QStringLiteral("搜索"), this);
    btnSerch_->setObjectName(QStringLiteral("btnSerch"));
    btnSerch_->hide();
    bkOK_ = new QPushButton(QStringLiteral("连接"), this);
    bkOK_->setObjectName(QStringLiteral("bkOK"));
    bkOK_->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnSerch_);
    buttons->addStretch(1);
    buttons->addWidget(bkOK_);
    buttons->addWidget(cancel);
    root->addLayout(buttons);

    connect(byName_, &QRadioButton::clicked, this, [this] { RadioGroup1Click(); });
    connect(byAddress_, &QRadioButton::clicked, this, [this] { RadioGroup1Click(); });
    // Copying the trimmed host text into edAddr_ keeps that one field as the answer in both modes,
    // even while it is hidden.
    connect(comHostList_, &QComboBox::currentTextChanged, this,
            [this](const QString& t) { edAddr_->setText(t.trimmed()); });
    connect(btnSerch_, &QPushButton::clicked, this, [this] { btnSerchClick(); });
    connect(bkOK_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    qv::ui::applySkin(this);
}

int TConnFrm::itemIndex() const { return byName_->isChecked() ? 0 : 1; }

// Any index other than 0 selects address mode. RadioGroup1Click is then run so the label, the
// inputs and the cleared address follow the new mode.
void TConnFrm::setItemIndex(int index) {
    (index == 0 ? byName_ : byAddress_)->setChecked(true);
    RadioGroup1Click();
}

void TConnFrm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    comHostList_->hide();
    edAddr_->hide();
    // Both inputs are hidden first, then only the one for the mode checked when the dialog appears
    // is shown and focused.
    QWidget* shown = nameMode() ? static_cast<QWidget*>(comHostList_) : edAddr_;
    shown->show();
    shown->setFocus();
}

void TConnFrm::RadioGroup1Click() {
    const bool name = nameMode();
    lCap_->setText(name ? QStringLiteral("计算机名：") : QStringLiteral("IP 地址："));
    // A name picked earlier does not carry over to the other mode.
    edAddr_->clear();
    edAddr_->setVisible(!name);
    comHostList_->setVisible(name);
    btnSerch_->setVisible(name);
    (name ? static_cast<QWidget*>(comHostList_) : edAddr_)->setFocus();
}

void TConnFrm::btnSerchClick() {
    qv::ui::BusyCursor busy;
    QString ip, own;
    scanner_.localHostIPName(ip, own);
    QStringList hosts;
    if (scanner_.getAllHostsName(hosts)) {
        // The own name is upper-cased before removal, so it drops only a list entry written in
        // upper case. When the scan fails, the list keeps its earlier entries.
        hosts.removeAll(own.toUpper());  // this computer is not a server to offer
        comHostList_->clear();
        comHostList_->addItems(hosts);
    } else {
        qv::ui::prompter().inform(this, QString(), QStringLiteral("没有找到可用的服务器!"));
    }
    comHostList_->setFocus();
}

}  // namespace qv::cobbleton
