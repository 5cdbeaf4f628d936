#include "recording/core/DaySplit.h"

#include "recording/core/Holidays.h"

#include <cmath>

namespace kel
{

namespace
{

// Hours with two decimals and the workshop's decimal comma.
QString hoursText(double hours)
{
    const double rounded = std::round(hours * 100.0) / 100.0;
    return QString::number(rounded == 0.0 ? 0.0 : rounded, 'f', 2)
        .replace(QLatin1Char('.'), QLatin1Char(','));
}

// The worked time as hours and minutes ("9:30"), from W.
QString workedText(double worked)
{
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
    if (off.kind == DayOff::Kind::Holiday && !isWeekend(day) && !sameKinds(now.result, stored)) {
        const DayClassification before = classifyDay(hours, minutes, false, normHours);
        if (sameKinds(before.result, stored)) return splitText(before, DayOff{});
    }
    return splitText(now, off);
}

QString divideAgainQuestion(const QDate& day, int records)
{
    return QStringLiteral("Ponovo podeliti dan %1?\nSvi zapisi tog dana (%2) bice podeljeni na redovne, "
                          "prekovremene i dodatne sate po danasnjim pravilima i listi praznika.")
        .arg(day.toString(QStringLiteral("dd.MM.yyyy")))
        .arg(records);
}

} // namespace kel
