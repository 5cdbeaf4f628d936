// What each action costs on the wire: the window runs on a database of the local server reached through a
// counting proxy (tests/testlib/WireProxy), which counts the round trips (turns in which the client speaks
// after the server has answered) and the bytes each way, and can hold every answer of the server for a
// fixed delay to play a distant server. Each action is measured at 0, 20 and 60 ms added, beside the least
// a client needs for the same work (a hand-written client on the data layer's statements, prepared
// beforehand, through the same proxy) and the budget the program must keep.
//
//   bench_wire [--employees N] [--delays 0,20,60] [--rooms]
//
// The server from KELMORA_TEST_SERVER must be this machine (default localhost, port 3050); the database
// owner from ISC_USER / ISC_PASSWORD. The database is made fresh as the setup tool makes it (the sign-in
// procedures, the workstation account and its rights), seeded with a year of N employees (default 12) and
// dropped at the end.
#include "BenchSupport.h"
#include "ScriptedPrompt.h"
#include "WireProxy.h"
#include "YearOfWork.h"
#include "access/AccessRoom.h"
#include "access/core/PasswordHash.h"
#include "admin/core/DatabaseSetup.h"
#include "app/TfrmKelmora.h"
#include "data/core/DataModule.h"
#include "data/core/TransactionScope.h"
#include "export/ExportRoom.h"
#include "history/HistoryRoom.h"
#include "kernel/core/Clock.h"
#include "kernel/core/SettingsStore.h"
#include "master/MasterRoom.h"
#include "recording/RecordingRoom.h"
#include "reports/ReportsRoom.h"
#include "reports/core/OverviewStatement.h"
#include "workbench/WorkbenchRoom.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

using namespace kel;
using namespace kel::bench;
using kel::test::WireProxy;

namespace
{

// What one action took: turns on the wire, bytes to the server (`up`) and to the client (`down`),
// and elapsed milliseconds.
struct Cost {
    qint64 roundTrips = 0;
    qint64 up = 0, down = 0;
    double ms = 0;
};

// Runs `action` and returns what it cost on the wire and in time (events it queued included).
Cost measure(const WireProxy& proxy, const std::function<void()>& action)
{
    // The proxy's counters run on for the whole life of the bench, so an action's cost is the
    // difference of two readings. Whatever else talks through the proxy between them is counted
    // too.
    const WireProxy::Counts before = proxy.counts();
    QElapsedTimer t;
    t.start();
    action();
    QApplication::processEvents();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    const WireProxy::Counts d = proxy.counts() - before;
    return {d.roundTrips, d.toServer, d.toClient, ms};
}

// Ten characters out of 0-9 and A-F, cut from a fresh UUID. They keep the database file, the
// account and its password of one run apart from those of another.
QString token()
{
    return QUuid::createUuid().toString(QUuid::Id128).left(10).toUpper();
}

// The actions in the order they are printed, with their budgets (-1: three plus one per fetch batch).
struct ActionInfo {
    // The key under which runWindow and runLeast record their figures. print looks actions up by
    // it and leaves out a row whose key was never recorded, so the spelling has to agree in all
    // three.
    const char* key;
    const char* name;
    int budget;
};
const ActionInfo kActions[] = {
    {"save", "saving an operation (Enter in the note box)", 4},
    {"zapamti", "\"Zapamti\" (the day's first hours)", 4},
    {"hours", "changing a day's hours", 4},
    {"wlogin", "worker login (beyond attaching)", 10},
    {"wlogout", "worker logout", 2},
    {"slogin", "supervisor login (beyond attaching)", 14},
    {"prikazi", "\"Prikazi\" (a year's overview)", -1},
    {"close", "closing a month", 4},
    {"reopen", "reopening a month", 4},
    {"slogout", "supervisor logout", 2},
};

// Per action: the program's cost and the least a client needs, at each delay.
struct Figures {
    // Both maps go by the added delay in milliseconds: runWindow fills `program`, runLeast fills
    // `least`.
    std::map<int, Cost> program, least;
};

// Holds the database of one run and the figures taken on it. create must come first, since it sets
// the path and the account that the others connect with; then runLeast and runWindow are called
// for each delay, print reads what they recorded, and drop removes the database and the account.
class Bench
{
public:
    QString direct;  // the database on the server, for the owner
    QString path;    // its path on the server
    QString account; // the workstations' account
    QString password;
    WireProxy proxy;
    std::map<std::string, Figures> figures;
    // The row count and the batches come from runLeast and the bytes from runWindow, each at delay
    // 0 only. The list of delays therefore needs a 0 for the budget of "Prikazi" to include its
    // batches.
    int overviewRows = 0;
    int batches = 0;
    qint64 overviewBytes = 0;
    // Boxes the window showed that the script did not expect; one is enough to make the exit code
    // 1.
    int boxes = 0;
    bool rooms = false; // --rooms: what each room's part of a login costs

