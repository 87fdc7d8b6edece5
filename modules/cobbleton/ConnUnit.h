#pragma once
// The server search dialog: the player names the game server by IP address or by computer name,
// picked from the computers the host scanner finds.
#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace qv::cobbleton {

// The address the caller puts into the dialog first.
QString defaultServerAddress();

class TConnFrm : public QDialog {
    Q_OBJECT
public:
    // The two host scanner calls; tests give their own.
    struct Scanner {
        std::function<void(QString& ip, QString& name)> localHostIPName;
        std::function<bool(QStringList& hosts)> getAllHostsName;
    };
    static Scanner hostscan();

    explicit TConnFrm(QWidget* parent = nullptr, Scanner scanner = hostscan());

    // RadioGroup1's index: 0 computer name, 1 IP address.
    int itemIndex() const;
    void setItemIndex(int index);
    bool nameMode() const { return itemIndex() == 0; }

    QLabel* lCap() const { return lCap_; }
    QComboBox* comHostList() const { return comHostList_; }
    QLineEdit* edAddr() const { return edAddr_; }
    QPushButton* btnSerch() const { return btnSerch_; }
    QPushButton* bkOK() const { return bkOK_; }

    void RadioGroup1Click();
    void btnSerchClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    Scanner scanner_;
    QRadioButton* byName_ = nullptr;
    QRadioButton* byAddress_ = nullptr;
    QLabel* lCap_ = nullptr;
    QComboBox* comHostList_ = nullptr;
    QLineEdit* edAddr_ = nullptr;
    QPushButton* bkOK_ = nullptr;
    QPushButton* btnSerch_ = nullptr;
};

}  // namespace qv::cobbleton
