/*
 * Finds a cell by row and field name, remembering each name's column after its first search,
 * misses included.
 */
#include "reports/core/DataSetRows.h"

namespace kel
{

QVariant DataSetRows::value(int row, const QString& field) const
{
    if (row < 0 || row >= count()) return {};
    auto it = m_index.constFind(field);
    if (it == m_index.cend()) it = m_index.insert(field, m_ds.indexOf(field));
    return it.value() < 0 ? QVariant() : m_ds.cell(row, it.value()).toVariant();
}

} // namespace kel
