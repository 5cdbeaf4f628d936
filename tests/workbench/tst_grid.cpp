// The data grid over in-memory datasets: the item model, grouping and sums, filters, selection and layouts.
#include "TestDatabase.h"
#include "data/core/Patterns.h"
#include "kernel/core/Clock.h"
#include "workbench/GridDelegate.h"
#include "workbench/GridView.h"
#include "workbench/QuickSearch.h"
#include "workbench/core/GridLayoutData.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QToolTip>
#include <QTreeView>
#include <QtTest>

using namespace kel;

namespace
{

FieldDef fd(const char* name, FieldKind kind, const char* label = "", const char* display = "", int scale = 0)
{
    FieldDef d;
    d.name = QString::fromLatin1(name);
    d.kind = kind;
    d.label = QString::fromLatin1(label);
    d.displayFormat = QString::fromLatin1(display);
    d.scale = scale;
    return d;
}

QDateTime at(int y, int m, int d, int h = 10, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

// A small overview-like dataset: name, time stamp, hours (double), quantity (decimal), note.
struct Rows {
    DataSet ds{QStringLiteral("ds"), nullptr};
    Rows()
    {
        ds.setFields({fd("NAZIV", FieldKind::Text, "Zaposleni"),
                      fd("VREME", FieldKind::Timestamp, "Vreme", "dd.mm.yyyy hh:mm"),
                      fd("SATI", FieldKind::Double, "Sati", "#,##0.00"),
                      fd("KOM", FieldKind::Decimal, "Kom", "#,##0.###", 3),
                      fd("NAP", FieldKind::Text, "Napomena")});
    }
    void add(const QString& name, const QDateTime& t, double h, qint64 komUnits, const QString& nap = {})
    {
        ds.appendFetched({Value::fromText(name), Value::fromDateTime(t), Value::fromDouble(h),
                          Value::fromDecimal(komUnits, 3), nap.isEmpty() ? Value() : Value::fromText(nap)});
    }
};

struct Grid {
    ManualClock clock{at(2026, 12, 16, 9, 0)}; // a Wednesday
    GridView view{QStringLiteral("cxGrid"), QStringLiteral("DBTableView")};
    GridColumn *naziv, *vreme, *sati, *kom, *nap;
    explicit Grid(DataSet* ds)
    {
        view.setClock(&clock);
        view.setDataSet(ds);
        naziv = view.addColumn(QStringLiteral("DBTableViewNAZIV"), QStringLiteral("NAZIV"));
        vreme = view.addColumn(QStringLiteral("DBTableViewVREME"), QStringLiteral("VREME"));
        sati = view.addColumn(QStringLiteral("DBTableViewSATI"), QStringLiteral("SATI"));
        kom = view.addColumn(QStringLiteral("DBTableViewKOM"), QStringLiteral("KOM"));
        nap = view.addColumn(QStringLiteral("DBTableViewNAP"), QStringLiteral("NAP"));
        view.resize(800, 400);
    }
};

// Collects a walk over the rows as displayed.
struct Walk : GridRowVisitor {
    struct Row {
        GridRowKind kind;
        int level;
        QString caption;
        int record = -1;
        QList<Value> values;
        QStringList texts;
    };
    QList<Row> rows;
    QList<GridColumn*> columns;
    void begin(const QList<GridColumn*>& cols) override { columns = cols; }
    void groupRow(int level, const QString& caption) override
    {
        rows.append({GridRowKind::Group, level, caption, -1, {}, {}});
    }
    void dataRow(int level, int record, const QList<Value>& values, const QStringList& texts) override
    {
        rows.append({GridRowKind::Data, level, {}, record, values, texts});
    }
    void footerRow(int level, const QList<Value>& values, const QStringList& texts) override
    {
        rows.append(
            {level < 0 ? GridRowKind::Footer : GridRowKind::GroupFooter, level, {}, -1, values, texts});
    }
    int count(GridRowKind k) const
    {
        int n = 0;
        for (const Row& r : rows)
            n += r.kind == k;
        return n;
    }
    QStringList captions() const
    {
        QStringList out;
        for (const Row& r : rows)
            if (r.kind == GridRowKind::Group) out << r.caption;
        return out;
    }
};

// Three employees over two months: 24 rows with known hours and quantities.
void fillOverview(Rows& r)
{
    const QStringList names{QStringLiteral("Ana"), QStringLiteral("Boris"), QStringLiteral("Ceca")};
    for (int i = 0; i < 24; ++i)
        r.add(names[i % 3], at(2026, i < 10 ? 11 : 12, 1 + (i * 7) % 28, 6 + i % 10), 0.25 * (i + 1),
              500 * (i + 1), i % 4 == 0 ? QStringLiteral("HITNO %1").arg(i) : QStringLiteral("redovno"));
}

// A workstation whose locale writes dates, times and months in English with AM/PM, for one test.
struct EnglishLocale {
    QLocale before;
    EnglishLocale() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    ~EnglishLocale() { QLocale::setDefault(before); }
};

// The kinds of columns a grid shows: a lookup (key shown as a name), a time stamp and a date without
// patterns, numbers with patterns, a check box and a hidden column.
struct Shop {
    EnglishLocale english;
    DataSet names{QStringLiteral("names"), nullptr};
    DataSet ds{QStringLiteral("ds"), nullptr};
    GridView view{QStringLiteral("cxGrid"), QStringLiteral("DBTableView")};
    GridColumn *zap, *vreme, *datum, *sati, *kom, *akt, *skriveno;
    Shop()
    {
        names.setFields({fd("ZAPID", FieldKind::Int32), fd("NAZIV", FieldKind::Text)});
        names.appendFetched({Value::fromInt(1), Value::fromText(QStringLiteral("Ana Perić"))});
        names.appendFetched({Value::fromInt(2), Value::fromText(QStringLiteral("Boris"))});
        ds.setFields({fd("ZAPID", FieldKind::Int32, "Zaposleni"), fd("VREME", FieldKind::Timestamp, "Vreme"),
                      fd("DATUM", FieldKind::Date, "Datum"),
                      fd("SATI", FieldKind::Double, "Sati", "#,##0.00"),
                      fd("KOM", FieldKind::Decimal, "Kom", "#,##0.###", 3),
                      fd("AKT", FieldKind::Int16, "Akt"), fd("SKRIVENO", FieldKind::Text, "Skriveno")});
        add(1, at(2026, 11, 25, 17, 30), 1234.5, 2500, 1);
        add(2, at(2026, 12, 3, 8, 0), 8, 12000000, 0);
        add(2, at(2026, 12, 1, 0, 0), 0.5, 500, 0);
        view.setDataSet(&ds);
        zap = view.addColumn(QStringLiteral("DBTableViewZAPID"), QStringLiteral("ZAPID"));
        zap->setLookup(&names, QStringLiteral("ZAPID"), QStringLiteral("NAZIV"));
        vreme = view.addColumn(QStringLiteral("DBTableViewVREME"), QStringLiteral("VREME"));
        datum = view.addColumn(QStringLiteral("DBTableViewDATUM"), QStringLiteral("DATUM"));
        sati = view.addColumn(QStringLiteral("DBTableViewSATI"), QStringLiteral("SATI"));
        kom = view.addColumn(QStringLiteral("DBTableViewKOM"), QStringLiteral("KOM"));
        akt = view.addColumn(QStringLiteral("DBTableViewAKT"), QStringLiteral("AKT"));
        akt->setEditor(EditorKind::CheckBox);
        skriveno = view.addColumn(QStringLiteral("DBTableViewSKRIVENO"), QStringLiteral("SKRIVENO"));
        skriveno->setVisible(false);
        view.resize(900, 400);
    }
    void add(int zapid, const QDateTime& t, double h, qint64 komUnits, int akt)
    {
        ds.appendFetched({Value::fromInt(zapid), Value::fromDateTime(t), Value::fromDate(t.date()),
                          Value::fromDouble(h), Value::fromDecimal(komUnits, 3), Value::fromInt(akt),
                          Value::fromText(QStringLiteral("tajna"))});
    }
    std::vector<int> shown() const
    {
        std::vector<int> rows = view.recordsInViewOrder();
        std::sort(rows.begin(), rows.end());
        return rows;
    }
};

// The shop's rows with a fourth employee, searched through the toolbar's box and button driven with keys.
// Records: 0 Ana Perić 25.11.2026 17:30, 1,234.50 h, 2.5 pieces; 1 Boris 03.12.2026 08:00, 8.00 h, 12,000;
// 2 Boris 01.12.2026 00:00, 0.50 h, 0.5; 3 Đorđe Šćekić 24.12.2026 12:05, 12.25 h, 1,234.
struct Typing : Shop {
    QComboBox box;
    QAction filterMode{QStringLiteral("Trazi")};
    QuickSearch search{&box, &filterMode, &view, nullptr, [] { return true; }};
    Typing()
    {
        names.appendFetched({Value::fromInt(3), Value::fromText(QString::fromUtf8("Đorđe Šćekić"))});
        add(3, at(2026, 12, 24, 12, 5), 12.25, 1234000, 0);
        box.setEditable(true);
        filterMode.setCheckable(true);
        filterMode.setChecked(true);
    }
    // Each character typed into the box ('<' is Backspace); after every key the rows shown are the
    // records in which a shown column's text holds the box's text, compared by Qt without regard to case.
    void type(const QString& keys)
    {
        for (QChar k : keys) {
            if (k == QLatin1Char('<'))
                QTest::keyClick(box.lineEdit(), Qt::Key_Backspace);
            else
                key(k);
            QCOMPARE_EQ(shown(), byShownTexts(box.currentText()));
        }
    }
    // One key with its character (letters beyond Latin-1 too, as a keyboard layout gives them).
    void key(QChar k)
    {
        QTest::sendKeyEvent(QTest::Click, box.lineEdit(), Qt::Key_unknown, QString(k), Qt::NoModifier);
    }
    std::vector<int> byShownTexts(const QString& text) const
    {
        std::vector<int> out;
        for (int r = 0; r < ds.rowCount(); ++r) {
            bool hit = QuickSearch::isBlank(text);
            for (GridColumn* c : view.columns())
                if (c->isVisible() && c->editor() != EditorKind::CheckBox)
                    hit = hit || c->displayText(r).contains(text, Qt::CaseInsensitive);
            if (hit) out.push_back(r);
        }
        return out;
    }
    QStringList groupRows()
    {
        QStringList out;
        for (const auto& g : view.model()->rootGroup()->groups)
            out << view.model()->groupRowText(g.get());
        return out;
    }
};
} // namespace

class TestGrid : public QObject
{
    Q_OBJECT

private slots:
    void modelUnderTester()
    {
        Rows r;
        for (int i = 0; i < 30; ++i)
            r.add(QStringLiteral("Radnik %1").arg(i % 3), at(2026, 12, 1 + i % 10), 1.5 * i, 1000 * i);
        Grid g(&r.ds);
        QAbstractItemModelTester tester(g.view.tableView()->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        g.view.addFooterSummary(g.sati);
        g.view.addGroupSummary(g.sati);
        g.view.groupBy(g.naziv);
        g.view.groupBy(g.vreme);
        g.view.expandAll();
        g.view.sortBy(g.kom, Qt::DescendingOrder);
        g.view.setFilterRowText(g.nap, QStringLiteral("x"));
        g.view.setFilterRowText(g.nap, QString());
        g.view.clearGrouping();
        r.add(QStringLiteral("Novi"), at(2026, 12, 20), 1, 1000);
        QCOMPARE(g.view.rowCount(), 31);
    }

    void captionsAndDisplay()
    {
        Rows r;
        r.add(QStringLiteral("Ana"), at(2026, 12, 14, 7, 5), 1234.5, 2500);
        Grid g(&r.ds);
        QCOMPARE(g.naziv->caption(), QStringLiteral("Zaposleni"));
        g.naziv->setCaption(QStringLiteral("Ime"));
        QCOMPARE(g.view.tableView()->model()->headerData(0, Qt::Horizontal).toString(),
                 QStringLiteral("Ime"));
        QCOMPARE(g.vreme->displayText(0), QStringLiteral("14.12.2026 07:05"));
        QCOMPARE(g.kom->displayText(0), QStringLiteral("2.5"));
        QCOMPARE(g.sati->displayText(0), QStringLiteral("1,234.50"));
        QCOMPARE(g.view.objectName(), QStringLiteral("cxGrid"));
        QCOMPARE(g.view.viewObject()->objectName(), QStringLiteral("DBTableView"));
        QCOMPARE(g.view.findChild<GridColumn*>(QStringLiteral("DBTableViewKOM")), g.kom);
    }

    // Two levels with sums: every group footer equals the sum of its rows; collapsed groups count once.
    void groupingTwoLevelsWithSums()
    {
        Rows r;
        fillOverview(r);
        Grid g(&r.ds);
        g.view.addFooterSummary(g.sati);
        g.view.addFooterSummary(g.kom);
        g.view.addGroupSummary(g.sati);
        g.view.addGroupSummary(g.kom);
        g.vreme->setDateGrouping(DateGroupMode::Month);
        g.view.groupBy(g.naziv);
        g.view.groupBy(g.vreme);
        QCOMPARE(g.view.groupColumns(), (QList<GridColumn*>{g.naziv, g.vreme}));
        QCOMPARE(g.view.rowCount(), 3); // three collapsed employee groups

        Walk w;
        g.view.walk(w);
        QCOMPARE(w.count(GridRowKind::Data), 24);
        QCOMPARE(w.count(GridRowKind::Group), 3 + 6);
        QCOMPARE(w.captions().first(), QStringLiteral("Zaposleni : Ana"));
        QCOMPARE(w.captions().at(1), QStringLiteral("Vreme : novembar 2026"));
        // Footer values checked against the rows each group holds.
        const int satiAt = w.columns.indexOf(g.sati), komAt = w.columns.indexOf(g.kom);
        QVERIFY(satiAt >= 0 && komAt >= 0);
        QList<double> open[2];
        QList<qint64> openKom[2];
        int footers = 0;
        for (const Walk::Row& row : w.rows) {
            if (row.kind == GridRowKind::Group) {
                open[row.level].clear();
                openKom[row.level].clear();
                if (row.level == 0) {
                    open[1].clear();
                    openKom[1].clear();
                }
            } else if (row.kind == GridRowKind::Data) {
                for (int l = 0; l < 2; ++l) {
                    open[l] << row.values[satiAt].toDouble();
                    openKom[l] << row.values[komAt].decimal().units;
                }
            } else if (row.kind == GridRowKind::GroupFooter) {
                double sum = 0;
                qint64 kom = 0;
                for (double v : open[row.level])
                    sum += v;
                for (qint64 v : openKom[row.level])
                    kom += v;
                QCOMPARE(row.values[satiAt].toDouble(), sum);
                QCOMPARE(row.values[komAt].decimal().units, kom);
                QCOMPARE(row.texts[satiAt], g.sati->displayText(0).isEmpty()
                                                ? QString()
                                                : formatNumber(sum, u"#,##0.00", QLocale()));
                ++footers;
            }
        }
        QCOMPARE(footers, 9);
        QCOMPARE(w.count(GridRowKind::Footer), 0); // the footer row is hidden
        g.view.setFooterVisible(true);
        double total = 0;
        for (int i = 0; i < 24; ++i)
            total += 0.25 * (i + 1);
        QCOMPARE(g.view.footerValue(g.sati).toDouble(), total);
        QCOMPARE(g.view.footerText(g.kom), QStringLiteral("150"));

        // The walk wrote the collapsed groups' rows without opening them.
        QCOMPARE(g.view.rowCount(), 3);
        g.view.expandAll(); // 3 + 6 group rows + 24 data rows are shown
        QCOMPARE(g.view.rowCount(), 33);
        QTreeView* tree = g.view.tableView();
        const QModelIndex ana = tree->model()->index(0, 0);
        const int anaInner = tree->model()->rowCount(ana) - 1; // its month groups, without its footer
        int anaRows = 0;
        for (int i = 0; i < anaInner; ++i)
            anaRows += tree->model()->rowCount(tree->model()->index(i, 0, ana)) - 1;
        tree->collapse(ana);
        QCOMPARE(g.view.rowCount(), 33 - anaInner - anaRows);
        g.view.collapseAll();
        QCOMPARE(g.view.rowCount(), 3);
        g.view.ungroup(g.naziv);
        QCOMPARE(g.view.rowCount(), 2); // November and December
        g.view.clearGrouping();
        QCOMPARE(g.view.rowCount(), 24);
    }

    // Relative to today: today's rows fall into "Today", not "This week"; three years ago forms its own day.
    void dateModesRelativeToToday()
    {
        Rows r;
        r.add(QStringLiteral("A"), at(2026, 12, 16, 8), 1, 0);  // today (the clock's day)
        r.add(QStringLiteral("A"), at(2026, 12, 16, 17), 1, 0); // today
        r.add(QStringLiteral("A"), at(2026, 12, 14, 9), 1, 0);  // Monday of this week
        r.add(QStringLiteral("A"), at(2023, 12, 16, 8), 1, 0);  // three years ago
        r.add(QStringLiteral("A"), at(2023, 12, 16, 20), 1, 0); // the same day
        r.add(QStringLiteral("A"), at(2023, 12, 15, 8), 1, 0);  // the day before
        Grid g(&r.ds);
        g.vreme->setDateGrouping(DateGroupMode::Relative);
        g.view.groupBy(g.vreme);
        Walk w;
        g.view.walk(w);
        QCOMPARE(w.captions(),
                 (QStringList{QStringLiteral("Vreme : Today"), QStringLiteral("Vreme : This week"),
                              QStringLiteral("Vreme : 15.12.2023"), QStringLiteral("Vreme : 16.12.2023")}));
        // Today comes from the clock when the grouping is set up.
        g.clock.set(at(2026, 12, 17, 9));
        g.vreme->setDateGrouping(DateGroupMode::Relative);
        Walk w2;
        g.view.walk(w2);
        QCOMPARE(w2.captions().first(), QStringLiteral("Vreme : Yesterday"));

        // Default mode groups by the full value; by date joins the times of a day.
        g.vreme->setDateGrouping(DateGroupMode::Default);
        QCOMPARE(g.view.rowCount(), 6); // a new grouping starts collapsed
        g.view.expandAll();
        QCOMPARE(g.view.rowCount(), 6 + 6);
        g.view.collapseAll();
        QCOMPARE(g.view.rowCount(), 6);
        g.vreme->setDateGrouping(DateGroupMode::Date);
        QCOMPARE(g.view.rowCount(), 4);
        g.vreme->setDateGrouping(DateGroupMode::Year);
        QCOMPARE(g.view.rowCount(), 2);
    }

    // The quick-search filter: one OR group of LIKE conditions over every column.
    void orGroupFilterAndCount()
    {
        Rows r;
        fillOverview(r);
        Grid g(&r.ds);
        QSignalSpy changed(&g.view, &GridView::filterChanged);
        g.view.clearFilter();
        g.view.addOrGroup(g.view.columns(), QStringLiteral("%HITNO%"), QStringLiteral("%HITNO%"));
        g.view.setFilterActive(true);
        QCOMPARE(g.view.rowCount(), 6);
        QVERIFY(changed.count() >= 2);
        QCOMPARE(g.view.filter().groups.size(), 1);
        QCOMPARE(g.view.filter().groups.first().conditions.size(), 5);
        QCOMPARE(g.view.filter().groups.first().conditions.first().displayText, QStringLiteral("%HITNO%"));
        // Lower case never meets the capitals; numbers match through their stored text.
        g.view.clearFilter();
        g.view.addOrGroup(g.view.columns(), QStringLiteral("%hitno%"), QString());
        g.view.setFilterActive(true);
        QCOMPARE(g.view.rowCount(), 0);
        g.view.clearFilter();
        g.view.addOrGroup(g.view.columns(), QStringLiteral("%5.5%"), QString());
        g.view.setFilterActive(true);
        QCOMPARE(g.view.rowCount(), 2); // 5.5 hours; 5.5 pieces
        g.view.clearFilter();
        QCOMPARE(g.view.rowCount(), 24);
        QVERIFY(!g.view.filterActive());
    }

    // The filter row: typing into a column's box narrows the rows to those starting with the text.
    void filterRowTyping()
    {
        Rows r;
        fillOverview(r);
        Grid g(&r.ds);
        g.view.setFilterRowVisible(true);
        g.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g.view));
        auto* box = g.view.findChild<QLineEdit*>(QStringLiteral("filterRow_DBTableViewNAZIV"));
        QVERIFY(box);
        QVERIFY(box->isVisible());
        QSignalSpy changed(&g.view, &GridView::filterChanged);
        QTest::keyClicks(box, QStringLiteral("Bo"));
        QCOMPARE(g.view.rowCount(), 8);
        QCOMPARE(g.view.filterRowText(g.naziv), QStringLiteral("Bo"));
        QVERIFY(changed.count() >= 1);
        g.view.clearFilter();
        QCOMPARE(box->text(), QString());
        QCOMPARE(g.view.rowCount(), 24);
    }

