/*
 * Turns a report definition and its rows into pages of positioned texts and lines, measured in
 * millimetres. layoutReport runs a Layouter, which places the title and page header, then for each
 * group of rows its header, details and footer. Each band passes through place, which sets its
 * elements at the height m_y and moves m_y down; for the bands of a group makeRoom comes first and
 * may start a new page. Text is measured by ReportTextMetrics on a 1200 dpi image, so line breaks
 * do not depend on a screen or printer.
 */
#include "reports/core/ReportLayout.h"

#include "data/core/ExactSum.h"
#include "reports/core/ReportFormat.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>

#include <algorithm>
#include <cmath>

namespace kel
{

namespace
{
constexpr double kMeasureDpi = 1200.0;
// One pixel is 25.4 / 1200, about 0.0212 mm. Metrics come back in pixels and are multiplied by
// this.
constexpr double kMmPerPx = 25.4 / kMeasureDpi;
// Absorbs rounding in sums of millimetres, so that what ends exactly at an edge still counts as
// fitting.
constexpr double kEps = 1e-6;
constexpr double kFitTolerance = 0.05;   // mm a line may reach past its band before it is left out
constexpr double kMinNumberPoints = 6.0; // the smallest type a number that does not fit is set in
} // namespace

QList<ReportTextItem> ReportPage::textsOf(const QString& element) const
{
    QList<ReportTextItem> out;
    for (const ReportTextItem& t : texts)
        if (t.element == element) out.append(t);
    return out;
}

// ---------------------------------------------------------------------------------------------------------

struct ReportTextMetrics::Impl {
    // Nothing is drawn on it, so one pixel is enough; it only lends its resolution to the metrics.
    QImage device{1, 1, QImage::Format_ARGB32};
    // Owns the metrics. They are held by pointer so that `last` and the references handed out stay
    // valid when the hash grows and moves its entries.
    QHash<QString, QFontMetricsF*> cache;
    ReportFont lastFont;
    QFontMetricsF* last = nullptr;

    Impl()
    {
        // Qt wants dots per metre: 1200 / 0.0254 is 47244.09, rounded to 47244.
        const int dpm = int(std::lround(kMeasureDpi / 0.0254));
        device.setDotsPerMeterX(dpm);
        device.setDotsPerMeterY(dpm);
    }
    ~Impl() { qDeleteAll(cache); }

