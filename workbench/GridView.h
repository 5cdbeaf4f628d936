#pragma once
// The data grid of the window: a table view bound to a DataSet, with grouping, group and footer sums,
// a filter row and a filter API, multi-row selection, a navigator bar and stored layouts.
//
// A GridView is one grid with its one table view. Its object name is the grid's name ("cxGridVreme"); its
// item model (model(), also viewObject()) carries the view's name ("cxGridDBEvidVremena"). Columns are
// GridColumn objects (workbench/core/GridColumn.h) named like the column ("cxGridDBEvidVremenaVREME"),
// children of the model and bound to a field of the dataset by name.
//
// What the grid shows lives in the model (workbench/core/GridModel.h): columns, sorting, grouping,
// summaries, filter. The view adds what needs widgets: focus, selection, column order and widths, the
// inner parts (GridTree, GridHeader, GridDelegate, GridGroupBox, GridFooter, GridIndicator,
// GridNavigator, each in a file of its own, talking to the view through GridHost).
//
// Edits always pass through the dataset: the first change of a cell calls DataSet::edit() (or the row is
// the one being appended), every typed value goes through DataSet::setValue(), and leaving the row posts
// it. A post refused with kel::SilentAbort keeps the row in edit and shows nothing; a kel::DbError is shown
// through the prompt and the row stays in edit.
#include "workbench/GridHost.h"
#include "workbench/core/GridModel.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class QTreeView;

namespace kel
{

class DataSet;
class Prompt;
class Clock;
class GridTree;
class GridGroupBox;
class GridFooter;
class GridNavigator;
class GridIndicator;

class GridView : public QWidget, private GridHost
{
    Q_OBJECT
public:
    GridView(const QString& gridName, const QString& viewName, QWidget* parent = nullptr);
    ~GridView() override;

    QString viewName() const;
    GridModel* model() const override { return m_model; }
    QObject* viewObject() const { return m_model; } // carries the view's name
    QTreeView* tableView() const override;          // the inner item view (focus, tests)

    void setDataSet(DataSet* dataSet);
    DataSet* dataSet() const { return m_model->dataSet(); }
    void setPrompt(Prompt* prompt) { m_model->setPrompt(prompt); }
    Prompt* prompt() const { return m_model->prompt(); }
    void setClock(const Clock* clock) { m_model->setClock(clock); }
    const Clock* clock() const { return m_model->clock(); }

    // ---- columns
    GridColumn* addColumn(const QString& name, const QString& fieldName);
    GridColumn* column(const QString& name) const { return m_model->column(name); }
    GridColumn* columnAt(int index) const { return m_model->columnAt(index); }
    GridColumn* columnForField(const QString& fieldName) const { return m_model->columnForField(fieldName); }
    int columnCount() const { return m_model->columnCount(); }
    QList<GridColumn*> columns() const;
    QList<GridColumn*> visibleColumnsInOrder() const override;
    void moveColumn(GridColumn* column, int visualPosition);

    // ---- data options of the view
    void setEditing(bool on);
    bool editing() const { return m_model->editing(); }
    void setInserting(bool on);
    bool inserting() const override { return m_inserting; }
    void setAppending(bool on) { m_appending = on; }
    bool appending() const override { return m_appending; }
    void setDeleting(bool on);
    bool deleting() const override { return m_deleting; }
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
    bool evenOddStyles() const override { return m_evenOdd; }
    // The background style `InactiveBackground` (the button-face colour) or none.
    void setInactiveBackground(bool on);
    bool inactiveBackground() const { return m_inactive; }
    // On: selected rows in the selection colours except the focused cell; off: only the focused cell.
    void setInvertSelect(bool on);
    bool invertSelect() const override { return m_invertSelect; }
    void setMultiSelect(bool on);
    bool multiSelect() const override { return m_multiSelect; }
    // Showing and hiding columns from the header's context menu.
    void setQuickCustomization(bool on) { m_quickCustomization = on; }
    bool quickCustomization() const { return m_quickCustomization; }
    void setDefaultColumnWidth(int pixels);
    using GridHost::emptyText;
    using GridHost::evenColor;

    // ---- sorting
    void sortBy(GridColumn* column, Qt::SortOrder order, bool addToSorting = false);
    void clearSorting() { m_model->clearSorting(); }

    // ---- grouping
    void groupBy(GridColumn* column, int level = -1) { m_model->groupBy(column, level); }
    void ungroup(GridColumn* column) { m_model->ungroup(column); }
    void clearGrouping() { m_model->clearGrouping(); }
    QList<GridColumn*> groupColumns() const;
    void expandAll();
    void collapseAll();
    // Recomputes groups, sums and rows (after a date mode change, for instance).
    void refreshLayout() { m_model->refreshLayout(); }

    // ---- summaries (footer and group footers; several per column allowed)
    void addFooterSummary(GridColumn* column, SummaryKind kind = SummaryKind::Sum,
                          const QString& format = {});
    void addGroupSummary(GridColumn* column, SummaryKind kind = SummaryKind::Sum, const QString& format = {});
    void clearSummaries();
    // The footer's value of a column's first summary (null when none); texts as the footer shows them.
    Value footerValue(GridColumn* column, int summary = 0) const
    {
        return m_model->footerValue(column, summary);
    }
    QString footerText(GridColumn* column) const { return m_model->footerText(column); }
    // What the footer shows under the column in its present width: a sum that does not fit as "#" marks.
    QString footerShownText(GridColumn* column) const;
    // Widens every shown column whose footer sums do not fit it, so that the footer and the group rows
    // (whose sums are smaller) read whole; a column is never narrowed. Called after new rows are shown,
    // not on every filter, so that widths do not jump while the user works.
    void widenToFooter();

