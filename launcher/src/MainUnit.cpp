#include "MainUnit.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSettings>
#include <QShortcut>
#include <QSpinBox>
#include <QSplitter>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "About.h"
#include "InterUnit.h"
#include "LauncherDir.h"
#include "MusicBridge.h"
#include "RegisterUnit.h"
#include "ViewUnit.h"
#include "ui/prompter.h"

namespace lintrel {

namespace {

const QStringList kBooks = {QStringLiteral("小学"),
                            QStringLiteral("初中"),
                            QStringLiteral("高中"),
                            QStringLiteral("四级1（高中未学）"),
                            QStringLiteral("四级2（高中已学）"),
                            QStringLiteral("六级"),
                            QStringLiteral("研究生入学词汇"),
                            QStringLiteral("TOFEL"),
                            QStringLiteral("GRE"),
                            QStringLiteral("GMAT"),
                            QStringLiteral("大学词组"),
                            QStringLiteral("新概念第1册"),
                            QStringLiteral("新概念第2册"),
                            QStringLiteral("新概念第3册"),
                            QStringLiteral("新概念第4册"),
                            QStringLiteral("职称A"),
                            QStringLiteral("职称B"),
                            QStringLiteral("职称C"),
                            QStringLiteral("用户词库")};

const QStringList kOrderModes = {QStringLiteral("随机学习"), QStringLiteral("字母顺序"), QStringLiteral("字母多少"),
                                 QStringLiteral("字母逆序"), QStringLiteral("词频高低")};

constexpr int kStateRole = Qt::UserRole + 1;
constexpr int kHandGameState = 46;
// How often a close put off by a module's wait or box looks again.
constexpr int kWaitPollMs = 20;

struct NodeModule {
    int state;
    const char* file;
};
// State index -> module file; the slot is the state index itself.
constexpr NodeModule kNodeModules[] = {
    {1, "Learn.dll"},     {2, "Listen.dll"},    {3, "Join.dll"},     {4, "Farhollow.dll"}, {5, "Tumblestack.dll"},
    {6, "Block.dll"},     {7, "Dominoes.dll"},  {8, "Sentence.dll"}, {21, "Wordduel.dll"}, {25, "Tumbleduel.dll"},
    {27, "Tileduel.dll"}, {41, "Studynet.dll"}, {47, "Tilenet.dll"},
};

const char* kIntroduction =
    "Quorvel 是一套帮助中文学习者记忆英语单词的软件。\n\n"
    "使用方法\n"
    "1. 在左侧“目标词库选择”中勾选要学习的词库，可以同时选择多个词库；选择会为每个用户保存。\n"
    "2. 设定“每组学习单词数”（10 到 100 个），并在“单词选择”中选择单词的出现顺序："
    "随机学习、字母顺序、字母多少、字母逆序或词频高低。\n"
    "3. 勾选“单词读音”可以听到单词的英语发音，勾选“音效”可以听到游戏音效。\n"
    "4. 在下方的模块列表中双击一个游戏，或者从“文件”菜单中选择，即可开始学习。\n\n"
    "学习模块\n"
    "· 单词选择练习：看英文选中文，看中文选英文，答对答错都会记录熟练程度。\n"
    "· 落词游戏：英文单词不断落下，在堆满之前把它们与中文意思配对。\n"
    "· 单词多米诺：每块单词牌缺一个字母，把单词交叉摆放来补全。\n"
    "· 翻牌配对：在 4×4 的牌面中翻开单词和意思，两两配对。\n"
    "· 对句子：把打乱的单词重新排成课文中的句子。\n"
    "· 伴侣对战：两位玩家在同一台电脑上比赛，或者与电脑对战。\n\n"
    "每个单词都有熟练等级：答对升一级，答错降一级，升到 20 级即为掌握。"
    "系统根据等级为每组挑选单词，让生词多练、熟词少练。\n\n"
    "用户词库由所有用户共享，可通过“用户词库管理”添加自己的单词。";

}  // namespace

TMainFrm::TMainFrm(const QString& launcherDir, QWidget* parent) : QMainWindow(parent), dir_(launcherDir) {
    setWindowTitle(QStringLiteral("Quorvel2.05"));
    resize(1016, 731);
    runSignIn = [](TInterFrm& dlg) { return dlg.FormShow() && dlg.exec() == QDialog::Accepted; };
    showWordBookManager = [this] {
        TViewFrm manager(Systems, this);
        manager.exec();
    };
    HandGame = new HandGameHost(this);
    startHandGame = [this](int index) { StartHandGame(index); };
}

void TMainFrm::StartHandGame(int index) {
    // The hand-game file table: one game.
    static const char* const kHandGames[] = {"Fennock.dll"};
    if (index < 0 || index >= int(std::size(kHandGames))) return;
    const QString path = dir_ + QLatin1Char('/') + moduleFileName(QString::fromLatin1(kHandGames[index]));
    HandGame->start(
        path, qv::shared::MakeGameLaunchInfo(Systems.UserID, Systems.UserName, &ADO, HandGame->mainWindowHandle()));
}

// The window's controls are made once sign-in has succeeded, so the sign-in dialog appears without
// waiting for a window nobody sees yet.
void TMainFrm::buildWindow() {
    if (clbBook) return;
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setHandleWidth(5);
    QWidget* left = buildLeftColumn();
    left->setFixedWidth(185);
    splitter->addWidget(left);
    splitter->addWidget(buildRightPart());
    splitter->setStretchFactor(1, 1);
    // The splitter shares out the width by the sizes it holds; without them the first layout gives the
    // fixed column a wider slot than it fills, leaving empty background beside it.
    splitter->setSizes({185, QWIDGETSIZE_MAX / 2});
    setCentralWidget(splitter);
    buildMenu();
    music_ = std::make_unique<MusicBridge>(pnlVideo);
}

TMainFrm::~TMainFrm() = default;

QWidget* TMainFrm::buildLeftColumn() {
    auto* column = new QWidget(this);
    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(2, 2, 2, 2);
    v->setSpacing(4);

    auto* books = new QGroupBox(QStringLiteral("目标词库选择"), column);
    auto* bl = new QVBoxLayout(books);
    bl->setContentsMargins(2, 12, 2, 2);  // room for the title above the list
    clbBook = new QListWidget(books);
    clbBook->setObjectName(QStringLiteral("clbBook"));
    for (const QString& b : kBooks) {
        auto* item = new QListWidgetItem(b, clbBook);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    bl->addWidget(clbBook);
    v->addWidget(books, 3);

    auto* numRow = new QHBoxLayout;
    numRow->addWidget(new QLabel(QStringLiteral("每组学习单词数："), column));
    spNum = new QSpinBox(column);
    spNum->setObjectName(QStringLiteral("spNum"));
    spNum->setRange(10, 100);
    spNum->setValue(30);
    numRow->addWidget(spNum);
    v->addLayout(numRow);

    btnWordBook = new QPushButton(QStringLiteral("用户词库管理"), column);
    v->addWidget(btnWordBook);

    auto* modeBox = new QGroupBox(QStringLiteral("单词选择"), column);
    auto* ml = new QVBoxLayout(modeBox);
    ml->setContentsMargins(4, 12, 4, 2);
    ml->setSpacing(0);
    rgMode = new QButtonGroup(modeBox);
    for (int i = 0; i < kOrderModes.size(); ++i) {
        auto* rb = new QRadioButton(kOrderModes[i], modeBox);
        rgMode->addButton(rb, i);
        ml->addWidget(rb);
    }
    rgMode->button(0)->setChecked(true);
    v->addWidget(modeBox);

    tvDll = new QTreeWidget(column);
    tvDll->setObjectName(QStringLiteral("tvDll"));
    tvDll->setHeaderHidden(true);
    tvDll->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvDll->setExpandsOnDoubleClick(false);
    buildTree();
    v->addWidget(tvDll, 2);

    auto* bottom = new QWidget(column);
    auto* bv = new QVBoxLayout(bottom);
    bv->setContentsMargins(0, 0, 0, 0);
    auto* checks = new QHBoxLayout;
    cbTTS = new QCheckBox(QStringLiteral("单词读音"), bottom);
    cbTTS->setChecked(true);
    cbSound = new QCheckBox(QStringLiteral("音效"), bottom);
    cbSound->setChecked(true);
    checks->addWidget(cbTTS);
    checks->addWidget(cbSound);
    bv->addLayout(checks);
    bv->addWidget(new QLabel(QStringLiteral("背景音乐"), bottom));

    MediaPlayer = new QWidget(bottom);
    MediaPlayer->setObjectName(QStringLiteral("MediaPlayer"));
    auto* pl = new QHBoxLayout(MediaPlayer);
    pl->setContentsMargins(0, 0, 0, 0);
    auto makeButton = [&](QStyle::StandardPixmap icon, const QString& tip) {
        auto* b = new QToolButton(MediaPlayer);
        b->setIcon(style()->standardIcon(icon));
        b->setToolTip(tip);
        pl->addWidget(b);
        return b;
    };
    btnPlay = makeButton(QStyle::SP_MediaPlay, QStringLiteral("播放"));
    btnPause = makeButton(QStyle::SP_MediaPause, QStringLiteral("暂停"));
    btnStop = makeButton(QStyle::SP_MediaStop, QStringLiteral("停止"));
    pl->addStretch();
    auto* musicRow = new QHBoxLayout;
    musicRow->addWidget(MediaPlayer);
    sbMidiaFile = new QToolButton(bottom);
    sbMidiaFile->setObjectName(QStringLiteral("sbMidiaFile"));
    sbMidiaFile->setText(QStringLiteral("..."));
    musicRow->addWidget(sbMidiaFile);
    bv->addLayout(musicRow);
    pnlVideo = new QWidget(bottom);
    pnlVideo->setObjectName(QStringLiteral("pnlVideo"));
    pnlVideo->hide();
    bv->addWidget(pnlVideo);
    v->addWidget(bottom);
    setPlayerButtons(true);

    connect(clbBook, &QListWidget::itemChanged, this, [this](QListWidgetItem*) { clbBookClickCheck(); });
    connect(btnWordBook, &QPushButton::clicked, this, [this] {
        if (showWordBookManager) showWordBookManager();
    });
    connect(tvDll, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem*, int) { tvDllDblClick(); });
    connect(btnPlay, &QToolButton::clicked, this, [this] { MediaPlayerClick(PlayerButton::Play); });
    connect(btnPause, &QToolButton::clicked, this, [this] { MediaPlayerClick(PlayerButton::Pause); });
    connect(btnStop, &QToolButton::clicked, this, [this] { MediaPlayerClick(PlayerButton::Stop); });
    connect(sbMidiaFile, &QToolButton::clicked, this, &TMainFrm::sbMidiaFileClick);
    return column;
}

QWidget* TMainFrm::buildRightPart() {
    auto* right = new QWidget(this);
    auto* v = new QVBoxLayout(right);
    auto* title = new QLabel(QStringLiteral("\"%1\"软件介绍").arg(QString::fromLatin1(kProductName)), right);
    QFont f = title->font();
    f.setPointSize(16);
    f.setBold(true);
    title->setFont(f);
    auto* intro = new QTextBrowser(right);
    intro->setObjectName(QStringLiteral("memoIntro"));
    intro->setReadOnly(true);
    intro->setOpenLinks(false);
    intro->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    intro->setPlainText(QString::fromUtf8(kIntroduction));
    QFont tf = intro->font();
    tf.setPointSize(12);
    intro->setFont(tf);
    v->addWidget(title);
    v->addWidget(intro, 1);
    return right;
}

void TMainFrm::buildTree() {
    auto group = [this](const QString& caption) {
        auto* g = new QTreeWidgetItem(tvDll, QStringList{caption});
        g->setData(0, kStateRole, 0);
        g->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
        return g;
    };
    auto leaf = [this](QTreeWidgetItem* g, const QString& caption, int state) {
        auto* n = new QTreeWidgetItem(g, QStringList{caption});
        n->setData(0, kStateRole, state);
        n->setIcon(0, style()->standardIcon(QStyle::SP_MediaPlay));
    };
    QTreeWidgetItem* solo = group(QStringLiteral("单机游戏"));
    leaf(solo, QStringLiteral("Quillstead"), 1);
    leaf(solo, QStringLiteral("听写填空 "), 2);
    leaf(solo, QStringLiteral("单词连连看"), 3);
    leaf(solo, QStringLiteral("Cardmere"), 4);
    leaf(solo, QStringLiteral("Durnhelm"), 5);
    leaf(solo, QStringLiteral("Tarrowind"), 6);
    leaf(solo, QStringLiteral("单词多米诺"), 7);
    leaf(solo, QStringLiteral("对句子"), 8);
    QTreeWidgetItem* pair = group(QStringLiteral("伴侣对战"));
    leaf(pair, QStringLiteral("Quillstead"), 21);
    leaf(pair, QStringLiteral("Durnhelm"), 25);
    leaf(pair, QStringLiteral("单词多米诺"), 27);
    QTreeWidgetItem* net = group(QStringLiteral("网络对战"));
    leaf(net, QStringLiteral("Tarrowind"), kHandGameState);
}

void TMainFrm::buildMenu() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("文件"));
    auto* altF = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_F), this);
    connect(altF, &QShortcut::activated, this, [this, file] { menuBar()->setActiveAction(file->menuAction()); });
    auto moduleItem = [this, file](const char* name, const QString& caption, int tag) {
        QAction* a = file->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        a->setData(tag);
        connect(a, &QAction::triggered, this, [this, a] { miJoinClick(a); });
        return a;
    };
    moduleItem("miLearn", QStringLiteral("Quillstead..."), 3);
    moduleItem("miListen", QStringLiteral("听写填空..."), 0);
    moduleItem("miJoin", QStringLiteral("连连看..."), 0);
    moduleItem("miFarhollow", QStringLiteral("Cardmere..."), 1);
    moduleItem("miTumblestack", QStringLiteral("Durnhelm..."), 0);
    moduleItem("miBlock", QStringLiteral("Tarrowind..."), 4);
    moduleItem("miDominoes", QStringLiteral("单词多米诺..."), 0);
    file->addSeparator();
    moduleItem("miWordduel", QStringLiteral("Quillstead（伴侣对战）..."), 2);
    moduleItem("miTumbleduel", QStringLiteral("Durnhelm（伴侣对战）..."), 0);
    moduleItem("miTileduel", QStringLiteral("单词多米诺（人机对战）..."), 0);
    file->addSeparator();
    moduleItem("miStudynet", QStringLiteral("Quillstead（网络对战）..."), 0)->setVisible(false);
    moduleItem("miTilenet", QStringLiteral("单词多米诺（网络对战）..."), 0)->setVisible(false);
    QAction* editReg = file->addAction(QStringLiteral("修改注册信息..."));
    editReg->setObjectName(QStringLiteral("miEditReg"));
    connect(editReg, &QAction::triggered, this, [this] {
        TRegisterFrm dlg(Systems, this);
        dlg.exec();
    });

    QAction* web = menuBar()->addAction(QStringLiteral("网站"));
    web->setObjectName(QStringLiteral("miWeb"));
    connect(web, &QAction::triggered, this, &TMainFrm::miWebClick);

    QMenu* help = menuBar()->addMenu(QStringLiteral("帮助"));
    QAction* helpItem = help->addAction(QStringLiteral("帮助..."));
    helpItem->setShortcut(QKeySequence(Qt::Key_F1));
    QAction* about = help->addAction(QStringLiteral("关于..."));
    connect(about, &QAction::triggered, this, [this] {
        TAboutBox box(this);
        box.exec();
    });

    QAction* quit = menuBar()->addAction(QStringLiteral("退出"));
    quit->setObjectName(QStringLiteral("miExit"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    addAction(quit);  // the shortcut works without opening a menu
    connect(quit, &QAction::triggered, this, &QWidget::close);
}

QAction* TMainFrm::findMenuItem(const QString& name) const { return menuBar()->findChild<QAction*>(name); }

QString TMainFrm::musicFile() const { return dir_ + QStringLiteral("/Temp/TEMP.MP3"); }

QUrl TMainFrm::webPage() const {
    const QString address = QSettings(dir_ + QStringLiteral("/Lintrel.ini"), QSettings::IniFormat)
                                .value(QStringLiteral("Web/Address"), QStringLiteral("http://www.quorvel.example/"))
                                .toString();
    const QUrl url(address, QUrl::StrictMode);
    // Only a web page: a setting must never make the launcher open a local file or start a program.
    if (url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))) return url;
    return {};
}

