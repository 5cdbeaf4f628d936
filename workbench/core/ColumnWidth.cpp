#include "workbench/core/ColumnWidth.h"

#include "data/core/Patterns.h"

#include <QDate>
#include <QLocale>
#include <QTime>
#include <algorithm>
#include <cmath>

namespace kel
{

double ColumnWidth::scale(int lineHeight)
{
    if (lineHeight <= 0) return 1.0;
    return double(lineHeight) / double(kDesignLineHeight);
}

QString ColumnWidth::widestText(FieldKind kind, const QString& pattern,
                                const std::function<int(const QString&)>& textWidth)
{
    if (kind != FieldKind::Date && kind != FieldKind::Timestamp) return {};
    const DateTimePattern p = DateTimePattern::parse(pattern);
    const QLocale locale;
    // Every month (names differ in length) on a day and at a time of two-digit parts, in the afternoon
    // (an AM/PM marker may be the longer one).
    QString widest;
    int widestWidth = -1;
    for (int month = 1; month <= 12; ++month) {
        for (int day : {23, 28}) {
            const QString text = p.format(QDate(2028, month, day), QTime(23, 58, 58, 888), locale);
            const int w = textWidth(text);
            if (w > widestWidth) {
                widestWidth = w;
                widest = text;
            }
        }
    }
    return widest;
}

int ColumnWidth::fit(int designWidth, double scale, int textWidth)
{
    const int scaled = int(std::lround(double(designWidth) * scale));
    return std::max(scaled, textWidth > 0 ? textWidth + kCellPadding : 0);
}

} // namespace kel
