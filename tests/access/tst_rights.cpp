// Rights at the shared workstation, through the real window: which pages each person can reach by keys,
// the wheel or a call, which actions run for them, and what a logout (by hand or idle) leaves behind.
#include "WindowFixture.h"
#include "access/AccessRoom.h"
#include "access/core/PasswordHash.h"
#include "kernel/PageControl.h"
#include "kernel/core/Guard.h"
#include "master/MasterRoom.h"
#include "recording/RecordingRoom.h"
#include "reports/PrintedReport.h"
#include "reports/ReportsRoom.h"
#include "workbench/GridView.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDockWidget>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QTreeView>
#include <QWheelEvent>
#include <QtTest>

using namespace kel;
using test::WindowFixture;

namespace
{

// Object names as the window knows them. The route checks look pages up by these names, and a page
// absent here would not be tested for being disabled.
const char* const kPages[] = {"tsPrijavaOdjava", "tsEvidencija", "tsOperacije", "tsKorisnici", "tsIzvestaj"};

// Stores the hash of "<user>-pw" as the password, which loginAs() builds again, and the
// upper-cased user name as the employee's name: "kadrovi" becomes employee "KADROVI", the value
// the pending edit test compares with.
void addUser(WindowFixture& fx, int zapid, const QString& user, int p1, int p2, int p3)
{
    fx.addEmployee(zapid, user.toUpper(), user, hashPassword(user + QStringLiteral("-pw"), 1000), p1, p2, p3);
}

// Works for people added by addUser(), whose password rule it repeats. It does not check the
// outcome, so callers test isLoggedIn() themselves.
void loginAs(WindowFixture& fx, const QString& user)
{
    fx.login(user, user + QStringLiteral("-pw"));
}

bool tick(WindowFixture& fx)
{
    return QMetaObject::invokeMethod(fx.find<QTimer>("Timer1"), "timeout");
}

QString nameOf(const QWidget* w)
{
    return w ? w->objectName() : QStringLiteral("<none>");
}

// Every page that was current, even for a moment, while `route` ran.
QSet<QString> pagesReached(PageControl* pc, const std::function<void()>& route)
{
    QSet<QString> seen;
    // A signal handler is used because looking at the current page after the route would miss a
    // forbidden page that was shown and then left again.
    const auto c =
        QObject::connect(pc, &QTabWidget::currentChanged, pc, [&] { seen << nameOf(pc->currentWidget()); });
    route();
    // currentChanged is silent when a route stays on the page it started from, so the final page
    // is added by hand. With nobody logged in this is what puts the login page in the set.
    seen << nameOf(pc->currentWidget());
    // The handler writes into the local `seen` by reference. Left connected, it would write to a
    // dead object at the next page change.
    QObject::disconnect(c);
    return seen;
}

// Only the sign of `steps` matters: +1 turns towards the later tabs, -1 back. Each of the eight
// events is one wheel notch (120 units), more than enough to cross five pages.
void wheel(QWidget* target, int steps)
{
    const QPoint at = target->rect().center();
    for (int i = 0; i < 8; ++i) {
        QWheelEvent e(at, target->mapToGlobal(at), QPoint(), QPoint(0, steps > 0 ? -120 : 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        // sendEvent() delivers at once, so the page changes happen while pagesReached() is still
        // listening.
        QApplication::sendEvent(target, &e);
    }
}

} // namespace

// The class keeps no fields and each test opens its own WindowFixture, so tests can run alone or
// in any order. Qt Test calls a slot ending in _data first and then runs its partner once per row.
class TestRights : public QObject
{
    Q_OBJECT

private slots:
    void routesAndActions_data();
    void routesAndActions();
    void previewClosedAtLogout_data();
    void previewClosedAtLogout();
    void calendarOpenAtIdleLogout();
    void sidePanelAfterStoredLayoutThatHidIt();
    void pendingEmployeeEditAtLogout();
    void grantingRights_data();
    void grantingRights();
    void nothingLeftForTheNextPerson();
};

// ---------------------------------------------------------------- who reaches what

void TestRights::routesAndActions_data()
{
    QTest::addColumn<QString>("user"); // empty: nobody logs in
    // With this set the person logs in and out again before the checks, which shows that a logout
    // takes back what the login had opened.
    QTest::addColumn<bool>("logoutFirst");
    // Pages and actions this person may reach: E = Evidencija, O = Operacije, K = Korisnici, I = Izvestaj;
    // c = catalogue edit, k = employee edit, r = overview, p = printed report, d = day view.
    QTest::addColumn<QString>("allowed");
    QTest::newRow("nobody") << QString() << false << QString();
    QTest::newRow("no flags") << "radnik" << false << "E";
    QTest::newRow("P1") << "katalog" << false << "EOc";
    QTest::newRow("P2") << "kadrovi" << false << "EKk";
    QTest::newRow("P3 with P1 and P2") << "sef" << false << "EOKIckrpd";
    // P3 lets this person read the other employees' rows, so for him the employee edit finds its
    // row and has to be refused at the edit itself, not for want of a row.
    QTest::newRow("P3 without P2") << "nadzor" << false << "EIrpd";
    QTest::newRow("after a P2 logout") << "kadrovi" << true << QString();
}

// Two passes over one window per row: first the ways to the pages, then the actions called past
// the pages. Both passes are judged by the letters in `allowed`, and both ways round: what is
// allowed must work, what is not must fail.
void TestRights::routesAndActions()
{
    QFETCH(QString, user);
    QFETCH(bool, logoutFirst);
    QFETCH(QString, allowed);
    WindowFixture fx;
    addUser(fx, 1, "radnik", 0, 0, 0);
    addUser(fx, 2, "katalog", 1, 0, 0);
    addUser(fx, 3, "kadrovi", 0, 1, 0);
    addUser(fx, 4, "sef", 1, 1, 1);
    addUser(fx, 5, "nadzor", 0, 0, 1);
    // The norm starts at 36, so finding 9999 later proves that the catalogue edit went through.
    fx.addOperation(1, "Secenje", "36");
    // Another employee's record on a day in the past: only a day view shows it.
    fx.exec("INSERT INTO EVID_VREMENA (EVID, ZAPID, VREME, RADIO_SATI, RADIO_MINUTA, REDOVNI_SATI, "
            "PREKOVREMENI_SATI, DODATNI_SATI, SATI_GOD, SATI_BOL, SATI_ODS, ZARADJENI_SATI, SATI_PR) "
            "VALUES (77, 1, '10.12.2026 10:00', 8, 0, 0, 0, 0, 0, 0, 0, 0, 0)");
    TfrmKelmora& w = fx.open();
    if (!user.isEmpty()) {
        loginAs(fx, user);
        QVERIFY2(w.access->isLoggedIn(), qPrintable(fx.prompt.texts().join(" | ")));
        if (logoutFirst) {
            QTest::mouseClick(fx.find<QPushButton>("btnLogOut"), Qt::LeftButton);
            QVERIFY(!w.access->isLoggedIn());
        }
    }
    PageControl* pc = w.pcEvidencija;
    const QHash<QString, QChar> letter{
        {"tsEvidencija", 'E'}, {"tsOperacije", 'O'}, {"tsKorisnici", 'K'}, {"tsIzvestaj", 'I'}};
    // The login page is open to everybody, so it has no letter. Case counts in the others: "K" is
    // the employees' page, "k" the edit of an employee. For "EOc" the set becomes the login page,
    // tsEvidencija and tsOperacije.
    QSet<QString> expected{"tsPrijavaOdjava"};
    for (auto it = letter.begin(); it != letter.end(); ++it)
        if (allowed.contains(it.value())) expected << it.key();

    // ---- routes to the pages
    const struct {
        const char* route;
        std::function<void()> run;
    } routes[] = {
        {"Ctrl+Tab",
         [&] {
             // Six steps go round all five pages from whichever one is current. The target is
             // asked for anew at each press, because the page that held it may have just been
             // left.
             for (int i = 0; i < 6; ++i)
                 QTest::keyClick(pc->currentWidget(), Qt::Key_Tab, Qt::ControlModifier);
         }},
        {"Ctrl+Shift+Tab",
         [&] {
             for (int i = 0; i < 6; ++i)
                 QTest::keyClick(pc->currentWidget(), Qt::Key_Backtab,
                                 Qt::ControlModifier | Qt::ShiftModifier);
         }},
        {"wheel",
         [&] {
             // Starts from the page everybody has, since the route before it may have ended on
             // another one.
             pc->setCurrentWidget(w.tsPrijavaOdjava);
             wheel(pc->tabBar(), +1);
             wheel(pc->tabBar(), -1);
         }},
        {"call",
         [&] {
             // Forbidden pages are asked for too, by widget and then by index, as these are two
             // separate ways into the page control.
             for (const char* page : kPages)
                 pc->setCurrentWidget(fx.find<QWidget>(page));
             for (int i = 0; i < 5; ++i)
                 pc->setCurrentIndex(i);
         }},
    };
    for (const auto& r : routes) {
        const QSet<QString> seen = pagesReached(pc, r.run);
        // Every page reached is allowed; by keys and calls every allowed page is reached too.
        for (const QString& page : seen)
            QVERIFY2(expected.contains(page), qPrintable(QStringLiteral("%1 reached %2").arg(r.route, page)));
        // The route is a plain char pointer; without the wrapping, the comparison would be of
        // addresses and not of text.
        if (QLatin1String(r.route) != QLatin1String("wheel"))
            QVERIFY2(seen == expected, qPrintable(QStringLiteral("%1 missed a page").arg(r.route)));
        // A hidden page is disabled: nothing inside it takes the focus or a click.
        for (const char* page : kPages) {
            QWidget* p = fx.find<QWidget>(page);
            QCOMPARE(p->isEnabled(), expected.contains(QLatin1String(page)));
        }
    }

    // ---- actions called directly, bypassing every page and button
    DataModule& dm = w.dm();
    auto sql = [&](const char* q) { return fx.scalar(QLatin1String(q)).toString(); };
    // `run` tries the action and may be refused at any step, while `tookEffect` looks at the
    // result on its own, from the database or from the dataset, so a silent refusal and a reported
    // one count the same.
    const struct {
        QChar code;
        const char* action;
        std::function<void()> run;
        std::function<bool()> tookEffect;
    } actions[] = {
        {'c', "catalogue edit",
         [&] {
             DataSet& ds = dm.qryOperacije;
             if (!ds.isOpen()) ds.open();
             ds.first();
             ds.edit();
             ds.setValue(QStringLiteral("NORMA"), Value::fromInt(9999));
             ds.post();
         },
         [&] { return sql("SELECT NORMA FROM OPERACIJE WHERE OPID = 1").startsWith("9999"); }},
        {'k', "employee edit",
         [&] {
             // Employee 1 starts with P1 at 0, so a stored 1 proves the edit. He is also not the
             // one acting in the rows that allow "k", which keeps the rule about one's own flags
             // out of this check.
             DataSet& ds = dm.qryKorisnici;
             if (!ds.isOpen()) ds.open();
             // Without P2 or P3 another employee's row is not even read.
             if (!ds.locate(QStringLiteral("ZAPID"), Value::fromInt(1))) return;
             ds.edit();
             ds.setValue(QStringLiteral("P1"), Value::fromInt(1));
             ds.post();
         },
         [&] { return sql("SELECT P1 FROM ZAPOSLENI WHERE ZAPID = 1") == "1"; }},
        {'r', "overview", [&] { w.reports->btnFiltrirajClick(); }, [&] { return dm.TableDataSet.isOpen(); }},
        {'p', "printed report",
         [&] {
             // Closes the preview from its own hook, as no one is there to do it by hand.
             w.reports->printed->onPreviewShown = [](QPrintPreviewDialog* preview) { preview->close(); };
             w.reports->cxButton1Click();
         },
         [&] { return dm.qryIzvZap.isOpen(); }},
        {'d', "day view",
         [&] {
             // The day of record 77. In the "no flags" row employee 1 is the user himself, and
             // even then the record of a past day must not turn up.
             w.recording->edtNaDan->setDate(QDate(2026, 12, 10));
             w.recording->OpenDayView();
         },
         [&] {
             DataSet& t = dm.qryEvidVremena;
             // Being open is not enough, since the dataset can be open with other records; the
             // view counts as shown when it holds EVID 77.
             return t.isOpen() && t.locate(QStringLiteral("EVID"), Value::fromInt(77));
         }},
    };
    for (const auto& a : actions) {
        // Both datasets are closed before each action, because their being open is the proof for
        // "r" and "p". Left open by one action, they would make a later refusal look like a
        // success.
        dm.TableDataSet.close();
        dm.qryIzvZap.close();
        // guarded() takes up a refusal, so the loop goes on to the next action.
        guarded(nullptr, a.run);
        // A refused post leaves its row in edit. Cancelling drops it, so the next action starts
        // with no half-made change.
        if (dm.qryOperacije.isEditing()) dm.qryOperacije.cancel();
        if (dm.qryKorisnici.isEditing()) dm.qryKorisnici.cancel();
        QVERIFY2(a.tookEffect() == allowed.contains(a.code),
                 qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(a.action),
                                                         a.tookEffect() ? "ran" : "refused")));
    }
}

