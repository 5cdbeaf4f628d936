/*
 * Gives a date box's popup calendar one fixed locale and week start.
 */
#include "kernel/WorkshopCalendar.h"

#include <QCalendarWidget>
#include <QDateTimeEdit>

namespace kel
{

QLocale workshopLocale()
{
    return QLocale(QLocale::Serbian, QLocale::LatinScript, QLocale::Serbia);
}

void useWorkshopCalendar(QDateTimeEdit* edit)
{
    if (!edit || !edit->calendarPopup()) return;
    // Qt returns null here when the box shows no date section.
    if (QCalendarWidget* calendar = edit->calendarWidget()) {
        calendar->setLocale(workshopLocale());
        calendar->setFirstDayOfWeek(Qt::Monday);
    }
}

} // namespace kel
