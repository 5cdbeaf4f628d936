#include "workbench/core/GridEngine.h"

#include "workbench/core/StoredText.h"

#include <QHash>
#include <algorithm>
#include <bit>
#include <deque>
#include <limits>
#include <numeric>

namespace kel
{

namespace
{

constexpr qint64 kNullKey = std::numeric_limits<qint64>::min();

qint64 orderedDouble(double v)
{
    if (v == 0) v = 0; // -0 and +0 alike
    const quint64 u = std::bit_cast<quint64>(v);
    const quint64 m = (u >> 63) ? ~u : (u | (quint64(1) << 63));
    return qint64(m ^ (quint64(1) << 63));
}

// Stable sort of records by one key each. Keys that span no wider a range than there are records (group
// keys: employees, months) are counted into place in two linear passes; others are merge sorted. Null keys
// come first, or last when descending.
void sortByKey(std::vector<int>& order, const std::vector<qint64>& k, bool desc)
{
    const size_t n = order.size();
    qint64 lo = std::numeric_limits<qint64>::max(), hi = std::numeric_limits<qint64>::min();
    for (int r : order) {
        const qint64 x = k[size_t(r)];
        if (x == kNullKey) continue;
        lo = std::min(lo, x);
        hi = std::max(hi, x);
    }
    const quint64 span = hi >= lo ? quint64(hi) - quint64(lo) : 0;
    if (n < 64 || span > quint64(n) * 2 + 1024) {
        if (desc)
            std::stable_sort(order.begin(), order.end(),
                             [&k](int a, int b) { return k[size_t(a)] > k[size_t(b)]; });
        else
            std::stable_sort(order.begin(), order.end(),
                             [&k](int a, int b) { return k[size_t(a)] < k[size_t(b)]; });
        return;
    }
    const size_t buckets = size_t(span) + 2; // bucket 0 holds the nulls
    auto bucketOf = [&](qint64 x) {
        const size_t b = x == kNullKey ? 0 : size_t(quint64(x) - quint64(lo)) + 1;
        return desc ? buckets - 1 - b : b;
    };
    std::vector<int> start(buckets + 1, 0);
    for (int r : order)
        ++start[bucketOf(k[size_t(r)]) + 1];
    for (size_t b = 1; b <= buckets; ++b)
        start[b] += start[b - 1];
    std::vector<int> sorted(n);
    for (int r : order)
        sorted[size_t(start[bucketOf(k[size_t(r)])]++)] = r;
    order.swap(sorted);
}

bool intStore(FieldKind k)
{
    return k != FieldKind::Double && k != FieldKind::Text;
}

} // namespace

void GridEngine::setGrouping(std::vector<GroupLevelSpec> levels, const QDate& today, Qt::DayOfWeek firstDay)
{
    m_levels = std::move(levels);
    m_levelKeysValid = false;
    m_buckets.clear();
    for (const GroupLevelSpec& l : m_levels) {
        const bool dated = m_ds && l.field >= 0 && l.field < m_ds->fieldCount() &&
                           (m_ds->field(l.field).kind == FieldKind::Timestamp ||
                            m_ds->field(l.field).kind == FieldKind::Date);
        m_buckets.push_back(dated ? std::make_unique<DateBuckets>(l.mode, today, firstDay) : nullptr);
    }
    m_expanded.clear();
    m_freshGrouping = true;
}

void GridEngine::buildKeys(std::vector<qint64>& keys, int field, const DateBuckets* buckets) const
{
    const int n = m_ds->rowCount();
    keys.assign(size_t(n), kNullKey);
    const ColumnStore& c = m_ds->column(field);
    const FieldKind kind = c.kind();
    if (n == 0) return;
    if (kind == FieldKind::Text) {
        // Rank the texts the rows use once; rows then compare as numbers. The column keeps its texts by
        // index, a fetched text once; texts stored one by one may repeat at several indexes, so the indexes
        // in use are first joined by text.
        std::vector<qint64> rank(size_t(c.textCount()), -1);
        c.forEachTextIndex([&rank](size_t, qint64 i) { rank[size_t(i)] = 0; });
        QHash<QStringView, int> ids;
        std::vector<int> distinct; // an index per distinct text
        for (int i = 0; i < int(rank.size()); ++i) {
            if (rank[size_t(i)] < 0) continue;
            auto it = ids.constFind(QStringView(c.textAt(i)));
            if (it == ids.constEnd()) {
                it = ids.insert(QStringView(c.textAt(i)), int(distinct.size()));
                distinct.push_back(i);
            }
            rank[size_t(i)] = *it; // the text's id for now
        }
        std::vector<int> byText(distinct.size());
        std::iota(byText.begin(), byText.end(), 0);
        const bool aware = distinct.size() <= 20000;
        std::sort(byText.begin(), byText.end(), [&](int a, int b) {
            const QString &x = c.textAt(distinct[size_t(a)]), &y = c.textAt(distinct[size_t(b)]);
            const int cmp = aware ? QString::localeAwareCompare(x, y) : QString::compare(x, y);
            if (cmp != 0) return cmp < 0;
            return x < y;
        });
        std::vector<qint64> rankOfId(distinct.size());
        for (size_t i = 0; i < byText.size(); ++i)
            rankOfId[size_t(byText[i])] = qint64(i);
        for (qint64& r : rank)
            if (r >= 0) r = rankOfId[size_t(r)];
        c.forEachTextIndex([&](size_t r, qint64 i) { keys[r] = rank[size_t(i)]; });
    } else if (kind == FieldKind::Double) {
        c.forEachDouble([&keys](size_t r, double v) { keys[r] = orderedDouble(v); });
    } else if (buckets && buckets->keyedByDay()) {
        // Rows of one day share a key, and neighbouring rows mostly fall on one day: the calendar is
        // consulted once per run of a day.
        qint64 lastDay = std::numeric_limits<qint64>::min(), lastKey = 0;
        c.forEachInt([&](size_t r, qint64 ms) {
            const qint64 day = DateBuckets::dayOf(ms);
            if (day != lastDay) {
                lastDay = day;
                lastKey = buckets->key(ms);
            }
            keys[r] = lastKey;
        });
    } else if (buckets) {
        c.forEachInt([&keys, buckets](size_t r, qint64 ms) { keys[r] = buckets->key(ms); });
    } else {
        c.forEachInt([&keys](size_t r, qint64 v) { keys[r] = v; });
    }
    if (c.mayHaveNulls())
        for (int r = 0; r < n; ++r)
            if (c.isNull(r)) keys[size_t(r)] = kNullKey;
}

bool GridEngine::passes(int record) const
{
    if (m_search && !m_search(record)) return false;
    if (m_filter.empty()) return true;
    return RowFilter(*m_ds, m_filter, m_locale).passes(record);
}

void GridEngine::collectExpanded(const GroupNode* n, std::vector<qint64>& path)
{
    for (const auto& g : n->groups) {
        path.push_back(levelKey(g->level, groupRecord(g.get())));
        if (g->expanded) {
            m_expanded.insert(path);
            collectExpanded(g.get(), path);
        }
        path.pop_back();
    }
}

void GridEngine::restoreExpanded(GroupNode* n, std::vector<qint64>& path)
{
    for (auto& g : n->groups) {
        path.push_back(levelKey(g->level, groupRecord(g.get())));
        if (m_expanded.count(path)) {
            g->expanded = true;
            restoreExpanded(g.get(), path);
        }
        path.pop_back();
    }
}

void GridEngine::rebuild()
{
    // Remember which groups were open (by their keys) before the keys are rebuilt.
    if (!m_freshGrouping && m_levelKeys.size() == m_levels.size() && !m_root.groups.empty()) {
        m_expanded.clear();
        std::vector<qint64> path;
        collectExpanded(&m_root, path);
    }
    m_freshGrouping = false;
    m_order.clear();
    m_root = GroupNode();
    m_footer.clear();
    if (!m_ds || !m_ds->isOpen()) {
        m_footer.assign(m_footerSummaries.size(), Value());
        return;
    }
    const int n = m_ds->rowCount();

    // 1. Filter.
    m_order.reserve(size_t(n));
    if (m_filter.empty()) {
        for (int r = 0; r < n; ++r)
            m_order.push_back(r);
    } else {
        RowFilter filter(*m_ds, m_filter, m_locale);
        if (!filter.passesNone())
            for (int r = 0; r < n; ++r)
                if (filter.passes(r)) m_order.push_back(r);
    }

    // The quick search narrows what the filter let through.
    if (m_search) {
        std::vector<int> kept;
        kept.reserve(m_order.size());
        for (int r : m_order)
            if (m_search(r)) kept.push_back(r);
        m_order.swap(kept);
    }

    // 2. Sort: grouping levels first, then the sort keys; stable, so equal rows keep the dataset's order.
    struct Key {
        const std::vector<qint64>* keys;
        bool desc;
    };
    std::vector<Key> keys;
    std::vector<std::vector<qint64>> sortKeys;
    bool keysFit = m_levelKeysValid && m_levelKeys.size() == m_levels.size();
    for (const auto& k : m_levelKeys)
        keysFit = keysFit && k.size() == size_t(n);
    if (!keysFit) rebuildLevelKeys();
    for (size_t l = 0; l < m_levels.size(); ++l)
        keys.push_back(Key{&m_levelKeys[l], m_levels[l].descending});
    std::vector<bool> sortDescending;
    buildSortKeys(sortKeys, sortDescending);
    for (size_t i = 0; i < sortKeys.size(); ++i)
        keys.push_back(Key{&sortKeys[i], sortDescending[i]});
    // One stable pass per key, the least significant first: the order ends up by the first key, then the
    // second, and so on, with equal rows in the dataset's order.
    for (auto it = keys.rbegin(); it != keys.rend(); ++it)
        sortByKey(m_order, *it->keys, it->desc);

    // 3. Groups and sums.
    m_root.begin = 0;
    m_root.end = int(m_order.size());
    if (!m_levels.empty()) {
        buildGroups(&m_root, 0, 0, int(m_order.size()));
        std::vector<qint64> path;
        restoreExpanded(&m_root, path);
    }
    recomputeSums();
}

void GridEngine::buildSortKeys(std::vector<std::vector<qint64>>& keys, std::vector<bool>& descending) const
{
    keys.clear();
    descending.clear();
    keys.reserve(m_sort.size());
    for (const SortSpec& s : m_sort) {
        if (s.field < 0 || s.field >= m_ds->fieldCount()) continue;
        bool isLevel = false;
        for (const GroupLevelSpec& l : m_levels)
            isLevel = isLevel || (l.field == s.field && l.mode == DateGroupMode::Default);
        if (isLevel) continue;
        keys.emplace_back();
        buildKeys(keys.back(), s.field, nullptr);
        descending.push_back(s.descending);
    }
}

void GridEngine::buildGroups(GroupNode* node, int level, int begin, int end)
{
    const std::vector<qint64>& k = m_levelKeys[size_t(level)];
    int i = begin;
    while (i < end) {
        const qint64 key = k[size_t(m_order[size_t(i)])];
        int j = i + 1;
        while (j < end && k[size_t(m_order[size_t(j)])] == key)
            ++j;
        auto g = std::make_unique<GroupNode>();
        g->parent = node;
        g->level = level;
        g->row = int(node->groups.size());
        g->begin = i;
        g->end = j;
        if (level + 1 < levelCount()) buildGroups(g.get(), level + 1, i, j);
        node->groups.push_back(std::move(g));
        i = j;
    }
}

qint64 GridEngine::levelKey(int level, int record) const
{
    if (level < 0 || size_t(level) >= m_levelKeys.size() || record < 0 ||
        size_t(record) >= m_levelKeys[size_t(level)].size())
        return kNullKey;
    return m_levelKeys[size_t(level)][size_t(record)];
}

RelativeRange GridEngine::relativeRange(int level, qint64 wallMs) const
{
    if (level < 0 || size_t(level) >= m_buckets.size() || !m_buckets[size_t(level)])
        return RelativeRange::OwnDay;
    return m_buckets[size_t(level)]->relativeRange(wall::toDate(wallMs));
}

void GridEngine::accumulate(const SummaryPlan& s, Acc& a, int r) const
{
    const ColumnStore& c = m_ds->column(s.field);
    if (c.isNull(r)) return;
    ++a.count;
    switch (s.kind) {
    case SummaryKind::Count:
        return;
    case SummaryKind::Sum:
    case SummaryKind::Average:
        if (c.kind() == FieldKind::Double)
            a.d.add(c.rawDouble(r));
        else if (intStore(c.kind()))
            a.i += c.rawInt(r);
        return;
    case SummaryKind::Min:
        if (a.minRow < 0 || lessByValue(s.field, r, a.minRow)) a.minRow = r;
        return;
    case SummaryKind::Max:
        if (a.maxRow < 0 || lessByValue(s.field, a.maxRow, r)) a.maxRow = r;
        return;
    }
}

bool GridEngine::lessByValue(int field, int a, int b) const
{
    const ColumnStore& c = m_ds->column(field);
    if (c.kind() == FieldKind::Double) return c.rawDouble(a) < c.rawDouble(b);
    if (c.kind() == FieldKind::Text) return QString::localeAwareCompare(c.rawText(a), c.rawText(b)) < 0;
    return c.rawInt(a) < c.rawInt(b);
}

void GridEngine::merge(const SummaryPlan& s, Acc& into, const Acc& from) const
{
    into.i += from.i;
    into.d += from.d;
    into.count += from.count;
    if (from.minRow >= 0 && (into.minRow < 0 || lessByValue(s.field, from.minRow, into.minRow)))
        into.minRow = from.minRow;
    if (from.maxRow >= 0 && (into.maxRow < 0 || lessByValue(s.field, into.maxRow, from.maxRow)))
        into.maxRow = from.maxRow;
}

Value GridEngine::result(const SummaryPlan& s, const Acc& a) const
{
    const ColumnStore& c = m_ds->column(s.field);
    switch (s.kind) {
    case SummaryKind::Count:
        return Value::fromInt(a.count);
    case SummaryKind::Sum:
        if (!s.parts.empty()) {
            // The parts were added exactly; a decimal total is rounded once, to its places.
            qint64 units = 0;
            if (c.kind() == FieldKind::Decimal && a.d.toDecimal(c.scale(), units))
                return Value::fromDecimal(units, c.scale());
            return Value::fromDouble(a.d.value());
        }
        if (c.kind() == FieldKind::Double) return Value::fromDouble(a.d.value());
        if (c.kind() == FieldKind::Decimal) return Value::fromDecimal(a.i, c.scale());
        if (c.kind() == FieldKind::Text) return Value();
        return Value::fromInt(a.i);
    case SummaryKind::Average:
        if (a.count == 0) return Value();
        if (c.kind() == FieldKind::Double) return Value::fromDouble(a.d.value() / double(a.count));
        if (c.kind() == FieldKind::Decimal)
            return Value::fromDouble(Decimal{a.i, c.scale()}.toDouble() / double(a.count));
        return Value::fromDouble(double(a.i) / double(a.count));
    case SummaryKind::Min:
        return a.minRow >= 0 ? c.get(a.minRow) : Value();
    case SummaryKind::Max:
        return a.maxRow >= 0 ? c.get(a.maxRow) : Value();
    }
    return {};
}

bool GridEngine::sumColumn(const SummaryPlan& item, const std::vector<int>& slotOf,
                           const std::vector<qint64>& slotRows, std::vector<Acc>& acc, Acc* whole) const
{
    // A total summed from its parts: every part's stored values go into the exact sums, one pass per part.
    if (item.kind == SummaryKind::Sum && !item.parts.empty()) {
        std::vector<ExactSum> sum(acc.size());
        for (int p : item.parts) {
            if (p < 0 || p >= m_ds->fieldCount()) continue;
            const ColumnStore& c = m_ds->column(p);
            const size_t n = std::min(slotOf.size(), size_t(c.size()));
            const bool nulls = c.mayHaveNulls();
            auto slotFor = [&](size_t r) {
                if (r >= n) return -1;
                if (nulls && c.isNull(int(r))) return -1;
                return slotOf[r];
            };
            if (c.kind() == FieldKind::Double) {
                c.forEachDouble([&](size_t r, double v) {
                    const int slot = slotFor(r);
                    if (slot >= 0) sum[size_t(slot)].add(v);
                });
            } else if (c.kind() == FieldKind::Decimal || c.kind() == FieldKind::Int16 ||
                       c.kind() == FieldKind::Int32 || c.kind() == FieldKind::Int64) {
                const int scale = c.kind() == FieldKind::Decimal ? c.scale() : 0;
                c.forEachInt([&](size_t r, qint64 v) {
                    const int slot = slotFor(r);
                    if (slot >= 0) sum[size_t(slot)].addUnits(v, scale);
                });
            }
        }
        for (size_t s = 0; s < acc.size(); ++s) {
            acc[s].d += sum[s];
            acc[s].count += slotRows.size() > s ? slotRows[s] : 0;
            if (whole) {
                whole->d += sum[s];
                whole->count += slotRows.size() > s ? slotRows[s] : 0;
            }
        }
        return true;
    }
    // One sequential pass over the records in storage order: each record adds to the slot of its group.
    const ColumnStore& c = m_ds->column(item.field);
    const size_t n = std::min(slotOf.size(), size_t(c.size()));
    const bool nulls = c.mayHaveNulls();
    const bool plainSum =
        item.kind == SummaryKind::Sum || item.kind == SummaryKind::Average || item.kind == SummaryKind::Count;
    // Plain sums go into a tight array per slot (a slot is a few bytes, not a whole accumulator); without
    // null rows a slot's count is its number of rows. Sums are exact, so the total of all slots is the sum
    // of the slots' sums.
    auto sumInto = [&](auto zero, auto forEach, auto Acc::*total, auto add) {
        using T = decltype(zero);
        std::vector<T> sum(acc.size(), zero);
        std::vector<qint64> counted(nulls ? acc.size() : 0, 0);
        forEach([&](size_t r, auto v) {
            if (r >= n) return;
            const int slot = slotOf[r];
            if (slot < 0) return;
            if (nulls) {
                if (c.isNull(int(r))) return;
                ++counted[size_t(slot)];
            }
            add(sum[size_t(slot)], v);
        });
        for (size_t s = 0; s < acc.size(); ++s) {
            const qint64 rows = nulls ? counted[s] : slotRows[s];
            acc[s].*total += sum[s];
            acc[s].count += rows;
            if (whole) {
                whole->*total += sum[s];
                whole->count += rows;
            }
        }
        return true;
    };
    if (plainSum && c.kind() == FieldKind::Double)
        return sumInto(
            ExactSum{}, [&c](auto&& f) { c.forEachDouble(f); }, &Acc::d,
            [](ExactSum& s, double v) { s.add(v); });
    if (plainSum && intStore(c.kind()))
        return sumInto(
            qint64(0), [&c](auto&& f) { c.forEachInt(f); }, &Acc::i, [](qint64& s, qint64 v) { s += v; });
    for (size_t r = 0; r < n; ++r) {
        const int slot = slotOf[r];
        if (slot >= 0) accumulate(item, acc[size_t(slot)], int(r));
    }
    return false;
}

qint64 GridEngine::firstOfEach(int field, const std::vector<const GroupNode*>& nodes,
                               std::vector<char>& mask) const
{
    const int n = m_ds->rowCount();
    mask.assign(size_t(n), 0);
    const ColumnStore& c = m_ds->column(field);
    qint64 taken = 0;
    if (!intStore(c.kind())) {
        // Only whole-number keys tell records apart; any other field takes every record.
        for (const GroupNode* g : nodes)
            for (int i = g->begin; i < g->end; ++i) {
                const int r = m_order[size_t(i)];
                if (r < n && !mask[size_t(r)]) {
                    mask[size_t(r)] = 1;
                    ++taken;
                }
            }
        return taken;
    }
    const bool nulls = c.mayHaveNulls();
    // The values read once in storage order into a plain array: the walk below goes by the order, and
    // reading the packed column record by record costs a dispatch on its width each time.
    std::vector<qint64> value(size_t(n), 0);
    qint64 lo = std::numeric_limits<qint64>::max(), hi = std::numeric_limits<qint64>::min();
    c.forEachInt([&](size_t r, qint64 v) {
        if (r >= size_t(n) || (nulls && c.isNull(int(r)))) return;
        value[r] = v;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    });
    // The node that last took each value; nodes come one after the other in the order, so a value is new to
    // a node exactly when another node (or none) took it last. Keys (time record numbers) span a narrow
    // range: an array by key, else a hash.
    const bool narrow = hi >= lo && quint64(hi) - quint64(lo) <= quint64(n) * 4 + 1024;
    std::vector<int> stamp(narrow ? size_t(quint64(hi) - quint64(lo)) + 1 : 0, -1);
    QHash<qint64, int> stamps;
    for (size_t k = 0; k < nodes.size(); ++k) {
        const GroupNode* g = nodes[k];
        for (int i = g->begin; i < g->end; ++i) {
            const int r = m_order[size_t(i)];
            if (r >= n) continue;
            bool first = true;
            if (!(nulls && c.isNull(r))) {
                const qint64 v = value[size_t(r)];
                if (narrow) {
                    int& last = stamp[size_t(quint64(v) - quint64(lo))];
                    first = last != int(k);
                    last = int(k);
                } else {
                    auto it = stamps.find(v);
                    first = it == stamps.end() || *it != int(k);
                    stamps.insert(v, int(k));
                }
            }
            if (first) {
                mask[size_t(r)] = 1;
                ++taken;
            }
        }
    }
    return taken;
}

void GridEngine::sumUp(GroupNode* node, std::vector<std::vector<Acc>>& leafAcc, int& leaf)
{
    const size_t ns = m_groupSummaries.size();
    std::vector<Acc> acc(ns);
    if (node->groups.empty()) {
        for (size_t s = 0; s < ns; ++s)
            acc[s] = leafAcc[s][size_t(leaf)];
        ++leaf;
    } else {
        for (auto& g : node->groups) {
            sumUp(g.get(), leafAcc, leaf);
            for (size_t s = 0; s < ns; ++s)
                merge(m_groupSummaries[s], acc[s], g->acc[s]);
        }
    }
    node->acc = std::move(acc);
    node->sums.clear();
    if (node->level < 0) return; // the root's totals serve the footer
    node->sums.reserve(ns);
    for (size_t s = 0; s < ns; ++s) {
        const SummaryPlan& item = m_groupSummaries[s];
        node->sums.push_back(item.field >= 0 && item.field < m_ds->fieldCount() ? result(item, node->acc[s])
                                                                                : Value());
    }
}

void GridEngine::recomputeSums()
{
    m_footer.assign(m_footerSummaries.size(), Value());
    if (!m_ds || !m_ds->isOpen()) return;
    const int n = m_ds->rowCount();
    auto valid = [&](const SummaryPlan& s) { return s.field >= 0 && s.field < m_ds->fieldCount(); };
    // The groups of every level, in display order; the innermost ones (or the root when not grouped) are the
    // slots the passes add into.
    std::vector<std::vector<GroupNode*>> levelNodes(size_t(std::max(levelCount(), 1)));
    std::vector<const GroupNode*> leafNodes;
    if (!m_root.groups.empty()) {
        std::vector<GroupNode*> stack{&m_root};
        while (!stack.empty()) {
            GroupNode* g = stack.back();
            stack.pop_back();
            if (g != &m_root) levelNodes[size_t(g->level)].push_back(g);
            if (g->groups.empty() && g != &m_root) {
                leafNodes.push_back(g);
                continue;
            }
            for (auto it = g->groups.rbegin(); it != g->groups.rend(); ++it)
                stack.push_back(it->get());
        }
    } else {
        leafNodes.push_back(&m_root);
    }
    // The slot of every record: its innermost group (0 when not grouped), -1 when it does not pass the
    // filter.
    std::vector<int> slotOf(size_t(n), -1);
    std::vector<qint64> slotRows; // records per slot
    for (size_t k = 0; k < leafNodes.size(); ++k) {
        qint64 rows = 0;
        for (int i = leafNodes[k]->begin; i < leafNodes[k]->end; ++i) {
            const int r = m_order[size_t(i)];
            if (r < n) {
                slotOf[size_t(r)] = int(k);
                ++rows;
            }
        }
        slotRows.push_back(rows);
    }
    const int leaves = int(leafNodes.size());
    qint64 passing = 0;
    for (qint64 rows : slotRows)
        passing += rows;

    // Summaries distinct by a field take, in each group, only the first record of every value. Per such
    // field: the records the innermost groups take, and those the footer takes. Where no value is split
    // between sibling groups the two sets are the same, and every level's sums follow from the innermost
    // ones; otherwise the levels above are counted on their own.
    struct Distinct {
        int field = -1;
        std::vector<int> slotOf; // as `slotOf`, -1 for records not taken
        std::vector<qint64> slotRows;
        qint64 leafTaken = 0;
        std::vector<int> rootSlot; // 0 for the records the footer takes, else -1
        qint64 rootTaken = 0;
        // Per level above the innermost, once asked: whether it counts on its own, and then its slots.
        struct Level {
            bool own = false;
            std::vector<int> slotOf;
            std::vector<qint64> slotRows;
        };
        std::vector<std::unique_ptr<Level>> levels;
    };
    std::deque<Distinct> distincts; // stays in place as it grows
    auto distinctFor = [&](const SummaryPlan& s) -> Distinct* {
        if (s.distinctBy < 0 || s.distinctBy >= m_ds->fieldCount()) return nullptr;
        for (Distinct& d : distincts)
            if (d.field == s.distinctBy) return &d;
        Distinct d;
        d.field = s.distinctBy;
        std::vector<char> mask;
        d.leafTaken = firstOfEach(d.field, leafNodes, mask);
        d.slotOf = slotOf;
        d.slotRows.assign(size_t(leaves), 0);
        for (int r = 0; r < n; ++r) {
            int& slot = d.slotOf[size_t(r)];
            if (slot < 0) continue;
            if (!mask[size_t(r)])
                slot = -1;
            else
                ++d.slotRows[size_t(slot)];
        }
        d.rootTaken = firstOfEach(d.field, {&m_root}, mask);
        d.rootSlot.assign(size_t(n), -1);
        for (int r = 0; r < n; ++r)
            if (mask[size_t(r)]) d.rootSlot[size_t(r)] = 0;
        distincts.push_back(std::move(d));
        return &distincts.back();
    };

    // Group sums: a pass over each summed column adds every record to its innermost group's slot, and
    // plain sums and counts also to a total of all records (the footer's, when the footer sums the same
    // column the same way).
    const size_t ns = m_groupSummaries.size();
    std::vector<Acc> whole(ns);
    std::vector<char> hasWhole(ns, 0);
    if (!m_root.groups.empty() && ns > 0) {
        std::vector<std::vector<Acc>> leafAcc(ns);
        for (size_t s = 0; s < ns; ++s) {
            leafAcc[s].assign(size_t(leaves), Acc());
            const SummaryPlan& item = m_groupSummaries[s];
            if (!valid(item)) continue;
            const Distinct* d = distinctFor(item);
            hasWhole[s] =
                sumColumn(item, d ? d->slotOf : slotOf, d ? d->slotRows : slotRows, leafAcc[s], &whole[s]);
            if (d && d->rootTaken != d->leafTaken) hasWhole[s] = false;
        }
        int leaf = 0;
        sumUp(&m_root, leafAcc, leaf);
        // Levels above the innermost where a value is split between sibling groups (grouped by operation,
        // a day's rows fall into several groups): such a level counts the value once per group of its own.
        for (size_t s = 0; s < ns; ++s) {
            const SummaryPlan& item = m_groupSummaries[s];
            if (!valid(item)) continue;
            Distinct* d = distinctFor(item);
            if (!d) continue;
            d->levels.resize(size_t(levelCount()));
            for (int level = 0; level + 1 < levelCount(); ++level) {
                const std::vector<GroupNode*>& nodes = levelNodes[size_t(level)];
                auto& lv = d->levels[size_t(level)];
                if (!lv) {
                    lv = std::make_unique<Distinct::Level>();
                    std::vector<char> mask;
                    lv->own = firstOfEach(d->field, {nodes.begin(), nodes.end()}, mask) != d->leafTaken;
                    if (lv->own) {
                        lv->slotOf.assign(size_t(n), -1);
                        lv->slotRows.assign(nodes.size(), 0);
                        for (size_t k = 0; k < nodes.size(); ++k)
                            for (int i = nodes[k]->begin; i < nodes[k]->end; ++i) {
                                const int r = m_order[size_t(i)];
                                if (r < n && mask[size_t(r)]) {
                                    lv->slotOf[size_t(r)] = int(k);
                                    ++lv->slotRows[k];
                                }
                            }
                    }
                }
                if (!lv->own) continue;
                std::vector<Acc> acc(nodes.size());
                sumColumn(item, lv->slotOf, lv->slotRows, acc);
                for (size_t k = 0; k < nodes.size(); ++k) {
                    nodes[k]->acc[s] = acc[k];
                    nodes[k]->sums[s] = result(item, acc[k]);
                }
            }
        }
    }
    // The footer: every record that passes, whatever its group; from the group passes where they have it
    // (least and greatest from the groups' own).
    auto fromGroups = [&](const SummaryPlan& item) -> const Acc* {
        if (m_root.groups.empty()) return nullptr;
        for (size_t g = 0; g < ns; ++g) {
            if (!(m_groupSummaries[g] == item)) continue;
            if (hasWhole[g]) return &whole[g];
            if ((item.kind == SummaryKind::Min || item.kind == SummaryKind::Max) && m_root.acc.size() == ns &&
                item.distinctBy < 0)
                return &m_root.acc[g];
        }
        return nullptr;
    };
    std::vector<int> rootSlot;
    for (size_t s = 0; s < m_footerSummaries.size(); ++s) {
        const SummaryPlan& item = m_footerSummaries[s];
        if (!valid(item)) continue;
        if (const Acc* a = fromGroups(item)) {
            m_footer[s] = result(item, *a);
            continue;
        }
        std::vector<Acc> acc(1);
        if (const Distinct* d = distinctFor(item)) {
            sumColumn(item, d->rootSlot, {d->rootTaken}, acc);
        } else {
            if (rootSlot.empty()) {
                rootSlot = slotOf;
                for (int& slot : rootSlot)
                    if (slot > 0) slot = 0;
            }
            sumColumn(item, rootSlot, {passing}, acc);
        }
        m_footer[s] = result(item, acc[0]);
    }
}

void GridEngine::recordAppended(int record)
{
    m_order.push_back(record);
    m_root.end = int(m_order.size());
}

int GridEngine::recordRemoved(int record)
{
    int pos = -1;
    for (size_t i = 0; i < m_order.size(); ++i) {
        if (m_order[i] == record)
            pos = int(i);
        else if (m_order[i] > record)
            --m_order[i];
    }
    if (pos >= 0) m_order.erase(m_order.begin() + pos);
    for (auto& k : m_levelKeys)
        if (size_t(record) < k.size()) k.erase(k.begin() + record);
    m_root.end = int(m_order.size());
    return pos;
}

int GridEngine::countVisible(const GroupNode* n) const
{
    int c = 0;
    if (n->groups.empty()) return n->recordCount();
    for (const auto& g : n->groups) {
        ++c;
        if (g->expanded) c += countVisible(g.get());
    }
    return c;
}

int GridEngine::visibleRowCount() const
{
    if (!grouped()) return int(m_order.size());
    return countVisible(&m_root);
}

void GridEngine::setAllExpanded(bool expanded)
{
    std::vector<GroupNode*> stack{&m_root};
    while (!stack.empty()) {
        GroupNode* n = stack.back();
        stack.pop_back();
        for (auto& g : n->groups) {
            g->expanded = expanded;
            stack.push_back(g.get());
        }
    }
    if (!expanded) m_expanded.clear();
}

} // namespace kel