    // Goes straight to the server and past the proxy, so making and dropping the database is
    // neither counted nor delayed.
    ConnectParams owner() const
    {
        ConnectParams p = ownerParams(direct);
        return p;
    }
    // Goes through the proxy, so everything done on this connection is counted and held up by the
    // current delay. Usable only after create has set the path, the account and the password.
    ConnectParams workstation() const
    {
        ConnectParams p;
        p.connectionString = proxy.connectionString(path);
        p.user = account;
        p.password = password;
        return p;
    }

    // Makes the database in the order its parts depend on each other: the schema, then the
    // account, then the rights given to that account, then the year of work and the people who
    // sign in.
    void create(int employees)
    {
        const QString host = qEnvironmentVariable("KELMORA_TEST_SERVER", QStringLiteral("localhost"));
        const QString dir =
            qEnvironmentVariable("KELMORA_FB_DATA_DIR", QStringLiteral("/var/lib/firebird/3.0/data"));
        // The path is one on the server, as the server itself opens it; the client reaches it as
        // host:path.
        path = dir + QStringLiteral("/kelmora-wire-") + token() + QStringLiteral(".fdb");
        direct = host + QLatin1Char(':') + path;
        account = QStringLiteral("KBW_") + token();
        password = token();
        Database db;
        createDatabase(db, owner(), ScriptFolder(QStringLiteral(KELMORA_SOURCE_DIR "/db")));
        setAccount(db, account, password);
        applyGrants(db, account);
        const kel::test::YearOfWork year = kel::test::seedYearOfWork(db, 2026, employees, 0);
        std::printf("seeded: %d employees, %d time records, %d operations in 2026\n", year.employees,
                    year.timeRecords, year.operations);
        // The ones who sign in: three workers (one per delay, each with a day of its own to start) and
        // their supervisor with every flag. Hashes of few iterations: the time is the wire's, not the hash's.
        struct Login {
            int id;
            const char* name;
            const char* login;
            int flags;
        };
        // The window signs in as pera1 to pera3 and sef, while runLeast uses pera4 and sef2. Kept
        // apart, the day's row that one side writes is not found by the other.
        const Login logins[] = {{101, "Radnik Prvi", "pera1", 0},  {102, "Radnik Drugi", "pera2", 0},
                                {103, "Radnik Treci", "pera3", 0}, {104, "Radnik Cetvrti", "pera4", 0},
                                {110, "Sef Radionice", "sef", 1},  {111, "Sef Drugi", "sef2", 1}};
        TransactionScope scope(db.writeTransaction());
        // One statement serves all the logins, with only its parameters changing. :F stands in
        // three places and is set once, so P1, P2 and P3 get the same flag.
        Statement st(
            db, scope.transaction(),
            QStringLiteral("INSERT INTO ZAPOSLENI (ZAPID, NAZIV, USERNAME, USERPASS, P1, P2, P3, "
                           "VREDNOST_SATA, VRDNOST_SATA_GOD, VRDNOST_SATA_BOL, VRDNOST_SATA_ODS, "
                           "VRDNOST_SATA_OT, VRDNOST_SATA_PR, FIKSNI_DEO) VALUES (:Z, :N, :U, :P, :F, "
                           ":F, :F, 500, 400, 300, 0, 600, 500, 0)"));
        for (const Login& l : logins) {
            st.setParam(QStringLiteral("Z"), Value::fromInt(l.id));
            st.setParam(QStringLiteral("N"), Value::fromText(QString::fromUtf8(l.name)));
            st.setParam(QStringLiteral("U"), Value::fromText(QString::fromUtf8(l.login)));
            // The password is the login name itself, which is why the sign-ins below need one text
            // for both boxes.
            st.setParam(QStringLiteral("P"), Value::fromText(hashPassword(QString::fromUtf8(l.login), 1000)));
            st.setParam(QStringLiteral("F"), Value::fromInt(l.flags));
            st.execute();
        }
        scope.commit();
        db.disconnect();
    }

