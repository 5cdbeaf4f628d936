// Paid months on the "Evidencija" page: the line that explains how the focused record's hours were
// divided, the day view of a closed month that takes no change (and the database's refusal when the month
// was closed on another workstation meanwhile), public holidays divided as weekends, and the supervisor's
// re-division of a day that became a holiday.
#include "WindowFixture.h"
#include "access/AccessRoom.h"
#include "recording/OperationsPanel.h"
#include "recording/RecordingRoom.h"
#include "recording/core/ClosedMonths.h"
#include "recording/core/DaySplit.h"
#include "workbench/GridView.h"
#include "workbench/core/GridColumn.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QTreeView>
#include <QtTest>

using namespace kel;
using test::WindowFixture;

// The lines hold an arrow: compared as UTF-8 text.
inline QString lineText(const char* text)
{
    // Decodes as UTF-8 explicitly, so the arrow in an expected line becomes one character and
    // equals the one the program builds. A string literal picks this overload over the QString
    // one, as an array decays to a pointer without a user-defined conversion.
    return QString::fromUtf8(text);
}
inline QString lineText(const QString& text)
{
    // Passes a QString through unchanged, so that COMPARE_LINE accepts a literal or a QString on
    // either side and QCOMPARE still gets two operands of one type.
    return text;
}
#define COMPARE_LINE(actual, expected) QCOMPARE(lineText(actual), lineText(expected))

namespace
{

// The complete text expected wherever a change to November is refused: in the label of the day
// view, on adding or deleting an operation, on saving a row and on dividing a day again. The tests
// compare it whole, so a change of wording or of the month's spelling has to be made here too.
const QString novemberClosed =
    QStringLiteral("Mesec novembar 2026 je zakljucen: njegovi zapisi se vise ne mogu menjati.");

// An ordinary employee (1), a supervisor (2); a catalogue where one piece of operation 20 is one norm hour.
// The clock stands on Monday 14.12.2026 09:00 unless a test moves it.
struct Days {
    WindowFixture fx;
    // Null until open() has run. room(), time() and login() go through it, so they may be called
    // after open(); addDay(), stored() and closeNovember() need nothing but the fixture and work
    // before it as well.
    TfrmKelmora* w = nullptr;

    Days()
    {
        // The base data is written before a test opens the window, so both logins and operation 20
        // exist by the time the program reads them.
        fx.addEmployee(1, "Petar Petrovic", "pera", "p1");
        fx.addEmployee(2, "Sefica Sandra", "sefica", "s1", 0, 0, 1);
        fx.addOperation(20, "Brusenje", "3600");
    }

    // QVERIFY leaves the function it stands in when it fails, which is why this helper and login()
    // return void. Waiting for the active window matters because the tests type with the keyboard
    // and rely on widgets really getting the focus.
    void open()
    {
        w = &fx.open();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
    }
    void login(const QString& user, const QString& pass)
    {
        fx.login(user, pass);
        // On a failed login the test log shows what the program told the user, because the
        // fixture's prompt collects the messages.
        QVERIFY2(w->access->isLoggedIn(), qPrintable(fx.prompt.texts().join(" | ")));
        QApplication::processEvents();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        // Drops whatever was shown while logging in, so a later check of the prompt sees the
        // messages of the step under test alone.
        fx.prompt.clear();
    }

    RecordingRoom& room() { return *w->recording; }
    DataSet& time() { return w->dm().qryEvidVremena; }
    GridView* timeGrid() { return fx.find<GridView>("cxGridVreme"); }
    QString split() { return fx.find<QLabel>("lblPodela")->text(); }
    QLineEdit* box(const char* name) { return fx.find<QLineEdit>(name); }
    void showDay(const QDate& day) { fx.find<QDateEdit>("edtNaDan")->setDate(day); }

    // Works as a user does: focus, typing, Return. In a line edit the old text is selected first,
    // so typed characters replace it instead of being appended. An empty text types nothing and
    // just sends Return, which is how enterOperation() passes the note. Pending events are
    // processed before returning, so the caller can check the result at once.
    void type(QWidget* target, const QString& text)
    {
        target->setFocus();
        if (auto* edit = qobject_cast<QLineEdit*>(target)) edit->selectAll();
        QTest::keyClicks(target, text);
        QTest::keyClick(target, Qt::Key_Return);
        QApplication::processEvents();
    }
    void enterHours(const QString& hours, const QString& minutes)
    {
        type(box("edtRadioSati"), hours);
        type(box("edtRadioMinuta"), minutes);
    }
    // Code, quantity and an empty note by the keyboard.
    void enterOperation(const QString& code, const QString& quantity)
    {
        type(box("edtOpID"), code);
        type(box("edtKolicina"), quantity);
        type(box("edtNap"), QString());
    }

