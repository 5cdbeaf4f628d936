// The monthly fixed pay part: the month list, the run over all employees, rewriting a booked part, a run
// stopped by the database, and who may run it.
#include "WindowFixture.h"
#include "access/AccessRoom.h"
#include "kernel/PageControl.h"
#include "reports/FixedPart.h"
#include "reports/ReportsRoom.h"
#include "reports/core/FixedPartRules.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace kel;
using test::WindowFixture;

namespace
{

const QString kConfirmStart =
    "Sigurno zelite dodavanje fiksnog dela svim zaposlenima (koji imaju definisan deo)\n\rza mesec ";
const QString kDone = "Doadavanje fiksnog dela zarade je zavrseno!";

// A supervisor (P3 only, no P2) and four employees with different fixed parts.
void seed(WindowFixture& fx)
{
    fx.addEmployee(1, "Sef", "sef", "sef", 0, 0, 1);
    fx.addEmployee(2, "Ana", "ana", "ana");
    fx.addEmployee(3, "Bora", "bora", "bora");
    fx.addEmployee(4, "Ceca", "ceca", "ceca");
    fx.addEmployee(5, "Dragan", "dragan", "dragan");
    fx.exec("update zaposleni set fiksni_deo = 15000.50 where zapid = 2");
    fx.exec("update zaposleni set fiksni_deo = null where zapid = 3");
    fx.exec("update zaposleni set fiksni_deo = -2000 where zapid = 4");
}

// Ticks the box, picks the month and presses "Dodaj" with the period ending on `to`.
void run(WindowFixture& fx, const QDate& to, int month)
{
    TfrmKelmora& w = *fx.window;
    w.pcEvidencija->setCurrentWidget(w.tsIzvestaj);
    fx.find<QDateEdit>("edtDatumDo")->setDate(to);
    auto* box = fx.find<QCheckBox>("chkFixDeo");
    if (!box->isChecked()) QTest::mouseClick(box, Qt::LeftButton);
    fx.find<QComboBox>("cobMesec")->setCurrentIndex(month - 1);
    QTest::mouseClick(fx.find<QPushButton>("btnFixDeo"), Qt::LeftButton);
    QApplication::processEvents();
}

// Fixed-part records of an employee, as "EVID@time=part" in key order.
QStringList records(WindowFixture& fx, int zapid)
{
    Transaction tra(fx.seed, Transaction::Mode::ReadOnly);
    tra.start();
    Statement st(
        fx.seed, tra,
        "select evid, vreme, fiksni_deo, radio_sati + radio_minuta + redovni_sati + prekovremeni_sati + "
        "dodatni_sati + sati_god + sati_bol + sati_ods + sati_pr + zaradjeni_sati from evid_vremena "
        "where zapid = :Z and fiksni_deo <> 0 order by evid");
    st.setParam("Z", Value::fromInt(zapid));
    st.open();
    QStringList out;
    while (st.fetch()) {
        QString r = QString::number(st.value(0).toInt()) + "@" +
                    st.value(1).toDateTime().toString("dd.MM.yyyy hh:mm:ss.zzz") + "=" +
                    st.value(2).toString();
        if (st.value(3).toDouble() != 0) r += " hours " + st.value(3).toString();
        out << r;
    }
    tra.commit();
    return out;
}

} // namespace

class TestFixedPart : public QObject
{
    Q_OBJECT

private slots:
    void instant_data()
    {
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("year");
        QTest::addColumn<QDate>("day");
        QTest::newRow("leap February") << 2 << 2024 << QDate(2024, 2, 29);
        QTest::newRow("February") << 2 << 2025 << QDate(2025, 2, 28);
        QTest::newRow("30 days") << 4 << 2026 << QDate(2026, 4, 30);
        QTest::newRow("30 days, November") << 11 << 2025 << QDate(2025, 11, 30);
        QTest::newRow("31 days") << 12 << 2025 << QDate(2025, 12, 31);
        QTest::newRow("January") << 1 << 2026 << QDate(2026, 1, 31);
    }
    void instant()
    {
        QFETCH(int, month);
        QFETCH(int, year);
        QFETCH(QDate, day);
        const QDateTime at = fixedPartInstant(month, year);
        QCOMPARE(at.date(), day);
        QCOMPARE(at.time(), QTime(23, 59, 59, 999));
        QCOMPARE(fixedPartMonths().size(), 12);
        QCOMPARE(fixedPartMonths().at(month - 1).isEmpty(), false);
    }

