// Norm hours of an operation record, the quantity and operation checks before its save, and the norm check
// of the operations catalogue.
#include "recording/core/NormHours.h"

#include <QtTest>

using namespace kel;

namespace
{

// 17 significant digits tell any two different doubles apart, so comparing these strings is an
// exact comparison. QCOMPARE on two doubles would accept small differences.
QString exact(double v)
{
    return QString::number(v, 'g', 17);
}

// An invalid QVariant in a data row stands for an empty value and becomes nullopt. A valid 0 stays
// 0, so the rows can test empty and zero apart.
std::optional<qint64> optUnits(const QVariant& v)
{
    return v.isValid() ? std::optional<qint64>(v.toLongLong()) : std::nullopt;
}

} // namespace

// Qt Test runs each private slot as a test and pairs it with the slot of the same name plus _data,
// calling it once per row. A renamed test must keep its _data partner in step, or QFETCH finds no
// columns.
class TestNormHours : public QObject
{
    Q_OBJECT

private slots:
    void roundingToWhole_data();
    void roundingToWhole();
    void normHours_data();
    void normHours();
    void operationChecks();
    void quantityCorrection_data();
    void quantityCorrection();
    void catalogueNorm_data();
    void catalogueNorm();
};

void TestNormHours::roundingToWhole_data()
{
    QTest::addColumn<qint64>("units");
    QTest::addColumn<int>("scale");
    QTest::addColumn<qint64>("whole");

    // The value is units / 10^scale. A tie goes to the even neighbour: 50 at scale 2 is 0.5 and
    // gives 0, while 150 is 1.5 and gives 2.
    QTest::newRow("0.5") << qint64(50) << 2 << qint64(0);
    QTest::newRow("1.5") << qint64(150) << 2 << qint64(2);
    QTest::newRow("2.5") << qint64(250) << 2 << qint64(2);
    QTest::newRow("3.5") << qint64(350) << 2 << qint64(4);
    QTest::newRow("0.49") << qint64(49) << 2 << qint64(0);
    QTest::newRow("0.51") << qint64(51) << 2 << qint64(1);
    QTest::newRow("2.51") << qint64(251) << 2 << qint64(3);
    // Negative values mirror the positive ones: -1.5 ties to the even -2, and -2.6 goes to the
    // nearer -3.
    QTest::newRow("-0.5") << qint64(-50) << 2 << qint64(0);
    QTest::newRow("-1.5") << qint64(-150) << 2 << qint64(-2);
    QTest::newRow("-2.6") << qint64(-260) << 2 << qint64(-3);
    QTest::newRow("scale 0") << qint64(7) << 0 << qint64(7);
    // The tie point moves with the scale: here the remainder is 500 of 1000, so 2.5 again gives 2.
    QTest::newRow("scale 3") << qint64(2500) << 3 << qint64(2);
}

void TestNormHours::roundingToWhole()
{
    QFETCH(qint64, units);
    QFETCH(int, scale);
    QFETCH(qint64, whole);
    QCOMPARE(roundHalfEvenToWhole(units, scale), whole);
}

// Product and hours are separate columns because the product is computed even where the norm is
// too small to earn hours: 10 x 0.50 gives 5.0000, yet 0 hours.
void TestNormHours::normHours_data()
{
    // quantity has 3 decimals, norm 2; P in units of 1/10000
    QTest::addColumn<qint64>("quantity");
    QTest::addColumn<QVariant>("norm");
    QTest::addColumn<qint64>("product");
    QTest::addColumn<double>("hours");

    // the examples
    QTest::newRow("12 x 150") << qint64(12000) << QVariant(15000) << qint64(18000000) << 0.5;
    // 40.000 x 90.00 is 3600.0000 seconds, exactly one hour.
    QTest::newRow("40 x 90") << qint64(40000) << QVariant(9000) << qint64(36000000) << 1.0;
    QTest::newRow("0 x 100") << qint64(0) << QVariant(10000) << qint64(0) << 0.0;
    QTest::newRow("10 x 0.5: norm rounds to 0") << qint64(10000) << QVariant(50) << qint64(50000) << 0.0;

    // the norm is rounded halves to even before the test against 1
    QTest::newRow("norm 1.5 counts") << qint64(10000) << QVariant(150) << qint64(150000) << 15.0 / 3600;
    // Rounding only decides whether the norm counts. The product uses the norm as given: 1 x 2.50
    // is 2.5 seconds, not 2.
    QTest::newRow("norm 2.5 counts") << qint64(1000) << QVariant(250) << qint64(25000) << 2.5 / 3600;
    QTest::newRow("norm 0.51 counts") << qint64(100000) << QVariant(51) << qint64(510000) << 51.0 / 3600;
    QTest::newRow("norm 0.49") << qint64(100000) << QVariant(49) << qint64(490000) << 0.0;
    QTest::newRow("empty norm") << qint64(5000) << QVariant() << qint64(0) << 0.0;
    // The product keeps its sign, 5 x -3.00 = -15.0000, but the norm is below 1, so the hours are
    // 0 and not negative.
    QTest::newRow("negative norm") << qint64(5000) << QVariant(-300) << qint64(-150000) << 0.0;

    // P is rounded to four decimals, halves to the even neighbour
    QTest::newRow("0.005 x 1.01: tie down to even")
        << qint64(5) << QVariant(101) << qint64(50) << 0.005 / 3600;
    // 15 x 101 = 1515 has five decimals; dropping one leaves 151.5, which ties to the even 152.
    QTest::newRow("0.015 x 1.01: tie up to even")
        << qint64(15) << QVariant(101) << qint64(152) << 0.0152 / 3600;
    QTest::newRow("1.005 x 1.01: tie down") << qint64(1005) << QVariant(101) << qint64(10150) << 1.015 / 3600;
    QTest::newRow("1.015 x 1.01: tie up") << qint64(1015) << QVariant(101) << qint64(10252) << 1.0252 / 3600;
    QTest::newRow("0.007 x 1.01: above half") << qint64(7) << QVariant(101) << qint64(71) << 0.0071 / 3600;
    QTest::newRow("0.003 x 1.01: below half") << qint64(3) << QVariant(101) << qint64(30) << 0.003 / 3600;
    // 987654.321 x 123.45 = 121925925.92745; in double the product is not exact
    QTest::newRow("large tie") << qint64(987654321) << QVariant(12345) << qint64(1219259259274)
                               << 121925925.9274 / 3600;
}