// ---------------------------------------------------------------- what a logout leaves behind

void TestRights::previewClosedAtLogout_data()
{
    QTest::addColumn<bool>("idle");
    QTest::newRow("logout button") << false;
    QTest::newRow("idle logout") << true;
}

// The logout runs inside the preview's hook, that is, while the click on the print button is still
// being handled. The checks after the click see what is left once everything has returned.
void TestRights::previewClosedAtLogout()
{
    QFETCH(bool, idle);
    WindowFixture fx;
    addUser(fx, 1, "sef", 0, 0, 1);
    TfrmKelmora& w = fx.open();
    loginAs(fx, "sef");
    QVERIFY(w.access->isLoggedIn());

    // Both flags start at the value that fails, so the test cannot pass if the hook is not called.
    bool shown = false;
    bool openAfterLogout = true;
    w.reports->printed->onPreviewShown = [&](QPrintPreviewDialog* preview) {
        shown = preview->isVisible();
        // The logout may delete the dialog. The guarded pointer then turns null, and the test
        // below reads that as closed.
        QPointer<QPrintPreviewDialog> guard(preview);
        // Whatever happens, the preview does not outlive the test.
        QTimer::singleShot(3000, preview, [guard] {
            if (guard) guard->close();
        });
        if (idle) {
            // 16 minutes, 960 seconds, on the fixture's clock are past the idle limit.
            fx.clock.advanceSecs(16 * 60);
            tick(fx);
        } else {
            QTest::mouseClick(fx.find<QPushButton>("btnLogOut"), Qt::LeftButton);
        }
        openAfterLogout = guard && guard->isVisible();
    };
    QTest::mouseClick(fx.find<QPushButton>("cxButton1"), Qt::LeftButton);
    QVERIFY(shown);
    QVERIFY(!w.access->isLoggedIn());
    QVERIFY(!openAfterLogout);
    // Hiding would satisfy the check above; this one asks that no preview is left among the
    // window's children.
    QVERIFY(w.findChildren<QPrintPreviewDialog*>().isEmpty());
    QVERIFY2(fx.prompt.shown.isEmpty(), qPrintable(fx.prompt.texts().join(" | ")));
}

