#pragma once
// Reading and checking what is typed into the hours entry panel and the operation entry panel. The widget
// code shows the warning (a warning box with an OK button) and moves the focus as the result says.
#include <QLocale>
#include <QString>
#include <QStringView>

namespace kel
{

// The boxes a refused entry sends the focus to.
enum class EntryBox { None, RadioSati, RadioMinuta, OpId, Kolicina };

// A whole number as the entry boxes read it: optional leading blanks, an optional sign, ASCII decimal digits
// and nothing after them, within the 32-bit range. Anything else (empty text, "8a", "1.5", "8 ") gives -1.
int readWholeNumber(QStringView text);

// --- hours entry (Zapamti) ---------------------------------------------------------------------------------

struct HoursEntry {
    bool accepted = false;
    int hours = 0;   // RADIO_SATI to save
    int minutes = 0; // RADIO_MINUTA to save
    QString warning; // empty when accepted
    EntryBox focus = EntryBox::None;
};

// The checks in their order:
//   hours not a whole number, below 0 or above 24  -> "Pogresno uneta vrednost sati rada!", hours box
//   minutes not a whole number, below 0 or above 60 -> "Pogresno uneta vrednost minuta rada!", minutes box
//   hours + minutes = 0                             -> "Unesite vrednost sati i/ili minuta rada!", hours box
//   24 hours with minutes above 0                   -> "Unesite ispravnu vrednost sati i/ili minuta rada!",
//                                                      hours box
// So 24 h 0 min and 23 h 60 min are accepted.
HoursEntry checkHoursEntry(QStringView hoursText, QStringView minutesText);

// --- operation entry ---------------------------------------------------------------------------------------

// Enter in the code box: `code` becomes SelectedOpId (-1 for text that is not a whole number). A negative
// code is refused: the operation label shows operationLabelNone(), warning "Pogresno uneta sifra operacije!",
// focus to the code box. Otherwise the code is looked up in the catalogue.
struct OperationCodeEntry {
    int code = 0;
    bool refused = false;
    QString warning;
};
OperationCodeEntry readOperationCode(QStringView text);

QString operationLabelNone();        // "..."
QString operationLabelNotFound();    // "Operacija ne postoji"
QString operationLabelAddedSuffix(); // " - dodata"

// A quantity typed with the workstation's decimal separator: optional blanks around, an optional sign,
// digits with at most one decimal separator, an optional exponent (E3, e-2). The other separator, grouping
// characters or any other character make it not a number. Numbers with more than 15 integer digits (more than
// the quantity column holds) count as not a number too.
struct QuantityText {
    bool isNumber = false;
    bool negative = false; // the typed value is below 0 (even when it rounds to 0 at three decimals)
    qint64 units = 0;      // the value in thousandths, rounded half away from zero
};
QuantityText readQuantity(QStringView text, const QLocale& locale);

// Save the operation: the checks before the record is appended.
//   no code accepted (SelectedOpId below 1) -> "Unesite ID operacije pa pritisnite Enter!", code box with its
//                                              whole text selected
//   quantity not a number or below 0        -> "Pogresno uneta kolicina operacije!", quantity box
// A quantity of 0 is accepted.
struct OperationEntry {
    bool accepted = false;
    qint64 quantityUnits = 0; // KOLICINA in thousandths
    QString warning;
    EntryBox focus = EntryBox::None;
    bool selectAll = false; // select the whole text of the focused box
};
OperationEntry checkOperationEntry(int selectedOpId, QStringView quantityText, const QLocale& locale);

} // namespace kel
