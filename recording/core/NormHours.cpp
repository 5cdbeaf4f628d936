#include "recording/core/NormHours.h"

#include <QtGlobal>

namespace kel
{

namespace
{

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
    if (twice > divisor || (twice == divisor && q % 2 != 0)) q += v < 0 ? -1 : 1;
    return q;
}

Int128 rescaleHalfEven(Int128 units, int fromScale, int toScale)
{
    if (fromScale > toScale) return divideHalfEven(units, pow10(fromScale - toScale));
    return units * pow10(toScale - fromScale);
}

} // namespace

qint64 roundHalfEvenToWhole(qint64 units, int scale)
{
    Q_ASSERT(scale >= 0 && scale <= 18);
    return static_cast<qint64>(divideHalfEven(units, pow10(scale)));
}

qint64 normProductCurrency(qint64 quantityUnits, int quantityScale, qint64 normUnits, int normScale)
{
    Q_ASSERT(quantityScale >= 0 && quantityScale <= 18 && normScale >= 0 && normScale <= 18);
    const Int128 product = Int128(quantityUnits) * Int128(normUnits);
    return static_cast<qint64>(rescaleHalfEven(product, quantityScale + normScale, 4));
}

double operationNormHours(qint64 quantityUnits, int quantityScale, std::optional<qint64> normUnits,
                          int normScale)
{
    const qint64 norm = normUnits.value_or(0);
    if (roundHalfEvenToWhole(norm, normScale) < 1) return 0.0;
    const qint64 p = normProductCurrency(quantityUnits, quantityScale, norm, normScale);
    const long double money = static_cast<long double>(p) / 10000.0L;
    return static_cast<double>(money / 3600.0L);
}

bool operationIdMissing(std::optional<qint64> operationId)
{
    return !operationId || *operationId == 0;
}

QString operationRequiredText()
{
    return QStringLiteral("Operacija je obavezan podatak!");
}

QuantityCorrection correctQuantity(std::optional<qint64> quantityUnits)
{
    QuantityCorrection c;
    c.units = quantityUnits.value_or(0);
    if (c.units < 0) {
        c.units = 0;
        c.negative = true;
    }
    return c;
}

QString negativeQuantityText()
{
    return QStringLiteral("Uradjena kolicina ne moze biti negativna!");
}

CatalogueNormCheck checkCatalogueNorm(std::optional<qint64> normUnits, int scale)
{
    CatalogueNormCheck c;
    c.units = normUnits.value_or(0);
    if (roundHalfEvenToWhole(c.units, scale) <= 0) {
        c.rejected = true;
        c.units = static_cast<qint64>(pow10(scale));
    }
    return c;
}

QString normMustBePositiveText()
{
    return QStringLiteral("Norma mora biti veca od nule!");
}

} // namespace kel
