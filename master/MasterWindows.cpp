/*
 * Builds two small dialogs around a grid: one shows an employee's dated pay rates, the other lets
 * the public holidays be edited. Each constructor prepares its data, then the grid and its
 * columns, then the layout, and last opens the dataset and focuses the first row. The rates window
 * defines its own dataset, while the holidays window borrows the one inside HolidayList, whose
 * rules decide what may be written. The windows delete themselves on close, and each destructor
 * removes the grid before its data goes.
 */
#include "master/MasterWindows.h"

#include "data/core/DataModule.h"
#include "kernel/core/Employee.h"
#include "master/core/HolidayList.h"
#include "recording/core/PayRates.h"
#include "workbench/GridView.h"
#include "workbench/core/GridColumn.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace kel
{

namespace
{

const char* const kMoneyPattern = "###,###,##0.00;-###,###,##0.00;###,###,###.##";

// Ends a dialog's layout with a close button, pushed to the side by the stretch before it. Both
// windows set WA_DeleteOnClose, so the click also destroys the dialog and a plain pointer to it
// would dangle.
void addCloseRow(QDialog* dialog, QVBoxLayout* layout, const QString& buttonName)
{
    auto* close = new QPushButton(QStringLiteral("Zatvori"), dialog);
    close->setObjectName(buttonName);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::close);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(close);
    layout->addLayout(row);
}

} // namespace

// ---------------------------------------------------------------- dated rates

