#pragma once
// The words of closing and reopening paid months on the report page, and which closed months a period
// takes in.
#include <QDate>
#include <QList>
#include <QString>

namespace kel
{

// The closed months (first days, ascending) that lie within from .. to, in ascending order.
QList<QDate> closedMonthsWithin(const QList<QDate>& closed, const QDate& from, const QDate& to);

// "Zakljuceni meseci: oktobar 2026, novembar 2026"; "Zakljuceni meseci: nema" when there are none.
QString closedMonthsListText(const QList<QDate>& closed);

// "Period sadrzi zakljucen mesec: novembar 2026 (samo za citanje)", the plural for several months; empty
// when the period has none.
QString periodClosedText(const QList<QDate>& closedInPeriod);

// The question before closing, naming the month and the employees whose fixed pay part of that month is
// not booked (none: nothing more is said).
QString closeMonthQuestion(const QDate& month, const QStringList& fixedPartMissing = {});
// Told when the month to reopen is not closed.
QString monthNotClosedText(const QDate& month);
// The input box asking why a month is reopened.
QString reopenCaption();
QString reopenLabel(const QDate& month);

} // namespace kel
