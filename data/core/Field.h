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

// Typed storage of one field's values for all rows of a dataset. Whole numbers, decimal units and wall
// times share one integer store that stays 32 bits wide until a value needs 64; texts are kept once per
// distinct value while rows are fetched (names repeat on every row of an overview) and rows hold an index.
class ColumnStore
{
public:
    explicit ColumnStore(const FieldDef& def);
    FieldKind kind() const { return m_kind; }
    int size() const { return int(m_null.size()); }
    void clear();
    void appendNull();
    void append(const Value& v); // v already coerced
    // Fast appends for values already in this column's storage form.
    void appendInt(qint64 v)
    {
        m_null.push_back(0);
        pushInt(v);
    }
    void appendDouble(double v)
    {
        m_null.push_back(0);
        m_doubles.push_back(v);
    }
    void appendText(QString&& v);
    // UTF-8 text as the database delivered it; a text seen before in this column is shared, not decoded again.
    void appendUtf8(const char* text, int length);
    // Ends a fetch: forgets the table that finds texts seen before.
    void endFetch();
    void insertNull(int row);
    void remove(int row);
    Value get(int row) const;
    void set(int row, const Value& v); // v already coerced
    bool isNull(int row) const { return m_null[size_t(row)] != 0; }
    // Raw access for fast views: integers, decimal units, wall ms.
    qint64 rawInt(int row) const { return m_wide ? m_ints64[size_t(row)] : m_ints32[size_t(row)]; }
    double rawDouble(int row) const { return m_doubles[size_t(row)]; }
    const QString& rawText(int row) const { return m_texts[m_textIndex[size_t(row)]]; }
    int scale() const { return m_scale; }
    std::size_t bytesUsed() const;

private:
    enum class Store { Ints, Doubles, Texts };
    void pushInt(qint64 v)
    {
        if (!m_wide && v == qint64(qint32(v)))
            m_ints32.push_back(qint32(v));
        else
            pushWide(v);
    }
    void pushWide(qint64 v);
    void widen();
    void setInt(std::size_t row, qint64 v);
    quint32 addText(QString&& v);

    FieldKind m_kind;
    int m_scale;
    Store m_store;
    bool m_wide = false;
    ChunkedArray<qint32> m_ints32;
    ChunkedArray<qint64> m_ints64;
    ChunkedArray<double> m_doubles;
    ChunkedArray<quint32> m_textIndex;   // into m_texts; 0 is the null text
    std::deque<QString> m_texts;         // distinct texts (references stay valid as it grows)
    std::unordered_map<std::string, quint32> m_seen; // while fetching: UTF-8 bytes -> index
    std::string m_key;
    ChunkedArray<std::uint8_t> m_null;
};

} // namespace kel
