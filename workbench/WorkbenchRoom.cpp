#include "workbench/WorkbenchRoom.h"

namespace kel {

WorkbenchRoom::WorkbenchRoom(Shell& shell, QObject* parent) : QObject(parent), m_shell(shell) {}

} // namespace kel
