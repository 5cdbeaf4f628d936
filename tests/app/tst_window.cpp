// The main window's creation, first show, connection loop and close.
#include "WindowFixture.h"
#include "access/AccessRoom.h"
#include "kernel/PageControl.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCompleter>
#include <QDateEdit>
#include <QDockWidget>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

using namespace kel;
using test::WindowFixture;

class TestWindow : public QObject
{
    Q_OBJECT

private slots:
    void firstStartState()
    {
        WindowFixture fx;
        fx.addEmployee(1, "Zoran", "zoki", "x");
        fx.addEmployee(2, "Ana", "ana", "y");
        TfrmKelmora& w = fx.open();
        QVERIFY2(fx.prompt.shown.isEmpty(), qPrintable(fx.prompt.texts().join(" | ")));
        QCOMPARE(w.windowTitle(), QString("Kelmora"));
        // Only the login page has a tab; it is active and the focus waits in the user-name box.
        PageControl* pages = w.pcEvidencija;
        QCOMPARE(pages->pages().size(), 5);
        QCOMPARE(pages->count(), 1);
        QVERIFY(pages->isPageShown(w.tsPrijavaOdjava));
        for (QWidget* p : {w.tsEvidencija, w.tsOperacije, w.tsKorisnici, w.tsIzvestaj})
            QVERIFY(!pages->isPageShown(p) && !p->isEnabled());
        QCOMPARE(pages->currentWidget(), w.tsPrijavaOdjava);
        QTRY_COMPARE(QApplication::focusWidget(), fx.find<QWidget>("edtKorisnik"));
        // Toolbars hidden, logout disabled, timer off, all datasets closed, connected.
        for (const char* bar : {"dxBMTrazi", "dxBarManager1Bar2", "dxBarManager1Bar11"})
            QVERIFY(!fx.find<QToolBar>(bar)->isVisible());
        QVERIFY(!fx.find<QPushButton>("btnLogOut")->isEnabled());
        QVERIFY(!fx.find<QTimer>("Timer1")->isActive());
        for (DataSet* d : w.dm().all())
            QVERIFY2(!d->isOpen(), qPrintable(d->name()));
        QVERIFY(w.dm().FIBDatabase.isConnected());
        QCOMPARE(w.access->IdleLimit, 3);
        // Toggles in their initial states.
        const QStringList down{"btnShowFilter",           "btnRemeberKolone", "btnShowColored",
                               "mnuInverznoObelezavanje", "btnShowFooterBar", "btnShowGroupBar"};
        for (const QString& n : Toolbars::storedToggles())
            QCOMPARE(w.toolbars().item(n)->isChecked(), down.contains(n));
        // The window is as wide as the side panel plus 10 pixels.
        QCOMPARE(w.width(), fx.find<QDockWidget>("dpFilter")->width() + 10);
        // Login names are offered in the dataset's order (by name).
        auto* completer = fx.find<QLineEdit>("edtKorisnik")->completer();
        QVERIFY(completer);
        QStringList names;
        for (int i = 0; completer->setCurrentRow(i); ++i)
            names << completer->currentCompletion();
        QCOMPARE(names, (QStringList{"ana", "zoki"}));
        // Nothing was written to the settings before closing.
        QVERIFY(!fx.settings->hasSetting("btnShowFilter"));
        QVERIFY(!fx.settings->hasSetting("SeverName"));
    }

    void storedTogglesAndClose()
    {
        WindowFixture fx;
        fx.settings->WriteSetting("btnShowColored", "0");
        fx.settings->WriteSetting("btnBrojSlogova", "-1");
        fx.settings->WriteSetting("btnShowFooterBar", "1"); // anything but -1 reads as up
        fx.settings->WriteSetting("btnRemeberKolone", "a"); // behaves as absent
        TfrmKelmora& w = fx.open();
        QVERIFY(!w.toolbars().item("btnShowColored")->isChecked());
        QVERIFY(w.toolbars().item("btnBrojSlogova")->isChecked());
        QVERIFY(!w.toolbars().item("btnShowFooterBar")->isChecked());
        QVERIFY(w.toolbars().item("btnRemeberKolone")->isChecked());
        // A restored width never survives the first show.
        QCOMPARE(w.width(), fx.find<QDockWidget>("dpFilter")->width() + 10);
        QVERIFY(w.close());
        QCOMPARE(fx.settings->ReadSetting("btnShowColored", "?"), QString("0"));
        QCOMPARE(fx.settings->ReadSetting("btnBrojSlogova", "?"), QString("-1"));
        QCOMPARE(fx.settings->ReadSetting("btnShowFooterBar", "?"), QString("0"));
        QCOMPARE(fx.settings->ReadSetting("btnShowFilter", "?"), QString("-1"));
        QVERIFY(!w.dm().FIBDatabase.isConnected());
    }

