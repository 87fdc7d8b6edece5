#include "FightInter.h"

#include "NameLabel.h"
#include "mediapak/mediapak.h"
#include "ui/fonts.h"
#include "ui/prompter.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QAbstractItemView>
#include <QVBoxLayout>

namespace qv::shared {

namespace {

const QString kHint = QStringLiteral("提示...");
// Every user can be player two, the signed-in one included.
const QString kUserSql = QStringLiteral("select UserID,UserNumber,UserName,headName,UserPassword from [TUser]");

QStringList headNames() {
    QStringList out;
    for (int i = 1; i <= 14; ++i) out << QStringLiteral("Head%1").arg(i, 3, 10, QLatin1Char('0'));
    return out;
}

QFont kaiti(int px) {
    QFont f;
    f.setFamily(qv::ui::installedFace(QStringLiteral("楷体_GB2312")));
    f.setPixelSize(px);
    f.setBold(true);
    return f;
}

// The header: the title in black with a red copy 3 pixels left and 2 higher over it.
class FightTitle : public QWidget {
public:
    explicit FightTitle(QWidget* parent) : QWidget(parent) {
        setFont(kaiti(32));
        setFixedHeight(56);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QString text = QStringLiteral("选择用户信息");
        p.setPen(Qt::black);
        p.drawText(rect(), Qt::AlignCenter, text);
        p.setPen(Qt::red);
        p.drawText(rect().translated(-3, -2), Qt::AlignCenter, text);
    }
};

// A player's panel: light blue in a thin rounded border, a little below its top edge.
class PlayerPanel : public QWidget {
public:
    explicit PlayerPanel(QWidget* parent) : QWidget(parent) { setContentsMargins(1, kTop + 1, 1, 1); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(QColor(0x7f, 0x9d, 0xb9));
        p.setBrush(QColor(0xdf, 0xe8, 0xf6));
        p.drawRoundedRect(rect().adjusted(0, kTop, -1, -1), 4, 4);
    }

private:
    static constexpr int kTop = 8;
};

// The drop-down of every login id beside the id box: its list opens under the id box, as wide as
// the box and its button together, so it stays inside the dialog (a list as narrow as the button,
// opened from the button, would stick out past the dialog's edge).
class LookupBox : public QComboBox {
public:
    LookupBox(QWidget* anchor, QWidget* parent) : QComboBox(parent), anchor_(anchor) {}

