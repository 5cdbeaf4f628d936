/*
 * Presents the engine's ordered and grouped records as a Qt item model. An index carries the node
 * that contains its row, and its row number counts that node's subgroups or records, with a footer
 * row after them. Dataset signals become a single row inserted, removed or changed where possible,
 * otherwise a rebuild inside a model reset. Sorting, grouping and summary calls change lists kept
 * here, and the rebuild hands those to the engine. Lookups by record use a cached
 * record-to-position map, which must be marked stale whenever the order changes. Edits travel from
 * setData through setCellValue to the dataset.
 */
#include "workbench/core/GridModel.h"

#include "workbench/core/ShownTexts.h"
#include "workbench/core/SummaryPatterns.h"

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

// On failure returns false and leaves out untouched. Blank text is a valid entry: it gives a
// default Value for the other kinds, while a Text field gets the text untrimmed.
bool parseCellText(const FieldDef& field, const QString& textIn, Value& out)
{
    const QString text = textIn.trimmed();
    if (text.isEmpty() && field.kind != FieldKind::Text) {
        out = Value();
        return true;
    }
    const QLocale loc;
    switch (field.kind) {
    case FieldKind::Text:
        out = field.coerce(Value::fromText(textIn));
        return true;
    case FieldKind::Int16:
    case FieldKind::Int32:
    case FieldKind::Int64:
    case FieldKind::Double:
    case FieldKind::Decimal: {
        bool ok = false;
        // The user's locale goes first, so with a decimal comma and grouping dots "1,5" is 1.5 and
        // "1.234" is 1234. "1.5" is badly grouped there, fails, and is then read as 1.5 by the C
        // locale.
        double d = loc.toDouble(text, &ok);
        if (!ok) d = QLocale::c().toDouble(text, &ok);
        if (!ok) return false;
        // The number as typed: the dataset refuses what its column cannot hold, naming the column.
        out = Value::fromDouble(d);
        return true;
    }
    case FieldKind::Date:
    case FieldKind::Timestamp: {
        // The workshop's form first (the one the grid shows), then the workstation's.
        QDateTime dt = WorkshopFormat::parseDateTime(text);
        if (!dt.isValid()) dt = loc.toDateTime(text, QLocale::ShortFormat);
        if (!dt.isValid()) return false;
        out = field.coerce(Value::fromDateTime(dt));
        return true;
    }
    }
    return false;
}

GridModel::GridModel(const QString& viewName, QObject* parent) : QAbstractItemModel(parent)
{
    setObjectName(viewName);
}

GridModel::~GridModel()
{
    // Cut here, while the members still exist; QObject's own disconnecting comes only after they
    // are destroyed.
    for (const auto& c : m_dsConnections)
        disconnect(c);
}

// ---- dataset