    // A stored record with the division the weekday rules gave it, and its operations' norm hours.
    void addDay(int evid, int zapid, const QDate& day, int hours, int minutes, double normHours)
    {
        // The division comes from the date, the hours and the norm; no holiday is handed over
        // here. A test can therefore store a weekday's division first and insert the holiday
        // afterwards, as divideTheDayAgain() does.
        const DayClassification c = classifyDay(hours, minutes, day, normHours);
        // Written straight to the table, past the window's own entry path, so records can be
        // placed on any day and for either employee. Nine placeholders take nine arguments in
        // order, and the leave hours are fixed at zero. Seventeen significant digits let a double
        // such as 9.5 or a fraction of an hour survive the trip through text unchanged.
        fx.exec(QStringLiteral("INSERT INTO EVID_VREMENA (EVID, ZAPID, VREME, RADIO_SATI, RADIO_MINUTA, "
                               "REDOVNI_SATI, PREKOVREMENI_SATI, DODATNI_SATI, SATI_GOD, SATI_BOL, SATI_ODS, "
                               "ZARADJENI_SATI, SATI_PR, FIKSNI_DEO) VALUES (%1, %2, '%3', %4, %5, %6, %7, "
                               "%8, 0, 0, 0, %9, 0, 0)")
                    .arg(evid)
                    .arg(zapid)
                    .arg(day.toString("dd.MM.yyyy"))
                    .arg(hours)
                    .arg(minutes)
                    .arg(c.result.regular, 0, 'g', 17)
                    .arg(c.result.overtime, 0, 'g', 17)
                    .arg(c.result.additional, 0, 'g', 17)
                    .arg(normHours, 0, 'g', 17));
        // One operation row carries the whole norm: the quantity equals the norm hours, because a
        // piece counts as one hour, so %2 fills both columns. The record's number also serves as
        // the operation's key, which holds as long as a record gets a single row here. With a norm
        // of zero no operation is stored.
        if (normHours > 0)
            fx.exec(QStringLiteral("INSERT INTO EVID_OPERACIJA (EOID, OPID, KOLICINA, NORMA, ZARADJENO_SATI, "
                                   "EVID) VALUES (%1, 20, %2, 3600, %2, %1)")
                        .arg(evid)
                        .arg(normHours, 0, 'g', 17));
    }
    // Reads the table itself and not the window's data set, so it shows what was really saved and
    // not what a row being edited holds. The value comes back as a double for whole-number columns
    // too, hence comparisons such as 8.0 for RADIO_SATI.
    double stored(int evid, const char* column)
    {
        return fx
            .scalar(QStringLiteral("select %1 from evid_vremena where evid = %2")
                        .arg(QLatin1String(column))
                        .arg(evid))
            .toDouble();
    }
    void closeNovember()
    {
        // A clock of its own, standing in December, so that November is already over whatever time
        // the test has given to fx.clock. The closing bypasses the window, which lets a test close
        // the month while the day is already on screen.
        ManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(9, 0)));
        ClosedMonths(fx.seed, clock).close(QDate(2026, 11, 1));
    }
};

} // namespace

// Tests that need the window build their own Days, so records, holidays and closed months do not
// pass from one test to the next. The rest call the text functions directly. What they do share is
// the process-wide default locale, which cleanup() puts back.
class TestPaidDays : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void splitText_data();
    void splitText();
    void splitLineReadsLikeTheGrid_data();
    void splitLineReadsLikeTheGrid();
    void storedBeforeTheHoliday();
    void leaveDaysSayWhatTheyAre_data();
    void leaveDaysSayWhatTheyAre();
    void splitLineFollowsTheRecord();
    void closedDayIsReadOnly();
    void saveMeetsAClosingElsewhere();
    void holidayHasNoRegularHours();
    void divideTheDayAgain();
    void onlyASupervisorDividesAgain();
};

// The lines below are written with the decimal comma of a Serbian workstation.
void TestPaidDays::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Serbian, QLocale::LatinScript, QLocale::Serbia));
}