void TMainFrm::OpenDatabase(qv::shared::Systems& record) {
    ADO.close();
    // The database password stays a setting beside the launcher; SQLite has no password to check.
    dbPassword_ = QSettings(dir_ + QStringLiteral("/Lintrel.ini"), QSettings::IniFormat)
                      .value(QStringLiteral("Database/Password"), QStringLiteral("qmtrvlpzek"))
                      .toString();
    ADO.setPath(dir_ + QStringLiteral("/Words/ck.db"));
    record.Connection = &ADO;
}

qv::shared::Systems TMainFrm::startingSystems() {
    qv::shared::Systems s;
    s.GroupSize = 30;
    s.Speak = true;
    s.Sound = true;
    return s;
}

bool TMainFrm::FormCreate() {
    qv::shared::Systems local = startingSystems();
    OpenDatabase(local);
    Systems = local;
    {
        TInterFrm dlg(Systems, this);
        if (!runSignIn(dlg)) return false;
    }
    buildWindow();
    tvDll->expandAll();
    startMusic();
    restoreBooks();
    return true;
}

void TMainFrm::startMusic() {
    music_->close();
    QDir().mkpath(QFileInfo(musicFile()).absolutePath());
    if (!music_->playMusic(musicFile(), QStringLiteral("MusBack"))) MediaPlayer->setEnabled(false);
}

