#pragma once
// The rows of a grid view over a DataSet: which records pass the filter, their order, the group tree
// with its sums and the footer sums. Works on the dataset's typed columns: sorting and grouping sort
// row indices on 64-bit keys built once per column (a stable pass per key), and the sums are one pass
// over each summed column, every row adding to its innermost group.
#include "data/core/DataSet.h"
#include "data/core/ExactSum.h"
#include "workbench/core/DateGrouping.h"
#include "workbench/core/RowFilter.h"

#include <QLocale>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace kel
{

enum class SummaryKind { Sum, Count, Min, Max, Average };

struct GroupLevelSpec {
    int field = -1;
    DateGroupMode mode = DateGroupMode::Default; // applies to date-time fields
    bool descending = false;
};

struct SortSpec {
    int field = -1;
    bool descending = false;
};

struct SummaryPlan {
    SummaryPlan() = default;
    SummaryPlan(int field, SummaryKind kind = SummaryKind::Sum, int distinctBy = -1,
                std::vector<int> parts = {})
        : field(field), kind(kind), distinctBy(distinctBy), parts(std::move(parts))
    {
    }

    int field = -1;
    SummaryKind kind = SummaryKind::Sum;
    // When set (a field index), a group or the footer takes a record only when it has not yet taken one
    // with the same value of that field: figures of a day repeated on each of its operation rows count once
    // per day (per time record) in every group that holds any of its rows.
    int distinctBy = -1;
    // Sums only: when not empty, each record adds the stored values of these fields instead of `field`'s
    // own (a total column whose cells are rounded is summed from its unrounded parts). The result takes the
    // kind of `field`.
    std::vector<int> parts;

    friend bool operator==(const SummaryPlan&, const SummaryPlan&) = default;
};

struct SummaryAcc {
    qint64 i = 0;
    ExactSum d;
    qint64 count = 0;
    int minRow = -1;
    int maxRow = -1;
};

struct GroupNode {
    GroupNode* parent = nullptr;
    int level = -1; // -1: the root
    int row = 0;    // index among the parent's groups
    int begin = 0;  // range in the engine's order
    int end = 0;
    bool expanded = false;
    std::vector<std::unique_ptr<GroupNode>> groups; // empty on the innermost level
    std::vector<Value> sums;                        // one per group summary
    std::vector<SummaryAcc> acc;                    // the running totals behind `sums`

    int recordCount() const { return end - begin; }
};

class GridEngine
{
public:
    GridEngine() = default;

    void setDataSet(const DataSet* ds)
    {
        if (ds != m_ds) m_levelKeysValid = false;
        m_ds = ds;
    }
    // The dataset's values changed (rows fetched, a row edited): the grouping keys are made again at the
    // next rebuild. Until then a rebuild takes the keys it has, so that another filter or search makes none.
    void dataChanged() { m_levelKeysValid = false; }
    const DataSet* dataSet() const { return m_ds; }

    void setGrouping(std::vector<GroupLevelSpec> levels, const QDate& today, Qt::DayOfWeek firstDay);
    const std::vector<GroupLevelSpec>& grouping() const { return m_levels; }
    int levelCount() const { return int(m_levels.size()); }
    void setSorting(std::vector<SortSpec> keys) { m_sort = std::move(keys); }
    const std::vector<SortSpec>& sorting() const { return m_sort; }
    void setFilter(std::vector<CompiledGroup> groups) { m_filter = std::move(groups); }
    bool hasFilter() const { return !m_filter.empty(); }
    // The quick search, joined with the filter by AND: a record passes when `search` says so. The owner
    // decides what is searched (the texts the columns show). Empty: no search.
    void setSearch(std::function<bool(int record)> search) { m_search = std::move(search); }
    bool hasSearch() const { return bool(m_search); }
    void setGroupSummaries(std::vector<SummaryPlan> s) { m_groupSummaries = std::move(s); }
    void setFooterSummaries(std::vector<SummaryPlan> s) { m_footerSummaries = std::move(s); }
    const std::vector<SummaryPlan>& groupSummaries() const { return m_groupSummaries; }
    const std::vector<SummaryPlan>& footerSummaries() const { return m_footerSummaries; }
    void setLocale(const QLocale& l) { m_locale = l; }

    // Runs filter, sort, grouping and sums. Expanded groups stay expanded when their keys still exist.
    void rebuild();
    // Only the sums (after a value changed).
    void recomputeSums();

    // Keeping up with single-row changes without a rebuild (ungrouped views only).
    void recordAppended(int record); // shown at the end
    int recordRemoved(int record);   // returns its former position in the order, -1 when not shown

    // Keeping up with a record inserted into or removed from the dataset while grouped, without a
    // rebuild. Each change comes in two steps so that an item model can announce it in between:
    // plan...() is called right after the dataset changed and only renumbers the records the order
    // holds (rows keep showing the same records); apply...() then changes the rows. Sums are not
    // touched: recomputeSums() after.
    struct GroupedChange {
        bool rows = false;            // false: no row comes or goes (the record does not pass the filter)
        GroupNode* parent = nullptr;  // the node under which a row comes or goes (the root for top groups)
        int row = -1;                 // that row: a group's, or the record's within its innermost group
        int pos = -1;                 // the record's position in the order
        int level = -1;               // the level of the topmost group that comes or goes; -1: none
        std::vector<GroupNode*> path; // the groups holding the record, outermost first, that stay
    };
    // The record joins the group its keys name (a new group, and new subgroups, when there is none), at
    // the place a rebuild would give it.
    GroupedChange planInsert(int record);
    void applyInsert(const GroupedChange& change, int record);
    // The record leaves its group; a group left empty goes, and so does a parent it leaves empty.
    GroupedChange planRemove(int record);
    void applyRemove(const GroupedChange& change);

    const std::vector<int>& order() const { return m_order; }
    GroupNode* root() { return &m_root; }
    const GroupNode* root() const { return &m_root; }
    bool grouped() const { return !m_levels.empty(); }
    bool hasSubgroups(const GroupNode* n) const { return n->level < levelCount() - 1; }
    const std::vector<Value>& footer() const { return m_footer; }

    bool passes(int record) const;
    qint64 levelKey(int level, int record) const;
    // The group's first record (its values name the group).
    int groupRecord(const GroupNode* n) const { return m_order[size_t(n->begin)]; }
    RelativeRange relativeRange(int level, qint64 wallMs) const;

    // Rows shown: group rows plus the data rows of expanded groups (or all rows when not grouped).
    int visibleRowCount() const;
    void setAllExpanded(bool expanded);

private:
    using Acc = SummaryAcc;
    void buildKeys(std::vector<qint64>& keys, int field, const DateBuckets* buckets) const;
    void buildGroups(GroupNode* node, int level, int begin, int end);
    // Adds the column's values into the slots' accumulators; for plain sums and counts also every slot's
    // records together into `whole` (in storage order, as the footer adds them) and returns true.
    bool sumColumn(const SummaryPlan& item, const std::vector<int>& slotOf,
                   const std::vector<qint64>& slotRows, std::vector<Acc>& acc, Acc* whole = nullptr) const;
    // Which records a group of `nodes` (consecutive ranges of the order) takes for a summary distinct by
    // `field`: the first of each value within each node. Returns how many.
    qint64 firstOfEach(int field, const std::vector<const GroupNode*>& nodes, std::vector<char>& mask) const;
    void sumUp(GroupNode* node, std::vector<std::vector<Acc>>& leafAcc, int& leaf);
    void accumulate(const SummaryPlan& s, Acc& a, int record) const;
    void merge(const SummaryPlan& s, Acc& into, const Acc& from) const;
    Value result(const SummaryPlan& s, const Acc& a) const;
    int countVisible(const GroupNode* n) const;
    void collectExpanded(const GroupNode* n, std::vector<qint64>& path);
    void restoreExpanded(GroupNode* n, std::vector<qint64>& path);
    bool lessByValue(int field, int a, int b) const;
    // The sort keys a rebuild orders by after the grouping levels, each with its direction.
    void buildSortKeys(std::vector<std::vector<qint64>>& keys, std::vector<bool>& descending) const;
    // Shifts the group ranges after a row came in or went at `pos` of the order (`delta` +1 or -1);
    // groups on `path` hold it.
    void rebuildLevelKeys();
    void shiftRanges(GroupNode* node, int pos, int delta, const std::vector<GroupNode*>& path);

    const DataSet* m_ds = nullptr;
    std::vector<GroupLevelSpec> m_levels;
    std::vector<std::unique_ptr<DateBuckets>> m_buckets;
    std::vector<SortSpec> m_sort;
    std::vector<CompiledGroup> m_filter;
    std::vector<SummaryPlan> m_groupSummaries;
    std::vector<SummaryPlan> m_footerSummaries;
    QLocale m_locale;

    std::vector<int> m_order;
    std::vector<std::vector<qint64>> m_levelKeys; // per level, indexed by record
    bool m_levelKeysValid = false;                // made for the dataset's values and the levels as they are
    GroupNode m_root;
    std::vector<Value> m_footer;
    std::set<std::vector<qint64>> m_expanded;
    bool m_freshGrouping = false;
    std::function<bool(int)> m_search;
};

} // namespace kel
