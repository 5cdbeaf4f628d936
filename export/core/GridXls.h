#pragma once
// Writes the rows of a grid walk into an .xls workbook: the walk's columns become the sheet's columns
// (caption, width, and the display pattern made into the cells' number format), data cells keep their
// type (numbers stay numbers with their decimals, dates stay dates), group rows carry their caption in
// the first column, footers their sums.
#include "export/core/XlsWriter.h"
#include "workbench/core/GridWalk.h"

#include <memory>
#include <vector>

namespace kel
{

class ColumnStore;
class DataSet;

class GridXls : public GridRowVisitor
{
public:
    GridXls(const QString& path, const QString& sheetName);
    ~GridXls() override;

    // How a grid column is written.
    static XlsColumn describe(const GridColumn* column);

    void begin(const QList<GridColumn*>& columns) override;
    // Lookups and masks take the walk's texts; the others are read here straight from the record (typed,
    // or a text field's own text).
    GridCellNeed need(int index) const override;
    void groupRow(int level, const QString& caption) override;
    void dataRow(int level, int record, const QList<Value>& values, const QStringList& texts) override;
    void footerRow(int level, const QList<Value>& values, const QStringList& texts) override;

    // Writes the workbook over the target (the old file is replaced only when everything succeeded).
    bool finish();
    // The temporary file could not be created: the folder refuses files.
    bool openFailed() const { return m_openFailed; }
    QString errorString() const;
    int sheetCount() const;
    qint64 rowCount() const;

    // Called every 4,096 rows (progress display); may be empty.
    std::function<void(qint64 rows)> progress;

private:
    // Where a data cell comes from: the walk's text, or the record (typed, or a text field's text, which
    // is what such a column shows).
    enum class Cell : char { Text, Value, StoredText };
    struct Source {
        Cell how;
        int field = -1; // in m_data (read from the record)
    };
    void addCell(const Value& v, const QString& text, Cell how);
    void addStored(const ColumnStore& column, int record);

    QString m_path;
    QString m_sheet;
    std::unique_ptr<XlsWriter> m_writer;
    std::vector<Source> m_cells;     // per column
    const DataSet* m_data = nullptr; // the rows' dataset
    bool m_openFailed = false;
    qint64 m_rows = 0;
};

} // namespace kel
