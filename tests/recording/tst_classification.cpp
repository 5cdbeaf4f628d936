// Division of a day's norm hours into regular, overtime and additional hours; the checks before a save.
#include "recording/core/HourClassification.h"

#include <QtTest>

#include <cmath>

using namespace kel;

namespace
{

// 14 December 2026 is a Monday, so the four dates lie in one week. A replacement must keep its
// weekday, because the rows count on Monday and Friday as working days and on Saturday and Sunday
// as weekend.
const QDate monday(2026, 12, 14);
const QDate friday(2026, 12, 18);
const QDate saturday(2026, 12, 19);
const QDate sunday(2026, 12, 20);

// All 17 significant digits: QCOMPARE on doubles is fuzzy, these must match bit for bit.
QString exact(double v)
{
    return QString::number(v, 'g', 17);
}

} // namespace

// QtTest runs the private slots in declaration order. A slot ending in _data is not a test itself:
// it fills the table for the slot of the same name, which then runs once per row. The two slots
// without a table do their own comparing.
class TestClassification : public QObject
{
    Q_OBJECT

private slots:
    void classify_data();
    void classify();
    void weekendFromDateOnly_data();
    void weekendFromDateOnly();
    void firstDivisionBeforeOperations();
    void invariantsOverDay();
    void checks_data();
    void checks();
};

