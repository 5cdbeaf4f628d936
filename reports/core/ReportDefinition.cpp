/*
 * Converts a report font to a Qt font and builds band elements, one factory for each form. A
 * factory starts from the defaults of ReportElement and sets just what its kind uses, so word
 * wrap, box height and smallest type size are left to the caller to set on the result.
 */
#include "reports/core/ReportDefinition.h"

namespace kel
{

QFont ReportFont::toQFont() const
{
    QFont f(family);
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    // The same advances on every device, so lines broken by the layout stay broken the same way.
    f.setHintingPreference(QFont::PreferNoHinting);
    // Without kerning a character's advance does not change with its neighbour.
    f.setKerning(false);
    return f;
}

ReportElement ReportElement::label(QString name, double left, double top, QString text,
                                   std::optional<ReportFont> font, ReportAlign align, double width)
{
    ReportElement e;
    e.kind = Kind::Text;
    e.name = std::move(name);
    e.left = left;
    e.top = top;
    e.width = width;
    e.text = std::move(text);
    e.font = std::move(font);
    // Right alignment shows only with a width above 0; otherwise the box is no wider than the
    // text.
    e.align = align;
    return e;
}

ReportElement ReportElement::field(QString name, double left, double top, double width, QString field,
                                   std::optional<ReportFont> font, ReportAlign align,
                                   ReportValueFormat format)
{
    ReportElement e;
    e.kind = Kind::Field;
    e.name = std::move(name);
    e.left = left;
    e.top = top;
    e.width = width;
    // The list holds one name here, and the layout reads only the first.
    e.fields = QStringList{std::move(field)};
    e.font = std::move(font);
    e.align = align;
    e.format = std::move(format);
    return e;
}

ReportElement ReportElement::sum(QString name, double left, double top, double width, QStringList fields,
                                 std::optional<ReportFont> font, ReportValueFormat format, ReportAlign align)
{
    ReportElement e;
    e.kind = Kind::Sum;
    e.name = std::move(name);
    e.left = left;
    e.top = top;
    e.width = width;
    // Sums over several fields are added together: 2 and 3 in one field and 4 in another print 9.
    e.fields = std::move(fields);
    e.font = std::move(font);
    e.align = align;
    e.format = std::move(format);
    return e;
}

ReportElement ReportElement::hline(double x1, double x2, double y)
{
    ReportElement e;
    e.kind = Kind::Line;
    e.line = QLineF(x1, y, x2, y);
    return e;
}

ReportElement ReportElement::vline(double x, double y1, double y2)
{
    ReportElement e;
    e.kind = Kind::Line;
    e.line = QLineF(x, y1, x, y2);
    return e;
}

} // namespace kel
