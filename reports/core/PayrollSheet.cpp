/*
 * Condenses the overview's rows into payroll lines, one per employee and set of rates, and adds up
 * the workshop's totals. read runs the query and hands its rows to fromOverviewRows, which gathers
 * them in Line records found by a text key, sorts these, and then writes them out by field
 * position while summing the totals. Amounts are added as whole units of their last decimal place
 * and hours in ExactSum, so sums of sums lose nothing to rounding. The remaining methods read the
 * finished lines and totals.
 */
#include "reports/core/PayrollSheet.h"

#include "data/core/ExactSum.h"
#include "reports/core/OverviewStatement.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>

namespace kel
{

namespace
{

// Patterns of the overview's hour and money columns, so that the sheet shows each figure as the overview
// does.
const QString kHours = QStringLiteral("#,##0.00;-#,##0.00;#,###.##");
const QString kMoney = QStringLiteral("###,###,##0.00;-###,###,##0.00;###,###,###.##");
const QString kRate = QStringLiteral("###,##0.00");

// The length of kinds() and of every array here that runs parallel to it. One index k stands for
// the same kind in all of them, so a kind is added, removed or moved in all of them at once.
constexpr int kKinds = 7;
// Amounts are held as integers at this scale: 12.5 is 125000 units.
constexpr int kAmountScale = 4; // the overview's pay values
constexpr int kFixedScale = 2;

// Where each kind's rate comes from in the overview's rows: additional hours are paid at the regular rate.
const char* const kRateSource[kKinds] = {"VREDNOST_SATA",    "VRDNOST_SATA_OT",  "VREDNOST_SATA",
                                         "VRDNOST_SATA_BOL", "VRDNOST_SATA_GOD", "VRDNOST_SATA_ODS",
                                         "VRDNOST_SATA_PR"};
// Where each kind's amount comes from; regular and additional hours share VRED_ZARADE (split below).
const char* const kAmountSource[kKinds] = {"VRED_ZARADE", "VRED_OT",  "VRED_ZARADE", "VRED_BOL",
                                           "VRED_GOD",    "VRED_ODS", "VRED_PR"};
// Positions in kinds() of the two kinds that share VRED_ZARADE. They must follow any reordering of
// that list, because the summing splits the shared value between exactly these two.
constexpr int kRegular = 0;
constexpr int kAdditional = 2;

// Builds a field definition. Text fields get a size of 50, and the callers here give a scale just
// for decimals.
FieldDef field(const QString& name, FieldKind kind, const QString& label = {}, const QString& display = {},
               int scale = 0)
{
    FieldDef d;
    d.name = name;
    d.kind = kind;
    d.label = label;
    d.displayFormat = display;
    d.scale = scale;
    if (kind == FieldKind::Text) d.size = 50;
    return d;
}

// One line while the rows are summed.
struct Line {
    Value zapid;
    Value naziv;
    std::array<Value, kKinds> rates;
    std::array<ExactSum, kKinds> hours;
    // Tells a kind without any value from one whose values add up to zero: the first is left empty
    // in the sheet, the second is shown as 0. The other flags of this struct do the same for
    // amounts and the fixed part.
    std::array<bool, kKinds> hoursSeen{};
    std::array<qint64, kKinds> amounts{}; // units of 10^-4
    std::array<bool, kKinds> amountsSeen{};
    qint64 fixed = 0; // units of 10^-2
    bool fixedSeen = false;
    // The text the line was found by while summing, kept to settle the order of lines alike in
    // name and number.
    QString key;
    QDate first, last; // the days the line's records cover
};

// The one place where an exact sum becomes a double, after all its parts have been added.
Value hoursValue(const ExactSum& s, bool seen)
{
    return seen ? Value::fromDouble(s.value()) : Value();
}

} // namespace

// The rate names, VRED_RED and VRED_DOD belong to the sheet alone. The overview columns they are
// filled from are named in kRateSource and kAmountSource, while the hours names are the same on
// both sides.
const QList<PayKind>& PayrollSheet::kinds()
{
    static const QList<PayKind> k{
        {"REDOVNI_SATI", "SATNICA_RED", "VRED_RED", "Redovni rad"},
        {"PREKOVREMENI_SATI", "SATNICA_OT", "VRED_OT", "Prekovremeni"},
        {"DODATNI_SATI", "SATNICA_DOD", "VRED_DOD", "Dodatni sati"},
        {"SATI_BOL", "SATNICA_BOL", "VRED_BOL", "Bolovanje"},
        {"SATI_GOD", "SATNICA_GOD", "VRED_GOD", "Godisnji odmor"},
        {"SATI_ODS", "SATNICA_ODS", "VRED_ODS", "Odsustvo"},
        {"SATI_PR", "SATNICA_PR", "VRED_PR", "Praznik"},
    };
    return k;
}

QStringList PayrollSheet::sourceStatement(const QDate& from, const QDate& to)
{
    // The employees form matters for the sums: in the operations form a record's hours and pay
    // stand on each of its operation rows and would be added once per operation.
    return overviewStatement(true, from, to);
}

std::vector<FieldDef> PayrollSheet::sourceFields()
{
    std::vector<FieldDef> f{field("ZAPID", FieldKind::Int16), field("NAZIV", FieldKind::Text),
                            field("VREME", FieldKind::Timestamp)};
    for (const PayKind& k : kinds())
        f.push_back(field(k.hours, FieldKind::Double));
    f.push_back(field("FIKSNI_DEO", FieldKind::Decimal, {}, {}, kFixedScale));
    // Six rates and, below, six pay values serve seven kinds, because regular and additional hours
    // share VREDNOST_SATA and VRED_ZARADE.
    for (const char* r : {"VREDNOST_SATA", "VRDNOST_SATA_OT", "VRDNOST_SATA_BOL", "VRDNOST_SATA_GOD",
                          "VRDNOST_SATA_ODS", "VRDNOST_SATA_PR"})
        f.push_back(field(QLatin1String(r), FieldKind::Decimal, {}, {}, 2));
    for (const char* v : {"VRED_ZARADE", "VRED_OT", "VRED_BOL", "VRED_GOD", "VRED_ODS", "VRED_PR"})
        f.push_back(field(QLatin1String(v), FieldKind::Decimal, {}, {}, kAmountScale));
    return f;
}

std::vector<FieldDef> PayrollSheet::fields()
{
    static const char* const hourLabels[kKinds] = {"Redovni sati",   "Prekovremeni sati", "Dodatni sati",
                                                   "Sati bolovanja", "Sati god. odm.",    "Sati odsustva",
                                                   "Sati praznika"};
    static const char* const rateLabels[kKinds] = {"Satnica red.", "Satnica prekov.",   "Satnica dod.",
                                                   "Satnica bol.", "Satnica god. odm.", "Satnica ods.",
                                                   "Satnica praz."};
    static const char* const amountLabels[kKinds] = {
        "Vred. redovnog rada", "Vred. prekov. rada", "Vred. dodatnih sati", "Vred. bolovanja",
        "Vred. god. odm.",     "Vred. odsustva",     "Vred. praznika"};
    // ZAPID and NAZIV must stay first: fromOverviewRows writes them at positions 0 and 1, and
    // finds the other fields by name.
    std::vector<FieldDef> f{field("ZAPID", FieldKind::Int16, "Sifra"),
                            field("NAZIV", FieldKind::Text, "Zaposleni")};
    // Kind i takes the three positions from 2 + 3 * i on, so the additional hours (i = 2) have
    // hours at 8, rate at 9 and amount at 10.
    for (int i = 0; i < kKinds; ++i) {
        const PayKind& k = kinds()[i];
        f.push_back(field(k.hours, FieldKind::Double, QLatin1String(hourLabels[i]), kHours));
        f.push_back(field(k.rate, FieldKind::Decimal, QLatin1String(rateLabels[i]), kRate, 2));
        f.push_back(
            field(k.amount, FieldKind::Decimal, QLatin1String(amountLabels[i]), kMoney, kAmountScale));
    }
    f.push_back(field("UKUP_SATI", FieldKind::Double, "Ukupno sati", kHours));
    f.push_back(field("FIKSNI_DEO", FieldKind::Decimal, "Fiksni deo", kMoney, kFixedScale));
    f.push_back(field("ZA_ISPLATU", FieldKind::Decimal, "Za isplatu", kMoney, kAmountScale));
    // The first and last day of the line's records: an employee paid at two sets of rates in the period
    // has two lines, and these say which days each covers.
    f.push_back(field("OD", FieldKind::Date, "Od dana"));
    f.push_back(field("DO", FieldKind::Date, "Do dana"));
    return f;
}

int PayrollSheet::fieldIndex(const QString& name)
{
    // Built from fields() on the first call and kept. Since the looked-up name is put in upper
    // case, names match in any case, provided that fields() spells them in capitals.
    static const QHash<QString, int> index = [] {
        QHash<QString, int> h;
        const std::vector<FieldDef> f = fields();
        for (size_t i = 0; i < f.size(); ++i)
            h.insert(f[i].name, int(i));
        return h;
    }();
    return index.value(name.toUpper(), -1);
}

PayrollSheet PayrollSheet::fromOverviewRows(const DataSet& rows)
{
    const int fZapid = rows.fieldIndex(QStringLiteral("ZAPID"));
    const int fNaziv = rows.fieldIndex(QStringLiteral("NAZIV"));
    const int fFixed = rows.fieldIndex(QStringLiteral("FIKSNI_DEO"));
    // VREME may be absent: its index is tested before use, and the lines then have no first and
    // last day.
    const int fVreme = rows.indexOf(QStringLiteral("VREME"));
    std::array<int, kKinds> fHours{}, fRate{}, fAmount{};
    for (int k = 0; k < kKinds; ++k) {
        fHours[size_t(k)] = rows.fieldIndex(kinds()[k].hours);
        fRate[size_t(k)] = rows.fieldIndex(QLatin1String(kRateSource[k]));
        fAmount[size_t(k)] = rows.fieldIndex(QLatin1String(kAmountSource[k]));
    }

    std::vector<Line> lines;
    QHash<QString, size_t> byKey;
    // A dataset that isn't open counts as having no rows. The result then has no lines, empty hour
    // totals, and zero for the fixed part and the total to pay.
    const int n = rows.isOpen() ? rows.rowCount() : 0;
    for (int r = 0; r < n; ++r) {
        // A line per employee and set of rates.
        const Value zapid = rows.cell(r, fZapid);
        // The key joins the employee's number and the seven rates, with a dash for an empty value:
        // employee 12 with no rates at all gets 12|-|-|-|-|-|-|-. The separator keeps neighbouring
        // values from running together.
        QString key = zapid.isNull() ? QStringLiteral("-") : QString::number(zapid.toInt());
        std::array<Value, kKinds> rates;
        for (int k = 0; k < kKinds; ++k) {
            rates[size_t(k)] = rows.cell(r, fRate[size_t(k)]);
            key += QLatin1Char('|');
            key += rates[size_t(k)].isNull() ? QStringLiteral("-") : rates[size_t(k)].decimal().toString();
        }
        auto it = byKey.constFind(key);
        if (it == byKey.cend()) {
            // The size before the push is the index the new line will have. Indexes are stored,
            // not pointers, because the vector may move its lines as it grows; for the same reason
            // the reference `line` is taken after the push.
            it = byKey.insert(key, lines.size());
            Line l;
            l.zapid = zapid;
            l.naziv = rows.cell(r, fNaziv);
            l.rates = rates;
            l.key = key;
            lines.push_back(std::move(l));
        }
        Line& line = lines[it.value()];
        // Widens the line's span of days, so rows may come in any order: records of the 14th and
        // then the 3rd give the 3rd as first day and the 14th as last.
        if (fVreme >= 0 && !rows.cell(r, fVreme).isNull()) {
            const QDate day = rows.cell(r, fVreme).toDateTime().date();
            if (!line.first.isValid() || day < line.first) line.first = day;
            if (!line.last.isValid() || day > line.last) line.last = day;
        }

        for (int k = 0; k < kKinds; ++k) {
            const int f = fHours[size_t(k)];
            if (rows.cell(r, f).isNull()) continue;
            line.hours[size_t(k)].add(rows.number(r, f));
            line.hoursSeen[size_t(k)] = true;
        }
        for (int k = 0; k < kKinds; ++k) {
            // Both kinds name VRED_ZARADE as their source, so adding it here would count it twice.
            // It is split below instead.
            if (k == kRegular || k == kAdditional) continue;
            const Value v = rows.cell(r, fAmount[size_t(k)]);
            if (v.isNull()) continue;
            line.amounts[size_t(k)] += v.toDecimal(kAmountScale).units;
            line.amountsSeen[size_t(k)] = true;
        }
        // The overview pays regular and additional hours together at the regular rate (VRED_ZARADE); the
        // sheet shows the additional hours' part at that rate on its own, and the rest as the regular hours'
        // amount, so that the two add up to the overview's value exactly.
        const Value earned = rows.cell(r, fAmount[kRegular]);
        // With 8 regular and 2 additional hours at 350.00, VRED_ZARADE is 3500.0000, or 35000000
        // units. The additional part is 2 * 350 = 700, or 7000000 units, and the regular hours
        // keep the remaining 28000000, which is 2800.0000. The split is made per record, so the
        // rounding of the product is made up for in the same record's regular part.
        if (!earned.isNull()) {
            const Value extra = rows.cell(r, fHours[kAdditional]);
            const Value rate = rates[kAdditional];
            const qint64 additional =
                extra.isNull() || rate.isNull()
                    ? 0
                    : Decimal::fromDouble(extra.toDouble() * rate.toDouble(), kAmountScale).units;
            line.amounts[kRegular] += earned.toDecimal(kAmountScale).units - additional;
            line.amounts[kAdditional] += additional;
            // Both are marked even when the additional part is 0, so a line with earned pay shows
            // a zero there and not an empty amount.
            line.amountsSeen[kRegular] = line.amountsSeen[kAdditional] = true;
        }
        const Value fixed = rows.cell(r, fFixed);
        if (!fixed.isNull()) {
            line.fixed += fixed.toDecimal(kFixedScale).units;
            line.fixedSeen = true;
        }
    }

    // Lines without an employee number come after numbered ones of the same name. Keys are unique
    // among lines, so the last comparison leaves no ties and the order is the same on each run.
    // Sorting moves the lines, so the indexes in byKey no longer apply from here on.
    std::sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
        const int byName = QString::localeAwareCompare(a.naziv.toString(), b.naziv.toString());
        if (byName != 0) return byName < 0;
        if (a.zapid.isNull() != b.zapid.isNull()) return b.zapid.isNull();
        if (a.zapid.toInt() != b.zapid.toInt()) return a.zapid.toInt() < b.zapid.toInt();
        return a.key < b.key;
    });

    PayrollSheet sheet;
    const int width = int(fields().size());
    const int fTotalHours = fieldIndex(QStringLiteral("UKUP_SATI"));
    const int fSheetFixed = fieldIndex(QStringLiteral("FIKSNI_DEO"));
    const int fPay = fieldIndex(QStringLiteral("ZA_ISPLATU"));
    std::array<ExactSum, kKinds> allHours;
    std::array<bool, kKinds> allHoursSeen{};
    std::array<qint64, kKinds> allAmounts{};
    std::array<bool, kKinds> allAmountsSeen{};
    ExactSum allTotalHours;
    bool anyHours = false;
    qint64 allFixed = 0;
    qint64 allPay = 0;
    QSet<QString> employees;
    for (const Line& l : lines) {
        // All values start empty, and whatever isn't assigned below stays empty in the sheet.
        std::vector<Value> out(static_cast<size_t>(width));
        out[0] = l.zapid;
        out[1] = l.naziv;
        if (l.first.isValid()) out[size_t(fieldIndex(QStringLiteral("OD")))] = Value::fromDate(l.first);
        if (l.last.isValid()) out[size_t(fieldIndex(QStringLiteral("DO")))] = Value::fromDate(l.last);
        ExactSum totalHours;
        bool lineHours = false;
        // Brings the fixed part from two places to the four of the amounts: 1500.00 is 150000
        // units, times 100 gives 15000000. Without this step the two could not be added as
        // integers.
        qint64 pay = l.fixed * Decimal::pow10(kAmountScale - kFixedScale);
        for (int k = 0; k < kKinds; ++k) {
            const PayKind& kind = kinds()[k];
            const size_t i = size_t(k);
            out[size_t(fieldIndex(kind.hours))] = hoursValue(l.hours[i], l.hoursSeen[i]);
            out[size_t(fieldIndex(kind.rate))] = l.rates[i];
            if (l.amountsSeen[i])
                out[size_t(fieldIndex(kind.amount))] = Value::fromDecimal(l.amounts[i], kAmountScale);
            totalHours += l.hours[i];
            lineHours = lineHours || l.hoursSeen[i];
            // Amounts that were never seen are 0 and can be added without a test.
            pay += l.amounts[i];
            allHours[i] += l.hours[i];
            allHoursSeen[i] = allHoursSeen[i] || l.hoursSeen[i];
            allAmounts[i] += l.amounts[i];
            allAmountsSeen[i] = allAmountsSeen[i] || l.amountsSeen[i];
        }
        out[size_t(fTotalHours)] = hoursValue(totalHours, lineHours);
        if (l.fixedSeen) out[size_t(fSheetFixed)] = Value::fromDecimal(l.fixed, kFixedScale);
        // Written even when the line has no amounts and no fixed part, so the total to pay is then
        // 0, not empty.
        out[size_t(fPay)] = Value::fromDecimal(pay, kAmountScale);
        allTotalHours += totalHours;
        anyHours = anyHours || lineHours;
        allFixed += l.fixed;
        allPay += pay;
        // A set, so an employee with several lines counts once. Records without an employee number
        // count together as one.
        employees.insert(l.zapid.isNull() ? QStringLiteral("-") : QString::number(l.zapid.toInt()));
        sheet.m_lines.push_back(std::move(out));
    }

    // The totals have the layout of a line. Number, name, rates and days stay empty, since no sum
    // is made of them.
    sheet.m_totals.assign(size_t(width), Value());
    for (int k = 0; k < kKinds; ++k) {
        const PayKind& kind = kinds()[k];
        const size_t i = size_t(k);
        sheet.m_totals[size_t(fieldIndex(kind.hours))] = hoursValue(allHours[i], allHoursSeen[i]);
        if (allAmountsSeen[i])
            sheet.m_totals[size_t(fieldIndex(kind.amount))] = Value::fromDecimal(allAmounts[i], kAmountScale);
    }
    sheet.m_totals[size_t(fTotalHours)] = hoursValue(allTotalHours, anyHours);
    // Unlike the amounts per kind, these two are set without a test, so a sheet with no lines
    // totals 0 here.
    sheet.m_totals[size_t(fSheetFixed)] = Value::fromDecimal(allFixed, kFixedScale);
    sheet.m_totals[size_t(fPay)] = Value::fromDecimal(allPay, kAmountScale);
    sheet.m_employees = int(employees.size());
    return sheet;
}

