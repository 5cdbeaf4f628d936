// The entry boxes' numbers: whole numbers of the hours and code boxes and quantities with the workstation's
// decimal separator. Any text reads without a crash; the results agree with a plain reference for texts of
// the usual shapes, and the checks of a save never accept what they must refuse.
#include "FuzzText.h"

#include "recording/core/EntryInput.h"

#include <QRegularExpression>

using namespace kel;

namespace
{

// Whole numbers: blanks, a sign, ASCII digits, within 32 bits; -1 otherwise.
int referenceWhole(const QString& text)
{
    // \z, unlike $, does not match before a final line feed, so "12\n" is refused. Blanks may lead
    // but not follow.
    static const QRegularExpression re(QStringLiteral("^ *([+-]?)([0-9]+)\\z"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch()) return -1;
    QString digits = m.captured(2);
    // Leading zeros go so that the length test below counts significant digits; "00012" is 12, and
    // "000" keeps one zero.
    while (digits.size() > 1 && digits.front() == u'0')
        digits.remove(0, 1);
    // Ten digits are enough for any 32-bit number and cannot overflow toLongLong; 9999999999
    // passes here and fails the range test.
    if (digits.size() > 10) return -1;
    qint64 v = digits.toLongLong();
    // The sign comes before the range test, because -2147483648 fits an int and 2147483648 does
    // not.
    if (m.captured(1) == QLatin1String("-")) v = -v;
    if (v < INT_MIN || v > INT_MAX) return -1;
    return int(v);
}

// Quantities written as [blanks][sign]digits[separator digits][blanks] with at most 15 integer digits:
// thousandths rounded half away from zero on the fourth decimal.
bool referenceQuantity(const QString& text, const QString& sep, QuantityText& out)
{
    // Built on each call because the separator varies by locale. It is escaped, since a bare "."
    // would match any character. The digits after it may be missing, so "12." reads as 12.
    const QRegularExpression re(
        QStringLiteral("^ *([+-]?)([0-9]+)(?:%1([0-9]*))? *\\z").arg(QRegularExpression::escape(sep)));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch()) return false;
    QString whole = m.captured(2);
    while (whole.size() > 1 && whole.front() == u'0')
        whole.remove(0, 1);
    // Fifteen digits times 1000 stay within 64 bits. False means the reference has no opinion, and
    // the caller then skips the comparison.
    if (whole.size() > 15) return false;
    const QString frac = m.captured(3);
    qint64 units = whole.toLongLong() * 1000;
    // Missing decimals count as zero: with a comma as separator, "1,5" gives 1000 + 500 = 1500.
    for (int i = 0; i < 3; ++i)
        units += (i < frac.size() ? frac[i].unicode() - u'0' : 0) * (i == 0 ? 100 : i == 1 ? 10 : 1);
    if (frac.size() > 3 && frac[3] >= u'5') ++units;
    // The sign follows the digits as written, not the rounded units: "-0.0001" is negative with
    // units 0, while "-0.000" is not negative.
    bool anyNonZero = false;
    for (QChar c : m.captured(2) + frac)
        if (c != u'0') anyNonZero = true;
    out.isNumber = true;
    out.negative = anyNonZero && m.captured(1) == QLatin1String("-");
    out.units = out.negative ? -units : units;
    return true;
}

QString show(const QuantityText& q)
{
    return QStringLiteral("number %1 negative %2 units %3").arg(q.isNumber).arg(q.negative).arg(q.units);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    static const QLocale locales[] = {QLocale::c(), QLocale(QStringLiteral("sr_Latn_RS")),
                                      QLocale(QStringLiteral("de_DE")), QLocale(QStringLiteral("ar_EG")),
                                      QLocale(QStringLiteral("fa_IR"))};
    const QLocale& locale = locales[in.ConsumeIntegralInRange(0, 4)];
    const QString sep = locale.decimalPoint();
    // Digits are repeated to make numbers frequent. The locale's own separator is appended, as it
    // need not be a point or a comma.
    const QString alphabet = QStringLiteral("0123456789000999  +-eE.,") + sep;
    const QString a = fuzz::text(in, in.ConsumeBool() ? 40 : 2000, alphabet);
    const QString b = fuzz::text(in, 40, alphabet);
    const QString where = fuzz::show(a) + QLatin1String(" / ") + fuzz::show(b);

    const int whole = readWholeNumber(a);
    if (whole != referenceWhole(a))
        fuzz::mismatch("readWholeNumber",
                       where + QStringLiteral(": %1 against %2").arg(whole).arg(referenceWhole(a)));

    const HoursEntry h = checkHoursEntry(a, b);
    if (h.accepted) {
        // Sixty minutes pass, but 24 hours pass just with zero minutes, and an entry of no time at
        // all must be refused. Accepted values must equal what readWholeNumber() gives for the
        // same texts.
        if (h.hours < 0 || h.hours > 24 || h.minutes < 0 || h.minutes > 60 || h.hours + h.minutes == 0 ||
            (h.hours == 24 && h.minutes > 0) || h.hours != whole || h.minutes != readWholeNumber(b))
            fuzz::mismatch("hours entry accepted", where);
    } else if (h.warning.isEmpty() || h.focus == EntryBox::None) {
        fuzz::mismatch("hours entry refused without a warning", where);
    }

    const OperationCodeEntry code = readOperationCode(a);
    // Every negative number is refused, not just the -1 of unreadable text.
    if (code.code != whole || code.refused != (whole < 0)) fuzz::mismatch("operation code", where);

    const QuantityText q = readQuantity(a, locale);
    QuantityText want;
    if (referenceQuantity(a, sep, want)) {
        if (q.isNumber != want.isNumber || q.negative != want.negative || q.units != want.units)
            fuzz::mismatch("readQuantity",
                           where + QLatin1String(": ") + show(q) + QLatin1String(" against ") + show(want));
    }
    // The check runs one way: an accepted entry must carry the same non-negative quantity that
    // readQuantity() found in this text, while a refusal is not compared with anything.
    const OperationEntry op = checkOperationEntry(in.ConsumeIntegralInRange(-2, 5), a, locale);
    if (op.accepted && (op.quantityUnits < 0 || !q.isNumber || q.negative || op.quantityUnits != q.units))
        fuzz::mismatch("operation entry accepted", where);
    return 0;
}
