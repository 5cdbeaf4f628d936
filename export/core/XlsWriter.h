#pragma once
// Writer of Excel 97-2003 workbooks (.xls: BIFF8 records in a compound file).
//
// The table is handed over the way the grid shows it: column captions, then rows of three kinds (data,
// group caption, footer sums). The writer takes the rows one at a time (it is a row sink), keeps only
// their encoded records, and writes the whole file on finish(): first into a temporary file in the
// target folder, renamed over the target at the very end, so a failure never leaves a half-written file.
//
// Limits of the format and what the writer does about them:
//  - 65,536 rows per sheet: a longer table continues on further sheets ("Name (2)", "Name (3)", ...),
//    each starting with the caption row again. Nothing is dropped.
//  - 256 columns per sheet: more columns is an error at open(); no file is created.
//  - 255 characters per number format code: a longer one is an error at open(); no file is created.
//  - 31 characters per sheet name: longer names are cut; characters Excel refuses become "_".
//  - 32,767 characters per cell: a longer text is cut and ends in "…" (counted by cutCells()).
//  - Dates before 1900-01-01 or after 9999-12-31 have no Excel serial; they are written as text.
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>
#include <QTime>
#include <QVariant>
#include <functional>
#include <memory>

namespace kel
{

enum class XlsColumnKind { Text, Integer, Number, Date, DateTime };

struct XlsColumn {
    QString caption;
    XlsColumnKind kind = XlsColumnKind::Text;
    int decimals = 2;    // Number columns: digits shown after the decimal point (negative: General)
    int widthPixels = 0; // width in the grid; 0 or less: Excel's default width
    QString format;      // Excel number format code; empty: derived from kind and decimals
};

enum class XlsRowKind {
    Data,   // plain values; empty cells stay empty
    Group,  // a group caption row ("Zaposleni : Petar Petrovic"), bold on a tinted band
    Footer, // sums, bold on a grey band with a line above
};

class XlsWriter
{
public:
    static constexpr int MaxRows = 65536;
    static constexpr int MaxColumns = 256;
    static constexpr int MaxCellText = 32767;
    static constexpr int MaxSheetName = 31;
    static constexpr int MaxFormat = 255;

    explicit XlsWriter(QList<XlsColumn> columns, const QString& sheetName = QString());
    ~XlsWriter(); // an unfinished file is abandoned: the temporary file is removed
    XlsWriter(const XlsWriter&) = delete;
    XlsWriter& operator=(const XlsWriter&) = delete;

    // Creates the temporary file next to `path`; false (with errorString()) when the folder refuses
    // it or the table has too many columns. Rows given after a failed open are ignored.
    bool open(const QString& path);
    bool isOpen() const;

    // Row sink. Every sheet starts with the caption row, written by the writer itself. Cells are given
    // left to right between beginRow() and endRow() (a new beginRow() or finish() ends an open row);
    // cells outside a row or beyond the last column are ignored, missing cells at the end stay empty.
    void beginRow(XlsRowKind kind = XlsRowKind::Data);
    void addEmpty();
    void addText(QStringView text); // empty text is an empty cell
    void addNumber(double value);   // NaN and infinities become the #NUM! error value
    void addInteger(qint64 value);
    void addDecimal(qint64 units, int scale); // units / 10^scale
    void addDate(QDate date);
    void addDateTime(QDate date, QTime time);
    void addDateTime(const QDateTime& dateTime);
    // A wall-clock stamp as milliseconds counted from Julian day 0 (the data layer's time stamps).
    void addWallTime(qint64 msFromJulianDay0, bool withTime = true);
    // Invalid or null: empty; QString; integers; double; QDate; QDateTime; bool as 1/0; else its text.
    void addValue(const QVariant& value);
    void endRow();
    void addRow(XlsRowKind kind, const QVariantList& cells);

    // Writes the workbook and renames it over the target. False with errorString() on any failure,
    // in which case neither the temporary file nor a partial target is left behind.
    bool finish();
    // Drops everything written so far and removes the temporary file.
    void cancel();

    QString errorString() const;
    int sheetCount() const;
    qint64 rowCount() const; // rows given through the sink (caption rows not counted)
    int cutCells() const;    // texts cut to the cell limit

    // Excel serial day number (1900 date system) of a date and time; NaN when Excel has none.
    static double excelSerial(QDate date, QTime time = QTime());
    // The name of the n-th sheet (1-based) of a table whose sheets are called `name`.
    static QString sheetName(const QString& name, int number);
    // The Excel format code a column's numbers are shown with ("General" for plain text columns).
    static QString formatCode(const XlsColumn& column);
    // Turns one of the program's display patterns ("#,##0.00;-#,##0.00;#,###.##",
    // "dd.mm.yyyy hh:mm AMPM") into an Excel format code that shows the values the same way.
    static QString formatFromPattern(const QString& pattern);
    // Column width in 1/256 of a character (Arial 10) for a width in pixels.
    static int columnWidthUnits(int pixels);

private:
    class Impl;
    std::unique_ptr<Impl> d;
};

// One-shot form: opens `path`, lets `rows` feed the writer and finishes. Returns false with `error`
// filled when any step fails (nothing is left behind then).
bool writeXlsFile(const QString& path, const QList<XlsColumn>& columns, const QString& sheetName,
                  const std::function<void(XlsWriter&)>& rows, QString* error = nullptr);

} // namespace kel