    QFontMetricsF& metrics(const ReportFont& font)
    {
        // The same font asked for again is answered without building the key string.
        if (last && font == lastFont) return *last;
        const QString key = font.family + u'|' + QString::number(font.pointSize) + (font.bold ? u'b' : u'n');
        // For a new key this inserts a null pointer, and the reference lets the next line fill it
        // in place.
        QFontMetricsF*& m = cache[key];
        if (!m) m = new QFontMetricsF(font.toQFont(), &device);
        lastFont = font;
        last = m;
        return *m;
    }
};

ReportTextMetrics::ReportTextMetrics() : d(std::make_unique<Impl>()) {}
ReportTextMetrics::~ReportTextMetrics() = default;

double ReportTextMetrics::width(const ReportFont& font, const QString& text)
{
    return d->metrics(font).horizontalAdvance(text) * kMmPerPx;
}

double ReportTextMetrics::height(const ReportFont& font)
{
    return d->metrics(font).height() * kMmPerPx;
}

double ReportTextMetrics::lineSpacing(const ReportFont& font)
{
    return d->metrics(font).lineSpacing() * kMmPerPx;
}

QString ReportTextMetrics::elided(const ReportFont& font, const QString& text, double width)
{
    // The width comes in millimetres and goes back to pixels here: 25.4 mm becomes 1200.
    return d->metrics(font).elidedText(text, Qt::ElideRight, width / kMmPerPx);
}

// Fills each paragraph word by word, putting a word on the current line while it fits. Splitting
// drops empty parts, so several spaces in a row come out as one and leading spaces vanish.
QStringList ReportTextMetrics::wrap(const ReportFont& font, const QString& text, double maxWidth)
{
    QStringList lines;
    const QStringList paragraphs = text.split(u'\n');
    for (const QString& paragraph : paragraphs) {
        QString current;
        const QStringList words = paragraph.split(u' ', Qt::SkipEmptyParts);
        for (const QString& word : words) {
            const QString candidate = current.isEmpty() ? word : current + u' ' + word;
            if (width(font, candidate) <= maxWidth + kEps) {
                current = candidate;
                continue;
            }
            if (!current.isEmpty()) lines.append(current);
            current.clear();
            if (width(font, word) <= maxWidth + kEps) {
                current = word;
                continue;
            }
            // A word wider than the box is broken where it reaches the edge.
            for (const QChar c : word) {
                // The test for a non-empty line lets one character through even when the box is
                // narrower than it, so no character is lost.
                if (!current.isEmpty() && width(font, current + c) > maxWidth + kEps) {
                    lines.append(current);
                    current.clear();
                }
                current += c;
            }
        }
        // Appended even when empty, so a blank paragraph keeps its line: "a", an empty line and
        // "b" give three lines, and an empty text gives one.
        lines.append(current);
    }
    return lines;
}

// ---------------------------------------------------------------------------------------------------------

namespace
{

bool isEmptyValue(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

// Keeps references to the definition and the rows, so both must outlive it. It is good for one
// run, since run moves the finished document out.
class Layouter
{
public:
    Layouter(const ReportDefinition& def, const ReportRows& rows) : m_def(def), m_rows(rows)
    {
        m_doc.title = def.title;
        m_doc.pageSize = def.pageSize;
    }

    ReportDocument run()
    {
        // The first page is opened without its page header because the title has to go above it.
        newPage(false);
        // The title and page header get the whole report as their row range but no current row, so
        // their sums cover every row and their fields print empty.
        if (m_def.titleBand.present())
            place(m_def.titleBand, ReportBandKind::Title, -1, 0, m_rows.count() - 1, -1);
        placePageHeader();

        const QList<std::pair<int, int>> groups = findGroups();
        for (int g = 0; g < groups.size(); ++g) {
            const auto [first, last] = groups[g];
            // A page holding just the title counts as unused, so the first group follows the title
            // directly.
            if (m_def.newPagePerGroup && !onlyTitleOnPage()) newPage();
            if (m_def.groupHeader.present()) {
                // The header stays with the group's first detail (or its footer when there is no detail).
                double keep = m_def.groupHeader.height;
                if (m_def.detail.present())
                    keep += m_def.detail.height;
                else if (m_def.groupFooter.present())
                    keep += m_def.groupFooter.height;
                // A 10 mm header before a 6 mm detail asks for 16 mm; with less left, both go to
                // the next page.
                makeRoom(keep);
                place(m_def.groupHeader, ReportBandKind::GroupHeader, g, first, last, first);
                // Set only after the header is placed. Were it set before makeRoom, a page break
                // there would print the header twice.
                if (m_def.repeatGroupHeader) m_continued = {g, first, last};
            }
            if (m_def.detail.present()) {
                for (int r = first; r <= last; ++r) {
                    // May start a page, which places the page header and the repeated group header
                    // and so changes m_y before the detail is set.
                    makeRoom(m_def.detail.height);
                    place(m_def.detail, ReportBandKind::Detail, g, first, last, r);
                }
            }
            if (m_def.groupFooter.present()) {
                makeRoom(m_def.groupFooter.height);
                place(m_def.groupFooter, ReportBandKind::GroupFooter, g, first, last, last);
            }
            // Cleared so that a page begun for the next group does not open with this group's
            // header.
            m_continued = {-1, 0, 0};
        }
        return std::move(m_doc);
    }

private:
    // Needs at least one page, which is why run begins with newPage. Do not hold the reference
    // across newPage: appending may move the pages.
    ReportPage& page() { return m_doc.pages.last(); }
    struct Continued {
        int group = -1; // the group whose header is placed again on a new page; -1: none
        int first = 0;
        int last = 0;
    };
    Continued m_continued;
    double bottom() const { return m_def.pageSize.height() - m_def.margins.bottom(); }

    void placePageHeader()
    {
        if (m_def.pageHeader.present())
            place(m_def.pageHeader, ReportBandKind::PageHeader, -1, 0, m_rows.count() - 1, -1);
    }

    void newPage(bool withHeader = true)
    {
        // Pages of one report hold about as many items as the page before.
        const qsizetype texts = m_doc.pages.isEmpty() ? 64 : page().texts.size();
        const qsizetype lines = m_doc.pages.isEmpty() ? 16 : page().lines.size();
        const qsizetype bands = m_doc.pages.isEmpty() ? 16 : page().bands.size();
        // The sizes above are read before this, because page() means the new, empty page from here
        // on.
        m_doc.pages.append(ReportPage{});
        page().texts.reserve(texts);
        page().lines.reserve(lines);
        page().bands.reserve(bands);
        m_y = m_def.margins.top();
        if (withHeader) placePageHeader();
        // A group going on from the page before: its header again, so that the page says whose it is.
        if (withHeader && m_continued.group >= 0)
            place(m_def.groupHeader, ReportBandKind::GroupHeader, m_continued.group, m_continued.first,
                  m_continued.last, m_continued.first);
    }

    // Also true for a page without bands, so a report with neither title nor page header does not
    // begin with a blank page.
    bool onlyTitleOnPage()
    {
        return std::all_of(page().bands.cbegin(), page().bands.cend(), [](const ReportBandItem& b) {
            return b.kind == ReportBandKind::Title || b.kind == ReportBandKind::PageHeader;
        });
    }

    // Starts a new page when `height` does not fit below the current position; a band taller than a whole
    // page is placed on a page of its own.
    void makeRoom(double height)
    {
        // With a bottom edge at 287 mm and m_y at 280, a band of 7 mm still fits and one of 8 mm
        // moves on. A page with nothing but its page header is kept, since a new one would offer
        // no more room and leave this one unused.
        if (m_y + height > bottom() + kEps && !onlyPageHeaderOnPage()) newPage();
    }

    bool onlyPageHeaderOnPage()
    {
        return std::all_of(page().bands.cbegin(), page().bands.cend(),
                           [](const ReportBandItem& b) { return b.kind == ReportBandKind::PageHeader; });
    }

    // Null, invalid and empty text share one key, so neighbouring rows with these values fall into
    // the same group.
    QString groupKey(int row) const
    {
        const QVariant v = m_rows.value(row, m_def.groupField);
        return isEmptyValue(v) ? QString() : v.toString();
    }

    // Returns the first and last row of each group, both inclusive. Only neighbouring rows are
    // compared: A, A, B, A gives (0,1), (2,2) and (3,3), so the rows must come sorted for a value
    // to have a single group. No rows give no groups, and then no group bands are printed.
    QList<std::pair<int, int>> findGroups() const
    {
        QList<std::pair<int, int>> groups;
        const int n = m_rows.count();
        if (n == 0) return groups;
        if (m_def.groupField.isEmpty()) {
            groups.append({0, n - 1});
            return groups;
        }
        int start = 0;
        QString key = groupKey(0);
        for (int r = 1; r < n; ++r) {
            QString next = groupKey(r);
            if (next != key) {
                groups.append({start, r - 1});
                start = r;
                key = std::move(next);
            }
        }
        // The last group has no change of key after it, so it is closed here.
        groups.append({start, n - 1});
        return groups;
    }

    // `row` feeds the fields and `first` to `last` the sums. A group header passes its first row
    // and a footer its last, so a field there shows the value of that row.
    void place(const ReportBand& band, ReportBandKind kind, int group, int first, int last, int row)
    {
        const QRectF rect(m_def.margins.left(), m_y, m_def.bandWidth(), band.height);
        // Taken before the append, so it is the position this band is about to get; texts and
        // lines carry it to name their band.
        const int index = int(page().bands.size());
        page().bands.append(
            ReportBandItem{band.name, kind, rect, group, kind == ReportBandKind::Detail ? row : -1});
        for (const ReportElement& e : band.elements) {
            switch (e.kind) {
            case ReportElement::Kind::Line:
                placeLine(e, rect, index);
                break;
            case ReportElement::Kind::Text:
                placeText(e, e.text, rect, index);
                break;
            case ReportElement::Kind::Field:
                // Whether the number rule applies is decided by the type of the stored value, not
                // by the printed text, so digits stored as a string are treated as plain text.
                placeText(e, fieldText(e, row), rect, index, isNumber(fieldValue(e, row)));
                break;
            case ReportElement::Kind::Sum:
                placeText(e, sumText(e, first, last), rect, index, true);
                break;
            }
        }
        // Moves by the full band height, even when elements were left out or fill less.
        m_y += band.height;
    }

    QVariant fieldValue(const ReportElement& e, int row) const
    {
        // Title and page header pass -1 as their row, which gives an empty value and thus an empty
        // text.
        if (row < 0 || e.fields.isEmpty()) return {};
        return m_rows.value(row, e.fields.first());
    }

    QString fieldText(const ReportElement& e, int row) const
    {
        const QVariant v = fieldValue(e, row);
        if (isEmptyValue(v)) return {};
        return e.format ? e.format(v) : formatReportValue(v);
    }

    static bool isNumber(const QVariant& v)
    {
        switch (v.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            return true;
        default:
            return false;
        }
    }

    // Empty values add nothing to a sum. The stored values are added exactly and the sum is rounded once, by
    // its format.
    QString sumText(const ReportElement& e, int first, int last) const
    {
        ExactSum total;
        for (const QString& f : e.fields)
            for (int r = first; r <= last; ++r) {
                const QVariant v = m_rows.value(r, f);
                if (!isEmptyValue(v)) total.add(v.toDouble());
            }
        const double sum = total.value();
        return e.format ? e.format(QVariant(sum)) : formatPlainNumber(sum);
    }

    void placeLine(const ReportElement& e, const QRectF& band, int index)
    {
        // Each end point is held inside the band on its own: in a 190 mm band a line to x = 500
        // ends at 190.
        auto clamp = [&](QPointF p) {
            return QPointF(band.left() + std::clamp(p.x(), 0.0, band.width()),
                           band.top() + std::clamp(p.y(), 0.0, band.height()));
        };
        page().lines.append(
            ReportLineItem{QLineF(clamp(e.line.p1()), clamp(e.line.p2())), m_def.lineWidth, index});
    }

    void addText(const ReportElement& e, const ReportFont& font, const QRectF& box, const QString& text,
                 int index)
    {
        page().texts.append(ReportTextItem{box, text, font, e.align, e.name, index});
    }

    // Chooses between three ways. Text with word wrap and a width is set line by line; a number
    // wider than its box is shrunk or replaced by '#'; anything else becomes one line that may
    // outgrow its box. Word wrap without a width falls through to the single line.
    void placeText(const ReportElement& e, const QString& text, const QRectF& band, int index,
                   bool number = false)
    {
        ReportFont font = e.font.value_or(m_def.defaultFont);
        const double left = std::clamp(e.left, 0.0, band.width());
        const double room = band.width() - left; // to the band's right edge
        // The box ends at the band's right edge: at left 150 in a 190 mm band a width of 60
        // becomes 40.
        double boxWidth = e.width > 0 ? std::min(e.width, room) : std::min(m_metrics.width(font, text), room);
        // An element at top 3 in a 10 mm band has at most 7 mm, whatever height it asks for.
        const double availHeight =
            std::min(e.height > 0 ? e.height : band.height() - e.top, band.height() - e.top);

        if (e.wordWrap && e.width > 0) {
            QStringList lines = m_metrics.wrap(font, text, boxWidth);
            // Captures the font by reference, so the loop below measures with the size it has just
            // reduced. Line spacing is counted between lines only; the last one needs just its
            // height.
            auto needed = [&](int n) {
                return (n - 1) * m_metrics.lineSpacing(font) + m_metrics.height(font);
            };
            // From 10 points with a minimum of 8 the sizes tried are 9.5, 9, 8.5 and 8. Each step
            // wraps again, because smaller type may get more words on a line.
            while (e.minPointSize > 0 && needed(int(lines.size())) > availHeight + kFitTolerance &&
                   font.pointSize - 0.5 >= e.minPointSize - kEps) {
                font.pointSize -= 0.5;
                lines = m_metrics.wrap(font, text, boxWidth);
            }
            const double spacing = m_metrics.lineSpacing(font);
            const double h = m_metrics.height(font);
            for (int i = 0; i < lines.size(); ++i) {
                const double top = e.top + i * spacing;
                // Lines are dropped whole, from the first that does not fit.
                if (top + h > std::min(e.top + availHeight, band.height()) + kFitTolerance) break;
                addText(e, font, QRectF(band.left() + left, band.top() + top, boxWidth, h), lines[i], index);
            }
            return;
        }

        if (number && m_metrics.width(font, text) > boxWidth + kEps) {
            // A number never loses digits at either end nor runs into its neighbours: it is set in smaller
            // type while that stays readable, else its box is filled with '#' so that it cannot be read as
            // another number.
            while (m_metrics.width(font, text) > boxWidth + kEps &&
                   font.pointSize - 0.5 >= kMinNumberPoints - kEps)
                font.pointSize -= 0.5;
            const double h = m_metrics.height(font);
            // A number that would stick out of the band at the top or bottom is left out entirely.
            if (e.top < 0 || e.top + h > band.height() + kFitTolerance) return;
            QString shown = text;
            if (m_metrics.width(font, text) > boxWidth + kEps) {
                const double hash = m_metrics.width(font, QStringLiteral("#"));
                // A 10 mm box with '#' 1.9 mm wide gets five of them, and a box narrower than one
                // still gets one. The small addition keeps an exact multiple from losing a sign to
                // rounding.
                shown = QString(std::max(1, int(boxWidth / hash + kEps)), u'#');
            }
            addText(e, font, QRectF(band.left() + left, band.top() + e.top, boxWidth, h), shown, index);
            return;
        }
        const double h = m_metrics.height(font);
        if (e.top < 0 || e.top + h > band.height() + kFitTolerance) return;
        // A single line wider than its box grows into the band (right-aligned text to the left), and is cut
        // short only where the band ends.
        double x = left;
        QString shown = text;
        const double w = m_metrics.width(font, text);
        if (w > boxWidth + kEps) {
            if (e.align == ReportAlign::Right) {
                // The right edge stays where it was. A 30 mm text in a 20 mm box at left 50 keeps
                // its edge at 70 and starts at 40; where the start would fall below 0 it stops at
                // the band's left edge.
                const double right = left + boxWidth;
                x = std::max(0.0, right - w);
                boxWidth = right - x;
            } else {
                // Left-aligned text keeps its start and may use the rest of the band.
                boxWidth = room;
            }
            if (w > boxWidth + kEps) shown = m_metrics.elided(font, text, boxWidth);
        }
        addText(e, font, QRectF(band.left() + x, band.top() + e.top, boxWidth, h), shown, index);
    }

    const ReportDefinition& m_def;
    const ReportRows& m_rows;
    ReportTextMetrics m_metrics;
    ReportDocument m_doc;
    // Where the next band begins, in millimetres from the top of the page, margin included.
    double m_y = 0;
};

} // namespace

ReportDocument layoutReport(const ReportDefinition& def, const ReportRows& rows)
{
    return Layouter(def, rows).run();
}

} // namespace kel
