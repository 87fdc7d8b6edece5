/*
 * Tests for the connect dialog: a scripted scanner reports this machine's address and name and a
 * list of found hosts, and the tests check which names reach the host list, which prompt a failed
 * search shows, and how switching between computer-name and address mode changes the caption, the
 * search button and the address field.
 */
#include "ConnUnit.h"
#include "qvtest/app.h"
#include "ui/prompter.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using qv::cobbleton::TConnFrm;

namespace {

TConnFrm::Scanner scanner(QStringList found, bool ok = true) {
    return {[](QString& ip, QString& name) {
                ip = QStringLiteral("10.0.0.5");
                name = QStringLiteral("mybox");
            },
            [found, ok](QStringList& hosts) {
                hosts = found;
                return ok;
            }};
}

struct Conn : ::testing::Test {
    qv::ui::ScriptedPrompter prompter;
    // The widgets need a running application before any dialog is built.
    void SetUp() override { qvtest::app("cobbleton_tests"); }
};

TEST_F(Conn, SearchLeavesOutOwnComputer) {
    TConnFrm d(nullptr, scanner({"ALPHA", "MYBOX", "MYBOX", "mybox", "BETA"}));
    d.setItemIndex(0);
    EXPECT_EQ(d.lCap()->text(), QStringLiteral("计算机名："));
    EXPECT_FALSE(d.btnSerch()->isHidden());
    d.btnSerchClick();
    QStringList items;
    for (int i = 0; i < d.comHostList()->count(); ++i) items << d.comHostList()->itemText(i);
    // Both upper-case copies of the own name are left out; the lower-case one and the others stay,
    // in order.
    EXPECT_EQ(items, (QStringList{"ALPHA", "mybox", "BETA"}));
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(Conn, OwnComputerAloneEndsEmptyWithoutMessage) {
    TConnFrm d(nullptr, scanner({"MYBOX"}));
    d.setItemIndex(0);
    d.btnSerchClick();
    EXPECT_EQ(d.comHostList()->count(), 0);
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(Conn, NothingFoundSaysSo) {
    TConnFrm d(nullptr, scanner({}, false));
    d.btnSerchClick();
    // A search that reports failure shows this prompt.
    EXPECT_EQ(prompter.lastText(), QStringLiteral("没有找到可用的服务器!"));
}

TEST_F(Conn, SwitchingModesEmptiesTheAddress) {
    TConnFrm d(nullptr, scanner({"ALPHA"}));
    // The dialog opens in address mode, holding the default server address.
    EXPECT_EQ(d.itemIndex(), 1);
    EXPECT_EQ(d.edAddr()->text(), qv::cobbleton::defaultServerAddress());
    d.setItemIndex(0);
    d.btnSerchClick();
    d.comHostList()->setCurrentIndex(0);
    EXPECT_EQ(d.edAddr()->text(), QStringLiteral("ALPHA"));
    d.setItemIndex(1);
    EXPECT_TRUE(d.edAddr()->text().isEmpty());
    EXPECT_EQ(d.lCap()->text(), QStringLiteral("IP 地址："));
    EXPECT_TRUE(d.btnSerch()->isHidden());
}

}  // namespace
