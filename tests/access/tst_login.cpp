// Login and logout at the shared workstation: the window's shape per permission flags, refused logins,
// the unfinished-day rule, and passwords stored as hashes.
#include "WindowFixture.h"
#include "access/AccessRoom.h"
#include "access/core/LoginThrottle.h"
#include "access/core/PasswordHash.h"
#include "workbench/GridView.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSysInfo>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QWindow>
#include <QtTest>

using namespace kel;
using test::WindowFixture;

namespace
{

const char* const kUnfinished = "Pre odjavljivanja unesite operacije koje ste zavrsili u unetom vremenu!";
const char* const kWrongLogin = "Pogresno korisnicko ime i/ili lozinka!";
const char* const kAbsence[] = {"cxGridDBEvidVremenaSATI_GOD", "cxGridDBEvidVremenaSATI_BOL",
                                "cxGridDBEvidVremenaSATI_ODS", "cxGridDBEvidVremenaSATI_PR"};
const char* const kBars[] = {"dxBMTrazi", "dxBarManager1Bar2", "dxBarManager1Bar11"};

// Employees are stored with cheap hashes so that logins in the tests stay fast; the stored iteration
// count is what verification uses.
void addUser(WindowFixture& fx, int zapid, const QString& name, const QString& user, int p1 = 0, int p2 = 0,
             int p3 = 0)
{
    fx.addEmployee(zapid, name, user, hashPassword(user + QStringLiteral("-pw"), 1000), p1, p2, p3);
}

void loginAs(WindowFixture& fx, const QString& user)
{
    fx.login(user, user + QStringLiteral("-pw"));
}

bool loggedIn(WindowFixture& fx)
{
    return fx.window->access->isLoggedIn();
}

bool tabShown(WindowFixture& fx, const char* page)
{
    auto* pc = fx.find<QTabWidget>("pcEvidencija");
    return pc->isTabVisible(pc->indexOf(fx.find<QWidget>(page)));
}

GridColumn* timeColumn(WindowFixture& fx, const char* name)
{
    auto* grid = fx.find<GridView>("cxGridVreme");
    return grid ? grid->column(QLatin1String(name)) : nullptr;
}

bool hasTitleButtons(WindowFixture& fx)
{
    const Qt::WindowFlags f = fx.window->windowFlags();
    return f.testFlag(Qt::WindowMinimizeButtonHint) && f.testFlag(Qt::WindowMaximizeButtonHint);
}

// A time record of today with hours and no operation.
void seedToday(WindowFixture& fx, int evid, int zapid)
{
    fx.exec(QStringLiteral(
                "INSERT INTO EVID_VREMENA (EVID, ZAPID, VREME, RADIO_SATI, RADIO_MINUTA, REDOVNI_SATI, "
                "PREKOVREMENI_SATI, DODATNI_SATI, SATI_GOD, SATI_BOL, SATI_ODS, ZARADJENI_SATI, SATI_PR) "
                "VALUES (%1, %2, '14.12.2026 10:00', 8, 0, 0, 0, 0, 0, 0, 0, 0, 0)")
                .arg(evid)
                .arg(zapid));
}

} // namespace

class TestLogin : public QObject
{
    Q_OBJECT

private slots:
    void shapeFollowsFlags_data();
    void shapeFollowsFlags();
    void refusedLoginKeepsTexts_data();
    void refusedLoginKeepsTexts();
    void logoutRestoresLoginPage();
    void nextLoginSetsTheShapeAgain();
    void enterInPasswordBoxWhileLoggedInDoesNothing();
    void unfinishedDayHoldsOrdinaryLogout();
    void unfinishedDayDoesNotHoldSupervisor();
    void legacyPlainPasswordIsUpgraded();
    void emptyStoredPasswordNeverLogsIn_data();
    void emptyStoredPasswordNeverLogsIn();
    void databaseErrorDuringLoginIsShown();
    void guessingIsSlowedAndKept();
    void failedLoginsUpgradeRunsTwice();
    void nameReachingTheLogin_data();
    void nameReachingTheLogin();
};

// ---------------------------------------------------------------- the window per flags

void TestLogin::shapeFollowsFlags_data()
{
    QTest::addColumn<int>("p1");
    QTest::addColumn<int>("p2");
    QTest::addColumn<int>("p3");
    QTest::newRow("none") << 0 << 0 << 0;
    QTest::newRow("P1") << 1 << 0 << 0;
    QTest::newRow("P2") << 0 << 1 << 0;
    QTest::newRow("P3") << 0 << 0 << 1;
    QTest::newRow("P1+P2+P3") << 1 << 1 << 1;
    QTest::newRow("P3 = 2") << 0 << 0 << 2;
}

