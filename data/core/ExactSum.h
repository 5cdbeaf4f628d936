#pragma once
// Sums of many stored values that do not drift: figures a workshop pays from are added exactly and rounded
// once, when shown.
#include <QtGlobal>

namespace kel
{

// A 128-bit integer (a GCC and Clang extension).
__extension__ typedef __int128 Int128;

// An exact running sum of doubles: every value is taken as a decimal of nine places (the nearest one, so a
// stored 7.0925 counts as exactly 7.0925) and those are added as integers, so a sum does not depend on the
// order of adding and lands on a tie of its display rounding only when the decimal values do.
struct ExactSum {
    Int128 units = 0; // 10^-9
    double rest = 0;  // values too large for the integer form (none in practice)

    static constexpr double kScale = 1e9;
    void add(double v)
    {
        const double s = v * kScale;
        if (s > -9.0e18 && s < 9.0e18)
            units += qint64(s < 0 ? s - 0.5 : s + 0.5);
        else
            rest += v;
    }
    void addUnits(qint64 u, int scale); // an exact decimal u / 10^scale
    ExactSum& operator+=(const ExactSum& o)
    {
        units += o.units;
        rest += o.rest;
        return *this;
    }
    // The double nearest to the sum.
    double value() const;
    // The sum rounded half away from zero to `scale` places, as units of 10^-scale; false when it does not
    // fit.
    bool toDecimal(int scale, qint64& out) const;
};

} // namespace kel
