// Where the worker waits at the keyboard: saving one operation through the window (Enter in the note box:
// the operation stored and its day divided by the server in one transaction, both rows shown as stored, the
// grids refreshed), the first hours of the day ("Zapamti") and the login, on a fresh database on the local
// server over TCP; against the least a client needs for the same save (start, one execute of a prepared
// block that inserts and reads the divided day back, commit) through the client's OO API in the same run.
//
//   bench_opsave [--saves N]      server from KELMORA_TEST_SERVER (default localhost), ISC_USER/ISC_PASSWORD
#include "BenchSupport.h"
#include "admin/core/DatabaseSetup.h"
#include "app/TfrmKelmora.h"
#include "data/core/DataModule.h"
#include "kernel/core/Clock.h"
#include "kernel/core/Prompt.h"
#include "kernel/core/SettingsStore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <firebird/Interface.h>
#include <firebird/Message.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace kel;
using namespace kel::bench;

namespace
{

struct Stats {
    double median = 0, p90 = 0, min = 0;
};
Stats stats(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    if (v.empty()) return {};
    return {v[v.size() / 2], v[v.size() * 9 / 10], v.front()};
}

double ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    const int i = a.indexOf(QStringLiteral("--saves"));
    const int saves = i >= 0 && i + 1 < a.size() ? a[i + 1].toInt() : 300;
    const QString host = qEnvironmentVariable("KELMORA_TEST_SERVER", QStringLiteral("localhost"));
    const QString dir =
        qEnvironmentVariable("KELMORA_FB_DATA_DIR", QStringLiteral("/var/lib/firebird/3.0/data"));
    const QString cs = host + QLatin1Char(':') + dir + QStringLiteral("/kelmora-opsave-") +
                       QUuid::createUuid().toString(QUuid::Id128).left(12) + QStringLiteral(".fdb");
    int rc = 0;
    try {
        Database seed;
        // The database as `kelmora-admin init` makes it: the server signs in and divides the days.
        createDatabase(seed, ownerParams(cs), ScriptFolder(QStringLiteral(KELMORA_SOURCE_DIR "/db")));
        seed.executeScript(
            "INSERT INTO ZAPOSLENI (ZAPID, NAZIV, USERNAME, USERPASS, P1, P2, P3, VREDNOST_SATA) VALUES "
            "(1, 'Petar Petrovic', 'pera', 'pera', 0, 0, 0, 500);"
            "INSERT INTO ZAPOSLENI (ZAPID, NAZIV, USERNAME, USERPASS, P1, P2, P3) VALUES "
            "(2, 'Druga Radnica', 'druga', 'druga', 0, 0, 0);"
            "INSERT INTO OPERACIJE (OPID, NAZIV, NORMA) VALUES (1, 'Secenje', 36);"
            "INSERT INTO OPERACIJE (OPID, NAZIV, NORMA) VALUES (2, 'Brusenje', 12)");

        QTemporaryDir tmp;
        ReportingPrompt prompt("bench_opsave");
        SystemClock clock;
        SettingsStore settings(tmp.filePath(QStringLiteral("settings.ini")));
        std::vector<double> window;
        double loginMs = 0, hoursMs = 0;
        {
            TfrmKelmora w(prompt, clock, settings, [&cs](const TfrmKelmora&) { return ownerParams(cs); });
            w.show();
            QApplication::processEvents();
            auto* name = w.findChild<QLineEdit*>(QStringLiteral("edtKorisnik"));
            auto* pass = w.findChild<QLineEdit*>(QStringLiteral("edtLozinka"));
            name->setFocus();
            QTest::keyClicks(name, QStringLiteral("pera"));
            QTest::keyClick(name, Qt::Key_Return);
            QTest::keyClicks(pass, QStringLiteral("pera"));
            QElapsedTimer t;
            t.start();
            QTest::keyClick(pass, Qt::Key_Return);
            loginMs = ms(t);

            auto* hours = w.findChild<QLineEdit*>(QStringLiteral("edtRadioSati"));
            auto* minutes = w.findChild<QLineEdit*>(QStringLiteral("edtRadioMinuta"));
            hours->setFocus();
            hours->selectAll();
            QTest::keyClicks(hours, QStringLiteral("9"));
            QTest::keyClick(hours, Qt::Key_Return);
            QTest::keyClicks(minutes, QStringLiteral("30"));
            t.restart();
            QTest::keyClick(minutes, Qt::Key_Return);
            hoursMs = ms(t);

            auto* code = w.findChild<QLineEdit*>(QStringLiteral("edtOpID"));
            auto* qty = w.findChild<QLineEdit*>(QStringLiteral("edtKolicina"));
            auto* note = w.findChild<QLineEdit*>(QStringLiteral("edtNap"));
            for (int k = 0; k < saves; ++k) {
                code->setFocus();
                code->selectAll();
                QTest::keyClicks(code, QString::number(1 + k % 2));
                QTest::keyClick(code, Qt::Key_Return);
                qty->selectAll();
                QTest::keyClicks(qty, QStringLiteral("5"));
                QTest::keyClick(qty, Qt::Key_Return);
                QTest::keyClicks(note, QStringLiteral("n"));
                t.restart();
                QTest::keyClick(note, Qt::Key_Return);
                window.push_back(ms(t));
            }
            QApplication::processEvents();
        }
        const qint64 stored = seed.queryScalar(QStringLiteral("SELECT COUNT(*) FROM EVID_OPERACIJA")).toInt();

        // The least a client needs for the same save, on a day of the second employee: start, one execute of
        // a prepared block that inserts the operation (the server's triggers divide the day) and reads the
        // day's stored hour kinds back, commit. Sent through the client's OO API directly.
        std::vector<double> bare;
        {
            Database db;
            db.connect(ownerParams(cs));
            db.executeCommitted(QStringLiteral(
                "INSERT INTO EVID_VREMENA (EVID, ZAPID, VREME, RADIO_SATI, RADIO_MINUTA) VALUES (1000000, 2, "
                "CURRENT_TIMESTAMP, 9, 30)"));
            using namespace Firebird;
            IMaster* master = fb_get_master_interface();
            ThrowStatusWrapper status(master->getStatus());
            IStatement* block = db.handle()->prepare(
                &status, nullptr, 0,
                "EXECUTE BLOCK (E INTEGER = ?) RETURNS (K INTEGER, R DOUBLE PRECISION, O DOUBLE PRECISION, "
                "D DOUBLE PRECISION, N DOUBLE PRECISION) AS BEGIN "
                "INSERT INTO EVID_OPERACIJA (OPID, KOLICINA, EVID, NAPOMENA) VALUES (1, 5, :E, 'n') "
                "RETURNING EOID INTO :K; "
                "SELECT REDOVNI_SATI, PREKOVREMENI_SATI, DODATNI_SATI, ZARADJENI_SATI FROM EVID_VREMENA "
                "WHERE EVID = :E INTO :R, :O, :D, :N; END",
                3, 0);
            FB_MESSAGE(In, ThrowStatusWrapper, (FB_INTEGER, e)) in(&status, master);
            FB_MESSAGE(Out, ThrowStatusWrapper,
                       (FB_INTEGER, k)(FB_DOUBLE, r)(FB_DOUBLE, o)(FB_DOUBLE, d)(FB_DOUBLE, n)) out(&status, master);
            in.clear();
            in->eNull = FB_FALSE;
            in->e = 1000000;
            for (int k = 0; k < saves; ++k) {
                QElapsedTimer t;
                t.start();
                ITransaction* tra = db.handle()->startTransaction(&status, 0, nullptr);
                block->execute(&status, tra, in.getMetadata(), in.getData(), out.getMetadata(), out.getData());
                tra->commit(&status);
                bare.push_back(ms(t));
            }
            block->free(&status);
            status.dispose();
            db.disconnect();
        }

        const Stats sw = stats(window), sb = stats(bare);
        std::printf("saving one operation, %d saves, server %s over TCP\n", saves, qPrintable(host));
        std::printf("  window (Enter in the note box): median %.2f ms, p90 %.2f ms, min %.2f ms\n", sw.median,
                    sw.p90, sw.min);
        std::printf(
            "  least client (start, one prepared block, commit): median %.2f ms, p90 %.2f ms, min %.2f ms\n",
            sb.median, sb.p90, sb.min);
        std::printf("  window / bare (medians): %.2f\n", sb.median > 0 ? sw.median / sb.median : 0.0);
        std::printf("first hours of the day (Enter in the minutes box): %.2f ms\n", hoursMs);
        std::printf("login (Enter in the password box, password hash included): %.2f ms\n", loginMs);
        std::printf("operations stored by the window: %lld of %d; boxes shown: %d\n", (long long)stored,
                    saves, prompt.shown);
        if (stored != saves || prompt.shown != 0) rc = 1;
        seed.drop();
    } catch (const DbError& e) {
        std::fprintf(stderr, "bench_opsave: %s\n", qPrintable(e.text()));
        rc = 1;
    }
    shutdownClient();
    return rc;
}