void TestLogin::shapeFollowsFlags()
{
    QFETCH(int, p1);
    QFETCH(int, p2);
    QFETCH(int, p3);
    WindowFixture fx;
    addUser(fx, 7, QStringLiteral("Mirjana Đukić"), QStringLiteral("mira"), p1, p2, p3);
    TfrmKelmora& w = fx.open();
    w.resize(1000, w.height());
    QCOMPARE(w.width(), 1000);

    loginAs(fx, QStringLiteral("mira"));
    QVERIFY2(fx.prompt.shown.isEmpty(), qPrintable(fx.prompt.texts().join(" | ")));
    const bool sup = p3 == 1;

    QVERIFY(loggedIn(fx));
    QCOMPARE(fx.find<QPushButton>("sbPrijavaOdjava")->text(), QStringLiteral("Odjavi me"));
    QCOMPARE(w.windowTitle(), QStringLiteral("Kelmora. Korisnik: Mirjana Đukić"));
    QCOMPARE(fx.find<QLabel>("lblPrijavljen")->text(), QStringLiteral("Korisnik: Mirjana Đukić"));
    QVERIFY(fx.find<QPushButton>("btnLogOut")->isEnabled());
    QVERIFY(fx.find<QTimer>("Timer1")->isActive());
    QCOMPARE(fx.find<QLineEdit>("edtKorisnik")->text(), QString());
    QCOMPARE(fx.find<QLineEdit>("edtLozinka")->text(), QString());

    // Tabs.
    QVERIFY(tabShown(fx, "tsPrijavaOdjava"));
    QVERIFY(tabShown(fx, "tsEvidencija"));
    QCOMPARE(tabShown(fx, "tsOperacije"), p1 == 1);
    QCOMPARE(tabShown(fx, "tsKorisnici"), p2 == 1);
    QCOMPARE(tabShown(fx, "tsIzvestaj"), sup);
    QCOMPARE(fx.find<QTabWidget>("pcEvidencija")->currentWidget(), fx.find<QWidget>("tsEvidencija"));

    // Idle limit, width, title-bar buttons.
    QCOMPARE(w.access->IdleLimit, sup ? 15 : 3);
    QCOMPARE(w.width(), p3 == 0 ? fx.find<QDockWidget>("dpFilter")->width() + 10 : 1000);
    QCOMPARE(hasTitleButtons(fx), sup);

    // Datasets.
    QVERIFY(w.dm().qryLoged.isOpen());
    if (p2 == 1) QVERIFY(w.dm().qryKorisnici.isOpen());
    QVERIFY(w.dm().qryOperacije.isOpen());
    QVERIFY(w.dm().qryEvidVremena.isOpen());

    // Time grid: columns, editing and the entry panel or the date box.
    auto* grid = fx.find<GridView>("cxGridVreme");
    QVERIFY(grid);
    QCOMPARE(timeColumn(fx, "cxGridDBEvidVremenaVREME")->isVisible(), sup);
    QCOMPARE(timeColumn(fx, "cxGridDBEvidVremenaZAPID")->isVisible(), sup);
    for (const char* name : kAbsence) {
        QCOMPARE(timeColumn(fx, name)->isVisible(), p3 != 0);
        QCOMPARE(timeColumn(fx, name)->isEditable(), p3 != 0);
    }
    QCOMPARE(grid->editing(), sup);
    QCOMPARE(grid->inserting(), sup);
    QCOMPARE(grid->deleting(), sup);
    QCOMPARE(fx.find<QWidget>("pnlZap")->isHidden(), sup);
    QCOMPARE(fx.find<QWidget>("edtNaDan")->isHidden(), !sup);
    QCOMPARE(fx.find<QWidget>("lblNaDan")->isHidden(), !sup);
    if (sup)
        QCOMPARE(fx.find<QWidget>("edtNaDan")->property("date").toDate(), fx.clock.today());
    else
        QTRY_COMPARE(QApplication::focusWidget(), fx.find<QWidget>("edtRadioSati"));

    // Toolbars.
    for (const char* bar : kBars)
        QCOMPARE(fx.find<QToolBar>(bar)->isHidden(), !sup);
}

// ---------------------------------------------------------------- refused logins

