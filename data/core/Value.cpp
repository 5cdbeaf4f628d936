/*
 * Converts database values between their stored form, Qt types and text. Decimal does the exact
 * arithmetic on scaled integers, and the wall functions turn dates into a count of milliseconds.
 * Value builds on both: its factories set a type tag and the field that goes with it, and the
 * conversions switch on that tag. Integers, decimal units and wall times share m_int, so the
 * number means nothing without the type. Conversions that find nothing usable return zero, empty
 * or invalid results instead of throwing.
 */
#include "data/core/Value.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace kel {

// 10^18 is the largest power of ten that fits a qint64, hence the end of the table. An exponent
// outside 0 to 18 yields 1.
qint64 Decimal::pow10(int n)
{
    static const qint64 table[] = {1LL,
                                   10LL,
                                   100LL,
                                   1000LL,
                                   10000LL,
                                   100000LL,
                                   1000000LL,
                                   10000000LL,
                                   100000000LL,
                                   1000000000LL,
                                   10000000000LL,
                                   100000000000LL,
                                   1000000000000LL,
                                   10000000000000LL,
                                   100000000000000LL,
                                   1000000000000000LL,
                                   10000000000000000LL,
                                   100000000000000000LL,
                                   1000000000000000000LL};
    if (n < 0 || n > 18)
        return 1;
    return table[n];
}

// Going to more places multiplies, which loses nothing as long as the product fits 64 bits. Going
// to fewer divides and rounds.
Decimal Decimal::rescaled(int newScale) const
{
    if (newScale == scale)
        return *this;
    if (newScale > scale)
        return Decimal{units * pow10(newScale - scale), newScale};
    const qint64 div = pow10(scale - newScale);
    qint64 q = units / div;
    const qint64 r = units % div;
    // The division has cut toward zero, so a remainder of at least half moves the result one step
    // away from zero. -1.25 to one place: -125 / 10 gives -12 with remainder -5, and 10 >= 10
    // makes it -13, or -1.3.
    if (std::llabs(r) * 2 >= div)
        q += units < 0 ? -1 : 1;
    return Decimal{q, newScale};
}

double Decimal::toDouble() const
{
    // Exact for the magnitudes the program handles; divide rather than multiply by 0.1^n.
    return static_cast<double>(units) / static_cast<double>(pow10(scale));
}

// Rounds as a person would round the printed number, not its binary approximation. Multiplying
// 1.005 by 100 gives slightly less than 100.5 and would round to 1.00; the text path below sees
// the digits 1005 and returns 1.01. Infinity and NaN become 0.
Decimal Decimal::fromDouble(double v, int scale)
{
    if (!std::isfinite(v))
        return Decimal{0, scale};
    // Far from a tie the product rounds the same as the decimal text would; only near-ties need the text.
    const double x = v * double(pow10(scale));
    // Beyond roughly this size, 2^53, a double has no fractional part left to judge, so such
    // values go through the text.
    if (std::fabs(x) < 9e15) {
        const double frac = std::fabs(x - std::trunc(x));
        if (std::fabs(frac - 0.5) > 1e-6)
            return Decimal{qint64(std::llround(x)), scale};
        // An exact tie (hours of 0.125 to two places): when the tie's decimal rounds to this very double, it is
        // the double's shortest text (any shorter one lies half a unit of the last place away, far more than
        // the double's spacing at these sizes), and that text rounds half away from zero.
        if (frac == 0.5 && std::fabs(x) < 1e12 && x / double(pow10(scale)) == v)
            return Decimal{qint64(std::llround(x)), scale};
    }
    // The shortest text that reads back as the same double, then decimal rounding on that text.
    char buf[64];
    // One byte is held back for the terminator that atoi and the digit loop rely on.
    const auto written = std::to_chars(buf, buf + sizeof buf - 1, v, std::chars_format::scientific);
    *written.ptr = '\0';
    // buf holds d.dddde±XX (no point when there is one digit)
    const bool neg = buf[0] == '-';
    const char* p = buf + (neg ? 1 : 0);
    char digits[24]; // at most 17 significant digits
    int count = 0;
    int exp10 = 0;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') digits[count++] = *p;
    if (*p == 'e')
        exp10 = std::atoi(p + 1);
    // value = 0.digits * 10^(exp10+1)
    const int pointPos = exp10 + 1; // digits before the decimal point
    // For 1.005 to two places the exponent is 0, so pointPos is 1 and keep is 3. With keep 0 the
    // first digit alone decides the rounding; a negative keep means the value is too small and
    // gives 0.
    const int keep = pointPos + scale; // digits to keep
    qint64 units = 0;
    if (keep >= 0) {
        for (int i = 0; i < keep; ++i) {
            // Places beyond the printed digits count as zeros: 1e16 to two places keeps 19 digits,
            // a 1 and 18 zeros.
            const int d = i < count ? digits[i] - '0' : 0;
            // Checked before multiplying, so a value too large for 64 bits ends at the nearest
            // limit instead of overflowing.
            if (units > (std::numeric_limits<qint64>::max() - 9) / 10)
                return Decimal{neg ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max(),
                               scale};
            units = units * 10 + d;
        }
        // Works on the magnitude; the sign is applied on return, which makes a half round away
        // from zero.
        if (keep < count && digits[keep] >= '5') ++units;
    }
    return Decimal{neg ? -units : units, scale};
}

