/*
 * Keeps the public holidays: the constructor describes the fields, the query and how rows are
 * written, then registers the object as the rules of its own dataset. From then on the dataset
 * calls back here, and a new row, a post or a deletion is first stopped unless a supervisor is
 * set. A post also needs a day and has its name tidied, while duplicates are left to the
 * database's key.
 */
#include "master/core/HolidayList.h"

#include "kernel/core/Prompt.h"

namespace kel
{

namespace
{
constexpr const char* kDayKey = "PK_PRAZNICI";
constexpr int kNameLength = 50;
} // namespace

QString holidayDateRequiredText()
{
    return QStringLiteral("Upisite datum praznika.");
}

QString holidayTakenText()
{
    return QStringLiteral("Praznik za taj dan vec postoji.");
}

HolidayList::HolidayList(Database& db, Prompt& prompt)
    : m_prompt(prompt), m_data(QStringLiteral("qryPraznici"), &db)
{
    FieldDef day;
    day.name = QStringLiteral("DATUM");
    day.kind = FieldKind::Date;
    day.label = QStringLiteral("Datum");
    day.displayFormat = QStringLiteral("dd.MM.yyyy");
    FieldDef name;
    name.name = QStringLiteral("NAZIV");
    name.kind = FieldKind::Text;
    name.size = kNameLength;
    name.label = QStringLiteral("Naziv");
    m_data.setFields({day, name});
    m_data.setSelectSql({QStringLiteral("SELECT DATUM, NAZIV"), QStringLiteral("FROM PRAZNICI"),
                         QStringLiteral("ORDER BY DATUM DESC")});
    DataSet::WriteSpec w;
    w.table = QStringLiteral("PRAZNICI");
    w.key = QStringLiteral("DATUM");
    w.columns = QStringList{QStringLiteral("DATUM"), QStringLiteral("NAZIV")};
    w.refresh = QStringList{QStringLiteral("SELECT DATUM, NAZIV"), QStringLiteral("FROM PRAZNICI"),
                            QStringLiteral("WHERE DATUM = :OLD_DATUM")};
    m_data.setWriteSpec(w);
    m_data.setRules(this);
}

HolidayList::~HolidayList()
{
    // m_data is destroyed after this body, when the rules object is no longer whole; detached, it
    // cannot call back into it.
    m_data.setRules(nullptr);
}

void HolidayList::newRecord(DataSet&)
{
    if (!mayEdit()) abortSilently();
}

void HolidayList::beforePost(DataSet& ds)
{
    if (!mayEdit()) abortSilently();
    if (ds.value(QStringLiteral("DATUM")).isNull()) {
        m_prompt.error(holidayDateRequiredText());
        abortSilently();
    }
    const Value name = ds.value(QStringLiteral("NAZIV"));
    if (!name.isNull()) {
        const QString trimmed = name.toString().trimmed();
        // " Uskrs " is stored as "Uskrs"; a name of blanks alone becomes null, the same as no
        // name.
        ds.setValue(QStringLiteral("NAZIV"), trimmed.isEmpty() ? Value() : Value::fromText(trimmed));
    }
}

// One holiday a day: the table's key refuses a second one, also one another workstation saved meanwhile.
void HolidayList::postError(DataSet&, const DbError& e)
{
    // An error of another kind gets no message here and is left to the dataset.
    if (!e.isUniqueViolation(QLatin1String(kDayKey))) return;
    m_prompt.error(holidayTakenText());
    abortSilently();
}

void HolidayList::beforeDelete(DataSet&)
{
    if (!mayEdit()) abortSilently();
}

} // namespace kel
