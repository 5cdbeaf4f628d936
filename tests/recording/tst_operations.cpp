// Operation entry through the real controls of the "Evidencija" page on a real database: the keyboard road
// of code, quantity and note, the refusals of the panel, the norm and norm hours given to each saved
// operation, the re-classification of the day after every saved or deleted operation, and the operations
// grid following the current time record.
#include "RecordingWindow.h"
#include "access/AccessRoom.h"
#include "recording/OperationsPanel.h"
#include "recording/RecordingRoom.h"
#include "workbench/GridView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

using namespace kel;

namespace
{

const QString badCode = QStringLiteral("Pogresno uneta sifra operacije!");
const QString noCode = QStringLiteral("Unesite ID operacije pa pritisnite Enter!");
const QString badQuantity = QStringLiteral("Pogresno uneta kolicina operacije!");
const QString askDelete = QStringLiteral("Sigurno zelite brisanje unete operacije?");
const QString notFound = QStringLiteral("Operacija ne postoji");

// A number as the workstation writes it ("1.5" or "1,5").
QString local(const char* number)
{
    return QString::fromLatin1(number).replace(QLatin1Char('.'), QLocale().decimalPoint());
}

// The recording window with a catalogue of five operations.
struct Ops : test::RecordingWindow {
    explicit Ops(test::Schema schema = test::Schema::Current) : RecordingWindow(schema)
    {
        fx.addOperation(10, "Secenje", "36");    // 100 pieces = 1 norm hour
        fx.addOperation(20, "Brusenje", "3600"); // 1 piece = 1 norm hour
        fx.addOperation(30, "Sitno", "0.5");     // rounds to 0 seconds: no norm hours
        fx.addOperation(40, "Krupno", "1.5");    // rounds to 2 seconds: norm hours
        fx.addOperation(50, "Fino", "1.25");
    }

    QLabel* label() { return fx.find<QLabel>("lblOperacija"); }
    GridView* opsGrid() { return fx.find<GridView>("cxGrid1"); }
    GridColumn* hoursColumn() { return opsGrid()->column("cxGridDBEvidOperacijaZARADJENO_SATI"); }
    QWidget* focus() { return QApplication::focusWidget(); }
    int selectedOpId() { return w->recording->operations()->SelectedOpId; }

    void login(const QString& user, const QString& pass)
    {
        fx.login(user, pass);
        QVERIFY2(w->access->isLoggedIn(), qPrintable(fx.prompt.texts().join(" | ")));
        fx.prompt.clear();
    }

    // The day's hours through the hours panel: hours, Enter, minutes, Enter.
    void enterHours(const QString& hours, const QString& minutes)
    {
        QLineEdit* h = box("edtRadioSati");
        QLineEdit* m = box("edtRadioMinuta");
        h->setFocus();
        h->selectAll();
        QTest::keyClicks(h, hours);
        QTest::keyClick(h, Qt::Key_Return);
        m->selectAll();
        QTest::keyClicks(m, minutes);
        QTest::keyClick(m, Qt::Key_Return);
        QApplication::processEvents();
    }

    // Types into the focused box (its selected text is replaced) and presses Enter.
    void typeEnter(const QString& text)
    {
        QWidget* w = focus();
        QVERIFY(w);
        if (!text.isEmpty()) QTest::keyClicks(w, text);
        QTest::keyClick(w, Qt::Key_Return);
        QApplication::processEvents();
    }

    // One operation by the keyboard alone, starting in the code box.
    void enterOperation(const QString& code, const QString& quantity, const QString& note = QString())
    {
        QCOMPARE(focus(), box("edtOpID"));
        typeEnter(code);
        QCOMPARE(focus(), box("edtKolicina"));
        typeEnter(quantity);
        QCOMPARE(focus(), box("edtNap"));
        typeEnter(note);
    }

    // An operation as another workstation stores it (the norm given as 1 second).
    void addOperationRecord(int eoid, int evid, int opid, const char* quantity, double normHours)
    {
        RecordingWindow::addOperationRecord(eoid, evid, opid, QLatin1String(quantity), QStringLiteral("1"),
                                            normHours);
    }
    Value operation(int eoid, const char* column)
    {
        return fx.scalar(QStringLiteral("select %1 from evid_operacija where eoid = %2")
                             .arg(QLatin1String(column))
                             .arg(eoid));
    }
    int operationCount()
    {
        return int(fx.scalar(QStringLiteral("select count(*) from evid_operacija")).toInt());
    }
    void compareDay(int evid, double r, double o, double d, double n)
    {
        QCOMPARE(day(evid, "REDOVNI_SATI").toDouble(), r);
        QCOMPARE(day(evid, "PREKOVREMENI_SATI").toDouble(), o);
        QCOMPARE(day(evid, "DODATNI_SATI").toDouble(), d);
        QCOMPARE(day(evid, "ZARADJENI_SATI").toDouble(), n);
    }
    QString footer() { return opsGrid()->footerText(hoursColumn()); }
};

} // namespace

