#pragma once
// The one wrapper around a user's action: a refusing handler's silent abort ends it quietly (the
// handler has shown its message), a data-layer error or any other failure is shown as an error.
#include <functional>

namespace kel
{

class Prompt;

// Runs the action; true when it ran to its end. With no prompt the error is swallowed.
bool guarded(Prompt* prompt, const std::function<void()>& action);

} // namespace kel
