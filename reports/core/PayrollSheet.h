#pragma once
// The payroll sheet of a period ("Platni spisak"): per employee, the hours of each pay kind with the rate
// they were paid at and their amount, the fixed part and the total to pay, and the workshop's totals.
//
// It is made from the rows of the employees overview (one per time record, with the pay values and rates the
// overview's statement hands over), so its figures are the overview's and the printed report's for the same
// period: hours and amounts are the exact sums of the overview's stored values, rounded once when shown.
// An employee paid at more than one set of rates in the period gets a line for each, so the rate shown is
// always the one the line's amounts were made with.
#include "data/core/DataSet.h"

#include <QDate>
#include <QList>

namespace kel
{

// One pay kind of the sheet: the hours field (as the overview names it), the sheet's rate and amount fields,
// and the caption of the kind's column in the printout.
struct PayKind {
    QString hours;
    QString rate;
    QString amount;
    QString caption;
};

class PayrollSheet
{
public:
    // Regular, overtime, additional, sick leave, annual leave, absence, public holiday, in the sheet's order.
    static const QList<PayKind>& kinds();

    // The statement of the period's rows: the employees overview's own, whatever it computes the pay with.
    static QStringList sourceStatement(const QDate& from, const QDate& to);
    // The fields read from those rows, of the kinds the overview gives them (hours as doubles, rates at two
    // places, pay values at four, the fixed part at two).
    static std::vector<FieldDef> sourceFields();

    // The sheet's fields: ZAPID, NAZIV, for each kind its hours, rate and amount, then UKUP_SATI (the seven
    // hour kinds), FIKSNI_DEO and ZA_ISPLATU (the amounts and the fixed part). Hours are doubles (exact sums,
    // shown as the overview shows hours), rates decimals of two places, amounts decimals of four.
    static std::vector<FieldDef> fields();
    static int fieldIndex(const QString& field); // -1 when the sheet has no such field

    // Sums the rows of an open dataset holding the source fields. Lines are ordered by name, then key, then
    // rates; a time record whose employee row is gone keeps its key and has an empty name, rates and amounts.
    static PayrollSheet fromOverviewRows(const DataSet& rows);
    // Reads the period's rows in a read-only dataset of its own on `db` and sums them.
    static PayrollSheet read(Database& db, const QDate& from, const QDate& to);

    int lineCount() const { return int(m_lines.size()); }
    const std::vector<Value>& line(int i) const { return m_lines[size_t(i)]; }
    Value value(int line, const QString& field) const;
    // The workshop's totals: hours, amounts, fixed parts and totals over all lines; no rates.
    const std::vector<Value>& totals() const { return m_totals; }
    Value total(const QString& field) const;
    // How many employees (keys) the lines belong to.
    int employeeCount() const { return m_employees; }

    // Replaces the rows of `sheet` (a dataset with fields()) by the lines; an empty sheet leaves it closed.
    void fill(DataSet& sheet) const;

private:
    std::vector<std::vector<Value>> m_lines;
    std::vector<Value> m_totals;
    int m_employees = 0;
};

} // namespace kel
