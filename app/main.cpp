// Kelmora: records working time and completed work operations of a small workshop.
#include "kernel/DialogPrompt.h"
#include "app/TfrmKelmora.h"
#include "kernel/core/Clock.h"
#include "kernel/core/SettingsStore.h"

#include <QApplication>
#include <QFile>
#include <QTimeZone>
#include <cstdlib>

int main(int argc, char** argv)
{
    // Name the local zone once, so that local date-times do not make the C library re-read it each time.
    if (!qEnvironmentVariableIsSet("TZ")) {
        const QByteArray zone = QTimeZone::systemTimeZoneId();
        if (!zone.isEmpty())
            qputenv("TZ", ":" + zone);
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kelmora"));
    QApplication::setApplicationDisplayName(QStringLiteral("Kelmora"));

    kel::DialogPrompt prompt;
    kel::SystemClock clock;
    kel::SettingsStore settings;
    int rc = 0;
    {
        kel::TfrmKelmora window(prompt, clock, settings);
        prompt.setParent(&window);
        window.show();
        rc = app.exec();
    }
    kel::shutdownClient();
    return rc;
}
