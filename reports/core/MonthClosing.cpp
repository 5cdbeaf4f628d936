/*
 * Selects the closed months a period touches and words the messages about closing and reopening. A
 * month is passed around as a date on its first day and becomes text through
 * WorkshopFormat::monthOfYear. The result of closedMonthsWithin is what periodClosedText expects.
 */
#include "reports/core/MonthClosing.h"

#include "data/core/WorkshopFormat.h"

#include <QStringList>

namespace kel
{

namespace
{

QString names(const QList<QDate>& months)
{
    QStringList out;
    for (const QDate& m : months)
        out << WorkshopFormat::monthOfYear(m);
    return out.join(QStringLiteral(", "));
}

} // namespace

QList<QDate> closedMonthsWithin(const QList<QDate>& closed, const QDate& from, const QDate& to)
{
    QList<QDate> within;
    if (!from.isValid() || !to.isValid() || from > to) return within;
    // The start is moved back to the first of its month, because a period beginning mid-month
    // still touches that month. For 15 October to 1 November both 1 October and 1 November
    // qualify; compared with the 15th, October would be missed. An invalid or reversed period
    // yields an empty list.
    const QDate firstMonth(from.year(), from.month(), 1);
    for (const QDate& m : closed)
        if (m >= firstMonth && m <= to) within << m;
    return within;
}

QString closedMonthsListText(const QList<QDate>& closed)
{
    return QStringLiteral("Zakljuceni meseci: ") +
           (closed.isEmpty() ? QStringLiteral("nema") : names(closed));
}

QString periodClosedText(const QList<QDate>& closedInPeriod)
{
    if (closedInPeriod.isEmpty()) return {};
    if (closedInPeriod.size() == 1)
        return QStringLiteral("Period sadrzi zakljucen mesec: %1 (samo za citanje)")
            .arg(names(closedInPeriod));
    return QStringLiteral("Period sadrzi zakljucene mesece: %1 (samo za citanje)").arg(names(closedInPeriod));
}

QString closeMonthQuestion(const QDate& month, const QStringList& fixedPartMissing)
{
    QString text = QStringLiteral("Zakljuciti mesec %1?\nPosle zakljucenja se njegovi zapisi vise ne mogu "
                                  "menjati, dok se mesec ponovo ne otvori.")
                       .arg(WorkshopFormat::monthOfYear(month));
    // The warning is filled in separately from the question. The count goes in before the names,
    // so a percent sign in a name is not taken for a place marker.
    if (!fixedPartMissing.isEmpty())
        text +=
            QStringLiteral("\n\nPaznja: fiksni deo zarade za ovaj mesec nije upisan zaposlenima (%1): %2.")
                .arg(fixedPartMissing.size())
                .arg(fixedPartMissing.join(QStringLiteral(", ")));
    return text;
}

QString monthNotClosedText(const QDate& month)
{
    return QStringLiteral("Mesec %1 nije zakljucen.").arg(WorkshopFormat::monthOfYear(month));
}

QString reopenCaption()
{
    return QStringLiteral("Otvori mesec");
}

QString reopenLabel(const QDate& month)
{
    return QStringLiteral("Razlog ponovnog otvaranja meseca %1:").arg(WorkshopFormat::monthOfYear(month));
}

} // namespace kel
