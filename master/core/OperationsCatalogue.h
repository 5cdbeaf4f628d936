#pragma once
// The owner of the operations catalogue (OPERACIJE, the dataset qryOperacije): the key of a new
// operation, the norm check before a post and the refusal to delete an operation that has been recorded.
// Only an employee with the catalogue right (P1) writes it.
#include "data/core/DataSetRules.h"
#include "kernel/core/Employee.h"

#include <QString>
#include <optional>

namespace kel
{

class DataModule;
class DataSet;
class Prompt;

// The in-use warning: "<lead><count> puta." CR LF "Brisanje nije dozvoljeno!".
QString inUseText(const QString& lead, qint64 count);

class OperationsCatalogue : public DataSetRules
{
public:
    OperationsCatalogue(DataModule& dm, Prompt& prompt);

    DataSet& dataSet() const;
    // Who writes: nobody while logged out.
    void setEmployee(const std::optional<Employee>& employee) { m_employee = employee; }
    bool mayEdit() const { return m_employee && m_employee->catalogue(); }

    void newRecord(DataSet& ds) override;
    void beforePost(DataSet& ds) override;
    void beforeDelete(DataSet& ds) override;

private:
    DataModule& m_dm;
    Prompt& m_prompt;
    std::optional<Employee> m_employee;
};

} // namespace kel
