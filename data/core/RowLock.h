#pragma once
// Holding a row until the transaction ends, so that another workstation's write of it waits for this one.
// On a database read through views (ReadingViews.h) the server holds it (a view cannot be locked),
// elsewhere a select WITH LOCK does.
#include "data/core/Firebird.h"

namespace kel
{

// Holds the row of `table` (EVID_VREMENA by EVID, ZAPOSLENI by ZAPID) whose key is `key`; false when it is
// not there.
bool lockRow(Database& db, Transaction& tra, const QString& table, qint64 key);

} // namespace kel
