#pragma once
// What the inner parts of a grid (item view, header with the filter row, delegate, group-by box, footer,
// row indicator, navigator) need from their GridView beyond its public interface: a handful of keyboard
// actions and notifications. GridView implements it; the parts hold a GridHost and nothing else.
#include <QPoint>

namespace kel
{

class GridView;
class GridModel;
class GridColumn;

class GridHost
{
public:
    virtual GridView* view() const = 0;
    virtual GridModel* model() const = 0;

    // Enter outside an editor: the next focusable cell, or the first cell of the next row.
    virtual bool moveToNextCell() = 0;
    // Insert, or Down below the last row while appending is allowed: a new row.
    virtual void appendFromKeyboard() = 0;
    // Ctrl+Delete: delete the focused row, asking first when the view asks.
    virtual void deleteFromKeyboard() = 0;
    // The item view's current cell moved (by the user or by the program).
    virtual void currentCellChanged() = 0;
    // The item view scrolled; `horizontally` when columns moved sideways.
    virtual void scrolled(bool horizontally) = 0;
    // A column header was dragged out of the header and let go at `inView` (GridView coordinates).
    virtual void headerDropped(GridColumn* column, const QPoint& inView) = 0;

protected:
    ~GridHost() = default;
};

} // namespace kel
