// The printed employee report: grouping, sums, pagination and the statement for a period, checked on the
// laid-out pages; one rendering to PDF read back as text, and one page kept as a picture.
#include "reports/core/EmployeeReport.h"
#include "reports/core/ReportLayout.h"
#include "reports/core/ReportRenderer.h"

#include <QDir>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

using namespace kel;

namespace
{

// An employee's current rates; none for a record whose employee no longer exists.
struct Rates {
    // Rates are often written as positional lists, so the order of these fields matters:
    // Rates{100, 200, 0, 0, 0, 0} means 100 regular and 200 overtime. Additional hours have no
    // rate of their own; add() pays them at the regular one.
    double regular = 0, overtime = 0, sick = 0, annual = 0, absence = 0, holiday = 0;
};

// The tests fill this with designated initialisers, which C++ accepts only in declaration order;
// whatever is left out stays 0.
struct Hours {
    double regular = 0, overtime = 0, additional = 0, sick = 0, annual = 0, absence = 0, holiday = 0;
    // An amount of money, not hours: it goes into its column as it is and is never multiplied by a
    // rate.
    double fixed = 0;
};

// Builds report rows the way the report statement returns them: pay values computed from the rates,
// empty where the employee's row is missing.
class Rows
{
public:
    // The columns come from the report itself, so the keys set in add() have to match the names in
    // employeeReportFields().
    Rows() : table(employeeReportFields()) {}

    // Appends one record and returns the object so that calls can be chained. Nothing is sorted
    // here: the caller adds the rows in the order the statement would give them, by name. A record
    // without an employee is passed with std::nullopt for both the name and the rates.
    Rows& add(std::optional<QString> name, int zapid, const QDate& day, const Hours& h,
              std::optional<Rates> rates)
    {
        QVariantHash v;
        v["EVID"] = ++evid;
        v["ZAPID"] = zapid;
        // The record's time and its bare day are separate columns, as in the statement, where
        // DATUM is the time cast to a date.
        v["VREME"] = QDateTime(day, QTime(7, 0));
        v["DATUM"] = day;
        v["KORISNIK"] = name ? QVariant(*name) : QVariant();
        v["REDOVNI_SATI"] = h.regular;
        v["PREKOVREMENI_SATI"] = h.overtime;
        v["DODATNI_SATI"] = h.additional;
        v["SATI_BOL"] = h.sick;
        v["SATI_GOD"] = h.annual;
        v["SATI_ODS"] = h.absence;
        v["SATI_PR"] = h.holiday;
        v["FIKSNI_DEO"] = h.fixed;
        // Only hours worked count here; sick leave, annual leave, absence and holiday stay out.
        // For 8 regular, 1.5 overtime and 0.25 additional hours the value is 9.75.
        v["UKUP_SATI"] = h.regular + h.overtime + h.additional;
        // Without rates the pay columns are not set at all, which differs from a rate of 0: that
        // gives a pay value of 0.
        if (rates) {
            // Additional hours are paid like regular ones: 4 regular and 0.5 additional hours at a
            // rate of 100 give 450.
            v["VRED_ZARADE"] = (h.regular + h.additional) * rates->regular;
            v["VRED_OT"] = h.overtime * rates->overtime;
            v["VRED_BOL"] = h.sick * rates->sick;
            v["VRED_GOD"] = h.annual * rates->annual;
            v["VRED_ODS"] = h.absence * rates->absence;
            v["VRED_PR"] = h.holiday * rates->holiday;
        }
        table.append(v);
        return *this;
    }

