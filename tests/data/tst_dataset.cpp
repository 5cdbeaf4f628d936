// The data layer against a real embedded Firebird database.
#include "TestDatabase.h"

#include <QApplication>
#include <QRandomGenerator>
#include <QtTest>
#include <optional>

using namespace kel;

namespace
{
// Size and scale stay 0 unless a test needs them, as a text length or a number of decimal places.
// FieldDef properties not set here keep their defaults.
FieldDef field(const char* name, FieldKind kind, int size = 0, int scale = 0)
{
    FieldDef d;
    d.name = QString::fromLatin1(name);
    d.kind = kind;
    d.size = size;
    d.scale = scale;
    return d;
}
// Rules of a test, each one a function that may be left empty.
struct Rules : DataSetRules {
    // An empty function lets the operation go on; one that throws stops it, because the exception
    // leaves the override and reaches whoever called post or remove.
    std::function<void(DataSet&)> onBeforePost, onBeforeDelete;
    std::function<void(DataSet&, const DbError&)> onPostError;
    void beforePost(DataSet& ds) override
    {
        if (onBeforePost) onBeforePost(ds);
    }
    void beforeDelete(DataSet& ds) override
    {
        if (onBeforeDelete) onBeforeDelete(ds);
    }
    void postError(DataSet& ds, const DbError& e) override
    {
        if (onPostError) onPostError(ds, e);
    }
};
} // namespace

// Each test starts on its own database: Qt Test calls init before and cleanup after every test
// function and every data row, so no test may count on rows another one left. The two helpers
// above the slots section are not slots, so Qt Test does not run them as tests.
class TestDataSet : public QObject
{
    Q_OBJECT

    std::unique_ptr<DataModule> dm;

    // Also serves to reopen the query, hence the close before the SQL and the parameter are set.
    // The time range is half open: from midnight of the 14th up to, but not including, midnight of
    // the 15th.
    void openTimeRecords()
    {
        DataSet& q = dm->qryEvidVremena;
        q.close();
        // UKUP_SATI exists only in this SELECT, so a changed total can be seen only by reading the
        // row from the server again. In SQL a single null term would make the whole sum null.
        q.setSelectSql({"SELECT EVID_VREMENA.*, REDOVNI_SATI + PREKOVREMENI_SATI + DODATNI_SATI + SATI_BOL + "
                        "SATI_GOD + SATI_ODS + SATI_PR AS UKUP_SATI",
                        "FROM EVID_VREMENA", "WHERE VREME >= :DATUM AND VREME < :DATUM + 1"});
        q.setParam("DATUM", Value::fromDate(QDate(2026, 12, 14)));
        q.open();
    }

    // Needs openTimeRecords first, and the employee with ZAPID 1 that init stores. Leaves the new
    // record posted and current.
    void appendTimeRecord(int evid, double regular, double leave)
    {
        DataSet& q = dm->qryEvidVremena;
        q.append();
        q.setValue("EVID", Value::fromInt(evid));
        q.setValue("ZAPID", Value::fromInt(1));
        // Ten in the morning of the day openTimeRecords selects, so the row still belongs to the
        // result when it is read again.
        q.setValue("VREME", Value::fromDateTime(QDateTime(QDate(2026, 12, 14), QTime(10, 0))));
        q.setValue("RADIO_SATI", Value::fromInt(8));
        q.setValue("RADIO_MINUTA", Value::fromInt(0));
        // Every term of the UKUP_SATI sum needs a number, or the total would be null. SATI_GOD is
        // not in this list because it gets its value below, and the zero given to REDOVNI_SATI
        // here is replaced.
        for (const char* n : {"REDOVNI_SATI", "PREKOVREMENI_SATI", "DODATNI_SATI", "SATI_BOL", "SATI_ODS",
                              "SATI_PR", "ZARADJENI_SATI"})
            q.setValue(n, Value::fromDouble(0));
        q.setValue("REDOVNI_SATI", Value::fromDouble(regular));
        q.setValue("SATI_GOD", Value::fromDouble(leave));
        q.setValue("FIKSNI_DEO", Value::fromInt(0));
        q.post();
    }

private slots:
    // The module comes first because its FIBDatabase is the connection the fresh database is
    // created on.
    void init()
    {
        dm = std::make_unique<DataModule>();
        test::createFreshDatabase(dm->FIBDatabase);
        // The employee the time records belong to.
        test::exec(dm->FIBDatabase, "INSERT INTO ZAPOSLENI (ZAPID, NAZIV) VALUES (1, 'Ana')");
    }
    // Destroying the module ends its datasets and its connection before the next init builds new
    // ones.
    void cleanup() { dm.reset(); }

