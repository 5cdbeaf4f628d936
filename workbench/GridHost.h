#pragma once
// What the inner parts of a grid (item view, header with the filter row, delegate, group-by box, footer,
// row indicator, navigator) need from their GridView: its model, its item view, the options that change
// how they draw and act, a handful of keyboard and navigator actions, and notifications. GridView
// implements it; the parts hold a GridHost and nothing else, and never see the view itself.
#include <QColor>
#include <QList>
#include <QModelIndex>
#include <QPoint>
#include <QString>

class QTreeView;
class QWidget;

namespace kel
{

class GridModel;
class GridColumn;

class GridHost
{
public:
    virtual GridModel* model() const = 0;
    // The inner item view, and the grid as a widget (the frame that map coordinates and carries
    // transient widgets such as the header's drag label).
    virtual QTreeView* tableView() const = 0;
    virtual QWidget* hostWidget() = 0;

    // Options of the view the parts follow.
    virtual bool evenOddStyles() const = 0;
    virtual bool invertSelect() const = 0;
    virtual bool multiSelect() const = 0;
    virtual bool inserting() const = 0;
    virtual bool appending() const = 0;
    virtual bool deleting() const = 0;
    virtual QList<GridColumn*> visibleColumnsInOrder() const = 0;
    virtual GridColumn* focusedColumn() const = 0;
    virtual void focusColumn(GridColumn* column) = 0;
    // The incremental-search highlight the delegate draws.
    virtual QString searchHighlightText() const = 0;
    virtual GridColumn* searchHighlightColumn() const = 0;

    // The navigator's buttons.
    enum class Nav { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh };
    virtual void navigate(Nav action) = 0;

    // Enter outside an editor: the next focusable cell, or the first cell of the next row.
    virtual bool moveToNextCell() = 0;
    // Insert, or Down below the last row while appending is allowed: a new row.
    virtual void appendFromKeyboard() = 0;
    // Ctrl+Delete: delete the focused row, asking first when the view asks.
    virtual void deleteFromKeyboard() = 0;
    // The item view's current cell moved (by the user or by the program) from `previous`.
    virtual void currentCellChanged(const QModelIndex& previous) = 0;
    // The item view scrolled; `horizontally` when columns moved sideways.
    virtual void scrolled(bool horizontally) = 0;
    // A column header was dragged out of the header and let go at `inView` (hostWidget() coordinates).
    virtual void headerDropped(GridColumn* column, const QPoint& inView) = 0;

    // Even rows are drawn in this colour while evenOddStyles() is on.
    static QColor evenColor() { return QColor(232, 232, 232); }
    // What an empty grid shows.
    static QString emptyText() { return QStringLiteral("<Nema podataka za priikaz>"); }

protected:
    ~GridHost() = default;
};

} // namespace kel
