#pragma once
// The schema of the word database, kept in one place for the database builder and the test
// fixtures. The launcher never creates a database; only these tools do.
#include <QString>

namespace qv::db {

// The SQL that creates every table and index of an empty word database.
QString wordDatabaseSchema();

// The index by which the sign-in dialog finds the history row marked current without reading the whole
// history; part of the schema, and made by the launcher at a sign-in on a database that lacks it.
QString currentHistoryIndex();

// The key of the reverse spelling order: the lower-case word spelt backwards, so that ascending
// order sorts words by their endings.
QString wordReverseKey(const QString& word);

// Creates a new, empty word database at `path` with the schema. Throws DbError when the file
// already exists or cannot be written.
void createWordDatabase(const QString& path);

}  // namespace qv::db
