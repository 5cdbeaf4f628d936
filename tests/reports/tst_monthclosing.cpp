// Paid months on the report page: closing and reopening a month with the buttons, the overview's rows of a
// closed month refused, the fixed part refused in a closed month, and who may close or reopen.
#include "WindowFixture.h"
#include "data/core/DataSet.h"
#include "kernel/PageControl.h"
#include "kernel/core/Guard.h"
#include "recording/core/ClosedMonths.h"
#include "reports/ReportsRoom.h"
#include "reports/core/MonthClosing.h"
#include "workbench/GridView.h"
#include "workbench/Toolbars.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <QtTest>

using namespace kel;
using test::WindowFixture;

namespace
{

const QDate kNovember(2026, 11, 1);
const QString kNovemberClosed = "Mesec novembar 2026 je zakljucen: njegovi zapisi se vise ne mogu menjati.";

// A supervisor (P3 only), a clerk with every right but P3, two employees; two days of each in November
// (the first holds an operation) and in December. The clock stands on 14.12.2026.
struct Workshop {
    WindowFixture fx;
    TfrmKelmora* w = nullptr;

    explicit Workshop(const QString& user = "sef")
    {
        fx.addEmployee(1, "Sef Smene", "sef", "sef", 0, 0, 1);
        fx.addEmployee(2, "Ana", "ana", "ana");
        fx.addEmployee(3, "Boris", "boris", "boris");
        fx.addEmployee(4, "Kata", "kata", "kata", 1, 1, 0);
        fx.addOperation(1, "Secenje", "36");
        fx.exec(
            "insert into evid_vremena values (1, 2, '10.11.2026 08:00', 8, 0, 8, 0, 0, 0, 0, 0, 2, 0, 0)");
        fx.exec(
            "insert into evid_vremena values (2, 3, '20.11.2026 08:00', 8, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0)");
        fx.exec(
            "insert into evid_vremena values (3, 2, '01.12.2026 08:00', 8, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0)");
        fx.exec(
            "insert into evid_vremena values (4, 3, '02.12.2026 08:00', 8, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0)");
        fx.exec("insert into evid_operacija values (1, 1, 100, 36, 1, null, 1, null)");
        w = &fx.open();
        fx.login(user, user);
        w->pcEvidencija->setCurrentWidget(w->tsIzvestaj);
        fx.prompt.clear();
    }

    ReportsRoom& room() const { return *w->reports; }
    GridView* view() const { return fx.find<GridView>("cxGrid"); }
    QLabel* label(const char* name) const { return fx.find<QLabel>(name); }
    void click(const char* button) { QTest::mouseClick(fx.find<QPushButton>(button), Qt::LeftButton); }
    void chooseMonth(const QDate& month) { fx.find<QDateEdit>("edtZakljuciMesec")->setDate(month); }

    // Another workstation closes the month (plain SQL on the test's own connection).
    void closeElsewhere(const QDate& month)
    {
        fx.exec(QStringLiteral("update or insert into zakljuceni_meseci (mesec, zakljucen) values ('%1', 1) "
                               "matching (mesec)")
                    .arg(month.toString("dd.MM.yyyy")));
    }
    bool closed(const QDate& month)
    {
        return fx.scalar(QStringLiteral("select count(*) from zakljuceni_meseci where zakljucen = 1 and "
                                        "mesec = '%1'")
                             .arg(month.toString("dd.MM.yyyy")))
                   .toInt() == 1;
    }
    int records() { return int(fx.scalar("select count(*) from evid_vremena").toInt()); }
    int operations() { return int(fx.scalar("select count(*) from evid_operacija").toInt()); }

    void showPeriod(const QDate& from, const QDate& to)
    {
        fx.find<QRadioButton>("rbIzvZap")->setChecked(true);
        fx.find<QDateEdit>("edtDatumOd")->setDate(from);
        fx.find<QDateEdit>("edtDatumDo")->setDate(to);
        click("btnFiltriraj");
    }
    int rowOf(int evid) const
    {
        DataSet& t = w->dm().TableDataSet;
        for (int r = 0; r < t.rowCount(); ++r)
            if (t.cell(r, t.fieldIndex("EVID")).toInt() == evid) return r;
        return -1;
    }
    // Selects the rows of the records and deletes them as the toolbar's command does, answering Yes to
    // both of its questions (and to any question about operations).
    void deleteSelected(const QList<int>& evids)
    {
        QAction* multi = w->toolbars().item("btnMultiSelect");
        if (!view()->multiSelect()) multi->trigger();
        view()->focusRecord(rowOf(evids.first()));
        for (int evid : evids)
            view()->selectRecord(rowOf(evid));
        for (int i = 0; i < 3; ++i)
            fx.prompt.answers.enqueue(PromptAnswer::Yes);
        w->toolbars().item("btnDelSelected")->trigger();
        fx.prompt.answers.clear();
    }
};

} // namespace