class TestOperations : public QObject
{
    Q_OBJECT

private slots:
    void panelAndGridAtStart();
    void keyboardRoadOfTwoOperations();
    void operationsReclassifyTheDay();
    void deleteOperations();
    void codeEntry_data();
    void codeEntry();
    void quantityEntry_data();
    void quantityEntry();
    void saveNeedsAnAcceptedCode();
    void normAndNormHoursAtSave();
    void beforePostChecks();
    void pendingDayEditDoesNotBlockTheOperation();
    void dayTouchedOnAnotherWorkstation_data();
    void dayTouchedOnAnotherWorkstation();
    void failedWriteLeavesNoHalfRow();
    void dayViewMovesReloadTheOperations();
};

// ---------------------------------------------------------------- look

void TestOperations::panelAndGridAtStart()
{
    Ops t;
    t.open();
    QCOMPARE(t.box("edtOpID")->text(), QStringLiteral("0"));
    QCOMPARE(t.box("edtKolicina")->text(), QStringLiteral("0"));
    QCOMPARE(t.box("edtNap")->text(), QString());
    QCOMPARE(t.label()->text(), QStringLiteral("..."));
    QCOMPARE(t.fx.find<QLabel>("cxLabel1")->text(), QStringLiteral("Operacija:"));
    QCOMPARE(t.fx.find<QLabel>("lblKolicina")->text(), QStringLiteral("Kolicina:"));
    QCOMPARE(t.fx.find<QLabel>("cxLabel2")->text(), QStringLiteral("Nap:"));
    for (const char* b : {"sbSaveOper", "sdDelOper"}) {
        auto* button = t.fx.find<QAbstractButton>(b);
        QVERIFY(button);
        QVERIFY(button->text().isEmpty());
        QVERIFY(!button->icon().isNull());
    }
    QCOMPARE(t.selectedOpId(), 0);

    GridView* g = t.opsGrid();
    QVERIFY(g);
    QCOMPARE(g->viewName(), QStringLiteral("cxGridDBEvidOperacija"));
    QVERIFY(g->parentWidget() == t.fx.find<QWidget>("cxGrid1Host"));
    QStringList names, captions;
    for (GridColumn* c : g->visibleColumnsInOrder()) {
        names << c->objectName();
        captions << c->caption();
    }
    QCOMPARE(names, (QStringList{"cxGridDBEvidOperacijaColumn1", "cxGridDBEvidOperacijaOPID",
                                 "cxGridDBEvidOperacijaKOLICINA", "cxGridDBEvidOperacijaNAPOMENA",
                                 "cxGridDBEvidOperacijaZARADJENO_SATI", "cxGridDBEvidOperacijaNORMA"}));
    QCOMPARE(captions, (QStringList{"ID", "Operacija", "Kolicina", "Napomena", "Norma sati", "Norma (sek)"}));
    QVERIFY(!g->editing() && !g->inserting() && !g->deleting());
    QVERIFY(g->footerVisible());
    QVERIFY(!g->navigatorVisible());
    QVERIFY(!g->groupByBoxVisible());
    QVERIFY(g->rowIndicatorVisible());
    QVERIFY(g->inactiveBackground());
    QVERIFY(!t.hoursColumn()->isFocusable());
    QVERIFY(!g->column("cxGridDBEvidOperacijaNORMA")->isFocusable());
}

// ---------------------------------------------------------------- the keyboard road

