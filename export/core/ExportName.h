#pragma once
// The name of a spreadsheet export, built from the window caption, and the choice of a free name in the
// export folder (asking before an existing file is replaced).
#include <QString>
#include <functional>

namespace kel
{

// The caption made into a file name without extension: " " and "." become "_"; ",", "/", ">", "<" and
// ":" are removed. Characters no file system takes ("\", "*", "?", '"', "|" and control characters)
// become "_" as well, so nothing the caption holds ever reaches the file system as a path element.
// An export of the selected rows only ends in "Selektovani". An empty result is "Kelmora".
QString exportBaseName(const QString& caption, bool allRows);

// The n-th numbered name (n >= 1): the whole base name, "_" and n. The user part and the
// "Selektovani" suffix stay in it, so exports of different users never meet under one name.
QString numberedExportName(const QString& base, int n);

// The full file name of a name without extension.
inline QString xlsFileName(const QString& name)
{
    return name + QStringLiteral(".xls");
}

// The question asked before an existing file is replaced.
QString overwriteQuestion(const QString& name);
// The message shown when the existing file cannot be replaced; a numbered name follows.
QString cannotReplaceMessage(const QString& name);
// The error box of a failed export: `written` tells whether the file had already been written.
QString exportErrorMessage(bool written, const QString& detail);
// The line added to a message about a file that was written but could not be shown: where it is.
QString savedFileNote(const QString& absolutePath);

struct ExportNameChoice {
    QString name;          // without extension
    int number = 0;        // 0: the base name; otherwise the number of the numbered name
    bool replaces = false; // a file of that name exists and the user agreed to replace it
};

// Walks the names from the `startNumber`-th on (0: the base name itself) until one is free or the user
// agrees to replace it. `exists` tells whether a file name (with extension) is taken; `askReplace` asks
// about a name (without extension) and returns true for Yes.
ExportNameChoice chooseExportName(const QString& base, int startNumber,
                                  const std::function<bool(const QString& fileName)>& exists,
                                  const std::function<bool(const QString& name)>& askReplace);

} // namespace kel
