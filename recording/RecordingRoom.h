#pragma once
// The "Evidencija" page: the header strip with the day-view date box, the hours entry panel, the time
// grid, and the places of the operation panel and the operations grid. The page reads its boxes and hands
// the work to the owner of the time records (the views, the save of hours, the checks on every save).
#include "kernel/core/Employee.h"
#include "kernel/core/Shell.h"
#include "recording/core/ClosedMonths.h"
#include "recording/core/Holidays.h"
#include "recording/core/TimeRecords.h"

#include <QDate>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

class QWidget;
class QLabel;
class QLineEdit;
class QDateEdit;
class QAbstractButton;

namespace kel
{

class DataSet;
class Transaction;
class GridView;
class GridColumn;
class OperationsPanel;

class RecordingRoom : public QObject
{
    Q_OBJECT
public:
    RecordingRoom(Shell& shell, QWidget* page, QObject* parent = nullptr);
    ~RecordingRoom() override;

    // Controls of the page.
    QWidget* pnlHeader = nullptr;
    QLabel* lblPrijavljen = nullptr;
    QLabel* lblNaDan = nullptr;
    QDateEdit* edtNaDan = nullptr;
    QWidget* pnlZap = nullptr;
    QLabel* lblRadioSati = nullptr;
    QLineEdit* edtRadioSati = nullptr;
    QLabel* lblRadioMinuta = nullptr;
    QLineEdit* edtRadioMinuta = nullptr;
    QAbstractButton* sbSaveSate = nullptr;
    QAbstractButton* sbDelSate = nullptr;
    GridView* cxGridVreme = nullptr;
    QWidget* Panel6 = nullptr;
    QWidget* pnlOper = nullptr;     // filled by the operation entry
    QWidget* cxGrid1Host = nullptr; // holds the operations grid
    QWidget* tsEvidencija = nullptr;
    // How the focused record's hours were divided (under the time grid).
    QLabel* lblPodela = nullptr;
    // Why the day view of a closed month is read-only (hidden otherwise).
    QLabel* lblZakljucen = nullptr;
    // "Ponovo podeli dan": a supervisor's re-division of every record of the day view's date.
    QAbstractButton* sbPonovoPodeli = nullptr;

    // The operation entry and its grid.
    OperationsPanel* operations() const { return m_operations.get(); }

    // The login shapes the page to the employee; the logout leaves it as a fresh start does.
    void loggedIn(const Employee& employee);
    void loggedOut();

    // The unfinished-day rule: true (after its message and the switch to "Evidencija") when the
    // logged-in employee's current day has hours but no operation and P3 is 0.
    bool refuseUnfinishedDay();

    // The date of the day view; invalid while the date box is empty.
    QDate dayViewDate() const;

    // User actions and handlers (each user action shows its own errors).
    void sbSaveSateClick();
    void sbDelSateClick();
    void edtRadioSatiKeyPress(QChar key);
    void edtRadioMinutaKeyPress(QChar key);
    void edtNaDanPropertiesChange();
    // Reopens the time records as the day view of the date box; database errors go to the caller.
    void OpenDayView();
    // The same view for any day (the fixed-part run's window on a month's last day); a supervisor's only.
    void openDay(const QDate& day);

    // After a saved record: the operation panel follows it and takes the focus (an employee's entry).
    void qryEvidVremenaAfterPost(DataSet& ds);
    // The owner of the time records.
    TimeRecords& records() const { return *m_records; }
    void dsEvidVremenaDataChange();

    // The focused record's division in one line (lblPodela); empty with no record in view.
    void showSplit();
    // Re-saves every record of the day view's date through the normal save, so that each is divided by
    // today's rules (a day that became a public holiday); a supervisor's only. Says how many were divided.
    void sbPonovoPodeliClick();
    // The refusal text when the time record in view lies in a closed month; empty otherwise.
    QString closedDayRefusal() const;
    // A month was closed or reopened: the closed months read again, and the day view and the operation
    // panel read-only (or open again) at once.
    void closedMonthsChanged();

    // Focus styles of the two grids.
    void cxGridVremeEnter();
    void edtRadioSatiEnter();
    void cxGrid1Enter();
    void edtOpIDEnter();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildPage(QWidget* page);
    void buildTimeGrid();
    void setBackgrounds(bool timeActive);
    void onFocusChanged(QWidget* now);
    // Runs a user action: a silent abort ends it quietly, a database error is shown with its own text.
    bool guarded(const std::function<void()>& action);
    int loggedP3() const;
    // True when someone is logged in; a supervisor also for the day view.
    bool mayRecord() const { return m_employee.has_value(); }
    bool mayUseDayView() const { return m_employee && m_employee->supervisor(); }
    void focusBox(QLineEdit* box, bool selectAll);

    // The day view's furniture of paid months: the split line, the closed-month label and the button.
    void buildPaidMonthControls(QWidget* header, QWidget* upper);
    // The public holidays and the closed months read again (each time the time records are opened).
    void readDaysOff();
    // The day view of `day` is read-only in a closed month, with the reason shown.
    void showClosedDay(const QDate& day);
    void showDayViewTools(bool supervisor);
    void divideDayAgain();

    Shell& m_shell;
    DataSet& m_time;
    Holidays m_holidays;
    std::unique_ptr<ClosedMonths> m_closed;
    QDate m_openDay;                               // the date of the day view as last opened
    std::unique_ptr<OperationsPanel> m_operations; // the operation entry and its grid
    std::optional<Employee> m_employee;            // the logged-in employee
    std::unique_ptr<TimeRecords> m_records;        // the owner of the time records
};

} // namespace kel