void TestOperations::keyboardRoadOfTwoOperations()
{
    Ops t;
    t.open();
    t.login("pera", "p1");
    t.enterHours("9", "30");
    QVERIFY2(t.fx.prompt.shown.isEmpty(), qPrintable(t.fx.prompt.texts().join(" | ")));
    QVERIFY(t.fx.find<QWidget>("pnlOper")->isVisible());
    QCOMPARE(t.focus(), t.box("edtOpID"));
    QCOMPARE(t.box("edtOpID")->selectedText(), QStringLiteral("0"));

    // Code 10, Enter: the name, the focus in the quantity with its text selected.
    t.typeEnter("10");
    QCOMPARE(t.label()->text(), QStringLiteral("Secenje"));
    QCOMPARE(t.selectedOpId(), 10);
    QCOMPARE(t.focus(), t.box("edtKolicina"));
    QCOMPARE(t.box("edtKolicina")->selectedText(), QStringLiteral("0"));
    // The lookup made the catalogue's row current.
    QCOMPARE(t.w->dm().qryOperacije.value("OPID").toInt(), 10);
    t.typeEnter(local("150.25"));
    QCOMPARE(t.focus(), t.box("edtNap"));
    t.typeEnter("prva");
    QVERIFY2(t.fx.prompt.shown.isEmpty(), qPrintable(t.fx.prompt.texts().join(" | ")));

    // Saved: boxes reset, focus back in the code box, the label says so.
    QCOMPARE(t.label()->text(), QStringLiteral("Secenje - dodata"));
    QCOMPARE(t.box("edtOpID")->text(), QStringLiteral("0"));
    QCOMPARE(t.box("edtKolicina")->text(), QStringLiteral("0"));
    QCOMPARE(t.box("edtNap")->text(), QString());
    QCOMPARE(t.focus(), t.box("edtOpID"));
    QCOMPARE(t.box("edtOpID")->selectedText(), QStringLiteral("0"));
    QCOMPARE(t.selectedOpId(), 0);
    QCOMPARE(t.operationCount(), 1);
    QCOMPARE(t.operation(1, "EVID").toInt(), 1);
    QCOMPARE(t.operation(1, "OPID").toInt(), 10);
    QCOMPARE(t.operation(1, "KOLICINA").toDecimal(3), (Decimal{150250, 3}));
    QCOMPARE(t.operation(1, "NORMA").toDecimal(2), (Decimal{3600, 2}));
    QCOMPARE(t.operation(1, "NAPOMENA").toString(), QStringLiteral("prva"));
    QVERIFY(t.operation(1, "DODATNI_SATI").isNull());
    // 150.25 × 36 = 5409 s
    QCOMPARE(t.operation(1, "ZARADJENO_SATI").toDouble(), 5409.0 / 3600.0);

    // The second one, with an empty note.
    t.enterOperation("20", "2");
    QCOMPARE(t.label()->text(), QStringLiteral("Brusenje - dodata"));
    QCOMPARE(t.operationCount(), 2);
    QVERIFY(t.operation(2, "NAPOMENA").isNull());
    QCOMPARE(t.operation(2, "ZARADJENO_SATI").toDouble(), 2.0);

    // The grid lists both under the current time record, with the catalogue's names and the sum.
    GridView* g = t.opsGrid();
    QCOMPARE(g->rowCount(), 2);
    GridColumn* name = g->column("cxGridDBEvidOperacijaOPID");
    QCOMPARE(name->displayText(0), QStringLiteral("Secenje"));
    QCOMPARE(name->displayText(1), QStringLiteral("Brusenje"));
    QCOMPARE(g->column("cxGridDBEvidOperacijaColumn1")->displayText(1), QStringLiteral("20"));
    QCOMPARE(g->column("cxGridDBEvidOperacijaKOLICINA")->displayText(0), local("150.25"));
    QCOMPARE(g->column("cxGridDBEvidOperacijaNORMA")->displayText(1), QStringLiteral("3600"));
    QCOMPARE(t.footer(), local("3.50")); // 1.5025 + 2 h, shown with two decimals
    QCOMPARE(g->footerValue(t.hoursColumn()).toDouble(), 5409.0 / 3600.0 + 2.0);

    // The day followed: 9 h 30 min on a Monday, N = 3.5025, all of it regular.
    t.compareDay(1, 5409.0 / 3600.0 + 2.0, 0, 0, 5409.0 / 3600.0 + 2.0);
    QCOMPARE(t.time().state(), DataSet::State::Browse);

    // Tab goes from the code to the quantity and on to the note.
    QTest::keyClick(t.box("edtOpID"), Qt::Key_Tab);
    QCOMPARE(t.focus(), t.box("edtKolicina"));
    QTest::keyClick(t.box("edtKolicina"), Qt::Key_Tab);
    QCOMPARE(t.focus(), t.box("edtNap"));

    // A save without a new Enter in the code box asks for the code; the label keeps its text.
    t.box("edtKolicina")->setText("5");
    QTest::mouseClick(t.fx.find<QAbstractButton>("sbSaveOper"), Qt::LeftButton);
    QCOMPARE(t.fx.prompt.texts(), QStringList{noCode});
    QCOMPARE(t.label()->text(), QStringLiteral("Brusenje - dodata"));
    QCOMPARE(t.operationCount(), 2);
}

// ---------------------------------------------------------------- the day follows its operations

void TestOperations::operationsReclassifyTheDay()
{
    Ops t;
    t.open();
    t.login("pera", "p1");
    t.enterHours("9", "30");
    t.compareDay(1, 0, 0, 0, 0);

    // 8 norm hours of the 9.5 worked: all regular.
    t.enterOperation("20", "8");
    t.compareDay(1, 8, 0, 0, 8);

    // Another 2 norm hours: 1.5 overtime and 0.5 additional.
    t.enterOperation("20", "2");
    t.compareDay(1, 8, 1.5, 0.5, 10);
    // The record on the screen shows the stored state.
    QCOMPARE(t.time().value("UKUP_SATI").toDouble(), 10.0);
    QCOMPARE(t.time().value("DODATNI_SATI").toDouble(), 0.5);

    // A changed catalogue norm changes nothing already saved, only what is saved from now on.
    t.fx.exec("update operacije set norma = 7200 where opid = 20");
    t.enterOperation("20", "1");
    QCOMPARE(t.operation(1, "NORMA").toDecimal(2), (Decimal{360000, 2}));
    QCOMPARE(t.operation(1, "ZARADJENO_SATI").toDouble(), 8.0);
    QCOMPARE(t.operation(3, "NORMA").toDecimal(2), (Decimal{720000, 2}));
    QCOMPARE(t.operation(3, "ZARADJENO_SATI").toDouble(), 2.0);
    t.compareDay(1, 8, 1.5, 2.5, 12);
}