    void keyAllocation()
    {
        DataSet& q = dm->qryOperacije;
        q.open();
        // On an empty table the keys start at 1 and go up by one, each taken before its row is
        // posted.
        for (int expected : {1, 2, 3}) {
            q.append();
            q.setValue("OPID", Value::fromInt(dm->nextKey(kNextOpid)));
            QCOMPARE(q.value("OPID").toInt(), expected);
            q.setValue("NAZIV", Value::fromText(QString("Op %1").arg(expected)));
            q.setValue("NORMA", Value::fromInt(10));
            q.post();
        }
        // Deleting the row with the largest key does not free the key: it never names another row.
        QVERIFY(q.locate("OPID", Value::fromInt(3)));
        // Removes the row with OPID 3 found by locate, so the largest key left in the table is 2.
        // A key computed from the table would now be 3 again, while the generator goes on to 4.
        q.remove();
        QCOMPARE(dm->nextKey(kNextOpid), 4);
        // A database not yet given the generators (nor, so, the server's keys): one more than the largest
        // key, as before.
        q.close();
        // Ends the read transaction before the connection it runs on is closed.
        dm->FIBDatabase.readTransaction().commit();
        const QString path = test::runDir() + "/keys.fdb";
        dm->FIBDatabase.disconnect();
        // From here on q refers to a dataset of the destroyed module and must not be used; the
        // rest of the test goes through dm only.
        dm = std::make_unique<DataModule>();
        // A file left by an earlier run would make the create fail. If there is none, remove just
        // returns false.
        QFile::remove(path);
        dm->FIBDatabase.create(test::embeddedParams(path));
        dm->FIBDatabase.executeScript(test::schemaScript(test::Schema::BeforeForeignKeys));
        // The only key in the table is 2, so the fallback of largest key plus one must give 3.
        test::exec(dm->FIBDatabase, "INSERT INTO OPERACIJE (OPID, NAZIV, NORMA) VALUES (2, 'Op 2', 10)");
        // Without its generator the table leaves nextKey only the rows to go by.
        test::exec(dm->FIBDatabase, "DROP SEQUENCE GEN_OPERACIJE");
        QCOMPARE(dm->nextKey(kNextOpid), 3);
        // A query that finds no row gives a null value, not an error.
        QVERIFY(dm->QueryScalar("select opid from operacije where opid = 99").isNull());
    }

    void postReReadsComputedColumns()
    {
        openTimeRecords();
        appendTimeRecord(1, 7.5, 2.25);
        DataSet& q = dm->qryEvidVremena;
        QCOMPARE(q.state(), DataSet::State::Browse);
        // 7.5 regular hours and 2.25 of leave make 9.75, which is 975 units at two decimal places.
        // The dataset never computed this sum itself; it came back with the row after the post.
        QCOMPARE(q.value("UKUP_SATI").toDecimal(2).units, qint64(975));
        q.edit();
        q.setValue("SATI_PR", Value::fromDouble(1));
        q.post();
        // One more hour in SATI_PR makes 10.75. A total left over from before the edit would still
        // show 975.
        QCOMPARE(q.value("UKUP_SATI").toDecimal(2).units, qint64(1075));
        // Reopening reads the committed state through the read-committed transaction.
        openTimeRecords();
        // One row, not two: the edit updated the record instead of adding another.
        QCOMPARE(q.rowCount(), 1);
        QCOMPARE(q.value("SATI_PR").toDouble(), 1.0);
        // A parameter used twice (:DATUM and :DATUM + 1) bounds the day.
        q.close();
        // The parameter is changed while the query is closed and takes effect with the next open.
        // The record of the 14th at 10:00 lies before the new lower bound.
        q.setParam("DATUM", Value::fromDate(QDate(2026, 12, 15)));
        q.open();
        QCOMPARE(q.rowCount(), 0);
    }

    void textIsTrimmedAndEmptyStoredAsNull()
    {
        DataSet& q = dm->qryOperacije;
        q.open();
        q.append();
        q.setValue("OPID", Value::fromInt(1));
        // The empty text is stored as null, which the count below checks on the server, yet it
        // reads back from the dataset as an empty string.
        q.setValue("NAZIV", Value::fromText(QString()));
        q.setValue("NORMA", Value::fromDecimal(1234, 2));
        q.post();
        QVERIFY(dm->QueryScalar("select count(*) from operacije where naziv is null").toInt() == 1);
        QCOMPARE(q.value("NAZIV").toString(), QString());
        // The cast pads the five characters with blanks up to twelve. Only the trailing blanks may
        // go; the one inside the text stays. The letters with diacritics also show that the
        // character set survives the way back.
        const Value padded = dm->QueryScalar("select cast('Šav ć' as char(12)) from rdb$database");
        QCOMPARE(padded.toString(), QString("Šav ć"));
        // Decimal fields round on assignment, exactly.
        q.edit();
        // 2.675 has no exact binary form and is held as slightly less, so rounding the binary
        // value would give 2.67. Rounding goes by the decimal text and gives 2.68.
        q.setValue("NORMA", Value::fromDouble(2.675));
        // Checked before the post: the rounding happens on assignment, so the user sees the value
        // that will be stored.
        QCOMPARE(q.value("NORMA").toDecimal(2).units, qint64(268));
        q.post();
        QCOMPARE(dm->QueryScalar("select norma from operacije where opid = 1").toDecimal(2).units,
                 qint64(268));
    }

