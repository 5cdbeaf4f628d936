// Display patterns: numbers (doubles and exact decimals), date-times and the default renderings.
#include "data/core/Patterns.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace kel;

namespace
{

// The zero section holds only # places, so a zero leaves no digits, no comma and no point behind,
// which is how the empty text comes about. The negative section writes its own minus, so a
// formatter that added another would give "--1,234.50".
const QString hours = QStringLiteral("#,##0.00;-#,##0.00;#,###.##");
// More # places than the hour pattern, yet the rows below expect the same grouping and the same
// empty zero: extra # places neither pad a number nor limit its length.
const QString money = QStringLiteral("###,###,##0.00;-###,###,##0.00;###,###,###.##");

// Turns the short name held in a test row into a fixed locale, so the expected texts don't depend
// on the machine's settings. A name other than "sr" or "cs" gets the C locale; the rows that pass
// "c" rely on that, and a misspelt name would end there too without a warning.
QLocale localeNamed(const QString& which)
{
    // Gives a decimal comma and dots between groups, the reverse of the C locale. The script is
    // named because Serbian is also written in Cyrillic, which would change the day and month
    // names.
    if (which == u"sr") return QLocale(QLocale::Serbian, QLocale::LatinScript, QLocale::Serbia);
    if (which == u"cs") return QLocale(QLocale::Czech, QLocale::Czechia);
    return QLocale::c();
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order declared. A
// slot ending in _data fills the table for the test of the same name, which then runs once per
// row, so the two names must change together. The tests share only the constants and the locale
// helper above, so each can run alone.
class TestPatterns : public QObject
{
    Q_OBJECT

private slots:
    void numberPatterns_data();
    void numberPatterns();
    void decimalPatterns_data();
    void decimalPatterns();
    void parsedPatternIsReusable();
    void defaultNumberText_data();
    void defaultNumberText();
    void defaultDecimalText_data();
    void defaultDecimalText();
    void dateTimePatterns_data();
    void dateTimePatterns();
    void localeNamesAndDesignators();
    void defaultDateTime();
};

// Values in a row are streamed in the order of the columns, and each must match its column's type;
// Qt Test turns plain string literals into QString. The row names appear in failure messages and
// can select a single row on the command line.
void TestPatterns::numberPatterns_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("expected");

    // the hour pattern of the grids: positive; negative; zero shown empty
    QTest::newRow("hours grouped") << 1234.5 << hours << "c"
                                   << "1,234.50";
    QTest::newRow("hours workstation chars") << 1234.5 << hours << "sr"
                                             << "1.234,50";
    QTest::newRow("hours negative section") << -1234.5 << hours << "c"
                                            << "-1,234.50";
    QTest::newRow("hours negative sr") << -0.25 << hours << "sr"
                                       << "-0,25";
    QTest::newRow("hours zero empty") << 0.0 << hours << "c"
                                      << "";
    // Minus zero has its sign bit set but compares equal to zero, so the sign bit alone must not
    // pick the negative section, which would show "-0.00".
    QTest::newRow("hours negative zero empty") << -0.0 << hours << "c"
                                               << "";
    // The section is chosen by the rounded value: 0.004 at two places is 0.00, so the zero section
    // applies. Choosing by the raw value would show "0.00" in a cell meant to be empty.
    QTest::newRow("hours rounds to zero") << 0.004 << hours << "c"
                                          << "";
    QTest::newRow("hours negative rounds to zero") << -0.004 << hours << "c"
                                                   << "";
    // The smallest value that still shows: half a hundredth rounds up to 0.01, so the positive
    // section is used, while 0.004 above stays empty.
    QTest::newRow("hours half up") << 0.005 << hours << "c"
                                   << "0.01";
    // Ties move away from zero on both sides, so a value and its negative show the same digits.
    QTest::newRow("hours half away from zero") << -0.005 << hours << "c"
                                               << "-0.01";
    // One minute as a fraction of an hour: 0.01666... rounds to 0.02.
    QTest::newRow("hours small fraction") << 1.0 / 60 << hours << "c"
                                          << "0.02";
    QTest::newRow("hours millions") << 1234567.891 << hours << "c"
                                    << "1,234,567.89";
    // Rounding gives 1000.00, a digit longer than the 999 it started from. The group separators
    // therefore have to be placed after rounding, or the comma would be missing.
    QTest::newRow("carry into group") << 999.995 << hours << "c"
                                      << "1,000.00";
    QTest::newRow("carry into group sr") << 999999.999 << hours << "sr"
                                         << "1.000.000,00";

    // rounding works on the shortest decimal text of the double
    QTest::newRow("2.675") << 2.675 << "0.00"
                           << "c"
                           << "2.68";
    // The double nearest 1.005 lies slightly below it, so rounding the binary value would give
    // 1.00. Its shortest text is "1.005", a tie, which rounds up to 1.01.
    QTest::newRow("1.005") << 1.005 << "0.00"
                           << "c"
                           << "1.01";
    // 0.125 is exact in binary, so this is a true tie. Half away from zero gives 0.13, where
    // rounding half to even would give 0.12.
    QTest::newRow("0.125") << 0.125 << "0.00"
                           << "c"
                           << "0.13";
    QTest::newRow("0.1 + 0.2") << 0.1 + 0.2 << "0.00"
                               << "c"
                               << "0.30";
    // The shortest text that identifies this sum has 17 decimals, and the pattern asks for as
    // many, so the final 4 shows. With two places, as in the row above, it disappears.
    QTest::newRow("binary noise kept when asked") << 0.1 + 0.2 << "0.00000000000000000"
                                                  << "c"
                                                  << "0.30000000000000004";
    QTest::newRow("9.999 carries") << 9.999 << "0.00"
                                   << "c"
                                   << "10.00";
    QTest::newRow("whole half up") << 123.5 << "0"
                                   << "c"
                                   << "124";
    QTest::newRow("whole below half") << 0.4 << "0"
                                      << "c"
                                      << "0";
    // The tie rounds to 1, not to zero, so the minus stays.
    QTest::newRow("whole negative half") << -0.5 << "0"
                                         << "c"
                                         << "-1";

    // one section: the minus is put in front; a value rounding to zero gets none
    QTest::newRow("single section negative") << -0.125 << "0.00"
                                             << "c"
                                             << "-0.13";
    QTest::newRow("single section rounds to zero") << -0.001 << "0.00"
                                                   << "c"
                                                   << "0.00";
    QTest::newRow("single section zero") << 0.0 << "#,##0.00"
                                         << "c"
                                         << "0.00";
    QTest::newRow("grouped negative") << -1234567.0 << "#,##0"
                                      << "sr"
                                      << "-1.234.567";

    // negative section without a minus of its own, empty sections falling back to the first
    QTest::newRow("parenthesised negative") << -5.0 << "0.00;(0.00)"
                                            << "c"
                                            << "(5.00)";
    QTest::newRow("two sections zero uses first") << 0.0 << "0.00;(0.00)"
                                                  << "c"
                                                  << "0.00";
    // The empty middle section hands -5 to the first one, which has no minus of its own, so one is
    // put in front as with a single section.
    QTest::newRow("empty negative section") << -5.0 << "0.00;;'nula'"
                                            << "c"
                                            << "-5.00";
    QTest::newRow("zero section text") << 0.0 << "0.00;;'nula'"
                                       << "c"
                                       << "nula";
    QTest::newRow("money negative") << -1234.5 << money << "c"
                                    << "-1,234.50";
    QTest::newRow("money zero") << 0.0 << money << "c"
                                << "";
    QTest::newRow("money large") << 123456789.0 << money << "c"
                                 << "123,456,789.00";

    // optional places
    QTest::newRow("optional decimals") << 12.5 << "###0.###"
                                       << "c"
                                       << "12.5";
    // When no optional decimal remains, the point goes as well: "12", not "12.".
    QTest::newRow("optional decimals whole") << 12.0 << "###0.###"
                                             << "c"
                                             << "12";
    QTest::newRow("optional decimals rounded") << 12.34567 << "###0.###"
                                               << "c"
                                               << "12.346";
    // Without a 0 place before the point, a whole part of zero prints nothing, so the text starts
    // with the point.
    QTest::newRow("no integer zero") << 0.5 << "#,###.##"
                                     << "c"
                                     << ".5";
    QTest::newRow("no point without decimals") << 5.0 << "#.##"
                                               << "c"
                                               << "5";
    QTest::newRow("norm pattern") << 150.0 << "######0.##"
                                  << "c"
                                  << "150";
    QTest::newRow("norm pattern fraction") << 0.25 << "######0.##"
                                           << "sr"
                                           << "0,25";
    QTest::newRow("report hours") << 7.75 << "##.##"
                                  << "c"
                                  << "7.75";
    // A single section can also come out empty: zero has no digit to show in a pattern made only
    // of # places.
    QTest::newRow("report hours zero") << 0.0 << "##.##"
                                       << "c"
                                       << "";
    // The places before the point set a minimum and not a width: 123 keeps its three digits under
    // two places, while the decimals are rounded to two.
    QTest::newRow("integer digits beyond places") << 123.456 << "##.##"
                                                  << "c"
                                                  << "123.46";
    QTest::newRow("leading zeros") << 5.0 << "0000"
                                   << "c"
                                   << "0005";
    // Zeros added as padding count as digits for the grouping, so 5 becomes 0005 and then 0,005.
    QTest::newRow("leading zeros grouped") << 5.0 << "0,000"
                                           << "c"
                                           << "0,005";
    // A # between the outermost zeros is forced like a 0, so three digits stand on each side of
    // the point even for zero.
    QTest::newRow("hash inside zeros acts as zero") << 0.0 << "0#0.0#0"
                                                    << "c"
                                                    << "000.000";
    // 1e20 is beyond the 64-bit integer range of about 9.2e18, so digits taken through such an
    // integer would be wrong. An exponent in the number's text has to be written out as zeros
    // before grouping.
    QTest::newRow("huge value") << 1e20 << "#,##0"
                                << "c"
                                << "100,000,000,000,000,000,000";
    QTest::newRow("tiny value") << 1e-20 << "0.00"
                                << "c"
                                << "0.00";

    // literals and quotes
    QTest::newRow("quoted suffix") << 1.25 << "0.0 'h'"
                                   << "c"
                                   << "1.3 h";
    // Either kind of quote opens a literal, and the quotes themselves are not shown.
    QTest::newRow("double quotes") << 5.0 << "\"x\"0"
                                   << "c"
                                   << "x5";
    // Sections are split only at semicolons outside quotes. Splitting here would cut the literal
    // in two and lose the semicolon from the result.
    QTest::newRow("semicolon in quotes") << 5.0 << "0';'"
                                         << "c"
                                         << "5;";
    QTest::newRow("plain literal") << 42.0 << "0 kom"
                                   << "c"
                                   << "42 kom";

    // NaN is neither above, below nor equal to zero, so no section suits it; a fixed text is
    // expected in place of the pattern.
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << hours << "c"
                                  << "NAN";
    QTest::newRow("infinity") << -std::numeric_limits<double>::infinity() << hours << "c"
                              << "-INF";
}

void TestPatterns::numberPatterns()
{
    QFETCH(double, value);
    QFETCH(QString, pattern);
    QFETCH(QString, locale);
    QFETCH(QString, expected);
    QCOMPARE(formatNumber(value, pattern, localeNamed(locale)), expected);
}

// A value is whole units divided by ten to the power of the scale: 123450 at scale 2 is 1234.50.
// No double takes part in the input, so ties are exact.
void TestPatterns::decimalPatterns_data()
{
    QTest::addColumn<qint64>("units");
    QTest::addColumn<int>("scale");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("expected");

    QTest::newRow("total hours") << qint64(123450) << 2 << hours << "c"
                                 << "1,234.50";
    QTest::newRow("total hours zero") << qint64(0) << 2 << hours << "c"
                                      << "";
    QTest::newRow("pay value rounded half away") << qint64(12355) << 4 << money << "c"
                                                 << "1.24";
    // 1.2349 is just under the midpoint 1.2350 and rounds down. The next row sits exactly on the
    // midpoint, below zero, and moves away from it to -1.24.
    QTest::newRow("pay value below half") << qint64(12349) << 4 << money << "c"
                                          << "1.23";
    QTest::newRow("negative pay half away") << qint64(-12350) << 4 << money << "c"
                                            << "-1.24";
    // -0.0049 rounds to 0.00, so the empty zero section applies, as it does for doubles.
    QTest::newRow("negative rounds to zero") << qint64(-49) << 4 << money << "c"
                                             << "";
    QTest::newRow("pay value sr") << qint64(98765432100) << 4 << "###,###,##0.00"
                                  << "sr"
                                  << "9.876.543,21";
    QTest::newRow("quantity") << qint64(12500) << 3 << "###0.###"
                              << "c"
                              << "12.5";
    // The units have a single digit, so the zeros after the point must be filled in from the
    // scale: 5 at scale 3 is 0.005.
    QTest::newRow("quantity small") << qint64(5) << 3 << "#,##0.###"
                                    << "c"
                                    << "0.005";
    QTest::newRow("quantity sr") << qint64(1234567) << 3 << "#,##0.###"
                                 << "sr"
                                 << "1.234,567";
    QTest::newRow("norm") << qint64(15000) << 2 << "######0.##"
                          << "c"
                          << "150";
    QTest::newRow("scale zero") << qint64(42) << 0 << "0.00"
                                << "c"
                                << "42.00";
    // The magnitude of this value is one more than the largest qint64, so negating it as a signed
    // number would overflow. Its digits must be obtained another way.
    QTest::newRow("most negative") << std::numeric_limits<qint64>::min() << 0 << "#,##0"
                                   << "c"
                                   << "-9,223,372,036,854,775,808";
    // Ten to the power of 18 is the largest power of ten that fits in a qint64, so this row checks
    // the scale at that limit.
    QTest::newRow("eighteen decimals") << qint64(1500000000000000000) << 18 << "0.0"
                                       << "c"
                                       << "1.5";
}

void TestPatterns::decimalPatterns()
{
    QFETCH(qint64, units);
    QFETCH(int, scale);
    QFETCH(QString, pattern);
    QFETCH(QString, locale);
    QFETCH(QString, expected);
    QCOMPARE(formatDecimal(units, scale, pattern, localeNamed(locale)), expected);
}

// One parsed pattern serves positive, negative and zero values, doubles and scaled integers, and
// two sets of separators. No call may leave anything behind that alters the next, such as the
// section chosen last.
void TestPatterns::parsedPatternIsReusable()
{
    const NumberPattern p = NumberPattern::parse(hours);
    QVERIFY(!p.isEmpty());
    QCOMPARE(p.text(), hours);
    // The separators are read from the locale once and reused for several calls; format also
    // accepts a locale directly, as the last formatting call here does.
    const NumberSymbols sr = NumberSymbols::fromLocale(localeNamed("sr"));
    QCOMPARE(p.format(1.5, sr), QStringLiteral("1,50"));
    QCOMPARE(p.format(-2.0, sr), QStringLiteral("-2,00"));
    QCOMPARE(p.format(0.0, sr), QString());
    QCOMPARE(p.formatDecimal(150, 2, sr), QStringLiteral("1,50"));
    // the same object with other workstation characters
    QCOMPARE(p.format(1234.5, QLocale::c()), QStringLiteral("1,234.50"));
    // A default-made pattern and one parsed from empty text both count as empty. The tests of the
    // default texts below use both ways in and expect the same result.
    QVERIFY(NumberPattern().isEmpty());
    QVERIFY(NumberPattern::parse(u"").isEmpty());
}

// Without a pattern a number shows at most 15 significant digits, with no grouping and no trailing
// zeros, but with the locale's decimal sign. Zero shows as "0", unlike under the hour pattern.
void TestPatterns::defaultNumberText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("expected");

