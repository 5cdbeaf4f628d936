#include "access/AccessRoom.h"

#include "access/core/PasswordHash.h"
#include "data/core/DataModule.h"
#include "data/core/OneTrip.h"
#include "data/core/TransactionScope.h"
#include "kernel/PageControl.h"
#include "kernel/TerminationWatch.h"
#include "kernel/core/Clock.h"
#include "kernel/core/Guard.h"
#include "kernel/core/Prompt.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDialog>
#include <QDockWidget>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSysInfo>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <exception>

namespace kel
{

namespace
{

// True when `w` is the window or lies inside it, also inside a popup or dialog the window owns.
bool belongsTo(const QWidget* w, const QWidget* window)
{
    for (; w; w = w->parentWidget())
        if (w == window) return true;
    return false;
}

} // namespace

AccessRoom::AccessRoom(Shell& shell, QWidget* page, QObject* parent)
    : QObject(parent), tsPrijavaOdjava(page), m_shell(shell)
{
    LastActivity = m_shell.clock->now();
    auto* grid = new QGridLayout;
    lblKorisnik = new QLabel(QStringLiteral("Korisnik:"), page);
    lblKorisnik->setObjectName(QStringLiteral("lblKorisnik"));
    edtKorisnik = new QLineEdit(page);
    edtKorisnik->setObjectName(QStringLiteral("edtKorisnik"));
    lblLozinka = new QLabel(QStringLiteral("Lozinka:"), page);
    lblLozinka->setObjectName(QStringLiteral("lblLozinka"));
    edtLozinka = new QLineEdit(page);
    edtLozinka->setObjectName(QStringLiteral("edtLozinka"));
    edtLozinka->setEchoMode(QLineEdit::Password);
    edtLozinka->setMaxLength(20);
    sbPrijavaOdjava = new QPushButton(QStringLiteral("Prijavi me"), page);
    sbPrijavaOdjava->setObjectName(QStringLiteral("sbPrijavaOdjava"));
    sbPrijavaOdjava->setProperty("Tag", 0);
    grid->addWidget(lblKorisnik, 0, 0);
    grid->addWidget(edtKorisnik, 0, 1);
    grid->addWidget(lblLozinka, 1, 0);
    grid->addWidget(edtLozinka, 1, 1);
    grid->addWidget(sbPrijavaOdjava, 2, 1);
    auto* outer = new QVBoxLayout(page);
    outer->addLayout(grid);
    outer->addStretch(1);
    QWidget::setTabOrder(edtKorisnik, edtLozinka);
    QWidget::setTabOrder(edtLozinka, sbPrijavaOdjava);

    connect(sbPrijavaOdjava, &QPushButton::clicked, this, [this] { sbPrijavaOdjavaClick(); });
    connect(edtKorisnik, &QLineEdit::returnPressed, this, [this] { edtKorisnikKeyPress(Qt::Key_Return); });
    connect(edtLozinka, &QLineEdit::returnPressed, this, [this] { edtLozinkaKeyPress(Qt::Key_Return); });
    if (m_shell.btnLogOut)
        connect(m_shell.btnLogOut, &QPushButton::clicked, this, [this] { btnLogOutClick(); });
    if (m_shell.Timer1) connect(m_shell.Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

    if (m_shell.dm) {
        QPointer<AccessRoom> self(this);
        Database& db = m_shell.dm->FIBDatabase;
        db.onReattached = [self, before = std::move(db.onReattached)] {
            if (self) self->resumeSignIn();
            if (before) before();
        };
    }

    // The window sees every key before the focused control gets it, and mouse releases on its surface.
    if (qApp) qApp->installEventFilter(this);
}

AccessRoom::~AccessRoom()
{
    if (qApp) qApp->removeEventFilter(this);
}

bool AccessRoom::isLoggedIn() const
{
    return sbPrijavaOdjava->property("Tag").toInt() != 0;
}

template <typename F> void AccessRoom::userAction(F&& f)
{
    kel::guarded(m_shell.prompt, std::forward<F>(f));
}

void AccessRoom::setTitleButtons(bool shown)
{
    QWidget* window = m_shell.window;
    if (!window) return;
    const Qt::WindowFlags buttons = Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint;
    const Qt::WindowFlags flags = shown ? window->windowFlags() | buttons : window->windowFlags() & ~buttons;
    if (flags == window->windowFlags()) return;
    if (QWindow* handle = window->windowHandle()) {
        // Change the buttons of the window in place: no hiding and re-showing, the focus stays.
        window->overrideWindowFlags(flags);
        handle->setFlags(flags);
    } else {
        window->setWindowFlags(flags);
    }
}

void AccessRoom::narrowWindow()
{
    QWidget* window = m_shell.window;
    if (window && m_shell.dpFilter) window->resize(m_shell.dpFilter->width() + 10, window->height());
}

void AccessRoom::showFreshWindow()
{
    QWidget* window = m_shell.window;
    if (!window) return;
    if (window->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))
        window->setWindowState(window->windowState() &
                               ~(Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
    setTitleButtons(false);
    narrowWindow();
    // The login page lives on the side panel: no stored layout and no toggle may leave it hidden.
    if (QDockWidget* dock = m_shell.dpFilter) {
        dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
        if (dock->isFloating()) dock->setFloating(false);
        dock->show();
    }
}

// ---------------------------------------------------------------- login

void AccessRoom::upgradeStoredPassword(int zapid, const QString& typed, const QString& stored)
{
    // A row from before passwords were hashed: replace the password kept as typed by its hash, unless
    // someone changed it in the meantime.
    Database& db = m_shell.dm->FIBDatabase;
    TransactionScope scope(db.writeTransaction());
    Statement st(
        db, scope.transaction(),
        QStringLiteral("UPDATE ZAPOSLENI SET USERPASS = :NEWPASS WHERE ZAPID = :ZAPID AND USERPASS = "
                       ":OLDPASS"));
    st.setParam(QStringLiteral("NEWPASS"), Value::fromText(hashPassword(typed)));
    st.setParam(QStringLiteral("ZAPID"), Value::fromInt(zapid));
    st.setParam(QStringLiteral("OLDPASS"), Value::fromText(stored));
    st.execute();
    scope.commit();
}

namespace
{

// A hash of the program's own cost that no typed password matches: verified in place of a stored one
// when the name is unknown (or holds no hash), so that an unknown name takes as long as a known one.
const QString& standInHash()
{
    static const QString hash = hashPassword(QStringLiteral("\x01kelmora-no-such-user"));
    return hash;
}

QString waitText(qint64 ms)
{
    return QStringLiteral("Previse pogresnih pokusaja. Pokusajte ponovo za %1 s.").arg((ms + 999) / 1000);
}

} // namespace

void AccessRoom::recordFailedLogin(const QString& name)
{
    // Kept for the supervisor: when, which name, from which computer. The database adds its own time,
    // the client address and the account. A database without the table (not yet upgraded) keeps nothing,
    // and the wrong login is still only a wrong login.
    Database& db = m_shell.dm->FIBDatabase;
    try {
        TransactionScope scope(db.writeTransaction());
        Statement st(db, scope.transaction(),
                     QStringLiteral("EXECUTE PROCEDURE NEUSPELA_PRIJAVA(:IME, :RACUNAR)"));
        st.setParam(QStringLiteral("IME"), Value::fromText(name.left(50)));
        st.setParam(QStringLiteral("RACUNAR"), Value::fromText(QSysInfo::machineHostName().left(255)));
        st.execute();
        scope.commit();
    } catch (const DbError&) {
    }
}

AccessRoom::ServerSignIn AccessRoom::signIn(const QString& name, const QString& typed)
{
    Database& db = m_shell.dm->FIBDatabase;
    TransactionScope scope(db.writeTransaction());
    // Sent with its values in one round trip: the procedure runs once per login.
    // Longer names belong to nobody and longer passwords to no hash: cut, they stay wrong.
    using K = OutKind;
    const std::vector<Value> out =
        executeOnce(db, scope.transaction(), QStringLiteral("EXECUTE PROCEDURE PRIJAVA(?, ?, ?)"),
                    {Value::fromText(name.left(50)), Value::fromText(typed.left(128)),
                     Value::fromText(QSysInfo::machineHostName().left(255))},
                    {K::Int, K::Int, K::Int, K::Text, K::Int, K::Int, K::Int, K::Text});
    ServerSignIn r;
    const qint64 outcome = out[0].toInt();
    r.outcome = outcome == 1   ? ServerSignIn::SignedIn
                : outcome == 2 ? ServerSignIn::Wait
                               : ServerSignIn::Wrong;
    r.waitMs = out[1].toInt();
    if (r.outcome == ServerSignIn::SignedIn) {
        r.employee.ZAPID = int(out[2].toInt());
        r.employee.NAZIV = out[3].toString();
        r.employee.P1 = out[4].toInt();
        r.employee.P2 = out[5].toInt();
        r.employee.P3 = out[6].toInt();
        r.session = out[7].toString();
    }
    scope.commit();
    return r;
}

void AccessRoom::signOut()
{
    Database& db = m_shell.dm->FIBDatabase;
    const bool signedIn = !m_session.isEmpty();
    m_session.clear();
    if (!signedIn || !db.isConnected()) return;
    // The server forgets the sign-in; a connection already gone has taken it along.
    try {
        TransactionScope scope(db.writeTransaction());
        executeOnce(db, scope.transaction(), QStringLiteral("EXECUTE PROCEDURE ODJAVA"), {});
        scope.commit();
    } catch (const DbError&) {
    }
}

void AccessRoom::resumeSignIn()
{
    // A connection attached again after it was lost knows nobody: it is signed in again with the key the
    // sign-in gave, before anything else runs on it. When the server no longer knows the key, the login
    // ends here and the employee signs in again.
    if (!isLoggedIn() || m_session.isEmpty()) return;
    Database& db = m_shell.dm->FIBDatabase;
    bool resumed = false;
    try {
        TransactionScope scope(db.writeTransaction());
        Statement st(db, scope.transaction(), QStringLiteral("EXECUTE PROCEDURE NASTAVI(:SESIJA)"));
        st.setParam(QStringLiteral("SESIJA"), Value::fromText(m_session));
        st.execute();
        resumed = st.value(0).toInt() == 1;
        scope.commit();
    } catch (const DbError&) {
        return; // lost again: the statement that attached says so
    }
    if (resumed) return;
    m_session.clear();
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!isLoggedIn()) return;
            Logout(true);
            m_shell.prompt->warning(QStringLiteral(
                "Veza sa bazom podataka je bila prekinuta, a prijava je u medjuvremenu istekla.\n"
                "Prijavite se ponovo."));
        },
        Qt::QueuedConnection);
}

