#pragma once
// Norm hours against worked hours per employee and month, gathered from the rows the period overview
// shows. The chart window draws these figures; nothing here knows about widgets.
#include "data/core/ExactSum.h"

#include <QDate>
#include <QList>
#include <QString>

#include <vector>

namespace kel
{

class DataSet;

struct ChartHours {
    double normHours = 0;   // norm hours earned
    double workedHours = 0; // worked time: hours + minutes / 60
    // Norm hours as a percentage of worked hours; only meaningful when hasEfficiency().
    double efficiency() const { return workedHours > 0 ? normHours / workedHours * 100.0 : 0.0; }
    bool hasEfficiency() const { return workedHours > 0; }
    void add(const ChartHours& o)
    {
        normHours += o.normHours;
        workedHours += o.workedHours;
    }
};

class PeriodChartData
{
public:
    struct Employee {
        int zapid = 0;
        QString name; // empty when the time record's employee row no longer exists
    };

    // Reads the given rows (`records`, indices into the overview dataset, e.g. the rows that pass the grid's
    // filter). In the employees overview a row is one time record and its norm hours are regular + overtime +
    // additional hours; in the operations overview a row is one operation entry and its norm hours are the
    // entry's. Worked time counts every time record once, however many of its operation rows are shown.
    static PeriodChartData fromOverview(const DataSet& overview, const std::vector<int>& records,
                                        bool byOperations);

    bool isEmpty() const { return m_employees.isEmpty(); }
    // Employees by name, then by key.
    const QList<Employee>& employees() const { return m_employees; }
    // The first day of every month from the earliest to the latest row, months without rows included.
    const QList<QDate>& months() const { return m_months; }

    ChartHours cell(int employee, int month) const
    {
        return m_cells[size_t(employee * m_months.size() + month)].hours();
    }
    ChartHours monthTotal(int month) const;       // all employees
    ChartHours employeeTotal(int employee) const; // all months
    ChartHours total() const;

private:
    QList<Employee> m_employees;
    QList<QDate> m_months;
    // The hours of a cell or a total, added exactly (a total equals the overview's sums of the same hours).
    struct Exact {
        ExactSum norm, worked;
        void add(const Exact& o)
        {
            norm += o.norm;
            worked += o.worked;
        }
        ChartHours hours() const { return {norm.value(), worked.value()}; }
    };
    std::vector<Exact> m_cells; // employee-major
};

} // namespace kel
