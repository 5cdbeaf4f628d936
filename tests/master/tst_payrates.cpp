// Pay rates valid from a day, through the employees grid: the question from which day a changed rate
// holds, its refusals, the dated rates it leaves and what the overview pays with them; the dated rates'
// list; the public holidays list a supervisor keeps.
#include "WindowFixture.h"
#include "access/AccessRoom.h"
#include "data/core/DataModule.h"
#include "kernel/PageControl.h"
#include "master/MasterRoom.h"
#include "master/MasterWindows.h"
#include "master/core/HolidayList.h"
#include "recording/core/PayRates.h"
#include "reports/core/OverviewStatement.h"
#include "workbench/GridView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <thread>

using namespace kel;
using test::WindowFixture;

namespace
{

const QString cancelled = QStringLiteral("<cancel>");

// The window logged in as `ana`, who keeps the employees (P2) and is a supervisor (P3). Zoran (5) is paid
// 1000 an hour since January and worked 8 regular hours on the 14th and the 15th of December.
struct Rates {
    WindowFixture fx;
    TfrmKelmora* w = nullptr;

    explicit Rates(int p3 = 1, int p2 = 1)
    {
        fx.addEmployee(1, "Ana Admin", "ana", "a1", 0, p2, p3);
        fx.addEmployee(5, "Zoran Zec", "zoran", "z1");
        fx.exec("UPDATE ZAPOSLENI SET VREDNOST_SATA = 1000, VRDNOST_SATA_OT = 1500 WHERE ZAPID = 5");
        fx.exec("DELETE FROM ZAPOSLENI_SATNICE WHERE ZAPID = 5");
        fx.exec("INSERT INTO ZAPOSLENI_SATNICE (ZAPID, VAZI_OD, VREDNOST_SATA, VRDNOST_SATA_GOD, "
                "VRDNOST_SATA_BOL, VRDNOST_SATA_ODS, VRDNOST_SATA_OT, VRDNOST_SATA_PR) "
                "VALUES (5, '01.01.2026', 1000, 0, 0, 0, 1500, 0)");
        for (int day : {14, 15})
            fx.exec(QStringLiteral("INSERT INTO EVID_VREMENA (EVID, ZAPID, VREME, RADIO_SATI, REDOVNI_SATI, "
                                   "PREKOVREMENI_SATI, DODATNI_SATI, SATI_BOL, SATI_GOD, SATI_ODS, SATI_PR) "
                                   "VALUES (%1, 5, '%1.12.2026 07:00', 8, 8, 0, 0, 0, 0, 0, 0)")
                        .arg(day));
    }

    void open()
    {
        w = &fx.open();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        fx.login("ana", "a1");
        QVERIFY2(w->access->isLoggedIn(), qPrintable(fx.prompt.texts().join(" | ")));
        fx.prompt.clear();
    }

    DataModule& dm() { return w->dm(); }

    void post(GridView* g)
    {
        auto* b = g->findChild<QToolButton*>(QStringLiteral("navPost"));
        QVERIFY(b && b->isEnabled());
        b->click();
        QApplication::processEvents();
    }

    // Types `text` into the employee's cell of `field`.
    void typeInto(GridView* g, int zapid, const QString& field, const QString& text)
    {
        DataSet& ds = *g->dataSet();
        QVERIFY(ds.locate(QStringLiteral("ZAPID"), Value::fromInt(zapid)));
        QVERIFY(g->focusRecord(ds.currentRow()));
        g->focusColumn(g->column(QStringLiteral("cxGridDBTableView4") + field));
        test::typeIntoFocus(text);
        test::pressInFocus(Qt::Key_Return);
    }

    // Logs in, types Zoran's new regular rate of 1500 into the employees grid and has the question of the
    // day answered with the 15th of December; nothing is posted yet.
    GridView* typeRaiseFromThe15th()
    {
        open();
        GridView* g = fx.enterGrid("tsKorisnici", "cxGrid3");
        fx.prompt.inputs.enqueue(QStringLiteral("15.12.2026"));
        typeInto(g, 5, QStringLiteral("VREDNOST_SATA"), QStringLiteral("1500"));
        return g;
    }

