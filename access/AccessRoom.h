#pragma once
// Login, logout, permissions and the idle logout.
#include "app/core/Shell.h"

#include <QObject>

class QWidget;
class QLineEdit;
class QPushButton;
class QLabel;
class QTimer;

namespace kel {

class AccessRoom : public QObject {
    Q_OBJECT
public:
    AccessRoom(Shell& shell, QWidget* loginPage, QObject* parent = nullptr);

    QLineEdit* edtKorisnik = nullptr;
    QLineEdit* edtLozinka = nullptr;
    QPushButton* sbPrijavaOdjava = nullptr;
    QLabel* lblKorisnik = nullptr;
    QLabel* lblLozinka = nullptr;

    bool isLoggedIn() const;

private:
    Shell& m_shell;
};

} // namespace kel