void TestPaidDays::cleanup()
{
    // Runs after each data row, also after a failed one. splitLineReadsLikeTheGrid() leaves the
    // English locale set, and without this the tests that expect "8,00" would then meet "8.00".
    QLocale::setDefault(QLocale(QLocale::Serbian, QLocale::LatinScript, QLocale::Serbia));
}

// A figure reads the same in the day view's cell and in the split line under it, with the separator of
// the workstation's locale, whichever it is.
void TestPaidDays::splitLineReadsLikeTheGrid_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("overtime");
    QTest::newRow("Serbian") << QLocale(QLocale::Serbian, QLocale::LatinScript, QLocale::Serbia) << "1,50";
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates) << "1.50";
}

void TestPaidDays::splitLineReadsLikeTheGrid()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, overtime);
    // Set before the fixture and the window are built, so that whatever they take from the default
    // locale is already the one under test.
    QLocale::setDefault(locale);
    Days t;
    t.addDay(1, 1, QDate(2026, 12, 11), 9, 30, 10.0);
    t.open();
    t.login("sefica", "s1");
    t.showDay(QDate(2026, 12, 11));
    // Moves to the record first: the split line describes the focused record, and the cell's text
    // below is read from the current row, so both figures belong to the same record.
    QVERIFY(t.time().locate("EVID", Value::fromInt(1)));
    GridColumn* column = t.timeGrid()->column("cxGridDBEvidVremenaPREKOVREMENI_SATI");
    QCOMPARE(column->displayText(t.time().currentRow()), overtime);
    // The trailing space closes the figure, so a longer one that merely starts with "1,50" would
    // not pass.
    QVERIFY2(t.split().contains("prekovremeni " + overtime + " "), qPrintable(t.split()));
}

void TestPaidDays::splitText_data()
{
    QTest::addColumn<int>("hours");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<double>("norm");
    QTest::addColumn<int>("off"); // DayOff::Kind
    QTest::addColumn<QString>("holiday");
    QTest::addColumn<QString>("line");
    const int none = int(DayOff::Kind::None), weekend = int(DayOff::Kind::Weekend),
              holiday = int(DayOff::Kind::Holiday);
    // The expected figures follow one pattern. With m as the smaller of worked hours and norm, a
    // working day has regular = m up to 8, overtime = the rest of m, additional = norm beyond the
    // worked hours. For 9:30 and 10,00, m is 9.5, giving 8, 1.5 and 0.5. On a weekend or holiday
    // the whole of m is overtime.
    const auto row = [](const char* name, int hours, int minutes, double norm, int off,
                        const char* holidayName, const char* line) {
        QTest::newRow(name) << hours << minutes << norm << off << QString::fromUtf8(holidayName)
                            << QString::fromUtf8(line);
    };
    // The classification's worked examples.
    row("over 8, more norm", 9, 30, 10.0, none, "",
        "radio 9:30 h, norma 10,00 h → redovni 8,00 + prekovremeni 1,50 + "
        "dodatni 0,50");
    row("over 8, norm between", 9, 30, 9.0, none, "",
        "radio 9:30 h, norma 9,00 h → redovni 8,00 + prekovremeni 1,00 + "
        "dodatni 0,00");
    // The norm caps the counted time: 9:30 at work with a norm of 6 gives 6 regular hours and no
    // overtime, although more than 8 hours were worked.
    row("norm under 8", 9, 30, 6.0, none, "",
        "radio 9:30 h, norma 6,00 h → redovni 6,00 + prekovremeni 0,00 + dodatni 0,00");
    row("10 h, 9.5 norm", 10, 0, 9.5, none, "",
        "radio 10:00 h, norma 9,50 h → redovni 8,00 + prekovremeni 1,50 + "
        "dodatni 0,00");
    row("8 and 8", 8, 0, 8.0, none, "",
        "radio 8:00 h, norma 8,00 h → redovni 8,00 + prekovremeni 0,00 + dodatni 0,00");
    row("under 8, more norm", 6, 0, 7.5, none, "",
        "radio 6:00 h, norma 7,50 h → redovni 6,00 + prekovremeni 0,00 + "
        "dodatni 1,50");
    row("no operations", 7, 45, 0.0, none, "",
        "radio 7:45 h, norma 0,00 h → redovni 0,00 + prekovremeni 0,00 + "
        "dodatni 0,00");
    row("24 h", 24, 0, 30.0, none, "",
        "radio 24:00 h, norma 30,00 h → redovni 8,00 + prekovremeni 16,00 + dodatni 6,00");
    row("no time", 0, 0, 2.0, none, "",
        "radio 0:00 h, norma 2,00 h → redovni 0,00 + prekovremeni 0,00 + dodatni 2,00");
    // Checks rounding: 8:01 is 8.0167 hours, so overtime is 0.0167, shown as 0,02, and additional
    // is 10 − 8.0167 = 1.9833, shown as 1,98.
    row("one minute over", 8, 1, 10.0, none, "",
        "radio 8:01 h, norma 10,00 h → redovni 8,00 + prekovremeni 0,02 + "
        "dodatni 1,98");
    // Sixty minutes are carried into the hour: 23 h 60 min must read as 24:00 and be divided as 24
    // hours, 8 regular and 16 overtime.
    row("60 minutes", 23, 60, 24.0, none, "",
        "radio 24:00 h, norma 24,00 h → redovni 8,00 + prekovremeni 16,00 + "
        "dodatni 0,00");
    row("Saturday, less norm", 5, 0, 3.0, weekend, "",
        "radio 5:00 h, norma 3,00 h, vikend: redovnih nema → prekovremeni "
        "3,00 + dodatni 0,00");
    row("Saturday, tie", 4, 0, 4.0, weekend, "",
        "radio 4:00 h, norma 4,00 h, vikend: redovnih nema → prekovremeni 4,00 + "
        "dodatni 0,00");
    row("Sunday, more norm", 4, 0, 6.0, weekend, "",
        "radio 4:00 h, norma 6,00 h, vikend: redovnih nema → prekovremeni "
        "4,00 + dodatni 2,00");
    row("holiday", 9, 30, 10.0, holiday, "Nova godina",
        "radio 9:30 h, norma 10,00 h, praznik Nova godina: redovnih nema → prekovremeni "
        "9,50 + dodatni 0,50");
    // Without a name the line says just "praznik", with no blank left in front of the colon.
    row("holiday without a name", 3, 0, 2.0, holiday, "",
        "radio 3:00 h, norma 2,00 h, praznik: redovnih nema → "
        "prekovremeni 2,00 + dodatni 0,00");
}

