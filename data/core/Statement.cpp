// Statements: named parameters, prepare, execute, cursors.
#include "data/core/Firebird.h"
#include "data/core/FirebirdCall.h"
#include "data/core/ReadingViews.h"

#include <firebird/Interface.h>

#include <QByteArray>

using namespace Firebird;

namespace kel
{

namespace
{
using fb::call;
} // namespace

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
            out += sql.mid(start, i - start + 1);
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            const int end = sql.indexOf(QLatin1Char('\n'), i);
            const int stop = end < 0 ? n : end;
            out += sql.mid(i, stop - i);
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

Statement::Statement(Database& db, Transaction& tra, const QString& sql) : m_db(db), m_tra(tra)
{
    db.ensureConnected();
    QStringList positions;
    const QString own = db.readsThroughViews() ? throughReadingViews(sql) : sql;
    const QByteArray text = rewriteNamedParams(own, &positions).toUtf8();
    for (const QString& name : positions) {
        int idx = int(m_paramNames.indexOf(name));
        if (idx < 0) {
            m_paramNames.append(name);
            idx = int(m_paramNames.size() - 1);
        }
        m_positionToName.push_back(idx);
    }
    m_paramValues.resize(m_paramNames.size());
    ITransaction* th = tra.handle();
    try {
        m_stmt = call([&](ThrowStatusWrapper& st) {
            return db.handle()->prepare(&st, th, 0, text.constData(), 3,
                                        IStatement::PREPARE_PREFETCH_METADATA);
        });
    } catch (const DbError& e) {
        db.rethrow(e);
    }
    try {
        call([&](ThrowStatusWrapper& st) {
            m_inMeta = m_stmt->getInputMetadata(&st);
            IMessageMetadata* described = m_stmt->getOutputMetadata(&st);
            const unsigned count = described->getCount(&st);
            // Single-precision results are widened to double; everything else is read as described.
            IMetadataBuilder* b = described->getBuilder(&st);
            for (unsigned i = 0; i < count; ++i) {
                const unsigned type = described->getType(&st, i);
                if (type == SQL_FLOAT || type == SQL_D_FLOAT) {
                    b->setType(&st, i, SQL_DOUBLE + 1);
                    b->setLength(&st, i, sizeof(double));
                    b->setScale(&st, i, 0);
                }
            }
            m_outMeta = b->getMetadata(&st);
            b->release();
            described->release();
            m_outBuf.assign(m_outMeta->getMessageLength(&st), 0);
            for (unsigned i = 0; i < count; ++i) {
                ColumnInfo c;
                c.name = QString::fromUtf8(m_outMeta->getAlias(&st, i)).toUpper();
                c.sqlType = int(m_outMeta->getType(&st, i));
                c.scale = m_outMeta->getScale(&st, i);
                c.length = int(m_outMeta->getLength(&st, i));
                m_columns.push_back(c);
                m_offsets.push_back(m_outMeta->getOffset(&st, i));
                m_nullOffsets.push_back(m_outMeta->getNullOffset(&st, i));
            }
        });
    } catch (...) {
        if (m_inMeta) m_inMeta->release();
        if (m_outMeta) m_outMeta->release();
        m_stmt->release();
        throw;
    }
}

Statement::~Statement()
{
    try {
        closeCursor();
    } catch (...) {
    }
    if (m_inMeta) m_inMeta->release();
    if (m_outMeta) m_outMeta->release();
    if (m_stmt) {
        try {
            call([&](ThrowStatusWrapper& st) { m_stmt->free(&st); });
        } catch (...) {
            m_stmt->release();
        }
    }
}

void Statement::setParam(const QString& name, const Value& v)
{
    const int idx = int(m_paramNames.indexOf(name.toUpper()));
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
            m_stmt->execute(&st, th, m_inMeta, m_inBuf.empty() ? nullptr : m_inBuf.data(), m_outMeta,
                            m_outBuf.empty() ? nullptr : m_outBuf.data());
        });
    } catch (const DbError& e) {
        m_db.rethrow(e);
    }
}

qint64 Statement::affectedRows()
{
    try {
        return qint64(call([&](ThrowStatusWrapper& st) { return m_stmt->getAffectedRecords(&st); }));
    } catch (const DbError& e) {
        m_db.rethrow(e);
    }
}

void Statement::open()
{
    closeCursor();
    fillInput();
    ITransaction* th = m_tra.handle();
    m_cursor = std::make_unique<Cursor>();
    try {
        m_cursor->rs = call([&](ThrowStatusWrapper& st) {
            return m_stmt->openCursor(&st, th, m_inMeta, m_inBuf.empty() ? nullptr : m_inBuf.data(),
                                      m_outMeta, 0);
        });
    } catch (const DbError& e) {
        m_cursor.reset();
        m_db.rethrow(e);
    }
}

bool Statement::fetch()
{
    return fetch(m_outBuf.data());
}

bool Statement::fetch(unsigned char* row)
{
    if (!m_cursor || !m_cursor->rs) return false;
    try {
        return call(
            [&](ThrowStatusWrapper& st) { return m_cursor->rs->fetchNext(&st, row) == IStatus::RESULT_OK; });
    } catch (const DbError& e) {
        if (e.connectionLost()) {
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
    m_cursor.reset();
    if (rs) {
        try {
            call([&](ThrowStatusWrapper& st) { rs->close(&st); });
        } catch (...) {
            rs->release();
            throw;
        }
    }
}

} // namespace kel