void TestRights::calendarOpenAtIdleLogout()
{
    WindowFixture fx;
    // P3 alone opens the day view, as the "nadzor" row of the first test shows, so a refusal at
    // the end can come only from the logout.
    addUser(fx, 1, "sef", 0, 0, 1);
    TfrmKelmora& w = fx.open();
    w.activateWindow();
    // Focus and drop-downs depend on the window being active, so the test waits for that before it
    // goes on.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    loginAs(fx, "sef");
    QDateEdit* box = w.recording->edtNaDan;
    QVERIFY(box->isVisible());
    box->setFocus();
    // A click on the box's arrow drops the calendar down.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 6, box->height() / 2));
    // The popup may need a few turns of the event loop, so this keeps trying instead of looking
    // once.
    QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
    QWidget* calendar = QApplication::activePopupWidget();

    fx.clock.advanceSecs(16 * 60);
    QVERIFY(tick(fx));
    QVERIFY(!w.access->isLoggedIn());
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
    QVERIFY(!calendar->isVisible());

    // A date arriving afterwards (from the calendar or anywhere else) opens nothing.
    box->setDate(QDate(2026, 12, 1));
    // Called directly as well, so the check does not depend on whether the date box passes its
    // change on.
    w.recording->OpenDayView();
    QVERIFY(!w.dm().qryEvidVremena.isOpen());
    QVERIFY2(fx.prompt.shown.isEmpty(), qPrintable(fx.prompt.texts().join(" | ")));
}

