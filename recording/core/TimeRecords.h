#pragma once
// The owner of the time records (EVID_VREMENA, the dataset qryEvidVremena): the statements of its two
// views (the logged-in employee's records from today on, all employees' records of one day), the defaults
// of a new record, the checks and the first division of its hours before a post, the division again inside
// the write transaction from what is stored, the save of typed hours into today's record (and its question
// when another workstation saved today's record meanwhile), and the refusal to delete a record that still
// has operations. A time record is written by a supervisor, or by the employee it belongs to.
//
// Refusals and questions go through the prompt; database errors are thrown for the caller's guard to show.
#include "data/core/DataSetRules.h"
#include "kernel/core/Employee.h"

#include <QDate>
#include <QDateTime>
#include <QLatin1String>
#include <QStringList>
#include <functional>
#include <optional>

namespace kel
{

class Clock;
class DataModule;
class DataSet;
class Prompt;

// The columns of EVID_VREMENA its owner and its views name.
namespace timefield
{
inline constexpr QLatin1String EVID{"EVID"};
inline constexpr QLatin1String ZAPID{"ZAPID"};
inline constexpr QLatin1String VREME{"VREME"};
inline constexpr QLatin1String RADIO_SATI{"RADIO_SATI"};
inline constexpr QLatin1String RADIO_MINUTA{"RADIO_MINUTA"};
inline constexpr QLatin1String REDOVNI{"REDOVNI_SATI"};
inline constexpr QLatin1String PREKOVREMENI{"PREKOVREMENI_SATI"};
inline constexpr QLatin1String DODATNI{"DODATNI_SATI"};
inline constexpr QLatin1String ZARADJENI{"ZARADJENI_SATI"};
inline constexpr QLatin1String FIKSNI{"FIKSNI_DEO"};
// The columns of hours absent, typed by a supervisor.
inline constexpr const char* absence[] = {"SATI_GOD", "SATI_BOL", "SATI_ODS", "SATI_PR"};
} // namespace timefield

class TimeRecords : public DataSetRules
{
public:
    TimeRecords(DataModule& dm, Prompt& prompt, Clock& clock);

    DataSet& dataSet() const;
    void setEmployee(const std::optional<Employee>& employee) { m_employee = employee; }
    // The date of the day view (invalid while none is chosen): a supervisor's new record takes it.
    void setDayViewDate(std::function<QDate()> date) { m_dayViewDate = std::move(date); }

    // The logged-in employee's records from a day on (:ZAPID, :DATUM).
    static QStringList personalViewSql();
    // All employees' records of one day (:DATUM).
    static QStringList dayViewSql();

    struct NewRecord {
        qint64 evid = 0;
        bool supervisor = false; // P3 is 1: no employee yet, the day view's date
        int zapid = 0;           // the logged-in employee otherwise
        QDate dayViewDate;       // invalid: the date box is empty
        QDateTime now;
    };
    // The values of a record appended or inserted, set before anything is typed.
    static void setDefaults(DataSet& ds, const NewRecord& r);

    // The personal view: the logged-in employee's records from today on, current on today's own record
    // when there is one (not on a fixed-part row of the month's last day, which the view also holds).
    void openPersonal();
    // The day view: all employees' records of `day` (none while `day` is invalid); a supervisor's only.
    void openDay(const QDate& day);

    // The typed hours into the logged-in employee's own record of today, appended when there is none. A
    // record of today saved meanwhile on another workstation is shown as stored, and its hours are replaced
    // only when the employee says so; the replacing save is checked, so a later change is not overwritten.
    void saveHours(int hours, int minutes);

    // A time record may be written by a supervisor, or by the employee it belongs to.
    bool mayWrite(const DataSet& record) const;
    // A row that carries a fixed pay part (FIKSNI_DEO not 0).
    bool isFixedPartRow(int row) const;
    // The logged-in employee's own record of today that is not a fixed-part row; -1 when there is none.
    int todaysOwnRow() const;

    void newRecord(DataSet& ds) override;
    void beforePost(DataSet& ds) override;
    void withinPost(DataSet& ds, Transaction& tra) override;
    void postError(DataSet& ds, const DbError& e) override;
    void beforeDelete(DataSet& ds) override;

private:
    int loggedP3() const { return m_employee ? int(m_employee->P3) : 0; }
    // The day is in the list of public holidays (as the read transaction sees it).
    bool isListedHoliday(const QDate& day) const;
    void writeHours(int hours, int minutes);

    DataModule& m_dm;
    Prompt& m_prompt;
    Clock& m_clock;
    std::optional<Employee> m_employee;
    std::function<QDate()> m_dayViewDate;
    // While true, the record being posted is a new record of today ("Zapamti"): a record of today saved
    // meanwhile on another workstation refuses it with DayRecordTaken.
    bool m_appendingToday = false;
};

} // namespace kel
