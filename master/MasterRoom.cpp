#include "master/MasterRoom.h"

#include "access/core/PasswordHash.h"
#include "data/core/DataModule.h"
#include "kernel/PageControl.h"
#include "kernel/core/Clock.h"
#include "kernel/core/Guard.h"
#include "kernel/core/Prompt.h"
#include "recording/core/NormHours.h"
#include "workbench/GridView.h"

#include <QMainWindow>
#include <QVBoxLayout>
#include <exception>
#include <optional>

namespace kel
{

namespace
{

constexpr int kMaxPasswordLength = 20; // as the login box takes it
constexpr const char* kLoginNameConstraint = "UQ_ZAPOSLENI_USERNAME";

GridView* makeGrid(QWidget* page, const QString& gridName, const QString& viewName)
{
    auto* grid = new GridView(gridName, viewName, page);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid);
    return grid;
}

// View settings both master-data grids share: editing, inserting and appending rows (while the logged-in
// employee has the right), deleting with the view's own confirmation (the navigator's delete asks nothing),
// the navigator and row indicator, no group-by box and no footer, even rows in the style `even`.
void applyMasterViewSettings(GridView* grid)
{
    grid->setEditing(false);
    grid->setInserting(false);
    grid->setAppending(false);
    grid->setDeleting(false);
    grid->setConfirmDelete(true);
    grid->setNavigatorVisible(true);
    grid->setRowIndicatorVisible(true);
    grid->setGroupByBoxVisible(false);
    grid->setFooterVisible(false);
    grid->setFilterRowVisible(false);
    grid->setEvenOddStyles(true);
    grid->setQuickCustomization(true);
    grid->setMultiSelect(false);
}

} // namespace

MasterRoom::MasterRoom(Shell& shell, QWidget* operacije, QWidget* korisnici, QObject* parent)
    : QObject(parent), tsOperacije(operacije), tsKorisnici(korisnici), m_shell(shell)
{
    DataModule& dm = *m_shell.dm;
    dm.qryOperacije.onNewRecord = [this](DataSet& ds) { qryOperacijeNewRecord(ds); };
    dm.qryOperacije.beforePost = [this](DataSet& ds) { qryOperacijeBeforePost(ds); };
    dm.qryOperacije.beforeDelete = [this](DataSet& ds) { qryOperacijeBeforeDelete(ds); };
    dm.qryKorisnici.onNewRecord = [this](DataSet& ds) { qryKorisniciNewRecord(ds); };
    dm.qryKorisnici.beforePost = [this](DataSet& ds) { qryKorisniciBeforePost(ds); };
    dm.qryKorisnici.beforeDelete = [this](DataSet& ds) { qryKorisniciBeforeDelete(ds); };
    dm.qryKorisnici.onPostError = [this](DataSet& ds, const DbError& e) { qryKorisniciPostError(ds, e); };

    buildOperacije();
    buildKorisnici();
}

MasterRoom::~MasterRoom()
{
    if (!m_shell.dm) return;
    DataModule& dm = *m_shell.dm;
    dm.qryOperacije.onNewRecord = nullptr;
    dm.qryOperacije.beforePost = nullptr;
    dm.qryOperacije.beforeDelete = nullptr;
    dm.qryKorisnici.onNewRecord = nullptr;
    dm.qryKorisnici.beforePost = nullptr;
    dm.qryKorisnici.beforeDelete = nullptr;
    dm.qryKorisnici.onPostError = nullptr;
}

void MasterRoom::setGridEditable(GridView* grid, bool on)
{
    grid->setEditing(on);
    grid->setInserting(on);
    grid->setAppending(on);
    grid->setDeleting(on);
}

void MasterRoom::dropPendingEdit(GridView* grid, DataSet& ds)
{
    grid->closeEditor();
    if (ds.isEditing()) kel::guarded(nullptr, [&ds] { ds.cancel(); });
}

