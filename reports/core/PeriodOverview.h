#pragma once
// The owner of the period overview (the dataset TableDataSet): its statement, the total pay of each row,
// and the delete of overview records, one or a selection, which takes a record's operations with it in
// the same transaction after a question. Only a supervisor sees and deletes it. Rows of a closed month
// are read only: their delete and their change are refused before anything is written (the database
// refuses them too).
#include "data/core/DataSetRules.h"
#include "kernel/core/Employee.h"

#include <QDate>
#include <QList>
#include <functional>
#include <optional>
#include <vector>

namespace kel
{

class ClosedMonths;
class DataModule;
class DataSet;
class Prompt;

class PeriodOverview : public DataSetRules
{
public:
    PeriodOverview(DataModule& dm, Prompt* prompt);

    DataSet& dataSet() const;
    void setEmployee(const std::optional<Employee>& employee) { m_employee = employee; }
    bool supervisor() const { return m_employee && m_employee->supervisor(); }
    // The closed months the rows are checked against (read again before a delete or a change).
    void setClosedMonths(ClosedMonths* months) { m_closedMonths = months; }

    // The closed months, as last read, that the days of `rows` lie in, in ascending order.
    QList<QDate> closedMonthsOf(const std::vector<int>& rows) const;

    // Closes the overview and gives it the statement of a period; the caller opens it.
    void setPeriod(bool byEmployees, const QDate& from, const QDate& to);

    // Before the records of a selection (rows of the dataset) are deleted: a supervisor's only, and when
    // they have operations, the question whether those go with them. True to go on.
    // A selection with a row of a closed month is refused, with the months named.
    bool confirmSelection(const std::vector<int>& rows);
    // While it answers true, the delete of each record was already confirmed with its selection.
    void setSelectionConfirmed(std::function<bool()> confirmed)
    {
        m_selectionConfirmed = std::move(confirmed);
    }

    void calcFields(DataSet& ds, int row) override;
    void beforePost(DataSet& ds) override;
    void beforeDelete(DataSet& ds) override;
    // A time record's operations go first, in the delete's own transaction: both or neither.
    void withinDeleteFirst(DataSet& ds, Transaction& tra) override;

private:
    bool confirmOperations(const std::vector<qint64>& evids);
    // Reads the closed months again; false (after the message) when they cannot be read.
    bool reloadClosedMonths();
    // Shows the refusal and aborts when the current row lies in a closed month.
    void refuseClosedRow(DataSet& ds, bool reload);

    DataModule& m_dm;
    Prompt* m_prompt;
    std::optional<Employee> m_employee;
    std::function<bool()> m_selectionConfirmed;
    ClosedMonths* m_closedMonths = nullptr;
    std::vector<int> m_calcParts; // field indexes the total pay adds up, then the total's own; found once
};

} // namespace kel
