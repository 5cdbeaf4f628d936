#pragma once
// A banded report described in millimetres: a title band, one group level (header, detail, footer) and the
// elements each band holds. All positions are relative to the band's top-left corner.
#include <QFont>
#include <QLineF>
#include <QList>
#include <QMarginsF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

namespace kel
{

enum class ReportAlign { Left, Right };

struct ReportFont {
    QString family = QStringLiteral("Arial");
    double pointSize = 10.0;
    bool bold = false;

    QFont toQFont() const;
    friend bool operator==(const ReportFont&, const ReportFont&) = default;
};

// Turns a non-empty value (or a sum, as a double) into the text printed for it.
using ReportValueFormat = std::function<QString(const QVariant&)>;

struct ReportElement {
    enum class Kind { Text, Field, Sum, Line };

    Kind kind = Kind::Text;
    QString name;
    double left = 0;
    double top = 0;
    double width = 0;  // 0: as wide as its text
    double height = 0; // 0: as tall as its lines need, never below the band's bottom edge
    ReportAlign align = ReportAlign::Left;
    std::optional<ReportFont> font; // none: the report's default font
    // Wrapped text breaks between words (inside a word only when the word alone is wider than the box).
    bool wordWrap = false;
    // When above 0, wrapped text that needs more height than the box has is set in smaller type, in
    // half-point steps down to this size; lines that still do not fit are left out.
    double minPointSize = 0;
    QString text;             // Text
    QStringList fields;       // Field: the one field shown; Sum: the fields whose group sums are added up
    ReportValueFormat format; // Field and Sum; none: the value's plain text, sums as plain numbers
    QLineF line;              // Line: end points in the band

    static ReportElement label(QString name, double left, double top, QString text,
                               std::optional<ReportFont> font = std::nullopt,
                               ReportAlign align = ReportAlign::Left, double width = 0);
    static ReportElement field(QString name, double left, double top, double width, QString field,
                               std::optional<ReportFont> font = std::nullopt,
                               ReportAlign align = ReportAlign::Right, ReportValueFormat format = {});
    static ReportElement sum(QString name, double left, double top, double width, QStringList fields,
                             std::optional<ReportFont> font = std::nullopt, ReportValueFormat format = {},
                             ReportAlign align = ReportAlign::Right);
    static ReportElement hline(double x1, double x2, double y);
    static ReportElement vline(double x, double y1, double y2);
};

enum class ReportBandKind { Title, PageHeader, GroupHeader, Detail, GroupFooter };

struct ReportBand {
    QString name;
    double height = 0; // 0: the report has no such band
    QList<ReportElement> elements;

    bool present() const { return height > 0; }
};

struct ReportDefinition {
    QString name;
    QString title; // the title of the preview and of the print job
    QSizeF pageSize{210, 297};
    QMarginsF margins{10, 10, 10, 10};
    ReportFont defaultFont;
    double lineWidth = 0.2; // frame lines, mm

    ReportBand titleBand;
    ReportBand pageHeader;  // at the top of every page (on the first, below the title)
    ReportBand groupHeader; // printed when the group value changes (and on a continued page, when asked)
    ReportBand detail;      // one per row
    ReportBand groupFooter; // closes each group; never split across pages
    QString groupField;     // the break expression: a group starts whenever this field's text changes
    bool newPagePerGroup = false;   // every group after the first begins a new page
    bool repeatGroupHeader = false; // a group continued on the next page starts it with its header again

    double bandWidth() const { return pageSize.width() - margins.left() - margins.right(); }
};

} // namespace kel