    // Runs after the measurements, also when they failed. An error here is printed and goes no
    // further, so it changes neither the exit code nor hides an earlier message.
    void drop()
    {
        try {
            Database db;
            db.connect(owner());
            // The account goes first, while there is still an attachment to drop it through.
            if (accountExists(db, account)) dropAccount(db, account);
            db.drop();
        } catch (const DbError& e) {
            std::fprintf(stderr, "bench_wire: could not clean up %s: %s\n", qPrintable(direct),
                         qPrintable(e.text()));
        }
    }

    // The window, driven with keys and clicks, one worker's day and one supervisor's month at `delay`.
    void runWindow(int delay, int round)
    {
        // A fresh folder for each call, so the window starts without settings left by the previous
        // delay.
        QTemporaryDir tmp;
        kel::test::ScriptedPrompt prompt;
        ManualClock clock(QDateTime::currentDateTime());
        SettingsStore settings(tmp.filePath(QStringLiteral("settings.ini")));
        // The window is built and shown without delay and outside any measurement; the delay is
        // set once it is up, so that only the actions below feel it.
        proxy.setDelayMs(0);
        const ConnectParams p = workstation();
        TfrmKelmora w(prompt, clock, settings, [p](const TfrmKelmora&) { return p; });
        w.show();
        QApplication::processEvents();
        proxy.setDelayMs(delay);
        // Widgets are looked up by object name, and the results are used without a test for null.
        // A widget renamed in the window has to be renamed here as well.
        auto find = [&w](const char* name) { return w.findChild<QWidget*>(QLatin1String(name)); };
        auto line = [&w](const char* name) { return w.findChild<QLineEdit*>(QLatin1String(name)); };
        // Fills in both boxes but leaves out the Return in the password box. The caller sends that
        // one inside measure, so the typing is not part of the login's cost.
        auto typeLogin = [&](const QString& who) {
            auto* name = line("edtKorisnik");
            auto* pass = line("edtLozinka");
            name->setFocus();
            name->clear();
            QTest::keyClicks(name, who);
            QApplication::processEvents();
            QTest::keyClick(name, Qt::Key_Return);
            pass->clear();
            QTest::keyClicks(pass, who);
        };
        auto record = [&](const char* key, const Cost& c) { figures[key].program[delay] = c; };

        // A worker's day.
        const QString worker = QStringLiteral("pera%1").arg(round + 1);
        // A different worker for each round (round 0 is pera1, round 2 is pera3), because
        // "zapamti" is to measure the first hours of a day, and a worker who already has a row for
        // today would be changing it.
        typeLogin(worker);
        record("wlogin", measure(proxy, [&] { QTest::keyClick(line("edtLozinka"), Qt::Key_Return); }));
        if (!w.access->isLoggedIn())
            std::fprintf(stderr, "bench_wire: %s not logged in\n", qPrintable(worker));
        // The split by room is about round trips, which the delay is not needed for, so it is
        // printed at delay 0 only.
        if (rooms && delay == 0) showRooms(w);
        auto* hours = line("edtRadioSati");
        auto* minutes = line("edtRadioMinuta");
        auto* zapamti = qobject_cast<QAbstractButton*>(find("sbSaveSate"));
        hours->setFocus();
        // Selecting the old text first makes the typed digits replace it instead of being added to
        // it.
        hours->selectAll();
        QTest::keyClicks(hours, QStringLiteral("8"));
        minutes->selectAll();
        QTest::keyClicks(minutes, QStringLiteral("30"));
        record("zapamti", measure(proxy, [&] { zapamti->click(); }));
        auto* code = line("edtOpID");
        auto* qty = line("edtKolicina");
        auto* note = line("edtNap");
        // Three saves are made and one figure is kept: the counts of the save with the most round
        // trips and the median of the three times. Trips of 4, 3, 4 and times of 12, 5, 6 ms are
        // recorded as 4 trips and 6 ms.
        Cost save;
        std::vector<double> times;
        for (int k = 0; k < 3; ++k) {
            code->setFocus();
            code->selectAll();
            // The codes entered are 1, 2 and 1 again, so consecutive saves never repeat the
            // operation before.
            QTest::keyClicks(code, QString::number(1 + k % 2));
            QTest::keyClick(code, Qt::Key_Return);
            qty->selectAll();
            QTest::keyClicks(qty, QStringLiteral("5"));
            QTest::keyClick(qty, Qt::Key_Return);
            QTest::keyClicks(note, QStringLiteral("n"));
            // Only the last Return is measured; what the code and quantity boxes ask of the server
            // while they are filled in stays outside.
            const Cost c = measure(proxy, [&] { QTest::keyClick(note, Qt::Key_Return); });
            times.push_back(c.ms);
            if (c.roundTrips >= save.roundTrips) save = c;
        }
        std::sort(times.begin(), times.end());
        save.ms = times[times.size() / 2];
        record("save", save);
        hours->setFocus();
        hours->selectAll();
        QTest::keyClicks(hours, QStringLiteral("9"));
        // The same button as for "zapamti". The day has its row by now and 8 hours become 9, so
        // this measures a change.
        record("hours", measure(proxy, [&] { zapamti->click(); }));
        auto* logout = qobject_cast<QAbstractButton*>(find("btnLogOut"));
        record("wlogout", measure(proxy, [&] { logout->click(); }));

        // A supervisor's month.
        typeLogin(QStringLiteral("sef"));
        record("slogin", measure(proxy, [&] { QTest::keyClick(line("edtLozinka"), Qt::Key_Return); }));
        if (!w.access->isLoggedIn()) std::fprintf(stderr, "bench_wire: sef not logged in\n");
        if (rooms && delay == 0) showRooms(w);
        // The whole of the seeded year, the same period that runLeast asks for, so that the two
        // figures stand for the same rows.
        w.findChild<QDateEdit*>(QStringLiteral("edtDatumOd"))->setDate(QDate(2026, 1, 1));
        w.findChild<QDateEdit*>(QStringLiteral("edtDatumDo"))->setDate(QDate(2026, 12, 31));
        auto* prikazi = qobject_cast<QAbstractButton*>(find("btnFiltriraj"));
        const Cost shown = measure(proxy, [&] { prikazi->click(); });
        record("prikazi", shown);
        if (delay == 0) overviewBytes = shown.down;
        w.findChild<QDateEdit*>(QStringLiteral("edtZakljuciMesec"))->setDate(QDate(2026, 11, 1));
        // The question is answered from the queue while the click is being handled, so the answer
        // has to be there before it.
        prompt.answers.enqueue(PromptAnswer::Yes);
        auto* close = qobject_cast<QAbstractButton*>(find("btnZakljuciMesec"));
        record("close", measure(proxy, [&] { close->click(); }));
        // The reason asked for when a month is reopened. Reopening also leaves November open, so
        // the next round can close it again.
        prompt.inputs.enqueue(QStringLiteral("ispravka obracuna"));
        auto* reopen = qobject_cast<QAbstractButton*>(find("btnOtvoriMesec"));
        record("reopen", measure(proxy, [&] { reopen->click(); }));
        record("slogout", measure(proxy, [&] { logout->click(); }));
        // The question about closing the month and the input for the reason belong to the script.
        // Any other box means that an action did not go as planned, and its figures are then not
        // to be relied on.
        for (const auto& b : prompt.shown) {
            if (b.text.startsWith(QStringLiteral("Zakljuciti mesec")) || b.isInput) continue;
            ++boxes;
            std::fprintf(stderr, "bench_wire: box: %s\n", qPrintable(b.text));
        }
        // Lifted before closing, so that what the window still sends on its way out is not held
        // up.
        proxy.setDelayMs(0);
        w.close();
    }

