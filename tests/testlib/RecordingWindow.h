#pragma once
// The whole window for the tests of the "Evidencija" page: an ordinary employee (1, "pera"/"p1"), a
// supervisor without the employees permission (2, "sefica"/"s1") and a second ordinary employee (3,
// "marko"/"m1"); the clock stands on Monday 14.12.2026 09:00. Rows written straight to the database stand
// for another workstation's work.
#include "WindowFixture.h"

#include <QLineEdit>

namespace kel
{
class DataSet;
}

namespace kel::test
{

struct RecordingWindow {
    WindowFixture fx;
    TfrmKelmora* w = nullptr;

    explicit RecordingWindow(Schema schema = Schema::Current);

    // Builds and shows the window, and waits until it is active.
    void open();

    DataSet& time();
    DataSet& ops();
    QLineEdit* box(const char* name) { return fx.find<QLineEdit>(name); }

    void addTimeRecord(int evid, int zapid, const QDateTime& when, int hours, int minutes = 0);
    void addOperationRecord(int eoid, int evid, int opid, const QString& quantity, const QString& norm,
                            double normHours);
    // A column of the stored time record `evid`.
    Value day(int evid, const char* column);
};

} // namespace kel::test
