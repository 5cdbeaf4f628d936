#include "data/core/Firebird.h"
#include "data/core/FirebirdCall.h"
#include "data/core/TransactionScope.h"

#include <firebird/Interface.h>

#include <QByteArray>
#include <algorithm>
#include <cstring>

using namespace Firebird;

namespace kel
{

namespace
{

// The error codes of a status vector and the text arguments that go with them, up to its warnings.
void readErrorVector(const intptr_t* v, std::vector<long>& codes, QStringList& arguments)
{
    while (v && *v != isc_arg_end) {
        switch (v[0]) {
        case isc_arg_gds:
            codes.push_back(long(v[1]));
            v += 2;
            break;
        case isc_arg_string:
        case isc_arg_interpreted:
            if (v[1])
                arguments << QString::fromUtf8(reinterpret_cast<const char*>(v[1]));
            v += 2;
            break;
        case isc_arg_cstring:
            if (v[2])
                arguments << QString::fromUtf8(reinterpret_cast<const char*>(v[2]), int(v[1]));
            v += 3;
            break;
        case isc_arg_warning:
            return;
        default: // numbers, SQL state, operating-system codes
            v += 2;
            break;
        }
    }
}

} // namespace

IMaster* fb::master()
{
    static IMaster* m = fb_get_master_interface();
    return m;
}

DbError fb::errorOf(IStatus* status)
{
    char buf[2048];
    master()->getUtilInterface()->formatStatus(buf, sizeof buf, status);
    std::vector<long> codes;
    QStringList arguments;
    if (status->getState() & IStatus::STATE_ERRORS) readErrorVector(status->getErrors(), codes, arguments);
    return DbError(QString::fromUtf8(buf).trimmed(), std::move(codes), std::move(arguments));
}

namespace
{

using fb::call;
using fb::master;

constexpr int kMjdToJulian = 2400001; // Firebird counts dates from 1858-11-17
constexpr int kUtf8 = 4;

qint64 decodeTimestamp(const unsigned char* p)
{
    ISC_DATE d;
    ISC_TIME t;
    std::memcpy(&d, p, sizeof d);
    std::memcpy(&t, p + sizeof d, sizeof t);
    return (qint64(d) + kMjdToJulian) * wall::msPerDay + qint64(t) / 10;
}

void encodeTimestamp(unsigned char* p, qint64 ms)
{
    qint64 day = ms / wall::msPerDay;
    qint64 rest = ms % wall::msPerDay;
    if (rest < 0) {
        rest += wall::msPerDay;
        --day;
    }
    const ISC_DATE d = ISC_DATE(day - kMjdToJulian);
    const ISC_TIME t = ISC_TIME(rest * 10);
    std::memcpy(p, &d, sizeof d);
    std::memcpy(p + sizeof d, &t, sizeof t);
}

} // namespace

bool DbError::has(long code) const
{
    return std::find(m_codes.begin(), m_codes.end(), code) != m_codes.end();
}

bool DbError::connectionLost() const
{
    for (long c : {dberr::ConnectionLost, dberr::Network, dberr::NetRead, dberr::NetWrite,
                   dberr::LostDatabase, dberr::AttShutdown, dberr::Shutdown})
        if (has(c)) return true;
    return false;
}

bool DbError::lockConflict() const
{
    return has(dberr::LockConflict) || has(dberr::Deadlock) || has(dberr::UpdateConflict);
}

bool DbError::duplicateKey() const
{
    return has(dberr::UniqueKey) || has(dberr::NoDuplicate);
}

QString connectionLostText()
{
    return QStringLiteral(
        "Veza sa serverom baze podataka je prekinuta.\n"
        "Proverite da li server radi i da li je mreza u redu, pa ponovite radnju: program ce se "
        "sam ponovo povezati cim server bude dostupan, a uneti tekst ostaje u poljima.\n"
        "Poslednja izmena mozda nije zapamcena: proverite je posle ponovnog povezivanja.");
}

bool DbError::isUniqueViolation(const QString& constraint) const
{
    return has(dberr::UniqueKey) && m_arguments.contains(constraint, Qt::CaseInsensitive);
}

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

void shutdownClient()
{
    try {
        call([&](ThrowStatusWrapper& st) {
            IProvider* prov = master()->getDispatcher();
            prov->shutdown(&st, 0, fb_shutrsn_app_stopped);
            prov->release();
        });
    } catch (const DbError&) {
    }
}

// ---------------------------------------------------------------- Database

Database::Database() = default;

Database::~Database()
{
    try {
        disconnect();
    } catch (...) {
    }
}

static std::vector<unsigned char> makeDpb(const ConnectParams& p, bool forCreate)
{
    return call([&](ThrowStatusWrapper& st) {
        IXpbBuilder* dpb = master()->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
        if (!p.user.isEmpty()) dpb->insertString(&st, isc_dpb_user_name, p.user.toUtf8().constData());
        if (!p.password.isEmpty()) dpb->insertString(&st, isc_dpb_password, p.password.toUtf8().constData());
        if (!p.role.isEmpty()) dpb->insertString(&st, isc_dpb_sql_role_name, p.role.toUtf8().constData());
        dpb->insertString(&st, isc_dpb_lc_ctype, "UTF8");
        dpb->insertInt(&st, isc_dpb_sql_dialect, 3);
        if (forCreate) {
            dpb->insertInt(&st, isc_dpb_page_size, 8192);
            dpb->insertString(&st, isc_dpb_set_db_charset, "UTF8");
        }
        const unsigned char* b = dpb->getBuffer(&st);
        std::vector<unsigned char> v(b, b + dpb->getBufferLength(&st));
        dpb->dispose();
        return v;
    });
}

void Database::connect(const ConnectParams& p)
{
    if (m_att) return;
    const auto dpb = makeDpb(p, false);
    const QByteArray cs = p.connectionString.toUtf8();
    m_att = call([&](ThrowStatusWrapper& st) {
        IProvider* prov = master()->getDispatcher();
        IAttachment* a = nullptr;
        try {
            a = prov->attachDatabase(&st, cs.constData(), unsigned(dpb.size()), dpb.data());
        } catch (...) {
            prov->release();
            throw;
        }
        prov->release();
        return a;
    });
    m_params = p;
    if (m_broken) {
        m_broken = false;
        if (onReattached) onReattached();
    }
}

void Database::ensureConnected()
{
    if (m_att) return;
    if (!m_broken) throw DbError(QStringLiteral("Nema veze sa bazom podataka."));
    try {
        connect(m_params);
    } catch (const DbError& e) {
        throw DbError(connectionLostText(), e.codes());
    }
}

void Database::rethrow(const DbError& e)
{
    if (!e.connectionLost()) throw e;
    markBroken();
    std::vector<long> codes = e.codes();
    if (std::find(codes.begin(), codes.end(), dberr::ConnectionLost) == codes.end())
        codes.push_back(dberr::ConnectionLost);
    throw DbError(connectionLostText(), std::move(codes));
}

void Database::create(const ConnectParams& p)
{
    if (m_att) return;
    const auto dpb = makeDpb(p, true);
    const QByteArray cs = p.connectionString.toUtf8();
    m_att = call([&](ThrowStatusWrapper& st) {
        IProvider* prov = master()->getDispatcher();
        IAttachment* a = prov->createDatabase(&st, cs.constData(), unsigned(dpb.size()), dpb.data());
        prov->release();
        return a;
    });
    m_params = p;
}

void Database::disconnect()
{
    m_broken = false;
    if (!m_att) return;
    // Open transactions hold nothing uncommitted: every change was committed by its own post.
    try {
        if (m_read.isActive()) m_read.commit();
    } catch (const DbError&) {
        m_read.forget();
    }
    try {
        if (m_write.isActive()) m_write.rollback();
    } catch (const DbError&) {
        m_write.forget();
    }
    // Ending a transaction on a connection the client library has already shut (a signal, the server
    // going down) finds it broken and drops it: there is nothing left to detach.
    m_broken = false;
    IAttachment* att = m_att;
    if (!att) return;
    m_att = nullptr;
    try {
        call([&](ThrowStatusWrapper& st) { att->detach(&st); });
    } catch (const DbError&) {
        att->release();
    }
}

void Database::markBroken()
{
    m_read.forget();
    m_write.forget();
    if (m_att) {
        IAttachment* att = m_att;
        m_att = nullptr;
        att->release();
    }
    m_broken = true;
}

void Database::drop()
{
    if (!m_att) return;
    if (m_read.isActive()) m_read.commit();
    if (m_write.isActive()) m_write.rollback();
    IAttachment* att = m_att;
    call([&](ThrowStatusWrapper& st) { att->dropDatabase(&st); });
    m_att = nullptr;
}

void Database::executeCommitted(const QString& sql)
{
    ensureConnected();
    const QByteArray text = sql.toUtf8();
    TransactionScope scope(*this);
    Transaction& tra = scope.transaction();
    try {
        call([&](ThrowStatusWrapper& st) {
            m_att->execute(&st, tra.handle(), 0, text.constData(), 3, nullptr, nullptr, nullptr, nullptr);
        });
    } catch (const DbError& e) {
        if (e.connectionLost()) tra.forget();
        rethrow(e);
    }
    scope.commit();
}

void Database::executeScript(const QString& script)
{
    for (const QString& statement : splitScript(script))
        executeCommitted(statement);
}

QStringList splitScript(const QString& script)
{
    // The statements of an isql script: split on the terminator outside quotes and comments; SET TERM
    // changes the terminator (procedure and trigger bodies hold ';'); COMMIT is dropped, as every
    // statement is committed by itself; pieces made only of comments are skipped.
    QStringList out;
    QString terminator = QStringLiteral(";");
    QString current;
    auto isBlank = [](const QString& text) {
        // True when the text holds nothing but blanks and comments.
        for (int i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c.isSpace())
                continue;
            if (c == QLatin1Char('-') && i + 1 < text.size() && text[i + 1] == QLatin1Char('-')) {
                while (i < text.size() && text[i] != QLatin1Char('\n'))
                    ++i;
                continue;
            }
            if (c == QLatin1Char('/') && i + 1 < text.size() && text[i + 1] == QLatin1Char('*')) {
                const int close = int(text.indexOf(QLatin1String("*/"), i + 2));
                if (close < 0)
                    return true;
                i = close + 1;
                continue;
            }
            return false;
        }
        return true;
    };
    auto finish = [&] {
        // Leading comments stay with the statement; Firebird reads them.
        if (isBlank(current)) {
            current.clear();
            return;
        }
        const QString trimmed = current.trimmed();
        // The words without leading comment lines, to recognise SET TERM and COMMIT.
        QStringList lines = trimmed.split(QLatin1Char('\n'));
        while (!lines.isEmpty() &&
               (lines.first().trimmed().startsWith(QLatin1String("--")) || lines.first().trimmed().isEmpty()))
            lines.removeFirst();
        const QString words = lines.join(QLatin1Char(' ')).simplified();
        const QString upper = words.toUpper();
        if (upper.startsWith(QLatin1String("SET TERM ")))
            terminator = words.mid(9).trimmed();
        else if (upper != QLatin1String("COMMIT") && upper != QLatin1String("COMMIT WORK"))
            out << trimmed;
        current.clear();
    };
    const int n = int(script.size());
    for (int i = 0; i < n;) {
        const QChar c = script[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int close = int(script.indexOf(c, i + 1));
            const int stop = close < 0 ? n : close + 1;
            current += script.mid(i, stop - i);
            i = stop;
        } else if (c == QLatin1Char('-') && i + 1 < n && script[i + 1] == QLatin1Char('-')) {
            int stop = int(script.indexOf(QLatin1Char('\n'), i));
            stop = stop < 0 ? n : stop;
            current += script.mid(i, stop - i);
            i = stop;
        } else if (c == QLatin1Char('/') && i + 1 < n && script[i + 1] == QLatin1Char('*')) {
            const int close = int(script.indexOf(QLatin1String("*/"), i + 2));
            const int stop = close < 0 ? n : close + 2;
            current += script.mid(i, stop - i);
            i = stop;
        } else if (QStringView(script).mid(i).startsWith(terminator)) {
            i += int(terminator.size());
            finish();
        } else {
            current += c;
            ++i;
        }
    }
    finish();
    return out;
}

