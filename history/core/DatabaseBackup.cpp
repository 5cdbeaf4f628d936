/*
 * Makes a backup through Firebird's service manager and proves it by restoring it into a temporary
 * database and comparing the record counts of each table. run() leads through the steps: look for
 * reasons against the file, list the tables, create the file with the right access, back up,
 * restore, count and drop. The counts written are read from the server's verbose output, so the
 * parsing of that output is part of the check. Paths are those of the server's machine, and local
 * file operations are done only when the connection names this one. Database errors during a run
 * end up as text in the result.
 */
#include "history/core/DatabaseBackup.h"

#include "data/core/FirebirdCall.h"
#include "data/core/WireConfig.h"
#include "kernel/core/Guard.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <QUuid>
#include <acl/libacl.h>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <memory>
#include <pwd.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace Firebird;

namespace kel
{

namespace
{

using fb::call;
using fb::master;

// Firebird's builders are given back through dispose(); a plain delete must not be used on them.
struct BuilderDeleter {
    void operator()(IXpbBuilder* b) const
    {
        if (b) b->dispose();
    }
};
using Builder = std::unique_ptr<IXpbBuilder, BuilderDeleter>;

Builder builder(unsigned kind)
{
    return Builder(call([&](ThrowStatusWrapper& st) {
        return master()->getUtilInterface()->getXpbBuilder(&st, kind, nullptr, 0);
    }));
}

void insertString(IXpbBuilder* b, unsigned char tag, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    call([&](ThrowStatusWrapper& st) { b->insertString(&st, tag, bytes.constData()); });
}

// An attached service manager, detached when it goes.
class Service
{
public:
    // An empty host gives "service_mgr", the service manager of this machine, and host "srv" gives
    // "srv:service_mgr". If attaching fails the constructor throws, so no half-made object is left
    // to detach.
    Service(const ConnectParams& p, const QString& host)
    {
        Builder spb = builder(IXpbBuilder::SPB_ATTACH);
        insertString(spb.get(), isc_spb_user_name, p.user);
        if (!p.password.isEmpty()) insertString(spb.get(), isc_spb_password, p.password);
        // The backup's lines come over the same compressed wire as everything else.
        insertString(spb.get(), isc_spb_config, QString::fromLatin1(kWireConfig));
        const QByteArray name =
            (host.isEmpty() ? QStringLiteral("service_mgr") : host + QStringLiteral(":service_mgr")).toUtf8();
        m_svc = call([&](ThrowStatusWrapper& st) {
            IProvider* prov = master()->getDispatcher();
            IService* s = nullptr;
            // getDispatcher returns a counted reference, so the provider is released on success
            // and on error alike.
            try {
                s = prov->attachServiceManager(&st, name.constData(), spb->getBufferLength(&st),
                                               spb->getBuffer(&st));
            } catch (...) {
                prov->release();
                throw;
            }
            prov->release();
            return s;
        });
    }
    // A successful detach also gives up the interface; after a failed one it has to be released
    // here. The error is swallowed because a destructor must not throw, least of all while another
    // error is on its way.
    ~Service()
    {
        if (!m_svc) return;
        try {
            call([&](ThrowStatusWrapper& st) { m_svc->detach(&st); });
        } catch (const DbError&) {
            m_svc->release();
        }
    }
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;
    IService* operator->() const { return m_svc; }

private:
    IService* m_svc = nullptr;
};

qint64 count(Database& db, const QString& table)
{
    // The names come from the database's own list of its tables, quoted as identifiers.
    QString quoted = table;
    // A quote inside a name is doubled, so that A"B is sent as "A""B" and does not end the
    // identifier early.
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return db.queryScalar(QStringLiteral("SELECT COUNT(*) FROM \"") + quoted + QLatin1Char('"')).toInt();
}

// Can the account `pw` pass through the directory `st` describes (and `dir` names, for its access list)?
bool mayEnter(const passwd* pw, const QByteArray& dir, const struct stat& st,
              const std::vector<gid_t>& groups)
{
    // The first class that fits decides alone: root, owner, named entry of the access list, group,
    // others. An owner without the x bit is refused even when others have it.
    if (pw->pw_uid == 0) return true;
    if (st.st_uid == pw->pw_uid) return st.st_mode & S_IXUSR;
    // A named entry of the access list for the account, limited by the list's mask.
    if (acl_t acl = ::acl_get_file(dir.constData(), ACL_TYPE_ACCESS)) {
        // -1 means no entry for the account, 0 an entry without the right, 1 an entry with it. The
        // mask can be listed after the entry, so the two are combined after the loop: an entry
        // with x under a mask of r-- is refused.
        int named = -1;
        bool maskAllows = true;
        acl_entry_t entry;
        for (int id = ACL_FIRST_ENTRY; ::acl_get_entry(acl, id, &entry) == 1; id = ACL_NEXT_ENTRY) {
            acl_tag_t tag;
            acl_permset_t perms;
            if (::acl_get_tag_type(entry, &tag) != 0 || ::acl_get_permset(entry, &perms) != 0) continue;
            if (tag == ACL_MASK) maskAllows = ::acl_get_perm(perms, ACL_EXECUTE) == 1;
            if (tag == ACL_USER) {
                auto* who = static_cast<uid_t*>(::acl_get_qualifier(entry));
                if (who && *who == pw->pw_uid) named = ::acl_get_perm(perms, ACL_EXECUTE) == 1 ? 1 : 0;
                if (who) ::acl_free(who);
            }
        }
        ::acl_free(acl);
        if (named >= 0) return named == 1 && maskAllows;
    }
    if (std::find(groups.begin(), groups.end(), st.st_gid) != groups.end()) return st.st_mode & S_IXGRP;
    return st.st_mode & S_IXOTH;
}

} // namespace

// An ordinary user cannot give a file away. Running as root, the program hands the backup file to
// the server's account; otherwise it keeps the file and admits that account through an access
// list, as prepareLocalFile does.
DatabaseBackup::DatabaseBackup(ConnectParams params)
    : localFileOwner(::geteuid() == 0 ? FileOwner::Server : FileOwner::Us), m_params(std::move(params))
{
}

QString DatabaseBackup::hostOf(const QString& cs)
{
    // "host:path" names a server; "C:\..." and "/..." are local paths.
    const int colon = int(cs.indexOf(QLatin1Char(':')));
    // No colon gives -1 and a drive letter gives 1, so both count as local; "srv:/data/a.fdb"
    // gives "srv".
    if (colon <= 1) return {};
    return cs.left(colon);
}

// Cuts at the first colon after a host, so "srv:C:\data\a.fdb" gives "C:\data\a.fdb".
QString DatabaseBackup::pathOf(const QString& cs)
{
    const QString host = hostOf(cs);
    return host.isEmpty() ? cs : cs.mid(host.size() + 1);
}

QStringList DatabaseBackup::mainTables()
{
    return {QStringLiteral("ZAPOSLENI"), QStringLiteral("EVID_VREMENA"), QStringLiteral("EVID_OPERACIJA"),
            QStringLiteral("OPERACIJE")};
}

// Both separators are accepted, since the server may run on another system than this program.
// "/a.fdb" gives "/", and a bare name or an alias gives an empty text, by which run() recognises
// an alias.
QString DatabaseBackup::folderOf(const QString& path)
{
    const int slash = int(std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))));
    if (slash < 0) return {};
    return slash == 0 ? path.left(1) : path.left(slash);
}