void TestPaidDays::splitText()
{
    QFETCH(int, hours);
    QFETCH(int, minutes);
    QFETCH(double, norm);
    QFETCH(int, off);
    QFETCH(QString, holiday);
    QFETCH(QString, line);
    const DayOff dayOff{DayOff::Kind(off), holiday};
    // The kel:: prefix is required: inside this class the plain name finds the test method
    // splitText() and hides the function being tested. Weekend and holiday both reach
    // classifyDay() as the same "off" flag; the kind and the name affect the wording alone.
    QCOMPARE(kel::splitText(classifyDay(hours, minutes, dayOff.isOff(), norm), dayOff), line);
}

void TestPaidDays::storedBeforeTheHoliday()
{
    // Friday 11.12.2026 became a holiday after its record was stored with the weekday's division: the line
    // explains what is stored until the day is divided again; then it names the holiday.
    const QDate friday(2026, 12, 11), saturday(2026, 12, 12);
    const DayOff holiday{DayOff::Kind::Holiday, QStringLiteral("Dan radnji")};
    // The order is regular, overtime, additional. Both sets add up to the norm of 10 and differ in
    // where the first 8 hours went, so the stored kinds are what tells recordSplitText() which
    // rules the record was divided by.
    const HourKinds weekdayStored{8, 1.5, 0.5}, holidayStored{0, 9.5, 0.5};
    COMPARE_LINE(recordSplitText(9, 30, 10, weekdayStored, friday, holiday),
                 "radio 9:30 h, norma 10,00 h → redovni 8,00 + prekovremeni 1,50 + dodatni 0,50");
    COMPARE_LINE(
        recordSplitText(9, 30, 10, holidayStored, friday, holiday),
        "radio 9:30 h, norma 10,00 h, praznik Dan radnji: redovnih nema → prekovremeni 9,50 + dodatni 0,50");
    // A record whose stored kinds match neither (changed by hand) is explained by today's rules.
    COMPARE_LINE(
        recordSplitText(9, 30, 10, HourKinds{1, 1, 1}, friday, holiday),
        "radio 9:30 h, norma 10,00 h, praznik Dan radnji: redovnih nema → prekovremeni 9,50 + dodatni 0,50");
    // A holiday on a Saturday never had regular hours.
    COMPARE_LINE(
        recordSplitText(4, 0, 6, HourKinds{0, 4, 2}, saturday, holiday),
        "radio 4:00 h, norma 6,00 h, praznik Dan radnji: redovnih nema → prekovremeni 4,00 + dodatni 2,00");
}