    // The dated regular rates of the employee, oldest first: "01.01.2026=1000.00".
    QStringList dated(int zapid)
    {
        Transaction tra(fx.seed, Transaction::Mode::ReadOnly);
        tra.start();
        QStringList out;
        for (const HourRates& r : rateHistory(fx.seed, tra, zapid))
            out << r.validFrom.toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char('=') +
                       r.regular.toString();
        tra.commit();
        return out;
    }

    // The employees overview's pay of regular hours per day of December for the employee.
    QMap<int, QString> overviewPay(int zapid)
    {
        Transaction tra(fx.seed, Transaction::Mode::ReadOnly);
        tra.start();
        QMap<int, QString> out;
        {
            Statement st(fx.seed, tra,
                         overviewStatement(true, QDate(2026, 12, 1), QDate(2026, 12, 31)).join('\n'));
            int zap = -1, vreme = -1, pay = -1;
            for (int i = 0; i < int(st.columns().size()); ++i) {
                const QString& n = st.columns()[size_t(i)].name;
                if (n == QLatin1String("ZAPID")) zap = i;
                if (n == QLatin1String("VREME")) vreme = i;
                if (n == QLatin1String("VRED_ZARADE")) pay = i;
            }
            if (zap < 0 || vreme < 0 || pay < 0) return {};
            st.open();
            while (st.fetch())
                if (st.value(zap).toInt() == zapid)
                    out.insert(st.value(vreme).toDateTime().date().day(), st.value(pay).toString());
            st.closeCursor();
        }
        tra.commit();
        return out;
    }
};

} // namespace

class TestPayRates : public QObject
{
    Q_OBJECT

private slots:
    // A post changing a rate asks from which day it holds (default the first of the month by the
    // program's clock); the day is stored with the rate, a wrong answer asks again, Cancel and a closed
    // month leave the row in edit with nothing written. A post that changes no rate asks nothing.
    void rateChangeAsksTheDay_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<bool>("novemberClosed");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("dated");
        QTest::addColumn<QString>("gridRate"); // the typed rate still in edit; empty when written

