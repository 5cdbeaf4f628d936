#pragma once
// The report page: the period overview in the main grid, and the printed employee report.
#include "kernel/core/Employee.h"
#include "kernel/core/Shell.h"
#include "reports/core/PeriodOverview.h"

#include <QDate>
#include <QObject>
#include <QPointer>
#include <optional>
#include <vector>

class QWidget;
class QRadioButton;
class QLabel;
class QDateEdit;
class QPushButton;
class QLayout;

namespace kel
{

class ClosedMonths;
class DataSet;
class GridView;
class PrintedReport;
class FixedPart;
class PeriodChart;
class PayrollWindow;

class ReportsRoom : public QObject
{
    Q_OBJECT
public:
    ReportsRoom(Shell& shell, QWidget* tsIzvestaj, QObject* parent = nullptr);
    ~ReportsRoom() override;

    QWidget* tsIzvestaj = nullptr;
    QRadioButton* rbIzvZap = nullptr;
    QRadioButton* rbIzvOp = nullptr;
    QLabel* lblDatumOd = nullptr;
    QDateEdit* edtDatumOd = nullptr;
    QLabel* lblDatumDo = nullptr;
    QDateEdit* edtDatumDo = nullptr;
    QPushButton* btnFiltriraj = nullptr;
    QPushButton* cxButton1 = nullptr;
    PrintedReport* printed = nullptr;
    FixedPart* fixedPart = nullptr; // chkFixDeo, cobMesec, btnFixDeo and the run

    // The overview part of RefreshData.
    void RefreshOverview();
    void btnFiltrirajClick();
    // The owner of the overview dataset.
    PeriodOverview& overview() const { return *m_overviewOwner; }
    void cxButton1Click();
    // The chart of the rows the overview shows (its filter and period), in a window of its own.
    void btnGrafikonClick();
    PeriodChart* chart() const;
    // The payroll sheet of the page's period ("Platni spisak"), in a window of its own.
    QPushButton* btnPlatniSpisak = nullptr;
    void btnPlatniSpisakClick();
    PayrollWindow* payroll() const;

    // Closing a paid month and reopening it: the month chosen (default: the previous month), the two
    // buttons, the list of closed months and the note that the shown period holds closed months.
    QDateEdit* edtZakljuciMesec = nullptr;
    QPushButton* btnZakljuciMesec = nullptr;
    QPushButton* btnOtvoriMesec = nullptr;
    QLabel* lblZakljuceniMeseci = nullptr;
    QLabel* lblPeriodZakljucen = nullptr;
    // The public holidays list, kept by supervisors (the hub opens it).
    QPushButton* btnPraznici = nullptr;
    // Closes the chosen month after a question that names it.
    void btnZakljuciMesecClick();
    // Reopens the chosen month with the reason asked for; no reason, no reopening.
    void btnOtvoriMesecClick();
    ClosedMonths& closedMonths() const { return *m_closedMonths; }

    // The report period of a fresh start: yesterday .. today.
    void resetPeriod();
    // The report page is a supervisor's; the logout closes the overview and any report preview.
    void loggedIn(const Employee& employee);
    void loggedOut();

signals:
    // A month was closed or reopened here (or tried to be: the list was read again either way); every open
    // view of the hours follows at once.
    void closedMonthsChanged();
    // "Praznici" was clicked.
    void holidaysRequested();

private:
    void buildPage(QWidget* page);
    void openShowingProgress(DataSet& t);
    void buildOverviewColumns();
    QLayout* buildMonthControls(QWidget* page);
    // Reads the closed months again and shows them; the shown period's note too.
    void showClosedMonths(bool reload);

    bool maySeePay() const { return m_employee && m_employee->supervisor(); }

    Shell& m_shell;
    GridView* m_view = nullptr;
    std::optional<Employee> m_employee;
    QPointer<PeriodChart> m_chart;
    QPointer<PayrollWindow> m_payroll;
    std::unique_ptr<ClosedMonths> m_closedMonths;
    std::unique_ptr<PeriodOverview> m_overviewOwner;
    // What the overview was last filled with.
    bool m_shownByEmployees = true;
    QDate m_shownFrom;
    QDate m_shownTo;
};

} // namespace kel
