/*
 * Reads workbooks back for the tests of the .xls writer and supplies their small helpers.
 * readWithXlrd() runs an embedded Python script in a process of its own; the script prints cells,
 * formats and the findings of a record walk as JSON, which ends up in an XlrdBook. XlsTestCase
 * checks once that Python with xlrd and the libfreexl library are available, then gives each test
 * an empty folder. The remaining functions build column descriptions, list a folder and make
 * repeatable text.
 */
#include "XlsReadBack.h"

#include <QDir>
#include <QJsonDocument>
#include <QProcess>
#include <QtTest>

namespace kel::test
{

namespace
{

// An absolute path keeps the choice of interpreter independent of PATH, so initTestCase() probes
// the same Python that readWithXlrd() runs. The script below collects broken rules in a list and
// mostly carries on after one. It follows the offsets stored in INDEX, DBCELL and EXTSST and
// compares where they land with the records met while walking the stream. Counts are checked by
// rounding up: 33 rows need (32 + 32) // 32 = 2 row blocks, 32 rows need 1, and 20 strings in
// buckets of 8 need (20 + 7) // 8 = 3 buckets.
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

} // namespace

// The dumped rows are the union of the first `head` and last `tail` rows: a sheet of 10 rows with
// head 3 and tail 2 gives rows 0, 1, 2, 8 and 9, and overlapping ranges give a row once. Rows are
// keyed by their number in the sheet, so XlrdBook::cell() takes the real row number, and a row
// that was not dumped comes back as an empty object.
XlrdBook readWithXlrd(const QString& path, int head, int tail)
{
    // Callers must look at `error` first: with an empty `json`, problems() is empty too and would
    // pass for a good workbook. A broken record rule is reported in problems(), not in `error`.
    XlrdBook book;
    QProcess p;
    // With -c the script finds its own arguments from sys.argv[1] on: path, head, tail.
    p.start(python, {QStringLiteral("-c"), QString::fromUtf8(readerScript), path, QString::number(head),
                     QString::number(tail)});
    // waitForFinished() is false when Python cannot start as well as after five minutes. It
    // buffers the output meanwhile, so a large dump does not block the script. The exit status
    // comes before the exit code because the code means nothing after a crash. An exception in the
    // script, for example on a file xlrd rejects, gives a nonzero code.
    if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        // The two-argument arg() fills both places in one pass, so a percent sign in the path is
        // not taken for a marker. Standard error carries Python's traceback.
        book.error = QStringLiteral("xlrd could not read %1: %2")
                         .arg(path, QString::fromUtf8(p.readAllStandardError()));
        return book;
    }
    QJsonParseError err;
    // If parsing fails, object() is empty and the message goes into `error`. The structure's
    // `strings` list is left empty for a workbook of more than 20000 shared strings, while
    // `sst_unique` still holds their number.
    book.json = QJsonDocument::fromJson(p.readAllStandardOutput(), &err).object();
    if (err.error != QJsonParseError::NoError) book.error = err.errorString();
    return book;
}

// Qt Test calls this once before the tests, and a failure here keeps them from running, so a
// missing reader shows up as one clear message.
void XlsTestCase::initTestCase()
{
    QProcess p;
    // Importing the module is the whole test: Python ends with a nonzero code if xlrd is not
    // installed.
    p.start(python, {QStringLiteral("-c"), QStringLiteral("import xlrd")});
    QVERIFY2(p.waitForFinished(60000) && p.exitCode() == 0,
             "the tests read workbooks back with python3-xlrd (Debian package python3-xlrd)");
    // The library was loaded when the test object was constructed; ok() also requires that each
    // function was found in it.
    QVERIFY2(m_freexl.ok(), "the tests read workbooks back with libfreexl (Debian package libfreexl1)");
}

// Qt Test calls this before each test function and each of its data rows; path() depends on the
// folder made here.
void XlsTestCase::init()
{
    // Replacing the pointer destroys the previous QTemporaryDir, which deletes its folder with the
    // files in it.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Sets the five fields the tests vary; anything else in XlsColumn keeps its default.
XlsColumn column(const QString& caption, XlsColumnKind kind, int decimals, int width, const QString& format)
{
    XlsColumn c;
    c.caption = caption;
    c.kind = kind;
    c.decimals = decimals;
    c.widthPixels = width;
    c.format = format;
    return c;
}

// Hidden names count, so a leftover dot file shows up in a comparison. The list is sorted by name
// without regard to case, and a folder that does not exist gives an empty list, the same as an
// empty folder.
QStringList entries(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// The same arguments give the same text in every run, so an expected value can be computed again
// instead of stored. The seed and a colon precede the `n` letters: mixedText(7, 10) has 12
// characters.
QString mixedText(int seed, int n)
{
    // The Serbian letters lie outside Latin-1, so a string holding one needs the 16-bit form in
    // the workbook, while a text without them fits in 8 bits.
    static const QString letters = QStringLiteral("abcdefghijŠšĆćČčĐđŽžklmnopqrstuvwxyz 0123456789");
    QString s;
    s.reserve(n);
    // Unsigned arithmetic wraps at 32 bits by definition, so large and negative seeds are valid
    // and give the same result on each platform.
    quint32 x = quint32(seed) * 2654435761u + 12345u;
    for (int i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        // The upper half of `x` is used because the low bits of such a generator repeat after very
        // few steps. For seed 0, `x` starts at 12345 and becomes 3554416254; shifted by 16 that is
        // 54236, and modulo the 47 letters it is 45, the character '8'.
        s += letters.at(int((x >> 16) % quint32(letters.size())));
    }
    // The prefix keeps texts of different seeds apart even when they are short or `n` is 0.
    return QString::number(seed) + u':' + s;
}

} // namespace kel::test