QString DatabaseBackup::fileIn(const QString& folder, const QString& name)
{
    if (folder.isEmpty()) return name;
    const QChar last = folder.back();
    if (last == QLatin1Char('/') || last == QLatin1Char('\\')) return folder + name;
    // A folder named the Windows way ("D:\\Kopije") takes a backslash.
    const bool windows = folder.contains(QLatin1Char('\\')) && !folder.contains(QLatin1Char('/'));
    return folder + (windows ? QLatin1Char('\\') : QLatin1Char('/')) + name;
}

// "/data/kelmora.fdb" on 5 March 2026 at 14:07:09 gives "kelmora-20260305-140709.fbk". A dot at
// the very start is not taken for an extension, and a path that ends in a separator falls back to
// "baza".
QString DatabaseBackup::backupFileName(const QString& dbPath, const QDateTime& at)
{
    const auto slash = std::max(dbPath.lastIndexOf(QLatin1Char('/')), dbPath.lastIndexOf(QLatin1Char('\\')));
    QString base = dbPath.mid(slash + 1);
    const int dot = int(base.lastIndexOf(QLatin1Char('.')));
    if (dot > 0) base.truncate(dot);
    if (base.isEmpty()) base = QStringLiteral("baza");
    return base + QLatin1Char('-') + at.toString(QStringLiteral("yyyyMMdd-HHmmss")) + QStringLiteral(".fbk");
}

