#pragma once
// A dataset: the rows of a select statement with a current row, persistent fields, states,
// append/edit/post/cancel/delete and the events the window's handlers hang on.
// Every change is written in the write transaction and committed at once; the row is then re-read.
#include "data/core/DataSetRules.h"
#include "data/core/Field.h"
#include "data/core/Firebird.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <functional>
#include <vector>

namespace kel
{

// Thrown by a refusing before-post or before-delete handler after it has shown its own message:
// nothing is written, no further message is shown, and the row stays as it was being edited.
struct SilentAbort {
};
[[noreturn]] inline void abortSilently()
{
    throw SilentAbort{};
}

class DataSet : public QObject
{
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };

    struct WriteSpec {
        QString table;
        QString key;                // key column, also the name of its field
        QStringList columns;        // written by insert and update, in order
        QStringList refresh;        // re-read of one row, by :OLD_<key>; empty: no re-read
        QStringList insertOnlyNull; // columns an insert writes as null and an update leaves alone
        // Written columns a checked update or delete does not compare: the owner computes them again
        // inside the write transaction (withinPost) from what is stored, so another workstation's change
        // of them is not a conflict.
        QStringList unchecked;
        // The columns an insert or update returns (RETURNING: names, or expressions with their field's
        // name as alias): the row takes them as the server stored them, and is not re-read unless the
        // owner asks (requireReread). A delete then returns the key. Empty: every write is re-read.
        QStringList returning;
        // Next key of the table; an insert whose key another workstation took in the meantime (one of the
        // older program, which takes the largest plus one) is written again with a fresh key. Empty: no
        // second try.
        std::function<qint64()> nextKey;
        bool canInsert = true;
        bool canUpdate = true;
        bool canDelete = true;
    };

    DataSet(const QString& name, Database* db, QObject* parent = nullptr);

    QString name() const { return objectName(); }
    Database* database() const { return m_db; }

    // ---- definition
    void setFields(std::vector<FieldDef> fields);
    int fieldCount() const { return int(m_fields.size()); }
    const FieldDef& field(int i) const { return m_fields[size_t(i)]; }
    FieldDef& field(int i) { return m_fields[size_t(i)]; }
    int indexOf(const QString& name) const;    // -1 when missing
    int fieldIndex(const QString& name) const; // throws DbError when missing
    // Tells this dataset's field list from any other one it or another dataset ever had: changes with
    // every setFields(), never 0. A caller keeping a field's index keeps the stamp with it.
    quint64 fieldsStamp() const { return m_fieldsStamp; }
    const FieldDef& fieldByName(const QString& name) const { return m_fields[size_t(fieldIndex(name))]; }

    const QStringList& selectSql() const { return m_selectSql; }
    void setSelectSql(const QStringList& lines); // only while closed
    void setWriteSpec(const WriteSpec& w) { m_write = w; }
    const WriteSpec& writeSpec() const { return m_write; }

    void setParam(const QString& name, const Value& v); // only while closed
    Value param(const QString& name) const { return m_params.value(name.toUpper()); }

    // ---- opening
    void open();
    void close();
    bool isOpen() const { return m_state != State::Inactive; }
    State state() const { return m_state; }
    bool isEditing() const { return m_state == State::Edit || m_state == State::Insert; }
    // A value was set since the row went into edit, or since a new row got its defaults.
    bool isModified() const { return isEditing() && m_modified; }

    // ---- rows
    int rowCount() const { return m_rowCount; }
    bool isEmpty() const { return m_rowCount == 0; }
    int currentRow() const { return m_current; } // -1 when empty or closed
    void first();
    void next();
    bool eof() const { return m_eof; }
    bool setCurrentRow(int row); // posts a pending edit first; false when out of range
    bool locate(const QString& field, const Value& v);

    // ---- values of the current row (the edit buffer while editing)
    Value value(int field) const;
    Value value(const QString& field) const { return value(fieldIndex(field)); }
    bool isNull(const QString& field) const { return value(field).isNull(); }
    void setValue(int field, const Value& v);
    void setValue(const QString& field, const Value& v) { setValue(fieldIndex(field), v); }
    void clearValue(const QString& field) { setValue(field, Value()); }
    // Any row, as shown by views.
    Value cell(int row, int field) const;
    // cell(row, field).toDouble() without making the value: for handlers that add up many rows.
    double number(int row, int field) const;
    const ColumnStore& column(int field) const { return m_columns[size_t(field)]; }
    // Values for a calculated field, set by the calculation handler.
    void setCalculated(int row, int field, const Value& v);

    // ---- changes
    void append();
    void edit();
    void post();
    void cancel();
    void remove();           // the current row
    void removeRow(int row); // any row: makes it current, then deletes it
    void refreshCurrent();   // re-reads the current row from the database
    // Inside the write transaction (the owner's withinPost): the row is read again after the commit, as
    // the owner's own work inside the transaction changed it after it was returned.
    void requireReread();
    // Opens without running the statement, with no rows (a new record's operations: there are none).
    void openEmpty();
    // The values of row `row` as stored (by upper-case column name), as if re-read.
    void takeStoredRow(int row, const QHash<QString, Value>& values);
    // Adds a row as if it had been fetched, writing nothing to the database; a closed dataset opens
    // without running its statement. Rows for views in tests and benchmarks that need no database.
    void appendFetched(const std::vector<Value>& row);

    // ---- the owner's rules (one object; none: the dataset decides nothing on its own). Not owned: the
    // rules leave the dataset when they end.
    void setRules(DataSetRules* rules);
    DataSetRules* rules() const { return m_rules; }

    std::size_t bytesUsed() const;

signals:
    void reset(); // opened, closed or reloaded
    void rowInserted(int row);
    void rowRemoved(int row);
    void rowChanged(int row); // values of a row changed (edit buffer, post, cancel)
    void currentRowChanged(int row);
    void stateChanged(kel::DataSet::State state);
    void dataChange(int field); // the data source's data change: a field (or -1: the whole row)
    // Notifications for any number of listeners (connect with a context object).
    void afterOpen();
    void afterClose();
    void afterPost();
    void afterDelete();
    // The current row moved (also onto a new row, after its defaults): what follows it reloads.
    void afterScroll();
    // While rows are fetched, every few thousand rows, with the number fetched so far (the dataset is not
    // open yet: it has no rows to read).
    void fetchProgress(int rows);

private:
    friend class DataSetRules;
    void requireOpen() const;
    void checkBrowse(); // posts a pending edit
    void setState(State s);
    void fetchAll(Statement& st);
    void appendCell(const Statement& st, int column, int field, const unsigned char* row);
    bool reReadRow(int row, const Value& key);
    enum class Write { Insert, Update, Delete };
    void runWrite(Write kind);
    void bindRow(Statement& st, bool insert);
    void takeReturned(const Statement& st);
    [[noreturn]] void conflict(Write kind);
    void calc(int row);
    void scrolled();

    Database* m_db;
    std::vector<FieldDef> m_fields;
    QHash<QString, int> m_index;
    quint64 m_fieldsStamp;
    std::vector<ColumnStore> m_columns;
    QStringList m_selectSql;
    QHash<QString, Value> m_params;
    WriteSpec m_write;
    State m_state = State::Inactive;
    int m_rowCount = 0;
    int m_current = -1;
    bool m_eof = true;
    std::vector<Value> m_buffer; // current row while editing
    std::vector<Value> m_oldRow; // values when read (OLD_ parameters)
    bool m_modified = false;
    bool m_rereadAfterWrite = true;
    DataSetRules* m_rules = nullptr;
};

} // namespace kel
