#pragma once
// The owner of the time records (EVID_VREMENA, the dataset qryEvidVremena): the defaults of a new record,
// the checks and the first division of its hours before a post, the division again inside the write
// transaction from what is stored, the refusal of a second record of today, and the refusal to delete a
// record that still has operations. A time record is written by a supervisor, or by the employee it
// belongs to.
#include "data/core/DataSetRules.h"
#include "kernel/core/Employee.h"

#include <QDate>
#include <functional>
#include <optional>

namespace kel
{

class Clock;
class DataModule;
class DataSet;
class Prompt;

class TimeRecords : public DataSetRules
{
public:
    TimeRecords(DataModule& dm, Prompt& prompt, Clock& clock);

    DataSet& dataSet() const;
    void setEmployee(const std::optional<Employee>& employee) { m_employee = employee; }
    // The date of the day view (invalid while none is chosen): a supervisor's new record takes it.
    void setDayViewDate(std::function<QDate()> date) { m_dayViewDate = std::move(date); }
    // While true, the record being posted is a new record of today ("Zapamti"): a record of today saved
    // meanwhile on another workstation refuses it with DayRecordTaken.
    void setAppendingToday(bool on) { m_appendingToday = on; }

    // A time record may be written by a supervisor, or by the employee it belongs to.
    bool mayWrite(const DataSet& record) const;

    void newRecord(DataSet& ds) override;
    void beforePost(DataSet& ds) override;
    void withinPost(DataSet& ds, Transaction& tra) override;
    void beforeDelete(DataSet& ds) override;

private:
    int loggedP3() const { return m_employee ? int(m_employee->P3) : 0; }
    // The day is in the list of public holidays (as the read transaction sees it).
    bool isListedHoliday(const QDate& day) const;

    DataModule& m_dm;
    Prompt& m_prompt;
    Clock& m_clock;
    std::optional<Employee> m_employee;
    std::function<QDate()> m_dayViewDate;
    bool m_appendingToday = false;
};

} // namespace kel
