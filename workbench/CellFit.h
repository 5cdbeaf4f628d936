#pragma once
// A cell's text in the width it has. A number that does not fit is never shown cut to another number: it
// becomes a row of "#" marks filling the cell (as spreadsheets show it) and the whole value goes into the
// tooltip. Other texts end in an ellipsis.
#include <QFontMetrics>
#include <QString>

namespace kel
{

struct CellFit {
    // The text shown for `text` in `width` pixels; `number` marks right-aligned figures. Several lines
    // (several summaries of one column) are fitted each on its own. `cut` tells whether anything changed.
    static QString shown(const QString& text, const QFontMetrics& fm, int width, bool number,
                         bool* cut = nullptr);
    // "#" marks filling `width`, at least one.
    static QString marks(const QFontMetrics& fm, int width);
};

} // namespace kel
