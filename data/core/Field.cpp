/*
 * Checks and converts values for a column, and holds a column's rows in compact form.
 * FieldDef::refusal says in words why a number cannot go into a column, and coerce turns a value
 * into the column's own type. ColumnStore keeps its rows in one of three stores picked by the
 * field's kind (integers, reals, or indexes into a table of texts), with the nulls apart in
 * RowFlags, so flags and store have to change together, row for row. Fetched texts come in through
 * appendUtf8, which shares equal ones until endFetch; get and number turn a stored row back into a
 * value.
 */
#include "data/core/Field.h"

#include <cmath>
#include <limits>

namespace kel
{

namespace
{

// A whole number of 10^-scale steps written with its decimals, exactly.
QString unitsText(qint64 units, int scale)
{
    const bool negative = units < 0;
    // The magnitude as unsigned: the smallest 64-bit value has no positive counterpart.
    const quint64 magnitude = negative ? quint64(0) - quint64(units) : quint64(units);
    QString digits = QString::number(magnitude);
    if (scale > 0) {
        // Pads so that at least one digit stands before the point: 5 units at scale 2 become
        // "005", then "0.05".
        if (digits.size() <= scale) digits = QString(scale + 1 - digits.size(), QLatin1Char('0')) + digits;
        digits.insert(digits.size() - scale, QLatin1Char('.'));
    }
    return negative ? QLatin1Char('-') + digits : digits;
}

} // namespace

// The message for the user when a number does not suit the column; an empty string means no
// objection. Nulls and non-numeric columns are not judged here.
QString FieldDef::refusal(const Value& v) const
{
    if (v.isNull() || !isNumeric()) return {};
    const QString column = displayLabel();
    const bool isReal = v.type() == Value::Type::Double;
    const double d = isReal ? v.toDouble() : 0;
    // Comes before the range test, as a NaN compares false with both bounds and would pass it.
    if (isReal && !std::isfinite(d))
        return QStringLiteral("Kolona \"%1\" prima samo brojeve; \"%2\" nije broj.")
            .arg(column, QString::number(d));
    // The bounds as whole numbers of the column's smallest step, so that they are shown exactly as the
    // column holds them (a double would show NUMERIC(18, 2)'s largest value as 10000000000000000.00).
    qint64 loUnits = 0, hiUnits = 0;
    int boundScale = 0;
    switch (kind) {
    case FieldKind::Int16:
        loUnits = -32768, hiUnits = 32767;
        break;
    case FieldKind::Int32:
        loUnits = -2147483648LL, hiUnits = 2147483647LL;
        break;
    case FieldKind::Int64:
        loUnits = std::numeric_limits<qint64>::min(), hiUnits = std::numeric_limits<qint64>::max();
        break;
    case FieldKind::Decimal: // NUMERIC(18, scale)
        hiUnits = 999999999999999999LL;
        loUnits = -hiUnits;
        boundScale = scale;
        break;
    default:
        return {};
    }
    // Whole-number kinds leave boundScale at 0, so the unit is 1 and the bounds stay as they are;
    // at scale 2 the upper bound becomes 9999999999999999.99.
    const long double unit = std::pow(10.0L, boundScale);
    const long double lo = (long double)loUnits / unit, hi = (long double)hiUnits / unit;
    const long double x = isReal ? (long double)d
                          : v.type() == Value::Type::Decimal
                              ? (long double)v.decimal().units / std::pow(10.0L, v.decimal().scale)
                              : (long double)v.toInt();
    const bool whole = kind != FieldKind::Decimal;
    if (x < lo || x > hi)
        return QStringLiteral("Vrednost %1 je van opsega kolone \"%2\" (od %3 do %4).")
            .arg(QString::number(double(x), 'g', 17), column, unitsText(loUnits, boundScale),
                 unitsText(hiUnits, boundScale));
    if (whole && isReal && std::trunc(d) != d)
        return QStringLiteral("Kolona \"%1\" prima samo cele brojeve; %2 nije ceo broj.")
            .arg(column, QString::number(d));
    return {};
}

// Gives the value the type its column stores. Null stays null, and a value already of the right
// type is returned unchanged, except that a decimal is still brought to the column's scale.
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
        // An empty text becomes null, in line with appendText, which flags an empty text as null.
        if (v.type() == Value::Type::Text) return v.toString().isEmpty() ? Value() : v;
        const QString s = v.toString();
        return s.isEmpty() ? Value() : Value::fromText(s);
    }
    case FieldKind::Date:
        if (v.type() == Value::Type::Date) return v;
        // The time of day is dropped here; a text has to be written as dd.MM.yyyy to be read as a
        // date.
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

// Rebuilds the whole list at the new width and then takes its place; the values keep their order
// and indexes.
void PackedInts::widen(int width)
{
    PackedInts wider;
    wider.m_width = width;
    for (std::size_t i = 0, n = size(); i < n; ++i)
        wider.push_back((*this)[i]);
    *this = std::move(wider);
}

