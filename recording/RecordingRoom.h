#pragma once
#include "app/core/Shell.h"

#include <QObject>

class QWidget;

namespace kel {

class RecordingRoom : public QObject {
    Q_OBJECT
public:
    explicit RecordingRoom(Shell& shell, QObject* parent = nullptr);

private:
    Shell& m_shell;
};

} // namespace kel
