#include "recording/RecordingRoom.h"

namespace kel {

RecordingRoom::RecordingRoom(Shell& shell, QObject* parent) : QObject(parent), m_shell(shell) {}

} // namespace kel
