#pragma once
// The data grid of the window: a table view bound to a DataSet, with grouping, group and footer sums,
// a filter row and a filter API, multi-row selection, a navigator bar and stored layouts.
//
// A GridView is one grid with its one table view. Its object name is the grid's name ("cxGridVreme"); its
// view object (viewObject()) carries the view's name ("cxGridDBEvidVremena"). Columns are GridColumn objects
// named like the column ("cxGridDBEvidVremenaVREME") and bound to a field of the dataset by name.
//
// Edits always pass through the dataset: the first change of a cell calls DataSet::edit() (or the row is
// the one being appended), every typed value goes through DataSet::setValue(), and leaving the row posts
// it. A post refused with kel::SilentAbort keeps the row in edit and shows nothing; a kel::DbError is shown
// through the prompt and the row stays in edit.
#include "workbench/core/DateGrouping.h"
#include "workbench/core/GridEngine.h"
#include "workbench/core/GridFilter.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QTreeView;
class QToolButton;

namespace kel
{

class DataSet;
class Value;
class Prompt;
class Clock;
class GridView;
class GridModel;
class GridTree;
class GridGroupBox;
class GridFilterRow;
class GridFooter;
class GridNavigator;
class GridIndicator;
struct SummaryItem;
struct GridLookupCache;
struct GridColumnFormatter;

enum class EditorKind {
    Text,     // a line edit (text of the field's size)
    Number,   // a line edit taking a number in the workstation's format
    DateTime, // a date and time box
    CheckBox, // ticked stores 1, unticked 0
    Password, // shows one mask character per stored character; typing replaces the value
    Lookup,   // the key shown as a name from another dataset, chosen from a drop-down list
};

// One column of a view, bound to a field of the view's dataset.
class GridColumn : public QObject
{
    Q_OBJECT
public:
    GridView* view() const { return m_view; }
    int index() const; // among all columns of the view, hidden ones included
    QString fieldName() const { return m_field; }
    int fieldIndex() const; // in the dataset, -1 when there is none or the field is missing

    // The caption shown; empty: the field's display label.
    QString caption() const;
    void setCaption(const QString& caption);
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible);
    int width() const { return m_width; } // pixels; 0: the view's default
    void setWidth(int pixels);
    bool isEditable() const { return m_editable; } // applies while the view allows editing
    void setEditable(bool on) { m_editable = on; }
    bool isFocusable() const { return m_focusable; } // false: the column never takes the focus
    void setFocusable(bool on) { m_focusable = on; }
    EditorKind editor() const { return m_editor; }
    void setEditor(EditorKind kind) { m_editor = kind; }
    // The display pattern; empty: the field's display format.
    QString displayFormat() const { return m_format; }
    void setDisplayFormat(const QString& pattern);
    QString effectiveFormat() const;

    // Lookup editor: the key of this column is found in `keyField` of `source`, and `listField` is shown.
    void setLookup(DataSet* source, const QString& keyField, const QString& listField);
    DataSet* lookupSource() const { return m_lookup; }
    // Password editor: turns the typed text into the value stored (default: the typed text as it is).
    void setPasswordStore(std::function<Value(const QString& typed)> store);

    // Date-time grouping of this column (a DateGroupMode value; 0 by default).
    DateGroupMode dateGrouping() const { return m_dateMode; }
    void setDateGrouping(DateGroupMode mode); // takes today from the view's clock and regroups when grouped

    // The text a cell of this column shows for a dataset row (display pattern, lookup, mask).
    QString displayText(int record) const;

private:
    friend class GridView;
    friend class GridModel;
    friend class GridDelegate;
    GridColumn(GridView* view, const QString& name, const QString& field);
    void invalidateLookup();
    const QString* lookupName(const Value& key) const;

