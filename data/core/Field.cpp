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

ColumnStore::ColumnStore(const FieldDef& def) : m_kind(def.kind), m_scale(def.scale)
{
    switch (def.kind) {
    case FieldKind::Double:
        m_store = Store::Doubles;
        break;
    case FieldKind::Text:
        m_store = Store::Texts;
        break;
    default:
        m_store = Store::Ints;
        break;
    }
}

void ColumnStore::clear()
{
    m_ints.clear();
    m_doubles.clear();
    m_texts.clear();
    m_null.clear();
    m_ints.shrink_to_fit();
    m_doubles.shrink_to_fit();
    m_texts.shrink_to_fit();
    m_null.shrink_to_fit();
}

void ColumnStore::reserve(int n)
{
    m_null.reserve(size_t(n));
    switch (m_store) {
    case Store::Ints:
        m_ints.reserve(size_t(n));
        break;
    case Store::Doubles:
        m_doubles.reserve(size_t(n));
        break;
    case Store::Texts:
        m_texts.reserve(size_t(n));
        break;
    }
}

void ColumnStore::appendNull()
{
    m_null.push_back(1);
    switch (m_store) {
    case Store::Ints:
        m_ints.push_back(0);
        break;
    case Store::Doubles:
        m_doubles.push_back(0);
        break;
    case Store::Texts:
        m_texts.emplace_back();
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
    m_null.insert(m_null.begin() + row, 1);
    switch (m_store) {
    case Store::Ints:
        m_ints.insert(m_ints.begin() + row, 0);
        break;
    case Store::Doubles:
        m_doubles.insert(m_doubles.begin() + row, 0);
        break;
    case Store::Texts:
        m_texts.insert(m_texts.begin() + row, QString());
        break;
    }
}

void ColumnStore::remove(int row)
{
    m_null.erase(m_null.begin() + row);
    switch (m_store) {
    case Store::Ints:
        m_ints.erase(m_ints.begin() + row);
        break;
    case Store::Doubles:
        m_doubles.erase(m_doubles.begin() + row);
        break;
    case Store::Texts:
        m_texts.erase(m_texts.begin() + row);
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
        return Value::fromInt(m_ints[r]);
    case FieldKind::Decimal:
        return Value::fromDecimal(m_ints[r], m_scale);
    case FieldKind::Date:
        return Value::fromDate(wall::toDate(m_ints[r]));
    case FieldKind::Timestamp:
        return Value::fromWallMs(m_ints[r]);
    case FieldKind::Double:
        return Value::fromDouble(m_doubles[r]);
    case FieldKind::Text:
        return Value::fromText(m_texts[r]);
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
            m_ints[r] = 0;
        else if (m_kind == FieldKind::Decimal)
            m_ints[r] = v.toDecimal(m_scale).units;
        else if (m_kind == FieldKind::Date || m_kind == FieldKind::Timestamp)
            m_ints[r] = v.wallMs();
        else
            m_ints[r] = v.toInt();
        break;
    case Store::Doubles:
        m_doubles[r] = v.isNull() ? 0 : v.toDouble();
        break;
    case Store::Texts:
        m_texts[r] = v.isNull() ? QString() : v.toString();
        break;
    }
}

std::size_t ColumnStore::bytesUsed() const
{
    std::size_t n = m_null.capacity() + m_ints.capacity() * sizeof(qint64) +
                    m_doubles.capacity() * sizeof(double) + m_texts.capacity() * sizeof(QString);
    for (const QString& s : m_texts)
        if (!s.isNull()) n += size_t(s.capacity()) * 2 + 24;
    return n;
}

} // namespace kel
