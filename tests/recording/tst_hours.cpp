// The "Evidencija" page through its real controls: the hours entry panel, saving and deleting hours, the
// operation panel's visibility, the focus styles of the two grids and the supervisors' day view.
#include "RecordingWindow.h"
#include "access/AccessRoom.h"
#include "recording/RecordingRoom.h"
#include "workbench/GridView.h"
#include "workbench/core/GridColumn.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeView>
#include <QtTest>

using namespace kel;

namespace
{

const QString badHours = QStringLiteral("Pogresno uneta vrednost sati rada!");
const QString badMinutes = QStringLiteral("Pogresno uneta vrednost minuta rada!");
const QString noTime = QStringLiteral("Unesite vrednost sati i/ili minuta rada!");
const QString bad24 = QStringLiteral("Unesite ispravnu vrednost sati i/ili minuta rada!");
const QString askDelete = QStringLiteral("Sigurno zelite brisanje unetih radnih sati?");
const QString hasOperations = QStringLiteral("Obrisite prvo sve unete operacije!");
const QString noEmployee = QStringLiteral("Zaposleni mora biti unet!");
const QString negativeHours = QStringLiteral("Sati ne mogu bito negativni!");

// The recording window with one operation in the catalogue.
struct Hours : test::RecordingWindow {
    Hours() { fx.addOperation(10, "Secenje", "36"); }

    RecordingRoom& room() { return *w->recording; }
    GridView* timeGrid() { return fx.find<GridView>("cxGridVreme"); }

    void login(const QString& user, const QString& pass)
    {
        fx.login(user, pass);
        QVERIFY2(w->access->isLoggedIn(), qPrintable(fx.prompt.texts().join(" | ")));
        // A supervisor's login changes the title bar, which re-creates the window: wait until it is back.
        QApplication::processEvents();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
    }

    // Types into the hours and minutes boxes, each followed by Enter, as the employee does.
    void enterHours(const QString& hours, const QString& minutes)
    {
        QLineEdit* h = box("edtRadioSati");
        QLineEdit* m = box("edtRadioMinuta");
        h->setFocus();
        h->clear();
        QTest::keyClicks(h, hours);
        QTest::keyClick(h, Qt::Key_Return);
        // Enter selected the minutes box's whole text: typing replaces it.
        QCOMPARE(QApplication::focusWidget(), m);
        QCOMPARE(m->selectedText(), m->text());
        if (minutes.isEmpty())
            m->clear();
        else
            QTest::keyClicks(m, minutes);
        QTest::keyClick(m, Qt::Key_Return);
        QApplication::processEvents();
    }

    // Adds a finished operation worth `normHours` to a time record, as another workstation would.
    void addOperationRecord(int eoid, int evid, double normHours)
    {
        RecordingWindow::addOperationRecord(eoid, evid, 10, QStringLiteral("1"), QStringLiteral("36"),
                                            normHours);
    }
    int count(const QString& where = QString())
    {
        return int(fx.scalar(QStringLiteral("select count(*) from evid_vremena ") + where).toInt());
    }
};

} // namespace

class TestHours : public QObject
{
    Q_OBJECT

private slots:
    void entryPanel_data();
    void entryPanel();
    void firstSaveAppendsThenEdits();
    void todaySavedOnAnotherWorkstation();
    void saveDividesTheNormHours();
    void operationPanelFollowsTheRecord();
    void deleteHours();
    void focusStyles();
    void dayViewShowsAllEmployeesOfTheDate();
    void dayViewNewRow();
    void dayViewSaveChecks();
    void dayViewOpensAtEverySupervisorLogin();
    void timeGridColumns();
    void dayViewShowsPatterns();
    void dayViewByKeyboard();
    void employeeGridIsReadOnly();
};

// ---------------------------------------------------------------- the entry panel