void MasterRoom::loggedIn(const Employee& employee)
{
    m_employee = employee;
    if (PageControl* pc = m_shell.pcEvidencija) {
        pc->setPageShown(tsOperacije, employee.catalogue());
        pc->setPageShown(tsKorisnici, employee.employees());
    }
    setGridEditable(cxGrid2, employee.catalogue());
    setGridEditable(cxGrid3, employee.employees());
    kel::guarded(m_shell.prompt, [&] {
        // The employees for their editor; the catalogue for the catalogue page and the operation entry.
        if (employee.employees()) m_shell.dm->qryKorisnici.open();
        m_shell.dm->qryOperacije.open();
    });
}

void MasterRoom::loggedOut()
{
    m_employee.reset();
    // Input left unsaved in either grid is dropped, not saved for the next person.
    dropPendingEdit(cxGrid2, m_shell.dm->qryOperacije);
    dropPendingEdit(cxGrid3, m_shell.dm->qryKorisnici);
    setGridEditable(cxGrid2, false);
    setGridEditable(cxGrid3, false);
    m_shell.dm->qryOperacije.close();
    if (PageControl* pc = m_shell.pcEvidencija) {
        pc->setPageShown(tsOperacije, false);
        pc->setPageShown(tsKorisnici, false);
    }
}

void MasterRoom::hookGrid(GridView* grid)
{
    grid->setPrompt(m_shell.prompt);
    grid->setClock(m_shell.clock);
    // The shared enter handler: the active grid stays the overview, pending input there is saved.
    connect(grid, &GridView::enterGrid, this, [this] {
        if (m_shell.cxGridEnter) m_shell.cxGridEnter();
    });
}

// ---------------------------------------------------------------- operations catalogue

void MasterRoom::buildOperacije()
{
    cxGrid2 = makeGrid(tsOperacije, QStringLiteral("cxGrid2"), QStringLiteral("cxGridDBOperacjie"));
    hookGrid(cxGrid2);
    applyMasterViewSettings(cxGrid2);

    const QString v = QStringLiteral("cxGridDBOperacjie");
    GridColumn* id = cxGrid2->addColumn(v + QStringLiteral("OPID"), QStringLiteral("OPID"));
    id->setEditable(false);
    id->setEditor(EditorKind::Number);
    GridColumn* naziv = cxGrid2->addColumn(v + QStringLiteral("NAZIV"), QStringLiteral("NAZIV"));
    naziv->setDesignWidth(315);
    GridColumn* norma = cxGrid2->addColumn(v + QStringLiteral("NORMA"), QStringLiteral("NORMA"));
    norma->setEditor(EditorKind::Number);

    cxGrid2->setDataSet(&m_shell.dm->qryOperacije); // dsOperacije
}

void MasterRoom::qryOperacijeNewRecord(DataSet& ds)
{
    if (!mayEditCatalogue()) abortSilently();
    ds.setValue(QStringLiteral("OPID"), Value::fromInt(m_shell.dm->nextKey(kNextOpid)));
}

void MasterRoom::qryOperacijeBeforePost(DataSet& ds)
{
    // The norms set the pay: only the catalogue's keeper writes them.
    if (!mayEditCatalogue()) abortSilently();
    const FieldDef& f = ds.fieldByName(QStringLiteral("NORMA"));
    const Value norm = ds.value(QStringLiteral("NORMA"));
    std::optional<qint64> units;
    if (!norm.isNull()) units = norm.toDecimal(f.scale).units;
    const CatalogueNormCheck check = checkCatalogueNorm(units, f.scale);
    if (check.rejected) {
        m_shell.prompt->error(normMustBePositiveText());
        ds.setValue(QStringLiteral("NORMA"), Value::fromDecimal(check.units, f.scale));
    }
}