PayrollSheet PayrollSheet::read(Database& db, const QDate& from, const QDate& to)
{
    DataSet rows(QStringLiteral("qryPlatniSpisak"), &db);
    // The fields and the statement are in place before the dataset is opened. The sheet is
    // complete before it is closed again, since summing reads the cells of the open dataset.
    rows.setFields(sourceFields());
    rows.setSelectSql(sourceStatement(from, to));
    rows.open();
    PayrollSheet sheet = fromOverviewRows(rows);
    rows.close();
    return sheet;
}

// An unknown field or a line out of range gives an empty value. line() makes no such check, so its
// index must lie within lineCount().
Value PayrollSheet::value(int line, const QString& field) const
{
    const int f = fieldIndex(field);
    if (line < 0 || line >= lineCount() || f < 0) return {};
    return m_lines[size_t(line)][size_t(f)];
}

Value PayrollSheet::total(const QString& field) const
{
    const int f = fieldIndex(field);
    // A default-constructed sheet has no totals yet, so the vector is tested before it is indexed.
    return f < 0 || m_totals.empty() ? Value() : m_totals[size_t(f)];
}

void PayrollSheet::fill(DataSet& sheet) const
{
    // Closing comes first, so that earlier rows don't stay in front of the new ones. The lines are
    // handed over by position, so the dataset's fields must be in the order of fields().
    sheet.close();
    for (const std::vector<Value>& l : m_lines)
        sheet.appendFetched(l);
}

} // namespace kel
