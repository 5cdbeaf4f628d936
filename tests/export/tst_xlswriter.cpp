// The .xls writer: every written workbook is read back by two independent readers, python3-xlrd and
// libfreexl, and its record structure is walked by a small checker of its own (row blocks, shared
// strings and their index, the offsets Excel follows but lenient readers ignore).
#include "export/core/XlsWriter.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <csignal>
#include <dlfcn.h>
#include <freexl.h>
#include <sys/resource.h>

using namespace kel;

namespace
{

const QString python = QStringLiteral("/usr/bin/python3");

// Reads a workbook with xlrd and dumps it as JSON; also walks the raw records of the workbook stream.
// Arguments: path, number of leading rows and of trailing rows of each sheet to dump.
const char* const readerScript = R"py(
import json, os, struct, sys
import xlrd
from xlrd import compdoc

path, head, tail = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
CELLS = {0x00FD, 0x0203, 0x027E, 0x00BD, 0x0201, 0x00BE, 0x0205, 0x0204, 0x0006}


def structure(data):
    bad = []
    info = {"continues": 0}
    with open(os.devnull, "w") as null:
        wb = compdoc.CompDoc(data, logfile=null).get_named_stream("Workbook")

    def walk(pos):
        recs = []
        while pos + 4 <= len(wb):
            t, n = struct.unpack_from("<HH", wb, pos)
            if n > 8224:
                bad.append("record %04X at %d is %d bytes" % (t, pos, n))
            recs.append((pos, t, wb[pos + 4:pos + 4 + n]))
            pos += 4 + n
            if t == 0x000A:
                return recs, pos
        bad.append("substream without EOF")
        return recs, pos

    glob, end = walk(0)
    types = [t for _, t, _ in glob]
    if types[0] != 0x0809 or struct.unpack_from("<HH", glob[0][2])[1] != 0x0005:
        bad.append("globals do not start with a workbook BOF")
    order = [0x0042, 0x003D, 0x0031, 0x00E0, 0x0293, 0x0085, 0x00FC, 0x00FF, 0x000A]
    firsts = []
    for t in order:
        if t not in types:
            bad.append("globals lack record %04X" % t)
            firsts.append(-1)
        else:
            firsts.append(types.index(t))
    if firsts != sorted(firsts):
        bad.append("globals records out of order: %s" % firsts)
    for _, t, d in glob:
        if t == 0x0042 and struct.unpack("<H", d)[0] != 1200:
            bad.append("code page is not UTF-16")
    xf_count = types.count(0x00E0)
    if xf_count < 16:
        bad.append("fewer than 16 XF records")

    # Shared strings: the SST and its CONTINUE records, parsed the way a reader does.
    i = types.index(0x00FC)
    segs = [glob[i]]
    j = i + 1
    while glob[j][1] == 0x003C:
        segs.append(glob[j])
        j += 1
    info["continues"] = len(segs) - 1
    total, unique = struct.unpack_from("<II", segs[0][2])
    starts = []
    strings = []
    seg, off = 0, 8

    def take(k):
        nonlocal seg, off
        out = segs[seg][2][off:off + k]
        off += k
        return out

