#pragma once
// Division of a day's norm hours into regular, overtime and additional hours, made on every save of a
// time record, and the checks that refuse such a save.
//
// Numbers follow the stored representation exactly: the worked time W is formed from the two integers at
// extended precision (long double) and rounded once to double; the capping step compares the doubles read
// back from the record, forms R + O at extended precision on weekdays and rounds each result to double once
// when it is stored.
#include "recording/core/DayRule.h"

#include <QDate>
#include <QString>

#include <optional>

namespace kel
{

// Day of the week numbered 1 = Sunday .. 7 = Saturday. An empty date counts as day zero of the date-time
// scale, 30.12.1899, a Saturday.
int dayOfWeekSundayFirst(const QDate& day);
// Saturday or Sunday (1 or 7 above). Only the date matters: 23:59 on a Friday is a weekday.
bool isWeekend(const QDate& day);

// The same for a day whose only days off are Saturday and Sunday.
DayClassification classifyDay(int hours, int minutes, const QDate& day, double normHours);

// The checks made before the division, in this order; the first that fails refuses the save.
enum class TimeRecordProblem {
    None,
    NegativeHours,   // "Sati ne mogu bito negativni!"
    NegativeMinutes, // "Minuti ne mogu bito negativni!"
    NoTimeEntered,   // "Sati i/ili minuti moraju biti uneti!" (only when the logged-in user's P3 is 0)
    NoEmployee,      // "Zaposleni mora biti unet!"
};

// Empty hours or minutes count as 0 (they are filled with 0 before the checks). `loggedUserP3` is the P3
// flag of the logged-in user; the no-time check applies only when it is 0.
TimeRecordProblem checkTimeRecord(std::optional<int> hours, std::optional<int> minutes, bool employeeEmpty,
                                  int loggedUserP3);
// The error text of a refused save; empty for None.
QString timeRecordProblemText(TimeRecordProblem problem);

} // namespace kel
