// The database scripts as numbered migrations: a new database made from them is the database the earlier
// setup tool made (the frozen schema of version 5, then the migrations after it), object by object as the
// server describes them; every database an earlier version left behind upgrades to that same database,
// with one version row per script; a later number is taken as it comes. Embedded engine.
#include "TestDatabase.h"
#include "admin/core/DatabaseSetup.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace kel;

namespace
{

// Every row of `sql` as one line, its columns joined by " | " (null as "-").
QStringList rows(Database& db, const QString& sql)
{
    QStringList out;
    Transaction tra(db, Transaction::Mode::ReadOnly);
    tra.start();
    Statement st(db, tra, sql);
    st.open();
    while (st.fetch()) {
        QStringList cols;
        for (int i = 0; i < int(st.columns().size()); ++i) {
            const Value v = st.value(i);
            cols << (v.isNull() ? QStringLiteral("-") : v.toString().trimmed());
        }
        out << cols.join(QStringLiteral(" | "));
    }
    st.closeCursor();
    tra.commit();
    return out;
}

// The relations of the workshop: every relation of the database's own but the version table.
const char* const kOwnRelation =
    "COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 AND R.RDB$RELATION_NAME <> 'KELMORA_VERZIJA'";

// A column's or a parameter's type as its domain has it (the server names the domain of a column typed in
// place RDB$<number>, by the order things were made: left out).
const char* const kType =
    "F.RDB$FIELD_TYPE || '/' || COALESCE(F.RDB$FIELD_SUB_TYPE, 0) || '/' || F.RDB$FIELD_LENGTH || '/' || "
    "COALESCE(F.RDB$FIELD_SCALE, 0) || '/' || COALESCE(F.RDB$FIELD_PRECISION, 0) || '/' || "
    "COALESCE(F.RDB$CHARACTER_SET_ID, -1) || '/' || COALESCE(F.RDB$COLLATION_ID, -1) || '/' || "
    "COALESCE(F.RDB$CHARACTER_LENGTH, -1) || '/' || COALESCE(F.RDB$NULL_FLAG, 0) || '/' || "
    "IIF(F.RDB$FIELD_NAME STARTING WITH 'RDB$', '', TRIM(F.RDB$FIELD_NAME))";

// What the server keeps of the database's objects, one sorted line per fact: relations and views with
// their sources, columns with their types, indices, constraints (with the references' rules and the
// checks' sources), triggers, procedures and functions with their sources and parameters, exceptions,
// generators with where they stand, rights and dependencies. Names the server makes up by the order of
// making (RDB$PRIMARY12, INTEG_40, CHECK_3) are replaced by what they belong to.
QStringList metadata(Database& db)
{
    QStringList out;
    const auto add = [&](const char* kind, const QString& sql) {
        for (const QString& r : rows(db, sql))
            out << QLatin1String(kind) + QLatin1Char(' ') + r;
    };
    add("database", "SELECT RDB$CHARACTER_SET_NAME FROM RDB$DATABASE");
    add("relation", QStringLiteral("SELECT R.RDB$RELATION_NAME, COALESCE(R.RDB$RELATION_TYPE, 0), "
                                   "R.RDB$VIEW_SOURCE FROM RDB$RELATIONS R WHERE %1")
                        .arg(QLatin1String(kOwnRelation)));
    add("column",
        QStringLiteral("SELECT RF.RDB$RELATION_NAME, RF.RDB$FIELD_NAME, RF.RDB$FIELD_POSITION, %2, "
                       "COALESCE(RF.RDB$NULL_FLAG, 0), RF.RDB$DEFAULT_SOURCE, F.RDB$DEFAULT_SOURCE, "
                       "F.RDB$COMPUTED_SOURCE, RF.RDB$BASE_FIELD, RF.RDB$VIEW_CONTEXT "
                       "FROM RDB$RELATION_FIELDS RF JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = "
                       "RF.RDB$RELATION_NAME JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = "
                       "RF.RDB$FIELD_SOURCE WHERE %1")
            .arg(QLatin1String(kOwnRelation), QLatin1String(kType)));
    add("domain", QStringLiteral("SELECT %1, F.RDB$DEFAULT_SOURCE, F.RDB$VALIDATION_SOURCE FROM RDB$FIELDS F "
                                 "WHERE COALESCE(F.RDB$SYSTEM_FLAG, 0) = 0 AND F.RDB$FIELD_NAME NOT STARTING "
                                 "WITH 'RDB$'")
                      .arg(QLatin1String(kType)));
    add("view-relation", "SELECT RDB$VIEW_NAME, RDB$RELATION_NAME, RDB$VIEW_CONTEXT, RDB$CONTEXT_NAME FROM "
                         "RDB$VIEW_RELATIONS");
    add("index",
        QStringLiteral("SELECT I.RDB$INDEX_NAME, I.RDB$RELATION_NAME, COALESCE(I.RDB$UNIQUE_FLAG, 0), "
                       "COALESCE(I.RDB$INDEX_TYPE, 0), COALESCE(I.RDB$INDEX_INACTIVE, 0), "
                       "I.RDB$EXPRESSION_SOURCE, I.RDB$FOREIGN_KEY, (SELECT LIST(TRIM(S.RDB$FIELD_NAME)) "
                       "FROM (SELECT S.RDB$FIELD_NAME FROM RDB$INDEX_SEGMENTS S WHERE "
                       "S.RDB$INDEX_NAME = I.RDB$INDEX_NAME ORDER BY S.RDB$FIELD_POSITION) S) FROM "
                       "RDB$INDICES I JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = "
                       "I.RDB$RELATION_NAME WHERE COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0 AND %1")
            .arg(QLatin1String(kOwnRelation)));
    add("constraint",
        QStringLiteral("SELECT C.RDB$CONSTRAINT_NAME, C.RDB$CONSTRAINT_TYPE, C.RDB$RELATION_NAME, "
                       "C.RDB$INDEX_NAME, F.RDB$CONST_NAME_UQ, F.RDB$UPDATE_RULE, "
                       "F.RDB$DELETE_RULE FROM RDB$RELATION_CONSTRAINTS C JOIN RDB$RELATIONS R ON "
                       "R.RDB$RELATION_NAME = C.RDB$RELATION_NAME LEFT JOIN RDB$REF_CONSTRAINTS "
                       "F ON F.RDB$CONSTRAINT_NAME = C.RDB$CONSTRAINT_NAME WHERE %1")
            .arg(QLatin1String(kOwnRelation)));
    add("check", "SELECT DISTINCT C.RDB$CONSTRAINT_NAME, T.RDB$TRIGGER_SOURCE FROM RDB$CHECK_CONSTRAINTS C "
                 "JOIN RDB$TRIGGERS T ON T.RDB$TRIGGER_NAME = C.RDB$TRIGGER_NAME");
    add("trigger",
        "SELECT T.RDB$TRIGGER_NAME, T.RDB$RELATION_NAME, T.RDB$TRIGGER_TYPE, T.RDB$TRIGGER_SEQUENCE, "
        "COALESCE(T.RDB$TRIGGER_INACTIVE, 0), T.RDB$ENGINE_NAME, T.RDB$ENTRYPOINT, "
        "T.RDB$TRIGGER_SOURCE FROM RDB$TRIGGERS T WHERE COALESCE(T.RDB$SYSTEM_FLAG, 0) = 0 AND NOT "
        "EXISTS (SELECT 1 FROM RDB$CHECK_CONSTRAINTS C WHERE C.RDB$TRIGGER_NAME = "
        "T.RDB$TRIGGER_NAME)");
    add("procedure", "SELECT RDB$PROCEDURE_NAME, RDB$PROCEDURE_TYPE, RDB$ENGINE_NAME, RDB$ENTRYPOINT, "
                     "RDB$PROCEDURE_SOURCE FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0");
    add("parameter",
        QStringLiteral("SELECT P.RDB$PROCEDURE_NAME, P.RDB$PARAMETER_NAME, P.RDB$PARAMETER_TYPE, "
                       "P.RDB$PARAMETER_NUMBER, %1, COALESCE(P.RDB$NULL_FLAG, 0), "
                       "P.RDB$DEFAULT_SOURCE, P.RDB$PARAMETER_MECHANISM FROM "
                       "RDB$PROCEDURE_PARAMETERS P JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = "
                       "P.RDB$FIELD_SOURCE WHERE COALESCE(P.RDB$SYSTEM_FLAG, 0) = 0")
            .arg(QLatin1String(kType)));
    add("function", "SELECT RDB$FUNCTION_NAME, RDB$ENGINE_NAME, RDB$ENTRYPOINT, RDB$RETURN_ARGUMENT, "
                    "RDB$FUNCTION_SOURCE, COALESCE(RDB$DETERMINISTIC_FLAG, 0) FROM RDB$FUNCTIONS WHERE "
                    "COALESCE(RDB$SYSTEM_FLAG, 0) = 0");
    add("argument",
        QStringLiteral("SELECT A.RDB$FUNCTION_NAME, A.RDB$ARGUMENT_NAME, A.RDB$ARGUMENT_POSITION, "
                       "%1, COALESCE(A.RDB$NULL_FLAG, 0), A.RDB$ARGUMENT_MECHANISM FROM "
                       "RDB$FUNCTION_ARGUMENTS A JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = "
                       "A.RDB$FIELD_SOURCE WHERE COALESCE(A.RDB$SYSTEM_FLAG, 0) = 0")
            .arg(QLatin1String(kType)));
    add("exception", "SELECT RDB$EXCEPTION_NAME, RDB$MESSAGE FROM RDB$EXCEPTIONS WHERE "
                     "COALESCE(RDB$SYSTEM_FLAG, 0) = 0");
    for (const QString& g : rows(db, "SELECT RDB$GENERATOR_NAME, RDB$INITIAL_VALUE, RDB$GENERATOR_INCREMENT "
                                     "FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0")) {
        const QString name = g.section(QStringLiteral(" | "), 0, 0);
        out << QStringLiteral("generator %1 | at %2")
                   .arg(g, db.queryScalar(QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(name))
                               .toString());
    }
    add("right", "SELECT RDB$USER, RDB$USER_TYPE, RDB$GRANTOR, RDB$PRIVILEGE, COALESCE(RDB$GRANT_OPTION, 0), "
                 "RDB$RELATION_NAME, RDB$OBJECT_TYPE, RDB$FIELD_NAME FROM RDB$USER_PRIVILEGES WHERE "
                 "RDB$RELATION_NAME <> 'KELMORA_VERZIJA'");
    add("dependency",
        "SELECT RDB$DEPENDENT_NAME, RDB$DEPENDENT_TYPE, RDB$DEPENDED_ON_NAME, "
        "RDB$DEPENDED_ON_TYPE, RDB$FIELD_NAME FROM RDB$DEPENDENCIES WHERE RDB$DEPENDENT_NAME <> "
        "'KELMORA_VERZIJA' AND RDB$DEPENDED_ON_NAME <> 'KELMORA_VERZIJA'");

    // The made-up names, by what they belong to: a constraint's index by the constraint, a check's
    // triggers by the check, an unnamed constraint by its kind, table and columns.
    QHash<QString, QString> alias;
    for (const QString& r :
         rows(db, "SELECT RDB$INDEX_NAME, RDB$CONSTRAINT_NAME FROM RDB$RELATION_CONSTRAINTS "
                  "WHERE RDB$INDEX_NAME IS NOT NULL"))
        alias.insert(r.section(QStringLiteral(" | "), 0, 0),
                     QStringLiteral("(index of %1)").arg(r.section(QStringLiteral(" | "), 1, 1)));
    for (const QString& r :
         rows(db, "SELECT C.RDB$TRIGGER_NAME, C.RDB$CONSTRAINT_NAME, R.RDB$CONSTRAINT_TYPE, "
                  "R.RDB$RELATION_NAME FROM RDB$CHECK_CONSTRAINTS C JOIN "
                  "RDB$RELATION_CONSTRAINTS R ON R.RDB$CONSTRAINT_NAME = "
                  "C.RDB$CONSTRAINT_NAME")) {
        const QStringList c = r.split(QStringLiteral(" | "));
        if (c[2] == QLatin1String("NOT NULL"))
            alias.insert(c[1], QStringLiteral("(not null %1.%2)").arg(c[3], c[0]));
        else
            alias.insert(c[0], QStringLiteral("(check trigger of %1)").arg(c[1]));
    }
    for (const QString& r :
         rows(db, "SELECT C.RDB$CONSTRAINT_NAME, C.RDB$CONSTRAINT_TYPE, C.RDB$RELATION_NAME, "
                  "(SELECT LIST(TRIM(S.RDB$FIELD_NAME)) FROM RDB$INDEX_SEGMENTS S WHERE "
                  "S.RDB$INDEX_NAME = C.RDB$INDEX_NAME) FROM RDB$RELATION_CONSTRAINTS C "
                  "WHERE C.RDB$CONSTRAINT_NAME STARTING WITH 'INTEG_' AND "
                  "C.RDB$CONSTRAINT_TYPE <> 'NOT NULL'")) {
        const QStringList c = r.split(QStringLiteral(" | "));
        alias.insert(c[0], QStringLiteral("(%1 %2 %3)").arg(c[1], c[2], c[3]));
    }
    for (const QString& r :
         rows(db,
              "SELECT RF.RDB$FIELD_SOURCE, TRIM(RF.RDB$RELATION_NAME) || '.' || TRIM(RF.RDB$FIELD_NAME) FROM "
              "RDB$RELATION_FIELDS RF UNION ALL SELECT P.RDB$FIELD_SOURCE, TRIM(P.RDB$PROCEDURE_NAME) || '.' "
              "|| TRIM(P.RDB$PARAMETER_NAME) FROM RDB$PROCEDURE_PARAMETERS P UNION ALL SELECT "
              "A.RDB$FIELD_SOURCE, TRIM(A.RDB$FUNCTION_NAME) || '.' || COALESCE(TRIM(A.RDB$ARGUMENT_NAME), "
              "'RETURN') FROM RDB$FUNCTION_ARGUMENTS A"))
        alias.insert(r.section(QStringLiteral(" | "), 0, 0),
                     QStringLiteral("(type of %1)").arg(r.section(QStringLiteral(" | "), 1, 1)));
    static const QRegularExpression madeUp(QStringLiteral("\\b(RDB\\$PRIMARY\\d+|RDB\\$FOREIGN\\d+|"
                                                          "RDB\\$\\d+|INTEG_\\d+|CHECK_\\d+)\\b"));
    for (QString& line : out) {
        QString named;
        qsizetype from = 0;
        for (auto it = madeUp.globalMatch(line); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            named += line.mid(from, m.capturedStart() - from) + alias.value(m.captured(), m.captured());
            from = m.capturedEnd();
        }
        line = named + line.mid(from);
    }
    // The version table is the setup tool's, not the scripts'.
    out.removeIf([](const QString& line) { return line.contains(QLatin1String("KELMORA_VERZIJA")); });
    out.sort();
    return out;
}

// The lines only one side has, for the failure message.
QString difference(const QStringList& got, const QStringList& want)
{
    QStringList d;
    for (const QString& l : got)
        if (!want.contains(l)) d << QStringLiteral("+ ") + l.left(300);
    for (const QString& l : want)
        if (!got.contains(l)) d << QStringLiteral("- ") + l.left(300);
    return d.join(QLatin1Char('\n'));
}

// The numbers and the files of the version rows, with whether the script ran here.
QStringList versionRows(Database& db)
{
    return rows(db, "SELECT VERZIJA, SKRIPTA, IIF(PRIMENJENA IS NULL, 'held', 'ran') FROM KELMORA_VERZIJA "
                    "ORDER BY VERZIJA");
}

} // namespace