void TMainFrm::restoreBooks() {
    const QString book = qv::db::scalar(ADO, QStringLiteral("select defBook from TUser where UserId = :UserId"),
                                        qv::db::Params{{"UserId", Systems.UserID}})
                             .toString();
    Systems.DefBook = book.isEmpty() ? QStringLiteral("4") : book;
    QSet<int> chosen;
    for (const QString& part : Systems.DefBook.split(QLatin1Char(','))) {
        bool ok = false;
        const int n = part.trimmed().toInt(&ok);
        if (ok) chosen.insert(n);
    }
    const QSignalBlocker block(clbBook);  // restoring is not a user's choice: nothing to store
    for (int i = 0; i < clbBook->count(); ++i)
        clbBook->item(i)->setCheckState(chosen.contains(i) ? Qt::Checked : Qt::Unchecked);
}

void TMainFrm::clbBookClickCheck() {
    QStringList ticked;
    for (int i = 0; i < clbBook->count(); ++i)
        if (clbBook->item(i)->checkState() == Qt::Checked) ticked << QString::number(i);
    Systems.DefBook = ticked.join(QLatin1Char(','));
    qv::db::exec(ADO, QStringLiteral("update TUser set defBook = :defBook where UserID = :UserId"),
                 qv::db::Params{{"defBook", Systems.DefBook}, {"UserId", Systems.UserID}});
}

