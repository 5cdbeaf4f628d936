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

// Holds the conditions and the quick search that decide which records a grid view shows. The
// setters change m_filter or m_search first, then call rebuild() where the rows can differ, and
// emit filterChanged() last, so listeners find the rows already rebuilt. The search works on shown
// texts kept per column: updateSearch() marks the texts that hold the search and turns them into
// one byte per record, which searchPasses() reads. m_searchPassValid ties these together, and
// whatever replaces or drops a column's texts must clear it.
std::vector<CompiledGroup> GridModel::compileFilter() const
{
    std::vector<CompiledGroup> out;
    if (!m_filter.active) return out;
    for (const FilterGroup& g : m_filter.groups) {
        CompiledGroup cg;
        cg.orJoin = g.join == FilterGroup::Join::Or;
        for (const FilterCondition& c : g.conditions) {
            GridColumn* col = column(c.column);
            // A condition whose column is gone or has no field is skipped, not treated as failing.
            if (!col || col->fieldIndex() < 0) continue;
            cg.conditions.push_back(CompiledCondition{col->fieldIndex(), LikePattern(c.pattern)});
        }
        // A group that lost all its conditions is left out instead of being passed on empty.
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
    // Read before the reset below, which discards the old conditions; a filter that had no effect
    // needs no rebuild.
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
    // The on/off state stays as it was, so a group added to an inactive filter changes no rows
    // until the filter is turned on.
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
        // Taken after the append, which may move the list's elements.
        row = &m_filter.groups.last();
    }
    // Removing the column's old condition first keeps one per column, and makes an empty text
    // simply clear it.
    row->conditions.erase(
        std::remove_if(row->conditions.begin(), row->conditions.end(),
                       [column](const FilterCondition& c) { return c.column == column->objectName(); }),
        row->conditions.end());
    if (!text.isEmpty())
        row->conditions.append(
            FilterCondition{column->objectName(), text + QLatin1Char('%'),
                            column->caption() + QStringLiteral(" like '") + text + QStringLiteral("%'")});
    // Typing here also turns on a filter that was switched off, with its other groups.
    m_filter.active = !m_filter.isEmpty();
    rebuild();
    emit filterChanged();
}

// Undoes what setFilterRowText() added: one trailing % is cut, so the pattern "ab%" gives "ab" and
// a typed "ab%", stored as "ab%%", comes back whole.
QString GridModel::filterRowText(const GridColumn* column) const
{
    for (const FilterGroup& g : m_filter.groups)
        if (g.fromFilterRow)
            for (const FilterCondition& c : g.conditions)
                if (column && c.column == column->objectName())
                    return c.pattern.endsWith(QLatin1Char('%')) ? c.pattern.chopped(1) : c.pattern;
    return {};
}

// The column must belong to this model, since its index is used unchecked. The reference stays
// good when m_shownTexts grows, because the texts are held by pointer, but not after they are
// dropped or remade.
const ShownTexts& GridModel::shownTexts(const GridColumn* column) const
{
    const size_t i = size_t(indexOfColumn(column));
    if (m_shownTexts.size() < m_columns.size()) m_shownTexts.resize(m_columns.size());
    std::unique_ptr<ShownTexts>& t = m_shownTexts[i];
    const int rows = m_dataSet && m_dataSet->isOpen() ? m_dataSet->rowCount() : 0;
    // Only a different record count is noticed here; a changed value with the same count needs
    // dropShownTexts().
    if (!t || t->recordCount() != rows) {
        t = std::make_unique<ShownTexts>(*column);
        m_searchPassValid = false;
    }
    return *t;
}

void GridModel::dropShownTexts(const GridColumn* column)
{
    // A column not in the model has index -1, which becomes a huge size_t and fails the bounds
    // test, so no texts are dropped.
    if (!column)
        m_shownTexts.clear();
    else if (const size_t i = size_t(indexOfColumn(column)); i < m_shownTexts.size())
        m_shownTexts[i].reset();
    m_searchPassValid = false;
}

void GridModel::prepareSearch() const
{
    for (const GridColumn* c : m_columns)
        if (c->isVisible() && c->fieldIndex() >= 0) shownTexts(c);
}

std::size_t GridModel::shownTextsBytes() const
{
    std::size_t bytes = m_searchPass.capacity();
    for (const auto& t : m_shownTexts)
        if (t) bytes += t->bytesUsed();
    for (const auto& h : m_searchHits)
        bytes += h.capacity();
    return bytes;
}

