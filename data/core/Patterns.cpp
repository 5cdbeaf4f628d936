/*
 * Formats numbers and date-times by pattern strings, and by default rules when the pattern is
 * empty. A pattern is parsed once into tokens and can then render many values. Numbers, whether
 * doubles or scaled integers, are first turned into a decimal digit string with an exponent, so
 * rounding and rendering work on decimal digits rather than on binary fractions. A number pattern
 * has up to three sections, for positive, negative and zero, and rounding can move a value from
 * one to another. Date patterns become a flat token list, where the meaning of M and of the hour
 * depends on neighbouring tokens.
 */
#include "data/core/Patterns.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace kel
{

// ---------------------------------------------------------------------------------------------------------
// Numbers

NumberSymbols NumberSymbols::fromLocale(const QLocale& locale)
{
    NumberSymbols s;
    s.decimal = locale.decimalPoint();
    s.group = locale.groupSeparator();
    return s;
}

// The value as 0.d[0]d[1]...d[n-1] × 10^exp, without trailing zeros; n == 0 is zero.
struct detail::NumberDigits {
    using Digits = NumberDigits;
    // Room enough for the sources used here: a shortest double has at most 17 digits and a 64-bit
    // integer 19.
    char d[48];
    int n = 0;
    // Position of the point relative to the digits: 12.5 is "125" with exp 2, 0.05 is "5" with exp
    // -1. Rendering derives the counts of integer digits and decimals from exp and n.
    int exp = 0;
    bool negative = false;

    bool zero() const { return n == 0; }
    // Digit at index i of the digit string; the places outside it are zeros.
    char at(int i) const { return (i >= 0 && i < n) ? d[i] : '0'; }

    // Dropping trailing zeros leaves exp right, because the digits are counted from the front. The
    // other code takes n - exp as the number of real decimals, so it must follow whatever can
    // leave a zero at the end.
    void trim()
    {
        while (n > 0 && d[n - 1] == '0')
            --n;
    }

    // Shortest digits that read back as the same double.
    static Digits fromDouble(double v)
    {
        Digits r;
        char buf[40];
        const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
        r.parseScientific(buf, res.ptr);
        return r;
    }

    // Digits rounded to `significant` digits by the C library (used by the default rendering).
    static Digits fromDouble(double v, int significant)
    {
        Digits r;
        char buf[48];
        // The precision counts digits after the point, and scientific form has one before it,
        // hence the minus 1. With 15 digits, 0.1 + 0.2 comes out as 3 and not as
        // 0.30000000000000004.
        const auto res =
            std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, significant - 1);
        r.parseScientific(buf, res.ptr);
        return r;
    }

    // Takes the value as units / 10^scale, without passing through a double: 1250 with scale 2
    // gives digits "125" and exp 2, that is 12.5.
    static Digits fromUnits(qint64 units, int scale)
    {
        Digits r;
        r.negative = units < 0;
        // Negated as unsigned, because the smallest qint64 has no positive counterpart and
        // negating it as signed would overflow.
        quint64 mag = r.negative ? quint64(0) - quint64(units) : quint64(units);
        char rev[24];
        int k = 0;
        while (mag != 0) {
            rev[k++] = char('0' + mag % 10);
            mag /= 10;
        }
        for (int i = 0; i < k; ++i)
            r.d[i] = rev[k - 1 - i];
        r.n = k;
        r.exp = k - scale;
        r.trim();
        // Zero leaves the loop with no digits and exp equal to -scale; it is normalised so that
        // zero has a single form.
        if (r.n == 0) r.exp = 0;
        return r;
    }

    // Rounds half away from zero to `decimals` places after the point.
    void roundTo(int decimals)
    {
        // Number of leading digits that survive. For 1.005 to two places the digits are "1005"
        // with exp 1, so keep is 3, the dropped digit is 5 and the result is 1.01, although the
        // double itself lies slightly below 1.005.
        const int keep = exp + decimals;
        if (keep >= n) return;
        // The first digit lies at least one place beyond the rounding digit, so the value is under
        // a tenth of the last place and becomes zero: 0.004 to one place has keep -1.
        if (keep < 0) {
            n = 0;
            exp = 0;
            return;
        }
        const bool up = d[keep] >= '5';
        n = keep;
        if (up) {
            int i = n - 1;
            // Carries through the nines. 9.99 to one place keeps "99" and both turn over, giving
            // "1" with exp 2, which is 10. With keep 0 the loop is skipped: 0.06 to one place
            // becomes "1" with exp 0, which is 0.1.
            while (i >= 0 && d[i] == '9') {
                d[i] = '0';
                --i;
            }
            if (i >= 0) {
                ++d[i];
            } else {
                // every kept digit carried over (or none was kept): the value becomes 10^exp
                d[0] = '1';
                n = 1;
                ++exp;
            }
        }
        // A carry leaves zeros behind and a cut can expose some, so the form without trailing
        // zeros is restored here.
        trim();
        if (n == 0) exp = 0;
    }

private:
    // Reads what to_chars wrote, skipping the point: "1.25e+01" gives digits "125" and, through
    // the + 1 below, exp 2, since the digits here stand after the point rather than around it.
    void parseScientific(const char* p, const char* end)
    {
        negative = false;
        n = 0;
        exp = 0;
        if (p < end && *p == '-') {
            negative = true;
            ++p;
        }
        for (; p < end && *p != 'e'; ++p) {
            if (*p >= '0' && *p <= '9') d[n++] = *p;
        }
        int e = 0;
        if (p < end && *p == 'e') {
            ++p;
            // from_chars does not accept a leading plus sign, so it is stepped over.
            std::from_chars(*p == '+' ? p + 1 : p, end, e);
        }
        exp = e + 1;
        // drop leading zeros (only for the value zero) and trailing zeros
        int lead = 0;
        while (lead < n && d[lead] == '0')
            ++lead;
        // Zero keeps its negative flag when the input was -0.0; render() therefore tests for zero
        // before it looks at the sign.
        if (lead == n) {
            n = 0;
            exp = 0;
            return;
        }
        trim();
    }
};