void TestOperations::deleteOperations()
{
    Ops t;
    t.addTimeRecord(1, 1, QDateTime(QDate(2026, 12, 14), QTime(7, 0)), 9, 30);
    t.addOperationRecord(1, 1, 20, "8", 8.0);
    t.addOperationRecord(2, 1, 20, "2", 2.0);
    t.open();
    t.login("pera", "p1");
    QCOMPARE(t.ops().rowCount(), 2);
    QWidget* del = t.fx.find<QWidget>("sdDelOper");
    QLineEdit* nap = t.box("edtNap");

    // No: nothing changes, the focus stays.
    nap->setFocus();
    t.fx.prompt.answers.enqueue(PromptAnswer::No);
    QTest::mouseClick(del, Qt::LeftButton);
    QCOMPARE(t.fx.prompt.texts(), QStringList{askDelete});
    QCOMPARE(t.fx.prompt.shown.first().icon, PromptIcon::Question);
    QCOMPARE(t.operationCount(), 2);
    QCOMPARE(t.focus(), nap);

    // Yes on the grid's current row (the second): the day is classified again with what is left.
    t.opsGrid()->focusRecord(1);
    QCOMPARE(t.ops().currentRow(), 1);
    t.fx.prompt.clear();
    t.fx.prompt.answers.enqueue(PromptAnswer::Yes);
    QTest::mouseClick(del, Qt::LeftButton);
    QCOMPARE(t.fx.prompt.texts(), QStringList{askDelete});
    QCOMPARE(t.operationCount(), 1);
    QVERIFY(t.operation(1, "EOID").toInt() == 1);
    t.compareDay(1, 8, 0, 0, 8);
    QCOMPARE(t.footer(), local("8.00"));
    QCOMPARE(t.focus(), t.box("edtOpID"));
    QCOMPARE(t.box("edtOpID")->selectedText(), t.box("edtOpID")->text());

    // The last one: the day's norm hours and all three kinds go to 0.
    t.fx.prompt.answers.enqueue(PromptAnswer::Yes);
    QTest::mouseClick(del, Qt::LeftButton);
    QCOMPARE(t.operationCount(), 0);
    t.compareDay(1, 0, 0, 0, 0);
    QCOMPARE(t.opsGrid()->rowCount(), 0);
    QCOMPARE(t.footer(), local("0.00"));

    // An empty grid: after the question only the focus moves.
    nap->setFocus();
    t.fx.prompt.clear();
    t.fx.prompt.answers.enqueue(PromptAnswer::Yes);
    QTest::mouseClick(del, Qt::LeftButton);
    QCOMPARE(t.fx.prompt.texts(), QStringList{askDelete});
    QCOMPARE(t.focus(), t.box("edtOpID"));
    t.compareDay(1, 0, 0, 0, 0);
}

// ---------------------------------------------------------------- refusals of the panel

void TestOperations::codeEntry_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("warning"); // empty: none
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("selected");

    QTest::newRow("letters") << "abc" << badCode << "..."
                             << "edtOpID" << -1;
    QTest::newRow("negative") << "-1" << badCode << "..."
                              << "edtOpID" << -1;
    QTest::newRow("decimal") << "1.5" << badCode << "..."
                             << "edtOpID" << -1;
    QTest::newRow("empty") << "" << badCode << "..."
                           << "edtOpID" << -1;
    QTest::newRow("unknown") << "99"
                             << "" << notFound << "edtOpID" << 0;
    QTest::newRow("zero") << "0"
                          << "" << notFound << "edtOpID" << 0;
    QTest::newRow("known") << "40"
                           << ""
                           << "Krupno"
                           << "edtKolicina" << 40;
    QTest::newRow("known with a sign") << "+30"
                                       << ""
                                       << "Sitno"
                                       << "edtKolicina" << 30;
}

void TestOperations::codeEntry()
{
    QFETCH(QString, code);
    QFETCH(QString, warning);
    QFETCH(QString, label);
    QFETCH(QString, focus);
    QFETCH(int, selected);

    Ops t;
    t.open();
    t.login("pera", "p1");
    t.enterHours("8", "0");
    t.fx.prompt.clear();
    t.label()->setText("Secenje - dodata");

    QLineEdit* op = t.box("edtOpID");
    op->clear();
    t.typeEnter(code);
    QCOMPARE(t.fx.prompt.texts(), warning.isEmpty() ? QStringList() : QStringList{warning});
    if (!warning.isEmpty()) QCOMPARE(t.fx.prompt.shown.first().icon, PromptIcon::Warning);
    QCOMPARE(t.label()->text(), label);
    QCOMPARE(t.focus(), t.fx.find<QWidget>(qPrintable(focus)));
    QCOMPARE(t.selectedOpId(), selected);
    if (label == notFound) QCOMPARE(op->selectedText(), op->text());

    // Whatever was refused, nothing can be saved; a code found saves.
    t.fx.prompt.clear();
    t.box("edtKolicina")->setText("1");
    t.box("edtNap")->setFocus();
    t.typeEnter("");
    if (selected < 1) {
        QCOMPARE(t.fx.prompt.texts(), QStringList{noCode});
        QCOMPARE(t.focus(), op);
        QCOMPARE(op->selectedText(), op->text());
        QCOMPARE(t.operationCount(), 0);
    } else {
        QVERIFY2(t.fx.prompt.shown.isEmpty(), qPrintable(t.fx.prompt.texts().join(" | ")));
        QCOMPARE(t.operationCount(), 1);
        QCOMPARE(t.operation(1, "OPID").toInt(), qint64(selected));
    }
}

