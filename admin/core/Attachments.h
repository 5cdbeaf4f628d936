#pragma once
// The other connections to the database, ended by the setup tool around an upgrade. A workstation keeps its
// statements prepared for its connection, and a prepared statement runs with the triggers its table had when
// it was prepared: after an upgrade changed them, every workstation must prepare again. Ending its
// connection does that: the program attaches again at its next step (signed in again by its session key)
// and prepares everything anew.
#include "data/core/Firebird.h"

namespace kel
{

// Ends every connection to the connected database but this one (the database owner's right). Returns how
// many there were.
int endOtherAttachments(Database& db);

} // namespace kel
