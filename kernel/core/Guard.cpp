/*
 * Turns the failure of a user's action into one error box with a readable text. guarded() runs the
 * action and passes a DbError to userText(), which tries the month rules, then a lock conflict,
 * and leaves the rest to errorText(), where the kind of error picks the sentence. Refusals made by
 * database rules are recognised by marker names inside the error text, so a marker renamed in the
 * database lets the raw text through. The two rule helpers return an empty string for no match,
 * which lets callers try them in turn.
 */
#include "kernel/core/Guard.h"

#include "data/core/DataSet.h"
#include "data/core/Firebird.h"
#include "data/core/WorkshopFormat.h"
#include "kernel/core/Prompt.h"

#include <QDate>
#include <QRegularExpression>
#include <QStringList>

namespace kel
{

namespace
{

// The month a refusal of the month rules names, as "MM.yyyy".
QDate monthNamed(const QString& text)
{
    // The first match wins, and a full date still yields its month: in "14.12.2026" the 14 is not
    // followed by four digits, so 12.2026 matches and gives 1 December 2026. A month of 13 matches
    // too, but makes an invalid QDate.
    static const QRegularExpression re(QStringLiteral("\\b(\\d{2})\\.(\\d{4})\\b"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch()) return {};
    return QDate(m.captured(2).toInt(), m.captured(1).toInt(), 1);
}

// A refusal of the month rules (the database's exceptions and check, or the same refusal made first by
// the program), in the workshop's words; empty for any other error.
QString monthRuleText(const DbError& e)
{
    const QString t = e.text();
    const QDate first = monthNamed(t);
    const QString month = WorkshopFormat::monthOfYear(first);
    if (t.contains(QLatin1String("MESEC_ZAKLJUCEN"))) return closedMonthsText({first});
    if (t.contains(QLatin1String("MESEC_NIJE_ZAVRSEN")))
        return QStringLiteral("Mesec %1 jos nije zavrsen, pa se ne moze zakljuciti.").arg(month);
    if (t.contains(QLatin1String("CK_ZAKLJUCENI_MESECI_RAZLOG")))
        return QStringLiteral("Zakljucen mesec se ponovo otvara samo uz razlog.");
    return {};
}

// A refusal of the database's rights: its own sentence (the line after the exception's name), or what
// to do when nobody is signed in on the connection.
QString rightsRuleText(const DbError& e)
{
    const QString t = e.text();
    if (t.contains(QLatin1String("KELMORA_NIJE_PRIJAVLJEN")))
        return QStringLiteral("Baza podataka ne zna ko je prijavljen na ovoj radnoj stanici, pa nista nije "
                              "zapamceno. Odjavite se i prijavite ponovo.");
    if (!t.contains(QLatin1String("KELMORA_NEMA_PRAVA"))) return {};
    for (QString line : t.split(QLatin1Char('\n'))) {
        // Firebird puts a dash before the continuation lines of an error, so one is stripped
        // first; otherwise "-Nemate pravo" would miss the test below.
        if (line.startsWith(QLatin1Char('-'))) line.remove(0, 1);
        if (line.startsWith(QLatin1String("Nemate pravo")))
            return line.trimmed() + QStringLiteral("\nNista nije zapamceno.");
    }
    // Reached when the marker is present but no line starts with the expected words.
    return QStringLiteral("Nemate pravo na ovu izmenu. Nista nije zapamceno.");
}

} // namespace

QString closedMonthsText(const QList<QDate>& months)
{
    QStringList names;
    for (const QDate& m : months)
        names << WorkshopFormat::monthOfYear(m);
    if (names.size() > 1)
        return QStringLiteral("Meseci %1 su zakljuceni: njihovi zapisi se vise ne mogu menjati.")
            .arg(names.join(QStringLiteral(", ")));
    // value(0) yields an empty string for an empty list, where plain indexing would be out of
    // range.
    return QStringLiteral("Mesec %1 je zakljucen: njegovi zapisi se vise ne mogu menjati.")
        .arg(names.value(0));
}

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
    // Any write other than Delete takes the wording of a change.
    const bool update = e.write() != DbError::Write::Delete;
    switch (e.kind()) {
    case DbError::Kind::Engine:
        if (QString month = monthRuleText(e); !month.isEmpty()) return month;
        if (QString rights = rightsRuleText(e); !rights.isEmpty()) return rights;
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
    // Tested here whatever the kind of error, while errorText() tests it only for Engine. A lost
    // connection is kept out of the lock message below because that message promises nothing was
    // saved, which cannot be known once the connection is gone.
    if (const QString month = monthRuleText(e); !month.isEmpty()) return month;
    // A write that met another workstation's uncommitted change of the same row was rolled back whole.
    if (e.lockConflict() && !e.connectionLost())
        return QStringLiteral(
            "Ovaj zapis se upravo menja na drugoj radnoj stanici, pa nista nije zapamceno.\n"
            "Sacekajte trenutak i pokusajte ponovo.");
    return errorText(e);
}

bool guarded(Prompt* prompt, const std::function<void()>& action)
{
    // Only these three exception types end here; anything else thrown passes on to the caller.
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
