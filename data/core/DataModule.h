#pragma once
// The connection, its two transactions and the seven datasets of the main window, with their
// statements, persistent fields, labels and display patterns.
#include "data/core/DataSet.h"

namespace kel
{

// Where the keys of a table's new rows come from: the server's procedure NOVI_KLJUC, which steps the
// table's generator inside the server (no workstation may move a generator). A database made before the
// procedure steps the generator itself, and one made before the generators takes one more than the
// highest key, as it always did.
struct KeySource {
    const char* generator;
    const char* highestPlusOne;
    const char* table;
};

// Key sources of the four tables.
inline constexpr KeySource kNextEvid{"GEN_EVID_VREMENA",
                                     "select COALESCE(max(evid), 0) + 1 from evid_vremena", "EVID_VREMENA"};
inline constexpr KeySource kNextEoid{
    "GEN_EVID_OPERACIJA", "select COALESCE(max(eoid), 0) + 1 from evid_operacija", "EVID_OPERACIJA"};
inline constexpr KeySource kNextOpid{"GEN_OPERACIJE", "select COALESCE(max(opid), 0) + 1 from operacije",
                                     "OPERACIJE"};
inline constexpr KeySource kNextZapid{"GEN_ZAPOSLENI", "select COALESCE(max(zapid), 0) + 1 from zaposleni",
                                      "ZAPOSLENI"};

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
    // Next key of a table: the next value of its generator, never handed out before, and past the table's
    // highest key (rows stored with keys of their own, by a workstation of the older program or by hand,
    // move the generator on). Without the generator (a database not yet upgraded): one more than the
    // largest key, 1 for an empty table.
    int nextKey(const KeySource& source);

    QList<DataSet*> all();
    void closeAll();
    // After a lost connection is attached again: every open view reads again, on the row it was on;
    // a view being edited keeps what was typed.
    void reopenViews();

    // The time records' select and from lines, which every statement of qryEvidVremena starts with.
    static QStringList evidVremenaSelectSql();
    static QStringList evidVremenaRefreshSql();
};

} // namespace kel
