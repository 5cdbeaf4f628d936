#pragma once
#include "data/core/Value.h"

#include <QString>
#include <cstdint>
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

// Typed storage of one field's values for all rows of a dataset.
class ColumnStore
{
public:
    explicit ColumnStore(const FieldDef& def);
    FieldKind kind() const { return m_kind; }
    int size() const { return int(m_null.size()); }
    void clear();
    void reserve(int n);
    void appendNull();
    void append(const Value& v); // v already coerced
    // Fast appends for values already in this column's storage form.
    void appendInt(qint64 v)
    {
        m_null.push_back(0);
        m_ints.push_back(v);
    }
    void appendDouble(double v)
    {
        m_null.push_back(0);
        m_doubles.push_back(v);
    }
    void appendText(QString&& v)
    {
        m_null.push_back(v.isEmpty() ? 1 : 0);
        m_texts.push_back(std::move(v));
    }
    void insertNull(int row);
    void remove(int row);
    Value get(int row) const;
    void set(int row, const Value& v); // v already coerced
    bool isNull(int row) const { return m_null[size_t(row)] != 0; }
    // Raw access for fast views: integers, decimal units, wall ms.
    qint64 rawInt(int row) const { return m_ints[size_t(row)]; }
    double rawDouble(int row) const { return m_doubles[size_t(row)]; }
    const QString& rawText(int row) const { return m_texts[size_t(row)]; }
    int scale() const { return m_scale; }
    std::size_t bytesUsed() const;

private:
    enum class Store { Ints, Doubles, Texts };
    FieldKind m_kind;
    int m_scale;
    Store m_store;
    std::vector<qint64> m_ints;
    std::vector<double> m_doubles;
    std::vector<QString> m_texts;
    std::vector<std::uint8_t> m_null;
};

} // namespace kel
