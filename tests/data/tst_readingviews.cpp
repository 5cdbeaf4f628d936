// The program's statements sent through the views that follow the sign-in: each table read becomes its
// reading view, the table a statement writes its writing view, a table read without an alias keeps its
// name as the alias, and nothing else of the statement changes.
#include "data/core/ReadingViews.h"

#include <QTest>

using namespace kel;

// Checks throughReadingViews() as a text-to-text function, with no database behind it.
// rewrite_data() supplies pairs of a statement and the text expected in its place, and Qt Test
// runs rewrite() once for each pair. The pairs fall into two groups: statements in which a table
// gets a V_ or W_ name, and statements that must come back character for character because the
// rewriting does not apply to them.
class TestReadingViews : public QObject
{
    Q_OBJECT
private slots:
    void rewrite_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("sent");
        // The comparison is of exact text, so the space and the line break after the table name
        // have to survive, with the alias put in before them.
        QTest::newRow("table alone") << "SELECT *\nFROM ZAPOSLENI \nORDER BY NAZIV"
                                     << "SELECT *\nFROM V_ZAPOSLENI ZAPOSLENI \nORDER BY NAZIV";
        // This is why the alias is needed: with the table replaced by V_EVID_VREMENA, columns
        // qualified as EVID_VREMENA.EVID resolve only because the old name is still there as an
        // alias.
        QTest::newRow("qualified columns")
            << "SELECT EVID_VREMENA.* FROM EVID_VREMENA WHERE EVID_VREMENA.EVID = :E"
            << "SELECT EVID_VREMENA.* FROM V_EVID_VREMENA EVID_VREMENA WHERE "
               "EVID_VREMENA.EVID = :E";
        // Lower-case table names are recognised too, and the view comes out in upper case:
        // evid_vremena t becomes V_EVID_VREMENA t. A second alias after t would be a syntax error.
        QTest::newRow("alias kept")
            << "select t.evid from evid_vremena t left join zaposleni z on z.zapid = t.zapid"
            << "select t.evid from V_EVID_VREMENA t left join V_ZAPOSLENI z on z.zapid = "
               "t.zapid";
        // The word after a table is not always an alias. JOIN and ON are keywords here, so both
        // tables still get their own name as the alias.
        QTest::newRow("join without alias") << "SELECT 1 FROM OPERACIJE JOIN EVID_OPERACIJA ON 1 = 1"
                                            << "SELECT 1 FROM V_OPERACIJE OPERACIJE JOIN V_EVID_OPERACIJA "
                                               "EVID_OPERACIJA ON 1 = 1";
        QTest::newRow("at the end") << "select count(*) from praznici"
                                    << "select count(*) from V_PRAZNICI PRAZNICI";
        QTest::newRow("with lock") << "SELECT ZAPID FROM ZAPOSLENI WHERE ZAPID = :Z WITH LOCK"
                                   << "SELECT ZAPID FROM V_ZAPOSLENI ZAPOSLENI WHERE ZAPID = :Z WITH LOCK";
        QTest::newRow("sub-select") << "SELECT (SELECT COUNT(*) FROM EVID_OPERACIJA) FROM RDB$DATABASE"
                                    << "SELECT (SELECT COUNT(*) FROM V_EVID_OPERACIJA EVID_OPERACIJA) FROM "
                                       "RDB$DATABASE";
        QTest::newRow("insert") << "INSERT INTO OPERACIJE (OPID, NAZIV) VALUES (:A, :B)"
                                << "INSERT INTO W_OPERACIJE (OPID, NAZIV) VALUES (:A, :B)";
        QTest::newRow("update") << "UPDATE EVID_VREMENA SET RADIO_SATI = 1 WHERE EVID = 2"
                                << "UPDATE W_EVID_VREMENA SET RADIO_SATI = 1 WHERE EVID = 2";
        // The written table follows INTO here; the word after UPDATE is OR, so the plain UPDATE
        // form does not fit this statement.
        QTest::newRow("update or insert")
            << "UPDATE OR INSERT INTO ZAKLJUCENI_MESECI (MESEC, ZAKLJUCEN) VALUES (:M, 1) MATCHING (MESEC)"
            << "UPDATE OR INSERT INTO W_ZAKLJUCENI_MESECI (MESEC, ZAKLJUCEN) VALUES (:M, 1) MATCHING (MESEC)";
        // Both rules meet in one statement: the target gets W_ and no alias, while the table read
        // in the sub-select gets V_ and its name as alias.
        QTest::newRow("update reading another table")
            << "UPDATE EVID_VREMENA SET ZARADJENI_SATI = (SELECT SUM(ZARADJENO_SATI) FROM EVID_OPERACIJA) "
               "WHERE EVID = 1"
            << "UPDATE W_EVID_VREMENA SET ZARADJENI_SATI = (SELECT SUM(ZARADJENO_SATI) FROM V_EVID_OPERACIJA "
               "EVID_OPERACIJA) WHERE EVID = 1";
        // The FROM of a DELETE names the table written, so it takes the W_ form, unlike the FROM
        // of a SELECT.
        QTest::newRow("delete") << "DELETE FROM EVID_OPERACIJA WHERE EVID = :EVID"
                                << "DELETE FROM W_EVID_OPERACIJA WHERE EVID = :EVID";
        QTest::newRow("write of a table no workstation writes")
            << "DELETE FROM ISTORIJA_PROMENA WHERE IPID = 1"
            << "DELETE FROM ISTORIJA_PROMENA WHERE IPID = 1";
        QTest::newRow("name in a text")
            << "SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'ZAPOSLENI'"
            << "SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'ZAPOSLENI'";
        QTest::newRow("quoted name") << "SELECT COUNT(*) FROM \"ZAPOSLENI\""
                                     << "SELECT COUNT(*) FROM \"ZAPOSLENI\"";
        // Names match as a whole: ZAPOSLENI is only the beginning of this one, and a plain search
        // and replace would break it.
        QTest::newRow("longer name") << "SELECT * FROM ZAPOSLENI_LOZINKE"
                                     << "SELECT * FROM ZAPOSLENI_LOZINKE";
        QTest::newRow("comment") << "SELECT 1 /* FROM ZAPOSLENI */ FROM RDB$DATABASE -- FROM PRAZNICI"
                                 << "SELECT 1 /* FROM ZAPOSLENI */ FROM RDB$DATABASE -- FROM PRAZNICI";
        QTest::newRow("procedure") << "SELECT BROJ FROM BROJ_ZAPISA('ZAPOSLENI', 1)"
                                   << "SELECT BROJ FROM BROJ_ZAPISA('ZAPOSLENI', 1)";
        // FROM ZAPOSLENI alone would match the reading rule, but a definition is left whole, or
        // the new view would be stored on top of the reading view.
        QTest::newRow("definition") << "CREATE VIEW X AS SELECT * FROM ZAPOSLENI"
                                    << "CREATE VIEW X AS SELECT * FROM ZAPOSLENI";
        // The UPDATE inside the block stays as written, although the same statement on its own
        // would go to W_EVID_VREMENA.
        QTest::newRow("block") << "EXECUTE BLOCK AS BEGIN UPDATE EVID_VREMENA SET RADIO_SATI = 1; END"
                               << "EXECUTE BLOCK AS BEGIN UPDATE EVID_VREMENA SET RADIO_SATI = 1; END";
    }
    void rewrite()
    {
        QFETCH(QString, sql);
        QFETCH(QString, sent);
        QCOMPARE(throughReadingViews(sql), sent);
    }
};

QTEST_APPLESS_MAIN(TestReadingViews)
#include "tst_readingviews.moc"
