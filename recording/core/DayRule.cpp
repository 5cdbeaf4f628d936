/*
 * Pure arithmetic of a day's pay hours, with no database access. classifyDay turns hours and
 * minutes into worked time, splits that into regular and overtime, and fits the split to the norm
 * hours. The norm hours of one operation are computed apart from this, as a product in scaled
 * integers with four decimals, so that rounding is exact.
 */
#include "recording/core/DayRule.h"

#include <cassert>

namespace kel
{

// The sum is made in long double and rounded to double once; 7 h 30 min gives 7.5.
double workedHours(int hours, int minutes)
{
    const long double w = static_cast<long double>(hours) + static_cast<long double>(minutes) / 60.0L;
    return static_cast<double>(w);
}

// Exactly WorkingDayHours is still all regular. classifyDay also sets `weekend` for a public
// holiday.
HourKinds divideWorkedTime(double worked, bool weekend)
{
    HourKinds k;
    if (weekend) {
        k.regular = 0;
        k.overtime = worked;
    } else if (worked > WorkingDayHours) {
        k.regular = WorkingDayHours;
        k.overtime = worked - WorkingDayHours;
    } else {
        k.regular = worked;
        k.overtime = 0;
    }
    return k;
}

// Fits the split to the norm hours, so that the three kinds add up to normHours (on a weekend,
// `regular` must come in as 0). With regular 8 and overtime 1.5 on a weekday, norm 7 gives 7/0/0,
// norm 9 gives 8/1/0 and norm 10 gives 8/1.5/0.5 as regular/overtime/additional.
HourKinds capByNormHours(double regular, double overtime, double normHours, bool weekend)
{
    const long double n = normHours;
    HourKinds k{regular, overtime, 0};
    if (weekend) {
        if (overtime >= normHours) {
            k.regular = 0;
            k.overtime = normHours;
            k.additional = 0;
        } else {
            k.additional = static_cast<double>(n - static_cast<long double>(overtime));
        }
        return k;
    }
    if (regular >= normHours) {
        k.regular = normHours;
        k.overtime = 0;
        k.additional = 0;
        return k;
    }
    const long double sum = static_cast<long double>(regular) + static_cast<long double>(overtime);
    if (sum >= n) {
        k.overtime = static_cast<double>(n - static_cast<long double>(regular));
        k.additional = 0;
    } else {
        k.additional = static_cast<double>(n - sum);
    }
    return k;
}

DayClassification classifyDay(int hours, int minutes, bool dayOff, double normHours)
{
    DayClassification c;
    c.worked = workedHours(hours, minutes);
    c.normHours = normHours;
    c.first = divideWorkedTime(c.worked, dayOff);
    c.result = capByNormHours(c.first.regular, c.first.overtime, normHours, dayOff);
    return c;
}

namespace
{

// The product of two 64-bit values fits in 128 bits before it is scaled down.
__extension__ typedef __int128 Int128;

Int128 pow10(int n)
{
    Int128 r = 1;
    for (int i = 0; i < n; ++i)
        r *= 10;
    return r;
}

// v / divisor rounded to the nearest integer, halves to the even neighbour (divisor > 0).
Int128 divideHalfEven(Int128 v, Int128 divisor)
{
    Int128 q = v / divisor; // truncates toward zero
    const Int128 r = v % divisor;
    const Int128 twice = (r < 0 ? -r : r) * 2;
    // With divisor 10, 25 gives 2, 35 gives 4 and -35 gives -4. The direction comes from v because
    // q may be 0, as for -7, which gives -1.
    if (twice > divisor || (twice == divisor && q % 2 != 0)) q += v < 0 ? -1 : 1;
    return q;
}

Int128 rescaleHalfEven(Int128 units, int fromScale, int toScale)
{
    if (fromScale > toScale) return divideHalfEven(units, pow10(fromScale - toScale));
    return units * pow10(toScale - fromScale);
}

} // namespace

long long roundHalfEvenToWhole(long long units, int scale)
{
    assert(scale >= 0 && scale <= 18);
    return static_cast<long long>(divideHalfEven(units, pow10(scale)));
}

// The result counts ten-thousandths. Quantity 2.50 (250, scale 2) times norm 123.4567 (1234567,
// scale 4) is 308.641750, a tie that rounds to 3086418. The narrowing to 64 bits does not check
// the range; normProductFits tells beforehand.
long long normProductCurrency(long long quantityUnits, int quantityScale, long long normUnits, int normScale)
{
    assert(quantityScale >= 0 && quantityScale <= 18 && normScale >= 0 && normScale <= 18);
    const Int128 product = Int128(quantityUnits) * Int128(normUnits);
    return static_cast<long long>(rescaleHalfEven(product, quantityScale + normScale, 4));
}

double operationNormHours(long long quantityUnits, int quantityScale, std::optional<long long> normUnits,
                          int normScale)
{
    const long long norm = normUnits.value_or(0);
    // Rounding serves this test only: a norm of 0.5 rounds to 0 and gives no hours, while 0.6
    // passes and is multiplied unrounded.
    if (roundHalfEvenToWhole(norm, normScale) < 1) return 0.0;
    const long long p = normProductCurrency(quantityUnits, quantityScale, norm, normScale);
    const long double money = static_cast<long double>(p) / 10000.0L;
    // Quantity 10 with norm 180 makes 1800, which is 0.5 hours.
    return static_cast<double>(money / 3600.0L);
}

bool normProductFits(long long quantityUnits, int quantityScale, std::optional<long long> normUnits,
                     int normScale)
{
    // The largest fixed-point money value (four decimals in a signed 64-bit integer).
    constexpr long double maxMoney = 922337203685477.5807L;
    // These are the cases where operationNormHours returns 0 without multiplying, so any quantity
    // fits.
    if (!normUnits || roundHalfEvenToWhole(*normUnits, normScale) < 1) return true;
    // 10^scale is exact in long double for every accepted scale.
    const auto exactPow10 = [](int n) {
        long double r = 1.0L;
        for (int i = 0; i < n; ++i)
            r *= 10.0L;
        return r;
    };
    // Floating point is used here so that the test itself cannot overflow on large values.
    const long double product = (static_cast<long double>(quantityUnits) / exactPow10(quantityScale)) *
                                (static_cast<long double>(*normUnits) / exactPow10(normScale));
    return (product < 0 ? -product : product) <= maxMoney;
}

} // namespace kel