    // DODATNI_SATI is never assigned through the dataset here. The insert must leave it null, and
    // a later update of another column must not write over what the server holds in it.
    void hiddenOperationColumnNullOnInsertKeptOnUpdate()
    {
        test::exec(dm->FIBDatabase, "INSERT INTO OPERACIJE (OPID, NAZIV, NORMA) VALUES (1, 'Secenje', 60)");
        // The time record the operation belongs to, for the employee init stored. The dataset
        // selects its operations by this EVID.
        test::exec(dm->FIBDatabase, "INSERT INTO EVID_VREMENA (EVID, ZAPID) VALUES (5, 1)");
        DataSet& q = dm->qryEvidOperacija;
        q.setParam("EVID", Value::fromInt(5));
        q.open();
        q.append();
        q.setValue("EOID", Value::fromInt(1));
        q.setValue("OPID", Value::fromInt(1));
        q.setValue("EVID", Value::fromInt(5));
        q.setValue("KOLICINA", Value::fromDecimal(2500, 3));
        q.post();
        QVERIFY(dm->QueryScalar("select dodatni_sati from evid_operacija where eoid = 1").isNull());
        // Changes the row behind the dataset's back, so the dataset still holds the old null. If
        // the update below wrote every column, that null would replace the 4.5.
        test::exec(dm->FIBDatabase, "update evid_operacija set dodatni_sati = 4.5 where eoid = 1");
        q.edit();
        q.setValue("NAPOMENA", Value::fromText("dodata"));
        q.post();
        QCOMPARE(dm->QueryScalar("select dodatni_sati from evid_operacija where eoid = 1").toDouble(), 4.5);
        QCOMPARE(dm->QueryScalar("select napomena from evid_operacija where eoid = 1").toString(),
                 QString("dodata"));
    }

    // A rule that throws before the write leaves the row in insert state with its typed values,
    // and no afterPost is sent. Once the rule is gone, the same row can be posted without typing
    // it again.
    void refusingBeforePostWritesNothing()
    {
        DataSet& q = dm->qryOperacije;
        q.open();
        int afterPosts = 0;
        Rules refusing;
        refusing.onBeforePost = [](DataSet&) { abortSilently(); };
        q.setRules(&refusing);
        // Counts completed posts only: it stays 0 through the refused attempt and becomes 1 with
        // the second.
        connect(&q, &DataSet::afterPost, this, [&] { ++afterPosts; });
        q.append();
        q.setValue("OPID", Value::fromInt(7));
        q.setValue("NAZIV", Value::fromText("Sečenje"));
        QVERIFY_THROWS_EXCEPTION(SilentAbort, q.post());
        QCOMPARE(q.state(), DataSet::State::Insert);
        QCOMPARE(q.value("NAZIV").toString(), QString("Sečenje"));
        QCOMPARE(afterPosts, 0);
        // Asked of the server, since the dataset's own rows would still include the pending one.
        QCOMPARE(dm->QueryScalar("select count(*) from operacije").toInt(), qint64(0));
        // The rules are taken off while the dataset keeps its insert state, so the next post is
        // the same edit tried again.
        q.setRules(nullptr);
        q.post();
        QCOMPARE(afterPosts, 1);
        QCOMPARE(dm->QueryScalar("select naziv from operacije where opid = 7").toString(),
                 QString("Sečenje"));
    }

    // Listeners of one dataset follow it side by side; one that ends leaves the others alone.
    void everyListenerHearsThePost()
    {
        DataSet& q = dm->qryOperacije;
        q.open();
        QStringList heard;
        // Held by pointer so that it can be destroyed in the middle of the test, while second
        // lives to the end.
        auto first = std::make_unique<QObject>();
        QObject second;
        connect(&q, &DataSet::afterPost, first.get(), [&] { heard << "first"; });
        // Reads the dataset from inside the signal, so the posted value must already be in place
        // when listeners are called.
        connect(&q, &DataSet::afterPost, &second, [&] { heard << "second " + q.value("NAZIV").toString(); });
        q.append();
        q.setValue("OPID", Value::fromInt(7));
        q.setValue("NAZIV", Value::fromText("Sečenje"));
        q.post();
        // Qt calls connected functions in the order they were connected, which makes the order of
        // this list certain.
        QCOMPARE(heard, QStringList({"first", "second Sečenje"}));

        // Destroying the context object removes its connection, so the first lambda is not called
        // again.
        first.reset();
        heard.clear();
        q.edit();
        q.setValue("NAZIV", Value::fromText("Rezanje"));
        q.post();
        QCOMPARE(heard, QStringList({"second Rezanje"}));
    }