    ReportTable table;
    int evid = 0;
};

// The absence rate is 0 on purpose for the sums: hours of absence appear in the hour columns while
// their pay stays 0.
const Rates kRates{500, 750, 400, 450, 0, 600};

// A date as the report shows it: the workstation's short date.
// The date as the report prints it: day.month.year whatever the locale.
QString shortDate(const QDate& d)
{
    // Day and month are padded to two digits, so 5 January 2026 reads 05.01.2026.
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

// Collects the bands page by page, in the order they were laid out. The result no longer tells
// which page a band was on; tests that need the page walk doc.pages themselves.
QList<ReportBandItem> bandsOfKind(const ReportDocument& doc, ReportBandKind kind)
{
    QList<ReportBandItem> out;
    for (const ReportPage& p : doc.pages)
        for (const ReportBandItem& b : p.bands)
            if (b.kind == kind) out.append(b);
    return out;
}

// The text of an element in the band of the given kind and group.
QString textIn(const ReportDocument& doc, ReportBandKind kind, int group, const QString& element)
{
    // The first match in page order wins. For a detail that is the group's first row, for a
    // wrapped text its first line, and for a repeated header the one on the group's first page. A
    // text's band number is an index into the bands of its own page, so both must be read from the
    // same page.
    for (const ReportPage& p : doc.pages)
        for (const ReportTextItem& t : p.texts)
            if (t.element == element && p.bands[t.band].kind == kind && p.bands[t.band].group == group)
                return t.text;
    // Differs from an empty text on purpose: many tests expect an element that is present but
    // blank, and a lookup that finds nothing must not pass for one.
    return QStringLiteral("<missing>");
}

QString footerText(const ReportDocument& doc, int group, const QString& element)
{
    return textIn(doc, ReportBandKind::GroupFooter, group, element);
}

// Every band lies inside the page's margins, and every text and line inside its band.
void checkContainment(const ReportDocument& doc, const ReportDefinition& def)
{
    // The area inside the margins, in page coordinates in millimetres, like the rectangles of the
    // bands and texts.
    const QRectF content(def.margins.left(), def.margins.top(), def.bandWidth(),
                         def.pageSize.height() - def.margins.top() - def.margins.bottom());
    // The slack allowed on each side: with the content ending at 200 mm, an edge at 200.05 still
    // passes and one at 200.06 does not.
    const double tol = 0.051;
    auto inside = [tol](const QRectF& outer, const QRectF& inner) {
        return inner.left() >= outer.left() - tol && inner.top() >= outer.top() - tol &&
               inner.right() <= outer.right() + tol && inner.bottom() <= outer.bottom() + tol;
    };
    // A failing QVERIFY returns from this helper only. The rest of the check is skipped and the
    // test is marked as failed, but the calling test function continues after the call.
    for (int i = 0; i < doc.pages.size(); ++i) {
        const ReportPage& p = doc.pages[i];
        for (const ReportBandItem& b : p.bands)
            QVERIFY2(inside(content, b.rect), qPrintable(QString("band %1 on page %2").arg(b.name).arg(i)));
        for (const ReportTextItem& t : p.texts)
            QVERIFY2(inside(p.bands[t.band].rect, t.rect), qPrintable(t.element + ": " + t.text));
        for (const ReportLineItem& l : p.lines) {
            // A line may run right to left or upwards, which would give a negative width or
            // height; normalized() puts the edges in order. A horizontal line leaves a box of zero
            // height, which is fine because inside() compares edges only.
            const QRectF box = QRectF(l.line.p1(), l.line.p2()).normalized();
            QVERIFY(inside(p.bands[l.band].rect, box));
        }
    }
}

} // namespace

// Qt Test runs the private slots in the order declared and calls a test once for each row of the
// _data slot of the same name. Each test builds its own rows and document, so they share nothing
// but the default locale.
class TestReportLayout : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests. The expected texts have a comma between thousands and a point
    // before decimals, as in 7,450.00, which must not depend on the machine's locale.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void emptyPeriodPrintsTitleOnly();
    void sameNameSharesOneGroup();
    void missingEmployeeFormsItsOwnGroup();
    void fixedPartOnly();
    void sumsCoverOwnEmployeeOnly();
    void detailShowsDisplayFormats();
    void headingsWrapInsideTheirBoxes();
    void longNameStaysInItsCell();
    void groupsAndFootersAcrossPages_data();
    void groupsAndFootersAcrossPages();
    void continuedPageSaysWhoseAndWhen();
    void headerKeptWithFirstDetail();
    void numbersFitTheirBoxes_data();
    void numbersFitTheirBoxes();
    void statementForPeriod_data();
    void statementForPeriod();
    void pdfAndPicture();
};

// With no rows there is no group, hence no header, detail or footer, but still one page. The title
// band starts at the 10 mm margins and is 190 mm wide, which is 210 mm less both margins.
void TestReportLayout::emptyPeriodPrintsTitleOnly()
{
    Rows rows;
    const ReportDocument doc = layoutReport(makeQuickRep1(), rows.table);
    QCOMPARE(doc.title, QString("Izvestaj za zaposlene"));
    QCOMPARE(doc.pages.size(), 1);
    QCOMPARE(doc.pages[0].bands.size(), 1);
    QCOMPARE(doc.pages[0].bands[0].name, QString("Title"));
    QCOMPARE(doc.pages[0].bands[0].rect, QRectF(10, 10, 190, 10.6));
    // The definition is made without dates here, so there is no period line either.
    QVERIFY(doc.pages[0].texts.isEmpty());
}

// Groups are formed by the printed name, not by the employee's number: numbers 1, 2 and 1 again
// follow each other under one name and must give a single group.
void TestReportLayout::sameNameSharesOneGroup()
{
    Rows rows;
    const QDate d(2026, 11, 2);
    rows.add("Ana Jovic", 3, d, {.regular = 8}, kRates)
        .add("Marko Peric", 1, d, {.regular = 6, .overtime = 1}, kRates)
        .add("Marko Peric", 2, d, {.regular = 4, .additional = 0.5}, Rates{100, 200, 0, 0, 0, 0})
        .add("Marko Peric", 1, d.addDays(1), {.regular = 8}, kRates);
    const ReportDefinition def = makeQuickRep1();
    const ReportDocument doc = layoutReport(def, rows.table);

    const auto headers = bandsOfKind(doc, ReportBandKind::GroupHeader);
    QCOMPARE(headers.size(), 2);
    QCOMPARE(textIn(doc, ReportBandKind::GroupHeader, 1, "dbKorisnik"), QString("Marko Peric"));
    QCOMPARE(bandsOfKind(doc, ReportBandKind::Detail).size(), 4);
    QCOMPARE(bandsOfKind(doc, ReportBandKind::GroupFooter).size(), 2);
    // Both employees named Marko Peric are summed in one footer.
    QCOMPARE(footerText(doc, 1, "sumREDOVNI_SATI"), QString("18.00"));
    // Each row keeps the rate of its own employee; the footer adds finished pay values and does
    // not multiply summed hours by one rate.
    QCOMPARE(footerText(doc, 1, "sumVRED_ZARADE"), QString("7,450.00")); // 6*500 + 4.5*100 + 8*500
    QCOMPARE(footerText(doc, 1, "sumTotal"), QString("8,200.00"));       // + 1*750
    // The first group shares the first page with the title; every other group begins a new page.
    QCOMPARE(doc.pages.size(), 2);
    QCOMPARE(doc.pages[0].bands[0].kind, ReportBandKind::Title);
    QCOMPARE(doc.pages[1].bands[0].kind, ReportBandKind::GroupHeader);
    // The header sits directly at the top margin, so the title is not repeated on the second page.
    QCOMPARE(doc.pages[1].bands[0].rect.top(), 10.0);
    checkContainment(doc, def);
}