// A day of leave says so, not "radio 0:00 h"; leave beside worked time follows the split.
void TestPaidDays::leaveDaysSayWhatTheyAre_data()
{
    QTest::addColumn<int>("hours");
    QTest::addColumn<double>("norm");
    QTest::addColumn<double>("sick");
    QTest::addColumn<double>("annual");
    QTest::addColumn<QString>("line");
    // With neither work nor norm the split part disappears completely and the leave stands alone;
    // in the mixed row below it is appended after a semicolon.
    QTest::newRow("sick day") << 0 << 0.0 << 8.0 << 0.0 << "bolovanje 8,00 h";
    QTest::newRow("annual leave") << 0 << 0.0 << 0.0 << 8.0 << "godisnji odmor 8,00 h";
    QTest::newRow("half a day of each") << 4 << 4.0 << 0.0 << 4.0
                                        << "radio 4:00 h, norma 4,00 h → redovni 4,00 + prekovremeni 0,00 + "
                                           "dodatni 0,00; godisnji odmor 4,00 h";
    QTest::newRow("work alone")
        << 8 << 8.0 << 0.0 << 0.0
        << "radio 8:00 h, norma 8,00 h → redovni 8,00 + prekovremeni 0,00 + dodatni 0,00";
}

void TestPaidDays::leaveDaysSayWhatTheyAre()
{
    QFETCH(int, hours);
    QFETCH(double, norm);
    QFETCH(double, sick);
    QFETCH(double, annual);
    QFETCH(QString, line);
    const QDate monday(2026, 12, 14);
    // The flag false and the empty DayOff passed below must agree with the date, a Monday;
    // otherwise the stored division would not be the one the line has to explain.
    const HourKinds stored = classifyDay(hours, 0, false, norm).result;
    AbsenceHours absences;
    absences.sick = sick;
    absences.annual = annual;
    COMPARE_LINE(recordLineText(hours, 0, norm, stored, monday, DayOff{}, absences), line);
}

void TestPaidDays::splitLineFollowsTheRecord()
{
    Days t;
    t.open();
    t.login("pera", "p1");
    // With nothing entered for the day yet, the line is empty and does not show a row of zeros.
    COMPARE_LINE(t.split(), QString());
    t.enterHours("9", "30");
    // Hours without operations have no norm, and the norm limits what is counted, so all three
    // kinds stay at zero until an operation is entered.
    COMPARE_LINE(t.split(), "radio 9:30 h, norma 0,00 h → redovni 0,00 + prekovremeni 0,00 + dodatni 0,00");
    t.enterOperation("20", "8");
    COMPARE_LINE(t.split(), "radio 9:30 h, norma 8,00 h → redovni 8,00 + prekovremeni 0,00 + dodatni 0,00");
    t.enterOperation("20", "2");
    QVERIFY2(t.fx.prompt.shown.isEmpty(), qPrintable(t.fx.prompt.texts().join(" | ")));
    // The norms of the two operations add up: 8 + 2 = 10 against 9.5 hours worked, so the line
    // changes to 8, 1.5 and 0.5 without the hours being typed again.
    COMPARE_LINE(t.split(), "radio 9:30 h, norma 10,00 h → redovni 8,00 + prekovremeni 1,50 + dodatni 0,50");

    // The supervisor's day view of a Sunday: the line follows the focused row.
    t.addDay(10, 1, QDate(2026, 12, 13), 4, 0, 6.0);
    t.addDay(11, 2, QDate(2026, 12, 13), 2, 0, 1.0);
    t.w->access->Logout(false);
    QVERIFY(!t.w->access->isLoggedIn());
    t.login("sefica", "s1");
    t.showDay(QDate(2026, 12, 13));
    // The supervisor's view shows the records of both employees for that day, where an employee's
    // login is concerned with his own.
    QCOMPARE(t.time().rowCount(), 2);
    QVERIFY(t.time().locate("EVID", Value::fromInt(10)));
    COMPARE_LINE(t.split(),
                 "radio 4:00 h, norma 6,00 h, vikend: redovnih nema → prekovremeni 4,00 + dodatni 2,00");
    GridView* g = t.timeGrid();
    QTreeView* tv = g->tableView();
    tv->setFocus();
    // The order of the two rows is not assumed: the test looks where record 10 stands and presses
    // the arrow key that leads to the other one.
    const int other = t.time().currentRow() == 0 ? 1 : 0;
    QTest::keyClick(tv, other == 1 ? Qt::Key_Down : Qt::Key_Up);
    QCOMPARE(t.time().value("EVID").toInt(), 11);
    COMPARE_LINE(t.split(),
                 "radio 2:00 h, norma 1,00 h, vikend: redovnih nema → prekovremeni 1,00 + dodatni 0,00");
}