class TestMonthClosing : public QObject
{
    Q_OBJECT

private slots:
    void texts()
    {
        const QList<QDate> closed{QDate(2026, 10, 1), kNovember, QDate(2027, 1, 1)};
        QCOMPARE(closedMonthsListText(closed),
                 QString("Zakljuceni meseci: oktobar 2026, novembar 2026, januar 2027"));
        QCOMPARE(closedMonthsListText({}), QString("Zakljuceni meseci: nema"));
        // A period takes in the months it touches, by any of their days.
        QCOMPARE(closedMonthsWithin(closed, QDate(2026, 10, 31), QDate(2026, 11, 1)),
                 (QList<QDate>{QDate(2026, 10, 1), kNovember}));
        QCOMPARE(closedMonthsWithin(closed, QDate(2026, 11, 30), QDate(2026, 12, 31)),
                 QList<QDate>{kNovember});
        QCOMPARE(closedMonthsWithin(closed, QDate(2026, 12, 1), QDate(2026, 12, 31)), QList<QDate>{});
        QCOMPARE(closedMonthsWithin(closed, QDate(2026, 12, 1), QDate(2026, 11, 1)), QList<QDate>{});
        QCOMPARE(periodClosedText({kNovember}),
                 QString("Period sadrzi zakljucen mesec: novembar 2026 (samo za citanje)"));
        QCOMPARE(periodClosedText({}), QString());
        QCOMPARE(closedMonthsText({QDate(2026, 10, 1), kNovember}),
                 QString("Meseci oktobar 2026, novembar 2026 su zakljuceni: njihovi zapisi se vise ne mogu "
                         "menjati."));
    }

    // The button closes the chosen month after a question naming it; No and a month not yet ended leave
    // everything as it was (the latter asks nothing).
    void closeButton_data()
    {
        QTest::addColumn<QDate>("month");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("closes");
        QTest::newRow("No keeps it open") << kNovember << false << "Zakljuciti mesec novembar 2026?" << false;
        QTest::newRow("Yes closes it") << kNovember << true << "Zakljuciti mesec novembar 2026?" << true;
        QTest::newRow("the running month")
            << QDate(2026, 12, 1) << true << "Mesec decembar 2026 jos nije zavrsen, pa se ne moze zakljuciti."
            << false;
    }
    void closeButton()
    {
        QFETCH(QDate, month);
        QFETCH(bool, yes);
        QFETCH(QString, shown);
        QFETCH(bool, closes);
        Workshop s;
        // The previous month by the program's clock is offered.
        QCOMPARE(s.fx.find<QDateEdit>("edtZakljuciMesec")->date(), kNovember);
        QCOMPARE(s.label("lblZakljuceniMeseci")->text(), QString("Zakljuceni meseci: nema"));
        s.chooseMonth(month);
        s.fx.prompt.answers.enqueue(yes ? PromptAnswer::Yes : PromptAnswer::No);
        s.click("btnZakljuciMesec");
        QCOMPARE(s.fx.prompt.shown.size(), 1);
        QVERIFY2(s.fx.prompt.lastText().startsWith(shown), qPrintable(s.fx.prompt.lastText()));
        QCOMPARE(s.closed(month), closes);
        QCOMPARE(s.label("lblZakljuceniMeseci")->text(),
                 closes ? QString("Zakljuceni meseci: novembar 2026") : QString("Zakljuceni meseci: nema"));
        if (!closes) return;

        // The database now refuses another workstation's plain change of the month's records.
        try {
            s.fx.exec("update evid_vremena set radio_sati = 7 where evid = 2");
            QFAIL("the change of a closed month's record went through");
        } catch (const DbError& e) {
            QCOMPARE(userText(e), kNovemberClosed);
        }
        QCOMPARE(s.fx.scalar("select radio_sati from evid_vremena where evid = 2").toInt(), 8);
        // December is still open.
        s.fx.exec("update evid_vremena set radio_sati = 7 where evid = 4");
    }

