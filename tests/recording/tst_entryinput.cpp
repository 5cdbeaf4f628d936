// What the hours panel and the operation panel accept, the warnings they give and where the focus goes.
#include "recording/core/EntryInput.h"

#include <QtTest>

using namespace kel;

// Lets EntryBox travel through QVariant, which addColumn() and QFETCH rely on. The macro
// specialises a Qt template, so it has to stand outside any namespace, use the full name and come
// before the first use.
Q_DECLARE_METATYPE(kel::EntryBox)

namespace
{

// Its decimal separator is the comma, and the script is given explicitly because Serbian is also
// written in Cyrillic.
QLocale serbian()
{
    return QLocale(QLocale::Serbian, QLocale::LatinScript, QLocale::Serbia);
}

const QString badHours = QStringLiteral("Pogresno uneta vrednost sati rada!");
const QString badMinutes = QStringLiteral("Pogresno uneta vrednost minuta rada!");
const QString noTime = QStringLiteral("Unesite vrednost sati i/ili minuta rada!");
// For entries whose boxes are each in range but together exceed 24 hours.
const QString bad24 = QStringLiteral("Unesite ispravnu vrednost sati i/ili minuta rada!");
const QString badQuantity = QStringLiteral("Pogresno uneta kolicina operacije!");

} // namespace

class TestEntryInput : public QObject
{
    Q_OBJECT

private slots:
    void wholeNumbers_data();
    void wholeNumbers();
    void hoursPanel_data();
    void hoursPanel();
    void operationCode_data();
    void operationCode();
    void quantity_data();
    void quantity();
    void operationSave_data();
    void operationSave();
};

// -1 is the answer for text that is no whole number, and it is also what a typed -1 would read as.
// Callers can therefore not tell the two apart and have to treat negative values as refused.
void TestEntryInput::wholeNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");

    QTest::newRow("digits") << "8" << 8;
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("leading zeros") << "007" << 7;
    QTest::newRow("plus sign") << "+5" << 5;
    // Negative numbers are read as they stand; refusing them is left to the checks built on top.
    QTest::newRow("minus sign") << "-3" << -3;
    QTest::newRow("leading blanks") << "  12" << 12;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("blank only") << " " << -1;
    QTest::newRow("sign only") << "-" << -1;
    QTest::newRow("letter after digits") << "8a" << -1;
    // Blanks are skipped in front, as in the "  12" row, but one after the digits spoils the whole
    // text.
    QTest::newRow("trailing blank") << "8 " << -1;
    QTest::newRow("decimal") << "1.5" << -1;
    QTest::newRow("largest int") << "2147483647" << 2147483647;
    // One above the largest int must give -1 and not wrap round to a negative number.
    QTest::newRow("beyond int") << "2147483648" << -1;
    QTest::newRow("far beyond int") << "99999999999999999999" << -1;
    // The character is a digit in Unicode terms, so a test by character class would let it
    // through; it must still be refused.
    QTest::newRow("arabic-indic digits") << QString::fromUtf8("\u0665") << -1;
}

void TestEntryInput::wholeNumbers()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(readWholeNumber(text), value);
}

// Both boxes are checked singly first, hours before minutes, and then together. The focus goes to
// the box whose text is wrong, and to the hours box when the two are wrong only in combination.
void TestEntryInput::hoursPanel_data()
{
    QTest::addColumn<QString>("hours");
    QTest::addColumn<QString>("minutes");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<EntryBox>("focus");

    QTest::newRow("normal day") << "8"
                                << "30"
                                << "" << EntryBox::None;
    QTest::newRow("24 h 0 min") << "24"
                                << "0"
                                << "" << EntryBox::None;
    // 60 is a valid number of minutes: 23 * 60 + 60 = 1440, exactly 24 hours and still accepted.
    QTest::newRow("23 h 60 min") << "23"
                                 << "60"
                                 << "" << EntryBox::None;
    QTest::newRow("minutes only") << "0"
                                  << "45"
                                  << "" << EntryBox::None;
    QTest::newRow("empty hours") << ""
                                 << "0" << badHours << EntryBox::RadioSati;
    QTest::newRow("digits and letter") << "8a"
                                       << "0" << badHours << EntryBox::RadioSati;
    QTest::newRow("negative hours") << "-1"
                                    << "0" << badHours << EntryBox::RadioSati;
    QTest::newRow("25 hours") << "25"
                              << "0" << badHours << EntryBox::RadioSati;
    QTest::newRow("hours checked before minutes") << "25"
                                                  << "x" << badHours << EntryBox::RadioSati;
    QTest::newRow("empty minutes") << "8"
                                   << "" << badMinutes << EntryBox::RadioMinuta;
    QTest::newRow("negative minutes") << "8"
                                      << "-5" << badMinutes << EntryBox::RadioMinuta;
    QTest::newRow("61 minutes") << "8"
                                << "61" << badMinutes << EntryBox::RadioMinuta;
    // Each 0 is fine by itself, as the 24 h 0 min and 0 h 45 min rows show; just both together are
    // refused.
    QTest::newRow("0 h 0 min") << "0"
                               << "0" << noTime << EntryBox::RadioSati;
    // 24 and 1 are each within their range, but 24 * 60 + 1 = 1441 minutes is one over the day.
    QTest::newRow("24 h 1 min") << "24"
                                << "1" << bad24 << EntryBox::RadioSati;
    QTest::newRow("24 h 60 min") << "24"
                                 << "60" << bad24 << EntryBox::RadioSati;
}

