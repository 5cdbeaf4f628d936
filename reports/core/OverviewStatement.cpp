/*
 * Writes the select statement behind the period overview in two forms, per time record or per
 * operation, and lists the fields that belong to each. Both forms draw on the same period-limited
 * time records, employee names and dated rates; the operations form also joins the booked
 * operations. Total hours include absences here, so 6 regular and 2 sick hours make 8.
 */
#include "reports/core/OverviewStatement.h"
#include "recording/core/PayRates.h"

namespace kel {

QStringList overviewStatement(bool byEmployees, const QDate& from, const QDate& to)
{
    // Each time record is paid at the rates in force on its day (the employee's dated rates, s).
    const auto rate = [](const char* column) {
        return rateInForce(QString::fromLatin1(column), QStringLiteral("z"), QStringLiteral("s"));
    };
    // Kept in a variable because it is used twice, as the displayed rate and as the factor of
    // vred_zarade, which must not differ.
    const QString regular = rate("VREDNOST_SATA");
    QStringList lines;
    if (byEmployees) {
        // Constants fill the operation columns, so both forms deliver the same column names and a
        // reader of the rows finds them either way.
        lines << "select ev.*, z.naziv, 0 as opid, ' ' as operacija, 0.000 as kolicina, 0.00 as norma, "
                 "cast(0.00 as "
                 "float) as zaradjeno_sati, "
              << "ev.redovni_sati+ev.prekovremeni_sati+ev.dodatni_sati+ev.sati_bol+ev.sati_god+ev.sati_ods+"
                 "ev.sati_pr as "
                 "ukup_sati, "
              << regular + " as vrednost_sata, (ev.redovni_sati+ev.dodatni_sati)*" + regular +
                     " as vred_zarade, ";
    } else {
        lines << "select ev.*, z.naziv, eo.opid, o.naziv as operacija, eo.kolicina, eo.norma, "
                 "eo.zaradjeno_sati, "
              << "ev.redovni_sati+ev.prekovremeni_sati+ev.dodatni_sati+ev.sati_bol+ev.sati_god+ev.sati_ods+"
                 "ev.sati_pr as "
                 "ukup_sati, "
              << regular + " as vrednost_sata, (ev.redovni_sati+ev.prekovremeni_sati+ev.dodatni_sati)*" +
                     regular + " as vred_zarade, ";
    }
    lines << "ev.prekovremeni_sati*" + rate("VRDNOST_SATA_OT") + " as vred_ot, "
          << "ev.sati_bol*" + rate("VRDNOST_SATA_BOL") + " as vred_bol, "
          << "ev.sati_god*" + rate("VRDNOST_SATA_GOD") + " as vred_god, "
          << "ev.sati_pr*" + rate("VRDNOST_SATA_PR") + " as vred_pr, "
          << "ev.sati_ods*" + rate("VRDNOST_SATA_ODS") + " as vred_ods ";
    // The rates of the other kinds, beside VREDNOST_SATA: the payroll sheet shows the rate each amount was
    // made with.
    if (byEmployees)
        lines << ", " + rate("VRDNOST_SATA_OT") + " as vrdnost_sata_ot, " + rate("VRDNOST_SATA_BOL") +
                     " as vrdnost_sata_bol, " + rate("VRDNOST_SATA_GOD") + " as vrdnost_sata_god, " +
                     rate("VRDNOST_SATA_ODS") + " as vrdnost_sata_ods, " + rate("VRDNOST_SATA_PR") +
                     " as vrdnost_sata_pr ";
    // The period's bounds stand inside the records' derived table, so the rates' day is looked up only for
    // the records of the period.
    lines << "from " + timeRecordsWithRatesDay(QStringLiteral("ev"), from, to);
    // The aliases ev, z and s introduced here are the ones the select list above uses, so they
    // have to change together.
    if (byEmployees) {
        lines << "left join zaposleni z on ev.zapid = z.zapid "
              << ratesInForceJoin(QStringLiteral("ev"), QStringLiteral("s"));
    } else {
        // The left joins keep a record without operations as one row with empty operation fields,
        // while three operations give three rows. The condition then drops records with no worked
        // time, such as a pure absence.
        lines << "  left join zaposleni z on ev.zapid = z.zapid "
              << "  " + ratesInForceJoin(QStringLiteral("ev"), QStringLiteral("s"))
              << "  left join evid_operacija eo on ev.evid = eo.evid "
              << "  left join operacije o on eo.opid = o.opid "
              << "where (ev.radio_sati <> 0 or ev.radio_minuta <> 0)";
    }
    return lines;
}

// UkupnaZarada is not a column of the statement above. The list is built once and handed out by
// reference, as are the three below.
const QStringList& employeesOverviewFields()
{
    static const QStringList f{"DODATNI_SATI", "UKUP_SATI", "VRED_ZARADE", "VRED_OT",  "SATI_BOL",
                               "VRED_BOL",     "SATI_GOD",  "VRED_GOD",    "SATI_ODS", "VRED_ODS",
                               "SATI_PR",      "VRED_PR",   "UkupnaZarada"};
    return f;
}

const QStringList& operationsOverviewFields()
{
    static const QStringList f{"OPID", "OPERACIJA", "KOLICINA", "NORMA", "ZARADJENO_SATI"};
    return f;
}

// The selected columns among these depend on the time record, not on an operation. In the
// operations form they repeat on each row of the record: 8 regular hours with three operations
// appear three times, and adding the rows would give 24.
const QStringList& overviewDayFigureFields()
{
    static const QStringList fields{"REDOVNI_SATI", "PREKOVREMENI_SATI", "DODATNI_SATI", "SATI_GOD",
                                    "SATI_BOL",     "SATI_ODS",          "SATI_PR",      "UKUP_SATI",
                                    "VRED_ZARADE",  "VRED_OT",           "VRED_BOL",     "VRED_GOD",
                                    "VRED_ODS",     "VRED_PR",           "FIKSNI_DEO",   "UkupnaZarada"};
    return fields;
}

// These are the seven kinds that ukup_sati adds in both forms; a kind added there belongs here
// too.
const QStringList& overviewTotalHoursParts()
{
    static const QStringList parts{"REDOVNI_SATI", "PREKOVREMENI_SATI", "DODATNI_SATI", "SATI_BOL",
                                   "SATI_GOD",     "SATI_ODS",          "SATI_PR"};
    return parts;
}

} // namespace kel
