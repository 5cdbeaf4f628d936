// The texts a grid model shows beside its cells: group captions and rows, footer and group-footer sums.
#include "workbench/core/GridModel.h"

#include "workbench/core/ShownTexts.h"
#include "workbench/core/SummaryPatterns.h"

#include "data/core/DataSet.h"
#include "data/core/Patterns.h"
#include "data/core/WorkshopFormat.h"
#include "kernel/core/Clock.h"
#include "kernel/core/Guard.h"

#include <QHash>
#include <QLocale>
#include <algorithm>
#include <optional>

namespace kel
{

// Gives one line per footer summary of the column, in the order of m_summaries. A summary whose
// value is null still takes its line, left empty.
QString GridModel::footerText(const GridColumn* column) const
{
    QStringList parts;
    // Counts the footer summaries of all columns, because m_engine.footer() is read by that
    // position. With a group sum on A, then footer sums on A and B, the text for B comes from
    // footer[1]; stepping only on B's own summaries would pick A's value.
    size_t fi = 0;
    const auto& footer = m_engine.footer();
    for (const SummaryItem& s : m_summaries) {
        if (s.group) continue;
        if (s.column == column && fi < footer.size()) parts << summaryText(s, footer[fi]);
        ++fi;
    }
    return parts.join(QLatin1Char('\n'));
}

// The item's own format comes first, then the column's. A count does not borrow the column's
// format: an Int count of 12 over a date column stays "12" unless the item has a format itself.
QString GridModel::summaryText(const SummaryItem& item, const Value& v) const
{
    if (v.isNull()) return {};
    QString pattern = item.format;
    if (pattern.isEmpty() && item.kind != SummaryKind::Count) pattern = item.column->effectiveFormat();
    // Created at the first value that is not null and kept by the model for later calls.
    if (!m_summaryPatterns) m_summaryPatterns = std::make_unique<SummaryPatterns>();
    SummaryPatterns& sp = *m_summaryPatterns;
    const QLocale loc;
    switch (v.type()) {
    case Value::Type::Int:
        return pattern.isEmpty() ? QString::number(v.toInt())
                                 : sp.parsed(pattern).number.format(double(v.toInt()), sp.symbolsFor(loc));
    case Value::Type::Double:
        return sp.parsed(pattern).number.format(v.toDouble(), sp.symbolsFor(loc));
    case Value::Type::Decimal:
        // Units and scale are handed over as they are, without the conversion to double that an
        // Int with a pattern goes through.
        return sp.parsed(pattern).number.formatDecimal(v.decimal().units, v.decimal().scale,
                                                       sp.symbolsFor(loc));
    case Value::Type::Date:
        return pattern.isEmpty() ? WorkshopFormat::date(v.toDate())
                                 : sp.dateTime(pattern).format(v.toDateTime(), loc);
    case Value::Type::Timestamp: {
        const QDateTime dt = v.toDateTime();
        return pattern.isEmpty() ? WorkshopFormat::stamp(dt.date(), dt.time())
                                 : sp.dateTime(pattern).format(dt, loc);
    }
    default:
        return v.toString();
    }
}

QString GridModel::groupFooterText(const GroupNode* node, const GridColumn* column) const
{
    // The summaries' texts one a line; most columns have one, which is then the whole text.
    QString text;
    // A flag, not a test for empty text: when the first sum is null and the second shows 5, the
    // result has to be an empty line and then 5, as in footerText.
    bool first = true;
    // Position among the group summaries of all columns; GridModel::walk counts the same way when
    // it reads the sums.
    size_t gi = 0;
    for (const SummaryItem& s : m_summaries) {
        if (!s.group) continue;
        if (s.column == column && gi < node->sums.size()) {
            if (first)
                text = summaryText(s, node->sums[gi]);
            else
                text += QLatin1Char('\n') + summaryText(s, node->sums[gi]);
            first = false;
        }
        ++gi;
    }
    return text;
}

QString GridModel::groupCaption(const GroupNode* node) const
{
    if (!node || node->level < 0 || node->level >= int(m_groupCols.size())) return {};
    GridColumn* c = m_groupCols[size_t(node->level)];
    // One record stands for the whole group, and its value makes the text below.
    const int record = m_engine.groupRecord(node);
    QString text;
    const DataSet* ds = m_engine.dataSet();
    const int f = c->fieldIndex();
    if (ds && f >= 0 && (ds->field(f).kind == FieldKind::Timestamp || ds->field(f).kind == FieldKind::Date)) {
        const Value v = ds->cell(record, f);
        // A null date leaves the text empty, so the caption ends after the colon.
        if (!v.isNull()) {
            const QDate d = v.toDate();
            switch (c->dateGrouping()) {
            case DateGroupMode::Date:
                text = WorkshopFormat::date(d);
                break;
            case DateGroupMode::Month:
                text = WorkshopFormat::monthOfYear(d);
                break;
            case DateGroupMode::Year:
                text = QString::number(d.year());
                break;
            case DateGroupMode::Hour:
                // Padded to two digits: any time from 7:00 to 7:59 gives "07:00".
                text = QStringLiteral("%1:00").arg(v.toDateTime().time().hour(), 2, 10, QLatin1Char('0'));
                break;
            case DateGroupMode::Relative: {
                const RelativeRange r = m_engine.relativeRange(node->level, v.wallMs());
                // A group that covers a single day is named by its date, the wider ranges by their
                // caption.
                text = r == RelativeRange::OwnDay ? WorkshopFormat::date(d) : relativeRangeCaption(r);
                break;
            }
            case DateGroupMode::Default:
            case DateGroupMode::DateTime:
                text = c->displayText(record);
                break;
            }
        }
    } else {
        text = c->displayText(record);
    }
    return c->caption() + QStringLiteral(" : ") + text;
}

QString GridModel::groupRowText(const GroupNode* node) const
{
    if (!node) return {};
    return groupCaption(node) + QStringLiteral(" (") + QString::number(node->recordCount()) +
           QLatin1Char(')');
}

} // namespace kel