// Judged by the text alone, so this machine under its network name counts as remote. For a remote
// server the folder checks, the preparing of the file and the removal of leftovers are skipped,
// because the paths belong to another machine's disk.
bool DatabaseBackup::isLocal() const
{
    const QString host = hostOf(m_params.connectionString);
    return host.isEmpty() || host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1");
}

QString DatabaseBackup::refusalBefore(const QString& file) const
{
    if (!isLocal()) return {};
    const QString folder = folderOf(file);
    const QFileInfo dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    if (!dir.isDir())
        return QStringLiteral("Folder %1 ne postoji.").arg(QDir::toNativeSeparators(dir.filePath()));
    // lstat does not follow links, so a link whose target is missing also counts as an existing
    // file.
    struct stat st;
    if (::lstat(QFile::encodeName(file).constData(), &st) == 0)
        return QStringLiteral("Fajl %1 vec postoji: rezervna kopija nikad ne zamenjuje postojeci fajl.")
            .arg(file);
    // The server writes the file: its account must be able to pass through every folder on the way.
    const QByteArray account = serverAccount().toLocal8Bit();
    const passwd* pw = ::getpwnam(account.constData());
    if (!pw) return {}; // a server of another kind: it says itself what it cannot do
    // getgrouplist sets n to the number of groups. With 40 groups and room for 32 it fails, leaves
    // 40 in n, and the next call has enough room.
    int n = 32;
    std::vector<gid_t> groups(static_cast<size_t>(n));
    while (::getgrouplist(account.constData(), pw->pw_gid, groups.data(), &n) < 0)
        groups.resize(size_t(n));
    groups.resize(size_t(n));
    QString path = dir.absoluteFilePath();
    // Tests the folder and then each one above it: /home/ana/kopije, /home/ana, /home and /. A
    // folder that stat cannot read is no reason to refuse; the server reports what it cannot
    // reach.
    for (;;) {
        const QByteArray name = QFile::encodeName(path);
        struct stat ds;
        if (::stat(name.constData(), &ds) == 0 && !mayEnter(pw, name, ds, groups))
            return QStringLiteral("Server baze (nalog %1) ne moze da pristupi folderu %2, pa u njega ne moze "
                                  "da upise kopiju.\r\nIzaberite folder kome server moze da pristupi.")
                .arg(serverAccount(), dir.absoluteFilePath());
        if (path == QLatin1String("/")) break;
        path = QFileInfo(path).path();
    }
    return {};
}

// Translates one known refusal, recognised by the server's English wording, into advice for this
// workstation. Other messages pass through unchanged.
QString DatabaseBackup::workshopText(const QString& serverText, const QString& account)
{
    if (serverText.contains(QLatin1String("must be either SYSDBA or owner"), Qt::CaseInsensitive))
        return QStringLiteral("Nalog %1 ne sme da pravi rezervnu kopiju: kopiju pravi samo vlasnik baze (ili "
                              "SYSDBA).\r\nNa ovom racunaru u podesavanju BackupUser upisite nalog vlasnika "
                              "baze, a u BackupPasswordFile fajl sa njegovom lozinkom.")
            .arg(account.isEmpty() ? QStringLiteral("programa") : account);
    return serverText;
}

