#pragma once
// The rule of what a day is worth, in plain C++: the norm hours of an operation record and the division
// of a day's norm hours into regular, overtime and additional hours. The program and the database server
// (the module it loads for the triggers that divide every written day) compile this one file, so that both
// give the same numbers to the last bit.
//
// Numbers follow the stored representation exactly: the worked time W is formed from the two integers at
// extended precision (long double) and rounded once to double; the capping step compares the doubles read
// back from the record, forms R + O at extended precision on weekdays and rounds each result to double once
// when it is stored. Quantities and norms are exact decimals: units / 10^scale (the quantity column has 3
// decimals, the norm columns 2); scales from 0 to 18 are accepted.
#include <optional>

namespace kel
{

// The working day's threshold of regular hours.
inline constexpr double WorkingDayHours = 8.0;

// W = hours + minutes / 60, formed at extended precision and rounded once to double.
double workedHours(int hours, int minutes);

struct HourKinds {
    double regular = 0;    // REDOVNI_SATI
    double overtime = 0;   // PREKOVREMENI_SATI
    double additional = 0; // DODATNI_SATI
};

// First division by the time worked: regular and overtime hours; additional is left 0.
//   weekend:      R = 0, O = W
//   weekday W > 8: R = 8, O = W - 8
//   weekday W <= 8: R = W, O = 0
HourKinds divideWorkedTime(double worked, bool weekend);

// Capping by the norm hours N of the day, from R and O as read back from the record. Ties go to the capping
// branch (O = N on a weekend, R = N or R + O = N on a weekday give D = 0).
HourKinds capByNormHours(double regular, double overtime, double normHours, bool weekend);

// Both steps for one record.
struct DayClassification {
    double worked = 0;    // W
    double normHours = 0; // N, written to ZARADJENI_SATI
    HourKinds first;      // after the first division (what is written before the norm hours are known)
    HourKinds result;     // the values finally written
};
// `dayOff`: a weekend or a public holiday, divided alike (no regular hours).
DayClassification classifyDay(int hours, int minutes, bool dayOff, double normHours);

// units / 10^scale rounded to a whole number, halves to the even neighbour (0.5 -> 0, 1.5 -> 2, 2.5 -> 2,
// -1.5 -> -2).
long long roundHalfEvenToWhole(long long units, int scale);

// P = quantity × norm rounded to four decimals, halves to the even neighbour, as a fixed-point money value:
// the result is in units of 1/10000. The product is formed exactly.
long long normProductCurrency(long long quantityUnits, int quantityScale, long long normUnits, int normScale);

// Norm hours of one operation record (ZARADJENO_SATI). A norm that rounds (halves to even) below 1 second,
// or an empty norm, gives 0. Otherwise P / 3600 with P as above; the division is made on the four-decimal
// value at extended precision and rounded once to double.
double operationNormHours(long long quantityUnits, int quantityScale, std::optional<long long> normUnits,
                          int normScale);

// quantity × norm fits the four-decimal money value it is rounded to (a signed 64-bit integer of 1/10000);
// a record whose product does not is refused ("Floating point overflow"). An empty norm, or one that rounds
// below 1 second, always fits (its norm hours are 0).
bool normProductFits(long long quantityUnits, int quantityScale, std::optional<long long> normUnits,
                     int normScale);

} // namespace kel
