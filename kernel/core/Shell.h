#pragma once
// What the hub hands to every room: the window, the data, the seams, the window's shared state and
// the few operations one room asks of another. Controls are found by their names.
#include <QDateTime>
#include <QObject>
#include <functional>

namespace kel {

class DataModule;
class Prompt;
class Clock;
class SettingsStore;

struct Shell {
    QObject* window = nullptr; // the main window frmKelmora
    DataModule* dm = nullptr;
    Prompt* prompt = nullptr;
    Clock* clock = nullptr;
    SettingsStore* settings = nullptr;

    // Window state.
    QDateTime LastActivity;
    int IdleLimit = 3;
    int SelectedOpId = 0;

    // Operations of the window that rooms call on each other.
    std::function<bool()> RefreshData;
    std::function<void()> overviewStep;        // the period-overview part of RefreshData
    std::function<bool()> refuseUnfinishedDay; // true when the unfinished-day rule holds (message shown)
    std::function<void(bool forced)> Logout;
    std::function<void()> OpenDayView;
    std::function<void()> UpdateOperationPanel;
    std::function<void()> UpdateRecordCount;   // for the overview view
    std::function<void()> ApplyRowColouring;
    std::function<void()> ShowSidePanel;
    std::function<void()> cxGridEnter;         // the enter handler shared by cxGrid, cxGrid2 and cxGrid3
    // Applies a stored toggle right after it was read at creation (filter row, colouring, footer...).
    std::function<void(const QString& toggle)> applyToggle;
    // Grid layouts of every view: load at creation, store at close (with filters when asked).
    std::function<void()> loadGridLayouts;
    std::function<void(bool withFilter)> storeGridLayouts;

    template <typename T> T* find(const QString& name) const { return window->findChild<T*>(name); }
};

} // namespace kel