// A record whose employee is gone must stay in the report with its hours and fixed part. Its group
// has an empty heading and is separate from the next name.
void TestReportLayout::missingEmployeeFormsItsOwnGroup()
{
    Rows rows;
    const QDate d(2026, 11, 3);
    // Rows come ordered by name; the missing name sorts first.
    rows.add(std::nullopt, 9, d, {.regular = 7, .overtime = 2, .fixed = 1000}, std::nullopt)
        .add("Ana Jovic", 3, d, {.regular = 8}, kRates);
    const ReportDocument doc = layoutReport(makeQuickRep1(), rows.table);

    QCOMPARE(bandsOfKind(doc, ReportBandKind::GroupHeader).size(), 2);
    QCOMPARE(textIn(doc, ReportBandKind::GroupHeader, 0, "dbKorisnik"), QString());
    QCOMPARE(textIn(doc, ReportBandKind::GroupHeader, 1, "dbKorisnik"), QString("Ana Jovic"));
    // Hours are shown, pay values are empty.
    QCOMPARE(textIn(doc, ReportBandKind::Detail, 0, "dbREDOVNI_SATI"), QString("7"));
    // These cells must exist and be blank; a cell that was not laid out would come back as
    // <missing> and fail.
    for (const char* pay :
         {"dbVRED_ZARADE", "dbVRED_OT", "dbVRED_BOL", "dbVRED_GOD", "dbVRED_ODS", "dbVRED_PR"})
        QCOMPARE(textIn(doc, ReportBandKind::Detail, 0, pay), QString());
    QCOMPARE(textIn(doc, ReportBandKind::Detail, 0, "dbFIKSNI_DEO"), QString("1,000.00"));
    // Empty values add nothing to the sums.
    QCOMPARE(footerText(doc, 0, "sumPREKOVREMENI_SATI"), QString("2.00"));
    // Pay sums print 0.00 when there is nothing to add, whereas a zero hour sum is left blank.
    QCOMPARE(footerText(doc, 0, "sumVRED_OT"), QString("0.00"));
    // Only the fixed part counts, as the 7 regular and 2 overtime hours have no pay value.
    QCOMPARE(footerText(doc, 0, "sumTotal"), QString("1,000.00"));
    QCOMPARE(footerText(doc, 1, "sumTotal"), QString("4,000.00"));
}

// A record may hold a fixed part and no hours. The employee has rates, so the pay values are 0
// rather than empty, and the total equals the fixed part.
void TestReportLayout::fixedPartOnly()
{
    Rows rows;
    rows.add("Vesna Ilic", 4, QDate(2026, 11, 30), {.fixed = 25000}, kRates);
    const ReportDocument doc = layoutReport(makeQuickRep1(), rows.table);

    QCOMPARE(doc.pages.size(), 1);
    QCOMPARE(bandsOfKind(doc, ReportBandKind::Detail).size(), 1);
    QCOMPARE(textIn(doc, ReportBandKind::Detail, 0, "dbDATUM"), shortDate(QDate(2026, 11, 30)));
    QCOMPARE(textIn(doc, ReportBandKind::Detail, 0, "dbFIKSNI_DEO"), QString("25,000.00"));
    for (const char* sum : {"sumREDOVNI_SATI", "sumPREKOVREMENI_SATI", "sumDODATNI_SATI", "sumUKUP_SATI",
                            "sumSATI_BOL", "sumSATI_GOD", "sumSATI_ODS", "sumSATI_PR"})
        QCOMPARE(footerText(doc, 0, sum), QString()); // a zero sum is left empty, as in the overview
    QCOMPARE(footerText(doc, 0, "sumFIKSNI_DEO"), QString("25,000.00"));
    QCOMPARE(footerText(doc, 0, "sumVRED_ZARADE"), QString("0.00"));
    QCOMPARE(footerText(doc, 0, "sumTotal"), QString("25,000.00"));
}

