#pragma once
// The calendar a date box opens, in the workshop's language: month and day names in Serbian Latin script
// (from Qt's own locale data), weeks from Monday, whatever the workstation's locale. Only the calendar
// takes it: numbers keep the workstation's separators.
#include <QLocale>

class QDateTimeEdit;

namespace kel
{

QLocale workshopLocale();
// Gives the box's popup calendar the workshop's names; a box without a popup is left alone.
void useWorkshopCalendar(QDateTimeEdit* edit);

} // namespace kel
