/*
 * Lays out the printed payroll sheet as bands of labels, fields and sums, and copies the sheet's
 * lines into the rows that fill them. The definition and the rows are built separately and meet
 * through field names, so a field placed in a band must carry a name from PayrollSheet::fields().
 * The header, detail and totals bands take their column positions from the same constants and
 * helpers, which keeps captions, figures and vertical lines aligned down the page. The kinds
 * appear in the order of PayrollSheet::kinds() in all three.
 */
#include "reports/core/PayrollReport.h"

#include "data/core/WorkshopFormat.h"
#include "reports/core/ReportFormat.h"

namespace kel
{

namespace
{

// Landscape A4 with 10 mm margins: bands 277 mm wide. The name, seven kinds, the fixed part, the total.
constexpr double kBandWidth = 277.0;
// These widths have to fit within kBandWidth: after the name, seven kinds and the fixed part, 277
// - 245 leaves 32 mm for the total to pay. The fixed part's width of 25.0 is written out again in
// the header, detail and totals bands, so a change here has to be made there too.
constexpr double kNameWidth = 45.0;
constexpr double kKindWidth = 25.0;
constexpr double kFixedLeft = kNameWidth + 7 * kKindWidth; // 220
constexpr double kPayLeft = kFixedLeft + 25.0;             // 245
// The three lines of a row: hours, rate, amount.
constexpr double kLineTop[3] = {0.6, 3.9, 7.2};
// The amount line starts at 7.2, which leaves it 4 mm above the rule at the bottom of the row.
constexpr double kDetailHeight = 11.2;
// Space kept on both sides of a cell's text: a kind's 25 mm column has 23 mm for its figures.
constexpr double kPad = 1.0;

// The hours and money patterns repeat the text of those PayrollSheet.cpp gives the sheet's fields.
// They are separate constants, so both places must change together for print and sheet to show
// figures alike.
const QString kHours = QStringLiteral("#,##0.00;-#,##0.00;#,###.##");
const QString kRate = QStringLiteral("###,##0.00;-###,##0.00;#");
const QString kMoney = QStringLiteral("###,###,##0.00;-###,###,##0.00;###,###,###.##");

ReportFont arial(double points, bool bold = false)
{
    return ReportFont{QStringLiteral("Arial"), points, bold};
}

// Left edge of kind k, counted from 0: kind 0 starts at 45 mm and kind 6 at 195 mm, where its 25
// mm end at kFixedLeft.
double kindLeft(int k)
{
    return kNameWidth + k * kKindWidth;
}

// Draws the nine inner column lines from `top` to `bottom`. Callers pass the full height of their
// band, so the lines of stacked bands join up.
void columnLines(QList<ReportElement>& el, double top, double bottom)
{
    el.append(ReportElement::vline(kNameWidth, top, bottom));
    // Starts at 1 because the line at kNameWidth is already the left edge of kind 0.
    for (int k = 1; k < 7; ++k)
        el.append(ReportElement::vline(kindLeft(k), top, bottom));
    el.append(ReportElement::vline(kFixedLeft, top, bottom));
    el.append(ReportElement::vline(kPayLeft, top, bottom));
}

ReportBand titleBand(const QDate& from, const QDate& to, const QDate& printedOn)
{
    ReportBand b;
    b.name = QStringLiteral("Title");
    b.height = 15.0;
    b.elements.append(
        ReportElement::label(QStringLiteral("lblNaslov"), 0, 0, payrollReportTitle(), arial(14, true)));
    b.elements.append(ReportElement::label(
        QStringLiteral("lblPeriod"), 0, 7.5,
        QStringLiteral("Period: %1 - %2").arg(WorkshopFormat::date(from), WorkshopFormat::date(to)),
        arial(10)));
    // The box starts at 185 mm and is 277 - 245 + 60 = 92 mm wide, so the right-aligned date ends
    // exactly at the band's right edge.
    b.elements.append(
        ReportElement::label(QStringLiteral("lblDatumStampe"), kPayLeft - 60, 7.5,
                             QStringLiteral("Odstampano: %1").arg(WorkshopFormat::date(printedOn)), arial(8),
                             ReportAlign::Right, kBandWidth - kPayLeft + 60));
    return b;
}

ReportBand pageHeader()
{
    ReportBand b;
    b.name = QStringLiteral("PageHeader");
    b.height = 11.0;
    auto& el = b.elements;
    el.append(ReportElement::hline(0, kBandWidth, 0));
    el.append(ReportElement::hline(0, kBandWidth, b.height));
    columnLines(el, 0, b.height);
    const ReportFont caption = arial(9, true);
    const ReportFont small = arial(7);
    el.append(ReportElement::label(QStringLiteral("lblZaposleni"), kPad, 1.0, QStringLiteral("Zaposleni"),
                                   caption));
    el.append(ReportElement::label(QStringLiteral("lblLegenda"), kPad, 6.2,
                                   QStringLiteral("sati / satnica / iznos"), small));
    // Captions and element names both come from the kind, so a new order in kinds() moves the
    // heading together with its figures. The hours field REDOVNI_SATI, for one, gives the element
    // lblREDOVNI_SATI.
    for (int k = 0; k < 7; ++k) {
        const PayKind& kind = PayrollSheet::kinds()[k];
        el.append(ReportElement::label(QStringLiteral("lbl") + kind.hours, kindLeft(k) + kPad, 1.0,
                                       kind.caption, caption, ReportAlign::Right, kKindWidth - 2 * kPad));
    }
    el.append(ReportElement::label(QStringLiteral("lblFiksniDeo"), kFixedLeft + kPad, 1.0,
                                   QStringLiteral("Fiksni deo"), caption, ReportAlign::Right,
                                   25.0 - 2 * kPad));
    el.append(ReportElement::label(QStringLiteral("lblZaIsplatu"), kPayLeft + kPad, 1.0,
                                   QStringLiteral("Za isplatu"), caption, ReportAlign::Right,
                                   kBandWidth - kPayLeft - 2 * kPad));
    // The last column has its own legend because it holds total hours over an amount, with no rate
    // between them.
    el.append(ReportElement::label(QStringLiteral("lblUkupnoSati"), kPayLeft + kPad, 6.2,
                                   QStringLiteral("ukupno sati / iznos"), small, ReportAlign::Right,
                                   kBandWidth - kPayLeft - 2 * kPad));
    return b;
}

ReportBand detailBand()
{
    ReportBand b;
    b.name = QStringLiteral("Detail");
    b.height = kDetailHeight;
    auto& el = b.elements;
    columnLines(el, 0, b.height);
    // A row draws just its bottom rule. Its top edge is the rule of the row above it, or of the
    // page header for the first row on a page.
    el.append(ReportElement::hline(0, kBandWidth, b.height));

    // A long name wraps in its cell, and is set smaller rather than cut.
    ReportElement name =
        ReportElement::field(QStringLiteral("dbNAZIV"), kPad, kLineTop[0], kNameWidth - 2 * kPad,
                             QStringLiteral("NAZIV"), arial(9), ReportAlign::Left);
    name.wordWrap = true;
    // The name may use the whole cell below its top offset, 11.2 - 0.6 = 10.6 mm, which is the
    // height of all three figure lines.
    name.height = kDetailHeight - kLineTop[0];
    name.minPointSize = 6;
    el.append(name);

    const ReportFont f8 = arial(8);
    const ReportValueFormat hours = reportNumberPattern(kHours);
    const ReportValueFormat rate = reportNumberPattern(kRate);
    const ReportValueFormat money = reportNumberPattern(kMoney);
    const double w = kKindWidth - 2 * kPad;
    // Puts each kind's hours, rate and amount under one another at the same x. The field names
    // come from PayKind, so the detail needs no list of its own.
    for (int k = 0; k < 7; ++k) {
        const PayKind& kind = PayrollSheet::kinds()[k];
        const double x = kindLeft(k) + kPad;
        el.append(ReportElement::field(QStringLiteral("db") + kind.hours, x, kLineTop[0], w, kind.hours, f8,
                                       ReportAlign::Right, hours));
        el.append(ReportElement::field(QStringLiteral("db") + kind.rate, x, kLineTop[1], w, kind.rate,
                                       arial(7), ReportAlign::Right, rate));
        el.append(ReportElement::field(QStringLiteral("db") + kind.amount, x, kLineTop[2], w, kind.amount, f8,
                                       ReportAlign::Right, money));
    }
    // The fixed part has no hours or rate, so it stands on the third line, level with the amounts
    // it is added to.
    el.append(ReportElement::field(QStringLiteral("dbFIKSNI_DEO"), kFixedLeft + kPad, kLineTop[2],
                                   25.0 - 2 * kPad, QStringLiteral("FIKSNI_DEO"), f8, ReportAlign::Right,
                                   money));
    const double payWidth = kBandWidth - kPayLeft - 2 * kPad;
    el.append(ReportElement::field(QStringLiteral("dbUKUP_SATI"), kPayLeft + kPad, kLineTop[0], payWidth,
                                   QStringLiteral("UKUP_SATI"), f8, ReportAlign::Right, hours));
    el.append(ReportElement::field(QStringLiteral("dbZA_ISPLATU"), kPayLeft + kPad, kLineTop[2], payWidth,
                                   QStringLiteral("ZA_ISPLATU"), arial(8, true), ReportAlign::Right, money));
    return b;
}

// Closes the report with sums over the printed rows. The report adds these up itself from the
// named fields; of the sheet, just the employee count is used, because an employee with two lines
// would be counted twice if the rows were counted.
ReportBand totalsBand(const PayrollSheet& sheet)
{
    ReportBand b;
    b.name = QStringLiteral("Totals");
    b.height = 12.0;
    auto& el = b.elements;
    el.append(ReportElement::hline(0, kBandWidth, 0));
    el.append(ReportElement::hline(0, kBandWidth, 0.5));
    el.append(ReportElement::hline(0, kBandWidth, b.height));
    columnLines(el, 0, b.height);
    el.append(ReportElement::label(QStringLiteral("lblUkupno"), kPad, 1.0, QStringLiteral("UKUPNO:"),
                                   arial(10, true)));
    el.append(ReportElement::label(QStringLiteral("lblBrojZaposlenih"), kPad, 6.5,
                                   QStringLiteral("Zaposlenih: %1").arg(sheet.employeeCount()), arial(8)));
    const ReportFont f8 = arial(8, true);
    const ReportValueFormat hours = reportNumberPattern(kHours);
    const ReportValueFormat money = reportNumberPattern(kMoney);
    const double w = kKindWidth - 2 * kPad;
    // Two lines instead of three: rates are not summed, so hours and amounts stand further apart
    // than in a detail row.
    constexpr double kHoursTop = 1.2;
    constexpr double kAmountTop = 7.2;
    for (int k = 0; k < 7; ++k) {
        const PayKind& kind = PayrollSheet::kinds()[k];
        const double x = kindLeft(k) + kPad;
        el.append(
            ReportElement::sum(QStringLiteral("sum") + kind.hours, x, kHoursTop, w, {kind.hours}, f8, hours));
        el.append(ReportElement::sum(QStringLiteral("sum") + kind.amount, x, kAmountTop, w, {kind.amount}, f8,
                                     money));
    }
    el.append(ReportElement::sum(QStringLiteral("sumFIKSNI_DEO"), kFixedLeft + kPad, kAmountTop,
                                 25.0 - 2 * kPad, {QStringLiteral("FIKSNI_DEO")}, f8, money));
    const double payWidth = kBandWidth - kPayLeft - 2 * kPad;
    el.append(ReportElement::sum(QStringLiteral("sumUKUP_SATI"), kPayLeft + kPad, kHoursTop, payWidth,
                                 {QStringLiteral("UKUP_SATI")}, f8, hours));
    el.append(ReportElement::sum(QStringLiteral("sumZA_ISPLATU"), kPayLeft + kPad, kAmountTop, payWidth,
                                 {QStringLiteral("ZA_ISPLATU")}, arial(9, true), money));
    return b;
}

} // namespace

QString payrollReportTitle()
{
    return QStringLiteral("Platni spisak");
}

// Puts the bands together. The sheet's lines are not part of the definition: they come from
// payrollReportRows, and both must be made from the same sheet for the employee count to agree
// with the rows.
ReportDefinition makePayrollReport(const PayrollSheet& sheet, const QDate& from, const QDate& to,
                                   const QDate& printedOn)
{
    ReportDefinition def;
    def.name = QStringLiteral("PlatniSpisak");
    def.title = payrollReportTitle();
    // 297 mm less the two side margins of 10 mm is the 277 mm of kBandWidth, so page size, margins
    // and that constant must change together.
    def.pageSize = QSizeF(297, 210);
    def.margins = QMarginsF(10, 10, 10, 10);
    def.defaultFont = arial(9);
    def.titleBand = titleBand(from, to, printedOn);
    def.pageHeader = pageHeader();
    def.detail = detailBand();
    // One group of all lines: its footer, never split across pages, holds the workshop's totals.
    def.groupFooter = totalsBand(sheet);
    return def;
}

std::unique_ptr<ReportTable> payrollReportRows(const PayrollSheet& sheet)
{
    // The columns are named in the order of fields(), which is also the order of the values in
    // each line, so the values below can be added by position. Fields that no band prints, such as
    // ZAPID, OD and DO, are carried along as well.
    QStringList names;
    for (const FieldDef& f : PayrollSheet::fields())
        names << f.name;
    auto rows = std::make_unique<ReportTable>(names);
    rows->reserve(sheet.lineCount());
    for (int i = 0; i < sheet.lineCount(); ++i) {
        QVariantList values;
        values.reserve(names.size());
        for (const Value& v : sheet.line(i))
            values << v.toVariant();
        rows->append(std::move(values));
    }
    return rows;
}

} // namespace kel
