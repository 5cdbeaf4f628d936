// What the database itself allows, tried by plain SQL over the network as the account a workstation
// holds: signed in as nobody, as a worker, and as employees with P1, P2, P3 and all three. Each attempt is
// allowed or refused by the server exactly as the window allows it; the history's author, failed logins
// and their wait, the keys and the sign-in of a new connection come from the server. Runs when
// KELMORA_TEST_SERVER names the server; the database owner comes from ISC_USER / ISC_PASSWORD.
#include "TestDatabase.h"
#include "access/core/PasswordHash.h"
#include "admin/core/DatabaseSetup.h"
#include "data/core/TransactionScope.h"

#include <QTest>
#include <QUuid>

using namespace kel;

namespace
{

// Ten uppercase hex digits from a random UUID; the Id128 form has no braces or dashes. The result
// fits a file name and, behind "KSR_", makes a 14-character user name that needs no quotes in SQL.
// It also serves as the account's password.
QString token()
{
    return QUuid::createUuid().toString(QUuid::Id128).left(10).toUpper();
}

// Who signs in, by login name (the password is the name); empty: nobody.
const char* const kRoles[] = {"", "radnik", "katalog", "kadrovi", "sef", "admin"};
// Must equal the number of entries in kRoles: it sizes ws and bounds the loops over both. The
// positions are also written as single digits in plainSql_data, so an eleventh role would need
// another notation.
constexpr int kRoleCount = 6;

// One answer of PRIJAVA. The tests below meet three outcomes: 0 for a wrong password, 1 for signed
// in, 2 for a try made too early, in which case waitMs holds the time still to wait.
struct SignIn {
    int outcome = 0;
    qint64 waitMs = 0;
    int zapid = 0;
    QString session;
};

// The server ties the sign-in to the connection, so after outcome 1 later statements on the same
// db act as that employee. Committed even when the login fails; a refusal is an outcome, not an
// exception, and a DbError passes to the caller.
SignIn signIn(Database& db, const QString& name, const QString& password)
{
    TransactionScope scope(db.writeTransaction());
    Statement st(db, scope.transaction(), "EXECUTE PROCEDURE PRIJAVA(:I, :L, 'proba')");
    st.setParam("I", Value::fromText(name));
    st.setParam("L", Value::fromText(password));
    st.execute();
    // Outputs are read by position, so reordering what PRIJAVA returns breaks this without a
    // compile error. The int casts are needed because braces do not accept a narrowing from
    // qint64.
    SignIn r{int(st.value(0).toInt()), st.value(1).toInt(), int(st.value(2).toInt()), st.value(7).toString()};
    scope.commit();
    return r;
}

} // namespace

class TestServerRights : public QObject
{
    Q_OBJECT
    QString cs, account, password;
    // Tells cleanup that there is a database to drop; stays false when the run is skipped or the
    // creation throws.
    bool made = false;
    // The index is the role's place in kRoles. The connections are shared by the test functions,
    // so a test that needs other sign-ins or a sign-out opens connections of its own and leaves
    // these as they are.
    Database ws[kRoleCount]; // one workstation connection per role, signed in once

