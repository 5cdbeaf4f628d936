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

QString ratesInForceJoin(const QString& recordAlias, const QString& ratesAlias)
{
    // Both look-ups walk an index of (ZAPID, VAZI_OD): the descending one backwards from the day, the key
    // forwards for the first row.
    return QStringLiteral("left join zaposleni_satnice %2 on %2.zapid = %1.zapid and %2.vazi_od = coalesce("
                          "(select first 1 r.vazi_od from zaposleni_satnice r where r.zapid = %1.zapid and "
                          "r.vazi_od <= cast(%1.vreme as date) order by r.zapid desc, r.vazi_od desc), "
                          "(select first 1 r.vazi_od from zaposleni_satnice r where r.zapid = %1.zapid "
                          "order by r.zapid, r.vazi_od)) ")
        .arg(recordAlias, ratesAlias);
}

QString rateInForce(const QString& column, const QString& employeeAlias, const QString& ratesAlias)
{
    return QStringLiteral("iif(%2.zapid is null, %1.%3, %2.%3)")
        .arg(employeeAlias, ratesAlias, column.toLower());
}

} // namespace kel