void TMainFrm::LaunchModule(const QString& fileName, int slot) {
    const QString klass = qv::db::scalar(ADO, QStringLiteral("select defClass from TUser where UserId = :UserId"),
                                         qv::db::Params{{"UserId", Systems.UserID}})
                              .toString();
    Systems.DefClass = klass.isEmpty() ? QStringLiteral("5") : klass;
    Systems.OrderMode = std::max(0, rgMode->checkedId());
    Systems.Speak = cbTTS->isChecked();
    Systems.Sound = cbSound->isChecked();
    if (Systems.DefBook.isEmpty()) {
        qv::ui::prompter().inform(this, QStringLiteral("提示..."), QStringLiteral("请选择词库！"));
        return;
    }
    Systems.GroupSize = spNum->value();
    const QString path = dir_ + QLatin1Char('/') + moduleFileName(fileName);
    if (!QFileInfo(path).isFile()) return;
    try {
        const qv::shared::SystemsSnapshot snapshot(Systems);
        ModuleHandles.loadAndShow(path, slot, static_cast<void*>(qApp), snapshot.record());
    } catch (...) {
        qv::ui::prompter().ask(this, QStringLiteral("提示"), QStringLiteral("接口错误"), qv::ui::Buttons::Ok,
                               qv::ui::Icon::Critical);
    }
}