void TestPaidDays::closedDayIsReadOnly()
{
    Days t;
    const QDate day(2026, 11, 20); // a Friday of a paid month
    t.addDay(1, 1, day, 8, 0, 8.0);
    t.closeNovember();
    t.open();
    t.login("sefica", "s1");
    auto* reason = t.fx.find<QLabel>("lblZakljucen");
    QVERIFY(!reason->isVisible());
    GridView* g = t.timeGrid();
    // The view starts on the clock's day in December, which is open, so the grid takes changes
    // here. This proves that the later refusal comes from the chosen day and not from the user's
    // rights.
    QVERIFY(g->editing() && g->inserting() && g->deleting());

    t.showDay(day);
    QVERIFY(reason->isVisible());
    QCOMPARE(reason->text(), novemberClosed);
    QVERIFY(!g->editing() && !g->inserting() && !g->deleting());

    // Typing, a new row and a deletion from the keyboard change nothing.
    QTreeView* tv = g->tableView();
    tv->setFocus();
    // Puts the focus on the hours cell, where a digit would start an edit if the grid allowed one.
    QVERIFY(g->focusRecord(0, g->column("cxGridDBEvidVremenaRADIO_SATI")));
    QTest::keyClick(tv, '5');
    // Sent to whatever has the focus, because an editor opened by the digit would have taken it
    // from the grid; Return would then confirm the value, and the checks below would notice.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClick(tv, Qt::Key_Insert);
    QTest::keyClick(tv, Qt::Key_Delete, Qt::ControlModifier);
    // Browse means that no edit and no new row is left pending, which the row count and the stored
    // value alone would not show.
    QCOMPARE(t.time().state(), DataSet::State::Browse);
    QCOMPARE(t.time().rowCount(), 1);
    QCOMPARE(t.stored(1, "RADIO_SATI"), 8.0);

    // The operations of that day can neither be added nor deleted.
    QVERIFY(t.fx.find<QWidget>("pnlOper")->isVisible());
    t.fx.prompt.clear();
    t.enterOperation("20", "1");
    QCOMPARE(t.fx.prompt.texts(), QStringList{novemberClosed});
    t.fx.prompt.clear();
    t.room().operations()->sdDelOperClick();
    QCOMPARE(t.fx.prompt.texts(), QStringList{novemberClosed}); // refused before any question
    // The one row is the operation addDay() stored with the record: neither the attempt to add nor
    // the attempt to delete changed the table.
    QCOMPARE(t.fx.scalar("select count(*) from evid_operacija").toInt(), 1);

    // December is open: the grid takes changes again and the reason is gone.
    t.showDay(QDate(2026, 12, 10));
    QVERIFY(!reason->isVisible());
    QVERIFY(g->editing() && g->inserting() && g->deleting());
}

