/*
 * Holds a row by one of two routes, chosen by whether the database is read through views: a server
 * procedure that answers 1 when it has the row, or a select WITH LOCK, where the fetch both takes
 * the lock and tells whether the key exists.
 */
#include "data/core/RowLock.h"

namespace kel
{

bool lockRow(Database& db, Transaction& tra, const QString& table, qint64 key)
{
    if (db.readsThroughViews()) {
        Statement st(db, tra, QStringLiteral("EXECUTE PROCEDURE ZAKLJUCAJ(:T, :K)"));
        st.setParam(QStringLiteral("T"), Value::fromText(table));
        st.setParam(QStringLiteral("K"), Value::fromInt(key));
        st.execute();
        return st.value(0).toInt() == 1;
    }
    // Fixed names only: the table is one of two the program names.
    const QString keyField =
        table == QLatin1String("ZAPOSLENI") ? QStringLiteral("ZAPID") : QStringLiteral("EVID");
    Statement st(db, tra,
                 QStringLiteral("SELECT %1 FROM %2 WHERE %1 = :K WITH LOCK")
                     .arg(keyField, table == QLatin1String("ZAPOSLENI") ? QStringLiteral("ZAPOSLENI")
                                                                        : QStringLiteral("EVID_VREMENA")));
    st.setParam(QStringLiteral("K"), Value::fromInt(key));
    st.open();
    const bool found = st.fetch();
    // Closing the cursor does not give up the lock, which belongs to the transaction.
    st.closeCursor();
    return found;
}

} // namespace kel
