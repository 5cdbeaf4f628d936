#include "master/MasterRoom.h"

#include "access/core/PasswordHash.h"
#include "data/core/DataModule.h"
#include "kernel/PageControl.h"
#include "kernel/core/Clock.h"
#include "kernel/core/Guard.h"
#include "kernel/core/Prompt.h"
#include "master/MasterWindows.h"
#include "recording/core/NormHours.h"
#include "workbench/GridView.h"
#include "workbench/RowChanges.h"

#include <QHBoxLayout>
#include <QMainWindow>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>
#include <optional>

namespace kel
{

namespace
{

constexpr int kMaxPasswordLength = 20; // as the login box takes it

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
    allowRowChanges(*grid, false);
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
    m_catalogue = std::make_unique<OperationsCatalogue>(*m_shell.dm, *m_shell.prompt);
    m_employees = std::make_unique<Employees>(*m_shell.dm, *m_shell.prompt, *m_shell.clock);

    buildOperacije();
    buildKorisnici();
}

MasterRoom::~MasterRoom() = default;

void MasterRoom::dropPendingEdit(GridView* grid, DataSet& ds)
{
    grid->closeEditor();
    if (ds.isEditing()) kel::guarded(nullptr, [&ds] { ds.cancel(); });
}

void MasterRoom::loggedIn(const Employee& employee)
{
    m_employee = employee;
    m_catalogue->setEmployee(employee);
    m_employees->setEmployee(employee);
    if (PageControl* pc = m_shell.pcEvidencija) {
        pc->setPageShown(tsOperacije, employee.catalogue());
        pc->setPageShown(tsKorisnici, employee.employees());
    }
    allowRowChanges(*cxGrid2, employee.catalogue());
    allowRowChanges(*cxGrid3, employee.employees());
    kel::guarded(m_shell.prompt, [&] {
        // The employees for their editor; the catalogue for the catalogue page and the operation entry.
        if (employee.employees()) m_shell.dm->qryKorisnici.open();
        m_shell.dm->qryOperacije.open();
    });
}

void MasterRoom::loggedOut()
{
    m_employee.reset();
    m_catalogue->setEmployee(std::nullopt);
    m_employees->setEmployee(std::nullopt);
    // The windows of the employees page go with the login that opened them.
    if (m_rates) m_rates->close();
    if (m_holidays) m_holidays->close();
    // Input left unsaved in either grid is dropped, not saved for the next person.
    dropPendingEdit(cxGrid2, m_shell.dm->qryOperacije);
    dropPendingEdit(cxGrid3, m_shell.dm->qryKorisnici);
    allowRowChanges(*cxGrid2, false);
    allowRowChanges(*cxGrid3, false);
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

    GridColumn* id = cxGrid2->addColumn(QStringLiteral("cxGridDBOperacjieOPID"), QStringLiteral("OPID"));
    id->setEditable(false);
    id->setEditor(EditorKind::Number);
    GridColumn* naziv = cxGrid2->addColumn(QStringLiteral("cxGridDBOperacjieNAZIV"), QStringLiteral("NAZIV"));
    naziv->setDesignWidth(315);
    GridColumn* norma = cxGrid2->addColumn(QStringLiteral("cxGridDBOperacjieNORMA"), QStringLiteral("NORMA"));
    norma->setEditor(EditorKind::Number);

    cxGrid2->setDataSet(&m_shell.dm->qryOperacije); // dsOperacije
}

// ---------------------------------------------------------------- employees

void MasterRoom::buildKorisnici()
{
    cxGrid3 = makeGrid(tsKorisnici, QStringLiteral("cxGrid3"), QStringLiteral("cxGridDBTableView4"));
    hookGrid(cxGrid3);
    applyMasterViewSettings(cxGrid3);

    struct Col {
        const char* name;
        const char* field;
        int width;
        EditorKind editor;
    };
    static const Col cols[] = {
        {"cxGridDBTableView4NAZIV", "NAZIV", 93, EditorKind::Text},
        {"cxGridDBTableView4USERNAME", "USERNAME", 50, EditorKind::Text},
        {"cxGridDBTableView4USERPASS", "USERPASS", 47, EditorKind::Password},
        {"cxGridDBTableView4P1", "P1", 20, EditorKind::CheckBox},
        {"cxGridDBTableView4P2", "P2", 20, EditorKind::CheckBox},
        {"cxGridDBTableView4P3", "P3", 20, EditorKind::CheckBox},
        {"cxGridDBTableView4KOMENTAR", "KOMENTAR", 100, EditorKind::Text},
        {"cxGridDBTableView4FIKSNI_DEO", "FIKSNI_DEO", 0, EditorKind::Number},
        {"cxGridDBTableView4VREDNOST_SATA", "VREDNOST_SATA", 46, EditorKind::Number},
        {"cxGridDBTableView4VRDNOST_SATA_OT", "VRDNOST_SATA_OT", 50, EditorKind::Number},
        {"cxGridDBTableView4VRDNOST_SATA_GOD", "VRDNOST_SATA_GOD", 50, EditorKind::Number},
        {"cxGridDBTableView4VRDNOST_SATA_BOL", "VRDNOST_SATA_BOL", 50, EditorKind::Number},
        {"cxGridDBTableView4VRDNOST_SATA_ODS", "VRDNOST_SATA_ODS", 50, EditorKind::Number},
        {"cxGridDBTableView4VRDNOST_SATA_PR", "VRDNOST_SATA_PR", 50, EditorKind::Number},
    };
    for (const Col& c : cols) {
        GridColumn* col = cxGrid3->addColumn(QLatin1String(c.name), QLatin1String(c.field));
        col->setEditor(c.editor);
        if (c.width > 0) col->setDesignWidth(c.width);
    }
    // Typing replaces the password; what is stored is its hash, never the typed text. The login box takes
    // at most 20 characters, so a longer password is cut there as it is here. An empty password is stored
    // as null (nobody can log in with it).
    // When no hash can be made the stored value stays as it was.
    cxGrid3->column(QStringLiteral("cxGridDBTableView4USERPASS"))
        ->setPasswordStore([this](const QString& typed) {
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

    btnSatnice = new QPushButton(QStringLiteral("Satnice"), tsKorisnici);
    btnSatnice->setObjectName(QStringLiteral("btnSatnice"));
    btnSatnice->setToolTip(QStringLiteral("Satnice izabranog zaposlenog po danu od kog vaze"));
    connect(btnSatnice, &QPushButton::clicked, this, [this] { showRates(); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnSatnice);
    buttons->addStretch(1);
    if (auto* layout = qobject_cast<QVBoxLayout*>(tsKorisnici->layout())) layout->addLayout(buttons);
}

RatesWindow* MasterRoom::showRates()
{
    if (!mayEditEmployees()) return nullptr;
    RatesWindow* opened = nullptr;
    kel::guarded(m_shell.prompt, [&] {
        DataSet& ds = m_shell.dm->qryKorisnici;
        const int record = cxGrid3->focusedRecord();
        if (!ds.isOpen() || record < 0) return;
        const Value zapid = ds.cell(record, ds.fieldIndex(QStringLiteral("ZAPID")));
        if (zapid.isNull()) return;
        if (m_rates) m_rates->close();
        auto* w = new RatesWindow(m_shell, int(zapid.toInt()),
                                  ds.cell(record, ds.fieldIndex(QStringLiteral("NAZIV"))).toString(),
                                  m_shell.window);
        m_rates = w;
        w->show();
        opened = w;
    });
    return opened;
}

HolidaysWindow* MasterRoom::showHolidays()
{
    if (!m_employee || !m_employee->supervisor()) {
        if (m_employee)
            m_shell.prompt->warning(QStringLiteral("Listu praznika vodi samo korisnik sa pravom P3."));
        return nullptr;
    }
    if (m_holidays) {
        m_holidays->raise();
        m_holidays->activateWindow();
        return m_holidays;
    }
    HolidaysWindow* opened = nullptr;
    kel::guarded(m_shell.prompt, [&] {
        auto* w = new HolidaysWindow(m_shell, *m_employee, m_shell.window);
        m_holidays = w;
        w->show();
        opened = w;
    });
    return opened;
}

} // namespace kel
