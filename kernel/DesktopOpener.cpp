/*
 * Hands a local file to the desktop's default program; on failure returns false with an empty
 * error text.
 */
#include "kernel/DesktopOpener.h"

#include <QDesktopServices>
#include <QUrl>

namespace kel
{

bool DesktopOpener::open(const QString& absolutePath, QString* error)
{
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(absolutePath))) return true;
    if (error) error->clear();
    return false;
}

} // namespace kel