    GridView* m_view;
    QString m_field;
    QString m_caption;
    bool m_visible = true;
    int m_width = 0;
    bool m_editable = true;
    bool m_focusable = true;
    EditorKind m_editor = EditorKind::Text;
    QString m_format;
    DateGroupMode m_dateMode = DateGroupMode::Default;
    QPointer<DataSet> m_lookup;
    QString m_lookupKey;
    QString m_lookupList;
    std::function<Value(const QString&)> m_passwordStore;
    mutable std::unique_ptr<GridLookupCache> m_lookupCache;
    QList<QMetaObject::Connection> m_lookupConnections;
    mutable std::unique_ptr<GridColumnFormatter> m_formatter;

public:
    ~GridColumn() override;
};

// The kind of a row in a walk over the rows as displayed.
enum class GridRowKind { Group, Data, GroupFooter, Footer };

// Receives the rows of a walk (spreadsheet export). `columns` are the visible columns in display order.
class GridRowVisitor
{
public:
    virtual ~GridRowVisitor() = default;
    virtual void begin(const QList<GridColumn*>& columns) { Q_UNUSED(columns) }
    // A group row: its level (0 = outermost) and caption ("Zaposleni : Radnik 1").
    virtual void groupRow(int level, const QString& caption) = 0;
    // A data row: the dataset row, the values (stored values, null when empty) and the texts shown.
    virtual void dataRow(int level, int record, const QList<Value>& values, const QStringList& texts) = 0;
    // A footer (level < 0: the view's footer; otherwise the footer of a group at that level).
    // Per column: the summaries' values and texts (several summaries of one column joined by a line feed).
    virtual void footerRow(int level, const QList<Value>& values, const QStringList& texts) = 0;
    virtual void end() {}
};

class GridView : public QWidget
{
    Q_OBJECT
public:
    GridView(const QString& gridName, const QString& viewName, QWidget* parent = nullptr);
    ~GridView() override;

    QString viewName() const;
    QObject* viewObject() const { return m_viewObject; } // carries the view's name
    QTreeView* tableView() const;                        // the inner item view (focus, tests)

    void setDataSet(DataSet* dataSet);
    DataSet* dataSet() const { return m_dataSet; }
    void setPrompt(Prompt* prompt) { m_prompt = prompt; }
    Prompt* prompt() const { return m_prompt; }
    void setClock(const Clock* clock) { m_clock = clock; }
    const Clock* clock() const { return m_clock; }

    // ---- columns
    GridColumn* addColumn(const QString& name, const QString& fieldName);
    GridColumn* column(const QString& name) const;
    GridColumn* columnAt(int index) const;
    GridColumn* columnForField(const QString& fieldName) const; // the first column bound to it
    int columnCount() const { return int(m_columns.size()); }
    QList<GridColumn*> columns() const;
    QList<GridColumn*> visibleColumnsInOrder() const;
    void moveColumn(GridColumn* column, int visualPosition);

    // ---- data options of the view
    void setEditing(bool on);
    bool editing() const { return m_editing; }
    void setInserting(bool on)
    {
        m_inserting = on;
        updateNavigator();
    }
    bool inserting() const { return m_inserting; }
    void setAppending(bool on) { m_appending = on; }
    bool appending() const { return m_appending; }
    void setDeleting(bool on)
    {
        m_deleting = on;
        updateNavigator();
    }
    bool deleting() const { return m_deleting; }
    // Ask before a delete by the keyboard (Ctrl+Delete); the navigator's delete never asks.
    void setConfirmDelete(bool on) { m_confirmDelete = on; }
    bool confirmDelete() const { return m_confirmDelete; }

