#include "recording/core/TimeRecords.h"

#include "data/core/DataModule.h"
#include "kernel/core/Clock.h"
#include "kernel/core/Prompt.h"
#include "recording/core/DayRecords.h"
#include "recording/core/EntryInput.h"
#include "recording/core/Holidays.h"
#include "recording/core/HourClassification.h"

namespace kel
{

namespace
{
const QString kF_EVID = QStringLiteral("EVID");
const QString kF_ZAPID = QStringLiteral("ZAPID");
const QString kF_VREME = QStringLiteral("VREME");
const QString kF_RADIO_SATI = QStringLiteral("RADIO_SATI");
const QString kF_RADIO_MINUTA = QStringLiteral("RADIO_MINUTA");
const QString kF_REDOVNI = QStringLiteral("REDOVNI_SATI");
const QString kF_PREKOVREMENI = QStringLiteral("PREKOVREMENI_SATI");
const QString kF_DODATNI = QStringLiteral("DODATNI_SATI");
const QString kF_ZARADJENI = QStringLiteral("ZARADJENI_SATI");
const char* const kAbsence[] = {"SATI_GOD", "SATI_BOL", "SATI_ODS", "SATI_PR"};
} // namespace

TimeRecords::TimeRecords(DataModule& dm, Prompt& prompt, Clock& clock)
    : m_dm(dm), m_prompt(prompt), m_clock(clock)
{
    dm.qryEvidVremena.setRules(this);
}

DataSet& TimeRecords::dataSet() const
{
    return m_dm.qryEvidVremena;
}

bool TimeRecords::mayWrite(const DataSet& record) const
{
    if (!m_employee) return false;
    if (m_employee->supervisor()) return true;
    const Value owner = record.value(kF_ZAPID);
    return !owner.isNull() && owner.toInt() == m_employee->ZAPID;
}

void TimeRecords::newRecord(DataSet& ds)
{
    if (!m_employee) abortSilently();
    DayRecords::NewRecord r;
    r.evid = m_dm.nextKey(kNextEvid);
    r.supervisor = loggedP3() == 1;
    r.zapid = m_employee->ZAPID;
    r.dayViewDate = m_dayViewDate ? m_dayViewDate() : QDate();
    r.now = m_clock.now();
    DayRecords::setDefaults(ds, r);
}

void TimeRecords::withinPost(DataSet& ds, Transaction& tra)
{
    Database& db = *ds.database();
    const qint64 evid = ds.value(kF_EVID).toInt();
    // "Zapamti" appends only while the employee has no record of today: one saved meanwhile on another
    // workstation is edited instead.
    if (m_appendingToday && m_employee) {
        const qint64 other = DayRecords::ownRecordOfDay(db, tra, m_employee->ZAPID, m_clock.today(), evid);
        if (other > 0) throw DayRecordTaken{other};
    }
    // The hour kinds as the operations committed by any workstation give them, stored with the record.
    DayRecords::reclassify(db, tra, evid);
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
    if (ds.isNull(kF_RADIO_SATI)) ds.setValue(kF_RADIO_SATI, Value::fromInt(0));
    if (ds.isNull(kF_RADIO_MINUTA)) ds.setValue(kF_RADIO_MINUTA, Value::fromInt(0));
    for (const char* f : kAbsence)
        if (ds.isNull(QLatin1String(f))) ds.setValue(QLatin1String(f), Value::fromDouble(0.0));

    const int hours = int(ds.value(kF_RADIO_SATI).toInt());
    const int minutes = int(ds.value(kF_RADIO_MINUTA).toInt());

    // 2. Checks.
    const TimeRecordProblem problem = checkTimeRecord(hours, minutes, ds.isNull(kF_ZAPID), loggedP3());
    if (problem != TimeRecordProblem::None) {
        m_prompt.error(timeRecordProblemText(problem));
        abortSilently();
    }

    // 3.-4. First division by the time worked; a public holiday is divided as a weekend is (the write
    // transaction divides again with the list as it sees it).
    const QDate day = ds.value(kF_VREME).toDate();
    const bool dayOff = isWeekend(day) || isListedHoliday(day);
    const HourKinds first = divideWorkedTime(workedHours(hours, minutes), dayOff);
    ds.setValue(kF_REDOVNI, Value::fromDouble(first.regular));
    ds.setValue(kF_PREKOVREMENI, Value::fromDouble(first.overtime));

    // 5. The norm hours of the record's operations, as committed now.
    const qint64 evid = ds.value(kF_EVID).toInt();
    const double norm =
        m_dm.QueryScalar(
                QStringLiteral(
                    " select COALESCE(sum(zaradjeno_sati), 0.00) from evid_operacija where evid = ") +
                QString::number(evid))
            .toDouble();
    ds.setValue(kF_ZARADJENI, Value::fromDouble(norm));

    // 6. Capping by the norm hours, from the values as stored in the record.
    const HourKinds result =
        capByNormHours(ds.value(kF_REDOVNI).toDouble(), ds.value(kF_PREKOVREMENI).toDouble(), norm, dayOff);
    ds.setValue(kF_REDOVNI, Value::fromDouble(result.regular));
    ds.setValue(kF_PREKOVREMENI, Value::fromDouble(result.overtime));
    ds.setValue(kF_DODATNI, Value::fromDouble(result.additional));
}

void TimeRecords::beforeDelete(DataSet& ds)
{
    if (!mayWrite(ds)) abortSilently();
    const DataSet& ops = m_dm.qryEvidOperacija;
    bool hasOperations = ops.isOpen() && ops.rowCount() > 0;
    // The operations shown may be older than what another workstation has committed since.
    if (!hasOperations) {
        const qint64 evid = ds.value(kF_EVID).toInt();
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
