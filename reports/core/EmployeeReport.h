#pragma once
// The printed employee report "Izvestaj za zaposlene": the definition `QuickRep1` over the rows of
// `qryIzvZap`, and the statement that fills `qryIzvZap` for a period.
#include "reports/core/ReportDefinition.h"

#include <QDate>
#include <QStringList>

namespace kel
{

// "Izvestaj za zaposlene": the title of the preview and of the print job.
QString employeeReportTitle();

// The fields `QuickRep1` reads from its rows. Hours, sums and pay values as numbers, `DATUM` as a date,
// `KORISNIK` as text.
QStringList employeeReportFields();

// The hour kinds the report's UKUP_SATI ("Ukupno") adds up: worked hours only, without absences, unlike
// the period overview's "Ukupno sati".
QStringList reportTotalHoursParts();

// The report definition: A4 portrait, 10 mm margins, one group per employee name, each on a new page, its
// header again on a page it continues on. The period, when given, stands in the title band.
ReportDefinition makeQuickRep1(const QDate& from = {}, const QDate& to = {});

// A date as the program writes it into statement text: day.month.year with dots ("01.12.2026"), which
// Firebird reads day first.
QString statementDate(const QDate& date);

// The select statement of `qryIzvZap`, line by line, for the days `from` to `to` inclusive: from 00:00 of
// `from` up to, not including, 00:00 of the day after `to`. Both dates must be valid.
QStringList izvZapStatement(const QDate& from, const QDate& to);

} // namespace kel
