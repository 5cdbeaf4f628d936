/*
 * Stores a workstation's connection settings, with the account's password kept out of them in a
 * file of its own. The password file is written first, through a temporary file renamed into
 * place, and the settings then record its absolute path. Failures in the file step come back as
 * text, which the settings step turns into an exception.
 */
#include "admin/core/WorkstationSetup.h"

#include "kernel/core/SettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace kel
{

QString writePrivateFile(const QString& path, const QByteArray& contents)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return QStringLiteral("cannot make the folder ") + info.absolutePath();
    // A new file beside the old one, made with the owner's rights only, then moved over it.
    const QByteArray tmp =
        QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.') +
                          QUuid::createUuid().toString(QUuid::Id128).left(8));
    // O_EXCL fails if the name already exists, even as a symbolic link, so the password never
    // lands in a file somebody else made.
    const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return QStringLiteral("cannot write %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    bool ok = ::fchmod(fd, 0600) == 0; // whatever the umask
    qsizetype done = 0;
    while (ok && done < contents.size()) {
        const ssize_t n = ::write(fd, contents.constData() + done, size_t(contents.size() - done));
        // A signal before any byte was written is no failure; a short write just moves `done`
        // forward and loops.
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += n;
    }
    // Flushed before the rename, or a crash could leave the final name on incomplete contents.
    ok = ok && ::fsync(fd) == 0;
    // Saved because close may overwrite errno.
    const int err = errno;
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(tmp.constData(), QFile::encodeName(path).constData()) == 0) return {};
    const QString why = QString::fromLocal8Bit(std::strerror(ok ? errno : err));
    ::unlink(tmp.constData());
    return QStringLiteral("cannot write %1: %2").arg(path, why);
}

QString writeWorkstation(SettingsStore& settings, const WorkstationConfig& c)
{
    QString file = c.passwordFile;
    if (file.isEmpty())
        file = QFileInfo(settings.fileName()).absolutePath() + QStringLiteral("/kelmora.password");
    file = QFileInfo(file).absoluteFilePath();
    // Throwing here leaves the settings untouched.
    const QString error = writePrivateFile(file, c.password.toUtf8() + '\n');
    if (!error.isEmpty()) throw std::runtime_error(error.toStdString());
    settings.WriteSetting(QStringLiteral("SeverName"), c.server);
    settings.WriteSetting(QStringLiteral("DatabasePath"), c.databasePath);
    settings.WriteSetting(QStringLiteral("DatabaseUser"), c.account.toUpper());
    settings.WriteSetting(QStringLiteral("DatabasePasswordFile"), file);
    if (settings.writeFailed())
        throw std::runtime_error(("cannot write " + settings.fileName()).toStdString());
    return file;
}

} // namespace kel