void TestLogin::refusedLoginKeepsTexts_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::newRow("unknown user") << QStringLiteral("niko") << QStringLiteral("mira-pw");
    QTest::newRow("wrong password") << QStringLiteral("mira") << QStringLiteral("pogresna");
    QTest::newRow("password in other case") << QStringLiteral("mira") << QStringLiteral("MIRA-PW");
    QTest::newRow("no password") << QStringLiteral("mira") << QString();
    QTest::newRow("another user's password") << QStringLiteral("mira") << QStringLiteral("zoki-pw");
    QTest::newRow("name longer than the column")
        << QStringLiteral("niko").repeated(10) << QStringLiteral("mira-pw");
}

void TestLogin::refusedLoginKeepsTexts()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    WindowFixture fx;
    addUser(fx, 1, QStringLiteral("Mira"), QStringLiteral("mira"));
    addUser(fx, 2, QStringLiteral("Zoran"), QStringLiteral("zoki"));
    TfrmKelmora& w = fx.open();
    fx.login(user, password);

    QCOMPARE(fx.prompt.texts(), QStringList{QString::fromLatin1(kWrongLogin)});
    QCOMPARE(fx.prompt.shown.first().icon, PromptIcon::Error);
    QVERIFY(!loggedIn(fx));
    QCOMPARE(fx.find<QLineEdit>("edtKorisnik")->text(), user);
    QCOMPARE(fx.find<QLineEdit>("edtLozinka")->text(), password);
    QTRY_COMPARE(QApplication::focusWidget(), fx.find<QWidget>("edtLozinka"));
    QCOMPARE(w.windowTitle(), QStringLiteral("Kelmora"));
    QVERIFY(!w.dm().qryLoged.isOpen());
    QVERIFY(!fx.find<QTimer>("Timer1")->isActive());
    QVERIFY(!fx.find<QPushButton>("btnLogOut")->isEnabled());
    QVERIFY(!tabShown(fx, "tsEvidencija"));

    // The right password afterwards logs in and clears both boxes.
    fx.prompt.clear();
    loginAs(fx, QStringLiteral("mira"));
    QVERIFY(fx.prompt.shown.isEmpty());
    QVERIFY(loggedIn(fx));
    QCOMPARE(fx.find<QLineEdit>("edtKorisnik")->text(), QString());
    QCOMPARE(fx.find<QLineEdit>("edtLozinka")->text(), QString());
}

