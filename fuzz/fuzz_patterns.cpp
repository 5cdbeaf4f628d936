// Display patterns of numbers and date-times. Any pattern with any value formats without a crash or a hang;
// for patterns of the common shapes the text equals what a plain reference computes:
//   numbers: up to three sections of [literal] #..# [,] 0..0 [. 0..0 #..#] [literal], on exact decimals
//            and on doubles (through their shortest decimal text);
//   date-times: d dd m mm yy yyyy h hh n nn s ss zzz between separators.
#include "FuzzText.h"

#include "data/core/Patterns.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

using namespace kel;

namespace
{

using u128 = unsigned __int128;

// Holds up to n = 38, the largest power of ten that fits 128 bits; zero or less gives 1.
u128 pow10(int n)
{
    u128 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// Zero needs its own case, because the loop below would return an empty text for it.
std::string digitsOf(u128 v)
{
    if (v == 0) return "0";
    std::string s;
    while (v != 0) {
        s.insert(s.begin(), char('0' + int(v % 10)));
        v /= 10;
    }
    return s;
}

// What a generated section means, recorded while its text is built. The reference works from these
// counts and does not parse the pattern, so it cannot share a parsing mistake with the code under
// test.
struct RefSection {
    QString text;           // the section as written in the pattern
    QString prefix, suffix; // literal text shown
    int optional = 0;       // leading '#'
    int zeros = 0;          // '0' before the point
    bool grouping = false;
    bool point = false;
    int decZeros = 0; // '0' after the point
    int decOpt = 0;   // '#' after the zeros
    int decimals() const { return decZeros + decOpt; }
    bool present() const { return !text.isEmpty(); }
};

// Returns the literal as the pattern spells it and appends to `shown` what the output must
// contain. The two differ for quoted text, where the quotes are left out of `shown`.
QString literal(FuzzedDataProvider& in, QString& shown)
{
    const int kind = in.ConsumeIntegralInRange(0, 3);
    if (kind == 0) return {};
    if (kind == 3) {
        // quoted: special characters inside are shown as they are
        QString inner = fuzz::text(in, 5, QStringLiteral("0#.,;x "), false);
        // fuzz::text() can draw characters outside its alphabet, so a quote may turn up here and
        // would end the quoted run early.
        inner.removeIf([](QChar c) { return c == u'\'' || c == u'"'; });
        shown += inner;
        return QLatin1Char('\'') + inner + QLatin1Char('\'');
    }
    QString plain = fuzz::text(in, 4, QStringLiteral("kg $%-+()"), false);
    // These characters have a meaning in a pattern; left in, they would change the section without
    // being counted in RefSection.
    plain.removeIf([](QChar c) { return QStringView(u"0#.,;'\"").contains(c); });
    shown += plain;
    return plain;
}

RefSection makeSection(FuzzedDataProvider& in)
{
    RefSection s;
    if (in.ConsumeIntegralInRange(0, 5) == 0) return s; // empty: falls back to the first section
    QString t = literal(in, s.prefix);
    s.optional = in.ConsumeIntegralInRange(0, 4);
    // A section has at least one digit place: without '#' there must be a '0'. Its text is
    // therefore not empty, and present() holds.
    s.zeros = in.ConsumeIntegralInRange(s.optional ? 0 : 1, 5);
    s.grouping = in.ConsumeBool();
    // The comma may stand before, between or after the digit places. Its position does not matter
    // to the reference, which groups by threes wherever it stands.
    const int commaAt = in.ConsumeIntegralInRange(0, s.optional + s.zeros);
    QString digits = QString(s.optional, u'#') + QString(s.zeros, u'0');
    if (s.grouping) digits.insert(commaAt, u',');
    t += digits;
    s.point = in.ConsumeBool();
    if (s.point) {
        s.decZeros = in.ConsumeIntegralInRange(0, 6);
        s.decOpt = in.ConsumeIntegralInRange(0, 6);
        t += QLatin1Char('.') + QString(s.decZeros, u'0') + QString(s.decOpt, u'#');
    }
    t += literal(in, s.suffix);
    s.text = t;
    return s;
}

// The text of units / 10^scale through one of the sections.
QString reference(const std::vector<RefSection>& sections, bool negative, u128 magnitude, int scale,
                  const NumberSymbols& sym)
{
    // A section that is missing or empty is replaced by the first one, which checkNumbers() keeps
    // non-empty.
    auto pick = [&](int wanted) -> const RefSection& {
        if (wanted < int(sections.size()) && sections[size_t(wanted)].present())
            return sections[size_t(wanted)];
        return sections[0];
    };
    // Sections stand in the order positive, negative, zero.
    int wanted = magnitude == 0 ? 2 : (negative ? 1 : 0);
    const RefSection* s = &pick(wanted);
    u128 r = 0; // the value in units of 10^-decimals, rounded half away from zero
    if (magnitude != 0) {
        const int d = s->decimals();
        if (d >= scale) {
            r = magnitude * pow10(d - scale);
        } else {
            // Example: 1235 at scale 2 with one decimal has div 10, giving 123 remainder 5; twice
            // 5 reaches 10, so r is 124, shown as 12.4.
            const u128 div = pow10(scale - d);
            r = magnitude / div + ((magnitude % div) * 2 >= div ? 1 : 0);
        }
        // A value that rounds to nothing, such as -0.004 with two decimals, is shown by the zero
        // section. The decimals are read again below because that section may have a different
        // number of them.
        if (r == 0) s = &pick(2);
    }
    const int d = s->decimals();
    const std::string all = digitsOf(r);
    // The last d digits are the fraction. With d = 2, 1234 splits into "12" and "34", and 5
    // becomes an empty whole part and "05".
    std::string intPart = int(all.size()) > d ? all.substr(0, all.size() - size_t(d)) : "";
    std::string frac = int(all.size()) > d ? all.substr(all.size() - size_t(d))
                                           : std::string(size_t(d) - all.size(), '0') + all;
    if (r == 0) frac = std::string(size_t(d), '0');
    // A zero whole part is shown just as far as '0' places demand it: 0.5 is ".5" under "#.##" and
    // "0.5" under "0.##".
    if (intPart == "0") intPart.clear();
    if (r == 0) intPart.clear();
    while (int(intPart.size()) < s->zeros)
        intPart.insert(intPart.begin(), '0');
    // Zeros at the end go until the '0' decimals are reached: 1.500 under "0.0##" becomes "1.5".
    while (int(frac.size()) > s->decZeros && !frac.empty() && frac.back() == '0')
        frac.pop_back();

    QString out;
    // The minus is added when the first section shows a negative number, and it stands before the
    // prefix. A negative section of its own gets no automatic sign, nor does a value rounded to
    // zero.
    if (negative && r != 0 && s == &sections[0]) out += QLatin1Char('-');
    out += s->prefix;
    for (size_t i = 0; i < intPart.size(); ++i) {
        out += QLatin1Char(intPart[i]);
        const size_t left = intPart.size() - 1 - i;
        // `left` is the number of whole digits still to come. Padding zeros are grouped as well,
        // so 5 in four '0' places is "0,005" with a comma as group symbol.
        if (s->grouping && left > 0 && left % 3 == 0) out += sym.group;
    }
    // Without remaining decimals the decimal symbol is dropped too, even if the pattern has a
    // point.
    if (!frac.empty()) out += sym.decimal + QString::fromLatin1(frac.data(), qsizetype(frac.size()));
    out += s->suffix;
    return out;
}

void checkNumbers(FuzzedDataProvider& in)
{
    std::vector<RefSection> sections;
    const int count = in.ConsumeIntegralInRange(1, 3);
    QString pattern;
    for (int i = 0; i < count; ++i) {
        sections.push_back(makeSection(in));
        // The first section is the fallback for the others, so an empty one becomes a plain "0"
        // before its text enters the pattern.
        if (i == 0 && !sections[0].present()) sections[0] = RefSection{QStringLiteral("0"), {}, {}, 0, 1};
        pattern += (i ? QStringLiteral(";") : QString()) + sections.back().text;
    }
    static const NumberSymbols symbolSets[] = {{QStringLiteral("."), QStringLiteral(",")},
                                               {QStringLiteral(","), QStringLiteral(".")},
                                               {QStringLiteral(","), QStringLiteral("\u00a0")},
                                               {QStringLiteral("\u066b"), QStringLiteral("\u066c")}};
    const NumberSymbols& sym = symbolSets[in.ConsumeIntegralInRange(0, 3)];
    const NumberPattern p = NumberPattern::parse(pattern);
    const QString where = QStringLiteral("pattern %1").arg(fuzz::show(pattern));

    if (in.ConsumeBool()) {
        const auto units = in.ConsumeIntegral<qint64>();
        const int scale = in.ConsumeIntegralInRange(0, 18);
        const bool negative = units < 0;
        // Negating the smallest qint64 would overflow, so the subtraction is done unsigned; it
        // gives 2^63 there.
        const u128 mag = negative ? u128(uint64_t(0) - uint64_t(units)) : u128(uint64_t(units));
        const QString got = p.formatDecimal(units, scale, sym);
        const QString want = reference(sections, negative, mag, scale, sym);
        if (got != want)
            fuzz::mismatch("decimal", where + QStringLiteral(" units %1 scale %2: got %3, reference %4")
                                                  .arg(units)
                                                  .arg(scale)
                                                  .arg(fuzz::show(got), fuzz::show(want)));
        return;
    }
    double v;
    const uint64_t bits = in.ConsumeIntegral<uint64_t>();
    if (in.ConsumeBool()) {
        // Raw bits reach NaN, infinities and extreme exponents. The other branch makes everyday
        // values, such as 12345 / 10^2 = 123.45.
        std::memcpy(&v, &bits, 8);
    } else {
        v = double(int64_t(bits) % 100000000) / std::pow(10.0, in.ConsumeIntegralInRange(0, 8));
    }
    // Formatting comes before the finite test so that NaN and infinities run through it too,
    // although their text is not compared.
    const QString got = p.format(v, sym);
    if (!std::isfinite(v)) return;
    // The shortest decimal text of the double, as an exact decimal when it fits.
    char buf[40];
    // Without a precision, to_chars gives the shortest text that reads back as the same double; 40
    // characters are ample for it.
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    const std::string sci(buf, res.ptr);
    const bool negative = sci[0] == '-';
    const size_t e = sci.find('e');
    std::string digits;
    for (size_t i = negative ? 1 : 0; i < e; ++i)
        if (sci[i] != '.') digits += sci[i];
    // Example: 123.45 is "1.2345e+02", so the digits are 12345, exp10 is 2 and scale is 5 - 1 - 2
    // = 2.
    const int exp10 = std::stoi(sci.substr(e + 1));
    // value = digits × 10^(exp10 - (digits.size() - 1))
    const int scale = int(digits.size()) - 1 - exp10;
    // Whole numbers ending in zeros are left out as well: 100 is "1e+02", which gives scale -2.
    // The upper bound keeps the powers of ten in the reference within 128 bits.
    if (scale < 0 || scale > 30) return; // beyond the exact reference
    u128 mag = 0;
    for (char c : digits)
        mag = mag * 10 + u128(c - '0');
    // Minus zero prints a sign but has magnitude 0, so it is handed over as plain zero.
    const QString want = reference(sections, negative && mag != 0, mag, scale, sym);
    if (got != want)
        fuzz::mismatch("double",
                       where + QStringLiteral(" value %1: got %2, reference %3")
                                   .arg(QString::fromStdString(sci), fuzz::show(got), fuzz::show(want)));
}

void checkDates(FuzzedDataProvider& in)
{
    const QDate date = QDate::fromJulianDay(in.ConsumeIntegralInRange<qint64>(1721426, 5373484)); // 1..9999
    const QTime time = QTime::fromMSecsSinceStartOfDay(in.ConsumeIntegralInRange(0, 86399999));
    static const char* const tokens[] = {"d",  "dd", "m",  "mm", "yy", "yyyy", "h",
                                         "hh", "n",  "nn", "s",  "ss", "zzz"};
    static const QString separators = QStringLiteral(".:- /,");
    QString pattern, want;
    bool afterHour = false;
    const int n = in.ConsumeIntegralInRange(1, 8);
    auto num = [](int v, int width) { return QStringLiteral("%1").arg(v, width, 10, QLatin1Char('0')); };
    for (int i = 0; i < n; ++i) {
        // A separator between tokens keeps neighbours such as "d" and "dd" from running together
        // into a longer token.
        if (i) {
            const QChar sep = separators[in.ConsumeIntegralInRange<qsizetype>(0, separators.size() - 1)];
            pattern += sep;
            want += sep;
        }
        const std::string t = tokens[in.ConsumeIntegralInRange(0, 12)];
        pattern += QString::fromStdString(t);
        const bool two = t.size() == 2;
        switch (t[0]) {
        case 'd':
            want += num(date.day(), two ? 2 : 1);
            break;
        case 'm':
            // "m" means minutes when the token just before it is an hour, otherwise the month. In
            // "h:m:m" the first is the minute and the second the month.
            want += afterHour ? num(time.minute(), two ? 2 : 1) : num(date.month(), two ? 2 : 1);
            break;
        case 'y':
            want += two ? num(date.year() % 100, 2) : num(date.year(), 4);
            break;
        case 'h':
            want += num(time.hour(), two ? 2 : 1);
            break;
        case 'n':
            want += num(time.minute(), two ? 2 : 1);
            break;
        case 's':
            want += num(time.second(), two ? 2 : 1);
            break;
        case 'z':
            want += num(time.msec(), 3);
            break;
        }
        // Set anew after each token, so the effect of an hour reaches just the next one, across
        // the separator.
        afterHour = t[0] == 'h';
    }
    const QString got = DateTimePattern::parse(pattern).format(date, time, QLocale::c());
    if (got != want)
        fuzz::mismatch("date-time", QStringLiteral("pattern %1 on %2 %3: got %4, reference %5")
                                        .arg(fuzz::show(pattern), date.toString(Qt::ISODate),
                                             time.toString(QStringLiteral("hh:mm:ss.zzz")), fuzz::show(got),
                                             fuzz::show(want)));
}

// Any pattern, any value: only that nothing breaks.
void anything(FuzzedDataProvider& in)
{
    static const QLocale locales[] = {QLocale::c(), QLocale(QStringLiteral("sr_Latn_RS")),
                                      QLocale(QStringLiteral("ar_EG")), QLocale(QStringLiteral("en_US"))};
    const QLocale& locale = locales[in.ConsumeIntegralInRange(0, 3)];
    const QString pattern = fuzz::text(in, 300, QStringLiteral("#0.,;'\"-E+%dmyhnszctAPM/ "));
    double v;
    const uint64_t bits = in.ConsumeIntegral<uint64_t>();
    std::memcpy(&v, &bits, 8);
    (void)formatNumber(v, pattern, locale);
    (void)formatDecimal(in.ConsumeIntegral<qint64>(), in.ConsumeIntegralInRange(0, 18), pattern, locale);
    // These are the first and last Julian days a QDate can hold, so years far outside four digits
    // and negative years occur.
    const QDate date = QDate::fromJulianDay(in.ConsumeIntegralInRange<qint64>(-784350574879, 784354017364));
    // -1 gives an invalid time, which the formatter must survive too.
    const QTime time = QTime::fromMSecsSinceStartOfDay(in.ConsumeIntegralInRange(-1, 86399999));
    (void)DateTimePattern::parse(pattern).format(date, time, locale);
    (void)defaultNumberText(v, NumberSymbols::fromLocale(locale));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    switch (in.ConsumeIntegralInRange(0, 2)) {
    case 0:
        checkNumbers(in);
        break;
    case 1:
        checkDates(in);
        break;
    default:
        anything(in);
        break;
    }
    return 0;
}