bool AccessRoom::checkLocally(const QString& name, const QString& typed, Employee* who, bool* legacyPlain,
                              QString* stored)
{
    // A database that does not sign employees in itself (not yet upgraded): the program checks the
    // password against the employee's row and keeps the count of wrong tries itself.
    DataSet& loged = m_shell.dm->qryLoged;
    if (const qint64 wait = m_throttle.waitMs(name, m_shell.clock->now()); wait > 0) {
        m_shell.prompt->warning(waitText(wait));
        edtLozinka->setFocus();
        return false;
    }
    loged.close();
    const int longest = loged.fieldByName(QStringLiteral("USERNAME")).size;
    bool matches = false;
    if (longest <= 0 || name.size() <= longest) {
        loged.setParam(QStringLiteral("UN"), Value::fromText(name));
        loged.open();
        if (!loged.isEmpty()) *stored = loged.value(QStringLiteral("USERPASS")).toString();
    }
    if (isPasswordHash(*stored)) {
        matches = verifyPassword(typed, *stored, legacyPlain);
    } else {
        verifyPassword(typed, standInHash());
        if (!stored->isEmpty()) matches = verifyPassword(typed, *stored, legacyPlain);
    }
    if (!matches) {
        loged.close();
        m_throttle.failed(name, m_shell.clock->now());
        recordFailedLogin(name);
        m_shell.prompt->error(QStringLiteral("Pogresno korisnicko ime i/ili lozinka!"));
        edtLozinka->setFocus();
        return false;
    }
    m_throttle.succeeded(name);
    who->ZAPID = int(loged.value(QStringLiteral("ZAPID")).toInt());
    who->NAZIV = loged.value(QStringLiteral("NAZIV")).toString();
    who->P1 = loged.value(QStringLiteral("P1")).toInt();
    who->P2 = loged.value(QStringLiteral("P2")).toInt();
    who->P3 = loged.value(QStringLiteral("P3")).toInt();
    return true;
}

