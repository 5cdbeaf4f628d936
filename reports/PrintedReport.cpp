/*
 * Runs the employee report in one pass: a click empties the query, reads the two dates, opens the
 * statement built for them, lays all rows out into pages and hands those to the preview. The
 * handler waits there until the preview closes, and closePreview can end that wait from outside.
 * The pages stay in the object afterwards.
 */
#include "reports/PrintedReport.h"

#include "data/core/DataSet.h"
#include "kernel/core/Guard.h"
#include "kernel/core/Prompt.h"
#include "reports/ReportPreview.h"
#include "reports/core/DataSetRows.h"
#include "reports/core/EmployeeReport.h"

#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QStyle>

#include <exception>

namespace kel
{

PrintedReport::PrintedReport(DataSet& qryIzvZap, Prompt& prompt, QWidget* window, QObject* parent)
    : QObject(parent), m_qry(qryIzvZap), m_prompt(prompt), m_window(window)
{
    setObjectName(QStringLiteral("PrintedReport"));
}

QDate PrintedReport::dateBox(const QString& name) const
{
    // A missing window or box yields an invalid date, which the click handler reports just like an
    // empty box.
    const QObject* box = m_window ? m_window->findChild<QObject*>(name) : nullptr;
    return box ? box->property("date").toDate() : QDate();
}

QString PrintedReport::emptyDateMessage()
{
    return QStringLiteral("'' is not a valid date");
}

QPushButton* PrintedReport::createButton(QWidget* parent)
{
    auto* button = new QPushButton(QStringLiteral("Za zaposlene"), parent);
    button->setObjectName(QStringLiteral("cxButton1"));
    button->setToolTip(QStringLiteral("Stampaj izvestaj za zaposlene za prikazani period"));
    button->setIcon(button->style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    connect(button, &QPushButton::clicked, this, &PrintedReport::cxButton1Click);
    return button;
}

void PrintedReport::closePreview()
{
    if (!m_window) return;
    // Rejecting a dialog ends the event loop that runPrintPreview waits in. That function gives
    // each preview this name, so other printouts previewed under the same window close too.
    for (QPrintPreviewDialog* preview : m_window->findChildren<QPrintPreviewDialog*>())
        if (preview->objectName() == QLatin1String("ReportPreview")) preview->reject();
}

void PrintedReport::cxButton1Click()
{
    // Everyone's pay: the report runs only for whom the report page is meant.
    if (mayRun && !mayRun()) return;
    QDate from, to;
    try {
        // Cleared before the dates are read, so a refused date leaves no earlier statement or rows
        // in the query.
        m_qry.close();
        m_qry.setSelectSql({});
        from = dateFrom ? dateFrom() : dateBox(QStringLiteral("edtDatumOd"));
        to = dateTo ? dateTo() : dateBox(QStringLiteral("edtDatumDo"));
        if (!from.isValid() || !to.isValid()) {
            m_prompt.error(emptyDateMessage());
            return;
        }
        m_qry.setSelectSql(izvZapStatement(from, to));
        m_qry.open();
    } catch (const DbError& e) {
        m_prompt.error(errorText(e));
        return;
    } catch (const std::exception& e) {
        m_prompt.error(QString::fromUtf8(e.what()));
        return;
    }

    {
        const DataSetRows rows(m_qry);
        m_document = layoutReport(makeQuickRep1(from, to), rows);
    }
    // The preview keeps its own copy of the pages: the dataset may be reopened while it is shown.
    const ReportDocument doc = m_document;
    runReportPreview(doc, m_window, onPreviewShown);
}

} // namespace kel
