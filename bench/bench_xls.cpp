// Spreadsheet export.
//
// bench_xls [rows] [folder] [xls]
//   65,000 overview rows x 26 columns written as .xls by our writer (typed calls and one QVariant per
//   cell), and the same data as .xlsx by libxlsxwriter for comparison ("xls": only our writer, for
//   profiling).
//
// bench_xls grid [rows] [rounds] [export|writer]
//   The window's export of the overview grid: 300,000 rows by default, 26 columns with their patterns,
//   grouped by employee and month with group and footer sums, written through the export room (the walk
//   of the rows as displayed, every group expanded, and the write of the .xls) — against the writer alone
//   writing the same rows (taken from one walk beforehand) in the same run. Each round runs both; the
//   ratio's median is printed. "export" or "writer" runs that side alone (for profiling).
#include "BenchSupport.h"
#include "data/core/DataModule.h"
#include "export/ExportRoom.h"
#include "export/core/GridXls.h"
#include "export/core/XlsWriter.h"
#include "kernel/core/Employee.h"
#include "kernel/core/Prompt.h"
#include "kernel/core/Shell.h"
#include "kernel/core/SpreadsheetOpener.h"
#include "workbench/GridView.h"
#include "workbench/core/GridColumn.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <variant>
#include <vector>

#ifdef KELMORA_HAVE_XLSXWRITER
#include <xlsxwriter.h>
#endif

using namespace kel;
using namespace kel::bench;