// From "writing data for table OPERACIJE", "10000 records written" and "12345 records written"
// comes OPERACIJE = 12345, as each count replaces the one before.
QMap<QString, qint64> DatabaseBackup::countsFromOutput(const QStringList& lines)
{
    static const QRegularExpression table(QStringLiteral("writing data for table (\\S+)"));
    static const QRegularExpression records(QStringLiteral("(\\d+) records? written"));
    QMap<QString, qint64> counts;
    QString current;
    for (const QString& line : lines) {
        const auto t = table.match(line);
        if (t.hasMatch()) {
            current = t.captured(1).trimmed().toUpper();
            counts.insert(current, 0); // an empty table reports no count
            continue;
        }
        // A long table reports its progress every 10,000 rows ("10000 records written") and its total
        // last: the count is the table's last such line before the output moves on.
        const auto r = records.match(line);
        if (r.hasMatch()) {
            if (!current.isEmpty()) counts[current] = r.captured(1).toLongLong();
        } else if (line.contains(QLatin1String("writing"))) {
            // A "writing" line of another kind ends the table, so a count that follows it is not
            // credited to that table.
            current.clear();
        }
    }
    return counts;
}

// The answer is a chain of tagged items. A line is its tag, a two-byte length with the low byte
// first, and the text, so the bytes 5, 0 announce five bytes. An empty line ends the output only
// when nothing else in the answer says that more may come; until then runService keeps asking.
DatabaseBackup::ServiceOutput DatabaseBackup::readOutput(const unsigned char* answer, std::size_t size)
{
    ServiceOutput out;
    const unsigned char* p = answer;
    const unsigned char* const end = answer + size;
    bool empty = false; // an empty line came
    bool more = false;  // the server said more may come: its wait ran out, nothing was ready, or no room
    while (p < end && *p != isc_info_end) {
        const unsigned char tag = *p++;
        if (tag == isc_info_svc_line) {
            // A line cut off at the end of the buffer counts as "more", so that the answer is not
            // taken for the last one.
            if (end - p < 2) {
                more = true;
                break;
            }
            const int length = int(isc_portable_integer(p, 2));
            p += 2;
            if (length > end - p) {
                more = true;
                break;
            }
            if (length == 0)
                empty = true;
            else
                out.lines << QString::fromUtf8(reinterpret_cast<const char*>(p), length);
            p += length;
        } else if (tag == isc_info_svc_timeout || tag == isc_info_data_not_ready ||
                   tag == isc_info_truncated) {
            more = true;
        } else {
            break;
        }
    }
    out.ended = empty && !more;
    return out;
}

QString DatabaseBackup::serverAccount()
{
    return QStringLiteral("firebird");
}

// Creates the empty file before the server writes into it, so that its access rights are settled
// before it holds data. Failed means that the account is unknown here or that a step did not work;
// a file made halfway is removed again.
DatabaseBackup::Prepared DatabaseBackup::prepareLocalFile(const QString& file, FileOwner owner)
{
    const QByteArray account = serverAccount().toLocal8Bit();
    const passwd* pw = ::getpwnam(account.constData());
    if (!pw) return Prepared::Failed;
    const QByteArray name = QFile::encodeName(file);
    // Made new: a file of that name, or a link planted under it, is never opened.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return errno == EEXIST ? Prepared::Exists : Prepared::Failed;
    // The umask can take bits away from the mode given to open(), so fchmod sets them exactly.
    // Rights and ownership are changed through the descriptor, which stays with the file just made
    // even if its name changes hands.
    bool ok = ::fchmod(fd, 0600) == 0;
    if (ok && owner == FileOwner::Server) {
        ok = ::fchown(fd, pw->pw_uid, pw->pw_gid) == 0 && ::fchmod(fd, 0640) == 0;
    } else if (ok) {
        // The program's user stays the owner, the server's account gets a named entry, and group
        // and others get nothing. A list with a named entry needs a mask, and the mask has to
        // allow rw for that entry to take effect.
        const QByteArray text = "u::rw-,u:" + account + ":rw-,g::---,m::rw-,o::---";
        acl_t acl = ::acl_from_text(text.constData());
        ok = acl && ::acl_set_fd(fd, acl) == 0;
        if (acl) ::acl_free(acl);
    }
    ::close(fd);
    if (!ok) ::unlink(name.constData());
    return ok ? Prepared::Made : Prepared::Failed;
}

