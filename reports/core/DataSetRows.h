#pragma once
// Report rows read from an open dataset: its rows in order, its fields by name.
// Decimals are handed on as doubles, dates as QDate, time stamps as QDateTime, nulls as empty values.
#include "data/core/DataSet.h"
#include "reports/core/ReportRows.h"

#include <QHash>

namespace kel
{

class DataSetRows final : public ReportRows
{
public:
    explicit DataSetRows(const DataSet& dataSet) : m_ds(dataSet) {}

    int count() const override { return m_ds.isOpen() ? m_ds.rowCount() : 0; }
    QVariant value(int row, const QString& field) const override;

private:
    const DataSet& m_ds;
    mutable QHash<QString, int> m_index; // field name -> field, -1 when the dataset has no such field
};

} // namespace kel