    // One rules object per dataset: installed on a second dataset, it leaves the first.
    void rulesBelongToOneDataSet()
    {
        // Neither dataset owns the rules; the object lives on this test's stack and is taken off
        // the last dataset before the test ends.
        Rules rules;
        dm->qryOperacije.setRules(&rules);
        QCOMPARE(dm->qryOperacije.rules(), &rules);
        dm->qryKorisnici.setRules(&rules);
        // The move happens inside the second setRules: nobody cleared qryOperacije by hand.
        QVERIFY(!dm->qryOperacije.rules());
        QCOMPARE(dm->qryKorisnici.rules(), &rules);
        dm->qryKorisnici.setRules(nullptr);
        QVERIFY(!dm->qryKorisnici.rules());
    }

    // A write the server refuses must leave the row as typed, so that the user can correct it or
    // cancel.
    void databaseErrorKeepsTheEdit()
    {
        DataSet& q = dm->qryOperacije;
        q.open();
        // The first pass stores the row with OPID 1; the second tries OPID 2 with a name of 60
        // characters and fails.
        for (int i = 0; i < 2; ++i) {
            q.append();
            q.setValue("OPID", Value::fromInt(1 + i));
            q.setValue("NAZIV",
                       Value::fromText(i ? QString(60, 'x') : QString("A"))); // too long for the column
            if (i == 0) {
                q.post();
                continue;
            }
            try {
                q.post();
                // Reached only if the post went through. QFAIL records the failure and returns
                // from the test.
                QFAIL("a value too long for its column must be refused");
            } catch (const DbError& e) {
                QVERIFY2(!e.text().isEmpty(), qPrintable(e.text()));
            }
            QCOMPARE(q.state(), DataSet::State::Insert);
            // The key typed into the refused row is still there, not just the insert state.
            QCOMPARE(q.value("OPID").toInt(), qint64(2));
        }
        // Drops the row that was never stored; the row with OPID 1 remains and is the one edited
        // next.
        q.cancel();
        QCOMPARE(q.rowCount(), 1);
        // The failed write left no transaction behind: the next change goes through.
        q.edit();
        q.setValue("NAZIV", Value::fromText("B"));
        q.post();
        QCOMPARE(dm->QueryScalar("select naziv from operacije where opid = 1").toString(), QString("B"));
    }

    // A post the engine refuses carries the engine's codes and names the constraint it broke, and the
    // post-error handler sees it before the caller does.
    void postErrorNamesTheConstraint_data()
    {
        // The key and the login to insert, and whether the login collides with the employee who
        // already has 'ana'.
        QTest::addColumn<int>("zapid");
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("loginTaken");
        QTest::newRow("repeated login name") << 2 << "ana" << true;
        // Differs from the stored 'ana' only in case, and the unique constraint compares case, so
        // the row is taken.
        QTest::newRow("same name, other case") << 2 << "Ana" << false;
        // A taken key is not a refusal: the row is stored under a fresh one.
        QTest::newRow("repeated key") << 1 << "vera" << false;
        // Thirty characters against the limit of 20 that the test uses. The refusal is a plain
        // database error, not a unique violation.
        QTest::newRow("login name too long") << 2 << QString(30, 'x') << false;
    }
    void postErrorNamesTheConstraint()
    {
        QFETCH(int, zapid);
        QFETCH(QString, user);
        QFETCH(bool, loginTaken);
        // Gives the employee from init the login that the first data row repeats.
        test::exec(dm->FIBDatabase, "update zaposleni set username = 'ana' where zapid = 1");
        DataSet& q = dm->qryKorisnici;
        q.open();
        std::optional<DbError> seen;
        Rules rules;
        q.setRules(&rules);
        // Runs while the post is failing, with the row still in insert state. For a taken login it
        // throws, so the caller gets SilentAbort instead of the DbError; for other errors it
        // returns and the DbError goes on to the caller. A failed QCOMPARE in here leaves only the
        // lambda, not the test.
        rules.onPostError = [&](DataSet& ds, const DbError& e) {
            QCOMPARE(ds.state(), DataSet::State::Insert);
            seen = e;
            if (e.isUniqueViolation("UQ_ZAPOSLENI_USERNAME")) abortSilently();
        };
        q.append();
        q.setValue("ZAPID", Value::fromInt(zapid));
        q.setValue("USERNAME", Value::fromText(user));
        // The two expected refusals: a taken login, or one over 20 characters. A repeated key is
        // not among them.
        const bool refused = loginTaken || user.size() > 20;
        if (loginTaken)
            QVERIFY_THROWS_EXCEPTION(SilentAbort, q.post());
        else if (refused)
            QVERIFY_THROWS_EXCEPTION(DbError, q.post());
        else
            q.post();
        // The handler must have run exactly when a refusal was expected, and not on a post that
        // went through.
        QCOMPARE(seen.has_value(), refused);
        QCOMPARE(q.state(), refused ? DataSet::State::Insert : DataSet::State::Browse);
        // The employee from init is always there, so 1 means nothing was added and 2 means the new
        // row was stored.
        QCOMPARE(dm->QueryScalar("select count(*) from zaposleni").toInt(), refused ? 1 : 2);
        // The checks below need an error to look at, and a successful post leaves none.
        if (!seen) return;
        QVERIFY(!seen->codes().empty());
        QCOMPARE(seen->isUniqueViolation("UQ_ZAPOSLENI_USERNAME"), loginTaken);
        // A violation of one constraint must not be reported as one of another, in this case the
        // primary key.
        QVERIFY(!seen->isUniqueViolation("PK_ZAPOSLENI"));
        if (loginTaken) QVERIFY(seen->arguments().contains("ZAPOSLENI"));
    }

