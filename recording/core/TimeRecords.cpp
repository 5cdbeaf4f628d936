#include "recording/core/TimeRecords.h"

#include "data/core/DataModule.h"
#include "kernel/core/Clock.h"
#include "kernel/core/Prompt.h"
#include "recording/core/DayRecords.h"
#include "recording/core/EntryInput.h"
#include "recording/core/Holidays.h"
#include "recording/core/HourClassification.h"

#include <QRegularExpression>
#include <QScopeGuard>

namespace kel
{

using namespace timefield;

TimeRecords::TimeRecords(DataModule& dm, Prompt& prompt, Clock& clock)
    : m_dm(dm), m_prompt(prompt), m_clock(clock)
{
    dm.qryEvidVremena.setRules(this);
}

DataSet& TimeRecords::dataSet() const
{
    return m_dm.qryEvidVremena;
}

QStringList TimeRecords::personalViewSql()
{
    return DataModule::evidVremenaSelectSql() << QStringLiteral("WHERE ZAPID = :ZAPID AND VREME >= :DATUM");
}

QStringList TimeRecords::dayViewSql()
{
    return DataModule::evidVremenaSelectSql()
           << QStringLiteral("WHERE VREME >= :DATUM AND VREME < :DATUM + 1");
}

void TimeRecords::setDefaults(DataSet& ds, const NewRecord& r)
{
    ds.setValue(EVID, r.evid > 0 ? Value::fromInt(r.evid) : Value());
    if (r.supervisor) {
        ds.clearValue(ZAPID);
        ds.setValue(VREME, r.dayViewDate.isValid()
                               ? Value::fromDateTime(QDateTime(r.dayViewDate, QTime(0, 0)))
                               : Value());
    } else {
        ds.setValue(ZAPID, Value::fromInt(r.zapid));
        ds.setValue(VREME, Value::fromDateTime(r.now));
    }
    ds.setValue(RADIO_SATI, Value::fromInt(8));
    for (const char* f : {"DODATNI_SATI", "SATI_GOD", "SATI_BOL", "SATI_ODS", "SATI_PR", "ZARADJENI_SATI"})
        ds.setValue(QLatin1String(f), Value::fromDouble(0.0));
    ds.setValue(FIKSNI, Value::fromInt(0));
}

void TimeRecords::openPersonal()
{
    if (!m_employee) return;
    DataSet& time = dataSet();
    time.close();
    time.setSelectSql(personalViewSql());
    time.setParam(QStringLiteral("ZAPID"), Value::fromInt(m_employee->ZAPID));
    time.setParam(QStringLiteral("DATUM"), Value::fromDateTime(QDateTime(m_clock.today(), QTime(0, 0))));
    time.open();
    if (const int today = todaysOwnRow(); today >= 0) time.setCurrentRow(today);
}

void TimeRecords::openDay(const QDate& day)
{
    // All employees' records of a day are a supervisor's.
    if (!m_employee || !m_employee->supervisor()) return;
    // Every supervisor chooses employees in the day view, not only one who also maintains them.
    DataSet& employees = m_dm.qryKorisnici;
    if (!employees.isOpen()) employees.open();

    DataSet& time = dataSet();
    time.close();
    time.setSelectSql(dayViewSql());
    time.setParam(QStringLiteral("DATUM"),
                  day.isValid() ? Value::fromDateTime(QDateTime(day, QTime(0, 0))) : Value());
    time.open();
}

bool TimeRecords::isFixedPartRow(int row) const
{
    const DataSet& time = dataSet();
    if (row < 0 || row >= time.rowCount()) return false;
    const Value part = time.cell(row, time.fieldIndex(FIKSNI));
    return !part.isNull() && part.toDouble() != 0.0;
}

int TimeRecords::todaysOwnRow() const
{
    const DataSet& time = dataSet();
    if (!m_employee || !time.isOpen()) return -1;
    const QDate today = m_clock.today();
    const int fZap = time.fieldIndex(ZAPID);
    const int fTime = time.fieldIndex(VREME);
    for (int r = 0; r < time.rowCount(); ++r) {
        if (time.state() == DataSet::State::Insert && r == time.currentRow()) continue;
        const Value who = time.cell(r, fZap);
        if (who.isNull() || who.toInt() != m_employee->ZAPID) continue;
        if (time.cell(r, fTime).toDate() != today || isFixedPartRow(r)) continue;
        return r;
    }
    return -1;
}

void TimeRecords::saveHours(int hours, int minutes)
{
    if (!m_employee) return;
    DataSet& time = dataSet();
    // The hours belong to today's own record: the view may also hold a fixed-part row or a record of a
    // later day, and those never take typed hours.
    int today = todaysOwnRow();
    if (today >= 0 && time.state() == DataSet::State::Insert) {
        time.cancel(); // a half-made new row from a failed try is not saved beside it
        today = todaysOwnRow();
    }
    if (today >= 0) {
        time.setCurrentRow(today);
        time.edit();
        writeHours(hours, minutes);
        return;
    }
    // A new record (or the one a failed save left half-made).
    if (time.state() != DataSet::State::Insert) time.append();
    qint64 taken = 0;
    {
        m_appendingToday = true;
        const auto reset = qScopeGuard([this] { m_appendingToday = false; });
        try {
            writeHours(hours, minutes);
            return;
        } catch (const DayRecordTaken& t) {
            taken = t.evid;
        }
    }
    // Saved on another workstation (or in another window) in the meantime: nothing was written here. The
    // window shows the record as stored and asks before replacing its hours.
    time.cancel();
    time.close();
    time.open();
    if (taken > 0 ? !time.locate(EVID, Value::fromInt(taken)) : !time.setCurrentRow(todaysOwnRow())) return;
    const QString question =
        QStringLiteral("Za danas je na drugoj radnoj stanici vec zapamceno: radio sati %1, radio minuta "
                       "%2.\nDa li zelite da ga zamenite unetim: radio sati %3, radio minuta %4?")
            .arg(time.value(RADIO_SATI).toInt())
            .arg(time.value(RADIO_MINUTA).toInt())
            .arg(hours)
            .arg(minutes);
    if (!m_prompt.askYesNo(question)) return;
    time.edit();
    writeHours(hours, minutes);
}

void TimeRecords::writeHours(int hours, int minutes)
{
    DataSet& time = dataSet();
    time.setValue(RADIO_SATI, Value::fromInt(hours));
    time.setValue(RADIO_MINUTA, Value::fromInt(minutes));
    time.post();
}

bool TimeRecords::mayWrite(const DataSet& record) const
{
    if (!m_employee) return false;
    if (m_employee->supervisor()) return true;
    const Value owner = record.value(ZAPID);
    return !owner.isNull() && owner.toInt() == m_employee->ZAPID;
}

void TimeRecords::newRecord(DataSet& ds)
{
    if (!m_employee) abortSilently();
    NewRecord r;
    // A database that divides its days also gives the new record its key when it is stored.
    r.evid = m_dm.FIBDatabase.dividesDays() ? 0 : m_dm.nextKey(kNextEvid);
    r.supervisor = loggedP3() == 1;
    r.zapid = m_employee->ZAPID;
    r.dayViewDate = m_dayViewDate ? m_dayViewDate() : QDate();
    r.now = m_clock.now();
    setDefaults(ds, r);
}

void TimeRecords::withinPost(DataSet& ds, Transaction& tra)
{
    Database& db = *ds.database();
    // The database divides the record as it stores it, and refuses a second own record of a day.
    if (db.dividesDays()) return;
    const qint64 evid = ds.value(EVID).toInt();
    // "Zapamti" appends only while the employee has no record of today: one saved meanwhile on another
    // workstation is edited instead.
    if (m_appendingToday && m_employee) {
        const qint64 other = DayRecords::ownRecordOfDay(db, tra, m_employee->ZAPID, m_clock.today(), evid);
        if (other > 0) throw DayRecordTaken{other};
    }
    // The hour kinds as the operations committed by any workstation give them, stored with the record.
    DayRecords::reclassify(db, tra, evid);
    ds.requireReread();
}

void TimeRecords::postError(DataSet&, const DbError& e)
{
    // Another workstation stored the employee's record of the day first: edit that one instead.
    if (!m_appendingToday || !e.text().contains(QLatin1String("KELMORA_DAN_ZAPAMCEN"))) return;
    static const QRegularExpression key(QStringLiteral("EVID = (\\d+)"));
    const QRegularExpressionMatch m = key.match(e.text());
    throw DayRecordTaken{m.hasMatch() ? m.captured(1).toLongLong() : 0};
}

bool TimeRecords::isListedHoliday(const QDate& day) const
{
    if (!day.isValid()) return false;
    try {
        // The date is the program's own, written day first as Firebird reads it.
        return m_dm.QueryScalar(QStringLiteral("select count(*) from praznici where datum = '") +
                                day.toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char('\''))
                   .toInt() > 0;
    } catch (const DbError& e) {
        if (!isMissingTable(e)) throw;
        return false;
    }
}

void TimeRecords::beforePost(DataSet& ds)
{
    // Nobody writes time records once logged out, and an employee only their own.
    if (!mayWrite(ds)) abortSilently();
    // 1. Empty values are filled.
    if (ds.isNull(RADIO_SATI)) ds.setValue(RADIO_SATI, Value::fromInt(0));
    if (ds.isNull(RADIO_MINUTA)) ds.setValue(RADIO_MINUTA, Value::fromInt(0));
    for (const char* f : absence)
        if (ds.isNull(QLatin1String(f))) ds.setValue(QLatin1String(f), Value::fromDouble(0.0));

    const int hours = int(ds.value(RADIO_SATI).toInt());
    const int minutes = int(ds.value(RADIO_MINUTA).toInt());

    // 2. Checks.
    const TimeRecordProblem problem = checkTimeRecord(hours, minutes, ds.isNull(ZAPID), loggedP3());
    if (problem != TimeRecordProblem::None) {
        m_prompt.error(timeRecordProblemText(problem));
        abortSilently();
    }

    // The database divides the record when it stores it, and the row takes what it stored.
    if (m_dm.FIBDatabase.dividesDays()) return;

    // 3.-4. First division by the time worked; a public holiday is divided as a weekend is (the write
    // transaction divides again with the list as it sees it).
    const QDate day = ds.value(VREME).toDate();
    const bool dayOff = isWeekend(day) || isListedHoliday(day);
    const HourKinds first = divideWorkedTime(workedHours(hours, minutes), dayOff);
    ds.setValue(REDOVNI, Value::fromDouble(first.regular));
    ds.setValue(PREKOVREMENI, Value::fromDouble(first.overtime));

    // 5. The norm hours of the record's operations, as committed now.
    const qint64 evid = ds.value(EVID).toInt();
    const double norm =
        m_dm.QueryScalar(
                QStringLiteral(
                    " select COALESCE(sum(zaradjeno_sati), 0.00) from evid_operacija where evid = ") +
                QString::number(evid))
            .toDouble();
    ds.setValue(ZARADJENI, Value::fromDouble(norm));

    // 6. Capping by the norm hours, from the values as stored in the record.
    const HourKinds result =
        capByNormHours(ds.value(REDOVNI).toDouble(), ds.value(PREKOVREMENI).toDouble(), norm, dayOff);
    ds.setValue(REDOVNI, Value::fromDouble(result.regular));
    ds.setValue(PREKOVREMENI, Value::fromDouble(result.overtime));
    ds.setValue(DODATNI, Value::fromDouble(result.additional));
}

void TimeRecords::beforeDelete(DataSet& ds)
{
    if (!mayWrite(ds)) abortSilently();
    const DataSet& ops = m_dm.qryEvidOperacija;
    bool hasOperations = ops.isOpen() && ops.rowCount() > 0;
    // The operations shown may be older than what another workstation has committed since.
    if (!hasOperations) {
        const qint64 evid = ds.value(EVID).toInt();
        hasOperations = m_dm.QueryScalar(QStringLiteral("select count(*) from evid_operacija where evid = ") +
                                         QString::number(evid))
                            .toInt() > 0;
    }
    if (hasOperations) {
        m_prompt.warning(QStringLiteral("Obrisite prvo sve unete operacije!"));
        abortSilently();
    }
}

} // namespace kel