void TestEntryInput::hoursPanel()
{
    QFETCH(QString, hours);
    QFETCH(QString, minutes);
    QFETCH(QString, warning);
    QFETCH(EntryBox, focus);

    const HoursEntry r = checkHoursEntry(hours, minutes);
    QCOMPARE(r.accepted, warning.isEmpty());
    QCOMPARE(r.warning, warning);
    QCOMPARE(r.focus, focus);
    // The numbers are compared for accepted entries alone; the test fixes nothing about them after
    // a warning.
    if (r.accepted) {
        QCOMPARE(r.hours, hours.toInt());
        QCOMPARE(r.minutes, minutes.toInt());
    }
}

void TestEntryInput::operationCode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("refused");

    QTest::newRow("code") << "17" << 17 << false;
    // 0 is not refused here, yet checkOperationEntry() treats a selected code of 0 as none chosen.
    QTest::newRow("zero is looked up") << "0" << 0 << false;
    QTest::newRow("not a number") << "1x" << -1 << true;
    QTest::newRow("empty") << "" << -1 << true;
    // The code keeps the value -4 although it is refused, so refused has to be tested and not a
    // comparison with -1.
    QTest::newRow("negative") << "-4" << -4 << true;
}

void TestEntryInput::operationCode()
{
    QFETCH(QString, text);
    QFETCH(int, code);
    QFETCH(bool, refused);

    const OperationCodeEntry r = readOperationCode(text);
    QCOMPARE(r.code, code);
    QCOMPARE(r.refused, refused);
    QCOMPARE(r.warning, refused ? QStringLiteral("Pogresno uneta sifra operacije!") : QString());
    // The labels do not depend on the row; they are fixed texts checked along with it.
    QCOMPARE(operationLabelNone(), QStringLiteral("..."));
    QCOMPARE(operationLabelNotFound(), QStringLiteral("Operacija ne postoji"));
    QCOMPARE(operationLabelAddedSuffix(), QStringLiteral(" - dodata"));
}