    // The question before closing names the employees whose fixed part of the month is not booked: a
    // fixed part booked in another month does not count, nor does an employee without a fixed part.
    void closeQuestionNamesMissingFixedParts_data()
    {
        QTest::addColumn<QString>("fixed");  // the employees' fixed parts, as an update's assignments
        QTest::addColumn<QString>("booked"); // the records given a fixed part
        QTest::addColumn<QString>("named");  // the end of the question
        const QString plain = "dok se mesec ponovo ne otvori.";
        QTest::newRow("nobody has a fixed part") << "fiksni_deo = 0"
                                                 << "" << plain;
        QTest::newRow("Ana booked, Boris not")
            << "fiksni_deo = 15000"
            << "1"
            << plain + "\n\nPaznja: fiksni deo zarade za ovaj mesec nije upisan zaposlenima (1): Boris.";
        QTest::newRow("both booked in December only")
            << "fiksni_deo = 15000"
            << "3, 4"
            << plain + "\n\nPaznja: fiksni deo zarade za ovaj mesec nije upisan zaposlenima (2): Ana, Boris.";
    }
    void closeQuestionNamesMissingFixedParts()
    {
        QFETCH(QString, fixed);
        QFETCH(QString, booked);
        QFETCH(QString, named);
        Workshop s;
        s.fx.exec("update zaposleni set " + fixed + " where zapid in (2, 3)");
        if (!booked.isEmpty())
            s.fx.exec("update evid_vremena set fiksni_deo = 15000 where evid in (" + booked + ")");
        s.chooseMonth(kNovember);
        s.click("btnZakljuciMesec");
        QCOMPARE(s.fx.prompt.shown.size(), 1);
        QVERIFY2(s.fx.prompt.lastText().startsWith("Zakljuciti mesec novembar 2026?"),
                 qPrintable(s.fx.prompt.lastText()));
        QVERIFY2(s.fx.prompt.lastText().endsWith(named), qPrintable(s.fx.prompt.lastText()));
        QVERIFY(!s.closed(kNovember));
    }

    // Rows of a closed month: the selection's delete is refused with the month named before anything goes,
    // though the month was closed elsewhere after the overview was read; a single row and an edit too. The
    // open month's rows still go.
    void overviewReadOnlyWhereClosed()
    {
        Workshop s;
        s.showPeriod(QDate(2026, 11, 1), QDate(2026, 12, 31));
        QVERIFY(s.label("lblPeriodZakljucen")->isHidden());
        DataSet& t = s.w->dm().TableDataSet;
        QCOMPARE(t.rowCount(), 4);
        s.closeElsewhere(kNovember);

        s.deleteSelected({3, 1});
        QCOMPARE(s.fx.prompt.lastText(), kNovemberClosed);
        QCOMPARE(s.records(), 4);
        QCOMPARE(s.operations(), 1);
        QCOMPARE(t.rowCount(), 4);

        // One row of the closed month, from the navigator.
        s.fx.prompt.clear();
        s.w->toolbars().item("btnMultiSelect")->trigger(); // back to one row at a time
        QVERIFY(!s.view()->multiSelect());
        s.view()->focusRecord(s.rowOf(2));
        s.view()->navDelete();
        QCOMPARE(s.fx.prompt.texts(), QStringList{kNovemberClosed});
        QCOMPARE(s.records(), 4);

        // A change of such a row stops before the database.
        s.fx.prompt.clear();
        QVERIFY(t.locate("EVID", Value::fromInt(1)));
        t.edit();
        t.setValue("RADIO_SATI", Value::fromInt(5));
        QVERIFY_THROWS_EXCEPTION(SilentAbort, t.post());
        t.cancel();
        QCOMPARE(s.fx.prompt.texts(), QStringList{kNovemberClosed});

        // Shown again: the page says the period holds a closed month.
        s.showPeriod(QDate(2026, 11, 1), QDate(2026, 12, 31));
        QVERIFY(s.label("lblPeriodZakljucen")->isVisible());
        QCOMPARE(s.label("lblPeriodZakljucen")->text(),
                 QString("Period sadrzi zakljucen mesec: novembar 2026 (samo za citanje)"));
        QCOMPARE(s.label("lblZakljuceniMeseci")->text(), QString("Zakljuceni meseci: novembar 2026"));

        // December's rows are not held back.
        s.fx.prompt.clear();
        s.deleteSelected({3, 4});
        QCOMPARE(s.records(), 2);
        QVERIFY2(!s.fx.prompt.texts().contains(kNovemberClosed), qPrintable(s.fx.prompt.texts().join('|')));

        // December alone: no note.
        s.showPeriod(QDate(2026, 12, 1), QDate(2026, 12, 31));
        QVERIFY(s.label("lblPeriodZakljucen")->isHidden());
    }