    QTest::newRow("fraction") << 7.75 << "c"
                              << "7.75";
    QTest::newRow("fraction sr") << 7.75 << "sr"
                                 << "7,75";
    QTest::newRow("whole") << 8.0 << "c"
                           << "8";
    QTest::newRow("zero") << 0.0 << "c"
                          << "0";
    QTest::newRow("negative") << -2.5 << "c"
                              << "-2.5";
    QTest::newRow("no grouping") << 1234567.5 << "sr"
                                 << "1234567,5";
    QTest::newRow("fifteen digits") << 5.0 / 3 << "c"
                                    << "1.66666666666667";
    // Fifteen digits round the sum to 0.300000000000000, and dropping the zeros leaves 0.3. The
    // pattern path above starts from the shortest text instead and can show the trailing 4.
    QTest::newRow("binary noise hidden") << 0.1 + 0.2 << "c"
                                         << "0.3";
    // Still written in full, where C's %g would already switch to an exponent. The next row, at
    // 1.5e-7, does switch, with a capital E and no padding of the exponent.
    QTest::newRow("small fixed") << 0.00001 << "c"
                                 << "0.00001";
    QTest::newRow("small scientific") << 1.5e-7 << "sr"
                                      << "1,5E-7";
    QTest::newRow("large scientific") << 1e20 << "c"
                                      << "1E20";
}