    for _ in range(unique):
        if off >= len(segs[seg][2]):
            seg, off = seg + 1, 0
        starts.append((segs[seg][0] + 4 + off, segs[seg][0]))
        cch, flags = struct.unpack("<HB", take(3))
        if flags & 0x0C:
            bad.append("rich or phonetic string")
        wide = flags & 1
        chars = []
        left = cch
        while left:
            room = len(segs[seg][2]) - off
            if room == 0:
                seg, off = seg + 1, 0
                wide = take(1)[0] & 1
                continue
            k = min(left, room // (2 if wide else 1))
            if k == 0:
                bad.append("character split across records")
                break
            raw = take(k * (2 if wide else 1))
            chars.append(raw.decode("utf-16-le" if wide else "latin-1"))
            left -= k
        strings.append("".join(chars))
    if seg != len(segs) - 1 or off != len(segs[seg][2]):
        bad.append("SST has bytes after its last string")
    ext = glob[j]
    if ext[1] != 0x00FF:
        bad.append("EXTSST does not follow the SST")
    else:
        dsst = struct.unpack_from("<H", ext[2])[0]
        buckets = (len(ext[2]) - 2) // 8
        if dsst < 8 or buckets > 128 or buckets != (unique + dsst - 1) // dsst:
            bad.append("EXTSST has %d buckets of %d for %d strings" % (buckets, dsst, unique))
        for k in range(buckets):
            ib, cb = struct.unpack_from("<IH", ext[2], 2 + 8 * k)
            want = starts[k * dsst]
            if ib != want[0] or cb != want[0] - want[1]:
                bad.append("EXTSST bucket %d points to %d/%d, string starts at %d/%d"
                           % (k, ib, cb, want[0], want[0] - want[1]))
                break
    info["sst_unique"] = unique
    info["sst_total"] = total

    labels = 0
    last_end = end
    for pos, t, d in glob:
        if t != 0x0085:
            continue
        at = struct.unpack_from("<I", d)[0]
        recs, send = walk(at)
        last_end = max(last_end, send)
        st = [r[1] for r in recs]
        if st[0] != 0x0809 or struct.unpack_from("<HH", recs[0][2])[1] != 0x0010:
            bad.append("sheet at %d does not start with a worksheet BOF" % at)
            continue
        if st[1] != 0x020B:
            bad.append("sheet at %d has no INDEX after its BOF" % at)
            continue
        at_pos = {r[0]: r for r in recs}
        _, rw_mic, rw_mac, ib_xf = struct.unpack_from("<IIII", recs[1][2])
        if ib_xf not in at_pos or at_pos[ib_xf][1] != 0x0055:
            bad.append("INDEX does not point at DefColWidth")
        dbcells = [struct.unpack_from("<I", recs[1][2], 16 + 4 * k)[0]
                   for k in range((len(recs[1][2]) - 16) // 4)]
        rows = {}
        row_recs = {}
        first_cell = {}
        max_row, max_col = -1, -1
        dim = None
        seen_window = False
        for p, t, d in recs:
            if t == 0x0200:
                dim = struct.unpack_from("<IIHH", d)
            elif t == 0x0208:
                if dim is None:
                    bad.append("ROW before DIMENSIONS")
                r, c0, c1 = struct.unpack_from("<HHH", d)
                row_recs[r] = (p, c0, c1)
            elif t in CELLS:
                if seen_window:
                    bad.append("cell after WINDOW2")
                r, c = struct.unpack_from("<HH", d)
                last = c
                if t in (0x00BD, 0x00BE):
                    last = struct.unpack_from("<H", d, len(d) - 2)[0]
                    per = 6 if t == 0x00BD else 2
                    if (len(d) - 6) // per != last - c + 1 or last <= c:
                        bad.append("MULRK/MULBLANK count wrong in row %d" % r)
                if t == 0x00FD:
                    labels += 1
                    isst = struct.unpack_from("<I", d, 6)[0]
                    if isst >= unique:
                        bad.append("LABELSST index %d beyond the SST" % isst)
                if t not in (0x00BD, 0x00BE):
                    xf = struct.unpack_from("<H", d, 4)[0]
                    if xf >= xf_count or xf < 15:
                        bad.append("cell XF %d is not a cell XF" % xf)
                lo, hi = rows.get(r, (c, last))
                rows[r] = (min(lo, c), max(hi, last))
                first_cell.setdefault(r, p)
                max_row, max_col = max(max_row, r), max(max_col, last)
            elif t == 0x023E:
                seen_window = True
        if not seen_window:
            bad.append("sheet without WINDOW2")
        # Rows without cells may still have a ROW record; it then spans no columns.
        for r, rr in row_recs.items():
            if r not in rows and rr[1] != rr[2]:
                bad.append("ROW record of empty row %d spans columns" % r)
        max_row = max([max_row] + list(row_recs))
        if dim is None or dim[0] != 0 or dim[1] != max_row + 1 or dim[3] != max_col + 1:
            bad.append("DIMENSIONS %s but cells reach row %d column %d" % (dim, max_row, max_col))
        if rw_mac != max_row + 1:
            bad.append("INDEX rwMac %d, last row %d" % (rw_mac, max_row))
        for r, (lo, hi) in rows.items():
            rr = row_recs.get(r)
            if rr is None or rr[1] != lo or rr[2] != hi + 1:
                bad.append("ROW record of row %d does not match its cells" % r)
                break
        if len(dbcells) != (max_row + 32) // 32:
            bad.append("INDEX has %d row blocks for %d rows" % (len(dbcells), max_row + 1))
        for k, p in enumerate(dbcells):
            if p not in at_pos or at_pos[p][1] != 0x00D7:
                bad.append("INDEX entry %d does not point at a DBCELL" % k)
                break
            d = at_pos[p][2]
            first = p - struct.unpack_from("<I", d)[0]
            if first not in at_pos or at_pos[first][1] != 0x0208:
                bad.append("DBCELL %d does not point back at a ROW" % k)
                break
            cur = first + 20
            r0 = struct.unpack_from("<H", at_pos[first][2])[0]
            for n in range((len(d) - 4) // 2):
                cur += struct.unpack_from("<H", d, 4 + 2 * n)[0]
                if r0 + n in first_cell and cur != first_cell[r0 + n]:
                    bad.append("DBCELL %d misses the first cell of row %d" % (k, r0 + n))
                    break
    if labels != total:
        bad.append("SST counts %d references, cells hold %d" % (total, labels))
    if any(b != 0 for b in wb[last_end:]):
        bad.append("bytes after the last sheet")
    info["problems"] = bad
    info["strings"] = strings if unique <= 20000 else []
    return info


with open(path, "rb") as f:
    raw = f.read()
book = xlrd.open_workbook(file_contents=raw, formatting_info=True)


def cell(c):
    xf = book.xf_list[c.xf_index]
    font = book.font_list[xf.font_index]
    fill = None
    if xf.background.fill_pattern == 1:
        fill = "%02X%02X%02X" % book.colour_map[xf.background.pattern_colour_index]
    out = {"t": c.ctype, "v": c.value, "f": book.format_map[xf.format_key].format_str,
           "b": font.weight >= 700, "fill": fill, "top": xf.border.top_line_style,
           "bottom": xf.border.bottom_line_style}
    if c.ctype == xlrd.XL_CELL_DATE:
        try:
            out["iso"] = "%04d-%02d-%02d %02d:%02d:%02d" % xlrd.xldate_as_tuple(c.value, book.datemode)
        except xlrd.xldate.XLDateError:
            pass
    return out


sheets = []
for s in book.sheets():
    wanted = sorted(set(range(min(head, s.nrows))) | set(range(max(0, s.nrows - tail), s.nrows)))
    widths = [s.colinfo_map[c].width if c in s.colinfo_map else None for c in range(s.ncols)]
    sheets.append({"name": s.name, "rows": s.nrows, "cols": s.ncols, "frozen": bool(s.panes_are_frozen),
                   "split": s.horz_split_pos, "widths": widths,
                   "cells": {str(r): [cell(c) for c in s.row(r)] for r in wanted}})
json.dump({"sheets": sheets, "structure": structure(raw), "datemode": book.datemode}, sys.stdout)
)py";

// xlrd cell types
enum { XlEmpty = 0, XlText = 1, XlNumber = 2, XlDate = 3, XlBool = 4, XlError = 5, XlBlank = 6 };

// What xlrd saw, plus the structure check.
struct XlrdBook {
    QJsonObject json;
    QString error;
    QJsonObject sheet(int i) const { return json[u"sheets"].toArray().at(i).toObject(); }
    int sheetCount() const { return int(json[u"sheets"].toArray().size()); }
    QJsonObject cell(int sheetIndex, int row, int col) const
    {
        return sheet(sheetIndex)[u"cells"].toObject()[QString::number(row)].toArray().at(col).toObject();
    }
    QJsonObject structure() const { return json[u"structure"].toObject(); }
    QStringList problems() const
    {
        QStringList out;
        for (const QJsonValue& v : structure()[u"problems"].toArray())
            out << v.toString();
        return out;
    }
};

XlrdBook readWithXlrd(const QString& path, int head = 1000, int tail = 0)
{
    XlrdBook book;
    QProcess p;
    p.start(python, {QStringLiteral("-c"), QString::fromUtf8(readerScript), path, QString::number(head),
                     QString::number(tail)});
    if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        book.error = QStringLiteral("xlrd could not read %1: %2")
                         .arg(path, QString::fromUtf8(p.readAllStandardError()));
        return book;
    }
    QJsonParseError err;
    book.json = QJsonDocument::fromJson(p.readAllStandardOutput(), &err).object();
    if (err.error != QJsonParseError::NoError) book.error = err.errorString();
    return book;
}

// libfreexl, loaded at run time.
class FreeXl
{
public:
    FreeXl()
    {
        m_lib = dlopen("libfreexl.so.1", RTLD_NOW);
        if (!m_lib) return;
        load(m_open, "freexl_open");
        load(m_close, "freexl_close");
        load(m_info, "freexl_get_info");
        load(m_name, "freexl_get_worksheet_name");
        load(m_select, "freexl_select_active_worksheet");
        load(m_dimensions, "freexl_worksheet_dimensions");
        load(m_value, "freexl_get_cell_value");
    }
    ~FreeXl()
    {
        if (m_lib) dlclose(m_lib);
    }
    bool ok() const
    {
        return m_lib && m_open && m_close && m_info && m_name && m_select && m_dimensions && m_value;
    }

    struct Cell {
        int type = FREEXL_CELL_NULL;
        QString text;
        double number = 0;
    };
    struct Sheet {
        QString name;
        unsigned rows = 0;
        unsigned short cols = 0;
        QList<QList<Cell>> cells;
    };
    struct Book {
        int status = FREEXL_OK;
        unsigned strings = 0;
        QList<Sheet> sheets;
    };

    // Reads every cell of the first `maxRows` rows of each sheet.
    Book read(const QString& path, unsigned maxRows = 0xFFFFFFFF) const
    {
        Book book;
        const void* h = nullptr;
        book.status = m_open(QFile::encodeName(path).constData(), &h);
        if (book.status != FREEXL_OK) return book;
        unsigned count = 0;
        m_info(h, FREEXL_BIFF_SHEET_COUNT, &count);
        m_info(h, FREEXL_BIFF_STRING_COUNT, &book.strings);
        for (unsigned s = 0; s < count; ++s) {
            Sheet sheet;
            const char* name = nullptr;
            m_name(h, static_cast<unsigned short>(s), &name);
            sheet.name = QString::fromUtf8(name);
            m_select(h, static_cast<unsigned short>(s));
            m_dimensions(h, &sheet.rows, &sheet.cols);
            for (unsigned r = 0; r < std::min(sheet.rows, maxRows); ++r) {
                QList<Cell> row;
                for (unsigned short c = 0; c < sheet.cols; ++c) {
                    FreeXL_CellValue v;
                    Cell cell;
                    if (m_value(h, r, c, &v) == FREEXL_OK) {
                        cell.type = v.type;
                        if (v.type == FREEXL_CELL_INT)
                            cell.number = v.value.int_value;
                        else if (v.type == FREEXL_CELL_DOUBLE)
                            cell.number = v.value.double_value;
                        else if (v.type != FREEXL_CELL_NULL)
                            cell.text = QString::fromUtf8(v.value.text_value);
                    } else {
                        cell.type = -1;
                    }
                    row << cell;
                }
                sheet.cells << row;
            }
            book.sheets << sheet;
        }
        m_close(h);
        return book;
    }

private:
    template <typename F> void load(F& f, const char* name) { f = reinterpret_cast<F>(dlsym(m_lib, name)); }
    void* m_lib = nullptr;
    decltype(&freexl_open) m_open = nullptr;
    decltype(&freexl_close) m_close = nullptr;
    decltype(&freexl_get_info) m_info = nullptr;
    decltype(&freexl_get_worksheet_name) m_name = nullptr;
    decltype(&freexl_select_active_worksheet) m_select = nullptr;
    decltype(&freexl_worksheet_dimensions) m_dimensions = nullptr;
    decltype(&freexl_get_cell_value) m_value = nullptr;
};

XlsColumn column(const QString& caption, XlsColumnKind kind, int decimals = 2, int width = 0,
                 const QString& format = QString())
{
    XlsColumn c;
    c.caption = caption;
    c.kind = kind;
    c.decimals = decimals;
    c.widthPixels = width;
    c.format = format;
    return c;
}

QStringList entries(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// A text of `n` characters mixing plain and Serbian letters, different for every seed.
QString mixedText(int seed, int n)
{
    static const QString letters = QStringLiteral("abcdefghijŠšĆćČčĐđŽžklmnopqrstuvwxyz 0123456789");
    QString s;
    s.reserve(n);
    quint32 x = quint32(seed) * 2654435761u + 12345u;
    for (int i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        s += letters.at(int((x >> 16) % quint32(letters.size())));
    }
    return QString::number(seed) + u':' + s;
}

} // namespace

class TestXlsWriter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void values_data();
    void values();
    void layoutOfCaptionGroupAndFooterRows();
    void sharedStringsContinueAcrossRecords();
    void longTableContinuesOnNextSheet_data();
    void longTableContinuesOnNextSheet();
    void tooLongTextIsCutWithMark();
    void moreThan256ColumnsIsAnError();
    void overlongNumberFormatIsAnError();
    void unwritablePlaceGivesErrorAndNoFile_data();
    void unwritablePlaceGivesErrorAndNoFile();
    void writeErrorRemovesHalfWrittenFile();
    void abandonedWriterLeavesNothing();
    void replacesExistingFile();
    void emptyTableAndEmptyRows();
    void excelSerials_data();
    void excelSerials();
    void sheetNames_data();
    void sheetNames();
    void formatsFromDisplayPatterns_data();
    void formatsFromDisplayPatterns();
    void libreOfficeOpensTheFile();

private:
    QString path(const QString& name) const { return m_dir->filePath(name); }
    std::unique_ptr<QTemporaryDir> m_dir;
    FreeXl m_freexl;
};

void TestXlsWriter::initTestCase()
{
    QProcess p;
    p.start(python, {QStringLiteral("-c"), QStringLiteral("import xlrd")});
    QVERIFY2(p.waitForFinished(60000) && p.exitCode() == 0,
             "the tests read workbooks back with python3-xlrd (Debian package python3-xlrd)");
    QVERIFY2(m_freexl.ok(), "the tests read workbooks back with libfreexl (Debian package libfreexl1)");
}

void TestXlsWriter::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// One value in a one-column table, as xlrd and freexl see it.
void TestXlsWriter::values_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("xlrdType");
    QTest::addColumn<QVariant>("expected"); // text, number or ISO date-time
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("freexlType");

    const int text = int(XlsColumnKind::Text), integer = int(XlsColumnKind::Integer),
              number = int(XlsColumnKind::Number), date = int(XlsColumnKind::Date),
              dateTime = int(XlsColumnKind::DateTime);
    const QString serbian = QStringLiteral("Đorđe Šćekić, Čačak — ŽĆĐŠČ");
    QTest::newRow("plain text") << text << 0 << QVariant(QStringLiteral("Petar Petrovic")) << int(XlText)
                                << QVariant(QStringLiteral("Petar Petrovic")) << "General"
                                << FREEXL_CELL_SST_TEXT;
    QTest::newRow("Serbian letters") << text << 0 << QVariant(serbian) << int(XlText) << QVariant(serbian)
                                     << "General" << FREEXL_CELL_SST_TEXT;
    QTest::newRow("Latin-1 letters") << text << 0 << QVariant(QStringLiteral("Müller Øre ½")) << int(XlText)
                                     << QVariant(QStringLiteral("Müller Øre ½")) << "General"
                                     << FREEXL_CELL_SST_TEXT;
    QTest::newRow("text beyond the BMP")
        << text << 0 << QVariant(QStringLiteral("a😀b")) << int(XlText) << QVariant(QStringLiteral("a😀b"))
        << "General" << FREEXL_CELL_SST_TEXT;
    QTest::newRow("integer") << integer << 0 << QVariant(42) << int(XlNumber) << QVariant(42.0) << "0"
                             << FREEXL_CELL_INT;
    QTest::newRow("negative integer") << integer << 0 << QVariant(qint64(-17)) << int(XlNumber)
                                      << QVariant(-17.0) << "0" << FREEXL_CELL_INT;
    QTest::newRow("integer beyond RK") << integer << 0 << QVariant(qint64(1234567890123)) << int(XlNumber)
                                       << QVariant(1234567890123.0) << "0" << FREEXL_CELL_DOUBLE;
    QTest::newRow("money") << number << 2 << QVariant(1234.56) << int(XlNumber) << QVariant(1234.56)
                           << "#,##0.00" << FREEXL_CELL_DOUBLE;
    QTest::newRow("negative money") << number << 2 << QVariant(-98765.43) << int(XlNumber)
                                    << QVariant(-98765.43) << "#,##0.00" << FREEXL_CELL_DOUBLE;
    QTest::newRow("computed double") << number << 2 << QVariant(8.5 * 123.4567) << int(XlNumber)
                                     << QVariant(8.5 * 123.4567) << "#,##0.00" << FREEXL_CELL_DOUBLE;
    QTest::newRow("small fraction") << number << 3 << QVariant(-1.0 / 3.0) << int(XlNumber)
                                    << QVariant(-1.0 / 3.0) << "#,##0.000" << FREEXL_CELL_DOUBLE;
    QTest::newRow("no decimals") << number << 0 << QVariant(1e9 + 0.5) << int(XlNumber) << QVariant(1e9 + 0.5)
                                 << "#,##0" << FREEXL_CELL_DOUBLE;
    QTest::newRow("bool") << integer << 0 << QVariant(true) << int(XlNumber) << QVariant(1.0) << "0"
                          << FREEXL_CELL_INT;
    // #NUM! (error code 36); freexl reports error cells as integers, without the code.
    QTest::newRow("NaN") << number << 2 << QVariant(std::nan("")) << int(XlError) << QVariant(36.0)
                         << "#,##0.00" << FREEXL_CELL_INT;
    QTest::newRow("date") << date << 0 << QVariant(QDate(2024, 2, 29)) << int(XlDate)
                          << QVariant(QStringLiteral("2024-02-29 00:00:00")) << "dd.mm.yyyy"
                          << FREEXL_CELL_DATE;
    QTest::newRow("date-time") << dateTime << 0 << QVariant(QDateTime(QDate(2024, 3, 31), QTime(2, 30, 15)))
                               << int(XlDate) << QVariant(QStringLiteral("2024-03-31 02:30:15"))
                               << "dd.mm.yyyy hh:mm" << FREEXL_CELL_DATETIME;
    QTest::newRow("date in a text column")
        << text << 0 << QVariant(QDate(2023, 12, 31)) << int(XlDate)
        << QVariant(QStringLiteral("2023-12-31 00:00:00")) << "dd.mm.yyyy" << FREEXL_CELL_DATE;
    QTest::newRow("1900-03-01") << date << 0 << QVariant(QDate(1900, 3, 1)) << int(XlDate)
                                << QVariant(QStringLiteral("1900-03-01 00:00:00")) << "dd.mm.yyyy"
                                << FREEXL_CELL_DATE;
    QTest::newRow("before 1900 as text")
        << date << 0 << QVariant(QDate(1899, 12, 31)) << int(XlText) << QVariant(QStringLiteral("31.12.1899"))
        << "General" << FREEXL_CELL_SST_TEXT;
    QTest::newRow("empty") << number << 2 << QVariant() << int(XlEmpty) << QVariant(QString()) << QString()
                           << FREEXL_CELL_NULL;
    QTest::newRow("null integer") << integer << 0 << QVariant(QMetaType::fromType<int>()) << int(XlEmpty)
                                  << QVariant(QString()) << QString() << FREEXL_CELL_NULL;
    QTest::newRow("empty text") << text << 0 << QVariant(QString()) << int(XlEmpty) << QVariant(QString())
                                << QString() << FREEXL_CELL_NULL;
}

void TestXlsWriter::values()
{
    QFETCH(int, kind);
    QFETCH(int, decimals);
    QFETCH(QVariant, value);
    QFETCH(int, xlrdType);
    QFETCH(QVariant, expected);
    QFETCH(QString, format);
    QFETCH(int, freexlType);

    const QString file = path(QStringLiteral("values.xls"));
    QString error;
    // A second column holding a number keeps the row from being empty when the value is.
    const bool ok = writeXlsFile(
        file,
        {column(QStringLiteral("Vrednost"), XlsColumnKind(kind), decimals),
         column(u"Kraj"_qs, XlsColumnKind::Integer)},
        QStringLiteral("Test"),
        [&](XlsWriter& w) {
            w.addRow(XlsRowKind::Data, {value, 7});
        },
        &error);
    QVERIFY2(ok, qPrintable(error));

    const XlrdBook book = readWithXlrd(file);
    QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
    QVERIFY2(book.problems().isEmpty(), qPrintable(book.problems().join(u'\n')));
    QCOMPARE(book.sheetCount(), 1);
    QCOMPARE(book.sheet(0)[u"rows"].toInt(), 2);
    const QJsonObject cell = book.cell(0, 1, 0);
    QCOMPARE(cell[u"t"].toInt(), xlrdType);
    if (xlrdType == XlDate)
        QCOMPARE(cell[u"iso"].toString(), expected.toString());
    else if (expected.typeId() == QMetaType::Double)
        QCOMPARE(cell[u"v"].toDouble(), expected.toDouble());
    else
        QCOMPARE(cell[u"v"].toString(), expected.toString());
    if (!format.isEmpty()) QCOMPARE(cell[u"f"].toString(), format);

    const FreeXl::Book fx = m_freexl.read(file);
    QCOMPARE(fx.status, FREEXL_OK);
    QCOMPARE(fx.sheets.size(), 1);
    QCOMPARE(fx.sheets[0].rows, 2u);
    const FreeXl::Cell& fc = fx.sheets[0].cells[1][0];
    QCOMPARE(fc.type, freexlType);
    if (xlrdType == XlError)
        ; // no value to compare
    else if (freexlType == FREEXL_CELL_INT || freexlType == FREEXL_CELL_DOUBLE)
        QCOMPARE(fc.number, expected.toDouble());
    else if (freexlType == FREEXL_CELL_SST_TEXT)
        QCOMPARE(fc.text, expected.toString());
    else if (freexlType == FREEXL_CELL_DATE)
        QCOMPARE(fc.text, expected.toString().left(10));
    else if (freexlType == FREEXL_CELL_DATETIME)
        QCOMPARE(fc.text, expected.toString());
    QCOMPARE(fx.sheets[0].cells[1][1].number, 7.0);
}

void TestXlsWriter::layoutOfCaptionGroupAndFooterRows()
{
    const QList<XlsColumn> columns = {
        column(QStringLiteral("Zaposleni"), XlsColumnKind::Text, 0, 287),
        column(QStringLiteral("Vreme"), XlsColumnKind::DateTime, 0, 120,
               XlsWriter::formatFromPattern(QStringLiteral("dd.mm.yyyy hh:mm AMPM"))),
        column(QStringLiteral("Radio sati"), XlsColumnKind::Integer, 0, 0),
        column(QStringLiteral("Redovni sati"), XlsColumnKind::Number, 2, 75,
               XlsWriter::formatFromPattern(QStringLiteral("#,##0.00;-#,##0.00;#,###.##"))),
        column(QStringLiteral("Uradjeno kom"), XlsColumnKind::Number, 3, 75),
    };
    const QString file = path(QStringLiteral("layout.xls"));
    XlsWriter w(columns, QStringLiteral("Pregled"));
    QVERIFY2(w.open(file), qPrintable(w.errorString()));
    w.beginRow(XlsRowKind::Group);
    w.addText(u"Zaposleni : Petar Petrović");
    w.endRow();
    w.beginRow();
    w.addText(u"Petar Petrović");
    w.addDateTime(QDate(2024, 5, 6), QTime(7, 0));
    w.addInteger(8);
    w.addNumber(7.5);
    w.addDecimal(12500, 3);
    w.endRow();
    w.beginRow(XlsRowKind::Footer);
    w.addEmpty();
    w.addInteger(40000); // a count of the time column: a number, not a day
    w.addInteger(8);
    w.addNumber(7.5);
    w.addDecimal(12500, 3);
    w.endRow();
    QVERIFY2(w.finish(), qPrintable(w.errorString()));
    QCOMPARE(w.sheetCount(), 1);
    QCOMPARE(w.rowCount(), qint64(3));

    const XlrdBook book = readWithXlrd(file);
    QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
    QVERIFY2(book.problems().isEmpty(), qPrintable(book.problems().join(u'\n')));
    const QJsonObject sheet = book.sheet(0);
    QCOMPARE(sheet[u"name"].toString(), QStringLiteral("Pregled"));
    QCOMPARE(sheet[u"rows"].toInt(), 4);
    QCOMPARE(sheet[u"cols"].toInt(), 5);
    QVERIFY(sheet[u"frozen"].toBool());
    QCOMPARE(sheet[u"split"].toInt(), 1);

    // Widths follow the grid's pixels (7 pixels per character of Arial 10); no width: Excel's default.
    const QJsonArray widths = sheet[u"widths"].toArray();
    QCOMPARE(widths.at(0).toInt(), 10496);
    QCOMPARE(widths.at(2).toInt(), 2340);
    QCOMPARE(widths.at(3).toInt(), 2743);

    for (int c = 0; c < 5; ++c) {
        const QJsonObject caption = book.cell(0, 0, c);
        QCOMPARE(caption[u"t"].toInt(), int(XlText));
        QVERIFY(caption[u"b"].toBool());
        QCOMPARE(caption[u"fill"].toString(), QStringLiteral("C0C0C0"));
        QCOMPARE(caption[u"bottom"].toInt(), 1);
        // The group band covers the whole row; only its first cell holds text.
        const QJsonObject group = book.cell(0, 1, c);
        QCOMPARE(group[u"t"].toInt(), c == 0 ? int(XlText) : int(XlBlank));
        QVERIFY(group[u"b"].toBool());
        QCOMPARE(group[u"fill"].toString(), QStringLiteral("CCFFFF"));
        const QJsonObject data = book.cell(0, 2, c);
        QVERIFY(!data[u"b"].toBool());
        QVERIFY(data[u"fill"].isNull());
        const QJsonObject footer = book.cell(0, 3, c);
        QVERIFY(footer[u"b"].toBool());
        QCOMPARE(footer[u"fill"].toString(), QStringLiteral("FFFF99"));
        QCOMPARE(footer[u"top"].toInt(), 1);
    }
    QCOMPARE(book.cell(0, 0, 1)[u"v"].toString(), QStringLiteral("Vreme"));
    QCOMPARE(book.cell(0, 1, 0)[u"v"].toString(), QStringLiteral("Zaposleni : Petar Petrović"));
    QCOMPARE(book.cell(0, 2, 1)[u"f"].toString(), QStringLiteral("dd.mm.yyyy hh:mm AM/PM"));
    QCOMPARE(book.cell(0, 2, 1)[u"iso"].toString(), QStringLiteral("2024-05-06 07:00:00"));
    QCOMPARE(book.cell(0, 2, 2)[u"f"].toString(), QStringLiteral("0"));
    QCOMPARE(book.cell(0, 2, 3)[u"f"].toString(), QStringLiteral("#,##0.00;-#,##0.00;"));
    QCOMPARE(book.cell(0, 2, 4)[u"f"].toString(), QStringLiteral("#,##0.000"));
    QCOMPARE(book.cell(0, 2, 4)[u"v"].toDouble(), 12.5);
    QCOMPARE(book.cell(0, 3, 0)[u"t"].toInt(), int(XlBlank));
    QCOMPARE(book.cell(0, 3, 1)[u"t"].toInt(), int(XlNumber));
    QCOMPARE(book.cell(0, 3, 1)[u"f"].toString(), QStringLiteral("General"));
    QCOMPARE(book.cell(0, 3, 1)[u"v"].toDouble(), 40000.0);
    QCOMPARE(book.cell(0, 3, 2)[u"v"].toDouble(), 8.0);
    QCOMPARE(book.cell(0, 3, 3)[u"f"].toString(), QStringLiteral("#,##0.00;-#,##0.00;"));
    QCOMPARE(book.cell(0, 3, 4)[u"f"].toString(), QStringLiteral("#,##0.000"));

    const FreeXl::Book fx = m_freexl.read(file);
    QCOMPARE(fx.status, FREEXL_OK);
    QCOMPARE(fx.sheets[0].name, QStringLiteral("Pregled"));
    QCOMPARE(fx.sheets[0].cells[2][1].text, QStringLiteral("2024-05-06 07:00:00"));
    QCOMPARE(fx.sheets[0].cells[3][3].number, 7.5);
    QCOMPARE(fx.sheets[0].cells[3][1].type, FREEXL_CELL_INT);
    QCOMPARE(fx.sheets[0].cells[3][1].number, 40000.0);
}

// Enough unique text to need many CONTINUE records, with strings split across record boundaries in both
// encodings, and repeated texts shared.
void TestXlsWriter::sharedStringsContinueAcrossRecords()
{
    const QString file = path(QStringLiteral("strings.xls"));
    const int rows = 3000;
    QStringList expected;
    const bool ok =
        writeXlsFile(file,
                     {column(u"Tekst"_qs, XlsColumnKind::Text), column(u"Ponovljen"_qs, XlsColumnKind::Text),
                      column(u"Broj"_qs, XlsColumnKind::Integer)},
                     QStringLiteral("Tekstovi"), [&](XlsWriter& w) {
                         for (int i = 0; i < rows; ++i) {
                             // Every third text is plain ASCII (stored one byte per character), the others
                             // UTF-16.
                             QString s = mixedText(i, 20 + i % 61);
                             if (i % 3 == 0) s = QString::fromLatin1(s.toLatin1().replace('?', 'x'));
                             // A few texts of several thousand bytes: they straddle a record boundary.
                             if (i % 1000 == 500) s = mixedText(i, 3000 + i / 10);
                             expected << s;
                             w.beginRow();
                             w.addText(s);
                             w.addText(i % 2 ? u"Đurđevdan" : u"Petar");
                             w.addInteger(i);
                             w.endRow();
                         }
                     });
    QVERIFY(ok);

    const XlrdBook book = readWithXlrd(file, rows + 1);
    QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
    QVERIFY2(book.problems().isEmpty(), qPrintable(book.problems().join(u'\n')));
    const QJsonObject st = book.structure();
    QVERIFY2(st[u"continues"].toInt() >= 20, qPrintable(QString::number(st[u"continues"].toInt())));
    QCOMPARE(st[u"sst_unique"].toInt(), rows + 3 + 2);
    QCOMPARE(st[u"sst_total"].toInt(), 2 * rows + 3);
    for (int i = 0; i < rows; ++i) {
        QCOMPARE(book.cell(0, i + 1, 0)[u"v"].toString(), expected[i]);
        QCOMPARE(book.cell(0, i + 1, 1)[u"v"].toString(), i % 2 ? u"Đurđevdan"_qs : u"Petar"_qs);
        QCOMPARE(book.cell(0, i + 1, 2)[u"v"].toDouble(), double(i));
    }

    const FreeXl::Book fx = m_freexl.read(file);
    QCOMPARE(fx.status, FREEXL_OK);
    QCOMPARE(fx.strings, unsigned(rows + 5));
    QCOMPARE(fx.sheets[0].rows, unsigned(rows + 1));
    for (int i = 0; i < rows; ++i) {
        QCOMPARE(fx.sheets[0].cells[i + 1][0].text, expected[i]);
        QCOMPARE(fx.sheets[0].cells[i + 1][1].text, i % 2 ? u"Đurđevdan"_qs : u"Petar"_qs);
    }
}

void TestXlsWriter::longTableContinuesOnNextSheet_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QList<int>>("sheetRows"); // rows of each sheet, caption rows included

