#pragma once
// The monthly fixed pay part: the month list, the instant a month's fixed part is stamped with, the
// texts of the run's questions and the statement that finds a fixed part already booked.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace kel
{

// "Januar" .. "Decembar"; item i is month i + 1.
QStringList fixedPartMonths();

// The last millisecond of the last day of `month` (1..12) in `year`.
QDateTime fixedPartInstant(int month, int year);

// A date as the run shows it and writes it into its statement: day.month.year with dots, which the
// database reads day first whatever the workstation's locale.
QString fixedPartDateText(const QDate& day);

// The first question of the run.
QString fixedPartConfirmText(const QString& monthText, const QDate& day);
// The question for an employee whose fixed part of that day is already booked.
QString fixedPartOverwriteText(const QString& employee, const QString& monthText);
// Told when more than one fixed part of that day is booked: `kept` was changed, `others` were left.
QString fixedPartExtraText(const QString& employee, const QString& monthText, qint64 kept,
                           const QList<qint64>& others);
// Told when a database error stops the run at `employee`; `done` got their fixed part before it.
QString fixedPartStoppedText(const QString& error, const QString& employee, const QStringList& done);

// The time records of an employee on a day that carry a fixed part, lowest key first.
QString fixedPartBookedSql(int zapid, const QDate& day);

} // namespace kel
