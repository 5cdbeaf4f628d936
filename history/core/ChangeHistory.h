#pragma once
// The change history the database keeps: triggers on the four tables write one set of rows per
// insert, update or delete into ISTORIJA_PROMENA, in the same transaction as the change
// (db/migrations/002-history.sql).
// This side names the logged-in employee to the database and reads one row's history.
#include "data/core/DataSet.h"

#include <QHash>
#include <QString>

namespace kel
{

class ChangeHistory
{
public:
    // True when the database has the history table (a database made before it has not).
    static bool isAvailable(Database& db);

    // Names the employee logged in at this workstation (key and name) for the history of this
    // connection's changes; 0 clears both (nobody logged in). Nothing is sent to a database that signs
    // employees in itself: its history takes the author from the sign-in.
    static void setSessionUser(Database& db, int zapid, const QString& name = QString());
    static int sessionUser(Database& db); // 0 when none is named

    // A read-only dataset of one row's history, newest change first and the columns of a change in
    // their order. The history of a time record includes its operation records.
    static void prepare(DataSet& ds, const QString& table, qint64 key);

    // The failed logins the database keeps (table NEUSPELE_PRIJAVE): newest first, read-only.
    static bool failedLoginsKept(Database& db);
    static void prepareFailedLogins(DataSet& ds);

    // The words a supervisor reads for a table and for a column of it ("Vrednost sata za prekovremeni
    // rad" for ZAPOSLENI.VRDNOST_SATA_OT); a name the program does not know is shown as it is stored.
    static QString tableCaption(const QString& table);
    static QString columnCaption(const QString& table, const QString& column);

    // The text shown for a stored value: numbers without trailing zeros (at most six decimals), date-times
    // as day.month.year hours:minutes:seconds; other texts as stored.
    static QString displayValue(const QString& stored);

    // What a row is called where a supervisor reads it: an employee or an operation by its name, a time
    // record by its employee and day, each with its key ("Ana Ciric (2)"); the key alone when the row is
    // gone.
    static QString rowName(Database& db, const QString& table, qint64 key);
};

// The calculated columns of a history dataset (ChangeHistory::prepare): the shown old and new values and
// the captions of the table and column. Owned by the dataset.
class HistoryCaptions : public QObject, public DataSetRules
{
    Q_OBJECT
public:
    // The employees' and operations' names are read once, for the values that hold their keys.
    explicit HistoryCaptions(DataSet& ds);
    void calcFields(DataSet& d, int row) override;

private:
    QString shown(const QString& table, const QString& column, const QString& stored) const;
    int m_old, m_new, m_oldShown, m_newShown, m_table, m_column, m_tableCaption, m_columnCaption;
    QHash<qint64, QString> m_employees;
    QHash<qint64, QString> m_operations;
};

} // namespace kel
