/*
 * Shows the lines of one payroll sheet in a read-only grid with totals, and prints or exports
 * them. The constructor ties the window's own data set, the grid and the search box together;
 * setSheet then takes over a sheet with its period, fills the data set from it and adjusts the
 * column widths. Printing works from the stored sheet and dates, not from the grid, so filtering
 * or grouping on screen leaves the printout unchanged. Export goes the other way: it hands the
 * grid itself to the function stored by setExport.
 */
#include "reports/PayrollWindow.h"

#include "data/core/WorkshopFormat.h"
#include "kernel/core/Clock.h"
#include "kernel/core/Guard.h"
#include "kernel/core/Prompt.h"
#include "reports/ReportPreview.h"
#include "reports/core/PayrollReport.h"
#include "workbench/GridView.h"
#include "workbench/QuickSearch.h"
#include "workbench/core/GridColumn.h"

#include <QAction>
#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace kel
{

PayrollWindow::PayrollWindow(Prompt& prompt, const Clock& clock, QWidget* parent)
    : QWidget(parent, Qt::Window), m_prompt(prompt), m_clock(clock),
      m_data(std::make_unique<DataSet>(QStringLiteral("qryPlatniSpisakRedovi"), nullptr))
{
    setObjectName(QStringLiteral("frmPlatniSpisak"));
    setWindowTitle(payrollReportTitle());
    resize(1200, 600);
    m_data->setFields(PayrollSheet::fields());

    m_grid = new GridView(QStringLiteral("cxGridPlatniSpisak"), QStringLiteral("cxGridDBPlatniSpisak"), this);
    m_grid->setPrompt(&prompt);
    m_grid->setClock(&clock);
    m_grid->setEditing(false);
    m_grid->setInserting(false);
    m_grid->setDeleting(false); // a line of the sheet is no record of its own
    m_grid->setGroupByBoxVisible(true);
    m_grid->setFilterRowVisible(false); // the search box filters the sheet
    m_grid->setFooterVisible(true);
    m_grid->setNavigatorVisible(false);
    m_grid->setDataSet(m_data.get());
    buildColumns();

    lblPeriod = new QLabel(this);
    lblPeriod->setObjectName(QStringLiteral("lblPeriod"));
    edtTrazi = new QComboBox(this);
    edtTrazi->setObjectName(QStringLiteral("edtTrazi"));
    edtTrazi->setEditable(true);
    edtTrazi->setMinimumContentsLength(20);
    auto* trazi = new QAction(QStringLiteral("Trazi"), this);
    trazi->setObjectName(QStringLiteral("btnTrazi"));
    trazi->setCheckable(true);
    trazi->setToolTip(QStringLiteral("Prikazi samo redove koji sadrze tekst"));
    auto* traziButton = new QToolButton(this);
    traziButton->setDefaultAction(trazi);
    // The search asks mayRun through this window at the moment of the call, so the owner may
    // assign it after construction; left unset, it permits.
    m_search = new QuickSearch(
        edtTrazi, trazi, m_grid, &prompt, [this] { return !mayRun || mayRun(); }, this);

    btnStampaj = new QPushButton(QStringLiteral("Stampaj"), this);
    btnStampaj->setObjectName(QStringLiteral("btnStampaj"));
    btnExcel = new QPushButton(QStringLiteral("Prebaci u Excel"), this);
    btnExcel->setObjectName(QStringLiteral("btnExcel"));
    // Stays hidden until setExport stores a function.
    btnExcel->setVisible(false);
    btnZatvori = new QPushButton(QStringLiteral("Zatvori"), this);
    btnZatvori->setObjectName(QStringLiteral("btnZatvori"));
    connect(btnStampaj, &QPushButton::clicked, this, [this] { btnStampajClick(); });
    connect(btnExcel, &QPushButton::clicked, this, [this] {
        // The two functions default in opposite ways: without an export there is nothing to do,
        // while an unset mayRun allows the click.
        if (!m_export || (mayRun && !mayRun())) return;
        guarded(&m_prompt, [&] { m_export(m_grid, true); });
    });
    connect(btnZatvori, &QPushButton::clicked, this, &QWidget::close);

    auto* top = new QHBoxLayout;
    top->addWidget(lblPeriod, 1);
    top->addWidget(edtTrazi);
    top->addWidget(traziButton);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnStampaj);
    buttons->addWidget(btnExcel);
    buttons->addWidget(btnZatvori);
    auto* v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addWidget(m_grid, 1);
    v->addLayout(buttons);
}

// Members are destroyed before the QWidget base deletes its children, so without these explicit
// deletes the data set would be gone while the grid still existed. Deleting a child also takes it
// off its parent's list, so it is not deleted a second time.
PayrollWindow::~PayrollWindow()
{
    // The grid and its search go before the rows they show.
    delete m_search;
    m_search = nullptr;
    delete m_grid;
    m_grid = nullptr;
}

