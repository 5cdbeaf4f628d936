#pragma once

#include "data/core/Field.h"

#include <QString>
#include <functional>

namespace kel
{

// The screens' column widths were laid out for the 8-point screen font. On the font in use a width grows or
// shrinks with the font's line height, so the columns keep their proportions, and a date or time column is
// never narrower than the text its display pattern writes.
class ColumnWidth
{
public:
    // Line height, in pixels, of the 8-point font the widths were chosen for.
    static constexpr int kDesignLineHeight = 13;
    // Room around a cell's text (margins and the grid line).
    static constexpr int kCellPadding = 12;
    // Room around a header's caption: the header's margins and the sort mark.
    static constexpr int kCaptionPadding = 24;
    // A grid opening fits its columns to this many first rows, and no column grows past the width (at
    // the design font) for a long text.
    static constexpr int kMeasuredRows = 500;
    static constexpr int kWidestContent = 320;

    // Factor from the design font to a font of `lineHeight` pixels.
    static double scale(int lineHeight);
    // The widest text `pattern` writes for a value of `kind`; empty for kinds whose width the data decides
    // (texts and numbers). `textWidth` measures a text in the font in use.
    static QString widestText(FieldKind kind, const QString& pattern,
                              const std::function<int(const QString&)>& textWidth);
    // The width shown for a column laid out `designWidth` wide whose widest pattern text is `textWidth`.
    static int fit(int designWidth, double scale, int textWidth);
};

} // namespace kel