RatesWindow::RatesWindow(Shell& shell, int zapid, const QString& name, QWidget* parent)
    : QDialog(parent), m_data(std::make_unique<DataSet>(QStringLiteral("qrySatnice"), &shell.dm->FIBDatabase))
{
    setObjectName(QStringLiteral("frmSatnice"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Satnice: %1").arg(name));
    resize(760, 300);

    // Paired with `columns` below by position, so both lists must keep the same length and order:
    // index 1 puts "Vred. sata god.odm" over VRDNOST_SATA_GOD, index 5 "Vred. sata praz." over
    // VRDNOST_SATA_PR.
    static const char* const captions[] = {"Vred. sata",      "Vred. sata god.odm",    "Vred. sata bol.",
                                           "Vred. sata ods.", "Vred. prekovrem. sata", "Vred. sata praz."};
    std::vector<FieldDef> fields;
    FieldDef from;
    from.name = QStringLiteral("VAZI_OD");
    from.kind = FieldKind::Date;
    from.label = QStringLiteral("Vazi od");
    from.displayFormat = QStringLiteral("dd.MM.yyyy");
    fields.push_back(from);
    // The columns in the order of the employees grid's own.
    const QStringList columns{QStringLiteral("VREDNOST_SATA"),    QStringLiteral("VRDNOST_SATA_GOD"),
                              QStringLiteral("VRDNOST_SATA_BOL"), QStringLiteral("VRDNOST_SATA_ODS"),
                              QStringLiteral("VRDNOST_SATA_OT"),  QStringLiteral("VRDNOST_SATA_PR")};
    for (int i = 0; i < columns.size(); ++i) {
        FieldDef rate;
        rate.name = columns[i];
        rate.kind = FieldKind::Decimal;
        rate.scale = 2;
        rate.label = QLatin1String(captions[i]);
        rate.displayFormat = QLatin1String(kMoneyPattern);
        fields.push_back(rate);
    }
    m_data->setFields(fields);
    // The select list is joined from the same names as the fields, so the two stay in step. The
    // newest day comes first, which makes it the row focused at the end.
    m_data->setSelectSql({QStringLiteral("SELECT VAZI_OD, ") + columns.join(QStringLiteral(", ")),
                          QStringLiteral("FROM ZAPOSLENI_SATNICE"), QStringLiteral("WHERE ZAPID = :ZAPID"),
                          QStringLiteral("ORDER BY VAZI_OD DESC")});
    m_data->setParam(QStringLiteral("ZAPID"), Value::fromInt(zapid));

    m_grid = new GridView(QStringLiteral("cxGridSatnice"), QStringLiteral("cxGridDBSatnice"), this);
    m_grid->setPrompt(shell.prompt);
    m_grid->setClock(shell.clock);
    m_grid->setEditing(false);
    m_grid->setInserting(false);
    m_grid->setAppending(false);
    m_grid->setDeleting(false);
    m_grid->setGroupByBoxVisible(false);
    m_grid->setFooterVisible(false);
    m_grid->setNavigatorVisible(false);
    m_grid->setDataSet(m_data.get());
    for (const FieldDef& f : fields) {
        GridColumn* col = m_grid->addColumn(QStringLiteral("cxGridDBSatnice") + f.name, f.name);
        col->setCaption(f.label);
        col->setEditable(false);
    }
    m_grid->setDefaultColumnWidth(110);

    auto* v = new QVBoxLayout(this);
    v->addWidget(m_grid, 1);
    addCloseRow(this, v, QStringLiteral("btnSatniceZatvori"));

    m_data->open();
    m_grid->focusFirstRow();
}

// m_grid is a child of the dialog, so QWidget's destructor would delete it after the member m_data
// is already gone; it is deleted here to come first.
RatesWindow::~RatesWindow()
{
    // The grid goes before the rows it shows.
    delete m_grid;
    m_grid = nullptr;
}

// ---------------------------------------------------------------- public holidays

HolidaysWindow::HolidaysWindow(Shell& shell, const Employee& employee, QWidget* parent)
    : QDialog(parent), m_list(std::make_unique<HolidayList>(shell.dm->FIBDatabase, *shell.prompt))
{
    setObjectName(QStringLiteral("frmPraznici"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Praznici"));
    resize(420, 380);
    // Until an employee is set the list refuses new rows, posts and deletions, so this comes
    // before the grid can be used.
    m_list->setEmployee(employee);

    m_grid = new GridView(QStringLiteral("cxGridPraznici"), QStringLiteral("cxGridDBPraznici"), this);
    m_grid->setPrompt(shell.prompt);
    m_grid->setClock(shell.clock);
    // The grid offers these changes whoever is logged in; HolidayList's rules refuse them to an
    // employee who is no supervisor.
    m_grid->setEditing(true);
    m_grid->setInserting(true);
    m_grid->setAppending(true);
    m_grid->setDeleting(true);
    m_grid->setConfirmDelete(true);
    m_grid->setNavigatorVisible(true);
    m_grid->setRowIndicatorVisible(true);
    m_grid->setGroupByBoxVisible(false);
    m_grid->setFooterVisible(false);
    m_grid->setDataSet(&m_list->dataSet());
    GridColumn* day = m_grid->addColumn(QStringLiteral("cxGridDBPrazniciDATUM"), QStringLiteral("DATUM"));
    day->setCaption(QStringLiteral("Datum"));
    day->setDesignWidth(90);
    day->setEditor(EditorKind::Text); // typed as the workshop writes a day
    GridColumn* name = m_grid->addColumn(QStringLiteral("cxGridDBPrazniciNAZIV"), QStringLiteral("NAZIV"));
    name->setCaption(QStringLiteral("Naziv"));
    name->setDesignWidth(260);

    auto* v = new QVBoxLayout(this);
    v->addWidget(m_grid, 1);
    addCloseRow(this, v, QStringLiteral("btnPrazniciZatvori"));

    m_list->dataSet().open();
    m_grid->focusFirstRow();
}

HolidaysWindow::~HolidaysWindow()
{
    // Input left unsaved is dropped; the grid goes before the rows it shows.
    if (m_grid) m_grid->closeEditor();
    // Cancelled while m_list and its rules still exist, after the cell editor is closed.
    if (m_list->dataSet().isEditing()) m_list->dataSet().cancel();
    delete m_grid;
    m_grid = nullptr;
}

} // namespace kel
