// The pipe that hands fetched rows to a second decoding thread: every row arrives once and in order, a
// failure of the decoding side stops the fetch and reaches the caller, and a fetch that fails or ends
// early leaves no thread behind.
#include "data/core/RowPipe.h"

#include <QtTest>
#include <atomic>
#include <cstring>
#include <stdexcept>

using namespace kel;

namespace
{
// Rows of 12 bytes (not a multiple of 8: the pipe aligns them), holding their number.
constexpr std::size_t kRowLength = 12;

void put(RowPipe& pipe, int n)
{
    unsigned char* slot = pipe.slot();
    std::memset(slot, 0xab, kRowLength);
    std::memcpy(slot, &n, sizeof n);
}

int numberOf(const unsigned char* row)
{
    int n;
    std::memcpy(&n, row, sizeof n);
    return n;
}
} // namespace

class TestRowPipe : public QObject
{
    Q_OBJECT

private slots:
    // Rows committed before the thread starts, while it runs, across many batches and a last partial one.
    void everyRowOnceInOrder_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("startAt"); // -1: never started, decoded on the caller's thread
        QTest::newRow("short, decoded here") << 700 << -1;
        QTest::newRow("started at once") << 1 << 0;
        QTest::newRow("started after some batches") << 20000 << 1792;
        QTest::newRow("started on the last row") << 3585 << 3584;
    }
    void everyRowOnceInOrder()
    {
        QFETCH(int, rows);
        QFETCH(int, startAt);
        std::vector<int> seen;
        const RowPipe::Decode decode = [&seen](const unsigned char* row) { seen.push_back(numberOf(row)); };
        RowPipe pipe(kRowLength);
        for (int n = 0; n < rows; ++n) {
            put(pipe, n);
            QVERIFY(pipe.commit());
            if (n == startAt) pipe.start(decode);
        }
        if (pipe.started())
            pipe.finish();
        else
            pipe.decodeHere(decode);
        QCOMPARE(int(seen.size()), rows);
        for (int n = 0; n < rows; ++n)
            QCOMPARE(seen[size_t(n)], n);
    }

    // The decoding side fails: the fetching side is told (it may stop fetching) and finish() rethrows.
    void decodingFailureReachesTheCaller()
    {
        RowPipe pipe(kRowLength);
        pipe.start([](const unsigned char* row) {
            if (numberOf(row) == 1000) throw std::runtime_error("bad row");
        });
        bool refused = false;
        for (int n = 0; n < 200000 && !refused; ++n) {
            put(pipe, n);
            refused = !pipe.commit();
        }
        QVERIFY(refused);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, pipe.finish());
    }

    // The fetch fails half-way: the pipe ends without decoding the rest and without waiting for it.
    void abandonedWhileDecoding()
    {
        std::atomic<int> decoded{0};
        {
            RowPipe pipe(kRowLength);
            pipe.start([&decoded](const unsigned char*) {
                QThread::usleep(50);
                ++decoded;
            });
            for (int n = 0; n < 4000; ++n) {
                put(pipe, n);
                QVERIFY(pipe.commit());
            }
        } // destroyed without finish()
        QVERIFY(decoded < 4000);
    }
};

QTEST_APPLESS_MAIN(TestRowPipe)
#include "tst_rowpipe.moc"