void TMainFrm::tvDllDblClick() {
    QTreeWidgetItem* node = tvDll->currentItem();
    if (!node) return;
    const int state = node->data(0, kStateRole).toInt();
    if (state == kHandGameState) {
        if (startHandGame) startHandGame(0);
        return;
    }
    for (const auto& m : kNodeModules)
        if (m.state == state) {
            LaunchModule(QString::fromLatin1(m.file), m.state);
            return;
        }
}

void TMainFrm::miJoinClick(QAction* item) {
    LaunchModule(item->objectName().mid(2) + QStringLiteral(".dll"), item->data().toInt());
}

void TMainFrm::miWebClick() {
    try {
        if (const QUrl url = webPage(); url.isValid()) QDesktopServices::openUrl(url);
    } catch (...) {
    }
}

void TMainFrm::MediaPlayerClick(PlayerButton button) {
    setPlayerButtons(button == PlayerButton::Play);
    switch (button) {
    case PlayerButton::Play: music_->play(); break;
    case PlayerButton::Pause: music_->pause(); break;
    case PlayerButton::Stop: music_->stop(); break;
    }
}

void TMainFrm::setPlayerButtons(bool playing) {
    btnPlay->setEnabled(!playing);
    btnPause->setEnabled(playing);
    btnStop->setEnabled(playing);
}