// Wrong passwords in a row for one name: after the free tries, each next try of that name waits, and
// a try made too early is refused unseen with the time still to wait. Every failure is kept, with the
// name and the computer, for the supervisor.
void TestLogin::guessingIsSlowedAndKept()
{
    // The server counts wrong passwords per name and makes the name wait, in its own time: the waits here
    // are real seconds.
    WindowFixture fx;
    addUser(fx, 1, QStringLiteral("Mira"), QStringLiteral("mira"));
    TfrmKelmora& w = fx.open();
    const QString wait1 = QStringLiteral("Previse pogresnih pokusaja. Pokusajte ponovo za 1 s.");
    const QString wait2 = QStringLiteral("Previse pogresnih pokusaja. Pokusajte ponovo za 2 s.");

    for (int i = 0; i < LoginThrottle::kFreeFailures; ++i)
        fx.login(QStringLiteral("mira"), QStringLiteral("pogresna%1").arg(i));
    QCOMPARE(fx.prompt.texts(), QStringList(LoginThrottle::kFreeFailures, QString::fromLatin1(kWrongLogin)));
    fx.prompt.clear();

    // Too early, even with the right password: refused without looking, not counted, but kept.
    loginAs(fx, QStringLiteral("mira"));
    QCOMPARE(fx.prompt.texts(), QStringList{wait1});
    QVERIFY(!loggedIn(fx));
    QCOMPARE(fx.find<QLineEdit>("edtKorisnik")->text(), QStringLiteral("mira"));
    // Another name is not held up by it; an unknown name is kept as well.
    fx.prompt.clear();
    fx.login(QStringLiteral("niko"), QStringLiteral("x"));
    QCOMPARE(fx.prompt.texts(), QStringList{QString::fromLatin1(kWrongLogin)});

    // A second later the name may try again; one more failure doubles the wait.
    QTest::qWait(1100);
    fx.prompt.clear();
    fx.login(QStringLiteral("mira"), QStringLiteral("opet-pogresna"));
    QCOMPARE(fx.prompt.texts(), QStringList{QString::fromLatin1(kWrongLogin)});
    fx.prompt.clear();
    loginAs(fx, QStringLiteral("mira"));
    QCOMPARE(fx.prompt.texts(), QStringList{wait2});
    QTest::qWait(2100);
    fx.prompt.clear();
    loginAs(fx, QStringLiteral("mira"));
    QVERIFY2(fx.prompt.shown.isEmpty(), qPrintable(fx.prompt.texts().join(" | ")));
    QVERIFY(loggedIn(fx));

    // The failures, as the supervisor sees them: name and computer, the server's time and address, and
    // which tries came too early.
    QCOMPARE(fx.scalar("select count(*) from neuspele_prijave").toInt(), LoginThrottle::kFreeFailures + 4);
    QCOMPARE(fx.scalar("select count(*) from neuspele_prijave where korisnicko_ime = 'mira'").toInt(),
             LoginThrottle::kFreeFailures + 3);
    QCOMPARE(fx.scalar("select count(*) from neuspele_prijave where prerano = 1").toInt(), 2);
    QCOMPARE(fx.scalar("select count(*) from neuspele_prijave where korisnicko_ime = 'niko'").toInt(), 1);
    QCOMPARE(
        fx.scalar("select count(*) from neuspele_prijave where vreme is null or racunar is distinct from '" +
                  QSysInfo::machineHostName() + "'")
            .toInt(),
        0);

    // A success starts the count again.
    fx.prompt.clear();
    QTest::mouseClick(fx.find<QPushButton>("btnLogOut"), Qt::LeftButton);
    QVERIFY(!loggedIn(fx));
    fx.login(QStringLiteral("mira"), QStringLiteral("pogresna"));
    fx.prompt.clear();
    loginAs(fx, QStringLiteral("mira"));
    QVERIFY2(fx.prompt.shown.isEmpty(), qPrintable(fx.prompt.texts().join(" | ")));
    QVERIFY(loggedIn(fx));
    QCOMPARE(w.windowTitle(), QStringLiteral("Kelmora. Korisnik: Mira"));
}

// The workstations' database account may add failed logins only through the procedure: the table
// itself stays out of its reach, and the upgrade script for older databases can run twice.
void TestLogin::failedLoginsUpgradeRunsTwice()
{
    WindowFixture fx;
    const QString script = test::migrationScript(3);
    fx.exec("execute procedure neuspela_prijava('pre', 'racunar')");
    fx.seed.executeScript(script);
    fx.seed.executeScript(script);
    fx.exec("execute procedure neuspela_prijava('posle', 'racunar')");
    QCOMPARE(fx.scalar("select count(*) from neuspele_prijave").toInt(), 2);
    // The procedure holds its own right to add rows.
    QCOMPARE(
        fx.scalar("select count(*) from rdb$user_privileges where rdb$relation_name = 'NEUSPELE_PRIJAVE' "
                  "and rdb$user = 'NEUSPELA_PRIJAVA' and rdb$privilege = 'I'")
            .toInt(),
        1);
}

// ---------------------------------------------------------------- logout

