#pragma once
// The owner of the operation records (EVID_OPERACIJA, the dataset qryEvidOperacija): the operations of
// the time record in view, the defaults of a new operation, its norm and norm hours before a post, and
// the day's hours divided again inside the transaction that stores or deletes an operation, after which
// the time record shows them. A new operation is stored only on the day the window showed; a refusal of the
// database's keys is said in the workshop's words.
#include "data/core/DataSetRules.h"
#include "kernel/core/Employee.h"
#include "recording/core/DayRecords.h"

#include <QHash>
#include <QObject>
#include <exception>
#include <optional>

namespace kel
{

class DataModule;
class DataSet;
class Prompt;

class OperationRecords : public QObject, public DataSetRules
{
    Q_OBJECT
public:
    OperationRecords(DataModule& dm, Prompt& prompt, QObject* parent = nullptr);

    DataSet& dataSet() const;
    // Operations are written only while someone is logged in.
    void setEmployee(const std::optional<Employee>& employee) { m_employee = employee; }

    // The operations of the time record now current (none: of no record).
    void followTimeRecord();

    // Stores a new operation (catalogue code, quantity in thousandths, note) of the time record in view.
    // Throws when nothing was stored: the half-made row is gone again, and when the day shown is gone or
    // no longer the same, the time records are read again so that the window shows what is stored. Once
    // the operation is stored, an error of what follows (reading it back) does not undo it: it is returned
    // for the caller to show after treating the operation as stored.
    std::exception_ptr addOperation(int opid, qint64 quantityUnits, const QString& note);

    void newRecord(DataSet& ds) override;
    void beforePost(DataSet& ds) override;
    void withinPost(DataSet& ds, Transaction& tra) override;
    void withinDelete(DataSet& ds, Transaction& tra) override;

private:
    // The time records read again (an edit in progress is left alone); an error here is not shown, the
    // refusal that called for it says enough.
    void showStoredDays();
    // The day of `evid` again: its hour kinds were divided again and committed with the operation, the
    // time record only shows them.
    void reconcileDay(qint64 evid);
    // On a database that divides its days: the day of `evid` as the write transaction sees it after the
    // operation's own statement, kept for reconcileDay; refused as reclassify() refuses.
    void readDividedDay(Database& db, Transaction& tra, qint64 evid, const DayShown* shown);
    // The norm of an operation in the catalogue as loaded (null when it is not loaded or not there).
    Value loadedNorm(int opid) const;

    DataModule& m_dm;
    Prompt& m_prompt;
    std::optional<Employee> m_employee;
    // The time record as shown when the operation being saved was begun: its save stores nothing unless
    // the row under that key is still this record.
    std::optional<DayShown> m_dayShown;
    // The day as the last write stored it (column name -> value); empty when none is waiting.
    QHash<QString, Value> m_dividedDay;
    // The time record followed is new: once stored it gets its key, and still has no operations.
    bool m_followingNewRecord = false;
    qint64 m_justStored = 0;
};

} // namespace kel