    QTest::newRow("exactly full") << 65535 << QList<int>{65536};
    QTest::newRow("one row more") << 65536 << QList<int>{65536, 2};
    QTest::newRow("70,000 rows") << 70000 << QList<int>{65536, 4466};
    QTest::newRow("three sheets") << 140000 << QList<int>{65536, 65536, 8931};
}

void TestXlsWriter::longTableContinuesOnNextSheet()
{
    QFETCH(int, rows);
    QFETCH(QList<int>, sheetRows);

    const QString file = path(QStringLiteral("long.xls"));
    XlsWriter w({column(u"Zaposleni"_qs, XlsColumnKind::Text, 0, 150),
                 column(u"Red"_qs, XlsColumnKind::Integer), column(u"Vreme"_qs, XlsColumnKind::DateTime)},
                QStringLiteral("Pregled po zaposlenima za period"));
    QVERIFY(w.open(file));
    const QDateTime start(QDate(2024, 1, 1), QTime(6, 0));
    for (int i = 0; i < rows; ++i) {
        w.beginRow(i % 1000 == 0 ? XlsRowKind::Group : XlsRowKind::Data);
        w.addText(QStringLiteral("Radnik %1").arg(i / 1000));
        w.addInteger(i);
        w.addDateTime(start.addSecs(qint64(i) * 60));
        w.endRow();
    }
    QVERIFY2(w.finish(), qPrintable(w.errorString()));
    QCOMPARE(w.sheetCount(), sheetRows.size());

    const XlrdBook book = readWithXlrd(file, 3, 2);
    QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
    QVERIFY2(book.problems().isEmpty(), qPrintable(book.problems().join(u'\n')));
    QCOMPARE(book.sheetCount(), sheetRows.size());
    int first = 0; // input row of each sheet's first data row
    for (int s = 0; s < sheetRows.size(); ++s) {
        const QJsonObject sheet = book.sheet(s);
        QCOMPARE(sheet[u"rows"].toInt(), sheetRows[s]);
        const QString name = sheet[u"name"].toString();
        QVERIFY(name.size() <= 31);
        QCOMPARE(name, XlsWriter::sheetName(u"Pregled po zaposlenima za period"_qs, s + 1));
        // Each sheet repeats the caption row and carries on where the previous one stopped.
        QCOMPARE(book.cell(s, 0, 0)[u"v"].toString(), QStringLiteral("Zaposleni"));
        QVERIFY(book.cell(s, 0, 1)[u"b"].toBool());
        QCOMPARE(book.cell(s, 1, 1)[u"v"].toDouble(), double(first));
        const int lastRow = sheetRows[s] - 1;
        const int lastInput = first + lastRow - 1;
        QCOMPARE(book.cell(s, lastRow, 1)[u"v"].toDouble(), double(lastInput));
        QCOMPARE(book.cell(s, lastRow, 2)[u"iso"].toString(),
                 start.addSecs(qint64(lastInput) * 60).toString(u"yyyy-MM-dd HH:mm:ss"));
        first = lastInput + 1;
    }
    QCOMPARE(first, rows);
    QCOMPARE(book.sheet(0)[u"name"].toString(), QStringLiteral("Pregled po zaposlenima za perio"));
    if (sheetRows.size() > 1)
        QCOMPARE(book.sheet(1)[u"name"].toString(), QStringLiteral("Pregled po zaposlenima za p (2)"));

    const FreeXl::Book fx = m_freexl.read(file, 2);
    QCOMPARE(fx.status, FREEXL_OK);
    QCOMPARE(fx.sheets.size(), sheetRows.size());
    for (int s = 0; s < sheetRows.size(); ++s) {
        QCOMPARE(fx.sheets[s].rows, unsigned(sheetRows[s]));
        QCOMPARE(int(fx.sheets[s].cols), 3);
        QCOMPARE(fx.sheets[s].cells[0][2].text, QStringLiteral("Vreme"));
    }
}

