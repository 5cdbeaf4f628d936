#include "reports/core/ReportFormat.h"

#include "data/core/Patterns.h"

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
    case QMetaType::QDate:
        return defaultDateText(v.toDate(), QLocale());
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        return defaultDateTimeText(dt.date(), dt.time(), QLocale());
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
