#include "export/core/XlsWriter.h"

#include "export/core/XlsBytes.h"
#include "export/core/XlsStringTable.h"

#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace kel
{

using namespace xls;

namespace
{

// Record types.
enum : uint16_t {
    rBof = 0x0809,
    rEof = 0x000A,
    rInterfaceHdr = 0x00E1,
    rMms = 0x00C1,
    rInterfaceEnd = 0x00E2,
    rWriteAccess = 0x005C,
    rCodePage = 0x0042,
    rDsf = 0x0161,
    rRRTabId = 0x013D,
    rWinProtect = 0x0019,
    rProtect = 0x0012,
    rPassword = 0x0013,
    rProt4Rev = 0x01AF,
    rProt4RevPass = 0x01BC,
    rWindow1 = 0x003D,
    rBackup = 0x0040,
    rHideObj = 0x008D,
    rDate1904 = 0x0022,
    rCalcPrecision = 0x000E,
    rRefreshAll = 0x01B7,
    rBookBool = 0x00DA,
    rFont = 0x0031,
    rFormat = 0x041E,
    rXf = 0x00E0,
    rStyle = 0x0293,
    rBoundSheet = 0x0085,
    rCountry = 0x008C,
    rIndex = 0x020B,
    rCalcMode = 0x000D,
    rCalcCount = 0x000C,
    rCalcRefMode = 0x000F,
    rCalcIter = 0x0011,
    rCalcDelta = 0x0010,
    rCalcSaveRecalc = 0x005F,
    rPrintRowCol = 0x002A,
    rPrintGrid = 0x002B,
    rGridSet = 0x0082,
    rGuts = 0x0080,
    rDefaultRowHeight = 0x0225,
    rWsBool = 0x0081,
    rHeader = 0x0014,
    rFooter = 0x0015,
    rHCenter = 0x0083,
    rVCenter = 0x0084,
    rSetup = 0x00A1,
    rDefColWidth = 0x0055,
    rColInfo = 0x007D,
    rDimensions = 0x0200,
    rRow = 0x0208,
    rDbCell = 0x00D7,
    rLabelSst = 0x00FD,
    rNumber = 0x0203,
    rRk = 0x027E,
    rMulRk = 0x00BD,
    rBlank = 0x0201,
    rMulBlank = 0x00BE,
    rBoolErr = 0x0205,
    rWindow2 = 0x023E,
    rPane = 0x0041,
    rSelection = 0x001D,
};

constexpr int kRowsPerBlock = 32;
constexpr uint16_t kDefaultCellXf = 15;
constexpr int kFirstCustomFormat = 164;
constexpr unsigned kBoldFont = 5; // font index 4 does not exist in BIFF: the fifth FONT record is index 5
constexpr size_t kMinWorkbookStream = 4096; // keeps the workbook out of the container's mini stream

// Colour indices of the default palette.
constexpr unsigned kSilver = 22;      // #C0C0C0
constexpr unsigned kTurquoise = 41;   // #CCFFFF
constexpr unsigned kLightYellow = 43; // #FFFF99
constexpr unsigned kBlack = 8;

enum Style { Plain, Caption, Group, Footer, StyleCount };
enum ValueClass { TextValue, NumberValue, DateValue, DateTimeValue, ClassCount };

const QString kDefaultDateFormat = QStringLiteral("dd.mm.yyyy");
const QString kDefaultDateTimeFormat = QStringLiteral("dd.mm.yyyy hh:mm");

// Julian day of 1899-12-30, day 0 of Excel's 1900 date system for dates from 1900-03-01 on.
constexpr qint64 kSerialEpochJd = 2415019;
constexpr qint64 kFirstJd = 2415021;     // 1900-01-01, serial 1
constexpr qint64 kMarch1900Jd = 2415080; // 1900-03-01, serial 61 (Excel counts a 29 February 1900)
constexpr qint64 kLastJd = 5373484;      // 9999-12-31
constexpr qint64 kMsPerDay = 86400000;

double serialOfDay(qint64 jd)
{
    if (jd < kFirstJd || jd > kLastJd) return std::nan("");
    return double(jd >= kMarch1900Jd ? jd - kSerialEpochJd : jd - kSerialEpochJd - 1);
}

// RK: a 30-bit integer or the top 30 bits of a double, optionally divided by 100.
bool toRk(double v, uint32_t& rk)
{
    if (v >= -536870912.0 && v <= 536870911.0) {
        const auto i = int32_t(v);
        if (double(i) == v) {
            rk = (uint32_t(i) << 2) | 2;
            return true;
        }
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        if ((bits & 0x3FFFFFFFFULL) == 0) {
            rk = uint32_t(bits >> 32);
            return true;
        }
        const double hundred = v * 100.0;
        if (hundred >= -536870912.0 && hundred <= 536870911.0) {
            const auto n = int32_t(std::lround(hundred));
            if (double(n) / 100.0 == v) {
                rk = (uint32_t(n) << 2) | 3;
                return true;
            }
        }
        return false;
    }
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    if ((bits & 0x3FFFFFFFFULL) == 0) {
        rk = uint32_t(bits >> 32);
        return true;
    }
    return false;
}

int builtinFormat(const QString& code)
{
    static const QHash<QString, int> builtins = {
        {QStringLiteral("General"), 0}, {QStringLiteral("0"), 1},        {QStringLiteral("0.00"), 2},
        {QStringLiteral("#,##0"), 3},   {QStringLiteral("#,##0.00"), 4}, {QStringLiteral("0%"), 9},
        {QStringLiteral("0.00%"), 10},  {QStringLiteral("@"), 49},
    };
    return builtins.value(code, -1);
}

// Excel refuses a sheet name that begins or ends with an apostrophe; blanks around it are dropped too, until
// neither is left (" 'a' " gives "a").
QString trimSheetName(QString s)
{
    for (qsizetype before = -1; before != s.size();) {
        before = s.size();
        s = s.trimmed();
        while (s.startsWith(u'\''))
            s.remove(0, 1);
        while (s.endsWith(u'\''))
            s.chop(1);
    }
    return s;
}

QString cleanSheetName(const QString& name)
{
    QString s;
    s.reserve(name.size());
    for (QChar c : name) {
        if (c.unicode() < 0x20) continue;
        s += QStringLiteral(":\\/?*[]").contains(c) ? QChar(u'_') : c;
    }
    s = trimSheetName(s);
    if (s.isEmpty()) s = QStringLiteral("Sheet1");
    if (s.compare(QLatin1String("History"), Qt::CaseInsensitive) == 0) s += u'_'; // reserved by Excel
    return s;
}

// Cuts text to at most `limit` UTF-16 units without splitting a surrogate pair.
QStringView cutAt(QStringView s, qsizetype limit)
{
    if (s.size() <= limit) return s;
    if (limit > 0 && s.at(limit - 1).isHighSurrogate()) --limit;
    return s.first(limit);
}

// GObject handles released on scope exit.
template <typename T> struct GRef {
    T* p = nullptr;
    GRef() = default;
    explicit GRef(T* o) : p(o) {}
    GRef(const GRef&) = delete;
    GRef& operator=(const GRef&) = delete;
    ~GRef()
    {
        if (p) g_object_unref(p);
    }
};

QString gsfError(GsfOutput* o)
{
    const GError* e = o ? gsf_output_error(o) : nullptr;
    return e && e->message ? QString::fromUtf8(e->message) : QString();
}

} // namespace

// ---------------------------------------------------------------------------------------------------------

class XlsWriter::Impl
{
public:
    Impl(QList<XlsColumn> columns, const QString& sheetName);

    bool open(const QString& path);
    bool finish();
    void cancel();

    void beginRow(Style style);
    void endRow();

    void text(QStringView s);
    void number(double v, ValueClass cls = NumberValue);
    void empty()
    {
        if (cellOk()) {
            if (m_style != Plain) putBlank(xfFor(TextValue));
            ++m_col;
        }
    }
    void dateTime(qint64 jd, qint64 msInDay, bool withTime);

    bool cellOk() const { return m_inRow && m_col < m_ncols; }
    void skip()
    {
        if (m_inRow) ++m_col;
    }

    // --- state ---
    QList<XlsColumn> m_columns;
    int m_ncols = 0;
    QString m_baseName;
    QString m_path;
    QString m_error;
    std::unique_ptr<QSaveFile> m_file;
    bool m_open = false;
    qint64 m_rowCount = 0;
    int m_cut = 0;
    int m_sheetCount = 0;

    // Formats and cell styles.
    QStringList m_customFormats;
    QHash<QString, int> m_formatIndex;
    struct XfSpec {
        uint16_t format;
        Style style;
    };
    std::vector<XfSpec> m_xfs; // cell XFs from index 16 on
    QHash<quint32, uint16_t> m_xfIndex;
    std::vector<std::array<uint16_t, ClassCount>> m_columnFormats;
    std::array<std::array<std::vector<uint16_t>, ClassCount>, StyleCount> m_xfCache;
    int formatIndex(const QString& code);
    uint16_t makeXf(Style style, uint16_t format);
    uint16_t xfFor(ValueClass cls)
    {
        uint16_t& x = m_xfCache[m_style][cls][m_col];
        if (!x) x = makeXf(Style(m_style), m_columnFormats[m_col][cls]);
        return x;
    }

    // Shared strings.
    StringTable m_strings;
    uint32_t m_stringRefs = 0;
    std::vector<uint32_t> m_lastString; // per column: index + 1 of the last text, for repeated texts

    // Sheets.
    struct Sheet {
        QString name;
        Bytes cells;                   // row blocks: ROW records, cells, DBCELL
        std::vector<uint32_t> dbCells; // DBCELL positions within `cells`
        uint32_t rows = 0;
    };
    std::vector<std::unique_ptr<Sheet>> m_sheets;
    Sheet* m_sheet = nullptr;
    void newSheet();
    void flushBlock();

    // The row being written and its row block.
    Bytes m_block;
    struct RowSpan {
        uint16_t first, last1;
        uint32_t start; // of its first cell in m_block
    };
    std::array<RowSpan, kRowsPerBlock> m_spans{};
    int m_blockRows = 0;
    bool m_inRow = false;
    int m_style = Plain;
    int m_col = 0;
    int m_rowFirst = -1;
    int m_rowLast1 = 0;
    uint32_t m_rowStart = 0;

    // A run of RK or blank cells, written as one MULRK / MULBLANK record.
    enum RunKind { NoRun, RkRun, BlankRun };
    RunKind m_run = NoRun;
    int m_runStart = 0;
    int m_runCount = 0;
    std::array<uint16_t, XlsWriter::MaxColumns> m_runXf{};
    std::array<uint32_t, XlsWriter::MaxColumns> m_runRk{};
    void flushRun();

    void touched(int col)
    {
        if (m_rowFirst < 0) m_rowFirst = col;
        m_rowLast1 = col + 1;
    }
    uint16_t row() const { return uint16_t(m_sheet->rows); }
    void putLabel(uint16_t xf, uint32_t sst)
    {
        if (m_run != NoRun) flushRun();
        uint8_t* p = m_block.grow(14);
        put16(p, rLabelSst);
        put16(p + 2, 10);
        put16(p + 4, row());
        put16(p + 6, unsigned(m_col));
        put16(p + 8, xf);
        put32(p + 10, sst);
        touched(m_col);
    }
    void putNumber(uint16_t xf, double v)
    {
        if (m_run != NoRun) flushRun();
        uint8_t* p = m_block.grow(18);
        put16(p, rNumber);
        put16(p + 2, 14);
        put16(p + 4, row());
        put16(p + 6, unsigned(m_col));
        put16(p + 8, xf);
        putF64(p + 10, v);
        touched(m_col);
    }
    void putError(uint16_t xf, unsigned code)
    {
        if (m_run != NoRun) flushRun();
        uint8_t* p = m_block.grow(12);
        put16(p, rBoolErr);
        put16(p + 2, 8);
        put16(p + 4, row());
        put16(p + 6, unsigned(m_col));
        put16(p + 8, xf);
        put8(p + 10, code);
        put8(p + 11, 1);
        touched(m_col);
    }
    void putRun(RunKind kind, uint16_t xf, uint32_t rk)
    {
        if (m_run != kind || m_runStart + m_runCount != m_col) {
            if (m_run != NoRun) flushRun();
            m_run = kind;
            m_runStart = m_col;
            m_runCount = 0;
        }
        m_runXf[size_t(m_runCount)] = xf;
        m_runRk[size_t(m_runCount)] = rk;
        ++m_runCount;
        touched(m_col);
    }
    void putBlank(uint16_t xf) { putRun(BlankRun, xf, 0); }

    // Assembling the workbook stream.
    void buildGlobals(Bytes& out, std::vector<size_t>& sheetPositionFields) const;
    void buildSheetHead(const Sheet& sheet, size_t start, bool first, Bytes& out) const;
    void buildSheetTail(bool first, Bytes& out) const;
    bool writeContainer(const std::vector<std::pair<const uint8_t*, size_t>>& parts);
    void fail(const QString& message)
    {
        if (m_error.isEmpty()) m_error = message;
    }
};

XlsWriter::Impl::Impl(QList<XlsColumn> columns, const QString& sheetName)
    : m_columns(std::move(columns)), m_ncols(int(m_columns.size())), m_baseName(cleanSheetName(sheetName))
{
    m_formatIndex.reserve(16);
    const int n = std::min(m_ncols, XlsWriter::MaxColumns);
    m_columnFormats.resize(size_t(n));
    const uint16_t defaultDate = uint16_t(formatIndex(kDefaultDateFormat));
    const uint16_t defaultDateTime = uint16_t(formatIndex(kDefaultDateTimeFormat));
    for (int c = 0; c < n; ++c) {
        const XlsColumn& col = m_columns[c];
        const auto own = uint16_t(formatIndex(XlsWriter::formatCode(col)));
        const bool dated = col.kind == XlsColumnKind::Date || col.kind == XlsColumnKind::DateTime;
        // A number in a date column (a count in its footer) is a number: shown as a date it would read as
        // some day of 1900.
        m_columnFormats[size_t(c)] = {0, dated ? uint16_t(0) : own, dated ? own : defaultDate,
                                      dated ? own : defaultDateTime};
    }
    for (auto& byStyle : m_xfCache)
        for (auto& byClass : byStyle)
            byClass.assign(size_t(n), 0);
    m_lastString.assign(size_t(n), 0);
}

int XlsWriter::Impl::formatIndex(const QString& code)
{
    const int builtin = builtinFormat(code);
    if (builtin >= 0) return builtin;
    auto it = m_formatIndex.constFind(code);
    if (it != m_formatIndex.cend()) return *it;
    const int index = kFirstCustomFormat + int(m_customFormats.size());
    m_customFormats.append(code);
    m_formatIndex.insert(code, index);
    return index;
}

uint16_t XlsWriter::Impl::makeXf(Style style, uint16_t format)
{
    const quint32 key = (quint32(style) << 16) | format;
    auto it = m_xfIndex.constFind(key);
    if (it != m_xfIndex.cend()) return *it;
    const auto index = uint16_t(16 + m_xfs.size());
    m_xfs.push_back({format, style});
    m_xfIndex.insert(key, index);
    return index;
}

bool XlsWriter::Impl::open(const QString& path)
{
    m_path = path;
    if (m_ncols > XlsWriter::MaxColumns) {
        fail(QStringLiteral("The table has %1 columns; an Excel 97-2003 sheet holds at most %2.")
                 .arg(m_ncols)
                 .arg(XlsWriter::MaxColumns));
        return false;
    }
    for (int c = 0; c < m_ncols; ++c) {
        const QString code = XlsWriter::formatCode(m_columns[c]);
        if (code.size() > XlsWriter::MaxFormat) {
            fail(
                QStringLiteral("The number format of column %1 is longer than the %2 characters Excel takes.")
                    .arg(c + 1)
                    .arg(XlsWriter::MaxFormat));
            return false;
        }
        // Half of a surrogate pair alone makes the FORMAT record unreadable to other programs.
        if (!QStringView(code).isValidUtf16()) {
            fail(QStringLiteral("The number format of column %1 holds a broken character.").arg(c + 1));
            return false;
        }
    }
    const QFileInfo info(path);
    if (info.isDir()) {
        fail(QStringLiteral("Cannot write %1: it is a folder.").arg(path));
        return false;
    }
    m_file = std::make_unique<QSaveFile>(path);
    if (!m_file->open(QIODevice::WriteOnly)) {
        fail(QStringLiteral("Cannot create %1: %2").arg(path, m_file->errorString()));
        m_file.reset();
        return false;
    }
    m_open = true;
    newSheet();
    return true;
}

void XlsWriter::Impl::newSheet()
{
    if (m_sheet) flushBlock();
    m_sheets.push_back(std::make_unique<Sheet>());
    m_sheet = m_sheets.back().get();
    m_sheetCount = int(m_sheets.size());
    m_sheet->name = XlsWriter::sheetName(m_baseName, int(m_sheets.size()));
    m_sheet->cells.reserve(1 << 20);
    // Every sheet starts with the bold caption row.
    beginRow(Caption);
    for (const XlsColumn& c : m_columns)
        text(c.caption);
    endRow();
}

void XlsWriter::Impl::beginRow(Style style)
{
    if (!m_open) return;
    if (m_inRow) endRow();
    if (m_sheet->rows >= uint32_t(XlsWriter::MaxRows)) newSheet();
    m_inRow = true;
    m_style = style;
    m_col = 0;
    m_rowFirst = -1;
    m_rowLast1 = 0;
    m_rowStart = uint32_t(m_block.size());
}

void XlsWriter::Impl::endRow()
{
    if (!m_inRow) return;
    if (m_style != Plain) {
        // Bands reach across the whole table.
        while (m_col < m_ncols)
            empty();
    }
    if (m_run != NoRun) flushRun();
    m_inRow = false;
    RowSpan& span = m_spans[size_t(m_blockRows)];
    span.first = uint16_t(std::max(m_rowFirst, 0));
    span.last1 = uint16_t(m_rowFirst < 0 ? 0 : m_rowLast1);
    span.start = m_rowStart;
    ++m_blockRows;
    ++m_sheet->rows;
    if (m_blockRows == kRowsPerBlock) flushBlock();
}

void XlsWriter::Impl::flushRun()
{
    const auto n = unsigned(m_runCount);
    if (m_run == RkRun) {
        if (n == 1) {
            uint8_t* p = m_block.grow(14);
            put16(p, rRk);
            put16(p + 2, 10);
            put16(p + 4, row());
            put16(p + 6, unsigned(m_runStart));
            put16(p + 8, m_runXf[0]);
            put32(p + 10, m_runRk[0]);
        } else {
            uint8_t* p = m_block.record(rMulRk, 6 + 6 * n);
            put16(p, row());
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
            put16(p, row());
            put16(p + 2, unsigned(m_runStart));
            put16(p + 4, m_runXf[0]);
        } else {
            uint8_t* p = m_block.record(rMulBlank, 6 + 2 * n);
            put16(p, row());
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

void XlsWriter::Impl::flushBlock()
{
    if (m_inRow) endRow();
    if (m_blockRows == 0) return;
    Sheet& s = *m_sheet;
    const uint32_t firstRow = s.rows - uint32_t(m_blockRows);
    const size_t blockStart = s.cells.size();
    for (int i = 0; i < m_blockRows; ++i) {
        const RowSpan& span = m_spans[size_t(i)];
        uint8_t* p = s.cells.record(rRow, 16);
        put16(p, firstRow + uint32_t(i));
        put16(p + 2, span.first);
        put16(p + 4, span.last1);
        put16(p + 6, 0x00FF); // default height
        put16(p + 8, 0);
        put16(p + 10, 0);
        put16(p + 12, 0x0100);
        put16(p + 14, kDefaultCellXf);
    }
    const size_t cellsStart = s.cells.size();
    s.cells.append(m_block.data(), m_block.size());
    // DBCELL: back to the first ROW record, then to each row's first cell.
    const size_t dbCell = s.cells.size();
    uint8_t* p = s.cells.record(rDbCell, unsigned(4 + 2 * m_blockRows));
    put32(p, uint32_t(dbCell - blockStart));
    p += 4;
    size_t previous = blockStart + 20; // the end of the first ROW record
    for (int i = 0; i < m_blockRows; ++i, p += 2) {
        const size_t at = cellsStart + m_spans[size_t(i)].start;
        put16(p, unsigned(at - previous));
        previous = at;
    }
    s.dbCells.push_back(uint32_t(dbCell));
    m_block.clear();
    m_blockRows = 0;
}

void XlsWriter::Impl::text(QStringView s)
{
    if (!cellOk()) {
        skip();
        return;
    }
    if (s.isEmpty()) {
        empty();
        return;
    }
    QString cut;
    if (s.size() > XlsWriter::MaxCellText) {
        cut = cutAt(s, XlsWriter::MaxCellText - 1).toString() + QChar(0x2026);
        s = cut;
        ++m_cut;
    }
    const auto* chars = reinterpret_cast<const char16_t*>(s.utf16());
    const auto n = uint32_t(s.size());
    uint32_t& last = m_lastString[size_t(m_col)];
    uint32_t index;
    if (last && m_strings.equals(last - 1, chars, n)) {
        index = last - 1;
    } else {
        index = m_strings.add(chars, n);
        last = index + 1;
    }
    ++m_stringRefs;
    putLabel(xfFor(TextValue), index);
    ++m_col;
}

void XlsWriter::Impl::number(double v, ValueClass cls)
{
    if (!cellOk()) {
        skip();
        return;
    }
    const uint16_t xf = xfFor(cls);
    uint32_t rk;
    if (!std::isfinite(v))
        putError(xf, 0x24); // #NUM!
    else if (toRk(v, rk))
        putRun(RkRun, xf, rk);
    else
        putNumber(xf, v);
    ++m_col;
}

void XlsWriter::Impl::dateTime(qint64 jd, qint64 msInDay, bool withTime)
{
    if (!cellOk()) {
        skip();
        return;
    }
    const double day = serialOfDay(jd);
    if (std::isnan(day)) {
        // Excel has no serial for this day: show it as text instead of losing it.
        QString s = QDate::fromJulianDay(jd).toString(QStringLiteral("dd.MM.yyyy"));
        if (withTime) s += QTime::fromMSecsSinceStartOfDay(int(msInDay)).toString(QStringLiteral(" HH:mm"));
        text(s);
        return;
    }
    number(withTime ? day + double(msInDay) / double(kMsPerDay) : day, withTime ? DateTimeValue : DateValue);
}

void XlsWriter::Impl::cancel()
{
    if (m_file) m_file->cancelWriting();
    m_file.reset();
    m_open = false;
    m_inRow = false;
    m_sheets.clear();
    m_sheet = nullptr;
    m_block.release();
}

bool XlsWriter::Impl::finish()
{
    if (!m_open) {
        fail(QStringLiteral("The workbook %1 was not opened.").arg(m_path));
        cancel();
        return false;
    }
    flushBlock();

    Bytes globals;
    std::vector<size_t> sheetPositionFields;
    buildGlobals(globals, sheetPositionFields);

    std::vector<Bytes> heads(m_sheets.size());
    std::vector<Bytes> tails(m_sheets.size());
    size_t position = globals.size();
    for (size_t i = 0; i < m_sheets.size(); ++i) {
        put32(globals.data() + sheetPositionFields[i], uint32_t(position));
        buildSheetHead(*m_sheets[i], position, i == 0, heads[i]);
        buildSheetTail(i == 0, tails[i]);
        position += heads[i].size() + m_sheets[i]->cells.size() + tails[i].size();
    }
    std::vector<std::pair<const uint8_t*, size_t>> parts;
    parts.emplace_back(globals.data(), globals.size());
    for (size_t i = 0; i < m_sheets.size(); ++i) {
        parts.emplace_back(heads[i].data(), heads[i].size());
        parts.emplace_back(m_sheets[i]->cells.data(), m_sheets[i]->cells.size());
        parts.emplace_back(tails[i].data(), tails[i].size());
    }
    static const std::array<uint8_t, kMinWorkbookStream> zeros{};
    if (position < kMinWorkbookStream) {
        parts.emplace_back(zeros.data(), kMinWorkbookStream - position);
        position = kMinWorkbookStream;
    }
    const bool ok = writeContainer(parts);
    if (ok && !m_file->commit())
        fail(QStringLiteral("Cannot write %1: %2").arg(m_path, m_file->errorString()));
    const bool done = ok && m_error.isEmpty();
    if (done) {
        m_file.reset();
        m_open = false;
        m_sheets.clear();
        m_sheet = nullptr;
    } else {
        cancel();
    }
    return done;
}

bool XlsWriter::Impl::writeContainer(const std::vector<std::pair<const uint8_t*, size_t>>& parts)
{
    static std::once_flag gsfReady;
    std::call_once(gsfReady, [] { gsf_init(); });

    const QByteArray name = QFile::encodeName(m_path);
    const int fd = ::dup(m_file->handle());
    FILE* file = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (!file) {
        const int err = errno;
        if (fd >= 0) ::close(fd);
        fail(QStringLiteral("Cannot write %1: %2").arg(m_path, QString::fromLocal8Bit(std::strerror(err))));
        return false;
    }
    // The stdio output owns `file` from here on and closes it.
    GRef<GsfOutput> sink(gsf_output_stdio_new_FILE(name.constData(), file, FALSE));
    if (!sink.p) {
        std::fclose(file);
        fail(QStringLiteral("Cannot write %1.").arg(m_path));
        return false;
    }
    bool ok = true;
    QString why;
    {
        GRef<GsfOutfile> ole(gsf_outfile_msole_new(sink.p));
        GRef<GsfOutput> stream(ole.p ? gsf_outfile_new_child(ole.p, "Workbook", FALSE) : nullptr);
        if (!stream.p) {
            ok = false;
        } else {
            for (const auto& [data, size] : parts) {
                if (size && !gsf_output_write(stream.p, size, data)) {
                    ok = false;
                    break;
                }
            }
            if (!gsf_output_close(stream.p)) ok = false;
            if (ok && !gsf_output_close(GSF_OUTPUT(ole.p))) ok = false;
            if (!ok) why = gsfError(stream.p);
            if (!ok && why.isEmpty()) why = gsfError(GSF_OUTPUT(ole.p));
        }
    }
    if (!gsf_output_is_closed(sink.p) && !gsf_output_close(sink.p)) ok = false;
    if (!ok && why.isEmpty()) why = gsfError(sink.p);
    if (!ok) {
        if (why.isEmpty()) why = QStringLiteral("write error");
        fail(QStringLiteral("Cannot write %1: %2").arg(m_path, why));
    }
    return ok;
}

// --- the workbook globals
// -----------------------------------------------------------------------------------

void XlsWriter::Impl::buildGlobals(Bytes& out, std::vector<size_t>& sheetPositionFields) const
{
    auto simple = [&out](uint16_t type, unsigned value) { put16(out.record(type, 2), value); };
    auto bof = [&out](unsigned kind) {
        uint8_t* p = out.record(rBof, 16);
        put16(p, 0x0600);     // BIFF8
        put16(p + 2, kind);   // 0x0005 workbook globals, 0x0010 worksheet
        put16(p + 4, 0x0DBB); // build
        put16(p + 6, 0x07CC); // year
        put32(p + 8, 0x00000000);
        put32(p + 12, 0x00000006); // lowest BIFF version that can read it: 8
    };
    out.reserve(16384);
    bof(0x0005);
    simple(rInterfaceHdr, 0x04B0);
    simple(rMms, 0);
    out.record(rInterfaceEnd, 0);
    {
        // The user name field is padded with spaces to 112 bytes.
        uint8_t* p = out.record(rWriteAccess, 112);
        std::memset(p, ' ', 112);
        putUnicodeString(p, u"Kelmora", 2);
    }
    simple(rCodePage, 0x04B0); // UTF-16
    simple(rDsf, 0);
    {
        uint8_t* p = out.record(rRRTabId, unsigned(2 * m_sheets.size()));
        for (size_t i = 0; i < m_sheets.size(); ++i)
            put16(p + 2 * i, unsigned(i + 1));
    }
    simple(rWinProtect, 0);
    simple(rProtect, 0);
    simple(rPassword, 0);
    simple(rProt4Rev, 0);
    simple(rProt4RevPass, 0);
    {
        uint8_t* p = out.record(rWindow1, 18);
        put16(p, 0x0168);      // left, in twips
        put16(p + 2, 0x001E);  // top
        put16(p + 4, 0x4000);  // width
        put16(p + 6, 0x2400);  // height
        put16(p + 8, 0x0038);  // scroll bars and sheet tabs shown
        put16(p + 10, 0);      // active sheet
        put16(p + 12, 0);      // first visible tab
        put16(p + 14, 1);      // selected sheets
        put16(p + 16, 0x0258); // tab bar width ratio
    }
    simple(rBackup, 0);
    simple(rHideObj, 0);
    simple(rDate1904, 0);
    simple(rCalcPrecision, 1);
    simple(rRefreshAll, 0);
    simple(rBookBool, 0);

    // Fonts: four regular ones (Excel's built-in styles refer to 0..3), then the bold one (index 5).
    for (int i = 0; i < 5; ++i) {
        const QStringView face = u"Arial";
        uint8_t* p = out.record(rFont, unsigned(14 + unicodeStringSize(face, 1)));
        put16(p, 200);                    // 10 pt in twips
        put16(p + 2, i == 4 ? 1 : 0);     // bit 0 repeats "bold" for older readers
        put16(p + 4, 0x7FFF);             // automatic colour
        put16(p + 6, i == 4 ? 700 : 400); // weight
        put16(p + 8, 0);                  // no super/subscript
        put8(p + 10, 0);                  // no underline
        put8(p + 11, 2);                  // swiss family
        put8(p + 12, 0xEE);               // east-European character set
        put8(p + 13, 0);
        putUnicodeString(p + 14, face, 1);
    }

    for (qsizetype i = 0; i < m_customFormats.size(); ++i) {
        const QString& code = m_customFormats[i];
        uint8_t* p = out.record(rFormat, unsigned(2 + unicodeStringSize(code, 2)));
        put16(p, unsigned(kFirstCustomFormat + i));
        putUnicodeString(p + 2, code, 2);
    }

    // XF records: 15 style XFs (0 is the Normal style), the default cell XF 15, then the cell XFs.
    auto xf = [&out](unsigned font, unsigned format, bool style, unsigned usedFlags, uint32_t borders,
                     uint32_t borderColours, unsigned fill) {
        uint8_t* p = out.record(rXf, 20);
        put16(p, font);
        put16(p + 2, format);
        put16(p + 4, style ? 0xFFF5 : 0x0001); // locked; style XFs have no parent (0xFFF)
        put8(p + 6, 0x20);                     // general alignment, bottom
        put8(p + 7, 0);
        put8(p + 8, 0);
        put8(p + 9, usedFlags);
        put32(p + 10, borders);
        const uint32_t pattern = fill ? 1u : 0u;
        put32(p + 14, borderColours | (pattern << 26));
        put16(p + 18, fill ? (fill | (64u << 7)) : 0x20C0); // foreground | background 64
    };
    xf(0, 0, true, 0x00, 0, 0, 0);
    for (unsigned i = 1; i < 15; ++i)
        xf(i <= 2 ? 1 : i <= 4 ? 2 : 0, 0, true, 0xF4, 0, 0, 0);
    xf(0, 0, false, 0x00, 0, 0, 0);
    for (const XfSpec& xfSpec : m_xfs) {
        unsigned font = 0, fill = 0;
        uint32_t borders = 0, colours = 0;
        switch (xfSpec.style) {
        case Caption:
            font = kBoldFont;
            fill = kSilver;
            borders = 1u << 12; // thin line below
            colours = kBlack << 7;
            break;
        case Group:
            font = kBoldFont;
            fill = kTurquoise;
            break;
        case Footer:
            font = kBoldFont;
            fill = kLightYellow;
            borders = 1u << 8; // thin line above
            colours = kBlack;
            break;
        default:
            break;
        }
        unsigned used = 0;
        if (xfSpec.format) used |= 0x04;
        if (font) used |= 0x08;
        if (borders) used |= 0x20;
        if (fill) used |= 0x40;
        xf(font, xfSpec.format, false, used, borders, colours, fill);
    }
    {
        uint8_t* p = out.record(rStyle, 4);
        put16(p, 0x8000); // built-in style on XF 0
        put8(p + 2, 0);   // Normal
        put8(p + 3, 0xFF);
    }

    sheetPositionFields.clear();
    for (const auto& sheet : m_sheets) {
        uint8_t* p = out.record(rBoundSheet, unsigned(6 + unicodeStringSize(sheet->name, 1)));
        sheetPositionFields.push_back(size_t(p - out.data()));
        put32(p, 0);    // stream position of the sheet's BOF, filled in later
        put8(p + 4, 0); // visible
        put8(p + 5, 0); // worksheet
        putUnicodeString(p + 6, sheet->name, 1);
    }
    {
        uint8_t* p = out.record(rCountry, 4);
        put16(p, 1);
        put16(p + 2, 381);
    }
    m_strings.write(out, m_stringRefs);
    out.record(rEof, 0);
}

// --- one worksheet
// ------------------------------------------------------------------------------------------

void XlsWriter::Impl::buildSheetHead(const Sheet& sheet, size_t start, bool first, Bytes& out) const
{
    Q_UNUSED(first);
    auto simple = [&out](uint16_t type, unsigned value) { put16(out.record(type, 2), value); };
    {
        uint8_t* p = out.record(rBof, 16);
        put16(p, 0x0600);
        put16(p + 2, 0x0010);
        put16(p + 4, 0x0DBB);
        put16(p + 6, 0x07CC);
        put32(p + 8, 0);
        put32(p + 12, 6);
    }
    const auto blocks = unsigned(sheet.dbCells.size());
    uint8_t* index = out.record(rIndex, 16 + 4 * blocks);
    const size_t indexAt = size_t(index - out.data());
    put32(index, 0);
    put32(index + 4, 0);
    put32(index + 8, sheet.rows);

    simple(rCalcMode, 1);
    simple(rCalcCount, 100);
    simple(rCalcRefMode, 1);
    simple(rCalcIter, 0);
    putF64(out.record(rCalcDelta, 8), 0.001);
    simple(rCalcSaveRecalc, 1);
    simple(rPrintRowCol, 0);
    simple(rPrintGrid, 0);
    simple(rGridSet, 1);
    std::memset(out.record(rGuts, 8), 0, 8);
    {
        uint8_t* p = out.record(rDefaultRowHeight, 4);
        put16(p, 0);
        put16(p + 2, 0x00FF);
    }
    simple(rWsBool, 0x04C1);
    out.record(rHeader, 0);
    out.record(rFooter, 0);
    simple(rHCenter, 0);
    simple(rVCenter, 0);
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
    simple(rDefColWidth, 8);
    for (int c = 0; c < std::min(m_ncols, XlsWriter::MaxColumns); ++c) {
        uint8_t* p = out.record(rColInfo, 12);
        put16(p, unsigned(c));
        put16(p + 2, unsigned(c));
        put16(p + 4, unsigned(XlsWriter::columnWidthUnits(m_columns[c].widthPixels)));
        put16(p + 6, kDefaultCellXf);
        put16(p + 8, 0x0002); // width set by the user (not the default)
        put16(p + 10, 0);
    }
    {
        uint8_t* p = out.record(rDimensions, 14);
        put32(p, 0);
        put32(p + 4, sheet.rows);
        put16(p + 8, 0);
        put16(p + 10, sheet.rows ? unsigned(std::min(m_ncols, XlsWriter::MaxColumns)) : 0);
        put16(p + 12, 0);
    }
    // The index points at DefColWidth and at each row block's DBCELL, as stream positions.
    index = out.data() + indexAt;
    put32(index + 12, uint32_t(start + defColWidthAt));
    const size_t cellsAt = start + out.size();
    for (unsigned i = 0; i < blocks; ++i)
        put32(index + 16 + 4 * i, uint32_t(cellsAt + sheet.dbCells[i]));
}

void XlsWriter::Impl::buildSheetTail(bool first, Bytes& out) const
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

// ---------------------------------------------------------------------------------------------------------

XlsWriter::XlsWriter(QList<XlsColumn> columns, const QString& sheetName)
    : d(std::make_unique<Impl>(std::move(columns), sheetName))
{
}

XlsWriter::~XlsWriter()
{
    if (d->m_open) d->cancel();
}

bool XlsWriter::open(const QString& path)
{
    // Every file starts from a clean state: no strings, styles or rows of an earlier one.
    if (d->m_open) d->cancel();
    d = std::make_unique<Impl>(std::move(d->m_columns), d->m_baseName);
    return d->open(path);
}

bool XlsWriter::isOpen() const
{
    return d->m_open;
}

void XlsWriter::beginRow(XlsRowKind kind)
{
    if (!d->m_open) return;
    d->beginRow(kind == XlsRowKind::Group ? Group : kind == XlsRowKind::Footer ? Footer : Plain);
    ++d->m_rowCount;
}

void XlsWriter::addEmpty()
{
    d->empty();
}
void XlsWriter::addText(QStringView text)
{
    d->text(text);
}
void XlsWriter::addNumber(double value)
{
    d->number(value);
}

void XlsWriter::addInteger(qint64 value)
{
    if (value >= -536870912 && value <= 536870911 && d->cellOk()) {
        // Small integers go straight into RK form.
        d->putRun(Impl::RkRun, d->xfFor(NumberValue), (uint32_t(int32_t(value)) << 2) | 2);
        ++d->m_col;
        return;
    }
    d->number(double(value));
}

void XlsWriter::addDecimal(qint64 units, int scale)
{
    if (scale <= 0) {
        addInteger(scale == 0 ? units : units * qint64(std::pow(10, -scale)));
        return;
    }
    // Powers of ten up to 1e22 are exact doubles: the same quotient as pow() gives, without its cost.
    static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const double divisor = scale < int(std::size(kPow10)) ? kPow10[scale] : std::pow(10.0, scale);
    d->number(double(units) / divisor);
}

void XlsWriter::addDate(QDate date)
{
    if (!date.isValid()) {
        d->empty();
        return;
    }
    d->dateTime(date.toJulianDay(), 0, false);
}

void XlsWriter::addDateTime(QDate date, QTime time)
{
    if (!date.isValid()) {
        d->empty();
        return;
    }
    d->dateTime(date.toJulianDay(), time.isValid() ? time.msecsSinceStartOfDay() : 0, true);
}

void XlsWriter::addDateTime(const QDateTime& dateTime)
{
    if (!dateTime.isValid()) {
        d->empty();
        return;
    }
    addDateTime(dateTime.date(), dateTime.time());
}

void XlsWriter::addWallTime(qint64 ms, bool withTime)
{
    qint64 jd = ms / kMsPerDay;
    qint64 rest = ms % kMsPerDay;
    if (rest < 0) {
        rest += kMsPerDay;
        --jd;
    }
    d->dateTime(jd, rest, withTime);
}

void XlsWriter::addValue(const QVariant& value)
{
    if (!value.isValid() || value.isNull()) {
        d->empty();
        return;
    }
    switch (value.typeId()) {
    case QMetaType::QString:
        d->text(*static_cast<const QString*>(value.constData()));
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        addInteger(value.toLongLong());
        break;
    case QMetaType::ULongLong: {
        const qulonglong v = value.toULongLong();
        if (v <= qulonglong(std::numeric_limits<qint64>::max()))
            addInteger(qint64(v));
        else
            d->number(double(v));
        break;
    }
    case QMetaType::Bool:
        addInteger(value.toBool() ? 1 : 0);
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        d->number(value.toDouble());
        break;
    case QMetaType::QDate:
        addDate(value.toDate());
        break;
    case QMetaType::QDateTime:
        addDateTime(value.toDateTime());
        break;
    default:
        d->text(value.toString());
        break;
    }
}

void XlsWriter::endRow()
{
    d->endRow();
}

void XlsWriter::addRow(XlsRowKind kind, const QVariantList& cells)
{
    beginRow(kind);
    for (const QVariant& v : cells)
        addValue(v);
    endRow();
}

bool XlsWriter::finish()
{
    return d->finish();
}

void XlsWriter::cancel()
{
    d->cancel();
}

QString XlsWriter::errorString() const
{
    return d->m_error;
}
int XlsWriter::sheetCount() const
{
    return d->m_sheetCount;
}
qint64 XlsWriter::rowCount() const
{
    return d->m_rowCount;
}
int XlsWriter::cutCells() const
{
    return d->m_cut;
}

double XlsWriter::excelSerial(QDate date, QTime time)
{
    if (!date.isValid()) return std::nan("");
    const double day = serialOfDay(date.toJulianDay());
    return time.isValid() ? day + double(time.msecsSinceStartOfDay()) / double(kMsPerDay) : day;
}

QString XlsWriter::sheetName(const QString& name, int number)
{
    const QString base = cleanSheetName(name);
    // The cut may leave an apostrophe or a blank at the end.
    if (number <= 1) return trimSheetName(cutAt(base, MaxSheetName).toString());
    const QString suffix = QStringLiteral(" (%1)").arg(number);
    return trimSheetName(cutAt(base, MaxSheetName - suffix.size()).toString()) + suffix;
}

QString XlsWriter::formatCode(const XlsColumn& column)
{
    if (!column.format.isEmpty()) return column.format;
    switch (column.kind) {
    case XlsColumnKind::Text:
        return QStringLiteral("General");
    case XlsColumnKind::Integer:
        return QStringLiteral("0");
    case XlsColumnKind::Number:
        if (column.decimals < 0) return QStringLiteral("General");
        if (column.decimals == 0) return QStringLiteral("#,##0");
        return QStringLiteral("#,##0.") + QString(std::min(column.decimals, 30), u'0');
    case XlsColumnKind::Date:
        return kDefaultDateFormat;
    case XlsColumnKind::DateTime:
        return kDefaultDateTimeFormat;
    }
    return QStringLiteral("General");
}

QString XlsWriter::formatFromPattern(const QString& pattern)
{
    if (pattern.isEmpty()) return QStringLiteral("General");
    QStringList sections = pattern.split(u';');
    for (qsizetype i = 0; i < sections.size(); ++i) {
        QString& s = sections[i];
        // A zero section made only of optional digits shows zero as nothing.
        if (i == 2) {
            bool onlyOptional = true;
            for (QChar c : s)
                if (c != u'#' && c != u',' && c != u'.') onlyOptional = false;
            if (onlyOptional) s.clear();
        }
        s.replace(QLatin1String("AMPM"), QLatin1String("AM/PM"), Qt::CaseInsensitive);
        s.replace(QLatin1String("nn"), QLatin1String("mm"), Qt::CaseInsensitive);
    }
    return sections.join(u';');
}

int XlsWriter::columnWidthUnits(int pixels)
{
    // Arial 10 has 7-pixel digits; the width unit is 1/256 of a digit, cell padding included.
    if (pixels <= 0) return 2340; // Excel's default of 64 pixels
    return std::clamp(int(std::lround(pixels * 256.0 / 7.0)), 256, 255 * 256);
}

bool writeXlsFile(const QString& path, const QList<XlsColumn>& columns, const QString& sheetName,
                  const std::function<void(XlsWriter&)>& rows, QString* error)
{
    XlsWriter writer(columns, sheetName);
    bool ok = writer.open(path);
    if (ok) {
        if (rows) rows(writer);
        ok = writer.finish();
    }
    if (!ok && error) *error = writer.errorString();
    return ok;
}

} // namespace kel
