#pragma once
// A thin layer over the Firebird client's OO API: one connection, explicit transactions,
// statements with named parameters, typed values in and out.
#include "data/core/Value.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace Firebird
{
class IAttachment;
class ITransaction;
class IStatement;
class IMessageMetadata;
} // namespace Firebird

namespace kel
{

// Error codes of the database that the program tells apart.
namespace dberr
{
inline constexpr long Deadlock = 335544336L;         // deadlock / update conflict
inline constexpr long LockConflict = 335544345L;     // lock conflict on no wait transaction
inline constexpr long NoDuplicate = 335544349L;      // attempt to store duplicate value (unique index)
inline constexpr long UpdateConflict = 335544451L;   // update conflicts with concurrent update
inline constexpr long ForeignKey = 335544466L;       // violation of FOREIGN KEY constraint
inline constexpr long GeneratorMissing = 335544463L; // generator (sequence) not found
inline constexpr long LoginRefused = 335544472L;     // user name and password are not defined
inline constexpr long Shutdown = 335544528L;         // database shutdown
inline constexpr long ConnectionLost = 335544648L;   // connection lost to pipe server
inline constexpr long UniqueKey = 335544665L;        // violation of PRIMARY or UNIQUE KEY constraint
inline constexpr long Network = 335544721L;          // unable to complete network request to host
inline constexpr long NetRead = 335544726L;          // error reading data from the connection
inline constexpr long NetWrite = 335544727L;         // error writing data to the connection
inline constexpr long LostDatabase = 335544741L;     // connection lost to database
inline constexpr long AttShutdown = 335544856L;      // connection shutdown
} // namespace dberr

// An error of the data layer: what happened, for the layer above to put into the user's words. An error
// the database or the client library reported (or a misuse of this layer) carries their own text and the
// engine's codes; the others say what the data layer found, and text() describes it for a log.
class DbError : public std::runtime_error
{
public:
    enum class Kind {
        Engine,         // the database, the client library or this layer refused, in the words of text()
        NotConnected,   // no connection to a database was ever made
        ConnectionLost, // the server cannot be reached; the next statement attaches again
        RowGone,        // a checked update or delete found its row deleted on another workstation
        RowChanged,     // a checked update or delete found its row changed on another workstation
    };
    // The write that met a row conflict.
    enum class Write { None, Update, Delete };

    // An error of the engine: the codes come with the engine's text arguments (names of constraints,
    // tables, ...).
    explicit DbError(const QString& text, std::vector<long> codes = {}, QStringList arguments = {})
        : DbError(Kind::Engine, Write::None, text, std::move(codes), std::move(arguments))
    {
    }
    static DbError notConnected();
    // The engine's codes of the failure that showed the connection gone go with it.
    static DbError lostConnection(std::vector<long> codes);
    // `kind` is RowGone or RowChanged: nothing was written.
    static DbError rowConflict(Kind kind, Write write);

    Kind kind() const { return m_kind; }
    Write write() const { return m_write; }
    QString text() const { return m_text; }
    const std::vector<long>& codes() const { return m_codes; }
    bool has(long code) const;
    // The connection to the server is gone: nothing more can run on it.
    bool connectionLost() const;
    // Another workstation holds the row (no-wait transactions fail at once instead of waiting).
    bool lockConflict() const;
    // A primary or unique key already holds the value.
    bool duplicateKey() const;
    const QStringList& arguments() const { return m_arguments; }
    // The engine refused a row because it repeats the key of the named primary or unique constraint.
    bool isUniqueViolation(const QString& constraint) const;

private:
    DbError(Kind kind, Write write, const QString& text, std::vector<long> codes, QStringList arguments)
        : std::runtime_error(text.toStdString()), m_kind(kind), m_write(write), m_text(text),
          m_codes(std::move(codes)), m_arguments(std::move(arguments))
    {
    }
    Kind m_kind;
    Write m_write;
    QString m_text;
    std::vector<long> m_codes;
    QStringList m_arguments;
};

struct ConnectParams {
    QString connectionString; // "host:path", or a bare path for the embedded engine
    QString user = QStringLiteral("SYSDBA");
    QString password; // never logged or shown
    QString role;
};

class Database;

class Transaction
{
public:
    enum class Mode { ReadOnly, ReadWrite };
    Transaction(Database& db, Mode mode) : m_db(db), m_mode(mode) {}
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void start();
    void commit();
    void rollback();
    bool isActive() const { return m_tra != nullptr; }
    Firebird::ITransaction* handle();
    // Drops the handle without talking to the server (used when the connection is gone).
    void forget();

private:
    Database& m_db;
    Mode m_mode;
    Firebird::ITransaction* m_tra = nullptr;
};

// One cell of the current row as the client delivered it, without building a Value.
struct RawCell {
    enum Kind { Null, Integer, Double, Text, WallMs, Other } kind = Null;
    qint64 integer = 0; // Integer (scaled by -scale), WallMs (dates and time stamps)
    int scale = 0;      // digits after the point of a scaled integer
    double real = 0;
    const char* text = nullptr; // UTF-8, trailing blanks of fixed-length text removed
    int length = 0;
};

// Column description of a result.
struct ColumnInfo {
    QString name; // alias as returned by the statement, upper case
    int sqlType;  // SQL_* without the nullable bit
    int scale;    // negative for scaled integers
    int length;
};

// A statement as the server prepared it, with what the layer learned of its parameters and columns.
struct PreparedStatement;

class Statement
{
public:
    // How long the prepared form lives: Once, for this statement only; Kept, for the attachment, so that
    // the same text later runs without being prepared again (statements the program sends again and
    // again: a dataset's own select, writes and re-read). A kept statement that met an error is prepared
    // anew next time.
    enum class Prepare { Once, Kept };
    // `sql` may use :NAME parameters; the same name may appear more than once.
    Statement(Database& db, Transaction& tra, const QString& sql, Prepare prepare = Prepare::Once);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    const QStringList& paramNames() const;              // distinct names, in order of first use
    void setParam(const QString& name, const Value& v); // unknown names are ignored

