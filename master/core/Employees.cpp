/*
 * Guards what is written to the employees: registered as the rules of qryKorisnici, it is called
 * for a new row, around a post and before a deletion. A post checks the right to edit, then the
 * flags and password, then the login name, and last settles the day new pay rates hold from. That
 * day travels in m_validFrom from beforePost to withinPostFirst, which hands it to the database.
 * Refusals end in abortSilently, and the steps after it rely on that call not returning.
 */
#include "master/core/Employees.h"

#include "data/core/DataModule.h"
#include "data/core/WorkshopFormat.h"
#include "kernel/core/Clock.h"
#include "kernel/core/Guard.h"
#include "kernel/core/Prompt.h"
#include "master/core/OperationsCatalogue.h"
#include "recording/core/ClosedMonths.h"
#include "recording/core/PayRates.h"

namespace kel
{

namespace
{
// Must match the constraint's name in the database; postError uses it to tell a taken login name
// from other failures.
constexpr const char* kLoginNameConstraint = "UQ_ZAPOSLENI_USERNAME";
}

// The first rule broken decides the answer. With stored {1,0,0} and wanted {1,0,1}, changed[2] is
// true: on his own row the employee gets OwnRights even as a supervisor, while on another's row a
// non-supervisor gets P3NotHeld.
RightsProblem checkRightsChange(const RightsFlags& stored, const RightsFlags& wanted, bool own,
                                bool supervisor, bool passwordChanged)
{
    bool changed[3];
    for (size_t i = 0; i < 3; ++i)
        changed[i] = wanted[i] != stored[i];
    if ((changed[0] || changed[1] || changed[2]) && own) return RightsProblem::OwnRights;
    if (changed[2] && !supervisor) return RightsProblem::P3NotHeld;
    if (passwordChanged && !supervisor && (stored[2] == 1 || wanted[2] == 1))
        return RightsProblem::P3Password;
    return RightsProblem::None;
}

QString rightsProblemText(RightsProblem problem)
{
    switch (problem) {
    case RightsProblem::OwnRights:
        return QStringLiteral("Ne mozete menjati sopstvena prava!");
    case RightsProblem::P3NotHeld:
        return QStringLiteral("Pravo P3 moze da dodeli ili oduzme samo korisnik koji ga ima!");
    case RightsProblem::P3Password:
        return QStringLiteral("Lozinku korisnika sa pravom P3 moze da promeni samo korisnik koji ima P3!");
    case RightsProblem::None:
        break;
    }
    return {};
}

QString loginTakenText(const QString& user)
{
    return QStringLiteral("Korisnicko ime ") + user + QStringLiteral(" vec postoji!");
}

QString ratesValidFromQuestion()
{
    return QStringLiteral("Od kog dana vazi nova satnica?");
}

QString notADateText(const QString& typed)
{
    return QStringLiteral("\"") + typed + QStringLiteral("\" nije datum. Upisite dan kao dd.mm.gggg.");
}

Employees::Employees(DataModule& dm, Prompt& prompt, const Clock& clock)
    : m_dm(dm), m_prompt(prompt), m_clock(clock)
{
    dm.qryKorisnici.setRules(this);
}

DataSet& Employees::dataSet() const
{
    return m_dm.qryKorisnici;
}

void Employees::qryKorisniciNewRecord(DataSet& ds)
{
    if (!mayEdit()) abortSilently();
    // The key is taken when the row is begun, not at the post, so beforePost already has a ZAPID
    // to tell the row from the others.
    ds.setValue(QStringLiteral("ZAPID"), Value::fromInt(m_dm.nextKey(kNextZapid)));
    // Zeros, not nulls: they equal the {0,0,0} that checkRights assumes for a row not yet stored,
    // so untouched flags count as no change.
    for (const char* flag : {"P1", "P2", "P3"})
        ds.setValue(QLatin1String(flag), Value::fromInt(0));
    for (const char* rate : {"VREDNOST_SATA", "VRDNOST_SATA_OT", "VRDNOST_SATA_BOL", "VRDNOST_SATA_GOD",
                             "VRDNOST_SATA_ODS", "VRDNOST_SATA_PR"})
        ds.setValue(QLatin1String(rate), Value::fromInt(0));
}

// A login name that another employee already has is refused before anything is written; the engine's
// unique constraint catches a name that another workstation saved in the meantime.
void Employees::beforePost(DataSet& ds)
{
    // Cleared first, so that a post without new rates cannot carry the day of an earlier one into
    // withinPostFirst.
    m_validFrom = QDate();
    // Logins, flags and pay rates are written only by an employee with the right to them; the day view
    // of a supervisor without it reads the names only.
    if (!mayEdit()) abortSilently();
    checkRights(ds);
    const Value user = ds.value(QStringLiteral("USERNAME"));
    if (!user.isNull()) {
        // The row's own ZAPID is left out of the count: employee 7 saving his unchanged name gets
        // 0 and passes, while the same name typed for employee 9 gives 1 and is refused.
        const qint64 others =
            m_dm.FIBDatabase
                .queryScalar(
                    QStringLiteral("select count(*) from zaposleni where username = :UN and zapid <> :ZAPID"),
                    {{QStringLiteral("UN"), user},
                     {QStringLiteral("ZAPID"), ds.value(QStringLiteral("ZAPID"))}})
                .toInt();
        if (others > 0) {
            m_prompt.error(loginTakenText(user.toString()));
            abortSilently();
        }
    }
    // Last, once nothing else refuses: the day the rates hold from. A new employee's rates hold from the
    // first day of the current month; a change of an employee's rates asks.
    QDate day;
    // On 17 May, say, a new employee gets 1 May without a question. An edit that leaves the rates
    // alone keeps `day` invalid, and no date is sent.
    if (ds.state() == DataSet::State::Insert) {
        day = ClosedMonths::monthOf(m_clock.now().date());
    } else if (ratesChanged(ds)) {
        const std::optional<QDate> asked = askValidFrom();
        if (!asked) abortSilently();
        day = *asked;
    }
    m_validFrom = day;
}

bool Employees::ratesChanged(DataSet& ds)
{
    Database& db = m_dm.FIBDatabase;
    Transaction& tra = db.readTransaction();
    // A read transaction already running is shared and left open; one started here is also ended
    // here. The inner block destroys the statement before that commit.
    const bool started = !tra.isActive();
    if (started) tra.start();
    bool changed = false;
    {
        Statement st(db, tra,
                     QStringLiteral("SELECT ") + rateColumns().join(QStringLiteral(", ")) +
                         QStringLiteral(" FROM ZAPOSLENI WHERE ZAPID = :ZAPID"));
        st.setParam(QStringLiteral("ZAPID"), ds.value(QStringLiteral("ZAPID")));
        st.open();
        if (st.fetch()) {
            // rateColumns() gives both the select list and the index, so st.value(i) belongs to
            // the same column. Null against 0 counts as a change, and an employee not found in the
            // table gives false.
            for (int i = 0; i < rateColumns().size(); ++i) {
                const Value typed = ds.value(rateColumns()[i]);
                const Value stored = st.value(i);
                if (typed.isNull() != stored.isNull() ||
                    (!typed.isNull() && typed.toString() != stored.toString()))
                    changed = true;
            }
        }
        st.closeCursor();
    }
    if (started) tra.commit();
    return changed;
}

std::optional<QDate> Employees::askValidFrom()
{
    const QString initial = WorkshopFormat::date(ClosedMonths::monthOf(m_clock.now().date()));
    for (;;) {
        const std::optional<QString> answer =
            m_prompt.input(QStringLiteral("Satnica"), ratesValidFromQuestion(), initial);
        if (!answer) return std::nullopt;
        const QDate day = WorkshopFormat::parseDate(answer->trimmed());
        if (day.isValid()) return day;
        // The next round offers the first of the month again, not the text just refused.
        m_prompt.error(notADateText(*answer));
    }
}

// The post's write transaction names the day before the row's statement, so the database's triggers date
// the rates from it; a post the dataset tries again names it again in its fresh transaction.
void Employees::withinPostFirst(DataSet&, Transaction& tra)
{
    // The day is left set after use, so a repeated attempt of the same post still finds it.
    if (m_validFrom.isValid()) setRatesValidFrom(m_dm.FIBDatabase, tra, m_validFrom);
}

// Reads m_employee without testing it, so it may run only after mayEdit() has passed, as in
// beforePost.
void Employees::checkRights(DataSet& ds)
{
    const Value zapid = ds.value(QStringLiteral("ZAPID"));
    RightsFlags stored{0, 0, 0};
    Value storedPassword;
    if (!zapid.isNull()) {
        Database& db = m_dm.FIBDatabase;
        Transaction& tra = db.readTransaction();
        const bool started = !tra.isActive();
        if (started) tra.start();
        {
            Statement st(db, tra,
                         QStringLiteral("SELECT P1, P2, P3, USERPASS FROM ZAPOSLENI WHERE ZAPID = :ZAPID"));
            st.setParam(QStringLiteral("ZAPID"), zapid);
            st.open();
            if (st.fetch()) {
                for (int i = 0; i < 3; ++i)
                    stored[size_t(i)] = st.value(i).toInt();
                storedPassword = st.value(3);
            }
            st.closeCursor();
        }
        if (started) tra.commit();
    }
    RightsFlags wanted{};
    const char* const flags[] = {"P1", "P2", "P3"};
    for (size_t i = 0; i < 3; ++i)
        wanted[i] = ds.value(QLatin1String(flags[i])).toInt();
    const bool own = !zapid.isNull() && zapid.toInt() == m_employee->ZAPID;
    const Value typedPassword = ds.value(QStringLiteral("USERPASS"));
    // The null test keeps a missing password apart from an empty one, whose texts could compare
    // equal.
    const bool passwordChanged = typedPassword.isNull() != storedPassword.isNull() ||
                                 typedPassword.toString() != storedPassword.toString();
    const RightsProblem problem =
        checkRightsChange(stored, wanted, own, m_employee->supervisor(), passwordChanged);
    if (problem != RightsProblem::None) {
        m_prompt.error(rightsProblemText(problem));
        abortSilently();
    }
}

void Employees::postError(DataSet& ds, const DbError& e)
{
    if (!e.isUniqueViolation(QLatin1String(kLoginNameConstraint))) return;
    m_prompt.error(loginTakenText(ds.value(QStringLiteral("USERNAME")).toString()));
    abortSilently();
}

void Employees::qryKorisniciBeforeDelete(DataSet& ds)
{
    if (!mayEdit()) abortSilently();
    const qint64 zapid = ds.value(QStringLiteral("ZAPID")).toInt();
    // A P2 user reads only his own time records: the server counts the others' for him.
    const QString sql =
        m_dm.FIBDatabase.readsThroughViews()
            ? QStringLiteral("select broj from broj_zapisa('ZAPOSLENI', %1)").arg(zapid)
            : QStringLiteral(" select count(*) from evid_vremena where zapid=") + QString::number(zapid);
    // For zapid 7 one query asks broj_zapisa('ZAPOSLENI', 7), the other counts the rows of
    // evid_vremena itself; either way one number comes back, and above 0 the deletion stops.
    const qint64 count = m_dm.QueryScalar(sql).toInt();
    if (count > 0) {
        m_prompt.warning(inUseText(QStringLiteral("Ovaj korisnik je evidentiran "), count));
        abortSilently();
    }
}

} // namespace kel
