#include "access/AccessRoom.h"

#include "access/core/PasswordHash.h"
#include "data/core/DataModule.h"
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

void AccessRoom::Login()
{
    DataSet& loged = m_shell.dm->qryLoged;
    QWidget* window = m_shell.window;
    QString name = edtKorisnik->text();
    // The database compares names without their trailing blanks.
    while (name.endsWith(QLatin1Char(' ')))
        name.chop(1);
    const QString typed = edtLozinka->text();

    // A name tried too often with a wrong password waits: the try is refused unseen, and says how long.
    if (const qint64 wait = m_throttle.waitMs(name, m_shell.clock->now()); wait > 0) {
        m_shell.prompt->warning(waitText(wait));
        edtLozinka->setFocus();
        return;
    }

    // 1. The employee by user name; the password is checked here against the stored hash. A name longer
    // than the column belongs to nobody: a wrong login like any other, not a question to the database.
    loged.close();
    const int longest = loged.fieldByName(QStringLiteral("USERNAME")).size;
    bool legacyPlain = false;
    bool matches = false;
    QString stored;
    if (longest <= 0 || name.size() <= longest) {
        loged.setParam(QStringLiteral("UN"), Value::fromText(name));
        loged.open();
        if (!loged.isEmpty()) stored = loged.value(QStringLiteral("USERPASS")).toString();
    }
    if (isPasswordHash(stored)) {
        matches = verifyPassword(typed, stored, &legacyPlain);
    } else {
        verifyPassword(typed, standInHash());
        if (!stored.isEmpty()) matches = verifyPassword(typed, stored, &legacyPlain);
    }
    // 2. Unknown user or wrong password: counted against the name, and kept for the supervisor.
    if (!matches) {
        loged.close();
        m_throttle.failed(name, m_shell.clock->now());
        recordFailedLogin(name);
        m_shell.prompt->error(QStringLiteral("Pogresno korisnicko ime i/ili lozinka!"));
        edtLozinka->setFocus();
        return;
    }
    m_throttle.succeeded(name);
    Employee who;
    who.ZAPID = int(loged.value(QStringLiteral("ZAPID")).toInt());
    who.NAZIV = loged.value(QStringLiteral("NAZIV")).toString();
    who.P1 = loged.value(QStringLiteral("P1")).toInt();
    who.P2 = loged.value(QStringLiteral("P2")).toInt();
    who.P3 = loged.value(QStringLiteral("P3")).toInt();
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