    void multiSelection()
    {
        Rows r;
        fillOverview(r);
        Grid g(&r.ds);
        g.view.show();
        g.view.focusFirstRow();
        QCOMPARE(g.view.selectedCount(), 1); // single selection: the focused row
        QSignalSpy changed(&g.view, &GridView::selectionChanged);
        g.view.setMultiSelect(true);
        for (int rec : {2, 5, 7})
            g.view.selectRecord(rec);
        QCOMPARE(g.view.selectedCount(), 4);
        QVERIFY(changed.count() >= 3);
        g.view.selectRecord(0, false);
        QCOMPARE(g.view.selectedRecords(), (std::vector<int>{2, 5, 7}));
        // Shift+Down with the keyboard adds the next row.
        g.view.focusRecord(10);
        QTest::keyClick(g.view.tableView(), Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(g.view.selectedCount(), 2);
        g.view.selectAllRows();
        QCOMPARE(g.view.selectedCount(), 24);
        g.view.setMultiSelect(false);
        QCOMPARE(g.view.selectedCount(), 1);
    }

    void layoutRoundTrip_data()
    {
        QTest::addColumn<bool>("withFilter");
        QTest::newRow("without filter") << false;
        QTest::newRow("with filter") << true;
    }
    void layoutRoundTrip()
    {
        QFETCH(bool, withFilter);
        Rows r;
        fillOverview(r);
        QByteArray bytes;
        {
            Grid g(&r.ds);
            g.view.addFooterSummary(g.sati);
            g.kom->setWidth(140);
            g.nap->setVisible(false);
            g.view.moveColumn(g.sati, 0);
            g.view.sortBy(g.kom, Qt::DescendingOrder);
            g.vreme->setDateGrouping(DateGroupMode::Month);
            g.view.groupBy(g.naziv);
            g.view.groupBy(g.vreme);
            g.view.addGroupSummary(g.kom, SummaryKind::Max);
            g.view.addOrGroup(g.view.columns(), QStringLiteral("%redovno%"), QStringLiteral("%redovno%"));
            g.view.setFilterActive(true);
            bytes = g.view.saveLayout(withFilter);
        }
        Grid g(&r.ds);
        QVERIFY(g.view.restoreLayout(bytes));
        QCOMPARE(g.kom->width(), 140);
        QVERIFY(!g.nap->isVisible());
        QCOMPARE(g.view.tableView()->header()->visualIndex(g.sati->index()), 0);
        QCOMPARE(g.view.groupColumns(), (QList<GridColumn*>{g.naziv, g.vreme}));
        QCOMPARE(g.vreme->dateGrouping(), DateGroupMode::Month);
        QCOMPARE(g.view.rowCount(), 3);
        g.view.setFooterVisible(true);
        QVERIFY(!g.view.footerText(g.sati).isEmpty());
        QCOMPARE(g.view.filterActive(), withFilter);
        g.view.clearGrouping();
        QCOMPARE(g.view.rowCount(), withFilter ? 18 : 24); // the filter keeps the "redovno" rows
        // Sorting came back: the largest quantity first.
        QCOMPARE(g.view.recordsInViewOrder().front(), 23);
    }

    void damagedLayoutKeepsInitial()
    {
        Rows r;
        fillOverview(r);
        Grid g(&r.ds);
        g.kom->setWidth(90);
        const QByteArray good = g.view.saveLayout(false);
        Grid other(&r.ds);
        other.kom->setWidth(200);
        other.view.groupBy(other.naziv);
        QByteArray bad = other.view.saveLayout(false);
        bad[bad.size() / 2] = char(bad[bad.size() / 2] ^ 0x41);
        QVERIFY(!g.view.restoreLayout(bad));
        QVERIFY(!g.view.restoreLayout(QByteArray("not a layout")));
        QVERIFY(!g.view.restoreLayout(bad.left(20)));
        QCOMPARE(g.kom->width(), 90);
        QVERIFY(g.view.groupColumns().isEmpty());
        QCOMPARE(g.view.rowCount(), 24);
        // A layout of another view is refused too.
        GridView foreign(QStringLiteral("cxGrid2"), QStringLiteral("cxGridDBOperacjie"));
        QVERIFY(!foreign.restoreLayout(good));
    }

    // More group levels than the view has columns (one column 3,000 times) is refused at once.
    void layoutGroupingBeyondTheColumnsIsRefused()
    {
        Rows r;
        fillOverview(r);
        Grid g(&r.ds);
        std::optional<GridLayoutData> l = decodeLayout(g.view.saveLayout(false));
        QVERIFY(l.has_value());
        for (int i = 0; i < 3000; ++i) {
            l->columns.append(ColumnLayout{QStringLiteral("gone%1").arg(i), true, 0, 50, -1, -1, 0});
            l->groupColumns << g.naziv->objectName();
        }
        QVERIFY(!g.view.restoreLayout(encodeLayout(*l)));
        QVERIFY(g.view.groupColumns().isEmpty());
        QCOMPARE(g.view.rowCount(), 24);
    }

    // Without a pattern of their own, dates and times show in the workshop's form and month captions in
    // Serbian, whatever the workstation's locale; a pattern given for a field still decides.
    void workshopFormsUnderAnyLocale()
    {
        Shop s;
        QCOMPARE(s.vreme->displayText(0), QStringLiteral("25.11.2026 17:30"));
        QCOMPARE(s.vreme->displayText(2), QStringLiteral("01.12.2026")); // midnight: the date alone
        QCOMPARE(s.datum->displayText(1), QStringLiteral("03.12.2026"));
        s.vreme->setDisplayFormat(QStringLiteral("dd.mm.yyyy hh:mm AMPM"));
        QCOMPARE(s.vreme->displayText(0), QStringLiteral("25.11.2026 05:30 PM"));
        s.vreme->setDisplayFormat(QString());

        Value typed;
        QVERIFY(parseCellText(s.ds.field(1), QStringLiteral("25.11.2026 17:30"), typed));
        QCOMPARE(typed.toDateTime(), at(2026, 11, 25, 17, 30));

        const QList<std::pair<DateGroupMode, QStringList>> modes{
            {DateGroupMode::Month,
             {QStringLiteral("Vreme : novembar 2026"), QStringLiteral("Vreme : decembar 2026")}},
            {DateGroupMode::Date,
             {QStringLiteral("Vreme : 25.11.2026"), QStringLiteral("Vreme : 01.12.2026"),
              QStringLiteral("Vreme : 03.12.2026")}},
            {DateGroupMode::Default,
             {QStringLiteral("Vreme : 25.11.2026 17:30"), QStringLiteral("Vreme : 01.12.2026"),
              QStringLiteral("Vreme : 03.12.2026 08:00")}},
        };
        s.view.groupBy(s.vreme);
        for (const auto& [mode, captions] : modes) {
            s.vreme->setDateGrouping(mode);
            Walk w;
            s.view.walk(w);
            QCOMPARE(w.captions(), captions);
        }
        s.view.clearGrouping();
        // The filter row compares the same texts.
        s.view.setFilterRowText(s.vreme, QStringLiteral("25.11.2026 17"));
        QCOMPARE(s.shown(), std::vector<int>{0});
    }

    // The quick search looks at the texts the grid shows: dates and times as shown, numbers in their
    // patterns, lookup names, not a check box's stored value, not a hidden column.
    void quickSearchMatchesShownTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("numbersHidden"); // time stamp, date, hours and pieces hidden
        QTest::addColumn<std::vector<int>>("rows");
        QTest::newRow("date as shown") << "25.11" << false << std::vector<int>{0};
        QTest::newRow("24-hour time") << "17:30" << false << std::vector<int>{0};
        QTest::newRow("no English month") << "Nov" << false << std::vector<int>{};
        QTest::newRow("no AM/PM") << "PM" << false << std::vector<int>{};
        QTest::newRow("number in its pattern") << "1,234.5" << false << std::vector<int>{0};
        QTest::newRow("not the stored number") << "1234.5" << false << std::vector<int>{};
        QTest::newRow("decimal in its pattern") << "12,000" << false << std::vector<int>{1};
        QTest::newRow("lookup name, any case") << "ana p" << false << std::vector<int>{0};
        QTest::newRow("not the lookup key") << "2" << true << std::vector<int>{};
        QTest::newRow("not the check box") << "1" << true << std::vector<int>{};
        QTest::newRow("not a hidden column") << "tajna" << false << std::vector<int>{};
    }
    void quickSearchMatchesShownTexts()
    {
        QFETCH(QString, text);
        QFETCH(bool, numbersHidden);
        QFETCH(std::vector<int>, rows);
        Shop s;
        for (GridColumn* c : {s.vreme, s.datum, s.sati, s.kom})
            c->setVisible(!numbersHidden);
        s.view.model()->setSearch(text);
        QCOMPARE(s.shown(), rows);
        // A column shown again is searched again.
        s.view.model()->setSearch(QStringLiteral("tajna"));
        s.skriveno->setVisible(true);
        QCOMPARE(s.shown(), (std::vector<int>{0, 1, 2}));
    }