void TestLogin::logoutRestoresLoginPage()
{
    WindowFixture fx;
    addUser(fx, 1, QStringLiteral("Šef"), QStringLiteral("sef"), 1, 1, 1);
    TfrmKelmora& w = fx.open();
    loginAs(fx, QStringLiteral("sef"));
    QVERIFY(loggedIn(fx));
    w.resize(1100, w.height());
    const int widthBefore = w.width();
    fx.clock.advanceSecs(30);

    QTest::mouseClick(fx.find<QPushButton>("btnLogOut"), Qt::LeftButton);
    QVERIFY2(fx.prompt.shown.isEmpty(), qPrintable(fx.prompt.texts().join(" | ")));
    QVERIFY(!loggedIn(fx));
    QCOMPARE(fx.find<QPushButton>("sbPrijavaOdjava")->text(), QStringLiteral("Prijavi me"));
    QCOMPARE(w.windowTitle(), QStringLiteral("Kelmora"));
    QVERIFY(!fx.find<QTimer>("Timer1")->isActive());
    QCOMPARE(w.access->LastActivity, fx.clock.now());
    QCOMPARE(fx.find<QTabWidget>("pcEvidencija")->currentIndex(), 0);
    QTRY_COMPARE(QApplication::focusWidget(), fx.find<QWidget>("edtKorisnik"));
    QCOMPARE(fx.find<QLabel>("lblPrijavljen")->text(), QStringLiteral("Korisnik: ???"));
    QVERIFY(!fx.find<QPushButton>("btnLogOut")->isEnabled());
    for (const char* page : {"tsEvidencija", "tsOperacije", "tsKorisnici", "tsIzvestaj"})
        QVERIFY2(!tabShown(fx, page), page);
    for (DataSet* d : {&w.dm().qryLoged, &w.dm().qryOperacije, &w.dm().qryEvidVremena,
                       &w.dm().qryEvidOperacija, &w.dm().TableDataSet})
        QVERIFY2(!d->isOpen(), qPrintable(d->name()));

    // The employees stay open (unreachable); the window is left as a fresh start leaves it.
    QVERIFY(w.dm().qryKorisnici.isOpen());
    QVERIFY(widthBefore > fx.find<QDockWidget>("dpFilter")->width() + 10);
    QCOMPARE(w.width(), fx.find<QDockWidget>("dpFilter")->width() + 10);
    QVERIFY(!hasTitleButtons(fx));
    for (const char* bar : kBars)
        QVERIFY(fx.find<QToolBar>(bar)->isHidden());
    QVERIFY(!timeColumn(fx, "cxGridDBEvidVremenaVREME")->isVisible());
    QVERIFY(!fx.find<GridView>("cxGridVreme")->editing());
    QVERIFY(fx.find<QWidget>("edtNaDan")->isHidden());
    QVERIFY(fx.find<QWidget>("pnlZap")->isHidden());

    // The login button logs in again (and out, while logged in).
    loginAs(fx, QStringLiteral("sef"));
    QVERIFY(loggedIn(fx));
    QTest::mouseClick(fx.find<QPushButton>("sbPrijavaOdjava"), Qt::LeftButton);
    QVERIFY(!loggedIn(fx));
}

void TestLogin::nextLoginSetsTheShapeAgain()
{
    WindowFixture fx;
    addUser(fx, 1, QStringLiteral("Radnik"), QStringLiteral("radnik"));
    addUser(fx, 2, QStringLiteral("Šef"), QStringLiteral("sef"), 0, 0, 1);
    TfrmKelmora& w = fx.open();
    const int narrow = fx.find<QDockWidget>("dpFilter")->width() + 10;

    // Ordinary, then supervisor: 15 minutes and editable absence columns.
    loginAs(fx, QStringLiteral("radnik"));
    QCOMPARE(w.access->IdleLimit, 3);
    QTest::mouseClick(fx.find<QPushButton>("btnLogOut"), Qt::LeftButton);
    loginAs(fx, QStringLiteral("sef"));
    QCOMPARE(w.access->IdleLimit, 15);
    for (const char* name : kAbsence) {
        QVERIFY(timeColumn(fx, name)->isVisible());
        QVERIFY(timeColumn(fx, name)->isEditable());
    }
    QVERIFY(fx.find<GridView>("cxGridVreme")->editing());
    w.resize(1200, w.height());
    QTest::mouseClick(fx.find<QPushButton>("btnLogOut"), Qt::LeftButton);

    // Supervisor, then ordinary: 3 minutes, no title-bar buttons, the rest follows the flags again.
    loginAs(fx, QStringLiteral("radnik"));
    QCOMPARE(w.access->IdleLimit, 3);
    QVERIFY(!hasTitleButtons(fx));
    QCOMPARE(w.width(), narrow);
    for (const char* name : kAbsence) {
        QVERIFY(!timeColumn(fx, name)->isVisible());
        QVERIFY(!timeColumn(fx, name)->isEditable());
    }
    QVERIFY(!timeColumn(fx, "cxGridDBEvidVremenaVREME")->isVisible());
    QVERIFY(!fx.find<GridView>("cxGridVreme")->editing());
    QVERIFY(!fx.find<QWidget>("pnlZap")->isHidden());
    QVERIFY(fx.find<QWidget>("edtNaDan")->isHidden());
    for (const char* bar : kBars)
        QVERIFY(fx.find<QToolBar>(bar)->isHidden());
    QVERIFY(!tabShown(fx, "tsIzvestaj"));
    QVERIFY2(fx.prompt.shown.isEmpty(), qPrintable(fx.prompt.texts().join(" | ")));

    // A second supervisor login the same day opens the day view again.
    QTest::mouseClick(fx.find<QPushButton>("btnLogOut"), Qt::LeftButton);
    loginAs(fx, QStringLiteral("sef"));
    QCOMPARE(fx.find<QWidget>("edtNaDan")->property("date").toDate(), fx.clock.today());
    QVERIFY(w.dm().qryEvidVremena.isOpen());
}