void TestHours::entryPanel_data()
{
    QTest::addColumn<QString>("hours");
    QTest::addColumn<QString>("minutes");
    QTest::addColumn<QString>("warning"); // empty: saved
    QTest::addColumn<QString>("focus");

    QTest::newRow("empty hours") << ""
                                 << "0" << badHours << "edtRadioSati";
    QTest::newRow("letter after digits") << "8a"
                                         << "0" << badHours << "edtRadioSati";
    QTest::newRow("negative hours") << "-1"
                                    << "30" << badHours << "edtRadioSati";
    QTest::newRow("25 hours") << "25"
                              << "0" << badHours << "edtRadioSati";
    QTest::newRow("empty minutes") << "8"
                                   << "" << badMinutes << "edtRadioMinuta";
    QTest::newRow("negative minutes") << "8"
                                      << "-5" << badMinutes << "edtRadioMinuta";
    QTest::newRow("61 minutes") << "8"
                                << "61" << badMinutes << "edtRadioMinuta";
    QTest::newRow("bad hours reported first") << "x"
                                              << "x" << badHours << "edtRadioSati";
    QTest::newRow("nothing worked") << "0"
                                    << "0" << noTime << "edtRadioSati";
    QTest::newRow("24 h 1 min") << "24"
                                << "1" << bad24 << "edtRadioSati";
    QTest::newRow("24 h 0 min") << "24"
                                << "0"
                                << ""
                                << "";
    QTest::newRow("23 h 60 min") << "23"
                                 << "60"
                                 << ""
                                 << "";
    QTest::newRow("minutes only") << "0"
                                  << "45"
                                  << ""
                                  << "";
    QTest::newRow("leading blanks and sign") << " +7"
                                             << "05"
                                             << ""
                                             << "";
}

void TestHours::entryPanel()
{
    QFETCH(QString, hours);
    QFETCH(QString, minutes);
    QFETCH(QString, warning);
    QFETCH(QString, focus);

    Hours t;
    t.open();
    t.login("pera", "p1");
    t.fx.prompt.clear();
    t.enterHours(hours, minutes);

    if (!warning.isEmpty()) {
        QCOMPARE(t.fx.prompt.texts(), QStringList{warning});
        QCOMPARE(t.fx.prompt.shown.first().icon, PromptIcon::Warning);
        QCOMPARE(QApplication::focusWidget(), t.fx.find<QWidget>(qPrintable(focus)));
        QCOMPARE(t.count(), 0);
        QVERIFY(!t.time().isEditing());
    } else {
        QVERIFY2(t.fx.prompt.shown.isEmpty(), qPrintable(t.fx.prompt.texts().join(" | ")));
        QCOMPARE(t.count(), 1);
        QCOMPARE(t.day(1, "RADIO_SATI").toInt(), qint64(hours.trimmed().toInt()));
        QCOMPARE(t.day(1, "RADIO_MINUTA").toInt(), qint64(minutes.toInt()));
    }
    // The boxes keep what was typed.
    QCOMPARE(t.box("edtRadioSati")->text(), hours);
    QCOMPARE(t.box("edtRadioMinuta")->text(), minutes);
}

// ---------------------------------------------------------------- saving hours

void TestHours::firstSaveAppendsThenEdits()
{
    Hours t;
    t.addTimeRecord(1, 1, QDateTime(QDate(2026, 12, 11), QTime(7, 0)), 8); // last Friday: not in the view
    t.open();
    t.login("pera", "p1");
    QCOMPARE(t.time().rowCount(), 0);

    t.fx.clock.set(QDateTime(QDate(2026, 12, 14), QTime(15, 42, 10)));
    t.enterHours("9", "30");
    QVERIFY2(t.fx.prompt.shown.isEmpty(), qPrintable(t.fx.prompt.texts().join(" | ")));
    QCOMPARE(t.count(), 2);
    QCOMPARE(t.day(2, "ZAPID").toInt(), 1);
    QCOMPARE(t.day(2, "VREME").toDateTime(), QDateTime(QDate(2026, 12, 14), QTime(15, 42, 10)));
    QCOMPARE(t.day(2, "RADIO_SATI").toInt(), 9);
    QCOMPARE(t.day(2, "RADIO_MINUTA").toInt(), 30);
    // No operations yet: every hour kind is 0.
    for (const char* c : {"REDOVNI_SATI", "PREKOVREMENI_SATI", "DODATNI_SATI", "ZARADJENI_SATI", "SATI_GOD",
                          "SATI_BOL", "SATI_ODS", "SATI_PR"}) {
        QVERIFY2(!t.day(2, c).isNull(), c);
        QCOMPARE(t.day(2, c).toDouble(), 0.0);
    }
    QCOMPARE(t.day(2, "FIKSNI_DEO").toDouble(), 0.0);
    QCOMPARE(t.time().state(), DataSet::State::Browse);
    QCOMPARE(t.time().rowCount(), 1);

    // The operation entry takes over: panel shown, focus in the code box with its text selected.
    QVERIFY(t.fx.find<QWidget>("pnlOper")->isVisible());
    if (auto* op = t.box("edtOpID")) {
        QCOMPARE(QApplication::focusWidget(), op);
        QCOMPARE(op->selectedText(), op->text());
    }

    // A second save changes the same record.
    t.enterHours("7", "15");
    QCOMPARE(t.count(), 2);
    QCOMPARE(t.day(2, "RADIO_SATI").toInt(), 7);
    QCOMPARE(t.day(2, "RADIO_MINUTA").toInt(), 15);
    QCOMPARE(t.day(2, "VREME").toDateTime(), QDateTime(QDate(2026, 12, 14), QTime(15, 42, 10)));
    QCOMPARE(t.time().rowCount(), 1);
}

