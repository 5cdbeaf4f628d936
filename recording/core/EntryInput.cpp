/*
 * Turns typed text into checked values for the entry panels without touching a widget: a check
 * hands back either accepted values or a warning and the box to focus. Hours and operation codes
 * go through readWholeNumber, quantities through readQuantity, which works on the decimal digits
 * themselves so that no binary fraction affects the thousandths. Checks stop at the first failure,
 * so one warning is given at a time.
 */
#include "recording/core/EntryInput.h"

#include <limits>

namespace kel
{

// The -1 for unreadable text can't be told from a typed "-1"; the callers here refuse both as
// negative.
int readWholeNumber(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == text.size()) return -1;
    qint64 v = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9') return -1;
        v = v * 10 + (c - u'0');
        // Checked at each digit so that a long run can't overflow v. The limit is one above the
        // int maximum to let -2147483648 through; a positive 2147483648 is stopped by the range
        // check after the sign is applied.
        if (v > qint64(std::numeric_limits<int>::max()) + 1) return -1;
    }
    if (negative) v = -v;
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return -1;
    return int(v);
}

HoursEntry checkHoursEntry(QStringView hoursText, QStringView minutesText)
{
    HoursEntry r;
    const auto refuse = [&r](const char* text, EntryBox box) {
        r.warning = QString::fromLatin1(text);
        r.focus = box;
        return r;
    };
    const int h = readWholeNumber(hoursText);
    if (h < 0 || h > 24) return refuse("Pogresno uneta vrednost sati rada!", EntryBox::RadioSati);
    const int m = readWholeNumber(minutesText);
    if (m < 0 || m > 60) return refuse("Pogresno uneta vrednost minuta rada!", EntryBox::RadioMinuta);
    if (h + m == 0) return refuse("Unesite vrednost sati i/ili minuta rada!", EntryBox::RadioSati);
    if (h == 24 && m > 0)
        return refuse("Unesite ispravnu vrednost sati i/ili minuta rada!", EntryBox::RadioSati);
    r.accepted = true;
    r.hours = h;
    r.minutes = m;
    return r;
}

OperationCodeEntry readOperationCode(QStringView text)
{
    OperationCodeEntry r;
    r.code = readWholeNumber(text);
    // 0 passes here; checkOperationEntry refuses it if it is still the selected code.
    if (r.code < 0) {
        r.refused = true;
        r.warning = QStringLiteral("Pogresno uneta sifra operacije!");
    }
    return r;
}

QString operationLabelNone()
{
    return QStringLiteral("...");
}

QString operationLabelNotFound()
{
    return QStringLiteral("Operacija ne postoji");
}

QString operationLabelAddedSuffix()
{
    return QStringLiteral(" - dodata");
}

QuantityText readQuantity(QStringView text, const QLocale& locale)
{
    QuantityText r;
    const QString sep = locale.decimalPoint();
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto skipBlanks = [&] {
        while (i < n && text[i] == u' ')
            ++i;
    };
    auto isDigit = [&](qsizetype at) { return at < n && text[at] >= u'0' && text[at] <= u'9'; };

    skipBlanks();
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // significant digits (leading zeros dropped) and the count of digits before the point
    char digits[40];
    int count = 0;
    // "12,345" leaves digits 12345 and pointPos 2; "0,0045" leaves digits 45 and pointPos -2.
    long long pointPos = 0; // value = 0.digits × 10^pointPos
    bool anyDigit = false;
    bool pointSeen = false;
    for (;;) {
        if (isDigit(i)) {
            anyDigit = true;
            const char d = char(text[i].unicode());
            if (count == 0 && d == '0') {
                if (pointSeen)
                    --pointPos; // a zero right after the point moves the first significant digit down
            } else {
                // Digits past the buffer are dropped but still move pointPos. The result needs at
                // most 18 digits and one more for rounding, so 40 are enough.
                if (count < int(sizeof digits)) digits[count++] = d;
                if (!pointSeen) ++pointPos;
            }
            ++i;
        } else if (!pointSeen && !sep.isEmpty() && text.mid(i).startsWith(sep)) {
            pointSeen = true;
            i += sep.size();
        } else {
            break;
        }
    }
    if (!anyDigit) return r;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        bool expNegative = false;
        if (i < n && (text[i] == u'+' || text[i] == u'-')) {
            expNegative = text[i] == u'-';
            ++i;
        }
        if (!isDigit(i)) return r;
        long long e = 0;
        while (isDigit(i)) {
            // Growth stops from 100000 on, so a long exponent can't overflow while its digits are
            // still consumed.
            if (e < 100000) e = e * 10 + (text[i].unicode() - u'0');
            ++i;
        }
        pointPos += expNegative ? -e : e;
    }
    skipBlanks();
    if (i != n) return r;

    r.isNumber = true;
    // negative stays false, so "-0" is accepted, and a large exponent on a zero isn't refused for
    // size.
    if (count == 0) return r; // zero, whatever its sign
    r.negative = negative;
    if (pointPos > 15) {
        r.isNumber = false; // beyond what the quantity column holds
        return r;
    }
    // thousandths: the digits up to position pointPos + 3, rounded half away from zero on the next digit
    const long long keep = pointPos + 3;
    // Missing digits count as zeros: "12" has keep 5 and gives 12000. pointPos is at most 15 here,
    // so units stays within 10^18 and fits 64 bits. For "0,0005" keep is 0, the loop adds nothing
    // and the first digit, 5, rounds up to 1.
    qint64 units = 0;
    for (long long k = 0; k < keep; ++k)
        units = units * 10 + (k < count ? digits[k] - '0' : 0);
    if (keep >= 0 && keep < count && digits[keep] >= '5') ++units;
    r.units = negative ? -units : units;
    return r;
}

OperationEntry checkOperationEntry(int selectedOpId, QStringView quantityText, const QLocale& locale)
{
    OperationEntry r;
    if (selectedOpId < 1) {
        r.warning = QStringLiteral("Unesite ID operacije pa pritisnite Enter!");
        r.focus = EntryBox::OpId;
        r.selectAll = true;
        return r;
    }
    const QuantityText q = readQuantity(quantityText, locale);
    // The sign is tested by its flag, since "-0,0001" has units 0 and would otherwise pass.
    if (!q.isNumber || q.negative) {
        r.warning = QStringLiteral("Pogresno uneta kolicina operacije!");
        r.focus = EntryBox::Kolicina;
        return r;
    }
    r.accepted = true;
    r.quantityUnits = q.units;
    return r;
}

} // namespace kel
