// A statement's values: parameters into the input message, cells out of a fetched row.
#include "data/core/Firebird.h"
#include "data/core/FirebirdCall.h"
#include "data/core/PreparedStatement.h"

#include <firebird/Interface.h>

#include <QByteArray>
#include <algorithm>
#include <cstring>

using namespace Firebird;

namespace kel
{

namespace
{

using fb::call;

constexpr int kMjdToJulian = 2400001; // Firebird counts dates from 1858-11-17
constexpr int kUtf8 = 4;

// The date half counts days and the time half counts ticks of 1/10000 second, so dividing by 10
// yields milliseconds and drops the last digit. Date 0 with 36000000 ticks becomes Julian day
// 2400001 plus 3600000 ms, one in the morning.
qint64 decodeTimestamp(const unsigned char* p)
{
    ISC_DATE d;
    ISC_TIME t;
    std::memcpy(&d, p, sizeof d);
    std::memcpy(&t, p + sizeof d, sizeof t);
    return (qint64(d) + kMjdToJulian) * wall::msPerDay + qint64(t) / 10;
}

// Inverse of decodeTimestamp: the date goes first and the time right behind it, the layout of an
// ISC_TIMESTAMP.
void encodeTimestamp(unsigned char* p, qint64 ms)
{
    qint64 day = ms / wall::msPerDay;
    qint64 rest = ms % wall::msPerDay;
    // C++ division truncates toward zero, but the time of day must not be negative. For ms = -1
    // the day is 0 and the rest -1, which becomes day -1 with 86399999 ms.
    if (rest < 0) {
        rest += wall::msPerDay;
        --day;
    }
    const ISC_DATE d = ISC_DATE(day - kMjdToJulian);
    const ISC_TIME t = ISC_TIME(rest * 10);
    std::memcpy(p, &d, sizeof d);
    std::memcpy(p + sizeof d, &t, sizeof t);
}

} // namespace

// Works in two passes, since offsets are known only once each parameter has a type and length: the
// first describes a message that fits the current values, the second writes them into it. A name
// used at several positions has its value written at each, through positionToName.
void Statement::fillInput()
{
    call([&](ThrowStatusWrapper& st) {
        const unsigned count = m_inMeta->getCount(&st);
        // Without parameters the old description and buffer stay as they are.
        if (count == 0) return;
        IMetadataBuilder* b = m_inMeta->getBuilder(&st);
        std::vector<QByteArray> texts(count);
        for (unsigned i = 0; i < count; ++i) {
            const Value& v = m_paramValues[size_t(m_p->positionToName[i])];
            switch (v.type()) {
            case Value::Type::Null: {
                // A null has no type of its own, so it keeps the one already described for this
                // position. The low bit marks a type as nullable, as the + 1 does in the other
                // cases.
                const unsigned t = m_inMeta->getType(&st, i);
                b->setType(&st, i, t | 1);
                break;
            }
            case Value::Type::Int:
                b->setType(&st, i, SQL_INT64 + 1);
                b->setLength(&st, i, sizeof(ISC_INT64));
                b->setScale(&st, i, 0);
                break;
            case Value::Type::Decimal:
                b->setType(&st, i, SQL_INT64 + 1);
                b->setLength(&st, i, sizeof(ISC_INT64));
                // Firebird writes scale as a negative power of ten: 12.34 is held as units 1234
                // with scale 2 and is described here with -2.
                b->setScale(&st, i, -v.decimal().scale);
                break;
            case Value::Type::Double:
                b->setType(&st, i, SQL_DOUBLE + 1);
                b->setLength(&st, i, sizeof(double));
                b->setScale(&st, i, 0);
                break;
            case Value::Type::Text:
                // The encoded bytes are kept because the first pass needs their count and the
                // second their content.
                texts[i] = v.toString().toUtf8();
                b->setType(&st, i, SQL_VARYING + 1);
                // The length counts UTF-8 bytes, not characters, and leaves out the two-byte
                // length prefix. Empty text is still described with length 1, while the prefix
                // written later says 0.
                b->setLength(&st, i, unsigned(std::max<qsizetype>(texts[i].size(), 1)));
                b->setCharSet(&st, i, kUtf8);
                b->setScale(&st, i, 0);
                break;
            case Value::Type::Date:
                b->setType(&st, i, SQL_TYPE_DATE + 1);
                b->setLength(&st, i, sizeof(ISC_DATE));
                b->setScale(&st, i, 0);
                break;
            case Value::Type::Timestamp:
                b->setType(&st, i, SQL_TIMESTAMP + 1);
                b->setLength(&st, i, sizeof(ISC_TIMESTAMP));
                b->setScale(&st, i, 0);
                break;
            }
        }
        IMessageMetadata* meta = b->getMetadata(&st);
        // The builder is finished with once it has produced the metadata; that object now supplies
        // the offsets below.
        b->release();
        // Zero filling clears the bytes of the previous execution, so a null parameter, whose data
        // is not written, leaves zeros.
        m_inBuf.assign(meta->getMessageLength(&st), 0);
        for (unsigned i = 0; i < count; ++i) {
            const Value& v = m_paramValues[size_t(m_p->positionToName[i])];
            unsigned char* p = m_inBuf.data() + meta->getOffset(&st, i);
            // Each field has a separate 16-bit indicator at its own offset; -1 means null.
            short* nullInd = reinterpret_cast<short*>(m_inBuf.data() + meta->getNullOffset(&st, i));
            *nullInd = v.isNull() ? -1 : 0;
            switch (v.type()) {
            case Value::Type::Null:
                break;
            case Value::Type::Int: {
                const ISC_INT64 x = v.toInt();
                std::memcpy(p, &x, sizeof x);
                break;
            }
            case Value::Type::Decimal: {
                const ISC_INT64 x = v.decimal().units;
                std::memcpy(p, &x, sizeof x);
                break;
            }
            case Value::Type::Double: {
                const double x = v.toDouble();
                std::memcpy(p, &x, sizeof x);
                break;
            }
            case Value::Type::Text: {
                // A varying field starts with a 16-bit byte count, followed directly by the text
                // without a terminator.
                const unsigned short len = static_cast<unsigned short>(texts[i].size());
                std::memcpy(p, &len, sizeof len);
                std::memcpy(p + sizeof len, texts[i].constData(), len);
                break;
            }
            case Value::Type::Date: {
                // Wall time counts from Julian day 0, so 2000-01-01 is day 2451545 and is sent as
                // 51544.
                const ISC_DATE d = ISC_DATE(v.wallMs() / wall::msPerDay - kMjdToJulian);
                std::memcpy(p, &d, sizeof d);
                break;
            }
            case Value::Type::Timestamp:
                encodeTimestamp(p, v.wallMs());
                break;
            }
        }
        // The old description had to last through the first pass, which reads types from it for
        // nulls. The statement now owns the new one, and the next call starts from it: a null that
        // follows an integer is sent as SQL_INT64.
        m_inMeta->release();
        m_inMeta = meta;
    });
}

// Reads a cell without building a Value. Text is not copied: r.text points into base and is good
// only as long as that buffer keeps this row. Dates and timestamps both come back as WallMs, and a
// null cell as a default RawCell.
RawCell Statement::raw(int column, const unsigned char* base) const
{
    RawCell r;
    const ColumnInfo& c = m_p->columns[size_t(column)];
    short nullInd;
    std::memcpy(&nullInd, base + m_p->nullOffsets[size_t(column)], sizeof nullInd);
    if (nullInd) return r;
    const unsigned char* p = base + m_p->offsets[size_t(column)];
    switch (c.sqlType) {
    case SQL_SHORT: {
        qint16 x;
        std::memcpy(&x, p, sizeof x);
        r.kind = RawCell::Integer;
        r.integer = x;
        // The sign is flipped so that the result counts decimal places: stored 1234 with column
        // scale -2 gives scale 2, meaning 12.34.
        r.scale = -c.scale;
        return r;
    }
    case SQL_LONG: {
        qint32 x;
        std::memcpy(&x, p, sizeof x);
        r.kind = RawCell::Integer;
        r.integer = x;
        r.scale = -c.scale;
        return r;
    }
    case SQL_INT64:
        std::memcpy(&r.integer, p, sizeof r.integer);
        r.kind = RawCell::Integer;
        r.scale = -c.scale;
        return r;
    case SQL_DOUBLE:
        std::memcpy(&r.real, p, sizeof r.real);
        r.kind = RawCell::Double;
        return r;
    case SQL_TEXT: {
        int len = c.length;
        // CHAR columns arrive padded with blanks to their full length. Trailing blanks that were
        // really entered go too, and an all-blank cell ends with length 0.
        while (len > 0 && p[len - 1] == ' ')
            --len;
        r.kind = RawCell::Text;
        r.text = reinterpret_cast<const char*>(p);
        r.length = len;
        return r;
    }
    case SQL_VARYING: {
        unsigned short len;
        std::memcpy(&len, p, sizeof len);
        r.kind = RawCell::Text;
        r.text = reinterpret_cast<const char*>(p + sizeof len);
        r.length = len;
        return r;
    }
    case SQL_TIMESTAMP:
        r.kind = RawCell::WallMs;
        r.integer = decodeTimestamp(p);
        return r;
    case SQL_TYPE_DATE: {
        ISC_DATE d;
        std::memcpy(&d, p, sizeof d);
        r.kind = RawCell::WallMs;
        // A date becomes midnight of its day, on the same scale as decodeTimestamp.
        r.integer = (qint64(d) + kMjdToJulian) * wall::msPerDay;
        return r;
    }
    // Booleans and times of day land here as well, though value() does convert them.
    default:
        r.kind = RawCell::Other;
        return r;
    }
}

// Reads the current row from the statement's own output buffer; the overload takes any buffer with
// the same layout.
Value Statement::value(int column) const
{
    return value(column, m_outBuf.data());
}

// Follows the same steps as raw(), but the text is decoded into a QString, so the result outlives
// the row buffer.
Value Statement::value(int column, const unsigned char* base) const
{
    const ColumnInfo& c = m_p->columns[size_t(column)];
    short nullInd;
    std::memcpy(&nullInd, base + m_p->nullOffsets[size_t(column)], sizeof nullInd);
    if (nullInd) return {};
    const unsigned char* p = base + m_p->offsets[size_t(column)];
    // Shared by the three integer widths. A negative column scale marks a NUMERIC and keeps it
    // exact: 1234 with scale -2 becomes Decimal 12.34. Scale 0 gives a plain Int.
    auto integer = [&](qint64 x) {
        return c.scale < 0 ? Value::fromDecimal(x, -c.scale) : Value::fromInt(x);
    };
    switch (c.sqlType) {
    case SQL_SHORT: {
        qint16 x;
        std::memcpy(&x, p, sizeof x);
        return integer(x);
    }
    case SQL_LONG: {
        qint32 x;
        std::memcpy(&x, p, sizeof x);
        return integer(x);
    }
    case SQL_INT64: {
        qint64 x;
        std::memcpy(&x, p, sizeof x);
        return integer(x);
    }
    case SQL_DOUBLE: {
        double x;
        std::memcpy(&x, p, sizeof x);
        return Value::fromDouble(x);
    }
    case SQL_BOOLEAN:
        // Value has no boolean type, so truth is carried as 1 or 0.
        return Value::fromInt(*p ? 1 : 0);
    case SQL_TEXT: {
        int len = c.length;
        while (len > 0 && p[len - 1] == ' ')
            --len;
        return Value::fromText(QString::fromUtf8(reinterpret_cast<const char*>(p), len));
    }
    case SQL_VARYING: {
        unsigned short len;
        std::memcpy(&len, p, sizeof len);
        return Value::fromText(QString::fromUtf8(reinterpret_cast<const char*>(p + sizeof len), len));
    }
    case SQL_TIMESTAMP:
        return Value::fromWallMs(decodeTimestamp(p));
    case SQL_TYPE_DATE: {
        ISC_DATE d;
        std::memcpy(&d, p, sizeof d);
        // Built as a Date, not a Timestamp; Value::operator== treats the two as different.
        return Value::fromDate(QDate::fromJulianDay(qint64(d) + kMjdToJulian));
    }
    case SQL_TYPE_TIME: {
        ISC_TIME t;
        std::memcpy(&t, p, sizeof t);
        // Times have no Value type either and become text: 450000000 ticks are 45000000 ms, shown
        // as 12:30:00. Fractions of a second are dropped.
        return Value::fromText(
            QTime::fromMSecsSinceStartOfDay(int(t / 10)).toString(QStringLiteral("HH:mm:ss")));
    }
    // A column type not handled above reads as null, the same as an empty cell.
    default:
        return {};
    }
}

} // namespace kel
