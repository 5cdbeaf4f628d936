// Creates a Kelmora database at version 5 (the numbered scripts up to 005, recorded as the setup tool
// records them; `kelmora-admin upgrade` brings it to the current version) and fills it.
//   kelmora_seed --database host:path|path [--create] [--scripts folder] (--demo | --history YEARS
//   [--employees N])
// --scripts: the folder of migrations/ (default: db/ of the sources).
// The database account: user from --user (default SYSDBA), password from ISC_PASSWORD.
// --demo:    employees for every combination of permissions (login = password, listed in README), a
//            catalogue, and the last three weeks of working days with operations.
// --history: a large history for benchmarks: N employees, YEARS years of working days, up to 4 operations a
//            day.
// Either history looks like a workshop's: norms met at 80-120 % (some days more, which gives additional
// hours), an hour or two of overtime now and then, the public holidays off (and in the holidays list), about
// 20 days of annual leave a year in a summer block and single days, sick spells, and the fixed part of
// every month booked on its last day.
#include "access/core/PasswordHash.h"
#include "admin/core/DatabaseSetup.h"
#include "data/core/DataModule.h"
#include "recording/core/HourClassification.h"
#include "recording/core/NormHours.h"
#include "recording/core/PayRates.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QRandomGenerator>
#include <QSet>
#include <QStringList>
#include <cstdio>

using namespace kel;

namespace
{

struct Employee {
    int id;
    const char* name;
    const char* login;
    int p1, p2, p3;
};

// login names double as passwords on the demo database
const Employee kDemoEmployees[] = {
    {1, "Marko Marković", "radnik", 0, 0, 0},  {2, "Ana Ćirić", "ana", 0, 0, 0},
    {3, "Đorđe Šarić", "katalog", 1, 0, 0},    {4, "Jelena Petrović", "kadrovi", 0, 1, 0},
    {5, "Nikola Jovanović", "sef", 0, 0, 1},   {6, "Milica Đurić", "p1p2", 1, 1, 0},
    {7, "Stefan Živković", "p1p3", 1, 0, 1},   {8, "Ivana Lukić", "p2p3", 0, 1, 1},
    {9, "Zoran Stojanović", "admin", 1, 1, 1},
};

struct Operation {
    int id;
    const char* name;
    int normHundredths;
};

const Operation kOperations[] = {
    {1, "Sečenje profila", 4500},         {2, "Bušenje rupa", 1200},      {3, "Savijanje lima", 3000},
    {4, "Zavarivanje šava", 9000},        {5, "Brušenje ivica", 1850},    {6, "Farbanje delova", 6000},
    {7, "Montaža okova", 2400},           {8, "Pakovanje", 600},          {9, "Kontrola kvaliteta", 900},
    {10, "Čišćenje radnog mesta", 18000}, {11, "Lepljenje etiketa", 150}, {12, "Sklapanje rama", 7200},
};

// Easter Sunday of the Orthodox church (Julian computus, moved to the Gregorian calendar: 1900-2099).
QDate orthodoxEaster(int year)
{
    const int a = year % 4, b = year % 7, c = year % 19;
    const int d = (19 * c + 15) % 30;
    const int e = (2 * a + 4 * b - d + 34) % 7;
    const int month = (d + e + 114) / 31;
    const int day = (d + e + 114) % 31 + 1;
    return QDate(year, month, day).addDays(13);
}

// The public holidays of Serbia in the workshop's year, by name.
QList<std::pair<QDate, QString>> publicHolidays(int year)
{
    const QDate easter = orthodoxEaster(year);
    return {
        {QDate(year, 1, 1), QStringLiteral("Nova godina")},
        {QDate(year, 1, 2), QStringLiteral("Nova godina")},
        {QDate(year, 1, 7), QStringLiteral("Božić")},
        {QDate(year, 2, 15), QStringLiteral("Sretenje")},
        {QDate(year, 2, 16), QStringLiteral("Sretenje")},
        {easter.addDays(-2), QStringLiteral("Veliki petak")},
        {easter, QStringLiteral("Uskrs")},
        {easter.addDays(1), QStringLiteral("Uskršnji ponedeljak")},
        {QDate(year, 5, 1), QStringLiteral("Praznik rada")},
        {QDate(year, 5, 2), QStringLiteral("Praznik rada")},
        {QDate(year, 11, 11), QStringLiteral("Dan primirja")},
    };
}

void fail(const QString& text)
{
    std::fprintf(stderr, "kelmora_seed: %s\n", qPrintable(text));
    std::exit(1);
}

class Seeder
{
public:
    explicit Seeder(Database& db) : m_db(db), m_tra(db, Transaction::Mode::ReadWrite) {}

