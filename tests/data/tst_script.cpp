// Splitting an isql script into statements: the terminator outside quotes and comments, SET TERM for
// procedure bodies, COMMIT and comment-only pieces left out.
#include "TestDatabase.h"

#include <QtTest>

using namespace kel;

// Feeds whole scripts to splitScript() and compares the ordered list of statements it returns, one
// script for each data row. The terminator itself is not part of a returned statement.
class TestScript : public QObject
{
    Q_OBJECT

private slots:
    void split_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("statements");
        QTest::newRow("plain") << "CREATE TABLE A (X INTEGER);\nCREATE INDEX I ON A (X);"
                               << QStringList{"CREATE TABLE A (X INTEGER)", "CREATE INDEX I ON A (X)"};
        // A comment in front of a statement stays with it, while the trailing comment has no
        // statement to join and is dropped.
        QTest::newRow("quotes and comments") << "-- a; b\nINSERT INTO A VALUES (';'); /* ; */\n"
                                             << QStringList{"-- a; b\nINSERT INTO A VALUES (';')"};
        // While ^ is the terminator, the semicolon after X = 1 stays inside the trigger. The
        // second SET TERM brings the semicolon back, which then ends DROP TABLE B.
        QTest::newRow("set term") << "SET TERM ^ ;\nCREATE TRIGGER T FOR A AS BEGIN X = 1; "
                                     "END^\nCOMMIT^\nSET TERM ; ^\nDROP TABLE B;"
                                  << QStringList{"CREATE TRIGGER T FOR A AS BEGIN X = 1; END",
                                                 "DROP TABLE B"};
        QTest::newRow("comments only") << "-- nothing here;\n/* nor; here */\n" << QStringList{};
    }

    void split()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, statements);
        QCOMPARE(splitScript(script), statements);
    }
};

KEL_TEST_MAIN(TestScript)
#include "tst_script.moc"