// Two groups with different hours and rates, so that a sum carried over from the first group into
// the second, or taken from the wrong column, changes an expected figure.
void TestReportLayout::sumsCoverOwnEmployeeOnly()
{
    Rows rows;
    const QDate d(2026, 11, 2);
    // Each rate differs from the others and from those in kRates, and the absence rate is not 0,
    // so this employee is the one who checks absence pay: 1 hour gives 300.00.
    const Rates other{1000, 1500, 800, 900, 300, 1200};
    rows.add("Ana Jovic", 3, d, {.regular = 8, .overtime = 1.5, .additional = 0.25, .sick = 0, .annual = 0},
             kRates)
        .add("Ana Jovic", 3, d.addDays(1), {.regular = 4, .additional = 1, .sick = 4}, kRates)
        .add("Ana Jovic", 3, d.addDays(2), {.annual = 8, .absence = 2, .holiday = 1}, kRates)
        .add("Bojan Kostic", 5, d, {.regular = 8, .overtime = 2, .additional = 3, .holiday = 8, .fixed = 500},
             other)
        .add("Bojan Kostic", 5, d.addDays(1), {.additional = 0.75, .sick = 8, .absence = 1}, other);
    const ReportDocument doc = layoutReport(makeQuickRep1(), rows.table);

    // One footer element with its expected text in group 0 and in group 1; an empty string stands
    // for a zero hour sum.
    struct Expect {
        const char* element;
        const char* ana;
        const char* bojan;
    };
    // The first group's total is 1,125 overtime, 6,625 regular and additional (13.25 h at 500),
    // 1,600 sick, 3,600 annual and 600 holiday pay: 13,550. The second group's 31,550 also
    // contains 300 for absence and the fixed part of 500.
    const Expect expected[] = {
        {"sumREDOVNI_SATI", "12.00", "8.00"},
        {"sumPREKOVREMENI_SATI", "1.50", "2.00"},
        {"sumDODATNI_SATI", "1.25", "3.75"},
        {"sumUKUP_SATI", "14.75", "13.75"},
        {"sumSATI_BOL", "4.00", "8.00"},
        {"sumSATI_GOD", "8.00", ""},
        {"sumSATI_ODS", "2.00", "1.00"},
        {"sumSATI_PR", "1.00", "8.00"},
        {"sumFIKSNI_DEO", "0.00", "500.00"},
        {"sumVRED_OT", "1,125.00", "3,000.00"},
        {"sumVRED_ZARADE", "6,625.00", "11,750.00"},
        {"sumVRED_BOL", "1,600.00", "6,400.00"},
        {"sumVRED_GOD", "3,600.00", "0.00"},
        {"sumVRED_ODS", "0.00", "300.00"},
        {"sumVRED_PR", "600.00", "9,600.00"},
        {"sumTotal", "13,550.00", "31,550.00"},
    };
    for (const Expect& e : expected) {
        QCOMPARE(footerText(doc, 0, e.element), QString(e.ana));
        QCOMPARE(footerText(doc, 1, e.element), QString(e.bojan));
    }
    QCOMPARE(footerText(doc, 0, "lblFiksniDeo"), QString("Fiksni deo:"));
    QCOMPARE(footerText(doc, 0, "lblTotal"), QString("TOTAL:"));
}

// Row values have other formats than the sums: hours drop trailing zeros and even the zero before
// the point, so a third of an hour prints as .33, while pay values always have two decimals here.
void TestReportLayout::detailShowsDisplayFormats()
{
    Rows rows;
    rows.add("Ana Jovic", 3, QDate(2026, 1, 5), {.regular = 7.5, .overtime = 1.25, .additional = 0.333333},
             Rates{1234.56, 100, 0, 0, 0, 0});
    const ReportDefinition def = makeQuickRep1();
    const ReportDocument doc = layoutReport(def, rows.table);

    QCOMPARE(textIn(doc, ReportBandKind::Detail, 0, "dbDATUM"), shortDate(QDate(2026, 1, 5)));
    QCOMPARE(textIn(doc, ReportBandKind::Detail, 0, "dbREDOVNI_SATI"), QString("7.5"));
    QCOMPARE(textIn(doc, ReportBandKind::Detail, 0, "dbDODATNI_SATI"), QString(".33"));
    // The total is rounded only for display: 7.5 + 1.25 + 0.333333 is 9.083333.
    QCOMPARE(textIn(doc, ReportBandKind::Detail, 0, "dbUKUP_SATI"), QString("9.08"));
    QCOMPARE(textIn(doc, ReportBandKind::Detail, 0, "dbVRED_ZARADE"),
             QString("9,670.72")); // 7.833333 * 1234.56
    QCOMPARE(textIn(doc, ReportBandKind::Detail, 0, "dbVRED_OT"), QString("125.00"));
    // A zero pay value and a zero fixed part show as empty cells.
    QCOMPARE(textIn(doc, ReportBandKind::Detail, 0, "dbVRED_BOL"), QString());
    QCOMPARE(textIn(doc, ReportBandKind::Detail, 0, "dbFIKSNI_DEO"), QString());

    // Positions: values right-aligned in their boxes, 8 pt; the date left-aligned at 10 pt.
    const ReportPage& page = doc.pages[0];
    const ReportTextItem regular = page.textsOf("dbREDOVNI_SATI").first();
    const QRectF band = page.bands[regular.band].rect;
    QCOMPARE(regular.align, ReportAlign::Right);
    QCOMPARE(regular.font.pointSize, 8.0);
    // Positions are given from the band's left edge: a box starting at 34.4 and 7.9 wide ends at
    // 42.3, which is 52.3 mm on the page with its 10 mm margin. The tolerance covers
    // floating-point error only.
    QVERIFY(qAbs(regular.rect.right() - (band.left() + 34.4 + 7.9)) < 1e-9);
    QVERIFY(qAbs(regular.rect.top() - (band.top() + 0.3)) < 1e-9);
    const ReportTextItem pay = page.textsOf("dbVRED_ZARADE").first();
    QVERIFY(qAbs(pay.rect.right() - (band.left() + 86.8 + 19.3)) < 1e-9);
    // Pay stands on a second line within the same row, 3.4 mm below the hours.
    QVERIFY(qAbs(pay.rect.top() - (band.top() + 3.7)) < 1e-9);
    const ReportTextItem date = page.textsOf("dbDATUM").first();
    QCOMPARE(date.align, ReportAlign::Left);
    QCOMPARE(date.font.pointSize, 10.0);
    QVERIFY(qAbs(date.rect.left() - (band.left() + 1.3)) < 1e-9);
    checkContainment(doc, def);
}