    // The quick search typed key by key finds what the grid shows: digits inside numbers in their
    // patterns and inside dates and times, letters of any case, accented letters as they are (no letter
    // stands for its accented form), a shorter text after a longer one, Backspace down to nothing, and the
    // grouping of the rows found. After every key the rows are checked against the shown texts as well.
    void quickSearchTypedKeyByKey_data()
    {
        QTest::addColumn<QString>("keys"); // '<' is Backspace
        QTest::addColumn<QString>("grouping");
        QTest::addColumn<std::vector<int>>("rows");
        QTest::addColumn<QStringList>("groups");
        QTest::newRow("digits in a number's pattern") << "1,23"
                                                      << "" << std::vector<int>{0, 3} << QStringList{};
        QTest::newRow("not the stored number") << "1234"
                                               << "" << std::vector<int>{} << QStringList{};
        QTest::newRow("decimals as shown") << "0.5"
                                           << "" << std::vector<int>{2} << QStringList{};
        QTest::newRow("digits in dates") << "12.2026"
                                         << "" << std::vector<int>{1, 2, 3} << QStringList{};
        QTest::newRow("digits in a time") << "12:0"
                                          << "" << std::vector<int>{3} << QStringList{};
        QTest::newRow("upper case typed") << "BOR"
                                          << "" << std::vector<int>{1, 2} << QStringList{};
        QTest::newRow("mixed case typed") << "aNa pE"
                                          << "" << std::vector<int>{0} << QStringList{};
        QTest::newRow("accented, other case") << "PERIĆ"
                                              << "" << std::vector<int>{0} << QStringList{};
        QTest::newRow("accented capitals") << "šćEK"
                                           << "" << std::vector<int>{3} << QStringList{};
        QTest::newRow("Đ typed as đ") << "đorđe"
                                      << "" << std::vector<int>{3} << QStringList{};
        QTest::newRow("no accent: no match") << "peric"
                                             << "" << std::vector<int>{} << QStringList{};
        QTest::newRow("shorter after longer") << "borisx<<"
                                              << "" << std::vector<int>{1, 2} << QStringList{};
        QTest::newRow("typed on after a miss, back") << "12,000x<"
                                                     << "" << std::vector<int>{1} << QStringList{};
        QTest::newRow("backspace to nothing") << "ana<<<"
                                              << "" << std::vector<int>{0, 1, 2, 3} << QStringList{};
        QTest::newRow("a hidden column is not searched") << "tajna"
                                                         << "" << std::vector<int>{} << QStringList{};
        QTest::newRow("grouped: the grouping column is searched")
            << "bo"
            << "zap" << std::vector<int>{1, 2} << QStringList{QStringLiteral("Zaposleni : Boris (2)")};
        QTest::newRow("grouped: groups of the rows found")
            << "2.5<<<<5"
            << "zap" << std::vector<int>{0, 2, 3}
            << QStringList{QStringLiteral("Zaposleni : Ana Perić (1)"),
                           QStringLiteral("Zaposleni : Boris (1)"),
                           QString::fromUtf8("Zaposleni : Đorđe Šćekić (1)")};
        QTest::newRow("grouped by month") << "1,2"
                                          << "month" << std::vector<int>{0, 3}
                                          << QStringList{QStringLiteral("Vreme : novembar 2026 (1)"),
                                                         QStringLiteral("Vreme : decembar 2026 (1)")};
    }
    void quickSearchTypedKeyByKey()
    {
        QFETCH(QString, keys);
        QFETCH(QString, grouping);
        QFETCH(std::vector<int>, rows);
        QFETCH(QStringList, groups);
        Typing s;
        if (grouping == QLatin1String("zap")) s.view.groupBy(s.zap);
        if (grouping == QLatin1String("month")) {
            s.vreme->setDateGrouping(DateGroupMode::Month);
            s.view.groupBy(s.vreme);
        }
        s.type(keys);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(s.shown(), rows);
        QCOMPARE(s.groupRows(), groups);
    }

