// The backup of the shared database through the server's services: a seeded database is written,
// restored into a temporary database beside the copy and counted; a place the server cannot write to
// fails with a message and leaves nothing behind; a supervisor runs it from the window.
// Runs when KELMORA_TEST_SERVER names the server; the account comes from ISC_USER / ISC_PASSWORD.
#include "ScriptedPrompt.h"
#include "ServerDatabase.h"
#include "TestDatabase.h"
#include "access/AccessRoom.h"
#include "app/TfrmKelmora.h"
#include "history/HistoryRoom.h"
#include "history/core/DatabaseBackup.h"
#include "kernel/core/Clock.h"
#include "kernel/core/SettingsStore.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>
#include <acl/libacl.h>
#include <pwd.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kel;

Q_DECLARE_METATYPE(kel::DatabaseBackup::FileOwner)

class TestBackup : public QObject
{
    Q_OBJECT
    QString host, path;
    std::unique_ptr<QTemporaryDir> out; // where the server writes copies: open to it, owned by us

    ConnectParams params() const
    {
        ConnectParams p;
        p.connectionString = host + ":" + path;
        p.password = qEnvironmentVariable("ISC_PASSWORD");
        return p;
    }

    QStringList leftovers() const { return QDir(out->path()).entryList(QDir::Files | QDir::NoDotAndDotDot); }

private slots:
    void initTestCase()
    {
        host = qEnvironmentVariable("KELMORA_TEST_SERVER");
        if (host.isEmpty()) QSKIP("no Firebird server named in KELMORA_TEST_SERVER");
        const QString dir = qEnvironmentVariable("KELMORA_FB_DATA_DIR", "/var/lib/firebird/3.0/data");
        path = dir + "/kelmora-backup-test-" + QUuid::createUuid().toString(QUuid::Id128).left(12) + ".fdb";
        out = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/kelmora-backup-XXXXXX");
        QVERIFY(out->isValid());
        QFile::setPermissions(out->path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                  QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                  QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
        try {
            Database db;
            db.create(params());
            QFile schema(KELMORA_SCHEMA_FILE);
            QVERIFY(schema.open(QIODevice::ReadOnly));
            db.executeScript(QString::fromUtf8(schema.readAll()));
            // Three employees, five operations, 10,001 time records with 2 operation records each: the
            // backup reports the progress of a table past 10,000 rows before its total.
            db.executeCommitted("INSERT INTO ZAPOSLENI (ZAPID, NAZIV, USERNAME, P1, P2, P3) VALUES (1, "
                                "'Ana', 'ana', 1, 1, 1)");
            db.executeCommitted("INSERT INTO ZAPOSLENI (ZAPID, NAZIV, USERNAME, P1, P2, P3) VALUES (2, "
                                "'Đorđe', 'djole', 0, 0, 0)");
            db.executeCommitted("INSERT INTO ZAPOSLENI (ZAPID, NAZIV, USERNAME, P1, P2, P3) VALUES (3, "
                                "'Iva', 'iva', 0, 0, 0)");
            // The history of 30,000 inserts would only make the copy slower: its triggers rest meanwhile.
            for (const char* t : {"EVID_VREMENA_ISTORIJA", "EVID_OPERACIJA_ISTORIJA"})
                db.executeCommitted(QString("ALTER TRIGGER %1 INACTIVE").arg(t));
            db.executeScript(
                "SET TERM ^ ;\n"
                "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN\n"
                "  WHILE (I <= 5) DO BEGIN INSERT INTO OPERACIJE VALUES (:I, 'Op ' || :I, 10 * :I); I = I + "
                "1; END\n"
                "  I = 1;\n"
                "  WHILE (I <= 10001) DO BEGIN\n"
                "    INSERT INTO EVID_VREMENA (EVID, ZAPID, VREME, RADIO_SATI) VALUES (:I, MOD(:I, 3) + 1, "
                "'14.12.2026', 8);\n"
                "    INSERT INTO EVID_OPERACIJA (EOID, OPID, KOLICINA, EVID) VALUES (2 * :I - 1, 1, 5, :I);\n"
                "    INSERT INTO EVID_OPERACIJA (EOID, OPID, KOLICINA, EVID) VALUES (2 * :I, 2, 7, :I);\n"
                "    I = I + 1;\n"
                "  END\n"
                "END^\n");
            for (const char* t : {"EVID_VREMENA_ISTORIJA", "EVID_OPERACIJA_ISTORIJA"})
                db.executeCommitted(QString("ALTER TRIGGER %1 ACTIVE").arg(t));
        } catch (const DbError& e) {
            path.clear();
            QFAIL(qPrintable("cannot create a database on the server: " + e.text()));
        }
    }

    void cleanupTestCase()
    {
        if (!path.isEmpty()) test::dropDatabase(params());
    }

    // The copy restores to the same row counts; progress reported every table; the temporary database
    // of the check is gone.
    void seededDatabaseRestoresToTheSameCounts()
    {
        DatabaseBackup backup(params());
        int lastDone = 0, total = 0;
        QStringList lines;
        backup.onProgress = [&](const QString& line, int done, int all) {
            lines << line;
            lastDone = done;
            total = all;
        };
        const QString file = out->filePath("evid.fbk");
        const BackupResult r = backup.run(file);
        QVERIFY2(r.ok, qPrintable(r.message));
        QVERIFY(QFile::exists(file));
        const QMap<QString, qint64> expected{
            {"ZAPOSLENI", 3}, {"OPERACIJE", 5}, {"EVID_VREMENA", 10001}, {"EVID_OPERACIJA", 20002}};
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            QCOMPARE(r.writtenCounts.value(it.key()), it.value());
            QCOMPARE(r.restoredCounts.value(it.key()), it.value());
        }
        // The long table's progress came before its total.
        QVERIFY(!lines.filter(QRegularExpression("\\b20000 records written")).isEmpty());
        QVERIFY(total >= 4);
        QCOMPARE(lastDone, total);
        QCOMPARE(leftovers(), QStringList{"evid.fbk"});
        QFile::remove(file);
    }