void TestPatterns::defaultNumberText()
{
    QFETCH(double, value);
    QFETCH(QString, locale);
    QFETCH(QString, expected);
    QCOMPARE(NumberPattern().format(value, localeNamed(locale)), expected);
    QCOMPARE(formatNumber(value, u"", localeNamed(locale)), expected);
}

// The scale does not force decimals here: 15000 at scale 2 is 150.00 and shows as "150". Grouping
// stays off in Serbian too, so 1234,5 has no dot.
void TestPatterns::defaultDecimalText_data()
{
    QTest::addColumn<qint64>("units");
    QTest::addColumn<int>("scale");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("expected");

    QTest::newRow("trailing zeros dropped") << qint64(15000) << 2 << "c"
                                            << "150";
    QTest::newRow("fraction sr") << qint64(123450) << 2 << "sr"
                                 << "1234,5";
    QTest::newRow("small negative") << qint64(-5) << 3 << "c"
                                    << "-0.005";
    QTest::newRow("zero") << qint64(0) << 4 << "c"
                          << "0";
}

void TestPatterns::defaultDecimalText()
{
    QFETCH(qint64, units);
    QFETCH(int, scale);
    QFETCH(QString, locale);
    QFETCH(QString, expected);
    QCOMPARE(formatDecimal(units, scale, u"", localeNamed(locale)), expected);
}