// The same employee logged in on two workstations, neither with a record of today on screen: the second
// "Zapamti" shows the record the first one saved and, when told to, edits it instead of adding another
// one for the day.
void TestHours::todaySavedOnAnotherWorkstation()
{
    Hours t;
    t.addTimeRecord(1, 1, QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)), 0); // a later fixed-part row
    t.fx.exec("UPDATE EVID_VREMENA SET FIKSNI_DEO = 5000 WHERE EVID = 1");
    t.open();
    t.login("pera", "p1");
    QCOMPARE(t.time().rowCount(), 1);

    // The other workstation saves today's hours, with an operation, after this login.
    t.addTimeRecord(7, 1, QDateTime(QDate(2026, 12, 14), QTime(7, 5)), 5);
    t.addOperationRecord(1, 7, 6.0);
    t.fx.prompt.answers.enqueue(PromptAnswer::Yes);
    t.enterHours("9", "30");
    QCOMPARE(t.fx.prompt.shown.size(), 1);
    QCOMPARE(t.fx.prompt.shown.first().icon, PromptIcon::Question);
    QVERIFY2(t.fx.prompt.lastText().contains("radio sati 5, radio minuta 0"),
             qPrintable(t.fx.prompt.lastText()));
    QCOMPARE(t.count("where ZAPID = 1 and VREME >= '14.12.2026' and VREME < '15.12.2026'"), 1);
    QCOMPARE(t.day(7, "RADIO_SATI").toInt(), 9);
    QCOMPARE(t.day(7, "RADIO_MINUTA").toInt(), 30);
    // Divided with the operation the other workstation stored.
    QCOMPARE(t.day(7, "REDOVNI_SATI").toDouble(), 6.0);
    QCOMPARE(t.day(7, "ZARADJENI_SATI").toDouble(), 6.0);
    QCOMPARE(t.day(1, "RADIO_SATI").toInt(), 0); // the fixed-part row took nothing
    QCOMPARE(t.time().rowCount(), 2);
    QCOMPARE(t.time().value("EVID").toInt(), 7);
    QCOMPARE(t.time().state(), DataSet::State::Browse);
}

void TestHours::saveDividesTheNormHours()
{
    // Monday: 9 h 30 min worked, 10 norm hours -> 8 regular, 1.5 overtime, 0.5 additional.
    Hours t;
    t.open();
    t.login("pera", "p1");
    t.enterHours("9", "30");
    t.addOperationRecord(1, 1, 6.0);
    t.addOperationRecord(2, 1, 4.0);
    t.addTimeRecord(99, 3, QDateTime(QDate(2026, 12, 10), QTime(7, 0)), 8);
    t.addOperationRecord(3, 99, 50.0); // another record's operation
    t.enterHours("9", "30");
    QCOMPARE(t.day(1, "ZARADJENI_SATI").toDouble(), 10.0);
    QCOMPARE(t.day(1, "REDOVNI_SATI").toDouble(), 8.0);
    QCOMPARE(t.day(1, "PREKOVREMENI_SATI").toDouble(), 1.5);
    QCOMPARE(t.day(1, "DODATNI_SATI").toDouble(), 0.5);
    // The grid's record shows the stored state, its total included.
    QCOMPARE(t.time().value("UKUP_SATI").toDouble(), 10.0);

    // Fewer norm hours than regular hours: capped.
    t.fx.exec("delete from evid_operacija where eoid = 1");
    t.enterHours("9", "30");
    QCOMPARE(t.day(1, "REDOVNI_SATI").toDouble(), 4.0);
    QCOMPARE(t.day(1, "PREKOVREMENI_SATI").toDouble(), 0.0);
    QCOMPARE(t.day(1, "DODATNI_SATI").toDouble(), 0.0);
    QCOMPARE(t.day(1, "ZARADJENI_SATI").toDouble(), 4.0);
}

