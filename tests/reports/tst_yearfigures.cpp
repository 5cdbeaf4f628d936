// A workshop's year (30 employees, about 8,000 time records and 30,000 operation records): every footer and
// group figure of the period overview, of both kinds and in several groupings, against sums the database
// makes on its own, counting a day's figures once per time record; and the export's, the chart's and the
// printed report's figures against the grid's.
#include "WindowFixture.h"
#include "YearOfWork.h"
#include "data/core/Patterns.h"
#include "reports/PrintedReport.h"
#include "reports/ReportsRoom.h"
#include "reports/core/EmployeeReport.h"
#include "reports/core/PeriodChartData.h"
#include "workbench/GridView.h"

#include <QDateEdit>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QtTest>

using namespace kel;
using test::WindowFixture;

namespace
{

constexpr int kYear = 2025;

// Columns summed once per time record, as the database gives their sums (hours at nine places, the pay
// values at their four, the fixed part at two), and the operation columns summed per row.
const QStringList kHourKinds{"REDOVNI_SATI", "PREKOVREMENI_SATI", "DODATNI_SATI", "SATI_BOL",
                             "SATI_GOD",     "SATI_ODS",          "SATI_PR"};
const QStringList kPay{"VRED_ZARADE", "VRED_OT", "VRED_BOL", "VRED_GOD", "VRED_ODS", "VRED_PR"};

// The grouping of a case: overview fields, each by value (VREME by calendar month).
enum class Key { Employee, Month, Operation };

QString keySql(Key k)
{
    switch (k) {
    case Key::Employee:
        return QStringLiteral("coalesce(z.naziv, '')");
    case Key::Month:
        return QStringLiteral("extract(month from ev.vreme)");
    case Key::Operation:
        return QStringLiteral("coalesce(o.naziv, '')");
    }
    return {};
}

using Figures = QMap<QString, Decimal>;  // field -> exact sum
using Expected = QMap<QString, Figures>; // "depth:key/key" ("0:" for the footer) -> figures

Decimal add(Decimal a, Decimal b)
{
    const int scale = std::max(a.scale, b.scale);
    return Decimal{a.rescaled(scale).units + b.rescaled(scale).units, scale};
}

class YearFixture
{
public:
    YearFixture()
    {
        year = test::seedYearOfWork(fx.seed, kYear);
        fx.addEmployee(99, "Šef Smene", "sef", "sef", 0, 0, 1);
        fx.open();
        fx.login("sef", "sef");
        view = fx.find<GridView>("cxGrid");
    }

    void show(bool byEmployees)
    {
        view->model()->clearGrouping();
        fx.find<QRadioButton>(byEmployees ? "rbIzvZap" : "rbIzvOp")->setChecked(true);
        fx.find<QDateEdit>("edtDatumOd")->setDate(year.from);
        fx.find<QDateEdit>("edtDatumDo")->setDate(year.to);
        QTest::mouseClick(fx.find<QPushButton>("btnFiltriraj"), Qt::LeftButton);
    }

    GridColumn* column(const QString& field) const
    {
        return view->column(QStringLiteral("DBTableView") + field);
    }

    // Runs a select and hands each row's values to `row`.
    void query(const QString& sql, const std::function<void(const QList<Value>&)>& row)
    {
        Transaction tra(fx.seed, Transaction::Mode::ReadOnly);
        tra.start();
        Statement st(fx.seed, tra, sql);
        st.open();
        while (st.fetch()) {
            QList<Value> values;
            for (int i = 0; i < int(st.columns().size()); ++i)
                values << st.value(i);
            row(values);
        }
        st.closeCursor();
        tra.commit();
    }

    QString period(const QString& alias) const
    {
        return QStringLiteral(" where %1.vreme >= '%2' and %1.vreme < '%3' ")
            .arg(alias, statementDate(year.from), statementDate(year.to.addDays(1)));
    }