    // A folder the server may not write to: no copy, a message, nothing left behind.
    // A copy holds every password hash and pay rate. On this machine nobody but its owner and the server's
    // account may read it, even in a folder open to all, where the server alone would leave it readable
    // by everyone.
    void backupFileIsPrivate_data()
    {
        QTest::addColumn<DatabaseBackup::FileOwner>("owner");
        QTest::newRow("the server's file") << DatabaseBackup::FileOwner::Server;
        QTest::newRow("our file, the server on its access list") << DatabaseBackup::FileOwner::Us;
    }
    void backupFileIsPrivate()
    {
        QFETCH(DatabaseBackup::FileOwner, owner);
        const bool server = owner == DatabaseBackup::FileOwner::Server;
        if (server && ::geteuid() != 0) QSKIP("only root may give a file to the server's account");
        const passwd* fb = ::getpwnam(qPrintable(DatabaseBackup::serverAccount()));
        QVERIFY(fb);
        DatabaseBackup backup(params());
        backup.localFileOwner = owner;
        const QString file = out->filePath(server ? "private-server.fbk" : "private-ours.fbk");
        const BackupResult r = backup.run(file);
        QVERIFY2(r.ok, qPrintable(r.message));
        QVERIFY(!r.readableByAll);
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
        QVERIFY(st.st_size > 0);
        QCOMPARE(st.st_mode & S_IRWXO, mode_t(0));
        if (server) {
            QCOMPARE(st.st_uid, fb->pw_uid);
            QCOMPARE(st.st_mode & 0777, mode_t(0640));
        } else {
            QCOMPARE(st.st_uid, ::geteuid());
            acl_t acl = ::acl_get_file(QFile::encodeName(file).constData(), ACL_TYPE_ACCESS);
            QVERIFY(acl);
            char* text = ::acl_to_any_text(acl, nullptr, ',', 0);
            const QString entries = QString::fromLocal8Bit(text);
            ::acl_free(text);
            ::acl_free(acl);
            QCOMPARE(entries, "user::rw-,user:" + DatabaseBackup::serverAccount() +
                                  ":rw-,group::---,mask::rw-,other::---");
        }
    }

    // A folder the server cannot enter: the file made for it beforehand goes again too.
    void unwritablePlaceFailsAndLeavesNothing()
    {
        const QString locked = out->filePath("zakljucano");
        QVERIFY(QDir().mkpath(locked));
        QFile::setPermissions(locked,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        DatabaseBackup backup(params());
        const QString file = locked + "/evid.fbk";
        const BackupResult r = backup.run(file);
        QVERIFY(!r.ok);
        QVERIFY(!r.written);
        QVERIFY2(r.message.contains("zakljucano/evid.fbk"), qPrintable(r.message));
        QVERIFY(QDir(locked).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
        QFile::setPermissions(locked,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QDir(locked).removeRecursively();
    }

    // From the window: only a supervisor has the command; the result is said in a message box.
    void supervisorRunsTheBackupFromTheWindow()
    {
        test::ScriptedPrompt prompt;
        ManualClock clock;
        SettingsStore settings(test::runDir() + "/backup.ini");
        settings.WriteSetting("SeverName", host);
        settings.WriteSetting("DatabasePath", path);
        TfrmKelmora w(prompt, clock, settings);
        w.show();
        QVERIFY(w.dm().FIBDatabase.isConnected());
        QAction* action = w.history->backupAction();
        QVERIFY(!action->isVisible());
        w.access->edtKorisnik->setText("ana");
        w.dm().FIBDatabase.executeCommitted("UPDATE ZAPOSLENI SET USERPASS = 'a1' WHERE ZAPID = 1");
        w.access->edtLozinka->setText("a1");
        w.access->Login();
        QVERIFY(w.access->isLoggedIn());
        QVERIFY(action->isVisible());
        prompt.clear();

        QString asked;
        w.history->chooseBackupFile = [&](const QString& suggested) {
            asked = suggested;
            return out->filePath("iz-prozora.fbk");
        };
        action->trigger();
        QVERIFY(asked.endsWith("-20261214-0900.fbk"));
        QCOMPARE(prompt.shown.size(), 1);
        QCOMPARE(prompt.shown[0].icon, PromptIcon::Information);
        QVERIFY2(prompt.lastText().startsWith("Rezervna kopija je napravljena i proverena."),
                 qPrintable(prompt.lastText()));
        QVERIFY(QFile::exists(out->filePath("iz-prozora.fbk")));
        QFile::remove(out->filePath("iz-prozora.fbk"));

        prompt.clear();
        w.history->chooseBackupFile = [&](const QString&) { return QString("/proc/kelmora/evid.fbk"); };
        action->trigger();
        QCOMPARE(prompt.shown.size(), 1);
        QCOMPARE(prompt.shown[0].icon, PromptIcon::Error);
        QVERIFY(prompt.lastText().startsWith("Rezervna kopija NIJE napravljena!"));
        w.access->Logout(true);
    }
};

KEL_TEST_MAIN(TestBackup)
#include "tst_backup.moc"