void TestOperations::quantityEntry_data()
{
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("stored"); // KOLICINA as stored, '.' as separator

    const QString other =
        QLocale().decimalPoint() == QLatin1String(".") ? QStringLiteral("1,5") : QStringLiteral("1.5");
    QTest::newRow("letter") << "x" << false << "";
    QTest::newRow("negative") << "-2" << false << "";
    QTest::newRow("empty") << "" << false << "";
    QTest::newRow("other separator") << other << false << "";
    QTest::newRow("digits then letter") << "3a" << false << "";
    QTest::newRow("zero") << "0" << true << "0.000";
    QTest::newRow("regional separator") << local("2.25") << true << "2.250";
    QTest::newRow("four decimals round") << local("0.0005") << true << "0.001";
}

void TestOperations::quantityEntry()
{
    QFETCH(QString, quantity);
    QFETCH(bool, accepted);
    QFETCH(QString, stored);

    Ops t;
    t.open();
    t.login("pera", "p1");
    t.enterHours("8", "0");
    t.fx.prompt.clear();
    t.typeEnter("10");
    QCOMPARE(t.focus(), t.box("edtKolicina"));
    t.box("edtKolicina")->clear();
    t.typeEnter(quantity);
    t.typeEnter("nap");

    if (accepted) {
        QVERIFY2(t.fx.prompt.shown.isEmpty(), qPrintable(t.fx.prompt.texts().join(" | ")));
        QCOMPARE(t.operationCount(), 1);
        QCOMPARE(t.operation(1, "KOLICINA").toDecimal(3).toString(), stored);
        return;
    }
    QCOMPARE(t.fx.prompt.texts(), QStringList{badQuantity});
    QCOMPARE(t.fx.prompt.shown.first().icon, PromptIcon::Warning);
    QCOMPARE(t.focus(), t.box("edtKolicina"));
    QCOMPARE(t.operationCount(), 0);
    QCOMPARE(t.ops().rowCount(), 0);
    QVERIFY(!t.ops().isEditing());
    QCOMPARE(t.selectedOpId(), 10);
    QCOMPARE(t.label()->text(), QStringLiteral("Secenje"));

    // The chosen code is kept: a corrected quantity saves at once.
    t.fx.prompt.clear();
    t.box("edtKolicina")->selectAll();
    t.typeEnter("100");
    t.typeEnter("");
    QVERIFY2(t.fx.prompt.shown.isEmpty(), qPrintable(t.fx.prompt.texts().join(" | ")));
    QCOMPARE(t.operationCount(), 1);
    QCOMPARE(t.operation(1, "ZARADJENO_SATI").toDouble(), 1.0);
    QCOMPARE(t.operation(1, "NAPOMENA").toString(), QStringLiteral("nap"));
}

void TestOperations::saveNeedsAnAcceptedCode()
{
    Ops t;
    t.open();
    t.login("pera", "p1");
    t.enterHours("8", "0");
    // A valid code typed but never confirmed with Enter.
    t.box("edtOpID")->setText("10");
    t.box("edtKolicina")->setText("3");
    QTest::mouseClick(t.fx.find<QAbstractButton>("sbSaveOper"), Qt::LeftButton);
    QCOMPARE(t.fx.prompt.texts(), QStringList{noCode});
    QCOMPARE(t.focus(), t.box("edtOpID"));
    QCOMPARE(t.box("edtOpID")->selectedText(), QStringLiteral("10"));
    QCOMPARE(t.operationCount(), 0);
    QCOMPARE(t.label()->text(), QStringLiteral("..."));
}

// ---------------------------------------------------------------- norm and norm hours

void TestOperations::normAndNormHoursAtSave()
{
    Ops t(test::Schema::BeforeForeignKeys); // lets a catalogue entry in use be deleted, below
    t.open();
    t.login("pera", "p1");
    t.enterHours("9", "30");

    t.enterOperation("30", "1000"); // norm 0.5 s rounds to 0: no norm hours
    QCOMPARE(t.operation(1, "NORMA").toDecimal(2), (Decimal{50, 2}));
    QCOMPARE(t.operation(1, "ZARADJENO_SATI").toDouble(), 0.0);
    t.enterOperation("40", "1200"); // 1.5 s rounds to 2: 1800 s
    QCOMPARE(t.operation(2, "ZARADJENO_SATI").toDouble(), 0.5);
    t.enterOperation("10", "0"); // a quantity of 0 is taken
    QCOMPARE(t.operation(3, "ZARADJENO_SATI").toDouble(), 0.0);

    // P is rounded to four decimals, halves to even: 0.001 × 1.25 = 0.00125 -> 0.0012.
    t.enterOperation("50", local("0.001"));
    QCOMPARE(t.operation(4, "ZARADJENO_SATI").toDouble(), double(0.0012L / 3600.0L));

    // An operation that left the catalogue after its code was accepted: empty norm, 0 norm hours (only a
    // database made before its foreign keys lets a catalogue entry in use go).
    t.typeEnter("10");
    t.fx.exec("delete from operacije where opid = 10");
    t.typeEnter("100");
    t.typeEnter("");
    QVERIFY2(t.fx.prompt.shown.isEmpty(), qPrintable(t.fx.prompt.texts().join(" | ")));
    QVERIFY(t.operation(5, "NORMA").isNull());
    QCOMPARE(t.operation(5, "ZARADJENO_SATI").toDouble(), 0.0);
    t.compareDay(1, 0.5 + double(0.0012L / 3600.0L), 0, 0, 0.5 + double(0.0012L / 3600.0L));
}

