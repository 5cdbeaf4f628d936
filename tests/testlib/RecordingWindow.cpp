/*
 * Seeds three employees into a fixture database, shows the main window on it and gives tests two
 * of its data sets. Rows are added and read back with SQL through the fixture, not through those
 * data sets. open() has to run before time() or ops(), since both go through the pointer it sets.
 */
#include "RecordingWindow.h"

#include "data/core/DataModule.h"

#include <QtTest>

namespace kel::test
{

RecordingWindow::RecordingWindow(Schema schema) : fx(schema)
{
    fx.addEmployee(1, "Petar Petrovic", "pera", "p1");
    fx.addEmployee(2, "Sefica Sandra", "sefica", "s1", 0, 0, 1);
    fx.addEmployee(3, "Marko Markovic", "marko", "m1");
}

void RecordingWindow::open()
{
    w = &fx.open();
    w->activateWindow();
    // When activation times out, QVERIFY leaves only this function: the failure is recorded, but
    // the caller carries on with w set.
    QVERIFY(QTest::qWaitForWindowActive(w));
}

DataSet& RecordingWindow::time()
{
    return w->dm().qryEvidVremena;
}

DataSet& RecordingWindow::ops()
{
    return w->dm().qryEvidOperacija;
}

void RecordingWindow::addTimeRecord(int evid, int zapid, const QDateTime& when, int hours, int minutes)
{
    fx.exec(QStringLiteral(
                "INSERT INTO EVID_VREMENA (EVID, ZAPID, VREME, RADIO_SATI, RADIO_MINUTA, REDOVNI_SATI, "
                "PREKOVREMENI_SATI, DODATNI_SATI, SATI_GOD, SATI_BOL, SATI_ODS, ZARADJENI_SATI, SATI_PR, "
                "FIKSNI_DEO) VALUES (%1, %2, '%3', %4, %5, 0, 0, 0, 0, 0, 0, 0, 0, 0)")
                .arg(evid)
                .arg(zapid)
                .arg(when.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")))
                .arg(hours)
                .arg(minutes));
}

void RecordingWindow::addOperationRecord(int eoid, int evid, int opid, const QString& quantity,
                                         const QString& norm, double normHours)
{
    // quantity and norm go in without quotes, so they have to be SQL text such as 2.5; 17
    // significant digits let normHours keep its exact double value.
    fx.exec(QStringLiteral("INSERT INTO EVID_OPERACIJA (EOID, OPID, KOLICINA, NORMA, ZARADJENO_SATI, EVID) "
                           "VALUES (%1, %2, %3, %4, %5, %6)")
                .arg(eoid)
                .arg(opid)
                .arg(quantity, norm)
                .arg(normHours, 0, 'g', 17)
                .arg(evid));
}

Value RecordingWindow::day(int evid, const char* column)
{
    return fx.scalar(
        QStringLiteral("select %1 from evid_vremena where evid = %2").arg(QLatin1String(column)).arg(evid));
}

} // namespace kel::test
