// The idle logout: whole minutes since the last key press (or release on the window's own surface),
// checked by the one-second timer, with the clock moved by hand instead of waiting.
#include "WindowFixture.h"
#include "access/AccessRoom.h"
#include "access/core/PasswordHash.h"
#include "history/HistoryRoom.h"
#include "workbench/GridView.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QtTest>
#include <functional>
#include <memory>

using namespace kel;
using test::WindowFixture;

namespace
{

void addUser(WindowFixture& fx, int zapid, const QString& user, int p3 = 0)
{
    fx.addEmployee(zapid, user.toUpper(), user, hashPassword(user + QStringLiteral("-pw"), 1000), 0, 0, p3);
}

void loginAs(WindowFixture& fx, const QString& user)
{
    fx.login(user, user + QStringLiteral("-pw"));
}

bool loggedIn(WindowFixture& fx)
{
    return fx.window->access->isLoggedIn();
}

// One tick of the idle timer.
bool tick(WindowFixture& fx)
{
    return QMetaObject::invokeMethod(fx.find<QTimer>("Timer1"), "timeout");
}

} // namespace

class TestIdleLogout : public QObject
{
    Q_OBJECT

private slots:
    void logoutAfterWholeMinutes_data();
    void logoutAfterWholeMinutes();
    void typingKeepsLoginAlive_data();
    void typingKeepsLoginAlive();
    void clicksInsideControlsDoNotCount();
    void releaseOnWindowSurfaceCounts();
    void keysOfOtherWindowsDoNotCount();
    void openBoxEndsWithTheSession_data();
    void openBoxEndsWithTheSession();
    void dismissingABoxIsNoActivity();
};

void TestIdleLogout::logoutAfterWholeMinutes_data()
{
    QTest::addColumn<int>("p3");
    QTest::addColumn<int>("seconds"); // clock movement after the login
    QTest::addColumn<bool>("stillIn");
    QTest::newRow("3: 4:00 minus a second") << 0 << 4 * 60 - 1 << true;
    QTest::newRow("3: 4:00") << 0 << 4 * 60 << false;
    QTest::newRow("3: an hour") << 0 << 3600 << false;
    QTest::newRow("15: 16:00 minus a second") << 1 << 16 * 60 - 1 << true;
    QTest::newRow("15: 16:00") << 1 << 16 * 60 << false;
    QTest::newRow("3: clock back 3:59") << 0 << -(4 * 60 - 1) << true;
    QTest::newRow("3: clock back 4:00") << 0 << -4 * 60 << false;
    QTest::newRow("15: clock back 16:00") << 1 << -16 * 60 << false;
    QTest::newRow("P3 = 2 gets 3") << 2 << 4 * 60 << false;
}

void TestIdleLogout::logoutAfterWholeMinutes()
{
    QFETCH(int, p3);
    QFETCH(int, seconds);
    QFETCH(bool, stillIn);
    WindowFixture fx;
    addUser(fx, 1, QStringLiteral("mira"), p3);
    TfrmKelmora& w = fx.open();
    loginAs(fx, QStringLiteral("mira"));
    QVERIFY(loggedIn(fx));
    QVERIFY(fx.find<QTimer>("Timer1")->isActive());
    QCOMPARE(fx.find<QTimer>("Timer1")->interval(), 1000);

    // Ticks on the way change nothing.
    const int first = seconds > 0 ? 60 : -60;
    fx.clock.advanceSecs(first);
    QVERIFY(tick(fx));
    QVERIFY(loggedIn(fx));
    fx.clock.advanceSecs(seconds - first);
    QVERIFY(tick(fx));
    QCOMPARE(loggedIn(fx), stillIn);
    QVERIFY2(fx.prompt.shown.isEmpty(), qPrintable(fx.prompt.texts().join(" | ")));
    if (!stillIn) {
        QVERIFY(!fx.find<QTimer>("Timer1")->isActive());
        QCOMPARE(w.windowTitle(), QStringLiteral("Kelmora"));
        QCOMPARE(fx.find<QTabWidget>("pcEvidencija")->currentIndex(), 0);
        QVERIFY(!w.dm().qryLoged.isOpen());
        QCOMPARE(w.access->LastActivity, fx.clock.now());
    }
}

void TestIdleLogout::typingKeepsLoginAlive_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("key");
    QTest::newRow("hours box, a digit") << QStringLiteral("edtRadioSati") << int(Qt::Key_1);
    QTest::newRow("time grid, arrow") << QStringLiteral("cxGridVreme") << int(Qt::Key_Down);
    QTest::newRow("page control, arrow") << QStringLiteral("pcEvidencija") << int(Qt::Key_Right);
}