    // Each room's part of the login just made, the room told again of the same employee.
    void showRooms(TfrmKelmora& w)
    {
        // A copy, so the rooms are not handed a reference into the access room's own data. Someone
        // has to be logged in, since the pointer is dereferenced.
        const Employee who = *w.access->employee();
        std::printf("login of %s, room by room (told again):", qPrintable(who.NAZIV));
        // Prints the round trips of one room and drops the bytes and the time. These calls come
        // after the login was recorded, so they do not change the figures in the table.
        auto part = [&](const char* name, const std::function<void()>& f) {
            std::printf(" %s %lld", name, (long long)measure(proxy, f).roundTrips);
        };
        part("master", [&] { w.master->loggedIn(who); });
        part("recording", [&] { w.recording->loggedIn(who); });
        part("reports", [&] { w.reports->loggedIn(who); });
        part("workbench", [&] { w.workbench->loggedIn(who); });
        part("export", [&] { w.exporter->loggedIn(who); });
        part("history", [&] { w.history->loggedIn(who); });
        std::printf("\n");
    }

    // The least a client needs: the same work as few statements, each prepared before it is timed.
    void runLeast(int delay)
    {
        // Signs in without being measured; it is used to clean up after the worker's part. The
        // text given serves as both name and password, as create stored them.
        auto signIn = [&](Database& db, const char* who) {
            db.connect(workstation());
            db.readsThroughViews();
            db.hasServerRights();
            TransactionScope scope(db.writeTransaction());
            Statement st(db, scope.transaction(), QStringLiteral("EXECUTE PROCEDURE PRIJAVA(:I, :L, 'b')"));
            st.setParam(QStringLiteral("I"), Value::fromText(QString::fromLatin1(who)));
            st.setParam(QStringLiteral("L"), Value::fromText(QString::fromLatin1(who)));
            st.execute();
            scope.commit();
        };
        auto record = [&](const char* key, const Cost& c) { figures[key].least[delay] = c; };
        // Connecting and preparing run without delay. In both halves of this method the delay is
        // switched on just around the measured actions and off again for the preparation of the
        // next ones.
        proxy.setDelayMs(0);
        // A worker: the day's row is written, then changed; one operation saved with its day.
        {
            Database db;
            db.connect(workstation());
            db.readsThroughViews();
            Transaction tra(db, Transaction::Mode::ReadWrite);
            tra.start();
            // Prepared in a transaction that is committed before anything is timed. The statements
            // are tied to `tra`, so the same object is started again for each action; a new
            // transaction object would need statements of its own.
            Statement login(db, tra, QStringLiteral("EXECUTE PROCEDURE PRIJAVA(:I, :L, 'b')"));
            Statement days(db, tra,
                           QStringLiteral("SELECT EVID, VREME, RADIO_SATI, RADIO_MINUTA, REDOVNI_SATI, "
                                          "PREKOVREMENI_SATI, DODATNI_SATI, ZARADJENI_SATI FROM EVID_VREMENA "
                                          "WHERE ZAPID = :Z AND VREME >= CURRENT_DATE"));
            tra.commit();
            proxy.setDelayMs(delay);
            record("wlogin", measure(proxy, [&] {
                       tra.start();
                       login.setParam(QStringLiteral("I"), Value::fromText(QStringLiteral("pera4")));
                       login.setParam(QStringLiteral("L"), Value::fromText(QStringLiteral("pera4")));
                       login.execute();
                       days.setParam(QStringLiteral("Z"), Value::fromInt(104));
                       days.open();
                       // The rows are not looked at, but they have to be fetched to the end for
                       // their transfer to be counted.
                       while (days.fetch()) {
                       }
                       days.closeCursor();
                       tra.commit();
                   }));
            proxy.setDelayMs(0);
            // One statement does the day's row, its hour kinds and the operation: the shape of each save.
            // (": NAME" in the blocks' bodies: the layer takes ":NAME" for a parameter.)
            tra.start();
            // The block fetches the key, inserts the day and reads the computed hours back on the
            // server, so the client sends one statement in place of three. SUSPEND hands out the
            // row, with EVID as column 0.
            Statement day(
                db, tra,
                QStringLiteral("EXECUTE BLOCK (Z SMALLINT = :Z, H INTEGER = :H) RETURNS (EVID "
                               "INTEGER, R DOUBLE PRECISION) AS BEGIN EXECUTE PROCEDURE NOVI_KLJUC "
                               "('EVID_VREMENA') RETURNING_VALUES : EVID; INSERT INTO W_EVID_VREMENA "
                               "(EVID, ZAPID, VREME, RADIO_SATI, RADIO_MINUTA) VALUES (: EVID, : Z, "
                               "CURRENT_TIMESTAMP, : H, 0); SELECT REDOVNI_SATI FROM V_EVID_VREMENA "
                               "WHERE EVID = : EVID INTO : R; SUSPEND; END"));
            // Works on the day that "zapamti" made, found by its key, and returns the hours that
            // follow from the change.
            Statement change(
                db, tra,
                QStringLiteral("EXECUTE BLOCK (E INTEGER = :E, H INTEGER = :H) RETURNS (R DOUBLE "
                               "PRECISION) AS BEGIN UPDATE W_EVID_VREMENA SET RADIO_SATI = : H WHERE "
                               "EVID = : E; SELECT REDOVNI_SATI FROM V_EVID_VREMENA WHERE EVID = : E "
                               "INTO : R; SUSPEND; END"));
            // The insert comes before the sum, so the new operation is counted in the day's
            // ZARADJENI_SATI; the regular hours are read last, after that update.
            Statement op(
                db, tra,
                QStringLiteral(
                    "EXECUTE BLOCK (E INTEGER = :E) RETURNS (K INTEGER, R DOUBLE "
                    "PRECISION) AS BEGIN EXECUTE PROCEDURE NOVI_KLJUC ('EVID_OPERACIJA') "
                    "RETURNING_VALUES : K; INSERT INTO W_EVID_OPERACIJA (EOID, OPID, KOLICINA, "
                    "NORMA, ZARADJENO_SATI, EVID, NAPOMENA) VALUES (: K, 1, 5, 45, 0.0625, "
                    ": E, 'n'); UPDATE W_EVID_VREMENA SET ZARADJENI_SATI = (SELECT "
                    "SUM(ZARADJENO_SATI) FROM V_EVID_OPERACIJA WHERE EVID = : E) WHERE EVID = "
                    ": E; SELECT REDOVNI_SATI FROM V_EVID_VREMENA WHERE EVID = : E INTO : R; SUSPEND; END"));
            tra.commit();
            // Set by "zapamti" and read by "save", "hours" and the cleaning at the end, so
            // "zapamti" has to run before them.
            qint64 evid = 0;
            proxy.setDelayMs(delay);
            record("zapamti", measure(proxy, [&] {
                       tra.start();
                       day.setParam(QStringLiteral("Z"), Value::fromInt(104));
                       day.setParam(QStringLiteral("H"), Value::fromInt(8));
                       day.execute();
                       // Read while the transaction is still open, before the commit ends the
                       // statement's result.
                       evid = day.value(0).toInt();
                       tra.commit();
                   }));
            record("save", measure(proxy, [&] {
                       tra.start();
                       op.setParam(QStringLiteral("E"), Value::fromInt(evid));
                       op.execute();
                       tra.commit();
                   }));
            record("hours", measure(proxy, [&] {
                       tra.start();
                       change.setParam(QStringLiteral("E"), Value::fromInt(evid));
                       change.setParam(QStringLiteral("H"), Value::fromInt(9));
                       change.execute();
                       tra.commit();
                   }));
            proxy.setDelayMs(0);
            tra.start();
            Statement out(db, tra, QStringLiteral("EXECUTE PROCEDURE ODJAVA"));
            // The next worker's day starts empty again.
            tra.commit();
            proxy.setDelayMs(delay);
            record("wlogout", measure(proxy, [&] {
                       tra.start();
                       out.execute();
                       tra.commit();
                   }));
            proxy.setDelayMs(0);
            // The logout just measured ended the session, so pera4 signs in again to delete.
            // Without the cleaning, the next delay would find a day already written for this
            // worker, and "zapamti" would no longer be the first entry.
            signIn(db, "pera4");
            {
                TransactionScope scope(db.writeTransaction());
                // The operation carries the day's EVID, so it is deleted before the day it belongs
                // to.
                Statement clean(db, scope.transaction(),
                                QStringLiteral("DELETE FROM EVID_OPERACIJA WHERE EVID = :E"));
                clean.setParam(QStringLiteral("E"), Value::fromInt(evid));
                clean.execute();
                Statement cleanDay(db, scope.transaction(),
                                   QStringLiteral("DELETE FROM EVID_VREMENA WHERE EVID = :E"));
                cleanDay.setParam(QStringLiteral("E"), Value::fromInt(evid));
                cleanDay.execute();
                scope.commit();
            }
            db.disconnect();
        }
        // A supervisor: the day view of everyone, the year's overview, a month closed and reopened.
        {
            Database db;
            db.connect(workstation());
            db.readsThroughViews();
            Transaction tra(db, Transaction::Mode::ReadWrite);
            tra.start();
            Statement login(db, tra, QStringLiteral("EXECUTE PROCEDURE PRIJAVA(:I, :L, 'b')"));
            // No employee is named, so today's rows of everyone come back. The upper bound is
            // open: a row stamped at midnight tomorrow is left out.
            Statement days(db, tra,
                           QStringLiteral("SELECT EVID, ZAPID, VREME, RADIO_SATI, RADIO_MINUTA, REDOVNI_SATI "
                                          "FROM EVID_VREMENA WHERE VREME >= CURRENT_DATE AND VREME < "
                                          "CURRENT_DATE + 1"));
            tra.commit();
            proxy.setDelayMs(delay);
            record("slogin", measure(proxy, [&] {
                       tra.start();
                       login.setParam(QStringLiteral("I"), Value::fromText(QStringLiteral("sef2")));
                       login.setParam(QStringLiteral("L"), Value::fromText(QStringLiteral("sef2")));
                       login.execute();
                       days.open();
                       while (days.fetch()) {
                       }
                       days.closeCursor();
                       tra.commit();
                   }));
            proxy.setDelayMs(0);
            // The overview gets a read-only transaction of its own, and its statement is prepared
            // in it ahead of time like the others.
            Transaction read(db, Transaction::Mode::ReadOnly);
            read.start();
            Statement year(
                db, read,
                overviewStatement(true, QDate(2026, 1, 1), QDate(2026, 12, 31)).join(QLatin1Char('\n')));
            read.commit();
            tra.start();
            // UPDATE OR INSERT with MATCHING works whether or not November already has a row, so
            // the statement runs unchanged at every delay. The reopening below is built the same
            // way and leaves the month open for runWindow.
            Statement close(db, tra,
                            QStringLiteral("UPDATE OR INSERT INTO ZAKLJUCENI_MESECI (MESEC, ZAKLJUCEN) "
                                           "VALUES ('2026-11-01', 1) MATCHING (MESEC)"));
            Statement reopen(
                db, tra,
                QStringLiteral("UPDATE OR INSERT INTO ZAKLJUCENI_MESECI (MESEC, ZAKLJUCEN, RAZLOG) "
                               "VALUES ('2026-11-01', 0, 'ispravka') MATCHING (MESEC)"));
            Statement out(db, tra, QStringLiteral("EXECUTE PROCEDURE ODJAVA"));
            tra.commit();
            proxy.setDelayMs(delay);
            int rows = 0;
            qint64 fetchTurns = 0;
            record("prikazi", measure(proxy, [&] {
                       read.start();
                       year.open();
                       // Read after the open, so that only the turns made inside the fetch loop
                       // are counted.
                       const qint64 before = proxy.counts().roundTrips;
                       while (year.fetch())
                           ++rows;
                       fetchTurns = proxy.counts().roundTrips - before;
                       year.closeCursor();
                       read.commit();
                   }));
            if (delay == 0) {
                overviewRows = rows;
                // The open brings the first batch with it when the client asks for it at once; every
                // further batch is a turn of the fetch loop.
                batches = int(fetchTurns) + 1;
                std::printf("overview: %d rows, output message %zu bytes, %lld turns while fetching\n", rows,
                            year.rowLength(), (long long)fetchTurns);
            }
            record("close", measure(proxy, [&] {
                       tra.start();
                       close.execute();
                       tra.commit();
                   }));
            // Has to follow "close", or the month would stay closed when the window comes to it.
            record("reopen", measure(proxy, [&] {
                       tra.start();
                       reopen.execute();
                       tra.commit();
                   }));
            record("slogout", measure(proxy, [&] {
                       tra.start();
                       out.execute();
                       tra.commit();
                   }));
            proxy.setDelayMs(0);
            db.disconnect();
        }
    }

