// A paid month stays paid. Pay rates are dated: a raise from the 15th leaves every earlier record's pay as
// it was, to the cent, in both overviews and the printed report's statement; a database of the previous
// version keeps its pay through the upgrade. A closed month refuses every change of its records, from any
// connection and in plain SQL, and a change of a dated rate that reaches into it; closing, reopening with
// a reason and closing again enter the history with who and why.
#include "TestDatabase.h"
#include "YearOfWork.h"
#include "access/core/PasswordHash.h"
#include "admin/core/DatabaseSetup.h"
#include "data/core/TransactionScope.h"
#include "kernel/core/Guard.h"
#include "recording/core/ClosedMonths.h"
#include "recording/core/Holidays.h"
#include "recording/core/PayRates.h"
#include "reports/core/EmployeeReport.h"
#include "reports/core/OverviewStatement.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QtTest>

using namespace kel;

namespace
{

const QStringList kPay{"VRED_ZARADE", "VRED_OT", "VRED_BOL", "VRED_GOD", "VRED_ODS", "VRED_PR"};

// Pay values in cents, per time record (the first row of each: an operations overview repeats them).
using Pay = QMap<qint64, QMap<QString, qint64>>;

qint64 cents(const Value& v)
{
    return v.isNull() ? -1 : qRound64(v.toDouble() * 100);
}

Pay payOf(Database& db, const QStringList& statement)
{
    Pay out;
    TransactionScope scope(db, Transaction::Mode::ReadOnly);
    {
        Statement st(db, scope.transaction(), statement.join(QLatin1Char('\n')));
        QHash<QString, int> col;
        for (int i = 0; i < int(st.columns().size()); ++i)
            col.insert(st.columns()[size_t(i)].name, i);
        st.open();
        while (st.fetch()) {
            const qint64 evid = st.value(col.value("EVID")).toInt();
            if (out.contains(evid)) continue;
            for (auto c = col.begin(); c != col.end(); ++c)
                if (c.key().startsWith("VRED")) out[evid][c.key()] = cents(st.value(c.value()));
        }
    }
    scope.commit();
    return out;
}

// The three pay statements over a period.
QList<QPair<QString, QStringList>> payStatements(const QDate& from, const QDate& to)
{
    return {{"employees overview", overviewStatement(true, from, to)},
            {"operations overview", overviewStatement(false, from, to)},
            {"printed report", izvZapStatement(from, to)}};
}

// The pay as every earlier version computed it: the hours times the employee's columns (VRED_ZARADE_OP:
// the operations overview's, which counts the overtime hours at the regular rate too).
Pay payByEmployeeColumns(Database& db, const QDate& from, const QDate& to)
{
    QStringList s{
        "select ev.evid, (ev.redovni_sati+ev.dodatni_sati)*z.vrednost_sata as vred_zarade, "
        "ev.prekovremeni_sati*z.vrdnost_sata_ot as vred_ot, ev.sati_bol*z.vrdnost_sata_bol as vred_bol, "
        "ev.sati_god*z.vrdnost_sata_god as vred_god, ev.sati_ods*z.vrdnost_sata_ods as vred_ods, "
        "ev.sati_pr*z.vrdnost_sata_pr as vred_pr, "
        "(ev.redovni_sati+ev.prekovremeni_sati+ev.dodatni_sati)*z.vrednost_sata as vred_zarade_op",
        "from evid_vremena ev left join zaposleni z on ev.zapid = z.zapid",
        QStringLiteral("where ev.vreme >= '%1' and ev.vreme < '%2'")
            .arg(from.toString("dd.MM.yyyy"), to.addDays(1).toString("dd.MM.yyyy"))};
    return payOf(db, s);
}

// One employee and a November: records on the 10th, 14th, 15th and 20th (regular, additional, overtime,
// absences and holiday hours, an operation on each worked day), one on 1 December.
struct November {
    Database db;
    QString path;
    static constexpr int kZapid = 1;