void PayrollWindow::buildColumns()
{
    const QString prefix = QStringLiteral("cxGridDBPlatniSpisak");
    GridColumn* zapid = m_grid->addColumn(prefix + QStringLiteral("ZAPID"), QStringLiteral("ZAPID"));
    // Kept as a column though hidden; fitColumns passes over it.
    zapid->setVisible(false);
    GridColumn* name = m_grid->addColumn(prefix + QStringLiteral("NAZIV"), QStringLiteral("NAZIV"));
    name->setDesignWidth(200);
    // The days each line covers (two lines of one employee: a raise within the period).
    m_grid->addColumn(prefix + QStringLiteral("OD"), QStringLiteral("OD"));
    m_grid->addColumn(prefix + QStringLiteral("DO"), QStringLiteral("DO"));
    // Sums a column in two places: in the footer, and for each group once the user groups the
    // lines.
    auto summed = [this](GridColumn* c) {
        m_grid->addFooterSummary(c);
        m_grid->addGroupSummary(c);
    };
    // Each pay kind gives three neighbouring columns, hours, rate and amount, named after the
    // fields the kind carries.
    for (const PayKind& k : PayrollSheet::kinds()) {
        summed(m_grid->addColumn(prefix + k.hours, k.hours));
        // Rates differ between employees: they are shown, not summed.
        m_grid->addColumn(prefix + k.rate, k.rate);
        summed(m_grid->addColumn(prefix + k.amount, k.amount));
    }
    for (const char* f : {"UKUP_SATI", "FIKSNI_DEO", "ZA_ISPLATU"})
        summed(m_grid->addColumn(prefix + QLatin1String(f), QLatin1String(f)));
    // Runs last, since it reaches just the columns added so far.
    for (GridColumn* c : m_grid->columns())
        c->setEditable(false);
}

// Measures the text in pixels, so the rows must be filled first. With a longest caption word of
// 70, a widest value of 90 and the padding of 16 a column needs 106: a section of 100 is widened,
// one of 120 stays.
void PayrollWindow::fitColumns()
{
    // Every column at least as wide as the longest word of its caption (the header wraps between words) and
    // as its widest value, so that no caption or number is cut short; never narrower than it is.
    const QFontMetrics header(m_grid->tableView()->header()->font());
    const QFontMetrics cells(m_grid->tableView()->font());
    constexpr int kPadding = 16;
    const QHeaderView* sections = m_grid->tableView()->header();
    for (int i = 0; i < m_grid->columnCount(); ++i) {
        GridColumn* c = m_grid->columnAt(i);
        if (!c->isVisible()) continue;
        int width = 0;
        for (const QString& word : c->caption().split(u' ', Qt::SkipEmptyParts))
            width = std::max(width, header.horizontalAdvance(word));
        for (int row = 0; row < m_data->rowCount(); ++row)
            width = std::max(width, cells.horizontalAdvance(c->displayText(row)));
        width += kPadding;
        // The column index doubles as the header's section index. A sheet with shorter values does
        // not shrink the columns fitted for the one before.
        if (width > sections->sectionSize(i)) c->setWidth(width);
    }
}

void PayrollWindow::setExport(std::function<bool(GridView*, bool)> exportGrid)
{
    m_export = std::move(exportGrid);
    // Tests the member, as the parameter has been moved from; an empty function hides the button
    // again.
    btnExcel->setVisible(bool(m_export));
}

// May be called again for another period. The rows are filled before the widths are measured on
// them, and the footer's widening comes after that, so it starts from the fitted widths.
void PayrollWindow::setSheet(PayrollSheet sheet, const QDate& from, const QDate& to)
{
    m_sheet = std::move(sheet);
    m_from = from;
    m_to = to;
    const QString period =
        QStringLiteral("%1 - %2").arg(WorkshopFormat::date(from), WorkshopFormat::date(to));
    setWindowTitle(payrollReportTitle() + QStringLiteral(" ") + period);
    lblPeriod->setText(QStringLiteral("Period: %1, zaposlenih: %2").arg(period).arg(m_sheet.employeeCount()));
    m_sheet.fill(*m_data);
    fitColumns();
    // The sums of a month run to seven figures: the columns take their sums' width.
    m_grid->widenToFooter();
    m_grid->focusFirstRow();
}

void PayrollWindow::btnStampajClick()
{
    if (mayRun && !mayRun()) return;
    const std::unique_ptr<ReportTable> rows = payrollReportRows(m_sheet);
    m_document = layoutReport(makePayrollReport(m_sheet, m_from, m_to, m_clock.today()), *rows);
    // The preview gets its own copy, so a new layout stored in m_document while it is open does
    // not alter what it shows.
    const ReportDocument doc = m_document;
    runReportPreview(doc, this, onPreviewShown);
}

} // namespace kel