void TestHours::operationPanelFollowsTheRecord()
{
    Hours t;
    t.open();
    QWidget* panel = t.fx.find<QWidget>("pnlOper");
    QVERIFY(!panel->isVisible());
    t.login("pera", "p1");
    QVERIFY(!panel->isVisible()); // no record today

    t.enterHours("0", "45");
    QVERIFY(panel->isVisible());

    // While a record is being appended the panel is hidden; cancelling shows it again.
    t.time().append();
    QVERIFY(!panel->isVisible());
    t.time().cancel();
    QVERIFY(panel->isVisible());

    // A current record with 0 hours and 0 minutes (saved by a supervisor) hides it.
    t.fx.exec("update evid_vremena set radio_minuta = 0 where evid = 1");
    t.time().refreshCurrent();
    QVERIFY(!panel->isVisible());

    t.time().close();
    QVERIFY(!panel->isVisible());
}

void TestHours::deleteHours()
{
    Hours t;
    t.open();
    t.login("pera", "p1");
    t.enterHours("8", "0");
    t.addOperationRecord(1, 1, 2.0);
    auto* del = t.fx.find<QAbstractButton>("sbDelSate");

    // No: nothing happens.
    t.fx.prompt.clear();
    t.fx.prompt.answers.enqueue(PromptAnswer::No);
    QTest::mouseClick(del, Qt::LeftButton);
    QCOMPARE(t.fx.prompt.texts(), QStringList{askDelete});
    QCOMPARE(t.fx.prompt.shown.first().icon, PromptIcon::Question);
    QCOMPARE(t.count(), 1);

    // Yes, but the record has an operation: refused, the focus stays where it was.
    t.box("edtRadioMinuta")->setFocus();
    t.fx.prompt.clear();
    t.fx.prompt.answers.enqueue(PromptAnswer::Yes);
    QTest::mouseClick(del, Qt::LeftButton);
    QCOMPARE(t.fx.prompt.texts(), (QStringList{askDelete, hasOperations}));
    QCOMPARE(t.fx.prompt.shown.last().icon, PromptIcon::Warning);
    QCOMPARE(t.count(), 1);
    QCOMPARE(t.time().rowCount(), 1);
    QCOMPARE(t.time().state(), DataSet::State::Browse);
    QCOMPARE(QApplication::focusWidget(), t.box("edtRadioMinuta"));

    // Without operations it goes, and the focus returns to the hours box.
    t.fx.exec("delete from evid_operacija");
    t.w->dm().qryEvidOperacija.close();
    t.fx.prompt.clear();
    t.fx.prompt.answers.enqueue(PromptAnswer::Yes);
    QTest::mouseClick(del, Qt::LeftButton);
    QCOMPARE(t.fx.prompt.texts(), QStringList{askDelete});
    QCOMPARE(t.count(), 0);
    QCOMPARE(t.time().rowCount(), 0);
    QCOMPARE(QApplication::focusWidget(), t.box("edtRadioSati"));
    QVERIFY(!t.fx.find<QWidget>("pnlOper")->isVisible());

    // The next save appends a new record again.
    t.enterHours("6", "0");
    QCOMPARE(t.count(), 1);
}

void TestHours::focusStyles()
{
    Hours t;
    t.open();
    GridView* timeView = t.timeGrid();
    auto* opsView = t.fx.find<GridView>("cxGrid1");
    QVERIFY(!timeView->inactiveBackground());
    if (opsView) QVERIFY(opsView->inactiveBackground());
    t.login("pera", "p1");
    t.enterHours("8", "0");

    auto check = [&](QWidget* target, bool timeActive) {
        target->setFocus();
        QApplication::processEvents();
        QCOMPARE(timeView->inactiveBackground(), !timeActive);
        if (opsView) QCOMPARE(opsView->inactiveBackground(), timeActive);
    };
    if (auto* op = t.box("edtOpID")) check(op, false);
    check(t.box("edtRadioSati"), true);
    if (opsView) check(opsView->tableView(), false);
    check(t.box("edtRadioMinuta"), true);
    for (const char* name : {"edtKolicina", "edtNap"})
        if (auto* w = t.fx.find<QWidget>(name)) {
            check(w, false);
            check(timeView->tableView(), true);
        }
}

// ---------------------------------------------------------------- the day view