    November()
    {
        path = test::createFreshDatabase(db, "november");
        {
            TransactionScope scope(db.writeTransaction());
            setRatesValidFrom(db, scope.transaction(), QDate(2026, 1, 1));
            Statement st(
                db, scope.transaction(),
                "INSERT INTO ZAPOSLENI (ZAPID, NAZIV, VREDNOST_SATA, VRDNOST_SATA_GOD, VRDNOST_SATA_BOL, "
                "VRDNOST_SATA_ODS, VRDNOST_SATA_OT, VRDNOST_SATA_PR) "
                "VALUES (1, 'Ana Jovic', 472.40, 400.00, 300.00, 100.00, 590.60, 700.00)");
            st.execute();
            scope.commit();
        }
        test::exec(db, "INSERT INTO OPERACIJE (OPID, NAZIV, NORMA) VALUES (1, 'Secenje', 36)");
        day(1, QDateTime(QDate(2026, 11, 10), QTime(7, 0)), 7.5, 1.25, 0.25, 0, 0, 0);
        day(2, QDateTime(QDate(2026, 11, 14), QTime(7, 0)), 0, 0, 0, 8, 0, 0);
        day(3, QDateTime(QDate(2026, 11, 15), QTime(0, 0)), 8, 0.75, 0.5, 0, 0, 4);
        day(4, QDateTime(QDate(2026, 11, 20), QTime(23, 59, 59)), 6.5, 0, 0, 0, 1.5, 0);
        day(5, QDateTime(QDate(2026, 12, 1), QTime(7, 0)), 8, 0, 0, 0, 0, 0);
        for (int evid : {1, 3, 4, 5})
            test::exec(db, QStringLiteral("INSERT INTO EVID_OPERACIJA (EOID, OPID, KOLICINA, NORMA, "
                                          "ZARADJENO_SATI, EVID) VALUES (%1, 1, 100, 36, 1, %1)")
                               .arg(evid));
    }

    void day(int evid, const QDateTime& at, double regular, double overtime, double additional, double sick,
             double leave, double holiday)
    {
        TransactionScope scope(db.writeTransaction());
        Statement st(
            db, scope.transaction(),
            "INSERT INTO EVID_VREMENA (EVID, ZAPID, VREME, RADIO_SATI, RADIO_MINUTA, REDOVNI_SATI, "
            "PREKOVREMENI_SATI, DODATNI_SATI, SATI_GOD, SATI_BOL, SATI_ODS, ZARADJENI_SATI, SATI_PR, "
            "FIKSNI_DEO) VALUES (:E, 1, :T, 8, 0, :R, :O, :D, :G, :B, 0, 0, :P, 0)");
        st.setParam("E", Value::fromInt(evid));
        st.setParam("T", Value::fromDateTime(at));
        st.setParam("R", Value::fromDouble(regular));
        st.setParam("O", Value::fromDouble(overtime));
        st.setParam("D", Value::fromDouble(additional));
        st.setParam("G", Value::fromDouble(leave));
        st.setParam("B", Value::fromDouble(sick));
        st.setParam("P", Value::fromDouble(holiday));
        st.execute();
        scope.commit();
    }

    // The employees room's road: the day named, then the rates written, in one transaction.
    void setRates(const QString& assignments, const QDate& validFrom = {})
    {
        TransactionScope scope(db.writeTransaction());
        if (validFrom.isValid()) setRatesValidFrom(db, scope.transaction(), validFrom);
        Statement st(db, scope.transaction(), "UPDATE ZAPOSLENI SET " + assignments + " WHERE ZAPID = 1");
        st.execute();
        scope.commit();
    }

    qint64 scalar(const QString& sql) { return db.queryScalar(sql).toInt(); }
    QString text(const QString& sql) { return db.queryScalar(sql).toString(); }
};

// A second workstation on the same database: the database's owner, or (`signIn`) the employee signed in
// as the program signs him in (a supervisor, made here when missing). The session variables an older
// program set are set too: they name nobody.
struct Workstation {
    Database db;
    Workstation(const QString& path, int zapid, const QString& name, bool signIn = false)
    {
        db.connect(test::embeddedParams(path));
        if (signIn) {
            TransactionScope make(db);
            Statement st(
                db, make.transaction(),
                "UPDATE OR INSERT INTO ZAPOSLENI (ZAPID, NAZIV, USERNAME, USERPASS, P1, P2, P3) VALUES "
                "(:Z, :N, :U, :P, 0, 0, 1) MATCHING (ZAPID)");
            st.setParam("Z", Value::fromInt(zapid));
            st.setParam("N", Value::fromText(name));
            st.setParam("U", Value::fromText(QStringLiteral("ws%1").arg(zapid)));
            st.setParam("P", Value::fromText(hashPassword("x", 1000)));
            st.execute();
            make.commit();
            db.executeCommitted(QStringLiteral("EXECUTE PROCEDURE PRIJAVA('ws%1', 'x', 'proba')").arg(zapid));
        }
        db.queryScalar(QStringLiteral("select rdb$set_context('USER_SESSION', 'KELMORA_ZAPID', '%1') from "
                                      "rdb$database")
                           .arg(zapid));
        db.queryScalar("select rdb$set_context('USER_SESSION', 'KELMORA_KORISNIK', :N) from rdb$database",
                       {{"N", Value::fromText(name)}});
    }
};

QDate firstOfThisMonth()
{
    const QDate t = QDate::currentDate();
    return QDate(t.year(), t.month(), 1);
}

} // namespace