    // The check box shows the list (on the period's month) and the button; unticking hides both.
    void checkBoxShowsTheMonthList()
    {
        WindowFixture fx;
        seed(fx);
        TfrmKelmora& w = fx.open();
        fx.login("sef", "sef");
        w.pcEvidencija->setCurrentWidget(w.tsIzvestaj);
        auto* box = fx.find<QCheckBox>("chkFixDeo");
        auto* list = fx.find<QComboBox>("cobMesec");
        auto* button = fx.find<QPushButton>("btnFixDeo");
        QCOMPARE(box->text(), QString("Dodaj fiskni deo za mesec:"));
        QVERIFY(!box->isChecked() && list->isHidden() && button->isHidden());
        QCOMPARE(list->currentText(), QString("Decembar"));
        QVERIFY(!list->isEditable());
        fx.find<QDateEdit>("edtDatumDo")->setDate(QDate(2026, 1, 20));
        QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY(list->isVisible() && button->isVisible());
        QCOMPARE(list->currentText(), QString("Januar"));
        QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY(list->isHidden() && button->isHidden());
        QCOMPARE(list->currentText(), QString("Januar"));
    }

    // One run: every employee with a part other than 0 gets one record at the month's last millisecond,
    // with no hours; the year comes from the period's last day, and the question shows the date.
    void runBooksEveryFixedPart_data()
    {
        QTest::addColumn<QDate>("to");
        QTest::addColumn<int>("month");
        QTest::addColumn<QString>("stamp");
        QTest::newRow("January period, December") << QDate(2025, 1, 10) << 12 << "31.12.2025 23:59:59.999";
        QTest::newRow("leap February") << QDate(2024, 3, 5) << 2 << "29.02.2024 23:59:59.999";
        QTest::newRow("30 days, Sunday") << QDate(2025, 11, 3) << 11 << "30.11.2025 23:59:59.999";
    }
    void runBooksEveryFixedPart()
    {
        QFETCH(QDate, to);
        QFETCH(int, month);
        QFETCH(QString, stamp);
        WindowFixture fx;
        seed(fx);
        TfrmKelmora& w = fx.open();
        fx.login("sef", "sef");
        fx.prompt.clear();
        // No at the question changes nothing.
        run(fx, to, month);
        QCOMPARE(fx.prompt.shown.size(), 1);
        QCOMPARE(fx.prompt.shown[0].text,
                 kConfirmStart + fixedPartMonths().at(month - 1) + " pod datumom " + stamp.left(10) + "?");
        QCOMPARE(fx.scalar("select count(*) from evid_vremena").toInt(), 0);

        fx.prompt.clear();
        fx.prompt.answers.enqueue(PromptAnswer::Yes);
        run(fx, to, month);
        QCOMPARE(fx.prompt.texts().size(), 2);
        QCOMPARE(fx.prompt.shown[1].icon, PromptIcon::Information);
        QCOMPARE(fx.prompt.shown[1].text, kDone);
        QCOMPARE(records(fx, 2), QStringList{"1@" + stamp + "=15000.50"});
        QCOMPARE(records(fx, 4), QStringList{"2@" + stamp + "=-2000.00"});
        QCOMPARE(fx.scalar("select count(*) from evid_vremena").toInt(), 2);
        QCOMPARE(
            fx.scalar("select count(*) from evid_vremena where radio_minuta = 0 and radio_sati = 0").toInt(),
            2);
        QCOMPARE(w.reports->fixedPart->lastBooked(), (QStringList{"Ana", "Ceca"}));
        // The time records are back on the day view's own date.
        QCOMPARE(w.dm().qryEvidVremena.rowCount(), 0);
    }

