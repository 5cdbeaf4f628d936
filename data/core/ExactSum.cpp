/*
 * Brings amounts of differing scale to whole steps of nine decimal places as they come in, and
 * turns the total back into a double or a decimal when it is read.
 */
#include "data/core/ExactSum.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

namespace kel
{

namespace
{

qint64 pow10(int n)
{
    qint64 p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

// Divides by a power of ten, rounding half away from zero.
Int128 roundedDiv(Int128 v, qint64 d)
{
    Int128 q = v / d;
    const Int128 r = v % d;
    // The remainder has the sign of v: -25 / 10 gives -2 rest -5, and as 2 * 5 >= 10 the result is
    // -3.
    if ((r < 0 ? -r : r) * 2 >= d) q += v < 0 ? -1 : 1;
    return q;
}

bool fitsInt64(Int128 v)
{
    return v >= std::numeric_limits<qint64>::min() && v <= std::numeric_limits<qint64>::max();
}

} // namespace

void ExactSum::addUnits(qint64 u, int scale)
{
    if (scale <= 9)
        units += Int128(u) * pow10(9 - scale);
    else
        units += roundedDiv(u, pow10(std::min(scale, 18) - 9));
}

double ExactSum::value() const
{
    double v = 0;
    if (fitsInt64(units)) {
        // The decimal text read back gives the double nearest to it (one rounding, not two).
        char buf[40];
        // 7092500000 units become "7092500000e-9", which reads back as 7.0925.
        auto res = std::to_chars(buf, buf + 30, qint64(units));
        std::memcpy(res.ptr, "e-9", 3);
        std::from_chars(buf, res.ptr + 3, v);
    } else {
        v = double(units) / kScale;
    }
    return rest == 0 ? v : v + rest;
}

bool ExactSum::toDecimal(int scale, qint64& out) const
{
    if (rest != 0 || scale < 0 || scale > 18) return false;
    Int128 v = units;
    if (scale >= 9) {
        // Tested before multiplying: at scale 18 the factor is 10^9, so units beyond 9223372036
        // cannot fit.
        const Int128 limit = std::numeric_limits<qint64>::max() / pow10(scale - 9);
        if (v > limit || v < -limit) return false;
        v *= pow10(scale - 9);
    } else {
        v = roundedDiv(v, pow10(9 - scale));
    }
    if (!fitsInt64(v)) return false;
    out = qint64(v);
    return true;
}

} // namespace kel
