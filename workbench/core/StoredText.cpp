/*
 * Turns stored column values into the plain text that a filter compares, and tells from a column's
 * kind whether a search text could occur in it at all. The constructor fixes the decimal separator
 * and the set of possible characters; mayContain only consults that set, while text branches on
 * the kind for each row. Plain numbers are built as ASCII in a local buffer and copied to a member
 * array at the end, whereas dates are pieced together from cached day and minute strings. Since
 * results are views into members that later calls overwrite, one object serves one reader at a
 * time.
 */
#include "workbench/core/StoredText.h"

#include "data/core/Patterns.h"
#include "data/core/WorkshopFormat.h"

#include <charconv>
#include <cmath>

namespace kel
{

// Holds the column by reference, so the column must outlive this object. The separator is read
// from the locale once, here; a later locale change needs a new object.
StoredText::StoredText(const DataSet& ds, int field, const QLocale& locale)
    : m_col(ds.column(field)), m_kind(ds.field(field).kind), m_scale(ds.column(field).scale()),
      m_locale(locale)
{
    const NumberSymbols sym = NumberSymbols::fromLocale(locale);
    m_decimalText = sym.decimal;
    m_decimal = sym.decimal.isEmpty() ? QChar(u'.') : sym.decimal.front();
    m_buf.reserve(64);
    m_buf.detach();
    const QString digits = QStringLiteral("-0123456789");
    switch (m_kind) {
    case FieldKind::Int16:
    case FieldKind::Int32:
    case FieldKind::Int64:
        m_charset = digits;
        break;
    case FieldKind::Decimal:
        m_charset = digits + m_decimalText;
        break;
    case FieldKind::Double:
        m_charset = digits + m_decimalText + QStringLiteral("E");
        break;
    case FieldKind::Date:
    case FieldKind::Timestamp:
        // The workshop's "dd.MM.yyyy HH:mm", whatever the locale.
        m_charset = QStringLiteral("0123456789 .:");
        break;
    // The set stays empty, which mayContain reads as "any character possible".
    case FieldKind::Text:
        break;
    }
}

// A cheap test before any row is read: "12a" can't occur in an integer column because of the "a".
// True promises no match, as only single characters are checked, not their order.
bool StoredText::mayContain(QStringView literals) const
{
    if (m_charset.isEmpty()) return true;
    for (QChar c : literals)
        if (!m_charset.contains(c)) return false;
    return true;
}

bool StoredText::text(int row, QStringView& out)
{
    if (m_col.isNull(row)) return false;
    char buf[40];
    char* end = buf;
    switch (m_kind) {
    case FieldKind::Text: {
        const QString& s = m_col.rawText(row);
        if (s.isEmpty()) return false;
        out = s;
        return true;
    }
    case FieldKind::Int16:
    case FieldKind::Int32:
    case FieldKind::Int64:
        end = std::to_chars(buf, buf + sizeof buf, m_col.rawInt(row)).ptr;
        break;
    case FieldKind::Decimal: {
        qint64 units = m_col.rawInt(row);
        int scale = m_scale;
        // Drops trailing zeros of the fraction: 12340 at scale 3 becomes 1234 at scale 2, later
        // written as 12.34. Zero ends at scale 0 and prints as "0".
        while (scale > 0 && units % 10 == 0) {
            units /= 10;
            --scale;
        }
        const bool neg = units < 0;
        // Negating in unsigned arithmetic also works for the smallest qint64, whose positive
        // counterpart does not fit the signed type.
        const quint64 a = neg ? quint64(0) - quint64(units) : quint64(units);
        quint64 p = 1;
        for (int i = 0; i < scale; ++i)
            p *= 10;
        if (neg) *end++ = '-';
        end = std::to_chars(end, buf + sizeof buf, a / p).ptr;
        if (scale > 0) {
            *end++ = '.';
            char frac[24];
            char* fe = std::to_chars(frac, frac + sizeof frac, a % p).ptr;
            // Restores the zeros that the remainder lost: -5 at scale 2 gives whole part 0 and
            // remainder 5, so one zero is added for "-0.05".
            for (int pad = scale - int(fe - frac); pad > 0; --pad)
                *end++ = '0';
            for (char* c = frac; c != fe; ++c)
                *end++ = *c;
        }
        break;
    }
    case FieldKind::Double: {
        const double v = m_col.rawDouble(row);
        const double a = std::fabs(v);
        bool plain = std::isfinite(v) && (a == 0 || (a >= 1e-4 && a < 1e15));
        // Most stored numbers have a few decimals: when v * 10^k is a whole number below 2^53 the plain text
        // is that number with the point moved, exactly what 15 significant digits give.
        bool done = false;
        // Below 1e9, even four multiplications by ten stay under 1e13, so the conversion to qint64
        // can't overflow. For 2.5, k = 1 gives 25, split by p = 10 into "2" and "5".
        if (plain && a < 1e9) {
            double scaled = v;
            for (int k = 0; k <= 4 && !done; ++k, scaled *= 10) {
                if (scaled != std::nearbyint(scaled)) continue;
                const qint64 units = qint64(scaled);
                // Reached for zero and negative zero alike, so both read "0" without a sign.
                if (units == 0) {
                    *end++ = '0';
                    done = true;
                    break;
                }
                const quint64 ua = units < 0 ? quint64(-units) : quint64(units);
                quint64 p = 1;
                for (int i = 0; i < k; ++i)
                    p *= 10;
                if (units < 0) *end++ = '-';
                end = std::to_chars(end, buf + sizeof buf, ua / p).ptr;
                if (k > 0) {
                    quint64 frac = ua % p;
                    int places = k;
                    while (places > 0 && frac % 10 == 0) {
                        frac /= 10;
                        --places;
                    }
                    if (places > 0) {
                        *end++ = '.';
                        char f[24];
                        char* fe = std::to_chars(f, f + sizeof f, frac).ptr;
                        for (int pad = places - int(fe - f); pad > 0; --pad)
                            *end++ = '0';
                        for (char* c = f; c != fe; ++c)
                            *end++ = *c;
                    }
                }
                done = true;
            }
        }
        if (plain && !done) {
            // Up to 15 significant digits, plain notation, no trailing zeros.
            end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15).ptr;
            // Rounding to 15 digits can lift a value just under 1e15 up to 1e+15, which comes out
            // with an exponent; such a value takes the fallback below instead.
            for (char* c = buf; c != end; ++c)
                if (*c == 'e') plain = false;
            if (end - buf == 2 && buf[0] == '-' && buf[1] == '0') {
                buf[0] = '0';
                end = buf + 1;
            }
        }
        if (!plain) {
            m_buf = defaultNumberText(v, NumberSymbols{m_decimalText, QString()});
            out = m_buf;
            return true;
        }
        break;
    }
    case FieldKind::Date:
    case FieldKind::Timestamp: {
        const qint64 ms = m_col.rawInt(row);
        qint64 day = ms / wall::msPerDay;
        qint64 rest = ms % wall::msPerDay;
        // Division truncates toward zero, so a negative value leaves a negative remainder; moving
        // one day back keeps the time of day within 0 and msPerDay - 1.
        if (rest < 0) {
            rest += wall::msPerDay;
            --day;
        }
        // Neighbouring rows on the same day skip even the hash lookup; other days are formatted
        // once and stay in m_dates.
        if (day != m_lastDay) {
            auto d = m_dates.find(day);
            if (d == m_dates.end()) d = m_dates.insert(day, WorkshopFormat::date(QDate::fromJulianDay(day)));
            m_lastDay = day;
            m_lastDate = *d;
        }
        if (rest == 0) {
            out = m_lastDate;
            return true;
        }
        QString timeText;
        // Whole minutes index the table: 08:30 is 30600000 ms, entry 510 of 1440. Times with
        // seconds or milliseconds are formatted anew.
        if (rest % 60000 == 0) {
            if (m_times.empty()) m_times.resize(1440);
            QString& t = m_times[size_t(rest / 60000)];
            if (t.isEmpty()) t = WorkshopFormat::time(QTime::fromMSecsSinceStartOfDay(int(rest)));
            timeText = t;
        } else {
            timeText = WorkshopFormat::time(QTime::fromMSecsSinceStartOfDay(int(rest)));
        }
        m_buf.resize(0);
        m_buf.append(m_lastDate);
        m_buf.append(QLatin1Char(' '));
        m_buf.append(timeText);
        out = m_buf;
        return true;
    }
    }
    // A number: ASCII digits with the workstation's decimal separator.
    qsizetype n = 0;
    // At most 40 characters arrive from buf, so the 48 of m_num suffice. The copy is needed
    // because the view must outlive the local buffer.
    for (char* c = buf; c != end; ++c)
        m_num[n++] = *c == '.' ? char16_t(m_decimal.unicode()) : char16_t(*c);
    out = QStringView(m_num, n);
    return true;
}

// Copies the characters, so unlike the view from text the result survives later calls.
QString StoredText::toString(int row)
{
    QStringView v;
    return text(row, v) ? v.toString() : QString();
}

} // namespace kel