// There is no locale column: the test formats with the C locale, whose designators are AM and PM.
void TestPatterns::dateTimePatterns_data()
{
    QTest::addColumn<QDateTime>("value");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");

    // The same mm is the month after dd and the minutes after hh. AMPM stands last yet switches
    // the hh before it to the 12-hour clock, so the whole pattern must be known before the hour is
    // written.
    const QString overview = QStringLiteral("dd.mm.yyyy hh:mm AMPM");
    const QDate d(2026, 3, 5);
    QTest::newRow("morning") << QDateTime(d, QTime(9, 5)) << overview << "05.03.2026 09:05 AM";
    // On the 12-hour clock the hour is taken modulo 12 and a result of 0 is written as 12, so
    // midnight and noon both show 12 and only the designator tells them apart.
    QTest::newRow("midnight is 12 AM") << QDateTime(d, QTime(0, 0)) << overview << "05.03.2026 12:00 AM";
    QTest::newRow("noon is 12 PM") << QDateTime(d, QTime(12, 0)) << overview << "05.03.2026 12:00 PM";
    QTest::newRow("afternoon") << QDateTime(d, QTime(13, 7)) << overview << "05.03.2026 01:07 PM";
    // Fields that are not shown are cut off, not rounded: the 59 seconds do not push the time to
    // midnight.
    QTest::newRow("last minute") << QDateTime(d, QTime(23, 59, 59)) << overview << "05.03.2026 11:59 PM";
    QTest::newRow("date only") << QDateTime(d, QTime(0, 0)) << "dd.mm.yyyy"
                               << "05.03.2026";
    // Single letters print without a leading zero, and yy keeps the last two digits of the year.
    // Here n stands for the minutes, whatever comes before it.
    QTest::newRow("short numbers") << QDateTime(d, QTime(7, 4, 3)) << "d.m.yy h:n:s"
                                   << "5.3.26 7:4:3";
    QTest::newRow("24-hour clock") << QDateTime(d, QTime(13, 7, 9)) << "hh:nn:ss"
                                   << "13:07:09";
    QTest::newRow("mm after hh is minutes") << QDateTime(d, QTime(13, 7)) << "hh mm"
                                            << "13 07";
    // Quoted text between hh and mm does not end the hour context, so mm is still the minutes.
    QTest::newRow("quotes keep hour context") << QDateTime(d, QTime(13, 7)) << "hh'h'mm"
                                              << "13h07";
    QTest::newRow("mm alone is month") << QDateTime(d, QTime(13, 7)) << "mm"
                                       << "03";
    // A designator spelled out in the pattern supplies its own text and case, so the result is
    // "pm" and not the locale's PM. It also selects the 12-hour clock: 13 becomes 1.
    QTest::newRow("literal am/pm lower") << QDateTime(d, QTime(13, 7)) << "h:mm am/pm"
                                         << "1:07 pm";
    QTest::newRow("literal a/p") << QDateTime(d, QTime(1, 0)) << "hh:nn A/P"
                                 << "01:00 A";
    // Milliseconds are padded to three digits. Printed as .45, the value would read as 450.
    QTest::newRow("milliseconds") << QDateTime(d, QTime(1, 2, 3, 45)) << "ss.zzz"
                                  << "03.045";
    QTest::newRow("quoted text") << QDateTime(d, QTime(9, 5)) << "yyyy-mm-dd'T'hh:nn"
                                 << "2026-03-05T09:05";
    // Without the quotes the d of "dan" would be taken as the day field.
    QTest::newRow("double quoted") << QDateTime(d, QTime(9, 5)) << "\"dan\" d"
                                   << "dan 5";
}