QString Decimal::toString() const
{
    const qint64 p = pow10(scale);
    const bool neg = units < 0;
    // Unsigned negation also handles the smallest qint64, which has no positive counterpart. The
    // sign is added at the end because the whole part may be 0: units -5 at scale 2 give "0" and
    // "05", then "-0.05".
    const quint64 a = neg ? quint64(0) - quint64(units) : quint64(units);
    QString s = QString::number(a / quint64(p));
    if (scale > 0)
        s += QLatin1Char('.') + QString::number(a % quint64(p)).rightJustified(scale, QLatin1Char('0'));
    return neg ? QLatin1Char('-') + s : s;
}

// Compares at the larger scale, so neither side is rounded: 1.5 equals 1.50 because both become
// 150.
bool operator==(const Decimal& a, const Decimal& b)
{
    const int s = std::max(a.scale, b.scale);
    return a.rescaled(s).units == b.rescaled(s).units;
}

namespace wall {
qint64 fromDateTime(const QDateTime& dt)
{
    return dt.date().toJulianDay() * msPerDay + dt.time().msecsSinceStartOfDay();
}
qint64 fromDate(const QDate& d) { return d.toJulianDay() * msPerDay; }
QDateTime toDateTime(qint64 ms)
{
    qint64 day = ms / msPerDay;
    qint64 rest = ms % msPerDay;
    // Keeps the time of day within 0 to 86399999 ms for instants before Julian day 0, as
    // encodeTimestamp does.
    if (rest < 0) {
        rest += msPerDay;
        --day;
    }
    return QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(int(rest)));
}
} // namespace wall

Value Value::fromInt(qint64 v)
{
    Value r;
    r.m_type = Type::Int;
    r.m_int = v;
    return r;
}
Value Value::fromDouble(double v)
{
    Value r;
    r.m_type = Type::Double;
    r.m_double = v;
    return r;
}
// The units are meaningless without m_scale, so both are set together.
Value Value::fromDecimal(Decimal d)
{
    Value r;
    r.m_type = Type::Decimal;
    r.m_int = d.units;
    r.m_scale = d.scale;
    return r;
}
Value Value::fromText(const QString& s)
{
    Value r;
    r.m_type = Type::Text;
    r.m_text = s;
    return r;
}
Value Value::fromDate(const QDate& d)
{
    // An invalid date becomes a null value, so a Date made here holds a real day. fromDateTime
    // does the same.
    if (!d.isValid())
        return {};
    Value r;
    r.m_type = Type::Date;
    r.m_int = wall::fromDate(d);
    return r;
}
Value Value::fromDateTime(const QDateTime& dt)
{
    if (!dt.isValid())
        return {};
    Value r;
    r.m_type = Type::Timestamp;
    r.m_int = wall::fromDateTime(dt);
    return r;
}
Value Value::fromWallMs(qint64 ms)
{
    Value r;
    r.m_type = Type::Timestamp;
    r.m_int = ms;
    return r;
}

// Null is tested first because a typed but null variant would otherwise turn into 0 or empty text.
Value Value::fromVariant(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UInt:
    case QMetaType::Bool:
        return fromInt(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return fromDouble(v.toDouble());
    case QMetaType::QDate:
        return fromDate(v.toDate());
    case QMetaType::QDateTime:
        return fromDateTime(v.toDateTime());
    // Strings take this way, and so do types not listed, such as ULongLong, which arrive as their
    // text.
    default:
        return fromText(v.toString());
    }
}