namespace
{

// The overview's columns: caption, kind, decimals, width.
struct Col {
    // Held as UTF-8 bytes: columns() decodes it for our writer, while writeXlsx hands the same
    // bytes to libxlsxwriter unchanged.
    const char* caption;
    XlsColumnKind kind;
    // Digits after the decimal point for Number columns. Only columns() reads it. writeXlsx
    // chooses its formats by position, so changing a value here needs the same change there.
    int decimals;
    // In pixels. writeXlsx divides it by 7 to get a width in characters.
    int width;
};
// The order here is the order of the cells in a written row. Cells 0 and 1 are name and time, 2
// and 3 the two radio integers, 4 to 12 reals 0 to 8, 13 and 14 the operation's number and name,
// 15 to 25 reals 9 to 19. The three row writers below repeat this layout by hand, so moving an
// entry means changing them too.
const Col cols[26] = {
    {"Zaposleni", XlsColumnKind::Text, 0, 287},           {"Vreme", XlsColumnKind::DateTime, 0, 110},
    {"Radio sati", XlsColumnKind::Integer, 0, 64},        {"Radio minuta", XlsColumnKind::Integer, 0, 64},
    {"Redovni sati", XlsColumnKind::Number, 2, 64},       {"Prekovremeni sati", XlsColumnKind::Number, 2, 64},
    {"Norma sati", XlsColumnKind::Number, 2, 64},         {"Dodatni sati", XlsColumnKind::Number, 2, 64},
    {"Sati god. odm.", XlsColumnKind::Number, 2, 64},     {"Sati bolovanja", XlsColumnKind::Number, 2, 64},
    {"Sati odsustva", XlsColumnKind::Number, 2, 64},      {"Sati praznika", XlsColumnKind::Number, 2, 64},
    {"Ukupno sati", XlsColumnKind::Number, 2, 64},        {"OPID", XlsColumnKind::Integer, 0, 64},
    {"Operacija", XlsColumnKind::Text, 0, 200},           {"Uradjeno kom", XlsColumnKind::Number, 3, 75},
    {"Norma (sec)", XlsColumnKind::Number, 2, 64},        {"Vred. zarade", XlsColumnKind::Number, 2, 84},
    {"Vred. prekov. rada", XlsColumnKind::Number, 2, 64}, {"Vred. bolovanja", XlsColumnKind::Number, 2, 64},
    {"Vred. god. odm.", XlsColumnKind::Number, 2, 64},    {"Vred. odsustva", XlsColumnKind::Number, 2, 64},
    {"Vred. praznika", XlsColumnKind::Number, 2, 64},     {"Vred. sata", XlsColumnKind::Number, 2, 62},
    {"Fiksni deo", XlsColumnKind::Number, 2, 64},         {"Ukupna zarada", XlsColumnKind::Number, 2, 64},
};

// Typed columns, as the grid keeps them.
struct Table {
    // Each distinct string is kept once, and a row refers to it by index through nameOf and
    // operationOf. The vectors from nameOf to reals run in parallel, with one entry per row.
    std::vector<QString> names, operations;
    std::vector<int> nameOf, operationOf;
    std::vector<qint64> stamps;                // wall-clock ms from Julian day 0
    std::vector<std::array<qint64, 3>> ints;   // radio sati, radio minuta, opid
    std::vector<std::array<double, 21>> reals; // the number columns in order
    int rows = 0;
};

// Builds the data in memory before any timing starts. The generator has a fixed seed, so the same
// row count gives the same table in every run and the figures of two runs can be compared.
Table makeTable(int rows)
{
    Table t;
    t.rows = rows;
    const QStringList first = {u"Petar"_qs, u"Đorđe"_qs,  u"Milica"_qs, u"Šćepan"_qs,
                               u"Ana"_qs,   u"Željko"_qs, u"Jovana"_qs, u"Nikola"_qs};
    const QStringList last = {u"Petrović"_qs, u"Đurić"_qs, u"Čolić"_qs, u"Savić"_qs, u"Ilić"_qs};
    // Eight first names times five last names give 40 employees. The letters beyond ASCII make the
    // writers handle text that does not fit in plain Latin-1.
    for (const QString& f : first)
        for (const QString& l : last)
            t.names.push_back(f + u' ' + l);
    for (int i = 0; i < 200; ++i)
        t.operations.push_back(QStringLiteral("Operacija %1 - šivenje ručno").arg(i + 1));
    // The seed and the order of the rnd calls together decide the data. Adding, dropping or moving
    // a call changes the values drawn after it, and with them the sizes of the files.
    quint32 x = 12345;
    auto rnd = [&x](quint32 n) {
        // A linear congruential step that relies on unsigned wraparound at 32 bits. The lowest
        // bits of such a generator repeat after short periods, so the result is taken from the
        // bits above the lowest eight. n must not be zero.
        x = x * 1103515245u + 12345u;
        return (x >> 8) % n;
    };
    // Midnight of the first day, in the unit of Table::stamps: Julian day number times the
    // milliseconds of a day.
    const qint64 day0 = QDate(2024, 1, 1).toJulianDay() * 86400000LL;
    for (int r = 0; r < rows; ++r) {
        t.nameOf.push_back(int(rnd(quint32(t.names.size()))));
        t.operationOf.push_back(int(rnd(200)));
        // 150 rows share a day, and the time falls on a whole minute from 06:00 to 15:59. Row 300,
        // for example, lands on 3 January 2024. The casts to qint64 come before the products,
        // which would overflow an int.
        t.stamps.push_back(day0 + qint64(r / 150) * 86400000LL + 6 * 3600000LL + qint64(rnd(600)) * 60000LL);
        const qint64 h = 6 + rnd(5), m = rnd(60);
        t.ints.push_back({h, m, qint64(rnd(200) + 1)});
        std::array<double, 21> v{};
        // Hours and minutes become decimal hours, capped at a working day of 8. 6 h 30 min gives
        // 6.5, and 9 h 15 min gives 8.
        const double regular = std::min(8.0, double(h) + double(m) / 60.0);
        v[0] = regular;                                        // redovni
        v[1] = rnd(4) == 0 ? 1.5 : 0;                          // prekovremeni
        // Carries more decimals than the two its column shows, so the writers also meet values
        // that are not round at the displayed precision.
        v[2] = double(rnd(100000)) / 10000.0;                  // norma sati (4 decimals)
        v[3] = rnd(3) == 0 ? double(rnd(300)) / 100.0 : 0;     // dodatni
        v[4] = rnd(20) == 0 ? 8 : 0;                           // god
        v[5] = rnd(30) == 0 ? 8 : 0;                           // bol
        v[6] = 0;                                              // ods
        v[7] = rnd(50) == 0 ? 8 : 0;                           // pr
        // Adds up the hour fields but leaves out v[2], the norm hours. It must come after v[0] to
        // v[7] are set.
        v[8] = v[0] + v[1] + v[3] + v[4] + v[5] + v[6] + v[7]; // ukupno
        v[9] = double(rnd(500000)) / 1000.0;                   // kolicina, 3 decimals
        v[10] = double(rnd(60000)) / 100.0;                    // norma (sec)
        // From 450 to 937.5 in steps of 12.5. The amounts below are hours times this rate times a
        // factor: 1.5 overtime hours at 450 give 1.5 * 450 * 1.26 = 850.5.
        const double rate = 450.0 + double(rnd(40)) * 12.5;
        v[11] = (v[0] + v[3]) * rate; // vred. zarade
        v[12] = v[1] * rate * 1.26;
        v[13] = v[5] * rate * 0.65;
        v[14] = v[4] * rate;
        v[15] = v[6] * rate;
        v[16] = v[7] * rate * 1.1;
        v[17] = rate;                     // vred. sata
        v[18] = rnd(40) == 0 ? 15000 : 0; // fiksni deo
        // The sum skips v[17], which is the rate per hour and not an amount.
        v[19] = v[11] + v[12] + v[13] + v[14] + v[15] + v[16] + v[18];
        t.reals.push_back(v);
    }
    return t;
}

QList<XlsColumn> columns()
{
    QList<XlsColumn> out;
    for (const Col& c : cols) {
        XlsColumn x;
        x.caption = QString::fromUtf8(c.caption);
        x.kind = c.kind;
        x.decimals = c.decimals;
        x.widthPixels = c.width;
        out << x;
    }
    return out;
}

// Writes the table through one typed call per cell, so no QVariant is built. The row loop runs
// inside the callback that writeXlsFile is given, and a failure comes back as false with the text
// in error.
bool writeTyped(const Table& t, const QString& path, QString* error)
{
    return writeXlsFile(
        path, columns(), u"Pregled"_qs,
        [&t](XlsWriter& w) {
            for (int r = 0; r < t.rows; ++r) {
                // The cell calls name no column, so their order alone places the values. They must
                // follow cols exactly, between beginRow and endRow.
                w.beginRow();
                w.addText(t.names[size_t(t.nameOf[size_t(r)])]);
                w.addWallTime(t.stamps[size_t(r)]);
                const auto& in = t.ints[size_t(r)];
                const auto& v = t.reals[size_t(r)];
                w.addInteger(in[0]);
                w.addInteger(in[1]);
                for (int i = 0; i < 9; ++i)
                    w.addNumber(v[size_t(i)]);
                w.addInteger(in[2]);
                w.addText(t.operations[size_t(t.operationOf[size_t(r)])]);
                for (int i = 9; i < 20; ++i)
                    w.addNumber(v[size_t(i)]);
                w.endRow();
            }
        },
        error);
}

// Writes the same values in the same order as writeTyped, but boxes each one in a QVariant and
// passes whole rows to addRow. The time between the two runs therefore shows what the boxing and
// the handling of variants cost.
bool writeVariants(const Table& t, const QString& path, QString* error)
{
    return writeXlsFile(
        path, columns(), u"Pregled"_qs,
        [&t](XlsWriter& w) {
            // One list serves all the rows. Clearing it keeps the reserved space as long as nobody
            // else shares the list, which spares an allocation per row.
            QVariantList row;
            row.reserve(26);
            for (int r = 0; r < t.rows; ++r) {
                row.clear();
                row << t.names[size_t(t.nameOf[size_t(r)])];
                const qint64 ms = t.stamps[size_t(r)];
                // Splits the stamp back into day and time of day. The remainder is below
                // 86,400,000 and so fits the int that QTime takes. Building the QDateTime is part
                // of the measured cost of this path.
                row << QDateTime(QDate::fromJulianDay(ms / 86400000),
                                 QTime::fromMSecsSinceStartOfDay(int(ms % 86400000)));
                const auto& in = t.ints[size_t(r)];
                const auto& v = t.reals[size_t(r)];
                row << in[0] << in[1];
                for (int i = 0; i < 9; ++i)
                    row << v[size_t(i)];
                row << in[2] << t.operations[size_t(t.operationOf[size_t(r)])];
                for (int i = 9; i < 20; ++i)
                    row << v[size_t(i)];
                w.addRow(XlsRowKind::Data, row);
            }
        },
        error);
}

#ifdef KELMORA_HAVE_XLSXWRITER
// Writes the table with libxlsxwriter, using number formats that match the kinds and decimals in
// cols. With constantMemory the library flushes a row once a later one is started, so rows have to
// be written from top to bottom. The loop below does that, after the header in row 0.
bool writeXlsx(const Table& t, const QString& path, bool constantMemory)
{
    lxw_workbook_options options = {};
    options.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
    lxw_workbook* wb = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    if (!wb) return false;
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Pregled");
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);
    lxw_format* stamp = workbook_add_format(wb);
    format_set_num_format(stamp, "dd.mm.yyyy hh:mm");
    lxw_format* integer = workbook_add_format(wb);
    format_set_num_format(integer, "0");
    lxw_format* two = workbook_add_format(wb);
    format_set_num_format(two, "#,##0.00");
    lxw_format* three = workbook_add_format(wb);
    format_set_num_format(three, "#,##0.000");
    for (int c = 0; c < 26; ++c) {
        // Widths in xlsx count characters, taken here as 7 pixels each: the 287 pixels of the
        // first column become 41.
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), double(cols[c].width) / 7.0, nullptr);
        worksheet_write_string(ws, 0, lxw_col_t(c), cols[c].caption, bold);
    }
    // The library takes UTF-8, so each distinct string is converted once here and not once per
    // row. The conversion still counts in the measured time, as it runs inside the timed call.
    const std::vector<QByteArray> names = [&] {
        std::vector<QByteArray> out;
        for (const QString& s : t.names)
            out.push_back(s.toUtf8());
        return out;
    }();
    const std::vector<QByteArray> operations = [&] {
        std::vector<QByteArray> out;
        for (const QString& s : t.operations)
            out.push_back(s.toUtf8());
        return out;
    }();
    // Spreadsheet dates count days from 30 December 1899. Subtracting that Julian day turns a
    // stamp into a serial number: 1 January 2024 at 06:00 becomes 45292.25.
    const double epoch = double(QDate(1899, 12, 30).toJulianDay());
    for (int r = 0; r < t.rows; ++r) {
        // Row 0 holds the captions, so the data is shifted down by one.
        const auto row = lxw_row_t(r + 1);
        const auto& in = t.ints[size_t(r)];
        const auto& v = t.reals[size_t(r)];
        worksheet_write_string(ws, row, 0, names[size_t(t.nameOf[size_t(r)])].constData(), nullptr);
        worksheet_write_number(ws, row, 1, double(t.stamps[size_t(r)]) / 86400000.0 - epoch, stamp);
        worksheet_write_number(ws, row, 2, double(in[0]), integer);
        worksheet_write_number(ws, row, 3, double(in[1]), integer);
        lxw_col_t c = 4;
        for (int i = 0; i < 9; ++i)
            worksheet_write_number(ws, row, c++, v[size_t(i)], two);
        worksheet_write_number(ws, row, c++, double(in[2]), integer);
        worksheet_write_string(ws, row, c++, operations[size_t(t.operationOf[size_t(r)])].constData(),
                               nullptr);
        // Real 9 is the quantity, the one Number column that cols gives three decimals.
        for (int i = 9; i < 20; ++i)
            worksheet_write_number(ws, row, c++, v[size_t(i)], i == 9 ? three : two);
    }
    // Closing finishes the file and frees the workbook together with its sheets and formats, so
    // none of them may be used afterwards. Without constant memory the sheet's rows are written
    // out only here, which is why the close belongs inside the timed call.
    return workbook_close(wb) == LXW_NO_ERROR;
}
#endif

