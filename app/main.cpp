// Kelmora: records working time and completed work operations of a small workshop.
#include "app/TfrmKelmora.h"
#include "kernel/DialogPrompt.h"
#include "kernel/TerminationWatch.h"
#include "kernel/core/Allocator.h"
#include "kernel/core/Clock.h"
#include "kernel/core/SettingsStore.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QTimeZone>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/prctl.h>
#include <sys/stat.h>

namespace
{

// The two options print and end the program before any window or connection is made.
bool printOption(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("kelmora %s\n", KELMORA_VERSION);
            return true;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            const QByteArray settings = kel::SettingsStore().fileName().toLocal8Bit();
            std::printf(
                "Usage: kelmora [--help | --version]\n\n"
                "Records working time and completed work operations of a workshop in a Firebird database.\n"
                "There are no other options: the settings live in\n  %s\n"
                "section [%s]: SeverName (server host name), DatabasePath (database path on the server),\n"
                "DatabaseUser (database account) and DatabasePasswordFile (a file readable only by its\n"
                "owner that holds the account's password; otherwise ISC_PASSWORD is used); for the backup\n"
                "alone BackupUser and BackupPasswordFile may name the database owner's account.\n"
                "The database scripts are in /usr/share/kelmora/migrations. See kelmora(1).\n",
                settings.constData(), kel::SettingsStore::Section);
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (printOption(argc, argv)) return 0;
    // A core dump of this process would hold the database password and the employees' password hashes.
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    // Files the program writes (workbooks, printed pages, settings) may hold pay: its owner's only.
    ::umask(077);
    kel::tuneAllocator();
    // Name the local zone once, so that local date-times do not make the C library re-read it each time.
    if (!qEnvironmentVariableIsSet("TZ")) {
        const QByteArray zone = QTimeZone::systemTimeZoneId();
        if (!zone.isEmpty()) qputenv("TZ", ":" + zone);
    }
    QApplication app(argc, argv);
    // The name only: a display name would make the desktop add "Kelmora" to every title a second time.
    QApplication::setApplicationName(QStringLiteral("Kelmora"));
    QApplication::setDesktopFileName(QStringLiteral("kelmora"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("kelmora")));

    kel::DialogPrompt prompt;
    kel::SystemClock clock;
    kel::SettingsStore settings;
    int rc = 0;
    // Shutdown and session end close the window like a normal close, also while a box is open.
    kel::TerminationWatch watch;
    {
        kel::TfrmKelmora window(prompt, clock, settings);
        prompt.setParent(&window);
        QObject::connect(&watch, &kel::TerminationWatch::terminate, &window, &kel::TfrmKelmora::terminate);
        window.show();
        if (watch.requested())
            window.terminate(); // told to end while the window was being made
        else
            rc = app.exec();
    }
    kel::shutdownClient();
    return rc;
}
