#pragma once
// The workshop's own forms of dates, times and month names, the same on every workstation whatever its
// system locale: day.month.year with dots, the 24-hour clock, Serbian month names in Latin script.
// Used wherever a value has no display pattern of its own (grid cells, group captions, the filter's
// texts); a pattern given for a field still decides how that field is shown.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace kel
{

class WorkshopFormat
{
public:
    // Patterns in Qt's notation (QDate::toString, QDateTimeEdit::setDisplayFormat).
    static QString datePattern() { return QStringLiteral("dd.MM.yyyy"); }
    static QString dateTimePattern() { return QStringLiteral("dd.MM.yyyy HH:mm"); }

    static QString date(const QDate& d);         // "25.11.2026"; empty for an invalid date
    static QString time(const QTime& t);         // "07:05", "17:30"; empty for an invalid time
    static QString dateTime(const QDateTime& v); // "25.11.2026 17:30"
    // A time stamp with no pattern: the date and the time, or the date alone at exactly midnight.
    static QString stamp(const QDate& d, const QTime& t);

    // "januar" .. "decembar"; empty outside 1..12.
    static QString monthName(int month);
    // "novembar 2026": the caption of a month.
    static QString monthOfYear(const QDate& d);

    // Typed text back into a value: "25.11.2026", "25.11.2026 17:30" or "25.11.2026 17:30:15"; invalid for
    // any other text.
    static QDate parseDate(const QString& text);
    static QDateTime parseDateTime(const QString& text); // a date alone gives midnight
};

} // namespace kel