void GridModel::setDataSet(DataSet* dataSet)
{
    // The old connections go first, so the former dataset no longer moves rows here and setting
    // the same one twice does not double its signals.
    for (const auto& c : m_dsConnections)
        disconnect(c);
    m_dsConnections.clear();
    m_dataSet = dataSet;
    dropShownTexts();
    m_engine.dataChanged();
    if (dataSet) {
        m_dsConnections << connect(dataSet, &DataSet::reset, this, &GridModel::onDataSetReset)
                        << connect(dataSet, &DataSet::rowInserted, this, &GridModel::onRowInserted)
                        << connect(dataSet, &DataSet::rowRemoved, this, &GridModel::onRowRemoved)
                        << connect(dataSet, &DataSet::rowChanged, this, &GridModel::onRowChanged)
                        << connect(dataSet, &QObject::destroyed, this, [this] {
                               resetWith(
                                   [this] {
                                       // When destroyed is emitted only the QObject part of the
                                       // dataset is left, so the engine lets go of the pointer
                                       // before it rebuilds.
                                       m_engine.setDataSet(nullptr);
                                       m_engine.rebuild();
                                   },
                                   false);
                           });
    }
    for (GridColumn* c : m_columns)
        c->resetFormatter();
    // Group levels hold field indexes, which belong to one dataset, so they have to be made again
    // for the new one.
    m_groupingDirty = true;
    rebuild(false);
    if (columnCount() > 0) emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

void GridModel::onDataSetReset()
{
    dropShownTexts();
    m_engine.dataChanged();
    for (GridColumn* c : m_columns)
        c->resetFormatter();
    if (columnCount() > 0) emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    rebuild(false);
}

void GridModel::onRowInserted(int row)
{
    // The caches are dropped even during a batch, when the rows themselves are left as they are.
    dropShownTexts();
    m_engine.dataChanged();
    if (m_batch > 0) return;
    if (m_engine.grouped() && m_dataSet && m_dataSet->isOpen()) {
        insertGrouped(row);
        return;
    }
    // Only a record added at the end leaves the other record numbers alone: with 4 records after
    // the insert, row 3 takes the short way, and row 1 would renumber those behind it, so it
    // rebuilds.
    if (m_engine.grouped() || !m_dataSet || row != m_dataSet->rowCount() - 1) {
        rebuild();
        return;
    }
    const int n = int(m_engine.order().size());
    beginInsertRows({}, n, n);
    m_engine.recordAppended(row);
    m_positionsValid = false;
    endInsertRows();
    m_engine.recomputeSums();
    emit sumsChanged();
}

void GridModel::onRowRemoved(int row)
{
    dropShownTexts();
    m_engine.dataChanged();
    if (m_batch > 0) return;
    if (m_engine.grouped()) {
        if (m_dataSet && m_dataSet->isOpen())
            removeGrouped(row);
        else
            rebuild();
        return;
    }
    // The two removingRecord signals enclose the row's removal, so listeners can tell it from
    // other changes of rows.
    emit removingRecord(true);
    // The map must be built before the engine forgets the record, since its old position is the
    // row to announce.
    if (!m_positionsValid) buildPositions();
    const int pos = (row >= 0 && size_t(row) < m_positionOf.size()) ? m_positionOf[size_t(row)] : -1;
    if (pos >= 0) {
        beginRemoveRows({}, pos, pos);
        m_engine.recordRemoved(row);
        m_positionsValid = false;
        endRemoveRows();
    } else {
        // The record had no row, for instance because it was filtered out. The engine still has to
        // hear of it, but no row removal may be announced.
        m_engine.recordRemoved(row);
        m_positionsValid = false;
    }
    emit removingRecord(false);
    m_engine.recomputeSums();
    emit sumsChanged();
}

// A record coming or going while grouped changes only its own row (or the group it makes or empties):
// the other groups keep their rows, expansion and the view's focus. The groups holding it show other
// counts and sums afterwards.
void GridModel::insertGrouped(int record)
{
    // The plan already renumbers the records in the order and rebuilds the level keys, but leaves
    // the tree and the row counts alone. Those may change only between beginInsertRows and
    // endInsertRows, hence the two steps.
    const GridEngine::GroupedChange c = m_engine.planInsert(record);
    // Needed even when the new record gets no row, as the plan has moved the numbers of the
    // records behind it.
    m_positionsValid = false;
    if (c.rows) {
        // The row is either the record's place in its innermost group (position 12 in a group
        // beginning at 10 is row 2) or the place of a new group among its siblings. It is one row
        // either way, because a new group brings its inner groups along.
        beginInsertRows(indexOfGroup(c.parent), c.row, c.row);
        m_engine.applyInsert(c, record);
        // Again, because a listener to beginInsertRows may have looked up a record and so rebuilt
        // the map from the old order.
        m_positionsValid = false;
        endInsertRows();
    }
    m_engine.recomputeSums();
    groupsChanged(c.path);
    emit sumsChanged();
}

void GridModel::removeGrouped(int record)
{
    const GridEngine::GroupedChange c = m_engine.planRemove(record);
    m_positionsValid = false;
    emit removingRecord(true);
    if (c.rows) {
        // When the record was the last one in its group, the row is that of the outermost group
        // left empty, and everything under it goes with it.
        beginRemoveRows(indexOfGroup(c.parent), c.row, c.row);
        m_engine.applyRemove(c);
        m_positionsValid = false;
        endRemoveRows();
    }
    emit removingRecord(false);
    m_engine.recomputeSums();
    // The path was cut before the group that went, so the nodes in it still exist here.
    groupsChanged(c.path);
    emit sumsChanged();
}

// Reports the groups' own rows and their footer rows as changed. The footer lies inside its group,
// so its index carries the group itself: with 3 records rowCount gives 4 and the footer is row 3.
void GridModel::groupsChanged(const std::vector<GroupNode*>& path)
{
    const int last = columnCount() - 1;
    if (last < 0) return;
    for (GroupNode* g : path) {
        emit dataChanged(indexOfGroup(g, 0), indexOfGroup(g, last));
        if (leafHasFooter(g)) {
            const int footerRow = rowCount(indexOfGroup(g)) - 1;
            emit dataChanged(createIndex(footerRow, 0, g), createIndex(footerRow, last, g));
        }
    }
}

// The record keeps its place even if the new value would sort, group or filter it differently; the
// next rebuild moves it.
void GridModel::onRowChanged(int row)
{
    dropShownTexts();
    m_engine.dataChanged();
    if (m_batch > 0) return;
    const QModelIndex first = indexOfRecord(row, 0);
    // A record without a row gives an invalid index and nothing to repaint, yet the sums below are
    // still computed.
    if (first.isValid()) emit dataChanged(first, first.siblingAtColumn(columnCount() - 1));
    if (!m_summaries.empty()) {
        m_engine.recomputeSums();
        emit sumsChanged();
    }
}

void GridModel::endBatch()
{
    // Only counts down. Rebuilds skipped during the batch are not made up for here, so one has to
    // be asked for afterwards.
    if (m_batch > 0) --m_batch;
}

// ---- columns

GridColumn* GridModel::addColumn(const QString& name, const QString& fieldName)
{
    auto* c = new GridColumn(this, name, fieldName);
    connect(c, &GridColumn::changed, this, [this, c](GridColumn::Change what) { onColumnChanged(c, what); });
    // A reset without an engine rebuild: a new column alters what each row shows, not which rows
    // there are.
    resetWith([&] { m_columns.push_back(c); }, false);
    return c;
}

void GridModel::onColumnChanged(GridColumn* column, GridColumn::Change what)
{
    switch (what) {
    case GridColumn::Change::Caption:
        emit headerDataChanged(Qt::Horizontal, column->index(), column->index());
        break;
    case GridColumn::Change::DateMode:
        // The date mode shapes the group keys alone, so a column that is not grouped needs no
        // rebuild here.
        if (isGroupedBy(column)) {
            m_groupingDirty = true;
            rebuild();
        }
        break;
    case GridColumn::Change::Texts:
        // The column shows other texts (pattern, lookup names): a search looks at the new ones.
        dropShownTexts(column);
        if (!m_search.isEmpty()) rebuild();
        break;
    case GridColumn::Change::Visibility:
        if (!m_search.isEmpty()) rebuild();
        break;
    default:
        break;
    }
    // Sent after a possible rebuild, so listeners meet the rows already renewed.
    emit columnChanged(column, what);
}

GridColumn* GridModel::column(const QString& name) const
{
    for (GridColumn* c : m_columns)
        if (c->objectName() == name) return c;
    return nullptr;
}

GridColumn* GridModel::columnAt(int index) const
{
    return index >= 0 && index < int(m_columns.size()) ? m_columns[size_t(index)] : nullptr;
}

GridColumn* GridModel::columnForField(const QString& fieldName) const
{
    // Field names match regardless of case, unlike the exact column names in column(). With two
    // columns on one field the first one wins.
    for (GridColumn* c : m_columns)
        if (c->fieldName().compare(fieldName, Qt::CaseInsensitive) == 0) return c;
    return nullptr;
}

int GridModel::indexOfColumn(const GridColumn* column) const
{
    const auto it = std::find(m_columns.begin(), m_columns.end(), column);
    return it == m_columns.end() ? -1 : int(it - m_columns.begin());
}

// ---- sorting

void GridModel::sortBy(GridColumn* column, Qt::SortOrder order, bool addToSorting)
{
    if (!column) return;
    const bool desc = order == Qt::DescendingOrder;
    if (!addToSorting) {
        // Entries of grouped columns survive a new sorting because they also hold the direction of
        // their group level. Grouped by City descending, a click on Name leaves City descending
        // and sorts by Name within each city.
        std::vector<std::pair<GridColumn*, bool>> keep;
        for (const auto& s : m_sortCols)
            if (isGroupedBy(s.first)) keep.push_back(s);
        m_sortCols = keep;
    }
    bool found = false;
    for (auto& s : m_sortCols)
        if (s.first == column) {
            // A column already in the list keeps its place among the sort keys and changes
            // direction only.
            s.second = desc;
            found = true;
        }
    if (!found) m_sortCols.emplace_back(column, desc);
    // The level's direction was handed to the engine with the grouping, so the levels must be
    // handed over again.
    if (isGroupedBy(column)) m_groupingDirty = true;
    rebuild();
}

void GridModel::removeSorting(GridColumn* column)
{
    m_sortCols.erase(std::remove_if(m_sortCols.begin(), m_sortCols.end(),
                                    [column](const auto& s) { return s.first == column; }),
                     m_sortCols.end());
    rebuild();
}

void GridModel::clearSorting()
{
    m_sortCols.clear();
    // The directions of the groups went with the list; made again, the levels fall back to
    // ascending.
    m_groupingDirty = true;
    rebuild();
}

bool GridModel::sortedDescending(const GridColumn* column) const
{
    for (const auto& s : m_sortCols)
        if (s.first == column) return s.second;
    return false;
}

// ---- grouping

bool GridModel::isGroupedBy(const GridColumn* column) const
{
    return std::find(m_groupCols.begin(), m_groupCols.end(), column) != m_groupCols.end();
}

void GridModel::groupBy(GridColumn* column, int level)
{
    if (!column) return;
    // Taken out first, so this also moves a column already grouped, and level counts places after
    // the removal. With groups A, B, C, moving A to level 2 leaves B, C and gives B, C, A.
    m_groupCols.erase(std::remove(m_groupCols.begin(), m_groupCols.end(), column), m_groupCols.end());
    // A negative level or one past the end means innermost.
    if (level < 0 || level > int(m_groupCols.size())) level = int(m_groupCols.size());
    m_groupCols.insert(m_groupCols.begin() + level, column);
    m_groupingDirty = true;
    rebuild();
    emit groupingChanged();
}

void GridModel::ungroup(GridColumn* column)
{
    const auto it = std::find(m_groupCols.begin(), m_groupCols.end(), column);
    if (it == m_groupCols.end()) return;
    m_groupCols.erase(it);
    m_groupingDirty = true;
    rebuild();
    emit groupingChanged();
}

void GridModel::clearGrouping()
{
    if (m_groupCols.empty()) return;
    m_groupCols.clear();
    m_groupingDirty = true;
    rebuild();
    emit groupingChanged();
}

void GridModel::setAllExpanded(bool expanded)
{
    m_engine.setAllExpanded(expanded);
}

void GridModel::refreshLayout()
{
    // Marking the grouping dirty makes the rebuild set the levels again, which it otherwise skips
    // when nothing about them has changed.
    m_groupingDirty = true;
    rebuild();
}

// ---- summaries

void GridModel::addSummary(const SummaryItem& item)
{
    if (!item.column) return;
    m_summaries.push_back(item);
    rebuild();
}

void GridModel::clearSummaries()
{
    m_summaries.clear();
    rebuild();
}

void GridModel::setSummaryRule(const GridColumn* column, const SummaryRule& rule)
{
    // The new rule replaces the column's old one, and a rule with neither distinctBy nor parts
    // just removes it. The rule applies to the column's group summaries and footer summaries
    // alike.
    std::erase_if(m_summaryRules, [column](const auto& r) { return r.first == column; });
    if (!rule.distinctBy.isEmpty() || !rule.parts.isEmpty()) m_summaryRules.emplace_back(column, rule);
    rebuild();
}

bool GridModel::hasGroupFooters() const
{
    for (const SummaryItem& s : m_summaries)
        if (s.group) return true;
    return false;
}

bool GridModel::hasFooterSummaries() const
{
    for (const SummaryItem& s : m_summaries)
        if (!s.group) return true;
    return false;
}

// The tallest stack of footer summaries on one column, and at least one line: two on Price and one
// on Quantity give 2.
int GridModel::footerLines() const
{
    int n = 1;
    for (const GridColumn* c : m_columns) {
        int per = 0;
        for (const SummaryItem& s : m_summaries)
            if (!s.group && s.column == c) ++per;
        n = std::max(n, per);
    }
    return n;
}

// The engine's footer values stand in the order in which rebuild() passed the footer summaries,
// across all columns. So fi counts every footer summary and seen counts those of this column: with
// footers on A, B, A, summary 1 of A is value 2.
Value GridModel::footerValue(const GridColumn* column, int summary) const
{
    size_t fi = 0;
    int seen = 0;
    const auto& footer = m_engine.footer();
    for (const SummaryItem& s : m_summaries) {
        if (s.group) continue;
        if (s.column == column) {
            if (seen == summary) return fi < footer.size() ? footer[fi] : Value();
            ++seen;
        }
        ++fi;
    }
    return {};
}

// ---- rebuilding

void GridModel::resetWith(const std::function<void()>& change, bool keepFocus)
{
    // Sent before the reset begins, while the old indexes still hold, so a listener can note its
    // focus or selection; rebuilt follows once the new rows can be asked for. keepFocus is merely
    // passed on.
    emit rebuilding(keepFocus);
    beginResetModel();
    change();
    m_positionsValid = false;
    endResetModel();
    emit rebuilt();
}

// Hands the whole state to the engine and lets it work out the rows anew. During a batch it does
// nothing, though a dirty grouping stays marked for the next rebuild that runs.
void GridModel::rebuild(bool keepFocus)
{
    if (m_batch > 0) return;
    resetWith(
        [&] {
            m_engine.setDataSet(m_dataSet);
            std::vector<SortSpec> sort;
            // A sort column whose field the dataset lacks is left out; it stays in m_sortCols and
            // counts again once its field is there.
            for (const auto& s : m_sortCols)
                if (s.first->fieldIndex() >= 0) sort.push_back(SortSpec{s.first->fieldIndex(), s.second});
            m_engine.setSorting(sort);
            m_engine.setFilter(compileFilter());
            m_engine.setSearch(searchPredicate());
            std::vector<SummaryPlan> group, footer;
            for (const SummaryItem& s : m_summaries) {
                SummaryPlan plan{s.column->fieldIndex(), s.kind};
                for (const auto& [col, rule] : m_summaryRules) {
                    if (col != s.column || !m_dataSet) continue;
                    if (!rule.distinctBy.isEmpty()) plan.distinctBy = m_dataSet->indexOf(rule.distinctBy);
                    for (const QString& p : rule.parts)
                        if (const int f = m_dataSet->indexOf(p); f >= 0) plan.parts.push_back(f);
                }
                (s.group ? group : footer).push_back(plan);
            }
            m_engine.setGroupSummaries(group);
            m_engine.setFooterSummaries(footer);
            // Ranges relative to today follow the date: a new day groups them again.
            const QDate today = m_clock ? m_clock->today() : QDate::currentDate();
            if (today != m_groupingToday)
                for (GridColumn* c : m_groupCols)
                    if (c->dateGrouping() == DateGroupMode::Relative) m_groupingDirty = true;
            if (m_groupingDirty) {
                std::vector<GroupLevelSpec> levels;
                // Unlike the sort keys, a grouped column without a field keeps its level, so the
                // levels stay in step with m_groupCols. For such a level rebuildLevelKeys gives
                // each record the key 0.
                for (GridColumn* c : m_groupCols)
                    levels.push_back(GroupLevelSpec{c->fieldIndex(), c->dateGrouping(), sortedDescending(c)});
                m_engine.setGrouping(levels, today, QLocale().firstDayOfWeek());
                m_groupingToday = today;
                m_groupingDirty = false;
            }
            m_engine.rebuild();
        },
        keepFocus);
}

// ---- rows

GroupNode* GridModel::nodeFor(const QModelIndex& parent) const
{
    // Gives the node whose rows lie under parent: the root for the invalid index, the subgroup at
    // parent's row for a group row, and null for a record or a footer row, which have nothing
    // under them.
    if (!parent.isValid()) return const_cast<GroupNode*>(m_engine.root());
    auto* p = static_cast<GroupNode*>(parent.internalPointer());
    if (!p || !m_engine.hasSubgroups(p) || parent.row() >= int(p->groups.size())) return nullptr;
    return p->groups[size_t(parent.row())].get();
}

bool GridModel::leafHasFooter(const GroupNode* node) const
{
    // Holds for a group with subgroups too, not just for an innermost one.
    return node->level >= 0 && hasGroupFooters();
}

QModelIndex GridModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= columnCount() || (parent.isValid() && parent.column() != 0))
        return {};
    // The index keeps the containing node, not the node of the row itself. parent(), kindOf() and
    // recordOf() rely on this.
    GroupNode* n = nodeFor(parent);
    if (!n || row >= rowCount(parent)) return {};
    return createIndex(row, column, n);
}

