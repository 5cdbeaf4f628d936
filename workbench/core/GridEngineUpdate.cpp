// Keeping the group tree up with one record inserted into or removed from the dataset while grouped.
#include "workbench/core/GridEngine.h"

#include <algorithm>

namespace kel
{

void GridEngine::shiftRanges(GroupNode* node, int pos, int delta, const std::vector<GroupNode*>& path)
{
    for (auto& g : node->groups) {
        if (std::find(path.begin(), path.end(), g.get()) != path.end()) {
            g->end += delta;
        } else if (g->begin >= pos + (delta < 0 ? 1 : 0)) {
            g->begin += delta;
            g->end += delta;
        } else {
            continue; // before the change: its subgroups are too
        }
        shiftRanges(g.get(), pos, delta, path);
    }
}

// Keys again for every record, as a rebuild makes them: a text level ranks the texts in use, and a text
// coming or going moves the ranks of others (a later rebuild finds the open groups by these keys).
void GridEngine::rebuildLevelKeys()
{
    m_levelKeys.resize(m_levels.size());
    for (size_t l = 0; l < m_levels.size(); ++l) {
        const GroupLevelSpec& item = m_levels[l];
        if (item.field < 0 || item.field >= m_ds->fieldCount())
            m_levelKeys[l].assign(size_t(m_ds->rowCount()), 0);
        else
            buildKeys(m_levelKeys[l], item.field, m_buckets[l].get());
    }
    m_levelKeysValid = true;
}

GridEngine::GroupedChange GridEngine::planInsert(int record)
{
    GroupedChange c;
    // The records after it moved up by one in the dataset; the rows keep showing the same ones.
    for (int& r : m_order)
        if (r >= record) ++r;
    rebuildLevelKeys();
    if (!passes(record)) return c;

    // The order is sorted by the level keys, then the sort keys, then the record: the same comparison
    // finds the new record's place.
    std::vector<std::vector<qint64>> sortKeys;
    std::vector<bool> sortDescending;
    buildSortKeys(sortKeys, sortDescending);
    auto before = [&](int a, int b) { // a comes before b
        for (size_t l = 0; l < m_levels.size(); ++l) {
            const qint64 ka = m_levelKeys[l][size_t(a)], kb = m_levelKeys[l][size_t(b)];
            if (ka != kb) return m_levels[l].descending ? ka > kb : ka < kb;
        }
        for (size_t i = 0; i < sortKeys.size(); ++i) {
            const qint64 ka = sortKeys[i][size_t(a)], kb = sortKeys[i][size_t(b)];
            if (ka != kb) return sortDescending[i] ? ka > kb : ka < kb;
        }
        return a < b;
    };
    c.rows = true;
    c.pos = int(std::lower_bound(m_order.begin(), m_order.end(), record, before) - m_order.begin());

    GroupNode* node = &m_root;
    for (int level = 0; level < levelCount(); ++level) {
        const qint64 key = m_levelKeys[size_t(level)][size_t(record)];
        const bool desc = m_levels[size_t(level)].descending;
        const auto it = std::lower_bound(node->groups.begin(), node->groups.end(), key,
                                         [&](const std::unique_ptr<GroupNode>& g, qint64 k) {
                                             const qint64 gk = levelKey(level, groupRecord(g.get()));
                                             return desc ? gk > k : gk < k;
                                         });
        if (it == node->groups.end() || levelKey(level, groupRecord(it->get())) != key) {
            c.parent = node;
            c.row = int(it - node->groups.begin());
            c.level = level;
            return c;
        }
        node = it->get();
        c.path.push_back(node);
    }
    c.parent = node;
    c.row = c.pos - node->begin;
    return c;
}

void GridEngine::applyInsert(const GroupedChange& c, int record)
{
    if (!c.rows) return;
    m_order.insert(m_order.begin() + c.pos, record);
    ++m_root.end;
    shiftRanges(&m_root, c.pos, +1, c.path);
    if (c.level < 0) return;
    // New groups down to the innermost level, holding the one record.
    GroupNode* parent = c.parent;
    int row = c.row;
    for (int level = c.level; level < levelCount(); ++level) {
        auto g = std::make_unique<GroupNode>();
        g->parent = parent;
        g->level = level;
        g->begin = c.pos;
        g->end = c.pos + 1;
        GroupNode* made = g.get();
        parent->groups.insert(parent->groups.begin() + row, std::move(g));
        for (size_t i = size_t(row); i < parent->groups.size(); ++i)
            parent->groups[i]->row = int(i);
        parent = made;
        row = 0;
    }
}

GridEngine::GroupedChange GridEngine::planRemove(int record)
{
    GroupedChange c;
    for (size_t i = 0; i < m_order.size(); ++i) {
        if (m_order[i] == record && c.pos < 0)
            c.pos = int(i);
        else if (m_order[i] > record)
            --m_order[i];
    }
    rebuildLevelKeys();
    if (c.pos < 0) return c;
    c.rows = true;
    GroupNode* node = &m_root;
    while (!node->groups.empty()) {
        const auto it =
            std::upper_bound(node->groups.begin(), node->groups.end(), c.pos,
                             [](int p, const std::unique_ptr<GroupNode>& g) { return p < g->begin; });
        node = std::prev(it)->get();
        c.path.push_back(node);
    }
    // The outermost group the record leaves empty goes with everything under it.
    for (size_t i = 0; i < c.path.size(); ++i) {
        if (c.path[i]->recordCount() == 1) {
            c.parent = c.path[i]->parent;
            c.row = c.path[i]->row;
            c.level = c.path[i]->level;
            c.path.resize(i);
            return c;
        }
    }
    c.parent = node;
    c.row = c.pos - node->begin;
    return c;
}

void GridEngine::applyRemove(const GroupedChange& c)
{
    if (!c.rows) return;
    m_order.erase(m_order.begin() + c.pos);
    --m_root.end;
    if (c.level >= 0) {
        auto& groups = c.parent->groups;
        groups.erase(groups.begin() + c.row);
        for (size_t i = size_t(c.row); i < groups.size(); ++i)
            groups[i]->row = int(i);
    }
    shiftRanges(&m_root, c.pos, -1, c.path);
}

} // namespace kel
