// Spreadsheet export: 65,000 overview rows x 26 columns written as .xls by our writer (typed calls and
// one QVariant per cell), and the same data as .xlsx by libxlsxwriter for comparison.
// Usage: bench_xls [rows] [folder] [xls]   ("xls": only our writer, for profiling)
#include "export/core/XlsWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#ifdef KELMORA_HAVE_XLSXWRITER
#include <xlsxwriter.h>
#endif

using namespace kel;

namespace
{

// The overview's columns: caption, kind, decimals, width.
struct Col {
    const char* caption;
    XlsColumnKind kind;
    int decimals;
    int width;
};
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
    std::vector<QString> names, operations;
    std::vector<int> nameOf, operationOf;
    std::vector<qint64> stamps;                // wall-clock ms from Julian day 0
    std::vector<std::array<qint64, 3>> ints;   // radio sati, radio minuta, opid
    std::vector<std::array<double, 21>> reals; // the number columns in order
    int rows = 0;
};

Table makeTable(int rows)
{
    Table t;
    t.rows = rows;
    const QStringList first = {u"Petar"_qs, u"Đorđe"_qs,  u"Milica"_qs, u"Šćepan"_qs,
                               u"Ana"_qs,   u"Željko"_qs, u"Jovana"_qs, u"Nikola"_qs};
    const QStringList last = {u"Petrović"_qs, u"Đurić"_qs, u"Čolić"_qs, u"Savić"_qs, u"Ilić"_qs};
    for (const QString& f : first)
        for (const QString& l : last)
            t.names.push_back(f + u' ' + l);
    for (int i = 0; i < 200; ++i)
        t.operations.push_back(QStringLiteral("Operacija %1 - šivenje ručno").arg(i + 1));
    quint32 x = 12345;
    auto rnd = [&x](quint32 n) {
        x = x * 1103515245u + 12345u;
        return (x >> 8) % n;
    };
    const qint64 day0 = QDate(2024, 1, 1).toJulianDay() * 86400000LL;
    for (int r = 0; r < rows; ++r) {
        t.nameOf.push_back(int(rnd(quint32(t.names.size()))));
        t.operationOf.push_back(int(rnd(200)));
        t.stamps.push_back(day0 + qint64(r / 150) * 86400000LL + 6 * 3600000LL + qint64(rnd(600)) * 60000LL);
        const qint64 h = 6 + rnd(5), m = rnd(60);
        t.ints.push_back({h, m, qint64(rnd(200) + 1)});
        std::array<double, 21> v{};
        const double regular = std::min(8.0, double(h) + double(m) / 60.0);
        v[0] = regular;                                        // redovni
        v[1] = rnd(4) == 0 ? 1.5 : 0;                          // prekovremeni
        v[2] = double(rnd(100000)) / 10000.0;                  // norma sati (4 decimals)
        v[3] = rnd(3) == 0 ? double(rnd(300)) / 100.0 : 0;     // dodatni
        v[4] = rnd(20) == 0 ? 8 : 0;                           // god
        v[5] = rnd(30) == 0 ? 8 : 0;                           // bol
        v[6] = 0;                                              // ods
        v[7] = rnd(50) == 0 ? 8 : 0;                           // pr
        v[8] = v[0] + v[1] + v[3] + v[4] + v[5] + v[6] + v[7]; // ukupno
        v[9] = double(rnd(500000)) / 1000.0;                   // kolicina, 3 decimals
        v[10] = double(rnd(60000)) / 100.0;                    // norma (sec)
        const double rate = 450.0 + double(rnd(40)) * 12.5;
        v[11] = (v[0] + v[3]) * rate; // vred. zarade
        v[12] = v[1] * rate * 1.26;
        v[13] = v[5] * rate * 0.65;
        v[14] = v[4] * rate;
        v[15] = v[6] * rate;
        v[16] = v[7] * rate * 1.1;
        v[17] = rate;                     // vred. sata
        v[18] = rnd(40) == 0 ? 15000 : 0; // fiksni deo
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

bool writeTyped(const Table& t, const QString& path, QString* error)
{
    return writeXlsFile(
        path, columns(), u"Pregled"_qs,
        [&t](XlsWriter& w) {
            for (int r = 0; r < t.rows; ++r) {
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

bool writeVariants(const Table& t, const QString& path, QString* error)
{
    return writeXlsFile(
        path, columns(), u"Pregled"_qs,
        [&t](XlsWriter& w) {
            QVariantList row;
            row.reserve(26);
            for (int r = 0; r < t.rows; ++r) {
                row.clear();
                row << t.names[size_t(t.nameOf[size_t(r)])];
                const qint64 ms = t.stamps[size_t(r)];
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
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), double(cols[c].width) / 7.0, nullptr);
        worksheet_write_string(ws, 0, lxw_col_t(c), cols[c].caption, bold);
    }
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
    const double epoch = double(QDate(1899, 12, 30).toJulianDay());
    for (int r = 0; r < t.rows; ++r) {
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
        for (int i = 9; i < 20; ++i)
            worksheet_write_number(ws, row, c++, v[size_t(i)], i == 9 ? three : two);
    }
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
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 65000;
    QTemporaryDir tmp;
    const QString dir = argc > 2 ? QString::fromLocal8Bit(argv[2]) : tmp.path();
    QDir().mkpath(dir);

    const Table table = makeTable(rows);
    std::printf("bench_xls: %d rows x 26 columns\n", rows);

    QString error;
    const QString typedPath = dir + u"/bench-typed.xls"_qs;
    QElapsedTimer timer;
    timer.start();
    double cpu = cpuSeconds();
    if (!writeTyped(table, typedPath, &error)) {
        std::printf("xls (typed) failed: %s\n", qPrintable(error));
        return 1;
    }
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
    if (argc > 3 && std::strcmp(argv[3], "xls") == 0) return 0;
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
        std::printf("    ratio ours/xlsxwriter: time %.3f typed, %.3f QVariant (cpu %.3f, %.3f); size %.2f\n",
                    typedSeconds / xlsxSeconds, variantSeconds / xlsxSeconds, typedCpu / xlsxCpu,
                    variantCpu / xlsxCpu, double(typedSize) / double(xlsxSize));
    }
#else
    std::printf("  libxlsxwriter not linked: no comparison\n");
#endif
    return 0;
}