void TMainFrm::sbMidiaFileClick() {
    const QString file = QFileDialog::getOpenFileName(
        this, QString(), dir_, QStringLiteral("音频文件(*.WAV;*.AVI;*.mp3) (*.WAV *.AVI *.MP3 *.wav *.avi *.mp3)"));
    if (file.isEmpty()) return;
    music_->close();
    MediaPlayer->setEnabled(true);
    if (music_->openAndPlay(file)) setPlayerButtons(true);
}

void TMainFrm::closeEvent(QCloseEvent* e) {
    if (closed_) {
        e->accept();
        return;
    }
    if (closePending_) {  // already answered; the close runs once the module's wait returns
        e->ignore();
        return;
    }
    const auto answer = qv::ui::prompter().ask(this, QStringLiteral("提示..."), QStringLiteral("你确定要退出系统吗？"),
                                               qv::ui::Buttons::OkCancel, qv::ui::Icon::Question);
    if (answer != qv::ui::Answer::Ok) {
        e->ignore();
        return;
    }
    if (!ModuleSlots::safeToFree()) {
        // A module's animation, held second or box is waiting in an event loop that this close runs
        // inside: its library may go only once every such loop has returned into it.
        e->ignore();
        closePending_ = true;
        closeAfterWaits();
        return;
    }
    FormClose();
    e->accept();
    emit closedForGood();
}

void TMainFrm::closeAfterWaits() {
    // The poll runs in whatever loop is running: after a wait, a module may open a box of its own.
    if (!ModuleSlots::safeToFree()) {
        QTimer::singleShot(kWaitPollMs, this, [this] { closeAfterWaits(); });
        return;
    }
    FormClose();
    close();  // accepted now that the sequence has run
    emit closedForGood();
}

void TMainFrm::FormClose() {
    closed_ = true;
    ModuleHandles.freeAll();
    if (music_) music_->close();
    ADO.close();
    if (QFile::exists(musicFile())) QFile::remove(musicFile());
}

}  // namespace lintrel