class TestPaidMonths : public QObject
{
    Q_OBJECT

private slots:
    // A raise from the 15th: the 10th and the 14th keep their pay to the cent, the 15th on is paid at the
    // new rates, in all three statements; the unchanged rates stay as they were on that day.
    void raiseFromTheFifteenth()
    {
        November n;
        const QDate from(2026, 11, 1), to(2026, 12, 31);
        QMap<QString, Pay> before;
        for (const auto& [name, statement] : payStatements(from, to))
            before[name] = payOf(n.db, statement);
        QCOMPARE(before["employees overview"][1]["VRED_ZARADE"], qRound64((7.5 + 0.25) * 472.40 * 100));

        n.setRates("VREDNOST_SATA = 500.00, VRDNOST_SATA_OT = 610.00", QDate(2026, 11, 15));

        for (const auto& [name, statement] : payStatements(from, to)) {
            const Pay after = payOf(n.db, statement);
            for (qint64 evid : {1, 2})
                for (const QString& f : kPay)
                    QVERIFY2(after[evid][f] == before[name][evid][f],
                             qPrintable(QStringLiteral("%1: record %2 %3").arg(name).arg(evid).arg(f)));
            const bool threeKinds = name != "operations overview";
            QCOMPARE(after[3]["VRED_ZARADE"], qRound64((8 + (threeKinds ? 0 : 0.75) + 0.5) * 500 * 100));
            QCOMPARE(after[3]["VRED_OT"], qRound64(0.75 * 610 * 100));
            QCOMPARE(after[3]["VRED_PR"], qint64(4 * 700 * 100)); // not changed: as on the 14th
            QCOMPARE(after[4]["VRED_GOD"], qRound64(1.5 * 400 * 100));
            QCOMPARE(after[4]["VRED_ZARADE"], qRound64(6.5 * 500 * 100));
            QCOMPARE(after[5]["VRED_ZARADE"], qint64(8 * 500 * 100));
            if (name != "printed report") {
                QCOMPARE(after[2]["VREDNOST_SATA"], qint64(47240));
                QCOMPARE(after[3]["VREDNOST_SATA"], qint64(50000));
            }
        }
        QCOMPARE(n.scalar("select count(*) from zaposleni_satnice"), qint64(2));
        QCOMPARE(n.text("select vrednost_sata from zaposleni"), QString("500.00"));
        // The history names the dated rates under the employee, keyed by their day.
        QCOMPARE(
            n.text(
                "select nova from istorija_promena where tabela = 'ZAPOSLENI_SATNICE' and kljuc = 20261115 "
                "and nadredjeni = 1 and kolona = 'VREDNOST_SATA'"),
            QString("500.00"));

        // A raise dated after today is stored but does not show as today's rate; the core reads it.
        const QDate later = QDate::currentDate().addMonths(2);
        n.setRates("VREDNOST_SATA = 550.00", later);
        QCOMPARE(n.text("select vrednost_sata from zaposleni"), QString("500.00"));
        const auto ratesOnDay = [&](const QDate& day) {
            TransactionScope scope(n.db, Transaction::Mode::ReadOnly);
            return ratesOn(n.db, scope.transaction(), 1, day);
        };
        const auto rates = ratesOnDay(later);
        QVERIFY(rates);
        QCOMPARE(rates->validFrom, later);
        QCOMPARE(rates->regular.toString(), QString("550.00"));
        QCOMPARE(rates->overtime.toString(), QString("610.00"));
        // A day before the first row takes the first row.
        const auto early = ratesOnDay(QDate(2020, 5, 5));
        QCOMPARE(early->validFrom, QDate(2026, 1, 1));
        QCOMPARE(early->regular.toString(), QString("472.40"));
    }

