#pragma once
// The walk over a grid's rows as they are displayed: group rows, data rows and footers in display order,
// with stored values and shown texts. The spreadsheet export and anything else that writes out what the
// grid shows takes its rows from here (GridModel::walk, or GridView::walk for the rows a user sees).
#include "data/core/Value.h"

#include <QList>
#include <QStringList>

namespace kel
{

class GridColumn;

// The kind of a row in a walk over the rows as displayed.
enum class GridRowKind { Group, Data, GroupFooter, Footer };

// What the data rows of a walk carry for one column.
enum class GridCellNeed {
    ValueAndText, // the stored value and the text shown
    Text,         // the text shown only (the value is left null)
    Nothing,      // neither: the visitor reads the cell itself from the record (value null, text empty)
};

// Receives the rows of a walk. `columns` are the columns written, in display order.
class GridRowVisitor
{
public:
    virtual ~GridRowVisitor() = default;
    virtual void begin(const QList<GridColumn*>& columns) { Q_UNUSED(columns) }
    // What data rows carry for the column at `index` of begin()'s columns, asked once after begin().
    // Leaving out what a visitor does not use spares making a value and formatting a text per cell.
    virtual GridCellNeed need(int index) const
    {
        Q_UNUSED(index)
        return GridCellNeed::ValueAndText;
    }
    // A group row: its level (0 = outermost) and caption ("Zaposleni : Radnik 1").
    virtual void groupRow(int level, const QString& caption) = 0;
    // A data row: the dataset row, the values (stored values, null when empty; a password's value is
    // always null) and the texts shown (a check box's text is its stored value), each as need() asked.
    // The same lists are filled again for the next row: a visitor that keeps them keeps a copy (they
    // are implicitly shared).
    virtual void dataRow(int level, int record, const QList<Value>& values, const QStringList& texts) = 0;
    // A footer (level < 0: the view's footer; otherwise the footer of a group at that level).
    // Per column: the first summary's value and the summaries' texts (several joined by a line feed).
    virtual void footerRow(int level, const QList<Value>& values, const QStringList& texts) = 0;
    virtual void end() {}
};

} // namespace kel