    // The employees' first rates hold from `ratesFrom`.
    void employees(int count, bool demo, const QDate& ratesFrom)
    {
        setRatesValidFrom(m_db, tra(), ratesFrom);
        Statement st(
            m_db, tra(),
            "INSERT INTO ZAPOSLENI (ZAPID, NAZIV, USERNAME, USERPASS, P1, P2, P3, VREDNOST_SATA, "
            "VRDNOST_SATA_GOD, VRDNOST_SATA_BOL, VRDNOST_SATA_ODS, VRDNOST_SATA_OT, VRDNOST_SATA_PR, "
            "FIKSNI_DEO, KOMENTAR) VALUES (:ZAPID, :NAZIV, :USERNAME, :USERPASS, :P1, :P2, :P3, :R, :RG, "
            ":RB, :RO, :ROT, :RP, :FIX, :KOM)");
        for (int i = 0; i < count; ++i) {
            QString name, login;
            int p1 = 0, p2 = 0, p3 = 0;
            if (demo) {
                const Employee& e = kDemoEmployees[i];
                name = QString::fromUtf8(e.name);
                login = QString::fromUtf8(e.login);
                p1 = e.p1;
                p2 = e.p2;
                p3 = e.p3;
            } else {
                name = QStringLiteral("Radnik %1 Prezimić").arg(i + 1, 3, 10, QLatin1Char('0'));
                login = QStringLiteral("radnik%1").arg(i + 1);
            }
            const qint64 rate = 45000 + 1250 * (i % 9); // hundredths
            st.setParam("ZAPID", Value::fromInt(i + 1));
            st.setParam("NAZIV", Value::fromText(name));
            st.setParam("USERNAME", Value::fromText(login));
            // Demo logins double as passwords, stored as salted hashes like every password the program
            // writes.
            st.setParam("USERPASS", Value::fromText(demo ? hashPassword(login) : hashPassword(login, 1000)));
            st.setParam("P1", Value::fromInt(p1));
            st.setParam("P2", Value::fromInt(p2));
            st.setParam("P3", Value::fromInt(p3));
            st.setParam("R", Value::fromDecimal(rate, 2));
            st.setParam("RG", Value::fromDecimal(rate, 2));
            st.setParam("RB", Value::fromDecimal(rate * 65 / 100, 2));
            st.setParam("RO", Value::fromDecimal(0, 2));
            st.setParam("ROT", Value::fromDecimal(rate * 126 / 100, 2));
            st.setParam("RP", Value::fromDecimal(rate * 110 / 100, 2));
            st.setParam("FIX", Value::fromDecimal(i % 4 == 0 ? 1500000 : 0, 2));
            st.setParam("KOM", Value());
            st.execute();
            m_employeeIds.push_back(i + 1);
        }
        commit();
    }

    // Every employee's six rates raised by 3 % from each of `days`, oldest first; the earlier days keep the
    // rates they had, as after a raise in the employees grid.
    void raises(const QList<QDate>& days)
    {
        for (const QDate& day : days) {
            setRatesValidFrom(m_db, tra(), day);
            Statement st(
                m_db, tra(),
                "UPDATE ZAPOSLENI SET VREDNOST_SATA = VREDNOST_SATA * 103 / 100, "
                "VRDNOST_SATA_GOD = VRDNOST_SATA_GOD * 103 / 100, VRDNOST_SATA_BOL = VRDNOST_SATA_BOL * 103 "
                "/ "
                "100, VRDNOST_SATA_ODS = VRDNOST_SATA_ODS * 103 / 100, VRDNOST_SATA_OT = VRDNOST_SATA_OT * "
                "103 / 100, VRDNOST_SATA_PR = VRDNOST_SATA_PR * 103 / 100");
            st.execute();
            commit();
        }
    }

