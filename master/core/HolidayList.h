#pragma once
// The owner of the public holidays list (PRAZNICI, the dataset qryPraznici): the day and its name, kept
// by a supervisor (P3). Each row is written in a transaction of its own; the day is required and there is
// one holiday a day, which the database's key decides also against another workstation's rows.
#include "data/core/DataSet.h"
#include "data/core/DataSetRules.h"
#include "kernel/core/Employee.h"

#include <QString>
#include <optional>

namespace kel
{

class Database;
class Prompt;

QString holidayDateRequiredText();
QString holidayTakenText();

class HolidayList : public DataSetRules
{
public:
    HolidayList(Database& db, Prompt& prompt);
    ~HolidayList() override;

    // The list, newest day first; opened by the caller.
    DataSet& dataSet() { return m_data; }
    void setEmployee(const std::optional<Employee>& employee) { m_employee = employee; }
    bool mayEdit() const { return m_employee && m_employee->supervisor(); }

    void newRecord(DataSet& ds) override;
    void beforePost(DataSet& ds) override;
    void postError(DataSet& ds, const DbError& e) override;
    void beforeDelete(DataSet& ds) override;

private:
    Prompt& m_prompt;
    std::optional<Employee> m_employee;
    DataSet m_data;
};

} // namespace kel
