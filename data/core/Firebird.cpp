// The client library and its errors.
#include "data/core/Firebird.h"
#include "data/core/FirebirdCall.h"

#include <firebird/Interface.h>

#include <QByteArray>
#include <algorithm>

using namespace Firebird;

namespace kel
{

namespace
{

// The error codes of a status vector and the text arguments that go with them, up to its warnings.
void readErrorVector(const intptr_t* v, std::vector<long>& codes, QStringList& arguments)
{
    // Each entry is a tag followed by its values, so every case must step over exactly its own
    // slots. A null vector yields nothing. For example, {isc_arg_gds, 335544665, isc_arg_string,
    // p, isc_arg_end} gives one code and one argument, the text at p.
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
            // Counted text takes three slots: tag, length, pointer. Stepping by two would read the
            // pointer as the next tag.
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
    // Codes and arguments come from the vector, not from buf, so a message too long for the buffer
    // does not affect them. Without the error flag both lists stay empty.
    if (status->getState() & IStatus::STATE_ERRORS) readErrorVector(status->getErrors(), codes, arguments);
    return DbError(QString::fromUtf8(buf).trimmed(), std::move(codes), std::move(arguments));
}

bool DbError::has(long code) const
{
    return std::find(m_codes.begin(), m_codes.end(), code) != m_codes.end();
}

bool DbError::connectionLost() const
{
    // The kind decides first, because lostConnection() may be given no codes at all.
    if (m_kind == Kind::ConnectionLost) return true;
    for (long c : {dberr::ConnectionLost, dberr::Network, dberr::NetRead, dberr::NetWrite,
                   dberr::LostDatabase, dberr::AttShutdown, dberr::Shutdown})
        if (has(c)) return true;
    return false;
}

bool DbError::lockConflict() const
{
    // has() searches the whole list, so a conflict code counts wherever it stands among the
    // others.
    return has(dberr::LockConflict) || has(dberr::Deadlock) || has(dberr::UpdateConflict);
}

bool DbError::duplicateKey() const
{
    return has(dberr::UniqueKey) || has(dberr::NoDuplicate);
}

DbError DbError::notConnected()
{
    return DbError(Kind::NotConnected, Write::None, QStringLiteral("not connected to a database"), {}, {});
}

DbError DbError::lostConnection(std::vector<long> codes)
{
    return DbError(Kind::ConnectionLost, Write::None,
                   QStringLiteral("the connection to the database server is lost"), std::move(codes), {});
}

DbError DbError::rowConflict(Kind kind, Write write)
{
    const QString what = kind == Kind::RowGone ? QStringLiteral("deleted") : QStringLiteral("changed");
    const QString undone =
        write == Write::Delete ? QStringLiteral("not deleted") : QStringLiteral("not written");
    // RowGone with Write::Update, for example, reads "the row was deleted on another workstation
    // since it was read: not written".
    return DbError(
        kind, write,
        QStringLiteral("the row was %1 on another workstation since it was read: %2").arg(what, undone), {},
        {});
}

bool DbError::isUniqueViolation(const QString& constraint) const
{
    // Narrower than duplicateKey(): NoDuplicate alone does not count, and one argument must equal
    // the whole constraint name, ignoring case.
    return has(dberr::UniqueKey) && m_arguments.contains(constraint, Qt::CaseInsensitive);
}

void shutdownClient()
{
    // A DbError from the shutdown ends here, so the caller's exit carries on.
    try {
        fb::call([&](ThrowStatusWrapper& st) {
            IProvider* prov = fb::master()->getDispatcher();
            prov->shutdown(&st, 0, fb_shutrsn_app_stopped);
            prov->release();
        });
    } catch (const DbError&) {
    }
}

} // namespace kel
