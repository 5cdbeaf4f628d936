#pragma once
// Norm hours of an operation record and the checks around the norm and the quantity.
//
// Quantities and norms are exact decimals: units / 10^scale (the quantity column has 3 decimals, the norm
// columns 2). Scales from 0 to 18 are accepted.
#include "recording/core/DayRule.h"

#include <QString>

#include <optional>

namespace kel
{

// --- before an operation record is saved -----------------------------------------------------------------

// OPID 0 or empty refuses the save with operationRequiredText().
bool operationIdMissing(std::optional<qint64> operationId);
QString operationRequiredText(); // "Operacija je obavezan podatak!"

// An empty quantity becomes 0 silently; a negative one becomes 0 after the error negativeQuantityText(), and
// the save goes on.
struct QuantityCorrection {
    qint64 units = 0;      // the quantity to save, at the scale given
    bool negative = false; // show negativeQuantityText()
};
QuantityCorrection correctQuantity(std::optional<qint64> quantityUnits);
QString negativeQuantityText(); // "Uradjena kolicina ne moze biti negativna!"

// --- before a catalogue row is saved ---------------------------------------------------------------------

// The norm rounded to a whole number (halves to even; empty counts as 0) must be above 0. A norm that is not
// is replaced by 1 after the error normMustBePositiveText(); the save goes on in every case.
struct CatalogueNormCheck {
    bool rejected = false; // show normMustBePositiveText()
    qint64 units = 0;      // the norm to save, at the scale given (10^scale when rejected)
};
CatalogueNormCheck checkCatalogueNorm(std::optional<qint64> normUnits, int scale);
QString normMustBePositiveText(); // "Norma mora biti veca od nule!"

} // namespace kel