void MasterRoom::qryOperacijeBeforeDelete(DataSet& ds)
{
    if (!mayEditCatalogue()) abortSilently();
    const qint64 opid = ds.value(QStringLiteral("OPID")).toInt();
    const qint64 count =
        m_shell.dm
            ->QueryScalar(QStringLiteral(" select count(*) from evid_operacija where opid=") +
                          QString::number(opid))
            .toInt();
    if (count > 0) {
        m_shell.prompt->warning(inUseText(QStringLiteral("Ova operacija je evidentirana "), count));
        abortSilently();
    }
}

// ---------------------------------------------------------------- employees

void MasterRoom::buildKorisnici()
{
    cxGrid3 = makeGrid(tsKorisnici, QStringLiteral("cxGrid3"), QStringLiteral("cxGridDBTableView4"));
    hookGrid(cxGrid3);
    applyMasterViewSettings(cxGrid3);

    struct Col {
        const char* field;
        int width;
        EditorKind editor;
    };
    static const Col cols[] = {
        {"NAZIV", 93, EditorKind::Text},
        {"USERNAME", 50, EditorKind::Text},
        {"USERPASS", 47, EditorKind::Password},
        {"P1", 20, EditorKind::CheckBox},
        {"P2", 20, EditorKind::CheckBox},
        {"P3", 20, EditorKind::CheckBox},
        {"KOMENTAR", 100, EditorKind::Text},
        {"FIKSNI_DEO", 0, EditorKind::Number},
        {"VREDNOST_SATA", 46, EditorKind::Number},
        {"VRDNOST_SATA_OT", 50, EditorKind::Number},
        {"VRDNOST_SATA_GOD", 50, EditorKind::Number},
        {"VRDNOST_SATA_BOL", 50, EditorKind::Number},
        {"VRDNOST_SATA_ODS", 50, EditorKind::Number},
        {"VRDNOST_SATA_PR", 50, EditorKind::Number},
    };
    const QString v = QStringLiteral("cxGridDBTableView4");
    for (const Col& c : cols) {
        const QString field = QLatin1String(c.field);
        GridColumn* col = cxGrid3->addColumn(v + field, field);
        col->setEditor(c.editor);
        if (c.width > 0) col->setDesignWidth(c.width);
    }
    // Typing replaces the password; what is stored is its hash, never the typed text. The login box takes
    // at most 20 characters, so a longer password is cut there as it is here. An empty password is stored
    // as null (nobody can log in with it).
    // When no hash can be made the stored value stays as it was.
    cxGrid3->column(v + QStringLiteral("USERPASS"))->setPasswordStore([this](const QString& typed) {
        const QString password = typed.left(kMaxPasswordLength);
        if (password.isEmpty()) return Value();
        try {
            return Value::fromText(hashPassword(password));
        } catch (const std::exception& e) {
            m_shell.prompt->error(QString::fromLocal8Bit(e.what()));
            DataSet& ds = m_shell.dm->qryKorisnici;
            return ds.currentRow() >= 0 ? ds.value(QStringLiteral("USERPASS")) : Value();
        }
    });

    cxGrid3->setDataSet(&m_shell.dm->qryKorisnici); // dsKorisnici
}

void MasterRoom::qryKorisniciNewRecord(DataSet& ds)
{
    if (!mayEditEmployees()) abortSilently();
    ds.setValue(QStringLiteral("ZAPID"), Value::fromInt(m_shell.dm->nextKey(kNextZapid)));
    for (const char* flag : {"P1", "P2", "P3"})
        ds.setValue(QLatin1String(flag), Value::fromInt(0));
    for (const char* rate : {"VREDNOST_SATA", "VRDNOST_SATA_OT", "VRDNOST_SATA_BOL", "VRDNOST_SATA_GOD",
                             "VRDNOST_SATA_ODS", "VRDNOST_SATA_PR"})
        ds.setValue(QLatin1String(rate), Value::fromInt(0));
}

