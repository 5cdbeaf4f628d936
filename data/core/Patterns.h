#pragma once
// Display patterns of numbers and date-times.
//
// Number patterns have up to three sections separated by ';': positive values; negative values; zero.
// In a section:
//   0      a digit place that is always shown;
//   #      a digit place shown only when the value has a significant digit there;
//   ,      anywhere in the section: group the integer digits by thousands (the comma itself is not shown);
//   .      the position of the decimal separator (only the first one counts);
//   '..' ".."  literal text, shown without the quotes;
//   any other character is shown as it is.
// A digit place between the first and the last '0' behaves like '0'. Integer digits that do not fit the
// integer places are all shown at the first place. The decimal separator appears only when decimals follow.
// The value is rounded half away from zero to the number of decimal places of the section chosen (for a
// double this works on the shortest decimal text that reads back as the same double). A value that rounds to
// zero is shown through the zero section. A negative value shown through the negative section gets no
// automatic minus (the section writes its own); shown through the first section (one section only, or an
// empty negative section) it is prefixed with '-'. A missing or empty section falls back to the first one.
// So a zero section made only of '#' shows zero as an empty text. Scientific notation is not supported.
// The decimal and grouping characters are the workstation's (a QLocale), never the ones in the pattern.
//
// Date-time patterns: d dd (day), ddd dddd (day name), ddddd dddddd (short, long date), m mm (month),
// mmm mmmm (month name), yy yyyy (year), h hh (hour), n nn (minutes; m and mm right after an hour also
// mean minutes), s ss (seconds), z zzz (milliseconds), AMPM (the workstation's AM/PM designator), AM/PM and
// A/P (written in the letter case of the pattern), c (default rendering), t tt (short time), quoted text.
// An hour is on the 12-hour clock (12 for midnight and noon) when an AM/PM mark follows it before the next
// hour. Any other character is shown as it is.
//
// Empty patterns give the default rendering:
//   double:    up to 15 significant digits, trailing zeros dropped, no grouping, the workstation's decimal
//              separator; scientific form (1,5E-7, 1E20) below 0.00001 or above 15 integer digits;
//   decimal:   the exact value, trailing decimal zeros dropped, no grouping;
//   date-time: the workstation's short date, a blank and its short time; at exactly midnight the date alone.
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringView>
#include <QTime>

#include <vector>

namespace kel
{

namespace detail
{
struct NumberDigits; // the decimal digits of one value
}

// The characters a workstation uses in numbers. Fetch once when formatting many cells.
struct NumberSymbols {
    QString decimal = QStringLiteral(".");
    QString group = QStringLiteral(",");

    static NumberSymbols fromLocale(const QLocale& locale);
};

class NumberPattern
{
public:
    NumberPattern() = default; // the empty pattern
    static NumberPattern parse(QStringView pattern);

    bool isEmpty() const { return m_sectionCount == 0; }
    QString text() const { return m_text; }

    QString format(double value, const NumberSymbols& symbols) const;
    QString format(double value, const QLocale& locale) const;
    // An exact decimal: units / 10^scale (scale 0..18).
    QString formatDecimal(qint64 units, int scale, const NumberSymbols& symbols) const;
    QString formatDecimal(qint64 units, int scale, const QLocale& locale) const;

private:
    using Digits = detail::NumberDigits;
    enum class TokenKind : quint8 { Digit, Point, Literal };
    struct Token {
        TokenKind kind;
        int literalStart = 0; // Literal: text in m_literals
        int literalLength = 0;
    };
    struct Section {
        std::vector<Token> tokens;
        int intPlaces = 0; // digit places before the decimal point
        int minInt = 0;    // integer digits always shown
        int decPlaces = 0; // digit places after the decimal point
        int minDec = 0;    // decimals always shown
        bool grouping = false;
        bool present = false; // the section has any text
    };

    static Section parseSection(QStringView text, QString& literals);
    const Section& pick(int wanted) const;
    QString render(Digits& digits, const NumberSymbols& symbols) const;
    void renderSection(const Section& s, const Digits& d, const NumberSymbols& sym, QString& out) const;

    QString m_text;
    QString m_literals;
    Section m_sections[3];
    int m_sectionCount = 0;
};

QString formatNumber(double value, QStringView pattern, const QLocale& locale);
QString formatDecimal(qint64 units, int scale, QStringView pattern, const QLocale& locale);
QString defaultNumberText(double value, const NumberSymbols& symbols);
QString defaultDecimalText(qint64 units, int scale, const NumberSymbols& symbols);

class DateTimePattern
{
public:
    DateTimePattern() = default; // the empty pattern
    static DateTimePattern parse(QStringView pattern);

    bool isEmpty() const { return m_tokens.empty(); }
    QString text() const { return m_text; }

    // Date and wall-clock time of day, no time zone involved.
    QString format(const QDate& date, const QTime& time, const QLocale& locale) const;
    QString format(const QDateTime& value, const QLocale& locale) const
    {
        return format(value.date(), value.time(), locale);
    }

private:
    enum class Kind : quint8 {
        Literal,
        Day,
        Day2,
        DayShortName,
        DayLongName,
        ShortDate,
        LongDate,
        Month,
        Month2,
        MonthShortName,
        MonthLongName,
        Year2,
        Year4,
        Hour,
        Hour2,
        Minute,
        Minute2,
        Second,
        Second2,
        Msec,
        Msec3,
        AmPmLocale,  // AMPM
        AmPmLiteral, // AM/PM or A/P: text holds the AM form, text2 the PM form
        Default,     // c
        ShortTime,   // t, tt
    };
    struct Token {
        Kind kind;
        bool twelveHour = false; // hours
        QString text;
        QString text2;
    };

    QString m_text;
    std::vector<Token> m_tokens;
};

QString formatDateTime(const QDateTime& value, QStringView pattern, const QLocale& locale);
QString defaultDateTimeText(const QDate& date, const QTime& time, const QLocale& locale);
QString defaultDateText(const QDate& date, const QLocale& locale);

} // namespace kel
