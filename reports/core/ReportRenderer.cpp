/*
 * Scales the millimetre coordinates of a laid-out document to device units and draws them with
 * QPainter. Printer and PDF output share one path: writePdf hands its writer to print, which sets
 * the page layout, begins the painter and runs paintDocument, which in turn calls paintPage page
 * by page. pageImage bypasses that path and paints a single page straight onto an image.
 */
#include "reports/core/ReportRenderer.h"

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>

#include <cmath>

namespace kel
{

void ReportRenderer::paintPage(QPainter& painter, const ReportPage& page)
{
    const QPaintDevice* device = painter.device();
    const double sx = device->logicalDpiX() / 25.4; // device units per mm
    const double sy = device->logicalDpiY() / 25.4;
    auto toDevice = [&](const QRectF& r) {
        return QRectF(r.x() * sx, r.y() * sy, r.width() * sx, r.height() * sy);
    };

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setBrush(Qt::NoBrush);
    for (const ReportLineItem& l : page.lines) {
        QPen pen(Qt::black, l.width * sx, Qt::SolidLine, Qt::FlatCap);
        painter.setPen(pen);
        painter.drawLine(QLineF(l.line.x1() * sx, l.line.y1() * sy, l.line.x2() * sx, l.line.y2() * sy));
    }
    painter.setPen(Qt::black);
    ReportFont current;
    bool haveFont = false;
    for (const ReportTextItem& t : page.texts) {
        if (t.text.isEmpty()) continue;
        // The flag forces the first setFont: an item whose font equals a default-constructed
        // ReportFont would otherwise be drawn in whatever font the painter already had.
        if (!haveFont || !(t.font == current)) {
            painter.setFont(t.font.toQFont());
            current = t.font;
            haveFont = true;
        }
        const int align = Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip |
                          (t.align == ReportAlign::Right ? Qt::AlignRight : Qt::AlignLeft);
        painter.drawText(toDevice(t.rect), align, t.text);
    }
    painter.restore();
}

bool ReportRenderer::paintDocument(QPainter& painter, const ReportDocument& doc,
                                   const std::function<bool()>& newPage)
{
    for (int i = 0; i < doc.pages.size(); ++i) {
        if (i > 0 && !newPage()) return false;
        paintPage(painter, doc.pages[i]);
    }
    return true;
}

bool ReportRenderer::print(QPagedPaintDevice& device, const ReportDocument& doc)
{
    const QPageSize size(doc.pageSize, QPageSize::Millimeter);
    // The layout has to be in place before the painter begins, so that it already holds for the
    // first page.
    device.setPageLayout(
        QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    QPainter painter;
    if (!painter.begin(&device)) return false;
    const bool ok = paintDocument(painter, doc, [&] { return device.newPage(); });
    // end() stands first so that it runs, and its result counts, even when painting stopped early.
    return painter.end() && ok;
}

bool ReportRenderer::writePdf(const ReportDocument& doc, const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) return false;
    QPdfWriter writer(&file);
    writer.setTitle(doc.title);
    writer.setCreator(QStringLiteral("Kelmora"));
    writer.setResolution(1200);
    return print(writer, doc);
}

QImage ReportRenderer::pageImage(const ReportDocument& doc, int page, int dpi)
{
    const QSize px(int(std::lround(doc.pageSize.width() / 25.4 * dpi)),
                   int(std::lround(doc.pageSize.height() / 25.4 * dpi)));
    QImage image(px, QImage::Format_RGB32);
    // paintPage takes its scale from the image's own density, so this must be set before painting
    // and agree with the pixel size: at 150 dpi, 5906 dots per metre, and a 210 mm width gives
    // 1240 pixels.
    const int dpm = int(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    image.fill(Qt::white);
    // A page number out of range leaves the image blank white.
    if (page >= 0 && page < doc.pages.size()) {
        QPainter painter(&image);
        paintPage(painter, doc.pages[page]);
    }
    return image;
}

} // namespace kel