Value Database::queryScalar(const QString& sql)
{
    return queryScalar(sql, {});
}

Value Database::queryScalar(const QString& sql, const QHash<QString, Value>& params)
{
    Transaction& tra = m_read;
    const bool started = !tra.isActive();
    if (started) tra.start();
    Value result;
    {
        Statement st(*this, tra, sql);
        for (auto it = params.begin(); it != params.end(); ++it)
            st.setParam(it.key(), it.value());
        st.open();
        if (st.fetch()) result = st.value(0);
        st.closeCursor();
    }
    if (started) tra.commit();
    return result;
}

// ---------------------------------------------------------------- Transaction

Transaction::~Transaction()
{
    if (m_tra) {
        try {
            rollback();
        } catch (...) {
            forget();
        }
    }
}

void Transaction::start()
{
    if (m_tra) return;
    m_db.ensureConnected();
    const unsigned char tpb[] = {
        isc_tpb_version3, static_cast<unsigned char>(m_mode == Mode::ReadOnly ? isc_tpb_read : isc_tpb_write),
        isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait};
    try {
        m_tra = call(
            [&](ThrowStatusWrapper& st) { return m_db.handle()->startTransaction(&st, sizeof tpb, tpb); });
    } catch (const DbError& e) {
        m_db.rethrow(e);
    }
}