    // A refused delete keeps the row and sends no event; an allowed one removes it from the
    // dataset and the table and tells the listeners once.
    void deleteEventsAndRefusal()
    {
        DataSet& q = dm->qryOperacije;
        q.open();
        for (int id : {1, 2}) {
            q.append();
            q.setValue("OPID", Value::fromInt(id));
            q.setValue("NAZIV", Value::fromText(QString("N%1").arg(id)));
            q.post();
        }
        {
            Rules refusing; // leaves the dataset when it ends
            refusing.onBeforeDelete = [](DataSet&) { abortSilently(); };
            q.setRules(&refusing);
            QVERIFY_THROWS_EXCEPTION(SilentAbort, q.remove());
            // The exception left remove before anything was taken out of the dataset.
            QCOMPARE(q.rowCount(), 2);
        }
        // The rules ended with the block above, and the dataset must no longer point at them, or
        // the next remove would call a destroyed object.
        QVERIFY(!q.rules());
        int deleted = 0;
        connect(&q, &DataSet::afterDelete, this, [&] { ++deleted; });
        q.remove();
        QCOMPARE(deleted, 1);
        QCOMPARE(q.rowCount(), 1);
        QCOMPARE(dm->QueryScalar("select count(*) from operacije").toInt(), qint64(1));
    }

    // Results decoded as the rows come, from batches on this thread, and on the second thread (the rows
    // fetched before it started first), each at and just past its border, with repeated and distinct texts,
    // nulls, decimals, a whole-number column that outgrows 32 bits part way, and time stamps: every row as
    // selected.
    void longResultIsReadWhole_data()
    {
        QTest::addColumn<int>("count");
        // 256 and 2048 each come with the next number up, so that both sides of the border are
        // read. 40000 is the most the query can give, 200 times 200.
        for (int n : {100, 256, 257, 1500, 2048, 2049, 40000})
            QTest::addRow("%d rows", n) << n;
    }
    void longResultIsReadWhole()
    {
        QFETCH(int, count);
        const int wide = count * 3 / 4; // from this row on the whole numbers need 64 bits
        DataSet ds("dsLong", &dm->FIBDatabase);
        // In the order of the SELECT list; the checks below address the columns by these
        // positions, 0 for ID up to 6 for VREME.
        ds.setFields({field("ID", FieldKind::Int32), field("IME", FieldKind::Text, 50),
                      field("NAPOMENA", FieldKind::Text, 50), field("IZNOS", FieldKind::Decimal, 0, 2),
                      field("VELIKI", FieldKind::Int64), field("SATI", FieldKind::Double),
                      field("VREME", FieldKind::Timestamp)});
        // N holds 0 to 199, and joining it with itself numbers the rows from 0 to 39999 without a
        // deep recursion: A.I 1 and B.I 3 give 203. Every other column is computed from that
        // number, so the test can work out each cell from the row index alone. IZNOS for 203 is
        // 2.03, held as 203 units.
        ds.setSelectSql(
            {"WITH RECURSIVE N AS (SELECT 0 AS I FROM RDB$DATABASE UNION ALL SELECT I + 1 FROM N "
             "WHERE I < 199)",
             "SELECT A.I * 200 + B.I AS ID,",
             "  CASE WHEN MOD(A.I * 200 + B.I, 7) = 0 THEN NULL ELSE 'Ime ' || MOD(A.I * 200 + B.I, 37) "
             "END AS IME,",
             "  'Napomena ' || (A.I * 200 + B.I) AS NAPOMENA,",
             "  CAST(A.I * 200 + B.I AS NUMERIC(18, 2)) / 100 AS IZNOS,",
             QStringLiteral("  CASE WHEN A.I * 200 + B.I >= %1 THEN 5000000000 + A.I * 200 + B.I "
                            "ELSE -(A.I * 200 + B.I) END AS VELIKI,")
                 .arg(wide),
             "  (A.I * 200 + B.I) / 8.0e0 AS SATI,",
             "  DATEADD((A.I * 200 + B.I) MINUTE TO TIMESTAMP '2026-01-01 00:00:00') AS VREME",
             "FROM N A CROSS JOIN N B",
             // the program's own number, not text from outside
             QStringLiteral("WHERE A.I * 200 + B.I < %1 ORDER BY 1").arg(count)});
        int progress = 0;
        // Progress is reported while the rows come in, before the dataset counts as open, and each
        // report must exceed the last.
        connect(&ds, &DataSet::fetchProgress, this, [&](int rows) {
            QVERIFY(!ds.isOpen());
            QVERIFY(rows > progress);
            progress = rows;
        });
        ds.open();
        QCOMPARE(ds.rowCount(), count);
        // The last report may lag the end by less than 4096 rows. For 40000 rows it must be above
        // 35904; for the shorter results the bound is negative, so no report is required.
        QVERIFY(progress > count - 4096);
        const QDateTime start(QDate(2026, 1, 1), QTime(0, 0));
        for (int r = 0; r < count; ++r) {
            const ColumnStore& name = ds.column(1);
            // Matches the CASE in the query: rows 0, 7, 14 and so on have no name, the others
            // repeat 37 different ones.
            if (r % 7 == 0)
                QVERIFY2(name.isNull(r), qPrintable(QString::number(r)));
            else
                QCOMPARE(name.rawText(r), QStringLiteral("Ime %1").arg(r % 37));
            QCOMPARE(ds.column(0).rawInt(r), qint64(r));
            QCOMPARE(ds.column(2).rawText(r), QStringLiteral("Napomena %1").arg(r));
            // The raw content of a decimal column is its units, hundredths here, so it equals the
            // row number.
            QCOMPARE(ds.column(3).rawInt(r), qint64(r));
            // With 2048 rows the change comes at 1536: row 1535 holds -1535 and row 1536 holds
            // 5000001536. The narrow values before the change must survive the widening.
            QCOMPARE(ds.column(4).rawInt(r), r >= wide ? 5000000000LL + r : -qint64(r));
            QCOMPARE(ds.column(5).rawDouble(r), r / 8.0);
            // One minute per row; the last of 40000 falls on 28 January at 18:39.
            QCOMPARE(ds.column(6).get(r).toDateTime(), start.addSecs(60LL * r));
        }
    }

