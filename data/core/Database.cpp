// The attachment: connecting, losing and regaining the connection, scripts, one-value queries.
#include "data/core/Firebird.h"
#include "data/core/FirebirdCall.h"
#include "data/core/ReadingViews.h"
#include "data/core/TransactionScope.h"
#include "data/core/WireConfig.h"

#include <firebird/Interface.h>

#include <QByteArray>
#include <algorithm>

using namespace Firebird;

namespace kel
{

namespace
{
using fb::call;
using fb::master;
} // namespace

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
        dpb->insertString(&st, isc_dpb_config, kWireConfig);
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
    m_serverRights = -1;
    m_views = -1;
    m_dividesDays = -1;
    if (m_broken) {
        m_broken = false;
        if (onReattached) onReattached();
    }
}

void Database::ensureConnected()
{
    if (m_att) return;
    if (!m_broken) throw DbError::notConnected();
    try {
        connect(m_params);
    } catch (const DbError& e) {
        throw DbError::lostConnection(e.codes());
    }
}

void Database::rethrow(const DbError& e)
{
    if (!e.connectionLost()) throw e;
    markBroken();
    std::vector<long> codes = e.codes();
    if (std::find(codes.begin(), codes.end(), dberr::ConnectionLost) == codes.end())
        codes.push_back(dberr::ConnectionLost);
    throw DbError::lostConnection(std::move(codes));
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
    m_serverRights = -1;
    m_views = -1;
    m_dividesDays = -1;
}

// What the connected database has: one question for the three answers, asked once per attachment. While
// it runs the answers read "no", so that the question itself is sent as it is; a question that failed is
// asked again next time.
void Database::askWhatItHas()
{
    if (m_serverRights >= 0 && m_views >= 0 && m_dividesDays >= 0) return;
    m_serverRights = m_views = m_dividesDays = 0;
    try {
        Transaction& tra = m_read;
        if (!tra.isActive()) tra.start();
        // With the answers, the shape of what a kept statement depends on: the triggers and procedures
        // with their sources, and the columns. A statement prepared before any of them changed keeps
        // running as it was prepared, so a changed shape lets every kept statement go.
        Statement st(
            *this, tra,
            QStringLiteral(
                "SELECT (SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = 'PRIJAVA'), "
                "(SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'V_EVID_VREMENA'), "
                "(SELECT COUNT(*) FROM RDB$FUNCTIONS WHERE RDB$FUNCTION_NAME = 'PODELA_DANA'), "
                "(SELECT COUNT(*) || ':' || COALESCE(SUM(OCTET_LENGTH(RDB$TRIGGER_SOURCE)), 0) || ':' || "
                "COALESCE(SUM(RDB$TRIGGER_SEQUENCE), 0) || ':' || COALESCE(SUM(RDB$TRIGGER_INACTIVE), 0) "
                "FROM RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0) || '/' || "
                "(SELECT COUNT(*) || ':' || COALESCE(SUM(OCTET_LENGTH(RDB$PROCEDURE_SOURCE)), 0) FROM "
                "RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0) || '/' || "
                "(SELECT COUNT(*) FROM RDB$RELATION_FIELDS) "
                "FROM RDB$DATABASE"),
            Statement::Prepare::Kept);
        st.execute();
        m_serverRights = st.value(0).toInt() > 0 ? 1 : 0;
        m_views = st.value(1).toInt() > 0 ? 1 : 0;
        m_dividesDays = st.value(2).toInt() > 0 ? 1 : 0;
        const QString shape = st.value(3).toString();
        if (shape != m_shape) {
            if (!m_shape.isEmpty()) dropPrepared(false);
            m_shape = shape;
        }
    } catch (...) {
        m_serverRights = m_views = m_dividesDays = -1;
        throw;
    }
}

bool Database::hasServerRights()
{
    askWhatItHas();
    return m_serverRights == 1;
}

bool Database::readsThroughViews()
{
    askWhatItHas();
    return m_views == 1;
}

void Database::forgetWhatItHas()
{
    m_serverRights = m_views = m_dividesDays = -1;
}

bool Database::dividesDays()
{
    askWhatItHas();
    return m_dividesDays == 1;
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
    dropPrepared(m_att == nullptr);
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
    dropPrepared(true);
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
    dropPrepared(false);
    IAttachment* att = m_att;
    call([&](ThrowStatusWrapper& st) { att->dropDatabase(&st); });
    m_att = nullptr;
}

void Database::executeCommitted(const QString& sql)
{
    ensureConnected();
    const QByteArray text = (readsThroughViews() ? throughReadingViews(sql) : sql).toUtf8();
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
            if (c.isSpace()) continue;
            if (c == QLatin1Char('-') && i + 1 < text.size() && text[i + 1] == QLatin1Char('-')) {
                while (i < text.size() && text[i] != QLatin1Char('\n'))
                    ++i;
                continue;
            }
            if (c == QLatin1Char('/') && i + 1 < text.size() && text[i + 1] == QLatin1Char('*')) {
                const int close = int(text.indexOf(QLatin1String("*/"), i + 2));
                if (close < 0) return true;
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

} // namespace kel
