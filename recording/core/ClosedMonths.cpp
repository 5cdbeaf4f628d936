/*
 * Keeps the list of closed months in memory beside the table ZAKLJUCENI_MESECI and writes closings
 * and reopenings to that table. A date is cut to the first day of its month before it is stored or
 * compared. Closing and reopening change the list only after their transaction has committed, so a
 * failed write leaves it as it was.
 */
#include "recording/core/ClosedMonths.h"

#include "data/core/TransactionScope.h"
#include "data/core/WorkshopFormat.h"

#include <algorithm>

namespace kel
{

namespace
{

QString monthText(const QDate& month)
{
    return month.toString(QStringLiteral("MM.yyyy"));
}

// The text starts with the name of the rule on a line of its own, then the message. Any reason
// other than NotEnded falls through to the reopening text, so a new Reason needs its own branch.
QString refusalText(MonthRefused::Reason reason, const QDate& month)
{
    // The same names and words as the database's own refusals.
    if (reason == MonthRefused::Reason::NotEnded)
        return QStringLiteral("MESEC_NIJE_ZAVRSEN\nMesec %1 jos nije zavrsen, pa se ne moze zakljuciti.")
            .arg(monthText(month));
    return QStringLiteral("CK_ZAKLJUCENI_MESECI_RAZLOG\nMesec %1 se otvara samo uz razlog.")
        .arg(monthText(month));
}

} // namespace

MonthRefused::MonthRefused(Reason reason, const QDate& month)
    : DbError(refusalText(reason, month)), m_reason(reason), m_month(month)
{
}

QString ClosedMonths::closedText(const QDate& day)
{
    return QStringLiteral("Mesec %1 je zakljucen: njegovi zapisi se vise ne mogu menjati.")
        .arg(WorkshopFormat::monthOfYear(monthOf(day)));
}

// The rows are gathered in a local list and assigned at the end, so an error while reading leaves
// the previous months in place.
void ClosedMonths::reload()
{
    // The long read transaction reads committed: it sees other workstations' commits, and needs no start
    // or commit of its own.
    QList<QDate> months;
    Transaction& tra = m_db.readTransaction();
    if (!tra.isActive()) tra.start();
    {
        Statement st(m_db, tra,
                     QStringLiteral("SELECT MESEC FROM ZAKLJUCENI_MESECI WHERE ZAKLJUCEN = 1 ORDER BY MESEC"),
                     Statement::Prepare::Kept);
        st.open();
        while (st.fetch())
            months << st.value(0).toDate();
    }
    m_months = months;
}

// The month is a half-open range: for 17.11.2026 it runs from 01.11.2026 up to but not including
// 01.12.2026, so a stamp late on the 30th still counts. A null FIKSNI_DEO is taken as 0 on both
// sides.
QStringList ClosedMonths::fixedPartsMissing(const QDate& month)
{
    const QDate first = monthOf(month);
    QStringList names;
    TransactionScope scope(m_db, Transaction::Mode::ReadOnly);
    {
        Statement st(
            m_db, scope.transaction(),
            QStringLiteral("SELECT Z.NAZIV FROM ZAPOSLENI Z WHERE COALESCE(Z.FIKSNI_DEO, 0) <> 0 "
                           "AND NOT EXISTS (SELECT 1 FROM EVID_VREMENA E WHERE E.ZAPID = Z.ZAPID "
                           "AND E.VREME >= :OD AND E.VREME < :DO AND COALESCE(E.FIKSNI_DEO, 0) <> 0) "
                           "ORDER BY Z.NAZIV"));
        st.setParam(QStringLiteral("OD"), Value::fromDate(first));
        st.setParam(QStringLiteral("DO"), Value::fromDate(first.addMonths(1)));
        st.open();
        while (st.fetch())
            names << st.value(0).toString();
    }
    scope.commit();
    return names;
}

void ClosedMonths::close(const QDate& month)
{
    const QDate first = monthOf(month);
    // A month has ended once the first day of the next one is reached: November 2026 is refused on
    // 30.11. and accepted on 01.12.
    if (first.addMonths(1) > m_clock.today()) throw MonthRefused(MonthRefused::Reason::NotEnded, first);
    {
        TransactionScope scope(m_db.writeTransaction());
        Statement st(
            m_db, scope.transaction(),
            QStringLiteral("UPDATE OR INSERT INTO ZAKLJUCENI_MESECI (MESEC, ZAKLJUCEN) VALUES (:M, 1) "
                           "MATCHING (MESEC)"));
        st.setParam(QStringLiteral("M"), Value::fromDate(first));
        st.execute();
        scope.commit();
    }
    // The list as this write left it; other workstations' changes come with the next reading.
    if (!m_months.contains(first)) {
        m_months << first;
        // Sorting keeps the ascending order that months() promises.
        std::sort(m_months.begin(), m_months.end());
    }
}

void ClosedMonths::reopen(const QDate& month, const QString& reason)
{
    const QDate first = monthOf(month);
    const QString why = reason.trimmed();
    // The test follows the trimming, so a reason of spaces alone is refused too.
    if (why.isEmpty()) throw MonthRefused(MonthRefused::Reason::NoReason, first);
    {
        TransactionScope scope(m_db.writeTransaction());
        // The row stays with ZAKLJUCEN = 0 instead of being deleted, and reload() passes over it.
        Statement st(m_db, scope.transaction(),
                     QStringLiteral("UPDATE OR INSERT INTO ZAKLJUCENI_MESECI (MESEC, ZAKLJUCEN, RAZLOG) "
                                    "VALUES (:M, 0, :R) MATCHING (MESEC)"));
        st.setParam(QStringLiteral("M"), Value::fromDate(first));
        st.setParam(QStringLiteral("R"), Value::fromText(why.left(200)));
        st.execute();
        scope.commit();
    }
    m_months.removeAll(first);
}

} // namespace kel