void AccessRoom::Login()
{
    DataSet& loged = m_shell.dm->qryLoged;
    QWidget* window = m_shell.window;
    QString name = edtKorisnik->text();
    // The database compares names without their trailing blanks.
    while (name.endsWith(QLatin1Char(' ')))
        name.chop(1);
    const QString typed = edtLozinka->text();
    // What the database has, and the statements prepared for it, are learned again at every login: an
    // upgrade made while nobody was logged in here is followed from this login on.
    m_shell.dm->FIBDatabase.forgetWhatItHas();

    Employee who;
    bool legacyPlain = false;
    QString stored;
    if (m_shell.dm->FIBDatabase.hasServerRights()) {
        // The server checks the password, counts and delays wrong ones, and from here on knows who works
        // at this connection.
        const ServerSignIn r = signIn(name, typed);
        if (r.outcome == ServerSignIn::Wait) {
            m_shell.prompt->warning(waitText(r.waitMs));
            edtLozinka->setFocus();
            return;
        }
        if (r.outcome != ServerSignIn::SignedIn) {
            m_shell.prompt->error(QStringLiteral("Pogresno korisnicko ime i/ili lozinka!"));
            edtLozinka->setFocus();
            return;
        }
        who = r.employee;
        m_session = r.session;
        loged.close();
        loged.setParam(QStringLiteral("UN"), Value::fromText(name));
        loged.open();
    } else {
        if (!checkLocally(name, typed, &who, &legacyPlain, &stored)) return;
    }
    if (legacyPlain) {
        try {
            upgradeStoredPassword(who.ZAPID, typed, stored);
        } catch (...) {
            loged.close();
            throw;
        }
    }

    // 3.-10. The login itself.
    who.IdleLimit = who.supervisor() ? 15 : 3;
    IdleLimit = who.IdleLimit;
    m_employee = who;
    sbPrijavaOdjava->setProperty("Tag", 1);
    sbPrijavaOdjava->setText(QStringLiteral("Odjavi me"));
    if (window) window->setWindowTitle(QStringLiteral("Kelmora. Korisnik: ") + who.NAZIV);
    if (m_shell.Timer1) m_shell.Timer1->start();
    LastActivity = m_shell.clock->now();
    edtKorisnik->clear();
    edtLozinka->clear();
    if (m_shell.btnLogOut) m_shell.btnLogOut->setEnabled(true);

    // 15. An ordinary employee gets the side panel only; 19. a supervisor may minimise and maximise the
    // window.
    if (who.P3 == 0) narrowWindow();
    if (who.supervisor()) setTitleButtons(true);
    // Only a supervisor can hide the side panel: "Prikazi filter" brings it back.
    if (who.supervisor() && m_shell.dpFilter) m_shell.dpFilter->setFeatures(QDockWidget::DockWidgetClosable);

    // Every room shapes its own page to the employee: work tabs, datasets, the time grid, the toolbars.
    emit loggedIn(who);
}