    // What the search looks at follows the data and the columns: a record coming in while grouped, a
    // cell being edited, a new display pattern, a column hidden. Every key is checked against the texts
    // shown at that moment.
    void quickSearchFollowsChanges()
    {
        Typing s;
        s.view.groupBy(s.zap);
        s.type(QStringLiteral("bo"));
        QCOMPARE(s.shown(), (std::vector<int>{1, 2}));
        s.add(2, at(2026, 12, 4, 9, 0), 1, 1000, 0); // record 4, Boris: found
        s.add(1, at(2026, 12, 4, 9, 0), 1, 1000, 0); // record 5, Ana: not
        QCOMPARE(s.shown(), (std::vector<int>{1, 2, 4}));
        QCOMPARE(s.groupRows(), QStringList{QStringLiteral("Zaposleni : Boris (3)")});
        s.type(QStringLiteral("r<<"));
        QCOMPARE(s.shown(), (std::vector<int>{1, 2, 4}));
        s.type(QStringLiteral("<"));
        QCOMPARE(s.shown(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
        QCOMPARE(s.groupRows(), (QStringList{QStringLiteral("Zaposleni : Ana Perić (2)"),
                                             QStringLiteral("Zaposleni : Boris (3)"),
                                             QString::fromUtf8("Zaposleni : Đorđe Šćekić (1)")}));
        s.view.clearGrouping();

        // An edited cell shows its new text to the next key.
        s.type(QStringLiteral("8.0"));
        QCOMPARE(s.shown(), (std::vector<int>{1}));
        s.ds.setCurrentRow(0);
        s.ds.edit();
        s.ds.setValue(QStringLiteral("SATI"), Value::fromDouble(8));
        s.type(QStringLiteral("0"));
        QCOMPARE(s.shown(), (std::vector<int>{0, 1}));
        s.ds.cancel();
        s.type(QStringLiteral("<"));
        QCOMPARE(s.shown(), (std::vector<int>{1}));

        // Another pattern: the old texts are no longer found, the new ones are.
        s.type(QStringLiteral("<<<1,234.5"));
        QCOMPARE(s.shown(), (std::vector<int>{0}));
        s.sati->setDisplayFormat(QStringLiteral("0.0"));
        QCOMPARE(s.shown(), (std::vector<int>{}));
        s.type(QStringLiteral("<<<<<<234.5"));
        QCOMPARE(s.box.currentText(), QStringLiteral("1234.5"));
        QCOMPARE(s.shown(), (std::vector<int>{0}));

        // A column hidden is no longer searched; shown again, it is.
        s.sati->setVisible(false);
        QCOMPARE(s.shown(), (std::vector<int>{}));
        s.sati->setVisible(true);
        QCOMPARE(s.shown(), (std::vector<int>{0}));
    }

    // Find mode, typed key by key: the first column in order with a text beginning with what was typed
    // (any case, accents as they are) takes the focus at its first such row; typing on keeps looking from
    // the row found.
    void quickSearchFindTypedKeyByKey_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("record"); // -1: none found
        QTest::addColumn<QString>("column");
        QTest::newRow("a number as shown") << "1,2" << 0 << "DBTableViewSATI";
        QTest::newRow("typed on into the next column") << "12," << 1 << "DBTableViewKOM";
        QTest::newRow("a date begins") << "03.12" << 1 << "DBTableViewVREME";
        QTest::newRow("accented, other case") << "đORĐ" << 3 << "DBTableViewZAPID";
        QTest::newRow("in the middle only") << "peri" << -1 << "";
        QTest::newRow("not a hidden column") << "taj" << -1 << "";
    }
    void quickSearchFindTypedKeyByKey()
    {
        QFETCH(QString, keys);
        QFETCH(int, record);
        QFETCH(QString, column);
        Typing s;
        s.filterMode.setChecked(false);
        s.view.focusFirstRow();
        for (QChar k : keys)
            s.key(k);
        if (record < 0) {
            QVERIFY(!s.view.searchHighlightColumn());
            return;
        }
        QCOMPARE(s.view.focusedRecord(), record);
        QVERIFY(s.view.searchHighlightColumn());
        QCOMPARE(s.view.searchHighlightColumn()->objectName(), column);
        QCOMPARE(s.view.searchHighlightText(), keys);
    }

    // Grouped by the first column (hidden while grouped), by a lookup column: the group row carries the
    // caption with the group's value and record count, the expand mark, and the group's sums.
    void groupRowsShowCaptionCountAndSums()
    {
        Shop s;
        s.vreme->setWidth(220); // room for the caption before the first sum
        s.view.addGroupSummary(s.sati);
        s.view.groupBy(s.zap);
        s.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&s.view));
        QTreeView* tree = s.view.tableView();
        QVERIFY(tree->isColumnHidden(s.zap->index()));
        QCOMPARE(tree->treePosition(), s.vreme->index());

