#pragma once
// The work on a stored day inside a write transaction, shared by the owners of the time records and of the
// operation records: the division of a day's hours made inside the same transaction as the change that
// calls for it (an operation saved or deleted, the record itself saved), so that the record's hour kinds
// always agree with its committed operations; the look for an employee's record of a day; and the
// refusals these raise.
#include "data/core/Firebird.h"
#include "recording/core/HourClassification.h"

#include <QDate>

namespace kel
{

// The time record an operation belongs to is not in the database (deleted on another workstation).
// Thrown inside the write transaction: the operation is not stored either.
class DayRecordGone : public DbError
{
public:
    explicit DayRecordGone(qint64 evid);
    qint64 evid() const { return m_evid; }

private:
    qint64 m_evid;
};

// The time record an operation was typed for is no longer the day the window showed: under its key the
// database now holds another employee's or another date's record (the day was deleted on another
// workstation and its key given to a new one). Thrown inside the write transaction: nothing is stored.
class DayRecordReplaced : public DbError
{
public:
    explicit DayRecordReplaced(qint64 evid);
    qint64 evid() const { return m_evid; }

private:
    qint64 m_evid;
};

// The time record as a window read it: whose it is and its time stamp, to the millisecond (a new record
// gets the moment it was made, so two records under one key do not share it).
struct DayShown {
    qint64 zapid = 0;
    qint64 wallMs = 0;
};

// A new record of today was about to be written while the employee already has one (saved on another
// workstation meanwhile): nothing was written; the caller edits that record instead.
struct DayRecordTaken {
    qint64 evid = 0;
};

class DayRecords
{
public:
    // Divides the hours of record `evid` again from the row as stored now (locked for the rest of `tra`)
    // and the sum of its operations as `tra` sees them, and writes the four classification columns only.
    // Throws DayRecordGone when the record is not there, and DayRecordReplaced when `shown` is given and
    // the locked row is not the record it describes.
    static DayClassification reclassify(Database& db, Transaction& tra, qint64 evid,
                                        const DayShown* shown = nullptr);

    // A day without regular hours: Saturday, Sunday, or a public holiday as `tra` sees the list.
    static bool isDayOff(Database& db, Transaction& tra, const QDate& day);

    // Within `tra`: locks the employee's row (so that two workstations of one employee take turns), then
    // looks for that employee's own record of `day` (not a fixed pay part) other than `except`; 0 when
    // there is none.
    static qint64 ownRecordOfDay(Database& db, Transaction& tra, int zapid, const QDate& day, qint64 except);
};

} // namespace kel