void TestLogin::enterInPasswordBoxWhileLoggedInDoesNothing()
{
    WindowFixture fx;
    addUser(fx, 1, QStringLiteral("Mira"), QStringLiteral("mira"));
    addUser(fx, 2, QStringLiteral("Zoran"), QStringLiteral("zoki"), 1, 1, 1);
    TfrmKelmora& w = fx.open();
    loginAs(fx, QStringLiteral("mira"));
    QVERIFY(loggedIn(fx));

    fx.find<QTabWidget>("pcEvidencija")->setCurrentIndex(0);
    loginAs(fx, QStringLiteral("zoki"));
    QVERIFY(fx.prompt.shown.isEmpty());
    QCOMPARE(w.windowTitle(), QStringLiteral("Kelmora. Korisnik: Mira"));
    QCOMPARE(w.dm().qryLoged.value(QStringLiteral("ZAPID")).toInt(), 1);
    QCOMPARE(w.access->IdleLimit, 3);
    QCOMPARE(fx.find<QLineEdit>("edtLozinka")->text(), QStringLiteral("zoki-pw"));
}

// ---------------------------------------------------------------- the unfinished-day rule

void TestLogin::unfinishedDayHoldsOrdinaryLogout()
{
    WindowFixture fx;
    addUser(fx, 1, QStringLiteral("Radnik"), QStringLiteral("radnik"));
    seedToday(fx, 1, 1);
    TfrmKelmora& w = fx.open();
    loginAs(fx, QStringLiteral("radnik"));
    QVERIFY(loggedIn(fx));
    QCOMPARE(w.dm().qryEvidVremena.value(QStringLiteral("EVID")).toInt(), 1);
    auto* pc = fx.find<QTabWidget>("pcEvidencija");

    // Neither button nor closing the window ends the day.
    for (const char* button : {"btnLogOut", "sbPrijavaOdjava"}) {
        fx.prompt.clear();
        pc->setCurrentIndex(0);
        QTest::mouseClick(fx.find<QPushButton>(button), Qt::LeftButton);
        QCOMPARE(fx.prompt.texts(), QStringList{QString::fromLatin1(kUnfinished)});
        QCOMPARE(fx.prompt.shown.first().icon, PromptIcon::Warning);
        QVERIFY(loggedIn(fx));
        QCOMPARE(pc->currentWidget(), fx.find<QWidget>("tsEvidencija"));
        QVERIFY(w.dm().qryEvidVremena.isOpen());
    }
    fx.prompt.clear();
    pc->setCurrentIndex(0);
    QVERIFY(!w.close());
    QVERIFY(w.isVisible());
    QCOMPARE(fx.prompt.texts(), QStringList{QString::fromLatin1(kUnfinished)});
    QCOMPARE(pc->currentWidget(), fx.find<QWidget>("tsEvidencija"));

    // The idle logout ends it regardless, without the warning.
    fx.prompt.clear();
    fx.clock.advanceSecs(4 * 60);
    QMetaObject::invokeMethod(fx.find<QTimer>("Timer1"), "timeout");
    QVERIFY(!loggedIn(fx));
    QVERIFY(fx.prompt.shown.isEmpty());
    QVERIFY(!w.dm().qryEvidVremena.isOpen());
}

void TestLogin::unfinishedDayDoesNotHoldSupervisor()
{
    WindowFixture fx;
    addUser(fx, 1, QStringLiteral("Šef"), QStringLiteral("sef"), 0, 0, 1);
    seedToday(fx, 1, 1);
    TfrmKelmora& w = fx.open();
    loginAs(fx, QStringLiteral("sef"));
    // The day view of today holds the supervisor's own record with no operation.
    QVERIFY(w.dm().qryEvidVremena.isOpen());
    QCOMPARE(w.dm().qryEvidVremena.value(QStringLiteral("EVID")).toInt(), 1);
    QTest::mouseClick(fx.find<QPushButton>("btnLogOut"), Qt::LeftButton);
    QVERIFY(fx.prompt.shown.isEmpty());
    QVERIFY(!loggedIn(fx));
}

// ---------------------------------------------------------------- passwords

