#pragma once
// Date-time grouping of a grid column: which values fall into one group, and the caption of a
// relative-to-today range.
#include <QDate>
#include <QString>
#include <QtGlobal>

namespace kel
{

enum class DateGroupMode : int {
    Default = 0,  // the view's own default: by date and time
    DateTime = 1, // the full date-time value
    Relative = 2, // twelve ranges relative to today; other dates form a group of their own day
    Hour = 3,     // hour of the day
    Date = 4,     // calendar day
    Month = 5,    // calendar month of a year
    Year = 6,     // year
};

DateGroupMode dateGroupModeFromInt(int v); // values outside 0..6 give Default

// The ranges of the relative mode, in the order they are tested.
enum class RelativeRange : int {
    Yesterday,
    Today,
    Tomorrow,
    LastWeek,
    ThisWeek,
    NextWeek,
    LastMonth,
    ThisMonth,
    NextMonth,
    LastYear,
    ThisYear,
    NextYear,
    OwnDay, // none of the ranges: the value's own calendar day
};

QString relativeRangeCaption(RelativeRange r); // "Yesterday", ... ; empty for OwnDay

// Buckets of wall-clock time stamps (milliseconds from Julian day 0) for one mode; `today` and the first day
// of the week are fixed when the grouping is set up.
class DateBuckets
{
public:
    DateBuckets(DateGroupMode mode, const QDate& today, Qt::DayOfWeek firstDayOfWeek = Qt::Monday);

    DateGroupMode mode() const { return m_mode; }
    // Equal keys: one group; keys order the groups (relative ranges in their order, then own days).
    qint64 key(qint64 wallMs) const;
    // The calendar day (Julian day) of a time stamp, also before Julian day 0.
    static qint64 dayOf(qint64 wallMs);
    // True when the key depends on the calendar day only (all time stamps of one day share it).
    bool keyedByDay() const
    {
        return m_mode == DateGroupMode::Date || m_mode == DateGroupMode::Month ||
               m_mode == DateGroupMode::Year || m_mode == DateGroupMode::Relative;
    }
    RelativeRange relativeRange(const QDate& d) const;

private:
    qint64 weekStart(qint64 julianDay) const;

    DateGroupMode m_mode;
    qint64 m_today;     // Julian day
    qint64 m_weekStart; // Julian day of the first day of today's week
    int m_firstDow;     // 1 = Monday .. 7 = Sunday
    int m_year;
    int m_month;
};

} // namespace kel
