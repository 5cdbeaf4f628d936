/*
 * Both constructors point m_tra at a transaction, owned in m_own or borrowed, and start it, so the
 * destructor treats either alike.
 */
#include "data/core/TransactionScope.h"

namespace kel
{

TransactionScope::TransactionScope(Database& db, Transaction::Mode mode)
{
    m_own.emplace(db, mode);
    m_tra = &*m_own;
    m_tra->start();
}

TransactionScope::TransactionScope(Transaction& tra) : m_tra(&tra)
{
    m_tra->start();
}

TransactionScope::~TransactionScope()
{
    if (!m_tra->isActive()) return;
    try {
        m_tra->rollback();
    } catch (...) {
        m_tra->forget();
    }
}

} // namespace kel