void TestIdleLogout::typingKeepsLoginAlive()
{
    QFETCH(QString, target);
    QFETCH(int, key);
    WindowFixture fx;
    addUser(fx, 1, QStringLiteral("mira"));
    fx.open();
    loginAs(fx, QStringLiteral("mira"));
    QWidget* w = fx.window->findChild<QWidget*>(target);
    QVERIFY(w);
    if (auto* grid = qobject_cast<GridView*>(w)) w = grid->tableView();

    fx.clock.advanceSecs(200);
    QTest::keyClick(w, Qt::Key(key));
    QCOMPARE(fx.window->access->LastActivity, fx.clock.now());
    fx.clock.advanceSecs(200); // 400 s since the login, 200 since the key
    QVERIFY(tick(fx));
    QVERIFY(loggedIn(fx));
    fx.clock.advanceSecs(39);
    QVERIFY(tick(fx));
    QVERIFY(loggedIn(fx));
    fx.clock.advanceSecs(1);
    QVERIFY(tick(fx));
    QVERIFY(!loggedIn(fx));
}

void TestIdleLogout::clicksInsideControlsDoNotCount()
{
    WindowFixture fx;
    addUser(fx, 1, QStringLiteral("mira"));
    fx.open();
    loginAs(fx, QStringLiteral("mira"));
    const QDateTime stamp = fx.window->access->LastActivity;

    fx.clock.advanceSecs(200);
    // A label passes the click on to its parents; the grid and the box take it themselves.
    QTest::mouseClick(fx.find<QLabel>("lblPrijavljen"), Qt::LeftButton);
    QTest::mouseClick(fx.find<GridView>("cxGridVreme")->tableView()->viewport(), Qt::LeftButton);
    QTest::mouseClick(fx.find<QLineEdit>("edtRadioSati"), Qt::LeftButton);
    QTest::mouseClick(fx.find<QWidget>("cxImage1"), Qt::LeftButton);
    QCOMPARE(fx.window->access->LastActivity, stamp);
    fx.clock.advanceSecs(40);
    QVERIFY(tick(fx));
    QVERIFY(!loggedIn(fx));
}

void TestIdleLogout::releaseOnWindowSurfaceCounts()
{
    WindowFixture fx;
    addUser(fx, 1, QStringLiteral("mira"));
    TfrmKelmora& w = fx.open();
    loginAs(fx, QStringLiteral("mira"));
    // A point of the window's own surface: no control lies under it.
    QPoint bare(-1, -1);
    for (int y = 0; y < w.height() && bare.x() < 0; ++y)
        for (int x = 0; x < w.width(); ++x)
            if (!w.childAt(QPoint(x, y))) {
                bare = QPoint(x, y);
                break;
            }
    QVERIFY2(bare.x() >= 0, "the window shows no surface of its own");

    fx.clock.advanceSecs(200);
    QTest::mouseClick(&w, Qt::LeftButton, {}, bare);
    QCOMPARE(w.access->LastActivity, fx.clock.now());
    fx.clock.advanceSecs(200);
    QVERIFY(tick(fx));
    QVERIFY(loggedIn(fx));
}

void TestIdleLogout::keysOfOtherWindowsDoNotCount()
{
    WindowFixture fx;
    addUser(fx, 1, QStringLiteral("mira"));
    fx.open();
    loginAs(fx, QStringLiteral("mira"));
    const QDateTime stamp = fx.window->access->LastActivity;
    QLineEdit other; // a window that is not ours
    other.show();
    fx.clock.advanceSecs(200);
    QTest::keyClicks(&other, QStringLiteral("abc"));
    QCOMPARE(fx.window->access->LastActivity, stamp);
}

namespace
{

// Runs `f` once the modal box opened by the action that follows is on screen.
void whenBoxOpen(std::function<void(QWidget* box)> f)
{
    auto tries = std::make_shared<int>(0);
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [f, tries, poll] {
        if (QWidget* box = QApplication::activeModalWidget(); box && box->isVisible()) {
            f(box);
            return;
        }
        if (++*tries < 500) QTimer::singleShot(10, *poll);
    };
    QTimer::singleShot(0, *poll);
}

} // namespace

void TestIdleLogout::openBoxEndsWithTheSession_data()
{
    QTest::addColumn<QString>("box");
    QTest::newRow("worker: unfinished-day warning") << QStringLiteral("warning");
    QTest::newRow("supervisor: backup's file dialog") << QStringLiteral("backup");
}