    const std::vector<ColumnInfo>& columns() const;

    // Runs a statement that returns no rows (or a single row: read it with value()).
    void execute();
    // Rows changed by the last execute() of an insert, update or delete.
    qint64 affectedRows();
    // Opens a cursor; call fetch() until it returns false. Values of the current row: value(i).
    void open();
    bool fetch();
    // Fetches the next row into `row` (rowLength() bytes, 8-byte aligned) instead of the statement's own
    // buffer: read it with value(column, row) or raw(column, row).
    bool fetch(unsigned char* row);
    void closeCursor();
    Value value(int column) const;
    // The same for a copy of a fetched row (rowLength() bytes of rowBuffer()); safe on another thread while
    // this statement fetches on.
    Value value(int column, const unsigned char* row) const;
    RawCell raw(int column, const unsigned char* row) const;
    std::size_t rowLength() const { return m_outBuf.size(); }
    // A singleton select or a RETURNING clause: execute() delivered a row (its values are not all null
    // markers of "no row"). Every column null counts as no row.
    bool executedRow() const;
    // The statement's own row, as the last fetch() filled it.
    const unsigned char* rowBuffer() const { return m_outBuf.data(); }

private:
    void fillInput();
    // The statement failed: a kept one is not used again.
    void failed();
    Database& m_db;
    Transaction& m_tra;
    std::shared_ptr<PreparedStatement> m_p;
    bool m_kept = false;
    Firebird::IMessageMetadata* m_inMeta = nullptr; // this use's own input message (one reference)
    struct Cursor;
    std::unique_ptr<Cursor> m_cursor;
    std::vector<Value> m_paramValues;
    std::vector<unsigned char> m_inBuf;
    std::vector<unsigned char> m_outBuf;
};

class Database
{
public:
    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Attaches; after a lost connection this is also the re-attachment (onReattached then runs).
    void connect(const ConnectParams& p);
    // Creates a new database file (embedded or remote) and stays connected to it.
    void create(const ConnectParams& p);
    void disconnect();
    // Deletes the connected database file (tests and tools).
    void drop();
    bool isConnected() const { return m_att != nullptr; }
    // The connection was lost; the next statement attaches again with the same parameters.
    bool isBroken() const { return m_broken; }
    // Attached, or attached again after a lost connection; throws the lost-connection error while the
    // server cannot be reached.
    void ensureConnected();
    // Runs after a lost connection was attached again (the views are reopened from it).
    std::function<void()> onReattached;

    Transaction& readTransaction() { return m_read; }
    Transaction& writeTransaction() { return m_write; }

    // Runs one statement in its own committed write transaction.
    void executeCommitted(const QString& sql);
    // Runs an isql script (statements separated by ';', SET TERM for procedure bodies), each committed.
    void executeScript(const QString& script);

    // First column of the first row, null when there is no row. Runs in the read transaction.
    Value queryScalar(const QString& sql);
    // The same with :NAME parameters set from `params` (names without the colon).
    Value queryScalar(const QString& sql, const QHash<QString, Value>& params);

    Firebird::IAttachment* handle() const { return m_att; }
    // True when the database signs employees in itself and decides their rights (the procedure PRIJAVA
    // exists); asked of the server once per attachment.
    bool hasServerRights();
    // True when the workshop's tables are read and written through the views that follow the sign-in
    // (V_EVID_VREMENA and the others): every select, insert, update and delete is then sent through them
    // (ReadingViews.h). Asked of the server once per attachment.
    bool readsThroughViews();
    // True when the database divides every written day itself (the function PODELA_DANA and the triggers
    // that call it): the program writes hours and operations and reads back what is stored. Asked of the
    // server once per attachment, with the two questions above.
    bool dividesDays();
    // Asks the three questions above again at their next use; when the database's triggers, procedures
    // or columns changed since they were last asked, every kept statement is prepared anew.
    void forgetWhatItHas();
    // Called by the layer when an error shows the connection is gone: the handles are dropped without
    // talking to the server, and the next statement attaches again.
    void markBroken();
    // Turns an error of the connection into the lost-connection error (after markBroken); others pass.
    [[noreturn]] void rethrow(const DbError& e);

private:
    Firebird::IAttachment* m_att = nullptr;
    ConnectParams m_params;
    bool m_broken = false;
    // What the connected database has, asked once per attachment (-1 not yet asked).
    int m_serverRights = -1;
    int m_views = -1;
    int m_dividesDays = -1;
    QString m_shape; // the triggers', procedures' and columns' shape when last asked
    void askWhatItHas();
    // Statements prepared for the attachment (Statement::Prepare::Kept), by their text as sent.
    friend class Statement;
    QHash<QByteArray, std::shared_ptr<PreparedStatement>> m_prepared;
    void dropPrepared(bool attachmentGone);
    Transaction m_read{*this, Transaction::Mode::ReadOnly};
    Transaction m_write{*this, Transaction::Mode::ReadWrite};
};

// Ends the client library's threads and the embedded engine; call once before the process exits.
void shutdownClient();

// The statements of an isql script, in order: split on ';' or the terminator set by SET TERM, outside
// quotes and comments; COMMIT and comment-only pieces are left out.
QStringList splitScript(const QString& script);

// Rewrites ":NAME" parameters into "?" and returns the names per position. Quoted text and
// identifiers are left alone.
QString rewriteNamedParams(const QString& sql, QStringList* positionNames);

} // namespace kel
