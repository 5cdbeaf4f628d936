#include "kernel/core/Guard.h"

#include "data/core/DataSet.h"
#include "data/core/Firebird.h"
#include "kernel/core/Prompt.h"

namespace kel
{

QString connectionLostText()
{
    return QStringLiteral(
        "Veza sa serverom baze podataka je prekinuta.\n"
        "Proverite da li server radi i da li je mreza u redu, pa ponovite radnju: program ce se "
        "sam ponovo povezati cim server bude dostupan, a uneti tekst ostaje u poljima.\n"
        "Poslednja izmena mozda nije zapamcena: proverite je posle ponovnog povezivanja.");
}

QString errorText(const DbError& e)
{
    const bool update = e.write() != DbError::Write::Delete;
    switch (e.kind()) {
    case DbError::Kind::Engine:
        break;
    case DbError::Kind::NotConnected:
        return QStringLiteral("Nema veze sa bazom podataka.");
    case DbError::Kind::ConnectionLost:
        return connectionLostText();
    case DbError::Kind::RowGone:
        return update ? QStringLiteral("Red koji menjate je u medjuvremenu obrisan na drugoj radnoj "
                                       "stanici. Izmena nije zapamcena.")
                      : QStringLiteral("Red je vec obrisan na drugoj radnoj stanici.");
    case DbError::Kind::RowChanged:
        return update
                   ? QStringLiteral("Red koji menjate je u medjuvremenu izmenjen na drugoj radnoj stanici. "
                                    "Izmena nije zapamcena; prikazano je stanje iz baze, unesite izmenu "
                                    "ponovo.")
                   : QStringLiteral("Red je u medjuvremenu izmenjen na drugoj radnoj stanici i nije "
                                    "obrisan; prikazano je stanje iz baze.");
    }
    return e.text();
}

QString userText(const DbError& e)
{
    // A write that met another workstation's uncommitted change of the same row was rolled back whole.
    if (e.lockConflict() && !e.connectionLost())
        return QStringLiteral(
            "Ovaj zapis se upravo menja na drugoj radnoj stanici, pa nista nije zapamceno.\n"
            "Sacekajte trenutak i pokusajte ponovo.");
    return errorText(e);
}

bool guarded(Prompt* prompt, const std::function<void()>& action)
{
    try {
        action();
        return true;
    } catch (const SilentAbort&) {
        // a refusing handler has shown its message
    } catch (const DbError& e) {
        if (prompt) prompt->error(userText(e));
    } catch (const std::exception& e) {
        if (prompt) prompt->error(QString::fromUtf8(e.what()));
    }
    return false;
}

} // namespace kel
