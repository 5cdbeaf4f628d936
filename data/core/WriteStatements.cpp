/*
 * Builds the SQL text for writing a row, with parameters in place of the values. The conditions
 * that detect a change by another workstation are made first and then handed to the update or
 * delete, which appends them to its key condition. Whoever binds the parameters must follow the
 * same choices, because a column read as null gets no parameter in its condition and a time stamp
 * gets two.
 */
#include "data/core/WriteStatements.h"

namespace kel
{

namespace
{
// Field names match without regard to case. The index is set only on a hit, so the caller must
// test the returned pointer first.
const FieldDef* fieldNamed(const std::vector<FieldDef>& fields, const QString& name, std::size_t* index)
{
    for (std::size_t f = 0; f < fields.size(); ++f)
        if (fields[f].name.compare(name, Qt::CaseInsensitive) == 0) {
            *index = f;
            return &fields[f];
        }
    return nullptr;
}
} // namespace

QString insertStatement(const QString& table, const QStringList& columns, const QStringList& insertOnlyNull)
{
    // Names and values are two parallel lists and must grow in the same order: columns A, B with C
    // as null give (A, B, C) and (:A, :B, NULL).
    QStringList cols = columns;
    QStringList vals;
    for (const QString& c : columns)
        vals << QLatin1Char(':') + c;
    for (const QString& c : insertOnlyNull) {
        cols << c;
        vals << QStringLiteral("NULL");
    }
    return QStringLiteral("INSERT INTO %1 (%2)\nVALUES (%3)")
        .arg(table, cols.join(QStringLiteral(", ")), vals.join(QStringLiteral(", ")));
}

// Every written column must still hold the value it was read with; otherwise another workstation has
// changed the row since, and writing would silently undo that change.
QString unchangedSince(const QStringList& columns, const QString& key, const QStringList& unchecked,
                       const std::vector<FieldDef>& fields, const std::vector<Value>& read)
{
    QString w;
    for (const QString& c : columns) {
        std::size_t f = 0;
        const FieldDef* field = fieldNamed(fields, c, &f);
        if (!field || f >= read.size() || c.compare(key, Qt::CaseInsensitive) == 0) continue;
        if (unchecked.contains(c, Qt::CaseInsensitive)) continue;
        // An equality test with NULL is never true in SQL, so a null needs IS NULL. For text, an
        // empty string in the row also counts as unchanged.
        if (read[f].isNull())
            w += field->kind == FieldKind::Text ? QStringLiteral("\n  AND (%1 IS NULL OR %1 = '')").arg(c)
                                                : QStringLiteral("\n  AND %1 IS NULL").arg(c);
        else if (field->kind == FieldKind::Timestamp)
            // Read to the millisecond; the database keeps tenths of one.
            w += QStringLiteral("\n  AND %1 >= :OLD_%1 AND %1 < :UPTO_%1").arg(c);
        else
            w += QStringLiteral("\n  AND %1 = :OLD_%1").arg(c);
    }
    return w;
}

// The key is looked up by its old value, so the row is still found when the key itself is among
// the columns being set. The column list must not be empty, or SET would have nothing to assign.
QString updateStatement(const QString& table, const QString& key, const QStringList& columns,
                        const QString& unchanged)
{
    QStringList sets;
    for (const QString& c : columns)
        sets << QStringLiteral("%1 = :%1").arg(c);
    return QStringLiteral("UPDATE %1\nSET %2\nWHERE %3 = :OLD_%3")
               .arg(table, sets.join(QStringLiteral(",\n    ")), key) +
           unchanged;
}

QString deleteStatement(const QString& table, const QString& key, const QString& unchanged)
{
    // The conditions bring their own line break and AND, so they are appended as they are; an
    // empty text leaves the key as the sole condition.
    return QStringLiteral("DELETE FROM %1\nWHERE %2 = :OLD_%2").arg(table, key) + unchanged;
}

} // namespace kel