    // Without a day named the change holds from the first of the current month (UPDATE OR INSERT on that
    // day: a second change the same month replaces it); a write that changes no rate stores nothing.
    void updateWithoutADayAndUpdatesOfNoRate()
    {
        November n;
        n.setRates("VRDNOST_SATA_BOL = 320.00");
        n.setRates("VRDNOST_SATA_BOL = 330.00");
        QCOMPARE(n.scalar("select count(*) from zaposleni_satnice"), qint64(2));
        QCOMPARE(n.db.queryScalar("select max(vazi_od) from zaposleni_satnice").toDate(), firstOfThisMonth());
        QCOMPARE(n.text("select vrdnost_sata_bol from zaposleni_satnice where vazi_od = (select max(vazi_od) "
                        "from zaposleni_satnice)"),
                 QString("330.00"));

        const qint64 history =
            n.scalar("select count(*) from istorija_promena where tabela = 'ZAPOSLENI_SATNICE'");
        n.setRates("NAZIV = 'Ana Jovic Petrovic', KOMENTAR = 'nova'", QDate(2026, 11, 3));
        n.setRates("VREDNOST_SATA = 472.40", QDate(2026, 11, 3)); // the rate it already has
        QCOMPARE(n.scalar("select count(*) from zaposleni_satnice"), qint64(2));
        QCOMPARE(n.scalar("select count(*) from istorija_promena where tabela = 'ZAPOSLENI_SATNICE'"),
                 history);
    }

    // A database of the previous version (a year of 30 employees): the upgrade gives every record the pay
    // it had, in all three statements; run again, it changes nothing.
    void upgradeKeepsThePay()
    {
        Database db;
        const QString path = test::createFreshDatabase(db, "previous", test::Schema::BeforePaidMonths);
        const test::YearOfWork year = test::seedYearOfWork(db, 2025, 30);
        const Pay old = payByEmployeeColumns(db, year.from, year.to);
        QCOMPARE(old.size(), year.timeRecords);

        const ScriptFolder scripts(QStringLiteral(KELMORA_DB_DIR));
        const UpgradeResult first = upgradeDatabase(db, scripts);
        QVERIFY(first.scriptsRun.contains("migrations/005-paid-months.sql"));
        QCOMPARE(db.queryScalar("select count(*) from zaposleni_satnice").toInt(), qint64(30));
        for (const auto& [name, statement] : payStatements(year.from, year.to)) {
            const Pay now = payOf(db, statement);
            // The operations overview leaves out the records without worked time.
            if (name != "operations overview") QCOMPARE(now.size(), old.size());
            QVERIFY(now.size() > old.size() * 9 / 10);
            for (auto it = now.begin(); it != now.end(); ++it)
                for (const QString& f : kPay)
                    QVERIFY2(it.value()[f] ==
                                 old[it.key()][name == "operations overview" && f == "VRED_ZARADE"
                                                   ? QStringLiteral("VRED_ZARADE_OP")
                                                   : f],
                             qPrintable(QStringLiteral("%1: record %2 %3").arg(name).arg(it.key()).arg(f)));
        }

        const auto snapshot = [&] {
            return QStringLiteral("%1 rates, %2 history rows, %3 triggers, %4 sum")
                .arg(db.queryScalar("select count(*) from zaposleni_satnice").toInt())
                .arg(db.queryScalar("select count(*) from istorija_promena").toInt())
                .arg(
                    db.queryScalar("select count(*) from rdb$triggers where coalesce(rdb$system_flag, 0) = 0")
                        .toInt())
                .arg(db.queryScalar("select sum(vrednost_sata) from zaposleni_satnice").toString());
        };
        const QString after = snapshot();
        upgradeDatabase(db, scripts);
        QCOMPARE(snapshot(), after);

        // The upgraded database has the same routines as a new one.
        Database fresh;
        test::createFreshDatabase(fresh, "fresh");
        const QString routines = "select cast(list(trim(rdb$procedure_name) || ':' || "
                                 "hash(rdb$procedure_source), ',') as varchar(8000)) "
                                 "from (select rdb$procedure_name, rdb$procedure_source from rdb$procedures "
                                 "order by 1)";
        const QString triggers = "select cast(list(trim(rdb$trigger_name) || ':' || "
                                 "hash(rdb$trigger_source), ',') as varchar(8000)) "
                                 "from (select rdb$trigger_name, rdb$trigger_source from rdb$triggers "
                                 "where coalesce(rdb$system_flag, 0) = 0 order by 1)";
        QCOMPARE(db.queryScalar(routines).toString(), fresh.queryScalar(routines).toString());
        QCOMPARE(db.queryScalar(triggers).toString(), fresh.queryScalar(triggers).toString());
        fresh.drop();
        db.drop();
    }

