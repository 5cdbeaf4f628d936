// The data grid over in-memory datasets: the item model, grouping and sums, filters, selection and layouts.
#include "TestDatabase.h"
#include "app/core/Clock.h"
#include "workbench/DataGrid.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QTreeView>
#include <QtTest>

using namespace kel;

namespace {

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

QDateTime at(int y, int m, int d, int h = 10, int min = 0) { return QDateTime(QDate(y, m, d), QTime(h, min)); }

// A small overview-like dataset: name, time stamp, hours (double), quantity (decimal), note.
struct Rows {
    DataSet ds{QStringLiteral("ds"), nullptr};
    Rows()
    {
        ds.setFields({fd("NAZIV", FieldKind::Text, "Zaposleni"), fd("VREME", FieldKind::Timestamp, "Vreme", "dd.mm.yyyy hh:mm"),
                      fd("SATI", FieldKind::Double, "Sati", "#,##0.00"), fd("KOM", FieldKind::Decimal, "Kom", "#,##0.###", 3),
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

} // namespace

class TestGrid : public QObject {
    Q_OBJECT

private slots:
    void modelUnderTester()
    {
        Rows r;
        for (int i = 0; i < 30; ++i)
            r.add(QStringLiteral("Radnik %1").arg(i % 3), at(2026, 12, 1 + i % 10), 1.5 * i, 1000 * i);
        Grid g(&r.ds);
        QAbstractItemModelTester tester(g.view.tableView()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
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
        QCOMPARE(g.view.tableView()->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Ime"));
        QCOMPARE(g.vreme->displayText(0), QStringLiteral("14.12.2026 07:05"));
        QCOMPARE(g.kom->displayText(0), QStringLiteral("2.5"));
        QCOMPARE(g.sati->displayText(0), QStringLiteral("1,234.50"));
        QCOMPARE(g.view.objectName(), QStringLiteral("cxGrid"));
        QCOMPARE(g.view.viewObject()->objectName(), QStringLiteral("DBTableView"));
        QCOMPARE(g.view.findChild<GridColumn*>(QStringLiteral("DBTableViewKOM")), g.kom);
    }
};

KEL_TEST_MAIN(TestGrid)
#include "tst_grid.moc"