// ---------------------------------------------------------------- logout

void AccessRoom::Logout(bool Forced)
{
    // Input not yet saved in a grid: a logout by hand asks about it (and stays on a refusal); the idle
    // logout drops it, so nothing is saved for the next person.
    if (Forced) {
        if (m_shell.dropPendingEdits) m_shell.dropPendingEdits();
    } else if (m_shell.CheckSave && !m_shell.CheckSave(false)) {
        return;
    }
    // 1. The unfinished-day rule holds a logout by hand.
    if (!Forced && m_shell.refuseUnfinishedDay && m_shell.refuseUnfinishedDay()) return;
    // Nothing left open acts for the next person: a calendar or menu dropped down goes first, so that no
    // choice made in it lands after the logout.
    for (int i = 0; i < 16 && QApplication::activePopupWidget(); ++i)
        QApplication::activePopupWidget()->close();
    // 2.-6.
    m_idleLogoutPending = false;
    signOut();
    m_shell.dm->qryLoged.close();
    m_employee.reset();
    sbPrijavaOdjava->setProperty("Tag", 0);
    sbPrijavaOdjava->setText(QStringLiteral("Prijavi me"));
    if (QWidget* window = m_shell.window) window->setWindowTitle(QStringLiteral("Kelmora"));
    if (m_shell.Timer1) m_shell.Timer1->stop();
    LastActivity = m_shell.clock->now();
    // 8.-12. Every room drops unsaved input, closes its datasets, hides its page and takes back what the
    // login opened. This comes before the page switch: leaving a grid must not save its pending input.
    emit loggedOut();
    if (m_shell.btnLogOut) m_shell.btnLogOut->setEnabled(false);
    // 7. Back to the login page.
    if (m_shell.pcEvidencija) m_shell.pcEvidencija->setCurrentWidget(tsPrijavaOdjava);
    showFreshWindow();
    edtKorisnik->setFocus();
}

