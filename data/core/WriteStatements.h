#pragma once
// The text of the statements a dataset writes its rows with: an insert of the written columns, and an
// update or delete of the row by its key that takes effect only while the row still holds what it was
// read with. Pure functions of the table's description and the values read; the values themselves go in
// as parameters (:COLUMN for the new value, :OLD_COLUMN for the one read, :UPTO_COLUMN for the end of a
// time stamp's millisecond).
#include "data/core/Field.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace kel
{

// INSERT of `columns` from their parameters; `insertOnlyNull` columns are written as NULL.
QString insertStatement(const QString& table, const QStringList& columns, const QStringList& insertOnlyNull);

// The conditions (each on a line of its own, starting with AND) under which a checked update or delete
// still finds the row as it was read: every written column but the key and the `unchecked` ones, as far
// as `fields` has it, against the value `read` holds for that field (`read` has one value per field).
QString unchangedSince(const QStringList& columns, const QString& key, const QStringList& unchecked,
                       const std::vector<FieldDef>& fields, const std::vector<Value>& read);

// UPDATE of `columns` in the row whose key is :OLD_<key>, on the conditions `unchanged`.
QString updateStatement(const QString& table, const QString& key, const QStringList& columns,
                        const QString& unchanged);

// DELETE of the row whose key is :OLD_<key>, on the conditions `unchanged`.
QString deleteStatement(const QString& table, const QString& key, const QString& unchanged);

} // namespace kel