void TestPaidDays::saveMeetsAClosingElsewhere()
{
    Days t;
    const QDate day(2026, 11, 20);
    t.addDay(1, 1, day, 8, 0, 8.0);
    t.open();
    t.login("sefica", "s1");
    t.showDay(day);
    GridView* g = t.timeGrid();
    QVERIFY(g->editing());
    QTreeView* tv = g->tableView();
    tv->setFocus();
    QVERIFY(g->focusRecord(0, g->column("cxGridDBEvidVremenaRADIO_SATI")));
    QTest::keyClick(tv, '9');
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Return has confirmed the cell but not saved the row: the change is still pending in the data
    // set, which is the moment the closing has to fall into.
    QCOMPARE(t.time().state(), DataSet::State::Edit);

    // Another workstation closes November before this one saves.
    t.closeNovember();
    t.fx.prompt.clear();
    // Presses Return until the row is saved or a message appears, without assuming how many cells
    // lie before the save. The limit of 8 ends the loop if neither happens, and the comparison
    // below then fails instead of the test hanging.
    for (int i = 0; i < 8 && t.time().state() == DataSet::State::Edit && t.fx.prompt.shown.isEmpty(); ++i)
        QTest::keyClick(tv, Qt::Key_Return);
    QCOMPARE(t.fx.prompt.texts(), QStringList{novemberClosed});
    // Nothing stored, the typed value kept in the row being edited.
    QCOMPARE(t.stored(1, "RADIO_SATI"), 8.0);
    QCOMPARE(t.time().state(), DataSet::State::Edit);
    QCOMPARE(t.time().value("RADIO_SATI").toInt(), 9);
}

void TestPaidDays::holidayHasNoRegularHours()
{
    Days t;
    t.fx.exec("INSERT INTO PRAZNICI (DATUM, NAZIV) VALUES ('15.12.2026', 'Dan radionice')");
    // The holiday and the clock are both set before the window opens, so the day it starts on is
    // already a holiday and the entry is divided by that rule from the first keystroke.
    t.fx.clock.set(QDateTime(QDate(2026, 12, 15), QTime(9, 0))); // a Tuesday
    t.open();
    t.login("pera", "p1");
    t.enterHours("9", "30");
    t.enterOperation("20", "10");
    QVERIFY2(t.fx.prompt.shown.isEmpty(), qPrintable(t.fx.prompt.texts().join(" | ")));
    // The record was created by the window, so its key is read from the current row and then used
    // to check the table itself.
    const int evid = int(t.time().value("EVID").toInt());
    QCOMPARE(t.stored(evid, "REDOVNI_SATI"), 0.0);
    QCOMPARE(t.stored(evid, "PREKOVREMENI_SATI"), 9.5);
    QCOMPARE(t.stored(evid, "DODATNI_SATI"), 0.5);
    COMPARE_LINE(t.split(),
                 "radio 9:30 h, norma 10,00 h, praznik Dan radionice: redovnih nema → prekovremeni "
                 "9,50 + dodatni 0,50");
}