    // A booked part is asked about: Yes rewrites the record that was found, whatever its time of day; with
    // two booked records one is rewritten and the user is told about the other; No keeps the old value.
    void rewritingBookedParts()
    {
        WindowFixture fx;
        seed(fx);
        fx.exec("insert into evid_vremena (evid, zapid, vreme, radio_sati, radio_minuta, redovni_sati, "
                "prekovremeni_sati, dodatni_sati, sati_god, sati_bol, sati_ods, zaradjeni_sati, sati_pr, "
                "fiksni_deo) "
                "values (7, 2, '31.12.2025 10:00', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100)");
        fx.exec("insert into evid_vremena (evid, zapid, vreme, radio_sati, radio_minuta, redovni_sati, "
                "prekovremeni_sati, dodatni_sati, sati_god, sati_bol, sati_ods, zaradjeni_sati, sati_pr, "
                "fiksni_deo) "
                "values (8, 4, '31.12.2025 23:59:59.999', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 200)");
        fx.exec("insert into evid_vremena (evid, zapid, vreme, radio_sati, radio_minuta, redovni_sati, "
                "prekovremeni_sati, dodatni_sati, sati_god, sati_bol, sati_ods, zaradjeni_sati, sati_pr, "
                "fiksni_deo) "
                "values (9, 4, '31.12.2025 12:00', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 300)");
        fx.open();
        fx.login("sef", "sef");
        fx.prompt.clear();
        for (int i = 0; i < 3; ++i)
            fx.prompt.answers.enqueue(PromptAnswer::Yes);
        run(fx, QDate(2025, 12, 1), 12);
        QCOMPARE(
            fx.prompt.texts(),
            (QStringList{
                kConfirmStart + "Decembar pod datumom 31.12.2025?",
                "Vec postoji dodat fiksni deo zarade zaposlenog Ana\r\nza mesec Decembar\r\nIzmeniti je?",
                "Vec postoji dodat fiksni deo zarade zaposlenog Ceca\r\nza mesec Decembar\r\nIzmeniti je?",
                fixedPartExtraText("Ceca", "Decembar", 8, {9}), kDone}));
        QCOMPARE(records(fx, 2), QStringList{"7@31.12.2025 10:00:00.000=15000.50"});
        QCOMPARE(records(fx, 4),
                 (QStringList{"8@31.12.2025 23:59:59.999=-2000.00", "9@31.12.2025 12:00:00.000=300.00"}));

        // A second run: No keeps the stored part, Yes takes the employee's current one.
        fx.exec("update zaposleni set fiksni_deo = 17000 where zapid = 2");
        fx.exec("update zaposleni set fiksni_deo = 50 where zapid = 4");
        fx.prompt.clear();
        fx.prompt.answers.enqueue(PromptAnswer::Yes); // the run
        fx.prompt.answers.enqueue(PromptAnswer::No);  // Ana
        fx.prompt.answers.enqueue(PromptAnswer::Yes); // Ceca
        run(fx, QDate(2025, 12, 1), 12);
        QCOMPARE(records(fx, 2), QStringList{"7@31.12.2025 10:00:00.000=15000.50"});
        QCOMPARE(records(fx, 4),
                 (QStringList{"8@31.12.2025 23:59:59.999=50.00", "9@31.12.2025 12:00:00.000=300.00"}));
        QCOMPARE(fx.prompt.lastText(), kDone);
        QCOMPARE(fx.scalar("select count(*) from evid_vremena").toInt(), 3);
    }

    // An employee's row held by another workstation stops the run there with the database's message and
    // the list of those done; nothing is left half-made and a later run books the rest once.
    void runStoppedByTheDatabase()
    {
        WindowFixture fx;
        seed(fx);
        TfrmKelmora& w = fx.open();
        fx.login("sef", "sef");
        Transaction other(fx.seed, Transaction::Mode::ReadWrite);
        other.start();
        Statement hold(fx.seed, other, "update zaposleni set komentar = 'drugi' where zapid = 4");
        hold.execute();
        fx.prompt.clear();
        fx.prompt.answers.enqueue(PromptAnswer::Yes);
        run(fx, QDate(2026, 6, 1), 6);
        QCOMPARE(fx.prompt.shown.size(), 2);
        QCOMPARE(fx.prompt.shown[1].icon, PromptIcon::Error);
        const QString text = fx.prompt.shown[1].text;
        QVERIFY2(text.contains("\r\n\r\nDodavanje fiksnog dela zarade je prekinuto kod zaposlenog Ceca.\r\n"
                               "Fiksni deo je upisan za: Ana."),
                 qPrintable(text));
        QVERIFY(!text.startsWith("\r\n")); // the database's own text comes first
        QVERIFY(!w.dm().qryEvidVremena.isEditing());
        other.rollback();

        fx.prompt.clear();
        fx.prompt.answers.enqueue(PromptAnswer::Yes); // the run
        fx.prompt.answers.enqueue(PromptAnswer::No);  // Ana's part is already there
        run(fx, QDate(2026, 6, 1), 6);
        QCOMPARE(fx.prompt.lastText(), kDone);
        QCOMPARE(records(fx, 2).size(), 1);
        QCOMPARE(records(fx, 4), QStringList{"2@30.06.2026 23:59:59.999=-2000.00"});
    }

