// Numbers typed into grid cells: what a column cannot hold is refused with a message naming the column;
// nothing is clamped or rounded to make it fit. A stored layout grouping by one column twice is refused.
#include "TestDatabase.h"
#include "workbench/core/GridLayoutData.h"
#include "workbench/core/GridModel.h"

#include <QApplication>
#include <QtTest>

using namespace kel;

class TestFieldNumbers : public QObject
{
    Q_OBJECT

    static FieldDef field(const char* name, FieldKind kind, const char* label, int scale = 0)
    {
        FieldDef d;
        d.name = name;
        d.kind = kind;
        d.label = label;
        d.scale = scale;
        return d;
    }

private slots:
    void gridNumbers_data()
    {
        QTest::addColumn<int>("fieldIndex");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal"); // empty: taken
        QTest::addColumn<QString>("stored");
        // 0 RADIO_SATI int16, 1 EOID int32, 2 SATI_BOL double, 3 FIKSNI_DEO decimal 2
        QTest::newRow("inf in hours") << 2 << "inf"
                                      << "Kolona \"Sati bolovanja\" prima samo brojeve"
                                      << "";
        QTest::newRow("nan in hours") << 2 << "nan"
                                      << "Kolona \"Sati bolovanja\" prima samo brojeve"
                                      << "";
        QTest::newRow("1e30 in money") << 3 << "1e30"
                                       << "van opsega kolone \"Fiksni deo\""
                                       << "";
        QTest::newRow("7.5 in whole hours") << 0 << "7.5"
                                            << "Kolona \"Radio sati\" prima samo cele brojeve"
                                            << "";
        QTest::newRow("99999 in a small integer") << 0 << "99999"
                                                  << "van opsega kolone \"Radio sati\" (od -32768 do 32767)"
                                                  << "";
        QTest::newRow("3e9 in an integer") << 1 << "3e9"
                                           << "van opsega kolone \"EOID\""
                                           << "";
        QTest::newRow("whole hours") << 0 << "24"
                                     << ""
                                     << "24";
        QTest::newRow("largest small integer") << 0 << "32767"
                                               << ""
                                               << "32767";
        QTest::newRow("money rounds to cents") << 3 << "12.345"
                                               << ""
                                               << "12.35";
        QTest::newRow("hours with a fraction") << 2 << "1.25"
                                               << ""
                                               << "1.25";
    }

    void gridNumbers()
    {
        QFETCH(int, fieldIndex);
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        QFETCH(QString, stored);
        DataModule dm; // no database: rows as if fetched
        DataSet ds("qryTest", &dm.FIBDatabase);
        ds.setFields({field("RADIO_SATI", FieldKind::Int16, "Radio sati"),
                      field("EOID", FieldKind::Int32, ""),
                      field("SATI_BOL", FieldKind::Double, "Sati bolovanja"),
                      field("FIKSNI_DEO", FieldKind::Decimal, "Fiksni deo", 2)});
        ds.appendFetched(
            {Value::fromInt(8), Value::fromInt(1), Value::fromDouble(0), Value::fromDecimal(0, 2)});
        ds.edit();
        Value v;
        QVERIFY(parseCellText(ds.field(fieldIndex), typed, v));
        const Value before = ds.value(fieldIndex);
        try {
            ds.setValue(fieldIndex, v);
            QVERIFY2(refusal.isEmpty(), "a value the column cannot hold was taken");
            QCOMPARE(ds.value(fieldIndex).toString(), stored);
        } catch (const DbError& e) {
            QVERIFY2(!refusal.isEmpty(), qPrintable(e.text()));
            QVERIFY2(e.text().contains(refusal), qPrintable(e.text()));
            QCOMPARE(ds.value(fieldIndex), before); // nothing changed
        }
    }

    void layoutGroupingTwiceIsRefused()
    {
        GridLayoutData l;
        l.viewName = "DBTableView";
        for (const char* name : {"DBTableViewNAZIV", "DBTableViewVREME", "DBTableViewKOLICINA"}) {
            ColumnLayout c;
            c.name = QString::fromLatin1(name);
            c.position = int(l.columns.size());
            l.columns.append(c);
        }
        l.groupColumns = {"DBTableViewNAZIV", "DBTableViewVREME"};
        QVERIFY(decodeLayout(encodeLayout(l)).has_value());
        l.groupColumns = {"DBTableViewNAZIV", "DBTableViewVREME", "DBTableViewNAZIV"};
        QVERIFY(!decodeLayout(encodeLayout(l)).has_value());
    }
};

KEL_TEST_MAIN(TestFieldNumbers)
#include "tst_fieldnumbers.moc"