void Transaction::commit()
{
    if (!m_tra) return;
    try {
        call([&](ThrowStatusWrapper& st) { m_tra->commit(&st); });
    } catch (const DbError& e) {
        if (e.connectionLost()) forget();
        m_db.rethrow(e);
    }
    m_tra = nullptr; // commit releases the interface
}

void Transaction::rollback()
{
    if (!m_tra) return;
    ITransaction* t = m_tra;
    m_tra = nullptr;
    try {
        call([&](ThrowStatusWrapper& st) { t->rollback(&st); });
    } catch (...) {
        t->release();
        throw;
    }
}

void Transaction::forget()
{
    if (m_tra) m_tra->release();
    m_tra = nullptr;
}

ITransaction* Transaction::handle()
{
    if (!m_tra) start();
    return m_tra;
}

// ---------------------------------------------------------------- Statement

struct Statement::Cursor {
    IResultSet* rs = nullptr;
};

Statement::Statement(Database& db, Transaction& tra, const QString& sql) : m_db(db), m_tra(tra)
{
    db.ensureConnected();
    QStringList positions;
    const QByteArray text = rewriteNamedParams(sql, &positions).toUtf8();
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

unsigned Statement::nullOffset(int column) const
{
    return m_nullOffsets[size_t(column)];
}

// Builds an input message whose types follow the values given; the server converts them to the
// types it described. Nulls keep the described type.
void Statement::fillInput()
{
    call([&](ThrowStatusWrapper& st) {
        const unsigned count = m_inMeta->getCount(&st);
        if (count == 0) return;
        IMetadataBuilder* b = m_inMeta->getBuilder(&st);
        std::vector<QByteArray> texts(count);
        for (unsigned i = 0; i < count; ++i) {
            const Value& v = m_paramValues[size_t(m_positionToName[i])];
            switch (v.type()) {
            case Value::Type::Null: {
                const unsigned t = m_inMeta->getType(&st, i);
                b->setType(&st, i, t | 1);
                break;
            }
            case Value::Type::Int:
                b->setType(&st, i, SQL_INT64 + 1);
                b->setLength(&st, i, sizeof(ISC_INT64));
                b->setScale(&st, i, 0);
                break;
            case Value::Type::Decimal:
                b->setType(&st, i, SQL_INT64 + 1);
                b->setLength(&st, i, sizeof(ISC_INT64));
                b->setScale(&st, i, -v.decimal().scale);
                break;
            case Value::Type::Double:
                b->setType(&st, i, SQL_DOUBLE + 1);
                b->setLength(&st, i, sizeof(double));
                b->setScale(&st, i, 0);
                break;
            case Value::Type::Text:
                texts[i] = v.toString().toUtf8();
                b->setType(&st, i, SQL_VARYING + 1);
                b->setLength(&st, i, unsigned(std::max<qsizetype>(texts[i].size(), 1)));
                b->setCharSet(&st, i, kUtf8);
                b->setScale(&st, i, 0);
                break;
            case Value::Type::Date:
                b->setType(&st, i, SQL_TYPE_DATE + 1);
                b->setLength(&st, i, sizeof(ISC_DATE));
                b->setScale(&st, i, 0);
                break;
            case Value::Type::Timestamp:
                b->setType(&st, i, SQL_TIMESTAMP + 1);
                b->setLength(&st, i, sizeof(ISC_TIMESTAMP));
                b->setScale(&st, i, 0);
                break;
            }
        }
        IMessageMetadata* meta = b->getMetadata(&st);
        b->release();
        m_inBuf.assign(meta->getMessageLength(&st), 0);
        for (unsigned i = 0; i < count; ++i) {
            const Value& v = m_paramValues[size_t(m_positionToName[i])];
            unsigned char* p = m_inBuf.data() + meta->getOffset(&st, i);
            short* nullInd = reinterpret_cast<short*>(m_inBuf.data() + meta->getNullOffset(&st, i));
            *nullInd = v.isNull() ? -1 : 0;
            switch (v.type()) {
            case Value::Type::Null:
                break;
            case Value::Type::Int: {
                const ISC_INT64 x = v.toInt();
                std::memcpy(p, &x, sizeof x);
                break;
            }
            case Value::Type::Decimal: {
                const ISC_INT64 x = v.decimal().units;
                std::memcpy(p, &x, sizeof x);
                break;
            }
            case Value::Type::Double: {
                const double x = v.toDouble();
                std::memcpy(p, &x, sizeof x);
                break;
            }
            case Value::Type::Text: {
                const unsigned short len = static_cast<unsigned short>(texts[i].size());
                std::memcpy(p, &len, sizeof len);
                std::memcpy(p + sizeof len, texts[i].constData(), len);
                break;
            }
            case Value::Type::Date: {
                const ISC_DATE d = ISC_DATE(v.wallMs() / wall::msPerDay - kMjdToJulian);
                std::memcpy(p, &d, sizeof d);
                break;
            }
            case Value::Type::Timestamp:
                encodeTimestamp(p, v.wallMs());
                break;
            }
        }
        m_inMeta->release();
        m_inMeta = meta;
    });
}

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

RawCell Statement::raw(int column) const
{
    return raw(column, m_outBuf.data());
}

RawCell Statement::raw(int column, const unsigned char* base) const
{
    RawCell r;
    const ColumnInfo& c = m_columns[size_t(column)];
    short nullInd;
    std::memcpy(&nullInd, base + m_nullOffsets[size_t(column)], sizeof nullInd);
    if (nullInd) return r;
    const unsigned char* p = base + m_offsets[size_t(column)];
    switch (c.sqlType) {
    case SQL_SHORT: {
        qint16 x;
        std::memcpy(&x, p, sizeof x);
        r.kind = RawCell::Integer;
        r.integer = x;
        r.scale = -c.scale;
        return r;
    }
    case SQL_LONG: {
        qint32 x;
        std::memcpy(&x, p, sizeof x);
        r.kind = RawCell::Integer;
        r.integer = x;
        r.scale = -c.scale;
        return r;
    }
    case SQL_INT64:
        std::memcpy(&r.integer, p, sizeof r.integer);
        r.kind = RawCell::Integer;
        r.scale = -c.scale;
        return r;
    case SQL_DOUBLE:
        std::memcpy(&r.real, p, sizeof r.real);
        r.kind = RawCell::Double;
        return r;
    case SQL_TEXT: {
        int len = c.length;
        while (len > 0 && p[len - 1] == ' ')
            --len;
        r.kind = RawCell::Text;
        r.text = reinterpret_cast<const char*>(p);
        r.length = len;
        return r;
    }
    case SQL_VARYING: {
        unsigned short len;
        std::memcpy(&len, p, sizeof len);
        r.kind = RawCell::Text;
        r.text = reinterpret_cast<const char*>(p + sizeof len);
        r.length = len;
        return r;
    }
    case SQL_TIMESTAMP:
        r.kind = RawCell::WallMs;
        r.integer = decodeTimestamp(p);
        return r;
    case SQL_TYPE_DATE: {
        ISC_DATE d;
        std::memcpy(&d, p, sizeof d);
        r.kind = RawCell::WallMs;
        r.integer = (qint64(d) + kMjdToJulian) * wall::msPerDay;
        return r;
    }
    default:
        r.kind = RawCell::Other;
        return r;
    }
}

Value Statement::value(int column) const
{
    return value(column, m_outBuf.data());
}

Value Statement::value(int column, const unsigned char* base) const
{
    const ColumnInfo& c = m_columns[size_t(column)];
    short nullInd;
    std::memcpy(&nullInd, base + m_nullOffsets[size_t(column)], sizeof nullInd);
    if (nullInd) return {};
    const unsigned char* p = base + m_offsets[size_t(column)];
    auto integer = [&](qint64 x) {
        return c.scale < 0 ? Value::fromDecimal(x, -c.scale) : Value::fromInt(x);
    };
    switch (c.sqlType) {
    case SQL_SHORT: {
        qint16 x;
        std::memcpy(&x, p, sizeof x);
        return integer(x);
    }
    case SQL_LONG: {
        qint32 x;
        std::memcpy(&x, p, sizeof x);
        return integer(x);
    }
    case SQL_INT64: {
        qint64 x;
        std::memcpy(&x, p, sizeof x);
        return integer(x);
    }
    case SQL_DOUBLE: {
        double x;
        std::memcpy(&x, p, sizeof x);
        return Value::fromDouble(x);
    }
    case SQL_BOOLEAN:
        return Value::fromInt(*p ? 1 : 0);
    case SQL_TEXT: {
        int len = c.length;
        while (len > 0 && p[len - 1] == ' ')
            --len;
        return Value::fromText(QString::fromUtf8(reinterpret_cast<const char*>(p), len));
    }
    case SQL_VARYING: {
        unsigned short len;
        std::memcpy(&len, p, sizeof len);
        return Value::fromText(QString::fromUtf8(reinterpret_cast<const char*>(p + sizeof len), len));
    }
    case SQL_TIMESTAMP:
        return Value::fromWallMs(decodeTimestamp(p));
    case SQL_TYPE_DATE: {
        ISC_DATE d;
        std::memcpy(&d, p, sizeof d);
        return Value::fromDate(QDate::fromJulianDay(qint64(d) + kMjdToJulian));
    }
    case SQL_TYPE_TIME: {
        ISC_TIME t;
        std::memcpy(&t, p, sizeof t);
        return Value::fromText(
            QTime::fromMSecsSinceStartOfDay(int(t / 10)).toString(QStringLiteral("HH:mm:ss")));
    }
    default:
        return {};
    }
}

} // namespace kel