// Two windows are opened one after the other over the same settings: the first stores the panel as
// hidden, the second must show it all the same while nobody is logged in.
void TestRights::sidePanelAfterStoredLayoutThatHidIt()
{
    WindowFixture fx;
    addUser(fx, 1, "sef", 0, 0, 1);
    {
        TfrmKelmora& w = fx.open();
        loginAs(fx, "sef");
        // "Prikazi filter" up hides the side panel; the supervisor closes the window like that.
        w.toolbars().item("btnShowFilter")->trigger();
        QVERIFY(fx.find<QDockWidget>("dpFilter")->isHidden());
        QVERIFY(w.close());
    }
    // The default "?" tells a setting that was not written from a stored "0".
    QCOMPARE(fx.settings->ReadSetting("btnShowFilter", "?"), QStringLiteral("0"));

    TfrmKelmora& w = fx.open();
    auto* dock = fx.find<QDockWidget>("dpFilter");
    QVERIFY(dock->isVisible());
    // Logged out, neither the panel's own button nor the window's menu of panels can hide it.
    QVERIFY(!dock->features().testFlag(QDockWidget::DockWidgetClosable));
    // QMainWindow offers this menu on a right click, with an entry to hide each dock. A null menu
    // means there is nothing to open.
    QCOMPARE(w.createPopupMenu(), nullptr);
    QCOMPARE(w.pcEvidencija->currentWidget(), w.tsPrijavaOdjava);
    QVERIFY(w.access->edtKorisnik->isVisible());

    // The panel comes back at every logout too.
    loginAs(fx, "sef");
    QVERIFY(w.access->isLoggedIn());
    QVERIFY(dock->isVisible());
    QAction* showFilter = w.toolbars().item("btnShowFilter");
    // The state of the button after this login is not assumed: if the first trigger shows the
    // panel, the second hides it.
    for (int i = 0; i < 2 && !dock->isHidden(); ++i)
        showFilter->trigger();
    QVERIFY(dock->isHidden());
    fx.clock.advanceSecs(16 * 60);
    QVERIFY(tick(fx));
    QVERIFY(!w.access->isLoggedIn());
    QVERIFY(dock->isVisible());
    QVERIFY(w.access->edtKorisnik->isVisible());
}