        const QString q = QStringLiteral("Satnica|Od kog dana vazi nova satnica?"); // caption|question
        const QString rate = QStringLiteral("VREDNOST_SATA");
        const QString jan = QStringLiteral("01.01.2026=1000.00");
        const QString closed =
            QStringLiteral("Mesec novembar 2026 je zakljucen: njegovi zapisi se vise ne mogu menjati.");
        QTest::newRow("from the 15th: today's rate stays")
            << rate << "1500" << QStringList{"15.12.2026"} << false << QStringList{q}
            << QStringList{jan, "15.12.2026=1500.00"} << QString();
        QTest::newRow("the default, the first of the month")
            << rate << "1500" << QStringList{"01.12.2026"} << false << QStringList{q}
            << QStringList{jan, "01.12.2026=1500.00"} << QString();
        QTest::newRow("not a date, asked again")
            << rate << "1500" << QStringList{"15.13.2026", " 15.12.2026 "} << false
            << QStringList{q, notADateText("15.13.2026"), q} << QStringList{jan, "15.12.2026=1500.00"}
            << QString();
        QTest::newRow("another rate than the regular one")
            << "VRDNOST_SATA_OT"
            << "1800" << QStringList{"01.12.2026"} << false << QStringList{q}
            << QStringList{jan, "01.12.2026=1000.00"} << QString();
        QTest::newRow("cancelled") << rate << "1500" << QStringList{cancelled} << false << QStringList{q}
                                   << QStringList{jan} << "1500.00";
        QTest::newRow("cancelled after a wrong answer")
            << rate << "1500" << QStringList{"sutra", cancelled} << false
            << QStringList{q, notADateText("sutra"), q} << QStringList{jan} << "1500.00";
        QTest::newRow("reaching into a closed month")
            << rate << "1500" << QStringList{"15.11.2026"} << true << QStringList{q, closed}
            << QStringList{jan} << "1500.00";
        QTest::newRow("after a closed month")
            << rate << "1500" << QStringList{"01.12.2026"} << true << QStringList{q}
            << QStringList{jan, "01.12.2026=1500.00"} << QString();
        QTest::newRow("no rate changed")
            << "KOMENTAR"
            << "napomena" << QStringList{} << false << QStringList{} << QStringList{jan} << QString();
    }
    void rateChangeAsksTheDay()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QStringList, answers);
        QFETCH(bool, novemberClosed);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, dated);
        QFETCH(QString, gridRate);
        Rates r;
        if (novemberClosed) {
            // November was worked and paid.
            r.fx.exec(
                "INSERT INTO EVID_VREMENA (EVID, ZAPID, VREME, RADIO_SATI, REDOVNI_SATI, PREKOVREMENI_SATI, "
                "DODATNI_SATI, SATI_BOL, SATI_GOD, SATI_ODS, SATI_PR) "
                "VALUES (20, 5, '20.11.2026 07:00', 8, 8, 0, 0, 0, 0, 0, 0)");
            r.fx.exec("INSERT INTO ZAKLJUCENI_MESECI (MESEC, ZAKLJUCEN) VALUES ('01.11.2026', 1)");
        }
        r.open();
        GridView* g = r.fx.enterGrid("tsKorisnici", "cxGrid3");
        DataSet& emp = r.dm().qryKorisnici;
        for (const QString& a : answers)
            r.fx.prompt.inputs.enqueue(a == cancelled ? std::nullopt : std::optional<QString>(a));
        r.typeInto(g, 5, field, typed);
        r.post(g);

        QCOMPARE(r.fx.prompt.texts(), shown);
        for (const test::ShownBox& box : r.fx.prompt.shown)
            if (!box.isInput) QCOMPARE(box.icon, PromptIcon::Error);
        QVERIFY(r.fx.prompt.inputs.isEmpty());
        QCOMPARE(r.dated(5), dated);
        const bool written = dated.size() > 1 || answers.isEmpty();
        QCOMPARE(emp.state(), written ? DataSet::State::Browse : DataSet::State::Edit);
        if (written) {
            // The grid shows what the database holds: the rate in force today.
            QCOMPARE(emp.value("VREDNOST_SATA").toString(),
                     r.fx.scalar("select vrednost_sata from zaposleni where zapid = 5").toString());
        } else {
            QCOMPARE(emp.value("VREDNOST_SATA").toString(), gridRate);
            QCOMPARE(r.fx.scalar("select vrednost_sata from zaposleni where zapid = 5").toString(),
                     QStringLiteral("1000.00"));
            // Nothing holds the connection's write transaction: the next post goes through on its own.
            r.fx.prompt.clear();
            r.fx.prompt.inputs.enqueue(QStringLiteral("01.12.2026"));
            r.post(g);
            QCOMPARE(emp.state(), DataSet::State::Browse);
            QCOMPARE(r.dated(5), (QStringList{dated.first(), "01.12.2026=" + gridRate}));
        }
    }

    // The refusal of a raise reaching into a closed month, met by leaving the row with Down: the
    // highlight and the keyboard stay on the refused employee with the typed rate, the next value typed
    // goes into that employee's next rate, and the row is saved once the day is corrected.
    void refusedRaiseKeepsItsRow()
    {
        Rates r;
        r.fx.addEmployee(7, "Zvonko Zrnic", "zvonko", "z7"); // below Zoran
        r.fx.exec(
            "INSERT INTO EVID_VREMENA (EVID, ZAPID, VREME, RADIO_SATI, REDOVNI_SATI, PREKOVREMENI_SATI, "
            "DODATNI_SATI, SATI_BOL, SATI_GOD, SATI_ODS, SATI_PR) "
            "VALUES (20, 5, '20.11.2026 07:00', 8, 8, 0, 0, 0, 0, 0, 0)");
        r.fx.exec("INSERT INTO ZAKLJUCENI_MESECI (MESEC, ZAKLJUCEN) VALUES ('01.11.2026', 1)");
        r.open();
        GridView* g = r.fx.enterGrid("tsKorisnici", "cxGrid3");
        DataSet& emp = r.dm().qryKorisnici;
        QVERIFY(emp.locate(QStringLiteral("ZAPID"), Value::fromInt(5)));
        const int zoran = emp.currentRow();
        QVERIFY(g->focusRecord(zoran, g->column(QStringLiteral("cxGridDBTableView4VREDNOST_SATA"))));
        test::typeIntoFocus(QStringLiteral("1500"));
        test::pressInFocus(Qt::Key_Return);
        r.fx.prompt.inputs.enqueue(QStringLiteral("15.11.2026"));
        test::pressInFocus(Qt::Key_Down);

        QCOMPARE(
            r.fx.prompt.texts(),
            (QStringList{QStringLiteral("Satnica|Od kog dana vazi nova satnica?"),
                         QStringLiteral("Mesec novembar 2026 je zakljucen: njegovi zapisi se vise ne mogu "
                                        "menjati.")}));
        QCOMPARE(g->focusedRecord(), zoran);
        QCOMPARE(g->focusedColumn()->objectName(), QStringLiteral("cxGridDBTableView4VRDNOST_SATA_OT"));
        const QModelIndexList highlighted = g->tableView()->selectionModel()->selectedRows(0);
        QCOMPARE(highlighted.size(), 1);
        QCOMPARE(g->model()->recordOf(highlighted.first()), zoran);
        QCOMPARE(emp.currentRow(), zoran);
        QCOMPARE(emp.state(), DataSet::State::Edit);
        QCOMPARE(emp.value("VREDNOST_SATA").toString(), QStringLiteral("1500.00"));

        test::typeIntoFocus(QStringLiteral("1800"));
        test::pressInFocus(Qt::Key_Return);
        QCOMPARE(emp.currentRow(), zoran);
        QCOMPARE(emp.value("VRDNOST_SATA_OT").toString(), QStringLiteral("1800.00"));
        r.fx.prompt.clear();
        r.fx.prompt.inputs.enqueue(QStringLiteral("01.12.2026"));
        r.post(g);
        QCOMPARE(emp.state(), DataSet::State::Browse);
        QCOMPARE(r.dated(5), (QStringList{"01.01.2026=1000.00", "01.12.2026=1500.00"}));
        QCOMPARE(r.fx.scalar("select vrdnost_sata_ot from zaposleni where zapid = 5").toString(),
                 QStringLiteral("1800.00"));
    }

    // The employees grid opens with every column as wide as its caption's longest word (the header wraps
    // at spaces) and as its widest value: no "orisnick ime", no "Radnik 001 P...", no "####" for a rate.
    void employeesGridShowsWholeTexts()
    {
        Rates r;
        r.fx.addEmployee(9, "Radnik 001 Petrovic-Vukovic", "radnik001", "x");
        r.fx.exec("UPDATE ZAPOSLENI SET VRDNOST_SATA_OT = 1100, FIKSNI_DEO = 120000 WHERE ZAPID = 9");
        r.open();
        GridView* g = r.fx.enterGrid("tsKorisnici", "cxGrid3");
        QHeaderView* header = g->tableView()->header();
        const QFontMetrics cells(g->tableView()->font());
        const QFontMetrics captions(header->font());
        DataSet& emp = r.dm().qryKorisnici;
        for (const char* field : {"NAZIV", "USERNAME", "KOMENTAR", "FIKSNI_DEO", "VREDNOST_SATA",
                                  "VRDNOST_SATA_OT", "VRDNOST_SATA_BOL"}) {
            GridColumn* c = g->column(QStringLiteral("cxGridDBTableView4") + QLatin1String(field));
            const int shown = header->sectionSize(c->index());
            int word = 0;
            for (const QString& w : c->caption().split(' ', Qt::SkipEmptyParts))
                word = std::max(word, captions.horizontalAdvance(w));
            QVERIFY2(shown > word,
                     qPrintable(QString("%1: %2 <= %3").arg(c->caption()).arg(shown).arg(word)));
            for (int row = 0; row < emp.rowCount(); ++row)
                QVERIFY2(shown > cells.horizontalAdvance(c->displayText(row)),
                         qPrintable(QString("%1: \"%2\" in %3").arg(field, c->displayText(row)).arg(shown)));
        }
    }

    // A raise from the 15th pays the 14th at the old rate and the 15th at the new one.
    void overviewPaysTheRateOfEachDay()
    {
        Rates r;
        GridView* g = r.typeRaiseFromThe15th();
        r.post(g);
        QCOMPARE(r.dm().qryKorisnici.state(), DataSet::State::Browse);

        Transaction tra(r.fx.seed, Transaction::Mode::ReadOnly);
        tra.start();
        QCOMPARE(ratesOn(r.fx.seed, tra, 5, QDate(2026, 12, 14))->regular.toString(),
                 QStringLiteral("1000.00"));
        QCOMPARE(ratesOn(r.fx.seed, tra, 5, QDate(2026, 12, 15))->regular.toString(),
                 QStringLiteral("1500.00"));
        QCOMPARE(ratesOn(r.fx.seed, tra, 5, QDate(2026, 12, 15))->overtime.toString(),
                 QStringLiteral("1500.00"));
        tra.commit();
        const QMap<int, QString> pay = r.overviewPay(5);
        QCOMPARE(pay.size(), 2);
        QCOMPARE(pay.value(14).toDouble(), 8000.0);
        QCOMPARE(pay.value(15).toDouble(), 12000.0);
    }

    // Another workstation holds the employee's row for a moment: the dataset tries the post again in a fresh
    // transaction, which names the answered day again, so the rates are dated from it and nothing is asked
    // twice.
    void heldRowRetriedKeepsTheDay()
    {
        Rates r;
        GridView* g = r.typeRaiseFromThe15th();

        Transaction other(r.fx.seed, Transaction::Mode::ReadWrite);
        other.start();
        {
            Statement hold(r.fx.seed, other,
                           QStringLiteral("UPDATE ZAPOSLENI SET NAZIV = NAZIV WHERE ZAPID = 5"));
            hold.execute();
        }
        std::atomic<bool> released{false};
        std::thread release([&other, &released] {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            other.commit();
            released = true;
        });
        r.post(g);
        const bool postWaited = released; // the row was held until then: the first try met it
        release.join();
        QVERIFY(postWaited);

        QCOMPARE(r.fx.prompt.texts(), QStringList{"Satnica|Od kog dana vazi nova satnica?"});
        QCOMPARE(r.dm().qryKorisnici.state(), DataSet::State::Browse);
        QCOMPARE(r.dated(5), (QStringList{"01.01.2026=1000.00", "15.12.2026=1500.00"}));
    }

    // A new employee is asked nothing: the rates hold from the first day of the month by the program's
    // clock.
    void newEmployeeRatesFromFirstOfMonth()
    {
        Rates r;
        r.fx.clock.set(QDateTime(QDate(2027, 1, 20), QTime(9, 0)));
        r.open();
        GridView* g = r.fx.enterGrid("tsKorisnici", "cxGrid3");
        DataSet& emp = r.dm().qryKorisnici;
        test::pressInFocus(Qt::Key_Insert);
        test::typeIntoFocus(QStringLiteral("Nova Osoba"));
        test::pressInFocus(Qt::Key_Return);
        const qint64 zapid = emp.value("ZAPID").toInt();
        g->focusColumn(g->column(QStringLiteral("cxGridDBTableView4VREDNOST_SATA")));
        test::typeIntoFocus(QStringLiteral("900"));
        test::pressInFocus(Qt::Key_Return);
        r.post(g);
        QVERIFY2(r.fx.prompt.shown.isEmpty(), qPrintable(r.fx.prompt.texts().join(" | ")));
        QCOMPARE(emp.state(), DataSet::State::Browse);
        QCOMPARE(r.dated(int(zapid)), QStringList{"01.01.2027=900.00"});
    }

    // "Satnice" lists the focused employee's dated rates, newest first, in the money pattern.
    void ratesWindowListsDatedRates()
    {
        Rates r;
        r.fx.exec("INSERT INTO ZAPOSLENI_SATNICE (ZAPID, VAZI_OD, VREDNOST_SATA, VRDNOST_SATA_GOD, "
                  "VRDNOST_SATA_BOL, VRDNOST_SATA_ODS, VRDNOST_SATA_OT, VRDNOST_SATA_PR) "
                  "VALUES (5, '15.12.2026', 1500, 0, 0, 0, 2250.5, 0)");
        r.open();
        GridView* g = r.fx.enterGrid("tsKorisnici", "cxGrid3");
        DataSet& emp = r.dm().qryKorisnici;
        QVERIFY(emp.locate(QStringLiteral("ZAPID"), Value::fromInt(5)));
        QVERIFY(g->focusRecord(emp.currentRow()));
        auto* button = r.fx.find<QPushButton>("btnSatnice");
        QVERIFY(button && button->isVisible());
        button->click();
        QApplication::processEvents();
        auto* win = r.w->findChild<RatesWindow*>();
        QVERIFY(win);
        QVERIFY(win->windowTitle().contains(QLatin1String("Zoran Zec")));
        QCOMPARE(win->dataSet().rowCount(), 2);
        GridView* list = win->grid();
        GridColumn* from = list->column(QStringLiteral("cxGridDBSatniceVAZI_OD"));
        GridColumn* regular = list->column(QStringLiteral("cxGridDBSatniceVREDNOST_SATA"));
        GridColumn* overtime = list->column(QStringLiteral("cxGridDBSatniceVRDNOST_SATA_OT"));
        QVERIFY(from && regular && overtime);
        QCOMPARE(from->displayText(0), QStringLiteral("15.12.2026"));
        QCOMPARE(from->displayText(1), QStringLiteral("01.01.2026"));
        QCOMPARE(regular->displayText(0), QStringLiteral("1,500.00"));
        QCOMPARE(overtime->displayText(0), QStringLiteral("2,250.50"));
        QCOMPARE(regular->displayText(1), QStringLiteral("1,000.00"));
        win->close();
    }

    // A supervisor adds, changes and deletes holidays in their grid; a day is required, a second holiday
    // on the same day is refused, the name is stored trimmed.
    void holidaysList()
    {
        Rates r;
        r.fx.exec("INSERT INTO PRAZNICI (DATUM, NAZIV) VALUES ('01.01.2027', 'Nova godina')");
        r.open();
        r.w->pcEvidencija->setCurrentWidget(r.w->tsIzvestaj);
        auto* button = r.fx.find<QPushButton>("btnPraznici");
        QVERIFY(button && button->isVisible());
        button->click();
        QApplication::processEvents();
        auto* win = r.w->findChild<HolidaysWindow*>();
        QVERIFY(win);
        QCOMPARE(win->windowTitle(), QStringLiteral("Praznici"));
        GridView* g = win->grid();
        DataSet& ds = win->list().dataSet();
        QCOMPARE(ds.rowCount(), 1);
        win->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(win));
        g->tableView()->setFocus();
        QApplication::processEvents();
        // Enter on the last cell saves the row; the navigator saves what is left in edit.
        auto post = [&] {
            if (!ds.isEditing()) return;
            auto* b = g->findChild<QToolButton*>(QStringLiteral("navPost"));
            QVERIFY(b && b->isEnabled());
            b->click();
            QApplication::processEvents();
        };
        auto count = [&](const char* where) {
            return r.fx.scalar(QStringLiteral("select count(*) from praznici where ") + QLatin1String(where))
                .toInt();
        };

        // Added, the name trimmed.
        test::pressInFocus(Qt::Key_Insert);
        test::typeIntoFocus(QStringLiteral("25.12.2026"));
        test::pressInFocus(Qt::Key_Return);
        test::typeIntoFocus(QStringLiteral("  Bozic  "));
        test::pressInFocus(Qt::Key_Return);
        post();
        QVERIFY2(r.fx.prompt.shown.isEmpty(), qPrintable(r.fx.prompt.texts().join(" | ")));
        QCOMPARE(ds.state(), DataSet::State::Browse);
        QCOMPARE(count("datum = '25.12.2026' and naziv = 'Bozic'"), 1);

        // The same day again: refused, the row stays in edit, nothing written.
        test::pressInFocus(Qt::Key_Insert);
        test::typeIntoFocus(QStringLiteral("25.12.2026"));
        test::pressInFocus(Qt::Key_Return);
        test::typeIntoFocus(QStringLiteral("Drugi"));
        test::pressInFocus(Qt::Key_Return);
        QCOMPARE(r.fx.prompt.texts(), QStringList{holidayTakenText()});
        QCOMPARE(ds.state(), DataSet::State::Insert);
        QCOMPARE(count("1 = 1"), 2);
        // Moved to a free day, it is saved.
        r.fx.prompt.clear();
        g->focusColumn(g->column(QStringLiteral("cxGridDBPrazniciDATUM")));
        test::typeIntoFocus(QStringLiteral("26.12.2026"));
        test::pressInFocus(Qt::Key_Return);
        post();
        QVERIFY2(r.fx.prompt.shown.isEmpty(), qPrintable(r.fx.prompt.texts().join(" | ")));
        QCOMPARE(count("datum = '26.12.2026' and naziv = 'Drugi'"), 1);

        // A row without a day is refused.
        test::pressInFocus(Qt::Key_Insert);
        test::pressInFocus(Qt::Key_Return);
        test::typeIntoFocus(QStringLiteral("Bez dana"));
        test::pressInFocus(Qt::Key_Return);
        QCOMPARE(r.fx.prompt.texts(), QStringList{holidayDateRequiredText()});
        QCOMPARE(count("1 = 1"), 3);
        ds.cancel();
        r.fx.prompt.clear();

        // Deleted (the navigator asks nothing).
        QVERIFY(ds.locate(QStringLiteral("DATUM"), Value::fromDate(QDate(2026, 12, 25))));
        QVERIFY(g->focusRecord(ds.currentRow()));
        auto* del = g->findChild<QToolButton*>(QStringLiteral("navDelete"));
        QVERIFY(del && del->isEnabled());
        del->click();
        QApplication::processEvents();
        QCOMPARE(count("datum = '25.12.2026'"), 0);
        QCOMPARE(count("1 = 1"), 2);
        win->close();
    }

    // The list is a supervisor's: "Praznici" stands on the report page, which every P3 user has, also one
    // who does not keep the employees. Without P3 the page is not shown and the action itself refuses.
    void holidaysNeedSupervisor_data()
    {
        QTest::addColumn<int>("p2");
        QTest::addColumn<int>("p3");
        QTest::newRow("P3 only") << 0 << 1;
        QTest::newRow("P2 and P3") << 1 << 1;
        QTest::newRow("P2 only") << 1 << 0;
    }
    void holidaysNeedSupervisor()
    {
        QFETCH(int, p2);
        QFETCH(int, p3);
        Rates r(p3, p2);
        r.open();
        QCOMPARE(r.w->pcEvidencija->isPageShown(r.w->tsIzvestaj), p3 == 1);
        auto* button = r.fx.find<QPushButton>("btnPraznici");
        QVERIFY(button);
        if (p3) {
            r.w->pcEvidencija->setCurrentWidget(r.w->tsIzvestaj);
            QVERIFY(button->isVisible());
            QTest::mouseClick(button, Qt::LeftButton);
            auto* win = r.w->findChild<HolidaysWindow*>();
            QVERIFY(win && win->isVisible());
            QVERIFY(r.fx.prompt.shown.isEmpty());
            win->close();
            return;
        }
        QVERIFY(!button->isVisible());
        QVERIFY(!r.w->master->showHolidays());
        QCOMPARE(r.fx.prompt.shown.size(), 1);
        QCOMPARE(r.fx.prompt.shown.first().icon, PromptIcon::Warning);
        QVERIFY(!r.w->findChild<HolidaysWindow*>());
    }
};

KEL_TEST_MAIN(TestPayRates)
#include "tst_payrates.moc"