double seconds(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

// CPU time of this process: on a busy machine it tells more than the wall clock.
double cpuSeconds()
{
    timespec ts{};
    // Counts the time of all threads of the process, so it can exceed the wall clock when several
    // of them work at once. The start value is arbitrary and only differences mean something.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

} // namespace

// ---------------------------------------------------------------- the window's export of the grid

namespace grid
{

// A year of 30 employees with several operations a day each, shaped like the overview's rows.
void fill(DataSet& ds, int rows)
{
    // Must match the names built below, ten first names times three last names, because e indexes
    // that list.
    const int employees = 30;
    const int operations = 200;
    QStringList names, ops;
    const QStringList first = {u"Petar"_qs,  u"Đorđe"_qs,  u"Milica"_qs, u"Šćepan"_qs, u"Ana"_qs,
                               u"Željko"_qs, u"Jovana"_qs, u"Nikola"_qs, u"Ivana"_qs,  u"Marko"_qs};
    const QStringList last = {u"Petrović"_qs, u"Đurić"_qs, u"Čolić"_qs};
    for (const QString& f : first)
        for (const QString& l : last)
            names << f + u' ' + l;
    for (int o = 0; o < operations; ++o)
        ops << QStringLiteral("Operacija %1 - šivenje ručno").arg(o + 1);
    // One buffer is refilled for each row. The loop sets the same fields every time, so no value
    // of the previous row remains in them.
    std::vector<Value> row(size_t(ds.fieldCount()));
    const qint64 start = wall::fromDate(QDate(2026, 1, 1));
    // Finds the field by name for each cell, so the order of the calls need not follow the
    // dataset. The name has to be a field of ds, because the index is used as it comes.
    auto set = [&](const char* f, const Value& v) { row[size_t(ds.fieldIndex(QString::fromLatin1(f)))] = v; };
    quint32 x = 12345;
    auto rnd = [&x](quint32 n) {
        x = x * 1103515245u + 12345u;
        return (x >> 8) % n;
    };
    for (int i = 0; i < rows; ++i) {
        const int e = i % employees;
        // Spreads the rows evenly over the year in ascending order, from day 0 to day 364. With
        // 300,000 rows, row 150,000 falls on day 182. The product is taken in 64 bits, so that
        // large row counts do not overflow.
        const int day = int(qint64(i) * 365 / rows);
        const double reg = (i % 9 == 0) ? 6.5 : 8.0;
        const double ot = (i % 5 == 0) ? 1.25 : 0.0;
        const double norm = double(rnd(100000)) / 10000.0;
        // Depends on the employee alone, from 450 to 812.5, so a person keeps one rate all year.
        // Decimal fields take whole units and a scale: a rate of 462.5 is stored as 46250 with
        // scale 2.
        const double rate = 450.0 + e * 12.5;
        set("EVID", Value::fromInt(i / 3 + 1));
        set("ZAPID", Value::fromInt(e + 1));
        set("NAZIV", Value::fromText(names[e]));
        set("VREME", Value::fromWallMs(start + qint64(day) * wall::msPerDay + qint64(6 + i % 10) * 3600000 +
                                       qint64(rnd(60)) * 60000));
        set("RADIO_SATI", Value::fromInt(8));
        set("RADIO_MINUTA", Value::fromInt(i % 60));
        set("REDOVNI_SATI", Value::fromDouble(reg + double(rnd(60)) / 60.0 - 0.5));
        set("PREKOVREMENI_SATI", Value::fromDouble(ot));
        set("DODATNI_SATI", Value::fromDouble(i % 7 == 0 ? 0.5 : 0.0));
        set("OPID", Value::fromInt(i % operations + 1));
        set("OPERACIJA", Value::fromText(ops[i % operations]));
        set("KOLICINA", Value::fromDecimal(qint64(rnd(500000)), 3));
        set("ZARADJENO_SATI", Value::fromDouble(norm));
        set("UKUP_SATI", Value::fromDecimal(qint64((reg + ot) * 100), 2));
        set("VREDNOST_SATA", Value::fromDecimal(qint64(rate * 100), 2));
        set("NORMA", Value::fromDecimal(qint64(rnd(60000)), 2));
        set("VRED_ZARADE", Value::fromDecimal(qint64(reg * rate * 10000), 4));
        set("SATI_GOD", Value::fromDouble(i % 20 == 0 ? 8 : 0));
        set("SATI_BOL", Value::fromDouble(i % 31 == 0 ? 8 : 0));
        set("SATI_ODS", Value::fromDouble(0));
        set("SATI_PR", Value::fromDouble(i % 50 == 0 ? 8 : 0));
        set("VRED_BOL", Value::fromDecimal(i % 31 == 0 ? qint64(8 * rate * 0.65 * 10000) : 0, 4));
        set("VRED_GOD", Value::fromDecimal(i % 20 == 0 ? qint64(8 * rate * 10000) : 0, 4));
        set("VRED_ODS", Value::fromDecimal(0, 4));
        set("VRED_OT", Value::fromDecimal(qint64(ot * rate * 1.26 * 10000), 4));
        set("VRED_PR", Value::fromDecimal(i % 50 == 0 ? qint64(8 * rate * 1.1 * 10000) : 0, 4));
        set("FIKSNI_DEO", Value::fromDecimal(i % 997 == 0 ? 1500000 : 0, 2));
        set("UkupnaZarada", Value::fromDouble(reg * rate + ot * rate * 1.26));
        ds.appendFetched(row);
    }
}

// Answers every question with Yes (the export's "replace the file?" from the second round on).
class YesPrompt final : public Prompt
{
    // The last message printed, kept so that the same text coming back in each round is printed
    // once.
    QString said;

protected:
    PromptAnswer showMessage(PromptIcon, const QString& text, int buttons) override
    {
        // Questions with a Yes button are answered silently. Other messages go to the console,
        // since no one sees a window here. The assignment inside the call stores the text and
        // prints it in one step.
        if (!(buttons & ButtonYes) && text != said) std::printf("  message: %s\n", qPrintable(said = text));
        return (buttons & ButtonYes) ? PromptAnswer::Yes : PromptAnswer::Ok;
    }
    std::optional<QString> showInput(const QString&, const QString&, const QString&) override
    {
        // No value stands for an input that was not given.
        return std::nullopt;
    }
};

// The written file is not opened: the bench measures the export up to the file.
class NoOpener final : public SpreadsheetOpener
{
public:
    // Reports success without touching the error text, so the export carries on as if the file had
    // been opened.
    bool open(const QString&, QString*) override { return true; }
};

// The rows of one walk kept as plain cells, for the writer alone.
struct Captured final : GridRowVisitor {
    using Cell = std::variant<std::monostate, QString, qint64, double, std::pair<qint64, int>, QDate,
                              std::pair<qint64, bool>>;
    // A group row holds a single cell with its caption. Data and footer rows hold one cell per
    // value handed over by the walk.
    struct Row {
        XlsRowKind kind;
        std::vector<Cell> cells;
    };
    QList<XlsColumn> columns;
    // Runs parallel to columns. dataRow reads it to choose between text and value, and run()
    // passes it on to Counting.
    std::vector<bool> textColumn;
    std::vector<Row> rows;

    // Turns a value into the cell type the writer has a call for. Text columns and null values
    // keep the displayed text, or an empty cell if there is none. The others keep the raw value,
    // so a decimal of 46250 units with scale 2 is stored as that pair and never passes through a
    // double.
    static Cell cellOf(const Value& v, const QString& text, bool asText)
    {
        if (asText || v.isNull()) return text.isEmpty() ? Cell{} : Cell{text};
        switch (v.type()) {
        case Value::Type::Int:
            return v.toInt();
        case Value::Type::Double:
            return v.toDouble();
        case Value::Type::Decimal:
            return std::make_pair(v.decimal().units, v.decimal().scale);
        case Value::Type::Date:
            return v.toDate();
        case Value::Type::Timestamp:
            return std::make_pair(v.wallMs(), true);
        default:
            // Types without a case of their own are written as they are displayed.
            return text;
        }
    }
    // Has to run before the first data row, which looks up textColumn by position. It appends, so
    // one object serves one walk.
    void begin(const QList<GridColumn*>& cols) override
    {
        for (const GridColumn* c : cols) {
            columns << GridXls::describe(c);
            textColumn.push_back(columns.last().kind == XlsColumnKind::Text);
        }
    }
    void groupRow(int, const QString& caption) override
    {
        rows.push_back({XlsRowKind::Group, {Cell{caption}}});
    }
    void dataRow(int, int, const QList<Value>& values, const QStringList& texts) override
    {
        Row r{XlsRowKind::Data, {}};
        r.cells.reserve(size_t(values.size()));
        // QStringList::value gives an empty string beyond the end of the list, so texts may be
        // shorter than values. textColumn is indexed directly and has to cover them all.
        for (qsizetype i = 0; i < values.size(); ++i)
            r.cells.push_back(cellOf(values[i], texts.value(i), textColumn[size_t(i)]));
        rows.push_back(std::move(r));
    }
    void footerRow(int, const QList<Value>& values, const QStringList& texts) override
    {
        Row r{XlsRowKind::Footer, {}};
        for (qsizetype i = 0; i < values.size(); ++i) {
            // Footers are judged by the value and not by the column's kind. A number is kept as a
            // number unless its text has several lines, because a single number could not carry
            // what those lines show.
            const bool numeric = values[i].type() == Value::Type::Int ||
                                 values[i].type() == Value::Type::Double ||
                                 values[i].type() == Value::Type::Decimal;
            r.cells.push_back(cellOf(values[i], texts.value(i), !numeric || texts.value(i).contains(u'\n')));
        }
        rows.push_back(std::move(r));
    }

    // Replays the captured rows into a new file. It changes nothing in the object, so each round
    // writes exactly the same rows.
    bool write(const QString& path, QString* error) const
    {
        return writeXlsFile(
            path, columns, u"Kelmora"_qs,
            [this](XlsWriter& w) {
                for (const Row& r : rows) {
                    w.beginRow(r.kind);
                    for (const Cell& c : r.cells) {
                        // The numbers are positions in the Cell variant. Reordering or inserting a
                        // type there means renumbering these cases and the std::get calls with
                        // them.
                        switch (c.index()) {
                        case 0:
                            // An empty cell still has to be written, since it holds the place and
                            // keeps the cells after it in their own columns.
                            w.addEmpty();
                            break;
                        case 1:
                            w.addText(std::get<1>(c));
                            break;
                        case 2:
                            w.addInteger(std::get<2>(c));
                            break;
                        case 3:
                            w.addNumber(std::get<3>(c));
                            break;
                        case 4:
                            w.addDecimal(std::get<4>(c).first, std::get<4>(c).second);
                            break;
                        case 5:
                            w.addDate(std::get<5>(c));
                            break;
                        case 6:
                            w.addWallTime(std::get<6>(c).first, std::get<6>(c).second);
                            break;
                        }
                    }
                    w.endRow();
                }
            },
            error);
    }
};

// Counts the rows of a walk and touches what it hands over, nothing else: the walk's own cost.
struct Counting final : GridRowVisitor {
    qint64 rows = 0, cells = 0;
    std::vector<bool> textColumn; // what the export asks for
    // Asks for text in text columns and for nothing in the others, so the walk is not charged for
    // formatting that the export does without. textColumn must be filled before the walk starts,
    // as it is indexed here.
    GridCellNeed need(int index) const override
    {
        return textColumn[size_t(index)] ? GridCellNeed::Text : GridCellNeed::Nothing;
    }
    void groupRow(int, const QString&) override { ++rows; }
    void dataRow(int, int, const QList<Value>& values, const QStringList& texts) override
    {
        ++rows;
        cells += values.size() + texts.size();
    }
    void footerRow(int, const QList<Value>&, const QStringList&) override { ++rows; }
};

// Takes a copy, so sorting leaves the caller's rounds in order. An even count gives the mean of
// the middle two: 3, 1, 2, 4 gives 2.5. An empty list gives 0, which is what the ratios come to
// when only one side is run.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : (v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2);
}

int run(int argc, char** argv)
{
    // Qt reads this while the application object is constructed, so it has to be set first. With
    // it the grid needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("TZ")) qputenv("TZ", "UTC"); // as the program names its zone once
    QApplication app(argc, argv);
    const int rows = argc > 2 ? std::atoi(argv[2]) : 300000;
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    // Empty means that both sides run in each round.
    const QByteArray only = argc > 4 ? QByteArray(argv[4]) : QByteArray();
    QTemporaryDir tmp;

    DataModule dm;
    // A reference into dm, which is declared before the view and so outlives it.
    DataSet& ds = dm.TableDataSet;
    fill(ds, rows);
    GridView view(QStringLiteral("cxGrid"), QStringLiteral("DBTableView"));
    for (const char* c : kOverviewColumns)
        view.addColumn(QStringLiteral("DBTableView") + QString::fromLatin1(c), QString::fromLatin1(c));
    for (const char* c : kOverviewSummed) {
        GridColumn* col = view.column(QStringLiteral("DBTableView") + QString::fromLatin1(c));
        view.addFooterSummary(col);
        view.addGroupSummary(col);
    }
    view.column(QStringLiteral("DBTableViewVREDNOST_SATA"))->setVisible(false);
    view.setFooterVisible(true);
    view.setDataSet(&ds);
    // The order of the two groupBy calls sets the nesting: employees outside, months within them.
    // The date grouping is chosen before the time column is grouped, so that it groups by month
    // from the start.
    view.groupBy(view.column(QStringLiteral("DBTableViewNAZIV")));
    GridColumn* vreme = view.column(QStringLiteral("DBTableViewVREME"));
    vreme->setDateGrouping(DateGroupMode::Month);
    view.groupBy(vreme);
    view.collapseAll(); // the export writes collapsed groups' rows too
    // Lets pending events of the view run now, so that they do not fall into the first timed
    // round.
    app.processEvents();

    Captured captured;
    // Taken once and outside the timing, with the same flags as the timed walk below. The writer
    // alone then starts from finished cells.
    view.walk(captured, true, false);
    qint64 data = 0, groups = 0, footers = 0;
    // The nested conditional picks one of three variables of the same type and yields the variable
    // itself, so the += adds to the counter that fits the row's kind.
    for (const auto& r : captured.rows)
        (r.kind == XlsRowKind::Data ? data : r.kind == XlsRowKind::Group ? groups : footers) += 1;
    std::printf(
        "bench_xls grid: %d rows x %d columns written, grouped by employee and month: %lld data rows, "
        "%lld group rows, %lld footers\n",
        rows, int(captured.columns.size()), data, groups, footers);

    // The shell is given the addresses of these two objects, and the room is built on the shell.
    // Declared in this order, they are destroyed only after the room and the shell that point to
    // them.
    YesPrompt prompt;
    NoOpener opener;
    Shell shell;
    shell.prompt = &prompt;
    shell.opener = &opener;
    ExportRoom room(shell);
    // The exports go into the temporary folder, which is removed with its contents when run()
    // returns.
    room.setDirectory(tmp.path());
    Employee supervisor;
    supervisor.ZAPID = 1;
    supervisor.P3 = 1;
    room.loggedIn(supervisor);

    std::vector<double> exportTimes, writerTimes, walkTimes, ratios;
    QString error;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer t;
        double exportS = 0, writerS = 0, walkS = 0;
        if (only.isEmpty() || only == "export") {
            t.start();
            if (!room.exportGrid(&view, true)) {
                std::printf("export failed\n");
                return 1;
            }
            exportS = double(t.nsecsElapsed()) / 1e9;
            // A separate walk over the same view with a visitor that does almost nothing. It is
            // timed on its own and is not part of exportS, so it shows how much of the export is
            // spent on walking the rows.
            Counting counting;
            counting.textColumn = captured.textColumn;
            t.restart();
            view.walk(counting, true, false);
            walkS = double(t.nsecsElapsed()) / 1e9;
        }
        if (only.isEmpty() || only == "writer") {
            t.restart();
            if (!captured.write(tmp.filePath(u"writer.xls"_qs), &error)) {
                std::printf("writer failed: %s\n", qPrintable(error));
                return 1;
            }
            writerS = double(t.nsecsElapsed()) / 1e9;
        }
        // A side that was not run adds 0 to its list, so its median is printed as 0.
        exportTimes.push_back(exportS);
        writerTimes.push_back(writerS);
        walkTimes.push_back(walkS);
        // The ratio is formed within a round, where both sides ran one after the other, and the
        // median is taken over these ratios. A slow spell of the machine that lasts a whole round
        // then largely cancels out. An export of 1.2 s against a writer of 1.0 s counts as 1.2.
        if (writerS > 0 && exportS > 0) ratios.push_back(exportS / writerS);
        std::printf(
            "  round %d: export through the window %.3f s, writer alone %.3f s, ratio %.3f (walk alone "
            "%.3f s)\n",
            round + 1, exportS, writerS, writerS > 0 ? exportS / writerS : 0.0, walkS);
    }
    const qint64 size = QFileInfo(room.lastPath()).size();
    std::printf("median: export %.3f s, writer alone %.3f s, walk alone %.3f s; ratio export/writer %.3f "
                "(target: export under 1.5 s, ratio at most 1.3); file %lld bytes, %s\n",
                median(exportTimes), median(writerTimes), median(walkTimes), median(ratios), size,
                qPrintable(QFileInfo(room.lastPath()).fileName()));
    return 0;
}

} // namespace grid