void TestLogin::legacyPlainPasswordIsUpgraded()
{
    WindowFixture fx;
    fx.addEmployee(1, QStringLiteral("Stari"), QStringLiteral("stari"), QStringLiteral("lozinka"));
    // As an old version kept it: the password as typed.
    fx.exec(QStringLiteral("UPDATE ZAPOSLENI_LOZINKE SET LOZINKA = 'lozinka' WHERE ZAPID = 1"));
    TfrmKelmora& w = fx.open();
    const QString select = QStringLiteral("SELECT LOZINKA FROM ZAPOSLENI_LOZINKE WHERE ZAPID = 1");

    // A wrong password leaves the row alone.
    fx.login(QStringLiteral("stari"), QStringLiteral("lozinka2"));
    QVERIFY(!loggedIn(fx));
    QCOMPARE(fx.scalar(select).toString(), QStringLiteral("lozinka"));

    fx.prompt.clear();
    fx.login(QStringLiteral("stari"), QStringLiteral("lozinka"));
    QVERIFY2(fx.prompt.shown.isEmpty(), qPrintable(fx.prompt.texts().join(" | ")));
    QVERIFY(loggedIn(fx));
    const QString stored = fx.scalar(select).toString();
    QVERIFY(stored != QLatin1String("lozinka"));
    QVERIFY(!stored.contains(QLatin1String("lozinka")));
    QVERIFY(isPasswordHash(stored));
    QVERIFY(verifyPassword(QStringLiteral("lozinka"), stored));

    // The hashed row logs in with the same password and still refuses a wrong one.
    QTest::mouseClick(fx.find<QPushButton>("btnLogOut"), Qt::LeftButton);
    fx.login(QStringLiteral("stari"), QStringLiteral("lozinka"));
    QVERIFY(loggedIn(fx));
    QCOMPARE(fx.scalar(select).toString(), stored); // hashed once, not again
    QTest::mouseClick(fx.find<QPushButton>("btnLogOut"), Qt::LeftButton);
    fx.login(QStringLiteral("stari"), QStringLiteral("lozinka "));
    QVERIFY(!loggedIn(fx));
    QCOMPARE(fx.prompt.lastText(), QString::fromLatin1(kWrongLogin));
    Q_UNUSED(w)
}

void TestLogin::emptyStoredPasswordNeverLogsIn_data()
{
    QTest::addColumn<QString>("storedSql"); // how the password column is left
    QTest::addColumn<QString>("typed");
    QTest::newRow("null, nothing typed") << QStringLiteral("NULL") << QString();
    QTest::newRow("null, something typed") << QStringLiteral("NULL") << QStringLiteral("x");
    QTest::newRow("empty, nothing typed") << QStringLiteral("''") << QString();
}

void TestLogin::emptyStoredPasswordNeverLogsIn()
{
    QFETCH(QString, storedSql);
    QFETCH(QString, typed);
    WindowFixture fx;
    fx.addEmployee(1, QStringLiteral("Prazan"), QStringLiteral("prazan"), QStringLiteral("x"));
    fx.exec(QStringLiteral("UPDATE ZAPOSLENI SET USERPASS = %1 WHERE ZAPID = 1").arg(storedSql));
    fx.open();
    fx.login(QStringLiteral("prazan"), typed);
    QVERIFY(!loggedIn(fx));
    QCOMPARE(fx.prompt.texts(), QStringList{QString::fromLatin1(kWrongLogin)});
}

void TestLogin::databaseErrorDuringLoginIsShown()
{
    WindowFixture fx;
    addUser(fx, 1, QStringLiteral("Mira"), QStringLiteral("mira"));
    TfrmKelmora& w = fx.open();
    // The connection is gone: the error reaches the error box with its own text, and nobody is logged in.
    w.dm().FIBDatabase.disconnect();
    loginAs(fx, QStringLiteral("mira"));
    QCOMPARE(fx.prompt.shown.size(), 1);
    QCOMPARE(fx.prompt.shown.first().icon, PromptIcon::Error);
    QVERIFY(fx.prompt.lastText() != QLatin1String(kWrongLogin));
    QVERIFY(!fx.prompt.lastText().isEmpty());
    QVERIFY(!loggedIn(fx));
}

// ---------------------------------------------------------------- the user-name list