    // Closing the month of the day open in the day view makes the view and the operation panel read-only
    // at once, with the reason shown; reopening opens both again.
    void closingReachesTheOpenDayView()
    {
        Workshop s;
        s.w->pcEvidencija->setCurrentWidget(s.w->tsEvidencija);
        s.fx.find<QDateEdit>("edtNaDan")->setDate(QDate(2026, 11, 10));
        GridView* day = s.fx.find<GridView>("cxGridVreme");
        DataSet& time = s.w->dm().qryEvidVremena;
        QCOMPARE(time.rowCount(), 1);
        QVERIFY(day->editing());
        auto* opId = s.fx.find<QLineEdit>("edtOpID");
        QVERIFY(opId->isVisible() && opId->isEnabled());

        s.w->pcEvidencija->setCurrentWidget(s.w->tsIzvestaj);
        s.chooseMonth(kNovember);
        s.fx.prompt.answers.enqueue(PromptAnswer::Yes);
        s.click("btnZakljuciMesec");
        QVERIFY(s.closed(kNovember));
        QCOMPARE(s.fx.prompt.shown.size(), 1);
        QVERIFY(s.fx.prompt.lastText().startsWith("Zakljuciti mesec novembar 2026?"));

        s.w->pcEvidencija->setCurrentWidget(s.w->tsEvidencija);
        QVERIFY(s.label("lblZakljucen")->isVisible());
        QCOMPARE(s.label("lblZakljucen")->text(), kNovemberClosed);
        QVERIFY(!day->editing());
        QVERIFY(!opId->isEnabled());
        QVERIFY(!s.fx.find<QLineEdit>("edtKolicina")->isEnabled());
        // The cell takes no typing.
        day->tableView()->setFocus();
        QVERIFY(day->focusRecord(0, day->column("cxGridDBEvidVremenaRADIO_SATI")));
        test::typeIntoFocus("6");
        QCOMPARE(QApplication::focusWidget(), day->tableView());
        QCOMPARE(time.state(), DataSet::State::Browse);
        QCOMPARE(time.value("RADIO_SATI").toInt(), 8);

        s.w->pcEvidencija->setCurrentWidget(s.w->tsIzvestaj);
        s.fx.prompt.inputs.enqueue(QString("Ispravka sati za Anu"));
        s.click("btnOtvoriMesec");
        QVERIFY(!s.closed(kNovember));
        QVERIFY(s.label("lblZakljucen")->isHidden());
        QVERIFY(day->editing());
        QVERIFY(opId->isEnabled());
    }

    // The fixed part of a closed month is refused before its question, and nothing is written.
    void fixedPartRefusedInClosedMonth()
    {
        Workshop s;
        s.fx.exec("update zaposleni set fiksni_deo = 15000 where zapid in (2, 3)");
        s.closeElsewhere(kNovember);
        s.fx.find<QDateEdit>("edtDatumDo")->setDate(QDate(2026, 12, 10));
        QTest::mouseClick(s.fx.find<QCheckBox>("chkFixDeo"), Qt::LeftButton);
        s.fx.find<QComboBox>("cobMesec")->setCurrentIndex(10);
        s.fx.prompt.answers.enqueue(PromptAnswer::Yes);
        s.click("btnFixDeo");
        QCOMPARE(s.fx.prompt.texts(), QStringList{kNovemberClosed});
        QCOMPARE(s.fx.scalar("select count(*) from evid_vremena where fiksni_deo <> 0").toInt(), 0);
        QCOMPARE(s.records(), 4);
    }

