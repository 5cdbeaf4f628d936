#pragma once
// A statement sent together with its parameters, in one round trip and without a prepare of its own: for
// the procedures an action runs once (signing in and out), where a prepared statement would cost one round
// trip more and serve a single execution. The caller names the kinds of the values it wants back.
#include "data/core/Firebird.h"

#include <vector>

namespace kel
{

enum class OutKind { Int, Text };

// Runs `sql` (positional '?' parameters: texts, whole numbers or nulls) in `tra`, started when it is not,
// and returns its one row of output values as the kinds asked for (none asked: none returned). The text
// goes through the reading views as every statement of the layer does.
std::vector<Value> executeOnce(Database& db, Transaction& tra, const QString& sql,
                               const std::vector<Value>& params, const std::vector<OutKind>& outputs = {});

} // namespace kel
