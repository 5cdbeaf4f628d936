#pragma once
// The printed payroll sheet "Platni spisak": A4 landscape, the column headings on every page, a row per line
// of the sheet (the hours of each kind over their rate and their amount, the fixed part and the total to
// pay) and the workshop's totals at the end.
#include "reports/core/PayrollSheet.h"
#include "reports/core/ReportDefinition.h"
#include "reports/core/ReportRows.h"

#include <memory>

namespace kel
{

// "Platni spisak": the title of the preview and of the print job.
QString payrollReportTitle();

// The definition for a sheet of the period `from`..`to`, printed on `printedOn`.
ReportDefinition makePayrollReport(const PayrollSheet& sheet, const QDate& from, const QDate& to,
                                   const QDate& printedOn);

// The sheet's lines as report rows (decimals as doubles, empty values empty).
std::unique_ptr<ReportTable> payrollReportRows(const PayrollSheet& sheet);

} // namespace kel