    // ---- look
    void setGroupByBoxVisible(bool on);
    bool groupByBoxVisible() const;
    void setFooterVisible(bool on);
    bool footerVisible() const;
    void setFilterRowVisible(bool on);
    bool filterRowVisible() const;
    void setNavigatorVisible(bool on);
    bool navigatorVisible() const;
    void setRowIndicatorVisible(bool on);
    bool rowIndicatorVisible() const;
    // Even rows drawn with the style `even` (RGB 232, 232, 232), odd rows with `Odd` (no settings).
    void setEvenOddStyles(bool on);
    bool evenOddStyles() const { return m_evenOdd; }
    // The background style `InactiveBackground` (the button-face colour) or none.
    void setInactiveBackground(bool on);
    bool inactiveBackground() const { return m_inactive; }
    // On: selected rows in the selection colours except the focused cell; off: only the focused cell.
    void setInvertSelect(bool on);
    bool invertSelect() const { return m_invertSelect; }
    void setMultiSelect(bool on);
    bool multiSelect() const { return m_multiSelect; }
    // Showing and hiding columns from the header's context menu.
    void setQuickCustomization(bool on) { m_quickCustomization = on; }
    bool quickCustomization() const { return m_quickCustomization; }
    void setDefaultColumnWidth(int pixels);
    static QColor evenColor() { return QColor(232, 232, 232); }
    static QString emptyText() { return QStringLiteral("<Nema podataka za priikaz>"); }

    // ---- sorting
    void sortBy(GridColumn* column, Qt::SortOrder order, bool addToSorting = false);
    void clearSorting();

    // ---- grouping
    void groupBy(GridColumn* column, int level = -1); // -1: as the innermost level; moves a grouped column
    void ungroup(GridColumn* column);
    void clearGrouping();
    QList<GridColumn*> groupColumns() const;
    void expandAll();
    void collapseAll();
    // Recomputes groups, sums and rows (after a date mode change, for instance).
    void refreshLayout();

    // ---- summaries (footer and group footers; several per column allowed)
    void addFooterSummary(GridColumn* column, SummaryKind kind = SummaryKind::Sum,
                          const QString& format = {});
    void addGroupSummary(GridColumn* column, SummaryKind kind = SummaryKind::Sum, const QString& format = {});
    void clearSummaries();
    // The footer's value of a column's first summary (null when none); texts as the footer shows them.
    Value footerValue(GridColumn* column, int summary = 0) const;
    QString footerText(GridColumn* column) const;

    // ---- filter
    GridFilter filter() const;
    void setFilter(const GridFilter& filter); // replaces the conditions (and the filter row's texts)
    void clearFilter();                       // removes every condition; the filter goes off
    // Adds a group of "column LIKE pattern" conditions joined with OR, each with `displayText`.
    void addOrGroup(const QList<GridColumn*>& columns, const QString& pattern, const QString& displayText);
    void setFilterActive(bool on);
    bool filterActive() const;
    // The filter row's text of a column (a "LIKE text%" condition while not empty).
    void setFilterRowText(GridColumn* column, const QString& text);
    QString filterRowText(GridColumn* column) const;

    // ---- rows
    // The number of rows the view shows: without grouping the records that pass the filter; grouped, the
    // group rows plus the data rows of expanded groups.
    int rowCount() const;
    // The records (dataset rows) that pass the filter, in the view's order (grouped order when grouped).
    std::vector<int> recordsInViewOrder() const;
    int focusedRecord() const;                                  // -1 on a group row or with no rows
    bool focusRecord(int record, GridColumn* column = nullptr); // expands its groups
    void focusFirstRow();
    GridColumn* focusedColumn() const;
    void focusColumn(GridColumn* column);
    // The incremental-search highlight: the first `text.size()` characters of the focused cell of `column`.
    void setSearchHighlight(GridColumn* column, const QString& text);
    void clearSearchHighlight();
    QString searchHighlightText() const { return m_searchText; }
    GridColumn* searchHighlightColumn() const { return m_searchColumn; }
    // Closes an open cell editor, keeping its value.
    void closeEditor();

    // ---- selection
    int selectedCount() const; // single-row selection: 1 when the focused row is selected
    std::vector<int> selectedRecords() const;
    void selectAllRows();
    void selectRecord(int record, bool select = true);
    // Deletes the records of the selected rows through the dataset, each committed on its own.
    // Returns the number deleted; stops at the first error (rethrown) and keeps the rows deleted before it.
    int deleteSelection();

    // ---- walk over the rows as displayed (spreadsheet export)
    // Group rows, data rows and footers in display order; `expandGroups` expands each group on the way (and
    // leaves it expanded); `selectedOnly` writes only selected data rows (all when none is selected).
    void walk(GridRowVisitor& visitor, bool expandGroups = true, bool selectedOnly = false);