QStringList DatabaseBackup::userTables()
{
    Database db;
    db.connect(m_params);
    QStringList names;
    try {
        Transaction tra(db, Transaction::Mode::ReadOnly);
        tra.start();
        {
            Statement st(db, tra,
                         QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE "
                                        "COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL "
                                        "ORDER BY RDB$RELATION_NAME"));
            st.open();
            while (st.fetch())
                names << st.value(0).toString();
            st.closeCursor();
        }
        tra.commit();
    } catch (...) {
        db.disconnect();
        throw;
    }
    db.disconnect();
    QStringList ordered;
    // removeAll both tests for the table and takes it out, so it is not listed twice: A,
    // OPERACIJE, ZAPOSLENI becomes ZAPOSLENI, OPERACIJE, A.
    for (const QString& t : mainTables())
        if (names.removeAll(t) > 0) ordered << t;
    return ordered + names;
}

// Runs one backup or one restore on the server and returns its output lines. For a backup, dbPath
// is the source and file the target; for a restore, file is the source and dbPath the database to
// be made. Both are paths without a host.
QStringList DatabaseBackup::runService(bool backup, const QString& dbPath, const QString& file,
                                       int totalTables)
{
    const QString host = hostOf(m_params.connectionString);
    Service svc(m_params, host);
    Builder spb = builder(IXpbBuilder::SPB_START);
    call([&](ThrowStatusWrapper& st) {
        spb->insertTag(&st, backup ? isc_action_svc_backup : isc_action_svc_restore);
    });
    insertString(spb.get(), isc_spb_dbname, dbPath);
    insertString(spb.get(), isc_spb_bkp_file, file);
    call([&](ThrowStatusWrapper& st) {
        // The verbose output is the source of the progress and of the record counts. A restore
        // asks for "create", which refuses a database that already exists instead of overwriting
        // it.
        spb->insertTag(&st, isc_spb_verbose);
        if (!backup) spb->insertInt(&st, isc_spb_options, isc_spb_res_create);
    });
    call([&](ThrowStatusWrapper& st) { svc->start(&st, spb->getBufferLength(&st), spb->getBuffer(&st)); });

    // Read the output line by line until the service ends; the server reports a failure as the error
    // of the query that follows it.
    QStringList lines;
    int done = 0;
    const unsigned char send[] = {isc_info_svc_timeout, 4, 0, 1, 0, 0, 0}; // wait at most a second
    const unsigned char receive[] = {isc_info_svc_line};
    std::vector<unsigned char> buf(16384);
    for (;;) {
        call([&](ThrowStatusWrapper& st) {
            svc->query(&st, sizeof send, send, sizeof receive, receive, unsigned(buf.size()), buf.data());
        });
        const ServiceOutput answer = readOutput(buf.data(), buf.size());
        for (const QString& line : answer.lines) {
            lines << line;
            if (backup && line.contains(QLatin1String("writing data for table"))) ++done;
            if (onProgress) onProgress(line, done, totalTables);
        }
        if (answer.ended) break;
    }
    // The output can end a moment before the service does (a restore brings the database online last).
    const unsigned char running[] = {isc_info_svc_running};
    // Waits up to about 30 seconds, 300 pauses of 100 ms, for the service to stop and then goes on
    // regardless.
    for (int i = 0; i < 300; ++i) {
        call([&](ThrowStatusWrapper& st) {
            svc->query(&st, 0, nullptr, sizeof running, running, unsigned(buf.size()), buf.data());
        });
        if (buf[0] != isc_info_svc_running || isc_portable_integer(buf.data() + 1, 4) == 0) break;
        QThread::msleep(100);
    }
    return lines;
}

