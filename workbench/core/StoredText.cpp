#include "workbench/core/StoredText.h"

#include "data/core/Patterns.h"

#include <charconv>
#include <cmath>

namespace kel {

namespace {

void appendInt(QString& out, qint64 v)
{
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    for (char* p = buf; p != r.ptr; ++p)
        out.append(QLatin1Char(*p));
}

bool hasLetterNames(const QString& fmt)
{
    return fmt.contains(QLatin1String("MMM")) || fmt.contains(QLatin1String("ddd"));
}

} // namespace

StoredText::StoredText(const DataSet& ds, int field, const QLocale& locale)
    : m_col(ds.column(field)), m_kind(ds.field(field).kind), m_scale(ds.column(field).scale()), m_locale(locale)
{
    const NumberSymbols sym = NumberSymbols::fromLocale(locale);
    m_decimalText = sym.decimal;
    m_decimal = sym.decimal.isEmpty() ? QChar(u'.') : sym.decimal.front();
    m_buf.reserve(64);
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
    case FieldKind::Timestamp: {
        const QString df = locale.dateFormat(QLocale::ShortFormat);
        const QString tf = locale.timeFormat(QLocale::ShortFormat);
        if (hasLetterNames(df) || hasLetterNames(tf))
            break; // month or day names: any letter may appear
        m_charset = QStringLiteral("0123456789 ") + locale.amText() + locale.pmText();
        for (const QString& f : {df, tf})
            for (QChar c : f)
                if (!c.isLetter() && c != u'\'')
                    m_charset.append(c);
        break;
    }
    case FieldKind::Text:
        break;
    }
}

bool StoredText::mayContain(QStringView literals) const
{
    if (m_charset.isEmpty())
        return true;
    for (QChar c : literals)
        if (!m_charset.contains(c))
            return false;
    return true;
}

bool StoredText::text(int row, QStringView& out)
{
    if (m_col.isNull(row))
        return false;
    switch (m_kind) {
    case FieldKind::Text: {
        const QString& s = m_col.rawText(row);
        if (s.isEmpty())
            return false;
        out = s;
        return true;
    }
    case FieldKind::Int16:
    case FieldKind::Int32:
    case FieldKind::Int64:
        m_buf.clear();
        appendInt(m_buf, m_col.rawInt(row));
        break;
    case FieldKind::Decimal: {
        m_buf.clear();
        qint64 units = m_col.rawInt(row);
        int scale = m_scale;
        while (scale > 0 && units % 10 == 0) {
            units /= 10;
            --scale;
        }
        if (units == 0) {
            m_buf.append(QLatin1Char('0'));
            break;
        }
        const bool neg = units < 0;
        const quint64 a = neg ? quint64(0) - quint64(units) : quint64(units);
        quint64 p = 1;
        for (int i = 0; i < scale; ++i)
            p *= 10;
        if (neg)
            m_buf.append(QLatin1Char('-'));
        char buf[24];
        auto r = std::to_chars(buf, buf + sizeof buf, a / p);
        for (char* c = buf; c != r.ptr; ++c)
            m_buf.append(QLatin1Char(*c));
        if (scale > 0) {
            m_buf.append(m_decimalText);
            r = std::to_chars(buf, buf + sizeof buf, a % p);
            for (int pad = scale - int(r.ptr - buf); pad > 0; --pad)
                m_buf.append(QLatin1Char('0'));
            for (char* c = buf; c != r.ptr; ++c)
                m_buf.append(QLatin1Char(*c));
        }
        break;
    }
    case FieldKind::Double: {
        const double v = m_col.rawDouble(row);
        const double a = std::fabs(v);
        if (!std::isfinite(v) || (a != 0 && (a < 1e-4 || a >= 1e15))) {
            m_buf = defaultNumberText(v, NumberSymbols{m_decimalText, QString()});
            break;
        }
        // Up to 15 significant digits, plain notation, no trailing zeros.
        char buf[48];
        auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
        bool sci = false;
        for (char* c = buf; c != r.ptr; ++c)
            if (*c == 'e')
                sci = true;
        if (sci) {
            m_buf = defaultNumberText(v, NumberSymbols{m_decimalText, QString()});
            break;
        }
        m_buf.clear();
        for (char* c = buf; c != r.ptr; ++c) {
            if (*c == '.')
                m_buf.append(m_decimal);
            else
                m_buf.append(QLatin1Char(*c));
        }
        if (m_buf == QLatin1String("-0"))
            m_buf = QStringLiteral("0");
        break;
    }
    case FieldKind::Date:
    case FieldKind::Timestamp: {
        const qint64 ms = m_col.rawInt(row);
        qint64 day = ms / wall::msPerDay;
        qint64 rest = ms % wall::msPerDay;
        if (rest < 0) {
            rest += wall::msPerDay;
            --day;
        }
        auto d = m_dates.find(day);
        if (d == m_dates.end())
            d = m_dates.insert(day, defaultDateText(QDate::fromJulianDay(day), m_locale));
        m_buf = *d;
        if (rest != 0) {
            const QTime t = QTime::fromMSecsSinceStartOfDay(int(rest));
            QString timeText;
            if (rest % 60000 == 0) {
                const int minute = int(rest / 60000);
                auto it = m_times.find(minute);
                if (it == m_times.end())
                    it = m_times.insert(minute, m_locale.toString(t, QLocale::ShortFormat));
                timeText = *it;
            } else {
                timeText = m_locale.toString(t, QLocale::ShortFormat);
            }
            m_buf.append(QLatin1Char(' '));
            m_buf.append(timeText);
        }
        break;
    }
    }
    out = m_buf;
    return true;
}

QString StoredText::toString(int row)
{
    QStringView v;
    return text(row, v) ? v.toString() : QString();
}

} // namespace kel
