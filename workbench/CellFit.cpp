/*
 * Measures each line of a cell's text against a pixel width and replaces just the lines that
 * overflow.
 */
#include "workbench/CellFit.h"

#include <QStringList>
#include <algorithm>

namespace kel
{

QString CellFit::marks(const QFontMetrics& fm, int width)
{
    // At least 1, so a zero advance cannot divide by zero below.
    const int one = std::max(1, fm.horizontalAdvance(QLatin1Char('#')));
    // Rounds down: width 50 with 7-pixel marks gives 7.
    return QString(std::max(1, width / one), QLatin1Char('#'));
}

QString CellFit::shown(const QString& text, const QFontMetrics& fm, int width, bool number, bool* cut)
{
    bool changed = false;
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        // An empty line stays empty even when the width is negative.
        if (line.isEmpty() || fm.horizontalAdvance(line) <= width) continue;
        line = number ? marks(fm, width) : fm.elidedText(line, Qt::ElideRight, std::max(0, width));
        changed = true;
    }
    if (cut) *cut = changed;
    return changed ? lines.join(QLatin1Char('\n')) : text;
}

} // namespace kel
