/*
 * Ends the other user connections by deleting their rows from Firebird's monitoring table, inside
 * one committed write transaction.
 */
#include "admin/core/Attachments.h"

#include "data/core/TransactionScope.h"

namespace kel
{

int endOtherAttachments(Database& db)
{
    TransactionScope scope(db.writeTransaction());
    // Rows with a nonzero system flag stay.
    Statement st(
        db, scope.transaction(),
        QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND "
                       "MON$SYSTEM_FLAG = 0"));
    st.execute();
    const int ended = int(st.affectedRows());
    scope.commit();
    return ended;
}

} // namespace kel
