#pragma once
// The printed employee report of the report page: the button "Za zaposlene" (`cxButton1`) fills
// `qryIzvZap` for the period of the page's date boxes and shows `QuickRep1` in a print preview.
#include "reports/core/ReportLayout.h"

#include <QDate>
#include <QObject>

#include <functional>

class QPrintPreviewDialog;
class QPushButton;
class QWidget;

namespace kel
{

class DataSet;
class Prompt;

class PrintedReport : public QObject
{
    Q_OBJECT
public:
    PrintedReport(DataSet& qryIzvZap, Prompt& prompt, QWidget* window, QObject* parent = nullptr);

    // The first and last day of the period, read when the button is pressed. An empty box gives an invalid
    // date, or throws the data layer's conversion error. When not set, the "date" properties of the window's
    // date boxes `edtDatumOd` and `edtDatumDo` are read.
    std::function<QDate()> dateFrom;
    std::function<QDate()> dateTo;

    // The button `cxButton1` for the report page, connected to `cxButton1Click`.
    QPushButton* createButton(QWidget* parent);

    // Builds and opens `qryIzvZap` for the period and shows the report; returns when the preview is closed.
    // An empty date box or a database error is shown as a message, and no preview opens.
    void cxButton1Click();

    // The pages of the last report shown.
    const ReportDocument& document() const { return m_document; }

    // Asked when the button is pressed: false refuses the report (nothing is read, nothing shown). The
    // report room lets only a supervisor through.
    std::function<bool()> mayRun;

    // Closes a preview that is open; the button's handler then returns.
    void closePreview();

    // Called with the preview once it is on screen (tests).
    std::function<void(QPrintPreviewDialog*)> onPreviewShown;

    // The message for a date box that holds no date.
    static QString emptyDateMessage();

private:
    QDate dateBox(const QString& name) const;

    DataSet& m_qry;
    Prompt& m_prompt;
    QWidget* m_window;
    ReportDocument m_document;
};

} // namespace kel
