// Foreign keys: a new database refuses rows that point at nothing; an old one gets the keys from the
// upgrade only when it holds no such rows, and the upgrade names the ones it finds. The generators of
// new keys: an old database gets them from the upgrade script, set past its highest keys.
#include "TestDatabase.h"
#include "data/core/Integrity.h"

#include <QDir>
#include <QFileInfo>

#include <QApplication>
#include <QFile>
#include <QtTest>

using namespace kel;

class TestIntegrity : public QObject
{
    Q_OBJECT

    // A database as made before the keys existed: the schema without its foreign keys, the NOT NULLs
    // added with them and the generators of new keys.
    void createOldDatabase(Database& db)
    {
        static int n = 0;
        const QString path = test::runDir() + QStringLiteral("/old-%1.fdb").arg(++n);
        db.create(test::embeddedParams(path));
        db.executeScript(test::schemaScript(test::Schema::BeforeForeignKeys));
        for (const KeyGeneratorDef& g : keyGenerators())
            db.executeCommitted(QStringLiteral("DROP SEQUENCE ") + QLatin1String(g.generator));
    }

    // How many of the references the upgrade adds the database holds (it holds others too, such as the
    // dated rates' reference to their employee).
    static int upgradeKeysPresent(Database& db)
    {
        const QStringList present = presentForeignKeys(db);
        int n = 0;
        for (const ForeignKeyDef& k : foreignKeys())
            n += present.contains(QLatin1String(k.name)) ? 1 : 0;
        return n;
    }