QModelIndex GridModel::parent(const QModelIndex& child) const
{
    if (!child.isValid()) return {};
    auto* p = static_cast<GroupNode*>(child.internalPointer());
    // Rows directly under the root are top-level rows, whose parent in Qt is the invalid index.
    // For others the containing node's own row and parent make up the index.
    if (!p || p == m_engine.root() || !p->parent) return {};
    return createIndex(p->row, 0, p->parent);
}

int GridModel::rowCount(const QModelIndex& parent) const
{
    // By Qt's convention only column 0 has children; the same rule stands in index() and
    // columnCount().
    if (parent.isValid() && parent.column() != 0) return 0;
    if (!m_engine.grouped()) return parent.isValid() ? 0 : int(m_engine.order().size());
    if (parent.isValid() && kindOf(parent) != GridRowKind::Group) return 0;
    const GroupNode* n = nodeFor(parent);
    if (!n) return 0;
    const int footer = leafHasFooter(n) ? 1 : 0;
    if (m_engine.hasSubgroups(n)) return int(n->groups.size()) + footer;
    return n->recordCount() + footer;
}

int GridModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != 0) return 0;
    return int(m_columns.size());
}

bool GridModel::hasChildren(const QModelIndex& parent) const
{
    if (!parent.isValid()) return rowCount(parent) > 0;
    return m_engine.grouped() && parent.column() == 0 && kindOf(parent) == GridRowKind::Group &&
           rowCount(parent) > 0;
}