    // The database's own sums per group path for the groupings `keys` (all of them, then the levels above),
    // and for the footer.
    Expected expected(bool byEmployees, const QList<Key>& keys)
    {
        Expected out;
        for (qsizetype depth = 0; depth <= keys.size(); ++depth) {
            const QList<Key> levels = keys.mid(0, depth);
            const bool byOperation = levels.contains(Key::Operation);
            QStringList keyCols;
            for (Key k : levels)
                keyCols << keySql(k);
            const QString select = keyCols.isEmpty() ? QString() : keyCols.join(u',') + u',';
            const QString group =
                keyCols.isEmpty() ? QString() : QStringLiteral(" group by ") + keyCols.join(u',');
            const QString worked = byEmployees
                                       ? QString()
                                       : QStringLiteral(" and (ev.radio_sati <> 0 or ev.radio_minuta <> 0) ");
            auto pathIn = [&](const QList<Value>& v) {
                QStringList parts;
                for (qsizetype i = 0; i < levels.size(); ++i)
                    parts << v[i].toString();
                return QString::number(levels.size()) + u':' + parts.join(u'/');
            };
            // Day figures, once per time record: a time record counts once in each operation group that
            // holds any of its operations.
            QStringList sums;
            for (const QString& f : kHourKinds)
                sums << QStringLiteral("sum(cast(ev.%1 as numeric(18,9)))").arg(f);
            sums << QStringLiteral("sum(ev.fiksni_deo)");
            const QString from =
                QStringLiteral(" from evid_vremena ev left join zaposleni z on ev.zapid = z.zapid ") +
                (byOperation
                     ? QStringLiteral(" left join (select distinct evid, opid from evid_operacija) d on "
                                      "d.evid = ev.evid left join operacije o on o.opid = d.opid ")
                     : QString()) +
                period(QStringLiteral("ev")) + worked;
            query(QStringLiteral("select ") + select + sums.join(u',') + from + group,
                  [&](const QList<Value>& v) {
                      Figures& f = out[pathIn(v)];
                      int i = int(levels.size());
                      Decimal hours{0, 9};
                      for (const QString& k : kHourKinds) {
                          f[k] = v[i].toDecimal(9);
                          hours = add(hours, f[k]);
                          ++i;
                      }
                      f["UKUP_SATI"] = hours;
                      f["FIKSNI_DEO"] = v[i].toDecimal(2);
                      for (const QString& k : kPay)
                          f[k] = Decimal{0, 4};
                  });
            // Pay values: the database's product for each time record, taken at four places as the overview's
            // decimal fields take it (the statement's own expressions, so the products are the same doubles).
            QStringList products{QStringLiteral("(ev.redovni_sati+%1ev.dodatni_sati)*z.vrednost_sata")
                                     .arg(byEmployees ? QString() : QStringLiteral("ev.prekovremeni_sati+")),
                                 QStringLiteral("ev.prekovremeni_sati*z.vrdnost_sata_ot"),
                                 QStringLiteral("ev.sati_bol*z.vrdnost_sata_bol"),
                                 QStringLiteral("ev.sati_god*z.vrdnost_sata_god"),
                                 QStringLiteral("ev.sati_ods*z.vrdnost_sata_ods"),
                                 QStringLiteral("ev.sati_pr*z.vrdnost_sata_pr")};
            query(QStringLiteral("select ") + select + products.join(u',') + from,
                  [&](const QList<Value>& v) {
                      Figures& f = out[pathIn(v)];
                      int i = int(levels.size());
                      for (const QString& k : kPay) {
                          if (!v[i].isNull()) f[k] = add(f[k], Decimal::fromDouble(v[i].toDouble(), 4));
                          ++i;
                      }
                  });
            for (Figures& f : out) {
                if (f.contains("UkupnaZarada") || !f.contains("FIKSNI_DEO")) continue;
                Decimal pay = f["FIKSNI_DEO"];
                for (const QString& k : kPay)
                    pay = add(pay, f[k]);
                f["UkupnaZarada"] = pay;
            }
            if (byEmployees) continue;
            // The operations' own figures, per operation row.
            const QString ops =
                QStringLiteral("select ") + select +
                QStringLiteral("sum(eo.kolicina), sum(cast(eo.zaradjeno_sati as numeric(18,9))) "
                               "from evid_vremena ev left join zaposleni z on ev.zapid = z.zapid "
                               "left join evid_operacija eo on eo.evid = ev.evid "
                               "left join operacije o on o.opid = eo.opid ") +
                period(QStringLiteral("ev")) + worked + group;
            query(ops, [&](const QList<Value>& v) {
                Figures& f = out[pathIn(v)];
                f["KOLICINA"] = v[levels.size()].toDecimal(3);
                f["ZARADJENO_SATI"] = v[levels.size() + 1].toDecimal(9);
            });
        }
        return out;
    }

