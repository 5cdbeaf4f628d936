#pragma once
// Master data: the operations catalogue (page "Operacije (P1)") and the employees with their logins,
// flags, hour rates and fixed pay part (page "Korisnici (P2)"), both edited directly in their grids.
#include "kernel/core/Employee.h"
#include "kernel/core/Shell.h"

#include <QObject>
#include <optional>

class QWidget;

namespace kel
{

class DataSet;
class DbError;
class GridView;

class MasterRoom : public QObject
{
    Q_OBJECT
public:
    MasterRoom(Shell& shell, QWidget* tsOperacije, QWidget* tsKorisnici, QObject* parent = nullptr);
    ~MasterRoom() override;

    QWidget* tsOperacije = nullptr;
    QWidget* tsKorisnici = nullptr;
    GridView* cxGrid2 = nullptr; // catalogue grid, view cxGridDBOperacjie on dsOperacije
    GridView* cxGrid3 = nullptr; // employees grid, view cxGridDBTableView4 on dsKorisnici

    // The login opens the pages and grids the employee's flags allow; the logout drops pending edits and
    // leaves both grids read-only on hidden pages.
    void loggedIn(const Employee& employee);
    void loggedOut();

    // Dataset handlers.
    void qryOperacijeNewRecord(DataSet& ds);
    void qryOperacijeBeforePost(DataSet& ds);
    void qryOperacijeBeforeDelete(DataSet& ds);
    void qryKorisniciNewRecord(DataSet& ds);
    void qryKorisniciBeforePost(DataSet& ds);
    void qryKorisniciPostError(DataSet& ds, const DbError& e);
    void checkRights(DataSet& ds);
    void qryKorisniciBeforeDelete(DataSet& ds);

    // The in-use warning: "<lead><count> puta." CR LF "Brisanje nije dozvoljeno!".
    static QString inUseText(const QString& lead, qint64 count);
    // A login name another employee has: "Korisnicko ime <name> vec postoji!".
    static QString loginTakenText(const QString& user);

private:
    void buildOperacije();
    void buildKorisnici();
    void hookGrid(GridView* grid);
    bool mayEditCatalogue() const { return m_employee && m_employee->catalogue(); }
    bool mayEditEmployees() const { return m_employee && m_employee->employees(); }
    static void setGridEditable(GridView* grid, bool on);
    void dropPendingEdit(GridView* grid, DataSet& ds);

    Shell& m_shell;
    std::optional<Employee> m_employee;
};

} // namespace kel