int main(int argc, char** argv)
{
    // Has to come before the QCoreApplication below, because run() creates a QApplication of its
    // own and a process may have only one application object at a time.
    if (argc > 1 && std::strcmp(argv[1], "grid") == 0) return grid::run(argc, argv);
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 65000;
    // Used when no folder is given, and deleted with its files at the end. Name a folder to keep
    // the files for a look.
    QTemporaryDir tmp;
    const QString dir = argc > 2 ? QString::fromLocal8Bit(argv[2]) : tmp.path();
    QDir().mkpath(dir);

    const Table table = makeTable(rows);
    std::printf("bench_xls: %d rows x 26 columns\n", rows);

    QString error;
    const QString typedPath = dir + u"/bench-typed.xls"_qs;
    QElapsedTimer timer;
    timer.start();
    // Taken right after the timer starts, so both clocks cover the same work. CPU time cannot be
    // reset, so each measurement keeps its own starting value and subtracts it.
    double cpu = cpuSeconds();
    if (!writeTyped(table, typedPath, &error)) {
        std::printf("xls (typed) failed: %s\n", qPrintable(error));
        return 1;
    }
    // Both clocks are read before the file size is looked up, which keeps that lookup out of the
    // figures.
    const double typedSeconds = seconds(timer);
    const double typedCpu = cpuSeconds() - cpu;
    const qint64 typedSize = QFileInfo(typedPath).size();
    std::printf("  xls, typed cells:       %7.3f s (cpu %.3f s)  %10lld bytes\n", typedSeconds, typedCpu,
                typedSize);

    const QString variantPath = dir + u"/bench-variant.xls"_qs;
    timer.restart();
    cpu = cpuSeconds();
    if (!writeVariants(table, variantPath, &error)) {
        std::printf("xls (QVariant) failed: %s\n", qPrintable(error));
        return 1;
    }
    const double variantSeconds = seconds(timer);
    const double variantCpu = cpuSeconds() - cpu;
    std::printf("  xls, QVariant cells:    %7.3f s (cpu %.3f s)  %10lld bytes\n", variantSeconds, variantCpu,
                QFileInfo(variantPath).size());

#ifdef KELMORA_HAVE_XLSXWRITER
    // The arguments go by position, so the folder has to be given for this one to be seen.
    if (argc > 3 && std::strcmp(argv[3], "xls") == 0) return 0;
    // The library is measured both ways, first with the whole sheet held in memory and then row by
    // row, each into a file of its own.
    for (bool constantMemory : {false, true}) {
        const QString xlsxPath = dir + (constantMemory ? u"/bench-cm.xlsx"_qs : u"/bench.xlsx"_qs);
        timer.restart();
        cpu = cpuSeconds();
        if (!writeXlsx(table, xlsxPath, constantMemory)) {
            std::printf("xlsxwriter failed\n");
            return 1;
        }
        const double xlsxSeconds = seconds(timer);
        const double xlsxCpu = cpuSeconds() - cpu;
        const qint64 xlsxSize = QFileInfo(xlsxPath).size();
        std::printf("  xlsx, libxlsxwriter%s: %7.3f s (cpu %.3f s)  %10lld bytes\n",
                    constantMemory ? " (constant memory)" : "", xlsxSeconds, xlsxCpu, xlsxSize);
        // Below 1 means that our writer was faster or its file smaller: 0.2 s against 0.8 s prints
        // 0.25. The size compares the file of the typed run only.
        std::printf("    ratio ours/xlsxwriter: time %.3f typed, %.3f QVariant (cpu %.3f, %.3f); size %.2f\n",
                    typedSeconds / xlsxSeconds, variantSeconds / xlsxSeconds, typedCpu / xlsxCpu,
                    variantCpu / xlsxCpu, double(typedSize) / double(xlsxSize));
    }
#else
    std::printf("  libxlsxwriter not linked: no comparison\n");
#endif
    return 0;
}