void TestRights::pendingEmployeeEditAtLogout()
{
    WindowFixture fx;
    addUser(fx, 1, "kadrovi", 0, 1, 0);
    addUser(fx, 2, "kadrovi2", 0, 1, 0);
    TfrmKelmora& w = fx.open();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    loginAs(fx, "kadrovi");
    DataSet& emp = w.dm().qryKorisnici;
    GridView* grid = w.master->cxGrid3;
    w.pcEvidencija->setCurrentWidget(w.tsKorisnici);
    grid->tableView()->setFocus();
    QVERIFY(emp.locate(QStringLiteral("ZAPID"), Value::fromInt(1)));
    // The dataset and the grid must stand on the same row, or the typed text would land in another
    // employee's record.
    QVERIFY(grid->focusRecord(emp.currentRow()));
    grid->focusColumn(grid->column(QStringLiteral("cxGridDBTableView4NAZIV")));
    QApplication::processEvents();
    // A new name typed into the cell (Enter moves on without saving the row), then a user name left in
    // its open editor.
    test::typeIntoFocus(QStringLiteral("Novo ime"));
    test::pressInFocus(Qt::Key_Return);
    test::typeIntoFocus(QStringLiteral("novi"));
    // The question at logout depends on an unsaved row, so the test makes sure that there is one.
    QVERIFY(emp.isEditing());

    // The logout by hand asks about it; No drops it.
    fx.prompt.answers.enqueue(PromptAnswer::No);
    QTest::mouseClick(fx.find<QPushButton>("btnLogOut"), Qt::LeftButton);
    QCOMPARE(fx.prompt.texts(), QStringList{QStringLiteral("Snimiti unete promene?")});
    fx.prompt.clear();
    QVERIFY(!w.access->isLoggedIn());
    QVERIFY(!emp.isEditing());
    // These tell whether the grid lets its user edit, insert or delete, not whether an edit is
    // open; the logout takes all three away.
    QVERIFY(!grid->editing() && !grid->inserting() && !grid->deleting());
    QCOMPARE(fx.scalar("SELECT NAZIV FROM ZAPOSLENI WHERE ZAPID = 1").toString(), QStringLiteral("KADROVI"));

    // The next person with the same right starts from what is stored, and nothing asks about the edit.
    loginAs(fx, "kadrovi2");
    QVERIFY(w.access->isLoggedIn());
    // The right to edit is back with the second login, while the dataset itself has no row in
    // edit.
    QVERIFY(grid->editing());
    QVERIFY(!emp.isEditing());
    QVERIFY(emp.locate(QStringLiteral("ZAPID"), Value::fromInt(1)));
    // Read through the dataset this time, so a dropped name still held in its buffer would show up
    // here. The database was checked above.
    QCOMPARE(emp.value(QStringLiteral("NAZIV")).toString(), QStringLiteral("KADROVI"));
    QVERIFY2(fx.prompt.shown.isEmpty(), qPrintable(fx.prompt.texts().join(" | ")));
}

