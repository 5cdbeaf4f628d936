#include "reports/ReportPreview.h"

#include "reports/core/ReportRenderer.h"

#include <QAction>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>
#include <QTimer>

namespace kel
{

void setUpReportPrinter(QPrinter& printer, const ReportDocument& doc)
{
    printer.setFullPage(true); // the painter's origin is the paper's corner; the report keeps its own margins
    // A page wider than tall is the upright size turned: the printer is told landscape, so that it feeds
    // the paper it has and turns the page itself.
    const bool landscape = doc.pageSize.width() > doc.pageSize.height();
    printer.setPageSize(
        QPageSize(landscape ? doc.pageSize.transposed() : doc.pageSize, QPageSize::Millimeter));
    printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    printer.setCopyCount(1);
    printer.setPrintRange(QPrinter::AllPages);
    printer.setDocName(doc.title);
}

bool printReport(QPrinter& printer, const ReportDocument& doc)
{
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    const bool ok = ReportRenderer::paintDocument(painter, doc, [&] { return printer.newPage(); });
    return painter.end() && ok;
}

void runReportPreview(const ReportDocument& doc, QWidget* parent,
                      const std::function<void(QPrintPreviewDialog*)>& onShown)
{
    QPrinter printer(QPrinter::HighResolution);
    setUpReportPrinter(printer, doc);
    runPrintPreview(
        printer, doc.title, [&doc](QPrinter* p) { printReport(*p, doc); }, parent, onShown);
}

void runPrintPreview(QPrinter& printer, const QString& title, const std::function<void(QPrinter*)>& paint,
                     QWidget* parent, const std::function<void(QPrintPreviewDialog*)>& onShown)
{
    QPointer<QPrintPreviewDialog> dialog = new QPrintPreviewDialog(&printer, parent);
    dialog->setObjectName(QStringLiteral("ReportPreview"));
    dialog->setWindowTitle(title);
    dialog->setModal(false);
    dialog->setWindowModality(Qt::NonModal);
    // Printed to a file (PDF), the pages hold pay: the file is its owner's only.
    QObject::connect(dialog, &QPrintPreviewDialog::paintRequested, dialog, [paint](QPrinter* p) {
        paint(p);
        if (!p->outputFileName().isEmpty())
            QFile::setPermissions(p->outputFileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    });

    // A normal window of a comfortable size, the whole page in view.
    QSize size(900, 1000);
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 0.9);
    dialog->resize(size);
    dialog->setWindowState(Qt::WindowNoState);
    for (QAction* action : dialog->findChildren<QAction*>()) {
        if (action->objectName() == QLatin1String("fitPageAction") && !action->isChecked()) action->trigger();
    }
    if (auto* view = dialog->findChild<QPrintPreviewWidget*>()) view->fitInView();

    QEventLoop loop;
    QObject::connect(dialog, &QDialog::finished, &loop, &QEventLoop::quit);
    QObject::connect(dialog, &QObject::destroyed, &loop, &QEventLoop::quit);
    dialog->show();
    if (onShown)
        QTimer::singleShot(0, dialog, [dialog, onShown] {
            if (dialog) onShown(dialog);
        });
    // Wait here, still serving the program's other windows, until the preview is closed.
    if (dialog && dialog->isVisible()) loop.exec();
    delete dialog.data();
}

} // namespace kel
