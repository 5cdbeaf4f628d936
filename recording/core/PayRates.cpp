#include "recording/core/PayRates.h"

namespace kel
{

const QStringList& rateColumns()
{
    static const QStringList c{"VREDNOST_SATA",    "VRDNOST_SATA_GOD", "VRDNOST_SATA_BOL",
                               "VRDNOST_SATA_ODS", "VRDNOST_SATA_OT",  "VRDNOST_SATA_PR"};
    return c;
}

void setRatesValidFrom(Database& db, Transaction& tra, const QDate& day)
{
    if (!day.isValid()) throw DbError(QStringLiteral("the day the rates are valid from is not a date"));
    Statement st(db, tra,
                 QStringLiteral("SELECT RDB$SET_CONTEXT('USER_TRANSACTION', 'KELMORA_SATNICA_OD', :OD) "
                                "FROM RDB$DATABASE"));
    st.setParam(QStringLiteral("OD"), Value::fromText(day.toString(Qt::ISODate)));
    st.open();
    st.fetch();
    st.closeCursor();
}

namespace
{

const QString kRatesColumns = QStringLiteral(
    "VAZI_OD, VREDNOST_SATA, VRDNOST_SATA_GOD, VRDNOST_SATA_BOL, VRDNOST_SATA_ODS, VRDNOST_SATA_OT, "
    "VRDNOST_SATA_PR FROM ZAPOSLENI_SATNICE ");

HourRates ratesOfRow(const Statement& st)
{
    HourRates r;
    r.validFrom = st.value(0).toDate();
    r.regular = st.value(1);
    r.leave = st.value(2);
    r.sick = st.value(3);
    r.absence = st.value(4);
    r.overtime = st.value(5);
    r.holiday = st.value(6);
    return r;
}

} // namespace

std::optional<HourRates> ratesOn(Database& db, Transaction& tra, int zapid, const QDate& day)
{
    // The latest row not after the day; a day before the first row takes the first row.
    for (const QString& where :
         {QStringLiteral("WHERE ZAPID = :Z AND VAZI_OD <= :D ORDER BY ZAPID DESC, VAZI_OD DESC"),
          QStringLiteral("WHERE ZAPID = :Z ORDER BY ZAPID, VAZI_OD")}) {
        Statement st(db, tra, QStringLiteral("SELECT FIRST 1 ") + kRatesColumns + where);
        st.setParam(QStringLiteral("Z"), Value::fromInt(zapid));
        st.setParam(QStringLiteral("D"), Value::fromDate(day));
        st.open();
        if (st.fetch()) return ratesOfRow(st);
    }
    return std::nullopt;
}

QList<HourRates> rateHistory(Database& db, Transaction& tra, int zapid)
{
    QList<HourRates> out;
    Statement st(db, tra,
                 QStringLiteral("SELECT ") + kRatesColumns +
                     QStringLiteral("WHERE ZAPID = :Z ORDER BY ZAPID, VAZI_OD"));
    st.setParam(QStringLiteral("Z"), Value::fromInt(zapid));
    st.open();
    while (st.fetch())
        out << ratesOfRow(st);
    return out;
}

QString timeRecordsWithRatesDay(const QString& alias, const QDate& from, const QDate& to)
{
    // The day is computed once per record, inside the derived table, so that the join below is a plain key
    // lookup: put in the join's condition, the look-ups would run again for every row the join tries. Both
    // walk an index of (ZAPID, VAZI_OD): the descending one backwards from the day, the key forwards for the
    // first row.
    const QString f = QStringLiteral("dd.MM.yyyy");
    return QStringLiteral("(select t.*, coalesce("
                          "(select first 1 r.vazi_od from zaposleni_satnice r where r.zapid = t.zapid and "
                          "r.vazi_od <= cast(t.vreme as date) order by r.zapid desc, r.vazi_od desc), "
                          "(select first 1 r.vazi_od from zaposleni_satnice r where r.zapid = t.zapid "
                          "order by r.zapid, r.vazi_od)) as satnica_od "
                          "from evid_vremena t where t.vreme >= '%2' and t.vreme < '%3') %1 ")
        .arg(alias, from.toString(f), to.addDays(1).toString(f));
}

QString ratesInForceJoin(const QString& recordAlias, const QString& ratesAlias)
{
    return QStringLiteral("left join zaposleni_satnice %2 on %2.zapid = %1.zapid and %2.vazi_od = %1.satnica_od ")
        .arg(recordAlias, ratesAlias);
}

QString rateInForce(const QString& column, const QString& employeeAlias, const QString& ratesAlias)
{
    return QStringLiteral("iif(%2.zapid is null, %1.%3, %2.%3)")
        .arg(employeeAlias, ratesAlias, column.toLower());
}

} // namespace kel
