// The backup of the shared database through the server's services: a seeded database is written,
// restored into a temporary database beside the database and every table counted; a backup never replaces
// a file or follows a link; a folder the server cannot reach is refused before anything starts, one it can
// only pass through works; an account that may not make backups is told which settings to fill; a
// supervisor runs it from the window.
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
#include <QFileInfo>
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
            db.executeScript(test::schemaScript(test::Schema::Baseline));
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
        // Every table of the database is counted, the main ones first: the history, the dated rates,
        // the closed months, the holidays, the failed logins as well.
        Database db;
        db.connect(params());
        const qint64 all = db.queryScalar("select count(*) from rdb$relations where "
                                          "coalesce(rdb$system_flag, 0) = 0 and rdb$view_blr is null")
                               .toInt();
        const qint64 history = db.queryScalar("select count(*) from istorija_promena").toInt();
        db.disconnect();
        QCOMPARE(r.tables.size(), all);
        QCOMPARE(r.tables.mid(0, 4), DatabaseBackup::mainTables());
        for (const char* t :
             {"ISTORIJA_PROMENA", "ZAPOSLENI_SATNICE", "ZAKLJUCENI_MESECI", "PRAZNICI", "NEUSPELE_PRIJAVE"}) {
            QVERIFY2(r.tables.contains(t), t);
            QCOMPARE(r.restoredCounts.value(t, -1), r.writtenCounts.value(t, -2));
        }
        QVERIFY(history > 0);
        QCOMPARE(r.restoredCounts.value("ISTORIJA_PROMENA"), history);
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

    // A folder the server cannot enter (a home folder of mode 0700) is refused before anything starts,
    // saying why, and nothing is made there. One it may only pass through (0711: it cannot make files of
    // its own there) works: the file is made for it, and the check's copy lies beside the database.
    void folderTheServerCannotReach_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("works");
        QTest::newRow("closed to others") << 0700 << false;
        QTest::newRow("passable, not writable") << 0711 << true;
    }
    void folderTheServerCannotReach()
    {
        QFETCH(int, mode);
        QFETCH(bool, works);
        const passwd* fb = ::getpwnam(qPrintable(DatabaseBackup::serverAccount()));
        if (!fb) QSKIP("needs the server's own account");
        const QString home = out->filePath(QString("dom-%1").arg(mode, 0, 8));
        QVERIFY(QDir().mkpath(home));
        QCOMPARE(::chmod(QFile::encodeName(home).constData(), mode_t(mode)), 0);
        DatabaseBackup backup(params());
        const QString file = home + "/evid.fbk";
        const QString before = backup.refusalBefore(file);
        const BackupResult r = backup.run(file);
        if (works) {
            QCOMPARE(before, QString());
            QVERIFY2(r.ok, qPrintable(r.message));
            QCOMPARE(QDir(home).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"evid.fbk"});
        } else {
            QCOMPARE(before, "Server baze (nalog " + DatabaseBackup::serverAccount() +
                                 ") ne moze da pristupi folderu " + home +
                                 ", pa u njega ne moze da upise kopiju.\r\nIzaberite folder kome server moze "
                                 "da pristupi.");
            QVERIFY(!r.ok);
            QVERIFY(!r.written);
            QCOMPARE(r.message, before);
            QVERIFY(QDir(home).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
        }
        QDir(home).removeRecursively();
    }

    // A file of the backup's name, or a link under it (to a file, to a database, to nowhere), is never
    // written to or through: the backup is refused before it starts and the file and its target stay as
    // they were.
    void neverReplacesAFile_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::newRow("a file") << "file";
        QTest::newRow("a link to another file") << "link";
        QTest::newRow("a link to a database") << "database";
        QTest::newRow("a link to nowhere") << "dangling";
    }
    void neverReplacesAFile()
    {
        QFETCH(QString, planted);
        const QString file = out->filePath("postoji.fbk");
        const QString target = planted == "database" ? path : out->filePath("tudji-fajl");
        QByteArray targetBefore;
        if (planted == "file" || planted == "link") {
            QFile f(planted == "file" ? file : target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("tudji podaci");
        }
        if (planted != "file")
            QCOMPARE(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(file).constData()),
                     0);
        struct stat targetStat {
        };
        const bool targetThere = ::stat(QFile::encodeName(target).constData(), &targetStat) == 0;
        const QString said =
            "Fajl " + file + " vec postoji: rezervna kopija nikad ne zamenjuje postojeci fajl.";
        DatabaseBackup backup(params());
        QCOMPARE(backup.refusalBefore(file), said);
        const BackupResult r = backup.run(file);
        QVERIFY(!r.written);
        QCOMPARE(r.message, said);
        struct stat linkStat {
        };
        QCOMPARE(::lstat(QFile::encodeName(file).constData(), &linkStat), 0);
        QCOMPARE(S_ISLNK(linkStat.st_mode), planted != "file");
        if (targetThere) {
            struct stat after {
            };
            QCOMPARE(::stat(QFile::encodeName(target).constData(), &after), 0);
            QCOMPARE(after.st_size, targetStat.st_size);
            QCOMPARE(after.st_mtim.tv_sec, targetStat.st_mtim.tv_sec);
            QCOMPARE(after.st_mtim.tv_nsec, targetStat.st_mtim.tv_nsec);
        }
        QFile::remove(file);
        if (planted == "link") QFile::remove(target);
    }

    // The server's refusal of a backup by an account that is neither the owner nor SYSDBA, in the
    // workshop's words naming the settings; other texts pass as they are.
    void serverRefusalInWorkshopWords()
    {
        const QString told =
            "Nalog KELMORA_WS ne sme da pravi rezervnu kopiju: kopiju pravi samo vlasnik baze "
            "(ili SYSDBA).\r\nNa ovom racunaru u podesavanju BackupUser upisite nalog vlasnika "
            "baze, a u BackupPasswordFile fajl sa njegovom lozinkom.";
        QCOMPARE(
            DatabaseBackup::workshopText("unavailable database\nYou must be either SYSDBA or owner of the "
                                         "database",
                                         "KELMORA_WS"),
            told);
        QCOMPARE(DatabaseBackup::workshopText("I/O error during \"open\" operation", "KELMORA_WS"),
                 QString("I/O error during \"open\" operation"));

        // As the server says it to an account of its own that owns nothing.
        const QString user = "KELMORA_BKP_" + QUuid::createUuid().toString(QUuid::Id128).left(8).toUpper();
        Database admin;
        admin.connect(params());
        admin.executeCommitted("create user " + user + " password 'k1ju4c'");
        ConnectParams p = params();
        p.user = user;
        p.password = "k1ju4c";
        DatabaseBackup backup(p);
        const BackupResult r = backup.run(out->filePath("tudji-nalog.fbk"));
        admin.executeCommitted("drop user " + user);
        admin.disconnect();
        QVERIFY(!r.written);
        QCOMPARE(r.message, QString(told).replace("KELMORA_WS", user));
        QVERIFY(!QFile::exists(out->filePath("tudji-nalog.fbk")));
    }

    // The name of a backup is the database's and the time's, in the chosen folder with its own slash.
    void backupNames()
    {
        const QDateTime at(QDate(2026, 12, 14), QTime(9, 5, 7));
        QCOMPARE(DatabaseBackup::backupFileName("/var/lib/firebird/3.0/data/EVID.FDB", at),
                 QString("EVID-20261214-090507.fbk"));
        QCOMPARE(DatabaseBackup::backupFileName("D:\\Poslovanje\\Baze\\Solvarin\\EVID.FDB", at),
                 QString("EVID-20261214-090507.fbk"));
        QCOMPARE(DatabaseBackup::backupFileName("kelmora", at), QString("kelmora-20261214-090507.fbk"));
        QCOMPARE(DatabaseBackup::fileIn("/srv/kopije", "a.fbk"), QString("/srv/kopije/a.fbk"));
        QCOMPARE(DatabaseBackup::fileIn("/srv/kopije/", "a.fbk"), QString("/srv/kopije/a.fbk"));
        QCOMPARE(DatabaseBackup::fileIn("D:\\Kopije", "a.fbk"), QString("D:\\Kopije\\a.fbk"));
        QCOMPARE(DatabaseBackup::folderOf("/var/lib/EVID.FDB"), QString("/var/lib"));
        QCOMPARE(DatabaseBackup::folderOf("/EVID.FDB"), QString("/"));
        QCOMPARE(DatabaseBackup::folderOf("kelmora"), QString());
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

        // The folder is asked for, the database's own offered; the name is the program's.
        prompt.inputs.enqueue(out->path());
        action->trigger();
        QCOMPARE(prompt.shown.size(), 2);
        QCOMPARE(prompt.shown[0].text, "Rezervna kopija baze: folder|" + DatabaseBackup::folderOf(path));
        QCOMPARE(prompt.shown[1].icon, PromptIcon::Information);
        const QString made = QFileInfo(path).completeBaseName() + "-20261214-090000.fbk";
        QVERIFY2(prompt.lastText().startsWith("Rezervna kopija je napravljena i proverena.\r\n" +
                                              out->filePath(made) + "\r\nZAPOSLENI: 3, "),
                 qPrintable(prompt.lastText()));
        QVERIFY(prompt.lastText().contains("ISTORIJA_PROMENA: "));
        QVERIFY(QFile::exists(out->filePath(made)));

        // A second backup in the same minute and second would take the same name: refused, the first kept.
        prompt.clear();
        const qint64 size = QFileInfo(out->filePath(made)).size();
        prompt.inputs.enqueue(out->path());
        action->trigger();
        QCOMPARE(prompt.shown.size(), 2);
        QCOMPARE(prompt.shown[1].icon, PromptIcon::Error);
        QCOMPARE(prompt.lastText(), "Rezervna kopija NIJE napravljena!\r\n" + out->filePath(made) +
                                        "\r\nFajl " + out->filePath(made) +
                                        " vec postoji: rezervna kopija nikad ne zamenjuje postojeci fajl.");
        QCOMPARE(QFileInfo(out->filePath(made)).size(), size);
        QFile::remove(out->filePath(made));

        prompt.clear();
        prompt.inputs.enqueue(QString("/proc/kelmora"));
        action->trigger();
        QCOMPARE(prompt.shown.size(), 2);
        QCOMPARE(prompt.shown[1].icon, PromptIcon::Error);
        QVERIFY(prompt.lastText().startsWith("Rezervna kopija NIJE napravljena!"));
        QVERIFY(prompt.lastText().endsWith("Folder /proc/kelmora ne postoji."));
        w.access->Logout(true);
    }
};

KEL_TEST_MAIN(TestBackup)
#include "tst_backup.moc"