    // A number read straight from a column is what the cell's value gives, for every kind, with nulls,
    // decimals of several scales, whole numbers past 32 bits, texts and time stamps.
    void numbersAreWhatTheCellsGive()
    {
        // Needs no database: the rows are put in by hand as if fetched.
        DataSet ds("dsNumbers", nullptr);
        ds.setFields({field("I", FieldKind::Int64), field("D2", FieldKind::Decimal, 0, 2),
                      field("D4", FieldKind::Decimal, 0, 4), field("R", FieldKind::Double),
                      field("T", FieldKind::Text, 20), field("S", FieldKind::Timestamp),
                      field("DT", FieldKind::Date)});
        const QDateTime t(QDate(2026, 3, 9), QTime(7, 30));
        ds.appendFetched({Value::fromInt(7), Value::fromDecimal(12345, 2), Value::fromDecimal(-5, 4),
                          Value::fromDouble(0.1), Value::fromText(" 2.5 "), Value::fromDateTime(t),
                          Value::fromDate(t.date())});
        // A row of nulls only, so that both ways of reading have to agree on what a null counts
        // as.
        ds.appendFetched({Value(), Value(), Value(), Value(), Value(), Value(), Value()});
        // Covers the awkward cases: a whole number past 32 bits, negative amounts, a text that is
        // no number, and a time stamp 40000 days back, well before 1970.
        ds.appendFetched({Value::fromInt(6000000000LL), Value::fromDecimal(-1, 2),
                          Value::fromDecimal(123456789, 4), Value::fromDouble(-3.75), Value::fromText("x"),
                          Value::fromDateTime(t.addDays(-40000)), Value::fromDate(t.date().addDays(1))});
        // Compared with == and no tolerance, so both ways must give the same double to the last
        // bit. The message prints 17 digits, enough to tell any two doubles apart.
        for (int r = 0; r < ds.rowCount(); ++r)
            for (int f = 0; f < 7; ++f)
                QVERIFY2(ds.number(r, f) == ds.cell(r, f).toDouble(),
                         qPrintable(QString("row %1 field %2: %3 against %4")
                                        .arg(r)
                                        .arg(f)
                                        .arg(ds.number(r, f), 0, 'g', 17)
                                        .arg(ds.cell(r, f).toDouble(), 0, 'g', 17)));
        QCOMPARE(ds.number(0, 1), 123.45);
        // A null reads as zero.
        QCOMPARE(ds.number(1, 1), 0.0);
    }