GridRowKind GridModel::kindOf(const QModelIndex& index) const
{
    // The kind follows from the row number alone: the node's subgroups or records come first and
    // the row after them is the footer. In a group of 3 records rows 0 to 2 are data and row 3 is
    // the footer.
    if (!m_engine.grouped()) return GridRowKind::Data;
    auto* p = static_cast<GroupNode*>(index.internalPointer());
    if (!p) return GridRowKind::Data;
    if (m_engine.hasSubgroups(p))
        return index.row() < int(p->groups.size()) ? GridRowKind::Group : GridRowKind::GroupFooter;
    return index.row() < p->recordCount() ? GridRowKind::Data : GridRowKind::GroupFooter;
}

int GridModel::recordOf(const QModelIndex& index) const
{
    if (!index.isValid() || kindOf(index) != GridRowKind::Data) return -1;
    auto* p = static_cast<GroupNode*>(index.internalPointer());
    // A node covers a stretch of the engine's order, so row 2 of a group beginning at 10 shows the
    // record at position 12.
    const size_t pos = size_t(p->begin + index.row());
    return pos < m_engine.order().size() ? m_engine.order()[pos] : -1;
}

GroupNode* GridModel::groupOf(const QModelIndex& index) const
{
    if (!index.isValid() || !m_engine.grouped()) return nullptr;
    auto* p = static_cast<GroupNode*>(index.internalPointer());
    switch (kindOf(index)) {
    case GridRowKind::Group:
        // A group row stands for a child of the node in its index, a footer row for that node
        // itself, so the two cases return different nodes.
        return p->groups[size_t(index.row())].get();
    case GridRowKind::GroupFooter:
        return p;
    default:
        return nullptr;
    }
}