// A wrapped heading becomes one text item per line, all with the same element name, so the number
// of items is the number of lines.
void TestReportLayout::headingsWrapInsideTheirBoxes()
{
    Rows rows;
    rows.add("Ana Jovic", 3, QDate(2026, 11, 2), {.regular = 8}, kRates);
    const ReportDocument doc = layoutReport(makeQuickRep1(), rows.table);
    const ReportPage& page = doc.pages[0];

    const auto overtime = page.textsOf("lblPrekovremeni");
    QCOMPARE(overtime.size(), 2);
    QCOMPARE(overtime[0].text, QString("Prekovrem."));
    QCOMPARE(overtime[1].text, QString("rad"));
    const auto annual = page.textsOf("lblGodisnji");
    QCOMPARE(annual.size(), 2);
    QCOMPARE(annual[0].text, QString("Godisnji"));
    QCOMPARE(annual[1].text, QString("odmor"));
    QVERIFY(annual[1].rect.top() > annual[0].rect.top());
    // The alignment of the box applies to each line, not just to the first.
    QCOMPARE(annual[1].align, ReportAlign::Right);

    const auto name = page.textsOf("dbKorisnik");
    QCOMPARE(name.size(), 1);
    QCOMPARE(name[0].font, (ReportFont{"Arial", 12, true}));

    // Over "Ukupno", which kinds it adds (the overview's "Ukupno sati" adds the absences too), within the
    // column and above the heading.
    const auto note = page.textsOf("lblUkupnoDelovi");
    QCOMPARE(note.size(), 1);
    QCOMPARE(note[0].text, QString("red.+prek.+dod."));
    const auto total = page.textsOf("lblUkupno");
    // The 10 is the left margin; the column runs from 86.0 to 107.2 mm within the band, so from
    // 96.0 to 117.2 mm on the page.
    QVERIFY(note[0].rect.left() >= 10 + 86.0 && note[0].rect.right() <= 10 + 107.2);
    QVERIFY(note[0].rect.bottom() <= total[0].rect.top() + 0.05);
    ReportTextMetrics m;
    // The rectangle alone would not show an overflow, so the text is also measured in its own
    // font.
    QVERIFY(m.width(note[0].font, note[0].text) <= note[0].rect.width() + 1e-6);
}

void TestReportLayout::longNameStaysInItsCell()
{
    Rows rows;
    // The name has one space and one hyphen, which lets the join below tell where it was broken.
    const QString longName = "Aleksandra Vukadinovic-Stojanovic";
    rows.add(longName, 3, QDate(2026, 11, 2), {.regular = 8}, kRates);
    const ReportDefinition def = makeQuickRep1();
    const ReportDocument doc = layoutReport(def, rows.table);
    const ReportPage& page = doc.pages[0];

    const auto name = page.textsOf("dbKorisnik");
    QVERIFY(name.size() >= 2);
    QStringList parts;
    for (const ReportTextItem& t : name) {
        parts << t.text;
        // Above the short line under the name, clear of the column headings.
        QVERIFY(t.rect.bottom() <= page.bands[t.band].rect.top() + 7.8 + 0.051);
        QVERIFY(t.rect.width() <= 41.0 + 1e-9);
    }
    // Joining with a space restores the name only if the break was at the space and no letter was
    // lost; a break at the hyphen would leave an extra space.
    QCOMPARE(parts.join(' '), longName);
    checkContainment(doc, def);
}

void TestReportLayout::groupsAndFootersAcrossPages_data()
{
    QTest::addColumn<int>("firstGroupRows");
    // The number of pages includes the last one, which belongs to the second employee; footerPage
    // below counts from 0.
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("footerPage"); // page of the first group's footer
    // Page 1 holds the title (10.6), the header (14.0) and 31 details of 7.9 mm: 270.3 of 277 mm.
    QTest::newRow("footer fits") << 29 << 2 << 0;
    // The rows fill the first page, so the footer goes to the second page under a repeated header,
    // and the second employee takes the third.
    QTest::newRow("footer moves alone") << 31 << 3 << 1;
    // 31 rows stand on the first page and 9 on the second, with the footer after them.
    QTest::newRow("details continue") << 40 << 3 << 1;
}