void TestHours::dayViewShowsAllEmployeesOfTheDate()
{
    Hours t;
    const QDate day(2026, 12, 10);
    t.addTimeRecord(1, 1, QDateTime(day, QTime(0, 0)), 8);
    t.addTimeRecord(2, 3, QDateTime(day, QTime(23, 59, 59)), 6);
    t.addTimeRecord(3, 1, QDateTime(day.addDays(1), QTime(0, 0)), 7);
    t.addTimeRecord(4, 3, QDateTime(day.addDays(-1), QTime(23, 59)), 5);
    t.addTimeRecord(5, 1, QDateTime(QDate(2026, 12, 14), QTime(8, 0)), 4);
    t.open();
    t.login("sefica", "s1");

    // The supervisor's page: date box on today, no entry panel, the day view of today.
    auto* date = t.fx.find<QDateEdit>("edtNaDan");
    QVERIFY(date->isVisible());
    QVERIFY(t.fx.find<QWidget>("lblNaDan")->isVisible());
    QVERIFY(!t.fx.find<QWidget>("pnlZap")->isVisible());
    QCOMPARE(date->date(), QDate(2026, 12, 14));
    QCOMPARE(t.time().rowCount(), 1);
    QCOMPARE(t.time().value("EVID").toInt(), 5);

    // Choosing another date shows every employee's records of that date only.
    date->setDate(day);
    QCOMPARE(t.time().rowCount(), 2);
    QList<qint64> keys;
    for (int r = 0; r < t.time().rowCount(); ++r)
        keys << t.time().cell(r, t.time().fieldIndex("EVID")).toInt();
    std::sort(keys.begin(), keys.end());
    QCOMPARE(keys, (QList<qint64>{1, 2}));
    QCOMPARE(t.time().currentRow(), 0);

    // The employee column names every employee, though this supervisor may not edit employees.
    GridColumn* employee = t.timeGrid()->column("cxGridDBEvidVremenaZAPID");
    QVERIFY(employee->isVisible());
    QVERIFY(t.w->dm().qryKorisnici.isOpen());
    QStringList names;
    for (int r = 0; r < t.time().rowCount(); ++r)
        names << employee->displayText(r);
    names.sort();
    QCOMPARE(names, (QStringList{"Marko Markovic", "Petar Petrovic"}));
    QVERIFY(t.fx.prompt.shown.isEmpty());
}

void TestHours::dayViewNewRow()
{
    Hours t;
    t.open();
    t.login("sefica", "s1");
    const QDate day(2026, 12, 12); // a Saturday
    t.fx.find<QDateEdit>("edtNaDan")->setDate(day);
    QCOMPARE(t.time().rowCount(), 0);

    // A new row in the grid starts with 8 hours, no employee and the chosen date at midnight.
    GridView* grid = t.timeGrid();
    QVERIFY(grid->editing() && grid->inserting());
    grid->tableView()->setFocus();
    QTest::keyClick(grid->tableView(), Qt::Key_Insert);
    QCOMPARE(t.time().state(), DataSet::State::Insert);
    QCOMPARE(t.time().value("RADIO_SATI").toInt(), 8);
    QVERIFY(t.time().isNull("ZAPID"));
    QVERIFY(t.time().isNull("RADIO_MINUTA"));
    QCOMPARE(t.time().value("VREME").toDateTime(), QDateTime(day, QTime(0, 0)));
    QVERIFY(t.time().isNull("EVID")); // the database gives the key when the record is stored
    QVERIFY(!t.fx.find<QWidget>("pnlOper")->isVisible());

    // Without an employee it cannot be saved; the row stays in edit with its values and the filled blanks.
    t.fx.prompt.clear();
    QVERIFY(!grid->guarded([&] { t.time().post(); }));
    QCOMPARE(t.fx.prompt.texts(), QStringList{noEmployee});
    QCOMPARE(t.fx.prompt.shown.first().icon, PromptIcon::Error);
    QCOMPARE(t.time().state(), DataSet::State::Insert);
    QCOMPARE(t.time().value("RADIO_SATI").toInt(), 8);
    QCOMPARE(t.time().value("RADIO_MINUTA").toInt(), 0);
    QVERIFY(!t.time().isNull("SATI_GOD"));
    QCOMPARE(t.count(), 0);

    // With an employee it is saved and divided as a weekend day: no regular hours.
    t.time().setValue("ZAPID", Value::fromInt(3));
    QVERIFY(grid->guarded([&] { t.time().post(); }));
    QCOMPARE(t.count(), 1);
    QCOMPARE(t.day(1, "ZAPID").toInt(), 3);
    QCOMPARE(t.day(1, "VREME").toDateTime(), QDateTime(day, QTime(0, 0)));
    QCOMPARE(t.day(1, "RADIO_SATI").toInt(), 8);
    QCOMPARE(t.day(1, "REDOVNI_SATI").toDouble(), 0.0);
    // A supervisor's save never jumps to the operation entry.
    if (auto* op = t.box("edtOpID")) QVERIFY(QApplication::focusWidget() != op);
}

