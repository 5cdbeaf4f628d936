#pragma once
#include "data/core/Value.h"

#include <QString>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

namespace kel
{

enum class FieldKind { Int16, Int32, Int64, Double, Decimal, Text, Date, Timestamp };

struct FieldDef {
    QString name;
    FieldKind kind = FieldKind::Text;
    int size = 0;  // text: maximum characters
    int scale = 0; // decimal: digits after the point
    QString label;
    QString displayFormat;
    QString editFormat;
    bool calculated = false; // filled by the dataset's calculation step, no column

    QString displayLabel() const { return label.isEmpty() ? name : label; }
    bool isNumeric() const
    {
        return kind == FieldKind::Int16 || kind == FieldKind::Int32 || kind == FieldKind::Int64 ||
               kind == FieldKind::Double || kind == FieldKind::Decimal;
    }
    // Converts a value to this field's kind: decimals are rounded to their scale, empty text becomes null.
    Value coerce(const Value& v) const;
    // Why a number cannot go into this field, naming it; empty when it can. Refused: values that are not
    // finite, values outside the column's range, fractions in whole-number fields. Nothing is clamped or
    // rounded to make a value fit.
    QString refusal(const Value& v) const;
};

// A growing array kept in fixed-size chunks: appending never moves what is stored (no copy of the whole
// array on growth, no spare half of a doubled block), and the first chunk grows as a vector does so that a
// small result takes little room.
template <typename T> class ChunkedArray
{
public:
    using value_type = T;
    static constexpr int kShift = 14;
    static constexpr std::size_t kChunk = std::size_t(1) << kShift;

    std::size_t size() const { return m_size; }
    T& operator[](std::size_t i) { return m_chunks[i >> kShift][i & (kChunk - 1)]; }
    const T& operator[](std::size_t i) const { return m_chunks[i >> kShift][i & (kChunk - 1)]; }
    void push_back(T v)
    {
        if (m_chunks.empty() || m_chunks.back().size() == kChunk) {
            m_chunks.emplace_back();
            if (m_chunks.size() > 1) m_chunks.back().reserve(kChunk);
        }
        m_chunks.back().push_back(std::move(v));
        ++m_size;
    }
    // f(index, value) for every element in order, a chunk at a time.
    template <typename F> void forEach(F&& f) const
    {
        std::size_t i = 0;
        for (const auto& c : m_chunks)
            for (const T& v : c)
                f(i++, v);
    }
    void pop_back()
    {
        m_chunks.back().pop_back();
        if (m_chunks.back().empty()) m_chunks.pop_back();
        --m_size;
    }
    void insert(std::size_t at, T v)
    {
        if (at == m_size) return push_back(std::move(v));
        push_back(std::move((*this)[m_size - 1]));
        for (std::size_t i = m_size - 2; i > at; --i)
            (*this)[i] = std::move((*this)[i - 1]);
        (*this)[at] = std::move(v);
    }
    void erase(std::size_t at)
    {
        for (std::size_t i = at; i + 1 < m_size; ++i)
            (*this)[i] = std::move((*this)[i + 1]);
        pop_back();
    }
    void clear()
    {
        m_chunks.clear();
        m_chunks.shrink_to_fit();
        m_size = 0;
    }
    std::size_t bytesUsed() const
    {
        std::size_t n = m_chunks.capacity() * sizeof(std::vector<T>);
        for (const auto& c : m_chunks)
            n += c.capacity() * sizeof(T);
        return n;
    }

private:
    std::vector<std::vector<T>> m_chunks;
    std::size_t m_size = 0;
};

// Whole numbers kept as narrow as the widest value stored so far needs: 8, 16, 32 or 64 bits. A value that
// needs more widens the whole array once; clearing starts again at 8 bits.
class PackedInts
{
    // Calls f with the array of the present width (defined first: the members below deduce from it).
    template <typename F> decltype(auto) visit(F&& f)
    {
        switch (m_width) {
        case 1:
            return f(m_8);
        case 2:
            return f(m_16);
        case 4:
            return f(m_32);
        default:
            return f(m_64);
        }
    }
    template <typename F> decltype(auto) visit(F&& f) const
    {
        return const_cast<PackedInts*>(this)->visit([&f](const auto& a) { return f(a); });
    }

public:
    std::size_t size() const
    {
        return visit([](const auto& a) { return a.size(); });
    }
    qint64 operator[](std::size_t i) const
    {
        return visit([i](const auto& a) { return qint64(a[i]); });
    }
    void push_back(qint64 v)
    {
        fit(v);
        visit([v](auto& a) { a.push_back(narrow(a, v)); });
    }
    void set(std::size_t i, qint64 v)
    {
        fit(v);
        visit([i, v](auto& a) { a[i] = narrow(a, v); });
    }
    void insert(std::size_t at, qint64 v)
    {
        fit(v);
        visit([at, v](auto& a) { a.insert(at, narrow(a, v)); });
    }
    void erase(std::size_t at)
    {
        visit([at](auto& a) { a.erase(at); });
    }
    void clear() { *this = PackedInts(); }
    std::size_t bytesUsed() const
    {
        return visit([](const auto& a) { return a.bytesUsed(); });
    }
    // f(index, value) for every value in order: one dispatch on the width for the whole array.
    template <typename F> void forEach(F&& f) const
    {
        visit([&f](const auto& a) { a.forEach([&f](std::size_t i, auto v) { f(i, qint64(v)); }); });
    }

private:
    template <typename A> static typename A::value_type narrow(const A&, qint64 v)
    {
        return typename A::value_type(v);
    }
    static int widthOf(qint64 v)
    {
        if (v == std::int8_t(v)) return 1;
        if (v == std::int16_t(v)) return 2;
        if (v == std::int32_t(v)) return 4;
        return 8;
    }
    void fit(qint64 v)
    {
        const int w = widthOf(v);
        if (w > m_width) widen(w);
    }
    void widen(int width);

