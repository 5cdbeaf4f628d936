// A grid view's walk over its rows as displayed and its stored layout.
#include "workbench/GridView.h"

#include "data/core/DataSet.h"
#include "kernel/core/Guard.h"
#include "kernel/core/Prompt.h"
#include "workbench/GridDelegate.h"
#include "workbench/GridFooter.h"
#include "workbench/GridGroupBox.h"
#include "workbench/GridHeader.h"
#include "workbench/GridIndicator.h"
#include "workbench/GridNavigator.h"
#include "workbench/GridTree.h"
#include "workbench/core/ColumnWidth.h"
#include "workbench/core/GridLayoutData.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <algorithm>

namespace kel
{

// Translates the selection into a mask the model can index by record, then leaves the walk itself
// to the model. The visitor receives the visible columns in their displayed order.
void GridView::walk(GridRowVisitor& visitor, bool expandGroups, bool selectedOnly)
{
    std::vector<char> mark;
    bool marked = false;
    // With nothing selected the mask pointer stays null, so the model gets the same call as for
    // selectedOnly false.
    if (selectedOnly) {
        const std::vector<int> sel = selectedRecords();
        if (!sel.empty()) {
            DataSet* ds = dataSet();
            mark.assign(size_t(ds ? ds->rowCount() : 0), 0);
            // selectedRecords gives no negative numbers, so the size check is the only bound
            // needed; without a data set the mask has length 0 and every record is passed over.
            // Records 1 and 3 of 5 rows give 0, 1, 0, 1, 0.
            for (int r : sel)
                if (size_t(r) < mark.size()) mark[size_t(r)] = 1;
            marked = true;
        }
    }
    m_model->walk(visitor, visibleColumnsInOrder(), marked ? &mark : nullptr, footerVisible(), expandGroups);
}

QByteArray GridView::saveLayout(bool withFilter) const
{
    GridLayoutData l;
    l.viewName = viewName();
    QHeaderView* h = m_tree->header();
    const auto& sorting = m_model->sorting();
    for (GridColumn* c : m_model->columns()) {
        ColumnLayout cl;
        cl.name = c->objectName();
        cl.visible = c->isVisible();
        // The place on screen, which differs from the column's own index once the user has dragged
        // headers.
        cl.position = h->visualIndex(c->index());
        cl.width = c->width();
        cl.dateMode = int(c->dateGrouping());
        // The index in the sorting list is the priority of the key. Sorted by A ascending and then
        // B descending, A stores order 0 at index 0 and B order 1 at index 1.
        for (size_t i = 0; i < sorting.size(); ++i)
            if (sorting[i].first == c) {
                cl.sortOrder = sorting[i].second ? 1 : 0;
                cl.sortIndex = int(i);
            }
        l.columns.append(cl);
    }
    for (GridColumn* c : m_model->groupColumns())
        l.groupColumns << c->objectName();
    for (const SummaryItem& s : m_model->summaries())
        l.summaries.append(SummaryLayout{s.column->objectName(), int(s.kind), s.group, s.format});
    // The flag tells a layout stored without a filter from one stored with an empty filter;
    // restoreLayout leaves the current filter alone in the first case.
    l.hasFilter = withFilter;
    if (withFilter) l.filter = m_model->filter();
    return encodeLayout(l);
}

// Returns false with the view untouched when the bytes do not decode, belong to a view of another
// name or group by an unknown column.
bool GridView::restoreLayout(const QByteArray& bytes)
{
    const std::optional<GridLayoutData> l = decodeLayout(bytes);
    if (!l || l->viewName != viewName()) return false;
    // Everything is checked before anything changes.
    if (l->groupColumns.size() > columns().size()) return false;
    // A missing group column refuses the whole layout, while a missing ordinary or summary column
    // is just skipped further down.
    for (const QString& g : l->groupColumns)
        if (!column(g)) return false;

    // The model is rebuilt once at the end.
    m_model->beginBatch();
    m_syncing = true;
    std::vector<std::pair<int, GridColumn*>> byPosition;
    std::vector<std::pair<int, std::pair<GridColumn*, bool>>> sorts;
    for (const ColumnLayout& cl : l->columns) {
        GridColumn* c = column(cl.name);
        if (!c) continue; // a column this build no longer has
        c->setVisible(cl.visible);
        // Layouts stored before the widths were fitted to the font hold the design width itself: that
        // is no choice of the user's, so the fitted width applies.
        c->setWidth(cl.width == c->designWidth() ? 0 : cl.width);
        c->setDateGrouping(dateGroupModeFromInt(cl.dateMode));
        byPosition.emplace_back(cl.position, c);
        if (cl.sortOrder >= 0) sorts.push_back({cl.sortIndex, {c, cl.sortOrder == 1}});
    }
    std::sort(byPosition.begin(), byPosition.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    QHeaderView* h = m_tree->header();
    int target = 0;
    // Columns are placed from left to right, so a move shifts only sections not yet placed. With A
    // B C on screen and C A B stored, C moves from 2 to 0, after which A and B already stand at 1
    // and 2.
    for (const auto& p : byPosition) {
        const int from = h->visualIndex(p.second->index());
        if (from >= 0 && from != target) h->moveSection(from, target);
        ++target;
    }
    // Keys must be added by priority, the primary one first, whatever order the columns were
    // stored in.
    std::sort(sorts.begin(), sorts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Sorting, grouping, summaries and filter go in as a whole.
    m_model->clearGrouping();
    m_model->clearSorting();
    for (const auto& s : sorts)
        m_model->sortBy(s.second.first, s.second.second ? Qt::DescendingOrder : Qt::AscendingOrder, true);
    for (const QString& g : l->groupColumns)
        m_model->groupBy(column(g));
    m_model->clearSummaries();
    for (const SummaryLayout& s : l->summaries)
        if (GridColumn* c = column(s.column))
            m_model->addSummary(SummaryItem{c, SummaryKind(s.kind), s.format, s.group});
    if (l->hasFilter) m_model->setFilter(l->filter);
    m_syncing = false;
    m_model->endBatch();
    m_model->rebuild(false);
    syncSections();
    syncFilterRowEditors();
    m_footer->updateGeometry();
    m_groupBox->refresh();
    emit columnsChanged();
    emit groupingChanged();
    return true;
}

} // namespace kel
