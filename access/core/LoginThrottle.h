#pragma once
// Slows down password guessing at a workstation: after a few wrong passwords in a row for one login
// name, each next try of that name has to wait, twice as long each time up to a cap. Time comes from the
// caller (the program's clock), so nothing here sleeps: a try made too early is refused with the time
// still to wait.
#include <QDateTime>
#include <QHash>
#include <QString>

namespace kel
{

class LoginThrottle
{
public:
    // Wrong passwords that cost no wait, the first wait and its cap.
    static constexpr int kFreeFailures = 3;
    static constexpr qint64 kFirstWaitMs = 1000;
    static constexpr qint64 kMaxWaitMs = 60000;

    // Milliseconds `name` must still wait at `now` before it may be tried; 0 when it may.
    qint64 waitMs(const QString& name, const QDateTime& now) const;
    // A wrong password (or an unknown name) was tried at `now`.
    void failed(const QString& name, const QDateTime& now);
    // The name logged in: its count starts again.
    void succeeded(const QString& name);
    int failures(const QString& name) const;

    // The wait after `failures` wrong passwords in a row.
    static qint64 waitAfter(int failures);

private:
    // The database compares login names without their trailing blanks; folding the case as well only
    // ever throttles more.
    static QString key(const QString& name);
    struct Entry {
        int failures = 0;
        QDateTime last;
    };
    QHash<QString, Entry> m_entries;
};

} // namespace kel