    void catalogue()
    {
        Statement st(m_db, tra(),
                     "INSERT INTO OPERACIJE (OPID, NAZIV, NORMA) VALUES (:OPID, :NAZIV, :NORMA)");
        for (const Operation& o : kOperations) {
            st.setParam("OPID", Value::fromInt(o.id));
            st.setParam("NAZIV", Value::fromText(QString::fromUtf8(o.name)));
            st.setParam("NORMA", Value::fromDecimal(o.normHundredths, 2));
            st.execute();
        }
        commit();
    }

    // The public holidays from `from` to `to` in the holidays list.
    void holidays(const QDate& from, const QDate& to)
    {
        Statement st(m_db, tra(),
                     "UPDATE OR INSERT INTO PRAZNICI (DATUM, NAZIV) VALUES (:D, :N) MATCHING (DATUM)");
        for (int year = from.year(); year <= to.year(); ++year)
            for (const auto& [day, name] : publicHolidays(year)) {
                if (day < from || day > to) continue;
                st.setParam("D", Value::fromDate(day));
                st.setParam("N", Value::fromText(name));
                st.execute();
                m_holidays.insert(day, name);
            }
        commit();
    }

    // Working days from `from` to `to` for the given employees, with up to `opsPerDay` operations each: the
    // operations' norm hours meet the worked time at 80 to 120 % (each employee a pace of his own), some days
    // run an hour or two over; holidays are paid without work, annual leave and sick spells as such.
    void history(const QDate& from, const QDate& to, const std::vector<int>& employees, int opsPerDay)
    {
        Statement ev(
            m_db, tra(),
            "INSERT INTO EVID_VREMENA (EVID, ZAPID, VREME, RADIO_SATI, RADIO_MINUTA, REDOVNI_SATI, "
            "PREKOVREMENI_SATI, DODATNI_SATI, SATI_GOD, SATI_BOL, SATI_ODS, ZARADJENI_SATI, SATI_PR, "
            "FIKSNI_DEO) VALUES (:EVID, :ZAPID, :VREME, :RS, :RM, :R, :O, :D, :G, :B, 0, :N, :P, 0)");
        Statement eo(
            m_db, tra(),
            "INSERT INTO EVID_OPERACIJA (EOID, OPID, KOLICINA, NORMA, ZARADJENO_SATI, DODATNI_SATI, EVID, "
            "NAPOMENA) VALUES (:EOID, :OPID, :KOL, :NORMA, :ZS, NULL, :EVID, :NAP)");
        QRandomGenerator rng(20261215);
        // Each employee's leave: ten working days in a summer block and ten single days a year.
        QHash<int, QSet<QDate>> leave;
        for (int zapid : employees)
            for (int year = from.year(); year <= to.year(); ++year) {
                QDate d = QDate(year, 7, 1).addDays(int(rng.bounded(50)));
                for (int n = 0; n < 10; d = d.addDays(1))
                    if (d.dayOfWeek() < 6 && !m_holidays.contains(d)) {
                        leave[zapid].insert(d);
                        ++n;
                    }
                for (int n = 0; n < 10;) {
                    const QDate single = QDate(year, 1, 1).addDays(int(rng.bounded(365)));
                    if (single.dayOfWeek() < 6 && !m_holidays.contains(single) &&
                        !leave[zapid].contains(single)) {
                        leave[zapid].insert(single);
                        ++n;
                    }
                }
            }
        QHash<int, int> sickLeft; // days left of a sick spell
        int pending = 0;
        for (QDate day = from; day <= to; day = day.addDays(1)) {
            if (day.dayOfWeek() >= 6) continue;
            const bool holiday = m_holidays.contains(day);
            for (int zapid : employees) {
                const int evid = ++m_evid;
                int& sickDays = sickLeft[zapid];
                if (!holiday && sickDays == 0 && rng.bounded(250) == 0) sickDays = 2 + int(rng.bounded(6));
                const bool sick = !holiday && sickDays > 0;
                if (sick) --sickDays;
                const bool onLeave = !holiday && !sick && leave.value(zapid).contains(day);
                const bool works = !holiday && !sick && !onLeave;
                // Eight hours, now and then an hour or two more, seldom a short day.
                int hours = 8, minutes = 0;
                const quint32 roll = rng.bounded(100);
                if (roll < 18) {
                    hours = 9 + int(roll % 2);
                    minutes = int(rng.bounded(4)) * 15;
                } else if (roll < 22) {
                    hours = 6;
                    minutes = int(rng.bounded(4)) * 15;
                }
                // The employee's pace (88 to 112 %) and the day's (+/- 12 %).
                const double pace = 0.88 + 0.02 * (zapid % 13) + (int(rng.bounded(25)) - 12) / 100.0;
                const double target = works ? pace * (hours + minutes / 60.0) : 0;
                double normSum = 0;
                struct Op {
                    int opid;
                    qint64 qty, norm;
                    double normHours;
                };
                std::vector<Op> dayOps;
                const int ops = works ? 1 + int(rng.bounded(opsPerDay)) : 0;
                for (int k = 0; k < ops; ++k) {
                    const Operation& o = kOperations[rng.bounded(int(std::size(kOperations)))];
                    // This operation's share of what is left of the day's norm, in whole pieces.
                    const double share = (target - normSum) / double(ops - k);
                    const qint64 pieces =
                        std::max<qint64>(1, qint64(share * 3600.0 / (o.normHundredths / 100.0)));
                    const qint64 qty = pieces * 1000; // 3 decimals
                    const double normHours = operationNormHours(qty, 3, o.normHundredths, 2);
                    normSum += normHours;
                    dayOps.push_back({o.id, qty, o.normHundredths, normHours});
                }
                const int rs = works ? hours : 0;
                const int rm = works ? minutes : 0;
                const DayClassification c = classifyDay(rs, rm, holiday, normSum);
                ev.setParam("EVID", Value::fromInt(evid));
                ev.setParam("ZAPID", Value::fromInt(zapid));
                ev.setParam("VREME", Value::fromDateTime(QDateTime(
                                         day, QTime(7 + int(rng.bounded(2)), int(rng.bounded(60))))));
                ev.setParam("RS", Value::fromInt(rs));
                ev.setParam("RM", Value::fromInt(rm));
                ev.setParam("R", Value::fromDouble(c.result.regular));
                ev.setParam("O", Value::fromDouble(c.result.overtime));
                ev.setParam("D", Value::fromDouble(c.result.additional));
                ev.setParam("G", Value::fromDouble(onLeave ? 8 : 0));
                ev.setParam("B", Value::fromDouble(sick ? 8 : 0));
                ev.setParam("N", Value::fromDouble(c.normHours));
                ev.setParam("P", Value::fromDouble(holiday ? 8 : 0));
                ev.execute();
                for (size_t k = 0; k < dayOps.size(); ++k) {
                    const Op& o = dayOps[k];
                    eo.setParam("EOID", Value::fromInt(++m_eoid));
                    eo.setParam("OPID", Value::fromInt(o.opid));
                    eo.setParam("KOL", Value::fromDecimal(o.qty, 3));
                    eo.setParam("NORMA", Value::fromDecimal(o.norm, 2));
                    eo.setParam("ZS", Value::fromDouble(o.normHours));
                    eo.setParam("EVID", Value::fromInt(evid));
                    eo.setParam("NAP", k == 0 ? Value::fromText(QStringLiteral("serija %1").arg(evid % 97))
                                              : Value());
                    eo.execute();
                }
                if (++pending >= 2000) {
                    commit();
                    pending = 0;
                }
            }
        }
        commit();
    }

