#include "reports/core/ReportFormat.h"

#include "data/core/Patterns.h"
#include "data/core/WorkshopFormat.h"

#include <QDateTime>
#include <QLocale>

namespace kel
{

QString formatPlainNumber(double v)
{
    return defaultNumberText(v, NumberSymbols::fromLocale(QLocale()));
}

QString formatReportValue(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return {};
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return formatPlainNumber(v.toDouble());
    // Dates without a pattern in the workshop's form on every workstation, as the grid shows them.
    case QMetaType::QDate:
        return WorkshopFormat::date(v.toDate());
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        return WorkshopFormat::stamp(dt.date(), dt.time());
    }
    default:
        return v.toString();
    }
}

ReportValueFormat reportNumberPattern(const QString& pattern)
{
    // The workstation's separators are taken when the report is defined, once for all its cells.
    return [p = NumberPattern::parse(pattern), symbols = NumberSymbols::fromLocale(QLocale())](
               const QVariant& v) { return p.format(v.toDouble(), symbols); };
}

} // namespace kel