void TestHours::dayViewSaveChecks()
{
    Hours t;
    const QDate day(2026, 12, 10);
    t.addTimeRecord(1, 1, QDateTime(day, QTime(0, 0)), 8);
    t.open();
    t.login("sefica", "s1");
    t.fx.find<QDateEdit>("edtNaDan")->setDate(day);
    GridView* grid = t.timeGrid();
    QCOMPARE(t.time().rowCount(), 1);

    auto save = [&](const Value& hours, const Value& minutes) {
        t.fx.prompt.clear();
        t.time().edit();
        t.time().setValue("RADIO_SATI", hours);
        t.time().setValue("RADIO_MINUTA", minutes);
        return grid->guarded([&] { t.time().post(); });
    };
    // Negative hours are reported before negative minutes, and the record stays in edit.
    QVERIFY(!save(Value::fromInt(-1), Value::fromInt(-5)));
    QCOMPARE(t.fx.prompt.texts(), QStringList{negativeHours});
    QCOMPARE(t.time().state(), DataSet::State::Edit);
    QCOMPARE(t.time().value("RADIO_SATI").toInt(), -1);
    QVERIFY(!save(Value::fromInt(2), Value::fromInt(-5)));
    QCOMPARE(t.fx.prompt.texts(), QStringList{"Minuti ne mogu bito negativni!"});
    QCOMPARE(t.day(1, "RADIO_SATI").toInt(), 8);

    // Only the entry panel limits the ranges: 30 hours and 90 minutes pass here (Thursday: 8 regular).
    t.addOperationRecord(1, 1, 40.0);
    QVERIFY(save(Value::fromInt(30), Value::fromInt(90)));
    QVERIFY(t.fx.prompt.shown.isEmpty());
    QCOMPARE(t.day(1, "RADIO_SATI").toInt(), 30);
    QCOMPARE(t.day(1, "RADIO_MINUTA").toInt(), 90);
    QCOMPARE(t.day(1, "REDOVNI_SATI").toDouble(), 8.0);
    QCOMPARE(t.day(1, "PREKOVREMENI_SATI").toDouble(), 23.5);
    QCOMPARE(t.day(1, "DODATNI_SATI").toDouble(), 8.5);

    // A supervisor may save 0 hours and 0 minutes.
    QVERIFY(save(Value::fromInt(0), Value::fromInt(0)));
    QCOMPARE(t.day(1, "DODATNI_SATI").toDouble(), 40.0);

    // Deleting in the day view is refused while the record has operations.
    t.w->dm().qryEvidOperacija.close();
    t.fx.prompt.clear();
    QVERIFY(!grid->guarded([&] { t.time().remove(); }));
    QCOMPARE(t.fx.prompt.texts(), QStringList{hasOperations});
    QCOMPARE(t.count(), 1);
}

void TestHours::dayViewOpensAtEverySupervisorLogin()
{
    Hours t;
    t.open();
    t.login("sefica", "s1");
    QCOMPARE(t.time().rowCount(), 0);
    t.w->access->Logout(false);
    QVERIFY(!t.w->access->isLoggedIn());

    // The box still holds today; the next supervisor login opens the day view of today all the same.
    t.addTimeRecord(1, 3, QDateTime(QDate(2026, 12, 14), QTime(10, 0)), 8);
    t.login("sefica", "s1");
    QCOMPARE(t.fx.find<QDateEdit>("edtNaDan")->date(), QDate(2026, 12, 14));
    QVERIFY(t.time().isOpen());
    QCOMPARE(t.time().rowCount(), 1);
    QCOMPARE(t.time().value("EVID").toInt(), 1);
}

