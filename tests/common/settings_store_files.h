#pragma once
// Settings store files as other tools leave them, written with SQLite into a real file: another
// program's table under the store's key table name (as `sqlite3 FILE 'create table reg_key(id
// INTEGER PRIMARY KEY, other TEXT)'` makes it), the store's own key table beside a value table
// without its UNIQUE constraint, the store's own tables written by hand.
#include <QString>

namespace storefiles {

void ForeignKeyTable(const QString& path);
// With the root key and one value in it.
void ValueTableWithoutUnique(const QString& path);
// The store's key table alone, exactly as the store makes it.
void OwnKeyTableOnly(const QString& path);
// Both of the store's tables, in other letter case and blanks.
void OwnTablesInOtherCaseAndBlanks(const QString& path);

}  // namespace storefiles