void PackedReals::pushWide(double v)
{
    if (!m_wide) widen();
    m_64.push_back(v);
}

// Moves every value to the 64-bit list, which loses nothing, as each float is exact as a double.
// From then on only m_64 is used, until clear() goes back to the narrow form.
void PackedReals::widen()
{
    for (std::size_t i = 0; i < m_32.size(); ++i)
        m_64.push_back(double(m_32[i]));
    m_32.clear();
    m_wide = true;
}

void PackedReals::set(std::size_t i, double v)
{
    // One value that a float cannot hold widens the whole column first, so that all rows are in
    // the same list and share one index.
    if (!m_wide && !isFloat(v)) widen();
    if (m_wide)
        m_64[i] = v;
    else
        m_32[i] = float(v);
}

void PackedReals::insert(std::size_t at, double v)
{
    if (!m_wide && !isFloat(v)) widen();
    if (m_wide)
        m_64.insert(at, v);
    else
        m_32.insert(at, float(v));
}

void PackedReals::erase(std::size_t at)
{
    if (m_wide)
        m_64.erase(at);
    else
        m_32.erase(at);
}

void PackedReals::clear()
{
    m_32.clear();
    m_64.clear();
    m_wide = false;
}

void RowFlags::set(std::size_t row, bool on)
{
    // 64 flags to a word: row 70 is bit 6 of word 1.
    const std::size_t w = row >> 6;
    const std::uint64_t bit = std::uint64_t(1) << (row & 63);
    if (!on) {
        // A row past the last word already counts as off, so clearing it needs no growth; a column
        // without nulls takes no words at all.
        if (w < m_words.size()) m_words[w] &= ~bit;
        return;
    }
    while (m_words.size() <= w)
        m_words.push_back(0);
    m_words[w] |= bit;
}

// `rows` is the number of rows before the insert, so the caller passes it before its own store
// grows.
void RowFlags::insert(std::size_t row, bool on, std::size_t rows)
{
    if (m_words.size() * 64 > row) {
        // Some row at or after the insert may be flagged: move every flag above it up by one.
        while (m_words.size() * 64 < rows + 1)
            m_words.push_back(0);
        // Runs from the end down, so that each flag is read before it is overwritten: inserting at
        // 1 among 3 rows copies 2 to 3, then 1 to 2.
        for (std::size_t i = rows; i > row; --i)
            set(i, test(i - 1));
    }
    set(row, on);
}

// `rows` is the count before the removal; the flags after `row` move down by one, from the front.
void RowFlags::erase(std::size_t row, std::size_t rows)
{
    if (m_words.size() * 64 <= row) return;
    for (std::size_t i = row; i + 1 < rows; ++i)
        set(i, test(i + 1));
    // The place left free at the end is cleared, or the next row appended there would inherit its
    // flag: appendUtf8 sets no flag for a text that is not empty.
    if (rows > 0) set(rows - 1, false);
}

ColumnStore::ColumnStore(const FieldDef& def) : m_kind(def.kind), m_scale(def.scale)
{
    switch (def.kind) {
    case FieldKind::Double:
        m_store = Store::Doubles;
        break;
    case FieldKind::Text:
        m_store = Store::Texts;
        // Entry 0 is the empty text that null rows point to, so every index in m_textIndex is
        // valid.
        m_texts.emplace_back();
        break;
    // Whole numbers, decimals, dates and timestamps all go into the integer store; m_kind and
    // m_scale tell get() how to read them.
    default:
        m_store = Store::Ints;
        break;
    }
}

void ColumnStore::clear()
{
    m_ints.clear();
    m_reals.clear();
    m_textIndex.clear();
    m_null.clear();
    if (m_store == Store::Texts) {
        m_texts.clear();
        m_texts.shrink_to_fit();
        // Entry 0 has to be there again before the next row is added.
        m_texts.emplace_back();
    }
    endFetch();
}

// Returns the text's index, 0 for an empty one. It looks for no equal text; that is done by
// appendUtf8.
quint32 ColumnStore::addText(QString&& v)
{
    if (v.isEmpty()) return 0;
    m_texts.push_back(std::move(v));
    return quint32(m_texts.size() - 1);
}

void ColumnStore::appendText(QString&& v)
{
    const quint32 i = addText(std::move(v));
    // Flagged before the index is pushed, while the size is still the number of the new row.
    if (i == 0) m_null.set(m_textIndex.size(), true);
    m_textIndex.push_back(i);
}

void ColumnStore::appendUtf8(const char* text, int length)
{
    if (length <= 0) return appendText(QString());
    // The table of texts seen stops growing at this many; later new texts are still stored, only not looked
    // up again (a column of notes is mostly distinct and would only fill the table).
    constexpr std::size_t kSeenLimit = 8192;
    // The lookup goes by the raw UTF-8 bytes, so a repeated text is not even converted: a thousand
    // rows with the same text share one QString.
    m_key.assign(text, size_t(length));
    const auto it = m_seen.find(m_key);
    quint32 i;
    if (it != m_seen.end()) {
        i = it->second;
    } else {
        i = addText(QString::fromUtf8(text, length));
        if (m_seen.size() < kSeenLimit) m_seen.emplace(m_key, i);
    }
    m_textIndex.push_back(i);
}