class TestMigrations : public QObject
{
    Q_OBJECT
    const ScriptFolder scripts{QStringLiteral(KELMORA_DB_DIR)};
    QStringList fresh; // the metadata of a new database
    QList<int> numbers;

    QString newPath(const QString& tag)
    {
        static int n = 0;
        const QString path = test::runDir() + QStringLiteral("/m%1-%2.fdb").arg(++n).arg(tag);
        QFile::remove(path);
        return path;
    }

    // An empty database made as the earlier tools made it: `script` run whole, no version kept.
    void createEarlier(Database& db, const QString& tag, const QString& script)
    {
        db.create(test::embeddedParams(newPath(tag)));
        db.executeScript(script);
    }

private slots:
    void initTestCase()
    {
        for (const ScriptFolder::Migration& m : scripts.migrations())
            numbers << m.number;
        QVERIFY(numbers.size() >= 7);
        QCOMPARE(numbers.first(), 1);
        Database db;
        createDatabase(db, test::embeddedParams(newPath("fresh")), scripts);
        fresh = metadata(db);
        QVERIFY(fresh.size() > 500);
        // One row per script, each run on it, in the order of the numbers.
        const QStringList versions = versionRows(db);
        QCOMPARE(versions.size(), numbers.size());
        for (qsizetype i = 0; i < numbers.size(); ++i)
            QCOMPARE(versions[i],
                     QStringLiteral("%1 | %2 | ran").arg(numbers[i]).arg(scripts.migrations()[i].file));
        QCOMPARE(databaseVersion(db), numbers.last());
    }

