#pragma once
// The connection, its two transactions and the seven datasets of the main window, with their
// statements, persistent fields, labels and display patterns.
#include "data/core/DataSet.h"

namespace kel
{

class DataModule : public QObject
{
    Q_OBJECT
public:
    explicit DataModule(QObject* parent = nullptr);

    Database FIBDatabase;
    DataSet TableDataSet;
    DataSet qryLoged;
    DataSet qryEvidVremena;
    DataSet qryEvidOperacija;
    DataSet qryOperacije;
    DataSet qryKorisnici;
    DataSet qryIzvZap;

    // QueryScalar: the first column of the first row, null when there is no row.
    Value QueryScalar(const QString& statement) { return FIBDatabase.queryScalar(statement); }
    // Next key of a table: one more than the largest key, 1 for an empty table.
    int nextKey(const QString& statement) { return int(QueryScalar(statement).toInt()); }

    QList<DataSet*> all();
    void closeAll();
    // After a lost connection is attached again: every open view reads again, on the row it was on;
    // a view being edited keeps what was typed.
    void reopenViews();

    static QStringList evidVremenaRefreshSql();
};

// Key statements.
inline const char* const kNextEvid = "select COALESCE(max(evid), 0) + 1 from evid_vremena";
inline const char* const kNextEoid = "select COALESCE(max(eoid), 0) + 1 from evid_operacija";
inline const char* const kNextOpid = "select COALESCE(max(opid), 0) + 1 from operacije";
inline const char* const kNextZapid = "select COALESCE(max(zapid), 0) + 1 from zaposleni";

} // namespace kel
