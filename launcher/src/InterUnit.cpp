#include "InterUnit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "MediaBridge.h"
#include "db/db.h"
#include "RegisterUnit.h"
#include "UserForm.h"
#include "ui/prompter.h"

namespace lintrel {

namespace {
const QString kHint = QStringLiteral("提示...");
const QString kWrong = QStringLiteral("用户名密码有误，请重新输入！");
}  // namespace

TInterFrm::TInterFrm(qv::shared::Systems& systems, QWidget* parent)
    : QDialog(parent), systems_(systems), users_(systems.Connection) {
    setObjectName(QStringLiteral("InterFrm"));
    setWindowTitle(QStringLiteral("用户登陆"));
    setFixedSize(311, 272);
    setModal(true);

    DBLookupComboBox1 = new QComboBox(this);
    DBLookupComboBox1->setObjectName(QStringLiteral("DBLookupComboBox1"));
    DBLookupComboBox1->setEditable(true);
    DBLookupComboBox1->setInsertPolicy(QComboBox::NoInsert);
    DBLookupComboBox1->setCompleter(nullptr);
    DBLookupComboBox1->setModel(&users_.history());
    edNumber = DBLookupComboBox1->lineEdit();
    edNumber->setObjectName(QStringLiteral("edNumber"));
    edNumber->setMaxLength(50);

    ShadowTitle* title = makeUserForm(this, QStringLiteral("登录系统"), *this);

    btnEdit = new QPushButton(QStringLiteral("修改"), this);
    btnOK = new QPushButton(QStringLiteral("登陆"), this);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnOK->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnEdit);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layOutUserForm(this, title, *this, DBLookupComboBox1, buttons);

    connect(btnOK, &QPushButton::clicked, this, &TInterFrm::btnOKClick);
    connect(btnEdit, &QPushButton::clicked, this, &TInterFrm::btnEditClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(DBLookupComboBox1, qOverload<int>(&QComboBox::activated), this, &TInterFrm::DBLookupComboBox1Pick);
    connect(cbHead, &QComboBox::currentTextChanged, this, &TInterFrm::displayHead);
    connect(edNumber, &QLineEdit::textEdited, this, &TInterFrm::fillFrom);

    showProfile = [this](qv::shared::Systems& r) {
        TRegisterFrm dlg(r, this);
        dlg.exec();
    };
}

TInterFrm::~TInterFrm() = default;

bool TInterFrm::FormShow() {
    // The launcher's window is not shown yet: centre on the screen, not on it. Placed first, so that
    // the database box, centred on this dialog, is centred on the screen as well.
    if (QScreen* screen = parentWidget() ? parentWidget()->screen() : this->screen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    try {
        usable_ = false;
        users_.open();
        usable_ = true;
        // The list picks its first entry when it fills; the box shows the current login id instead.
        DBLookupComboBox1->setCurrentIndex(-1);
        edNumber->clear();
        if (const auto current = users_.currentHistoryNumber()) {
            edNumber->setText(*current);
            fillFrom(*current);
        }
        return true;
    } catch (const std::exception& e) {
        QString text = QStringLiteral("词库数据有误，连接");
        if (const auto* db = dynamic_cast<const qv::db::DbError*>(&e)) text += u'\n' + qv::db::describeError(*db);
        qv::ui::prompter().inform(this, kHint, text);
        return false;
    }
}

void TInterFrm::setHead(const QString& head) {
    cbHead->setCurrentIndex(cbHead->findText(head));
    displayHead();
}

void TInterFrm::displayHead() {
    if (painted_) showHead(ImageHead, cbHead->currentText());
}

void TInterFrm::paintEvent(QPaintEvent* e) {
    QDialog::paintEvent(e);
    if (painted_) return;
    painted_ = true;
    QTimer::singleShot(0, this, &TInterFrm::displayHead);
}

// The boxes follow the user whose login id is shown, picked or typed, and only on an exact match: a
// login id that is only the beginning of another (or nobody's) starts from blank boxes, so a new user
// never inherits the nickname, avatar or password shown for someone else.
void TInterFrm::fillFrom(const QString& number) {
    if (!usable_ || number.isEmpty()) return;
    const auto user = users_.findExact(number);
    if (!user) {
        edName->clear();
        edPass->clear();
        setHead(headNames().first());
        return;
    }
    edName->setText(user->UserName.isEmpty() ? user->UserNumber : user->UserName);
    setHead(user->headName.isEmpty() ? headNames().first() : user->headName);
}

void TInterFrm::DBLookupComboBox1Pick(int row) {
    const QString number = DBLookupComboBox1->itemText(row);
    edNumber->setText(number);
    fillFrom(number);
}

void TInterFrm::normaliseBoxes() {
    if (edName->text().isEmpty()) edName->setText(edNumber->text());
    if (cbHead->currentText().isEmpty()) setHead(headNames().first());
    displayHead();
}

void TInterFrm::fillRecord(int userId) {
    systems_.UserID = userId;
    systems_.UserNumber = edNumber->text();
    systems_.UserName = edName->text();
    systems_.UserPassword = edPass->text();
    systems_.HeadName = cbHead->currentText();
}

void TInterFrm::btnOKClick() {
    const QString number = edNumber->text();
    if (number.isEmpty()) {
        qv::ui::prompter().inform(this, QString(), QStringLiteral("输入用户！"));
        edNumber->setFocus();
        return;
    }
    SignIn user = users_.signIn(number, edPass->text());
    if (user.result == SignIn::Unknown) {
        const auto answer =
            qv::ui::prompter().ask(this, QStringLiteral("询问..."), QStringLiteral("未注册的用户，是否添加用户？"),
                                   qv::ui::Buttons::OkCancel, qv::ui::Icon::Question);
        if (answer != qv::ui::Answer::Ok) {
            edNumber->setFocus();
            return;
        }
        const NewUser made =
            users_.addUser(number, edName->text(), qv::shared::StoredPassword(edPass->text()), cbHead->currentText());
        // Another launcher on this database may have registered the login id while the question was
        // up: then it is that user's, and signing in is that user's, password check included.
        user = made.created ? SignIn{SignIn::Accepted, made.user} : users_.signIn(number, edPass->text());
    }
    if (user.result != SignIn::Accepted) {
        qv::ui::prompter().inform(this, kHint, kWrong);
        edNumber->setFocus();
        return;
    }
    const int userId = user.user.UserID;
    normaliseBoxes();
    users_.storeHead(userId, cbHead->currentText());
    fillRecord(userId);
    users_.markCurrent(userId, number);
    accept();
}

void TInterFrm::btnEditClick() {
    const SignIn user = users_.check(edNumber->text(), edPass->text());
    if (user.result == SignIn::Unknown) {
        qv::ui::prompter().inform(this, kHint, QStringLiteral("用户不存在，请注册或重新输入！"));
        edNumber->setFocus();
        return;
    }
    if (user.result != SignIn::Accepted) {
        qv::ui::prompter().inform(this, kHint, kWrong);
        edNumber->setFocus();
        return;
    }
    normaliseBoxes();
    fillRecord(user.user.UserID);
    showProfile(systems_);
    edNumber->setText(systems_.UserNumber);
    edPass->setText(systems_.UserPassword);
    // The profile may have changed nickname and avatar; "登陆" must not write the old ones back.
    edName->setText(systems_.UserName);
    setHead(systems_.HeadName);
    // Back from the profile dialog the window must be active again, so that Enter reaches "登陆".
    activateWindow();
    btnOK->setFocus(Qt::OtherFocusReason);
}

}  // namespace lintrel