// Keys typed into the window as a user types them (a list open under the box gets them first): plain
// text, or one of "<Down>", "<Up>", "<Escape>", "<Backspace>", or "<Click name>" on an entry of the list.
void TestLogin::nameReachingTheLogin_data()
{
    QTest::addColumn<QStringList>("names"); // login names, in the order of the employees' names
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("reaching"); // the name the login looks up
    const QStringList pair{"anastasija", "ana"};
    QTest::newRow("name that begins another, typed whole") << pair << QStringList{"ana"} << "ana";
    QTest::newRow("longer name typed whole") << pair << QStringList{"anastasija"} << "anastasija";
    QTest::newRow("first entry chosen") << pair << QStringList{"ana", "<Down>"} << "anastasija";
    QTest::newRow("second entry chosen") << pair << QStringList{"ana", "<Down>", "<Down>"} << "ana";
    QTest::newRow("entry clicked") << pair << QStringList{"an", "<Click ana>"} << "ana";
    QTest::newRow("part of a name, nothing chosen") << pair << QStringList{"anas"} << "anas";
    QTest::newRow("other case stays as typed") << pair << QStringList{"ANA"} << "ANA";
    QTest::newRow("typing on after a choice")
        << QStringList{"marko", "markovic"} << QStringList{"mar", "<Down>", "<Backspace>", "a"} << "marka";
    QTest::newRow("marko and markovic")
        << QStringList{"markovic", "marko"} << QStringList{"marko"} << "marko";
    QTest::newRow("no names to offer") << QStringList{} << QStringList{"ana"} << "ana";
}

void TestLogin::nameReachingTheLogin()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, keys);
    QFETCH(QString, reaching);
    WindowFixture fx;
    for (int i = 0; i < names.size(); ++i)
        fx.addEmployee(i + 1, QStringLiteral("Zaposleni %1").arg(QChar('A' + i)), names[i],
                       hashPassword(QStringLiteral("pw"), 1000));
    TfrmKelmora& w = fx.open();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    auto* box = fx.find<QLineEdit>("edtKorisnik");
    QTRY_COMPARE(QApplication::focusWidget(), box);
    QWindow* win = w.windowHandle();
    // The names are offered as a list under the box, never filled into it.
    QVERIFY(box->completer());
    QAbstractItemView* list = box->completer()->popup();
    QVERIFY(list);

    for (const QString& k : keys) {
        if (k == QLatin1String("<Down>"))
            QTest::keyClick(win, Qt::Key_Down);
        else if (k == QLatin1String("<Up>"))
            QTest::keyClick(win, Qt::Key_Up);
        else if (k == QLatin1String("<Escape>"))
            QTest::keyClick(win, Qt::Key_Escape);
        else if (k == QLatin1String("<Backspace>"))
            QTest::keyClick(win, Qt::Key_Backspace);
        else if (k.startsWith(QLatin1String("<Click "))) {
            const QString entry = k.mid(7).chopped(1);
            QTRY_VERIFY(list->isVisible());
            QModelIndex hit;
            for (int r = 0; r < list->model()->rowCount(); ++r)
                if (list->model()->index(r, 0).data().toString() == entry) hit = list->model()->index(r, 0);
            QVERIFY2(hit.isValid(), qPrintable(entry));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(hit).center());
        } else {
            for (const QChar c : k)
                QTest::keyClick(win, c.toLatin1());
        }
        QApplication::processEvents();
    }
    // Enter takes the box's text to the password box and closes the list.
    QTest::keyClick(win, Qt::Key_Return);
    QTRY_COMPARE(QApplication::focusWidget(), fx.find<QWidget>("edtLozinka"));
    QVERIFY(!list->isVisible());
    QCOMPARE(box->text(), reaching);
    for (const char c : QByteArray("pw"))
        QTest::keyClick(win, c);
    QTest::keyClick(win, Qt::Key_Return);
    QApplication::processEvents();

    // The name as the sign-in got it: a known one logs in, an unknown one is kept as the failed login's.
    const bool known = names.contains(reaching);
    if (!known) QCOMPARE(fx.scalar("select korisnicko_ime from neuspele_prijave").toString(), reaching);
    QCOMPARE(loggedIn(fx), known);
    QCOMPARE(fx.prompt.texts(), known ? QStringList{} : QStringList{QString::fromLatin1(kWrongLogin)});
    if (known)
        QCOMPARE(w.windowTitle(), QStringLiteral("Kelmora. Korisnik: Zaposleni %1")
                                      .arg(QChar(char('A' + names.indexOf(reaching)))));
}

KEL_TEST_MAIN(TestLogin)
#include "tst_login.moc"
