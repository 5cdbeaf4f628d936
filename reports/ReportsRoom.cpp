#include "reports/ReportsRoom.h"

namespace kel {

ReportsRoom::ReportsRoom(Shell& shell, QObject* parent) : QObject(parent), m_shell(shell) {}

} // namespace kel
