#pragma once
// How a time record's norm hours were divided, in one line for the "Evidencija" page:
//   "radio 9:30 h, norma 10,00 h → redovni 8,00 + prekovremeni 1,50 + dodatni 0,50"
//   "radio 4:00 h, norma 6,00 h, vikend: redovnih nema → prekovremeni 4,00 + dodatni 2,00"
// A public holiday names itself in place of the weekend ("praznik Nova godina: redovnih nema").
#include "recording/core/HourClassification.h"

#include <QDate>
#include <QString>

namespace kel
{

class Holidays;

// Why a day has no regular hours.
struct DayOff {
    enum class Kind { None, Weekend, Holiday };
    Kind kind = Kind::None;
    QString holidayName; // a holiday's name (may be empty)

    bool isOff() const { return kind != Kind::None; }
};

// The day's kind: a listed holiday first (also one on a weekend), then Saturday and Sunday.
DayOff dayOffOf(const QDate& day, const Holidays& holidays);

// The line for a division made by the classification with `off.isOff()` as its day-off flag.
QString splitText(const DayClassification& c, const DayOff& off);

// The line for a stored record: its hours and minutes, the norm hours stored with it and the hour kinds
// as stored. A record of a weekday that became a holiday after it was stored (and was not divided again)
// still holds the weekday's division: the line then explains that one, not a division it never had.
QString recordSplitText(int hours, int minutes, double normHours, const HourKinds& stored, const QDate& day,
                        const DayOff& off);

// The hours of absence a record carries (annual leave, sick leave, absence, public holiday).
struct AbsenceHours {
    double annual = 0;
    double sick = 0;
    double absence = 0;
    double holiday = 0;
    bool any() const { return annual != 0 || sick != 0 || absence != 0 || holiday != 0; }
};

// The line of a stored record with its absences: a day of leave alone ("godisnji odmor 8,00 h") says that
// and nothing of work it did not have; worked time and absence together, the split then the absences.
QString recordLineText(int hours, int minutes, double normHours, const HourKinds& stored, const QDate& day,
                       const DayOff& off, const AbsenceHours& absences);

// The question before every record of a day is divided again by today's rules and holidays.
QString divideAgainQuestion(const QDate& day, int records);

} // namespace kel
