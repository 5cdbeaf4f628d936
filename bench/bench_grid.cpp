// The data grid over 300,000 rows shaped like the operations overview (26 columns, 18 of them summed):
// loading into the view, grouping by one and two columns with all group and footer sums, the quick-search
// filter over every column, expanding all groups and scrolling a page. For comparison, the same rows sorted
// by the same two columns through a QSortFilterProxyModel over a QVariant model. Prints seconds and memory.
#include "BenchSupport.h"
#include "data/core/DataModule.h"
#include "reports/core/OverviewStatement.h"
#include "workbench/GridView.h"
#include "workbench/core/GridModel.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QTreeView>
#include <algorithm>

#include <cstdio>

using namespace kel;
using namespace kel::bench;

namespace
{

// Returns the number that follows key in /proc/self/status, in kB, or -1 when the file cannot be
// opened or has no such line. The key must include its colon: only the key itself is cut off
// before the number is read.
long vmKb(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toLong();
    return -1;
}

// Every value is computed from the row's index, so two runs with the same row count measure the
// same data.
void fill(DataSet& ds, int rows)
{
    const int employees = 50;
    const int operations = 200;
    QStringList names, ops;
    for (int e = 0; e < employees; ++e)
        names << QStringLiteral("RADNIK %1 PREZIMENIĆ").arg(e + 1, 2, 10, QLatin1Char('0'));
    for (int o = 0; o < operations; ++o)
        ops << QStringLiteral("Operacija broj %1").arg(o + 1);
    // One buffer serves all rows. Fields that set() is not called for keep a default Value in
    // every row.
    std::vector<Value> row(size_t(ds.fieldCount()));
    // 2026 has 365 days, so adding d % 365 days below stays within that year. With 50 employees
    // the two groupings make at most 50 * 12 = 600 month groups.
    const qint64 start = wall::fromDate(QDate(2026, 1, 1));
    // The name must be a field of the data set, because the index found is used without a check.
    auto set = [&](const char* f, const Value& v) { row[size_t(ds.fieldIndex(QString::fromLatin1(f)))] = v; };
    for (int i = 0; i < rows; ++i) {
        // Three operation rows per time record: the record's employee, time and day figures repeat on each.
        const int d = i / 3;
        // Neighbouring time records belong to different employees (record 12 gives 84 % 50 = 34,
        // record 13 gives 92 % 50 = 42), so the rows do not arrive already sorted by employee.
        const int e = (d * 7 + d / 13) % employees;
        // Decimals are passed as a whole number and a scale. Record 0 has 6.5 regular and 1.25
        // overtime hours, so UKUP_SATI is 775 at scale 2, that is 7.75. The casts for pay drop
        // fractions: 6.5 * 451 = 2931.5 becomes 2931 in VRED_ZARADE, while UkupnaZarada keeps the
        // half as a double.
        const double reg = (d % 9 == 0) ? 6.5 : 8.0;
        const double ot = (d % 5 == 0) ? 1.25 : 0.0;
        // Taken from i, not d, so it differs between the operation rows of one time record; it
        // runs from 0 to 9.75.
        const double norm = 0.25 * (i % 40);
        set("EVID", Value::fromInt(i / 3 + 1));
        set("ZAPID", Value::fromInt(e + 1));
        set("NAZIV", Value::fromText(names[e]));
        set("VREME",
            Value::fromWallMs(start + qint64(d % 365) * wall::msPerDay + qint64(6 + d % 10) * 3600000));
        set("RADIO_SATI", Value::fromInt(8));
        set("RADIO_MINUTA", Value::fromInt(d % 60));
        set("REDOVNI_SATI", Value::fromDouble(reg));
        set("PREKOVREMENI_SATI", Value::fromDouble(ot));
        set("DODATNI_SATI", Value::fromDouble(d % 7 == 0 ? 0.5 : 0.0));
        set("OPID", Value::fromInt(i % operations + 1));
        set("OPERACIJA", Value::fromText(ops[i % operations]));
        set("KOLICINA", Value::fromDecimal(qint64(i % 500) * 1000, 3));
        set("ZARADJENO_SATI", Value::fromDouble(norm));
        set("UKUP_SATI", Value::fromDecimal(qint64((reg + ot) * 100), 2));
        set("VREDNOST_SATA", Value::fromDecimal(45000 + e * 100, 2));
        set("NORMA", Value::fromDecimal(qint64(i % 300) * 100, 2));
        set("VRED_ZARADE", Value::fromDecimal(qint64(reg * (450 + e)) * 10000, 4));
        set("SATI_GOD", Value::fromDouble(0));
        set("SATI_BOL", Value::fromDouble(d % 31 == 0 ? 8 : 0));
        set("SATI_ODS", Value::fromDouble(0));
        set("SATI_PR", Value::fromDouble(0));
        set("VRED_BOL", Value::fromDecimal(d % 31 == 0 ? 3600000 : 0, 4));
        set("VRED_GOD", Value::fromDecimal(0, 4));
        set("VRED_ODS", Value::fromDecimal(0, 4));
        set("VRED_OT", Value::fromDecimal(qint64(ot * 600) * 10000, 4));
        set("VRED_PR", Value::fromDecimal(0, 4));
        set("UkupnaZarada", Value::fromDouble(reg * (450 + e) + ot * 600));
        set("FIKSNI_DEO", Value::fromDecimal(0, 2));
        ds.appendFetched(row);
    }
}

// The comparison: the same rows as one QVariant per cell read, sorted by employee, then month of VREME.
class VariantModel : public QAbstractTableModel
{
public:
    VariantModel(const DataSet& ds) : m_ds(ds) {}
    int rowCount(const QModelIndex& = {}) const override { return m_ds.rowCount(); }
    // Must equal the length of kOverviewColumns, which data() indexes by column without a check.
    int columnCount(const QModelIndex& = {}) const override { return 26; }
    // Answers two roles: DisplayRole gives a cell's value, and UserRole on column 1 (VREME) gives
    // the month key that TwoKeyProxy sorts by. Everything else gets an invalid QVariant.
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::UserRole && index.column() == 1) {
            // The month of VREME as one number.
            const QDate d =
                wall::toDate(m_ds.column(m_ds.indexOf(QStringLiteral("VREME"))).rawInt(index.row()));
            // Consecutive months get consecutive numbers across years: January 2026 is 2026 * 12 +
            // 1 = 24313 and December is 24324.
            return d.year() * 12 + d.month();
        }
        if (role != Qt::DisplayRole) return {};
        // The field is looked up by name on every read, so the measured sort time includes these
        // look-ups.
        const int f = m_ds.indexOf(QString::fromLatin1(kOverviewColumns[index.column()]));
        const ColumnStore& c = m_ds.column(f);
        if (c.isNull(index.row())) return {};
        // Straight from the typed storage, as a lean QVariant model would.
        switch (c.kind()) {
        case FieldKind::Text:
            return c.rawText(index.row());
        case FieldKind::Double:
            return c.rawDouble(index.row());
        case FieldKind::Timestamp:
            return wall::toDateTime(c.rawInt(index.row()));
        default:
            // The remaining kinds come back as the stored integer, with no scale applied. The sort
            // does not depend on this, as it reads only NAZIV and VREME.
            return c.rawInt(index.row());
        }
    }