    // ---- filter
    GridFilter filter() const { return m_model->filter(); }
    void setFilter(const GridFilter& filter) { m_model->setFilter(filter); } // also the filter row's texts
    void clearFilter() { m_model->clearFilter(); } // removes every condition; the filter goes off
    // Adds a group of "column LIKE pattern" conditions joined with OR, each with `displayText`.
    void addOrGroup(const QList<GridColumn*>& columns, const QString& pattern, const QString& displayText)
    {
        m_model->addOrGroup(columns, pattern, displayText);
    }
    void setFilterActive(bool on) { m_model->setFilterActive(on); }
    bool filterActive() const { return m_model->filter().active; }
    // The filter row's text of a column (a "LIKE text%" condition while not empty).
    void setFilterRowText(GridColumn* column, const QString& text)
    {
        m_model->setFilterRowText(column, text);
    }
    QString filterRowText(GridColumn* column) const { return m_model->filterRowText(column); }

    // ---- rows
    // The number of rows the view shows: without grouping the records that pass the filter; grouped, the
    // group rows plus the data rows of expanded groups.
    int rowCount() const { return m_model->shownRowCount(); }
    // The records (dataset rows) that pass the filter, in the view's order (grouped order when grouped).
    std::vector<int> recordsInViewOrder() const { return m_model->order(); }
    int focusedRecord() const;                                  // -1 on a group row or with no rows
    bool focusRecord(int record, GridColumn* column = nullptr); // expands its groups
    void focusFirstRow();
    GridColumn* focusedColumn() const override;
    void focusColumn(GridColumn* column) override;
    // The incremental-search highlight: the first `text.size()` characters of the focused cell of `column`.
    void setSearchHighlight(GridColumn* column, const QString& text);
    void clearSearchHighlight();
    QString searchHighlightText() const override { return m_searchText; }
    GridColumn* searchHighlightColumn() const override { return m_searchColumn; }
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
    // The selected data rows the user can see (none inside a collapsed group, no group row).
    std::vector<int> selectedShownRecords() const;
    // Asks "Sigurno zelite brisanje n selektovanih redova?" and then "Ako odgovorite potvrdno bice
    // izbrisano n selektovanih redova?"; both answered Yes, deletes the selection (an error is shown).
    // Returns the number deleted.
    int deleteSelectedAsking();
    // Asked once before the selected rows go (their records); false keeps them all.
    std::function<bool(const std::vector<int>& records)> beforeDeleteSelection;
    // True while deleteSelectedAsking() deletes what was confirmed (the dataset's handlers ask no more).
    bool deletingConfirmedSelection() const { return m_selectionConfirmed; }

    // ---- walk over the rows as displayed (spreadsheet export)
    // The visible columns in display order; group rows, data rows and footers in display order (see
    // GridModel::walk). `expandGroups` writes the rows of collapsed groups too, leaving the groups as the
    // user left them; `selectedOnly` writes only selected data rows and the groups holding them (all rows
    // when none is selected). The view's footer is written while it is shown.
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
    void navDelete(); // the focused data row, asking nothing; several selected rows: deleteSelectedAsking()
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
    void expansionChanged();  // groups expanded or collapsed (rows shown changed)
    // The rows shown changed in any way: rebuilt (data, filter, search, sorting, grouping, date modes),
    // rows added or removed, groups expanded or collapsed.
    void rowsShownChanged();
    void columnsChanged(); // shown, order, width or caption of a column changed

private:
    // GridHost
    QWidget* hostWidget() override { return this; }
    void navigate(Nav action) override;
    bool moveToNextCell() override;
    void appendFromKeyboard() override;
    void deleteFromKeyboard() override;
    void currentCellChanged(const QModelIndex& previous) override;
    void scrolled(bool horizontally) override;
    void headerDropped(GridColumn* column, const QPoint& inView) override;

    void syncSections();
    // The width a column is shown with: the user's, or its design width fitted to the view's font, widened
    // to the longest word of its caption (the header wraps the rest) and to the widest of its first rows.
    int shownWidth(const GridColumn* column) const;
    // The widest text of each column among the first rows of the data, measured when the data arrives.
    void measureContent();
    void changeEvent(QEvent* event) override;
    void syncFilterRowEditors();
    void beforeRebuild(bool keepFocus);
    void afterRebuild();
    void onColumnChanged(GridColumn* column, GridColumn::Change what);
    void onCurrentRowChanged(int row);
    void onStateChanged();
    void updateParts();
    void headerContextMenu(const QPoint& pos);
    void headerClicked(int section);
    GridColumn* firstFocusableColumn() const;

    GridModel* m_model = nullptr;
    GridTree* m_tree = nullptr;
    GridGroupBox* m_groupBox = nullptr;
    GridNavigator* m_navigator = nullptr;
    GridFooter* m_footer = nullptr;
    GridIndicator* m_indicator = nullptr;
    QList<QMetaObject::Connection> m_dsConnections;

    bool m_inserting = true;
    bool m_appending = false;
    bool m_deleting = true;
    bool m_confirmDelete = true;
    bool m_evenOdd = true;
    bool m_inactive = false;
    bool m_invertSelect = true;
    bool m_multiSelect = false;
    bool m_selectionConfirmed = false;
    bool m_quickCustomization = true;
    int m_defaultWidth = 64;
    bool m_syncing = false;
    int m_suppressCurrent = 0;
    std::vector<int> m_contentWidth; // per column, with the cell's padding; 0: nothing measured
    int m_keepRecord = -1;           // the focus saved across a rebuild
    GridColumn* m_keepColumn = nullptr;
    QString m_searchText;
    GridColumn* m_searchColumn = nullptr;
};

} // namespace kel
