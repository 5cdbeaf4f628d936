/*
 * Moves rows from a fetching thread to a decoding one in batches. The caller fills m_filling
 * through slot() and commit(); send() queues it in m_full, and run() decodes it outside the lock
 * and hands the buffer back through m_empty. While the worker runs, one mutex guards both lists,
 * m_closed and m_failure, and one condition variable wakes either side.
 */
#include "data/core/RowPipe.h"

namespace kel
{

// Rounds up to a multiple of 8: a 13-byte row gives 20 & ~7 = 16, and 16 stays 16.
RowPipe::RowPipe(std::size_t rowLength) : m_stride((rowLength + 7) & ~std::size_t(7)) {}

RowPipe::~RowPipe()
{
    abandon();
}

unsigned char* RowPipe::slot()
{
    if (!m_filling.bytes) m_filling = takeEmpty();
    return m_filling.bytes.get() + m_filling.rows * m_stride;
}

bool RowPipe::commit()
{
    if (++m_filling.rows < kBatchRows) return true;
    return send();
}

void RowPipe::finish()
{
    if (m_filling.rows > 0) send();
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
    }
    m_changed.notify_all();
    join();
    if (m_failure) std::rethrow_exception(m_failure);
}

void RowPipe::decodeHere(const Decode& decode)
{
    if (m_filling.rows > 0) {
        m_full.push_back(std::move(m_filling));
        m_filling = Batch();
    }
    for (const Batch& batch : m_full)
        for (std::size_t r = 0; r < batch.rows; ++r)
            decode(batch.bytes.get() + r * m_stride);
    m_full.clear();
}

void RowPipe::abandon()
{
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_full.clear();
    }
    m_changed.notify_all();
    join();
}

void RowPipe::start(Decode decode)
{
    m_worker = std::thread([this, decode = std::move(decode)] { run(decode); });
}

void RowPipe::run(const Decode& decode)
{
    try {
        for (;;) {
            Batch batch;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [this] { return !m_full.empty() || m_closed; });
                // Closing alone does not end the loop: batches still queued are decoded first,
                // which finish() relies on.
                if (m_full.empty()) return;
                batch = std::move(m_full.front());
                m_full.pop_front();
            }
            m_changed.notify_all();
            for (std::size_t r = 0; r < batch.rows; ++r)
                decode(batch.bytes.get() + r * m_stride);
            batch.rows = 0;
            std::lock_guard lock(m_mutex);
            m_empty.push_back(std::move(batch));
        }
    } catch (...) {
        std::lock_guard lock(m_mutex);
        m_failure = std::current_exception();
        // Besides dropping the queue, a failure must wake a commit() waiting for room, which then
        // returns false.
        m_full.clear();
        m_closed = true;
        m_changed.notify_all();
    }
}

RowPipe::Batch RowPipe::takeEmpty()
{
    std::lock_guard lock(m_mutex);
    if (m_empty.empty())
        return Batch{std::make_unique_for_overwrite<unsigned char[]>(kBatchRows * m_stride), 0};
    Batch b = std::move(m_empty.back());
    m_empty.pop_back();
    return b;
}

bool RowPipe::send()
{
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_full.size() < kBatchesAhead || m_failure; });
        if (m_failure) return false;
        m_full.push_back(std::move(m_filling));
    }
    // Moving a Batch empties its bytes but leaves rows as it was, so without this reset slot()
    // would not begin at row 0.
    m_filling = Batch();
    m_changed.notify_all();
    return true;
}

void RowPipe::join()
{
    if (m_worker.joinable()) m_worker.join();
}

} // namespace kel
