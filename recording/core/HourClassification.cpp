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
    return d == 1 || d == 7;
}

double workedHours(int hours, int minutes)
{
    const long double w = static_cast<long double>(hours) + static_cast<long double>(minutes) / 60.0L;
    return static_cast<double>(w);
}

HourKinds divideWorkedTime(double worked, bool weekend)
{
    HourKinds k;
    if (weekend) {
        k.regular = 0;
        k.overtime = worked;
    } else if (worked > WorkingDayHours) {
        k.regular = WorkingDayHours;
        k.overtime = worked - WorkingDayHours;
    } else {
        k.regular = worked;
        k.overtime = 0;
    }
    return k;
}

HourKinds capByNormHours(double regular, double overtime, double normHours, bool weekend)
{
    const long double n = normHours;
    HourKinds k{regular, overtime, 0};
    if (weekend) {
        if (overtime >= normHours) {
            k.regular = 0;
            k.overtime = normHours;
            k.additional = 0;
        } else {
            k.additional = static_cast<double>(n - static_cast<long double>(overtime));
        }
        return k;
    }
    if (regular >= normHours) {
        k.regular = normHours;
        k.overtime = 0;
        k.additional = 0;
        return k;
    }
    const long double sum = static_cast<long double>(regular) + static_cast<long double>(overtime);
    if (sum >= n) {
        k.overtime = static_cast<double>(n - static_cast<long double>(regular));
        k.additional = 0;
    } else {
        k.additional = static_cast<double>(n - sum);
    }
    return k;
}

DayClassification classifyDay(int hours, int minutes, bool dayOff, double normHours)
{
    DayClassification c;
    c.worked = workedHours(hours, minutes);
    c.normHours = normHours;
    c.first = divideWorkedTime(c.worked, dayOff);
    c.result = capByNormHours(c.first.regular, c.first.overtime, normHours, dayOff);
    return c;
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
