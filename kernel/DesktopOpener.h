#pragma once
// The desktop's default program for a file (xdg-open on Linux, the file association on Windows).
#include "kernel/core/SpreadsheetOpener.h"

namespace kel
{

class DesktopOpener : public SpreadsheetOpener
{
public:
    bool open(const QString& absolutePath, QString* error) override;
};

} // namespace kel