// W is the time worked, N the norm hours. On a weekday up to 8 hours of W are regular and the rest
// overtime; regular is then cut to N and overtime to what N leaves. On a weekend all of W starts
// as overtime. Additional is the amount by which N exceeds W. The three kinds therefore add up to
// N in each row, not to W.
void TestClassification::classify_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<int>("hours");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<double>("norm");
    QTest::addColumn<double>("worked");
    QTest::addColumn<double>("regular");
    QTest::addColumn<double>("overtime");
    QTest::addColumn<double>("additional");

    // the worked examples
    QTest::newRow("9:30 N 10") << monday << 9 << 30 << 10.0 << 9.5 << 8.0 << 1.5 << 0.5;
    // The cut reaches overtime first: 9.5 splits into 8 + 1.5, N leaves 9 - 8 = 1 for overtime,
    // and the other half hour appears in no kind.
    QTest::newRow("9:30 N 9") << monday << 9 << 30 << 9.0 << 9.5 << 8.0 << 1.0 << 0.0;
    // With N below 8 regular itself is cut to 6, which leaves nothing for overtime although W is
    // over the threshold.
    QTest::newRow("9:30 N 6") << monday << 9 << 30 << 6.0 << 9.5 << 6.0 << 0.0 << 0.0;
    QTest::newRow("10:00 N 9.5") << monday << 10 << 0 << 9.5 << 10.0 << 8.0 << 1.5 << 0.0;
    QTest::newRow("8:00 N 8") << monday << 8 << 0 << 8.0 << 8.0 << 8.0 << 0.0 << 0.0;
    QTest::newRow("6:00 N 7.5") << monday << 6 << 0 << 7.5 << 6.0 << 6.0 << 0.0 << 1.5;
    // W is still reported as 7.75 when N is 0; just the division is empty.
    QTest::newRow("7:45 no operations") << monday << 7 << 45 << 0.0 << 7.75 << 0.0 << 0.0 << 0.0;
    QTest::newRow("24:00 N 30") << monday << 24 << 0 << 30.0 << 24.0 << 8.0 << 16.0 << 6.0;
    QTest::newRow("P3 0:00 N 2") << monday << 0 << 0 << 2.0 << 0.0 << 0.0 << 0.0 << 2.0;
    // The weekend cut works on overtime alone: 5 hours worked, 3 covered by N.
    QTest::newRow("Saturday 5:00 N 3") << saturday << 5 << 0 << 3.0 << 5.0 << 0.0 << 3.0 << 0.0;
    QTest::newRow("Saturday 4:00 N 4") << saturday << 4 << 0 << 4.0 << 4.0 << 0.0 << 4.0 << 0.0;
    QTest::newRow("Sunday 4:00 N 6") << sunday << 4 << 0 << 6.0 << 4.0 << 0.0 << 4.0 << 2.0;

    // W exactly 8 is not above the threshold; ties go to the capping branch
    QTest::newRow("8:00 N 10") << monday << 8 << 0 << 10.0 << 8.0 << 8.0 << 0.0 << 2.0;
    QTest::newRow("8:00 N 5") << monday << 8 << 0 << 5.0 << 8.0 << 5.0 << 0.0 << 0.0;
    QTest::newRow("tie R = N") << monday << 6 << 0 << 6.0 << 6.0 << 6.0 << 0.0 << 0.0;
    QTest::newRow("tie R + O = N") << monday << 9 << 30 << 9.5 << 9.5 << 8.0 << 1.5 << 0.0;
    QTest::newRow("tie weekend O = N") << sunday << 3 << 15 << 3.25 << 3.25 << 0.0 << 3.25 << 0.0;
    // Minutes may reach 60, so 23:60 must give the same W = 24 and the same division as the 24:00
    // row.
    QTest::newRow("60 minutes") << monday << 23 << 60 << 30.0 << 24.0 << 8.0 << 16.0 << 6.0;

    // no operations: every kind 0, weekday or weekend
    QTest::newRow("weekend no operations") << saturday << 5 << 0 << 0.0 << 5.0 << 0.0 << 0.0 << 0.0;
    QTest::newRow("P3 0:00 no operations") << monday << 0 << 0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0;

    // a weekend never gives regular hours
    QTest::newRow("Saturday long day") << saturday << 12 << 0 << 20.0 << 12.0 << 0.0 << 12.0 << 8.0;
    QTest::newRow("Sunday short day") << sunday << 2 << 0 << 1.0 << 2.0 << 0.0 << 1.0 << 0.0;

    // values the day-view grid lets through
    QTest::newRow("30 h 90 min") << monday << 30 << 90 << 40.0 << 31.5 << 8.0 << 23.5 << 8.5;

    // one minute over the working day
    const double w481 = 481.0 / 60.0; // correctly rounded 8 h 1 min
    // Overtime is written as w481 - 8.0 and not as 1 / 60.0. The subtraction keeps the rounding of
    // w481, so the two differ in their last digits and the exact comparison would fail.
    QTest::newRow("8:01 N 10") << monday << 8 << 1 << 10.0 << w481 << 8.0 << w481 - 8.0 << 10.0 - w481;

    // W is the correctly rounded value of the rational hours + minutes / 60; forming it in double
    // arithmetic (1 + 40 / 60.0) would give 1.6666666666666665 instead
    const double w100 = 100.0 / 60.0;
    QTest::newRow("1:40 extended") << monday << 1 << 40 << 10.0 << w100 << w100 << 0.0 << 10.0 - w100;
    const double w277 = 277.0 / 60.0;
    QTest::newRow("weekend 4:37 extended") << sunday << 4 << 37 << 10.0 << w277 << 0.0 << w277 << 10.0 - w277;
    const double w541 = 541.0 / 60.0;
    // 61 minutes carry into the hours: 8 * 60 + 61 = 541 minutes, a little over 9 hours.
    QTest::newRow("8:61 extended") << monday << 8 << 61 << 12.0 << w541 << 8.0 << w541 - 8.0 << 12.0 - w541;
}

void TestClassification::classify()
{
    QFETCH(QDate, day);
    QFETCH(int, hours);
    QFETCH(int, minutes);
    QFETCH(double, norm);
    QFETCH(double, worked);
    QFETCH(double, regular);
    QFETCH(double, overtime);
    QFETCH(double, additional);

    const DayClassification c = classifyDay(hours, minutes, day, norm);
    // exact comparisons: these are the doubles that end up in the database
    QCOMPARE(exact(c.worked), exact(worked));
    // The norm must come back unchanged, without rounding on the way.
    QCOMPARE(exact(c.normHours), exact(norm));
    QCOMPARE(exact(c.result.regular), exact(regular));
    QCOMPARE(exact(c.result.overtime), exact(overtime));
    QCOMPARE(exact(c.result.additional), exact(additional));
    // The sum has to hit N in the last bit too. That holds for the rows chosen here;
    // invariantsOverDay() covers a much wider range and allows a small tolerance instead. A new
    // row with an awkward fraction may need its expected values formed the same way as the rows
    // above.
    QCOMPARE(exact(c.result.regular + c.result.overtime + c.result.additional), exact(norm));
}