void TestOperations::beforePostChecks()
{
    // The operations dataset's own checks, for saves that do not come from the panel.
    Ops t;
    t.addTimeRecord(1, 1, QDateTime(QDate(2026, 12, 14), QTime(7, 0)), 9, 30);
    t.open();
    t.login("pera", "p1");
    DataSet& ops = t.ops();

    // New record defaults: the key comes from the database when the record is stored.
    ops.append();
    QVERIFY(ops.value("EOID").isNull());
    QCOMPARE(ops.value("EVID").toInt(), 1);
    QCOMPARE(ops.value("KOLICINA").toDecimal(3), (Decimal{0, 3}));

    // Missing operation: refused, nothing written, still editing.
    for (const Value& opid : {Value(), Value::fromInt(0)}) {
        t.fx.prompt.clear();
        ops.setValue("OPID", opid);
        QVERIFY_THROWS_EXCEPTION(SilentAbort, ops.post());
        QCOMPARE(t.fx.prompt.texts(), QStringList{"Operacija je obavezan podatak!"});
        QCOMPARE(t.fx.prompt.shown.first().icon, PromptIcon::Error);
        QCOMPARE(ops.state(), DataSet::State::Insert);
        QCOMPARE(t.operationCount(), 0);
    }

    // Negative quantity: the error, then saved with 0 (and 0 norm hours).
    t.fx.prompt.clear();
    ops.setValue("OPID", Value::fromInt(20));
    ops.setValue("KOLICINA", Value::fromDecimal(-2000, 3));
    ops.post();
    QCOMPARE(ops.value("EOID").toInt(), 1);
    QCOMPARE(t.fx.prompt.texts(), QStringList{"Uradjena kolicina ne moze biti negativna!"});
    QCOMPARE(t.operation(1, "KOLICINA").toDouble(), 0.0);
    QCOMPARE(t.operation(1, "ZARADJENO_SATI").toDouble(), 0.0);
    QCOMPARE(t.operation(1, "NORMA").toDecimal(2), (Decimal{360000, 2}));

    // An empty quantity counts as 0 without a message.
    t.fx.prompt.clear();
    ops.append();
    ops.setValue("OPID", Value::fromInt(20));
    ops.clearValue("KOLICINA");
    ops.post();
    QCOMPARE(ops.value("EOID").toInt(), 2);
    QVERIFY(t.fx.prompt.shown.isEmpty());
    QCOMPARE(t.operation(2, "KOLICINA").toDouble(), 0.0);
    QVERIFY(!t.operation(2, "KOLICINA").isNull());
}

// ---------------------------------------------------------------- failures

void TestOperations::pendingDayEditDoesNotBlockTheOperation()
{
    Ops t;
    t.addTimeRecord(1, 1, QDateTime(QDate(2026, 12, 14), QTime(7, 0)), 9, 30);
    t.open();
    t.login("pera", "p1");
    QVERIFY(t.fx.find<QWidget>("pnlOper")->isVisible());

    // The time record holds an unsaved change that its classification would refuse.
    t.time().edit();
    t.time().setValue("RADIO_SATI", Value::fromInt(-1));
    t.box("edtOpID")->setFocus();
    t.enterOperation("20", "2");

    // The operation and its day's hour kinds are stored together, from the hours as stored (9 h 30 min);
    // the unsaved change is neither written nor lost.
    QVERIFY2(t.fx.prompt.shown.isEmpty(), qPrintable(t.fx.prompt.texts().join(" | ")));
    QCOMPARE(t.operationCount(), 1);
    t.compareDay(1, 2, 0, 0, 2);
    QCOMPARE(t.day(1, "RADIO_SATI").toInt(), 9);
    QCOMPARE(t.time().state(), DataSet::State::Edit);
    QCOMPARE(t.time().value("RADIO_SATI").toInt(), -1);
    QCOMPARE(t.box("edtKolicina")->text(), QStringLiteral("0"));

    // Its own save is refused as before; corrected, it is classified with the operation.
    QVERIFY_THROWS_EXCEPTION(SilentAbort, t.time().post());
    QCOMPARE(t.fx.prompt.texts(), QStringList{"Sati ne mogu bito negativni!"});
    t.time().setValue("RADIO_SATI", Value::fromInt(9));
    t.time().post();
    t.compareDay(1, 2, 0, 0, 2);
    t.enterOperation("20", "8");
    t.compareDay(1, 8, 1.5, 0.5, 10);
}

// Another workstation (a connection of its own) touches the day while the worker adds an operation.
enum class Elsewhere { Changed, Deleted, DeletedOldDatabase, Locked, CatalogueEntryDeleted };
Q_DECLARE_METATYPE(Elsewhere)

void TestOperations::dayTouchedOnAnotherWorkstation_data()
{
    QTest::addColumn<Elsewhere>("what");
    QTest::newRow("hours changed") << Elsewhere::Changed;
    QTest::newRow("day deleted") << Elsewhere::Deleted;
    QTest::newRow("day deleted, database without keys") << Elsewhere::DeletedOldDatabase;
    QTest::newRow("day locked") << Elsewhere::Locked;
    QTest::newRow("catalogue entry deleted") << Elsewhere::CatalogueEntryDeleted;
}