void TestHours::timeGridColumns()
{
    Hours t;
    t.open();
    GridView* g = t.timeGrid();
    QCOMPARE(g->viewName(), QString("cxGridDBEvidVremena"));
    struct Col {
        const char* field;
        const char* caption;
        bool focusable;
    };
    const Col expected[] = {{"VREME", "Vreme", true},
                            {"ZAPID", "Zaposleni", true},
                            {"RADIO_SATI", "Radio sati", true},
                            {"RADIO_MINUTA", "Radio minuta", true},
                            {"REDOVNI_SATI", "Redovni sati", false},
                            {"PREKOVREMENI_SATI", "Prekovremeni", false},
                            {"DODATNI_SATI", "Dodatni", false},
                            {"UKUP_SATI", "Ukupno sati", false},
                            {"SATI_GOD", "Sati god. odm.", true},
                            {"SATI_BOL", "Sati bolovanja", true},
                            {"SATI_ODS", "Sati odsustva", true},
                            {"SATI_PR", "Sati praznika", true}};
    QCOMPARE(g->columnCount(), int(std::size(expected)));
    for (int i = 0; i < g->columnCount(); ++i) {
        GridColumn* c = g->columnAt(i);
        QCOMPARE(c->objectName(), QStringLiteral("cxGridDBEvidVremena") + QLatin1String(expected[i].field));
        QCOMPARE(c->fieldName(), QLatin1String(expected[i].field));
        QCOMPARE(c->caption(), QLatin1String(expected[i].caption));
        QCOMPARE(c->isFocusable(), expected[i].focusable);
        QCOMPARE(c->isEditable(), expected[i].focusable);
    }
    QCOMPARE(g->column("cxGridDBEvidVremenaVREME")->editor(), EditorKind::DateTime);
    QCOMPARE(g->column("cxGridDBEvidVremenaZAPID")->editor(), EditorKind::Lookup);
    QCOMPARE(g->column("cxGridDBEvidVremenaZAPID")->lookupSource(), &t.w->dm().qryKorisnici);
    QVERIFY(!g->navigatorVisible() && !g->footerVisible() && !g->groupByBoxVisible());
    QVERIFY(g->rowIndicatorVisible() && g->evenOddStyles());
}

// Every hour column in its pattern (no raw double beside a rounded one), the time on the 24-hour clock
// whatever the locale; the fixed pay part in the overview as money, like the pay beside it.
void TestHours::dayViewShowsPatterns()
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); // 12-hour clock by default
    Hours t;
    const QDate day(2026, 12, 10);
    t.fx.exec("INSERT INTO EVID_VREMENA (EVID, ZAPID, VREME, RADIO_SATI, RADIO_MINUTA, REDOVNI_SATI, "
              "PREKOVREMENI_SATI, DODATNI_SATI, SATI_GOD, SATI_BOL, SATI_ODS, ZARADJENI_SATI, SATI_PR, "
              "FIKSNI_DEO) VALUES (1, 1, '10.12.2026 13:05', 1, 2, 1.0358333333333334, 0, 1234.5, 0, 0.25, "
              "0, 1235.5358333333333, 0, 0)");
    t.fx.exec("INSERT INTO EVID_VREMENA (EVID, ZAPID, VREME, RADIO_SATI, RADIO_MINUTA, REDOVNI_SATI, "
              "PREKOVREMENI_SATI, DODATNI_SATI, SATI_GOD, SATI_BOL, SATI_ODS, ZARADJENI_SATI, SATI_PR, "
              "FIKSNI_DEO) VALUES (2, 3, '10.12.2026 00:00', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 15000)");
    t.fx.exec("UPDATE ZAPOSLENI SET VREDNOST_SATA = 100");
    t.open();
    t.login("sefica", "s1");
    t.fx.find<QDateEdit>("edtNaDan")->setDate(day);
    QCOMPARE(t.time().rowCount(), 2);
    QVERIFY(t.time().locate("EVID", Value::fromInt(1)));
    const int row = t.time().currentRow();
    const QPair<const char*, const char*> expected[] = {
        {"VREME", "10.12.2026 13:05"},
        {"RADIO_SATI", "1"},
        {"RADIO_MINUTA", "2"},
        {"REDOVNI_SATI", "1.04"},
        {"PREKOVREMENI_SATI", ""},
        {"DODATNI_SATI", "1,234.50"},
        {"UKUP_SATI", "1,235.79"},
        {"SATI_GOD", ""},
        {"SATI_BOL", "0.25"},
        {"SATI_ODS", ""},
        {"SATI_PR", ""},
    };
    for (const auto& [field, text] : expected)
        QCOMPARE(t.timeGrid()->column(QStringLiteral("cxGridDBEvidVremena") + field)->displayText(row),
                 QString::fromLatin1(text));

    // The overview of that day: the fixed part in money's pattern, an empty cell where there is none.
    t.fx.find<QRadioButton>("rbIzvZap")->setChecked(true);
    t.fx.find<QDateEdit>("edtDatumOd")->setDate(day);
    t.fx.find<QDateEdit>("edtDatumDo")->setDate(day);
    QTest::mouseClick(t.fx.find<QPushButton>("btnFiltriraj"), Qt::LeftButton);
    DataSet& overview = t.w->dm().TableDataSet;
    QCOMPARE(overview.rowCount(), 2);
    GridColumn* fixed = nullptr;
    for (GridColumn* c : t.fx.find<GridView>("cxGrid")->visibleColumnsInOrder())
        if (c->fieldName() == "FIKSNI_DEO") fixed = c;
    QVERIFY(fixed);
    QStringList shown;
    for (int r = 0; r < overview.rowCount(); ++r)
        shown << fixed->displayText(r);
    shown.sort();
    QCOMPARE(shown, (QStringList{"", "15,000.00"}));
    QLocale::setDefault(before);
}

