// Transactions: started on demand, ended by commit or rollback, dropped when the connection is gone.
#include "data/core/Firebird.h"
#include "data/core/FirebirdCall.h"

#include <firebird/Interface.h>

using namespace Firebird;

namespace kel
{

namespace
{
using fb::call;
} // namespace

// A destructor must not throw, so any failure of the rollback ends here.
Transaction::~Transaction()
{
    if (m_tra) {
        try {
            rollback();
        } catch (...) {
            forget();
        }
    }
}

void Transaction::start()
{
    if (m_tra) return;
    m_db.ensureConnected();
    // Reads see the latest committed row versions, and a lock conflict fails at once instead of
    // waiting.
    const unsigned char tpb[] = {
        isc_tpb_version3, static_cast<unsigned char>(m_mode == Mode::ReadOnly ? isc_tpb_read : isc_tpb_write),
        isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait};
    try {
        m_tra = call(
            [&](ThrowStatusWrapper& st) { return m_db.handle()->startTransaction(&st, sizeof tpb, tpb); });
    } catch (const DbError& e) {
        m_db.rethrow(e);
    }
}

void Transaction::commit()
{
    if (!m_tra) return;
    try {
        call([&](ThrowStatusWrapper& st) { m_tra->commit(&st); });
    } catch (const DbError& e) {
        // After other errors the handle stays, so the caller can still roll back.
        if (e.connectionLost()) forget();
        m_db.rethrow(e);
    }
    m_tra = nullptr; // commit releases the interface
}

void Transaction::rollback()
{
    if (!m_tra) return;
    ITransaction* t = m_tra;
    // Cleared before the call, so the object counts as ended even when the rollback throws; the
    // local pointer is then released.
    m_tra = nullptr;
    try {
        call([&](ThrowStatusWrapper& st) { t->rollback(&st); });
    } catch (...) {
        t->release();
        throw;
    }
}

// Lets go of the interface without asking for a commit or rollback.
void Transaction::forget()
{
    if (m_tra) m_tra->release();
    m_tra = nullptr;
}

ITransaction* Transaction::handle()
{
    if (!m_tra) start();
    return m_tra;
}

} // namespace kel