    // The whole chain: the fixed part booked mid-month, then a worker's day. The fixed-part row in the
    // worker's view never takes the typed hours and never holds a logout; the month's overview and the
    // printed report carry both records.
    void workersDayAfterMidMonthRun()
    {
        WindowFixture fx;
        fx.addEmployee(1, "Sef", "sef", "sef", 0, 0, 1);
        fx.addEmployee(2, "Ana", "ana", "ana");
        fx.exec("update zaposleni set fiksni_deo = 15000.50, vrednost_sata = 500 where zapid = 2");
        fx.addOperation(1, "Secenje", "36");
        TfrmKelmora& w = fx.open();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        fx.login("sef", "sef");
        fx.prompt.answers.enqueue(PromptAnswer::Yes);
        run(fx, fx.clock.today(), 12);
        QCOMPARE(fx.prompt.lastText(), kDone);
        QCOMPARE(records(fx, 2), QStringList{"1@31.12.2026 23:59:59.999=15000.50"});
        QTest::mouseClick(fx.find<QPushButton>("btnLogOut"), Qt::LeftButton);
        QVERIFY(!w.access->isLoggedIn());

        // Ana's view from today on holds the fixed-part row; it is no unfinished day.
        fx.login("ana", "ana");
        QVERIFY(w.access->isLoggedIn());
        QCOMPARE(w.dm().qryEvidVremena.rowCount(), 1);
        fx.prompt.clear();
        QTest::mouseClick(fx.find<QPushButton>("btnLogOut"), Qt::LeftButton);
        QVERIFY2(!w.access->isLoggedIn(), qPrintable(fx.prompt.texts().join(" | ")));

        // Her hours go into a record of today of her own.
        fx.login("ana", "ana");
        auto* h = fx.find<QLineEdit>("edtRadioSati");
        auto* m = fx.find<QLineEdit>("edtRadioMinuta");
        h->setFocus();
        h->selectAll();
        QTest::keyClicks(h, "8");
        QTest::keyClick(h, Qt::Key_Return);
        m->selectAll();
        QTest::keyClicks(m, "30");
        QTest::keyClick(m, Qt::Key_Return);
        QApplication::processEvents();
        QCOMPARE(fx.scalar("select count(*) from evid_vremena").toInt(), 2);
        QCOMPARE(records(fx, 2), QStringList{"1@31.12.2026 23:59:59.999=15000.50"});
        QCOMPARE(fx.scalar("select radio_sati * 100 + radio_minuta from evid_vremena where evid = 2 and "
                           "cast(vreme as date) = '14.12.2026' and fiksni_deo = 0")
                     .toInt(),
                 830);

        // Today's record without operations holds the logout; one operation frees it.
        fx.prompt.clear();
        QTest::mouseClick(fx.find<QPushButton>("btnLogOut"), Qt::LeftButton);
        QVERIFY(w.access->isLoggedIn());
        QCOMPARE(fx.prompt.texts(),
                 QStringList{"Pre odjavljivanja unesite operacije koje ste zavrsili u unetom vremenu!"});
        auto* code = fx.find<QLineEdit>("edtOpID");
        code->setFocus();
        code->selectAll();
        QTest::keyClicks(code, "1");
        QTest::keyClick(code, Qt::Key_Return);
        QTest::keyClicks(QApplication::focusWidget(), "850");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents();
        QCOMPARE(fx.scalar("select count(*) from evid_operacija where evid = 2").toInt(), 1);
        // 850 x 36 s = 8.5 norm hours: the day is classified, the fixed-part row keeps no hours.
        QCOMPARE(fx.scalar("select zaradjeni_sati from evid_vremena where evid = 2").toDouble(), 8.5);
        QCOMPARE(records(fx, 2), QStringList{"1@31.12.2026 23:59:59.999=15000.50"});
        fx.prompt.clear();
        QTest::mouseClick(fx.find<QPushButton>("btnLogOut"), Qt::LeftButton);
        QVERIFY2(!w.access->isLoggedIn(), qPrintable(fx.prompt.texts().join(" | ")));

        // The month's overview by employees: the day's pay and the fixed part.
        fx.login("sef", "sef");
        w.pcEvidencija->setCurrentWidget(w.tsIzvestaj);
        fx.find<QDateEdit>("edtDatumOd")->setDate(QDate(2026, 12, 1));
        fx.find<QDateEdit>("edtDatumDo")->setDate(QDate(2026, 12, 31));
        QTest::mouseClick(fx.find<QPushButton>("btnFiltriraj"), Qt::LeftButton);
        DataSet& t = w.dm().TableDataSet;
        QCOMPARE(t.rowCount(), 2);
        double total = 0;
        for (int r = 0; r < t.rowCount(); ++r)
            total += t.cell(r, t.fieldIndex("UkupnaZarada")).toDouble();
        QCOMPARE(total, 8.0 * 500 + 15000.50); // 8 regular hours at 500, the overtime rate is 0
    }

    // Only a supervisor runs it: for anyone else the page is out of reach and the handler does nothing.
    void onlySupervisors()
    {
        WindowFixture fx;
        seed(fx);
        fx.exec("update zaposleni set p2 = 1, p1 = 1 where zapid = 5");
        TfrmKelmora& w = fx.open();
        fx.login("dragan", "dragan");
        fx.prompt.clear();
        QVERIFY(!w.pcEvidencija->isPageShown(w.tsIzvestaj));
        w.reports->fixedPart->btnFixDeoClick();
        QVERIFY(fx.prompt.shown.isEmpty());
        QCOMPARE(fx.scalar("select count(*) from evid_vremena").toInt(), 0);
    }
};

KEL_TEST_MAIN(TestFixedPart)
#include "tst_fixedpart.moc"
