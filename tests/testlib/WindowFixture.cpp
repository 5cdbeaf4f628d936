/*
 * Drives the application window in tests against a database and a settings file of its own. The
 * constructor prepares both, the add methods commit rows through the test's `seed` connection, and
 * open() builds the window on the same database path. login() and enterGrid() work on that window,
 * so open() has to come first. The free functions send keys to a given window or to whatever has
 * the focus.
 */
#include "WindowFixture.h"

#include "access/core/PasswordHash.h"

#include "kernel/PageControl.h"
#include "workbench/GridView.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>

namespace kel::test
{

WindowFixture::WindowFixture(Schema schema)
{
    // The counter gives each fixture of the process its own file, settings-1.ini, then
    // settings-2.ini, so no saved setting passes from one test to the next.
    static int n = 0;
    settings = std::make_unique<SettingsStore>(runDir() + QStringLiteral("/settings-%1.ini").arg(++n));
    dbPath = createFreshDatabase(seed, QStringLiteral("window"), schema);
}

// The window goes first: it was built on the prompt, clock and settings held here, and those must
// outlive it.
WindowFixture::~WindowFixture()
{
    window.reset();
    seed.disconnect();
}

// An empty password binds an empty Value and a ready hash goes in unchanged; other text is hashed
// first. The commit makes the row visible to the window's own connection.
void WindowFixture::addEmployee(int zapid, const QString& name, const QString& user, const QString& password,
                                int p1, int p2, int p3)
{
    Transaction tra(seed, Transaction::Mode::ReadWrite);
    tra.start();
    Statement st(
        seed, tra,
        QStringLiteral("INSERT INTO ZAPOSLENI (ZAPID, NAZIV, USERNAME, USERPASS, P1, P2, P3, VREDNOST_SATA, "
                       "VRDNOST_SATA_GOD, VRDNOST_SATA_BOL, VRDNOST_SATA_ODS, VRDNOST_SATA_OT, "
                       "VRDNOST_SATA_PR, FIKSNI_DEO) VALUES (:ZAPID, :NAZIV, :USERNAME, :USERPASS, :P1, :P2, "
                       ":P3, 0, 0, 0, 0, 0, 0, 0)"));
    st.setParam(QStringLiteral("ZAPID"), Value::fromInt(zapid));
    st.setParam(QStringLiteral("NAZIV"), Value::fromText(name));
    st.setParam(QStringLiteral("USERNAME"), Value::fromText(user));
    // Stored as a hash of few iterations: the server keeps a hash as it is, and the logins of the tests
    // stay quick.
    st.setParam(QStringLiteral("USERPASS"), password.isEmpty() ? Value()
                                            : isPasswordHash(password)
                                                ? Value::fromText(password)
                                                : Value::fromText(hashPassword(password, 1000)));
    st.setParam(QStringLiteral("P1"), Value::fromInt(p1));
    st.setParam(QStringLiteral("P2"), Value::fromInt(p2));
    st.setParam(QStringLiteral("P3"), Value::fromInt(p3));
    st.execute();
    tra.commit();
}

void WindowFixture::addOperation(int opid, const QString& name, const QString& norm)
{
    Transaction tra(seed, Transaction::Mode::ReadWrite);
    tra.start();
    Statement st(seed, tra,
                 QStringLiteral("INSERT INTO OPERACIJE (OPID, NAZIV, NORMA) VALUES (:OPID, :NAZIV, :NORMA)"));
    st.setParam(QStringLiteral("OPID"), Value::fromInt(opid));
    st.setParam(QStringLiteral("NAZIV"), Value::fromText(name));
    st.setParam(QStringLiteral("NORMA"), Value::fromText(norm));
    st.execute();
    tra.commit();
}

TfrmKelmora& WindowFixture::open()
{
    // The lambda captures a copy of the path, so it does not depend on the fixture.
    const QString path = dbPath;
    window = std::make_unique<TfrmKelmora>(prompt, clock, *settings,
                                           [path](const TfrmKelmora&) { return embeddedParams(path); });
    window->show();
    // Handles the pending show events before a test sends keys.
    QApplication::processEvents();
    return *window;
}

void WindowFixture::login(const QString& user, const QString& password)
{
    loginThrough(*window, user, password);
}

void loginThrough(TfrmKelmora& window, const QString& user, const QString& password)
{
    auto* name = window.findChild<QLineEdit*>(QStringLiteral("edtKorisnik"));
    auto* pass = window.findChild<QLineEdit*>(QStringLiteral("edtLozinka"));
    name->setFocus();
    // Text left by an earlier attempt would otherwise stay in front of the typed name.
    name->clear();
    QTest::keyClicks(name, user);
    // The list of matching names opens as a window of its own: let it open (and take the keys, as it
    // does for a user) before Enter, which closes it.
    QApplication::processEvents();
    QTest::keyClick(name, Qt::Key_Return);
    pass->clear();
    QTest::keyClicks(pass, password);
    QTest::keyClick(pass, Qt::Key_Return);
    QApplication::processEvents();
}

GridView* WindowFixture::enterGrid(const char* page, const char* grid)
{
    // The page must be current first, as a widget on a hidden page cannot take the keyboard focus.
    window->pcEvidencija->setCurrentWidget(find<QWidget>(page));
    GridView* g = find<GridView>(grid);
    g->tableView()->setFocus();
    QApplication::processEvents();
    return g;
}

void typeIntoFocus(const QString& text)
{
    // The focus widget is looked up again for each character, because a key can move the focus,
    // for example by opening a cell editor.
    for (const QChar c : text)
        QTest::keyClicks(QApplication::focusWidget(), QString(c));
}

void pressInFocus(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}

} // namespace kel::test