    // The fixed part of every month that has ended, booked on its last day (as the report page books it)
    // for every employee who has one.
    void fixedParts(const QDate& from, const QDate& to)
    {
        Statement ev(
            m_db, tra(),
            "INSERT INTO EVID_VREMENA (EVID, ZAPID, VREME, RADIO_SATI, RADIO_MINUTA, REDOVNI_SATI, "
            "PREKOVREMENI_SATI, DODATNI_SATI, SATI_GOD, SATI_BOL, SATI_ODS, ZARADJENI_SATI, SATI_PR, "
            "FIKSNI_DEO) SELECT :EVID, ZAPID, :VREME, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, FIKSNI_DEO FROM "
            "ZAPOSLENI WHERE ZAPID = :ZAPID AND FIKSNI_DEO <> 0");
        for (QDate month(from.year(), from.month(), 1); month.addMonths(1) <= to.addDays(1);
             month = month.addMonths(1)) {
            const QDateTime last(QDate(month.year(), month.month(), month.daysInMonth()),
                                 QTime(23, 59, 59, 999));
            for (int zapid : m_employeeIds) {
                ev.setParam("EVID", Value::fromInt(++m_evid));
                ev.setParam("VREME", Value::fromDateTime(last));
                ev.setParam("ZAPID", Value::fromInt(zapid));
                ev.execute();
            }
        }
        commit();
    }

