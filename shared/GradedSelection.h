#pragma once
// The engine under the graded study group (SelectStudyWords in tsPublic.h): the words of the chosen
// books and classes counted by grade band, and each band's first words in the order mode's order,
// in one pass over the words. Modules use SelectStudyWords, not this.
#include "db/db.h"

#include <QString>
#include <QStringList>

namespace qv::shared {

// The graded form's words, as ids in the order they are to come: by ID when several bands give
// words, else in the band's own order.
struct GradedSelection {
    QStringList ids;
    int bands = 0;  // bands that give words
};

// The words of `cond` (a condition on TWord made of program-made number lists only) for `userId`,
// at most `count`, by the grade quotas (GradeQuotas).
GradedSelection selectGraded(qv::db::Connection& connection, int userId, int orderMode, int count, const QString& cond);

// The ORDER BY terms of an order mode, as the database sorts a group of one band.
QString orderBy(int orderMode);

}  // namespace qv::shared
