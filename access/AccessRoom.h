#pragma once
// Login, logout, permissions and the idle logout. The login announces the employee to the other rooms
// (loggedIn), which shape their own pages from it; the logout tells them to go back to how a fresh start
// leaves them (loggedOut).
#include "access/core/LoginThrottle.h"
#include "kernel/core/Employee.h"
#include "kernel/core/Shell.h"

#include <QDateTime>
#include <QObject>
#include <optional>

class QWidget;
class QLineEdit;
class QPushButton;
class QLabel;

namespace kel
{

class AccessRoom : public QObject
{
    Q_OBJECT
public:
    AccessRoom(Shell& shell, QWidget* loginPage, QObject* parent = nullptr);
    ~AccessRoom() override;

    QWidget* tsPrijavaOdjava = nullptr;
    QLineEdit* edtKorisnik = nullptr;
    QLineEdit* edtLozinka = nullptr;
    QPushButton* sbPrijavaOdjava = nullptr;
    QLabel* lblKorisnik = nullptr;
    QLabel* lblLozinka = nullptr;

    // The idle logout's state: the moment of the last activity and the minutes allowed without any.
    QDateTime LastActivity;
    int IdleLimit = 3;

    bool isLoggedIn() const;
    // The logged-in employee; null while nobody is logged in.
    const Employee* employee() const { return m_employee ? &*m_employee : nullptr; }

    // Checks the name and password and shapes the window to the employee's permission flags.
    // Database errors are not caught here: they end the login at the step that failed.
    void Login();
    // Ends the login. Unless forced, refused (with its message) while the day is unfinished.
    void Logout(bool Forced);

    // Handlers of the login page, the logout button and the idle timer. Each is one user action:
    // an error ends it and is shown with its own text.
    void sbPrijavaOdjavaClick();
    void btnLogOutClick();
    void edtKorisnikKeyPress(int key);
    // The login names the user-name box offers, in this order: a list under the box of the names that
    // begin with the typed text. What was typed stays as typed until an entry is chosen from the list.
    void setLoginNames(const QStringList& names);
    void edtLozinkaKeyPress(int key);
    void Timer1Timer();
    // Activity: a key pressed anywhere in the window, a mouse button released on its own surface.
    void FormKeyPress();
    void FormMouseUp();

    // The window as a fresh start leaves it for the next person: narrow, without the minimise and
    // maximise buttons, the side panel shown.
    void showFreshWindow();

signals:
    void loggedIn(const kel::Employee& employee);
    void loggedOut();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    template <typename F> void userAction(F&& f);
    void recordFailedLogin(const QString& name);
    struct ServerSignIn {
        enum Outcome { Wrong, SignedIn, Wait } outcome = Wrong;
        qint64 waitMs = 0;
        Employee employee;
        QString session;
    };
    ServerSignIn signIn(const QString& name, const QString& typed);
    void signOut();
    void resumeSignIn();
    bool checkLocally(const QString& name, const QString& typed, Employee* who, bool* legacyPlain,
                      QString* stored);
    void upgradeStoredPassword(int zapid, const QString& typed, const QString& stored);
    void setTitleButtons(bool shown);
    void startIdleLogout();
    void finishIdleLogout();
    void narrowWindow();

    Shell& m_shell;
    std::optional<Employee> m_employee;
    LoginThrottle m_throttle;         // wrong passwords per login name, for a database that does not count
    QString m_session;                // the server's key of this sign-in, to sign a new connection in again
    bool m_idleLogoutPending = false; // the limit has passed; waiting for open boxes to close
};

} // namespace kel
