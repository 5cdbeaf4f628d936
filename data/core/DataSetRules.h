#pragma once
// What the owner of a dataset decides while the dataset changes: the defaults of a new row, the checks
// before a post or a delete, the work done inside the write transaction, the answer to a refused post and
// the calculated fields. The owner installs one rules object with DataSet::setRules(); listeners that only
// follow the dataset use its signals instead.
//
// A refusing rule shows its own message (through the owner's prompt) and throws the silent abort
// (abortSilently()): nothing is written and the row stays as it was being edited.
#include <QObject>
#include <QPointer>

namespace kel
{

class DataSet;
class DbError;
class Transaction;

class DataSetRules
{
public:
    DataSetRules() = default;
    DataSetRules(const DataSetRules&) = delete;
    DataSetRules& operator=(const DataSetRules&) = delete;
    // Rules leave the dataset they are installed on when they end.
    virtual ~DataSetRules();

    // The values of a row appended, set before anything is typed; a throw drops the new row.
    virtual void newRecord(DataSet&) {}
    // Before anything is written; may complete the row's values or refuse.
    virtual void beforePost(DataSet&) {}
    // Inside the write transaction, before the row's own statement; again on every try of a post the
    // dataset repeats (a row held for a moment by another workstation).
    virtual void withinPostFirst(DataSet&, Transaction&) {}
    // Inside the write transaction, after the row's own statement and before the commit: what it writes
    // is stored together with the row, or nothing is.
    virtual void withinPost(DataSet&, Transaction&) {}
    // The database refused the post: may show its own message and abort silently; when it returns, the
    // database's error goes on to the caller. Either way the row stays in edit.
    virtual void postError(DataSet&, const DbError&) {}
    virtual void beforeDelete(DataSet&) {}
    // Inside the delete's transaction, before the row's own statement (rows that refer to it go first).
    virtual void withinDeleteFirst(DataSet&, Transaction&) {}
    // Inside the delete's transaction, after the row's own statement.
    virtual void withinDelete(DataSet&, Transaction&) {}
    // The calculated fields of a row (DataSet::setCalculated), after it was read or written.
    virtual void calcFields(DataSet&, int /*row*/) {}

private:
    friend class DataSet;
    QPointer<QObject> m_installedOn; // the dataset
};

} // namespace kel