    static QString keysScript()
    {
        return test::migrationScript(4); // the generators of new keys
    }

private slots:
    void keyedDatabaseRefusesOrphans_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("operation without a day")
            << "INSERT INTO EVID_OPERACIJA (EOID, OPID, EVID) VALUES (1, 10, NULL)";
        QTest::newRow("operation without an operation")
            << "INSERT INTO EVID_OPERACIJA (EOID, OPID, EVID) VALUES (1, NULL, 1)";
        QTest::newRow("operation of no day")
            << "INSERT INTO EVID_OPERACIJA (EOID, OPID, EVID) VALUES (1, 10, 99)";
        QTest::newRow("operation not in the catalogue")
            << "INSERT INTO EVID_OPERACIJA (EOID, OPID, EVID) VALUES (1, 99, 1)";
        QTest::newRow("day of no employee") << "INSERT INTO EVID_VREMENA (EVID, ZAPID) VALUES (2, 99)";
        QTest::newRow("deleting a day with operations") << "DELETE FROM EVID_VREMENA WHERE EVID = 5";
        QTest::newRow("deleting an employee with days") << "DELETE FROM ZAPOSLENI WHERE ZAPID = 1";
        QTest::newRow("deleting an operation in use") << "DELETE FROM OPERACIJE WHERE OPID = 10";
    }

    void keyedDatabaseRefusesOrphans()
    {
        QFETCH(QString, sql);
        Database db;
        test::createFreshDatabase(db);
        db.executeScript("INSERT INTO ZAPOSLENI (ZAPID, NAZIV) VALUES (1, 'Ana');"
                         "INSERT INTO OPERACIJE (OPID, NAZIV, NORMA) VALUES (10, 'Secenje', 60);"
                         "INSERT INTO EVID_VREMENA (EVID, ZAPID) VALUES (1, 1);"
                         "INSERT INTO EVID_VREMENA (EVID, ZAPID) VALUES (5, 1);"
                         "INSERT INTO EVID_OPERACIJA (EOID, OPID, EVID) VALUES (7, 10, 5)");
        // A new database has its keys already: the upgrade finds nothing to add.
        const IntegrityReport r = upgradeForeignKeys(db);
        QVERIFY(r.added.isEmpty());
        QVERIFY(r.notNullAdded.isEmpty());
        QCOMPARE(r.present.size(), 3);
        try {
            db.executeCommitted(sql);
            QFAIL("the database accepted a row that points at nothing");
        } catch (const DbError& e) {
            constexpr long notNull = 335544347L; // validation error: NOT NULL
            QVERIFY2(e.has(dberr::ForeignKey) || e.has(notNull), qPrintable(e.text()));
        }
        QVERIFY(findOrphans(db).empty());
        QCOMPARE(upgradeKeysPresent(db), 3);
    }

    void upgradeListsOrphansAndAddsKeysOnlyWithoutThem()
    {
        Database db;
        createOldDatabase(db);
        QVERIFY(presentForeignKeys(db).isEmpty());
        db.executeScript("INSERT INTO ZAPOSLENI (ZAPID, NAZIV) VALUES (1, 'Ana');"
                         "INSERT INTO OPERACIJE (OPID, NAZIV, NORMA) VALUES (10, 'Secenje', 60);"
                         "INSERT INTO EVID_VREMENA (EVID, ZAPID) VALUES (1, 1);"
                         "INSERT INTO EVID_VREMENA (EVID, ZAPID) VALUES (2, 7);"
                         "INSERT INTO EVID_VREMENA (EVID, ZAPID) VALUES (3, NULL);"
                         "INSERT INTO EVID_OPERACIJA (EOID, OPID, EVID) VALUES (1, 10, 1);"
                         "INSERT INTO EVID_OPERACIJA (EOID, OPID, EVID) VALUES (2, 10, 42);"
                         "INSERT INTO EVID_OPERACIJA (EOID, OPID, EVID) VALUES (3, 11, 1);"
                         "INSERT INTO EVID_OPERACIJA (EOID, OPID, EVID) VALUES (4, NULL, 1);"
                         "INSERT INTO EVID_OPERACIJA (EOID, OPID, EVID) VALUES (5, 10, NULL)");

        IntegrityReport r = upgradeForeignKeys(db);
        QCOMPARE(int(r.orphans.size()), 5);
        QVERIFY(r.added.isEmpty());
        QVERIFY(presentForeignKeys(db).isEmpty()); // nothing changed
        const QString text = r.lines().join('\n');
        QVERIFY2(text.contains("EVID_VREMENA EVID = 2: ZAPID = 7 ne postoji u ZAPOSLENI"), qPrintable(text));
        QVERIFY2(text.contains("EVID_OPERACIJA EOID = 2: EVID = 42 ne postoji u EVID_VREMENA"),
                 qPrintable(text));
        QVERIFY2(text.contains("EVID_OPERACIJA EOID = 3: OPID = 11 ne postoji u OPERACIJE"),
                 qPrintable(text));
        QVERIFY2(text.contains("EVID_OPERACIJA EOID = 4: OPID je prazno"), qPrintable(text));
        QVERIFY2(text.contains("EVID_OPERACIJA EOID = 5: EVID je prazno"), qPrintable(text));

        // The program still works on this database; once the rows are mended the keys go in.
        db.executeScript("UPDATE EVID_VREMENA SET ZAPID = 1 WHERE EVID = 2;"
                         "DELETE FROM EVID_OPERACIJA WHERE EOID IN (2, 3, 4, 5)");
        r = upgradeForeignKeys(db);
        QVERIFY(r.orphans.empty());
        QCOMPARE(r.added.size(), 3);
        QCOMPARE(r.notNullAdded, QStringList({"EVID_OPERACIJA.EVID", "EVID_OPERACIJA.OPID"}));
        QCOMPARE(upgradeKeysPresent(db), 3);
        QVERIFY_THROWS_EXCEPTION(DbError,
                                 db.executeCommitted("INSERT INTO EVID_VREMENA (EVID, ZAPID) VALUES (9, 9)"));
        QVERIFY_THROWS_EXCEPTION(
            DbError,
            db.executeCommitted("INSERT INTO EVID_OPERACIJA (EOID, OPID, EVID) VALUES (9, NULL, 1)"));

        // Run again: nothing to do.
        r = upgradeForeignKeys(db);
        QVERIFY(r.added.isEmpty());
        QVERIFY(r.notNullAdded.isEmpty());
        QCOMPARE(r.present.size(), 3);
        db.drop();
    }

    // An old database takes "highest + 1" until the script gives it the generators, each past its table's
    // highest key; from then on a key freed by a deletion is not handed out again, and running the script
    // again never moves a generator back.
    void keyGeneratorsFromTheUpgradeScript()
    {
        DataModule dm;
        createOldDatabase(dm.FIBDatabase);
        Database& db = dm.FIBDatabase;
        db.executeScript("INSERT INTO ZAPOSLENI (ZAPID, NAZIV) VALUES (1, 'Ana');"
                         "INSERT INTO ZAPOSLENI (ZAPID, NAZIV) VALUES (5, 'Mira');"
                         "INSERT INTO OPERACIJE (OPID, NAZIV, NORMA) VALUES (10, 'Secenje', 60);"
                         "INSERT INTO EVID_VREMENA (EVID, ZAPID) VALUES (1, 1);"
                         "INSERT INTO EVID_VREMENA (EVID, ZAPID) VALUES (7, 5);"
                         "INSERT INTO EVID_OPERACIJA (EOID, OPID, EVID) VALUES (3, 10, 7)");
        QCOMPARE(dm.nextKey(kNextEvid), 8); // no generator yet
        QVERIFY(keyGeneratorLines(db).join('\n').contains("GEN_EVID_VREMENA: ne postoji"));

        db.executeScript(keysScript());
        QCOMPARE(dm.nextKey(kNextEvid), 8);
        QCOMPARE(dm.nextKey(kNextEoid), 4);
        QCOMPARE(dm.nextKey(kNextOpid), 11);
        QCOMPARE(dm.nextKey(kNextZapid), 6);

        // The day with the highest key is deleted: its key stays used. A second run changes nothing.
        db.executeCommitted("DELETE FROM EVID_OPERACIJA WHERE EVID = 7");
        db.executeCommitted("DELETE FROM EVID_VREMENA WHERE EVID = 7");
        db.executeScript(keysScript());
        QCOMPARE(dm.nextKey(kNextEvid), 9);
        const QString lines = keyGeneratorLines(db).join('\n');
        QVERIFY2(lines.contains("GEN_EVID_VREMENA: 9 (najveci EVID_VREMENA.EVID = 1)"), qPrintable(lines));

        // An old workstation stores a row past the generator: the next key passes it, and the keys after
        // it follow on.
        db.executeCommitted("INSERT INTO EVID_VREMENA (EVID, ZAPID) VALUES (10, 1)");
        QCOMPARE(dm.nextKey(kNextEvid), 11);
        QCOMPARE(dm.nextKey(kNextEvid), 12);
        db.drop();
    }
};

KEL_TEST_MAIN(TestIntegrity)
#include "tst_integrity.moc"
