// A grid model's filter: its conditions, the filter row's texts and the quick search.
#include "workbench/core/GridModel.h"

#include "workbench/core/ShownTexts.h"

#include "data/core/DataSet.h"
#include "data/core/Patterns.h"
#include "data/core/WorkshopFormat.h"
#include "kernel/core/Clock.h"
#include "kernel/core/Guard.h"

#include <QHash>
#include <QLocale>
#include <algorithm>
#include <optional>

namespace kel
{

std::vector<CompiledGroup> GridModel::compileFilter() const
{
    std::vector<CompiledGroup> out;
    if (!m_filter.active) return out;
    for (const FilterGroup& g : m_filter.groups) {
        CompiledGroup cg;
        cg.orJoin = g.join == FilterGroup::Join::Or;
        for (const FilterCondition& c : g.conditions) {
            GridColumn* col = column(c.column);
            if (!col || col->fieldIndex() < 0) continue;
            cg.conditions.push_back(CompiledCondition{col->fieldIndex(), LikePattern(c.pattern)});
        }
        if (!cg.conditions.empty()) out.push_back(std::move(cg));
    }
    return out;
}

void GridModel::setFilter(const GridFilter& filter)
{
    m_filter = filter;
    rebuild();
    emit filterChanged();
}

void GridModel::clearFilter()
{
    const bool wasEffective = m_filter.isEffective();
    m_filter = GridFilter();
    if (wasEffective) rebuild();
    emit filterChanged();
}

void GridModel::addOrGroup(const QList<GridColumn*>& columns, const QString& pattern,
                           const QString& displayText)
{
    FilterGroup g;
    g.join = FilterGroup::Join::Or;
    for (GridColumn* c : columns)
        if (c) g.conditions.append(FilterCondition{c->objectName(), pattern, displayText});
    m_filter.groups.append(g);
    if (m_filter.active) rebuild();
    emit filterChanged();
}

void GridModel::setSearch(const QString& text)
{
    if (text == m_search) return;
    m_search = text;
    rebuild();
    emit filterChanged();
}

void GridModel::setFilterActive(bool on)
{
    if (m_filter.active == on) return;
    m_filter.active = on;
    rebuild();
    emit filterChanged();
}

void GridModel::setFilterRowText(GridColumn* column, const QString& text)
{
    if (!column) return;
    FilterGroup* row = nullptr;
    for (FilterGroup& g : m_filter.groups)
        if (g.fromFilterRow) row = &g;
    if (!row) {
        FilterGroup g;
        g.join = FilterGroup::Join::And;
        g.fromFilterRow = true;
        m_filter.groups.append(g);
        row = &m_filter.groups.last();
    }
    row->conditions.erase(
        std::remove_if(row->conditions.begin(), row->conditions.end(),
                       [column](const FilterCondition& c) { return c.column == column->objectName(); }),
        row->conditions.end());
    if (!text.isEmpty())
        row->conditions.append(
            FilterCondition{column->objectName(), text + QLatin1Char('%'),
                            column->caption() + QStringLiteral(" like '") + text + QStringLiteral("%'")});
    m_filter.active = !m_filter.isEmpty();
    rebuild();
    emit filterChanged();
}

QString GridModel::filterRowText(const GridColumn* column) const
{
    for (const FilterGroup& g : m_filter.groups)
        if (g.fromFilterRow)
            for (const FilterCondition& c : g.conditions)
                if (column && c.column == column->objectName())
                    return c.pattern.endsWith(QLatin1Char('%')) ? c.pattern.chopped(1) : c.pattern;
    return {};
}

const ShownTexts& GridModel::shownTexts(const GridColumn* column) const
{
    const size_t i = size_t(indexOfColumn(column));
    if (m_shownTexts.size() < m_columns.size()) m_shownTexts.resize(m_columns.size());
    std::unique_ptr<ShownTexts>& t = m_shownTexts[i];
    const int rows = m_dataSet && m_dataSet->isOpen() ? m_dataSet->rowCount() : 0;
    if (!t || t->recordCount() != rows) t = std::make_unique<ShownTexts>(*column);
    return *t;
}

std::function<bool(int)> GridModel::searchPredicate() const
{
    if (m_search.isEmpty()) return {};
    // What the user can see: the shown columns' texts (a grouped column shows in its group rows).
    std::vector<const ShownTexts*> sources;
    for (const GridColumn* c : m_columns) {
        if (!c->isVisible() || c->fieldIndex() < 0) continue;
        const ShownTexts& t = shownTexts(c);
        if (t.mayContain(m_search)) sources.push_back(&t);
    }
    return [sources = std::move(sources), needle = m_search](int record) {
        for (const ShownTexts* t : sources)
            if (t->contains(record, needle)) return true;
        return false;
    };
}

} // namespace kel
