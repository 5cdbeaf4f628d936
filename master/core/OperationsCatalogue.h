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

    // The dataset's rules, under the names of the handlers they are.
    void newRecord(DataSet& ds) override { qryOperacijeNewRecord(ds); }
    void beforePost(DataSet& ds) override { qryOperacijeBeforePost(ds); }
    void beforeDelete(DataSet& ds) override { qryOperacijeBeforeDelete(ds); }

    // The key of a new operation: one more than the largest.
    void qryOperacijeNewRecord(DataSet& ds);
    // The norm must be positive: refused with its message, and set to what the check gives.
    void qryOperacijeBeforePost(DataSet& ds);
    // An operation that has been recorded is not deleted.
    void qryOperacijeBeforeDelete(DataSet& ds);

private:
    DataModule& m_dm;
    Prompt& m_prompt;
    std::optional<Employee> m_employee;
};

} // namespace kel
