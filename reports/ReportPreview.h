#pragma once
// The print preview of a laid-out report: a normal, non-modal window zoomed to fit the page, whose print
// command opens the print dialog and prints the same pages.
#include "reports/core/ReportLayout.h"

#include <functional>

class QPrinter;
class QPrintPreviewDialog;
class QWidget;

namespace kel
{

// Prepares a printer for the document: its page size without margins, portrait (landscape for a page wider
// than tall), one copy, all pages, and
// the document's title as the print job's name.
void setUpReportPrinter(QPrinter& printer, const ReportDocument& doc);

// Prints every page of the document on a printer set up as above.
bool printReport(QPrinter& printer, const ReportDocument& doc);

// Shows the document in a print preview titled with the document's title and returns when the preview is
// closed. The window is not modal: the rest of the program stays usable while it is open. `onShown`, when
// set, is called with the preview once it is on screen (tests drive it from there).
void runReportPreview(const ReportDocument& doc, QWidget* parent,
                      const std::function<void(QPrintPreviewDialog*)>& onShown = {});

// The same preview for any printout: `paint` draws every page on the printer it is given (the preview's
// or, from its print command, the real one). `printer` is set up by the caller.
void runPrintPreview(QPrinter& printer, const QString& title, const std::function<void(QPrinter*)>& paint,
                     QWidget* parent, const std::function<void(QPrintPreviewDialog*)>& onShown = {});

} // namespace kel
