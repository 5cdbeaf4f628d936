#pragma once
// Paints laid-out report pages with QPainter on any paint device: a printer, a PDF file or an image.
#include "reports/core/ReportLayout.h"

#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>

#include <functional>

namespace kel
{

class ReportRenderer
{
public:
    // Paints one page. The painter's origin is the page's top-left corner and its device gives the
    // resolution; the painter carries no scaling of its own.
    static void paintPage(QPainter& painter, const ReportPage& page);

    // Paints every page, calling `newPage` between pages (it returns false to stop).
    static bool paintDocument(QPainter& painter, const ReportDocument& doc,
                              const std::function<bool()>& newPage);

    // Sets the device to the document's page size without margins and paints all pages on it.
    static bool print(QPagedPaintDevice& device, const ReportDocument& doc);

    // Writes the document as a PDF file; false when the file cannot be written.
    static bool writePdf(const ReportDocument& doc, const QString& fileName);

    // One page as a white image at the given resolution.
    static QImage pageImage(const ReportDocument& doc, int page, int dpi = 150);
};

} // namespace kel
