#include "access/AccessRoom.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kel {

AccessRoom::AccessRoom(Shell& shell, QWidget* page, QObject* parent) : QObject(parent), m_shell(shell)
{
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
}

bool AccessRoom::isLoggedIn() const { return sbPrijavaOdjava->property("Tag").toInt() != 0; }

} // namespace kel