void TestReportLayout::groupsAndFootersAcrossPages()
{
    QFETCH(int, firstGroupRows);
    QFETCH(int, pages);
    QFETCH(int, footerPage);
    Rows rows;
    const QDate d(2026, 10, 1);
    // One hour per row makes the sum equal to the number of rows, so a row lost or counted twice
    // at a page break shows in the footer.
    for (int i = 0; i < firstGroupRows; ++i)
        rows.add("Ana Jovic", 3, d.addDays(i), {.regular = 1}, kRates);
    rows.add("Bojan Kostic", 5, d, {.regular = 2}, kRates);
    const ReportDefinition def = makeQuickRep1();
    const ReportDocument doc = layoutReport(def, rows.table);

    QCOMPARE(doc.pages.size(), pages);
    checkContainment(doc, def);
    // Every page of a group starts with its header (the employee's name and the headings), a continued
    // one too; the footer is whole on one page.
    QCOMPARE(bandsOfKind(doc, ReportBandKind::GroupHeader).size(), pages);
    // No page has this number, so a footer that is missing altogether fails the comparison below.
    int seenFooterPage = -1;
    for (int p = 0; p < doc.pages.size(); ++p) {
        const QList<ReportBandItem>& bands = doc.pages[p].bands;
        // The header is searched for rather than taken as the first band, because the first page
        // begins with the title.
        const auto header = std::find_if(bands.cbegin(), bands.cend(), [](const ReportBandItem& b) {
            return b.kind == ReportBandKind::GroupHeader;
        });
        QVERIFY(header != bands.cend());
        // All pages but the last belong to the first employee.
        QCOMPARE(header->group, p < pages - 1 ? 0 : 1);
        for (const ReportBandItem& b : bands) {
            if (b.kind == ReportBandKind::GroupFooter && b.group == 0) seenFooterPage = p;
        }
    }
    QCOMPARE(seenFooterPage, footerPage);
    QCOMPARE(footerText(doc, 0, "sumREDOVNI_SATI"), QString::number(firstGroupRows) + ".00");
    // The second employee begins a new page with its header at the top.
    const ReportPage& last = doc.pages.last();
    QCOMPARE(last.bands[0].kind, ReportBandKind::GroupHeader);
    QCOMPARE(last.bands[0].group, 1);
    QCOMPARE(footerText(doc, 1, "sumREDOVNI_SATI"), QString("2.00"));
}

// A continued page carries the employee's name and the headings; the period stands under the title.
void TestReportLayout::continuedPageSaysWhoseAndWhen()
{
    Rows rows;
    const QDate d(2026, 10, 1);
    // The remainder keeps the days within October: row 31 starts again at the 1st. Forty rows are
    // more than one page holds.
    for (int i = 0; i < 40; ++i)
        rows.add("Ana Jovic", 3, d.addDays(i % 31), {.regular = 1}, kRates);
    const ReportDocument doc =
        layoutReport(makeQuickRep1(QDate(2026, 10, 1), QDate(2026, 10, 31)), rows.table);
    QCOMPARE(doc.pages.size(), 2);
    // Gathers the texts of one page. contains() on the list compares whole entries, so "Redovan
    // rad" has to be a single unbroken line.
    const auto texts = [&doc](int page) {
        QStringList out;
        for (const ReportTextItem& t : doc.pages[page].texts)
            out << t.text;
        return out;
    };
    QVERIFY(texts(0).contains("Period: 01.10.2026 - 31.10.2026"));
    for (int p = 0; p < 2; ++p) {
        QVERIFY2(texts(p).contains("Ana Jovic"), qPrintable(texts(p).join('|')));
        QVERIFY(texts(p).contains("Datum"));
        QVERIFY(texts(p).contains("Redovan rad"));
    }
}

void TestReportLayout::headerKeptWithFirstDetail()
{
    // Without a new page per group, a group whose header and first detail do not fit below the previous
    // group starts on the next page; its footer is never split.
    ReportDefinition def;
    // A small page with round heights lets the page breaks be worked out by hand, apart from the
    // real report's measures.
    def.pageSize = QSizeF(100, 100);
    def.margins = QMarginsF(10, 10, 10, 10); // 80 mm of bands
    def.groupField = "K";
    def.groupHeader = {
        "H", 10, {ReportElement::field("name", 0, 0, 50, "K", std::nullopt, ReportAlign::Left)}};
    def.detail = {"D", 10, {ReportElement::field("v", 0, 0, 20, "V")}};
    def.groupFooter = {"F", 15, {ReportElement::sum("s", 0, 0, 20, {"V"})}};
    ReportTable rows({"K", "V"});
    for (int i = 0; i < 4; ++i)
        rows.append({"a", 1}); // 10 + 40 + 15 = 65 mm: 15 mm left
    rows.append({"b", 2});     // header and first detail need 20 mm: next page
    rows.append({"b", 3});     // 10 + 20 + 15 = 45 mm
    rows.append({"c", 4});     // header and two details reach 75 mm: the footer (15) moves whole
    rows.append({"c", 4});
    const ReportDocument doc = layoutReport(def, rows);

    QCOMPARE(doc.pages.size(), 3);
    // One header, four details and one footer.
    QCOMPARE(doc.pages[0].bands.size(), 6);
    // The whole second group takes four bands, then come the third group's header and two details,
    // which makes index 4 the third group's header.
    QCOMPARE(doc.pages[1].bands.size(), 7);
    QCOMPARE(doc.pages[1].bands[0].name, QString("H"));
    QCOMPARE(doc.pages[1].bands[0].group, 1);
    QCOMPARE(doc.pages[1].bands[4].name, QString("H"));
    QCOMPARE(doc.pages[1].bands.last().name, QString("D"));
    // The third group's footer would end at 90 of 80 mm. It moves alone, as this definition does
    // not repeat the header on a continued page.
    QCOMPARE(doc.pages[2].bands.size(), 1);
    QCOMPARE(doc.pages[2].bands[0].name, QString("F"));
    QCOMPARE(doc.pages[2].bands[0].rect, QRectF(10, 10, 80, 15));
    QCOMPARE(footerText(doc, 2, "s"), QString("8"));
    checkContainment(doc, def);
}

