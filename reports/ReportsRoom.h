#pragma once
#include "app/core/Shell.h"

#include <QObject>

class QWidget;

namespace kel {

class ReportsRoom : public QObject {
    Q_OBJECT
public:
    explicit ReportsRoom(Shell& shell, QObject* parent = nullptr);

private:
    Shell& m_shell;
};

} // namespace kel