void TestPatterns::dateTimePatterns()
{
    QFETCH(QDateTime, value);
    QFETCH(QString, pattern);
    QFETCH(QString, expected);
    QCOMPARE(formatDateTime(value, pattern, QLocale::c()), expected);
    // the parsed form gives the same from date and wall time
    QCOMPARE(DateTimePattern::parse(pattern).format(value.date(), value.time(), QLocale::c()), expected);
}

// Expected texts are built from QLocale itself, because its names and designators come from locale
// data that can differ between Qt releases. Only the order, the digits and the punctuation are
// fixed here.
void TestPatterns::localeNamesAndDesignators()
{
    const QLocale cs = localeNamed("cs");
    const QLocale sr = localeNamed("sr");
    const DateTimePattern overview = DateTimePattern::parse(u"dd.mm.yyyy hh:mm AMPM");
    QCOMPARE(overview.format(QDate(2026, 12, 14), QTime(9, 5), cs),
             QStringLiteral("14.12.2026 09:05 ") + cs.amText());
    QCOMPARE(overview.format(QDate(2026, 12, 14), QTime(21, 5), cs),
             QStringLiteral("14.12.2026 09:05 ") + cs.pmText());
    // 14 December 2026 is a Monday, day 1 in Qt's numbering. Four letters give the full name;
    // three, in the next check, give the short one.
    QCOMPARE(formatDateTime(QDateTime(QDate(2026, 12, 14), QTime(8, 0)), u"dddd, d. mmmm", sr),
             sr.dayName(1) + QStringLiteral(", 14. ") + sr.monthName(12));
    QCOMPARE(formatDateTime(QDateTime(QDate(2026, 12, 14), QTime(8, 0)), u"ddd mmm", sr),
             sr.dayName(1, QLocale::ShortFormat) + u' ' + sr.monthName(12, QLocale::ShortFormat));
    // An invalid date empties the whole text, even though the time is valid and could be shown.
    QCOMPARE(overview.format(QDate(), QTime(9, 5), cs), QString());
}

// Without a pattern the locale's short formats are used, so the expected date is taken from Qt and
// not typed in. A stored midnight cannot be told from a date without a time, and both show the
// date alone.
void TestPatterns::defaultDateTime()
{
    const QLocale sr = localeNamed("sr");
    const QDate d(2026, 12, 14);
    const QString date = sr.toString(d, QLocale::ShortFormat);
    // midnight shows the date alone, any other time the date and the time
    QCOMPARE(DateTimePattern().format(d, QTime(0, 0), sr), date);
    QCOMPARE(DateTimePattern().format(d, QTime(9, 5), sr),
             date + u' ' + sr.toString(QTime(9, 5), QLocale::ShortFormat));
    // The pattern "c" asks for the default form by name, so it must match the empty pattern
    // exactly.
    QCOMPARE(formatDateTime(QDateTime(d, QTime(9, 5)), u"c", sr),
             DateTimePattern().format(d, QTime(9, 5), sr));
    QCOMPARE(defaultDateText(d, sr), date);
}

// Runs on a QCoreApplication, which needs no display; formatting uses only QtCore classes such as
// QLocale and QDateTime.
QTEST_GUILESS_MAIN(TestPatterns)
#include "tst_patterns.moc"
