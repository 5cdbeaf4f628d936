/*
 * Supplies the calendar side of the hour division and the checks that come before it: a date is
 * reduced to a weekend flag for classifyDay, while checkTimeRecord picks the first problem, which
 * timeRecordProblemText then words.
 */
#include "recording/core/HourClassification.h"

namespace kel
{

int dayOfWeekSundayFirst(const QDate& day)
{
    if (!day.isValid()) return 7;   // 30.12.1899
    return day.dayOfWeek() % 7 + 1; // Qt: 1 = Monday .. 7 = Sunday
}

bool isWeekend(const QDate& day)
{
    const int d = dayOfWeekSundayFirst(day);
    // An empty date has number 7, so it counts as a weekend and gets no regular hours.
    return d == 1 || d == 7;
}

DayClassification classifyDay(int hours, int minutes, const QDate& day, double normHours)
{
    return classifyDay(hours, minutes, isWeekend(day), normHours);
}

TimeRecordProblem checkTimeRecord(std::optional<int> hours, std::optional<int> minutes, bool employeeEmpty,
                                  int loggedUserP3)
{
    const int h = hours.value_or(0);
    const int m = minutes.value_or(0);
    if (h < 0) return TimeRecordProblem::NegativeHours;
    if (m < 0) return TimeRecordProblem::NegativeMinutes;
    // Negatives are already refused, so this means both are exactly 0. A P3 other than 0 lets such
    // a record on to the employee check.
    if (h <= 0 && m <= 0 && loggedUserP3 == 0) return TimeRecordProblem::NoTimeEntered;
    if (employeeEmpty) return TimeRecordProblem::NoEmployee;
    return TimeRecordProblem::None;
}

QString timeRecordProblemText(TimeRecordProblem problem)
{
    switch (problem) {
    case TimeRecordProblem::None:
        return {};
    case TimeRecordProblem::NegativeHours:
        return QStringLiteral("Sati ne mogu bito negativni!");
    case TimeRecordProblem::NegativeMinutes:
        return QStringLiteral("Minuti ne mogu bito negativni!");
    case TimeRecordProblem::NoTimeEntered:
        return QStringLiteral("Sati i/ili minuti moraju biti uneti!");
    case TimeRecordProblem::NoEmployee:
        return QStringLiteral("Zaposleni mora biti unet!");
    }
    return {};
}

} // namespace kel
