/*
 * Runs one SQL statement through the Firebird client in a single execute call, with message
 * layouts built by the program instead of obtained from a prepare. The parameters are described
 * and copied into an input buffer, the requested kinds shape an output buffer, and after the call
 * that buffer is decoded into values. Layout must come before data, since the offsets are known
 * only from the finished metadata. Client calls go through call(), so their failures arrive as
 * DbError.
 */
#include "data/core/OneTrip.h"

#include "data/core/FirebirdCall.h"
#include "data/core/ReadingViews.h"

#include <firebird/Interface.h>

#include <QByteArray>
#include <cstring>

using namespace Firebird;

namespace kel
{

namespace
{

using fb::call;
using fb::master;

constexpr unsigned kUtf8 = 4;
// 255 characters of up to four bytes make 1020 bytes; each text output reserves that much room in
// the buffer.
constexpr unsigned kTextBytes = 4 * 255; // the longest text a procedure of the program returns, in UTF-8

// A message of `count` values described by `describe(builder, i)`, with its buffer.
struct Message {
    // Owned by the message and released in its destructor. It stays null when there are no values
    // to describe, and execute is then given null pointers for that side.
    IMessageMetadata* meta = nullptr;
    std::vector<unsigned char> buffer;
    ~Message()
    {
        if (meta) meta->release();
    }
};

// The builder is released on both paths, and the exception is passed on so that call() can still
// translate it. The buffer is sized last, because the message length depends on the finished
// layout.
template <typename F> void build(Message& m, unsigned count, F&& describe)
{
    call([&](ThrowStatusWrapper& st) {
        IMetadataBuilder* b = master()->getMetadataBuilder(&st, count);
        try {
            for (unsigned i = 0; i < count; ++i)
                describe(st, b, i);
            m.meta = b->getMetadata(&st);
        } catch (...) {
            b->release();
            throw;
        }
        b->release();
        m.buffer.assign(m.meta->getMessageLength(&st), 0);
    });
}

} // namespace

std::vector<Value> executeOnce(Database& db, Transaction& tra, const QString& sql,
                               const std::vector<Value>& params, const std::vector<OutKind>& outputs)
{
    db.ensureConnected();
    const QByteArray text = (db.readsThroughViews() ? throughReadingViews(sql) : sql).toUtf8();
    // Holds the UTF-8 bytes between the two passes: the first needs their length for the layout,
    // the second copies them.
    std::vector<QByteArray> texts(params.size());
    Message in, out;
    if (!params.empty()) {
        build(in, unsigned(params.size()), [&](ThrowStatusWrapper& st, IMetadataBuilder* b, unsigned i) {
            const Value& v = params[i];
            if (v.type() == Value::Type::Int) {
                // The added 1 is the type code's nullable bit; it makes the engine heed the null
                // indicator written below.
                b->setType(&st, i, SQL_INT64 + 1);
                b->setLength(&st, i, sizeof(ISC_INT64));
                b->setScale(&st, i, 0);
            } else {
                texts[i] = v.isNull() ? QByteArray() : v.toString().toUtf8();
                b->setType(&st, i, SQL_VARYING + 1);
                // Declares at least one byte, so a null or empty text still gets a usable column;
                // its real length of 0 travels in the data.
                b->setLength(&st, i, unsigned(std::max<qsizetype>(texts[i].size(), 1)));
                b->setCharSet(&st, i, kUtf8);
            }
        });
        call([&](ThrowStatusWrapper& st) {
            for (unsigned i = 0; i < params.size(); ++i) {
                unsigned char* p = in.buffer.data() + in.meta->getOffset(&st, i);
                // Firebird's null indicator is a short: -1 means null, 0 means a value is there.
                // For a null the data bytes stay zero from build().
                const short null = params[i].isNull() ? -1 : 0;
                std::memcpy(in.buffer.data() + in.meta->getNullOffset(&st, i), &null, sizeof null);
                if (null) continue;
                if (params[i].type() == Value::Type::Int) {
                    const ISC_INT64 n = params[i].toInt();
                    std::memcpy(p, &n, sizeof n);
                } else {
                    // A varying text is a two-byte length followed by its bytes, without a
                    // terminator. "abc" is stored as the length 3 and three bytes. memcpy is used
                    // because the buffer is plain bytes.
                    const auto length = static_cast<unsigned short>(texts[i].size());
                    std::memcpy(p, &length, sizeof length);
                    std::memcpy(p + sizeof length, texts[i].constData(), length);
                }
            }
        });
    }
    if (!outputs.empty()) {
        build(out, unsigned(outputs.size()), [&](ThrowStatusWrapper& st, IMetadataBuilder* b, unsigned i) {
            if (outputs[i] == OutKind::Int) {
                b->setType(&st, i, SQL_INT64 + 1);
                b->setLength(&st, i, sizeof(ISC_INT64));
                b->setScale(&st, i, 0);
            } else {
                b->setType(&st, i, SQL_VARYING + 1);
                b->setLength(&st, i, kTextBytes);
                b->setCharSet(&st, i, kUtf8);
            }
        });
    }
    ITransaction* th = tra.handle();
    try {
        call([&](ThrowStatusWrapper& st) {
            // A statement length of 0 tells the client to read up to the terminating zero, which
            // QByteArray guarantees.
            db.handle()->execute(&st, th, 0, text.constData(), 3, in.meta,
                                 in.meta ? in.buffer.data() : nullptr, out.meta,
                                 out.meta ? out.buffer.data() : nullptr);
        });
    } catch (const DbError& e) {
        db.rethrow(e);
    }
    std::vector<Value> values;
    if (!out.meta) return values;
    call([&](ThrowStatusWrapper& st) {
        for (unsigned i = 0; i < outputs.size(); ++i) {
            // Mirrors the input side: the null flag is tested before the data, which means nothing
            // for a null, and a text is read by its length prefix rather than the reserved 1020
            // bytes.
            const unsigned char* p = out.buffer.data() + out.meta->getOffset(&st, i);
            short null = 0;
            std::memcpy(&null, out.buffer.data() + out.meta->getNullOffset(&st, i), sizeof null);
            if (null) {
                values.emplace_back();
            } else if (outputs[i] == OutKind::Int) {
                ISC_INT64 n = 0;
                std::memcpy(&n, p, sizeof n);
                values.push_back(Value::fromInt(n));
            } else {
                unsigned short length = 0;
                std::memcpy(&length, p, sizeof length);
                values.push_back(Value::fromText(
                    QString::fromUtf8(reinterpret_cast<const char*>(p + sizeof length), length)));
            }
        }
    });
    return values;
}

} // namespace kel