void TestXlsWriter::tooLongTextIsCutWithMark()
{
    const QString file = path(QStringLiteral("long-text.xls"));
    const QString fits = mixedText(1, XlsWriter::MaxCellText - 2);
    QString tooLong = mixedText(2, 40000);
    // A surrogate pair straddling the cut is dropped whole, never halved.
    QString pairAtCut = QString(XlsWriter::MaxCellText - 2, u'x') + QStringLiteral("😀😀😀");
    XlsWriter w({column(u"Napomena"_qs, XlsColumnKind::Text)});
    QVERIFY(w.open(file));
    for (const QString& s : {fits, tooLong, pairAtCut})
        w.addRow(XlsRowKind::Data, {s});
    QVERIFY(w.finish());
    QCOMPARE(w.cutCells(), 2);

    const XlrdBook book = readWithXlrd(file);
    QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
    QVERIFY2(book.problems().isEmpty(), qPrintable(book.problems().join(u'\n')));
    QCOMPARE(book.cell(0, 1, 0)[u"v"].toString(), fits);
    const QString cut = book.cell(0, 2, 0)[u"v"].toString();
    QCOMPARE(cut.size(), XlsWriter::MaxCellText);
    QVERIFY(cut.endsWith(QChar(0x2026)));
    QVERIFY(tooLong.startsWith(cut.chopped(1)));
    const QString cutPair = book.cell(0, 3, 0)[u"v"].toString();
    QVERIFY(cutPair.size() <= XlsWriter::MaxCellText);
    QCOMPARE(cutPair, QString(XlsWriter::MaxCellText - 2, u'x') + QChar(0x2026));

    // libfreexl 1.0.6 refuses texts that span more than two SST records (the format allows any number,
    // and xlrd and the record walk above read them), so it is not asked here.
}