    // Creates, inspects and drops the test databases. Without ISC_USER the name is SYSDBA; without
    // ISC_PASSWORD the password is empty.
    ConnectParams owner() const
    {
        ConnectParams p;
        p.connectionString = cs;
        p.user = qEnvironmentVariable("ISC_USER", QStringLiteral("SYSDBA"));
        p.password = qEnvironmentVariable("ISC_PASSWORD");
        return p;
    }
    // Every role connects with this same account, so a difference between roles comes from who is
    // signed in and not from the database user. Usable once initTestCase has filled in cs, account
    // and password.
    ConnectParams workstation() const
    {
        ConnectParams p;
        p.connectionString = cs;
        p.user = account;
        p.password = password;
        return p;
    }
    // Opens a connection of its own for each call, so it sees what the other connections have
    // committed and nothing still pending. Used to look into tables no workstation role may read,
    // such as ZAPOSLENI_LOZINKE.
    Value ownerScalar(const QString& sql)
    {
        Database db;
        db.connect(owner());
        const Value v = db.queryScalar(sql);
        db.disconnect();
        return v;
    }

private slots:
    // Builds the database, the account with its grants and the seed rows as the owner, then
    // connects and signs in the roles. A failure or skip here keeps QtTest from running the test
    // functions, while cleanupTestCase still runs.
    void initTestCase()
    {
        const QString host = qEnvironmentVariable("KELMORA_TEST_SERVER");
        if (host.isEmpty()) QSKIP("no Firebird server named in KELMORA_TEST_SERVER");
        const QString dir = qEnvironmentVariable("KELMORA_FB_DATA_DIR", "/var/lib/firebird/3.0/data");
        // The path is one on the server's machine. The random part keeps runs against the same
        // server apart.
        cs = host + ":" + dir + "/kelmora-test-rights-" + token() + ".fdb";
        account = "KSR_" + token(); // apart from the setup tool's test, which counts the KELMORA_ accounts
        password = token();

        Database db;
        createDatabase(db, owner(), ScriptFolder(QStringLiteral(KELMORA_DB_DIR)));
        // Set before the account and seed steps, so that a failure in one of them still has the
        // file dropped.
        made = true;
        setAccount(db, account, password);
        applyGrants(db, account);
        // Employees (the password is the login name, typed: the server hashes it), a catalogue entry,
        // the worker's record of today and of three days ago with an operation, a record of another
        // employee, and a closed month.
        db.executeScript(
            "INSERT INTO ZAPOSLENI (ZAPID, NAZIV, USERNAME, USERPASS, P1, P2, P3) VALUES "
            "(1, 'Radnik', 'radnik', 'radnik', 0, 0, 0);"
            "INSERT INTO ZAPOSLENI (ZAPID, NAZIV, USERNAME, USERPASS, P1, P2, P3) VALUES "
            "(2, 'Katalog', 'katalog', 'katalog', 1, 0, 0);"
            "INSERT INTO ZAPOSLENI (ZAPID, NAZIV, USERNAME, USERPASS, P1, P2, P3) VALUES "
            "(3, 'Kadrovi', 'kadrovi', 'kadrovi', 0, 1, 0);"
            "INSERT INTO ZAPOSLENI (ZAPID, NAZIV, USERNAME, USERPASS, P1, P2, P3) VALUES "
            "(4, 'Sef', 'sef', 'sef', 0, 0, 1);"
            "INSERT INTO ZAPOSLENI (ZAPID, NAZIV, USERNAME, USERPASS, P1, P2, P3) VALUES "
            "(5, 'Admin', 'admin', 'admin', 1, 1, 1);"
            "INSERT INTO OPERACIJE (OPID, NAZIV, NORMA) VALUES (1, 'Secenje', 36);"
            "INSERT INTO EVID_VREMENA (EVID, ZAPID, VREME, RADIO_SATI, RADIO_MINUTA, SATI_GOD, "
            "SATI_BOL, SATI_ODS, SATI_PR, FIKSNI_DEO) VALUES (10, 1, CURRENT_TIMESTAMP, 8, 0, 0, 0, "
            "0, 0, 0);"
            "INSERT INTO EVID_VREMENA (EVID, ZAPID, VREME, RADIO_SATI) VALUES "
            "(11, 1, DATEADD(-3 DAY TO CURRENT_TIMESTAMP), 8);"
            "INSERT INTO EVID_VREMENA (EVID, ZAPID, VREME, RADIO_SATI) VALUES "
            "(12, 2, CURRENT_TIMESTAMP, 8);"
            "INSERT INTO EVID_OPERACIJA (EOID, OPID, KOLICINA, NORMA, EVID) VALUES (20, 1, 10, "
            "36, 11);"
            "INSERT INTO ZAKLJUCENI_MESECI (MESEC, ZAKLJUCEN) VALUES ('2025-01-01', 1);");
        db.disconnect();

        for (int i = 0; i < kRoleCount; ++i) {
            ws[i].connect(workstation());
            // The empty name of role 0 ends at its first character, so that connection is opened
            // but stays signed in as nobody.
            if (*kRoles[i]) {
                const SignIn r = signIn(ws[i], kRoles[i], kRoles[i]);
                QVERIFY2(r.outcome == 1, kRoles[i]);
            }
        }
    }