// Returns an empty function when there is no search. Otherwise the returned one reads the model's
// state at each call, so it must not outlive the model.
std::function<bool(int)> GridModel::searchPredicate()
{
    if (m_search.isEmpty()) {
        m_searchPassValid = false;
        m_searchPass = {};
        m_searchHits = {};
        return {};
    }
    updateSearch();
    return [this](int record) { return searchPasses(record); };
}

void GridModel::updateSearch()
{
    // What the user can see: the shown columns' texts (a grouped column shows in its group rows).
    std::vector<const GridColumn*> columns;
    for (const GridColumn* c : m_columns)
        if (c->isVisible() && c->fieldIndex() >= 0) columns.push_back(c);
    std::vector<const ShownTexts*> texts;
    texts.reserve(columns.size());
    // Must come before m_searchPassValid is tested below, because shownTexts() clears it when it
    // remakes a column's texts.
    for (const GridColumn* c : columns)
        texts.push_back(&shownTexts(c));
    const size_t n = size_t(m_dataSet && m_dataSet->isOpen() ? m_dataSet->rowCount() : 0);
    const QString folded = ShownTexts::fold(m_search);
    const bool same = m_searchPassValid && columns == m_searchColumns && m_searchPass.size() == n &&
                      m_searchHits.size() == columns.size();
    if (same && folded == m_searchFolded) return;
    // Typing on (or anything else holding the last text): only the texts that held the last one can hold it.
    const bool narrower = same && !m_searchFolded.isEmpty() && folded.contains(m_searchFolded);

    // Filled apart from the members, as the last search's hits are still read while the new ones
    // are made.
    std::vector<std::vector<std::uint8_t>> hits(columns.size());
    std::vector<std::uint8_t> pass(n, 0);
    bool all = false;
    for (size_t i = 0; i < columns.size(); ++i) {
        // Runs for each column even once all records pass, because the next, longer text narrows
        // from these hits.
        const int count = texts[i]->markContaining(folded, hits[i], narrower ? &m_searchHits[i] : nullptr);
        if (count == 0 || all) continue;
        // When the matching texts cover all records, the bytes are set at once and later columns
        // skip marking.
        if (texts[i]->coversAll(count)) {
            std::fill(pass.begin(), pass.end(), std::uint8_t(1));
            all = true;
        } else {
            texts[i]->markRecords(hits[i], pass.data());
        }
    }
    m_searchPass = std::move(pass);
    m_searchHits = std::move(hits);
    m_searchFolded = folded;
    m_searchColumns = std::move(columns);
    m_searchPassValid = true;
}

bool GridModel::searchPasses(int record) const
{
    // A record beyond the stored result, or a result no longer valid, falls through to the slower
    // check of the record's own texts.
    if (m_searchPassValid && record >= 0 && size_t(record) < m_searchPass.size())
        return m_searchPass[size_t(record)] != 0;
    // The records changed since the search ran (one coming in while grouped): this one's texts now.
    const QString folded = ShownTexts::fold(m_search);
    for (const GridColumn* c : m_columns) {
        if (!c->isVisible() || c->fieldIndex() < 0 || c->editor() == EditorKind::CheckBox ||
            c->editor() == EditorKind::Password)
            continue;
        if (ShownTexts::fold(c->displayText(record)).contains(folded)) return true;
    }
    return false;
}

// Returns a record number, not a position in `records`. The position `start` is itself tried
// first: with 5 records and start 3 the order is 3, 4, 0, 1, 2.
int GridModel::findStartingWith(const GridColumn* column, const QString& text,
                                const std::vector<int>& records, size_t start) const
{
    if (!column || text.isEmpty() || records.empty() || indexOfColumn(column) < 0) return -1;
    const ShownTexts& t = shownTexts(column);
    std::vector<std::uint8_t> hits;
    if (t.markStartingWith(ShownTexts::fold(text), hits) == 0) return -1;
    const size_t n = records.size();
    for (size_t i = 0; i < n; ++i) {
        const int r = records[(start + i) % n];
        // Hits are per text, not per record, so textOf() first maps the record to its text.
        if (hits[size_t(t.textOf(r))]) return r;
    }
    return -1;
}

} // namespace kel