    // The old way: the schema of version 5, then every migration after it, as the earlier setup tool ran
    // them. The same relations, columns, keys, checks, triggers, routines, generators and rights.
    void newDatabaseIsTheOldOne()
    {
        Database db;
        createEarlier(db, "old-way", test::schemaScript(test::Schema::Baseline));
        for (const ScriptFolder::Migration& m : scripts.migrations())
            if (m.number > kBaselineVersion) db.executeScript(scripts.read(m.file));
        const QStringList old = metadata(db);
        QVERIFY2(old == fresh, qPrintable(difference(fresh, old)));
    }

    // Every database an earlier version left behind upgrades to the new database, with a row for each
    // script; a second upgrade runs nothing.
    void earlierDatabaseUpgrades_data()
    {
        QTest::addColumn<QString>("script");     // what the earlier version made
        QTest::addColumn<QList<int>>("earlier"); // the versions it kept, made by the earlier tool
        QTest::addColumn<QStringList>("run");    // beside 006 and later
        const QString v5 = test::schemaScript(test::Schema::Baseline);
        const QStringList legacy = {"migrations/004-key-generators.sql", "migrations/002-history.sql",
                                    "migrations/003-failed-logins.sql", "migrations/005-paid-months.sql"};
        QTest::newRow("version 5") << v5 << QList<int>{} << legacy;
        QTest::newRow("before the paid months")
            << test::schemaScript(test::Schema::BeforePaidMonths) << QList<int>{} << legacy;
        QTest::newRow("before the foreign keys")
            << test::schemaScript(test::Schema::BeforeForeignKeys) << QList<int>{} << legacy;
        // An upgrade of the paid months broken off after their tables.
        const QString paid = test::migrationScript(5);
        QTest::newRow("paid months half made")
            << test::schemaScript(test::Schema::BeforePaidMonths) + QLatin1Char('\n') +
                   paid.left(paid.indexOf(QLatin1String("-- The rates in force on a day")))
            << QList<int>{} << legacy;
        // The earlier setup tool's database: version 5, then 006 and 007 with their rows.
        QTest::newRow("earlier setup tool") << v5 + QLatin1Char('\n') + test::migrationScript(6) +
                                                   QLatin1Char('\n') + test::migrationScript(7)
                                            << QList<int>{6, 7} << QStringList{};
    }
    void earlierDatabaseUpgrades()
    {
        QFETCH(QString, script);
        QFETCH(QList<int>, earlier);
        QFETCH(QStringList, run);
        Database db;
        createEarlier(db, "earlier", script);
        if (!earlier.isEmpty()) {
            db.executeCommitted(
                "CREATE TABLE KELMORA_VERZIJA (VERZIJA INTEGER NOT NULL, SKRIPTA VARCHAR(100), "
                "PRIMENJENA TIMESTAMP, CONSTRAINT PK_KELMORA_VERZIJA PRIMARY KEY (VERZIJA))");
            for (int v : earlier)
                db.executeCommitted(QStringLiteral("INSERT INTO KELMORA_VERZIJA VALUES (%1, 'x', "
                                                   "CURRENT_TIMESTAMP)")
                                        .arg(v));
        }
        const UpgradeResult r = upgradeDatabase(db, scripts);
        QVERIFY(!r.stopped());
        for (const ScriptFolder::Migration& m : scripts.migrations())
            if (m.number > kBaselineVersion && !earlier.contains(m.number)) run << m.file;
        QCOMPARE(r.scriptsRun, run);
        const QStringList now = metadata(db);
        QVERIFY2(now == fresh, qPrintable(difference(now, fresh)));
        QCOMPARE(databaseVersions(db), numbers);
        // Held, not run: 001 on a database without versions, 001 to 005 on the earlier tool's.
        QCOMPARE(versionRows(db).first(), QStringLiteral("1 | migrations/001-workshop.sql | held"));
        QCOMPARE(versionRows(db)[4].endsWith(QLatin1String("held")), !earlier.isEmpty());

        QCOMPARE(upgradeDatabase(db, scripts).scriptsRun, QStringList{});
        QCOMPARE(metadata(db), now);
    }