// Units are thousandths: 12,5 becomes 12500. Text that is refused must leave negative false and
// units 0.
void TestEntryInput::quantity_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("serbian"); // decimal comma; otherwise the C locale's point
    QTest::addColumn<bool>("isNumber");
    QTest::addColumn<bool>("negative");
    QTest::addColumn<qint64>("units");

    QTest::newRow("whole") << "12" << true << true << false << qint64(12000);
    QTest::newRow("decimal comma") << "12,5" << true << true << false << qint64(12500);
    QTest::newRow("other separator rejected") << "12.5" << true << false << false << qint64(0);
    QTest::newRow("decimal point") << "12.5" << false << true << false << qint64(12500);
    QTest::newRow("comma rejected where point") << "12,5" << false << false << false << qint64(0);
    // The point groups digits in this locale, but accepting it would make 1.234 ambiguous for
    // someone used to a decimal point.
    QTest::newRow("grouping rejected") << "1.234,5" << true << false << false << qint64(0);
    QTest::newRow("zero") << "0" << true << true << false << qint64(0);
    QTest::newRow("leading separator") << ",25" << true << true << false << qint64(250);
    QTest::newRow("trailing separator") << "3," << true << true << false << qint64(3000);
    QTest::newRow("blanks around") << " 4,5 " << true << true << false << qint64(4500);
    QTest::newRow("three decimals") << "0,125" << true << true << false << qint64(125);
    // 0.0005 * 1000 = 0.5 rounds away from zero to 1, while 1,2344 gives 1234.4 and drops to 1234.
    QTest::newRow("fourth decimal half away") << "0,0005" << true << true << false << qint64(1);
    QTest::newRow("fourth decimal below half") << "1,2344" << true << true << false << qint64(1234);
    QTest::newRow("carry") << "9,9995" << true << true << false << qint64(10000);
    QTest::newRow("exponent") << "1,5E3" << true << true << false << qint64(1500000);
    QTest::newRow("negative exponent") << "25e-3" << true << true << false << qint64(25);
    QTest::newRow("negative") << "-2" << true << true << true << qint64(-2000);
    // The sign is taken before rounding: -0.1 thousandths round to 0 units, yet the entry still
    // counts as negative. A plain -0 does not.
    QTest::newRow("tiny negative") << "-0,0001" << true << true << true << qint64(0);
    QTest::newRow("negative zero") << "-0" << true << true << false << qint64(0);
    QTest::newRow("empty") << "" << true << false << false << qint64(0);
    QTest::newRow("separator only") << "," << true << false << false << qint64(0);
    QTest::newRow("letters") << "abc" << true << false << false << qint64(0);
    QTest::newRow("two separators") << "1,2,3" << true << false << false << qint64(0);
    QTest::newRow("bad exponent") << "1e" << true << false << false << qint64(0);
    // Needs 18 exact digits, more than a double holds. Going through double would round the value
    // to 1000000000000000000 units.
    QTest::newRow("15 integer digits")
        << "999999999999999,999" << true << true << false << qint64(999999999999999999);
    // 1e16 * 1000 = 1e19 does not fit in a qint64, so the text is reported as no number instead of
    // overflowing.
    QTest::newRow("too large for the column") << "1e16" << true << false << false << qint64(0);
}

void TestEntryInput::quantity()
{
    QFETCH(QString, text);
    QFETCH(bool, serbian);
    QFETCH(bool, isNumber);
    QFETCH(bool, negative);
    QFETCH(qint64, units);

    // The fetched bool hides the function of the same name, hence the leading :: on the call.
    const QuantityText q = readQuantity(text, serbian ? ::serbian() : QLocale::c());
    QCOMPARE(q.isNumber, isNumber);
    QCOMPARE(q.negative, negative);
    QCOMPARE(q.units, units);
}

void TestEntryInput::operationSave_data()
{
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<EntryBox>("focus");
    QTest::addColumn<bool>("selectAll");
    QTest::addColumn<qint64>("units");

    const QString noCode = QStringLiteral("Unesite ID operacije pa pritisnite Enter!");
    QTest::newRow("accepted") << 7 << "2,5"
                              << "" << EntryBox::None << false << qint64(2500);
    QTest::newRow("quantity 0 accepted") << 7 << "0"
                                         << "" << EntryBox::None << false << qint64(0);
    // 0 and -1 both mean that no usable code is selected. The code is checked before the quantity,
    // so a bad quantity goes unmentioned until a code is there.
    QTest::newRow("no code chosen") << 0 << "2" << noCode << EntryBox::OpId << true << qint64(0);
    QTest::newRow("code refused earlier") << -1 << "2" << noCode << EntryBox::OpId << true << qint64(0);
    QTest::newRow("code checked first") << 0 << "x" << noCode << EntryBox::OpId << true << qint64(0);
    QTest::newRow("quantity not a number")
        << 7 << "x" << badQuantity << EntryBox::Kolicina << false << qint64(0);
    QTest::newRow("other separator") << 7 << "2.5" << badQuantity << EntryBox::Kolicina << false << qint64(0);
    // readQuantity() would return a number with negative set; here it is refused with the same
    // warning as unreadable text, and the units are reported as 0.
    QTest::newRow("negative quantity")
        << 7 << "-1" << badQuantity << EntryBox::Kolicina << false << qint64(0);
}

void TestEntryInput::operationSave()
{
    QFETCH(int, selected);
    QFETCH(QString, quantity);
    QFETCH(QString, warning);
    QFETCH(EntryBox, focus);
    QFETCH(bool, selectAll);
    QFETCH(qint64, units);

    const OperationEntry r = checkOperationEntry(selected, quantity, serbian());
    QCOMPARE(r.accepted, warning.isEmpty());
    QCOMPARE(r.warning, warning);
    QCOMPARE(r.focus, focus);
    // Selecting the whole text goes with the warning about the code; a wrong quantity just gets
    // the focus.
    QCOMPARE(r.selectAll, selectAll);
    QCOMPARE(r.quantityUnits, units);
}

QTEST_GUILESS_MAIN(TestEntryInput)
#include "tst_entryinput.moc"