void TestOperations::dayTouchedOnAnotherWorkstation()
{
    QFETCH(Elsewhere, what);
    Ops t(what == Elsewhere::DeletedOldDatabase ? test::Schema::BeforeForeignKeys : test::Schema::Current);
    t.addTimeRecord(1, 1, QDateTime(QDate(2026, 12, 14), QTime(7, 0)), 8);
    t.open();
    t.login("pera", "p1");
    QVERIFY(t.fx.find<QWidget>("pnlOper")->isVisible());
    t.box("edtOpID")->setFocus();

    switch (what) {
    case Elsewhere::Changed: {
        // A supervisor sets 6 h and 2 sick hours: the operation divides those, and keeps the sick hours.
        t.fx.exec("UPDATE EVID_VREMENA SET RADIO_SATI = 6, SATI_BOL = 2 WHERE EVID = 1");
        t.enterOperation("20", "7");
        QVERIFY2(t.fx.prompt.shown.isEmpty(), qPrintable(t.fx.prompt.texts().join(" | ")));
        QCOMPARE(t.operationCount(), 1);
        QCOMPARE(t.day(1, "RADIO_SATI").toInt(), 6);
        QCOMPARE(t.day(1, "SATI_BOL").toDouble(), 2.0);
        t.compareDay(1, 6, 0, 1, 7);
        // The screen shows the day as stored.
        QCOMPARE(t.time().value("RADIO_SATI").toInt(), 6);
        QCOMPARE(t.time().value("DODATNI_SATI").toDouble(), 1.0);
        break;
    }
    case Elsewhere::Deleted:
    case Elsewhere::DeletedOldDatabase: {
        t.fx.exec("DELETE FROM EVID_VREMENA WHERE EVID = 1");
        t.enterOperation("20", "7", "posle brisanja");
        QCOMPARE(t.fx.prompt.shown.size(), 1);
        QVERIFY2(t.fx.prompt.lastText().contains("obrisana na drugoj radnoj stanici"),
                 qPrintable(t.fx.prompt.lastText()));
        // Nothing points at the missing day; the boxes keep what was typed.
        QCOMPARE(t.operationCount(), 0);
        QCOMPARE(t.ops().state(), DataSet::State::Browse);
        QCOMPARE(t.box("edtKolicina")->text(), QStringLiteral("7"));
        QCOMPARE(t.box("edtNap")->text(), QStringLiteral("posle brisanja"));
        // The next day of another employee does not inherit anything.
        t.addTimeRecord(1, 3, QDateTime(QDate(2026, 12, 14), QTime(8, 0)), 8);
        QCOMPARE(t.fx.scalar("select count(*) from evid_operacija where evid = 1").toInt(), 0);
        break;
    }
    case Elsewhere::CatalogueEntryDeleted: {
        // The code was accepted, then the entry left the catalogue before the save.
        t.typeEnter("30");
        t.fx.exec("DELETE FROM OPERACIJE WHERE OPID = 30");
        t.typeEnter("4");
        t.typeEnter("");
        QCOMPARE(t.fx.prompt.texts(),
                 QStringList{"Operacija 30 je u medjuvremenu obrisana iz sifarnika na drugoj radnoj stanici. "
                             "Operacija nije zapamcena."});
        QCOMPARE(t.operationCount(), 0);
        QCOMPARE(t.box("edtKolicina")->text(), QStringLiteral("4"));
        break;
    }
    case Elsewhere::Locked: {
        // The other workstation is in the middle of writing the day.
        Transaction held(t.fx.seed, Transaction::Mode::ReadWrite);
        held.start();
        {
            Statement st(t.fx.seed, held, "UPDATE EVID_VREMENA SET SATI_GOD = 1 WHERE EVID = 1");
            st.execute();
        }
        t.enterOperation("20", "7", "prvi put");
        QCOMPARE(t.fx.prompt.shown.size(), 1);
        QCOMPARE(t.fx.prompt.shown.first().icon, PromptIcon::Error);
        QCOMPARE(t.operationCount(), 0); // neither the operation nor the day
        QCOMPARE(t.day(1, "ZARADJENI_SATI").toDouble(), 0.0);
        QCOMPARE(t.box("edtNap")->text(), QStringLiteral("prvi put"));
        QCOMPARE(t.selectedOpId(), 20);
        held.commit();

        // Enter again once the day is free: stored once, with the other workstation's change kept.
        t.fx.prompt.clear();
        t.box("edtNap")->setFocus();
        t.typeEnter("");
        QVERIFY2(t.fx.prompt.shown.isEmpty(), qPrintable(t.fx.prompt.texts().join(" | ")));
        QCOMPARE(t.operationCount(), 1);
        QCOMPARE(t.day(1, "SATI_GOD").toDouble(), 1.0);
        t.compareDay(1, 7, 0, 0, 7);
        break;
    }
    }
}