    // The text a sum shows, made from the database's exact sum and the column's pattern.
    QString shown(const QString& field, const Decimal& sum) const
    {
        return formatDecimal(sum.units, sum.scale, column(field)->effectiveFormat(), QLocale());
    }

    // The grid's group path of a group: its key values, outermost first.
    QString pathOf(const GroupNode* g, const QList<Key>& keys) const
    {
        const DataSet* ds = view->model()->dataSet();
        const int record = view->model()->engine().groupRecord(g);
        QStringList parts;
        for (int l = 0; l <= g->level; ++l) {
            switch (keys[l]) {
            case Key::Employee:
                parts << ds->cell(record, ds->fieldIndex("NAZIV")).toString();
                break;
            case Key::Month:
                parts << QString::number(
                    ds->cell(record, ds->fieldIndex("VREME")).toDateTime().date().month());
                break;
            case Key::Operation:
                parts << ds->cell(record, ds->fieldIndex("OPERACIJA")).toString();
                break;
            }
        }
        return QString::number(g->level + 1) + u':' + parts.join(u'/');
    }

    WindowFixture fx;
    test::YearOfWork year;
    GridView* view = nullptr;
};

const QStringList kSummed{"REDOVNI_SATI", "PREKOVREMENI_SATI", "ZARADJENO_SATI", "DODATNI_SATI", "SATI_GOD",
                          "SATI_BOL",     "SATI_ODS",          "SATI_PR",        "UKUP_SATI",    "KOLICINA",
                          "VRED_ZARADE",  "VRED_OT",           "VRED_BOL",       "VRED_GOD",     "VRED_ODS",
                          "VRED_PR",      "FIKSNI_DEO",        "UkupnaZarada"};

// Which of the group summaries is the (first) one of a column.
int summaryIndex(GridModel* model, const GridColumn* column)
{
    int i = 0;
    for (const SummaryItem& s : model->summaries()) {
        if (!s.group) continue;
        if (s.column == column) return i;
        ++i;
    }
    return -1;
}

// Catches the rows of a walk as the spreadsheet export receives them.
struct FooterCatch : GridRowVisitor {
    QList<GridColumn*> columns;
    QList<QPair<int, QList<Value>>> footers; // level, values
    int groups = 0;
    void begin(const QList<GridColumn*>& c) override { columns = c; }
    void groupRow(int, const QString&) override { ++groups; }
    void dataRow(int, int, const QList<Value>&, const QStringList&) override {}
    void footerRow(int level, const QList<Value>& values, const QStringList&) override
    {
        footers.append({level, values});
    }
};

} // namespace

class TestYearFigures : public QObject
{
    Q_OBJECT

    std::unique_ptr<YearFixture> y;

private slots:
    void initTestCase()
    {
        QElapsedTimer t;
        t.start();
        y = std::make_unique<YearFixture>();
        qInfo("a year: %d time records, %d operation records, ready in %.1f s", y->year.timeRecords,
              y->year.operations, double(t.elapsed()) / 1000.0);
        QVERIFY(y->year.timeRecords > 7500);
        QVERIFY(y->year.operations > 28000);
    }
    void cleanupTestCase() { y.reset(); }
    void sumsMatchTheDatabase_data()
    {
        QTest::addColumn<bool>("byEmployees");
        QTest::addColumn<QList<Key>>("keys");
        QTest::newRow("employees, by employee") << true << QList<Key>{Key::Employee};
        QTest::newRow("employees, by month") << true << QList<Key>{Key::Month};
        QTest::newRow("operations, by employee") << false << QList<Key>{Key::Employee};
        QTest::newRow("operations, by month") << false << QList<Key>{Key::Month};
        QTest::newRow("operations, by operation") << false << QList<Key>{Key::Operation};
        QTest::newRow("operations, by employee and operation")
            << false << QList<Key>{Key::Employee, Key::Operation};
    }

