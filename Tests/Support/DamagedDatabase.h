#pragma once

#include <QString>

namespace vimo::test {

// Overwrites the first page of the table or index `name` in an SQLite file with bytes that begin no page of any
// kind, the way a failing disk would. The log is folded into the file first, so that the damaged page is the one
// every connection, open ones included, reads next. False when that cannot be done (a reader holds an old snapshot,
// or there is no such table).
bool damageRootPage(const QString& databaseFile, const QString& name);

} // namespace vimo::test