    // One line for each action in the order of kActions. The KB columns and the least trips are
    // those of the first delay in the list, while the times are given for every delay.
    void print(const std::vector<int>& delays) const
    {
        std::printf("\n%-46s %7s %6s", "action", "budget", "trips");
        std::printf(" %9s %9s", "KB up", "KB down");
        for (int d : delays)
            std::printf(" %8s", qPrintable(QStringLiteral("%1ms:ms").arg(d)));
        std::printf(" | %5s", "least");
        for (int d : delays)
            std::printf(" %8s", qPrintable(QStringLiteral("%1ms:ms").arg(d)));
        std::printf("\n");
        for (const ActionInfo& a : kActions) {
            const auto it = figures.find(a.key);
            if (it == figures.end()) continue;
            const Figures& f = it->second;
            // at() throws when a delay has no figure, so runWindow has to record each of its
            // actions at every delay. A missing figure for the least client is allowed and printed
            // as -1.
            const Cost& p0 = f.program.at(delays.front());
            const int budget = a.budget >= 0 ? a.budget : 3 + batches;
            // The worst delay decides: with a budget of 4 and trips of 4, 4 and 5, the line shows
            // "5!".
            qint64 trips = 0;
            for (int d : delays)
                trips = std::max(trips, f.program.at(d).roundTrips);
            std::printf("%-46s %7d %5lld%s %9.1f %9.1f", a.name, budget, (long long)trips,
                        trips > budget ? "!" : " ", double(p0.up) / 1024, double(p0.down) / 1024);
            for (int d : delays)
                std::printf(" %8.1f", f.program.at(d).ms);
            std::printf(
                " | %5lld",
                (long long)(f.least.count(delays.front()) ? f.least.at(delays.front()).roundTrips : -1));
            for (int d : delays)
                std::printf(" %8.1f", f.least.count(d) ? f.least.at(d).ms : -1.0);
            std::printf("\n");
        }
        std::printf("\n\"Prikazi\": %d rows in %d fetch batches, %.1f KB from the server\n", overviewRows,
                    batches, double(overviewBytes) / 1024);
        std::printf("trips: the most of any delay; '!' over the budget; times in milliseconds\n");
    }
};

} // namespace

