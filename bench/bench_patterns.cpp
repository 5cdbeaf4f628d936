// Formatting the cells of a large overview: 300,000 rows of an hours column, a pay column (exact decimal)
// and a date-time column, with parsed patterns. Prints seconds and cells per second.
#include "data/core/Patterns.h"

#include <QElapsedTimer>
#include <QLocale>

#include <cstdio>
#include <cstdlib>

using namespace kel;

// Patterns and locale symbols are prepared once, before any clock starts, so the three timed loops
// measure only formatting. Each loop derives its cell values from the row index, making runs
// repeatable, and adds the text lengths to one shared total.
int main(int argc, char** argv)
{
    const int rows = argc > 1 ? atoi(argv[1]) : 300000;
    const QLocale locale(QLocale::Serbian, QLocale::LatinScript, QLocale::Serbia);
    const NumberSymbols symbols = NumberSymbols::fromLocale(locale);
    const NumberPattern hours = NumberPattern::parse(u"#,##0.00;-#,##0.00;#,###.##");
    const NumberPattern money = NumberPattern::parse(u"###,###,##0.00;-###,###,##0.00;###,###,###.##");
    const DateTimePattern when = DateTimePattern::parse(u"dd.mm.yyyy hh:mm AMPM");
    const QDate first(2026, 1, 1);

    // Printing this total at the end uses every formatted result, so the optimizer cannot drop the
    // work as dead.
    qsizetype chars = 0;
    QElapsedTimer t;

    t.start();
    for (int i = 0; i < rows; ++i)
        chars += hours.format((i % 1440) / 60.0 + (i % 7) * 1.125, symbols).size();
    const double hoursSecs = t.nsecsElapsed() / 1e9;

    // The cast matters: row 299,999 gives 3,703,487,655 before the subtraction, beyond 32 bits.
    // Values start negative and turn positive at row 406, exercising both sign sections of the
    // pattern.
    t.restart();
    for (int i = 0; i < rows; ++i)
        chars += money.formatDecimal(qint64(i) * 12345 - 5000000, 4, symbols).size();
    const double moneySecs = t.nsecsElapsed() / 1e9;

    // Times advance 61 seconds a row; the modulo wraps them at midnight, so row 1417 gives
    // 00:00:37.
    t.restart();
    for (int i = 0; i < rows; ++i)
        chars += when.format(first.addDays(i % 365),
                             QTime::fromMSecsSinceStartOfDay(int((qint64(i) * 61000) % 86400000)), locale)
                     .size();
    const double whenSecs = t.nsecsElapsed() / 1e9;

    std::printf("cells per column: %d (%lld characters)\n", rows, static_cast<long long>(chars));
    std::printf("hours (double)      %.3f s  %.0f cells/s\n", hoursSecs, rows / hoursSecs);
    std::printf("pay (decimal 4)     %.3f s  %.0f cells/s\n", moneySecs, rows / moneySecs);
    std::printf("date-time (AMPM)    %.3f s  %.0f cells/s\n", whenSecs, rows / whenSecs);
    return 0;
}
