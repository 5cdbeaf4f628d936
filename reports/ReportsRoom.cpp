/*
 * Runs the reports page: it fills the overview grid for a period, closes and reopens months, and
 * opens the printed report, the chart and the payroll window. RefreshOverview is the centre: it
 * opens TableDataSet for the dates in the boxes and remembers the period and kind it showed, which
 * the chart and the closed-month note use later even if the boxes have changed. The commands that
 * show pay or change months ask maySeePay first. Login shows the page to supervisors, and logout
 * closes the windows and data and puts the controls back to their starting state.
 */
#include "reports/ReportsRoom.h"

#include "data/core/DataModule.h"
#include "kernel/PageControl.h"
#include "kernel/WorkshopCalendar.h"
#include "kernel/core/Clock.h"
#include "kernel/core/Guard.h"
#include "kernel/core/Prompt.h"
#include "recording/core/ClosedMonths.h"
#include "reports/FixedPart.h"
#include "reports/PayrollWindow.h"
#include "reports/PeriodChart.h"
#include "reports/PrintedReport.h"
#include "reports/core/MonthClosing.h"
#include "reports/core/OverviewStatement.h"
#include "workbench/GridView.h"
#include "workbench/Toolbars.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace kel
{

ReportsRoom::ReportsRoom(Shell& shell, QWidget* page, QObject* parent)
    : QObject(parent), tsIzvestaj(page), m_shell(shell)
{
    // Must exist before buildPage, which hands the raw pointer on to the fixed part; the overview
    // owner gets the same pointer below. All of them thus work from one list of closed months,
    // which this object owns.
    m_closedMonths = std::make_unique<ClosedMonths>(shell.dm->FIBDatabase, *shell.clock);
    buildPage(page);
    m_view = shell.cxGrid;
    buildOverviewColumns();
    // Needs the date boxes that buildPage has just created.
    resetPeriod();

    m_overviewOwner = std::make_unique<PeriodOverview>(*shell.dm, shell.prompt);
    m_overviewOwner->setClosedMonths(m_closedMonths.get());
    if (m_view) {
        // The selection's records are deleted after the owner's question about their operations, asked
        // once for the whole selection.
        m_view->beforeDeleteSelection = [this](const std::vector<int>& records) {
            // The grid can hold another data set than the overview. Then the answer is false and
            // the owner is not asked about records that are not its own.
            return m_view->dataSet() == &m_overviewOwner->dataSet() &&
                   m_overviewOwner->confirmSelection(records);
        };
        // Lets the owner find out, during a deletion, that the grid is working through a selection
        // already confirmed, so that the question need not come again for each record.
        m_overviewOwner->setSelectionConfirmed(
            [view = m_view] { return view->deletingConfirmedSelection(); });
    }
    shell.overviewStep = [this] { RefreshOverview(); };
    if (shell.toolbars)
        if (QAction* refresh = shell.toolbars->item(QStringLiteral("btnRefreshAll")))
            connect(refresh, &QAction::triggered, this, [this] { btnFiltrirajClick(); });
    if (shell.toolbars)
        if (QAction* chart = shell.toolbars->item(QStringLiteral("btnGrafikon")))
            connect(chart, &QAction::triggered, this, [this] { btnGrafikonClick(); });
}

ReportsRoom::~ReportsRoom()
{
    // The handler captures this object while the grid belongs to the shell, so it has to be taken
    // off before the object goes. The toolbar connections end by themselves, because this object
    // is their context.
    if (m_view) m_view->beforeDeleteSelection = nullptr;
}

void ReportsRoom::resetPeriod()
{
    // The period starts as yesterday and today: on 1 March 2023 it runs from 28 February to 1
    // March.
    const QDate today = m_shell.clock->today();
    edtDatumOd->setDate(today.addDays(-1));
    edtDatumDo->setDate(today);
}

void ReportsRoom::loggedIn(const Employee& employee)
{
    m_employee = employee;
    m_overviewOwner->setEmployee(employee);
    if (m_shell.pcEvidencija) m_shell.pcEvidencija->setPageShown(tsIzvestaj, employee.supervisor());
    if (employee.supervisor()) {
        // Proposes the previous month, the latest one that can have ended. It is set again at each
        // supervisor login because the value from buildPage grows old when the program runs on
        // into a new month.
        edtZakljuciMesec->setDate(ClosedMonths::monthOf(m_shell.clock->today()).addMonths(-1));
        showClosedMonths(true);
    }
}

void ReportsRoom::loggedOut()
{
    m_employee.reset();
    // The owner loses its employee before the windows and the data set are closed below.
    m_overviewOwner->setEmployee(std::nullopt);
    // Everyone's pay leaves the screen with the supervisor.
    printed->closePreview();
    if (m_chart) m_chart->close();
    if (m_payroll) m_payroll->close();
    m_shell.dm->TableDataSet.close();
    if (m_shell.pcEvidencija) m_shell.pcEvidencija->setPageShown(tsIzvestaj, false);
    // The next login starts from the employees overview and the default period, not from the
    // choices of the person who left.
    rbIzvZap->setChecked(true);
    fixedPart->reset();
    resetPeriod();
    lblPeriodZakljucen->hide();
}

void ReportsRoom::cxButton1Click()
{
    printed->cxButton1Click();
}

void ReportsRoom::buildPage(QWidget* page)
{
    rbIzvZap = new QRadioButton(QStringLiteral("Izvestaj po zaposlenima"), page);
    rbIzvZap->setObjectName(QStringLiteral("rbIzvZap"));
    rbIzvZap->setChecked(true);
    rbIzvOp = new QRadioButton(QStringLiteral("Izvestaj po operacijama"), page);
    rbIzvOp->setObjectName(QStringLiteral("rbIzvOp"));
    lblDatumOd = new QLabel(QStringLiteral("U periodu:"), page);
    lblDatumOd->setObjectName(QStringLiteral("lblDatumOd"));
    edtDatumOd = new QDateEdit(page);
    edtDatumOd->setObjectName(QStringLiteral("edtDatumOd"));
    edtDatumOd->setCalendarPopup(true);
    edtDatumOd->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    useWorkshopCalendar(edtDatumOd);
    lblDatumDo = new QLabel(QStringLiteral("do:"), page);
    lblDatumDo->setObjectName(QStringLiteral("lblDatumDo"));
    edtDatumDo = new QDateEdit(page);
    edtDatumDo->setObjectName(QStringLiteral("edtDatumDo"));
    edtDatumDo->setCalendarPopup(true);
    edtDatumDo->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    useWorkshopCalendar(edtDatumDo);
    btnFiltriraj = new QPushButton(QStringLiteral("Prikazi"), page);
    btnFiltriraj->setObjectName(QStringLiteral("btnFiltriraj"));
    connect(btnFiltriraj, &QPushButton::clicked, this, [this] { btnFiltrirajClick(); });

    printed = new PrintedReport(m_shell.dm->qryIzvZap, *m_shell.prompt,
                                qobject_cast<QWidget*>(m_shell.window), this);
    // With these set, the report reads the boxes directly and does not search the window for them
    // by name.
    printed->dateFrom = [this] { return edtDatumOd->date(); };
    printed->dateTo = [this] { return edtDatumDo->date(); };
    printed->mayRun = [this] { return maySeePay(); };
    cxButton1 = printed->createButton(page);
    btnPlatniSpisak = new QPushButton(QStringLiteral("Platni spisak"), page);
    btnPlatniSpisak->setObjectName(QStringLiteral("btnPlatniSpisak"));
    btnPlatniSpisak->setToolTip(QStringLiteral("Platni spisak zaposlenih za prikazani period"));
    connect(btnPlatniSpisak, &QPushButton::clicked, this, [this] { btnPlatniSpisakClick(); });

    fixedPart = new FixedPart(*m_shell.dm, *m_shell.prompt, this);
    // The fixed part gets only the end date of the period, and is given the same permission check
    // as the printed report.
    fixedPart->dateTo = [this] { return edtDatumDo->date(); };
    fixedPart->mayRun = [this] { return maySeePay(); };
    fixedPart->createControls(page);
    fixedPart->closedMonths = m_closedMonths.get();

    auto* grid = new QGridLayout;
    grid->addWidget(rbIzvZap, 0, 0, 1, 4);
    grid->addWidget(rbIzvOp, 1, 0, 1, 4);
    grid->addWidget(lblDatumOd, 2, 0);
    grid->addWidget(edtDatumOd, 2, 1);
    grid->addWidget(lblDatumDo, 2, 2);
    grid->addWidget(edtDatumDo, 2, 3);
    grid->addWidget(btnFiltriraj, 3, 3);
    grid->addWidget(cxButton1, 4, 3);
    grid->addWidget(btnPlatniSpisak, 5, 3);
    auto* fix = new QHBoxLayout;
    fix->addWidget(fixedPart->chkFixDeo);
    fix->addWidget(fixedPart->cobMesec);
    fix->addWidget(fixedPart->btnFixDeo);
    fix->addStretch(1);
    auto* outer = new QVBoxLayout(page);
    outer->addLayout(grid);
    outer->addLayout(buildMonthControls(page));
    outer->addStretch(1);
    outer->addLayout(fix);
    // Each call links one pair, so the calls must follow the chain from first to last. In the
    // bottom row the order differs from the layout: the check box stands first on screen but comes
    // last by keyboard.
    QWidget::setTabOrder(rbIzvZap, rbIzvOp);
    QWidget::setTabOrder(rbIzvOp, edtDatumOd);
    QWidget::setTabOrder(edtDatumOd, edtDatumDo);
    QWidget::setTabOrder(edtDatumDo, btnFiltriraj);
    QWidget::setTabOrder(btnFiltriraj, cxButton1);
    QWidget::setTabOrder(cxButton1, btnPlatniSpisak);
    QWidget::setTabOrder(btnPlatniSpisak, fixedPart->cobMesec);
    QWidget::setTabOrder(fixedPart->cobMesec, fixedPart->btnFixDeo);
    QWidget::setTabOrder(fixedPart->btnFixDeo, fixedPart->chkFixDeo);
}

// Creates the controls for closing and reopening months. The widgets belong to the page at once;
// the returned layout has no parent until buildPage adds it to the outer layout.
QLayout* ReportsRoom::buildMonthControls(QWidget* page)
{
    edtZakljuciMesec = new QDateEdit(page);
    edtZakljuciMesec->setObjectName(QStringLiteral("edtZakljuciMesec"));
    edtZakljuciMesec->setDisplayFormat(QStringLiteral("MM.yyyy"));
    edtZakljuciMesec->setToolTip(QStringLiteral("Mesec koji se zakljucuje ili ponovo otvara"));
    edtZakljuciMesec->setDate(ClosedMonths::monthOf(m_shell.clock->today()).addMonths(-1));
    btnZakljuciMesec = new QPushButton(QStringLiteral("Zakljuci mesec"), page);
    btnZakljuciMesec->setObjectName(QStringLiteral("btnZakljuciMesec"));
    connect(btnZakljuciMesec, &QPushButton::clicked, this, [this] { btnZakljuciMesecClick(); });
    btnOtvoriMesec = new QPushButton(QStringLiteral("Otvori mesec"), page);
    btnOtvoriMesec->setObjectName(QStringLiteral("btnOtvoriMesec"));
    connect(btnOtvoriMesec, &QPushButton::clicked, this, [this] { btnOtvoriMesecClick(); });
    // Starts with the text for an empty list, since the months are read only when a supervisor
    // logs in.
    lblZakljuceniMeseci = new QLabel(closedMonthsListText({}), page);
    lblZakljuceniMeseci->setObjectName(QStringLiteral("lblZakljuceniMeseci"));
    lblZakljuceniMeseci->setWordWrap(true);
    lblPeriodZakljucen = new QLabel(page);
    lblPeriodZakljucen->setObjectName(QStringLiteral("lblPeriodZakljucen"));
    lblPeriodZakljucen->setWordWrap(true);
    lblPeriodZakljucen->hide();
    btnPraznici = new QPushButton(QStringLiteral("Praznici"), page);
    btnPraznici->setObjectName(QStringLiteral("btnPraznici"));
    btnPraznici->setToolTip(QStringLiteral("Drzavni praznici: dani koji se dele kao neradni"));
    // The page only announces the wish; whoever is connected to the signal opens the holidays.
    connect(btnPraznici, &QPushButton::clicked, this, [this] { emit holidaysRequested(); });

    auto* box = new QVBoxLayout;
    auto* row = new QHBoxLayout;
    row->addWidget(edtZakljuciMesec);
    row->addWidget(btnZakljuciMesec);
    row->addWidget(btnOtvoriMesec);
    row->addWidget(btnPraznici);
    row->addStretch(1);
    box->addLayout(row);
    box->addWidget(lblZakljuceniMeseci);
    box->addWidget(lblPeriodZakljucen);
    return box;
}

void ReportsRoom::showClosedMonths(bool reload)
{
    // Without reload the list in memory is shown and the database is not read. When a reload
    // fails, both labels keep their former text.
    if (reload && !guarded(m_shell.prompt, [this] { m_closedMonths->reload(); })) return;
    lblZakljuceniMeseci->setText(closedMonthsListText(m_closedMonths->months()));
    // The note speaks about the rows on screen, so it needs an open overview and the period it was
    // opened for. Before the first display, or after the data set is closed, the note is empty and
    // the label hidden.
    const bool shown = m_shell.dm->TableDataSet.isOpen() && m_shownFrom.isValid();
    const QString note =
        shown ? periodClosedText(closedMonthsWithin(m_closedMonths->months(), m_shownFrom, m_shownTo))
              : QString();
    lblPeriodZakljucen->setText(note);
    lblPeriodZakljucen->setVisible(!note.isEmpty());
}

void ReportsRoom::btnZakljuciMesecClick()
{
    // Closing a month is a supervisor's, whatever way the command was reached.
    if (!maySeePay()) return;
    const QDate month = ClosedMonths::monthOf(edtZakljuciMesec->date());
    if (!month.isValid()) return;
    // A month not yet ended is refused before the question, in the same words as the database's.
    if (month.addMonths(1) > m_shell.clock->today()) {
        m_shell.prompt->error(userText(MonthRefused(MonthRefused::Reason::NotEnded, month)));
        return;
    }
    // Employees left without their fixed part would stay so once the month is closed: they are named.
    QStringList missing;
    // If this check cannot be read, the closing stops here: the question could not name the
    // employees concerned.
    if (!guarded(m_shell.prompt, [&] { missing = m_closedMonths->fixedPartsMissing(month); })) return;
    if (!m_shell.prompt->askYesNo(closeMonthQuestion(month, missing))) return;
    // A closing that went through has read the list again; one that failed shows the list as it is now.
    const bool closed = guarded(m_shell.prompt, [&] { m_closedMonths->close(month); });
    showClosedMonths(!closed);
    // Sent after a failed attempt as well, because the list has then been read again and may
    // differ from what listeners last saw.
    emit closedMonthsChanged();
}

void ReportsRoom::btnOtvoriMesecClick()
{
    // Reopening a month is a supervisor's, whatever way the command was reached.
    if (!maySeePay()) return;
    const QDate month = ClosedMonths::monthOf(edtZakljuciMesec->date());
    if (!month.isValid()) return;
    // Read afresh before the test below, as the list in memory may be older than the database. A
    // month that proves not to be closed ends in a message, and the label is redrawn from the list
    // just read.
    if (!guarded(m_shell.prompt, [this] { m_closedMonths->reload(); })) return;
    if (!m_closedMonths->isClosed(month)) {
        showClosedMonths(false);
        m_shell.prompt->information(monthNotClosedText(month));
        return;
    }
    // No value means the question was cancelled, and nothing happens. An empty text is a value and
    // goes on to reopen.
    const std::optional<QString> reason = m_shell.prompt->input(reopenCaption(), reopenLabel(month));
    if (!reason) return;
    // An empty reason is refused in words: the month stays closed.
    const bool reopened = guarded(m_shell.prompt, [&] { m_closedMonths->reopen(month, *reason); });
    showClosedMonths(!reopened);
    emit closedMonthsChanged();
}

void ReportsRoom::buildOverviewColumns()
{
    if (!m_view) return;
    struct Col {
        const char* field;
        int width;
        bool sum;
    };
    // Width 0 leaves the grid's own width in place. The last value gives the column a footer sum
    // and a group sum; the names, the overtime-free figures such as NORMA and the hourly rate get
    // none.
    const Col cols[] = {
        {"NAZIV", 287, false},       {"VREME", 0, false},       {"RADIO_SATI", 0, false},
        {"RADIO_MINUTA", 0, false},  {"REDOVNI_SATI", 0, true}, {"PREKOVREMENI_SATI", 0, true},
        {"ZARADJENO_SATI", 0, true}, {"DODATNI_SATI", 0, true}, {"SATI_GOD", 0, true},
        {"SATI_BOL", 0, true},       {"SATI_ODS", 0, true},     {"SATI_PR", 0, true},
        {"UKUP_SATI", 0, true},      {"OPID", 0, false},        {"OPERACIJA", 0, false},
        {"KOLICINA", 75, true},      {"NORMA", 0, false},       {"VRED_ZARADE", 84, true},
        {"VRED_OT", 0, true},        {"VRED_BOL", 0, true},     {"VRED_GOD", 0, true},
        {"VRED_ODS", 0, true},       {"VRED_PR", 0, true},      {"VREDNOST_SATA", 62, false},
        {"FIKSNI_DEO", 0, true},     {"UkupnaZarada", 0, true},
    };
    for (const Col& c : cols) {
        GridColumn* col =
            m_view->addColumn(QStringLiteral("DBTableView") + QLatin1String(c.field), QLatin1String(c.field));
        if (c.width > 0) col->setDesignWidth(c.width);
        if (c.sum) {
            m_view->addFooterSummary(col);
            m_view->addGroupSummary(col);
        }
    }
    // The figures of a day (its hours, absences, fixed part and pay) stand on each of its operation rows in
    // the operations overview; every sum takes them once per time record. The operations' own figures
    // (quantity, norm hours) add up per row. The total hours of a row are shown rounded, so their sums are
    // made from the seven stored hour kinds and rounded once.
    for (const QString& f : overviewDayFigureFields()) {
        // If record 7 has three operation rows that each repeat its 8 regular hours, the sum
        // counts 8 and not 24. The columns are looked up by name, so this loop has to follow the
        // one that adds them.
        SummaryRule rule;
        rule.distinctBy = QStringLiteral("EVID");
        // Supposing rounding to whole hours, rows of 7.6 and 7.7 show 8 and 8, yet their sum must
        // be 15 (from 15.3), not 16.
        if (f == QLatin1String("UKUP_SATI")) rule.parts = overviewTotalHoursParts();
        m_view->model()->setSummaryRule(m_view->column(QStringLiteral("DBTableView") + f), rule);
    }
    m_view->column(QStringLiteral("DBTableViewVREDNOST_SATA"))->setVisible(false);
    m_view->setEditing(false);
    m_view->setInserting(false);
    m_view->setDeleting(true);
    m_view->setNavigatorVisible(true);
}

// A long period shows how many rows have come so far, and the window keeps painting while they come; input
// waits until the rows are all there.
void ReportsRoom::openShowingProgress(DataSet& t)
{
    const QDateTime started = m_shell.clock->now();
    // Milliseconds from the start to the last update shown; -1 means that nothing has been shown
    // yet.
    qint64 shownAt = -1;
    std::unique_ptr<QProgressDialog> progress;
    // Declared after everything the handler captures by reference, so it is destroyed first and
    // takes the connection with it. That also holds when the open throws: no later signal can
    // reach variables that are gone.
    QObject listening; // the progress is followed while this open runs
    connect(&t, &DataSet::fetchProgress, &listening, [&](int rows) {
        const qint64 ms = started.msecsTo(m_shell.clock->now());
        // Short loads show no window. With signals at 480, 510, 560 and 620 ms, the first comes
        // too early, the second opens the window, the third is only 50 ms later and is skipped,
        // and the fourth updates the count.
        if (ms < 500 || (shownAt >= 0 && ms - shownAt < 100)) return;
        if (!progress) {
            // The empty button text leaves out a cancel button, and the range 0 to 0 shows a busy
            // bar, as the total number of rows is not known beforehand.
            progress = std::make_unique<QProgressDialog>(QString(), QString(), 0, 0,
                                                         qobject_cast<QWidget*>(m_shell.window));
            progress->setObjectName(QStringLiteral("dlgUcitavanje"));
            progress->setWindowTitle(QStringLiteral("Prikaz podataka"));
            progress->setWindowModality(Qt::WindowModal);
            // The half second of waiting is already done above, so the dialog must not add its own
            // delay.
            progress->setMinimumDuration(0);
        }
        shownAt = ms;
        progress->setLabelText(QStringLiteral("Ucitano redova: %1").arg(rows));
        progress->show();
        // Lets the windows repaint in the middle of the fetch. Letting clicks and keys through
        // could start another refresh on the data set that is still being opened.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    t.open();
}

void ReportsRoom::RefreshOverview()
{
    DataModule& dm = *m_shell.dm;
    DataSet& t = dm.TableDataSet;
    // Closed before the permission check, so that someone without the right is left with no rows
    // from an earlier display.
    t.close();
    if (maySeePay()) {
        const bool byEmployees = rbIzvZap->isChecked();
        const QDate from = edtDatumOd->date();
        const QDate to = edtDatumDo->date();
        // Has to come before the open, which then fetches for this kind and period.
        m_overviewOwner->setPeriod(byEmployees, from, to);
        openShowingProgress(t);
        // Remembered only after the open has succeeded. If it throws, the old values stay, but the
        // data set is closed, so the note and the chart do not take them for rows on screen.
        m_shownByEmployees = byEmployees;
        m_shownFrom = from;
        m_shownTo = to;
        if (m_view) {
            for (const QString& f : employeesOverviewFields())
                if (GridColumn* c = m_view->column(QStringLiteral("DBTableView") + f))
                    c->setVisible(byEmployees);
            for (const QString& f : operationsOverviewFields())
                if (GridColumn* c = m_view->column(QStringLiteral("DBTableView") + f))
                    c->setVisible(!byEmployees);
            // A year's pay sums run to seven figures: the columns take their sums' width.
            m_view->widenToFooter();
        }
        // The closed months as read at the login and after every change this session made or met (a
        // deletion reads them again first; the server refuses a change of a closed month anyway).
        showClosedMonths(false);
    }
    // Runs after a refused display too, so that the count follows the closed data set.
    if (m_shell.UpdateRecordCount) m_shell.UpdateRecordCount();
}

void ReportsRoom::btnFiltrirajClick()
{
    if (!maySeePay()) return;
    try {
        // The refresh goes through the shell rather than straight to RefreshOverview. Errors it
        // throws end here as messages, for the page's button and the toolbar's alike.
        m_shell.RefreshData();
    } catch (const DbError& e) {
        m_shell.prompt->error(errorText(e));
    } catch (const std::exception& e) {
        m_shell.prompt->error(QString::fromUtf8(e.what()));
    }
}

PeriodChart* ReportsRoom::chart() const
{
    return m_chart.data();
}

void ReportsRoom::btnGrafikonClick()
{
    // Everyone's hours: only for a supervisor, whatever way the command was reached.
    if (!maySeePay()) return;
    const DataSet& t = m_shell.dm->TableDataSet;
    std::vector<int> records;
    // The chart follows the records the grid shows, in the grid's order. With no overview open the
    // list stays empty and the chart window still opens.
    if (t.isOpen() && m_view) records = m_view->recordsInViewOrder();
    // The kind comes from the rows displayed, not from the radio buttons, which may have been
    // switched since the last refresh.
    PeriodChartData data = PeriodChartData::fromOverview(t, records, !m_shownByEmployees);
    if (!m_chart) {
        m_chart = new PeriodChart(*m_shell.prompt, qobject_cast<QWidget*>(m_shell.window));
        // Closing destroys the window and the guarded pointer turns null, so a later click builds
        // a new one. While it is still open, the same window receives the new figures.
        m_chart->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_chart->setData(std::move(data), m_shownFrom, m_shownTo);
    m_chart->show();
    m_chart->raise();
    m_chart->activateWindow();
}

PayrollWindow* ReportsRoom::payroll() const
{
    return m_payroll.data();
}

void ReportsRoom::btnPlatniSpisakClick()
{
    // Everyone's pay: only for a supervisor, whatever way the command was reached.
    if (!maySeePay()) return;
    // Unlike the chart, the payroll takes the dates in the boxes and reads the database itself, so
    // it needs no overview on screen and may cover another period than the one displayed.
    const QDate from = edtDatumOd->date();
    const QDate to = edtDatumDo->date();
    if (!from.isValid() || !to.isValid()) {
        m_shell.prompt->error(PrintedReport::emptyDateMessage());
        return;
    }
    // Filled before any window is touched: a failed read leaves an open payroll window with the
    // sheet it had, and opens no empty one.
    std::optional<PayrollSheet> sheet;
    try {
        sheet = PayrollSheet::read(m_shell.dm->FIBDatabase, from, to);
    } catch (const DbError& e) {
        m_shell.prompt->error(e.text());
        return;
    } catch (const std::exception& e) {
        m_shell.prompt->error(QString::fromUtf8(e.what()));
        return;
    }
    if (!m_payroll) {
        m_payroll =
            new PayrollWindow(*m_shell.prompt, *m_shell.clock, qobject_cast<QWidget*>(m_shell.window));
        m_payroll->setAttribute(Qt::WA_DeleteOnClose);
        // The window can stay open long after this click, so it gets the permission check itself
        // and can ask again later.
        m_payroll->mayRun = [this] { return maySeePay(); };
        m_payroll->setExport(m_shell.ExportGridToXls);
    }
    m_payroll->setSheet(std::move(*sheet), from, to);
    m_payroll->show();
    m_payroll->raise();
    m_payroll->activateWindow();
}

} // namespace kel
