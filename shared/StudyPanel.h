#pragma once
// The study statistics panel "pStudy": five read-only boxes under their labels, filled from the
// statistics query (StudyStatsSql). The duel layout shows the totals once, above a group box per
// player ("鼠标玩家" on the first query, "键盘玩家" on the second).
#include <QString>
#include <QWidget>

#include <array>

class QLineEdit;
class QVBoxLayout;

namespace qv::db {
class DataSet;
}

namespace qv::shared {

class StudyPanel : public QWidget {
public:
    StudyPanel(bool duel, QWidget* parent);

    // Starts the players' group boxes' first label below their titles, whatever room the skin's
    // frame leaves above their contents; run once the skin is applied.
    void fitGroupTitles();

    // Shows the row of each query (`second` only in the duel layout); a closed or empty query or a
    // NULL value leaves its box empty.
    void showValues(const qv::db::DataSet& first, const qv::db::DataSet& second);

    // The shown text of field TotNum, TotGrade, CurrGrade, Cell or CurrNum of set 0 (the first
    // query) or 1 (the second, whose totals are the shared boxes above).
    QString text(const QString& field, int set = 0) const;

private:
    void addBox(QVBoxLayout* into, QWidget* parent, size_t field, int set);

    std::array<std::array<QLineEdit*, 5>, 2> boxes_{};  // set 1 has no boxes of its own for the totals
};

}  // namespace qv::shared
