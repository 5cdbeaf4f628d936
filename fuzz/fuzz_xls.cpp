// The .xls writer's input: any captions, sheet name, formats, texts and numbers give a workbook that an
// independent reader (libfreexl) opens, with the same sheet names, texts and numbers; or a refusal with an
// error text, never a damaged file.
#include "FuzzText.h"

#include "export/core/XlsWriter.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>
#include <freexl.h>

using namespace kel;

namespace
{

const QString kAlphabet = QStringLiteral("ab AZ09.,:\\/?*[]'\"#;%\u0161\u0110\u20ac\t\n");

// What the read-back compares for one written cell. A cell left at None was empty, not written at
// all, or written as a decimal, a date or a wall time; for it the test asks only that the reader
// returns a value.
struct Cell {
    enum Kind { None, Text, Number } kind = None;
    QString text;
    double number = 0;
};

// Text may come back as either of two libfreexl types, so both count. Another type gives a null
// QString, which equals an empty one: a written empty text passes even if its cell reads back as
// something other than text.
QString cellText(const FreeXL_CellValue& v)
{
    return v.type == FREEXL_CELL_TEXT || v.type == FREEXL_CELL_SST_TEXT
               ? QString::fromUtf8(v.value.text_value)
               : QString();
}

// Works out separately from the writer what a text must read back as. One unit over the limit is
// enough for a cut: the first MaxCellText - 1 UTF-16 units stay and an ellipsis fills the last
// place, so the result is MaxCellText units long.
QString expectedText(const QString& s)
{
    if (s.size() <= XlsWriter::MaxCellText) return s;
    QString cut = s.left(XlsWriter::MaxCellText - 1);
    // A cut through a surrogate pair would leave half a character, so the lone first half goes too
    // and the result is one unit shorter.
    if (cut.back().isHighSurrogate()) cut.chop(1);
    return cut + QChar(0x2026);
}

// libfreexl decodes UTF-16 taking a leading U+FEFF for a byte-order mark and drops it; the workbook holds it.
bool readsAs(const QString& got, const QString& written)
{
    return got == written || (written.startsWith(QChar(0xFEFF)) && got == written.mid(1));
}

} // namespace

