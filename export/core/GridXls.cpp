/*
 * Receives the rows of a grid walk and passes them on to a workbook writer. The start of the walk
 * settles for each column whether its cells come from the walk's text or directly from the
 * dataset, and the later calls follow that table. The answer to what the walk must supply rests on
 * the same table, so texts are prepared just for the columns that use them. The rows go to the
 * writer as they arrive, and the target file is complete only after a successful finish.
 */
#include "export/core/GridXls.h"

#include "data/core/DataSet.h"
#include "data/core/Field.h"
#include "workbench/core/GridColumn.h"
#include "workbench/core/GridModel.h"

#include <algorithm>

namespace kel
{

namespace
{

// Null for a column without a field or without a dataset behind it; such a column is written as
// text.
const FieldDef* fieldOf(const GridColumn* c)
{
    const int f = c->fieldIndex();
    const DataSet* ds = c->model() ? c->model()->dataSet() : nullptr;
    return (f >= 0 && ds) ? &ds->field(f) : nullptr;
}

// Columns whose shown text is not their stored value are written as text.
bool writtenAsText(const GridColumn* c)
{
    return c->editor() == EditorKind::Lookup || c->editor() == EditorKind::Password;
}

} // namespace

GridXls::GridXls(const QString& path, const QString& sheetName) : m_path(path), m_sheet(sheetName) {}

GridXls::~GridXls() = default;

// Starts from a plain text column and gives it a type only when the stored value is also what the
// grid shows. A lookup over an integer field therefore stays text, since its number would mean
// nothing to the reader.
XlsColumn GridXls::describe(const GridColumn* c)
{
    XlsColumn x;
    x.caption = c->caption();
    // A column with no current width takes the one it was designed with.
    x.widthPixels = c->width() > 0 ? c->width() : c->designWidth();
    const FieldDef* f = fieldOf(c);
    if (!f || writtenAsText(c)) return x;
    switch (f->kind) {
    case FieldKind::Int16:
    case FieldKind::Int32:
    case FieldKind::Int64:
        x.kind = XlsColumnKind::Integer;
        break;
    case FieldKind::Double:
        x.kind = XlsColumnKind::Number;
        // A floating-point field carries no scale of its own, so two decimals are assumed; a
        // decimal field with scale 3 gets three.
        x.decimals = 2;
        break;
    case FieldKind::Decimal:
        x.kind = XlsColumnKind::Number;
        x.decimals = f->scale;
        break;
    case FieldKind::Date:
        x.kind = XlsColumnKind::Date;
        break;
    case FieldKind::Timestamp:
        x.kind = XlsColumnKind::DateTime;
        break;
    case FieldKind::Text:
        // Leaves before the display pattern is looked at, so a text column never gets a number
        // format.
        return x;
    }
    // Comes after the type is settled; an empty pattern leaves the format unset, and the kind and
    // decimals stand alone.
    const QString pattern = c->effectiveFormat();
    if (!pattern.isEmpty()) x.format = XlsWriter::formatFromPattern(pattern);
    return x;
}

// Must run before any row: it fills the table the row methods index by column position, so exactly
// one entry is added per column, in the walk's order.
void GridXls::begin(const QList<GridColumn*>& columns)
{
    QList<XlsColumn> described;
    m_cells.clear();
    m_data = nullptr;
    for (const GridColumn* c : columns) {
        described << describe(c);
        const FieldDef* f = fieldOf(c);
        // A value column has a field (describe() made it a text column otherwise); a text field shows its
        // stored text unless a lookup or a mask stands for it.
        const Cell how = described.last().kind != XlsColumnKind::Text ? Cell::Value
                         : (f && f->kind == FieldKind::Text && !writtenAsText(c)) ? Cell::StoredText
                                                                                  : Cell::Text;
        Source s{how};
        if (how != Cell::Text) {
            // One dataset pointer serves all columns, so the columns read from the record must
            // belong to the same dataset. It stays null when every cell is text.
            m_data = c->model()->dataSet();
            s.field = c->fieldIndex();
        }
        m_cells.push_back(s);
    }
    // The writer takes all column descriptions at once, so it can be created only after the loop.
    // The result of opening is kept, because the caller treats a folder that refuses the file
    // differently from a later failure.
    m_writer = std::make_unique<XlsWriter>(described, m_sheet);
    m_openFailed = !m_writer->open(m_path);
}

GridCellNeed GridXls::need(int index) const
{
    // An index beyond the table asks for text, as does any index before the walk has begun, when
    // the table is still empty.
    const bool text = size_t(index) >= m_cells.size() || m_cells[size_t(index)].how == Cell::Text;
    return text ? GridCellNeed::Text : GridCellNeed::Nothing;
}

// Reads the column's raw storage without making a Value for each cell, which matters in grids of
// many thousand rows. The null test has to come first, because the raw readers below return a bare
// number or text.
void GridXls::addStored(const ColumnStore& c, int record)
{
    if (c.isNull(record)) {
        m_writer->addEmpty();
        return;
    }
    switch (c.kind()) {
    case FieldKind::Int16:
    case FieldKind::Int32:
    case FieldKind::Int64:
        m_writer->addInteger(c.rawInt(record));
        break;
    case FieldKind::Decimal:
        // A decimal is passed as whole units with its scale, so 12345 at scale 2 stands for 123.45
        // and no rounding through floating point occurs here.
        m_writer->addDecimal(c.rawInt(record), c.scale());
        break;
    case FieldKind::Double:
        m_writer->addNumber(c.rawDouble(record));
        break;
    case FieldKind::Date:
        m_writer->addWallTime(c.rawInt(record), false);
        break;
    case FieldKind::Timestamp:
        m_writer->addWallTime(c.rawInt(record), true);
        break;
    case FieldKind::Text:
        m_writer->addText(c.rawText(record));
        break;
    }
}

// The counterpart for values already taken out of storage: cells of a row being edited and footer
// sums. A null value is written as the text passed along, which is empty for an edited cell.
void GridXls::addCell(const Value& v, const QString& text, Cell how)
{
    if (how == Cell::Text || v.isNull()) {
        m_writer->addText(text);
        return;
    }
    switch (v.type()) {
    case Value::Type::Null:
        m_writer->addEmpty();
        break;
    case Value::Type::Int:
        m_writer->addInteger(v.toInt());
        break;
    case Value::Type::Double:
        m_writer->addNumber(v.toDouble());
        break;
    case Value::Type::Decimal:
        m_writer->addDecimal(v.decimal().units, v.decimal().scale);
        break;
    case Value::Type::Date:
        m_writer->addDate(v.toDate());
        break;
    case Value::Type::Timestamp:
        m_writer->addWallTime(v.wallMs(), true);
        break;
    case Value::Type::Text:
        m_writer->addText(text);
        break;
    }
}

void GridXls::groupRow(int level, const QString& caption)
{
    // Without a started walk there is no writer, so the row is dropped.
    if (!m_writer) return;
    m_writer->beginRow(XlsRowKind::Group);
    m_writer->addText(caption);
    m_writer->endRow();
}

void GridXls::dataRow(int, int record, const QList<Value>&, const QStringList& texts)
{
    if (!m_writer) return;
    m_writer->beginRow(XlsRowKind::Data);
    // A row being edited shows its edit buffer: its cells are read through the dataset.
    const bool buffered = m_data && m_data->isEditing() && m_data->currentRow() == record;
    // The shorter of the two lists sets the limit, so neither the texts nor the table is read past
    // its end.
    const qsizetype n = std::min(texts.size(), qsizetype(m_cells.size()));
    for (qsizetype i = 0; i < n; ++i) {
        const Source& s = m_cells[size_t(i)];
        if (s.how == Cell::Text)
            m_writer->addText(texts[i]);
        else if (!buffered)
            addStored(m_data->column(s.field), record);
        else if (s.how == Cell::Value)
            addCell(m_data->cell(record, s.field), QString(), Cell::Value);
        else
            m_writer->addText(m_data->cell(record, s.field).toString());
    }
    m_writer->endRow();
    // Only data rows are counted, not groups or footers. An export of 50,001 rows reports 12
    // times, the last at 49,152.
    if (++m_rows % 4096 == 0 && progress) progress(m_rows);
}

void GridXls::footerRow(int, const QList<Value>& values, const QStringList& texts)
{
    if (!m_writer) return;
    m_writer->beginRow(XlsRowKind::Footer);
    for (qsizetype i = 0; i < values.size(); ++i) {
        // A missing text reads as empty here instead of failing, so the values alone set the
        // number of cells.
        const QString text = texts.value(i);
        // A single numeric sum is written as its number; several summaries of one column as their texts.
        const bool single = !text.contains(u'\n');
        const Value& v = values[i];
        const bool numeric = v.type() == Value::Type::Int || v.type() == Value::Type::Double ||
                             v.type() == Value::Type::Decimal;
        if (single && numeric)
            addCell(v, text, Cell::Value);
        else
            m_writer->addText(text);
    }
    m_writer->endRow();
}

bool GridXls::finish()
{
    // False also when no walk has begun, so an export that never started is not reported as
    // written.
    if (!m_writer) return false;
    return m_writer->finish();
}

QString GridXls::errorString() const
{
    // Can be asked after a failed opening too, since the writer is kept then; before a walk there
    // is none and the text is empty.
    return m_writer ? m_writer->errorString() : QString();
}

int GridXls::sheetCount() const
{
    return m_writer ? m_writer->sheetCount() : 0;
}

qint64 GridXls::rowCount() const
{
    return m_writer ? m_writer->rowCount() : 0;
}

} // namespace kel
