#pragma once
// A fresh Firebird database per test case, on the embedded engine with a private lock directory.
#include "data/core/DataModule.h"

#include <QString>

namespace kel::test
{

// Call first in main(): points the Firebird client at a private lock folder for this run.
void prepareEnvironment();

// Call last in main(): stops the database engine and removes the run's folder.
void finishEnvironment();

// Folder of this test run (removed at exit).
QString runDir();

// The database scripts as a new database gets them (every numbered script of db/migrations/), or as an
// earlier version made a database, from the frozen schema of version 5 (tests/testlib/previous/): Baseline
// that schema whole (no migration after it: the program checks passwords itself, as it does on a database
// not yet upgraded), BeforePaidMonths the schema as it was before pay rates were dated and months could be
// closed, BeforeForeignKeys without the foreign keys and the NOT NULLs added with them (rows that point at
// nothing, or operations without a day or an operation, can be there only on such a database). None of
// these records versions.
enum class Schema { Current, BeforeForeignKeys, BeforePaidMonths, Baseline };
QString schemaScript(Schema schema = Schema::Current);
// The text of the numbered script `number` of db/migrations/.
QString migrationScript(int number);

// Creates a new database file from the schema script and connects `db` to it. Returns its path.
QString createFreshDatabase(Database& db, const QString& tag = QString(), Schema schema = Schema::Current);

// Connection parameters of the embedded database at `path`.
ConnectParams embeddedParams(const QString& path);

// Executes a statement in its own committed transaction.
void exec(Database& db, const QString& sql);

// An employee (login "u<id>") with `rates`: the regular, overtime, sick leave, annual leave, absence and
// holiday rates and the fixed part, as SQL numbers separated by commas.
void addPaidEmployee(Database& db, int id, const QString& name, const QString& rates);
// A time record of `workedHours` whole hours with `hours`: regular, overtime, additional, sick leave, annual
// leave, absence and holiday hours as SQL numbers separated by commas; then the fixed part.
void addTimeRecord(Database& db, int evid, int zapid, const QString& stamp, int workedHours,
                   const QString& hours, const QString& fixed = QStringLiteral("0"));

} // namespace kel::test

// main() for a test class: headless platform, private Firebird lock, QApplication.
#define KEL_TEST_MAIN(TestClass)                                                                             \
    int main(int argc, char** argv)                                                                          \
    {                                                                                                        \
        kel::test::prepareEnvironment();                                                                     \
        QApplication app(argc, argv);                                                                        \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                             \
        TestClass tc;                                                                                        \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        const int rc = QTest::qExec(&tc, argc, argv);                                                        \
        kel::test::finishEnvironment();                                                                      \
        return rc;                                                                                           \
    }
