/*
 * Ties the toolbar items to the overview grid and keeps the counters in their captions up to date.
 * The constructor makes the connections; a click then reaches applyToggle or a handler, which
 * reads the item's checked state and passes it to the grid. loggedIn and loggedOut switch the
 * tools on and off, and the layout methods carry each grid's layout to and from the settings
 * store. Items are looked up by name and may be absent, so each use tests the pointer first.
 */
#include "workbench/WorkbenchRoom.h"

#include "data/core/DataModule.h"
#include "kernel/core/Prompt.h"
#include "kernel/core/SettingsStore.h"
#include "workbench/DateGroupingMenu.h"
#include "workbench/GridView.h"
#include "workbench/QuickSearch.h"
#include "workbench/Toolbars.h"

#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QToolBar>
#include <QTreeView>
#include <algorithm>
#include <stdexcept>

namespace kel
{

// The shell's grid, data module, toolbars and window are read here for the connections, so they
// must be in place before the room is made; the window must not be null.
WorkbenchRoom::WorkbenchRoom(Shell& shell, QObject* parent) : QObject(parent), m_shell(shell)
{
    m_overview = shell.cxGrid;

    // The view toggles act at once when clicked.
    for (const char* name : {"btnShowColored", "btnShowFilterColumn", "btnShowFooterBar", "btnShowGroupBar",
                             "mnuInverznoObelezavanje", "btnMultiSelect", "btnShowFilter"}) {
        // triggered comes from a click or a shortcut but not from setChecked, so a state set by
        // code takes effect only if applyToggle is called for it.
        if (QAction* a = item(QLatin1String(name)))
            connect(a, &QAction::triggered, this, [this, n = QString::fromLatin1(name)] { applyToggle(n); });
    }

    // Counters.
    shell.UpdateRecordCount = [this] { UpdateRecordCount(); };
    if (QAction* a = item(QStringLiteral("btnBrojSlogova")))
        connect(a, &QAction::triggered, this, &WorkbenchRoom::btnBrojSlogovaClick);
    // Covers the grids that exist at this moment; one created later is not connected.
    for (GridView* v : shell.window->findChildren<GridView*>()) {
        connect(v, &GridView::filterChanged, this, &WorkbenchRoom::UpdateRecordCount);
        // The operation-entry grid does not raise the selection counter.
        if (v->viewName() != QLatin1String("cxGridDBEvidOperacija"))
            connect(v, &GridView::selectionChanged, this, &WorkbenchRoom::DBTableViewSelectionChanged);
    }
    if (m_overview) {
        // The count is of the rows shown: whatever changes them (filter, search, grouping, date grouping,
        // expanding, reloading, deleting) counts again.
        connect(m_overview, &GridView::rowsShownChanged, this, [this] {
            if (m_shell.dm && !m_shell.dm->TableDataSet.isOpen())
                TableDataSetAfterClose();
            else
                UpdateRecordCount();
        });
    }
    if (shell.dm) {
        DataSet& t = shell.dm->TableDataSet;
        // The same signal is handled for an opened and a closed table, so the state is asked each
        // time.
        connect(&t, &DataSet::reset, this, [this] {
            if (m_shell.dm->TableDataSet.isOpen())
                UpdateRecordCount();
            else
                TableDataSetAfterClose();
        });
        connect(&t, &DataSet::rowRemoved, this, &WorkbenchRoom::UpdateRecordCount);
    }

    // Selected rows.
    if (QAction* a = item(QStringLiteral("btnDelSelected")))
        connect(a, &QAction::triggered, this, &WorkbenchRoom::btnDelSelectedClick);

    // Date grouping menu and quick search.
    if (const Toolbars* bars = shell.toolbars) {
        m_dateMenu =
            std::make_unique<DateGroupingMenu>(bars->menu(QStringLiteral("dxBarSubGrupisanjeDatuma")),
                                               m_overview, [this] { return supervisor(); });
        // Permission is passed as a function and asked at each use, so the search follows later
        // logins and logouts without being made again.
        m_search = std::make_unique<QuickSearch>(bars->edtMRU, item(QStringLiteral("btnTrazi")), m_overview,
                                                 shell.prompt, [this] { return supervisor(); });
    }
}

// Defined here, where DateGroupingMenu and QuickSearch are complete types, as their unique_ptr
// members need for destruction.
WorkbenchRoom::~WorkbenchRoom() = default;

QAction* WorkbenchRoom::item(const QString& name) const
{
    return m_shell.toolbars ? m_shell.toolbars->item(name) : nullptr;
}

// Hides the bars and also disables the items.
void WorkbenchRoom::setToolsAvailable(bool on)
{
    const Toolbars* bars = m_shell.toolbars;
    if (!bars) return;
    for (QToolBar* bar : {bars->dxBMTrazi, bars->dxBarManager1Bar2, bars->dxBarManager1Bar11})
        if (bar) bar->setVisible(on);
    // Hiding the bars would not be enough: F11 and Ctrl+G belong to actions added to the window,
    // and only disabling stops their shortcuts.
    for (QAction* a : bars->items)
        a->setEnabled(on);
    if (bars->edtMRU) {
        bars->edtMRU->setEnabled(on);
        if (!on) bars->edtMRU->clearEditText();
    }
}

void WorkbenchRoom::loggedIn(const Employee& employee)
{
    m_employee = employee;
    setToolsAvailable(employee.supervisor());
}

void WorkbenchRoom::loggedOut()
{
    // The login goes first. Clearing the search box in setToolsAvailable fires the search, which
    // asks supervisor() before it touches the grid.
    m_employee.reset();
    setToolsAvailable(false);
    // Removes the search filter from the grid explicitly, because emptying the box does not do so
    // while the search is refused.
    if (m_search) m_search->reset();
    // Nothing of this login stays for the next person: the searched texts go, and a menu torn off the
    // toolbars is closed with them.
    if (const Toolbars* t = m_shell.toolbars; t && t->edtMRU) {
        t->edtMRU->clear();
        t->edtMRU->clearEditText();
    }
    if (m_shell.window)
        for (QMenu* menu : m_shell.window->findChildren<QMenu*>())
            if (menu->isTearOffMenuVisible()) menu->hideTearOffMenu();
}

void WorkbenchRoom::UpdateRecordCount()
{
    QAction* a = item(QStringLiteral("btnBrojSlogova"));
    if (!a || !m_overview) return;
    // Rows are counted only while the button is checked. With 42 rows the caption reads " Slogova:
    // 42 ", otherwise it shows the question marks.
    if (a->isChecked())
        a->setText(QStringLiteral(" Slogova: ") + QString::number(m_overview->rowCount()) + QLatin1Char(' '));
    else
        a->setText(QStringLiteral(" Slogova: ??? "));
}

// Writes a fixed zero without asking the grid for its rows.
void WorkbenchRoom::TableDataSetAfterClose()
{
    if (QAction* a = item(QStringLiteral("btnBrojSlogova")))
        a->setText(a->isChecked() ? QStringLiteral(" Slogova: 0") : QStringLiteral(" Slogova: ??? "));
}

void WorkbenchRoom::btnBrojSlogovaClick()
{
    // The click has already flipped the button when this runs, so the count below follows the new
    // state.
    if (!supervisor()) return;
    UpdateRecordCount();
}

void WorkbenchRoom::DBTableViewSelectionChanged()
{
    // The number is always the overview's, even when another connected grid raised the signal, and
    // it includes selected group rows.
    if (QAction* sub = item(QStringLiteral("btnSubMultiSelect")); sub && m_overview)
        sub->setText(QString::number(m_overview->selectedCount()) + QStringLiteral(" selektovanih redova"));
}

void WorkbenchRoom::btnDelSelectedClick()
{
    if (!m_overview || !supervisor()) return;
    m_overview->deleteSelectedAsking();
    // Counts again whatever the answer to the questions was; without a deletion the caption just
    // keeps its number.
    UpdateRecordCount();
}

void WorkbenchRoom::ApplyRowColouring()
{
    if (QAction* a = item(QStringLiteral("btnShowColored")); a && m_overview)
        m_overview->setEvenOddStyles(a->isChecked());
}

void WorkbenchRoom::ShowSidePanel()
{
    QAction* a = item(QStringLiteral("btnShowFilter"));
    if (QDockWidget* dock = m_shell.dpFilter; a && dock) dock->setVisible(a->isChecked());
}

// Takes the state from the item and not from the caller, so it serves a click as well as a first
// application of stored states. An unknown name changes nothing.
void WorkbenchRoom::applyToggle(const QString& name)
{
    QAction* a = item(name);
    if (!a || !m_overview) return;
    const bool on = a->isChecked();
    if (name == QLatin1String("btnShowFilter")) {
        // At creation the filter row follows its own (unstored) toggle; clicking shows or hides the panel.
        if (QAction* column = item(QStringLiteral("btnShowFilterColumn")))
            m_overview->setFilterRowVisible(column->isChecked());
        // A property that was never set reads as false, so the panel is left alone until the
        // window has been marked as shown.
        if (m_shell.window->property("kelmoraShown").toBool()) ShowSidePanel();
    } else if (name == QLatin1String("btnShowFilterColumn")) {
        m_overview->setFilterRowVisible(on);
    } else if (name == QLatin1String("btnShowColored")) {
        ApplyRowColouring();
    } else if (name == QLatin1String("mnuInverznoObelezavanje")) {
        m_overview->setInvertSelect(on);
    } else if (name == QLatin1String("btnShowFooterBar")) {
        m_overview->setFooterVisible(on);
    } else if (name == QLatin1String("btnShowGroupBar")) {
        m_overview->setGroupByBoxVisible(on);
    } else if (name == QLatin1String("btnMultiSelect")) {
        m_overview->setMultiSelect(on);
        // The selected-rows menu shows exactly while the view selects several rows.
        if (QAction* sub = item(QStringLiteral("btnSubMultiSelect")))
            sub->setVisible(m_overview->multiSelect());
    }
}

// The view name is the key, so two grids with the same name would overwrite each other's layout.
// withFilter decides for all grids whether their filters are stored too.
void WorkbenchRoom::storeGridLayouts(bool withFilter)
{
    for (GridView* v : m_shell.window->findChildren<GridView*>())
        m_shell.settings->writeBlob(QLatin1String(SettingsStore::LayoutGroup), v->viewName(),
                                    v->saveLayout(withFilter));
}

void WorkbenchRoom::loadGridLayouts()
{
    bool failed = false;
    for (GridView* v : m_shell.window->findChildren<GridView*>()) {
        const QByteArray stored =
            m_shell.settings->readBlob(QLatin1String(SettingsStore::LayoutGroup), v->viewName());
        // An empty blob means that nothing was stored and is no failure. A refused layout is only
        // noted, so the remaining grids still get theirs.
        if (!stored.isEmpty() && !v->restoreLayout(stored))
            failed = true; // the view keeps its initial layout
    }
    // A layout restored with a date mode shows the mode in the column's caption.
    if (m_dateMenu) m_dateMenu->showModes();
    // Thrown last, after every grid had its turn and the date captions are up to date, so the
    // caller can report the failure with the window in a usable state.
    if (failed) throw std::runtime_error("grid layout");
}

} // namespace kel
