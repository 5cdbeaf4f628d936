#pragma once
// The overview's view toggles and the stored grid layouts.
#include "kernel/core/Employee.h"
#include "kernel/core/Shell.h"

#include <QObject>

class QAction;

namespace kel
{

class GridView;

class WorkbenchRoom : public QObject
{
    Q_OBJECT
public:
    explicit WorkbenchRoom(Shell& shell, QObject* parent = nullptr);

    void ApplyRowColouring();
    void ShowSidePanel();
    // Applies one toggle's state to the overview view.
    void applyToggle(const QString& name);
    // Every grid view of the window stores or loads its layout under its own name.
    void storeGridLayouts(bool withFilter);
    void loadGridLayouts();

    // The grid toolbars and their commands (F11 included) are a supervisor's: shown and enabled at a
    // supervisor's login, hidden and disabled otherwise.
    void loggedIn(const Employee& employee);
    void loggedOut();
    void setToolsAvailable(bool on);

private:
    QAction* item(const QString& name) const;

    Shell& m_shell;
    GridView* m_overview = nullptr;
};

} // namespace kel