// Turns one section into tokens and place counts. For "#,##0.00" the result is four integer
// places, two decimals, minInt 1, minDec 2 and grouping on. The literal text goes into a string
// shared by the sections, and tokens refer to it by position, which stays valid while that string
// grows.
NumberPattern::Section NumberPattern::parseSection(QStringView text, QString& literals)
{
    Section s;
    s.present = !text.isEmpty();
    int digitCount = 0;
    int pointIndex = -1; // digit places before the point
    int firstZero = -1;  // digit index of the first '0'
    int lastZero = 0;    // digit count after the last '0'
    bool pointSeen = false;

    auto addLiteral = [&](QStringView lit) {
        if (lit.isEmpty()) return;
        // Joins neighbouring pieces into one token, so the blank and the quoted word in '0 "kg"'
        // are output together.
        if (!s.tokens.empty() && s.tokens.back().kind == TokenKind::Literal &&
            s.tokens.back().literalStart + s.tokens.back().literalLength == literals.size()) {
            s.tokens.back().literalLength += int(lit.size());
        } else {
            Token t{TokenKind::Literal, int(literals.size()), int(lit.size())};
            s.tokens.push_back(t);
        }
        literals.append(lit);
    };

    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
        case u'#':
            ++digitCount;
            s.tokens.push_back(Token{TokenKind::Digit});
            break;
        case u'0':
            if (firstZero < 0) firstZero = digitCount;
            ++digitCount;
            lastZero = digitCount;
            s.tokens.push_back(Token{TokenKind::Digit});
            break;
        case u'.':
            // The first point divides the places; later ones are ignored and leave no token.
            if (!pointSeen) {
                pointSeen = true;
                pointIndex = digitCount;
                s.tokens.push_back(Token{TokenKind::Point});
            }
            break;
        case u',':
            // A comma anywhere in the section switches on grouping by threes; its own position has
            // no effect.
            s.grouping = true;
            break;
        case u'\'':
        case u'"': {
            // Looks for the same kind of quote, so the other kind can stand inside the text.
            // Without a closing quote the rest of the section is literal.
            qsizetype j = i + 1;
            while (j < text.size() && text[j] != c)
                ++j;
            addLiteral(text.mid(i + 1, j - i - 1));
            i = j; // the closing quote (or the end)
            break;
        }
        default:
            addLiteral(text.mid(i, 1));
            break;
        }
    }
    if (pointIndex < 0) pointIndex = digitCount;
    s.intPlaces = pointIndex;
    s.decPlaces = digitCount - pointIndex;
    // Places from the first '0' to the point are obligatory, even those written as '#': "0##"
    // shows 5 as 005. If the first '0' comes after the point the result is 0, and 0.5 is shown
    // without a leading zero.
    s.minInt = firstZero < 0 ? 0 : std::max(0, pointIndex - firstZero);
    // Decimals up to the last '0' are obligatory and those after it optional, so ".0#" gives
    // minDec 1 out of two places.
    s.minDec = std::max(0, lastZero - pointIndex);
    return s;
}

