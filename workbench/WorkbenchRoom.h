#pragma once
// The overview's view toggles and the stored grid layouts.
#include "kernel/core/Employee.h"
#include "kernel/core/Shell.h"

#include <QObject>
#include <memory>
#include <optional>
#include <vector>

class QAction;

namespace kel
{

class GridView;
class DateGroupingMenu;
class QuickSearch;
class DataSet;

class WorkbenchRoom : public QObject
{
    Q_OBJECT
public:
    explicit WorkbenchRoom(Shell& shell, QObject* parent = nullptr);
    ~WorkbenchRoom() override;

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

    // Counters: " Slogova: n " while btnBrojSlogova is down, " Slogova: ??? " otherwise; the number of
    // selected overview rows on btnSubMultiSelect.
    void UpdateRecordCount();
    void TableDataSetAfterClose();
    void DBTableViewSelectionChanged();
    void btnBrojSlogovaClick();
    // Two questions, then the selected overview rows are deleted.
    void btnDelSelectedClick();

private:
    QAction* item(const QString& name) const;
    bool supervisor() const { return m_employee && m_employee->supervisor(); }

    Shell& m_shell;
    GridView* m_overview = nullptr;
    std::optional<Employee> m_employee;
    std::unique_ptr<DateGroupingMenu> m_dateMenu;
    std::unique_ptr<QuickSearch> m_search;
};

} // namespace kel
