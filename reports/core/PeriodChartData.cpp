/*
 * Sums norm and worked hours from chosen overview rows into a grid of employees by months, and
 * totals that grid by month, by employee or as a whole. fromOverview first collects each row's
 * hours along with the employees and the range of months, and fills the cells once both are known.
 * m_cells holds one employee's months after another's, and the totals rely on that layout. Sums
 * stay in Exact until complete, when hours() turns them into chart figures.
 */
#include "reports/core/PeriodChartData.h"

#include "data/core/DataSet.h"

#include <QHash>
#include <algorithm>
#include <climits>
#include <unordered_set>

namespace kel
{

namespace
{

// Numbers months consecutively across years: March 2024 is 2024 * 12 + 2 = 24290, and monthStart
// turns 24290 back into 1 March 2024.
int monthIndex(const QDate& d)
{
    return d.year() * 12 + d.month() - 1;
}
QDate monthStart(int index)
{
    return QDate(index / 12, index % 12 + 1, 1);
}

} // namespace

PeriodChartData PeriodChartData::fromOverview(const DataSet& ds, const std::vector<int>& records,
                                              bool byOperations)
{
    PeriodChartData out;
    if (!ds.isOpen() || records.empty()) return out;

    const int fEvid = ds.fieldIndex(QStringLiteral("EVID"));
    const int fZapid = ds.fieldIndex(QStringLiteral("ZAPID"));
    const int fName = ds.fieldIndex(QStringLiteral("NAZIV"));
    const int fTime = ds.fieldIndex(QStringLiteral("VREME"));
    const int fHours = ds.fieldIndex(QStringLiteral("RADIO_SATI"));
    const int fMinutes = ds.fieldIndex(QStringLiteral("RADIO_MINUTA"));
    const int fRegular = ds.fieldIndex(QStringLiteral("REDOVNI_SATI"));
    const int fOvertime = ds.fieldIndex(QStringLiteral("PREKOVREMENI_SATI"));
    const int fAdditional = ds.fieldIndex(QStringLiteral("DODATNI_SATI"));
    const int fEntryNorm = ds.fieldIndex(QStringLiteral("ZARADJENO_SATI"));

    struct RowHours {
        int employee;
        int month;
        Exact hours;
    };
    std::vector<RowHours> rows;
    rows.reserve(records.size());
    QHash<int, int> employeeOf; // ZAPID -> index into `found`
    QList<Employee> found;
    std::unordered_set<qint64> seenRecords;
    int firstMonth = INT_MAX;
    int lastMonth = INT_MIN;

    for (int r : records) {
        const Value time = ds.cell(r, fTime);
        // Skipped before the employee is noted, so someone whose rows all lack a time doesn't
        // appear in the chart.
        if (time.isNull()) continue;
        const int zapid = int(ds.cell(r, fZapid).toInt());
        auto it = employeeOf.constFind(zapid);
        if (it == employeeOf.constEnd()) {
            it = employeeOf.insert(zapid, int(found.size()));
            found.append({zapid, ds.cell(r, fName).toString().trimmed()});
        }
        const int month = monthIndex(wall::toDate(time.wallMs()));
        firstMonth = std::min(firstMonth, month);
        lastMonth = std::max(lastMonth, month);

        Exact h;
        // An operation row brings its own norm hours. Otherwise the norm is the record's regular,
        // overtime and additional hours together.
        if (byOperations) {
            h.norm.add(ds.number(r, fEntryNorm));
        } else {
            h.norm.add(ds.number(r, fRegular));
            h.norm.add(ds.number(r, fOvertime));
            h.norm.add(ds.number(r, fAdditional));
        }
        // Worked time belongs to the time record, and several operation rows may share one EVID.
        // Just the first of them adds it: 7 hours 30 minutes count as 7.5 once, however many rows
        // follow.
        if (seenRecords.insert(ds.cell(r, fEvid).toInt()).second)
            h.worked.add(double(ds.cell(r, fHours).toInt()) + double(ds.cell(r, fMinutes).toInt()) / 60.0);
        rows.push_back({*it, month, h});
    }
    // Reached with no employees when none of the rows had a time; the month range is then still
    // unset.
    if (found.isEmpty()) return out;

    // Employees in name order; the rows keep the index they were found under, so map it.
    std::vector<int> order(size_t(found.size()));
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const int byName = QString::localeAwareCompare(found[a].name, found[b].name);
        return byName != 0 ? byName < 0 : found[a].zapid < found[b].zapid;
    });
    // The inverse of `order`: if order is 2, 0, 1, the employee found first goes to position 1.
    std::vector<int> position(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        position[size_t(order[i])] = int(i);
        out.m_employees.append(found[order[i]]);
    }

    // Months without rows are included, so November to February gives four columns even if
    // December is empty.
    for (int m = firstMonth; m <= lastMonth; ++m)
        out.m_months.append(monthStart(m));
    const int monthCount = int(out.m_months.size());
    out.m_cells.assign(size_t(out.m_employees.size() * monthCount), Exact{});
    // With four months, the employee at position 2 and the second month lead to cell 2 * 4 + 1 =
    // 9.
    for (const RowHours& row : rows)
        out.m_cells[size_t(position[size_t(row.employee)] * monthCount + row.month - firstMonth)].add(
            row.hours);
    return out;
}

// `month` is an index into m_months, not a calendar month, and must lie within that list. The sum
// steps from one employee's block to the next.
ChartHours PeriodChartData::monthTotal(int month) const
{
    Exact sum;
    for (int e = 0; e < m_employees.size(); ++e)
        sum.add(m_cells[size_t(e * m_months.size() + month)]);
    return sum.hours();
}

ChartHours PeriodChartData::employeeTotal(int employee) const
{
    Exact sum;
    for (int m = 0; m < m_months.size(); ++m)
        sum.add(m_cells[size_t(employee * m_months.size() + m)]);
    return sum.hours();
}

ChartHours PeriodChartData::total() const
{
    Exact sum;
    for (const Exact& c : m_cells)
        sum.add(c);
    return sum.hours();
}

} // namespace kel
