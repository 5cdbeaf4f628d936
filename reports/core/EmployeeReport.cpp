/*
 * Builds the printed employee report from two sides: the layout, as bands of lines, labels, fields
 * and sums, and the SQL statement whose rows fill it. makeQuickRep1 puts the group header, detail
 * and footer bands together around one shared column grid. Field names tie the sides together: the
 * names the bands read are columns or aliases of izvZapStatement, so renaming one means changing
 * both. The statement also orders its rows by employee name, the field the report groups on. Total
 * hours are the sum of three worked kinds, both in the statement and in reportTotalHoursParts,
 * which the footer uses.
 */
#include "reports/core/EmployeeReport.h"
#include "data/core/WorkshopFormat.h"
#include "recording/core/PayRates.h"

#include "reports/core/ReportFormat.h"

namespace kel
{

namespace
{

// Column grid: the left edges of columns 2 to 9, from the band's left edge.
constexpr double kColumnLines[] = {20.6, 43.7, 64.8, 86.0, 107.2, 128.3, 149.5, 170.7};
// The printable width in millimetres: the 210 of an A4 page less the 10 mm margins set on both
// sides in makeQuickRep1. Changing the page or its margins means changing this and the column grid
// too.
constexpr double kBandWidth = 190.0;

const QString kHoursPattern = QStringLiteral("##.##");
const QString kMoneyPattern = QStringLiteral("###,##0.00;-###,##0.00;###,###.##");
const QString kSumMoneyMask = QStringLiteral("###,##0.00");
// Hour sums are rounded to the hours' two places and read as the period overview shows the same sums.
const QString kSumHoursMask = QStringLiteral("#,##0.00;-#,##0.00;#,###.##");

ReportFont arial(double points, bool bold = false)
{
    return ReportFont{QStringLiteral("Arial"), points, bold};
}

QString totalHoursNote()
{
    return QStringLiteral("red.+prek.+dod.");
}

// The heading block of one employee: the name at top left, the column headings beside and below
// it. Positions are measured from the band's top left corner.
ReportBand groupHeader()
{
    ReportBand b;
    b.name = QStringLiteral("QRGroup1");
    // Set before the elements are added, because the bottom line and the vertical lines take their
    // lower end from it.
    b.height = 14.0;
    auto& el = b.elements;
    el.append(ReportElement::hline(0, kBandWidth, 0));
    el.append(ReportElement::hline(0, kBandWidth, b.height));
    // The first column line starts at 7.9, under the name, so the name cell can stretch over the
    // first two columns, from 0 to 43.7.
    el.append(ReportElement::vline(20.6, 7.9, b.height));
    // The line at 20.6 is left out here because it was drawn short above; at full height it would
    // cut through the name.
    for (double x : kColumnLines)
        if (x >= 43.7) el.append(ReportElement::vline(x, 0, b.height));
    el.append(ReportElement::hline(0, 43.7, 7.8));

    // The name sits in its cell above the short line; a long name wraps and, when two lines of 12 pt do
    // not fit there, is set smaller rather than running over the column headings.
    ReportElement name = ReportElement::field(QStringLiteral("dbKorisnik"), 1.3, 1.6, 41.0,
                                              QStringLiteral("KORISNIK"), arial(12, true), ReportAlign::Left);
    name.wordWrap = true;
    // This leaves 6.2 mm between the name's top and the short line at 7.8. Two lines of 12 pt need
    // about 8.5 mm, so a wrapped name has to shrink, down to 6 pt at the least.
    name.height = 7.8 - 1.6;
    name.minPointSize = 6;
    el.append(name);

    const ReportFont f10 = arial(10);
    el.append(ReportElement::label(QStringLiteral("lblDatum"), 1.3, 8.5, QStringLiteral("Datum"), f10));
    el.append(
        ReportElement::label(QStringLiteral("lblRedovan"), 23.3, 8.5, QStringLiteral("Redovan rad"), f10));
    // A heading too long for one line gets a box of fixed width and starts higher, at 4.2 instead
    // of 8.5, to make room for its second line. The box ends at 45.2 + 18.3 = 63.5, just inside
    // the column line at 64.8.
    ReportElement ot = ReportElement::label(QStringLiteral("lblPrekovremeni"), 45.2, 4.2,
                                            QStringLiteral("Prekovrem. rad"), f10, ReportAlign::Right, 18.3);
    ot.wordWrap = true;
    el.append(ot);
    el.append(ReportElement::label(QStringLiteral("lblDodatno"), 72.0, 8.5, QStringLiteral("Dodatno"), f10));
    el.append(ReportElement::label(QStringLiteral("lblUkupno"), 93.4, 8.5, QStringLiteral("Ukupno"), f10));
    // "Ukupno" here adds the three worked kinds to its left, not the absences that the period overview's
    // "Ukupno sati" also holds; the heading says so.
    el.append(ReportElement::label(QStringLiteral("lblUkupnoDelovi"), 86.8, 4.6, totalHoursNote(), arial(6.5),
                                   ReportAlign::Right, 19.3));
    el.append(
        ReportElement::label(QStringLiteral("lblBolovanje"), 112.4, 8.5, QStringLiteral("Bolovanje"), f10));
    // Wrapped in the same way; its right edge, 129.6 + 18.0 = 147.6, stays left of the column line
    // at 149.5.
    ReportElement god = ReportElement::label(QStringLiteral("lblGodisnji"), 129.6, 4.2,
                                             QStringLiteral("Godisnji odmor"), f10, ReportAlign::Right, 18.0);
    god.wordWrap = true;
    el.append(god);
    el.append(
        ReportElement::label(QStringLiteral("lblOdsustvo"), 154.5, 8.5, QStringLiteral("Odsustvo"), f10));
    el.append(ReportElement::label(QStringLiteral("lblPraznik"), 175.9, 8.5, QStringLiteral("Praznik"), f10));
    return b;
}

// One time record in two rows of figures: hours at the top of the cell and the money for them
// below. The band has no top line of its own; the bottom line of the band above it serves.
ReportBand detailBand()
{
    ReportBand b;
    b.name = QStringLiteral("DetailBand1");
    b.height = 7.9;
    auto& el = b.elements;
    for (double x : kColumnLines)
        el.append(ReportElement::vline(x, 0, b.height));
    el.append(ReportElement::hline(0, kBandWidth, b.height));

    el.append(ReportElement::field(QStringLiteral("dbDATUM"), 1.3, 1.9, 0, QStringLiteral("DATUM"), arial(10),
                                   ReportAlign::Left));
    const ReportFont f8 = arial(8);
    const ReportValueFormat hours = reportNumberPattern(kHoursPattern);
    const ReportValueFormat money = reportNumberPattern(kMoneyPattern);
    struct Cell {
        double left, top, width;
        const char* field;
        bool isMoney;
    };
    // Cells are right-aligned, so left + width is the edge that has to line up, not left. In the
    // "Ukupno" column the hours end at 98.2 + 7.9 = 106.1 and the pay at 86.8 + 19.3 = 106.1.
    // DODATNI_SATI has no amount beneath it, because VRED_ZARADE already pays those hours together
    // with the regular ones. FIKSNI_DEO takes the free place under the regular hours.
    static const Cell cells[] = {
        {34.4, 0.3, 7.9, "REDOVNI_SATI", false}, {55.8, 0.3, 7.9, "PREKOVREMENI_SATI", false},
        {76.7, 0.3, 7.9, "DODATNI_SATI", false}, {98.2, 0.3, 7.9, "UKUP_SATI", false},
        {118.5, 0.3, 7.9, "SATI_BOL", false},    {140.5, 0.3, 7.9, "SATI_GOD", false},
        {160.9, 0.3, 7.9, "SATI_ODS", false},    {180.2, 0.3, 7.9, "SATI_PR", false},
        {23.8, 3.7, 19.3, "FIKSNI_DEO", true},   {44.7, 3.7, 19.3, "VRED_OT", true},
        {86.8, 3.7, 19.3, "VRED_ZARADE", true},  {108.7, 3.7, 18.0, "VRED_BOL", true},
        {133.1, 3.7, 15.1, "VRED_GOD", true},    {153.7, 3.7, 15.1, "VRED_ODS", true},
        {173.0, 3.7, 15.1, "VRED_PR", true},
    };
    for (const Cell& c : cells) {
        const QString field = QString::fromLatin1(c.field);
        el.append(ReportElement::field(QStringLiteral("db") + field, c.left, c.top, c.width, field, f8,
                                       ReportAlign::Right, c.isMoney ? money : hours));
    }
    return b;
}

// The sums of one employee: hours in the first row, money in the second and the grand total in a
// third. The column lines stop at 10.3, so the total stands below the grid.
ReportBand groupFooter()
{
    ReportBand b;
    b.name = QStringLiteral("GroupFooter");
    b.height = 17.2;
    auto& el = b.elements;
    el.append(ReportElement::hline(0, kBandWidth, 0));
    for (double x : kColumnLines)
        el.append(ReportElement::vline(x, 0, 10.3));
    el.append(ReportElement::hline(0, kBandWidth, 10.2));

    const ReportFont f9 = arial(9);
    struct Sum {
        double left, top, width;
        const char* field;
    };
    // The hour sums follow the column order of the detail band. The last one is narrower, 171.7 +
    // 16.4 = 188.1, so that it ends where the detail figures of its column end and stays inside
    // the band's 190.
    static const Sum hourSums[] = {
        {23.3, 0.8, 19.3, "REDOVNI_SATI"}, {44.5, 0.8, 19.3, "PREKOVREMENI_SATI"},
        {65.6, 0.8, 19.3, "DODATNI_SATI"}, {86.8, 0.8, 19.3, "UKUP_SATI"},
        {108.0, 0.8, 19.3, "SATI_BOL"},    {129.4, 0.8, 19.3, "SATI_GOD"},
        {150.5, 0.8, 19.3, "SATI_ODS"},    {171.7, 0.8, 16.4, "SATI_PR"},
    };
    // This table also decides what the grand total adds up: the loop below collects each field
    // listed here into payFields. A new kind of pay entered here therefore joins the total without
    // further change, while leaving it out would make the total too low.
    static const Sum moneySums[] = {
        {23.5, 5.6, 19.3, "FIKSNI_DEO"}, {44.5, 5.6, 19.3, "VRED_OT"},   {86.8, 5.6, 19.3, "VRED_ZARADE"},
        {108.0, 5.6, 19.3, "VRED_BOL"},  {129.4, 5.6, 19.3, "VRED_GOD"}, {150.5, 5.6, 19.3, "VRED_ODS"},
        {171.7, 5.6, 16.4, "VRED_PR"},
    };
    const ReportValueFormat hoursMask = reportNumberPattern(kSumHoursMask);
    // A sum element takes a list of fields. Most hour sums pass a single one, but "Ukupno" passes
    // three, so REDOVNI_SATI 160, PREKOVREMENI_SATI 10 and DODATNI_SATI 5 print as 175.00.
    for (const Sum& s : hourSums) {
        const QString field = QString::fromLatin1(s.field);
        // The rows' UKUP_SATI are rounded to two places; their sum is made from the three stored hour kinds
        // it adds up (the same figures as the sums beside it) and rounded once.
        const QStringList fields =
            field == QLatin1String("UKUP_SATI") ? reportTotalHoursParts() : QStringList{field};
        el.append(
            ReportElement::sum(QStringLiteral("sum") + field, s.left, s.top, s.width, fields, f9, hoursMask));
    }
    el.append(ReportElement::label(QStringLiteral("lblFiksniDeo"), 3.7, 5.0, QStringLiteral("Fiksni deo:"),
                                   arial(10)));
    const ReportValueFormat mask = reportNumberPattern(kSumMoneyMask);
    QStringList payFields;
    for (const Sum& s : moneySums) {
        const QString field = QString::fromLatin1(s.field);
        payFields.append(field);
        el.append(
            ReportElement::sum(QStringLiteral("sum") + field, s.left, s.top, s.width, {field}, f9, mask));
    }
    el.append(ReportElement::label(QStringLiteral("lblTotal"), 3.7, 10.8, QStringLiteral("TOTAL:"),
                                   arial(10, true)));
    // SUM(FIKSNI_DEO) + SUM(VRED_OT) + SUM(VRED_ZARADE) + SUM(VRED_BOL) + SUM(VRED_GOD) + SUM(VRED_ODS)
    // + SUM(VRED_PR)
    el.append(
        ReportElement::sum(QStringLiteral("sumTotal"), 21.2, 11.4, 21.7, payFields, arial(9, true), mask));
    return b;
}

} // namespace

// Must name the same hour kinds as the ukup_sati expression in izvZapStatement; otherwise the
// footer's total would not agree with the daily totals above it.
QStringList reportTotalHoursParts()
{
    return {QStringLiteral("REDOVNI_SATI"), QStringLiteral("PREKOVREMENI_SATI"),
            QStringLiteral("DODATNI_SATI")};
}

QString employeeReportTitle()
{
    return QStringLiteral("Izvestaj za zaposlene");
}

// Wider than what is printed: EVID, ZAPID, VREME, RADIO_SATI, RADIO_MINUTA and ZARADJENI_SATI are
// listed although no band places them. The names are in upper case because Firebird turns unquoted
// names, such as the statement's aliases, into upper case.
QStringList employeeReportFields()
{
    return {QStringLiteral("EVID"),
            QStringLiteral("ZAPID"),
            QStringLiteral("VREME"),
            QStringLiteral("RADIO_SATI"),
            QStringLiteral("RADIO_MINUTA"),
            QStringLiteral("REDOVNI_SATI"),
            QStringLiteral("PREKOVREMENI_SATI"),
            QStringLiteral("DODATNI_SATI"),
            QStringLiteral("UKUP_SATI"),
            QStringLiteral("SATI_GOD"),
            QStringLiteral("SATI_BOL"),
            QStringLiteral("SATI_ODS"),
            QStringLiteral("ZARADJENI_SATI"),
            QStringLiteral("SATI_PR"),
            QStringLiteral("FIKSNI_DEO"),
            QStringLiteral("KORISNIK"),
            QStringLiteral("DATUM"),
            QStringLiteral("VRED_ZARADE"),
            QStringLiteral("VRED_OT"),
            QStringLiteral("VRED_BOL"),
            QStringLiteral("VRED_GOD"),
            QStringLiteral("VRED_PR"),
            QStringLiteral("VRED_ODS")};
}

// Without two valid dates the title band keeps its height of 10.6 but carries no period line, so
// the rest of the page does not move.
ReportDefinition makeQuickRep1(const QDate& from, const QDate& to)
{
    ReportDefinition def;
    def.name = QStringLiteral("QuickRep1");
    def.title = employeeReportTitle();
    def.pageSize = QSizeF(210, 297);
    def.margins = QMarginsF(10, 10, 10, 10);
    def.defaultFont = arial(10);
    def.titleBand.name = QStringLiteral("Title");
    def.titleBand.height = 10.6;
    if (from.isValid() && to.isValid())
        def.titleBand.elements.append(ReportElement::label(
            QStringLiteral("lblPeriod"), 1.3, 2.0,
            QStringLiteral("Period: %1 - %2").arg(WorkshopFormat::date(from), WorkshopFormat::date(to)),
            arial(10)));
    def.groupHeader = groupHeader();
    // A continued page starts with the employee's name and the headings again.
    def.repeatGroupHeader = true;
    def.detail = detailBand();
    def.groupFooter = groupFooter();
    // izvZapStatement sorts by this name first and by time within it, so the rows of an employee
    // arrive together and in time order.
    def.groupField = QStringLiteral("KORISNIK");
    def.newPagePerGroup = true;
    return def;
}

// The pattern is fixed, so the workstation's locale has no influence; 1 December 2026 gives
// "01.12.2026". An invalid date gives an empty text.
QString statementDate(const QDate& date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

// Hours are multiplied by rates in the database, so the report only prints and adds. A day with 8
// regular, 2 overtime and 1 extra hour gives ukup_sati 11, vred_zarade 9 times the regular rate
// and vred_ot 2 times the overtime rate. The left join to zaposleni keeps a record whose employee
// is not found, with an empty name.
QStringList izvZapStatement(const QDate& from, const QDate& to)
{
    // Each time record is paid at the rates in force on its day (the employee's dated rates, s).
    const auto rate = [](const char* column) {
        // The aliases z and s must be the ones the two joins at the end of the statement
        // introduce, since the rate expressions refer to them.
        return rateInForce(QString::fromLatin1(column), QStringLiteral("z"), QStringLiteral("s"));
    };
    return {
        QStringLiteral("select e.*, "),
        QStringLiteral("e.redovni_sati+e.prekovremeni_sati+e.dodatni_sati as ukup_sati,"),
        QStringLiteral("(e.redovni_sati+e.dodatni_sati)*") + rate("VREDNOST_SATA") +
            QStringLiteral(" as vred_zarade,"),
        QStringLiteral("e.prekovremeni_sati*") + rate("VRDNOST_SATA_OT") + QStringLiteral(" as vred_ot,"),
        QStringLiteral("e.sati_bol*") + rate("VRDNOST_SATA_BOL") + QStringLiteral(" as vred_bol,"),
        QStringLiteral("e.sati_god*") + rate("VRDNOST_SATA_GOD") + QStringLiteral(" as vred_god,"),
        QStringLiteral("e.sati_pr*") + rate("VRDNOST_SATA_PR") + QStringLiteral(" as vred_pr,"),
        QStringLiteral("e.sati_ods*") + rate("VRDNOST_SATA_ODS") + QStringLiteral(" as vred_ods,"),
        QStringLiteral("z.naziv as korisnik, cast(e.vreme as date) as datum"),
        // The period ends before 00:00 of the day after the last day, as in the period overview; a record
        // stamped at that midnight belongs to the next period only.
        QStringLiteral("from ") + timeRecordsWithRatesDay(QStringLiteral("e"), from, to),
        QStringLiteral("left join zaposleni z on e.zapid = z.zapid"),
        ratesInForceJoin(QStringLiteral("e"), QStringLiteral("s")),
        QStringLiteral("order by z.naziv, e.vreme"),
    };
}

} // namespace kel
