#pragma once
// The owner of the employees (ZAPOSLENI, the dataset qryKorisnici): the defaults of a new employee, the
// checks before a post (the login name, the rights given or taken), the login name another workstation
// took meanwhile, and the refusal to delete an employee who has time records. Only an employee with the
// right P2 writes it. A change of an employee's pay rates asks from which day the new rates hold; the
// dated rates are kept by the database (ZAPOSLENI_SATNICE).
#include "data/core/DataSetRules.h"
#include "kernel/core/Employee.h"

#include <QDate>
#include <QString>
#include <array>
#include <optional>

namespace kel
{

class Clock;
class DataModule;
class DataSet;
class Prompt;

// The rights P1, P2 and P3 of an employee.
using RightsFlags = std::array<qint64, 3>;

enum class RightsProblem { None, OwnRights, P3NotHeld, P3Password };

// Rights are given by those who hold them: nobody changes his own flags (`own`: the row is the logged-in
// employee's), and only a supervisor (P3) grants or removes P3, or sets the password of a user who has or
// gets P3 (`passwordChanged`). `stored` is what the database holds now. The database holds the same rules.
RightsProblem checkRightsChange(const RightsFlags& stored, const RightsFlags& wanted, bool own,
                                bool supervisor, bool passwordChanged = false);
QString rightsProblemText(RightsProblem problem);

// A login name another employee has: "Korisnicko ime <name> vec postoji!".
QString loginTakenText(const QString& user);

// The question asked when a post changes an employee's rates, and the answer that is no date.
QString ratesValidFromQuestion();
QString notADateText(const QString& typed);

class Employees : public DataSetRules
{
public:
    Employees(DataModule& dm, Prompt& prompt, const Clock& clock);

    DataSet& dataSet() const;
    void setEmployee(const std::optional<Employee>& employee) { m_employee = employee; }
    bool mayEdit() const { return m_employee && m_employee->employees(); }

    // The dataset's rules; those the handlers of the employees had keep their names.
    void newRecord(DataSet& ds) override { qryKorisniciNewRecord(ds); }
    void beforePost(DataSet& ds) override;
    void withinPostFirst(DataSet& ds, Transaction& tra) override;
    void postError(DataSet& ds, const DbError& e) override;
    void beforeDelete(DataSet& ds) override { qryKorisniciBeforeDelete(ds); }

    // The key and the defaults of a new employee.
    void qryKorisniciNewRecord(DataSet& ds);
    // An employee who has time records is not deleted.
    void qryKorisniciBeforeDelete(DataSet& ds);

private:
    // Compares the row's flags with what the database holds now, so that neither the grid nor a row
    // changed meanwhile at another workstation decides it.
    void checkRights(DataSet& ds);
    // True when the edited row's rates differ from what the database holds for the employee now.
    bool ratesChanged(DataSet& ds);
    // Asks from which day the new rates hold until the answer is a date; nullopt when cancelled.
    std::optional<QDate> askValidFrom();

    DataModule& m_dm;
    Prompt& m_prompt;
    const Clock& m_clock;
    std::optional<Employee> m_employee;
    QDate m_validFrom; // the day the post under way dates the rates from; invalid when none
};

} // namespace kel
