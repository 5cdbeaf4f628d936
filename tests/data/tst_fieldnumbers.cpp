// Numbers typed into grid cells: what a column cannot hold is refused with a message naming the column;
// nothing is clamped or rounded to make it fit. A stored layout grouping by one column twice is refused.
#include "TestDatabase.h"
#include "workbench/core/GridLayoutData.h"
#include "workbench/core/GridModel.h"

#include <QApplication>
#include <QRandomGenerator>
#include <QtTest>
#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace kel;

// Follows a number from typed text to stored value: parsing and assignment to a column, then the
// rounding of doubles to decimals that such values rely on, checked against a slow reference. The
// layout test stands apart and only needs encoding and decoding. No test opens a database.
class TestFieldNumbers : public QObject
{
    Q_OBJECT

    static FieldDef field(const char* name, FieldKind kind, const char* label, int scale = 0)
    {
        // The label is what messages call the column; it may be empty, as for EOID below.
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
        // The limits are the largest amount of 18 digits with two of them after the point.
        QTest::newRow("1e30 in money")
            << 3 << "1e30"
            << "van opsega kolone \"Fiksni deo\" (od -9999999999999999.99 do 9999999999999999.99)"
            << "";
        // A fraction typed into a whole number column is refused, not rounded.
        QTest::newRow("7.5 in whole hours") << 0 << "7.5"
                                            << "Kolona \"Radio sati\" prima samo cele brojeve"
                                            << "";
        QTest::newRow("99999 in a small integer") << 0 << "99999"
                                                  << "van opsega kolone \"Radio sati\" (od -32768 do 32767)"
                                                  << "";
        // This column has no label, so the message falls back on the field name.
        QTest::newRow("3e9 in an integer") << 1 << "3e9"
                                           << "van opsega kolone \"EOID\""
                                           << "";
        QTest::newRow("whole hours") << 0 << "24"
                                     << ""
                                     << "24";
        // The upper limit itself is still taken.
        QTest::newRow("largest small integer") << 0 << "32767"
                                               << ""
                                               << "32767";
        // A decimal column does round surplus places, half away from zero; only the range is a
        // reason for refusal.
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
        // Declared before the dataset, which is given the address of its database, and so
        // destroyed after it.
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
        // The text must parse in every data row, even "inf" and "nan"; the refusal has to come
        // from setValue, which knows the column.
        QVERIFY(parseCellText(ds.field(fieldIndex), typed, v));
        const Value before = ds.value(fieldIndex);
        try {
            ds.setValue(fieldIndex, v);
            QVERIFY2(refusal.isEmpty(), "a value the column cannot hold was taken");
            QCOMPARE(ds.value(fieldIndex).toString(), stored);
        } catch (const DbError& e) {
            QVERIFY2(!refusal.isEmpty(), qPrintable(e.text()));
            QVERIFY2(e.text().contains(refusal), qPrintable(e.text()));
            // A refused value leaves the old one in the cell, neither cleared nor clamped to the
            // limit.
            QCOMPARE(ds.value(fieldIndex), before); // nothing changed
        }
    }

    // Doubles to decimals as the double's shortest text rounds, half away from zero: ties that are exact in
    // binary, ties that are not (0.285), random values, values too large for the product's shortcut and tiny
    // ones, against a reference that finds the shortest text by printing and reading back.
    void decimalsFromDoublesRoundAsTheirShortestText()
    {
        auto reference = [](double v, int scale) {
            char buf[64];
            // Tries more and more digits until the text reads back as the same double. Seventeen
            // significant digits are enough for any double, so the loop always ends with a fitting
            // text.
            for (int prec = 1; prec <= 17; ++prec) {
                std::snprintf(buf, sizeof buf, "%.*e", prec - 1, v);
                if (std::strtod(buf, nullptr) == v) break;
            }
            // Exact decimal arithmetic on the text: digits and a power of ten.
            QString t = QString::fromLatin1(buf);
            const bool neg = t.startsWith('-');
            if (neg) t.remove(0, 1);
            const int e = t.indexOf('e');
            const int exp10 = t.mid(e + 1).toInt();
            QString digits = t.left(e).remove('.');
            const int point = exp10 + 1; // digits before the point
            // How many leading digits make up the result. For 2.675 at two places the digits are
            // 2675, point is 1 and keep is 3: 267 units, and the next digit, 5, raises them to
            // 268.
            const int keep = point + scale;
            // The value is below a tenth of a unit and can only round to zero.
            if (keep < 0) return qint64(0);
            // Pads with zeros so that the digit that decides the rounding exists even when the
            // text is shorter.
            while (digits.size() <= keep)
                digits.append('0');
            // With keep at 0 there are no whole units and the first digit decides alone: 0.005 at
            // two places gives 0, raised to 1 by the 5.
            qint64 units = digits.left(keep).isEmpty() ? 0 : digits.left(keep).toLongLong();
            if (digits[keep] >= '5') ++units;
            // The sign is put back after rounding, so negative ties also move away from zero.
            return neg ? -units : units;
        };
        QRandomGenerator rnd(11);
        for (int scale = 0; scale <= 4; ++scale) {
            const double p = std::pow(10.0, scale);
            for (int i = 0; i < 20000; ++i) {
                const qint64 k = qint64(rnd.bounded(2000000)) - 1000000;
                // In turn: ties at the wanted scale, ties at the third place, random values,
                // eighths that are exact in binary, values that need no rounding, very large ones
                // and tiny ones.
                const double values[] = {
                    (double(k) + 0.5) / p, double(k) / p + 0.005, rnd.generateDouble() * 1e6 - 5e5,
                    double(k) / 8.0,       double(k) / p,         double(k) * 1e11 / p + 0.5,
                    double(k) * 1e-12};
                for (double v : values) {
                    const qint64 want = reference(v, scale);
                    if (Decimal::fromDouble(v, scale).units != want)
                        QFAIL(qPrintable(QString("%1 to %2 places: %3, the text gives %4")
                                             .arg(v, 0, 'g', 17)
                                             .arg(scale)
                                             .arg(Decimal::fromDouble(v, scale).units)
                                             .arg(want)));
                }
            }
        }
        // 0.285 is held as slightly less than it reads, yet counts as a tie and goes up to 0.29.
        QCOMPARE(Decimal::fromDouble(0.285, 2).units, 29);
        QCOMPARE(Decimal::fromDouble(0.125, 2).units, 13);
        // Away from zero: -0.13, not -0.12.
        QCOMPARE(Decimal::fromDouble(-0.125, 2).units, -13);
        QCOMPARE(Decimal::fromDouble(2.675, 2).units, 268);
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
        // Two different grouping columns survive the round trip, so the refusal below is due to
        // the repetition alone.
        QVERIFY(decodeLayout(encodeLayout(l)).has_value());
        l.groupColumns = {"DBTableViewNAZIV", "DBTableViewVREME", "DBTableViewNAZIV"};
        // Encoding still produces a layout; it is decoding that turns it down and returns nothing.
        QVERIFY(!decodeLayout(encodeLayout(l)).has_value());
    }
};

KEL_TEST_MAIN(TestFieldNumbers)
#include "tst_fieldnumbers.moc"
