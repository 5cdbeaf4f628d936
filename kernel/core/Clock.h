#pragma once
// The one source of "now" and "today"; tests set and move it.
#include <QDateTime>

namespace kel {

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    QDate today() const { return now().date(); }
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

// A clock that stands still until told to move, or moves on by a step at every reading (for work that
// reads the time while it runs).
class ManualClock final : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 12, 14), QTime(9, 0))) : m_now(std::move(start)) {}
    QDateTime now() const override
    {
        const QDateTime t = m_now;
        if (m_stepMs) m_now = m_now.addMSecs(m_stepMs);
        return t;
    }
    void set(const QDateTime& t) { m_now = t; }
    void advanceSecs(qint64 s) { m_now = m_now.addSecs(s); }
    void setStepMs(qint64 ms) { m_stepMs = ms; }

private:
    mutable QDateTime m_now;
    qint64 m_stepMs = 0;
};

} // namespace kel