        const QModelIndex boris = tree->model()->index(1, s.vreme->index());
        QCOMPARE(boris.data().toString(), QStringLiteral("Zaposleni : Boris (2)"));
        QCOMPARE(s.view.model()->groupCaption(s.view.model()->groupOf(boris)),
                 QStringLiteral("Zaposleni : Boris"));
        QStyleOptionViewItem option;
        option.initFrom(tree->viewport());
        option.rect = tree->visualRect(boris);
        auto* delegate = qobject_cast<GridDelegate*>(tree->itemDelegate());
        QVERIFY(delegate);
        const auto parts = delegate->groupRowParts(option, boris);
        QVERIFY(!parts.empty());
        QCOMPARE(parts.front().shown, QStringLiteral("Zaposleni : Boris (2)"));
        QStringList sums;
        for (const auto& p : parts)
            if (!p.caption) sums << p.shown;
        QCOMPARE(sums, QStringList{QStringLiteral("8.50")});

        // Drawn as well: the caption's letters are there on the screen.
        const QImage shot = tree->viewport()->grab().toImage();
        int dark = 0;
        for (int x = option.rect.left(); x < option.rect.left() + 120; ++x)
            for (int y = option.rect.top(); y <= option.rect.bottom(); ++y)
                dark += QColor(shot.pixel(x, y)).lightness() < 100;
        QVERIFY2(dark > 20, "the group row is drawn blank");