    // Rows that point at nothing stop the upgrade after the generators of new keys, which the database
    // keeps with their row; once the rows are put right, the upgrade goes on from there.
    void orphansStopAfterTheKeys()
    {
        Database db;
        createEarlier(db, "orphans", test::schemaScript(test::Schema::BeforeForeignKeys));
        db.executeScript("INSERT INTO OPERACIJE (OPID, NAZIV, NORMA) VALUES (1, 'Secenje', 10);"
                         "INSERT INTO EVID_OPERACIJA (EOID, OPID, EVID) VALUES (7, 1, 99)");
        UpgradeResult r = upgradeDatabase(db, scripts);
        QVERIFY(r.stopped());
        QCOMPARE(r.scriptsRun, QStringList{"migrations/004-key-generators.sql"});
        QVERIFY(r.generators.join('\n').contains("GEN_EVID_OPERACIJA: 7"));
        QCOMPARE(databaseVersions(db), (QList<int>{1, 4}));
        QVERIFY(db.queryScalar("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'ZAPOSLENI_LOZINKE'")
                    .isNull());

        db.executeCommitted("DELETE FROM EVID_OPERACIJA");
        r = upgradeDatabase(db, scripts);
        QVERIFY(!r.stopped());
        QCOMPARE(r.scriptsRun.first(), QStringLiteral("migrations/002-history.sql"));
        QVERIFY(!r.scriptsRun.contains("migrations/004-key-generators.sql"));
        // The rows written meanwhile moved the generators: everything else is the new database.
        static const QRegularExpression at(QStringLiteral("^(generator .*) \\| at \\d+$"));
        QStringList now = metadata(db), want = fresh;
        now.replaceInStrings(at, QStringLiteral("\\1"));
        want.replaceInStrings(at, QStringLiteral("\\1"));
        QVERIFY2(now == want, qPrintable(difference(now, want)));
    }

    // A script numbered later (any number of three or more digits) runs on the next upgrade, alone;
    // a file without a number is no script.
    void laterNumberRunsNext()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QDir().mkpath(dir.filePath("migrations"));
        for (const ScriptFolder::Migration& m : scripts.migrations())
            QVERIFY(QFile::copy(QDir(scripts.dir()).filePath(m.file), dir.filePath(m.file)));
        const auto write = [&](const QString& name, const QByteArray& text) {
            QFile f(dir.filePath("migrations/" + name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(text);
        };
        write("1012-proba.sql", "CREATE TABLE KELMORA_PROBA (A INTEGER);\n");
        write("notes.sql", "this is no script");
        Database db;
        createDatabase(db, test::embeddedParams(newPath("later")), scripts);
        const UpgradeResult r = upgradeDatabase(db, ScriptFolder(dir.path()));
        QCOMPARE(r.scriptsRun, QStringList{"migrations/1012-proba.sql"});
        QCOMPARE(databaseVersion(db), 1012);
        QCOMPARE(db.queryScalar("SELECT COUNT(*) FROM KELMORA_PROBA").toInt(), qint64(0));
    }
};

KEL_TEST_MAIN(TestMigrations)
#include "tst_migrations.moc"