void TestIdleLogout::openBoxEndsWithTheSession()
{
    QFETCH(QString, box);
    const bool supervisor = box == QLatin1String("backup");
    WindowFixture fx;
    addUser(fx, 1, QStringLiteral("mira"), supervisor ? 1 : 0);
    fx.exec(QStringLiteral(
        "INSERT INTO EVID_VREMENA (EVID, ZAPID, VREME, RADIO_SATI, RADIO_MINUTA, REDOVNI_SATI, "
        "PREKOVREMENI_SATI, DODATNI_SATI, SATI_GOD, SATI_BOL, SATI_ODS, ZARADJENI_SATI, SATI_PR) "
        "VALUES (1, 1, '14.12.2026 10:00', 8, 0, 0, 0, 0, 0, 0, 0, 0, 0)"));
    TfrmKelmora& w = fx.open();
    loginAs(fx, QStringLiteral("mira"));
    QVERIFY(loggedIn(fx));
    // The scripted boxes stand for real ones: a message box, or the file dialog that asks where the backup
    // goes, is open over the window while it shows.
    fx.prompt.onShow = [&](const test::ShownBox& shown) {
        if (shown.isInput) {
            QFileDialog real(&w, QStringLiteral("Rezervna kopija"));
            real.setOption(QFileDialog::DontUseNativeDialog);
            real.exec();
            return;
        }
        QMessageBox real(QMessageBox::Warning, QStringLiteral("Kelmora"), shown.text, QMessageBox::Ok, &w);
        real.exec();
    };

    // The box stays open while the limit passes; the ticks go on meanwhile.
    bool sawBox = false;
    bool fileDialog = false;
    bool inAfterFirstTick = false;
    const int limit = supervisor ? 15 : 3;
    whenBoxOpen([&](QWidget* b) {
        sawBox = true;
        fileDialog = qobject_cast<QFileDialog*>(b) != nullptr;
        fx.clock.advanceSecs(limit * 60);
        tick(fx);
        inAfterFirstTick = loggedIn(fx) && b->isVisible();
        fx.clock.advanceSecs(61);
        tick(fx);
    });
    if (supervisor)
        w.history->backupAction()->trigger();
    else
        QTest::mouseClick(fx.find<QPushButton>("btnLogOut"), Qt::LeftButton);
    fx.prompt.onShow = nullptr;

    QVERIFY(sawBox);
    QVERIFY(inAfterFirstTick);
    QCOMPARE(fileDialog, supervisor);
    // Closed as a cancel, nothing left open, and the session ended as soon as the action returned.
    QTRY_VERIFY(!loggedIn(fx));
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(fx.find<QTabWidget>("pcEvidencija")->currentIndex(), 0);
    QVERIFY(!w.dm().qryEvidVremena.isOpen());
    QCOMPARE(fx.prompt.shown.size(), 1); // the warning, or the question where the backup goes
    QCOMPARE(fx.scalar("select radio_sati from evid_vremena where evid = 1").toInt(), 8);
}

void TestIdleLogout::dismissingABoxIsNoActivity()
{
    WindowFixture fx;
    addUser(fx, 1, QStringLiteral("mira"));
    TfrmKelmora& w = fx.open();
    loginAs(fx, QStringLiteral("mira"));
    const QDateTime loginAt = w.access->LastActivity;
    fx.prompt.onShow = [&](const test::ShownBox& shown) {
        QMessageBox real(QMessageBox::Question, QStringLiteral("Kelmora"), shown.text,
                         QMessageBox::Yes | QMessageBox::No, &w);
        real.exec();
    };
    // The box is opened two minutes after the login and answered with keys a minute and a half later.
    fx.clock.advanceSecs(120);
    whenBoxOpen([&](QWidget* b) {
        fx.clock.advanceSecs(90);
        QTest::keyClick(b, Qt::Key_Tab);
        QTest::keyClick(b, Qt::Key_Escape);
    });
    fx.prompt.askYesNo(QStringLiteral("Pitanje?"));
    fx.prompt.onShow = nullptr;
    QCOMPARE(w.access->LastActivity, loginAt);
    // Four whole minutes after the login, not after the box.
    fx.clock.set(loginAt.addSecs(4 * 60));
    QVERIFY(tick(fx));
    QVERIFY(!loggedIn(fx));
}

KEL_TEST_MAIN(TestIdleLogout)
#include "tst_idlelogout.moc"
