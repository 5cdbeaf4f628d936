/*
 * Checks and corrects the operation code, quantity and norm around a save, returning flags and
 * replacement values and leaving the messages and the saving to the caller.
 */
#include "recording/core/NormHours.h"

#include <QtGlobal>

namespace kel
{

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
    // At scale 2, 50 units (0.50) round to 0 and are replaced by 100 units, while 51 units round
    // to 1 and are kept as 0.51.
    if (roundHalfEvenToWhole(c.units, scale) <= 0) {
        c.rejected = true;
        qint64 one = 1; // 1 at the scale given
        for (int i = 0; i < scale; ++i)
            one *= 10;
        c.units = one;
    }
    return c;
}

QString normMustBePositiveText()
{
    return QStringLiteral("Norma mora biti veca od nule!");
}

} // namespace kel