NumberPattern NumberPattern::parse(QStringView pattern)
{
    NumberPattern p;
    p.m_text = pattern.toString();
    if (pattern.isEmpty()) return p;
    // split on ';' outside quotes, at most three sections
    qsizetype start = 0;
    QChar quote;
    // Runs one step past the end so that the end closes the last section just as ';' does. Once
    // three sections are stored the loop stops and further text is dropped.
    for (qsizetype i = 0; i <= pattern.size() && p.m_sectionCount < 3; ++i) {
        if (i < pattern.size()) {
            const QChar c = pattern[i];
            if (!quote.isNull()) {
                if (c == quote) quote = QChar();
                continue;
            }
            if (c == u'\'' || c == u'"') {
                quote = c;
                continue;
            }
            if (c != u';') continue;
        }
        // An empty section still takes up its number, so in "0;;nula" the text belongs to zero;
        // pick() replaces the empty negative section by the first.
        p.m_sections[p.m_sectionCount++] = parseSection(pattern.mid(start, i - start), p.m_literals);
        start = i + 1;
    }
    return p;
}

const NumberPattern::Section& NumberPattern::pick(int wanted) const
{
    if (wanted < m_sectionCount && m_sections[wanted].present) return m_sections[wanted];
    return m_sections[0];
}

// Walks the tokens from left to right, counting integer places down to the units. With "#,##0.00",
// '.' as point and ',' as separator, 1234567.5 has seven integer digits for four places: the first
// place also writes the three extra ones, and the result is 1,234,567.50. A section without digit
// places or a point writes just its literals.
void NumberPattern::renderSection(const Section& s, const Digits& d, const NumberSymbols& sym,
                                  QString& out) const
{
    const int numInt = std::max(d.exp, 0);       // integer digits of the value
    const int numDec = std::max(d.n - d.exp, 0); // decimals of the value
    // Shows as many decimals as the value has, but no fewer than the obligatory ones and no more
    // than the places. "0.0#" gives 2.0, 2.5 and 2.25 for those values.
    const int showDec = std::min(s.decPlaces, std::max(numDec, s.minDec));
    int place = s.intPlaces; // integer place of the next digit place (1 = units)
    int decimal = 0;         // decimals written so far
    bool pointDone = false;
    bool overflowDone = false;

    // pos counts from the units as 1, so the digit index is exp - pos. An index outside the digits
    // yields '0', which supplies both leading zeros and the trailing zeros that were trimmed. The
    // separator follows positions 4, 7, 10 and so on.
    auto intDigit = [&](int pos) {
        out.append(QChar(QLatin1Char(d.at(d.exp - pos))));
        if (s.grouping && pos > 1 && (pos - 1) % 3 == 0) out.append(sym.group);
    };
    // integer digits beyond the integer places all go to the first place
    auto overflow = [&] {
        overflowDone = true;
        for (int pos = numInt; pos > s.intPlaces; --pos)
            intDigit(pos);
    };

    for (const Token& t : s.tokens) {
        switch (t.kind) {
        case TokenKind::Literal:
            out.append(QStringView(m_literals).mid(t.literalStart, t.literalLength));
            break;
        case TokenKind::Point:
            // With no integer places before the point, as in ".00", the integer digits must be
            // written here or 12.5 would lose its 12.
            if (!overflowDone) overflow();
            pointDone = true;
            // Leaves the point out when no decimal follows: 3 under "0.##" is "3".
            if (showDec > 0) out.append(sym.decimal);
            break;
        case TokenKind::Digit:
            if (!pointDone) {
                if (!overflowDone) overflow();
                if (place <= numInt || place <= s.minInt) intDigit(place);
                --place;
            } else {
                ++decimal;
                if (decimal <= showDec) out.append(QChar(QLatin1Char(d.at(d.exp + decimal - 1))));
            }
            break;
        }
    }
}

