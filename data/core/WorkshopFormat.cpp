/*
 * Turns dates and times into fixed text, and typed text back into values, without consulting the
 * system locale. The longer forms are joined from the date and time forms, which give an empty
 * text for an invalid value. Output is built digit by digit while reading uses the header's
 * patterns, so the two must change together if shown text is to be readable again.
 */
#include "data/core/WorkshopFormat.h"

#include <QStringList>

namespace kel
{

namespace
{

// Two digits from 0..99 without going through a locale.
void appendTwo(QString& out, int v)
{
    out.append(QChar(u'0' + v / 10));
    out.append(QChar(u'0' + v % 10));
}

} // namespace

QString WorkshopFormat::date(const QDate& d)
{
    if (!d.isValid()) return {};
    QString out;
    out.reserve(10);
    appendTwo(out, d.day());
    out.append(u'.');
    appendTwo(out, d.month());
    out.append(u'.');
    const int y = d.year();
    // The year goes out as two pairs: 2026 gives 20 and 26, the year 5 gives 0005. Outside 0..9999
    // a pair would no longer fit two digits, so the plain number is written.
    if (y >= 0 && y <= 9999) {
        appendTwo(out, y / 100);
        appendTwo(out, y % 100);
    } else {
        out.append(QString::number(y));
    }
    return out;
}

QString WorkshopFormat::time(const QTime& t)
{
    if (!t.isValid()) return {};
    QString out;
    out.reserve(5);
    appendTwo(out, t.hour());
    out.append(u':');
    appendTwo(out, t.minute());
    return out;
}

QString WorkshopFormat::dateTime(const QDateTime& v)
{
    if (!v.isValid()) return {};
    return date(v.date()) + u' ' + time(v.time());
}

QString WorkshopFormat::stamp(const QDate& d, const QTime& t)
{
    // The test is to the millisecond although seconds are not shown: 00:00:30 still adds "00:00"
    // to the date.
    if (!t.isValid() || t.msecsSinceStartOfDay() == 0) return date(d);
    return date(d) + u' ' + time(t);
}

QString WorkshopFormat::monthName(int month)
{
    static const char* const names[] = {"januar", "februar", "mart",      "april",   "maj",      "jun",
                                        "jul",    "avgust",  "septembar", "oktobar", "novembar", "decembar"};
    if (month < 1 || month > 12) return {};
    return QString::fromLatin1(names[month - 1]);
}

QString WorkshopFormat::monthOfYear(const QDate& d)
{
    if (!d.isValid()) return {};
    return monthName(d.month()) + u' ' + QString::number(d.year());
}

QDate WorkshopFormat::parseDate(const QString& text)
{
    return QDate::fromString(text.trimmed(), datePattern());
}

QDateTime WorkshopFormat::parseDateTime(const QString& text)
{
    const QString t = text.trimmed();
    // A pattern must match the whole text, so seconds need a try of their own; text without a time
    // fails both and is read as a date.
    for (const QString& pattern : {dateTimePattern(), dateTimePattern() + QStringLiteral(":ss")}) {
        const QDateTime v = QDateTime::fromString(t, pattern);
        if (v.isValid()) return v;
    }
    const QDate d = parseDate(t);
    return d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
}

} // namespace kel