QModelIndex GridModel::indexOfGroup(const GroupNode* node, int column) const
{
    // The root has no parent and gives the invalid index, which is what the insert and remove
    // calls need for top-level rows.
    if (!node || !node->parent) return {};
    return createIndex(node->row, column, node->parent);
}

// Inverts the order, with -1 for records that have no row: the order 4, 0, 2 gives the map 1, -1,
// 2, -1, 0.
void GridModel::buildPositions() const
{
    // Sized by the records the order holds: after a row went from the dataset, its record is still here.
    const auto& order = m_engine.order();
    int size = 0;
    for (int r : order)
        size = std::max(size, r + 1);
    m_positionOf.assign(size_t(size), -1);
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i] >= 0) m_positionOf[size_t(order[i])] = int(i);
    m_positionsValid = true;
}

QModelIndex GridModel::indexOfRecord(int record, int column) const
{
    if (column < 0 || column >= columnCount()) return {};
    if (!m_positionsValid) buildPositions();
    if (record < 0 || size_t(record) >= m_positionOf.size()) return {};
    const int pos = m_positionOf[size_t(record)];
    if (pos < 0) return {};
    const GroupNode* n = m_engine.root();
    while (!n->groups.empty()) {
        // Goes down to the innermost group: the last one that does not begin after pos. With
        // groups beginning at 0, 4 and 9, position 6 lies in the one at 4 and ends up as row 2
        // there.
        auto it = std::upper_bound(n->groups.begin(), n->groups.end(), pos,
                                   [](int p, const std::unique_ptr<GroupNode>& g) { return p < g->begin; });
        if (it == n->groups.begin()) return {};
        n = std::prev(it)->get();
    }
    return createIndex(pos - n->begin, column, const_cast<GroupNode*>(n));
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() >= columnCount()) return {};
    GridColumn* col = columnAt(index.column());
    const GridRowKind kind = kindOf(index);
    if (role == KindRole) return int(kind);
    if (role == LevelRole) {
        auto* p = static_cast<GroupNode*>(index.internalPointer());
        // A record lies one level below the group holding it; a group row and its footer give the
        // group's own level.
        return kind == GridRowKind::Data ? p->level + 1 : (groupOf(index) ? groupOf(index)->level : 0);
    }
    switch (kind) {
    case GridRowKind::Data: {
        const int record = recordOf(index);
        const DataSet* ds = m_engine.dataSet();
        // The order can still name a record that has just left the dataset, until the engine has
        // caught up, so the number is checked before the dataset is asked.
        if (record < 0 || !ds || record >= ds->rowCount()) return {};
        switch (role) {
        case RecordRole:
            return record;
        case Qt::DisplayRole:
            // A check box cell has no text; its state goes out through CheckStateRole, where 1 is
            // checked and other values are not.
            return col->editor() == EditorKind::CheckBox ? QVariant() : QVariant(col->displayText(record));
        case Qt::CheckStateRole:
            if (col->editor() != EditorKind::CheckBox || col->fieldIndex() < 0) return {};
            return ds->cell(record, col->fieldIndex()).toInt() == 1 ? Qt::Checked : Qt::Unchecked;
        case Qt::TextAlignmentRole: {
            const int f = col->fieldIndex();
            // Numbers go to the right, except in Lookup and Password columns, which are aligned as
            // text.
            const bool right = f >= 0 && ds->field(f).isNumeric() && col->editor() != EditorKind::Lookup &&
                               col->editor() != EditorKind::Password;
            return int((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        }
        default:
            return {};
        }
    }
    case GridRowKind::Group:
        // One text across the row, whichever column is the first one shown.
        if (role == Qt::DisplayRole) return groupRowText(groupOf(index));
        return {};
    case GridRowKind::GroupFooter:
        if (role == Qt::DisplayRole) return groupFooterText(groupOf(index), col);
        if (role == Qt::TextAlignmentRole) return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case GridRowKind::Footer:
        return {};
    }
    return {};
}

// Brings the dataset to the record, puts it into edit and sets the value. The edit is left open
// here, not posted. False means nothing was set, and a refusal by the dataset is passed on through
// cellRefused.
bool GridModel::setCellValue(int record, GridColumn* column, const Value& value)
{
    DataSet* ds = m_dataSet;
    if (!ds || !ds->isOpen() || !column || column->fieldIndex() < 0) return false;
    if (ds->currentRow() != record) {
        // The current row is compared again after the move, because a call that returned normally
        // may still have left the dataset on another record, and the value must not land there.
        if (!guarded(m_prompt, [&] { ds->setCurrentRow(record); }) || ds->currentRow() != record)
            return false;
    }
    if (!ds->isEditing()) {
        // m_editing is asked only when an edit has to be started; a dataset already in edit takes
        // the value regardless.
        if (!m_editing || !guarded(m_prompt, [&] { ds->edit(); })) return false;
    }
    try {
        ds->setValue(column->fieldIndex(), value);
        return true;
    } catch (const SilentAbort&) {
        // a refusing handler has shown its message
    } catch (const DbError& e) {
        emit cellRefused(record, column, userText(e));
    } catch (const std::exception& e) {
        emit cellRefused(record, column, QString::fromUtf8(e.what()));
    }
    return false;
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const int record = recordOf(index);
    if (record < 0) return false;
    GridColumn* col = columnAt(index.column());
    if (role == Qt::CheckStateRole) {
        // A partly checked state counts as off and is stored as 0.
        const bool on = value.toInt() == Qt::Checked;
        return setCellValue(record, col, Value::fromInt(on ? 1 : 0));
    }
    if (role != Qt::EditRole && role != ValueRole) return false;
    const DataSet* ds = m_dataSet;
    if (!ds || col->fieldIndex() < 0) return false;
    const FieldDef& field = ds->field(col->fieldIndex());
    // Handled before the typed-text branch, so a password is neither compared with the cell nor
    // quoted in the refusal message.
    if (col->editor() == EditorKind::Password) {
        // The typed password is kept only in its stored form.
        return setCellValue(record, col, col->storedPassword(value.toString()));
    }
    if (role == ValueRole || value.typeId() != QMetaType::QString) {
        // A value of its own kind (a list's or a date box's choice): written as chosen.
        return setCellValue(record, col, field.coerce(Value::fromVariant(value)));
    }
    // Typed text: parsed, refused with the reason when it is no value of the field, and not written
    // when it names the value already there (the row does not go into edit for it).
    const QString text = value.toString();
    Value v;
    if (!parseCellText(field, text, v)) {
        emit cellRefused(record, col, QStringLiteral("'%1' nije ispravna vrednost.").arg(text));
        return false;
    }
    // Reported as success, so the editor can close as after a real write.
    if (record < ds->rowCount() && v == ds->cell(record, col->fieldIndex())) return true;
    return setCellValue(record, col, v);
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || index.column() >= columnCount()) return Qt::NoItemFlags;
    switch (kindOf(index)) {
    case GridRowKind::Data: {
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
        GridColumn* col = columnAt(index.column());
        if (m_editing && col->isEditable() && col->isFocusable() && col->fieldIndex() >= 0) {
            // A check box is toggled in place, so it gets the checkable flag instead of the
            // editable one, which would let a view open an editor over it.
            if (col->editor() == EditorKind::CheckBox)
                f |= Qt::ItemIsUserCheckable;
            else
                f |= Qt::ItemIsEditable;
        }
        return f;
    }
    case GridRowKind::Group:
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    default:
        // Footer rows are enabled but cannot be selected.
        return Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    if (role == Qt::DisplayRole) return columnAt(section)->caption();
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter | Qt::TextWordWrap);
    return {};
}

} // namespace kel
