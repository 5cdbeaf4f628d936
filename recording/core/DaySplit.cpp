/*
 * Puts the division of a day's hours into one line of text, worked out anew at each call from the
 * values passed in. dayOffOf settles the kind of day, recordSplitText divides the record again
 * with classifyDay and picks the division to explain, splitText words it and recordLineText adds
 * the absences. The date and the DayOff handed to the record functions must belong to the same
 * day, since both are tested together.
 */
#include "recording/core/DaySplit.h"

#include "data/core/Patterns.h"
#include "recording/core/Holidays.h"

#include <QLocale>
#include <QStringList>
#include <cmath>

namespace kel
{

namespace
{

// Hours with two decimals and the decimal separator the grids show numbers with, so that a figure reads the
// same in its cell and in the line under the grid.
QString hoursText(double hours)
{
    // Rounded before formatting so that a tiny negative such as -0.001 becomes a zero, which the
    // next line turns into a plain 0.0; it would otherwise print with a minus sign.
    const double rounded = std::round(hours * 100.0) / 100.0;
    return QString::number(rounded == 0.0 ? 0.0 : rounded, 'f', 2)
        .replace(QLatin1Char('.'), NumberSymbols::fromLocale(QLocale()).decimal);
}

// The worked time as hours and minutes ("9:30"), from W.
QString workedText(double worked)
{
    // W is a rounded double, so a time may come back a hair under its whole minute; truncation
    // would lose that minute. 9.5 gives 570, shown as 9:30.
    const qint64 minutes = qRound64(worked * 60.0);
    const qint64 h = minutes / 60;
    const qint64 m = std::abs(minutes % 60);
    return QStringLiteral("%1:%2").arg(h).arg(m, 2, 10, QLatin1Char('0'));
}

bool sameKinds(const HourKinds& a, const HourKinds& b)
{
    constexpr double eps = 1e-9;
    return std::fabs(a.regular - b.regular) < eps && std::fabs(a.overtime - b.overtime) < eps &&
           std::fabs(a.additional - b.additional) < eps;
}

} // namespace

DayOff dayOffOf(const QDate& day, const Holidays& holidays)
{
    DayOff off;
    if (holidays.isHoliday(day)) {
        off.kind = DayOff::Kind::Holiday;
        off.holidayName = holidays.name(day).trimmed();
    } else if (isWeekend(day)) {
        off.kind = DayOff::Kind::Weekend;
    }
    return off;
}

QString splitText(const DayClassification& c, const DayOff& off)
{
    QString line = QStringLiteral("radio %1 h, norma %2 h").arg(workedText(c.worked), hoursText(c.normHours));
    const HourKinds& k = c.result;
    const QString rest =
        QStringLiteral("prekovremeni %1 + dodatni %2").arg(hoursText(k.overtime), hoursText(k.additional));
    switch (off.kind) {
    case DayOff::Kind::None:
        return line + QStringLiteral(" → redovni %1 + ").arg(hoursText(k.regular)) + rest;
    case DayOff::Kind::Weekend:
        return line + QStringLiteral(", vikend: redovnih nema → ") + rest;
    case DayOff::Kind::Holiday: {
        // The space travels with the name, so a holiday without one reads "praznik:".
        const QString name = off.holidayName.isEmpty() ? QString() : QStringLiteral(" ") + off.holidayName;
        return line + QStringLiteral(", praznik%1: redovnih nema → ").arg(name) + rest;
    }
    }
    return line;
}

QString recordSplitText(int hours, int minutes, double normHours, const HourKinds& stored, const QDate& day,
                        const DayOff& off)
{
    const DayClassification now = classifyDay(hours, minutes, off.isOff(), normHours);
    // Stored hours that differ from the day-off division are tried against the weekday one. For
    // 9:30 worked and norm 10, today's rule gives 0 + 9.5 + 0.5; a stored 8 + 1.5 + 0.5 matches
    // the weekday division, which is then worded with an empty DayOff. Hours that match neither
    // get today's line.
    if (off.kind == DayOff::Kind::Holiday && !isWeekend(day) && !sameKinds(now.result, stored)) {
        const DayClassification before = classifyDay(hours, minutes, false, normHours);
        if (sameKinds(before.result, stored)) return splitText(before, DayOff{});
    }
    return splitText(now, off);
}

QString recordLineText(int hours, int minutes, double normHours, const HourKinds& stored, const QDate& day,
                       const DayOff& off, const AbsenceHours& a)
{
    QStringList absent;
    const auto add = [&absent](double h, const char* what) {
        if (h != 0) absent << QStringLiteral("%1 %2 h").arg(QLatin1String(what), hoursText(h));
    };
    add(a.annual, "godisnji odmor");
    add(a.sick, "bolovanje");
    add(a.absence, "odsustvo");
    add(a.holiday, "praznik");
    // A nonzero figure here, even the norm hours alone, keeps the split in the line. A record of
    // zeros without absences gets the split too, so the line is never empty.
    const bool worked = hours != 0 || minutes != 0 || normHours != 0 || stored.regular != 0 ||
                        stored.overtime != 0 || stored.additional != 0;
    if (!worked && !absent.isEmpty()) return absent.join(QStringLiteral(", "));
    const QString line = recordSplitText(hours, minutes, normHours, stored, day, off);
    return absent.isEmpty() ? line : line + QStringLiteral("; ") + absent.join(QStringLiteral(", "));
}

QString divideAgainQuestion(const QDate& day, int records)
{
    return QStringLiteral("Ponovo podeliti dan %1?\nSvi zapisi tog dana (%2) bice podeljeni na redovne, "
                          "prekovremene i dodatne sate po danasnjim pravilima i listi praznika.")
        .arg(day.toString(QStringLiteral("dd.MM.yyyy")))
        .arg(records);
}

} // namespace kel