void TestClassification::weekendFromDateOnly_data()
{
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<bool>("weekend");
    QTest::addColumn<double>("regular");
    QTest::addColumn<double>("overtime");

    // Rows stand in pairs one minute apart on either side of midnight, so a rule that looked at
    // the time of day or rounded to the nearest day would move an entry to the wrong kind.
    QTest::newRow("Friday 23:59") << QDateTime(friday, QTime(23, 59)) << false << 5.0 << 0.0;
    QTest::newRow("Saturday 00:00") << QDateTime(saturday, QTime(0, 0)) << true << 0.0 << 5.0;
    QTest::newRow("Sunday 23:59") << QDateTime(sunday, QTime(23, 59)) << true << 0.0 << 5.0;
    QTest::newRow("Monday 00:00") << QDateTime(sunday.addDays(1), QTime(0, 0)) << false << 5.0 << 0.0;
}

void TestClassification::weekendFromDateOnly()
{
    QFETCH(QDateTime, when);
    QFETCH(bool, weekend);
    QFETCH(double, regular);
    QFETCH(double, overtime);

    QCOMPARE(isWeekend(when.date()), weekend);
    // 5 hours stay under the 8 hour threshold, so overtime can come from nothing but the weekend
    // rule. N = 6 leaves exactly 1 additional hour on both kinds of day.
    const DayClassification c = classifyDay(5, 0, when.date(), 6.0);
    QCOMPARE(exact(c.result.regular), exact(regular));
    QCOMPARE(exact(c.result.overtime), exact(overtime));
    QCOMPARE(exact(c.result.additional), exact(1.0));
}

// Passing 0 as the norm makes result all zeros, while first still holds the split of W before N is
// applied. Both come from one call, so first must not be cut by N.
void TestClassification::firstDivisionBeforeOperations()
{
    // what the record holds between the two steps
    QCOMPARE(exact(classifyDay(9, 30, monday, 0).first.regular), exact(8.0));
    QCOMPARE(exact(classifyDay(9, 30, monday, 0).first.overtime), exact(1.5));
    QCOMPARE(exact(classifyDay(7, 45, monday, 0).first.regular), exact(7.75));
    QCOMPARE(exact(classifyDay(7, 45, monday, 0).first.overtime), exact(0.0));
    QCOMPARE(exact(classifyDay(9, 30, saturday, 0).first.regular), exact(0.0));
    // On a Saturday the 8 hour threshold plays no part: all 9.5 hours are overtime, against 8 +
    // 1.5 for the same entry on Monday.
    QCOMPARE(exact(classifyDay(9, 30, saturday, 0).first.overtime), exact(9.5));
    // days numbered from Sunday; an empty date counts as 30.12.1899, a Saturday
    QCOMPARE(dayOfWeekSundayFirst(sunday), 1);
    QCOMPARE(dayOfWeekSundayFirst(monday), 2);
    QCOMPARE(dayOfWeekSundayFirst(saturday), 7);
    QCOMPARE(dayOfWeekSundayFirst(QDate(1899, 12, 30)), 7);
    QVERIFY(isWeekend(QDate()));
}

void TestClassification::invariantsOverDay()
{
    // every accepted entry against a spread of norm hours: R + O = min(W, N), D = max(N - W, 0),
    // R at most 8 on a weekday and 0 on a weekend
    const double norms[] = {0.0, 0.25, 1.0 / 60, 3.3333, 7.9999, 8.0, 8.5, 12.345, 23.75, 40.0};
    // One weekday and one weekend day are enough, as the division depends on the date through
    // isWeekend() alone in the rules checked here.
    for (const QDate& day : {monday, saturday}) {
        const bool weekend = isWeekend(day);
        for (int h = 0; h <= 24; ++h) {
            // Minutes run to 60 inclusive, so the highest W is 24 + 60 / 60 = 25 hours.
            for (int m = 0; m <= 60; ++m) {
                for (double n : norms) {
                    const DayClassification c = classifyDay(h, m, day, n);
                    const HourKinds& k = c.result;
                    const double w = c.worked;
                    // Norms such as 3.3333 or 1 / 60 have no exact binary form, so sums and
                    // differences may be off in the last bits. 1e-12 is far above that error for
                    // values up to 40 and far below one minute.
                    const auto near = [](double a, double b) { return std::abs(a - b) <= 1e-12; };
                    // The limits on the single kinds have no tolerance: on a weekend regular must
                    // be exactly 0. A plain condition with QFAIL builds the message just for a
                    // failing combination, out of 2 * 25 * 61 * 10 = 30500, and leaves the
                    // function at the first one.
                    if (!near(k.regular + k.overtime, std::min(w, n)) ||
                        !near(k.additional, std::max(n - w, 0.0)) ||
                        !near(k.regular + k.overtime + k.additional, n) ||
                        k.regular > (weekend ? 0.0 : 8.0) || k.regular < 0 || k.overtime < 0 ||
                        k.additional < 0)
                        QFAIL(qPrintable(QStringLiteral("%1 %2:%3 N %4 -> R %5 O %6 D %7")
                                             .arg(day.toString(Qt::ISODate))
                                             .arg(h)
                                             .arg(m)
                                             .arg(n)
                                             .arg(k.regular)
                                             .arg(k.overtime)
                                             .arg(k.additional)));
                }
            }
        }
    }
}

