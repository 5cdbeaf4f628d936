#include "workbench/WorkbenchRoom.h"

#include "kernel/core/SettingsStore.h"
#include "workbench/DataGrid.h"

#include <QAction>
#include <QDockWidget>
#include <stdexcept>

namespace kel {

WorkbenchRoom::WorkbenchRoom(Shell& shell, QObject* parent) : QObject(parent), m_shell(shell)
{
    m_overview = shell.find<GridView>(QStringLiteral("cxGrid"));
    shell.ApplyRowColouring = [this] { ApplyRowColouring(); };
    shell.ShowSidePanel = [this] { ShowSidePanel(); };
    shell.applyToggle = [this](const QString& name) { applyToggle(name); };
    shell.storeGridLayouts = [this](bool withFilter) { storeGridLayouts(withFilter); };
    shell.loadGridLayouts = [this] { loadGridLayouts(); };

    // The view toggles act at once when clicked.
    for (const char* name : {"btnShowColored", "btnShowFilterColumn", "btnShowFooterBar", "btnShowGroupBar",
                             "mnuInverznoObelezavanje", "btnMultiSelect", "btnShowFilter"}) {
        if (QAction* a = item(QLatin1String(name)))
            connect(a, &QAction::triggered, this, [this, n = QString::fromLatin1(name)] { applyToggle(n); });
    }
}

QAction* WorkbenchRoom::item(const QString& name) const { return m_shell.find<QAction>(name); }

void WorkbenchRoom::ApplyRowColouring()
{
    if (QAction* a = item(QStringLiteral("btnShowColored")); a && m_overview)
        m_overview->setEvenOddStyles(a->isChecked());
}

void WorkbenchRoom::ShowSidePanel()
{
    QAction* a = item(QStringLiteral("btnShowFilter"));
    if (auto* dock = m_shell.find<QDockWidget>(QStringLiteral("dpFilter")); a && dock)
        dock->setVisible(a->isChecked());
}

void WorkbenchRoom::applyToggle(const QString& name)
{
    QAction* a = item(name);
    if (!a || !m_overview)
        return;
    const bool on = a->isChecked();
    if (name == QLatin1String("btnShowFilter")) {
        // At creation the filter row follows its own (unstored) toggle; clicking shows or hides the panel.
        if (QAction* column = item(QStringLiteral("btnShowFilterColumn")))
            m_overview->setFilterRowVisible(column->isChecked());
        if (m_shell.window->property("kelmoraShown").toBool())
            ShowSidePanel();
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
        m_shell.settings->writeBlob(QLatin1String(SettingsStore::LayoutGroup), v->viewName(), v->saveLayout(withFilter));
}

void WorkbenchRoom::loadGridLayouts()
{
    bool failed = false;
    for (GridView* v : m_shell.window->findChildren<GridView*>()) {
        const QByteArray stored = m_shell.settings->readBlob(QLatin1String(SettingsStore::LayoutGroup), v->viewName());
        if (!stored.isEmpty() && !v->restoreLayout(stored))
            failed = true; // the view keeps its initial layout
    }
    if (failed)
        throw std::runtime_error("grid layout");
}

} // namespace kel