// The upper bound is the day after the last date, and it is excluded. A record at 23:59:59 on the
// last day is therefore in the period and one at the following midnight is not.
void TestReportLayout::statementForPeriod_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QString>("periodLine");
    QTest::newRow("month") << QDate(2026, 11, 1) << QDate(2026, 11, 30)
                           << "t.vreme >= '01.11.2026' and t.vreme < '01.12.2026'";
    QTest::newRow("year end") << QDate(2026, 12, 1) << QDate(2026, 12, 31)
                              << "t.vreme >= '01.12.2026' and t.vreme < '01.01.2027'";
    // 2028 is a leap year, so the day after 28 February is the 29th and not 1 March.
    QTest::newRow("one day") << QDate(2028, 2, 28) << QDate(2028, 2, 28)
                             << "t.vreme >= '28.02.2028' and t.vreme < '29.02.2028'";
    // Reversed dates are neither swapped nor refused; no time meets both conditions, so the
    // statement returns no rows.
    QTest::newRow("reversed") << QDate(2026, 5, 10) << QDate(2026, 5, 1)
                              << "t.vreme >= '10.05.2026' and t.vreme < '02.05.2026'";
}

void TestReportLayout::statementForPeriod()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QString, periodLine);
    // The lines are checked by position, so adding or joining a line in the statement shifts the
    // numbers used below.
    const QStringList lines = izvZapStatement(from, to);
    // The pay values use the rates in force on each record's day (tst_paidmonths checks their figures).
    QCOMPARE(lines.first(), QString("select e.*, "));
    // The same three kinds of hours that Rows::add puts into UKUP_SATI; the two must change
    // together.
    QCOMPARE(lines[1], QString("e.redovni_sati+e.prekovremeni_sati+e.dodatni_sati as ukup_sati,"));
    QCOMPARE(lines[8], QString("z.naziv as korisnik, cast(e.vreme as date) as datum"));
    // The left join keeps records whose employee is gone and gives them an empty name; an inner
    // join would drop their hours from the report.
    QCOMPARE(lines[10], QString("left join zaposleni z on e.zapid = z.zapid"));
    // The period bounds the records' derived table (the rates' day is looked up for its records only).
    QVERIFY2(lines[9].startsWith("from (select t.*") && lines[9].contains(periodLine), qPrintable(lines[9]));
    // Ordering by name first puts equal names next to each other, which the grouping relies on;
    // the time then orders the rows within a name.
    QCOMPARE(lines.last(), QString("order by z.naziv, e.vreme"));
}

void TestReportLayout::pdfAndPicture()
{
    Rows rows;
    const QDate d(2026, 11, 2);
    for (int i = 0; i < 5; ++i)
        rows.add("Ana Jovic", 3, d.addDays(i),
                 {.regular = 8, .overtime = i == 2 ? 1.5 : 0, .additional = 0.5}, kRates);
    rows.add("Ana Jovic", 3, QDate(2026, 11, 30), {.fixed = 20000}, kRates);
    rows.add("Bojan Kostic", 5, d, {.regular = 6, .sick = 2}, kRates);
    const ReportDocument doc = layoutReport(makeQuickRep1(), rows.table);
    QCOMPARE(doc.pages.size(), 2);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString pdf = dir.filePath("report.pdf");
    QVERIFY(ReportRenderer::writePdf(doc, pdf));

    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    // The skip ends the test here: without the tool the PDF is still written, but its text is not
    // read and no picture or copy is kept.
    if (pdftotext.isEmpty()) QSKIP("pdftotext is not installed");
    QProcess proc;
    // The final "-" sends the text to standard output, and -layout keeps what stands side by side
    // on the page on one line.
    proc.start(pdftotext, {"-layout", pdf, "-"});
    QVERIFY(proc.waitForFinished(30000));
    QCOMPARE(proc.exitCode(), 0);
    const QString text = QString::fromUtf8(proc.readAllStandardOutput());
    // pdftotext ends each page with a form feed, so two pages split into three parts, the last one
    // empty; hence at least two.
    const QStringList pages = text.split(u'\f');
    QVERIFY2(pages.size() >= 2, qPrintable(text));
    // Page 1: Ana works 5 days of 8 regular and 0.5 additional hours, 1.5 overtime hours, fixed part 20,000.
    const QString first = pages[0];
    // The amounts follow from kRates: 42.5 paid hours at 500 are 21,250, 1.5 overtime hours at 750
    // are 1,125, and with the fixed part the total is 42,375. The 44 hours are 40 + 2.5 + 1.5.
    for (const char* s :
         {"Ana Jovic", "Datum", "Redovan rad", "Prekovrem.", "Godisnji", "Fiksni deo:", "TOTAL:", "40", "1.5",
          "2.5", "44", "20,000.00", "1,125.00", "21,250.00", "42,375.00"})
        QVERIFY2(first.contains(QString::fromLatin1(s)), s);
    QVERIFY(first.contains(shortDate(d)));
    QVERIFY(first.contains(shortDate(QDate(2026, 11, 30))));
    QVERIFY(!first.contains("Bojan Kostic"));
    const QString second = pages[1];
    // 6 regular hours at 500 and 2 sick hours at 400.
    for (const char* s : {"Bojan Kostic", "3,000.00", "800.00", "3,800.00"})
        QVERIFY2(second.contains(QString::fromLatin1(s)), s);

#ifdef KELMORA_TEST_OUTPUT_DIR
    const QString outDir = QStringLiteral(KELMORA_TEST_OUTPUT_DIR);
#else
    // The kept files go outside the QTemporaryDir above, which is deleted with its contents when
    // the test ends.
    const QString outDir = QDir::temp().filePath("kelmora-test-output");
#endif
    QVERIFY(QDir().mkpath(outDir));
    const QImage image = ReportRenderer::pageImage(doc, 0, 150);
    // A page of 210 x 297 mm at 150 dots per inch: 210 / 25.4 * 150 is about 1240, and 297 / 25.4
    // * 150 about 1754.
    QCOMPARE(image.size(), QSize(1240, 1754));
    QVERIFY(image.save(QDir(outDir).filePath("employee_report_page1.png")));
    // QFile::copy does not overwrite, so the copy of an earlier run has to go first. The result is
    // not checked because there may be none.
    QFile::remove(QDir(outDir).filePath("employee_report.pdf"));
    QVERIFY(QFile::copy(pdf, QDir(outDir).filePath("employee_report.pdf")));
}

