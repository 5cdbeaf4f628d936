#pragma once
// What the hub hands to every room: the window and the few controls of its own that rooms act on, the
// data, the seams, and the operations one room asks of another (set by the hub, which connects the
// rooms). Each room keeps its own state and shapes its own page; no room looks up another's controls.
#include <QObject>
#include <functional>

class QMainWindow;
class QDockWidget;
class QPushButton;
class QTimer;

namespace kel
{

class DataModule;
class Prompt;
class Clock;
class SettingsStore;
class PageControl;
class GridView;
struct Toolbars;
class SpreadsheetOpener;

struct Shell {
    QMainWindow* window = nullptr; // the main window frmKelmora
    DataModule* dm = nullptr;
    Prompt* prompt = nullptr;
    Clock* clock = nullptr;
    SettingsStore* settings = nullptr;

    // Controls of the hub.
    PageControl* pcEvidencija = nullptr; // the side panel's pages
    QDockWidget* dpFilter = nullptr;     // the side panel
    QPushButton* btnLogOut = nullptr;
    QTimer* Timer1 = nullptr;
    GridView* cxGrid = nullptr; // the overview grid (view DBTableView)
    const Toolbars* toolbars = nullptr;
    SpreadsheetOpener* opener = nullptr; // opens written workbooks; none: the desktop's program

    // Operations of the window that rooms call on each other.
    std::function<bool()> RefreshData;
    std::function<void()> overviewStep;         // the period-overview part of RefreshData
    std::function<bool()> refuseUnfinishedDay;  // true when the unfinished-day rule holds (message shown)
    std::function<void()> UpdateRecordCount;    // for the overview view
    std::function<void()> cxGridEnter;          // the enter handler shared by cxGrid, cxGrid2 and cxGrid3
    std::function<bool(bool Silent)> CheckSave; // the pending-edit guard (false: stay where you are)
    std::function<void()> dropPendingEdits;     // cancels every pending row without a question
    // Writes a grid to a workbook named after the window caption and opens it (all rows, or the
    // selected ones when AllRows is false); true once the file has been written.
    std::function<bool(GridView* grid, bool AllRows)> ExportGridToXls;
};

} // namespace kel
