#pragma once
// How report values become text: display patterns for numbers, the default text of plain values.
#include "reports/core/ReportDefinition.h"

#include <QDate>
#include <QString>

namespace kel
{

// A float written without a pattern: up to 15 significant digits, no grouping, the workstation's decimal
// separator ("12.5", "0", "1234.25"), as data/core/Patterns gives it.
QString formatPlainNumber(double v);

// The text of a non-empty value shown without a pattern: numbers as above, dates in the workstation's short
// date format, time stamps with its short time added, text as it is.
QString formatReportValue(const QVariant& v);

// A display pattern for numbers ("##.##", "###,##0.00;-###,##0.00;###,###.##"): up to three sections for
// positive, negative and zero values, 0 a digit always shown, # a digit shown when significant, a comma
// asks for thousands grouping (data/core/Patterns). The workstation's separators in force when the format
// is made are used for every value it formats.
ReportValueFormat reportNumberPattern(const QString& pattern);

} // namespace kel
