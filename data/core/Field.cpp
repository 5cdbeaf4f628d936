#include "data/core/Field.h"

#include <cmath>

namespace kel
{

QString FieldDef::refusal(const Value& v) const
{
    if (v.isNull() || !isNumeric()) return {};
    const QString column = displayLabel();
    const bool isReal = v.type() == Value::Type::Double;
    const double d = isReal ? v.toDouble() : 0;
    if (isReal && !std::isfinite(d))
        return QStringLiteral("Kolona \"%1\" prima samo brojeve; \"%2\" nije broj.")
            .arg(column, QString::number(d));
    long double lo = 0, hi = 0;
    switch (kind) {
    case FieldKind::Int16:
        lo = -32768.0L, hi = 32767.0L;
        break;
    case FieldKind::Int32:
        lo = -2147483648.0L, hi = 2147483647.0L;
        break;
    case FieldKind::Int64:
        lo = -9.2233720368547758e18L, hi = 9.2233720368547758e18L;
        break;
    case FieldKind::Decimal: // NUMERIC(18, scale)
        hi = 999999999999999999.0L / std::pow(10.0L, scale);
        lo = -hi;
        break;
    default:
        return {};
    }
    const long double x = isReal ? (long double)d
                          : v.type() == Value::Type::Decimal
                              ? (long double)v.decimal().units / std::pow(10.0L, v.decimal().scale)
                              : (long double)v.toInt();
    const bool whole = kind != FieldKind::Decimal;
    if (x < lo || x > hi)
        return QStringLiteral("Vrednost %1 je van opsega kolone \"%2\" (od %3 do %4).")
            .arg(QString::number(double(x), 'g', 17), column,
                 QString::number(double(lo), 'f', whole ? 0 : scale),
                 QString::number(double(hi), 'f', whole ? 0 : scale));
    if (whole && isReal && std::trunc(d) != d)
        return QStringLiteral("Kolona \"%1\" prima samo cele brojeve; %2 nije ceo broj.")
            .arg(column, QString::number(d));
    return {};
}

Value FieldDef::coerce(const Value& v) const
{
    if (v.isNull()) return {};
    switch (kind) {
    case FieldKind::Int16:
    case FieldKind::Int32:
    case FieldKind::Int64:
        return v.type() == Value::Type::Int ? v : Value::fromInt(v.toInt());
    case FieldKind::Double:
        return v.type() == Value::Type::Double ? v : Value::fromDouble(v.toDouble());
    case FieldKind::Decimal:
        return Value::fromDecimal(v.toDecimal(scale));
    case FieldKind::Text: {
        if (v.type() == Value::Type::Text) return v.toString().isEmpty() ? Value() : v;
        const QString s = v.toString();
        return s.isEmpty() ? Value() : Value::fromText(s);
    }
    case FieldKind::Date:
        if (v.type() == Value::Type::Date) return v;
        if (v.type() == Value::Type::Timestamp) return Value::fromDate(v.toDate());
        return Value::fromDate(QDate::fromString(v.toString(), QStringLiteral("dd.MM.yyyy")));
    case FieldKind::Timestamp:
        if (v.type() == Value::Type::Timestamp) return v;
        if (v.type() == Value::Type::Date) return Value::fromWallMs(v.wallMs());
        return Value::fromDateTime(
            QDateTime::fromString(v.toString(), QStringLiteral("dd.MM.yyyy HH:mm:ss")));
    }
    return {};
}

namespace
{
// Dates and time stamps are stored as wall-clock milliseconds, which never fit 32 bits.
bool isWallTime(FieldKind k)
{
    return k == FieldKind::Date || k == FieldKind::Timestamp;
}
} // namespace

ColumnStore::ColumnStore(const FieldDef& def) : m_kind(def.kind), m_scale(def.scale)
{
    switch (def.kind) {
    case FieldKind::Double:
        m_store = Store::Doubles;
        break;
    case FieldKind::Text:
        m_store = Store::Texts;
        m_texts.emplace_back();
        break;
    default:
        m_store = Store::Ints;
        m_wide = isWallTime(def.kind);
        break;
    }
}

void ColumnStore::clear()
{
    m_ints32.clear();
    m_ints64.clear();
    m_doubles.clear();
    m_textIndex.clear();
    m_null.clear();
    if (m_store == Store::Texts) {
        m_texts.clear();
        m_texts.shrink_to_fit();
        m_texts.emplace_back();
    }
    endFetch();
    if (m_store == Store::Ints) m_wide = isWallTime(m_kind);
}

void ColumnStore::pushWide(qint64 v)
{
    if (!m_wide) widen();
    m_ints64.push_back(v);
}

void ColumnStore::widen()
{
    for (std::size_t i = 0; i < m_ints32.size(); ++i)
        m_ints64.push_back(m_ints32[i]);
    m_ints32.clear();
    m_wide = true;
}

void ColumnStore::setInt(std::size_t row, qint64 v)
{
    if (!m_wide && v != qint64(qint32(v))) widen();
    if (m_wide)
        m_ints64[row] = v;
    else
        m_ints32[row] = qint32(v);
}

quint32 ColumnStore::addText(QString&& v)
{
    if (v.isEmpty()) return 0;
    m_texts.push_back(std::move(v));
    return quint32(m_texts.size() - 1);
}

void ColumnStore::appendText(QString&& v)
{
    const quint32 i = addText(std::move(v));
    m_null.push_back(i == 0 ? 1 : 0);
    m_textIndex.push_back(i);
}

void ColumnStore::appendUtf8(const char* text, int length)
{
    if (length <= 0) return appendText(QString());
    // The table of texts seen stops growing at this many; later new texts are still stored, only not looked
    // up again (a column of notes is mostly distinct and would only fill the table).
    constexpr std::size_t kSeenLimit = 8192;
    m_key.assign(text, size_t(length));
    const auto it = m_seen.find(m_key);
    quint32 i;
    if (it != m_seen.end()) {
        i = it->second;
    } else {
        i = addText(QString::fromUtf8(text, length));
        if (m_seen.size() < kSeenLimit) m_seen.emplace(m_key, i);
    }
    m_null.push_back(0);
    m_textIndex.push_back(i);
}

void ColumnStore::endFetch()
{
    std::unordered_map<std::string, quint32>().swap(m_seen);
    std::string().swap(m_key);
}

void ColumnStore::appendNull()
{
    m_null.push_back(1);
    switch (m_store) {
    case Store::Ints:
        pushInt(0);
        break;
    case Store::Doubles:
        m_doubles.push_back(0);
        break;
    case Store::Texts:
        m_textIndex.push_back(0);
        break;
    }
}

void ColumnStore::append(const Value& v)
{
    appendNull();
    set(size() - 1, v);
}

void ColumnStore::insertNull(int row)
{
    const std::size_t r = size_t(row);
    m_null.insert(r, 1);
    switch (m_store) {
    case Store::Ints:
        if (m_wide)
            m_ints64.insert(r, 0);
        else
            m_ints32.insert(r, 0);
        break;
    case Store::Doubles:
        m_doubles.insert(r, 0);
        break;
    case Store::Texts:
        m_textIndex.insert(r, 0);
        break;
    }
}

void ColumnStore::remove(int row)
{
    const std::size_t r = size_t(row);
    m_null.erase(r);
    switch (m_store) {
    case Store::Ints:
        if (m_wide)
            m_ints64.erase(r);
        else
            m_ints32.erase(r);
        break;
    case Store::Doubles:
        m_doubles.erase(r);
        break;
    case Store::Texts:
        m_textIndex.erase(r);
        break;
    }
}

Value ColumnStore::get(int row) const
{
    const size_t r = size_t(row);
    if (m_null[r]) return {};
    switch (m_kind) {
    case FieldKind::Int16:
    case FieldKind::Int32:
    case FieldKind::Int64:
        return Value::fromInt(rawInt(row));
    case FieldKind::Decimal:
        return Value::fromDecimal(rawInt(row), m_scale);
    case FieldKind::Date:
        return Value::fromDate(wall::toDate(rawInt(row)));
    case FieldKind::Timestamp:
        return Value::fromWallMs(rawInt(row));
    case FieldKind::Double:
        return Value::fromDouble(m_doubles[r]);
    case FieldKind::Text:
        return Value::fromText(rawText(row));
    }
    return {};
}

void ColumnStore::set(int row, const Value& v)
{
    const size_t r = size_t(row);
    m_null[r] = v.isNull() ? 1 : 0;
    switch (m_store) {
    case Store::Ints:
        if (v.isNull())
            setInt(r, 0);
        else if (m_kind == FieldKind::Decimal)
            setInt(r, v.toDecimal(m_scale).units);
        else if (isWallTime(m_kind))
            setInt(r, v.wallMs());
        else
            setInt(r, v.toInt());
        break;
    case Store::Doubles:
        m_doubles[r] = v.isNull() ? 0 : v.toDouble();
        break;
    case Store::Texts: {
        QString s = v.isNull() ? QString() : v.toString();
        // Setting a row to the text it holds (a re-read row) keeps its entry.
        if (s == m_texts[m_textIndex[r]]) break;
        m_textIndex[r] = addText(std::move(s));
        break;
    }
    }
}

std::size_t ColumnStore::bytesUsed() const
{
    std::size_t n = m_null.bytesUsed() + m_ints32.bytesUsed() + m_ints64.bytesUsed() + m_doubles.bytesUsed() +
                    m_textIndex.bytesUsed() + m_texts.size() * sizeof(QString);
    for (const QString& s : m_texts)
        if (!s.isNull()) n += size_t(s.capacity()) * 2 + 24;
    return n;
}

} // namespace kel