    // ---- stored layout
    // Columns shown, order, widths, sorting, grouping with date modes, summaries, and the filter when asked.
    QByteArray saveLayout(bool withFilter) const;
    // False (and the layout unchanged) for an unreadable, damaged or foreign layout.
    bool restoreLayout(const QByteArray& bytes);

    // ---- navigator actions (also bound to the navigator bar)
    void navFirst();
    void navPrior();
    void navNext();
    void navLast();
    void navInsert();
    void navDelete(); // asks nothing
    void navEdit();
    void navPost();
    void navCancel();
    void navRefresh(); // re-reads the focused row

    // Runs a dataset action, showing a DbError through the prompt and swallowing a SilentAbort.
    // Returns false when it failed.
    bool guarded(const std::function<void()>& action);

signals:
    void enterGrid();         // the keyboard focus entered the grid
    void doubleClicked();     // a double click on a row
    void selectionChanged();  // the selected rows changed
    void filterChanged();     // the view's filter changed
    void focusedRowChanged(); // the focused row changed
    void groupingChanged();   // grouping levels changed
    void columnsChanged();    // shown, order, width or caption of a column changed

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class GridColumn;
    friend class GridModel;
    friend class GridTree;
    friend class GridDelegate;
    friend class GridGroupBox;
    friend class GridFilterRow;
    friend class GridFooter;
    friend class GridHeader;
    friend class GridIndicator;
    friend class GridNavigator;

    bool setCellValue(int record, GridColumn* column, const Value& value);
    void bindColumns();
    void syncSections();
    void applyColumnWidths();
    void rebuild(bool keepFocus = true);
    void afterRebuild(int focusRecord, GridColumn* focusColumn);
    std::vector<CompiledGroup> compileFilter() const;
    void syncFilterRowEditors();
    void updateNavigator();
    void onDataSetReset();
    void onRowInserted(int row);
    void onRowRemoved(int row);
    void onRowChanged(int row);
    void onCurrentRowChanged(int row);
    void onStateChanged();
    void onViewCurrentChanged();
    void headerContextMenu(const QPoint& pos);
    void headerClicked(int section);
    int sectionOf(const GridColumn* column) const { return column->index(); }
    bool moveToNextCell();
    void startEditOrAppend();
    void appendFromKeyboard();
    void deleteFromKeyboard();
    QModelIndex indexForRecord(int record, int section) const;
    void notifyFilterChanged();

    QObject* m_viewObject = nullptr;
    QPointer<DataSet> m_dataSet;
    Prompt* m_prompt = nullptr;
    const Clock* m_clock = nullptr;
    std::vector<GridColumn*> m_columns;
    GridModel* m_model = nullptr;
    GridTree* m_tree = nullptr;
    GridGroupBox* m_groupBox = nullptr;
    GridNavigator* m_navigator = nullptr;
    GridFooter* m_footer = nullptr;
    GridIndicator* m_indicator = nullptr;
    std::vector<SummaryItem> m_summaries;
    GridFilter m_filter;
    std::vector<std::pair<GridColumn*, bool>> m_sortCols; // column, descending
    std::vector<GridColumn*> m_groupCols;
    int m_batch = 0; // > 0 while many rows change at once
    bool m_pendingRebuild = false;
    bool m_groupingDirty = true;
    QList<QMetaObject::Connection> m_dsConnections;

    bool m_editing = true;
    bool m_inserting = true;
    bool m_appending = false;
    bool m_deleting = true;
    bool m_confirmDelete = true;
    bool m_evenOdd = true;
    bool m_inactive = false;
    bool m_invertSelect = true;
    bool m_multiSelect = false;
    bool m_quickCustomization = true;
    int m_defaultWidth = 64;
    bool m_syncing = false;
    int m_suppressCurrent = 0;
    QString m_searchText;
    GridColumn* m_searchColumn = nullptr;
};

} // namespace kel