// A format code beyond Excel's 255 characters would not fit its record, one with half a surrogate pair
// could not be read: refused at open, no file left.
void TestXlsWriter::overlongNumberFormatIsAnError()
{
    const QString file = path(QStringLiteral("format.xls"));
    XlsWriter w({column(u"Kolicina"_qs, XlsColumnKind::Number, 2, 0, u"#,##0."_qs + QString(5000, u'0'))});
    QVERIFY(!w.open(file));
    QVERIFY2(w.errorString().contains(u"255"), qPrintable(w.errorString()));
    QVERIFY(!w.finish());
    QVERIFY(entries(m_dir->path()).isEmpty());

    const QString halfPair = u"0.00 "_qs + QChar(0xDF07);
    XlsWriter broken({column(u"Sifra"_qs, XlsColumnKind::Text, 0, 0, QString()),
                      column(u"Kolicina"_qs, XlsColumnKind::Number, 2, 0, halfPair)});
    QVERIFY(!broken.open(file));
    QVERIFY2(broken.errorString().contains(u"column 2"), qPrintable(broken.errorString()));
    QVERIFY(entries(m_dir->path()).isEmpty());

    XlsWriter fits({column(u"Kolicina"_qs, XlsColumnKind::Number, 2, 0, u"0."_qs + QString(253, u'0'))});
    QVERIFY2(fits.open(file), qPrintable(fits.errorString()));
    fits.addRow(XlsRowKind::Data, {1.5});
    QVERIFY2(fits.finish(), qPrintable(fits.errorString()));
    const XlrdBook book = readWithXlrd(file);
    QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
    QVERIFY2(book.problems().isEmpty(), qPrintable(book.problems().join(u'\n')));
}

