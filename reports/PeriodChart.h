#pragma once
// The chart window of the period overview: per month, norm hours against worked hours as bars and the
// efficiency (norm hours as a percentage of worked hours) as a line, for all employees of the shown rows
// together or for one of them. Saves as PNG or PDF and prints through the report's print preview.
#include "reports/core/PeriodChartData.h"

#include <QWidget>

#include <functional>

class QBarSet;
class QBarSeries;
class QBarCategoryAxis;
class QChart;
class QChartView;
class QComboBox;
class QLabel;
class QLineSeries;
class QPainter;
class QPrintPreviewDialog;
class QPushButton;
class QValueAxis;

namespace kel
{

class Prompt;

class PeriodChart : public QWidget
{
    Q_OBJECT
public:
    PeriodChart(Prompt& prompt, QWidget* parent = nullptr);

    // New figures and the period they cover (for the title); the selected employee is kept when still there.
    void setData(PeriodChartData data, const QDate& from, const QDate& to);
    const PeriodChartData& data() const { return m_data; }

    // -1: all employees together; otherwise an index into data().employees().
    void showEmployee(int employee);
    int shownEmployee() const;

    QComboBox* cobZaposleni = nullptr;
    QPushButton* btnSacuvajPng = nullptr;
    QPushButton* btnSacuvajPdf = nullptr;
    QPushButton* btnStampaj = nullptr;
    QPushButton* btnZatvori = nullptr; // closes the window, as Escape does
    QLabel* lblVrednosti = nullptr;    // the values under the mouse
    QChartView* chartView = nullptr;
    QBarSet* normSet = nullptr;
    QBarSet* workedSet = nullptr;
    QLineSeries* efficiencyLine = nullptr;

    // The values of one month of the shown chart, as hovering shows them.
    QString valuesText(int month) const;

    // Writes the chart shown; false (and a message) when the file cannot be written.
    bool savePng(const QString& path);
    bool savePdf(const QString& path);
    // The buttons' handlers: ask for a file name, then save; print opens the print preview.
    void btnSacuvajPngClick();
    void btnSacuvajPdfClick();
    void btnStampajClick();

    // Called with the preview once it is on screen (tests).
    std::function<void(QPrintPreviewDialog*)> onPreviewShown;

protected:
    // Escape closes the window, wherever the keyboard is in it.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void rebuild();
    void hoverMonth(int month, bool on);
    void paintPage(QPainter& painter, const QRectF& page);
    QString title() const;
    QString suggestedName(const QString& suffix) const;

    Prompt& m_prompt;
    PeriodChartData m_data;
    QDate m_from;
    QDate m_to;
    QChart* m_chart = nullptr;
    QBarSeries* m_bars = nullptr;
    QBarCategoryAxis* m_months = nullptr;
    QValueAxis* m_hoursAxis = nullptr;
    QValueAxis* m_percentAxis = nullptr;
};

} // namespace kel
