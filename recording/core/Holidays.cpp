/*
 * Reads the holiday list into memory and recognises the error of a database without that table.
 */
#include "recording/core/Holidays.h"

namespace kel
{

bool isMissingTable(const DbError& e)
{
    constexpr long kTableUnknown = 335544580L; // isc_dsql_relation_err
    return e.has(kTableUnknown);
}

void Holidays::load(Database& db, Transaction& tra)
{
    // Filled aside, so an exception during the read leaves the previous list.
    QMap<QDate, QString> names;
    Statement st(db, tra, QStringLiteral("SELECT DATUM, NAZIV FROM PRAZNICI ORDER BY DATUM"),
                 Statement::Prepare::Kept);
    st.open();
    while (st.fetch())
        names.insert(st.value(0).toDate(), st.value(1).toString());
    m_names = names;
}

} // namespace kel
