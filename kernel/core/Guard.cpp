#include "kernel/core/Guard.h"

#include "data/core/DataSet.h"
#include "data/core/Firebird.h"
#include "kernel/core/Prompt.h"

namespace kel
{

bool guarded(Prompt* prompt, const std::function<void()>& action)
{
    try {
        action();
        return true;
    } catch (const SilentAbort&) {
        // a refusing handler has shown its message
    } catch (const DbError& e) {
        if (prompt) prompt->error(e.text());
    } catch (const std::exception& e) {
        if (prompt) prompt->error(QString::fromUtf8(e.what()));
    }
    return false;
}

} // namespace kel
