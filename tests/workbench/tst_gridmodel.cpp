// The grid's item model on its own: built from a dataset, column descriptions and the engine, with no
// widget and no GUI application, under Qt's model tester through grouping, sums, filters and new rows.
#include "data/core/DataSet.h"
#include "workbench/core/GridModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

using namespace kel;

namespace
{

FieldDef fd(const char* name, FieldKind kind, const char* label, const char* display = "", int scale = 0)
{
    FieldDef d;
    d.name = QString::fromLatin1(name);
    d.kind = kind;
    d.label = QString::fromLatin1(label);
    d.displayFormat = QString::fromLatin1(display);
    d.scale = scale;
    return d;
}

struct Rows {
    DataSet ds{QStringLiteral("ds"), nullptr};
    Rows()
    {
        ds.setFields({fd("NAZIV", FieldKind::Text, "Zaposleni"),
                      fd("VREME", FieldKind::Timestamp, "Vreme", "dd.mm.yyyy hh:mm"),
                      fd("SATI", FieldKind::Double, "Sati", "#,##0.00")});
    }
    void add(const QString& name, const QDateTime& t, double h)
    {
        ds.appendFetched({Value::fromText(name), Value::fromDateTime(t), Value::fromDouble(h)});
    }
};

} // namespace

class TestGridModel : public QObject
{
    Q_OBJECT

private slots:
    void testedWithoutWidgets()
    {
        Rows r;
        for (int i = 0; i < 30; ++i)
            r.add(QStringLiteral("Radnik %1").arg(i % 3),
                  QDateTime(QDate(2026, 11 + i % 2, 1 + i), QTime(8, 0)), 0.5 * (i + 1));
        GridModel m(QStringLiteral("DBTableView"));
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        m.setDataSet(&r.ds);
        GridColumn* naziv = m.addColumn(QStringLiteral("DBTableViewNAZIV"), QStringLiteral("NAZIV"));
        GridColumn* vreme = m.addColumn(QStringLiteral("DBTableViewVREME"), QStringLiteral("VREME"));
        GridColumn* sati = m.addColumn(QStringLiteral("DBTableViewSATI"), QStringLiteral("SATI"));
        QCOMPARE(m.rowCount(), 30);
        QCOMPARE(m.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Zaposleni"));
        QCOMPARE(m.data(m.index(0, 2)).toString(), QStringLiteral("0.50"));

        m.addSummary(SummaryItem{sati, SummaryKind::Sum, {}, false});
        m.addSummary(SummaryItem{sati, SummaryKind::Sum, {}, true});
        QCOMPARE(m.footerText(sati), QStringLiteral("232.50"));

        m.groupBy(naziv);
        vreme->setDateGrouping(DateGroupMode::Month);
        m.groupBy(vreme);
        QCOMPARE(m.rowCount(), 3); // the employees
        const QModelIndex first = m.index(0, 0);
        QCOMPARE(m.kindOf(first), GridRowKind::Group);
        QCOMPARE(m.data(first).toString(), QStringLiteral("Zaposleni : Radnik 0 (10)"));
        QCOMPARE(m.rowCount(first), 2 + 1); // two months and the group footer
        QCOMPARE(m.kindOf(m.index(2, 0, first)), GridRowKind::GroupFooter);
        m.setAllExpanded(true);
        QCOMPARE(m.shownRowCount(), 3 + 6 + 30);

        // A typed filter, then a new row and a changed caption while grouped.
        m.setFilterRowText(naziv, QStringLiteral("Radnik 1"));
        QCOMPARE(int(m.order().size()), 10);
        r.add(QStringLiteral("Radnik 1"), QDateTime(QDate(2026, 12, 31), QTime(8, 0)), 2);
        QCOMPARE(int(m.order().size()), 11);
        naziv->setCaption(QStringLiteral("Ime"));
        QCOMPARE(m.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Ime"));

        m.clearGrouping();
        m.clearFilter();
        QCOMPARE(m.rowCount(), 31);
        QCOMPARE(m.recordOf(m.indexOfRecord(30, 1)), 30);
    }

    // The walk of the model alone: group rows, marked records only, footers.
    void walkMarkedRecords()
    {
        Rows r;
        r.add(QStringLiteral("Ana"), QDateTime(QDate(2026, 12, 1), QTime(8, 0)), 1);
        r.add(QStringLiteral("Boris"), QDateTime(QDate(2026, 12, 2), QTime(8, 0)), 2);
        r.add(QStringLiteral("Ana"), QDateTime(QDate(2026, 12, 3), QTime(8, 0)), 4);
        GridModel m(QStringLiteral("DBTableView"));
        m.setDataSet(&r.ds);
        GridColumn* naziv = m.addColumn(QStringLiteral("DBTableViewNAZIV"), QStringLiteral("NAZIV"));
        GridColumn* sati = m.addColumn(QStringLiteral("DBTableViewSATI"), QStringLiteral("SATI"));
        m.addSummary(SummaryItem{sati, SummaryKind::Sum, {}, false});
        m.groupBy(naziv);
        m.setAllExpanded(true);
        struct Collect : GridRowVisitor {
            QStringList lines;
            void groupRow(int level, const QString& caption) override
            {
                lines << QStringLiteral("G%1 %2").arg(level).arg(caption);
            }
            void dataRow(int, int record, const QList<Value>&, const QStringList& texts) override
            {
                lines << QStringLiteral("D%1 %2").arg(record).arg(texts.join(QLatin1Char('|')));
            }
            void footerRow(int level, const QList<Value>&, const QStringList& texts) override
            {
                lines << QStringLiteral("F%1 %2").arg(level).arg(texts.join(QLatin1Char('|')));
            }
        } walk;
        const std::vector<char> marked{0, 0, 1};
        m.walk(walk, {sati}, &marked, true);
        QCOMPARE(walk.lines, QStringList({QStringLiteral("G0 Zaposleni : Ana"), QStringLiteral("D2 4.00"),
                                          QStringLiteral("F-1 7.00")}));
    }
};

QTEST_GUILESS_MAIN(TestGridModel)
#include "tst_gridmodel.moc"
