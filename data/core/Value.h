#pragma once
// A single typed database value. Decimals stay exact (scaled 64-bit integers); date-times are kept as
// local wall time, the way Firebird stores a TIMESTAMP, and compared as plain numbers.
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <cstdint>

namespace kel {

// Exact fixed-point number: units / 10^scale.
struct Decimal {
    qint64 units = 0;
    int scale = 0;

    static qint64 pow10(int n);
    // Rounds half away from zero to the given scale.
    Decimal rescaled(int newScale) const;
    double toDouble() const;
    // Shortest decimal text of a double, rounded half away from zero to `scale` places.
    static Decimal fromDouble(double v, int scale);
    QString toString() const; // plain, '.' as separator, all `scale` decimals
    friend bool operator==(const Decimal& a, const Decimal& b);
};

// Wall-clock time stamps as milliseconds counted from Julian day 0 (no time zone involved).
namespace wall {
qint64 fromDateTime(const QDateTime& dt);
qint64 fromDate(const QDate& d);
QDateTime toDateTime(qint64 ms);
inline QDate toDate(qint64 ms) { return QDate::fromJulianDay(ms / 86400000); }
constexpr qint64 msPerDay = 86400000;
} // namespace wall

class Value {
public:
    enum class Type { Null, Int, Double, Decimal, Text, Date, Timestamp };

    Value() = default;
    static Value null() { return {}; }
    static Value fromInt(qint64 v);
    static Value fromDouble(double v);
    static Value fromDecimal(Decimal d);
    static Value fromDecimal(qint64 units, int scale) { return fromDecimal(Decimal{units, scale}); }
    static Value fromText(const QString& s);
    static Value fromDate(const QDate& d);
    static Value fromDateTime(const QDateTime& dt);
    static Value fromWallMs(qint64 ms); // timestamp
    static Value fromVariant(const QVariant& v);

    Type type() const { return m_type; }
    bool isNull() const { return m_type == Type::Null; }

    // Conversions; a null converts to 0, empty text or an invalid date.
    qint64 toInt() const;
    double toDouble() const;
    Decimal toDecimal(int scale) const;
    QString toString() const;
    QDate toDate() const;
    QDateTime toDateTime() const;
    qint64 wallMs() const; // date-times and dates only
    Decimal decimal() const { return Decimal{m_int, m_scale}; } // Decimal values only
    QVariant toVariant() const;

    bool operator==(const Value& o) const;
    bool operator!=(const Value& o) const { return !(*this == o); }

private:
    Type m_type = Type::Null;
    qint64 m_int = 0; // Int, Decimal units, Date/Timestamp wall ms
    double m_double = 0;
    int m_scale = 0;
    QString m_text;
};

} // namespace kel