void TestOperations::failedWriteLeavesNoHalfRow()
{
    Ops t;
    t.addTimeRecord(1, 1, QDateTime(QDate(2026, 12, 14), QTime(7, 0)), 8);
    // The database refuses one particular note.
    t.fx.exec("CREATE EXCEPTION E_NAPOMENA 'Napomena odbijena'");
    t.fx.exec("CREATE TRIGGER T_NAPOMENA FOR EVID_OPERACIJA BEFORE INSERT AS BEGIN "
              "IF (NEW.NAPOMENA = 'zabranjeno') THEN EXCEPTION E_NAPOMENA; END");
    t.open();
    t.login("pera", "p1");
    t.box("edtOpID")->setFocus();
    t.typeEnter("10");
    t.typeEnter("100");
    t.typeEnter("zabranjeno");

    QCOMPARE(t.fx.prompt.shown.size(), 1);
    QCOMPARE(t.fx.prompt.shown.first().icon, PromptIcon::Error);
    QVERIFY2(t.fx.prompt.lastText().contains("Napomena odbijena"), qPrintable(t.fx.prompt.lastText()));
    QCOMPARE(t.operationCount(), 0);
    QCOMPARE(t.ops().state(), DataSet::State::Browse);
    QCOMPARE(t.ops().rowCount(), 0);
    QCOMPARE(t.opsGrid()->rowCount(), 0);
    QCOMPARE(t.box("edtNap")->text(), QStringLiteral("zabranjeno"));
    QCOMPARE(t.label()->text(), QStringLiteral("Secenje"));

    // Another note: saved once, nothing left over from the failed try.
    t.fx.prompt.clear();
    t.box("edtNap")->selectAll();
    t.typeEnter("dozvoljeno");
    QVERIFY2(t.fx.prompt.shown.isEmpty(), qPrintable(t.fx.prompt.texts().join(" | ")));
    QCOMPARE(t.operationCount(), 1);
    // The failed try used up its key: a key handed out is never handed out again.
    QCOMPARE(t.fx.scalar("select napomena from evid_operacija").toString(), QStringLiteral("dozvoljeno"));
    QCOMPARE(t.ops().rowCount(), 1);
    t.compareDay(1, 1, 0, 0, 1);

    // A quantity whose quantity × norm does not fit the money value it is rounded to is not saved either.
    t.fx.prompt.clear();
    t.typeEnter("20");
    t.typeEnter("1000000000000");
    t.typeEnter("");
    QCOMPARE(t.fx.prompt.texts(), QStringList{"Floating point overflow"});
    QCOMPARE(t.operationCount(), 1);
    QCOMPARE(t.ops().rowCount(), 1);
    QCOMPARE(t.ops().state(), DataSet::State::Browse);
    t.compareDay(1, 1, 0, 0, 1);
}

// ---------------------------------------------------------------- master and detail

void TestOperations::dayViewMovesReloadTheOperations()
{
    Ops t;
    const QDate today = t.fx.clock.today();
    t.addTimeRecord(1, 1, QDateTime(today, QTime(7, 0)), 8);
    t.addTimeRecord(2, 3, QDateTime(today, QTime(7, 5)), 9);
    t.addTimeRecord(3, 1, QDateTime(today.addDays(-1), QTime(7, 0)), 8);
    t.addOperationRecord(1, 1, 20, "1", 1.0);
    t.addOperationRecord(2, 1, 10, "150", 1.5);
    t.addOperationRecord(3, 2, 20, "4.25", 4.25);
    t.addOperationRecord(4, 3, 20, "7", 7.0);
    t.open();
    t.login("sefica", "s1");
    QCOMPARE(t.time().rowCount(), 2);

    GridView* timeGrid = t.fx.find<GridView>("cxGridVreme");
    GridView* g = t.opsGrid();
    // What the operations grid must show for each time record: the codes in key order and the footer.
    const QMap<qint64, QPair<QStringList, QString>> expected{
        {1, {{"20", "10"}, local("2.50")}}, {2, {{"20"}, local("4.25")}}, {3, {{"20"}, local("7.00")}}};
    const auto checkShown = [&] {
        QStringList ids;
        for (int r : g->recordsInViewOrder())
            ids << g->column("cxGridDBEvidOperacijaColumn1")->displayText(r);
        const qint64 evid = t.time().value("EVID").toInt();
        QVERIFY(expected.contains(evid));
        QCOMPARE(ids, expected[evid].first);
        QCOMPARE(t.footer(), expected[evid].second);
    };
    timeGrid->tableView()->setFocus();
    timeGrid->focusRecord(0);
    const qint64 first = t.time().value("EVID").toInt();
    checkShown();

    QTest::keyClick(timeGrid->tableView(), Qt::Key_Down);
    QVERIFY(t.time().value("EVID").toInt() != first);
    checkShown();

    QTest::keyClick(timeGrid->tableView(), Qt::Key_Up);
    QCOMPARE(t.time().value("EVID").toInt(), first);
    checkShown();

    // Another day without records: the operations of no record.
    auto* date = t.fx.find<QDateEdit>("edtNaDan");
    date->setDate(today.addDays(-3));
    QApplication::processEvents();
    QCOMPARE(t.time().rowCount(), 0);
    QCOMPARE(g->rowCount(), 0);
    QVERIFY(!t.fx.find<QWidget>("pnlOper")->isVisible());

    // Yesterday: its one record and its operation.
    date->setDate(today.addDays(-1));
    QApplication::processEvents();
    QCOMPARE(t.time().value("EVID").toInt(), 3);
    checkShown();
}

KEL_TEST_MAIN(TestOperations)
#include "tst_operations.moc"