// ---------------------------------------------------------------- handlers

void AccessRoom::sbPrijavaOdjavaClick()
{
    userAction([this] {
        if (isLoggedIn())
            Logout(false);
        else
            Login();
    });
}

void AccessRoom::btnLogOutClick()
{
    userAction([this] { Logout(false); });
}

void AccessRoom::setLoginNames(const QStringList& names)
{
    // Completing in the box itself would turn "ana" into "anastasija" where both exist: the list only
    // offers, and Enter takes the box's text.
    auto* completer = new QCompleter(names, edtKorisnik);
    completer->setObjectName(QStringLiteral("edtKorisnikNames"));
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    completer->setModelSorting(QCompleter::UnsortedModel);
    if (QCompleter* old = edtKorisnik->completer()) old->deleteLater();
    edtKorisnik->setCompleter(completer);
}

void AccessRoom::edtKorisnikKeyPress(int key)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return;
    // Enter takes the box's text as it stands: the list of names closes without filling anything in.
    if (QCompleter* c = edtKorisnik->completer(); c && c->completionMode() != QCompleter::InlineCompletion)
        c->popup()->hide();
    edtLozinka->setFocus();
    edtLozinka->selectAll();
}

void AccessRoom::edtLozinkaKeyPress(int key)
{
    if ((key != Qt::Key_Return && key != Qt::Key_Enter) || isLoggedIn()) return;
    userAction([this] { Login(); });
}

// ---------------------------------------------------------------- idle logout

void AccessRoom::Timer1Timer()
{
    if (!isLoggedIn()) return;
    if (m_idleLogoutPending) {
        finishIdleLogout();
        return;
    }
    const qint64 idleMs = qAbs(LastActivity.msecsTo(m_shell.clock->now()));
    const qint64 wholeMinutes = idleMs / 60000;
    if (wholeMinutes > IdleLimit) startIdleLogout();
}

void AccessRoom::startIdleLogout()
{
    // An open box or dialog holds no session alive: it is closed as Cancel/No (nothing is saved by
    // it), and so is every box the action behind it opens on its way out; the logout follows as soon as
    // that action has returned, so that it never goes on in the next person's session.
    m_idleLogoutPending = true;
    finishIdleLogout();
}

void AccessRoom::finishIdleLogout()
{
    if (!m_idleLogoutPending) return;
    if (m_shell.prompt->isOpen() || QApplication::activeModalWidget()) {
        TerminationWatch::dismissModalBoxes();
        // The dismissed boxes return from their own event loops first.
        QTimer::singleShot(20, this, [this] { finishIdleLogout(); });
        return;
    }
    m_idleLogoutPending = false;
    if (isLoggedIn()) userAction([this] { Logout(true); });
}

void AccessRoom::FormKeyPress()
{
    LastActivity = m_shell.clock->now();
}

void AccessRoom::FormMouseUp()
{
    LastActivity = m_shell.clock->now();
}

bool AccessRoom::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress) {
        // A key that answers or closes a box is no work in the window: a box left open, then dismissed,
        // does not stretch the session.
        if (watched->isWidgetType() && belongsTo(static_cast<QWidget*>(watched), m_shell.window) &&
            !m_shell.prompt->isOpen() && !QApplication::activeModalWidget())
            FormKeyPress();
    } else if (type == QEvent::Show) {
        // While the idle logout waits for the action behind a box to return, no new box stays open.
        if (m_idleLogoutPending)
            if (auto* dialog = qobject_cast<QDialog*>(watched); dialog && dialog->isModal())
                QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
    } else if (type == QEvent::MouseButtonRelease) {
        // Only a release on the window's own surface: a release on a control that passes it on to its
        // parents arrives here too, but then a control lies under the point.
        QWidget* window = m_shell.window;
        if (watched == window) {
            const auto* me = static_cast<QMouseEvent*>(event);
            if (!window->childAt(me->position().toPoint())) FormMouseUp();
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kel
