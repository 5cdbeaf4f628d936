#pragma once
// The one wrapper around a user's action: a refusing handler's silent abort ends it quietly (the
// handler has shown its message), a data-layer error or any other failure is shown as an error.
#include <QDate>
#include <QList>
#include <QString>
#include <functional>

namespace kel
{

class DbError;
class Prompt;

// The message shown when the connection to the server is gone.
QString connectionLostText();

// The refusal of a change in closed months (their first days), naming them as the workshop does:
// "Mesec novembar 2026 je zakljucen: njegovi zapisi se vise ne mogu menjati."
QString closedMonthsText(const QList<QDate>& months);

// What the data layer reports, in the workshop's words: no connection, a lost connection, a row another
// workstation deleted or changed, a refusal of the closed-month rules; an error of the database in the
// database's own words.
QString errorText(const DbError& e);

// The text a user is shown for an error of the database: errorText(), and a row held by another
// workstation (after the data layer's short retries) in the workshop's words too.
QString userText(const DbError& e);

// Runs the action; true when it ran to its end. With no prompt the error is swallowed.
bool guarded(Prompt* prompt, const std::function<void()>& action);

} // namespace kel
