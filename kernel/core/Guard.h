#pragma once
// The one wrapper around a user's action: a refusing handler's silent abort ends it quietly (the
// handler has shown its message), a data-layer error or any other failure is shown as an error.
#include <QString>
#include <functional>

namespace kel
{

class DbError;
class Prompt;

// The text a user is shown for an error of the database: a row held by another workstation (after the
// data layer's short retries) and a refusal of the closed-month rules in the workshop's words, anything
// else in the database's own.
QString userText(const DbError& e);

// Runs the action; true when it ran to its end. With no prompt the error is swallowed.
bool guarded(Prompt* prompt, const std::function<void()>& action);

} // namespace kel
