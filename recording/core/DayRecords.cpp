/*
 * Reads and rewrites stored days inside a transaction that the caller owns: nothing here commits
 * or rolls back, and a thrown error leaves that decision to the caller. The division of a day
 * takes its hours from the locked row, its norm hours from the operations and its kind from the
 * calendar, then leaves the arithmetic to classifyDay.
 */
#include "recording/core/DayRecords.h"

#include "data/core/RowLock.h"

#include "data/core/DataModule.h"
#include "data/core/DataSet.h"
#include "recording/core/Holidays.h"
#include <QDateTime>

namespace kel
{

namespace
{

// An hours or minutes column that was never filled counts as 0.
int intOrZero(const Value& v)
{
    return v.isNull() ? 0 : int(v.toInt());
}

} // namespace

DayRecordGone::DayRecordGone(qint64 evid)
    : DbError(QStringLiteral("Evidencija vremena (EVID = %1) je u medjuvremenu obrisana na drugoj radnoj "
                             "stanici. Izmena nije zapamcena.")
                  .arg(evid)),
      m_evid(evid)
{
}

DayRecordReplaced::DayRecordReplaced(qint64 evid)
    : DbError(QStringLiteral("Dan koji je prikazan (EVID = %1) vise nije isti: u medjuvremenu je obrisan na "
                             "drugoj radnoj stanici, a njegov broj sada nosi drugi dan. Operacija nije "
                             "zapamcena.")
                  .arg(evid)),
      m_evid(evid)
{
}

// The order matters: the row is locked before it is read, and its identity is checked before
// anything is written. A caller that adds, changes or deletes an operation must do so in `tra`
// before this call, or the sum below misses it.
DayClassification DayRecords::reclassify(Database& db, Transaction& tra, qint64 evid, const DayShown* shown)
{
    int hours = 0, minutes = 0;
    QDate day;
    {
        // The row as stored now, held until the transaction ends: no other workstation changes its hours
        // between this reading and the commit.
        if (!lockRow(db, tra, QStringLiteral("EVID_VREMENA"), evid)) throw DayRecordGone(evid);
        Statement st(
            db, tra,
            QStringLiteral("SELECT RADIO_SATI, RADIO_MINUTA, VREME, ZAPID FROM EVID_VREMENA WHERE EVID = "
                           ":EVID"));
        st.setParam(QStringLiteral("EVID"), Value::fromInt(evid));
        st.open();
        if (!st.fetch()) {
            st.closeCursor();
            throw DayRecordGone(evid);
        }
        hours = intOrZero(st.value(0));
        minutes = intOrZero(st.value(1));
        // Both are kept as Value so that a null can still be told apart: when `shown` is given, a
        // null owner or stamp counts as a different record.
        const Value stamp = st.value(2);
        const Value owner = st.value(3);
        day = stamp.toDate();
        st.closeCursor();
        // Under this key is the record the window showed: the same employee, the same moment.
        if (shown && (owner.isNull() || owner.toInt() != shown->zapid || stamp.isNull() ||
                      stamp.wallMs() != shown->wallMs))
            throw DayRecordReplaced(evid);
    }
    double normHours = 0;
    {
        // A day without operations gives the sum 0, and the division then sets all its hour kinds
        // to 0, however long the day was.
        Statement st(
            db, tra,
            QStringLiteral("SELECT COALESCE(SUM(ZARADJENO_SATI), 0.00) FROM EVID_OPERACIJA WHERE EVID = "
                           ":EVID"));
        st.setParam(QStringLiteral("EVID"), Value::fromInt(evid));
        st.open();
        if (st.fetch()) normHours = st.value(0).toDouble();
        st.closeCursor();
    }
    const DayClassification c = classifyDay(hours, minutes, isDayOff(db, tra, day), normHours);
    // The capped kinds in `result` are stored, not the first division in `first`.
    Statement up(db, tra,
                 QStringLiteral("UPDATE EVID_VREMENA SET REDOVNI_SATI = :R, PREKOVREMENI_SATI = :O, "
                                "DODATNI_SATI = :D, ZARADJENI_SATI = :N WHERE EVID = :EVID"));
    up.setParam(QStringLiteral("R"), Value::fromDouble(c.result.regular));
    up.setParam(QStringLiteral("O"), Value::fromDouble(c.result.overtime));
    up.setParam(QStringLiteral("D"), Value::fromDouble(c.result.additional));
    up.setParam(QStringLiteral("N"), Value::fromDouble(c.normHours));
    up.setParam(QStringLiteral("EVID"), Value::fromInt(evid));
    up.execute();
    return c;
}

bool DayRecords::isDayOff(Database& db, Transaction& tra, const QDate& day)
{
    // Weekends are answered without reading the holiday table.
    if (isWeekend(day)) return true;
    Holidays holidays;
    try {
        holidays.load(db, tra);
    } catch (const DbError& e) {
        // A database without the holiday table is accepted and the list is asked as it stands; any
        // other database error goes on to the caller.
        if (!isMissingTable(e)) throw;
    }
    return holidays.isHoliday(day);
}

qint64 DayRecords::ownRecordOfDay(Database& db, Transaction& tra, int zapid, const QDate& day, qint64 except)
{
    // The lock comes before the search: otherwise two workstations could both find no record for
    // the day and both go on to add one.
    lockRow(db, tra, QStringLiteral("ZAPOSLENI"), zapid);
    // The day runs from midnight up to but not including the next midnight, so the time within
    // VREME does not matter. With several matches the lowest EVID is returned.
    Statement st(
        db, tra,
        QStringLiteral("SELECT FIRST 1 EVID FROM EVID_VREMENA WHERE ZAPID = :ZAPID AND VREME >= :DATUM "
                       "AND VREME < :DATUM + 1 AND COALESCE(FIKSNI_DEO, 0) = 0 AND EVID <> :EVID "
                       "ORDER BY EVID"));
    st.setParam(QStringLiteral("ZAPID"), Value::fromInt(zapid));
    st.setParam(QStringLiteral("DATUM"), Value::fromDateTime(QDateTime(day, QTime(0, 0))));
    st.setParam(QStringLiteral("EVID"), Value::fromInt(except));
    st.open();
    const qint64 found = st.fetch() ? st.value(0).toInt() : 0;
    st.closeCursor();
    return found;
}

} // namespace kel
