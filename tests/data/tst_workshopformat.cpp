// The workshop's forms of dates, times and month names: the same texts under any locale, and typed texts
// read back.
#include "data/core/WorkshopFormat.h"

#include <QtTest>

using namespace kel;

// Checks that WorkshopFormat writes and reads its fixed forms whatever the default locale is.
// init() puts a deliberately different locale in place before each run of a test, and cleanup()
// sets the C locale after it. texts() goes from values to text, monthNames() covers the month
// table and its limits, and reading() goes from text back to a QDateTime.
class TestWorkshopFormat : public QObject
{
    Q_OBJECT

private slots:
    // US English puts the month first and uses a 12-hour clock with AM and PM, so a formatter that
    // falls back on the default locale gives a visibly different text.
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    // The default locale belongs to the whole process, so it must not stay at US English once the
    // test is over.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void texts_data()
    {
        QTest::addColumn<QDateTime>("value");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("stamp");
        QTest::addColumn<QString>("month");
        QTest::newRow("afternoon, 24-hour clock")
            << QDateTime(QDate(2026, 11, 25), QTime(17, 30)) << "25.11.2026"
            << "17:30"
            << "25.11.2026 17:30"
            << "novembar 2026";
        QTest::newRow("morning, leading zeros") << QDateTime(QDate(2026, 1, 5), QTime(7, 5)) << "05.01.2026"
                                                << "07:05"
                                                << "05.01.2026 07:05"
                                                << "januar 2026";
        // Only stamp() leaves out a midnight time. For this row dateTime() still gives "31.12.2025
        // 00:00", which texts() builds from the date and time columns.
        QTest::newRow("midnight: the date alone")
            << QDateTime(QDate(2025, 12, 31), QTime(0, 0)) << "31.12.2025"
            << "00:00"
            << "31.12.2025"
            << "decembar 2025";
        QTest::newRow("a minute after midnight") << QDateTime(QDate(2024, 2, 29), QTime(0, 1)) << "29.02.2024"
                                                 << "00:01"
                                                 << "29.02.2024 00:01"
                                                 << "februar 2024";
        // Seconds are cut off, not rounded: 12:00:59 stays 12:00 and does not become 12:01.
        QTest::newRow("seconds are not shown")
            << QDateTime(QDate(2026, 8, 1), QTime(12, 0, 59)) << "01.08.2026"
            << "12:00"
            << "01.08.2026 12:00"
            << "avgust 2026";
    }
    void texts()
    {
        QFETCH(QDateTime, value);
        QFETCH(QString, date);
        QFETCH(QString, time);
        QFETCH(QString, stamp);
        QFETCH(QString, month);
        QCOMPARE(WorkshopFormat::date(value.date()), date);
        QCOMPARE(WorkshopFormat::time(value.time()), time);
        QCOMPARE(WorkshopFormat::stamp(value.date(), value.time()), stamp);
        QCOMPARE(WorkshopFormat::dateTime(value), date + u' ' + time);
        QCOMPARE(WorkshopFormat::monthOfYear(value.date()), month);
        // Qt's own reading of the same patterns agrees.
        QCOMPARE(value.toString(WorkshopFormat::dateTimePattern()), date + u' ' + time);
    }

    // Months count from 1 while the list counts from 0, hence names[m - 1]: month 8 is names[7],
    // "avgust". The numbers just outside the range, 0 and 13, give an empty text.
    void monthNames()
    {
        const QStringList names{"januar", "februar", "mart",      "april",   "maj",      "jun",
                                "jul",    "avgust",  "septembar", "oktobar", "novembar", "decembar"};
        for (int m = 1; m <= 12; ++m)
            QCOMPARE(WorkshopFormat::monthName(m), names[m - 1]);
        QVERIFY(WorkshopFormat::monthName(0).isEmpty());
        QVERIFY(WorkshopFormat::monthName(13).isEmpty());
    }

    void reading_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("value"); // invalid: not read
        QTest::newRow("date and time") << "25.11.2026 17:30" << QDateTime(QDate(2026, 11, 25), QTime(17, 30));
        // Reading accepts more than the formatter writes: the seconds, never shown in the texts,
        // are kept when typed.
        QTest::newRow("with seconds")
            << "25.11.2026 17:30:15" << QDateTime(QDate(2026, 11, 25), QTime(17, 30, 15));
        // A missing time is read as midnight, so the short form stamp() gives at midnight reads
        // back to the same value. Blanks around the text are ignored.
        QTest::newRow("date alone, blanks around")
            << " 25.11.2026 " << QDateTime(QDate(2026, 11, 25), QTime(0, 0));
        // November has 30 days. The text must be refused as a whole, not carried over to 1
        // December.
        QTest::newRow("no such day") << "31.11.2026" << QDateTime();
        // An invalid QDateTime is the expected result here, so refused text is told apart from a
        // real date at midnight.
        QTest::newRow("English form") << "11/25/2026 5:30 PM" << QDateTime();
        QTest::newRow("empty") << "" << QDateTime();
    }
    void reading()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, value);
        QCOMPARE(WorkshopFormat::parseDateTime(text), value);
    }
};

QTEST_GUILESS_MAIN(TestWorkshopFormat)
#include "tst_workshopformat.moc"