private:
    // Held by reference: the data set must outlive the model.
    const DataSet& m_ds;
};

// Orders rows by name and then by month, whichever column sort() is given, since lessThan() uses
// only the row of each index.
class TwoKeyProxy : public QSortFilterProxyModel
{
protected:
    bool lessThan(const QModelIndex& l, const QModelIndex& r) const override
    {
        const QVariant a = sourceModel()->data(l.siblingAtColumn(0), Qt::DisplayRole);
        const QVariant b = sourceModel()->data(r.siblingAtColumn(0), Qt::DisplayRole);
        const int c = QString::compare(a.toString(), b.toString());
        if (c != 0) return c < 0;
        // Rows equal in both keys give false in both directions, as the strict ordering of a sort
        // requires.
        return sourceModel()->data(l.siblingAtColumn(1), Qt::UserRole).toInt() <
               sourceModel()->data(r.siblingAtColumn(1), Qt::UserRole).toInt();
    }
};

} // namespace

// The steps build on each other: the grouping made early stays on through the filters, the quick
// search and the expanding. processEvents() after a step runs the events it posted, so their cost
// falls within that step's time and not the next one's.
int main(int argc, char** argv)
{
    // Has to come before QApplication, which picks its platform plugin while it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", "UTC"); // as the program does: no time-zone file look-ups per date-time
    QApplication app(argc, argv);
    // Text that is not a number gives 0 rows; the ratios printed at the end guard against dividing
    // by zero.
    const int rows = argc > 1 ? QByteArray(argv[1]).toInt() : 300000;

    // Read after QApplication exists, so what Qt takes at start counts as the base and not as the
    // grid's memory.
    const long base = vmKb("VmRSS:");
    DataModule dm;
    DataSet& ds = dm.TableDataSet;
    QElapsedTimer t;
    t.start();
    fill(ds, rows);
    const double tFill = t.elapsed() / 1000.0;
    // In kB, the unit vmKb() returns, so that the memory ratios can divide one by the other.
    const double raw = double(ds.bytesUsed()) / 1024.0;
    // VmHWM is the peak resident size and does not fall when memory is freed, so a later reading
    // minus this one is how far the grid pushed the peak up.
    const long afterFill = vmKb("VmHWM:");

    GridView view(QStringLiteral("cxGrid"), QStringLiteral("DBTableView"));
    for (const char* c : kOverviewColumns)
        view.addColumn(QStringLiteral("DBTableView") + QString::fromLatin1(c), QString::fromLatin1(c));
    for (const char* c : kOverviewSummed) {
        GridColumn* col = view.column(QStringLiteral("DBTableView") + QString::fromLatin1(c));
        view.addFooterSummary(col);
        view.addGroupSummary(col);
    }
    // As the overview sums them: a day's figures once per time record, its total hours from their parts.
    // BENCH_PLAIN=1 sums every row instead, for comparison.
    if (!qEnvironmentVariableIsSet("BENCH_PLAIN"))
        for (const QString& f : overviewDayFigureFields()) {
            // The rows of a time record share one EVID and repeat its day figures. With 6.5 hours
            // on each of three rows, the sum takes 6.5 and not 19.5.
            SummaryRule rule;
            rule.distinctBy = QStringLiteral("EVID");
            if (f == QLatin1String("UKUP_SATI")) rule.parts = overviewTotalHoursParts();
            view.model()->setSummaryRule(view.column(QStringLiteral("DBTableView") + f), rule);
        }
    view.setFooterVisible(true);
    view.resize(1400, 800);
    view.show();
    // The empty window is laid out and painted here, which keeps that work out of the load time.
    app.processEvents();

    t.restart();
    view.setDataSet(&ds);
    app.processEvents();
    const double tLoad = t.elapsed() / 1000.0;

    GridColumn* naziv = view.column(QStringLiteral("DBTableViewNAZIV"));
    GridColumn* vreme = view.column(QStringLiteral("DBTableViewVREME"));
    t.restart();
    view.groupBy(naziv);
    app.processEvents();
    const double tGroup1 = t.elapsed() / 1000.0;

    // Set before the timer restarts, so that the next figure covers only the grouping.
    vreme->setDateGrouping(DateGroupMode::Month);
    t.restart();
    // Adds a second level under the employee; the time covers this step alone, not both groupings.
    view.groupBy(vreme);
    app.processEvents();
    const double tGroup2 = t.elapsed() / 1000.0;
    const int groupRows = view.rowCount();

    auto search = [&](const QString& text) {
        QElapsedTimer s;
        s.start();
        // Drops the previous search's conditions first, so each search stands alone; this is part
        // of the time.
        view.clearFilter();
        view.addOrGroup(view.columns(), QStringLiteral("%") + text + QStringLiteral("%"),
                        QStringLiteral("%") + text + QStringLiteral("%"));
        view.setFilterActive(true);
        app.processEvents();
        return s.elapsed() / 1000.0;
    };
    // Employee numbers are padded to two digits, so this text matches RADNIK 10 to RADNIK 19, ten
    // of the fifty, and not RADNIK 01.
    const double tFilterText = search(QStringLiteral("RADNIK 1"));
    const int passedText = int(view.recordsInViewOrder().size());
    const double tFilterDigits = search(QStringLiteral("12"));
    const int passedDigits = int(view.recordsInViewOrder().size());
    t.restart();
    // Also leaves the quick search below to start from all rows.
    view.clearFilter();
    app.processEvents();
    const double tUnfilter = t.elapsed() / 1000.0;

    // The toolbar's quick search as the user types it: one search per keystroke, under the grouping. The
    // first search of the rows makes the texts the columns show; every keystroke after it is timed alone.
    auto quick = [&](const QString& text) {
        QElapsedTimer s;
        s.start();
        view.model()->setSearch(text);
        app.processEvents();
        return s.elapsed() / 1000.0;
    };
    // Here worst and sum are in seconds, unlike steps; rows is the number of records left after
    // the last keystroke.
    struct Typed {
        QString steps; // each keystroke's time in ms
        double worst = 0, sum = 0;
        int count = 0, rows = 0;
    };
    // Types `keys` after `text` (a character adds, '<' is Backspace), timing every keystroke.
    auto type = [&](QString text, const QString& keys) {
        Typed t;
        for (QChar k : keys) {
            if (k == QLatin1Char('<'))
                text.chop(1);
            else
                text += k;
            const double s = quick(text);
            t.steps += QStringLiteral(" %1").arg(s * 1000, 0, 'f', 0);
            t.worst = std::max(t.worst, s);
            t.sum += s;
            ++t.count;
        }
        t.rows = int(view.recordsInViewOrder().size());
        return t;
    };
    // Current resident size, not the peak: an earlier, higher peak would hide what the texts add.
    const long beforeTexts = vmKb("VmRSS:");
    t.restart();
    // Done ahead of the typing, so the first keystroke does not carry the cost of making the
    // texts.
    view.model()->prepareSearch(); // as the search box taking the focus does
    const double textsMade = t.elapsed() / 1000.0;
    const long textsKb = vmKb("VmRSS:") - beforeTexts;
    const Typed quickText = type(QString(), QStringLiteral("radnik 1"));
    // Starts from the text the previous run left in the search and shortens it to "radnik " and
    // then "radnik".
    const Typed quickTextBack = type(QStringLiteral("radnik 1"), QStringLiteral("<<"));
    // Not timed: it puts all rows back, so the first digit is searched from the same state as the
    // first letter was.
    quick(QString());
    // Eight keystrokes: 1, 12, 1, empty, 1, 12, 120, 12. The rows reported are those for the final
    // 12.
    const Typed quickDigits = type(QString(), QStringLiteral("12<<120<"));
    const double quickClear = quick(QString());
    // The record counter: the rows shown, as its caption is made.
    t.restart();
    QString caption;
    for (int i = 0; i < 100; ++i)
        caption = QStringLiteral(" Slogova: ") + QString::number(view.rowCount()) + QLatin1Char(' ');
    // Nanoseconds to milliseconds, then per caption. A single caption could be too short for the
    // whole milliseconds of elapsed().
    const double counterMs = t.nsecsElapsed() / 1e6 / 100;

    t.restart();
    view.expandAll();
    app.processEvents();
    const double tExpand = t.elapsed() / 1000.0;
    const int expandedRows = view.rowCount();

    QScrollBar* bar = view.tableView()->verticalScrollBar();
    t.restart();
    // The scroll bar limits the value to its range, so with few rows this moves less than ten
    // pages.
    bar->setValue(bar->value() + bar->pageStep() * 10);
    // repaint() paints at once, so the timing includes drawing the new rows.
    view.tableView()->viewport()->repaint();
    app.processEvents();
    const double tScroll = t.elapsed() / 1000.0;
    // Read before the comparison models exist, so that the proxy's memory is not counted as the
    // grid's.
    const long gridPeak = vmKb("VmHWM:");

    // The comparison sort.
    VariantModel source(ds);
    TwoKeyProxy proxy;
    proxy.setSourceModel(&source);
    t.restart();
    // Column 0 only starts the sort; lessThan() reads both keys itself.
    proxy.sort(0);
    const double tProxy = t.elapsed() / 1000.0;

    std::printf("rows %d, 26 columns, 18 summed (footer and group sums)\n", rows);
    std::printf("fill dataset            %7.3f s\n", tFill);
    std::printf("load into the view      %7.3f s\n", tLoad);
    std::printf("group by employee       %7.3f s\n", tGroup1);
    std::printf("group by + month        %7.3f s   (%d rows shown)\n", tGroup2, groupRows);
    std::printf("filter OR-group text    %7.3f s   (%d rows pass)\n", tFilterText, passedText);
    std::printf("filter OR-group digits  %7.3f s   (%d rows pass)\n", tFilterDigits, passedDigits);
    std::printf("filter off              %7.3f s\n", tUnfilter);
    // Compares the slowest single keystroke, not the mean, with the whole proxy sort.
    auto perKey = [&](const char* what, const Typed& t) {
        std::printf("%-23s %7.3f s   worst keystroke, mean %.3f s, %.3f x proxy sort (%d rows pass; ms:%s)\n",
                    what, t.worst, t.count ? t.sum / t.count : 0.0, tProxy > 0 ? t.worst / tProxy : 0.0,
                    t.rows, qPrintable(t.steps));
    };
    std::printf("quick search texts made %7.3f s   on the box's focus (%.1f MB kept; resident +%.1f MB)\n",
                textsMade, view.model()->shownTextsBytes() / 1048576.0, textsKb / 1024.0);
    perKey("quick search, text", quickText);
    perKey("  backspace", quickTextBack);
    perKey("quick search, digits", quickDigits);
    std::printf("quick search cleared    %7.3f s\n", quickClear);
    std::printf("record counter          %7.3f ms\n", counterMs);
    std::printf("expand all              %7.3f s   (%d rows shown)\n", tExpand, expandedRows);
    std::printf("scroll ten pages        %7.3f s\n", tScroll);
    std::printf("proxy sort (2 keys)     %7.3f s\n", tProxy);
    // Sets the second grouping step against the sort by both keys. It prints 0 when the sort took
    // less than a millisecond.
    std::printf("ratio grouping/sort     %7.2f\n", tProxy > 0 ? tGroup2 / tProxy : 0.0);
    std::printf("raw row data            %7.1f MB\n", raw / 1024.0);
    std::printf("peak after fill         %7.1f MB (process at start %.1f MB)\n", afterFill / 1024.0,
                base / 1024.0);
    std::printf("peak with the grid      %7.1f MB\n", gridPeak / 1024.0);
    // Growth of the peak since the fill; the next line measures from the process start and so
    // includes the data set itself.
    std::printf("grid memory / raw data  %7.2f\n", raw > 0 ? double(gridPeak - afterFill) / raw : 0.0);
    std::printf("process peak / raw data %7.2f\n", raw > 0 ? double(gridPeak - base) / raw : 0.0);
    std::printf("VmHWM at end            %7.1f MB\n", vmKb("VmHWM:") / 1024.0);
    return 0;
}