// Rights are given by those who hold them, checked where the employees' rows are written: only a
// supervisor grants or removes P3, and nobody changes his own flags.
void TestRights::grantingRights_data()
{
    QTest::addColumn<QString>("actor");
    QTest::addColumn<int>("target"); // ZAPID; 0: a new row
    QTest::addColumn<QString>("flag");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("refusal"); // empty: saved
    const QString own = QStringLiteral("Ne mozete menjati sopstvena prava!");
    const QString p3 = QStringLiteral("Pravo P3 moze da dodeli ili oduzme samo korisnik koji ga ima!");
    // This breaks both rules at once; the refusal about one's own flags is the one expected, so
    // that rule is applied first.
    QTest::newRow("P2 gives himself P3") << "kadrovi" << 1 << "P3" << 1 << own;
    QTest::newRow("P2 gives himself P1") << "kadrovi" << 1 << "P1" << 1 << own;
    QTest::newRow("P2 gives another P3") << "kadrovi" << 3 << "P3" << 1 << p3;
    QTest::newRow("P2 takes P3 from a supervisor") << "kadrovi" << 2 << "P3" << 0 << p3;
    QTest::newRow("P2 makes a new supervisor") << "kadrovi" << 0 << "P3" << 1 << p3;
    QTest::newRow("P2 gives another P1") << "kadrovi" << 3 << "P1" << 1 << QString();
    QTest::newRow("P2 gives another P2") << "kadrovi" << 3 << "P2" << 1 << QString();
    QTest::newRow("P2 and P3 give another P3") << "sef" << 3 << "P3" << 1 << QString();
    QTest::newRow("P2 and P3 take P3 away") << "sef" << 4 << "P3" << 0 << QString();
    // Holding P3 does not lift the rule about one's own flags.
    QTest::newRow("P2 and P3 drop their own P2") << "sef" << 2 << "P2" << 0 << own;
}

