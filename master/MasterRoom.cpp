#include "master/MasterRoom.h"

namespace kel {

MasterRoom::MasterRoom(Shell& shell, QObject* parent) : QObject(parent), m_shell(shell) {}

} // namespace kel
