#pragma once
// A database that decides what each signed-in employee reads (db/migrations/007) lets the workstations
// read the workshop's tables only through views named V_<table> and write them through W_<table>. The
// program's statements name the tables, as they always did; on such a database the data layer sends them
// through the views:
//   FROM EVID_VREMENA WHERE ...       ->  FROM V_EVID_VREMENA EVID_VREMENA WHERE ...
//   left join zaposleni z on ...      ->  left join V_ZAPOSLENI z on ...
//   UPDATE EVID_VREMENA SET ...       ->  UPDATE W_EVID_VREMENA SET ...
// A table read without an alias keeps its own name as the alias, so "EVID_VREMENA.EVID" still names the
// column. Texts in quotes, comments and names that merely contain a table's name stay as they are.
#include <QString>
#include <QStringList>

namespace kel
{

// The tables read and written through their views.
const QStringList& tablesBehindViews();

// `sql` with each table after FROM, JOIN, INTO or UPDATE replaced by its view (the written table by its
// writing view), when `sql` is a select,
// insert, update, delete or merge; any other statement (a definition, a grant, a block) as it is.
QString throughReadingViews(const QString& sql);

} // namespace kel
