// Statements: named parameters, prepare, execute, cursors.
#include "data/core/Firebird.h"
#include "data/core/FirebirdCall.h"
#include "data/core/PreparedStatement.h"
#include "data/core/ReadingViews.h"

#include <firebird/Interface.h>

#include <QByteArray>

#include <cstring>

using namespace Firebird;

namespace kel
{

namespace
{
using fb::call;
} // namespace

// Each :name becomes one ? and adds its upper-cased name to positionNames, repeats included, so
// the list runs parallel to the question marks: A = :x OR B = :X gives A = ? OR B = ? with the
// names X, X. A colon counts only when a letter or underscore follows it.
QString rewriteNamedParams(const QString& sql, QStringList* positionNames)
{
    QString out;
    out.reserve(sql.size());
    const int n = int(sql.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int start = i;
            ++i;
            while (i < n) {
                if (sql[i] == c) {
                    if (i + 1 < n && sql[i + 1] == c) {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            // Here i is on the closing quote, or at n when the text never closes; mid() then stops
            // at the end of the string.
            out += sql.mid(start, i - start + 1);
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            const int end = sql.indexOf(QLatin1Char('\n'), i);
            const int stop = end < 0 ? n : end;
            out += sql.mid(i, stop - i);
            // The loop's ++i then lands on the line break, which is copied like any other
            // character.
            i = stop - 1;
            continue;
        }
        if (c == QLatin1Char(':') && i + 1 < n && (sql[i + 1].isLetter() || sql[i + 1] == QLatin1Char('_'))) {
            int j = i + 1;
            while (j < n &&
                   (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_') || sql[j] == QLatin1Char('$')))
                ++j;
            positionNames->append(sql.mid(i + 1, j - i - 1).toUpper());
            out += QLatin1Char('?');
            i = j - 1;
            continue;
        }
        out += c;
    }
    return out;
}

struct Statement::Cursor {
    IResultSet* rs = nullptr;
};

// A successful free() also gives up the interface, so release() follows only when free() threw.
// After a lost connection no server call is tried.
PreparedStatement::~PreparedStatement()
{
    if (inMeta) inMeta->release();
    if (outMeta) outMeta->release();
    if (!stmt) return;
    if (attachmentGone) {
        stmt->release();
        return;
    }
    try {
        call([&](ThrowStatusWrapper& st) { stmt->free(&st); });
    } catch (...) {
        stmt->release();
    }
}

namespace
{

constexpr int kMostKept = 200; // kept statements of one attachment; past that the idle ones are let go

std::shared_ptr<PreparedStatement> prepareText(Database& db, Transaction& tra, const QByteArray& text,
                                               QStringList names, std::vector<int> positionToName)
{
    auto p = std::make_shared<PreparedStatement>();
    p->paramNames = std::move(names);
    p->positionToName = std::move(positionToName);
    ITransaction* th = tra.handle();
    try {
        p->stmt = call([&](ThrowStatusWrapper& st) {
            return db.handle()->prepare(&st, th, 0, text.constData(), 3,
                                        IStatement::PREPARE_PREFETCH_METADATA);
        });
    } catch (const DbError& e) {
        db.rethrow(e);
    }
    call([&](ThrowStatusWrapper& st) {
        p->inMeta = p->stmt->getInputMetadata(&st);
        IMessageMetadata* described = p->stmt->getOutputMetadata(&st);
        const unsigned count = described->getCount(&st);
        // Single-precision results are widened to double; everything else is read as described.
        IMetadataBuilder* b = described->getBuilder(&st);
        for (unsigned i = 0; i < count; ++i) {
            const unsigned type = described->getType(&st, i);
            if (type == SQL_FLOAT || type == SQL_D_FLOAT) {
                // The low bit of a type code means nullable, so a widened column can still carry
                // NULL.
                b->setType(&st, i, SQL_DOUBLE + 1);
                b->setLength(&st, i, sizeof(double));
                b->setScale(&st, i, 0);
            }
        }
        p->outMeta = b->getMetadata(&st);
        b->release();
        described->release();
        p->outLength = p->outMeta->getMessageLength(&st);
        // The layout is read from outMeta, not from the server's description: widening a 4-byte
        // float to 8 bytes moves the columns behind it.
        for (unsigned i = 0; i < count; ++i) {
            ColumnInfo c;
            c.name = QString::fromUtf8(p->outMeta->getAlias(&st, i)).toUpper();
            c.sqlType = int(p->outMeta->getType(&st, i));
            c.scale = p->outMeta->getScale(&st, i);
            c.length = int(p->outMeta->getLength(&st, i));
            p->columns.push_back(c);
            p->offsets.push_back(p->outMeta->getOffset(&st, i));
            p->nullOffsets.push_back(p->outMeta->getNullOffset(&st, i));
        }
    });
    return p;
}

} // namespace

// Reuses a kept statement that is neither busy nor discarded, otherwise prepares a new one. It
// stays marked busy until the destructor, so that a second Statement with the same text gets a
// handle of its own instead of disturbing this one's cursor.
Statement::Statement(Database& db, Transaction& tra, const QString& sql, Prepare prepare)
    : m_db(db), m_tra(tra)
{
    db.ensureConnected();
    QStringList positions;
    const QString own = db.readsThroughViews() ? throughReadingViews(sql) : sql;
    const QByteArray text = rewriteNamedParams(own, &positions).toUtf8();
    if (prepare == Prepare::Kept) {
        const auto found = db.m_prepared.constFind(text);
        if (found != db.m_prepared.constEnd() && !found.value()->busy && !found.value()->discard)
            m_p = found.value();
    }
    if (!m_p) {
        QStringList names;
        std::vector<int> positionToName;
        // A repeated name shares one value: positions A, B, A give the names A, B and the indexes
        // 0, 1, 0.
        for (const QString& name : positions) {
            int idx = int(names.indexOf(name));
            if (idx < 0) {
                names.append(name);
                idx = int(names.size() - 1);
            }
            positionToName.push_back(idx);
        }
        m_p = prepareText(db, tra, text, std::move(names), std::move(positionToName));
        // When the text is already held by a busy or discarded statement, the new one is not
        // stored and ends with this Statement.
        if (prepare == Prepare::Kept && !db.m_prepared.contains(text)) {
            if (db.m_prepared.size() >= kMostKept) {
                // Busy entries stay, so the count can pass the limit while many are in use.
                for (auto it = db.m_prepared.begin(); it != db.m_prepared.end();)
                    it = it.value()->busy ? std::next(it) : db.m_prepared.erase(it);
            }
            db.m_prepared.insert(text, m_p);
        }
    }
    // True only when the map holds this very object, not merely the same text; failed() and the
    // destructor depend on that difference.
    m_kept = prepare == Prepare::Kept && db.m_prepared.value(text) == m_p;
    m_p->busy = true;
    m_inMeta = m_p->inMeta;
    // This reference is the Statement's own, released in its destructor; the PreparedStatement
    // releases another one.
    m_inMeta->addRef();
    m_paramValues.resize(m_p->paramNames.size());
    m_outBuf.assign(m_p->outLength, 0);
}

Statement::~Statement()
{
    // An exception must not leave a destructor, so a failed close is swallowed here.
    try {
        closeCursor();
    } catch (...) {
    }
    if (m_inMeta) m_inMeta->release();
    // Cleared after the cursor is closed, so the next user of a kept statement does not find it
    // still open.
    m_p->busy = false;
    if (m_kept && m_p->discard) {
        // Searched by object, not by text. Nothing is found when dropPrepared() has already
        // emptied the map; m_p keeps the object alive either way.
        for (auto it = m_db.m_prepared.begin(); it != m_db.m_prepared.end(); ++it)
            if (it.value() == m_p) {
                m_db.m_prepared.erase(it);
                break;
            }
    }
}

void Statement::failed()
{
    // A statement that is not kept needs no mark, as nobody can pick it up again.
    if (m_kept) m_p->discard = true;
}

const QStringList& Statement::paramNames() const
{
    return m_p->paramNames;
}

const std::vector<ColumnInfo>& Statement::columns() const
{
    return m_p->columns;
}

// A null indicator of 0 means the column has a value. One such column makes a row; a result whose
// columns are all NULL, or one without columns, counts as no row.
bool Statement::executedRow() const
{
    for (const unsigned off : m_p->nullOffsets) {
        short ind = 0;
        std::memcpy(&ind, m_outBuf.data() + off, sizeof ind);
        if (ind == 0) return true;
    }
    return false;
}

void Database::dropPrepared(bool attachmentGone)
{
    // The marks go on before clear(): destroying an idle statement reads attachmentGone, and one
    // still held by a Statement outlives the map and needs it later.
    for (const auto& p : std::as_const(m_prepared)) {
        if (attachmentGone) p->attachmentGone = true;
        p->discard = true;
    }
    m_prepared.clear();
}

// Names match in any letter case, and a name the statement does not have is ignored without an
// error.
void Statement::setParam(const QString& name, const Value& v)
{
    const int idx = int(m_p->paramNames.indexOf(name.toUpper()));
    if (idx >= 0) m_paramValues[size_t(idx)] = v;
}

// Builds an input message whose types follow the values given; the server converts them to the
// types it described. Nulls keep the described type.
void Statement::execute()
{
    fillInput();
    ITransaction* th = m_tra.handle();
    try {
        call([&](ThrowStatusWrapper& st) {
            m_p->stmt->execute(&st, th, m_inMeta, m_inBuf.empty() ? nullptr : m_inBuf.data(), m_p->outMeta,
                               m_outBuf.empty() ? nullptr : m_outBuf.data());
        });
    } catch (const DbError& e) {
        failed();
        m_db.rethrow(e);
    }
}

qint64 Statement::affectedRows()
{
    try {
        return qint64(call([&](ThrowStatusWrapper& st) { return m_p->stmt->getAffectedRecords(&st); }));
    } catch (const DbError& e) {
        m_db.rethrow(e);
    }
}

void Statement::open()
{
    // Lets the same Statement be opened again, for instance with new parameter values.
    closeCursor();
    fillInput();
    ITransaction* th = m_tra.handle();
    m_cursor = std::make_unique<Cursor>();
    try {
        m_cursor->rs = call([&](ThrowStatusWrapper& st) {
            return m_p->stmt->openCursor(&st, th, m_inMeta, m_inBuf.empty() ? nullptr : m_inBuf.data(),
                                         m_p->outMeta, 0);
        });
    } catch (const DbError& e) {
        failed();
        // Without a cursor object, a later fetch() returns false and closeCursor() does nothing.
        m_cursor.reset();
        m_db.rethrow(e);
    }
}

bool Statement::fetch()
{
    return fetch(m_outBuf.data());
}

// Writes the row in the outMeta layout, so the buffer must hold outLength bytes. False means no
// open cursor or no more rows; errors are thrown.
bool Statement::fetch(unsigned char* row)
{
    if (!m_cursor || !m_cursor->rs) return false;
    try {
        return call(
            [&](ThrowStatusWrapper& st) { return m_cursor->rs->fetchNext(&st, row) == IStatus::RESULT_OK; });
    } catch (const DbError& e) {
        failed();
        if (e.connectionLost()) {
            // With the connection lost, the result set is released here so that closeCursor() does
            // not try to close it at the server.
            m_cursor->rs->release();
            m_cursor.reset();
        }
        m_db.rethrow(e);
    }
}

void Statement::closeCursor()
{
    if (!m_cursor) return;
    IResultSet* rs = m_cursor->rs;
    // Forgotten before the close, so that if close() throws, the destructor's closeCursor() does
    // not touch the same result set again.
    m_cursor.reset();
    if (rs) {
        try {
            call([&](ThrowStatusWrapper& st) { rs->close(&st); });
        } catch (...) {
            // A successful close() gives up the interface itself; only a failed one leaves it to
            // be released.
            rs->release();
            throw;
        }
    }
}

} // namespace kel
