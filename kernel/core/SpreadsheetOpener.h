#pragma once
// Hands a written workbook to the desktop's spreadsheet program. The window uses the desktop one;
// tests use one that records what it was given.
#include <QString>

namespace kel
{

class SpreadsheetOpener
{
public:
    virtual ~SpreadsheetOpener() = default;
    // `absolutePath` names an existing file. False (with `error` filled when known) when no program
    // could be asked to open it.
    virtual bool open(const QString& absolutePath, QString* error) = 0;
};

} // namespace kel