// A number is never cut at either end nor set over its neighbours: it is set smaller while that stays
// readable, else its box is filled with '#'. Hour sums are rounded to two places.
void TestReportLayout::numbersFitTheirBoxes_data()
{
    QTest::addColumn<double>("regular");
    QTest::addColumn<double>("fixed");
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("text"); // "#": the box is marked as too small
    // Whether the text is expected in a smaller font than the one its box defines.
    QTest::addColumn<bool>("smaller");
    QTest::newRow("hour sum rounded") << 10.1906944444444 << 0.0 << "sumREDOVNI_SATI"
                                      << "10.19" << false;
    QTest::newRow("long pay sum set smaller") << 8.0 << 123456789.12 << "sumFIKSNI_DEO"
                                              << "123,456,789.12" << true;
    // The total adds 8 hours at 500 to the fixed part: 4,000 + 123,456,789.12.
    QTest::newRow("long total set smaller") << 8.0 << 123456789.12 << "sumTotal"
                                            << "123,460,789.12" << true;
    QTest::newRow("row's hours set smaller") << 123.25 << 0.0 << "dbREDOVNI_SATI"
                                             << "123.25" << true;
    // The number of '#' characters is left open; the test only asks that there is nothing else in
    // the box.
    QTest::newRow("too long to read: marked") << 8.0 << 12345678901234.5 << "sumFIKSNI_DEO"
                                              << "#" << true;
}

void TestReportLayout::numbersFitTheirBoxes()
{
    QFETCH(double, regular);
    QFETCH(double, fixed);
    QFETCH(QString, element);
    QFETCH(QString, text);
    QFETCH(bool, smaller);
    Rows rows;
    rows.add("Ana Jovic", 3, QDate(2026, 11, 2), {.regular = regular, .fixed = fixed}, kRates);
    const ReportDefinition def = makeQuickRep1();
    const ReportDocument doc = layoutReport(def, rows.table);
    // Points into def, which therefore has to stay alive and unchanged to the end of the test.
    // Only the detail and footer bands are searched, so an element named in the data must be in
    // one of them.
    const ReportElement* box = nullptr;
    for (const ReportBand* b : {&def.detail, &def.groupFooter})
        for (const ReportElement& e : b->elements)
            if (e.name == element) box = &e;
    QVERIFY(box);
    const QList<ReportTextItem> items = doc.pages[0].textsOf(element);
    // A number is never wrapped: it stays a single item even when it is too long.
    QCOMPARE(items.size(), 1);
    const ReportTextItem& t = items[0];
    // The check for an empty text is needed because zero '#' in zero characters would also count
    // as equal.
    if (text == "#")
        QVERIFY2(!t.text.isEmpty() && t.text.count(u'#') == t.text.size(), qPrintable(t.text));
    else
        QCOMPARE(t.text, text);
    // The size is compared with the box's own font, so an element used in the data must have one
    // set.
    QCOMPARE(t.font.pointSize < box->font->pointSize, smaller);
    // 6 points is the smallest size allowed, for a marked box as well.
    QVERIFY(t.font.pointSize >= 6);
    // The text stays inside its own box.
    const double left = def.margins.left() + box->left;
    QVERIFY2(t.rect.left() >= left - 1e-6 && t.rect.right() <= left + box->width + 1e-6,
             qPrintable(QString("%1..%2 in %3..%4")
                            .arg(t.rect.left())
                            .arg(t.rect.right())
                            .arg(left)
                            .arg(left + box->width)));
    ReportTextMetrics m;
    // The item's rectangle lying in the box is not enough; the characters measured in the final
    // font must fit the rectangle too.
    QVERIFY(m.width(t.font, t.text) <= t.rect.width() + 1e-6);
}

// Drawing text into the page image needs a GUI application object, so a main function without one
// would not do here.
QTEST_MAIN(TestReportLayout)
#include "tst_reportlayout.moc"