// An empty message stands for an accepted record. Several rows break two rules at once to pin the
// order of the checks: negative hours, negative minutes, no time, then no employee.
void TestClassification::checks_data()
{
    QTest::addColumn<QVariant>("hours");
    QTest::addColumn<QVariant>("minutes");
    QTest::addColumn<bool>("employeeEmpty");
    QTest::addColumn<int>("p3");
    QTest::addColumn<QString>("message");

    // A default constructed QVariant is invalid, which checks() turns into a missing value.
    const QVariant empty;
    QTest::newRow("accepted") << QVariant(8) << QVariant(30) << false << 0 << "";
    QTest::newRow("negative hours") << QVariant(-1) << QVariant(0) << false << 0
                                    << "Sati ne mogu bito negativni!";
    QTest::newRow("both negative: hours first")
        << QVariant(-2) << QVariant(-5) << false << 0 << "Sati ne mogu bito negativni!";
    QTest::newRow("negative minutes")
        << QVariant(3) << QVariant(-5) << false << 0 << "Minuti ne mogu bito negativni!";
    QTest::newRow("no time, ordinary user")
        << QVariant(0) << QVariant(0) << false << 0 << "Sati i/ili minuti moraju biti uneti!";
    QTest::newRow("empty time filled with 0")
        << empty << empty << false << 0 << "Sati i/ili minuti moraju biti uneti!";
    // A p3 of 1 lifts the demand for some time, and that one only: the rows below still refuse a
    // missing employee and negative hours with it.
    QTest::newRow("no time, supervisor") << QVariant(0) << QVariant(0) << false << 1 << "";
    QTest::newRow("minutes only") << QVariant(0) << QVariant(15) << false << 0 << "";
    QTest::newRow("no employee after hours checks")
        << QVariant(0) << QVariant(0) << true << 1 << "Zaposleni mora biti unet!";
    QTest::newRow("negative hours before employee")
        << QVariant(-1) << QVariant(0) << true << 1 << "Sati ne mogu bito negativni!";
    QTest::newRow("no time before employee")
        << QVariant(0) << QVariant(0) << true << 0 << "Sati i/ili minuti moraju biti uneti!";
    // The same 30 h 90 min is divided in classify_data(), so a limit added to this check would
    // part the two.
    QTest::newRow("no upper bound") << QVariant(30) << QVariant(90) << false << 0 << "";
}

void TestClassification::checks()
{
    QFETCH(QVariant, hours);
    QFETCH(QVariant, minutes);
    QFETCH(bool, employeeEmpty);
    QFETCH(int, p3);
    QFETCH(QString, message);

    // checkTimeRecord() takes optional ints, and QVariant is how the table can carry both a number
    // and no number in one column.
    const auto opt = [](const QVariant& v) {
        return v.isValid() ? std::optional<int>(v.toInt()) : std::nullopt;
    };
    const TimeRecordProblem problem = checkTimeRecord(opt(hours), opt(minutes), employeeEmpty, p3);
    QCOMPARE(problem == TimeRecordProblem::None, message.isEmpty());
    // Texts are compared letter for letter, so a change of wording has to be made in the rows as
    // well.
    QCOMPARE(timeRecordProblemText(problem), message);
}

// Starts the tests with a QCoreApplication, so no display is needed. The class is declared in a
// .cpp file with Q_OBJECT, which is why the generated moc file is included after it.
QTEST_GUILESS_MAIN(TestClassification)
#include "tst_classification.moc"
