#pragma once
// The rows a printed report runs over, read by row number and field name.
//
// Values: an invalid or null QVariant is an empty value. Numbers come as double or any integer type
// (decimals converted to double by the source); dates as QDate, time stamps as QDateTime; text as QString.
#include <QHash>
#include <QList>
#include <QStringList>
#include <QVariant>

namespace kel
{

class ReportRows
{
public:
    virtual ~ReportRows() = default;
    virtual int count() const = 0;
    // The value of a field in a row; an unknown field reads as empty.
    virtual QVariant value(int row, const QString& field) const = 0;
};

// Rows kept in memory: a list of field names and one list of values per row.
// Field names are matched without regard to case.
class ReportTable final : public ReportRows
{
public:
    explicit ReportTable(const QStringList& fields);

    const QStringList& fields() const { return m_fields; }
    // Values in the order of the field list; missing values at the end are empty.
    void append(QVariantList values);
    // Values by field name; fields not named are empty, names not in the field list are ignored.
    void append(const QVariantHash& values);
    void reserve(int rows) { m_rows.reserve(rows); }

    int count() const override { return int(m_rows.size()); }
    QVariant value(int row, const QString& field) const override;

private:
    int indexOf(const QString& field) const;

    QStringList m_fields;
    QHash<QString, int> m_index; // upper-case name -> column
    QList<QVariantList> m_rows;
};

} // namespace kel