// One round: the input bytes choose columns, rows and cells, the workbook is written, and
// libfreexl reads it back. Each draw takes bytes from the provider, so adding, dropping or moving
// one changes what a stored input stands for.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    FuzzedDataProvider in(data, size);
    const QString sheet = fuzz::text(in, 40, kAlphabet, false);
    const int ncols = in.ConsumeIntegralInRange(1, 6);
    QList<XlsColumn> columns;
    std::vector<bool> plainNumbers; // columns whose numbers read back as numbers
    for (int c = 0; c < ncols; ++c) {
        XlsColumn col;
        col.caption = fuzz::text(in, 30, kAlphabet, false);
        col.kind = XlsColumnKind(in.ConsumeIntegralInRange(0, 4));
        // Number columns with more than 30 decimals are still written and read, but plainNumbers
        // leaves their values out of the comparison.
        col.decimals = in.ConsumeIntegralInRange(-1, 40);
        col.widthPixels = in.ConsumeIntegral<int>();
        // 0 and 3 both leave the format empty, which keeps unformatted columns, the ones whose
        // numbers can be compared, common.
        const int fmt = in.ConsumeIntegralInRange(0, 3);
        if (fmt == 1)
            col.format =
                XlsWriter::formatFromPattern(fuzz::text(in, 60, QStringLiteral("#0.,;'\"-dmyhnsAMP/ ")));
        // From 200 to 40000 zeros, given to the writer directly and not through formatFromPattern.
        if (fmt == 2) col.format = QString(in.ConsumeIntegralInRange(200, 40000), u'0');
        // A number in a date column is written as a plain number (a count in a footer).
        const bool dated = col.kind == XlsColumnKind::Date || col.kind == XlsColumnKind::DateTime;
        plainNumbers.push_back(dated || (col.format.isEmpty() &&
                                         (col.kind == XlsColumnKind::Text || col.kind == XlsColumnKind::Integer ||
                                          (col.kind == XlsColumnKind::Number && col.decimals <= 30))));
        columns.append(col);
    }

    // Printed before the writer is created, so the input is already known if the writer itself
    // crashes.
    if (std::getenv("FUZZ_VERBOSE")) {
        std::fprintf(stderr, "sheet %s\n", qPrintable(fuzz::show(sheet)));
        for (const XlsColumn& c : columns)
            std::fprintf(stderr, "column %s kind %d decimals %d format %s\n",
                         qPrintable(fuzz::show(c.caption)), int(c.kind), c.decimals,
                         qPrintable(fuzz::show(c.format.left(40))));
    }
    const QString path = dir.filePath(QStringLiteral("fuzz.xls"));
    // The folder is shared by all rounds of the process and the name stays the same. A file left
    // by the round before would make the check after a refused open() report a leftover that this
    // round did not write.
    QFile::remove(path);
    XlsWriter w(columns, sheet);
    if (!w.open(path)) {
        if (w.errorString().isEmpty()) fuzz::mismatch("refused without a reason", QString());
        if (QFile::exists(path)) fuzz::mismatch("a refused workbook left a file", w.errorString());
        return 0;
    }
    std::vector<std::vector<Cell>> rows;
    bool patternedBigNumber = false; // a number of 10^7 or more under a user's own pattern (maybe a date's)
    const int nrows = in.ConsumeIntegralInRange(0, 12);
    for (int r = 0; r < nrows; ++r) {
        w.beginRow(XlsRowKind(in.ConsumeIntegralInRange(0, 2)));
        std::vector<Cell> row(static_cast<size_t>(ncols));
        // A row may be shorter than the columns or have one cell too many. Columns it does not
        // reach keep Kind None.
        const int ncells = in.ConsumeIntegralInRange(0, ncols + 1);
        for (int c = 0; c < ncells; ++c) {
            Cell cell;
            switch (in.ConsumeIntegralInRange(0, 7)) {
            case 0:
                w.addEmpty();
                break;
            case 1:
                cell = {Cell::Text, fuzz::text(in, 60, kAlphabet, false)};
                w.addText(cell.text);
                break;
            case 2: // near or over what a cell takes; an emoji across the cut when there is one
                cell = {Cell::Text, QString(in.ConsumeIntegralInRange(32000, 70000), QChar(0x0161))};
                // The cut keeps the units up to index MaxCellText - 2, where the first half of the
                // emoji now stands, so a longer text must lose that half too. A text of exactly
                // MaxCellText units is not cut and keeps the pair whole.
                if (in.ConsumeBool() && cell.text.size() >= XlsWriter::MaxCellText)
                    cell.text[XlsWriter::MaxCellText - 2] = QChar(0xD83D),
                                                       cell.text[XlsWriter::MaxCellText - 1] = QChar(0xDE00);
                w.addText(cell.text);
                break;
            case 3: {
                double v;
                // Any 64 bits taken as a double, so NaN, the infinities and denormal numbers turn
                // up as well; the read-back compares just the finite ones.
                const uint64_t bits = in.ConsumeIntegral<uint64_t>();
                std::memcpy(&v, &bits, 8);
                cell = {Cell::Number, {}, v};
                w.addNumber(v);
                break;
            }
            case 4: {
                const auto v = in.ConsumeIntegral<qint64>();
                // The expected value is the nearest double, since beyond 2^53 not every integer
                // has one of its own: 9007199254740993 is expected back as 9007199254740992.
                cell = {Cell::Number, {}, double(v)};
                w.addInteger(v);
                break;
            }
            case 5: {
                const auto units = in.ConsumeIntegral<qint64>();
                const int scale = in.ConsumeIntegralInRange(0, 18);
                w.addDecimal(units, scale);
                // The cell stays at None, so the size test is made here from the scaled value:
                // 5000000000 units at scale 2 are 50000000, over the limit of 10^7. The check of c
                // comes first because a surplus cell has no column to look up.
                patternedBigNumber |= c < ncols && !columns[c].format.isEmpty() &&
                                      !(std::fabs(double(units) / std::pow(10.0, scale)) < 1e7);
                break;
            }
            case 6:
                w.addDateTime(QDate::fromJulianDay(in.ConsumeIntegralInRange<qint64>(-10000, 6000000)),
                              QTime::fromMSecsSinceStartOfDay(in.ConsumeIntegralInRange(0, 86399999)));
                break;
            default:
                w.addWallTime(in.ConsumeIntegral<qint64>(), in.ConsumeBool());
                break;
            }
            // Written as "not below 1e7" so that NaN, which fails every comparison, counts as big
            // too.
            if (cell.kind == Cell::Number)
                patternedBigNumber |=
                    c < ncols && !columns[c].format.isEmpty() && !(std::fabs(cell.number) < 1e7);
            // The surplus cell went to the writer but has no place in the expected row, so nothing
            // is compared for it.
            if (c < ncols) row[size_t(c)] = cell;
        }
        w.endRow();
        rows.push_back(row);
    }
    // A refusal is accepted from open() alone; once that has succeeded, finish() has to succeed
    // too.
    if (!w.finish()) fuzz::mismatch("finish failed", w.errorString());

    // libfreexl 1.0.6 refuses a text spanning more than two string records, and turns a number shown with a
    // date pattern into a date by stepping through its days (a number of billions takes it seconds): such
    // workbooks are only written.
    if (patternedBigNumber) return 0;
    for (const auto& row : rows)
        for (const Cell& cell : row)
            if (cell.text.size() > 4000) return 0;

    // FUZZ_KEEP=1 keeps the workbook as fuzz-kept.xls in the working directory (to look into a slow read).
    if (std::getenv("FUZZ_KEEP")) {
        // QFile::copy does not overwrite, so an older kept workbook has to go first.
        QFile::remove(QStringLiteral("fuzz-kept.xls"));
        QFile::copy(path, QStringLiteral("fuzz-kept.xls"));
    }

    // Read it back; a workbook that reads back wrong is kept beside the crash input.
    const auto fail = [&](const char* what, const QString& detail) {
        QFile::remove(QStringLiteral("fuzz-failed.xls"));
        QFile::copy(path, QStringLiteral("fuzz-failed.xls"));
        fuzz::mismatch(what, detail);
    };
    const void* h = nullptr;
    const int status = freexl_open(QFile::encodeName(path).constData(), &h);
    if (status != FREEXL_OK) fail("libfreexl refuses the workbook", QStringLiteral("status %1").arg(status));
    unsigned sheets = 0;
    freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &sheets);
    if (int(sheets) != w.sheetCount()) fail("sheet count", QString::number(sheets));
    const char* name = nullptr;
    freexl_get_worksheet_name(h, 0, &name);
    const QString want = XlsWriter::sheetName(sheet, 1);
    // The expected name comes from the writer's own sheetName(), so a match alone would not show
    // that the name is allowed. These rules are tested apart from it, and a forbidden name fails
    // even when the file holds exactly that name.
    const bool refusedByExcel = want.isEmpty() || want.size() > XlsWriter::MaxSheetName ||
                                want.startsWith(u'\'') || want.endsWith(u'\'') ||
                                want.contains(QRegularExpression(QStringLiteral("[:\\\\/?*\\[\\]]")));
    if (!readsAs(QString::fromUtf8(name), want) || refusedByExcel)
        fail("sheet name",
             fuzz::show(QString::fromUtf8(name)) + QLatin1String(" against ") + fuzz::show(want));
    // Cell values are read from the active sheet, so it is selected before the first read.
    freexl_select_active_worksheet(h, 0);
    for (int c = 0; c < ncols; ++c) {
        FreeXL_CellValue v;
        if (freexl_get_cell_value(h, 0, (unsigned short)(c), &v) != FREEXL_OK)
            fail("caption unreadable", QString());
        // An empty caption is not compared: whatever the writer put in its place is accepted.
        if (!readsAs(cellText(v), expectedText(columns[c].caption)) && !columns[c].caption.isEmpty())
            fail("caption",
                 fuzz::show(cellText(v)) + QLatin1String(" against ") + fuzz::show(columns[c].caption));
    }
    for (size_t r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < ncols; ++c) {
            const Cell& cell = rows[r][size_t(c)];
            FreeXL_CellValue v;
            // Captions take sheet row 0, so the written row r is read at r + 1. The read itself
            // must succeed for every column, which covers the cells of Kind None as well.
            if (freexl_get_cell_value(h, unsigned(r + 1), (unsigned short)(c), &v) != FREEXL_OK)
                fail("cell unreadable", QStringLiteral("row %1 column %2").arg(r + 1).arg(c));
            if (cell.kind == Cell::Text) {
                if (!readsAs(cellText(v), expectedText(cell.text)))
                    fail("text", QStringLiteral("row %1 column %2: %3 against %4")
                                     .arg(r + 1)
                                     .arg(c)
                                     .arg(fuzz::show(cellText(v).left(50)), fuzz::show(cell.text.left(50))));
            } else if (cell.kind == Cell::Number && std::isfinite(cell.number) && plainNumbers[size_t(c)]) {
                // A number may come back as an integer or as a double. Any other type, a date or a
                // text for instance, becomes NaN, which equals nothing and so fails the comparison
                // below.
                const double got = v.type == FREEXL_CELL_INT      ? double(v.value.int_value)
                                   : v.type == FREEXL_CELL_DOUBLE ? v.value.double_value
                                                                  : std::nan("");
                if (!(got == cell.number))
                    fail("number", QStringLiteral("row %1 column %2: %3 against %4 (type %5)")
                                       .arg(r + 1)
                                       .arg(c)
                                       .arg(got, 0, 'g', 17)
                                       .arg(cell.number, 0, 'g', 17)
                                       .arg(v.type));
            }
        }
    }
    freexl_close(h);
    return 0;
}
