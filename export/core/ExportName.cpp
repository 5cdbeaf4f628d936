/*
 * Makes export file names out of window captions and composes the messages about them. The name
 * search knows neither disk nor dialog: the caller passes in one function that tells whether a
 * file exists and one that asks the user. Names travel without their extension, which is added
 * where a file is looked up or shown.
 */
#include "export/core/ExportName.h"

#include <QDir>

namespace kel
{

QString exportBaseName(const QString& caption, bool allRows)
{
    // For example, "Nalozi 2.1: maj" becomes "Nalozi_2_1_maj": blanks and dots turn into
    // underscores and the colon is dropped.
    QString name = caption;
    name.replace(u' ', u'_');
    name.replace(u'.', u'_');
    for (QChar c : {u',', u'/', u'>', u'<', u':'})
        name.remove(c);
    for (QChar& c : name) {
        // Works on single UTF-16 units, so a character outside the basic plane, stored as two
        // surrogates, becomes two underscores.
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7f || u == u'\\' || u == u'*' || u == u'?' || u == u'"' || u == u'|' ||
            c.category() == QChar::Other_Control || c.isSurrogate())
            c = u'_';
    }
    if (!allRows) name += QStringLiteral("Selektovani");
    // Checked after the suffix, so an empty caption with selected rows gives "Selektovani" and not
    // the fallback.
    if (name.isEmpty()) name = QStringLiteral("Kelmora");
    return name;
}

QString numberedExportName(const QString& base, int n)
{
    return base + u'_' + QString::number(n);
}

QString overwriteQuestion(const QString& name)
{
    return QStringLiteral("Fajl: ") + xlsFileName(name) + QStringLiteral(" postoji!\r\nPrepisati ga?");
}

QString cannotReplaceMessage(const QString& name)
{
    return QStringLiteral("Fajl:") + xlsFileName(name) +
           QStringLiteral("\r\nne moze da se obrise! Snimanje podataka u novi fajl!");
}

QString exportErrorMessage(bool written, const QString& detail)
{
    return QStringLiteral("Greska prilikom ") +
           (written ? QStringLiteral("prikazivanja") : QStringLiteral("formiranja")) +
           QStringLiteral(" excel fajla:\r\n") + detail;
}

QString savedFileNote(const QString& absolutePath)
{
    // The path on a line of its own, where the box never breaks it.
    return QStringLiteral("\r\nFajl je snimljen:\r\n") + QDir::toNativeSeparators(absolutePath);
}

ExportNameChoice chooseExportName(const QString& base, int startNumber,
                                  const std::function<bool(const QString&)>& exists,
                                  const std::function<bool(const QString&)>& askReplace)
{
    // If X.xls exists and the user declines to replace it, X_1.xls is tried next; if that is free,
    // the result is number 1 with nothing to replace. A negative start counts as 0.
    ExportNameChoice c;
    c.number = startNumber < 0 ? 0 : startNumber;
    for (;;) {
        c.name = c.number == 0 ? base : numberedExportName(base, c.number);
        if (!exists(xlsFileName(c.name))) return c;
        if (askReplace(c.name)) {
            c.replaces = true;
            return c;
        }
        ++c.number;
    }
}

} // namespace kel