    void sumsMatchTheDatabase()
    {
        QFETCH(bool, byEmployees);
        QFETCH(QList<Key>, keys);
        y->show(byEmployees);
        GridModel* model = y->view->model();
        for (Key k : keys) {
            GridColumn* c = y->column(k == Key::Employee ? "NAZIV" : k == Key::Month ? "VREME" : "OPERACIJA");
            if (k == Key::Month) c->setDateGrouping(DateGroupMode::Month);
            model->groupBy(c);
        }
        const auto ungroup = qScopeGuard([&] {
            model->clearGrouping();
            y->column("VREME")->setDateGrouping(DateGroupMode::Default);
        });
        const Expected expected = y->expected(byEmployees, keys);
        const QStringList fields =
            byEmployees ? QStringList(kSummed).filter(QRegularExpression("^(?!KOLICINA|ZARADJENO)"))
                        : kSummed;

        // The footer.
        for (const QString& f : fields)
            QVERIFY2(
                model->footerText(y->column(f)) == y->shown(f, expected["0:"][f]),
                qPrintable(QString("footer %1: %2, the database %3")
                               .arg(f, model->footerText(y->column(f)), y->shown(f, expected["0:"][f]))));
        // Every group at every level.
        int groups = 0;
        std::function<void(const GroupNode*)> visit = [&](const GroupNode* g) {
            for (const auto& c : g->groups) {
                ++groups;
                const QString path = y->pathOf(c.get(), keys);
                QVERIFY2(expected.contains(path), qPrintable("no such group in the database: " + path));
                for (const QString& f : fields) {
                    const QString grid = model->groupFooterText(c.get(), y->column(f));
                    const QString db = y->shown(f, expected[path][f]);
                    QVERIFY2(grid == db,
                             qPrintable(QString("%1, %2: %3, the database %4").arg(path, f, grid, db)));
                }
                visit(c.get());
                if (QTest::currentTestFailed()) return;
            }
        };
        visit(model->rootGroup());
        QCOMPARE(groups, int(expected.size()) - 1);
    }