// A login name that another employee already has is refused before anything is written; the engine's
// unique constraint catches a name that another workstation saved in the meantime.
void MasterRoom::qryKorisniciBeforePost(DataSet& ds)
{
    // Logins, flags and pay rates are written only by an employee with the right to them; the day view
    // of a supervisor without it reads the names only.
    if (!mayEditEmployees()) abortSilently();
    checkRights(ds);
    const Value user = ds.value(QStringLiteral("USERNAME"));
    if (user.isNull()) return;
    const qint64 others =
        m_shell.dm->FIBDatabase
            .queryScalar(
                QStringLiteral("select count(*) from zaposleni where username = :UN and zapid <> :ZAPID"),
                {{QStringLiteral("UN"), user}, {QStringLiteral("ZAPID"), ds.value(QStringLiteral("ZAPID"))}})
            .toInt();
    if (others > 0) {
        m_shell.prompt->error(loginTakenText(user.toString()));
        abortSilently();
    }
}

// Rights are given by those who hold them: only a supervisor (P3) grants or removes P3, and nobody
// changes his own flags. Compared with what the database holds now, so that neither the grid nor a row
// changed meanwhile at another workstation decides it.
void MasterRoom::checkRights(DataSet& ds)
{
    const Value zapid = ds.value(QStringLiteral("ZAPID"));
    qint64 stored[3] = {0, 0, 0};
    if (!zapid.isNull()) {
        Database& db = m_shell.dm->FIBDatabase;
        Transaction& tra = db.readTransaction();
        const bool started = !tra.isActive();
        if (started) tra.start();
        {
            Statement st(db, tra, QStringLiteral("SELECT P1, P2, P3 FROM ZAPOSLENI WHERE ZAPID = :ZAPID"));
            st.setParam(QStringLiteral("ZAPID"), zapid);
            st.open();
            if (st.fetch())
                for (int i = 0; i < 3; ++i)
                    stored[i] = st.value(i).toInt();
            st.closeCursor();
        }
        if (started) tra.commit();
    }
    const char* const flags[] = {"P1", "P2", "P3"};
    bool changed[3];
    for (int i = 0; i < 3; ++i)
        changed[i] = ds.value(QLatin1String(flags[i])).toInt() != stored[i];
    if ((changed[0] || changed[1] || changed[2]) && !zapid.isNull() && zapid.toInt() == m_employee->ZAPID) {
        m_shell.prompt->error(QStringLiteral("Ne mozete menjati sopstvena prava!"));
        abortSilently();
    }
    if (changed[2] && !m_employee->supervisor()) {
        m_shell.prompt->error(
            QStringLiteral("Pravo P3 moze da dodeli ili oduzme samo korisnik koji ga ima!"));
        abortSilently();
    }
}

void MasterRoom::qryKorisniciPostError(DataSet& ds, const DbError& e)
{
    if (!e.isUniqueViolation(QLatin1String(kLoginNameConstraint))) return;
    m_shell.prompt->error(loginTakenText(ds.value(QStringLiteral("USERNAME")).toString()));
    abortSilently();
}

QString MasterRoom::loginTakenText(const QString& user)
{
    return QStringLiteral("Korisnicko ime ") + user + QStringLiteral(" vec postoji!");
}

void MasterRoom::qryKorisniciBeforeDelete(DataSet& ds)
{
    if (!mayEditEmployees()) abortSilently();
    const qint64 zapid = ds.value(QStringLiteral("ZAPID")).toInt();
    const qint64 count = m_shell.dm
                             ->QueryScalar(QStringLiteral(" select count(*) from evid_vremena where zapid=") +
                                           QString::number(zapid))
                             .toInt();
    if (count > 0) {
        m_shell.prompt->warning(inUseText(QStringLiteral("Ovaj korisnik je evidentiran "), count));
        abortSilently();
    }
}

QString MasterRoom::inUseText(const QString& lead, qint64 count)
{
    return lead + QString::number(count) + QStringLiteral(" puta.\r\nBrisanje nije dozvoljeno!");
}

} // namespace kel
