#pragma once
// The select statement of the period overview, by employees or by operations.
#include <QDate>
#include <QStringList>

namespace kel {

// The period runs from 00:00 of `from` up to, not including, 00:00 of the day after `to`. Dates are
// written by the program as day.month.year with dots, which the database reads day first.
QStringList overviewStatement(bool byEmployees, const QDate& from, const QDate& to);

// Fields shown only in the employees overview, and only in the operations overview.
const QStringList& employeesOverviewFields();
const QStringList& operationsOverviewFields();

} // namespace kel