// The section is chosen before rounding, because it sets the number of decimals. The digits are
// rounded in place, so they no longer hold the original value afterwards.
QString NumberPattern::render(Digits& d, const NumberSymbols& symbols) const
{
    int wanted = d.zero() ? 2 : (d.negative ? 1 : 0);
    const Section* s = &pick(wanted);
    if (!d.zero()) {
        d.roundTo(s->decPlaces);
        // A value can round away to nothing: -0.004 under "0.00;(0.00);nula" ends in the zero
        // section as "nula", not as a negative zero.
        if (d.zero()) {
            wanted = 2;
            s = &pick(wanted);
        }
    }
    QString out;
    out.reserve(24);
    // The minus is added just when a negative value falls back on the first section. A negative
    // section of its own spells out its sign or brackets, and a second minus would be wrong there.
    if (d.negative && !d.zero() && s == &m_sections[0]) out.append(QLatin1Char('-'));
    renderSection(*s, d, symbols, out);
    return out;
}

static QString nonFinite(double v)
{
    // Tested first, because comparisons with NaN are false and it would otherwise come out as INF.
    if (std::isnan(v)) return QStringLiteral("NAN");
    return v < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

QString NumberPattern::format(double value, const NumberSymbols& symbols) const
{
    if (isEmpty()) return defaultNumberText(value, symbols);
    if (!std::isfinite(value)) return nonFinite(value);
    Digits d = Digits::fromDouble(value);
    return render(d, symbols);
}

QString NumberPattern::format(double value, const QLocale& locale) const
{
    return format(value, NumberSymbols::fromLocale(locale));
}

// The digits come straight from the integer, so amounts beyond the precision of a double keep
// their last digits.
QString NumberPattern::formatDecimal(qint64 units, int scale, const NumberSymbols& symbols) const
{
    if (isEmpty()) return defaultDecimalText(units, scale, symbols);
    Digits d = Digits::fromUnits(units, scale);
    return render(d, symbols);
}

QString NumberPattern::formatDecimal(qint64 units, int scale, const QLocale& locale) const
{
    return formatDecimal(units, scale, NumberSymbols::fromLocale(locale));
}

// Parses the pattern at each call; for many values with one pattern, keep a parsed NumberPattern
// and call its format().
QString formatNumber(double value, QStringView pattern, const QLocale& locale)
{
    return NumberPattern::parse(pattern).format(value, locale);
}

QString formatDecimal(qint64 units, int scale, QStringView pattern, const QLocale& locale)
{
    return NumberPattern::parse(pattern).formatDecimal(units, scale, locale);
}

namespace
{

// Plain digits of 0.d × 10^exp in fixed notation: no grouping, no trailing decimal zeros.
template <class D> void appendFixed(QString& out, const D& d, const NumberSymbols& sym)
{
    // Below 1 there are no integer digits, so a single 0 is written. From 1 up, missing places are
    // filled by at(): "12" with exp 4 gives 1200.
    if (d.exp <= 0) {
        out.append(QLatin1Char('0'));
    } else {
        for (int i = 0; i < d.exp; ++i)
            out.append(QLatin1Char(d.at(i)));
    }
    if (d.n > d.exp) {
        out.append(sym.decimal);
        // Starts at exp, which can be negative; those places read as zeros, so "5" with exp -1
        // gives 0.05.
        for (int i = d.exp; i < d.n; ++i)
            out.append(QLatin1Char(d.at(i)));
    }
}

} // namespace

QString defaultNumberText(double value, const NumberSymbols& symbols)
{
    if (!std::isfinite(value)) return nonFinite(value);
    const auto d = detail::NumberDigits::fromDouble(value, 15);
    QString out;
    if (d.zero()) return QStringLiteral("0");
    if (d.negative) out.append(QLatin1Char('-'));
    // Fixed notation covers values with up to 15 integer digits and, downwards, 0.00001. 10^15 has
    // exp 16 and becomes 1E15; 0.000001 has exp -5 and becomes 1E-6.
    if (d.exp > 15 || d.exp < -4) {
        // scientific: one integer digit, the decimals, E and the exponent
        out.append(QLatin1Char(d.at(0)));
        if (d.n > 1) {
            out.append(symbols.decimal);
            for (int i = 1; i < d.n; ++i)
                out.append(QLatin1Char(d.at(i)));
        }
        out.append(QLatin1Char('E'));
        // One digit stands before the point in this form, so the exponent is one less than exp.
        out.append(QString::number(d.exp - 1));
        return out;
    }
    appendFixed(out, d, symbols);
    return out;
}

// Stays in fixed notation whatever the size, unlike the default for doubles. Trailing zeros of the
// scale are dropped: 1250 with scale 2 shows 12.5 with the locale's point.
QString defaultDecimalText(qint64 units, int scale, const NumberSymbols& symbols)
{
    const auto d = detail::NumberDigits::fromUnits(units, scale);
    if (d.zero()) return QStringLiteral("0");
    QString out;
    if (d.negative) out.append(QLatin1Char('-'));
    appendFixed(out, d, symbols);
    return out;
}

// ---------------------------------------------------------------------------------------------------------
// Date-times

namespace
{

bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

char16_t upper(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') ? char16_t(u - 32) : u;
}

bool startsWithCi(QStringView s, qsizetype at, QLatin1String what)
{
    return s.mid(at).startsWith(what, Qt::CaseInsensitive);
}

// After an hour: does an AM/PM mark follow before the next hour?
bool amPmFollows(QStringView p, qsizetype from)
{
    // The first unquoted A decides, whether or not it begins a mark, and another hour ends the
    // search, so that hour looks for a mark of its own. Quoted letters are passed over.
    bool quoted = false;
    for (qsizetype i = from; i < p.size(); ++i) {
        const char16_t u = p[i].unicode();
        if (u == u'\'' || u == u'"') {
            quoted = !quoted;
        } else if (!quoted && (u == u'a' || u == u'A')) {
            return startsWithCi(p, i, QLatin1String("AM/PM")) || startsWithCi(p, i, QLatin1String("A/P")) ||
                   startsWithCi(p, i, QLatin1String("AMPM"));
        } else if (!quoted && (u == u'h' || u == u'H')) {
            return false;
        }
    }
    return false;
}

// Non-negative number with at least `width` digits.
void appendNumber(QString& out, int v, int width)
{
    char16_t buf[12];
    int k = 0;
    // The magnitude is taken as unsigned so that the smallest int does not overflow. Digits are
    // collected from the last to the first, padded with zeros up to the width, and written out
    // backwards: 7 with width 3 gives 007.
    unsigned u = v < 0 ? 0u - unsigned(v) : unsigned(v);
    do {
        buf[k++] = char16_t(u'0' + u % 10);
        u /= 10;
    } while (u != 0);
    while (k < width)
        buf[k++] = u'0';
    if (v < 0) out.append(QLatin1Char('-'));
    while (k > 0)
        out.append(QChar(buf[--k]));
}

} // namespace

// Reads runs of the same character, and the length of a run selects the form: d, dd, ddd and dddd
// are day, two-digit day, short name and long name. Runs are compared case-sensitively, so "Mm" is
// two tokens, while the letter's meaning ignores case.
DateTimePattern DateTimePattern::parse(QStringView p)
{
    DateTimePattern r;
    r.m_text = p.toString();
    char16_t lastToken = 0;
    bool twelveSeen = false;

    auto literal = [&](QStringView s) {
        // Appends to a preceding literal, so plain text made of several characters stays one
        // token.
        if (!r.m_tokens.empty() && r.m_tokens.back().kind == Kind::Literal)
            r.m_tokens.back().text.append(s);
        else
            r.m_tokens.push_back(Token{Kind::Literal, false, s.toString(), {}});
    };
    auto add = [&](Kind k) { r.m_tokens.push_back(Token{k, false, {}, {}}); };

    qsizetype i = 0;
    while (i < p.size()) {
        const QChar c = p[i];
        char16_t token = upper(c);
        qsizetype count = 1;
        while (i + count < p.size() && p[i + count] == c)
            ++count;
        if (isAsciiLetter(c)) {
            // M means minutes when the last letter token was an hour: in "hh:mm" the colon is no
            // letter and leaves lastToken alone. The changed token is stored as N, so a further M
            // after the minutes is a month again.
            if (token == u'M' && lastToken == u'H') token = u'N';
            lastToken = token;
        }
        switch (token) {
        case u'Y':
            add(count <= 2 ? Kind::Year2 : Kind::Year4);
            i += count;
            break;
        case u'M':
            add(count == 1   ? Kind::Month
                : count == 2 ? Kind::Month2
                : count == 3 ? Kind::MonthShortName
                             : Kind::MonthLongName);
            i += count;
            break;
        case u'D':
            add(count == 1   ? Kind::Day
                : count == 2 ? Kind::Day2
                : count == 3 ? Kind::DayShortName
                : count == 4 ? Kind::DayLongName
                : count == 5 ? Kind::ShortDate
                             : Kind::LongDate);
            i += count;
            break;
        case u'H': {
            Token t{count == 1 ? Kind::Hour : Kind::Hour2, false, {}, {}};
            // An hour is on the twelve-hour clock if a mark came earlier or follows before the
            // next hour. The mark can stand on either side: "h:nn AM/PM" and "AM/PM h:nn" both
            // show 15 as 3.
            t.twelveHour = twelveSeen || amPmFollows(p, i + count);
            r.m_tokens.push_back(t);
            i += count;
            break;
        }
        case u'N':
            add(count == 1 ? Kind::Minute : Kind::Minute2);
            i += count;
            break;
        case u'S':
            add(count == 1 ? Kind::Second : Kind::Second2);
            i += count;
            break;
        case u'Z':
            add(count == 1 ? Kind::Msec : Kind::Msec3);
            i += count;
            break;
        case u'T':
            add(Kind::ShortTime);
            i += count;
            break;
        case u'C':
            add(Kind::Default);
            i += count;
            break;
        case u'A':
            // Longer forms are tried before shorter ones that they begin with: AAAA would
            // otherwise be taken as AAA plus a stray letter.
            if (startsWithCi(p, i, QLatin1String("AM/PM"))) {
                // The two halves are copied as spelled in the pattern, so "am/pm" prints lower
                // case; they start at offsets 0 and 3, around the slash.
                r.m_tokens.push_back(
                    Token{Kind::AmPmLiteral, false, p.mid(i, 2).toString(), p.mid(i + 3, 2).toString()});
                twelveSeen = true;
                i += 5;
            } else if (startsWithCi(p, i, QLatin1String("A/P"))) {
                r.m_tokens.push_back(
                    Token{Kind::AmPmLiteral, false, p.mid(i, 1).toString(), p.mid(i + 2, 1).toString()});
                twelveSeen = true;
                i += 3;
            } else if (startsWithCi(p, i, QLatin1String("AMPM"))) {
                add(Kind::AmPmLocale);
                twelveSeen = true;
                i += 4;
            } else if (startsWithCi(p, i, QLatin1String("AAAA"))) {
                add(Kind::DayLongName);
                i += 4;
            } else if (startsWithCi(p, i, QLatin1String("AAA"))) {
                add(Kind::DayShortName);
                i += 3;
            } else {
                // An A that starts no known form is plain text and advances by a single character,
                // so that a form beginning at the next letter is still found.
                literal(p.mid(i, 1));
                i += 1;
            }
            break;
        case u'\'':
        case u'"': {
            qsizetype j = i + 1;
            // An unclosed quote takes the rest of the pattern as text; i then lies past the end
            // and the outer loop stops.
            while (j < p.size() && p[j] != c)
                ++j;
            literal(p.mid(i + 1, j - i - 1));
            i = j + 1;
            break;
        }
        default:
            literal(p.mid(i, 1));
            i += 1;
            break;
        }
    }
    return r;
}

QString DateTimePattern::format(const QDate& date, const QTime& timeIn, const QLocale& locale) const
{
    // Without a valid date the result is empty, even for a pattern made of time tokens.
    if (!date.isValid()) return {};
    if (m_tokens.empty()) return defaultDateTimeText(date, timeIn, locale);
    // An invalid time counts as midnight, so time tokens still print zeros, or 12 on the
    // twelve-hour clock.
    const QTime time = timeIn.isValid() ? timeIn : QTime(0, 0);
    QString out;
    out.reserve(24);
    for (const Token& t : m_tokens) {
        switch (t.kind) {
        case Kind::Literal:
            out.append(t.text);
            break;
        case Kind::Day:
            appendNumber(out, date.day(), 1);
            break;
        case Kind::Day2:
            appendNumber(out, date.day(), 2);
            break;
        case Kind::DayShortName:
            out.append(locale.dayName(date.dayOfWeek(), QLocale::ShortFormat));
            break;
        case Kind::DayLongName:
            out.append(locale.dayName(date.dayOfWeek(), QLocale::LongFormat));
            break;
        case Kind::ShortDate:
            out.append(locale.toString(date, QLocale::ShortFormat));
            break;
        case Kind::LongDate:
            out.append(locale.toString(date, QLocale::LongFormat));
            break;
        case Kind::Month:
            appendNumber(out, date.month(), 1);
            break;
        case Kind::Month2:
            appendNumber(out, date.month(), 2);
            break;
        case Kind::MonthShortName:
            out.append(locale.monthName(date.month(), QLocale::ShortFormat));
            break;
        case Kind::MonthLongName:
            out.append(locale.monthName(date.month(), QLocale::LongFormat));
            break;
        case Kind::Year2:
            // The remainder is padded to two digits: 2007 gives 07. abs keeps a sign out of years
            // before the common era.
            appendNumber(out, std::abs(date.year()) % 100, 2);
            break;
        case Kind::Year4:
            appendNumber(out, date.year(), 4);
            break;
        case Kind::Hour:
        case Kind::Hour2: {
            int h = time.hour();
            // Hour 0 becomes 12 and 13 to 23 become 1 to 11, while noon stays 12; amText or pmText
            // is chosen from the unchanged hour.
            if (t.twelveHour) h = h == 0 ? 12 : (h > 12 ? h - 12 : h);
            appendNumber(out, h, t.kind == Kind::Hour ? 1 : 2);
            break;
        }
        case Kind::Minute:
            appendNumber(out, time.minute(), 1);
            break;
        case Kind::Minute2:
            appendNumber(out, time.minute(), 2);
            break;
        case Kind::Second:
            appendNumber(out, time.second(), 1);
            break;
        case Kind::Second2:
            appendNumber(out, time.second(), 2);
            break;
        case Kind::Msec:
            appendNumber(out, time.msec(), 1);
            break;
        case Kind::Msec3:
            appendNumber(out, time.msec(), 3);
            break;
        case Kind::AmPmLocale:
            out.append(time.hour() < 12 ? locale.amText() : locale.pmText());
            break;
        case Kind::AmPmLiteral:
            out.append(time.hour() < 12 ? t.text : t.text2);
            break;
        case Kind::Default:
            // Receives the adjusted time, so a missing time behaves as midnight and the default
            // text shows the date alone.
            out.append(defaultDateTimeText(date, time, locale));
            break;
        case Kind::ShortTime:
            out.append(locale.toString(time, QLocale::ShortFormat));
            break;
        }
    }
    return out;
}

QString formatDateTime(const QDateTime& value, QStringView pattern, const QLocale& locale)
{
    return DateTimePattern::parse(pattern).format(value, locale);
}

QString defaultDateTimeText(const QDate& date, const QTime& time, const QLocale& locale)
{
    if (!date.isValid()) return {};
    QString out = locale.toString(date, QLocale::ShortFormat);
    // Midnight is taken as "no time given" and left out. The test is on milliseconds, so 00:00:30
    // still gets a time part, even if the locale's short format shows no seconds.
    if (time.isValid() && time.msecsSinceStartOfDay() != 0) {
        out.append(QLatin1Char(' '));
        out.append(locale.toString(time, QLocale::ShortFormat));
    }
    return out;
}

QString defaultDateText(const QDate& date, const QLocale& locale)
{
    if (!date.isValid()) return {};
    return locale.toString(date, QLocale::ShortFormat);
}

} // namespace kel