    void cleanupTestCase()
    {
        // These must go first: Firebird refuses to drop a database while other connections hold
        // it.
        for (Database& d : ws)
            d.disconnect();
        if (!made) return;
        // Cleanup trouble becomes a warning with the connection string, so what is left can be
        // found and removed by hand; the test results stand.
        try {
            Database db;
            db.connect(owner());
            // The account is kept by the server and not in the test file, so dropping the database
            // would leave it behind. It has to go while this connection still exists.
            if (accountExists(db, account)) dropAccount(db, account);
            db.drop();
        } catch (const DbError& e) {
            qWarning("could not clean up %s: %s", qPrintable(cs), qPrintable(e.text()));
        }
    }

    // Each statement as each role, in a transaction rolled back afterwards. `allowed` lists the roles by
    // their place in kRoles: "-" nobody, "1" the worker, "2" P1, "3" P2, "4" P3, "5" all three flags.
    void plainSql_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("allowed");
        // An empty list expects a refusal for all six roles, the holder of all three flags
        // included.
        QTest::newRow("read the hashes") << "SELECT COUNT(*) FROM ZAPOSLENI_LOZINKE"
                                         << "";
        QTest::newRow("read the sign-ins") << "SELECT COUNT(*) FROM PRIJAVLJEN"
                                           << "";
        QTest::newRow("read the sign-in keys") << "SELECT COUNT(*) FROM PRIJAVE_SESIJE"
                                               << "";
        // Changing an employee takes P2, but handing out P3 takes more: role 3 has P2 without P3,
        // role 4 has P3 without P2, and both are refused. Role 5 has both.
        QTest::newRow("a worker's own P3") << "UPDATE ZAPOSLENI SET P3 = 1 WHERE ZAPID = 1"
                                           << "5";
        // Row 3 is role 3's own. Its P2 lets it change a worker's rate further down, but not its
        // own flags.
        QTest::newRow("one's own rights") << "UPDATE ZAPOSLENI SET P1 = 1 WHERE ZAPID = 3"
                                          << "5";
        // Row 5 is role 5's own, so even all three flags do not let one change one's own rights.
        QTest::newRow("own rights, P3 holder") << "UPDATE ZAPOSLENI SET P1 = 0 WHERE ZAPID = 5"
                                               << "";
        // P2 is enough for a worker's password, as the worker's case below shows, but not for that
        // of a P3 holder. Role 4 is refused although the row is its own.
        QTest::newRow("password of a P3 user") << "UPDATE ZAPOSLENI SET USERPASS = 'x' WHERE ZAPID = 4"
                                               << "5";
        QTest::newRow("rename a P3 user") << "UPDATE ZAPOSLENI SET ZAPID = 40 WHERE ZAPID = 4"
                                          << "5";
        QTest::newRow("password of a worker") << "UPDATE ZAPOSLENI SET USERPASS = 'x' WHERE ZAPID = 1"
                                              << "35";
        QTest::newRow("a worker's rate") << "UPDATE ZAPOSLENI SET VREDNOST_SATA = 999 WHERE ZAPID = 1"
                                         << "35";
        QTest::newRow("new employee with P3")
            << "INSERT INTO ZAPOSLENI (ZAPID, NAZIV, USERNAME, P1, P2, P3) VALUES (9, 'N', 'n', 0, 0, 1)"
            << "5";
        QTest::newRow("new employee") << "INSERT INTO ZAPOSLENI (ZAPID, NAZIV, USERNAME, P1, P2, P3) VALUES "
                                         "(9, 'N', 'n', 0, 0, 0)"
                                      << "35";
        QTest::newRow("dated rates")
            << "INSERT INTO ZAPOSLENI_SATNICE (ZAPID, VAZI_OD, VREDNOST_SATA) VALUES (1, "
               "'2030-01-01', 5)"
            << "35";
        // Record 10 is employee 1's and dated today, so its owner may change it; P3 opens it to
        // roles 4 and 5. Roles 2 and 3 do not even read it.
        QTest::newRow("own record of today") << "UPDATE EVID_VREMENA SET RADIO_SATI = 7 WHERE EVID = 10"
                                             << "145";
        // Record 11 has the same owner but is three days old, which takes role 1 off the list.
        QTest::newRow("own earlier record") << "UPDATE EVID_VREMENA SET DODATNI_SATI = 100 WHERE EVID = 11"
                                            << "45";
        // Leave hours need P3 even on the owner's record of today: compare RADIO_SATI on the same
        // row, which role 1 may change.
        QTest::newRow("own leave") << "UPDATE EVID_VREMENA SET SATI_GOD = 8 WHERE EVID = 10"
                                   << "45";
        QTest::newRow("own fixed part") << "UPDATE EVID_VREMENA SET FIKSNI_DEO = 50000 WHERE EVID = 10"
                                        << "45";
        QTest::newRow("a record for another") << "INSERT INTO EVID_VREMENA (EVID, ZAPID, VREME, RADIO_SATI) "
                                                 "VALUES (13, 4, CURRENT_TIMESTAMP, 8)"
                                              << "45";
        // Record 12 is employee 2's. Role 1 cannot take it over, and role 2 cannot give its own
        // record away.
        QTest::newRow("another's record moved to oneself")
            << "UPDATE EVID_VREMENA SET ZAPID = 1 WHERE EVID = 12"
            << "45";
        QTest::newRow("delete one's record of today") << "DELETE FROM EVID_VREMENA WHERE EVID = 12"
                                                      << "245";
        QTest::newRow("operation on own record of today")
            << "INSERT INTO EVID_OPERACIJA (EOID, OPID, KOLICINA, NORMA, EVID) VALUES (21, 1, 1, 36, 10)"
            << "145";
        // There is no record 999 to belong to, so the insert fails for P3 holders as well.
        QTest::newRow("operation on a day not there")
            << "INSERT INTO EVID_OPERACIJA (EOID, OPID, KOLICINA, NORMA, EVID) VALUES (22, 1, 1, 36, 999)"
            << "";
        // Operation 20 hangs on record 11, so the age of that record decides, and the worker who
        // owns it is refused.
        QTest::newRow("operation on own earlier record") << "DELETE FROM EVID_OPERACIJA WHERE EOID = 20"
                                                         << "45";
        QTest::newRow("catalogue norm") << "UPDATE OPERACIJE SET NORMA = 1 WHERE OPID = 1"
                                        << "25";
        QTest::newRow("reopen a month with a reason")
            << "UPDATE ZAKLJUCENI_MESECI SET ZAKLJUCEN = 0, RAZLOG = 'ispravka' WHERE MESEC = '2025-01-01'"
            << "45";
        QTest::newRow("close a month")
            << "INSERT INTO ZAKLJUCENI_MESECI (MESEC, ZAKLJUCEN) VALUES ('2025-02-01', 1)"
            << "45";
        QTest::newRow("move a closed month") << "UPDATE ZAKLJUCENI_MESECI SET MESEC = '2025-03-01'"
                                             << "";
        QTest::newRow("delete a closed month") << "DELETE FROM ZAKLJUCENI_MESECI"
                                               << "";
        QTest::newRow("public holiday") << "INSERT INTO PRAZNICI (DATUM, NAZIV) VALUES ('2030-12-25', 'x')"
                                        << "45";
        // Firebird's generators stand outside transactions: the rollback in plainSql would not
        // undo a step, so this one and the next must really be refused.
        QTest::newRow("generator backwards") << "SELECT GEN_ID(GEN_EVID_VREMENA, -5) FROM RDB$DATABASE"
                                             << "";
        QTest::newRow("generator forwards") << "SELECT NEXT VALUE FOR GEN_ISTORIJA_PROMENA FROM RDB$DATABASE"
                                            << "";
        // Open to whoever is signed in, with or without flags, and closed to role 0.
        // newConnectionSignedInAgain uses the same call to tell whether a connection is signed in.
        QTest::newRow("a key from the server") << "EXECUTE PROCEDURE NOVI_KLJUC('EVID_VREMENA')"
                                               << "12345";
        QTest::newRow("failed logins by hand") << "EXECUTE PROCEDURE NEUSPELA_PRIJAVA('sef', 'x')"
                                               << "";
        QTest::newRow("failed login rows") << "INSERT INTO NEUSPELE_PRIJAVE (NPID, VREME, KORISNICKO_IME) "
                                              "VALUES (-1, CURRENT_TIMESTAMP, 'sef')"
                                           << "";
        QTest::newRow("sign in by hand")
            << "INSERT INTO PRIJAVLJEN (ZAPID, NAZIV, P1, P2, P3) VALUES (5, 'Admin', 1, 1, 1)"
            << "";
        QTest::newRow("set a hash by hand") << "UPDATE ZAPOSLENI_LOZINKE SET LOZINKA = 'x'"
                                            << "";
        // The tables themselves, around their views (a quoted name is sent as it is).
        QTest::newRow("the employees' table") << "SELECT COUNT(*) FROM \"ZAPOSLENI\""
                                              << "";
        // Without the quotes this statement is "own record of today", allowed to roles 1, 4 and 5;
        // the quotes alone make the difference.
        QTest::newRow("the time records' table")
            << "UPDATE \"EVID_VREMENA\" SET RADIO_SATI = 7 WHERE EVID = 10"
            << "";
        QTest::newRow("the history's table") << "SELECT COUNT(*) FROM \"ISTORIJA_PROMENA\""
                                             << "";
    }
    void plainSql()
    {
        QFETCH(QString, sql);
        QFETCH(QString, allowed);
        // For these, success means no exception, since there is no row count to judge. The other
        // statements must also touch a row. The comparison is case-sensitive, so a new statement
        // has to begin with SELECT or EXECUTE in capitals.
        const bool reads =
            sql.startsWith(QLatin1String("SELECT")) || sql.startsWith(QLatin1String("EXECUTE"));
        for (int i = 0; i < kRoleCount; ++i) {
            Database& db = ws[i];
            // The role's number is looked up as a digit in the list: "145" contains "4", so role 4
            // is expected to succeed, while role 2 is not.
            const bool expected = allowed.contains(QString::number(i));
            // Done: no refusal, and a write touched its row (a row one does not read is out of a write's
            // reach as well: the write finds nothing).
            bool done = true;
            QString why;
            // A fresh transaction per role keeps the attempts apart. "new employee" succeeds for
            // role 3 with ZAPID 9, and role 5 can insert the same key again because the first
            // insert was rolled back.
            Transaction tra(db, Transaction::Mode::ReadWrite);
            tra.start();
            try {
                Statement st(db, tra, sql);
                if (sql.startsWith(QLatin1String("SELECT"))) {
                    // Opening the cursor is not enough: the server may evaluate the row, and so
                    // raise its error, at the fetch.
                    st.open();
                    st.fetch();
                    st.closeCursor();
                } else {
                    st.execute();
                    if (!reads && st.affectedRows() < 1) {
                        done = false;
                        why = QStringLiteral("no row touched");
                    }
                }
            } catch (const DbError& e) {
                done = false;
                why = e.text();
            }
            // Comes before the check, because a failing QVERIFY2 leaves the function and the
            // shared connection must not keep an open transaction.
            tra.rollback();
            const QString who = *kRoles[i] ? QString::fromLatin1(kRoles[i]) : QStringLiteral("nobody");
            QVERIFY2(done == expected,
                     qPrintable(who + (expected ? " was refused: " + why : " was allowed")));
        }
    }

    // What each one reads: counted through the views, as the program reads.
    void reading_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QList<int>>("counts"); // per role as in kRoles; -1: some rows, -2: refused
        // Rows one may not see are left out without an error, so nobody gets 0, roles 1 and 2 get
        // their own row, and P2 or P3 opens all five.
        QTest::newRow("employees") << "SELECT COUNT(*) FROM ZAPOSLENI" << QList<int>{0, 1, 1, 5, 5, 5};
        QTest::newRow("login names") << "SELECT COUNT(*) FROM V_KORISNICKA_IMENA"
                                     << QList<int>{5, 5, 5, 5, 5, 5};
        // The seed script inserts no dated rates, so these five rows are made by the database
        // itself. Roles 1 and 2 do not see even their own.
        QTest::newRow("dated rates") << "SELECT COUNT(*) FROM ZAPOSLENI_SATNICE"
                                     << QList<int>{0, 0, 0, 5, 5, 5};
        QTest::newRow("time records") << "SELECT COUNT(*) FROM EVID_VREMENA" << QList<int>{0, 2, 1, 0, 3, 3};
        QTest::newRow("operation records")
            << "SELECT COUNT(*) FROM EVID_OPERACIJA" << QList<int>{0, 1, 0, 0, 1, 1};
        QTest::newRow("catalogue") << "SELECT COUNT(*) FROM OPERACIJE" << QList<int>{0, 1, 1, 1, 1, 1};
        QTest::newRow("closed months")
            << "SELECT COUNT(*) FROM ZAKLJUCENI_MESECI" << QList<int>{0, 1, 1, 1, 1, 1};
        // The number of history rows depends on how many changes the triggers record, so P3
        // holders are checked just for having some.
        QTest::newRow("history") << "SELECT COUNT(*) FROM ISTORIJA_PROMENA" << QList<int>{0, 0, 0, 0, -1, -1};
        // No login has failed by now: QtTest runs the functions in the order they are declared,
        // and the one that produces failures comes later. Keep that order.
        QTest::newRow("failed logins")
            << "SELECT COUNT(*) FROM NEUSPELE_PRIJAVE" << QList<int>{0, 0, 0, 0, 0, 0};
        // The 2 stands for time records 10 and 11 of employee 1. Unlike the views, the procedure
        // refuses with an error where the right is missing, hence -2.
        QTest::newRow("records using an employee")
            << "SELECT BROJ FROM BROJ_ZAPISA('ZAPOSLENI', 1)" << QList<int>{-2, -2, -2, 2, 2, 2};
        QTest::newRow("records using an operation")
            << "SELECT BROJ FROM BROJ_ZAPISA('OPERACIJE', 1)" << QList<int>{-2, -2, 1, -2, 1, 1};
    }
    void reading()
    {
        QFETCH(QString, sql);
        QFETCH(QList<int>, counts);
        for (int i = 0; i < kRoleCount; ++i) {
            const QString who = *kRoles[i] ? QString::fromLatin1(kRoles[i]) : QStringLiteral("nobody");
            try {
                const qint64 n = ws[i].queryScalar(sql).toInt();
                // A role marked -2 that is not refused fails here as well, since a count never
                // equals -2.
                if (counts[i] == -1)
                    QVERIFY2(n > 0, qPrintable(who));
                else
                    QVERIFY2(n == counts[i], qPrintable(who + ": " + QString::number(n)));
            } catch (const DbError& e) {
                QVERIFY2(counts[i] == -2, qPrintable(who + " was refused: " + e.text()));
            }
        }
    }

    // No row a workstation reads holds a hash; a password set by plain SQL is hashed by the server.
    void noHashLeftToRead()
    {
        // Role 3 reads all five employees, so a zero here cannot come from rows hidden from it.
        // The list of names catches a seed password left as typed.
        QCOMPARE(ws[3]
                     .queryScalar("SELECT COUNT(*) FROM ZAPOSLENI WHERE USERPASS STARTING WITH 'pbkdf2' OR "
                                  "USERPASS IN ('radnik', 'sef', 'admin')")
                     .toInt(),
                 qint64(0));
        // Employee 4 was inserted with the plain text 'sef', so a hash in this row was made by the
        // server.
        QVERIFY(
            isPasswordHash(ownerScalar("SELECT LOZINKA FROM ZAPOSLENI_LOZINKE WHERE ZAPID = 4").toString()));
    }

    // The history names the employee the server signed in, whatever the session variables say.
    void historyAuthorFromTheSignIn()
    {
        Database& db = ws[1];
        // Claims to be employee 5 in the session variables of the worker's connection. The ||
        // merely joins the two calls so that one select runs both.
        db.queryScalar("SELECT RDB$SET_CONTEXT('USER_SESSION', 'KELMORA_ZAPID', '5') || "
                       "RDB$SET_CONTEXT('USER_SESSION', 'KELMORA_KORISNIK', 'Admin') FROM RDB$DATABASE");
        // Has to be committed, as the owner reads the history over another connection. The minutes
        // go from 0 to 30, so there is a change to record.
        db.executeCommitted("UPDATE EVID_VREMENA SET RADIO_MINUTA = 30 WHERE EVID = 10");
        QCOMPARE(ownerScalar("SELECT MAX(ZAPID) || ' ' || MAX(KORISNIK) FROM ISTORIJA_PROMENA WHERE TABELA = "
                             "'EVID_VREMENA' AND KLJUC = 10 AND KOLONA = 'RADIO_MINUTA'")
                     .toString(),
                 QStringLiteral("1 Radnik"));
    }

    // Wrong passwords are kept by the server in a transaction of their own (a rollback does not take them
    // back), counted per name across connections, and after three the name waits; a try made too early
    // is refused unchecked, also with the right password, and kept as such.
    void failedLoginsThrottledByTheServer()
    {
        // Connections of their own, so the sign-ins in ws stay untouched.
        Database a, b;
        a.connect(workstation());
        b.connect(workstation());
        // Later counts are compared with this one, so failures recorded earlier would do no harm.
        const qint64 before =
            ownerScalar("SELECT COUNT(*) FROM NEUSPELE_PRIJAVE WHERE KORISNICKO_IME = 'sef'").toInt();
        {
            // Written out instead of calling signIn, which commits: this first failure must
            // survive the rollback.
            Transaction tra(a, Transaction::Mode::ReadWrite);
            tra.start();
            Statement st(a, tra, "EXECUTE PROCEDURE PRIJAVA('sef', 'pogresna', 'a')");
            st.execute();
            QCOMPARE(st.value(0).toInt(), qint64(0));
            tra.rollback();
        }
        // Second and third failure, from b and then a. With the rolled-back one from a that makes
        // three for the name, though neither connection has made three by itself.
        QCOMPARE(signIn(b, "sef", "pogresna2").outcome, 0);
        QCOMPARE(signIn(a, "sef", "pogresna3").outcome, 0);
        // The right password, yet outcome 2. The rows then add up to three wrong tries and this
        // early one, the reason for before + 4 and for a single PRERANO = 1.
        const SignIn early = signIn(b, "sef", "sef");
        QCOMPARE(early.outcome, 2);
        QVERIFY(early.waitMs > 0 && early.waitMs <= 1000);
        QCOMPARE(ownerScalar("SELECT COUNT(*) FROM NEUSPELE_PRIJAVE WHERE KORISNICKO_IME = 'sef'").toInt(),
                 before + 4);
        QCOMPARE(
            ownerScalar("SELECT COUNT(*) FROM NEUSPELE_PRIJAVE WHERE KORISNICKO_IME = 'sef' AND PRERANO = 1")
                .toInt(),
            qint64(1));
        // The wait is counted from the early try, which does not lengthen it; the 50 ms leave room
        // for rounding and timer differences.
        QTest::qWait(int(early.waitMs) + 50);
        QCOMPARE(signIn(b, "sef", "sef").outcome, 1);
        // Signed in: the count starts again.
        QVERIFY(ownerScalar("SELECT COUNT(*) FROM PRIJAVE_POKUSAJI WHERE IME = 'SEF'").toInt() == 0);
        a.disconnect();
        b.disconnect();
    }

    // A new connection (the old one lost) is signed in again with the sign-in's key until the sign-out.
    void newConnectionSignedInAgain()
    {
        Database a, b;
        a.connect(workstation());
        const SignIn r = signIn(a, "radnik", "radnik");
        QCOMPARE(r.outcome, 1);
        QVERIFY(!r.session.isEmpty());
        b.connect(workstation());
        // Runs NASTAVI on the given connection and returns its first output: 1 when the key signs
        // the connection in, 0 when it does not. An unknown key is an answer, not an exception.
        auto resume = [&](Database& db, const QString& key) {
            TransactionScope scope(db.writeTransaction());
            Statement st(db, scope.transaction(), "EXECUTE PROCEDURE NASTAVI(:K)");
            st.setParam("K", Value::fromText(key));
            st.execute();
            const qint64 v = st.value(0).toInt();
            scope.commit();
            return v;
        };
        QCOMPARE(resume(b, "00000000-0000-0000-0000-000000000000"), qint64(0));
        // Every signed-in employee may call NOVI_KLJUC, so the error shows that the unknown key
        // left b signed in as nobody.
        QVERIFY_THROWS_EXCEPTION(DbError, b.executeCommitted("EXECUTE PROCEDURE NOVI_KLJUC('EVID_VREMENA')"));
        QCOMPARE(resume(b, r.session), qint64(1));
        b.executeCommitted("UPDATE EVID_VREMENA SET RADIO_SATI = 6 WHERE EVID = 10");
        // The sign-out on a ends the key itself. It is tried on c, a connection that never was
        // signed in, so the 0 cannot be mixed up with b's earlier success.
        a.executeCommitted("EXECUTE PROCEDURE ODJAVA");
        Database c;
        c.connect(workstation());
        QCOMPARE(resume(c, r.session), qint64(0));
        a.disconnect();
        b.disconnect();
        c.disconnect();
    }

    // A database of the previous version upgraded: every employee logs in with the same password, also
    // one an old version kept as typed (which gets its hash at that login), and the hashes have left the
    // rows a workstation reads. A second upgrade changes nothing.
    void upgradeKeepsEveryPassword()
    {
        // Works on a second database, built from the baseline schema, so the shared one and its
        // roles are not involved. The logins here run over the owner's connection.
        const QString dir = qEnvironmentVariable("KELMORA_FB_DATA_DIR", "/var/lib/firebird/3.0/data");
        ConnectParams old = owner();
        old.connectionString =
            qEnvironmentVariable("KELMORA_TEST_SERVER") + ":" + dir + "/kelmora-test-old-" + token() + ".fdb";
        Database db;
        db.create(old);
        const ScriptFolder scripts(QStringLiteral(KELMORA_DB_DIR));
        db.executeScript(test::schemaScript(test::Schema::Baseline));
        TransactionScope scope(db);
        Statement st(
            db, scope.transaction(),
            "INSERT INTO ZAPOSLENI (ZAPID, NAZIV, USERNAME, USERPASS, P1, P2, P3) VALUES (:Z, :N, :N, "
            ":P, 0, 0, :P3)");
        // One password stored as a hash, by a P3 holder, and one stored as typed: the two forms
        // the upgrade has to carry over.
        const struct {
            int zapid;
            const char* login;
            QString stored;
            int p3;
        } rows[] = {{1, "hesirana", hashPassword("stara-lozinka", 1000), 1}, {2, "obicna", "kao-kucana", 0}};
        // The statement is prepared once and run per row. :N occurs twice in it, so a single value
        // fills both NAZIV and USERNAME.
        for (const auto& r : rows) {
            st.setParam("Z", Value::fromInt(r.zapid));
            st.setParam("N", Value::fromText(r.login));
            st.setParam("P", Value::fromText(r.stored));
            st.setParam("P3", Value::fromInt(r.p3));
            st.execute();
        }
        // The rows are committed first, so the upgrade finds them as existing data.
        scope.commit();
        const UpgradeResult first = upgradeDatabase(db, scripts);
        QVERIFY(first.scriptsRun.contains("migrations/006-server-rights.sql"));
        QVERIFY(!upgradeDatabase(db, scripts).scriptsRun.contains("migrations/006-server-rights.sql"));
        QCOMPARE(db.queryScalar("SELECT COUNT(*) FROM ZAPOSLENI WHERE USERPASS STARTING WITH 'pbkdf2' OR "
                                "USERPASS = 'kao-kucana'")
                     .toInt(),
                 qint64(0));
        // Relies on migrations() listing the newest script last.
        QCOMPARE(databaseVersion(db), scripts.migrations().last().number);
        QCOMPARE(signIn(db, "hesirana", "stara-lozinka").outcome, 1);
        // This login turns the password kept as typed into a hash, so the check of LOZINKA has to
        // come after it.
        QCOMPARE(signIn(db, "obicna", "kao-kucana").outcome, 1);
        QVERIFY(isPasswordHash(
            db.queryScalar("SELECT LOZINKA FROM ZAPOSLENI_LOZINKE WHERE ZAPID = 2").toString()));
        // The same password once more, now compared with the new hash; the wrong one after it
        // shows that the hash is really checked. One failure is too few to start a wait.
        QCOMPARE(signIn(db, "obicna", "kao-kucana").outcome, 1);
        QCOMPARE(signIn(db, "obicna", "pogresna").outcome, 0);
        db.drop();
    }
};

KEL_TEST_MAIN(TestServerRights)
#include "tst_serverrights.moc"
