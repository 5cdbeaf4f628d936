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

    // Rows coming and going while grouped change only their own rows: into an existing group, as a new
    // subgroup, as a new top group, the last row of a group (which goes), and the last of a parent (both
    // go). After each, the tree reads exactly as a rebuild makes it; groups the user opened stay open.
    void groupedInsertAndRemoveAreIncremental()
    {
        Rows r;
        for (int i = 0; i < 12; ++i)
            r.add(QStringLiteral("Radnik %1").arg(i % 3 * 2),
                  QDateTime(QDate(2026, 10 + i % 2, 1 + i), QTime(8, 0)), 0.5 * (i + 1));
        GridModel m(QStringLiteral("DBTableView"));
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        m.setDataSet(&r.ds);
        GridColumn* naziv = m.addColumn(QStringLiteral("DBTableViewNAZIV"), QStringLiteral("NAZIV"));
        GridColumn* vreme = m.addColumn(QStringLiteral("DBTableViewVREME"), QStringLiteral("VREME"));
        GridColumn* sati = m.addColumn(QStringLiteral("DBTableViewSATI"), QStringLiteral("SATI"));
        m.addSummary(SummaryItem{sati, SummaryKind::Sum, {}, false});
        m.addSummary(SummaryItem{sati, SummaryKind::Sum, {}, true});
        m.groupBy(naziv);
        vreme->setDateGrouping(DateGroupMode::Month);
        m.groupBy(vreme);
        m.sortBy(sati, Qt::DescendingOrder);
        // Radnik 2 open, the others closed.
        m.groupOf(m.index(1, 0))->expanded = true;

        // The rows as shown with every group's children read, then the same after a rebuild.
        auto tree = [&m] {
            QStringList out;
            std::function<void(const QModelIndex&, int)> read = [&](const QModelIndex& parent, int depth) {
                for (int i = 0; i < m.rowCount(parent); ++i) {
                    const QModelIndex ix = m.index(i, 0, parent);
                    QString line = QString(depth, QLatin1Char(' ')) + m.data(ix).toString();
                    if (m.kindOf(ix) != GridRowKind::Group)
                        line += QLatin1Char('|') + m.data(ix.siblingAtColumn(2)).toString();
                    if (GroupNode* g = m.groupOf(ix); g && m.kindOf(ix) == GridRowKind::Group && g->expanded)
                        line += QStringLiteral(" +");
                    out << line;
                    read(ix, depth + 1);
                }
            };
            read({}, 0);
            return out;
        };
        QSignalSpy resets(&m, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(&m, &QAbstractItemModel::rowsInserted);
        auto sameAsRebuilt = [&] {
            const QStringList incremental = tree();
            const QString footer = m.footerText(sati);
            m.rebuild();
            if (tree() != incremental)
                qWarning().noquote() << "incremental:\n"
                                     << incremental.join('\n') << "\nrebuilt:\n"
                                     << tree().join('\n');
            QCOMPARE(tree(), incremental);
            QCOMPARE(m.footerText(sati), footer);
            resets.clear();
        };

        struct Step {
            const char* name;
            QDate day;
            double hours;
            int topRows;      // top groups afterwards
            const char* open; // the open group's row text afterwards
        };
        const Step steps[] = {
            {"Radnik 2", QDate(2026, 10, 20), 0.75, 3, "Zaposleni : Radnik 2 (5)"}, // existing month
            {"Radnik 2", QDate(2026, 12, 5), 9, 3, "Zaposleni : Radnik 2 (6)"},     // new month
            {"Radnik 1", QDate(2026, 12, 5), 1, 4, "Zaposleni : Radnik 2 (6)"},     // new employee
            {"Radnik 9", QDate(2026, 11, 5), 2, 5, "Zaposleni : Radnik 2 (6)"},     // new, at the end
        };
        for (const Step& st : steps) {
            inserted.clear();
            r.add(QString::fromLatin1(st.name), QDateTime(st.day, QTime(8, 0)), st.hours);
            QCOMPARE(resets.size(), 0);
            QCOMPARE(inserted.size(), 1);
            QCOMPARE(m.rowCount(), st.topRows);
            QModelIndex open;
            for (int i = 0; i < m.rowCount(); ++i)
                if (m.groupOf(m.index(i, 0))->expanded) open = m.index(i, 0);
            QCOMPARE(m.data(open).toString(), QString::fromLatin1(st.open));
            sameAsRebuilt();
        }
        QCOMPARE(m.footerText(sati), QStringLiteral("51.75"));

        // A new row (empty, so in a group of its own at the top) and its cancel: the group comes and goes.
        QSignalSpy removed(&m, &QAbstractItemModel::rowsRemoved);
        const int topBefore = m.rowCount();
        r.ds.append();
        QCOMPARE(m.rowCount(), topBefore + 1);
        QCOMPARE(m.data(m.index(0, 0)).toString(), QStringLiteral("Zaposleni :  (1)"));
        sameAsRebuilt();
        r.ds.cancel();
        QCOMPARE(removed.size(), 1);
        QCOMPARE(m.rowCount(), topBefore);
        QCOMPARE(resets.size(), 0);
        sameAsRebuilt();
        QCOMPARE(m.footerText(sati), QStringLiteral("51.75"));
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
