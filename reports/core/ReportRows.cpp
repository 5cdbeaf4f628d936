/*
 * Keeps report rows in memory as value lists of equal length and finds columns through a hash of
 * upper-case field names.
 */
#include "reports/core/ReportRows.h"

namespace kel
{

ReportTable::ReportTable(const QStringList& fields) : m_fields(fields)
{
    for (int i = 0; i < fields.size(); ++i)
        m_index.insert(fields[i].toUpper(), i);
}

void ReportTable::append(QVariantList values)
{
    // Pads a short list with invalid values and cuts a long one, so value() can index every row by
    // column.
    values.resize(m_fields.size());
    m_rows.append(std::move(values));
}

void ReportTable::append(const QVariantHash& values)
{
    QVariantList row(m_fields.size());
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const int i = indexOf(it.key());
        if (i >= 0) row[i] = it.value();
    }
    m_rows.append(std::move(row));
}

int ReportTable::indexOf(const QString& field) const
{
    auto it = m_index.constFind(field);
    // A name already in upper case is found without building a converted copy.
    if (it == m_index.cend()) it = m_index.constFind(field.toUpper());
    return it == m_index.cend() ? -1 : it.value();
}

QVariant ReportTable::value(int row, const QString& field) const
{
    if (row < 0 || row >= m_rows.size()) return {};
    const int i = indexOf(field);
    return i < 0 ? QVariant() : m_rows[row][i];
}

} // namespace kel
