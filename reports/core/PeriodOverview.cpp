/*
 * Gives the period overview its statement, fills in each row's total and decides whether rows may
 * be deleted or changed. The constructor sets the object as the rules of the shared dataset, and
 * the before, within and calculate methods are its hooks. A delete of several rows goes through
 * confirmSelection first; while m_selectionConfirmed then answers true, beforeDelete neither reads
 * the closed months again nor repeats the question. A single delete does both in beforeDelete. A
 * hook refuses through abortSilently, confirmSelection by returning false.
 */
#include "reports/core/PeriodOverview.h"

#include "data/core/DataModule.h"
#include "kernel/core/Guard.h"
#include "kernel/core/Prompt.h"
#include "recording/core/ClosedMonths.h"
#include "reports/core/OverviewStatement.h"

#include <algorithm>

namespace kel
{

PeriodOverview::PeriodOverview(DataModule& dm, Prompt* prompt) : m_dm(dm), m_prompt(prompt)
{
    dm.TableDataSet.setRules(this);
}

DataSet& PeriodOverview::dataSet() const
{
    return m_dm.TableDataSet;
}

void PeriodOverview::setPeriod(bool byEmployees, const QDate& from, const QDate& to)
{
    DataSet& t = m_dm.TableDataSet;
    // Closed before the dates are checked, so after a bad period the overview stays closed instead
    // of showing rows of other dates.
    t.close();
    if (!from.isValid() || !to.isValid()) throw DbError(QStringLiteral("'' is not a valid date"));
    t.setSelectSql(overviewStatement(byEmployees, from, to));
}

void PeriodOverview::calcFields(DataSet& ds, int row)
{
    // The indexes are kept for the life of the object and not looked up again after setPeriod, so
    // they have to hold for every statement the dataset is given.
    if (m_calcParts.empty()) {
        for (const char* p : {"VRED_ZARADE", "VRED_OT", "VRED_BOL", "VRED_GOD", "VRED_PR", "VRED_ODS",
                              "FIKSNI_DEO", "UkupnaZarada"})
            m_calcParts.push_back(ds.fieldIndex(QLatin1String(p)));
    }
    double sum = 0;
    // Stops before the last entry, which is the total itself. Parts of 100 and 20 with the other
    // five at 0 store 120.
    for (size_t i = 0; i + 1 < m_calcParts.size(); ++i)
        sum += ds.number(row, m_calcParts[i]);
    ds.setCalculated(row, m_calcParts.back(), Value::fromDouble(sum));
}

QList<QDate> PeriodOverview::closedMonthsOf(const std::vector<int>& rows) const
{
    QList<QDate> months;
    // With no closed months to check against the list is empty, which the callers take as no
    // objection.
    if (!m_closedMonths || m_closedMonths->months().isEmpty()) return months;
    const DataSet& ds = m_dm.TableDataSet;
    const int f = ds.indexOf(QStringLiteral("VREME"));
    if (f < 0) return months;
    for (int r : rows) {
        if (r < 0 || r >= ds.rowCount()) continue;
        const QDate day = ds.cell(r, f).toDate();
        if (day.isValid() && m_closedMonths->isClosed(day)) {
            const QDate first = ClosedMonths::monthOf(day);
            // Two rows from the same month add one entry, so the message names a month once.
            if (!months.contains(first)) months << first;
        }
    }
    std::sort(months.begin(), months.end());
    return months;
}

bool PeriodOverview::reloadClosedMonths()
{
    if (!m_closedMonths) return true;
    return guarded(m_prompt, [this] { m_closedMonths->reload(); });
}

void PeriodOverview::refuseClosedRow(DataSet& ds, bool reload)
{
    if (!m_closedMonths || &ds != &m_dm.TableDataSet || ds.currentRow() < 0) return;
    // A failed read refuses the write too: the list read earlier may lack a month closed since.
    if (reload && !reloadClosedMonths()) abortSilently();
    const QList<QDate> closed = closedMonthsOf({ds.currentRow()});
    if (closed.isEmpty()) return;
    if (m_prompt) m_prompt->error(closedMonthsText(closed));
    abortSilently();
}

// Right first, then closed months, then the question, so nobody is asked to confirm a delete that
// would be refused anyway.
bool PeriodOverview::confirmSelection(const std::vector<int>& rows)
{
    if (!supervisor()) return false;
    // Another workstation may have closed a month since the overview was read.
    if (!reloadClosedMonths()) return false;
    if (const QList<QDate> closed = closedMonthsOf(rows); !closed.isEmpty()) {
        if (m_prompt) m_prompt->error(closedMonthsText(closed));
        return false;
    }
    const DataSet& ds = m_dm.TableDataSet;
    const int f = ds.indexOf(QStringLiteral("EVID"));
    std::vector<qint64> evids;
    for (int r : rows)
        if (f >= 0 && r < ds.rowCount()) evids.push_back(ds.cell(r, f).toInt());
    return confirmOperations(evids);
}

bool PeriodOverview::confirmOperations(const std::vector<qint64>& evids)
{
    if (evids.empty()) return true;
    std::vector<qint64> keys = evids;
    std::sort(keys.begin(), keys.end());
    // unique drops only neighbouring duplicates, hence the sort: 7, 3, 7 becomes 3, 7. A key left
    // in two batches would have its operations counted twice.
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    qint64 operations = 0;
    // Keys are the program's own numbers, a thousand to a statement.
    for (size_t i = 0; i < keys.size(); i += 1000) {
        QStringList list;
        // 2500 keys make three statements, of 1000, 1000 and 500 keys.
        for (size_t k = i; k < std::min(keys.size(), i + 1000); ++k)
            list << QString::number(keys[k]);
        operations += m_dm.QueryScalar(QStringLiteral("SELECT COUNT(*) FROM EVID_OPERACIJA WHERE EVID IN (") +
                                       list.join(QLatin1Char(',')) + QLatin1Char(')'))
                          .toInt();
    }
    if (operations == 0) return true;
    // The wording follows the distinct keys, so two rows of one time record still get the singular
    // text.
    const QString text =
        keys.size() == 1
            ? QStringLiteral(
                  "Slog ima %1 unetih operacija koje ce biti obrisane zajedno sa njim. Nastaviti brisanje?")
            : QStringLiteral("Selektovani redovi imaju %1 unetih operacija koje ce biti obrisane zajedno sa "
                             "njima. Nastaviti brisanje?");
    // Without a prompt nobody can agree, so records with operations are not deleted.
    return m_prompt && m_prompt->askYesNo(text.arg(operations));
}

void PeriodOverview::beforeDelete(DataSet& ds)
{
    // Only a supervisor deletes from the overview, whatever asked for it.
    if (!supervisor()) abortSilently();
    // No function set counts as not confirmed, which leads to the full check and the question.
    const bool inSelection = m_selectionConfirmed && m_selectionConfirmed();
    // A selection's months were read again and checked with it.
    refuseClosedRow(ds, !inSelection);
    if (inSelection) return; // asked once for the selection
    if (!confirmOperations({ds.value(QStringLiteral("EVID")).toInt()})) abortSilently();
}

void PeriodOverview::beforePost(DataSet& ds)
{
    refuseClosedRow(ds, true);
}

void PeriodOverview::withinDeleteFirst(DataSet& ds, Transaction& tra)
{
    Statement st(*ds.database(), tra, QStringLiteral("DELETE FROM EVID_OPERACIJA WHERE EVID = :EVID"));
    st.setParam(QStringLiteral("EVID"), Value::fromInt(ds.value(QStringLiteral("EVID")).toInt()));
    st.execute();
}

} // namespace kel