    // The column storage against a plain list of values: rows added, inserted, changed and removed around
    // its chunk borders; whole numbers outgrowing 8, 16 and 32 bits part way (also straight from 8 to 64),
    // reals that stop being exact in single precision, nulls only from late rows on, texts repeated, emptied
    // and replaced.
    void columnStorageKeepsEveryRowInPlace_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("shape");
        // The test function compares with the bare numbers 0 to 3, so the two places must change
        // together.
        enum { Dense = 0, LateWide = 1, LateNulls = 2, Jump = 3 };
        QTest::newRow("whole numbers") << int(FieldKind::Int64) << int(Dense);
        QTest::newRow("whole numbers, widening late") << int(FieldKind::Int64) << int(LateWide);
        QTest::newRow("whole numbers, 8 to 64 bits") << int(FieldKind::Int64) << int(Jump);
        QTest::newRow("whole numbers, late nulls") << int(FieldKind::Int32) << int(LateNulls);
        QTest::newRow("decimals") << int(FieldKind::Decimal) << int(Dense);
        QTest::newRow("decimals, widening late") << int(FieldKind::Decimal) << int(LateWide);
        QTest::newRow("texts") << int(FieldKind::Text) << int(Dense);
        QTest::newRow("texts, many distinct") << int(FieldKind::Text) << int(LateWide);
        QTest::newRow("doubles") << int(FieldKind::Double) << int(Dense);
        QTest::newRow("doubles, inexact late") << int(FieldKind::Double) << int(LateWide);
        QTest::newRow("doubles, late nulls") << int(FieldKind::Double) << int(LateNulls);
        QTest::newRow("time stamps") << int(FieldKind::Timestamp) << int(LateNulls);
    }
    void columnStorageKeepsEveryRowInPlace()
    {
        QFETCH(int, kind);
        QFETCH(int, shape);
        // One definition for every kind: the size of 20 is meant for texts and the scale of 2 for
        // decimals.
        const FieldDef def = field("F", FieldKind(kind), 20, 2);
        ColumnStore col(def);
        // The plain list every change is repeated on; in the end the column must agree with it row
        // by row.
        std::vector<Value> model;
        // A fixed seed gives the same sequence of changes on every run, so a failure can be
        // repeated.
        QRandomGenerator rnd(7);
        const bool dense = shape == 0, late = shape == 1, lateNulls = shape == 2, jump = shape == 3;
        // The value depends only on the index, the kind and the shape. The random changes below
        // can therefore ask for any index up to 49999, also beyond the 33000 rows of the first
        // fill.
        auto make = [&](int i) -> Value {
            if (dense && i % 11 == 0) return {};
            // The first null comes at index 20005, inside the second chunk, after a whole chunk
            // without any.
            if (lateNulls && i > 20000 && i % 5 == 0) return {};
            switch (def.kind) {
            // Normally 50 texts repeat; in the late shape every index above 100 brings a new one.
            case FieldKind::Text:
                return Value::fromText(late && i > 100 ? QStringLiteral("t%1").arg(i)
                                                       : QStringLiteral("t%1").arg(i % 50));
            case FieldKind::Double:
                // Quarters of these indices are exact in single precision; the thirds that follow
                // mostly are not.
                return Value::fromDouble(late && i > 17000 ? i / 3.0 : i / 4.0);
            case FieldKind::Decimal:
                return Value::fromDecimal(late && i > 30000 ? 3000000000LL * i : i % 100, 2);
            case FieldKind::Timestamp:
                return Value::fromWallMs(63900000000000LL + 60000LL * i);
            default:
                // Goes from values below 100 straight to about minus ten thousand million,
                // skipping the 16 and 32 bit widths.
                if (jump) return Value::fromInt(i > 20000 ? -10000000000LL - i : i % 100);
                // Widens step by step: up to 99 in 8 bits, 10000 at index 100 in 16, past 32767
                // from index 328 in 32, and ten thousand million from index 20000 in 64.
                if (late) return Value::fromInt(i < 100 ? i : i < 20000 ? 100 * i : 10000000000LL + i);
                // The first fill ends at index 32999, so the large values arrive only through the
                // random changes.
                return Value::fromInt(i > 40000 ? 10000000000LL + i : i);
            }
        };
        // Two chunks of 16384 make 32768 rows, so 33000 reach into a third.
        for (int i = 0; i < 33000; ++i) {
            const Value v = make(i);
            // Mixes the ways of adding a row within one column: texts at odd indices as raw UTF-8,
            // every third double directly, the rest and all nulls as a Value. The result must not
            // depend on the way taken.
            if (def.kind == FieldKind::Text && !v.isNull() && i % 2)
                col.appendUtf8(v.toString().toUtf8().constData(), int(v.toString().toUtf8().size()));
            else if (i % 3 == 0 && !v.isNull() && def.kind == FieldKind::Double)
                col.appendDouble(v.toDouble());
            else
                col.append(v);
            model.push_back(v);
        }
        // Rows stored before the first null must not turn null once the column starts to keep
        // track of nulls.
        if (lateNulls) {
            for (int r = 0; r < 20000; ++r)
                QVERIFY(!col.isNull(r));
        }
        for (int step = 0; step < 400; ++step) {
            // Most changes near the borders of the first chunks and of the first null rows.
            const int border = (1 + int(rnd.bounded(2))) * 16384 + (step % 4 == 0 ? 20000 - 16384 : 0);
            // A border of 16384 gives rows 16381 to 16386. Every fourth step moves the border by
            // 3616, to 20000 where the late nulls begin, or to 36384, which is past the end and is
            // clamped to the last row.
            const int row = std::clamp(border - 3 + int(rnd.bounded(6)), 0, int(model.size()) - 1);
            // Each change is made to the column and the list alike. Inserting and removing move
            // all later rows, so rows also cross the chunk borders.
            switch (rnd.bounded(3)) {
            case 0:
                col.insertNull(row);
                model.insert(model.begin() + row, Value());
                break;
            case 1:
                col.remove(row);
                model.erase(model.begin() + row);
                break;
            default: {
                const Value v = make(int(rnd.bounded(50000)));
                col.set(row, v);
                model[size_t(row)] = v;
            }
            }
        }
        QCOMPARE(col.size(), int(model.size()));
        for (int r = 0; r < col.size(); ++r) {
            // Nulls are compared first, since the value is read only where the list holds one.
            QCOMPARE(col.isNull(r), model[size_t(r)].isNull());
            if (!model[size_t(r)].isNull()) QCOMPARE(col.get(r), model[size_t(r)]);
        }
    }

    // The engine fails part way through a long result: the error comes out, the dataset stays closed with
    // no rows, and it opens again.
    void failureWhileFetchingLeavesTheDatasetClosed()
    {
        DataSet ds("dsFails", &dm->FIBDatabase);
        ds.setFields(
            {field("ID", FieldKind::Int32), field("X", FieldKind::Int32), field("IME", FieldKind::Text, 20)});
        // X divides by the distance of ID from BAD, so BAD alone decides whether and at which row
        // the query fails: 30000 makes the row with that ID divide by zero.
        ds.setSelectSql({"WITH RECURSIVE N AS (SELECT 0 AS I FROM RDB$DATABASE UNION ALL SELECT I + 1 FROM N "
                         "WHERE I < 199)",
                         "SELECT A.I * 200 + B.I AS ID, 100 / (A.I * 200 + B.I - CAST(:BAD AS INTEGER)) AS "
                         "X, 'a' || B.I AS IME",
                         "FROM N A CROSS JOIN N B ORDER BY 1"});
        ds.setParam("BAD", Value::fromInt(30000));
        bool failed = false;
        try {
            ds.open();
        } catch (const DbError& e) {
            failed = true;
            QVERIFY2(e.text().contains("zero", Qt::CaseInsensitive), qPrintable(e.text()));
        }
        // Without this flag an open that raised no error would pass unnoticed.
        QVERIFY(failed);
        QVERIFY(!ds.isOpen());
        QCOMPARE(ds.rowCount(), 0);
        // The column storage must be emptied too, or rows fetched before the error would stay
        // behind.
        QCOMPARE(ds.column(0).size(), 0);
        // With -1 the divisor runs from 1 to 40000 and is never zero. The same dataset is used
        // again, without setting its fields or SQL anew.
        ds.setParam("BAD", Value::fromInt(-1));
        ds.open();
        QCOMPARE(ds.rowCount(), 40000);
        // Row 0 divides 100 by 1; in the last row B.I is 199.
        QCOMPARE(ds.column(1).rawInt(0), 100);
        QCOMPARE(ds.column(2).rawText(39999), QStringLiteral("a199"));
    }

    void lostConnectionGivesAnErrorNotACrash()
    {
        DataSet& q = dm->qryOperacije;
        q.open();
        // Another attachment ends ours, as a server shutdown or a network failure would.
        Database other;
        // The database name is asked of the server, so the second connection attaches to the very
        // file the module has open.
        other.connect(test::embeddedParams(
            dm->FIBDatabase.queryScalar("select mon$database_name from mon$database").toString()));
        // Deleting from the Firebird monitoring table ends those attachments. The condition spares
        // the one running the statement, and the commit makes it take effect.
        other.executeCommitted("delete from mon$attachments where mon$attachment_id <> current_connection");
        q.append();
        q.setValue("OPID", Value::fromInt(1));
        bool failed = false;
        try {
            // The first write after the cut has to come back as a DbError with a text, not bring
            // the program down.
            q.post();
        } catch (const DbError& e) {
            failed = true;
            QVERIFY(!e.text().isEmpty());
        }
        QVERIFY(failed);
        // The typed row outlives the lost connection, as it does any other refused post.
        QCOMPARE(q.state(), DataSet::State::Insert);
        bool scalarFailed = false;
        try {
            dm->nextKey(kNextOpid);
        } catch (const DbError&) {
            scalarFailed = true;
        }
        QVERIFY(!scalarFailed); // the next statement attaches again
    }
};

// The class is declared in a source file, so its moc output must be included here for Q_OBJECT to
// work.
KEL_TEST_MAIN(TestDataSet)
#include "tst_dataset.moc"
