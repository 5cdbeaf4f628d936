#include "admin/core/Attachments.h"

#include "data/core/TransactionScope.h"

namespace kel
{

int endOtherAttachments(Database& db)
{
    const int others = int(db.queryScalar(QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE "
                                                         "MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND "
                                                         "MON$SYSTEM_FLAG = 0"))
                               .toInt());
    if (others == 0) return 0;
    TransactionScope scope(db.writeTransaction());
    Statement st(
        db, scope.transaction(),
        QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND "
                       "MON$SYSTEM_FLAG = 0"));
    st.execute();
    scope.commit();
    return others;
}

} // namespace kel
