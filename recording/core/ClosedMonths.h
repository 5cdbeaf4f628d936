#pragma once
// Closed months: once a month is paid, a supervisor closes it, and the database refuses every change of
// its time records and operation records, and every change of a dated pay rate that would change what
// one of its days is paid (from every workstation and from plain SQL). A month reopens only with a
// reason; closing and reopening enter the change history with who, when and why.
#include "data/core/Firebird.h"
#include "kernel/core/Clock.h"

#include <QDate>
#include <QList>
#include <QStringList>

namespace kel
{

// The refusals of the month rules: a month not yet ended cannot be closed, a reopening needs its reason.
// The texts name the month as the database does, so the user's words come from one mapping
// (userText in kernel/core/Guard).
class MonthRefused : public DbError
{
public:
    enum class Reason { NotEnded, NoReason };
    MonthRefused(Reason reason, const QDate& month);
    Reason reason() const { return m_reason; }
    QDate month() const { return m_month; }

private:
    Reason m_reason;
    QDate m_month;
};

class ClosedMonths
{
public:
    ClosedMonths(Database& db, const Clock& clock) : m_db(db), m_clock(clock) {}

    // The first day of the month `day` lies in.
    static QDate monthOf(const QDate& day) { return QDate(day.year(), day.month(), 1); }

    // Reads the closed months again (through the connection's read transaction, which sees other
    // workstations' commits).
    void reload();
    // The closed months as last read, their first days in ascending order.
    const QList<QDate>& months() const { return m_months; }
    bool isClosed(const QDate& day) const { return m_months.contains(monthOf(day)); }
    // What a user is told of a day of a closed month ("Mesec novembar 2026 je zakljucen: ..."), the same
    // words as the database's refusal is shown in.
    static QString closedText(const QDate& day);

    // Closes the month `month` lies in, in one write transaction; refuses (MonthRefused::NotEnded) a month
    // that has not ended by the program's clock, as the database does by its own. Closing a closed month
    // again changes nothing. The list then holds the month (other workstations' changes come with the next
    // reload).
    void close(const QDate& month);
    // Reopens the month, in one write transaction; refuses (MonthRefused::NoReason) an empty reason.
    void reopen(const QDate& month, const QString& reason);

    // The employees who have a fixed pay part and none booked in the month `month` lies in, by name:
    // closing the month would leave them without it.
    QStringList fixedPartsMissing(const QDate& month);

private:
    Database& m_db;
    const Clock& m_clock;
    QList<QDate> m_months;
};

} // namespace kel