void TestXlsWriter::moreThan256ColumnsIsAnError()
{
    QList<XlsColumn> columns;
    for (int i = 0; i < 257; ++i)
        columns << column(QStringLiteral("K%1").arg(i), XlsColumnKind::Integer);
    const QString file = path(QStringLiteral("wide.xls"));
    XlsWriter w(columns);
    QVERIFY(!w.open(file));
    QVERIFY2(w.errorString().contains(u"256"), qPrintable(w.errorString()));
    w.addRow(XlsRowKind::Data, {1, 2, 3});
    QVERIFY(!w.finish());
    QVERIFY(entries(m_dir->path()).isEmpty());

    // 256 columns still fit.
    columns.removeLast();
    XlsWriter full(columns);
    QVERIFY(full.open(file));
    QVariantList row;
    for (int i = 0; i < 256; ++i)
        row << i;
    full.addRow(XlsRowKind::Data, row);
    QVERIFY(full.finish());
    const FreeXl::Book fx = m_freexl.read(file);
    QCOMPARE(fx.status, FREEXL_OK);
    QCOMPARE(int(fx.sheets[0].cols), 256);
    QCOMPARE(fx.sheets[0].cells[1][255].number, 255.0);
}

// Places that refuse a file even to root.
void TestXlsWriter::unwritablePlaceGivesErrorAndNoFile_data()
{
    QTest::addColumn<QString>("relative");
    QTest::newRow("parent is a regular file") << QStringLiteral("plain-file/out.xls");
    QTest::newRow("folder does not exist") << QStringLiteral("missing/deeper/out.xls");
    QTest::newRow("name too long") << QString(300, u'n') + QStringLiteral(".xls");
    QTest::newRow("target is a folder") << QStringLiteral("folder");
}

