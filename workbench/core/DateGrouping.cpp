/*
 * Turns wall-clock time stamps into integer keys, so that rows are grouped and ordered by
 * comparing numbers alone. key() finds the stamp's day first, then derives the hour, month, year
 * or relative range as the mode asks. The reference day is taken once, at construction, so keys
 * from one object agree even when midnight passes.
 */
#include "workbench/core/DateGrouping.h"

namespace kel
{

namespace
{
constexpr qint64 kMsPerDay = 86400000;

// Division in C++ truncates toward zero; this rounds down. A stamp of -1 ms gives q = 0 with a
// remainder, which is lowered to day -1.
qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}
} // namespace

DateGroupMode dateGroupModeFromInt(int v)
{
    return (v >= 0 && v <= 6) ? DateGroupMode(v) : DateGroupMode::Default;
}

QString relativeRangeCaption(RelativeRange r)
{
    switch (r) {
    case RelativeRange::Yesterday:
        return QStringLiteral("Yesterday");
    case RelativeRange::Today:
        return QStringLiteral("Today");
    case RelativeRange::Tomorrow:
        return QStringLiteral("Tomorrow");
    case RelativeRange::LastWeek:
        return QStringLiteral("Last week");
    case RelativeRange::ThisWeek:
        return QStringLiteral("This week");
    case RelativeRange::NextWeek:
        return QStringLiteral("Next week");
    case RelativeRange::LastMonth:
        return QStringLiteral("Last month");
    case RelativeRange::ThisMonth:
        return QStringLiteral("This month");
    case RelativeRange::NextMonth:
        return QStringLiteral("Next month");
    case RelativeRange::LastYear:
        return QStringLiteral("Last year");
    case RelativeRange::ThisYear:
        return QStringLiteral("This year");
    case RelativeRange::NextYear:
        return QStringLiteral("Next year");
    case RelativeRange::OwnDay:
        break;
    }
    return {};
}

DateBuckets::DateBuckets(DateGroupMode mode, const QDate& today, Qt::DayOfWeek firstDayOfWeek)
    : m_mode(mode == DateGroupMode::Default ? DateGroupMode::DateTime : mode), m_today(today.toJulianDay()),
      m_firstDow(int(firstDayOfWeek)), m_year(today.year()), m_month(today.month())
{
    // Set in the body because weekStart() reads m_firstDow, which is declared, and so initialised,
    // after m_weekStart.
    m_weekStart = weekStart(m_today);
}

qint64 DateBuckets::weekStart(qint64 jd) const
{
    // Julian day 0 is a Monday: day of week 1..7 = (jd mod 7) + 1.
    const int dow = int(((jd % 7) + 7) % 7) + 1;
    // With weeks from Sunday (7), a Wednesday (3) goes back (3 - 7 + 7) % 7 = 3 days.
    const int back = (dow - m_firstDow + 7) % 7;
    return jd - back;
}

// The first match wins, so the narrow ranges must be tested before the wide ones: yesterday also
// lies in this or last week.
RelativeRange DateBuckets::relativeRange(const QDate& d) const
{
    const qint64 jd = d.toJulianDay();
    if (jd == m_today - 1) return RelativeRange::Yesterday;
    if (jd == m_today) return RelativeRange::Today;
    if (jd == m_today + 1) return RelativeRange::Tomorrow;
    const qint64 ws = weekStart(jd);
    if (ws == m_weekStart - 7) return RelativeRange::LastWeek;
    if (ws == m_weekStart) return RelativeRange::ThisWeek;
    if (ws == m_weekStart + 7) return RelativeRange::NextWeek;
    // Counting months from year 0 carries over the new year: December 2024 is 24300, January 2025
    // is 24301.
    const int months = d.year() * 12 + d.month() - (m_year * 12 + m_month);
    if (months == -1) return RelativeRange::LastMonth;
    if (months == 0) return RelativeRange::ThisMonth;
    if (months == 1) return RelativeRange::NextMonth;
    const int years = d.year() - m_year;
    if (years == -1) return RelativeRange::LastYear;
    if (years == 0) return RelativeRange::ThisYear;
    if (years == 1) return RelativeRange::NextYear;
    return RelativeRange::OwnDay;
}

qint64 DateBuckets::dayOf(qint64 wallMs)
{
    return floorDiv(wallMs, kMsPerDay);
}

qint64 DateBuckets::key(qint64 ms) const
{
    const qint64 day = dayOf(ms);
    switch (m_mode) {
    case DateGroupMode::Default:
    case DateGroupMode::DateTime:
        return ms;
    case DateGroupMode::Hour:
        return (ms - day * kMsPerDay) / 3600000;
    case DateGroupMode::Date:
        return day;
    case DateGroupMode::Month: {
        const QDate d = QDate::fromJulianDay(day);
        // Consecutive months get consecutive keys, also from December to January.
        return qint64(d.year()) * 12 + (d.month() - 1);
    }
    case DateGroupMode::Year:
        return QDate::fromJulianDay(day).year();
    case DateGroupMode::Relative: {
        const RelativeRange r = relativeRange(QDate::fromJulianDay(day));
        // Yesterday becomes -100 and NextYear -89, below the positive Julian day numbers of own
        // days.
        if (r != RelativeRange::OwnDay) return qint64(r) - 100; // the ranges come first, in their order
        return day;
    }
    }
    return ms;
}

} // namespace kel
