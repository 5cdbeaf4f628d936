#pragma once
// The payroll sheet of a period in a window of its own: the sheet's lines in a grid that groups, filters,
// searches and exports like the overview, with the workshop's totals in its footer, and the printed sheet
// through the reports' print preview.
#include "reports/core/PayrollSheet.h"
#include "reports/core/ReportLayout.h"

#include <QDate>
#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QPrintPreviewDialog;
class QPushButton;

namespace kel
{

class GridView;
class Prompt;
class Clock;
class QuickSearch;

class PayrollWindow : public QWidget
{
    Q_OBJECT
public:
    PayrollWindow(Prompt& prompt, const Clock& clock, QWidget* parent = nullptr);
    ~PayrollWindow() override;

    // Shows the sheet of the period `from`..`to`.
    void setSheet(PayrollSheet sheet, const QDate& from, const QDate& to);
    const PayrollSheet& sheet() const { return m_sheet; }
    GridView* grid() const { return m_grid; }
    DataSet* dataSet() const { return m_data.get(); }

    // Asked before printing and exporting: false refuses (the report page lets only a supervisor through).
    std::function<bool()> mayRun;
    // Writes the grid to a workbook (the workbench's export); none: no export button.
    void setExport(std::function<bool(GridView*, bool)> exportGrid);

    // Lays the sheet out and shows it in the print preview; returns when the preview is closed.
    void btnStampajClick();
    const ReportDocument& document() const { return m_document; }
    // Called with the preview once it is on screen (tests).
    std::function<void(QPrintPreviewDialog*)> onPreviewShown;

    QPushButton* btnStampaj = nullptr;
    QPushButton* btnExcel = nullptr;
    QPushButton* btnZatvori = nullptr;
    QComboBox* edtTrazi = nullptr;
    QLabel* lblPeriod = nullptr;

private:
    void buildColumns();
    void fitColumns();

    Prompt& m_prompt;
    const Clock& m_clock;
    std::unique_ptr<DataSet> m_data;
    GridView* m_grid = nullptr;
    QuickSearch* m_search = nullptr;
    std::function<bool(GridView*, bool)> m_export;
    PayrollSheet m_sheet;
    QDate m_from;
    QDate m_to;
    ReportDocument m_document;
};

} // namespace kel