void TestHours::dayViewByKeyboard()
{
    Hours t;
    const QDate day(2026, 12, 10); // a Thursday
    t.addTimeRecord(1, 1, QDateTime(day, QTime(0, 0)), 8);
    t.open();
    t.login("sefica", "s1");
    t.fx.find<QDateEdit>("edtNaDan")->setDate(day);
    GridView* g = t.timeGrid();
    QTreeView* tv = g->tableView();
    tv->setFocus();
    QVERIFY(g->focusRecord(0, g->column("cxGridDBEvidVremenaRADIO_SATI")));

    // Typing opens the cell; Enter moves on, past the columns that take no focus.
    auto type = [&](const QString& text) {
        for (QChar ch : text)
            QTest::keyClick(QApplication::focusWidget(), ch.toLatin1());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents();
    };
    type("30");
    QCOMPARE(g->focusedColumn(), g->column("cxGridDBEvidVremenaRADIO_MINUTA"));
    type("90");
    QCOMPARE(g->focusedColumn(), g->column("cxGridDBEvidVremenaSATI_GOD"));
    QCOMPARE(t.time().state(), DataSet::State::Edit);
    // Enter through the last cells: the end of the last row saves it; the ranges are not limited here.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(tv, Qt::Key_Return);
    QVERIFY2(t.fx.prompt.shown.isEmpty(), qPrintable(t.fx.prompt.texts().join(" | ")));
    QCOMPARE(t.time().state(), DataSet::State::Browse);
    QCOMPARE(t.day(1, "RADIO_SATI").toInt(), 30);
    QCOMPARE(t.day(1, "RADIO_MINUTA").toInt(), 90);
    QCOMPARE(t.day(1, "PREKOVREMENI_SATI").toDouble(), 0.0); // no norm hours yet

    // Down at the last row starts a new row in its first cell.
    QTest::keyClick(tv, Qt::Key_Down);
    QCOMPARE(t.time().state(), DataSet::State::Insert);
    QCOMPARE(g->focusedColumn(), g->column("cxGridDBEvidVremenaVREME"));
    QCOMPARE(t.time().value("VREME").toDateTime(), QDateTime(day, QTime(0, 0)));
}

void TestHours::employeeGridIsReadOnly()
{
    Hours t;
    t.open();
    t.login("pera", "p1");
    t.enterHours("8", "0");
    GridView* g = t.timeGrid();
    QVERIFY(!g->editing() && !g->inserting() && !g->deleting());
    QVERIFY(!g->column("cxGridDBEvidVremenaVREME")->isVisible());
    QVERIFY(!g->column("cxGridDBEvidVremenaSATI_GOD")->isVisible());
    QTreeView* tv = g->tableView();
    tv->setFocus();
    QVERIFY(g->focusRecord(0, g->column("cxGridDBEvidVremenaRADIO_SATI")));
    QTest::keyClick(tv, '5');
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClick(tv, Qt::Key_Down);
    QTest::keyClick(tv, Qt::Key_Insert);
    QCOMPARE(t.time().state(), DataSet::State::Browse);
    QCOMPARE(t.time().rowCount(), 1);
    QCOMPARE(t.day(1, "RADIO_SATI").toInt(), 8);
    QCOMPARE(t.count(), 1);
}

KEL_TEST_MAIN(TestHours)
#include "tst_hours.moc"