    // The export writes the grid's figures; the chart's totals and the printed report's sums are the grid's.
    void exportChartAndReportAgreeWithTheGrid()
    {
        y->show(true);
        GridModel* model = y->view->model();
        model->groupBy(y->column("NAZIV"));
        const auto ungroup = qScopeGuard([&] { model->clearGrouping(); });

        // The export's walk, groups collapsed: every footer value is the one the grid shows.
        FooterCatch sink;
        y->view->walk(sink, true, false);
        QCOMPARE(sink.groups, y->year.employees);
        QCOMPARE(sink.footers.size(), y->year.employees + 1);
        int g = 0;
        for (const auto& [level, values] : sink.footers) {
            const GroupNode* node = level < 0 ? nullptr : model->rootGroup()->groups[size_t(g++)].get();
            for (qsizetype i = 0; i < sink.columns.size(); ++i) {
                GridColumn* c = sink.columns[i];
                const QString grid = node ? model->groupFooterText(node, c) : model->footerText(c);
                if (grid.isEmpty() && values[i].isNull()) continue;
                SummaryItem item{c, SummaryKind::Sum, {}, node != nullptr};
                QCOMPARE(model->summaryText(item, values[i]), grid);
            }
        }

        // The chart: norm hours are regular + overtime + additional, worked hours once per time record.
        auto total = [&](std::initializer_list<const char*> fields) {
            Decimal sum{0, 9};
            const Expected e = y->expected(true, {});
            for (const char* f : fields)
                sum = add(sum, e["0:"][f]);
            return sum;
        };
        const DataSet& t = *model->dataSet();
        const PeriodChartData chart = PeriodChartData::fromOverview(t, y->view->recordsInViewOrder(), false);
        const Decimal norm = total({"REDOVNI_SATI", "PREKOVREMENI_SATI", "DODATNI_SATI"});
        const QString twoPlaces = QStringLiteral("#,##0.00");
        QCOMPARE(formatNumber(chart.total().normHours, twoPlaces, QLocale()),
                 formatDecimal(norm.units, norm.scale, twoPlaces, QLocale()));
        Value worked;
        y->query(QStringLiteral("select sum(radio_sati * 60 + radio_minuta) from evid_vremena ev") +
                     y->period("ev"),
                 [&](const QList<Value>& v) { worked = v[0]; });
        QCOMPARE(chart.total().workedHours, double(worked.toInt()) / 60.0);
        y->show(false);
        const PeriodChartData ops = PeriodChartData::fromOverview(t, y->view->recordsInViewOrder(), true);
        QCOMPARE(formatNumber(ops.total().normHours, twoPlaces, QLocale()),
                 model->footerText(y->column("ZARADJENO_SATI")));

        // The printed report: per employee, the same figures as the employees overview's group footers.
        y->show(true);
        model->groupBy(y->column("NAZIV"));
        PrintedReport* printed = y->fx.window->reports->printed;
        printed->onPreviewShown = [](QPrintPreviewDialog* preview) { preview->close(); };
        printed->cxButton1Click();
        const ReportDocument& doc = printed->document();
        QMap<int, QMap<QString, QString>> report; // group -> element -> text
        QMap<int, std::pair<int, int>> header;    // group -> its first header band (page, band)
        for (int page = 0; page < doc.pages.size(); ++page) {
            const ReportPage& p = doc.pages[page];
            for (const ReportTextItem& item : p.texts) {
                const ReportBandItem& band = p.bands[item.band];
                QString& text = report[band.group][item.element];
                if (band.kind == ReportBandKind::GroupFooter) text = item.text;
                // A continued page repeats the header: the name is read from the group's first one.
                if (band.kind == ReportBandKind::GroupHeader && !header.contains(band.group))
                    header.insert(band.group, {page, item.band});
                if (band.kind == ReportBandKind::GroupHeader && item.element == "dbKorisnik" &&
                    header.value(band.group) == std::pair<int, int>{page, item.band})
                    text = text.isEmpty() ? item.text : text + u' ' + item.text; // a wrapped name's lines
            }
        }
        report.remove(-1);
        QCOMPARE(report.size(), y->year.employees);
        const Expected byEmployee = y->expected(true, {Key::Employee});
        const QString hoursMask = QStringLiteral("#,##0.00;-#,##0.00;#,###.##");
        const QString moneyMask = QStringLiteral("###,##0.00");
        int group = 0;
        const int fName = model->dataSet()->fieldIndex("NAZIV");
        for (const auto& node : model->rootGroup()->groups) {
            const QMap<QString, QString>& sums = report[group++];
            const QString name =
                model->dataSet()->cell(model->engine().groupRecord(node.get()), fName).toString();
            QCOMPARE(sums.value("dbKorisnik"), name);
            // The same sums, in the report's masks (hours as the grid shows them, money with two places).
            auto inMask = [&](const char* f, const QString& mask) {
                const Value v = node->sums[size_t(summaryIndex(model, y->column(f)))];
                return v.type() == Value::Type::Decimal
                           ? formatDecimal(v.decimal().units, v.decimal().scale, mask, QLocale())
                           : formatNumber(v.toDouble(), mask, QLocale());
            };
            for (const char* f : {"REDOVNI_SATI", "PREKOVREMENI_SATI", "DODATNI_SATI", "SATI_BOL", "SATI_GOD",
                                  "SATI_ODS", "SATI_PR"}) {
                QCOMPARE(inMask(f, hoursMask), model->groupFooterText(node.get(), y->column(f)));
                QCOMPARE(sums.value(QStringLiteral("sum") + f), inMask(f, hoursMask));
            }
            for (const char* f :
                 {"FIKSNI_DEO", "VRED_ZARADE", "VRED_OT", "VRED_BOL", "VRED_GOD", "VRED_ODS", "VRED_PR"})
                QCOMPARE(sums.value(QStringLiteral("sum") + f), inMask(f, moneyMask));
            QCOMPARE(sums.value("sumTotal"), inMask("UkupnaZarada", moneyMask));
            // The report's "Ukupno" holds the three worked kinds only, summed from their stored values.
            const Figures& db = byEmployee["1:" + name];
            const Decimal worked = add(add(db["REDOVNI_SATI"], db["PREKOVREMENI_SATI"]), db["DODATNI_SATI"]);
            QCOMPARE(sums.value("sumUKUP_SATI"),
                     formatDecimal(worked.units, worked.scale, hoursMask, QLocale()));
        }
    }
};

KEL_TEST_MAIN(TestYearFigures)
#include "tst_yearfigures.moc"