void TestXlsWriter::unwritablePlaceGivesErrorAndNoFile()
{
    QFETCH(QString, relative);
    {
        QFile f(path(QStringLiteral("plain-file")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder")));
    const QStringList before = entries(m_dir->path());

    QString error;
    const bool ok = writeXlsFile(
        path(relative), {column(u"A"_qs, XlsColumnKind::Text)}, QString(),
        [](XlsWriter& w) { w.addRow(XlsRowKind::Data, {u"x"_qs}); }, &error);
    QVERIFY(!ok);
    QVERIFY2(error.contains(path(relative)), qPrintable(error));
    QCOMPARE(entries(m_dir->path()), before);
    QVERIFY(entries(path(QStringLiteral("folder"))).isEmpty());
}

// A write that fails half way (here: a file size limit, which binds root as well) leaves no file behind.
void TestXlsWriter::writeErrorRemovesHalfWrittenFile()
{
    rlimit old{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 64 * 1024;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);

    XlsWriter w({column(u"Tekst"_qs, XlsColumnKind::Text), column(u"Broj"_qs, XlsColumnKind::Number)});
    QVERIFY(w.open(path(QStringLiteral("big.xls"))));
    for (int i = 0; i < 20000; ++i)
        w.addRow(XlsRowKind::Data, {mixedText(i, 20), i * 0.37});
    const bool ok = w.finish();

    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    QVERIFY(!ok);
    QVERIFY2(w.errorString().contains(path(QStringLiteral("big.xls"))), qPrintable(w.errorString()));
    QVERIFY2(entries(m_dir->path()).isEmpty(), qPrintable(entries(m_dir->path()).join(u", ")));
}

void TestXlsWriter::abandonedWriterLeavesNothing()
{
    {
        XlsWriter w({column(u"A"_qs, XlsColumnKind::Integer)});
        QVERIFY(w.open(path(QStringLiteral("dropped.xls"))));
        w.addRow(XlsRowKind::Data, {1});
    }
    QVERIFY(entries(m_dir->path()).isEmpty());

    XlsWriter w({column(u"A"_qs, XlsColumnKind::Integer)});
    QVERIFY(w.open(path(QStringLiteral("cancelled.xls"))));
    w.addRow(XlsRowKind::Data, {1});
    w.cancel();
    QVERIFY(!w.finish());
    QVERIFY(entries(m_dir->path()).isEmpty());

    // A row callback that throws leaves nothing either.
    bool thrown = false;
    try {
        writeXlsFile(path(QStringLiteral("thrown.xls")), {column(u"A"_qs, XlsColumnKind::Integer)}, QString(),
                     [](XlsWriter& w) {
                         w.addRow(XlsRowKind::Data, {1});
                         throw std::runtime_error("source failed");
                     });
    } catch (const std::runtime_error&) {
        thrown = true;
    }
    QVERIFY(thrown);
    QVERIFY(entries(m_dir->path()).isEmpty());
}

void TestXlsWriter::replacesExistingFile()
{
    const QString file = path(QStringLiteral("Kelmora.xls"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(100000, 'z'));
    }
    QVERIFY(writeXlsFile(file, {column(u"A"_qs, XlsColumnKind::Integer)}, QString(),
                         [](XlsWriter& w) { w.addRow(XlsRowKind::Data, {5}); }));
    QCOMPARE(entries(m_dir->path()), QStringList{QStringLiteral("Kelmora.xls")});
    const FreeXl::Book fx = m_freexl.read(file);
    QCOMPARE(fx.status, FREEXL_OK);
    QCOMPARE(fx.sheets[0].cells[1][0].number, 5.0);

    // A writer used again starts the next file afresh.
    XlsWriter w({column(u"Tekst"_qs, XlsColumnKind::Text)});
    QVERIFY(w.open(path(QStringLiteral("first.xls"))));
    w.addRow(XlsRowKind::Data, {u"prvi"_qs});
    QVERIFY(w.finish());
    QVERIFY(w.open(file));
    w.addRow(XlsRowKind::Data, {u"drugi"_qs});
    QVERIFY(w.finish());
    QCOMPARE(w.rowCount(), qint64(1));
    const FreeXl::Book second = m_freexl.read(file);
    QCOMPARE(second.status, FREEXL_OK);
    QCOMPARE(second.strings, 2u);
    QCOMPARE(second.sheets[0].rows, 2u);
    QCOMPARE(second.sheets[0].cells[1][0].text, QStringLiteral("drugi"));
}

void TestXlsWriter::emptyTableAndEmptyRows()
{
    const QList<XlsColumn> columns = {column(u"Zaposleni"_qs, XlsColumnKind::Text),
                                      column(u"Vreme"_qs, XlsColumnKind::Date)};
    const QString file = path(QStringLiteral("empty.xls"));
    QVERIFY(writeXlsFile(file, columns, u"Pregled"_qs, nullptr));
    XlrdBook book = readWithXlrd(file);
    QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
    QVERIFY2(book.problems().isEmpty(), qPrintable(book.problems().join(u'\n')));
    QCOMPARE(book.sheet(0)[u"rows"].toInt(), 1);
    QCOMPARE(book.cell(0, 0, 1)[u"v"].toString(), QStringLiteral("Vreme"));
    QCOMPARE(m_freexl.read(file).status, FREEXL_OK);

    // Rows whose cells are all empty keep their place, in the middle and at the end of the table.
    const QString rowsFile = path(QStringLiteral("empty-rows.xls"));
    QVERIFY(writeXlsFile(rowsFile, columns, u"Pregled"_qs, [](XlsWriter& w) {
        w.addRow(XlsRowKind::Data, {u"Ana"_qs, QDate(2024, 1, 2)});
        w.addRow(XlsRowKind::Data, {QVariant(), QVariant()});
        w.addRow(XlsRowKind::Data, {u"Ivan"_qs});
        w.beginRow();
        w.endRow();
    }));
    book = readWithXlrd(rowsFile);
    QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
    QVERIFY2(book.problems().isEmpty(), qPrintable(book.problems().join(u'\n')));
    QCOMPARE(book.cell(0, 3, 0)[u"v"].toString(), QStringLiteral("Ivan"));
    QCOMPARE(book.cell(0, 3, 1)[u"t"].toInt(), int(XlEmpty));
    QCOMPARE(book.cell(0, 2, 0)[u"t"].toInt(), int(XlEmpty));
    const FreeXl::Book fx = m_freexl.read(rowsFile);
    QCOMPARE(fx.status, FREEXL_OK);
    QCOMPARE(fx.sheets[0].cells[3][0].text, QStringLiteral("Ivan"));
}

void TestXlsWriter::excelSerials_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<double>("serial");
    QTest::newRow("first day") << QDate(1900, 1, 1) << QTime() << 1.0;
    QTest::newRow("last day before the missing leap day") << QDate(1900, 2, 28) << QTime() << 59.0;
    QTest::newRow("after the missing leap day") << QDate(1900, 3, 1) << QTime() << 61.0;
    QTest::newRow("2024") << QDate(2024, 1, 1) << QTime() << 45292.0;
    QTest::newRow("noon") << QDate(2024, 1, 1) << QTime(12, 0) << 45292.5;
    QTest::newRow("last day") << QDate(9999, 12, 31) << QTime() << 2958465.0;
    QTest::newRow("before 1900") << QDate(1899, 12, 31) << QTime() << std::nan("");
    QTest::newRow("after 9999") << QDate(10000, 1, 1) << QTime() << std::nan("");
}

void TestXlsWriter::excelSerials()
{
    QFETCH(QDate, date);
    QFETCH(QTime, time);
    QFETCH(double, serial);
    const double got = XlsWriter::excelSerial(date, time);
    if (std::isnan(serial))
        QVERIFY(std::isnan(got));
    else
        QCOMPARE(got, serial);
}

void TestXlsWriter::sheetNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << u"Pregled"_qs << 1 << u"Pregled"_qs;
    QTest::newRow("second") << u"Pregled"_qs << 2 << u"Pregled (2)"_qs;
    QTest::newRow("refused characters") << u"a/b:c*d?e[f]g\\h"_qs << 1 << u"a_b_c_d_e_f_g_h"_qs;
    QTest::newRow("cut to 31") << QString(40, u'Š') << 1 << QString(31, u'Š');
    QTest::newRow("cut before the number") << QString(40, u'a') << 12 << QString(26, u'a') + u" (12)"_qs;
    QTest::newRow("quotes at the ends") << u"'Kelmora'"_qs << 1 << u"Kelmora"_qs;
    QTest::newRow("blanks inside quotes") << u"' Kelmora '"_qs << 1 << u"Kelmora"_qs;
    QTest::newRow("cut leaves an apostrophe") << QString(30, u'a') + u"'b"_qs << 1 << QString(30, u'a');
    QTest::newRow("cut leaves a blank")
        << QString(26, u'a') + u" b"_qs << 2 << QString(26, u'a') + u" (2)"_qs;
    QTest::newRow("empty") << QString() << 1 << u"Sheet1"_qs;
    QTest::newRow("reserved") << u"history"_qs << 1 << u"history_"_qs;
}

void TestXlsWriter::sheetNames()
{
    QFETCH(QString, name);
    QFETCH(int, number);
    QFETCH(QString, expected);
    QCOMPARE(XlsWriter::sheetName(name, number), expected);
}

void TestXlsWriter::formatsFromDisplayPatterns_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");
    QTest::newRow("hours") << u"#,##0.00;-#,##0.00;#,###.##"_qs << u"#,##0.00;-#,##0.00;"_qs;
    QTest::newRow("money") << u"###,###,##0.00;-###,###,##0.00;###,###,###.##"_qs
                           << u"###,###,##0.00;-###,###,##0.00;"_qs;
    QTest::newRow("quantity") << u"#,##0.###"_qs << u"#,##0.###"_qs;
    QTest::newRow("time stamp") << u"dd.mm.yyyy hh:mm AMPM"_qs << u"dd.mm.yyyy hh:mm AM/PM"_qs;
    QTest::newRow("minutes as nn") << u"hh:nn"_qs << u"hh:mm"_qs;
    QTest::newRow("none") << QString() << u"General"_qs;
}

