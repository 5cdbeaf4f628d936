#pragma once
// The report page: the period overview in the main grid, and the printed employee report.
#include "kernel/core/Shell.h"

#include <QObject>

class QWidget;
class QRadioButton;
class QLabel;
class QDateEdit;
class QPushButton;

namespace kel {

class DataSet;
class GridView;
class PrintedReport;

class ReportsRoom : public QObject {
    Q_OBJECT
public:
    explicit ReportsRoom(Shell& shell, QObject* parent = nullptr);

    QRadioButton* rbIzvZap = nullptr;
    QRadioButton* rbIzvOp = nullptr;
    QLabel* lblDatumOd = nullptr;
    QDateEdit* edtDatumOd = nullptr;
    QLabel* lblDatumDo = nullptr;
    QDateEdit* edtDatumDo = nullptr;
    QPushButton* btnFiltriraj = nullptr;
    QPushButton* cxButton1 = nullptr;
    PrintedReport* printed = nullptr;

    // The overview part of RefreshData.
    void RefreshOverview();
    void btnFiltrirajClick();
    void TableDataSetCalcFields(DataSet& ds, int row);

private:
    void buildPage(QWidget* page);
    void buildOverviewColumns();

    Shell& m_shell;
    GridView* m_view = nullptr;
};

} // namespace kel