    const std::vector<int>& employeeIds() const { return m_employeeIds; }
    int timeRecords() const { return m_evid; }
    int operations() const { return m_eoid; }

private:
    Transaction& tra()
    {
        if (!m_tra.isActive()) m_tra.start();
        return m_tra;
    }
    void commit()
    {
        m_tra.commit();
        m_tra.start(); // statements prepared in this transaction stay usable in the next one
    }

    Database& m_db;
    Transaction m_tra;
    std::vector<int> m_employeeIds;
    QMap<QDate, QString> m_holidays;
    int m_evid = 0;
    int m_eoid = 0;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    auto option = [&](const QString& name, const QString& def = QString()) {
        const qsizetype i = args.indexOf(name);
        return (i >= 0 && i + 1 < args.size()) ? args[i + 1] : def;
    };
    ConnectParams p;
    p.connectionString = option("--database");
    p.user = option("--user", "SYSDBA");
    p.password = qEnvironmentVariable("ISC_PASSWORD");
    if (p.connectionString.isEmpty()) fail("--database is required");
    const bool demo = args.contains("--demo");
    const int years = option("--history", "0").toInt();
    const int employeeCount = option("--employees", "50").toInt();
    const ScriptFolder scripts(option("--scripts", QStringLiteral(KELMORA_SOURCE_DIR "/db")));

    int rc = 0;
    try {
        Database db;
        QElapsedTimer t;
        t.start();
        if (args.contains("--create")) {
            createDatabase(db, p, scripts, kBaselineVersion);
        } else {
            db.connect(p);
        }
        Seeder s(db);
        const QDate today = QDate::currentDate();
        if (demo) {
            const QDate start = today.addDays(-21);
            s.employees(int(std::size(kDemoEmployees)), true, QDate(start.year(), start.month(), 1));
            s.catalogue();
            s.holidays(today.addDays(-21), today.addDays(366));
            // Ordinary workers get three weeks of history up to yesterday.
            s.history(today.addDays(-21), today.addDays(-1), {1, 2, 3, 4, 6}, 3);
            s.fixedParts(today.addDays(-21), today.addDays(-1));
        } else if (years > 0) {
            // Rates from the first day of the history, raised every 1 January and 1 July since.
            const QDate start = today.addYears(-years);
            s.employees(employeeCount, false, start);
            QList<QDate> raises;
            for (QDate d(start.year(), 1, 1); d <= today; d = d.addMonths(6))
                if (d > start) raises.push_back(d);
            s.raises(raises);
            s.catalogue();
            s.holidays(start, today.addDays(366));
            s.history(start, today.addDays(-1), s.employeeIds(), 4);
            s.fixedParts(start, today.addDays(-1));
        }
        // The rows were written with keys of their own: the generators of new keys move past them (their
        // script may run again).
        for (const ScriptFolder::Migration& m : scripts.migrations())
            if (m.number == kKeyGeneratorsMigration) db.executeScript(scripts.read(m.file));
        std::printf("kelmora_seed: %d time records, %d operations in %.1f s\n", s.timeRecords(),
                    s.operations(), double(t.elapsed()) / 1000.0);
        db.disconnect();
    } catch (const DbError& e) {
        std::fprintf(stderr, "kelmora_seed: %s\n", qPrintable(e.text()));
        rc = 1;
    }
    shutdownClient();
    return rc;
}