void TestXlsWriter::formatsFromDisplayPatterns()
{
    QFETCH(QString, pattern);
    QFETCH(QString, expected);
    QCOMPARE(XlsWriter::formatFromPattern(pattern), expected);
}

// LibreOffice is not needed; when it is installed it must read the file as well.
void TestXlsWriter::libreOfficeOpensTheFile()
{
    QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (office.isEmpty()) office = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
    if (office.isEmpty()) QSKIP("LibreOffice is not installed");

    const QString file = path(QStringLiteral("office.xls"));
    QVERIFY(writeXlsFile(
        file, {column(u"Zaposleni"_qs, XlsColumnKind::Text), column(u"Sati"_qs, XlsColumnKind::Number)},
        u"Pregled"_qs, [](XlsWriter& w) {
            w.addRow(XlsRowKind::Data, {u"Đorđe"_qs, 7.5});
        }));
    QProcess p;
    p.start(office, {QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("csv"),
                     QStringLiteral("--outdir"), m_dir->path(), file});
    QVERIFY(p.waitForFinished(120000));
    QFile csv(path(QStringLiteral("office.csv")));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(csv.readAll());
    QVERIFY2(text.contains(u"Zaposleni") && text.contains(u"7.5"), qPrintable(text));
}

QTEST_GUILESS_MAIN(TestXlsWriter)
#include "tst_xlswriter.moc"
