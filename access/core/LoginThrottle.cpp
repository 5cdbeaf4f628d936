#include "access/core/LoginThrottle.h"

#include <QtGlobal>

namespace kel
{

QString LoginThrottle::key(const QString& name)
{
    QString k = name;
    while (!k.isEmpty() && k.back() == QLatin1Char(' '))
        k.chop(1);
    return k.toCaseFolded();
}

qint64 LoginThrottle::waitAfter(int failures)
{
    if (failures < kFreeFailures) return 0;
    const int doublings = failures - kFreeFailures;
    if (doublings >= 30) return kMaxWaitMs;
    return qMin(kFirstWaitMs << doublings, kMaxWaitMs);
}

qint64 LoginThrottle::waitMs(const QString& name, const QDateTime& now) const
{
    const auto it = m_entries.constFind(key(name));
    if (it == m_entries.cend()) return 0;
    const qint64 wait = waitAfter(it->failures);
    // As the idle check does, a clock set back counts the distance: the wait never lasts longer than it
    // would have.
    const qint64 passed = qAbs(it->last.msecsTo(now));
    return passed >= wait ? 0 : wait - passed;
}

void LoginThrottle::failed(const QString& name, const QDateTime& now)
{
    // Many names each tried once should not grow the table without end: names whose wait is over and
    // that are still below the free tries are the ones to forget.
    if (m_entries.size() >= 10000) {
        for (auto it = m_entries.begin(); it != m_entries.end();)
            if (it->failures < kFreeFailures)
                it = m_entries.erase(it);
            else
                ++it;
    }
    Entry& e = m_entries[key(name)];
    ++e.failures;
    e.last = now;
}

void LoginThrottle::succeeded(const QString& name)
{
    m_entries.remove(key(name));
}

int LoginThrottle::failures(const QString& name) const
{
    return m_entries.value(key(name)).failures;
}

} // namespace kel
