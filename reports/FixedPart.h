#pragma once
// The monthly fixed pay part at the bottom of the report page: the check box `chkFixDeo`, the month list
// `cobMesec` and the button `btnFixDeo` ("Dodaj"), which books every employee's fixed part as a time record
// stamped at the last millisecond of the chosen month.
#include "data/core/Value.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QPushButton;
class QWidget;

namespace kel
{

class ClosedMonths;
class DataModule;
class Prompt;

class FixedPart : public QObject
{
    Q_OBJECT
public:
    FixedPart(DataModule& dm, Prompt& prompt, QObject* parent = nullptr);

    QCheckBox* chkFixDeo = nullptr;
    QComboBox* cobMesec = nullptr;
    QPushButton* btnFixDeo = nullptr;

    // Makes the three controls on the page (the caller places them) and connects their handlers.
    void createControls(QWidget* page);

    // The date of the report period's last day (`edtDatumDo`): the run takes its year.
    std::function<QDate()> dateTo;
    // Asked when "Dodaj" is pressed: false refuses the run. The report room lets only a supervisor through.
    std::function<bool()> mayRun;
    // Reopens the time records as the day view of a day (the run's window on the month's last day).
    std::function<void(const QDate&)> openDay;
    // Reopens the time records for the day view's own date, as the run leaves them.
    std::function<void()> OpenDayView;
    // The closed months: a run into one of them is refused before anything is written.
    ClosedMonths* closedMonths = nullptr;

    void chkFixDeoClick();
    void btnFixDeoClick();

    // As a fresh start leaves them: not ticked, the list and the button hidden.
    void reset();

    // The employees booked by the last run, in the order of the employees list.
    const QStringList& lastBooked() const { return m_booked; }

private:
    // Books or rewrites one employee's fixed part; true when a record was written.
    bool book(int zapid, const QString& name, const QDateTime& instant, const QString& monthText);
    // Appends the record (evid 0) or rewrites the fixed part of record `evid`, through the time records;
    // false when that record is no longer there.
    bool write(int zapid, qint64 evid, const QDateTime& instant, const Value& part);

    DataModule& m_dm;
    Prompt& m_prompt;
    QStringList m_booked;
};

} // namespace kel
