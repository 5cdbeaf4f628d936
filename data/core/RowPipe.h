#pragma once
// Rows fetched on the caller's thread, decoded on another: the engine fetches straight into batches of rows
// that go over to the decoding side, at most a few batches ahead, so that the engine fetches the next rows
// while the ones before are decoded.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kel
{

class RowPipe
{
public:
    // Decodes one fetched row (the bytes the engine wrote into a slot).
    using Decode = std::function<void(const unsigned char* row)>;

    // Rows sit 8-byte aligned in a batch, as the engine's own message buffer is.
    explicit RowPipe(std::size_t rowLength);
    // Stops the decoding side without decoding what is left (see abandon()).
    ~RowPipe();
    RowPipe(const RowPipe&) = delete;
    RowPipe& operator=(const RowPipe&) = delete;

    // The caller's side: where the next row is to be fetched; commit() hands it over once it is there.
    unsigned char* slot();
    // False once the decoding side has failed: stop and let finish() report it.
    bool commit();

    // Starts the second thread, which decodes every row committed, in order, those already committed first.
    // Start it before a few thousand rows are committed: until it runs, commit() waits once the batches
    // ahead are full.
    void start(Decode decode);
    bool started() const { return m_worker.joinable(); }
    // Sends what is left and waits for every row to be decoded; rethrows a failure of the decoding side.
    void finish();
    // Decodes on the caller's thread what was committed when the second thread was never started.
    void decodeHere(const Decode& decode);
    // The caller failed: the decoding side stops without decoding the rest.
    void abandon();

private:
    static constexpr std::size_t kBatchRows = 512;
    static constexpr std::size_t kBatchesAhead = 8;

    struct Batch {
        std::unique_ptr<unsigned char[]> bytes;
        std::size_t rows = 0;
    };

    Batch takeEmpty();
    bool send();
    void join();
    void run(const Decode& decode);

    const std::size_t m_stride;
    Batch m_filling;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Batch> m_full;
    std::vector<Batch> m_empty;
    bool m_closed = false;
    std::exception_ptr m_failure;
    std::thread m_worker;
};

} // namespace kel
