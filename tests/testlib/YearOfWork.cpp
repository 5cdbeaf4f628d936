/*
 * Fills a database with one calendar year of made-up workshop records and returns its range and
 * row counts. Employees and the operation catalogue go in first, because the day loop refers to
 * both by key. The loop then visits each day and employee, and a local lambda writes each time
 * record together with its operations. One random generator and two running key counters are
 * shared by all these steps, so the order of the calls shapes the data. The rows go in through a
 * single transaction, with the history triggers switched off before it starts and on again after
 * its commit.
 */
#include "YearOfWork.h"

#include "recording/core/HourClassification.h"
#include "recording/core/NormHours.h"

#include <QRandomGenerator>

namespace kel::test
{

namespace
{

// The id is written as OPID and also links the operation rows to the catalogue, so ids must stay
// unique.
struct CatalogueEntry {
    int id;
    const char* name;
    qint64 normHundredths; // seconds per piece, two places
};

// Entries are drawn by position, so reordering or adding one changes the generated year. The norms
// run from 25 (0.25 seconds a piece) to 9000 (90.00 seconds).
const CatalogueEntry kCatalogue[] = {
    {1, "Sečenje profila", 4500},      {2, "Bušenje rupa", 1235},      {3, "Savijanje lima", 3010},
    {4, "Zavarivanje šava", 9000},     {5, "Brušenje ivica", 1850},    {6, "Farbanje delova", 6045},
    {7, "Montaža okova", 2400},        {8, "Pakovanje", 615},          {9, "Kontrola kvaliteta", 900},
    {10, "Čišćenje radnog mesta", 25}, {11, "Lepljenje etiketa", 155}, {12, "Sklapanje rama", 7215},
};

// Knows fixed dates only. The day loop tests for a weekend first, so a holiday falling on a
// Saturday or Sunday gets no holiday row.
bool publicHoliday(const QDate& d)
{
    return (d.month() == 1 && d.day() <= 2) || (d.month() == 5 && d.day() <= 2) ||
           (d.month() == 2 && (d.day() == 15 || d.day() == 16)) || (d.month() == 11 && d.day() == 11);
}

} // namespace

// Keys are counted from 1 in each table, so these tables must not already hold such keys.
YearOfWork seedYearOfWork(Database& db, int year, int employees, int rowsWithEmptyHours)
{
    YearOfWork out;
    out.from = QDate(year, 1, 1);
    out.to = QDate(year, 12, 31);
    out.employees = employees;
    // The change history is not what the fixture is about, and writing it for every row would take most of
    // the time: its triggers rest while the year is written (as on a database made before the history).
    const QStringList historyTriggers{
        QStringLiteral("EVID_VREMENA_ISTORIJA"), QStringLiteral("EVID_OPERACIJA_ISTORIJA"),
        QStringLiteral("OPERACIJE_ISTORIJA"), QStringLiteral("ZAPOSLENI_ISTORIJA")};
    // A trigger the database does not have is skipped, so the function also works on a schema
    // without the history.
    auto setTriggers = [&](bool active) {
        for (const QString& t : historyTriggers) {
            if (db.queryScalar(
                      QStringLiteral("select 1 from rdb$triggers where rdb$trigger_name = '%1'").arg(t))
                    .isNull())
                continue;
            db.executeCommitted(QStringLiteral("alter trigger %1 %2").arg(t, active ? "active" : "inactive"));
        }
    };
    setTriggers(false);
    Transaction tra(db, Transaction::Mode::ReadWrite);
    tra.start();

    Statement emp(
        db, tra,
        QStringLiteral("INSERT INTO ZAPOSLENI (ZAPID, NAZIV, USERNAME, P1, P2, P3, VREDNOST_SATA, "
                       "VRDNOST_SATA_GOD, VRDNOST_SATA_BOL, VRDNOST_SATA_ODS, VRDNOST_SATA_OT, "
                       "VRDNOST_SATA_PR, FIKSNI_DEO) VALUES (:ZAPID, :NAZIV, :USERNAME, 0, 0, 0, :R, "
                       ":RG, :RB, :RO, :ROT, :RP, :FIX)"));
    // One extra element lets the employee key serve directly as the index; element 0 stays unused.
    std::vector<qint64> fixedPart(size_t(employees) + 1, 0);
    for (int i = 1; i <= employees; ++i) {
        // Whole amounts from 450 to 650, repeating every nine employees: 475 for the first, 450
        // for the ninth.
        const qint64 rate = 450 + 25 * (i % 9);
        emp.setParam(QStringLiteral("ZAPID"), Value::fromInt(i));
        emp.setParam(QStringLiteral("NAZIV"),
                     Value::fromText(QStringLiteral("Radnik %1 Đurić-Šć").arg(i, 2, 10, QLatin1Char('0'))));
        emp.setParam(QStringLiteral("USERNAME"), Value::fromText(QStringLiteral("radnik%1").arg(i)));
        // The whole rate times a percentage is already in hundredths; adding 50 and dividing
        // rounds it to a whole amount. For rate 475 at 65 percent: 30875 becomes 309, stored as
        // 30900, which is 309.00.
        auto whole = [rate](int percent) { return Value::fromDecimal((rate * percent + 50) / 100 * 100, 2); };
        emp.setParam(QStringLiteral("R"), whole(100));
        emp.setParam(QStringLiteral("RG"), whole(100));
        emp.setParam(QStringLiteral("RB"), whole(65));
        emp.setParam(QStringLiteral("RO"), i % 3 == 0 ? whole(50) : Value::fromDecimal(0, 2));
        emp.setParam(QStringLiteral("ROT"), whole(126));
        emp.setParam(QStringLiteral("RP"), whole(110));
        // Every fourth employee has a fixed part, for example 1504940 (15,049.40) for employee 4.
        // Zero tells the day loop to write no monthly row.
        fixedPart[size_t(i)] = i % 4 == 0 ? 1500000 + 1235 * i : 0;
        emp.setParam(QStringLiteral("FIX"), Value::fromDecimal(fixedPart[size_t(i)], 2));
        emp.execute();
    }
    Statement op(db, tra,
                 QStringLiteral("INSERT INTO OPERACIJE (OPID, NAZIV, NORMA) VALUES (:OPID, :NAZIV, :NORMA)"));
    for (const CatalogueEntry& c : kCatalogue) {
        op.setParam(QStringLiteral("OPID"), Value::fromInt(c.id));
        op.setParam(QStringLiteral("NAZIV"), Value::fromText(QString::fromUtf8(c.name)));
        op.setParam(QStringLiteral("NORMA"), Value::fromDecimal(c.normHundredths, 2));
        op.execute();
    }

    Statement ev(
        db, tra,
        QStringLiteral("INSERT INTO EVID_VREMENA (EVID, ZAPID, VREME, RADIO_SATI, RADIO_MINUTA, "
                       "REDOVNI_SATI, PREKOVREMENI_SATI, DODATNI_SATI, SATI_GOD, SATI_BOL, SATI_ODS, "
                       "ZARADJENI_SATI, SATI_PR, FIKSNI_DEO) VALUES (:EVID, :ZAPID, :VREME, :RS, :RM, "
                       ":R, :O, :D, :G, :B, :ODS, :N, :PR, :FIX)"));
    Statement eo(
        db, tra,
        QStringLiteral("INSERT INTO EVID_OPERACIJA (EOID, OPID, KOLICINA, NORMA, ZARADJENO_SATI, "
                       "DODATNI_SATI, EVID, NAPOMENA) VALUES (:EOID, :OPID, :KOL, :NORMA, :ZS, NULL, "
                       ":EVID, NULL)"));
    // The constant seed makes runs repeatable. An added, removed or moved draw changes everything
    // generated after it.
    QRandomGenerator rng(20250101);
    int evid = 0, eoid = 0;
    int emptyLeft = rowsWithEmptyHours;
    // Writes one time record and then its operations. The operations are drawn before the insert
    // because the day's classification needs the sum of their norm hours.
    auto writeDay = [&](int zapid, const QDateTime& at, int hours, int minutes, double annual, double sick,
                        double absence, double holiday, qint64 fixed, int operations) {
        const int id = ++evid;
        struct Op {
            const CatalogueEntry* entry;
            qint64 qty;
            double normHours;
        };
        std::vector<Op> ops;
        double normSum = 0;
        for (int k = 0; k < operations; ++k) {
            const CatalogueEntry& c = kCatalogue[rng.bounded(int(std::size(kCatalogue)))];
            // Thousandths of a piece: 3 to 72 whole pieces, with a half added about one time in
            // eight. A draw of 10 with the half gives 13500, or 13.5 pieces.
            const qint64 qty = (3 + qint64(rng.bounded(70))) * 1000 + (rng.bounded(8) == 0 ? 500 : 0);
            const double nh = operationNormHours(qty, 3, c.normHundredths, 2);
            normSum += nh;
            ops.push_back({&c, qty, nh});
        }
        const DayClassification dc = classifyDay(hours, minutes, at.date(), normSum);
        ev.setParam(QStringLiteral("EVID"), Value::fromInt(id));
        ev.setParam(QStringLiteral("ZAPID"), Value::fromInt(zapid));
        ev.setParam(QStringLiteral("VREME"), Value::fromDateTime(at));
        ev.setParam(QStringLiteral("RS"), Value::fromInt(hours));
        ev.setParam(QStringLiteral("RM"), Value::fromInt(minutes));
        ev.setParam(QStringLiteral("R"), Value::fromDouble(dc.result.regular));
        ev.setParam(QStringLiteral("O"), Value::fromDouble(dc.result.overtime));
        ev.setParam(QStringLiteral("D"), Value::fromDouble(dc.result.additional));
        ev.setParam(QStringLiteral("G"), Value::fromDouble(annual));
        ev.setParam(QStringLiteral("B"), Value::fromDouble(sick));
        // An older workstation's row: the absence kind left empty.
        const bool empty = emptyLeft > 0 && hours > 0 && id % 997 == 0;
        // Only a row with worked hours whose key is a multiple of 997 qualifies, which spreads the
        // empty ones over the year. A short or small year can therefore end with fewer than were
        // asked for.
        if (empty) --emptyLeft;
        ev.setParam(QStringLiteral("ODS"), empty ? Value() : Value::fromDouble(absence));
        ev.setParam(QStringLiteral("N"), Value::fromDouble(dc.normHours));
        ev.setParam(QStringLiteral("PR"), Value::fromDouble(holiday));
        ev.setParam(QStringLiteral("FIX"), Value::fromDecimal(fixed, 2));
        ev.execute();
        // Follows the insert of the time record, so the EVID these rows carry already exists.
        for (const Op& o : ops) {
            eo.setParam(QStringLiteral("EOID"), Value::fromInt(++eoid));
            eo.setParam(QStringLiteral("OPID"), Value::fromInt(o.entry->id));
            eo.setParam(QStringLiteral("KOL"), Value::fromDecimal(o.qty, 3));
            eo.setParam(QStringLiteral("NORMA"), Value::fromDecimal(o.entry->normHundredths, 2));
            eo.setParam(QStringLiteral("ZS"), Value::fromDouble(o.normHours));
            eo.setParam(QStringLiteral("EVID"), Value::fromInt(id));
            eo.execute();
        }
    };

    // Both ends are included. On a month's last day the fixed part is an extra record after the
    // ordinary one, written on weekends and holidays too.
    for (QDate day = out.from; day <= out.to; day = day.addDays(1)) {
        // Qt numbers the days from Monday as 1, so 6 and 7 are Saturday and Sunday.
        const bool weekend = day.dayOfWeek() >= 6;
        for (int zapid = 1; zapid <= employees; ++zapid) {
            // Between 07:00 and 08:59, drawn even when no record follows, as on Sundays.
            const QDateTime at(day, QTime(7 + int(rng.bounded(2)), int(rng.bounded(60))));
            if (weekend) {
                // Now and then a Saturday: all of it overtime or additional hours.
                if (day.dayOfWeek() == 6 && rng.bounded(25) == 0)
                    writeDay(zapid, at, 4 + int(rng.bounded(3)), int(rng.bounded(4)) * 15, 0, 0, 0, 0, 0,
                             1 + int(rng.bounded(3)));
            } else if (publicHoliday(day)) {
                writeDay(zapid, at, 0, 0, 0, 0, 0, 8, 0, 0);
            } else {
                // Out of 200: 3 sick, 5 annual leave, 2 half days, 3 without operations, and the
                // remaining 187 ordinary days of 7 to 9 hours plus quarters, with 3 to 5
                // operations.
                const quint32 roll = rng.bounded(200);
                if (roll < 3)
                    writeDay(zapid, at, 0, 0, 0, 8, 0, 0, 0, 0); // sick leave
                else if (roll < 8)
                    writeDay(zapid, at, 0, 0, 8, 0, 0, 0, 0, 0); // annual leave
                else if (roll < 10)
                    writeDay(zapid, at, 4, int(rng.bounded(4)) * 15, 0, 0, 4, 0, 0, 2); // half a day away
                else if (roll < 13)
                    writeDay(zapid, at, 7 + int(rng.bounded(2)), 0, 0, 0, 0, 0, 0, 0); // no operation entered
                else
                    writeDay(zapid, at, 7 + int(rng.bounded(3)), int(rng.bounded(4)) * 15, 0, 0, 0, 0, 0,
                             3 + int(rng.bounded(3)));
            }
            // The month's fixed part, at the last millisecond of its last day.
            if (day.day() == day.daysInMonth() && fixedPart[size_t(zapid)] != 0)
                writeDay(zapid, QDateTime(day, QTime(23, 59, 59, 999)), 0, 0, 0, 0, 0, 0,
                         fixedPart[size_t(zapid)], 0);
        }
    }
    // Must come before the triggers are switched on again, so that the whole year is written while
    // they rest.
    tra.commit();
    setTriggers(true);
    // Both counters start at 0 and rise once per inserted row, so the last key is also the row
    // count; monthly fixed-part records are included.
    out.timeRecords = evid;
    out.operations = eoid;
    return out;
}

} // namespace kel::test