    // With November closed, another connection's plain SQL cannot touch its records, nor change a rate
    // in force on one of its worked days; December stays open, and a rate dated after November passes.
    void closedMonthRefusesChanges_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("refused");
        QTest::newRow("update a day") << "UPDATE EVID_VREMENA SET REDOVNI_SATI = 1 WHERE EVID = 1" << true;
        QTest::newRow("insert a day") << "INSERT INTO EVID_VREMENA (EVID, ZAPID, VREME) VALUES (9, 1, "
                                         "'2026-11-30 23:59:59.999')"
                                      << true;
        QTest::newRow("delete a day") << "DELETE FROM EVID_VREMENA WHERE EVID = 2" << true;
        QTest::newRow("move a day out")
            << "UPDATE EVID_VREMENA SET VREME = '2026-12-02' WHERE EVID = 2" << true;
        QTest::newRow("move a day in")
            << "UPDATE EVID_VREMENA SET VREME = '2026-11-30' WHERE EVID = 5" << true;
        QTest::newRow("fixed part") << "UPDATE EVID_VREMENA SET FIKSNI_DEO = 1000 WHERE EVID = 4" << true;
        QTest::newRow("update an operation")
            << "UPDATE EVID_OPERACIJA SET KOLICINA = 1 WHERE EOID = 3" << true;
        QTest::newRow("insert an operation") << "INSERT INTO EVID_OPERACIJA (EOID, OPID, KOLICINA, EVID) "
                                                "VALUES (9, 1, 1, 1)"
                                             << true;
        QTest::newRow("delete an operation") << "DELETE FROM EVID_OPERACIJA WHERE EOID = 4" << true;
        QTest::newRow("operation moved in") << "UPDATE EVID_OPERACIJA SET EVID = 1 WHERE EOID = 5" << true;
        QTest::newRow("rate dated into the month")
            << "INSERT INTO ZAPOSLENI_SATNICE (ZAPID, VAZI_OD, VREDNOST_SATA) VALUES (1, '2026-11-18', 1)"
            << true;
        QTest::newRow("first rate changed")
            << "UPDATE ZAPOSLENI_SATNICE SET VRDNOST_SATA_PR = 1 WHERE VAZI_OD = '2026-01-01'" << true;
        QTest::newRow("first rate moved")
            << "UPDATE ZAPOSLENI_SATNICE SET VAZI_OD = '2026-12-01' WHERE VAZI_OD = '2026-01-01'" << true;
        QTest::newRow("rate dated before the first")
            << "INSERT INTO ZAPOSLENI_SATNICE (ZAPID, VAZI_OD, VREDNOST_SATA) VALUES (1, '2025-01-01', 1)"
            << false;
        QTest::newRow("rate of an unworked stretch")
            << "INSERT INTO ZAPOSLENI_SATNICE (ZAPID, VAZI_OD, VREDNOST_SATA) VALUES (1, '2026-11-21', 1)"
            << false;
        QTest::newRow("rate dated after the month")
            << "INSERT INTO ZAPOSLENI_SATNICE (ZAPID, VAZI_OD, VREDNOST_SATA) VALUES (1, '2026-12-01', 1)"
            << false;
        QTest::newRow("a December day") << "UPDATE EVID_VREMENA SET REDOVNI_SATI = 1 WHERE EVID = 5" << false;
        QTest::newRow("a December operation") << "DELETE FROM EVID_OPERACIJA WHERE EOID = 5" << false;
    }
    void closedMonthRefusesChanges()
    {
        QFETCH(QString, sql);
        QFETCH(bool, refused);
        November n;
        ManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(9, 0)));
        ClosedMonths months(n.db, clock);
        months.close(QDate(2026, 11, 20));
        QCOMPARE(months.months(), QList<QDate>{QDate(2026, 11, 1)});
        QVERIFY(months.isClosed(QDate(2026, 11, 30)));
        QVERIFY(!months.isClosed(QDate(2026, 12, 1)));

        Workstation other(n.path, 1, "Ana Jovic");
        const qint64 history = other.db.queryScalar("select count(*) from istorija_promena").toInt();
        try {
            other.db.executeCommitted(sql);
            QVERIFY2(!refused, "the change went through");
        } catch (const DbError& e) {
            QVERIFY2(refused, qPrintable(e.text()));
            QVERIFY2(e.text().contains("MESEC_ZAKLJUCEN"), qPrintable(e.text()));
            QCOMPARE(userText(e),
                     QString("Mesec novembar 2026 je zakljucen: njegovi zapisi se vise ne mogu menjati."));
            QCOMPARE(other.db.queryScalar("select count(*) from istorija_promena").toInt(), history);
        }
        other.db.disconnect();
    }

    // The program's employees road reaches into the closed month the same way, and is refused whole.
    void rateRaiseIntoAClosedMonth()
    {
        November n;
        ManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(9, 0)));
        ClosedMonths months(n.db, clock);
        months.close(QDate(2026, 11, 1));
        QVERIFY_THROWS_EXCEPTION(DbError, n.setRates("VREDNOST_SATA = 9.99", QDate(2026, 11, 15)));
        QCOMPARE(n.text("select vrednost_sata from zaposleni"), QString("472.40"));
        QCOMPARE(n.scalar("select count(*) from zaposleni_satnice"), qint64(1));
        n.setRates("VREDNOST_SATA = 9.99", QDate(2026, 12, 1));
        QCOMPARE(n.scalar("select count(*) from zaposleni_satnice"), qint64(2));
    }

    // Closing waits for the month's end (the program's clock, and the server's date in plain SQL); a
    // reopening needs its reason; close, reopen, change, close again: three history entries with who and
    // why, and the change made while open.
    void closeAndReopen()
    {
        November n;
        ManualClock clock(QDateTime(QDate(2026, 11, 30), QTime(23, 0)));
        ClosedMonths months(n.db, clock);
        try {
            months.close(QDate(2026, 11, 1));
            QFAIL("a month not ended was closed");
        } catch (const MonthRefused& e) {
            QCOMPARE(e.reason(), MonthRefused::Reason::NotEnded);
            QCOMPARE(userText(e), QString("Mesec novembar 2026 jos nije zavrsen, pa se ne moze zakljuciti."));
        }
        Workstation other(n.path, 7, "Nikola Jovanovic", true);
        try {
            other.db.executeCommitted(
                "INSERT INTO ZAKLJUCENI_MESECI (MESEC, ZAKLJUCEN) VALUES ('2030-01-01', 1)");
            QFAIL("the database closed a month not ended");
        } catch (const DbError& e) {
            QCOMPARE(userText(e), QString("Mesec januar 2030 jos nije zavrsen, pa se ne moze zakljuciti."));
        }
        QCOMPARE(n.scalar("select count(*) from zakljuceni_meseci"), qint64(0));

        clock.set(QDateTime(QDate(2026, 12, 1), QTime(6, 0)));
        ClosedMonths supervisor(other.db, clock);
        supervisor.close(QDate(2026, 11, 1));
        QVERIFY_THROWS_EXCEPTION(MonthRefused, supervisor.reopen(QDate(2026, 11, 1), "  "));
        try {
            other.db.executeCommitted(
                "UPDATE ZAKLJUCENI_MESECI SET ZAKLJUCEN = 0 WHERE MESEC = '2026-11-01'");
            QFAIL("reopened without a reason");
        } catch (const DbError& e) {
            QCOMPARE(userText(e), QString("Zakljucen mesec se ponovo otvara samo uz razlog."));
        }
        QVERIFY(supervisor.isClosed(QDate(2026, 11, 10)));

        supervisor.reopen(QDate(2026, 11, 1), "Ispravka bolovanja");
        QVERIFY(!supervisor.isClosed(QDate(2026, 11, 10)));
        other.db.executeCommitted("UPDATE EVID_VREMENA SET SATI_BOL = 7 WHERE EVID = 2");
        supervisor.close(QDate(2026, 11, 1));
        QVERIFY_THROWS_EXCEPTION(
            DbError, other.db.executeCommitted("UPDATE EVID_VREMENA SET SATI_BOL = 6 WHERE EVID = 2"));
        QCOMPARE(n.scalar("select count(*) from evid_vremena where sati_bol = 7"), qint64(1));

        months.reload(); // the first connection sees the other's commits
        QCOMPARE(months.months(), QList<QDate>{QDate(2026, 11, 1)});

        const QString entries =
            "select cast(list(akcija || '/' || zapid || '/' || korisnik || '/' || kolona || '=' || "
            "coalesce(nova, '-'), ' ') as varchar(2000)) from (select * from istorija_promena where tabela = "
            "'ZAKLJUCENI_MESECI' and kljuc = 202611 and kolona <> 'MESEC' order by ipid)";
        QCOMPARE(n.text(entries), QString("I/7/Nikola Jovanovic/ZAKLJUCEN=1 U/7/Nikola Jovanovic/ZAKLJUCEN=0 "
                                          "U/7/Nikola Jovanovic/RAZLOG=Ispravka bolovanja "
                                          "U/7/Nikola Jovanovic/ZAKLJUCEN=1"));
        QCOMPARE(
            n.scalar(
                "select count(distinct promena) from istorija_promena where tabela = 'ZAKLJUCENI_MESECI'"),
            qint64(3));
        other.db.disconnect();
    }

    // Closing the month of a workshop of 50 employees (the time is printed, not judged).
    void closingAMonthOfFiftyEmployees()
    {
        Database db;
        test::createFreshDatabase(db, "fifty");
        const test::YearOfWork year = test::seedYearOfWork(db, 2025, 50);
        ManualClock clock(QDateTime(QDate(2026, 1, 5), QTime(9, 0)));
        ClosedMonths months(db, clock);
        QElapsedTimer t;
        t.start();
        months.close(QDate(2025, 11, 1));
        qInfo("closing November 2025 of 50 employees (%d time records in the year): %lld ms",
              year.timeRecords, t.elapsed());
        QVERIFY_THROWS_EXCEPTION(DbError,
                                 db.executeCommitted("UPDATE EVID_VREMENA SET SATI_ODS = 1 WHERE VREME >= "
                                                     "'2025-11-01' AND VREME < '2025-12-01'"));
        t.restart();
        db.executeCommitted(
            "UPDATE EVID_VREMENA SET SATI_ODS = SATI_ODS WHERE VREME >= '2025-10-01' AND VREME < "
            "'2025-11-01'");
        qInfo("October 2025 rewritten while November is closed: %lld ms", t.elapsed());
        db.drop();
    }

    // The public holidays, read in the caller's transaction.
    void holidays()
    {
        November n;
        test::exec(n.db, "INSERT INTO PRAZNICI (DATUM, NAZIV) VALUES ('2026-11-11', 'Dan primirja')");
        test::exec(n.db, "INSERT INTO PRAZNICI (DATUM) VALUES ('2026-12-25')");
        Holidays h;
        {
            TransactionScope scope(n.db, Transaction::Mode::ReadOnly);
            h.load(n.db, scope.transaction());
            scope.commit();
        }
        QVERIFY(h.isHoliday(QDate(2026, 11, 11)));
        QCOMPARE(h.name(QDate(2026, 11, 11)), QString("Dan primirja"));
        QVERIFY(h.isHoliday(QDate(2026, 12, 25)));
        QVERIFY(!h.isHoliday(QDate(2026, 11, 12)));
        QCOMPARE(
            n.scalar("select count(*) from istorija_promena where tabela = 'PRAZNICI' and kljuc = 20261111 "
                     "and kolona = 'NAZIV'"),
            qint64(1));
    }
};

KEL_TEST_MAIN(TestPaidMonths)
#include "tst_paidmonths.moc"
