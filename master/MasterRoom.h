#pragma once
// Master data: the operations catalogue (page "Operacije (P1)") and the employees with their logins,
// flags, hour rates and fixed pay part (page "Korisnici (P2)"), both edited directly in their grids.
#include "kernel/core/Employee.h"
#include "kernel/core/Shell.h"
#include "master/core/Employees.h"
#include "master/core/OperationsCatalogue.h"

#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

class QPushButton;
class QWidget;

namespace kel
{

class DataSet;
class GridView;
class HolidaysWindow;
class RatesWindow;

class MasterRoom : public QObject
{
    Q_OBJECT
public:
    MasterRoom(Shell& shell, QWidget* tsOperacije, QWidget* tsKorisnici, QObject* parent = nullptr);
    ~MasterRoom() override;

    QWidget* tsOperacije = nullptr;
    QWidget* tsKorisnici = nullptr;
    GridView* cxGrid2 = nullptr;       // catalogue grid, view cxGridDBOperacjie on dsOperacije
    GridView* cxGrid3 = nullptr;       // employees grid, view cxGridDBTableView4 on dsKorisnici
    QPushButton* btnSatnice = nullptr; // the focused employee's dated rates

    // The login opens the pages and grids the employee's flags allow; the logout drops pending edits and
    // leaves both grids read-only on hidden pages.
    void loggedIn(const Employee& employee);
    void loggedOut();

    // The dated rates of the employee focused in the employees grid (for those who keep the employees),
    // and the public holidays list (for supervisors, from the report page's "Praznici"); nullptr when not
    // opened. The rights are checked here.
    RatesWindow* showRates();
    HolidaysWindow* showHolidays();

    // The owners of the two datasets (their defaults, checks and refusals).
    OperationsCatalogue& catalogue() const { return *m_catalogue; }
    Employees& employees() const { return *m_employees; }

private:
    void buildOperacije();
    void buildKorisnici();
    void hookGrid(GridView* grid);
    bool mayEditCatalogue() const { return m_employee && m_employee->catalogue(); }
    bool mayEditEmployees() const { return m_employee && m_employee->employees(); }
    void dropPendingEdit(GridView* grid, DataSet& ds);

    Shell& m_shell;
    std::optional<Employee> m_employee;
    std::unique_ptr<OperationsCatalogue> m_catalogue;
    std::unique_ptr<Employees> m_employees;
    QPointer<RatesWindow> m_rates;
    QPointer<HolidaysWindow> m_holidays;
};

} // namespace kel
