#pragma once
// Pay rates valid from a date. An employee's six hour rates are kept dated in ZAPOSLENI_SATNICE by the
// database's own triggers: inserting an employee, or changing any of the six rates in ZAPOSLENI, stores
// the new rates valid from the day the writing transaction names (setRatesValidFrom), or from the first
// day of the current month when it names none. A time record is paid at the rates in force on its day:
// the row with the latest VAZI_OD not after that day; a day before the employee's first row takes the
// first row. ZAPOSLENI's own rate columns show the rates in force today.
#include "data/core/Firebird.h"

#include <QDate>
#include <QList>
#include <optional>

namespace kel
{

// The six rates in the order of ZAPOSLENI's columns, as the pay statements use them.
struct HourRates {
    QDate validFrom;
    Value regular;  // VREDNOST_SATA: regular and additional hours
    Value leave;    // VRDNOST_SATA_GOD: annual leave
    Value sick;     // VRDNOST_SATA_BOL: sick leave
    Value absence;  // VRDNOST_SATA_ODS
    Value overtime; // VRDNOST_SATA_OT
    Value holiday;  // VRDNOST_SATA_PR
};

// The six rate columns, by their names in ZAPOSLENI and ZAPOSLENI_SATNICE.
const QStringList& rateColumns();

// Names the day from which the rates written next in `tra` (an update of ZAPOSLENI's rate columns, or a
// new employee) are valid. Set it in the same transaction, before the write; it holds until that
// transaction ends.
void setRatesValidFrom(Database& db, Transaction& tra, const QDate& day);

// The rates in force on `day` for the employee, read in `tra`; empty when the employee has no dated rates.
std::optional<HourRates> ratesOn(Database& db, Transaction& tra, int zapid, const QDate& day);
// Every dated row of the employee, oldest first.
QList<HourRates> rateHistory(Database& db, Transaction& tra, int zapid);

// The time records stamped from 00:00 of `from` up to, not including, 00:00 of the day after `to`, as a
// derived table named `alias` for a pay statement's from clause: every column of EVID_VREMENA and
// SATNICA_OD, the day of the employee's dated rates in force on the record's day (null for an employee
// without dated rates). Dates are written by the program as day.month.year, which the database reads day
// first.
QString timeRecordsWithRatesDay(const QString& alias, const QDate& from, const QDate& to);
// The pay statements' lookup of the rates in force on each time record's day, for records read through
// timeRecordsWithRatesDay under `recordAlias`: a left join that gives the rates under `ratesAlias`
// ("left join zaposleni_satnice s on ...").
QString ratesInForceJoin(const QString& recordAlias, const QString& ratesAlias);
// The rate of `column` (one of rateColumns()) in force, for the select list of a statement using the join
// and joining the employee as `employeeAlias`. An employee without dated rates (rows written while the
// triggers were off) is paid at the employee's own columns, as before the rates were dated.
QString rateInForce(const QString& column, const QString& employeeAlias, const QString& ratesAlias);

} // namespace kel
