#pragma once
// A workshop's year on a fresh database, at the volume the program meets in use: 30 employees, every
// working day with its operations, days of sick leave, annual leave, absence and public holidays, the
// monthly fixed part of those who have one, a few days worked without operations and a few Saturdays.
// Hours and quantities vary the way recorded ones do (quarter hours of worked time, norm hours of four
// places), so sums meet display roundings that fall on ties. Written in one transaction with prepared
// statements: a couple of seconds on the embedded engine.
#include "data/core/Firebird.h"

#include <QDate>

namespace kel::test
{

struct YearOfWork {
    QDate from; // the first and last day holding records
    QDate to;
    int employees = 0;
    int timeRecords = 0;
    int operations = 0;
};

// Employees get the keys 1..`employees` (no logins); the catalogue holds twelve operations. Rates are whole
// amounts, so every pay value of a row is exact at its four places. `rowsWithEmptyHours` time records, as an
// older workstation may leave them, have an empty absence kind (their total hours are then empty too).
YearOfWork seedYearOfWork(Database& db, int year, int employees = 30, int rowsWithEmptyHours = 3);

} // namespace kel::test