        // The expand mark opens the group.
        QHeaderView* h = tree->header();
        const QPoint mark(h->sectionViewportPosition(tree->treePosition()) + tree->indentation() / 2,
                          option.rect.center().y());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, mark);
        QVERIFY(tree->isExpanded(boris.siblingAtColumn(0)));
        QCOMPARE(s.view.rowCount(), 2 + 2);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, mark);
        QVERIFY(!tree->isExpanded(boris.siblingAtColumn(0)));
    }

    // Two grouping levels: an inner group row's caption, pushed right by its indent, gives way to the sums
    // of the first sum column, keeping the group's value; with room it shows whole. A grouped date column
    // stays shown (its rows, a found one too, say their date); another grouped column goes.
    void groupCaptionsLeaveTheSums()
    {
        Shop s;
        s.vreme->setWidth(40);
        s.view.addGroupSummary(s.sati);
        s.view.groupBy(s.zap);
        s.view.groupBy(s.datum);
        s.view.expandAll();
        s.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&s.view));
        QTreeView* tree = s.view.tableView();
        QVERIFY(tree->isColumnHidden(s.zap->index()));
        QVERIFY(!tree->isColumnHidden(s.datum->index()));
        GridModel* m = s.view.model();
        GroupNode* boris = m->rootGroup()->groups.back().get();
        GroupNode* day = boris->groups.back().get();
        const QModelIndex inner = m->indexOfGroup(day).siblingAtColumn(s.vreme->index());
        // The row as the view draws it: from its indent to the last column.
        const auto rowRect = [&] {
            QRect r = tree->visualRect(inner);
            r.setRight(tree->header()->length() - 1);
            return r;
        };
        QStyleOptionViewItem option;
        option.initFrom(tree->viewport());
        option.rect = rowRect();
        auto* delegate = qobject_cast<GridDelegate*>(tree->itemDelegate());
        auto parts = delegate->groupRowParts(option, inner);
        QStringList sums;
        QString caption;
        for (const auto& p : parts)
            (p.caption ? caption : sums.emplaceBack()) = p.shown;
        QCOMPARE(sums, QStringList{QStringLiteral("8.00")});
        QVERIFY2(caption.startsWith(QStringLiteral("03.12.2026")), qPrintable(caption));

        s.vreme->setWidth(400);
        option.rect = rowRect();
        parts = delegate->groupRowParts(option, inner);
        QCOMPARE(parts.front().shown, inner.data().toString());
        QCOMPARE(parts.size(), size_t(2));
    }

    // A number that does not fit its footer, cell or group row shows as "#" marks, never as a shorter
    // number, and its tooltip tells the whole value; with room it shows whole.
    void numbersThatDoNotFitAreMarked()
    {
        Shop s;
        s.add(1, at(2026, 11, 26, 8, 0), 5572020.69 - 1234.5, 0, 0);
        s.vreme->setWidth(220);
        s.view.addFooterSummary(s.sati);
        s.view.addGroupSummary(s.sati);
        s.view.setFooterVisible(true);
        s.sati->setWidth(60);
        s.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&s.view));
        const QString total = s.view.footerText(s.sati);
        QCOMPARE(total, QStringLiteral("5,572,029.19"));
        auto onlyMarks = [](const QString& t) {
            return !t.isEmpty() && t.count(QLatin1Char('#')) == t.size();
        };
        QVERIFY2(onlyMarks(s.view.footerShownText(s.sati)), qPrintable(s.view.footerShownText(s.sati)));

        QWidget* footer = s.view.findChild<QWidget*>(QStringLiteral("gridFooter"));
        QVERIFY(footer && footer->isVisible());
        QHeaderView* h = s.view.tableView()->header();
        const QPoint where(s.view.tableView()->viewport()->x() + h->sectionViewportPosition(s.sati->index()) +
                               20,
                           footer->height() / 2);
        QHelpEvent help(QEvent::ToolTip, where, footer->mapToGlobal(where));
        QApplication::sendEvent(footer, &help);
        QTRY_COMPARE(QToolTip::text(), total);

        QTreeView* tree = s.view.tableView();
        auto* delegate = qobject_cast<GridDelegate*>(tree->itemDelegate());
        const QModelIndex cell = tree->model()->index(3, s.sati->index());
        QStyleOptionViewItem option;
        option.initFrom(tree->viewport());
        option.widget = tree;
        option.rect = tree->visualRect(cell);
        QString full;
        QVERIFY(onlyMarks(delegate->shownText(option, cell, &full)));
        QCOMPARE(full, QStringLiteral("5,570,786.19"));

        s.view.groupBy(s.zap);
        const QModelIndex ana = tree->model()->index(0, s.vreme->index());
        option.rect = tree->visualRect(ana);
        bool marked = false;
        for (const auto& p : delegate->groupRowParts(option, ana))
            if (!p.caption) marked = onlyMarks(p.shown) && p.full == QStringLiteral("5,572,020.69");
        QVERIFY(marked);

        s.sati->setWidth(200);
        QCOMPARE(s.view.footerShownText(s.sati), total);

        // Widening to the footer: a narrow column takes its sum's width and then reads whole, in the footer
        // and on the group row; a wide one keeps its width.
        s.sati->setWidth(60);
        s.vreme->setWidth(400);
        s.view.widenToFooter();
        QCOMPARE(s.view.footerShownText(s.sati), total);
        QVERIFY(h->sectionSize(s.sati->index()) > 60);
        QCOMPARE(s.sati->width(), h->sectionSize(s.sati->index()));
        QCOMPARE(h->sectionSize(s.vreme->index()), 400);
        option.rect = tree->visualRect(ana);
        for (const auto& p : delegate->groupRowParts(option, ana))
            if (!p.caption) QCOMPARE(p.shown, p.full);
    }

    // A header dragged with the mouse into the group-by box groups by its column.
    void dragHeaderIntoGroupByBox()
    {
        Rows r;
        fillOverview(r);
        Grid g(&r.ds);
        g.view.setGroupByBoxVisible(true);
        g.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g.view));
        QHeaderView* header = g.view.tableView()->header();
        QWidget* box = g.view.findChild<QWidget*>(QStringLiteral("groupByBox"));
        QVERIFY(box && box->isVisible());
        const QPoint start(header->sectionViewportPosition(g.naziv->index()) + 10, header->height() / 2);
        const QPoint target = header->viewport()->mapFrom(&g.view, box->geometry().center());
        QVERIFY(target.y() < 0);
        QTest::mousePress(header->viewport(), Qt::LeftButton, {}, start);
        QTest::mouseMove(header->viewport(), start + QPoint(0, -6));
        QTest::mouseMove(header->viewport(), target);
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, target);
        QCOMPARE(g.view.groupColumns(), (QList<GridColumn*>{g.naziv}));
        QCOMPARE(g.view.rowCount(), 3);
        QVERIFY(g.view.tableView()->isColumnHidden(g.naziv->index()));
        QVERIFY(g.view.recordsInViewOrder().size() == 24);
        // No sorting came from the press on the header.
        QCOMPARE(header->isSortIndicatorShown(), false);
    }
};

KEL_TEST_MAIN(TestGrid)
#include "tst_grid.moc"