void TestPaidDays::divideTheDayAgain()
{
    Days t;
    const QDate friday(2026, 12, 11);
    t.addDay(1, 1, friday, 9, 30, 10.0); // R 8, O 1.5, D 0.5 as a weekday
    t.addDay(2, 2, friday, 6, 0, 4.0);   // R 4
    // The same hours on the day before serve as a control: the new division must not reach this
    // record.
    t.addDay(3, 1, QDate(2026, 12, 10), 9, 30, 10.0);
    t.fx.exec("INSERT INTO PRAZNICI (DATUM, NAZIV) VALUES ('11.12.2026', 'Dan radnji')");
    t.open();
    t.login("sefica", "s1");
    auto* again = t.fx.find<QAbstractButton>("sbPonovoPodeli");
    QVERIFY(again->isVisible());
    t.showDay(friday);
    QVERIFY(t.time().locate("EVID", Value::fromInt(1)));
    // Stored before the day became a holiday, and so explained.
    COMPARE_LINE(t.split(), "radio 9:30 h, norma 10,00 h → redovni 8,00 + prekovremeni 1,50 + dodatni 0,50");
    QCOMPARE(t.stored(1, "REDOVNI_SATI"), 8.0);

    // Asked first: No changes nothing.
    const QString question = "Ponovo podeliti dan 11.12.2026?\nSvi zapisi tog dana (2) bice podeljeni na "
                             "redovne, prekovremene i dodatne sate po danasnjim pravilima i listi praznika.";
    // No answer is queued for this click, and the question then counts as declined. The number in
    // it covers the records of both employees.
    QTest::mouseClick(again, Qt::LeftButton);
    QCOMPARE(t.fx.prompt.texts(), QStringList{question});
    QCOMPARE(t.stored(1, "REDOVNI_SATI"), 8.0);
    QCOMPARE(t.stored(2, "REDOVNI_SATI"), 4.0);
    t.fx.prompt.clear();
    // The answer has to be waiting before the click, because the question is asked and answered
    // while the click is being handled.
    t.fx.prompt.answers.enqueue(PromptAnswer::Yes);
    QTest::mouseClick(again, Qt::LeftButton);
    QCOMPARE(t.fx.prompt.texts(), (QStringList{question, "Dan 11.12.2026 je ponovo podeljen: zapisa 2."}));
    QCOMPARE(t.stored(1, "REDOVNI_SATI"), 0.0);
    QCOMPARE(t.stored(1, "PREKOVREMENI_SATI"), 9.5);
    QCOMPARE(t.stored(1, "DODATNI_SATI"), 0.5);
    QCOMPARE(t.stored(2, "REDOVNI_SATI"), 0.0);
    // Six hours were worked but the norm is 4, so 4 hours move from regular to overtime and
    // nothing becomes additional.
    QCOMPARE(t.stored(2, "PREKOVREMENI_SATI"), 4.0);
    QCOMPARE(t.stored(3, "REDOVNI_SATI"), 8.0); // another day is left alone
    // The focus is still on the record chosen before the division, so the line below is again
    // about record 1.
    QCOMPARE(t.time().value("EVID").toInt(), 1);
    COMPARE_LINE(t.split(),
                 "radio 9:30 h, norma 10,00 h, praznik Dan radnji: redovnih nema → prekovremeni 9,50 + "
                 "dodatni 0,50");

    // The change history holds the new division, with who made it.
    const QString update = "from istorija_promena where tabela = 'EVID_VREMENA' and kljuc = 1 and "
                           "kolona = 'REDOVNI_SATI' and akcija = 'U'";
    QCOMPARE(t.fx.scalar("select count(*) " + update).toInt(), 1);
    // Read as text and compared as a number, so the check does not depend on how many decimals the
    // history writes.
    QCOMPARE(t.fx.scalar("select stara " + update).toString().toDouble(), 8.0);
    QCOMPARE(t.fx.scalar("select nova " + update).toString().toDouble(), 0.0);
    QCOMPARE(t.fx.scalar("select korisnik " + update).toString(), QString("Sefica Sandra"));

    // A closed month is not divided again, and not asked about.
    t.addDay(4, 1, QDate(2026, 11, 20), 9, 30, 10.0);
    // The holiday is added so that a new division would change the record: 8 regular hours would
    // become 0. The unchanged 8.0 at the end therefore proves the refusal.
    t.fx.exec("INSERT INTO PRAZNICI (DATUM, NAZIV) VALUES ('20.11.2026', 'Dan kasnije upisan')");
    t.closeNovember();
    t.showDay(QDate(2026, 11, 20));
    t.fx.prompt.clear();
    QTest::mouseClick(again, Qt::LeftButton);
    QCOMPARE(t.fx.prompt.texts(), QStringList{novemberClosed});
    QCOMPARE(t.stored(4, "REDOVNI_SATI"), 8.0);
}

void TestPaidDays::onlyASupervisorDividesAgain()
{
    Days t;
    // Puts the clock on the record's own day, so the employee logs in on the day whose division is
    // at stake.
    t.fx.clock.set(QDateTime(QDate(2026, 12, 11), QTime(9, 0)));
    t.addDay(1, 1, QDate(2026, 12, 11), 9, 30, 10.0);
    t.fx.exec("INSERT INTO PRAZNICI (DATUM, NAZIV) VALUES ('11.12.2026', 'Dan radnji')");
    const QString history = "select count(*) from istorija_promena where tabela = 'EVID_VREMENA'";
    // The history may already hold entries from storing the record, so the number before the
    // attempt is kept and compared instead of expecting zero.
    const int before = int(t.fx.scalar(history).toInt());
    t.open();
    t.login("pera", "p1");
    QVERIFY(!t.fx.find<QAbstractButton>("sbPonovoPodeli")->isVisible());
    // Called directly, since the hidden button cannot be clicked: the right has to be checked by
    // the action too and not by the button's visibility alone.
    t.room().sbPonovoPodeliClick();
    QCOMPARE(t.fx.prompt.texts(), QStringList{"Dan ponovo deli samo korisnik sa pravom P3!"});
    QCOMPARE(t.stored(1, "REDOVNI_SATI"), 8.0);
    QCOMPARE(t.fx.scalar(history).toInt(), before);
}

KEL_TEST_MAIN(TestPaidDays)
#include "tst_paiddays.moc"
