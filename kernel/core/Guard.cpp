#include "kernel/core/Guard.h"

#include "data/core/DataSet.h"
#include "data/core/Firebird.h"
#include "kernel/core/Prompt.h"

namespace kel
{

QString userText(const DbError& e)
{
    // A write that met another workstation's uncommitted change of the same row was rolled back whole.
    if (e.lockConflict() && !e.connectionLost())
        return QStringLiteral(
            "Ovaj zapis se upravo menja na drugoj radnoj stanici, pa nista nije zapamceno.\n"
            "Sacekajte trenutak i pokusajte ponovo.");
    return e.text();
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
