#pragma once
// The select statement of the period overview, by employees or by operations.
#include <QDate>
#include <QStringList>

namespace kel {

// The period runs from 00:00 of `from` up to, not including, 00:00 of the day after `to`. Dates are
// written by the program as day.month.year with dots, which the database reads day first.
// The employees overview ends its select list with the rates of overtime, sick leave, annual leave, absence
// and public holidays (VRDNOST_SATA_OT, _BOL, _GOD, _ODS, _PR), beside VREDNOST_SATA: the rates its pay
// values were made with.
QStringList overviewStatement(bool byEmployees, const QDate& from, const QDate& to);

// Fields shown only in the employees overview, and only in the operations overview.
const QStringList& employeesOverviewFields();
const QStringList& operationsOverviewFields();

// The summed fields that hold figures of the time record (its hours, absences, fixed part and pay): in the
// operations overview they stand on each of its operation rows, and sums take them once per time record.
// The other summed fields (quantity, norm hours of the operation) are the row's own.
const QStringList& overviewDayFigureFields();

// The seven hour kinds the overview's UKUP_SATI adds up, in the statement's order.
const QStringList& overviewTotalHoursParts();

} // namespace kel
