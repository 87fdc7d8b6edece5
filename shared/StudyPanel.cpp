#include "StudyPanel.h"

#include "db/db.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QVBoxLayout>

#include <algorithm>

namespace qv::shared {

namespace {

const std::array<QString, 5> kFields = {QStringLiteral("TotNum"), QStringLiteral("TotGrade"),
                                        QStringLiteral("CurrGrade"), QStringLiteral("Cell"), QStringLiteral("CurrNum")};
const std::array<QString, 5> kLabels = {QStringLiteral("目标词库单词总数"), QStringLiteral("全部掌握所需熟悉程度"),
                                        QStringLiteral("目标词库当前熟悉程度"), QStringLiteral("熟悉程度百分比"),
                                        QStringLiteral("当前词库已学单词")};
constexpr size_t kFirstPlayerField = 2;  // CurrGrade: the fields from here on are each player's

}  // namespace

StudyPanel::StudyPanel(bool duel, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pStudy"));
    auto* study = new QVBoxLayout(this);
    study->setContentsMargins(2, 2, 2, 2);
    if (!duel) {
        for (size_t i = 0; i < kFields.size(); ++i) addBox(study, this, i, 0);
        return;
    }
    for (size_t i = 0; i < kFirstPlayerField; ++i) addBox(study, this, i, 0);
    const char* players[2] = {"鼠标玩家", "键盘玩家"};
    for (int set = 0; set < 2; ++set) {
        auto* group = new QGroupBox(QString::fromUtf8(players[set]), this);
        group->setObjectName(set == 0 ? QStringLiteral("gbMouse") : QStringLiteral("gbKeyboard"));
        auto* g = new QVBoxLayout(group);
        g->setContentsMargins(2, 2, 2, 2);
        for (size_t i = kFirstPlayerField; i < kFields.size(); ++i) addBox(g, group, i, set);
        study->addWidget(group);
    }
}

// A box under its label.
void StudyPanel::addBox(QVBoxLayout* into, QWidget* parent, size_t field, int set) {
    into->addWidget(new QLabel(kLabels[field], parent));
    auto* box = new QLineEdit(parent);
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::NoFocus);
    box->setObjectName(QStringLiteral("db%1%2").arg(kFields[field], set == 0 ? "" : "R"));
    into->addWidget(box);
    boxes_[size_t(set)][field] = box;
}

void StudyPanel::fitGroupTitles() {
    for (QGroupBox* group : findChildren<QGroupBox*>()) {
        group->ensurePolished();
        QStyleOptionGroupBox opt;
        opt.initFrom(group);
        opt.text = group->title();
        opt.lineWidth = 1;
        opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        opt.textAlignment = group->alignment();
        const QRect title = group->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, group);
        const QRect contents =
            group->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxContents, group);
        QLayout* l = group->layout();
        const QMargins m = l->contentsMargins();
        l->setContentsMargins(m.left(), std::max(m.top(), title.bottom() + 1 + 3 - contents.top()), m.right(),
                              m.bottom());
    }
}

void StudyPanel::showValues(const qv::db::DataSet& first, const qv::db::DataSet& second) {
    for (int s = 0; s < 2; ++s) {
        const qv::db::DataSet& q = s == 0 ? first : second;
        for (size_t i = 0; i < kFields.size(); ++i) {
            QLineEdit* box = boxes_[size_t(s)][i];
            if (!box) continue;
            const QVariant v = q.isOpen() && !q.isEmpty() ? q.value(kFields[i]) : QVariant();
            if (v.isNull())
                box->clear();
            else if (kFields[i] == QLatin1String("Cell"))
                box->setText(QString::number(v.toDouble(), 'f', 3) + u'%');
            else
                box->setText(v.toString());
        }
    }
}

QString StudyPanel::text(const QString& field, int set) const {
    for (size_t i = 0; i < kFields.size(); ++i) {
        if (kFields[i] != field) continue;
        QLineEdit* box = boxes_[size_t(set)][i] ? boxes_[size_t(set)][i] : boxes_[0][i];
        return box ? box->text() : QString();
    }
    return {};
}

}  // namespace qv::shared
