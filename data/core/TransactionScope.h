#pragma once
// A transaction that ends by itself: committed only when told, rolled back when the scope is left any
// other way (an exception, an early return).
#include "data/core/Firebird.h"

#include <optional>

namespace kel
{

class TransactionScope
{
public:
    // Starts a transaction of its own (read-write unless told otherwise).
    explicit TransactionScope(Database& db, Transaction::Mode mode = Transaction::Mode::ReadWrite);
    // Takes `tra` (the connection's write transaction, say) and starts it unless it runs already; from here
    // on the scope ends it.
    explicit TransactionScope(Transaction& tra);
    // Rolls back what was not committed. A rollback that fails (the connection is gone) drops the handle
    // instead of throwing: the server ends the transaction itself when it sees the connection close.
    ~TransactionScope();
    TransactionScope(const TransactionScope&) = delete;
    TransactionScope& operator=(const TransactionScope&) = delete;

    Transaction& transaction() { return *m_tra; }
    // A commit that fails leaves the transaction to the rollback at the scope's end.
    void commit() { m_tra->commit(); }

private:
    std::optional<Transaction> m_own;
    Transaction* m_tra;
};

} // namespace kel
