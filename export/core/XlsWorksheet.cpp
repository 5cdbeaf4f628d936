/*
 * Builds one worksheet's BIFF records while rows arrive in order. Cells collect in m_block, with
 * neighbouring small numbers or blanks held back as a run; endRow() notes where the row's cells
 * begin, and flushBlock() moves a group of rows to m_cells as ROW records, cell records and a
 * DBCELL. writeHead() needs the final row count and DBCELL offsets, so it comes after the last
 * flushBlock(), although its output precedes the cells in the stream. writeTail() supplies the
 * view settings and the closing EOF.
 */
#include "export/core/XlsWorksheet.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kel::xls
{

Worksheet::Worksheet(QString name) : m_name(std::move(name))
{
    m_cells.reserve(1 << 20);
}

// Packs a double into the 4-byte RK form if it can be read back unchanged, else returns false. The
// low two bits tell the form: bit 1 marks a 30-bit integer, bit 0 a value to be divided by 100. So
// 5 becomes (5 << 2) | 2 = 22, 0.5 keeps its top bits as 0x3FE00000, and 12.34 becomes (1234 << 2)
// | 3 = 4939.
bool Worksheet::toRk(double v, uint32_t& rk)
{
    // The double itself when its low 34 bits are zero: RK keeps its top 30 bits.
    const auto topBits = [v, &rk] {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        if ((bits & 0x3FFFFFFFFULL) != 0) return false;
        rk = uint32_t(bits >> 32);
        return true;
    };
    // The limits are those of a signed 30-bit integer, -2^29 to 2^29 - 1, and also keep the
    // int32_t cast below defined. A larger value such as 2^30 can still fit by its top bits.
    if (!(v >= -536870912.0 && v <= 536870911.0)) return topBits();
    const auto i = int32_t(v);
    if (double(i) == v) {
        rk = (uint32_t(i) << 2) | 2;
        return true;
    }
    if (topBits()) return true;
    const double hundred = v * 100.0;
    if (hundred >= -536870912.0 && hundred <= 536870911.0) {
        const auto n = int32_t(std::lround(hundred));
        // Repeats the division a reader will do, so a value that rounding would alter is refused
        // and ends up as a full NUMBER.
        if (double(n) / 100.0 == v) {
            rk = (uint32_t(n) << 2) | 3;
            return true;
        }
    }
    return false;
}

// A single-cell record: row, column, XF, then `length - 6` bytes of value that the caller fills in.
uint8_t* Worksheet::cell(uint16_t type, unsigned length, int col, uint16_t xf)
{
    // A pending run holds cells further left, so it has to be written before this record to keep
    // the row in column order.
    if (m_run != NoRun) flushRun();
    uint8_t* p = m_block.record(type, length);
    put16(p, uint16_t(m_rows));
    put16(p + 2, unsigned(col));
    put16(p + 4, xf);
    // The first column is set once and the last by each cell, so the span is right only if cells
    // arrive from left to right.
    if (m_rowFirst < 0) m_rowFirst = col;
    m_rowLast1 = col + 1;
    return p + 6;
}

void Worksheet::label(int col, uint16_t xf, uint32_t sst)
{
    put32(cell(rLabelSst, 10, col, xf), sst);
}

void Worksheet::number(int col, uint16_t xf, double v)
{
    uint32_t rk;
    if (!std::isfinite(v)) {
        uint8_t* p = cell(rBoolErr, 8, col, xf);
        put8(p, 0x24); // #NUM!
        // 1 marks the byte before it as an error code; 0 would make it a boolean.
        put8(p + 1, 1);
    } else if (toRk(v, rk)) {
        putRun(RkRun, col, xf, rk);
    } else {
        putF64(cell(rNumber, 14, col, xf), v);
    }
}

// Adds a cell to the pending run, or starts a new run when the kind changes or a column is
// skipped. Nothing reaches m_block until flushRun().
void Worksheet::putRun(RunKind kind, int col, uint16_t xf, uint32_t rk)
{
    if (m_run != kind || m_runStart + m_runCount != col) {
        if (m_run != NoRun) flushRun();
        m_run = kind;
        m_runStart = col;
        m_runCount = 0;
    }
    m_runXf[size_t(m_runCount)] = xf;
    m_runRk[size_t(m_runCount)] = rk;
    ++m_runCount;
    if (m_rowFirst < 0) m_rowFirst = col;
    m_rowLast1 = col + 1;
}

// Writes the pending run as a single-cell record or as one MUL record, which stores row and first
// column once and ends with the last column. Three RK cells from column 2 take 6 + 6 * 3 = 24
// bytes and end with column 4.
void Worksheet::flushRun()
{
    const auto n = unsigned(m_runCount);
    const auto row = uint16_t(m_rows);
    if (m_run == RkRun) {
        if (n == 1) {
            uint8_t* p = m_block.record(rRk, 10);
            put16(p, row);
            put16(p + 2, unsigned(m_runStart));
            put16(p + 4, m_runXf[0]);
            put32(p + 6, m_runRk[0]);
        } else {
            uint8_t* p = m_block.record(rMulRk, 6 + 6 * n);
            put16(p, row);
            put16(p + 2, unsigned(m_runStart));
            p += 4;
            for (unsigned i = 0; i < n; ++i, p += 6) {
                put16(p, m_runXf[i]);
                put32(p + 2, m_runRk[i]);
            }
            put16(p, unsigned(m_runStart) + n - 1);
        }
    } else if (m_run == BlankRun) {
        if (n == 1) {
            uint8_t* p = m_block.record(rBlank, 6);
            put16(p, row);
            put16(p + 2, unsigned(m_runStart));
            put16(p + 4, m_runXf[0]);
        } else {
            uint8_t* p = m_block.record(rMulBlank, 6 + 2 * n);
            put16(p, row);
            put16(p + 2, unsigned(m_runStart));
            p += 4;
            for (unsigned i = 0; i < n; ++i, p += 2)
                put16(p, m_runXf[i]);
            put16(p, unsigned(m_runStart) + n - 1);
        }
    }
    m_run = NoRun;
    m_runCount = 0;
}

void Worksheet::beginRow()
{
    m_rowFirst = -1;
    m_rowLast1 = 0;
    m_rowStart = uint32_t(m_block.size());
}

void Worksheet::endRow()
{
    // Must come before ++m_rows, as flushRun() stamps the records with the current row number.
    if (m_run != NoRun) flushRun();
    RowSpan& span = m_spans[size_t(m_blockRows)];
    // A row without cells gets the span 0 to 0; last1 is one past the last column.
    span.first = uint16_t(std::max(m_rowFirst, 0));
    span.last1 = uint16_t(m_rowFirst < 0 ? 0 : m_rowLast1);
    span.start = m_rowStart;
    ++m_blockRows;
    ++m_rows;
    if (m_blockRows == kRowsPerBlock) flushBlock();
}

// Writes the collected rows as one block. endRow() calls it when a block is full; a shorter last
// block needs a call of its own, and with no rows pending the call does nothing.
void Worksheet::flushBlock()
{
    if (m_blockRows == 0) return;
    // m_rows already counts the rows of this block: with 40 rows in total and 8 pending, they are
    // rows 32 to 39.
    const uint32_t firstRow = m_rows - uint32_t(m_blockRows);
    const size_t blockStart = m_cells.size();
    for (int i = 0; i < m_blockRows; ++i) {
        const RowSpan& span = m_spans[size_t(i)];
        uint8_t* p = m_cells.record(rRow, 16);
        put16(p, firstRow + uint32_t(i));
        put16(p + 2, span.first);
        put16(p + 4, span.last1);
        put16(p + 6, 0x00FF); // default height
        put16(p + 8, 0);
        put16(p + 10, 0);
        put16(p + 12, 0x0100);
        put16(p + 14, kDefaultCellXf);
    }
    const size_t cellsStart = m_cells.size();
    m_cells.append(m_block.data(), m_block.size());
    // DBCELL: back to the first ROW record, then to each row's first cell.
    const size_t dbCell = m_cells.size();
    uint8_t* p = m_cells.record(rDbCell, unsigned(4 + 2 * m_blockRows));
    put32(p, uint32_t(dbCell - blockStart));
    p += 4;
    size_t previous = blockStart + 20; // the end of the first ROW record
    for (int i = 0; i < m_blockRows; ++i, p += 2) {
        const size_t at = cellsStart + m_spans[size_t(i)].start;
        // Each offset is relative to the previous row's first cell, the first one to the end of
        // the first ROW record. With two rows whose first has 30 bytes of cells, the offsets are
        // 40 - 20 = 20 and then 30.
        put16(p, unsigned(at - previous));
        previous = at;
    }
    // Still an offset into m_cells; writeHead() turns it into a stream position.
    m_dbCells.push_back(uint32_t(dbCell));
    m_block.clear();
    m_blockRows = 0;
}

// `start` is the stream position of the first byte of `out`, and the contents of m_cells are
// expected to follow this head directly. Positions in INDEX rest on both.
void Worksheet::writeHead(Bytes& out, size_t start, const std::vector<int>& widths) const
{
    const int ncols = std::min(int(widths.size()), XlsWriter::MaxColumns);
    putBof(out, 0x0010);
    const auto blocks = unsigned(m_dbCells.size());
    uint8_t* index = out.record(rIndex, 16 + 4 * blocks);
    // Kept as an offset because later records may make the buffer grow and move, which would leave
    // `index` dangling.
    const size_t indexAt = size_t(index - out.data());
    put32(index, 0);
    put32(index + 4, 0);
    put32(index + 8, m_rows);

    putSimple(out, rCalcMode, 1);
    putSimple(out, rCalcCount, 100);
    putSimple(out, rCalcRefMode, 1);
    putSimple(out, rCalcIter, 0);
    putF64(out.record(rCalcDelta, 8), 0.001);
    putSimple(out, rCalcSaveRecalc, 1);
    putSimple(out, rPrintRowCol, 0);
    putSimple(out, rPrintGrid, 0);
    putSimple(out, rGridSet, 1);
    std::memset(out.record(rGuts, 8), 0, 8);
    {
        uint8_t* p = out.record(rDefaultRowHeight, 4);
        put16(p, 0);
        put16(p + 2, 0x00FF);
    }
    putSimple(out, rWsBool, 0x04C1);
    out.record(rHeader, 0);
    out.record(rFooter, 0);
    putSimple(out, rHCenter, 0);
    putSimple(out, rVCenter, 0);
    {
        uint8_t* p = out.record(rSetup, 34);
        put16(p, 9);        // A4
        put16(p + 2, 100);  // scale
        put16(p + 4, 1);    // first page number
        put16(p + 6, 1);    // fit to width
        put16(p + 8, 1);    // fit to height
        put16(p + 10, 0);   // landscape, printer settings valid
        put16(p + 12, 600); // dpi
        put16(p + 14, 600);
        putF64(p + 16, 0.5); // header margin, inches
        putF64(p + 24, 0.5); // footer margin
        put16(p + 32, 1);    // copies
    }
    const size_t defColWidthAt = out.size();
    putSimple(out, rDefColWidth, 8);
    for (int c = 0; c < ncols; ++c) {
        uint8_t* p = out.record(rColInfo, 12);
        put16(p, unsigned(c));
        put16(p + 2, unsigned(c));
        put16(p + 4, unsigned(widths[size_t(c)]));
        put16(p + 6, kDefaultCellXf);
        put16(p + 8, 0x0002); // width set by the user (not the default)
        put16(p + 10, 0);
    }
    {
        uint8_t* p = out.record(rDimensions, 14);
        put32(p, 0);
        // Row and column ends are one past the last used, so the row count serves as is.
        put32(p + 4, m_rows);
        put16(p + 8, 0);
        put16(p + 10, m_rows ? unsigned(ncols) : 0);
        put16(p + 12, 0);
    }
    // The index points at DefColWidth and at each row block's DBCELL, as stream positions.
    index = out.data() + indexAt;
    put32(index + 12, uint32_t(start + defColWidthAt));
    // Valid only once the head is complete: one more record after this line would shift the cells
    // and make the DBCELL positions wrong.
    const size_t cellsAt = start + out.size();
    for (unsigned i = 0; i < blocks; ++i)
        put32(index + 16 + 4 * i, uint32_t(cellsAt + m_dbCells[i]));
}

void Worksheet::writeTail(Bytes& out, bool first)
{
    {
        uint8_t* p = out.record(rWindow2, 18);
        // Grid lines, headers, zeros, automatic grid colour, outline symbols, caption row frozen;
        // the first sheet is the selected and shown one.
        put16(p, 0x01BE | (first ? 0x0600 : 0));
        put16(p + 2, 0); // top row
        put16(p + 4, 0); // left column
        put16(p + 6, 64);
        put16(p + 8, 0);
        put16(p + 10, 0);
        put16(p + 12, 0);
        put16(p + 14, 0);
        put16(p + 16, 0);
    }
    {
        uint8_t* p = out.record(rPane, 10);
        // WINDOW2 sets the frozen flag, so the split is counted in columns and rows here, not in
        // twips.
        put16(p, 0);     // no columns frozen
        put16(p + 2, 1); // one row frozen
        put16(p + 4, 1); // first row shown below it
        put16(p + 6, 0);
        put8(p + 8, 2); // the lower pane is active
        put8(p + 9, 0);
    }
    {
        uint8_t* p = out.record(rSelection, 15);
        put8(p, 2);      // lower pane
        put16(p + 1, 1); // active cell A2
        put16(p + 3, 0);
        put16(p + 5, 0);
        put16(p + 7, 1); // one range: A2
        put16(p + 9, 1);
        put16(p + 11, 1);
        put8(p + 13, 0);
        put8(p + 14, 0);
    }
    out.record(rEof, 0);
}

} // namespace kel::xls