// Swapping with empty objects gives the memory back, which clear() need not do. The indexes
// already handed out stay valid, as the texts are in m_texts.
void ColumnStore::endFetch()
{
    std::unordered_map<std::string, quint32>().swap(m_seen);
    std::string().swap(m_key);
}

int ColumnStore::size() const
{
    switch (m_store) {
    case Store::Ints:
        return int(m_ints.size());
    case Store::Doubles:
        return int(m_reals.size());
    case Store::Texts:
        break;
    }
    return int(m_textIndex.size());
}

void ColumnStore::appendNull()
{
    // Must come before the push: size() is then the index of the row about to be added.
    m_null.set(size_t(size()), true);
    switch (m_store) {
    case Store::Ints:
        m_ints.push_back(0);
        break;
    case Store::Doubles:
        m_reals.push_back(0);
        break;
    case Store::Texts:
        m_textIndex.push_back(0);
        break;
    }
}

void ColumnStore::append(const Value& v)
{
    // Adds the row as null, then set() fills it and corrects the flag.
    appendNull();
    set(size() - 1, v);
}

void ColumnStore::insertNull(int row)
{
    const std::size_t r = size_t(row);
    // Flags first, as RowFlags::insert needs the row count from before the store grows.
    m_null.insert(r, true, size_t(size()));
    switch (m_store) {
    case Store::Ints:
        m_ints.insert(r, 0);
        break;
    case Store::Doubles:
        m_reals.insert(r, 0);
        break;
    case Store::Texts:
        m_textIndex.insert(r, 0);
        break;
    }
}

void ColumnStore::remove(int row)
{
    const std::size_t r = size_t(row);
    // Also first, with the old row count. A removed row's text stays in m_texts, as other rows may
    // point to it.
    m_null.erase(r, size_t(size()));
    switch (m_store) {
    case Store::Ints:
        m_ints.erase(r);
        break;
    case Store::Doubles:
        m_reals.erase(r);
        break;
    case Store::Texts:
        m_textIndex.erase(r);
        break;
    }
}

Value ColumnStore::get(int row) const
{
    if (isNull(row)) return {};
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
        return Value::fromDouble(rawDouble(row));
    case FieldKind::Text:
        return Value::fromText(rawText(row));
    }
    return {};
}

// Reads numeric kinds straight from the store without making a Value; a null counts as 0, so that
// sums can run over it. The other kinds take the way through get().
double ColumnStore::number(int row) const
{
    if (isNull(row)) return 0;
    switch (m_kind) {
    case FieldKind::Int16:
    case FieldKind::Int32:
    case FieldKind::Int64:
        return double(rawInt(row));
    case FieldKind::Decimal:
        return Decimal{rawInt(row), m_scale}.toDouble();
    case FieldKind::Double:
        return rawDouble(row);
    case FieldKind::Text:
    case FieldKind::Date:
    case FieldKind::Timestamp:
        break;
    }
    return get(row).toDouble();
}

void ColumnStore::set(int row, const Value& v)
{
    const size_t r = size_t(row);
    // Set in both directions, so a value written over a null row makes it readable again.
    m_null.set(r, v.isNull());
    switch (m_store) {
    case Store::Ints:
        if (v.isNull())
            m_ints.set(r, 0);
        else if (m_kind == FieldKind::Decimal)
            m_ints.set(r, v.toDecimal(m_scale).units);
        else if (m_kind == FieldKind::Date || m_kind == FieldKind::Timestamp)
            m_ints.set(r, v.wallMs());
        else
            m_ints.set(r, v.toInt());
        break;
    case Store::Doubles:
        m_reals.set(r, v.isNull() ? 0 : v.toDouble());
        break;
    case Store::Texts: {
        QString s = v.isNull() ? QString() : v.toString();
        // Setting a row to the text it holds (a re-read row) keeps its entry.
        if (s == m_texts[size_t(m_textIndex[r])]) break;
        // A new entry instead of a change in place, as other rows may share the old one; the old
        // text stays until clear().
        m_textIndex.set(r, addText(std::move(s)));
        break;
    }
    }
}

std::size_t ColumnStore::bytesUsed() const
{
    std::size_t n = m_null.bytesUsed() + m_ints.bytesUsed() + m_reals.bytesUsed() + m_textIndex.bytesUsed() +
                    m_texts.size() * sizeof(QString);
    // A shared text counts once, at two bytes per character of its capacity. The lookup table used
    // during a fetch is not included.
    for (const QString& s : m_texts)
        if (!s.isNull()) n += size_t(s.capacity()) * 2 + 24;
    return n;
}

} // namespace kel