    // The side panel can be widened (never made narrower than its pages) and is as wide at the next start;
    // the window is then as wide as the panel plus 10 pixels.
    void sidePanelWidthRemembered()
    {
        WindowFixture fx;
        TfrmKelmora& w = fx.open();
        auto* panel = fx.find<QDockWidget>("dpFilter");
        QCOMPARE(panel->width(), 546);
        w.resize(1200, w.height());
        w.resizeDocks({panel}, {300}, Qt::Horizontal);
        QApplication::processEvents();
        QCOMPARE(panel->width(), 546);
        w.resizeDocks({panel}, {720}, Qt::Horizontal);
        QApplication::processEvents();
        QCOMPARE(panel->width(), 720);
        QVERIFY(w.close());
        QCOMPARE(fx.settings->ReadSetting("SidePanelWidth", "?"), QString("720"));
        fx.window.reset();

        TfrmKelmora& again = fx.open();
        QApplication::processEvents();
        QCOMPARE(fx.find<QDockWidget>("dpFilter")->width(), 720);
        QCOMPARE(again.width(), 730);
    }

    // The calendars the date boxes open name months and days in Serbian Latin script, weeks from Monday,
    // whatever the workstation's locale.
    void datePopupsInTheWorkshopsLanguage()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        WindowFixture fx;
        fx.open();
        for (const char* box : {"edtDatumOd", "edtDatumDo", "edtNaDan"}) {
            QCalendarWidget* calendar = fx.find<QDateEdit>(box)->calendarWidget();
            QVERIFY2(calendar, box);
            calendar->setCurrentPage(2026, 1);
            auto* month = calendar->findChild<QToolButton*>("qt_calendar_monthbutton");
            QVERIFY(month);
            QCOMPARE(month->text(), QString("januar"));
            auto* days = calendar->findChild<QTableView*>("qt_calendar_calendarview");
            QVERIFY(days);
            QStringList names;
            for (int c = 0; c < days->model()->columnCount(); ++c)
                names << days->model()->index(0, c).data().toString();
            QVERIFY2(names.contains("pon") && !names.contains("Mon"), qPrintable(names.join('|')));
            QCOMPARE(calendar->firstDayOfWeek(), Qt::Monday);
        }
        QLocale::setDefault(QLocale::c());
    }

    // Layouts are stored at close and loaded at the next start; a damaged one is reported and skipped.
    void gridLayouts()
    {
        WindowFixture fx;
        fx.open();
        QVERIFY(fx.window->close());
        QVERIFY(!fx.settings->readBlob(SettingsStore::LayoutGroup, "DBTableView").isEmpty());
        QVERIFY(!fx.settings->readBlob(SettingsStore::LayoutGroup, "cxGridDBEvidVremena").isEmpty());
        fx.window.reset();
        fx.open();
        QVERIFY2(fx.prompt.shown.isEmpty(), qPrintable(fx.prompt.texts().join(" | ")));
        fx.window.reset();
        fx.settings->writeBlob(SettingsStore::LayoutGroup, "DBTableView", "not a layout");
        fx.open();
        QCOMPARE(fx.prompt.texts(), QStringList{"Greska pri ucitavanju rasporeda kolona!"});
    }

    // Three wrong server names, then a good one: four nested attempts, each running the overview step once,
    // innermost first; every name entered is remembered.
    void connectionLoop()
    {
        WindowFixture fx;
        const QString good = fx.dbPath;
        fx.settings->WriteSetting("SeverName", "good");
        fx.window =
            std::make_unique<TfrmKelmora>(fx.prompt, fx.clock, *fx.settings, [good](const TfrmKelmora& w) {
                const QString host = w.shell().settings->ReadSetting("SeverName", "localhost");
                return test::embeddedParams(host == "good" ? good : good + ".missing");
            });
        TfrmKelmora& w = *fx.window;
        QVERIFY(w.dm().FIBDatabase.isConnected());
        w.dm().FIBDatabase.disconnect();
        fx.settings->WriteSetting("SeverName", "first-wrong");

        QStringList steps;
        int depth = 0;
        w.shell().overviewStep = [&] { steps << fx.settings->ReadSetting("SeverName", "?"); };
        fx.prompt.clear();
        for (int i = 0; i < 3; ++i)
            fx.prompt.answers.enqueue(PromptAnswer::Yes);
        fx.prompt.inputs.enqueue(QString("wrong-2"));
        fx.prompt.inputs.enqueue(QString("wrong-3"));
        fx.prompt.inputs.enqueue(QString("good"));
        QStringList remembered;
        fx.prompt.onShow = [&](const test::ShownBox& b) {
            ++depth;
            if (b.isInput) remembered << fx.settings->ReadSetting("SeverName", "?");
        };
        QVERIFY(w.RefreshData());
        QCOMPARE(fx.prompt.texts().count("Pogresna FIB baza podataka!\n\rUneti ime servera?"), 3);
        QCOMPARE(fx.prompt.texts().count("Ime servera|Server: "), 3);
        QCOMPARE(steps.size(), 4);
        QCOMPARE(remembered, (QStringList{"first-wrong", "wrong-2", "wrong-3"}));
        QCOMPARE(fx.settings->ReadSetting("SeverName", "?"), QString("good"));
        QVERIFY(w.dm().FIBDatabase.isConnected());
        QVERIFY(fx.find<QPushButton>("sbPrijavaOdjava")->isEnabled());

        // No at the first question: false, the login button disabled, no overview step.
        w.dm().FIBDatabase.disconnect();
        fx.settings->WriteSetting("SeverName", "wrong");
        steps.clear();
        fx.prompt.clear();
        fx.prompt.answers.enqueue(PromptAnswer::No);
        QVERIFY(!w.RefreshData());
        QCOMPARE(fx.prompt.shown.size(), 1);
        QVERIFY(steps.isEmpty());
        QVERIFY(!fx.find<QPushButton>("sbPrijavaOdjava")->isEnabled());

        // Cancel in the input box keeps the stored name and asks again.
        fx.prompt.clear();
        fx.prompt.answers.enqueue(PromptAnswer::Yes);
        fx.prompt.answers.enqueue(PromptAnswer::No);
        QVERIFY(w.RefreshData());
        QCOMPARE(fx.settings->ReadSetting("SeverName", "?"), QString("wrong"));
        QCOMPARE(fx.prompt.shown.size(), 3);
        QVERIFY(fx.prompt.shown[1].isInput);
    }

    // Without a stored placement the window comes up in the middle of the screen; a stored one is kept.
    void placement()
    {
        WindowFixture fx;
        TfrmKelmora& w = fx.open();
        const QRect avail = w.screen()->availableGeometry();
        const QRect frame = w.frameGeometry();
        QVERIFY2(qAbs(frame.center().x() - avail.center().x()) <= 1,
                 qPrintable(QString("%1 vs %2").arg(frame.center().x()).arg(avail.center().x())));
        if (frame.height() <= avail.height())
            QVERIFY(qAbs(frame.center().y() - avail.center().y()) <= 1);
        else
            QCOMPARE(frame.top(), avail.top());
        w.move(avail.topLeft() + QPoint(7, 9));
        QApplication::processEvents();
        const QPoint left = w.pos();
        QVERIFY(w.close());
        fx.window.reset();
        TfrmKelmora& again = fx.open();
        // Restored, not centred (the headless platform may shift the height by its frame).
        QCOMPARE(again.pos().x(), left.x());
        QVERIFY(qAbs(again.frameGeometry().center().x() - avail.center().x()) > 1);
    }

    // Settings that cannot be written (here: their folder cannot be made) are reported once.
    void settingsNotWritable()
    {
        WindowFixture fx;
        QFile blocker(test::runDir() + "/not-a-folder");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        fx.settings = std::make_unique<SettingsStore>(blocker.fileName() + "/settings.ini");
        TfrmKelmora& w = fx.open();
        QVERIFY(fx.prompt.shown.isEmpty());
        QVERIFY(w.close());
        QCOMPARE(fx.prompt.shown.size(), 1);
        QCOMPARE(fx.prompt.shown[0].icon, PromptIcon::Error);
        QVERIFY(fx.prompt.shown[0].text.startsWith("Greska pri zapisivanju podesavanja!\r\n"));
        QVERIFY(fx.prompt.shown[0].text.contains("not-a-folder"));
        QVERIFY(fx.settings->writeFailed());
    }

    // A refused connection at start-up: the window opens, reports the failed name list and cannot log in.
    void startWithoutDatabase()
    {
        WindowFixture fx;
        fx.prompt.answers.enqueue(PromptAnswer::No);
        const QString bad = fx.dbPath + ".missing";
        fx.window =
            std::make_unique<TfrmKelmora>(fx.prompt, fx.clock, *fx.settings,
                                          [bad](const TfrmKelmora&) { return test::embeddedParams(bad); });
        QCOMPARE(fx.prompt.shown.size(), 2);
        QVERIFY(fx.prompt.shown[1].text.startsWith("Greska prilikom pristupa podacima!\r\n"));
        QVERIFY(fx.prompt.shown[1].text.size() > QString("Greska prilikom pristupa podacima!\r\n").size());
        QVERIFY(!fx.find<QPushButton>("sbPrijavaOdjava")->isEnabled());
        fx.window->show();
        QVERIFY(fx.window->close());
    }
};

KEL_TEST_MAIN(TestWindow)
#include "tst_window.moc"