    int m_width = 1;
    ChunkedArray<std::int8_t> m_8;
    ChunkedArray<std::int16_t> m_16;
    ChunkedArray<std::int32_t> m_32;
    ChunkedArray<qint64> m_64;
};

// Reals kept in single precision while every value stored so far is exactly a float (hours and minutes
// as fractions are); the first value that is not widens the whole array to double precision once.
class PackedReals
{
public:
    std::size_t size() const { return m_wide ? m_64.size() : m_32.size(); }
    double operator[](std::size_t i) const { return m_wide ? m_64[i] : double(m_32[i]); }
    void push_back(double v)
    {
        if (!m_wide && isFloat(v))
            m_32.push_back(float(v));
        else
            pushWide(v);
    }
    void set(std::size_t i, double v);
    void insert(std::size_t at, double v);
    void erase(std::size_t at);
    void clear();
    std::size_t bytesUsed() const { return m_32.bytesUsed() + m_64.bytesUsed(); }
    template <typename F> void forEach(F&& f) const
    {
        if (m_wide)
            m_64.forEach(f);
        else
            m_32.forEach([&f](std::size_t i, float v) { f(i, double(v)); });
    }

private:
    // NaN never compares equal, so it takes the wide store (and keeps its payload).
    static bool isFloat(double v) { return double(float(v)) == v; }
    void pushWide(double v);
    void widen();

    bool m_wide = false;
    ChunkedArray<float> m_32;
    ChunkedArray<double> m_64;
};

// One flag per row, a bit each; no room at all while no row is flagged, and only up to the last flagged row.
class RowFlags
{
public:
    bool test(std::size_t row) const
    {
        const std::size_t w = row >> 6;
        return w < m_words.size() && ((m_words[w] >> (row & 63)) & 1);
    }
    void set(std::size_t row, bool on);
    // Rows from `row` on move up by one; the new row gets `on`. `rows` is the count before the insert.
    void insert(std::size_t row, bool on, std::size_t rows);
    // Rows after `row` move down by one. `rows` is the count before the removal.
    void erase(std::size_t row, std::size_t rows);
    void clear() { m_words.clear(); }
    bool empty() const { return m_words.size() == 0; } // true: no row was ever flagged
    std::size_t bytesUsed() const { return m_words.bytesUsed(); }

private:
    ChunkedArray<std::uint64_t> m_words;
};

// Typed storage of one field's values for all rows of a dataset. Whole numbers, decimal units and wall
// times share one integer store as narrow as its values allow; reals stay single precision while exact;
// texts are kept once per distinct value while rows are fetched (names repeat on every row of an overview)
// and rows hold an index; the null flags are bits, kept only from the first null row on.
class ColumnStore
{
public:
    explicit ColumnStore(const FieldDef& def);
    FieldKind kind() const { return m_kind; }
    int size() const;
    void clear();
    void appendNull();
    void append(const Value& v); // v already coerced
    // Fast appends for values already in this column's storage form.
    void appendInt(qint64 v) { m_ints.push_back(v); }
    void appendDouble(double v) { m_reals.push_back(v); }
    void appendText(QString&& v);
    // UTF-8 text as the database delivered it; a text seen before in this column is shared, not decoded
    // again.
    void appendUtf8(const char* text, int length);
    // Ends a fetch: forgets the table that finds texts seen before.
    void endFetch();
    void insertNull(int row);
    void remove(int row);
    Value get(int row) const;
    // The row's value as get(row).toDouble() gives it, without making the value (null is 0).
    double number(int row) const;
    void set(int row, const Value& v); // v already coerced
    bool isNull(int row) const { return m_null.test(size_t(row)); }
    // Raw access for fast views: integers, decimal units, wall ms.
    qint64 rawInt(int row) const { return m_ints[size_t(row)]; }
    double rawDouble(int row) const { return m_reals[size_t(row)]; }
    const QString& rawText(int row) const { return m_texts[size_t(m_textIndex[size_t(row)])]; }
    // Whole columns in row order, f(row, value); null rows pass their stored 0 (test isNull where it
    // matters). One dispatch on the storage form per column instead of one per row.
    template <typename F> void forEachInt(F&& f) const { m_ints.forEach(f); }
    template <typename F> void forEachDouble(F&& f) const { m_reals.forEach(f); }
    // Text columns: every row's index into the column's texts (0: null). Equal texts may sit at more than
    // one index (texts set after the fetch are not looked up).
    template <typename F> void forEachTextIndex(F&& f) const { m_textIndex.forEach(f); }
    int textCount() const { return int(m_texts.size()); }
    const QString& textAt(int index) const { return m_texts[size_t(index)]; }
    bool mayHaveNulls() const { return !m_null.empty(); } // false: no row is null
    int scale() const { return m_scale; }
    std::size_t bytesUsed() const;

private:
    enum class Store { Ints, Doubles, Texts };
    quint32 addText(QString&& v);

    FieldKind m_kind;
    int m_scale;
    Store m_store;
    PackedInts m_ints;
    PackedReals m_reals;
    PackedInts m_textIndex;                          // into m_texts; 0 is the null text
    std::deque<QString> m_texts;                     // distinct texts (references stay valid as it grows)
    std::unordered_map<std::string, quint32> m_seen; // while fetching: UTF-8 bytes -> index
    std::string m_key;
    RowFlags m_null;
};

} // namespace kel