// Doubles and decimals round half away from zero, so 2.50 gives 3. Text must be a whole number:
// "12.5" gives 0.
qint64 Value::toInt() const
{
    switch (m_type) {
    case Type::Null:
        return 0;
    case Type::Int:
        return m_int;
    case Type::Double:
        return qint64(std::llround(m_double));
    case Type::Decimal:
        return Decimal{m_int, m_scale}.rescaled(0).units;
    case Type::Text: {
        bool ok = false;
        const qint64 v = m_text.trimmed().toLongLong(&ok);
        return ok ? v : 0;
    }
    case Type::Date:
    case Type::Timestamp:
        return m_int / wall::msPerDay;
    }
    return 0;
}

// Unlike toInt, text such as "12.5" is read here; unreadable text gives 0. The date 1900-01-01
// gives 2, with the time of day as a fraction.
double Value::toDouble() const
{
    switch (m_type) {
    case Type::Null:
        return 0;
    case Type::Int:
        return double(m_int);
    case Type::Double:
        return m_double;
    case Type::Decimal:
        return Decimal{m_int, m_scale}.toDouble();
    case Type::Text:
        return m_text.trimmed().toDouble();
    case Type::Date:
    case Type::Timestamp:
        // Days since 1899-12-30, the way spreadsheets count.
        return double(m_int) / wall::msPerDay - double(QDate(1899, 12, 30).toJulianDay());
    }
    return 0;
}

Decimal Value::toDecimal(int scale) const
{
    switch (m_type) {
    case Type::Null:
        return Decimal{0, scale};
    case Type::Int:
        // The product must fit 64 bits, which limits the integer more as scale grows.
        return Decimal{m_int * Decimal::pow10(scale), scale};
    case Type::Decimal:
        return Decimal{m_int, m_scale}.rescaled(scale);
    default:
        // Doubles, text and dates pass through a double, so only about 15 to 17 significant digits
        // survive.
        return Decimal::fromDouble(toDouble(), scale);
    }
}

QString Value::toString() const
{
    switch (m_type) {
    case Type::Null:
        return {};
    case Type::Int:
        return QString::number(m_int);
    case Type::Double:
        // Fifteen digits hide binary noise: the sum of 0.1 and 0.2 prints as 0.3.
        return QString::number(m_double, 'g', 15);
    case Type::Decimal:
        return Decimal{m_int, m_scale}.toString();
    case Type::Text:
        return m_text;
    case Type::Date:
        return wall::toDate(m_int).toString(QStringLiteral("dd.MM.yyyy"));
    case Type::Timestamp:
        return wall::toDateTime(m_int).toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    }
    return {};
}

QDate Value::toDate() const
{
    if (m_type == Type::Date || m_type == Type::Timestamp)
        return wall::toDate(m_int);
    return {};
}

QDateTime Value::toDateTime() const
{
    if (m_type == Type::Date || m_type == Type::Timestamp)
        return wall::toDateTime(m_int);
    return {};
}

qint64 Value::wallMs() const { return (m_type == Type::Date || m_type == Type::Timestamp) ? m_int : 0; }

QVariant Value::toVariant() const
{
    switch (m_type) {
    case Type::Null:
        return {};
    case Type::Int:
        return QVariant::fromValue<qlonglong>(m_int);
    case Type::Double:
        return m_double;
    case Type::Decimal:
        // A decimal leaves as a double, so passing it back through fromVariant gives a Double, not
        // a Decimal.
        return Decimal{m_int, m_scale}.toDouble();
    case Type::Text:
        return m_text;
    case Type::Date:
        return toDate();
    case Type::Timestamp:
        return toDateTime();
    }
    return {};
}

// Types must match first: Int 1 differs from Decimal 1.00, and a Date from a Timestamp at its
// midnight. Two nulls are equal here, unlike in SQL.
bool Value::operator==(const Value& o) const
{
    if (m_type != o.m_type)
        return false;
    switch (m_type) {
    case Type::Null:
        return true;
    case Type::Int:
    case Type::Date:
    case Type::Timestamp:
        return m_int == o.m_int;
    case Type::Double:
        return m_double == o.m_double;
    case Type::Decimal:
        return Decimal{m_int, m_scale} == Decimal{o.m_int, o.m_scale};
    case Type::Text:
        return m_text == o.m_text;
    }
    return false;
}

} // namespace kel