// Changes one flag of one row as `actor` and saves it. A refusal must come with exactly the
// expected text and leave the database as it was; a success must store the value without any
// message.
void TestRights::grantingRights()
{
    QFETCH(QString, actor);
    QFETCH(int, target);
    QFETCH(QString, flag);
    QFETCH(int, value);
    QFETCH(QString, refusal);
    WindowFixture fx;
    addUser(fx, 1, "kadrovi", 0, 1, 0);
    addUser(fx, 2, "sef", 0, 1, 1);
    addUser(fx, 3, "radnik", 0, 0, 0);
    addUser(fx, 4, "nadzor", 0, 0, 1);
    TfrmKelmora& w = fx.open();
    loginAs(fx, actor);
    QVERIFY(w.access->isLoggedIn());
    DataSet& emp = w.dm().qryKorisnici;
    QVERIFY(emp.isOpen());
    if (target == 0) {
        emp.append();
        emp.setValue(QStringLiteral("NAZIV"), Value::fromText(QStringLiteral("Novi")));
        emp.setValue(QStringLiteral("USERNAME"), Value::fromText(QStringLiteral("novi")));
    } else {
        QVERIFY(emp.locate(QStringLiteral("ZAPID"), Value::fromInt(target)));
        emp.edit();
    }
    // Read back from the row because an appended one has its key before it is saved; the queries
    // below find the row by it.
    const int zapid = int(emp.value(QStringLiteral("ZAPID")).toInt());
    const qint64 before =
        target ? fx.scalar(QStringLiteral("select %1 from zaposleni where zapid = %2").arg(flag).arg(zapid))
                     .toInt()
               : 0;
    emp.setValue(flag, Value::fromInt(value));
    // Only the post is guarded: setting the flag must pass for everyone, and the refusal has to
    // come when the row is written.
    const bool saved = guarded(nullptr, [&] { emp.post(); });

    // An aggregate returns a row even when no employee matches, and the null it then gives becomes
    // -1. So -1 stands for "no such row": it is the expected answer when a new supervisor is
    // refused, while an existing row must still give `before`.
    const QString stored =
        QStringLiteral("select coalesce(max(%1), -1) from zaposleni where zapid = %2").arg(flag).arg(zapid);
    if (refusal.isEmpty()) {
        QVERIFY2(saved && fx.prompt.shown.isEmpty(), qPrintable(fx.prompt.texts().join(" | ")));
        QCOMPARE(fx.scalar(stored).toInt(), qint64(value));
    } else {
        QVERIFY(!saved);
        QCOMPARE(fx.prompt.texts(), QStringList{refusal});
        QVERIFY(emp.isEditing()); // nothing written, the row still in edit
        QCOMPARE(fx.scalar(stored).toInt(), target ? before : qint64(-1));
    }
}

// What one login leaves is not offered to the next: the searched texts and a torn-off menu.
void TestRights::nothingLeftForTheNextPerson()
{
    WindowFixture fx;
    addUser(fx, 1, "sef", 0, 0, 1);
    TfrmKelmora& w = fx.open();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    loginAs(fx, "sef");
    auto* search = fx.find<QComboBox>("edtMRU");
    QVERIFY(search);
    // One entry in the list and one text in the edit field: clearing either does not clear the
    // other, so both are planted and both are checked.
    search->addItem(QStringLiteral("Petrovic"));
    search->setEditText(QStringLiteral("plata"));
    QMenu* dates = nullptr;
    for (QMenu* m : w.findChildren<QMenu*>())
        if (m->title() == QLatin1String("Grupisanje datuma")) dates = m;
    QVERIFY(dates);
    // A torn-off menu is a window of its own that stays open after the menu closes, so the logout
    // has to close it separately.
    dates->showTearOffMenu();
    QVERIFY(dates->isTearOffMenuVisible());

    fx.clock.advanceSecs(16 * 60);
    QVERIFY(tick(fx));
    QVERIFY(!w.access->isLoggedIn());
    QVERIFY(!dates->isTearOffMenuVisible());
    QCOMPARE(search->count(), 0);
    QCOMPARE(search->currentText(), QString());
}

// The include after this line is needed because a class with Q_OBJECT is defined in a .cpp file,
// and its generated code must be compiled where the class is visible.
KEL_TEST_MAIN(TestRights)
#include "tst_rights.moc"