void TestNormHours::normHours()
{
    QFETCH(qint64, quantity);
    QFETCH(QVariant, norm);
    QFETCH(qint64, product);
    QFETCH(double, hours);

    // An empty norm turns into 0 here, hence product 0 in its row; the call below receives it as
    // nullopt instead.
    QCOMPARE(normProductCurrency(quantity, 3, norm.toLongLong(), 2), product);
    const double result = operationNormHours(quantity, 3, optUnits(norm), 2);
    // The tolerance of QCOMPARE is relative and shrinks to nothing at 0, so zero hours are
    // compared exactly.
    if (hours == 0.0)
        QCOMPARE(exact(result), exact(0.0));
    else
        QCOMPARE(result, hours); // within a few units in the last place
}

void TestNormHours::operationChecks()
{
    QVERIFY(operationIdMissing(std::nullopt));
    // Code 0 counts as missing, just like an empty one.
    QVERIFY(operationIdMissing(0));
    QVERIFY(!operationIdMissing(7));
    QCOMPARE(operationRequiredText(), QStringLiteral("Operacija je obavezan podatak!"));
    // results that are exact in double come out exact
    QCOMPARE(exact(operationNormHours(12000, 3, 15000, 2)), exact(0.5));
    QCOMPARE(exact(operationNormHours(90000, 3, 4000, 2)), exact(1.0));
}

void TestNormHours::quantityCorrection_data()
{
    QTest::addColumn<QVariant>("quantity");
    QTest::addColumn<qint64>("saved");
    QTest::addColumn<bool>("message");

    QTest::newRow("empty becomes 0 silently") << QVariant() << qint64(0) << false;
    QTest::newRow("zero") << QVariant(0) << qint64(0) << false;
    QTest::newRow("positive kept") << QVariant(12500) << qint64(12500) << false;
    // One unit below zero is enough to trigger the correction and the message.
    QTest::newRow("negative becomes 0") << QVariant(-1) << qint64(0) << true;
    QTest::newRow("large negative") << QVariant(-5000000) << qint64(0) << true;
}

void TestNormHours::quantityCorrection()
{
    QFETCH(QVariant, quantity);
    QFETCH(qint64, saved);
    QFETCH(bool, message);

    // No scale is passed: the correction depends only on the sign, and an accepted quantity keeps
    // its units.
    const QuantityCorrection c = correctQuantity(optUnits(quantity));
    QCOMPARE(c.units, saved);
    QCOMPARE(c.negative, message);
    QCOMPARE(negativeQuantityText(), QStringLiteral("Uradjena kolicina ne moze biti negativna!"));
}

// A norm that is empty or rounds below 1 is rejected and replaced by 100 units, which is 1.00.
void TestNormHours::catalogueNorm_data()
{
    QTest::addColumn<QVariant>("norm"); // two decimals
    QTest::addColumn<bool>("message");
    QTest::addColumn<qint64>("saved");

    QTest::newRow("empty") << QVariant() << true << qint64(100);
    QTest::newRow("0") << QVariant(0) << true << qint64(100);
    QTest::newRow("0.4") << QVariant(40) << true << qint64(100);
    QTest::newRow("0.5 rounds to 0") << QVariant(50) << true << qint64(100);
    QTest::newRow("-3") << QVariant(-300) << true << qint64(100);
    // 0.6 rounds to 1 and passes, whereas 0.5 ties to 0 and fails. The accepted norm stays 0.60;
    // the rounded value is not stored.
    QTest::newRow("0.6 as typed") << QVariant(60) << false << qint64(60);
    QTest::newRow("1.5 as typed") << QVariant(150) << false << qint64(150);
    QTest::newRow("2.5 as typed") << QVariant(250) << false << qint64(250);
    QTest::newRow("150") << QVariant(15000) << false << qint64(15000);
}

void TestNormHours::catalogueNorm()
{
    QFETCH(QVariant, norm);
    QFETCH(bool, message);
    QFETCH(qint64, saved);

    const CatalogueNormCheck c = checkCatalogueNorm(optUnits(norm), 2);
    QCOMPARE(c.rejected, message);
    QCOMPARE(c.units, saved);
    QCOMPARE(normMustBePositiveText(), QStringLiteral("Norma mora biti veca od nule!"));
}

// Only a QCoreApplication is created, so these tests run without a display.
QTEST_GUILESS_MAIN(TestNormHours)
#include "tst_normhours.moc"
