// Two workstations saving at the same time on one database on the server, through the data layer and the
// owner of the time records, as the program saves them: each worker process appends days, adds operations
// to them and deletes some again; both take new keys as "largest plus one", so they collide all the time.
// Afterwards the database is checked: nothing lost, nothing duplicated, no error left unexplained, every
// day's hour kinds and norm hours agreeing with its operations. Then a third process is killed between the
// statements of a save, and the database must not show half of it.
//
//   kelmora_stress [--days N] [--database host:path]
//
// Without --database a fresh database is made on the server named in KELMORA_TEST_SERVER (account from
// ISC_USER / ISC_PASSWORD) and removed afterwards. Exit code 0 when every check holds, 1 otherwise,
// 77 when no server is named (the small run in the test suite is then skipped).
#include "BenchSupport.h"
#include "admin/core/DatabaseSetup.h"
#include "data/core/DataModule.h"
#include "recording/core/DayRecords.h"
#include "recording/core/NormHours.h"
#include "recording/core/TimeRecords.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QUuid>

#include <csignal>
#include <cstdio>

using namespace kel;
using namespace kel::bench;

namespace
{

// The norm is kept as a whole number of hundredths so that it can be bound as an exact decimal of
// scale 2: 4500 is 45.00 and 185 is 1.85.
struct CatalogueEntry {
    int opid;
    qint64 normHundredths;
};
const CatalogueEntry kCatalogue[] = {{1, 4500}, {2, 1200}, {3, 3000}, {4, 9000}, {5, 185}};
// Both workers choose employees 1 to kEmployees, and lead() makes sure those rows exist before it
// starts them.
const int kEmployees = 4;

// Replaces the last line of the personal view's SQL with a filter on one key. This holds only as
// long as personalViewSql() keeps its whole filter in the last element of the list.
QStringList timeRecordOf()
{
    QStringList sql = TimeRecords::personalViewSql();
    sql.last() = QStringLiteral("WHERE EVID = :EVID");
    return sql;
}

// The owners' part of every write, as the recording room's owners install it: the day's hour kinds
// divided again inside each write's transaction.
struct Reclassifying : DataSetRules {
    // Runs inside the write's own transaction, so the operation and the day's new hour kinds are
    // committed or undone together. One rule serves both data sets because the time records and
    // the operations each have an EVID field.
    void withinPost(DataSet& ds, Transaction& tra) override
    {
        DayRecords::reclassify(*ds.database(), tra, ds.value(QStringLiteral("EVID")).toInt());
    }
    void withinDelete(DataSet& ds, Transaction& tra) override { withinPost(ds, tra); }
};

void ownTheWrites(DataModule& dm)
{
    // Static because setRules() is given only an address: the rules must outlive every post and
    // delete of the data module passed in.
    static Reclassifying time, operations;
    dm.qryEvidVremena.setRules(&time);
    dm.qryEvidOperacija.setRules(&operations);
}

// A worker prints these five numbers in this order and lead() reads them back by position, so both
// places must change together.
struct Counts {
    long days = 0, ops = 0, deleted = 0, lockRetries = 0, unexplained = 0;
};

// A user action as the window runs it: a row held by the other workstation for longer than the data
// layer's own retries is shown to the user, who presses Enter again.
template <typename F> bool asUser(F&& action, Counts& c, DataSet& ds)
{
    // Only the action is repeated, so it must be able to start again from the state a failed
    // attempt left behind. A row that stays held for all 20 attempts adds 20 to lockRetries and 1
    // to unexplained, and is then given up.
    for (int attempt = 0; attempt < 20; ++attempt) {
        try {
            action();
            return true;
        } catch (const DbError& e) {
            // Only a lock conflict is worth another press. Any other error that gets this far
            // counts against the run at once, and the open edit is cancelled so that the next
            // append does not start on a half-filled row.
            if (!e.lockConflict()) {
                std::fprintf(stderr, "worker error: %s\n", qPrintable(e.text()));
                ++c.unexplained;
                if (ds.isEditing()) ds.cancel();
                return false;
            }
            ++c.lockRetries;
        }
    }
    ++c.unexplained;
    if (ds.isEditing()) ds.cancel();
    return false;
}

// Picks the operation and the quantity from n alone, so every run saves the same mix. With n = 3
// it takes the fourth entry, operation 4 with norm 90.00, and a quantity of (1 + 3) * 1000
// thousandths, which is 4.000.
void addOperation(DataModule& dm, qint64 evid, int n, Counts& c)
{
    DataSet& ops = dm.qryEvidOperacija;
    const CatalogueEntry& op = kCatalogue[n % int(std::size(kCatalogue))];
    const qint64 qty = (1 + n % 40) * 1000;
    if (ops.state() != DataSet::State::Insert) ops.append();
    // The key is taken outside asUser(), so an error while taking it is not retried: it goes up to
    // main(), the process ends with 1 and lead() reports a worker that ended badly.
    ops.setValue(QStringLiteral("EOID"), Value::fromInt(dm.nextKey(kNextEoid)));
    ops.setValue(QStringLiteral("EVID"), Value::fromInt(evid));
    ops.setValue(QStringLiteral("OPID"), Value::fromInt(op.opid));
    ops.setValue(QStringLiteral("KOLICINA"), Value::fromDecimal(qty, 3));
    ops.setValue(QStringLiteral("NORMA"), Value::fromDecimal(op.normHundredths, 2));
    // Stored as a double without rounding. The day's norm hours are later compared with the sum of
    // these values for exact equality, so rounding in one place only would show up as a
    // disagreement.
    ops.setValue(QStringLiteral("ZARADJENO_SATI"),
                 Value::fromDouble(operationNormHours(qty, 3, op.normHundredths, 2)));
    // A repeat calls post() again on the row filled above; the operation is counted once, however
    // many attempts it took.
    if (asUser([&] { ops.post(); }, c, ops)) ++c.ops;
}

// Standard output must carry nothing but the final line of counts, because lead() splits all of it
// into five numbers; messages go to standard error. The exit code stays 0 even after unexplained
// errors, which lead() learns from the fifth number.
int worker(const QString& cs, int index, int days)
{
    DataModule dm;
    dm.FIBDatabase.connect(ownerParams(cs));
    ownTheWrites(dm);
    DataSet& time = dm.qryEvidVremena;
    DataSet& ops = dm.qryEvidOperacija;
    time.setSelectSql(timeRecordOf());
    Counts c;
    for (int i = 0; i < days; ++i) {
        time.close();
        // The view needs a value for :EVID before it can open; the new day is then appended to it.
        time.setParam(QStringLiteral("EVID"), Value::fromInt(0));
        time.open();
        TimeRecords::NewRecord r;
        // The index shifts the employee: in the first round worker 0 takes employee 1 and worker 1
        // takes employee 2, and at i = 3 they take 4 and 1.
        r.zapid = 1 + (i + index) % kEmployees;
        // Dates start over after 300 days, and 300 is a multiple of the four employees, so i = 300
        // gives the same employee, date and time as i = 0. Such days differ only by their key. The
        // two workers start at 7:00 and 8:00.
        r.now = QDateTime(QDate(2026, 1, 1).addDays(i % 300), QTime(7 + index, 0));
        // Gives 4 to 11 hours, so that days of different length are divided: worker 0 gets 4 hours
        // at i = 0 and 11 at i = 1.
        const int hours = 4 + (i * 7 + index) % 8;
        bool stored = asUser(
            [&] {
                // The row is appended and its key taken on the first attempt only. After a lock
                // conflict the data set is still inserting, so a repeat goes straight to post()
                // and does not start a second day.
                if (time.state() != DataSet::State::Insert) {
                    time.append();
                    r.evid = dm.nextKey(kNextEvid);
                    // The defaults come first, so that the hours and minutes set after them are
                    // the values that get stored.
                    TimeRecords::setDefaults(time, r);
                    time.setValue(QStringLiteral("RADIO_SATI"), Value::fromInt(hours));
                    time.setValue(QStringLiteral("RADIO_MINUTA"), Value::fromInt((i * 15) % 60));
                }
                time.post();
            },
            c, time);
        // A day that was not stored gets no operations; they would have no time record to belong
        // to.
        if (!stored) continue;
        ++c.days;
        // Read from the stored row and not from r.evid, so that the operations follow the key the
        // row really has.
        const qint64 evid = time.value(QStringLiteral("EVID")).toInt();
        ops.close();
        ops.setParam(QStringLiteral("EVID"), Value::fromInt(evid));
        ops.open();
        // Days get one, two or three operations in turn. The number passed on grows with i, k and
        // the index, so neighbouring operations differ in catalogue entry and quantity.
        const int n = 1 + i % 3;
        for (int k = 0; k < n; ++k)
            addOperation(dm, evid, i * 3 + k + index, c);
        // Every fifth day loses its first operation again. At i = 0 and i = 15 the day had only
        // one, so it ends with none and its norm hours must go back to zero.
        if (i % 5 == 0 && ops.rowCount() > 0) {
            ops.setCurrentRow(0);
            if (asUser([&] { ops.remove(); }, c, ops)) ++c.deleted;
        }
    }
    dm.FIBDatabase.disconnect();
    std::printf("%ld %ld %ld %ld %ld\n", c.days, c.ops, c.deleted, c.lockRetries, c.unexplained);
    return 0;
}

// Saves one operation and dies inside its transaction, after the operation's statement and the day's
// new hour kinds, before the commit.
int killer(const QString& cs, qint64 evid)
{
    DataModule dm;
    dm.FIBDatabase.connect(ownerParams(cs));
    struct Dying : DataSetRules {
        void withinPost(DataSet& ds, Transaction& tra) override
        {
            DayRecords::reclassify(*ds.database(), tra, ds.value(QStringLiteral("EVID")).toInt());
            // SIGKILL throws away whatever is still buffered, so the output is flushed first.
            std::fflush(stdout);
            // This signal cannot be caught: no destructor runs and no rollback or disconnect is
            // sent, so undoing the open transaction is left to the server.
            std::raise(SIGKILL);
        }
    } dying;
    // Only the operations get this rule, because the save that dies is the insert of one
    // operation.
    dm.qryEvidOperacija.setRules(&dying);
    DataSet& ops = dm.qryEvidOperacija;
    ops.setParam(QStringLiteral("EVID"), Value::fromInt(evid));
    ops.open();
    Counts c;
    addOperation(dm, evid, 3, c);
    return 0; // not reached
}

qint64 scalar(Database& db, const QString& sql)
{
    return db.queryScalar(sql).toInt();
}

// Every day as its operations make it; returns the number of days that disagree.
long inconsistentDays(Database& db)
{
    // All days and their operation sums come from one statement in one read-only transaction, so a
    // day and its operations are seen in the same state.
    Transaction tra(db, Transaction::Mode::ReadOnly);
    tra.start();
    Statement st(db, tra,
                 QStringLiteral("SELECT V.EVID, V.RADIO_SATI, V.RADIO_MINUTA, V.VREME, V.REDOVNI_SATI, "
                                "V.PREKOVREMENI_SATI, V.DODATNI_SATI, V.ZARADJENI_SATI, "
                                "(SELECT COALESCE(SUM(O.ZARADJENO_SATI), 0.00) FROM EVID_OPERACIJA O "
                                "WHERE O.EVID = V.EVID) FROM EVID_VREMENA V"));
    st.open();
    long bad = 0;
    while (st.fetch()) {
        // The sum is zero for a day without operations, thanks to COALESCE; a null here could not
        // be told from a missing value.
        const double n = st.value(8).toDouble();
        const DayClassification c =
            classifyDay(int(st.value(1).toInt()), int(st.value(2).toInt()), st.value(3).toDate(), n);
        // Compared without a tolerance, so even a difference in the last bit counts. The stored
        // norm hours are held against the sum itself, the three hour kinds against what
        // classifyDay() makes of it.
        const bool ok = st.value(4).toDouble() == c.result.regular &&
                        st.value(5).toDouble() == c.result.overtime &&
                        st.value(6).toDouble() == c.result.additional && st.value(7).toDouble() == n;
        if (!ok) {
            // Only the first five days are named, to keep the output short; all of them are
            // counted.
            if (bad < 5)
                std::fprintf(stderr, "day %lld disagrees with its operations\n",
                             (long long)st.value(0).toInt());
            ++bad;
        }
    }
    st.closeCursor();
    tra.commit();
    return bad;
}

int lead(const QString& given, int days)
{
    QString cs = given;
    // Decides the end as well: a database made here is dropped, while one given by the caller is
    // only disconnected and keeps the rows this run added.
    const bool own = cs.isEmpty();
    if (own) {
        const QString host = qEnvironmentVariable("KELMORA_TEST_SERVER");
        if (host.isEmpty()) {
            std::printf("no server named in KELMORA_TEST_SERVER: skipped\n");
            return 77;
        }
        const QString dir =
            qEnvironmentVariable("KELMORA_FB_DATA_DIR", QStringLiteral("/var/lib/firebird/3.0/data"));
        // The path is one on the server's file system, not on this machine. Twelve hex digits of a
        // new UUID keep runs on the same server apart.
        cs = host + QLatin1Char(':') + dir + QStringLiteral("/kelmora-stress-") +
             QUuid::createUuid().toString(QUuid::Id128).left(12) + QStringLiteral(".fdb");
    }
    Database db;
    if (own) {
        // The database at version 5, whose writers need no sign-in.
        createDatabase(db, ownerParams(cs), ScriptFolder(QStringLiteral(KELMORA_SOURCE_DIR "/db")),
                       kBaselineVersion);
    } else {
        db.connect(ownerParams(cs));
    }
    // Counted before the workers start, because a given database may already hold rows; only the
    // increase is compared with what the workers report.
    const qint64 daysBefore = scalar(db, QStringLiteral("SELECT COUNT(*) FROM EVID_VREMENA"));
    const qint64 opsBefore = scalar(db, QStringLiteral("SELECT COUNT(*) FROM EVID_OPERACIJA"));
    // Adds only the employees that are missing, so those of a given database stay as they are. The
    // one argument fills both places marked %1.
    for (int z = 1; z <= kEmployees; ++z)
        if (scalar(db, QStringLiteral("SELECT COUNT(*) FROM ZAPOSLENI WHERE ZAPID = %1").arg(z)) == 0)
            db.executeCommitted(
                QStringLiteral(
                    "INSERT INTO ZAPOSLENI (ZAPID, NAZIV, P1, P2, P3) VALUES (%1, 'Radnik %1', 0, 0, 0)")
                    .arg(z));
    for (const CatalogueEntry& e : kCatalogue)
        if (scalar(db, QStringLiteral("SELECT COUNT(*) FROM OPERACIJE WHERE OPID = %1").arg(e.opid)) == 0)
            db.executeCommitted(
                QStringLiteral("INSERT INTO OPERACIJE (OPID, NAZIV, NORMA) VALUES (%1, 'Op %1', %2)")
                    .arg(e.opid)
                    .arg(double(e.normHundredths) / 100.0, 0, 'f', 2));

    // Two workstations at once.
    QElapsedTimer clock;
    clock.start();
    // A QProcess can be neither copied nor moved, so the vector holds pointers.
    std::vector<std::unique_ptr<QProcess>> workers;
    for (int w = 0; w < 2; ++w) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // start() does not wait for the child to finish, so the second worker starts while the
        // first is running. Each is this same program, sent to worker() by its arguments.
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--worker"), QString::number(w), QStringLiteral("--days"),
                  QString::number(days), QStringLiteral("--database"), cs});
        workers.push_back(std::move(p));
    }
    Counts total;
    bool workersOk = true;
    for (auto& p : workers) {
        // Waits without a limit. Waiting for one worker after the other loses nothing, as the
        // output of the second is kept until it is read.
        p->waitForFinished(-1);
        const QStringList f =
            QString::fromLatin1(p->readAllStandardOutput()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // The counts of a worker that ended badly are left out, so the lost rows computed below
        // mean little then; workersOk alone already fails the run.
        if (p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0 || f.size() != 5) {
            std::fprintf(stderr, "a worker ended badly (exit %d)\n", p->exitCode());
            workersOk = false;
            continue;
        }
        total.days += f[0].toLong();
        total.ops += f[1].toLong();
        total.deleted += f[2].toLong();
        total.lockRetries += f[3].toLong();
        total.unexplained += f[4].trimmed().toLong();
    }
    const double seconds = double(clock.elapsed()) / 1000.0;

    const qint64 daysStored = scalar(db, QStringLiteral("SELECT COUNT(*) FROM EVID_VREMENA")) - daysBefore;
    const qint64 opsStored = scalar(db, QStringLiteral("SELECT COUNT(*) FROM EVID_OPERACIJA")) - opsBefore;
    // Above zero when a save was reported but its row is missing, below zero when a row was stored
    // that no worker counted; either fails the run. With 2000 reported and 1999 stored it is 1.
    const long lostDays = long(total.days - daysStored);
    const long lostOps = long(total.ops - total.deleted - opsStored);
    // The difference is the number of surplus rows: keys 7, 8 and 8 give 3 - 2 = 1. It covers the
    // whole table, including rows from before the run.
    const long dupDays =
        long(scalar(db, QStringLiteral("SELECT COUNT(*) - COUNT(DISTINCT EVID) FROM EVID_VREMENA")));
    const long dupOps =
        long(scalar(db, QStringLiteral("SELECT COUNT(*) - COUNT(DISTINCT EOID) FROM EVID_OPERACIJA")));
    const long orphans =
        long(scalar(db, QStringLiteral("SELECT COUNT(*) FROM EVID_OPERACIJA O WHERE NOT EXISTS "
                                       "(SELECT 1 FROM EVID_VREMENA V WHERE V.EVID = O.EVID)")));
    const long bad = inconsistentDays(db);
    std::printf("two workstations, %d days each: %.1f s\n", days, seconds);
    std::printf(
        "  days saved %ld (in the database %lld), operations saved %ld, deleted %ld (in the database %lld)\n",
        total.days, (long long)daysStored, total.ops, total.deleted, (long long)opsStored);
    std::printf("  lost days %ld, lost operations %ld, duplicate keys %ld, operations without a day %ld\n",
                lostDays, lostOps, dupDays + dupOps, orphans);
    std::printf(
        "  held rows pressed again %ld, unexplained errors %ld, days disagreeing with their operations %ld\n",
        total.lockRetries, total.unexplained, bad);

    // A workstation killed between the statements of a save.
    const qint64 victim = scalar(
        db,
        QStringLiteral("SELECT FIRST 1 EVID FROM EVID_OPERACIJA GROUP BY EVID ORDER BY COUNT(*) DESC, EVID"));
    // The victim is the day with the most operations, the lowest key among equals. Its operation
    // count and norm hours are noted before the kill, to be compared afterwards.
    const qint64 opsOfVictim =
        scalar(db, QStringLiteral("SELECT COUNT(*) FROM EVID_OPERACIJA WHERE EVID = %1").arg(victim));
    const double normBefore =
        db.queryScalar(QStringLiteral("SELECT ZARADJENI_SATI FROM EVID_VREMENA WHERE EVID = %1").arg(victim))
            .toDouble();
    QProcess k;
    k.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    k.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--killer"), QString::number(victim), QStringLiteral("--database"), cs});
    k.waitForFinished(-1);
    // A normal exit means that the save ran through without reaching the signal, so the test
    // proved nothing and must fail.
    const bool killed = k.exitStatus() == QProcess::CrashExit;
    // A half-saved operation would show here as one more row than before, for instance 3 -> 4.
    const qint64 opsAfter =
        scalar(db, QStringLiteral("SELECT COUNT(*) FROM EVID_OPERACIJA WHERE EVID = %1").arg(victim));
    const double normAfter =
        db.queryScalar(QStringLiteral("SELECT ZARADJENI_SATI FROM EVID_VREMENA WHERE EVID = %1").arg(victim))
            .toDouble();
    const long badAfterKill = inconsistentDays(db);
    std::printf("killed inside a save: %s; operations of its day %lld -> %lld, norm hours %.4f -> %.4f, "
                "days disagreeing %ld\n",
                killed ? "yes" : "NO", (long long)opsOfVictim, (long long)opsAfter, normBefore, normAfter,
                badAfterKill);

    const bool ok = workersOk && lostDays == 0 && lostOps == 0 && dupDays + dupOps == 0 && orphans == 0 &&
                    total.unexplained == 0 && bad == 0 && killed && opsAfter == opsOfVictim &&
                    normAfter == normBefore && badAfterKill == 0;
    if (own)
        db.drop();
    else
        db.disconnect();
    std::printf("%s\n", ok ? "all checks hold" : "CHECKS FAILED");
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    // Returns the argument after the name, or the fallback when the name is absent or stands last.
    auto option = [&a](const char* name, const QString& fallback) {
        const int i = a.indexOf(QLatin1String(name));
        return i >= 0 && i + 1 < a.size() ? a[i + 1] : fallback;
    };
    const int days = option("--days", QStringLiteral("1000")).toInt();
    const QString database = option("--database", QString());
    int rc = 1;
    try {
        // The two child modes are tested first because lead() starts this program with them;
        // without either, the process is the one that leads the run.
        if (a.contains(QStringLiteral("--worker")))
            rc = worker(database, option("--worker", QStringLiteral("0")).toInt(), days);
        else if (a.contains(QStringLiteral("--killer")))
            rc = killer(database, option("--killer", QStringLiteral("0")).toLongLong());
        else
            rc = lead(database, days);
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        rc = 1;
    }
    // Comes last, when the databases and data modules, all local to the functions called above,
    // are already gone.
    shutdownClient();
    return rc;
}
