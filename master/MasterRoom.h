#pragma once
// Master data: the operations catalogue (page "Operacije (P1)") and the employees with their logins,
// flags, hour rates and fixed pay part (page "Korisnici (P2)"), both edited directly in their grids.
#include "kernel/core/Shell.h"

#include <QObject>

class QWidget;

namespace kel
{

class DataSet;
class GridView;

class MasterRoom : public QObject
{
    Q_OBJECT
public:
    explicit MasterRoom(Shell& shell, QObject* parent = nullptr);
    ~MasterRoom() override;

    GridView* cxGrid2 = nullptr; // catalogue grid, view cxGridDBOperacjie on dsOperacije
    GridView* cxGrid3 = nullptr; // employees grid, view cxGridDBTableView4 on dsKorisnici

    // Dataset handlers.
    void qryOperacijeNewRecord(DataSet& ds);
    void qryOperacijeBeforePost(DataSet& ds);
    void qryOperacijeBeforeDelete(DataSet& ds);
    void qryKorisniciNewRecord(DataSet& ds);
    void qryKorisniciBeforeDelete(DataSet& ds);

    // The in-use warning: "<lead><count> puta." CR LF "Brisanje nije dozvoljeno!".
    static QString inUseText(const QString& lead, qint64 count);

private:
    void buildOperacije();
    void buildKorisnici();
    void hookGrid(GridView* grid);

    Shell& m_shell;
};

} // namespace kel
