#pragma once
// Login, logout, permissions and the idle logout.
#include "kernel/core/Shell.h"

#include <QObject>

class QWidget;
class QLineEdit;
class QPushButton;
class QLabel;
class QTimer;

namespace kel
{

class AccessRoom : public QObject
{
    Q_OBJECT
public:
    AccessRoom(Shell& shell, QWidget* loginPage, QObject* parent = nullptr);
    ~AccessRoom() override;

    QLineEdit* edtKorisnik = nullptr;
    QLineEdit* edtLozinka = nullptr;
    QPushButton* sbPrijavaOdjava = nullptr;
    QLabel* lblKorisnik = nullptr;
    QLabel* lblLozinka = nullptr;

    bool isLoggedIn() const;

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
    void edtLozinkaKeyPress(int key);
    void Timer1Timer();
    // Activity: a key pressed anywhere in the window, a mouse button released on its own surface.
    void FormKeyPress();
    void FormMouseUp();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    template <typename F> void userAction(F&& f);
    void upgradeStoredPassword(int zapid, const QString& typed, const QString& stored);
    QWidget* windowWidget() const;
    void setTabShown(const char* page, bool shown);

    Shell& m_shell;
    QTimer* m_timer = nullptr;
};

} // namespace kel