// The result shows how far the run came: written is set once the backup has finished, ok only
// after the check has passed as well. A backup that fails its check is therefore reported with
// written true and ok false, and its file is left in place.
BackupResult DatabaseBackup::run(const QString& file)
{
    BackupResult result;
    result.file = file;
    const QString host = hostOf(m_params.connectionString);
    const bool local = isLocal();
    const auto removeLeftover = [&](const QString& path) {
        if (local && QFile::exists(path)) QFile::remove(path);
    };
    if (const QString refusal = refusalBefore(file); !refusal.isEmpty()) {
        result.message = refusal;
        return result;
    }
    // 1. The backup.
    QStringList output;
    try {
        try {
            result.tables = userTables();
        } catch (const DbError&) {
            // The tables the backup writes are counted then.
        }
        // Exists is the one answer that stops the run here. After Failed the server is still asked
        // to write the file and reports its own error if it cannot.
        if (local && prepareLocalFile(file, localFileOwner) == Prepared::Exists) {
            // Came between the look before and now: left alone.
            result.message =
                QStringLiteral("Fajl %1 vec postoji: rezervna kopija nikad ne zamenjuje postojeci fajl.")
                    .arg(file);
            return result;
        }
        output = runService(true, pathOf(m_params.connectionString), file, int(result.tables.size()));
    } catch (const DbError& e) {
        result.message = workshopText(errorText(e), m_params.user);
        removeLeftover(file);
        return result;
    }
    result.written = true;
    struct stat st;
    if (local && ::stat(QFile::encodeName(file).constData(), &st) == 0)
        result.readableByAll = st.st_mode & S_IROTH;
    result.writtenCounts = countsFromOutput(output);
    for (auto it = result.writtenCounts.keyBegin(); it != result.writtenCounts.keyEnd(); ++it)
        if (!result.tables.contains(*it)) result.tables << *it;

    // 2. The check: restore beside the database (beside the backup for a database named by an alias),
    // count, drop.
    const QString dbPath = pathOf(m_params.connectionString);
    // The folder has to have room for a second full copy of the database while the check runs.
    const QString checkFolder = folderOf(dbPath).isEmpty() ? folderOf(file) : folderOf(dbPath);
    const QString check =
        fileIn(checkFolder, QStringLiteral("kelmora-provera-") +
                                QUuid::createUuid().toString(QUuid::Id128).left(12) + QStringLiteral(".fdb"));
    ConnectParams checkParams = m_params;
    checkParams.connectionString = host.isEmpty() ? check : host + QLatin1Char(':') + check;
    try {
        // The progress callback is set aside so that the lines of the restore do not reach it, and
        // it is put back on success and on error.
        const auto progress = onProgress;
        onProgress = nullptr;
        try {
            runService(false, check, file, 0);
        } catch (...) {
            onProgress = progress;
            throw;
        }
        onProgress = progress;
        Database restored;
        // At most 51 attempts with 50 pauses of 100 ms, about five seconds. An error that does not
        // mention the shutdown state ends the wait at once.
        for (int attempt = 0;; ++attempt) {
            try {
                restored.connect(checkParams);
                break;
            } catch (const DbError& e) {
                // Still being brought online by the restore that just ended.
                if (attempt >= 50 || !e.text().contains(QLatin1String("shutdown"))) throw;
                QThread::msleep(100);
            }
        }
        try {
            for (const QString& t : std::as_const(result.tables))
                result.restoredCounts.insert(t, count(restored, t));
        } catch (...) {
            restored.drop();
            throw;
        }
        restored.drop();
    } catch (const DbError& e) {
        result.message = QStringLiteral("Provera kopije nije uspela: ") + errorText(e);
        removeLeftover(check);
        return result;
    }
    removeLeftover(check);

    // Compares what the backup wrote with what the restored copy holds, not with the live
    // database, where others may have changed rows since. Counts of 120 and 119 give "OPERACIJE:
    // kopirano 120, vraceno 119".
    QStringList differences;
    for (const QString& t : std::as_const(result.tables)) {
        if (!result.writtenCounts.contains(t))
            differences << t + QStringLiteral(": tabela nije u kopiji");
        else if (result.writtenCounts.value(t) != result.restoredCounts.value(t))
            differences << QStringLiteral("%1: kopirano %2, vraceno %3")
                               .arg(t)
                               .arg(result.writtenCounts.value(t))
                               .arg(result.restoredCounts.value(t));
    }
    if (!differences.isEmpty()) {
        result.message =
            QStringLiteral("Provera kopije nije uspela: ") + differences.join(QStringLiteral("; "));
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace kel
