#pragma once
// One worksheet of an .xls workbook: its cell records, written row by row into row blocks of 32 rows (ROW
// records, the cells, a DBCELL), and the records before and after them.
#include "export/core/XlsRecords.h"
#include "export/core/XlsWriter.h"

#include <QList>
#include <QString>

#include <array>
#include <vector>

namespace kel::xls
{

class Worksheet
{
public:
    explicit Worksheet(QString name);

    const QString& name() const { return m_name; }
    uint32_t rows() const { return m_rows; } // rows ended so far; the open row has this index
    const Bytes& cells() const { return m_cells; }

    // Cells of the open row, each at its column, left to right. A run of RK numbers or of blanks becomes
    // one MULRK or MULBLANK record.
    void label(int col, uint16_t xf, uint32_t sst);
    void number(int col, uint16_t xf, double v); // NaN and infinities: #NUM!
    void rk(int col, uint16_t xf, uint32_t rk) { putRun(RkRun, col, xf, rk); }
    void blank(int col, uint16_t xf) { putRun(BlankRun, col, xf, 0); }

    void beginRow();
    void endRow();
    // Moves the finished rows of the open row block into the sheet's cells.
    void flushBlock();

    // The records before the cells (BOF, INDEX, ..., DIMENSIONS) for a sheet whose BOF stands at stream
    // position `start`, and those after them (WINDOW2, PANE, SELECTION, EOF).
    // `widths`: each column's width in 1/256 of a digit.
    void writeHead(Bytes& out, size_t start, const std::vector<int>& widths) const;
    static void writeTail(Bytes& out, bool first);

    // Number in RK form: a 30-bit integer or the top 30 bits of a double, optionally divided by 100.
    static bool toRk(double v, uint32_t& rk);

private:
    enum RunKind { NoRun, RkRun, BlankRun };
    static constexpr int kRowsPerBlock = 32;

    void putRun(RunKind kind, int col, uint16_t xf, uint32_t rk);
    void flushRun();
    uint8_t* cell(uint16_t type, unsigned length, int col, uint16_t xf);

    QString m_name;
    Bytes m_cells;                   // row blocks: ROW records, cells, DBCELL
    std::vector<uint32_t> m_dbCells; // DBCELL positions within `m_cells`
    uint32_t m_rows = 0;

    // The open row block and row.
    Bytes m_block;
    struct RowSpan {
        uint16_t first, last1;
        uint32_t start; // of its first cell in m_block
    };
    std::array<RowSpan, kRowsPerBlock> m_spans{};
    int m_blockRows = 0;
    int m_rowFirst = -1;
    int m_rowLast1 = 0;
    uint32_t m_rowStart = 0;

    RunKind m_run = NoRun;
    int m_runStart = 0;
    int m_runCount = 0;
    std::array<uint16_t, XlsWriter::MaxColumns> m_runXf{};
    std::array<uint32_t, XlsWriter::MaxColumns> m_runRk{};
};

} // namespace kel::xls