    // Reopening asks the reason: none, blank or Cancel leave the month closed; with a reason it reopens and
    // its records change again. Closing, reopening and closing again are three entries of the change
    // history, each with the supervisor who did it, the reopening with its reason.
    void reopenWithReasonAndHistory()
    {
        Workshop s;
        // A month that is not closed is only told so.
        s.chooseMonth(QDate(2026, 10, 1));
        s.click("btnOtvoriMesec");
        QCOMPARE(s.fx.prompt.texts(), QStringList{"Mesec oktobar 2026 nije zakljucen."});

        s.chooseMonth(kNovember);
        s.fx.prompt.answers.enqueue(PromptAnswer::Yes);
        s.click("btnZakljuciMesec");
        QVERIFY(s.closed(kNovember));

        // Cancel leaves it quietly; an empty reason is told that a reason is needed.
        const QList<std::optional<QString>> noReason{std::nullopt, QString(), QString("   ")};
        for (const std::optional<QString>& answer : noReason) {
            s.fx.prompt.clear();
            s.fx.prompt.inputs.enqueue(answer);
            s.click("btnOtvoriMesec");
            QVERIFY(s.fx.prompt.shown.first().isInput);
            QCOMPARE(s.fx.prompt.texts().mid(1),
                     answer ? QStringList{"Zakljucen mesec se ponovo otvara samo uz razlog."}
                            : QStringList());
            QVERIFY(s.closed(kNovember));
        }

        s.fx.prompt.clear();
        s.fx.prompt.inputs.enqueue(QString("Ispravka sati za Anu"));
        s.click("btnOtvoriMesec");
        QVERIFY(!s.closed(kNovember));
        QCOMPARE(s.label("lblZakljuceniMeseci")->text(), QString("Zakljuceni meseci: nema"));
        s.fx.exec("update evid_vremena set radio_sati = 7 where evid = 1");

        s.fx.prompt.answers.enqueue(PromptAnswer::Yes);
        s.click("btnZakljuciMesec");
        QVERIFY(s.closed(kNovember));

        Transaction tra(s.fx.seed, Transaction::Mode::ReadOnly);
        tra.start();
        Statement st(s.fx.seed, tra,
                     "select promena, zapid, korisnik, kolona, nova from istorija_promena "
                     "where tabela = 'ZAKLJUCENI_MESECI' and kljuc = 202611 order by ipid");
        st.open();
        QList<qint64> changes;
        QStringList reasons;
        while (st.fetch()) {
            if (!changes.contains(st.value(0).toInt())) changes << st.value(0).toInt();
            QCOMPARE(st.value(1).toInt(), 1);
            QVERIFY(!st.value(2).toString().isEmpty());
            if (st.value(3).toString() == "RAZLOG") reasons << st.value(4).toString();
        }
        tra.commit();
        QCOMPARE(changes.size(), 3);
        QVERIFY2(reasons.contains("Ispravka sati za Anu"), qPrintable(reasons.join('|')));
    }

    // Without P3 the handlers do nothing, however they are reached.
    void onlyP3ClosesAndReopens()
    {
        Workshop s("kata");
        s.chooseMonth(kNovember);
        s.fx.prompt.answers.enqueue(PromptAnswer::Yes);
        s.room().btnZakljuciMesecClick();
        QVERIFY(!s.closed(kNovember));

        s.closeElsewhere(kNovember);
        s.fx.prompt.inputs.enqueue(QString("Ispravka"));
        s.room().btnOtvoriMesecClick();
        QVERIFY(s.closed(kNovember));
        QVERIFY2(s.fx.prompt.shown.isEmpty(), qPrintable(s.fx.prompt.texts().join('|')));
    }

    // Closing a month of 50 employees, each with a record on every working day: the time it takes is
    // printed (it should stay well under a second).
    void closeMonthOfFiftyEmployees()
    {
        Workshop s;
        for (int z = 10; z < 60; ++z)
            s.fx.addEmployee(z, QStringLiteral("Radnik %1").arg(z), QStringLiteral("r%1").arg(z), "x");
        s.fx.exec(
            "execute block as declare z integer = 10; declare d integer; declare e integer = 100; begin "
            "while (z < 60) do begin d = 1; "
            "while (d <= 31) do begin "
            "if (extract(weekday from dateadd(d - 1 day to date '2026-10-01')) between 1 and 5) then "
            "begin insert into evid_vremena values (:e, :z, dateadd(:d - 1 day to timestamp "
            "'2026-10-01 08:00'), 8, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0); e = e + 1; end d = d + 1; end "
            "z = z + 1; end end");
        QVERIFY(s.fx.scalar("select count(*) from evid_vremena where vreme < '01.11.2026'").toInt() > 1000);
        s.chooseMonth(QDate(2026, 10, 1));
        s.fx.prompt.answers.enqueue(PromptAnswer::Yes);
        QElapsedTimer timer;
        timer.start();
        s.click("btnZakljuciMesec");
        const qint64 ms = timer.elapsed();
        QVERIFY(s.closed(QDate(2026, 10, 1)));
        qInfo("closing a month of 50 employees (1,100 records) took %lld ms, the list read again with it",
              ms);
        QVERIFY_THROWS_EXCEPTION(DbError, s.fx.exec("delete from evid_vremena where evid = 100"));
    }
};

KEL_TEST_MAIN(TestMonthClosing)
#include "tst_monthclosing.moc"
