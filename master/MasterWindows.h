#pragma once
// The small windows of the employees page: an employee's dated pay rates, and the public holidays list.
#include "kernel/core/Shell.h"

#include <QDialog>
#include <memory>

namespace kel
{

class DataSet;
class GridView;
class HolidayList;
struct Employee;

// The rates of one employee valid from each day, newest first; read only.
class RatesWindow : public QDialog
{
    Q_OBJECT
public:
    RatesWindow(Shell& shell, int zapid, const QString& name, QWidget* parent);
    ~RatesWindow() override;
    GridView* grid() const { return m_grid; }
    DataSet& dataSet() const { return *m_data; }

private:
    std::unique_ptr<DataSet> m_data;
    GridView* m_grid = nullptr;
};

// The public holidays, edited in their grid by a supervisor.
class HolidaysWindow : public QDialog
{
    Q_OBJECT
public:
    HolidaysWindow(Shell& shell, const Employee& employee, QWidget* parent);
    ~HolidaysWindow() override;
    GridView* grid() const { return m_grid; }
    HolidayList& list() const { return *m_list; }

private:
    std::unique_ptr<HolidayList> m_list;
    GridView* m_grid = nullptr;
};

} // namespace kel
