#include "workbench/WorkbenchRoom.h"

#include "kernel/core/SettingsStore.h"
#include "workbench/DataGrid.h"
#include "workbench/Toolbars.h"

#include <QAction>
#include <QDockWidget>
#include <QLineEdit>
#include <QMainWindow>
#include <QToolBar>
#include <stdexcept>

namespace kel
{

WorkbenchRoom::WorkbenchRoom(Shell& shell, QObject* parent) : QObject(parent), m_shell(shell)
{
    m_overview = shell.cxGrid;

    // The view toggles act at once when clicked.
    for (const char* name : {"btnShowColored", "btnShowFilterColumn", "btnShowFooterBar", "btnShowGroupBar",
                             "mnuInverznoObelezavanje", "btnMultiSelect", "btnShowFilter"}) {
        if (QAction* a = item(QLatin1String(name)))
            connect(a, &QAction::triggered, this, [this, n = QString::fromLatin1(name)] { applyToggle(n); });
    }
}

QAction* WorkbenchRoom::item(const QString& name) const
{
    return m_shell.toolbars ? m_shell.toolbars->item(name) : nullptr;
}

void WorkbenchRoom::setToolsAvailable(bool on)
{
    const Toolbars* bars = m_shell.toolbars;
    if (!bars) return;
    for (QToolBar* bar : {bars->dxBMTrazi, bars->dxBarManager1Bar2, bars->dxBarManager1Bar11})
        if (bar) bar->setVisible(on);
    for (QAction* a : bars->items)
        a->setEnabled(on);
    if (bars->edtMRU) {
        bars->edtMRU->setEnabled(on);
        if (!on) bars->edtMRU->clear();
    }
}

void WorkbenchRoom::loggedIn(const Employee& employee)
{
    setToolsAvailable(employee.supervisor());
}

void WorkbenchRoom::loggedOut()
{
    setToolsAvailable(false);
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

void WorkbenchRoom::applyToggle(const QString& name)
{
    QAction* a = item(name);
    if (!a || !m_overview) return;
    const bool on = a->isChecked();
    if (name == QLatin1String("btnShowFilter")) {
        // At creation the filter row follows its own (unstored) toggle; clicking shows or hides the panel.
        if (QAction* column = item(QStringLiteral("btnShowFilterColumn")))
            m_overview->setFilterRowVisible(column->isChecked());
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
    }
}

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
        if (!stored.isEmpty() && !v->restoreLayout(stored))
            failed = true; // the view keeps its initial layout
    }
    if (failed) throw std::runtime_error("grid layout");
}

} // namespace kel
