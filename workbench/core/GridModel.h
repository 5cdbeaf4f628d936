#pragma once
// The item model of a grid view, built from a dataset, the column descriptions and the grid engine,
// without any widget. It holds what the view shows: the columns, sorting, grouping levels, summaries and
// the filter; it keeps up with the dataset's changes and writes typed cells back through the dataset.
//
// Rows: without grouping, one top-level row per record that passes the filter, in the sorted order.
// Grouped, the top level holds the outermost group rows; a group row's children are its subgroups or its
// records, followed by one group-footer row when group summaries exist. Group rows span all columns.
//
// The model's object name is the view's name ("DBTableView"); its columns are its children.
#include "workbench/core/GridColumn.h"
#include "workbench/core/GridEngine.h"
#include "workbench/core/GridFilter.h"
#include "workbench/core/GridWalk.h"

#include <QAbstractItemModel>
#include <QDate>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kel
{

class Clock;
class Prompt;
class ShownTexts;
struct FieldDef;

// One summary of a column, in the footer or in every group's footer.
struct SummaryItem {
    GridColumn* column;
    SummaryKind kind;
    QString format; // empty: the column's pattern (none for a count)
    bool group;
};

// How every summary of a column takes its records (held by the model, so summaries restored from a stored
// layout or added by the user follow it too). `distinctBy`: a field name; a group or the footer takes only
// the first record of each of its values (figures of a day repeated on each operation row count once per
// day). `parts`: field names; a sum adds these fields' stored values instead of the column's own (a total
// whose cells are rounded is summed from its parts, then rounded once).
struct SummaryRule {
    QString distinctBy;
    QStringList parts;
};

// Turns typed text into a value of the field's kind; false when it is not one.
bool parseCellText(const FieldDef& field, const QString& text, Value& out);

class GridModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    // setData: ValueRole writes a value of the cell's kind as it is; Qt::EditRole parses typed text (other
    // variants are taken as values). A refused value is announced by cellRefused().
    enum Roles { KindRole = Qt::UserRole + 1, RecordRole, LevelRole, ValueRole };

    explicit GridModel(const QString& viewName, QObject* parent = nullptr);
    ~GridModel() override;

    QString viewName() const { return objectName(); }

    void setDataSet(DataSet* dataSet);
    DataSet* dataSet() const { return m_dataSet; }
    void setPrompt(Prompt* prompt) { m_prompt = prompt; }
    Prompt* prompt() const { return m_prompt; }
    void setClock(const Clock* clock) { m_clock = clock; }
    const Clock* clock() const { return m_clock; }

    const GridEngine& engine() const { return m_engine; }

    // ---- columns
    GridColumn* addColumn(const QString& name, const QString& fieldName);
    GridColumn* column(const QString& name) const;
    GridColumn* columnAt(int index) const;
    GridColumn* columnForField(const QString& fieldName) const; // the first column bound to it
    const std::vector<GridColumn*>& columns() const { return m_columns; }
    int indexOfColumn(const GridColumn* column) const;

    // Whether cells may be edited (flags carry ItemIsEditable only then).
    void setEditing(bool on) { m_editing = on; }
    bool editing() const { return m_editing; }

    // ---- sorting: (column, descending) in key order
    void sortBy(GridColumn* column, Qt::SortOrder order, bool addToSorting = false);
    void removeSorting(GridColumn* column);
    void clearSorting();
    const std::vector<std::pair<GridColumn*, bool>>& sorting() const { return m_sortCols; }
    bool sortedDescending(const GridColumn* column) const;

    // ---- grouping
    void groupBy(GridColumn* column, int level = -1); // -1: as the innermost level; moves a grouped column
    void ungroup(GridColumn* column);
    void clearGrouping();
    const std::vector<GridColumn*>& groupColumns() const { return m_groupCols; }
    bool isGroupedBy(const GridColumn* column) const;
    void setAllExpanded(bool expanded);
    // Groups again from the columns' modes (after a date mode change, for instance), taking today anew.
    void refreshLayout();

    // ---- summaries
    void addSummary(const SummaryItem& item);
    void clearSummaries();
    void setSummaryRule(const GridColumn* column, const SummaryRule& rule);
    const std::vector<SummaryItem>& summaries() const { return m_summaries; }
    bool hasGroupFooters() const;
    bool hasFooterSummaries() const;
    // The footer's value of a column's `summary`-th summary (null when none); texts as the footer shows them.
    Value footerValue(const GridColumn* column, int summary = 0) const;
    QString footerText(const GridColumn* column) const;
    QString groupFooterText(const GroupNode* node, const GridColumn* column) const;
    QString summaryText(const SummaryItem& item, const Value& v) const;
    int footerLines() const; // the most footer summaries of one column (at least 1)

    // ---- filter
    const GridFilter& filter() const { return m_filter; }
    void setFilter(const GridFilter& filter); // replaces the conditions
    void clearFilter();                       // removes every condition; the filter goes off
    // Adds a group of "column LIKE pattern" conditions joined with OR, each with `displayText`.
    void addOrGroup(const QList<GridColumn*>& columns, const QString& pattern, const QString& displayText);
    void setFilterActive(bool on);
    // The filter row's text of a column (a "LIKE text%" condition while not empty).
    void setFilterRowText(GridColumn* column, const QString& text);
    QString filterRowText(const GridColumn* column) const;
    // The quick search, joined with the filter by AND: a record passes when the text one of the shown
    // columns shows for it (its pattern, lookup name, the workshop's date form) holds `text`, letters
    // compared without regard to case and every character literal. It is neither part of the filter nor
    // of a stored layout. Empty: no search.
    void setSearch(const QString& text);
    QString search() const { return m_search; }
    // Makes the texts the search looks at (the shown columns') ahead of the first keystroke; kept until
    // the data or a column's texts change.
    void prepareSearch() const;
    std::size_t shownTextsBytes() const; // the memory the kept texts take
    // The find mode of the quick search: the first of `records`, taken from position `start` on and round
    // to the top, whose text in `column` (as the search sees it) begins with `text`, letters compared
    // without regard to case; -1 when none.
    int findStartingWith(const GridColumn* column, const QString& text, const std::vector<int>& records,
                         size_t start) const;

    // ---- rows
    int shownRowCount() const { return m_engine.visibleRowCount(); }
    const std::vector<int>& order() const { return m_engine.order(); }
    bool grouped() const { return m_engine.grouped(); }
    GroupNode* rootGroup() { return m_engine.root(); }
    GridRowKind kindOf(const QModelIndex& index) const;
    int recordOf(const QModelIndex& index) const;       // -1 unless a data row
    GroupNode* groupOf(const QModelIndex& index) const; // the group of a group row or group footer
    QModelIndex indexOfGroup(const GroupNode* node, int column = 0) const;
    QModelIndex indexOfRecord(int record, int column) const;
    QString groupCaption(const GroupNode* node) const; // "Zaposleni : Radnik 1"
    // What the group row shows: the caption and the group's number of records, "Zaposleni : Radnik 1 (5)".
    QString groupRowText(const GroupNode* node) const;

    // Writes a typed value into a record's cell through the dataset: the record becomes current, goes
    // into edit, and takes the value. Failing to reach the record or to edit it is shown through the
    // prompt; the value refused by the dataset is announced by cellRefused(). False when nothing was set.
    bool setCellValue(int record, GridColumn* column, const Value& value);

    // The rows in display order to `visitor`: groups (with their footers when group summaries exist) as
    // far as they are expanded, and the view's footer when `withFooter` and footer summaries exist.
    // `columns` are the columns written, in order; `marked`, when given, limits data rows to the records
    // marked non-zero (indexed by record) and group rows to groups holding one. `allGroups` walks into
    // collapsed groups too, as if expanded, without changing what the view shows.
    void walk(GridRowVisitor& visitor, const QList<GridColumn*>& columns, const std::vector<char>* marked,
              bool withFooter, bool allGroups = false) const;

    // While a batch runs (many rows changing at once) the dataset's row signals wait; the caller
    // rebuilds after endBatch().
    void beginBatch() { ++m_batch; }
    void endBatch();
    bool batching() const { return m_batch > 0; }

    // Runs filter, sort, grouping and sums again. `keepFocus`: the view keeps its focused record.
    void rebuild(bool keepFocus = true);

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // Around every rebuild (a model reset): the view saves and then restores its focus.
    void rebuilding(bool keepFocus);
    void rebuilt();
    // A record is leaving the rows (the view keeps the dataset's current row where it is meanwhile).
    void removingRecord(bool starting);
    void sumsChanged(); // footer or group sums changed without a rebuild
    // A value written into a cell was refused (typed text that is no value of the column's field, or a
    // value the dataset or its handlers refuse); `reason` is the text for the user. Nothing was written.
    void cellRefused(int record, kel::GridColumn* column, const QString& reason);
    void filterChanged();   // the filter's conditions or state changed
    void groupingChanged(); // grouping levels changed
    void columnChanged(kel::GridColumn* column, kel::GridColumn::Change what);

private:
    GroupNode* nodeFor(const QModelIndex& parent) const;
    bool leafHasFooter(const GroupNode* node) const;
    void buildPositions() const;
    std::vector<CompiledGroup> compileFilter() const;
    void resetWith(const std::function<void()>& change, bool keepFocus);
    void onColumnChanged(GridColumn* column, GridColumn::Change what);
    void onDataSetReset();
    void onRowInserted(int row);
    void onRowRemoved(int row);
    void onRowChanged(int row);
    void insertGrouped(int record);
    void removeGrouped(int record);
    // The group rows (counts) and group footers (sums) of `path` show other figures.
    void groupsChanged(const std::vector<GroupNode*>& path);
    const ShownTexts& shownTexts(const GridColumn* column) const;
    // Forgets the shown texts of `column` (all columns when null) and the search's result with them.
    void dropShownTexts(const GridColumn* column = nullptr);
    std::function<bool(int)> searchPredicate();
    void updateSearch();
    bool searchPasses(int record) const;

    QPointer<DataSet> m_dataSet;
    Prompt* m_prompt = nullptr;
    const Clock* m_clock = nullptr;
    GridEngine m_engine;
    std::vector<GridColumn*> m_columns;
    std::vector<SummaryItem> m_summaries;
    std::vector<std::pair<const GridColumn*, SummaryRule>> m_summaryRules;
    GridFilter m_filter;
    std::vector<std::pair<GridColumn*, bool>> m_sortCols; // column, descending
    std::vector<GridColumn*> m_groupCols;
    QList<QMetaObject::Connection> m_dsConnections;
    bool m_editing = true;
    bool m_groupingDirty = true;
    QString m_search;
    mutable std::vector<std::unique_ptr<ShownTexts>> m_shownTexts; // per column, made when first searched
    // The search's result for the records as they were when it ran: a byte per record (1: passes), with
    // the folded text, the columns searched and each one's texts that hold it. A longer text holding the
    // last one looks only at the texts that held that.
    std::vector<std::uint8_t> m_searchPass;
    mutable bool m_searchPassValid = false;
    QString m_searchFolded;
    std::vector<const GridColumn*> m_searchColumns;
    std::vector<std::vector<std::uint8_t>> m_searchHits;
    QDate m_groupingToday; // the day the grouping was computed for
    int m_batch = 0;
    mutable std::vector<int> m_positionOf; // order position per record, for leaf rows (built lazily)
    mutable bool m_positionsValid = false;
    struct SummaryPatterns;
    mutable std::unique_ptr<SummaryPatterns> m_summaryPatterns; // made on the first summary text
};

} // namespace kel