int main(int argc, char** argv)
{
    // Has to be set before the application object is made, which is when Qt chooses its platform;
    // this way the window needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    int employees = 12;
    std::vector<int> delays{0, 20, 60};
    // The number is the argument after the option; when the option stands last, the default stays.
    if (const int i = int(a.indexOf(QStringLiteral("--employees"))); i >= 0 && i + 1 < a.size())
        employees = a[i + 1].toInt();
    const bool rooms = a.contains(QStringLiteral("--rooms"));
    if (const int i = int(a.indexOf(QStringLiteral("--delays"))); i >= 0 && i + 1 < a.size()) {
        // The given list replaces the default one and is run in the order written. A part that is
        // not a number counts as 0.
        delays.clear();
        for (const QString& d : a[i + 1].split(QLatin1Char(',')))
            delays.push_back(d.toInt());
    }
    int rc = 0;
    Bench b;
    b.rooms = rooms;
    // Tested before create, so that a run which could not measure anything leaves nothing behind
    // on the server.
    if (!b.proxy.listening()) {
        std::fprintf(stderr, "bench_wire: the proxy cannot listen\n");
        return 1;
    }
    // Tells the end of main whether there is a finished database to drop; it is set only after
    // create has returned.
    bool made = false;
    try {
        b.create(employees);
        made = true;
        // The least client goes first at each delay: it closes and reopens November before the
        // window does the same. The remainder picks the worker, so up to three delays each get one
        // who has no hours for today.
        for (size_t r = 0; r < delays.size(); ++r) {
            b.runLeast(delays[r]);
            b.runWindow(delays[r], int(r % 3));
        }
        b.print(delays);
        // An unexpected box fails the run; going over a budget is only marked in the table.
        if (b.boxes) rc = 1;
    } catch (const DbError& e) {
        std::fprintf(stderr, "bench_wire: %s\n", qPrintable(e.text()));
        rc = 1;
    }
    // Outside the try block, so the database is dropped even when a measurement failed. The client
    // library is shut down after that, since drop still connects with it.
    if (made) b.drop();
    shutdownClient();
    return rc;
}