    void showPopup() override {
        QComboBox::showPopup();
        QWidget* popup = view()->window();
        if (popup == window()) return;
        const QPoint below = anchor_->mapToGlobal(QPoint(0, anchor_->height()));
        const int width = mapToGlobal(QPoint(this->width(), 0)).x() - below.x();
        int top = below.y();
        const QScreen* screen = anchor_->screen();
        if (screen && top + popup->height() > screen->availableGeometry().bottom() + 1)
            top = anchor_->mapToGlobal(QPoint(0, 0)).y() - popup->height();  // no room below: above the box
        popup->setGeometry(below.x(), top, width, popup->height());
    }

private:
    QWidget* anchor_;
};

QComboBox* modeBox(QWidget* parent, int index) {
    auto* c = new QComboBox(parent);
    c->addItems({QStringLiteral("鼠标"), QStringLiteral("键盘")});
    c->setCurrentIndex(index);
    return c;
}

QLabel* avatar(QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setFixedSize(49, 57);
    l->setScaledContents(true);
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    return l;
}

}  // namespace

TFightInterFrm::TFightInterFrm(const Systems& systems, QWidget* parent)
    : QDialog(parent), systems_(systems), users_(systems.Connection, kUserSql) {
    setWindowTitle(QStringLiteral("选择用户"));
    setObjectName(QStringLiteral("FightInterFrm"));
    QFont f = font();
    f.setFamily(qv::ui::installedFace(QStringLiteral("宋体")));
    f.setPixelSize(14);
    setFont(f);
    setFixedSize(531, 359);

    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(8, 4, 8, 8);
    top->addWidget(new FightTitle(this));

    auto* panels = new QHBoxLayout;
    auto panel = [&](const QString& name) {
        auto* box = new PlayerPanel(this);
        box->setObjectName(name);
        box->setFixedSize(250, 217);
        panels->addWidget(box);
        auto* g = new QGridLayout(box);
        g->setVerticalSpacing(6);
        const char* labels[] = {"用户编码：", "用户名称：", "密码：", "头像：", "操作方式："};
        for (int r = 0; r < 5; ++r) g->addWidget(new QLabel(QString::fromUtf8(labels[r]), box), r, 0);
        return std::pair{box, g};
    };
    auto [left, lg] = panel(QStringLiteral("pLeft"));
    Edit3 = new QLineEdit(left);
    Edit1 = new QLineEdit(left);
    Edit1->setReadOnly(true);
    Edit2 = new QLineEdit(left);
    Edit2->setReadOnly(true);
    Edit2->setEchoMode(QLineEdit::Password);
    ComboBox1 = new QComboBox(left);
    ComboBox1->addItems(headNames());
    Image2 = avatar(left);
    cbMode = modeBox(left, 0);
    auto [right, rg] = panel(QStringLiteral("pRight"));
    // The login id box lies over the drop-down list of every login id; its button stays visible.
    auto* numberRow = new QHBoxLayout;
    numberRow->setSpacing(0);
    edNumber = new QLineEdit(right);
    DBLookupComboBox1 = new LookupBox(edNumber, right);
    DBLookupComboBox1->setFixedWidth(22);
    numberRow->addWidget(edNumber);
    numberRow->addWidget(DBLookupComboBox1);
    edName = new QLineEdit(right);
    edPass = new QLineEdit(right);
    edPass->setEchoMode(QLineEdit::Password);
    cbHead = new QComboBox(right);
    cbHead->setEditable(true);
    cbHead->addItems(headNames());
    ImageHead = avatar(right);
    cbModeR = modeBox(right, 1);
    cbModeR->setEnabled(false);

    const std::pair<const char*, QWidget*> names[] = {
        {"Edit3", Edit3},    {"Edit1", Edit1},   {"Edit2", Edit2},       {"ComboBox1", ComboBox1},
        {"Image2", Image2},  {"cbMode", cbMode}, {"edNumber", edNumber}, {"DBLookupComboBox1", DBLookupComboBox1},
        {"edName", edName},  {"edPass", edPass}, {"cbHead", cbHead},     {"ImageHead", ImageHead},
        {"cbModeR", cbModeR}};
    for (const auto& [n, w] : names) w->setObjectName(QString::fromLatin1(n));

    auto fill = [](QGridLayout* g, QWidget* number, QLayout* numberRow, QWidget* name, QWidget* pass, QWidget* head,
                   QLabel* picture, QWidget* mode) {
        if (number) g->addWidget(number, 0, 1);
        if (numberRow) g->addLayout(numberRow, 0, 1);
        g->addWidget(name, 1, 1);
        g->addWidget(pass, 2, 1);
        auto* h = new QHBoxLayout;
        h->addWidget(head, 1);
        h->addWidget(picture);
        g->addLayout(h, 3, 1);
        g->addWidget(mode, 4, 1);
    };
    fill(lg, Edit3, nullptr, Edit1, Edit2, ComboBox1, Image2, cbMode);
    fill(rg, nullptr, numberRow, edName, edPass, cbHead, ImageHead, cbModeR);
    top->addLayout(panels);

    auto* buttons = new QHBoxLayout;
    btnOK = new QPushButton(QStringLiteral("确 定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    suiButton1 = new QPushButton(QStringLiteral("返回"), this);
    suiButton1->setObjectName(QStringLiteral("suiButton1"));
    for (QPushButton* b : {btnOK, suiButton1}) {
        b->setFixedSize(109, 41);
        b->setFont(kaiti(32));
    }
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addSpacing(40);
    buttons->addWidget(suiButton1);
    buttons->addStretch(1);
    top->addLayout(buttons);

    edNumber->installEventFilter(this);
    Edit3->installEventFilter(this);
    // Player two may edit the nickname, so it is not elided; its tooltip shows it whole.
    connect(edName, &QLineEdit::textChanged, edName, &QWidget::setToolTip);
    connect(DBLookupComboBox1, &QComboBox::activated, this, &TFightInterFrm::DBLookupComboBox1CloseUp);
    connect(cbHead, &QComboBox::currentTextChanged, this, &TFightInterFrm::cbHeadChange);
    connect(ComboBox1, &QComboBox::currentTextChanged, this, &TFightInterFrm::ComboBox1Change);
    connect(cbMode, &QComboBox::currentIndexChanged, this, &TFightInterFrm::cbModeChange);
    connect(btnOK, &QPushButton::clicked, this, &TFightInterFrm::btnOKClick);
    connect(suiButton1, &QPushButton::clicked, this, &TFightInterFrm::suiButton1Click);
}

TFightInterFrm::~TFightInterFrm() = default;

void TFightInterFrm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

bool TFightInterFrm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut && (watched == edNumber || watched == Edit3)) edNumberExit();
    return QDialog::eventFilter(watched, event);
}

void TFightInterFrm::FormShow() {
    try {
        users_.open();
    } catch (const std::exception&) {
        qv::ui::prompter().inform(this, kHint, QStringLiteral("词库数据有误"));
    }
    {
        const QSignalBlocker block(DBLookupComboBox1);
        DBLookupComboBox1->clear();
        DBLookupComboBox1->addItems(users_.numbers());
        DBLookupComboBox1->setCurrentIndex(-1);
    }
    Edit3->setText(systems_.UserNumber);
    showName(Edit1, systems_.UserName);
    {
        const QSignalBlocker block(ComboBox1);
        ComboBox1->setCurrentText(systems_.HeadName);
        if (ComboBox1->findText(systems_.HeadName) >= 0)
            ComboBox1->setCurrentIndex(ComboBox1->findText(systems_.HeadName));
    }
    pLoadJpeg(Image2, systems_.HeadName.toUtf8().constData());
    // Player two's picture matches its box from the start rather than standing empty.
    pLoadJpeg(ImageHead, cbHead->currentText().toUtf8().constData());
    headChanged_ = false;
    // Player one is signed in already; the typing here is player two's.
    edNumber->setFocus();
}

void TFightInterFrm::fillFrom(const UserRow& user) {
    edName->setText(user.UserName.isEmpty() ? edNumber->text() : user.UserName);
    edName->setCursorPosition(0);  // a name longer than the box shows from its beginning
    const QString head = user.headName.isEmpty() ? cbHead->itemText(0) : user.headName;
    {
        // Showing a user's own avatar is no choice of player two.
        const QSignalBlocker block(cbHead);
        cbHead->setCurrentText(head);
    }
    pLoadJpeg(ImageHead, head.toUtf8().constData());
}

// The boxes show the user with exactly this login id (one registered since the list was read
// included), or else the first listed whose id begins with it.
void TFightInterFrm::edNumberExit() {
    const QString typed = edNumber->text();
    std::optional<UserRow> user = users_.isOpen() ? users_.lookUp(typed) : std::nullopt;
    if (!user) user = users_.findByPrefix(typed);
    if (user) fillFrom(*user);
    lookedUp_ = typed;
}

void TFightInterFrm::DBLookupComboBox1CloseUp(int index) {
    if (index < 0) return;
    edNumber->setText(DBLookupComboBox1->itemText(index));
    edNumberExit();
}

void TFightInterFrm::cbHeadChange() {
    headChanged_ = true;
    pLoadJpeg(ImageHead, cbHead->currentText().toUtf8().constData());
}

void TFightInterFrm::ComboBox1Change() { pLoadJpeg(Image2, ComboBox1->currentText().toUtf8().constData()); }

void TFightInterFrm::cbModeChange() { cbModeR->setCurrentIndex(cbMode->currentIndex() == 0 ? 1 : 0); }

// Signing in matches the whole login id ("ab" is never taken for "abc") and checks the password
// against the database as it is now, as the launcher's sign-in does: another launcher may have
// changed the password or registered the user since the list was read.
void TFightInterFrm::btnOKClick() {
    const QString number = edNumber->text();
    // Enter in the login id box signs in without leaving it: the boxes must show that user too.
    if (lookedUp_ != number) edNumberExit();
    // A list that could not be opened finds nobody.
    const UserTable::SignIn user = users_.isOpen() ? users_.signIn(number, edPass->text()) : UserTable::SignIn{};
    if (user.result == UserTable::SignIn::Unknown) {
        // An id that only begins someone's is a wrong id or password, not an unknown user. The list is
        // read again first, so a user registered since it was read counts too.
        if (users_.isOpen()) users_.requery();
        if (!users_.findByPrefix(number)) {
            qv::ui::prompter().inform(this, kHint, QStringLiteral("用户不存在，请注册或重新输入！"));
            edNumber->setFocus();
            return;
        }
    }
    if (user.result != UserTable::SignIn::Accepted) {
        qv::ui::prompter().inform(this, kHint, QStringLiteral("用户名密码有误，请重新输入！"));
        edNumber->setFocus();
        return;
    }
    if (headChanged_) users_.storeHead(user.user.UserID, cbHead->currentText());
    player2Id_ = user.user.UserID;
    accept();
}

SecondPlayer TFightInterFrm::secondPlayer() const {
    return {player2Id_, edNumber->text(), edName->text(), cbHead->currentText(), cbMode->currentIndex()};
}

std::optional<SecondPlayer> signInSecondPlayer(const Systems& systems, QWidget* parent) {
    TFightInterFrm dialog(systems, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.secondPlayer();
}

}  // namespace qv::shared
