/*
 * Charts norm hours and worked hours per month as bars, with efficiency as a line on a percent
 * axis of its own, for one employee or for all together. The selection in the employee list is the
 * shared state: the drawing, the title and the hover text each read it afresh and look up the
 * matching hours in the stored data. New data or a new selection leads to rebuild, which replaces
 * the contents of the existing series. The PNG is a picture of the chart widget, while PDF and
 * printer share one painting routine.
 */
#include "reports/PeriodChart.h"

#include "kernel/core/Prompt.h"
#include "reports/ReportPreview.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineSeries>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace kel
{

namespace
{

// Uses a decimal point whatever the system's locale, as QString::number does: 7.5 becomes 7.50.
QString hours(double v)
{
    return QString::number(v, 'f', 2);
}

// A round upper end for an axis that must show `top`.
double niceTop(double top)
{
    // Zero has no logarithm, and an axis from 0 to 0 would have no length, so an empty chart gets
    // 0 to 1.
    if (top <= 0) return 1;
    // The power of ten at or below the value; the first multiple that reaches the value wins. For
    // 176.4 the step is 100, 1 x 100 is too small and 2 x 100 gives 200; for 210 the result is
    // 250.
    const double step = std::pow(10.0, std::floor(std::log10(top)));
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (m * step >= top) return m * step;
    // The last multiplier already covers the value mathematically; this return is left for
    // rounding in the logarithm.
    return 10 * step;
}

} // namespace

PeriodChart::PeriodChart(Prompt& prompt, QWidget* parent) : QWidget(parent, Qt::Window), m_prompt(prompt)
{
    setObjectName(QStringLiteral("frmGrafikon"));
    setWindowTitle(QStringLiteral("Grafikon perioda"));

    cobZaposleni = new QComboBox(this);
    cobZaposleni->setObjectName(QStringLiteral("cobZaposleni"));
    cobZaposleni->setMinimumContentsLength(30);
    btnSacuvajPng = new QPushButton(QStringLiteral("Sacuvaj PNG"), this);
    btnSacuvajPng->setObjectName(QStringLiteral("btnSacuvajPng"));
    btnSacuvajPdf = new QPushButton(QStringLiteral("Sacuvaj PDF"), this);
    btnSacuvajPdf->setObjectName(QStringLiteral("btnSacuvajPdf"));
    btnStampaj = new QPushButton(QStringLiteral("Stampaj"), this);
    btnStampaj->setObjectName(QStringLiteral("btnStampaj"));
    btnZatvori = new QPushButton(QStringLiteral("Zatvori"), this);
    btnZatvori->setObjectName(QStringLiteral("btnZatvori"));
    btnZatvori->setToolTip(QStringLiteral("Zatvori ovaj prozor"));
    lblVrednosti = new QLabel(this);
    lblVrednosti->setObjectName(QStringLiteral("lblVrednosti"));

    m_chart = new QChart;
    m_chart->setAnimationOptions(QChart::NoAnimation);
    m_chart->legend()->setAlignment(Qt::AlignBottom);
    m_bars = new QBarSeries(m_chart);
    normSet = new QBarSet(QStringLiteral("Norma sati"), m_bars);
    normSet->setColor(QColor(58, 116, 174));
    workedSet = new QBarSet(QStringLiteral("Radio sati"), m_bars);
    workedSet->setColor(QColor(160, 170, 180));
    // The order of appending is the order of the bars within a month: norm first, worked hours
    // beside it.
    m_bars->append(normSet);
    m_bars->append(workedSet);
    efficiencyLine = new QLineSeries(m_chart);
    efficiencyLine->setName(QStringLiteral("Efikasnost (%)"));
    efficiencyLine->setColor(QColor(230, 150, 20));
    efficiencyLine->setPointsVisible(true);
    QPen pen(QColor(230, 150, 20));
    pen.setWidthF(2.5);
    // The pen replaces the one setColor has coloured, so it has to carry the same colour again.
    efficiencyLine->setPen(pen);
    m_chart->addSeries(m_bars);
    m_chart->addSeries(efficiencyLine);

    m_months = new QBarCategoryAxis(m_chart);
    m_hoursAxis = new QValueAxis(m_chart);
    m_hoursAxis->setTitleText(QStringLiteral("Sati"));
    m_hoursAxis->setLabelFormat(QStringLiteral("%.0f"));
    m_percentAxis = new QValueAxis(m_chart);
    m_percentAxis->setTitleText(QStringLiteral("Efikasnost %"));
    m_percentAxis->setLabelFormat(QStringLiteral("%.0f"));
    // Both the series and the axes must belong to the chart before they are attached to each
    // other. The line shares the month axis with the bars, where category m is centred on x = m,
    // so a point at x = 2 stands over the third month.
    m_chart->addAxis(m_months, Qt::AlignBottom);
    m_chart->addAxis(m_hoursAxis, Qt::AlignLeft);
    m_chart->addAxis(m_percentAxis, Qt::AlignRight);
    m_bars->attachAxis(m_months);
    m_bars->attachAxis(m_hoursAxis);
    efficiencyLine->attachAxis(m_months);
    efficiencyLine->attachAxis(m_percentAxis);

    // The chart was made without a parent; from here on it belongs to the view.
    chartView = new QChartView(m_chart, this);
    chartView->setObjectName(QStringLiteral("chartView"));
    chartView->setRenderHint(QPainter::Antialiasing);
    chartView->setMinimumSize(640, 400);

    connect(normSet, &QBarSet::hovered, this, [this](bool on, int index) { hoverMonth(index, on); });
    connect(workedSet, &QBarSet::hovered, this, [this](bool on, int index) { hoverMonth(index, on); });
    // Bars report their month's index, but the line reports a position in axis values, which is
    // fractional between two points. Rounding picks the nearer month: 2.4 gives 2 and 2.6 gives 3.
    connect(efficiencyLine, &QLineSeries::hovered, this,
            [this](const QPointF& p, bool on) { hoverMonth(int(std::lround(p.x())), on); });
    connect(cobZaposleni, &QComboBox::currentIndexChanged, this, [this] { rebuild(); });
    connect(btnSacuvajPng, &QPushButton::clicked, this, [this] { btnSacuvajPngClick(); });
    connect(btnSacuvajPdf, &QPushButton::clicked, this, [this] { btnSacuvajPdfClick(); });
    connect(btnStampaj, &QPushButton::clicked, this, [this] { btnStampajClick(); });
    connect(btnZatvori, &QPushButton::clicked, this, &QWidget::close);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Zaposleni:"), this));
    top->addWidget(cobZaposleni);
    top->addStretch(1);
    top->addWidget(btnSacuvajPng);
    top->addWidget(btnSacuvajPdf);
    top->addWidget(btnStampaj);
    top->addWidget(btnZatvori);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(chartView, 1);
    layout->addWidget(lblVrednosti);
    resize(960, 600);
}

// A plain window does not close on Escape by itself as a dialog does. Escape with a modifier, like
// the other keys, goes on to the base class.
void PeriodChart::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Replaces the data but keeps the chosen employee, who is remembered by zapid because the position
// in the list may differ in the new data.
void PeriodChart::setData(PeriodChartData data, const QDate& from, const QDate& to)
{
    int keep = -1;
    const int shown = shownEmployee();
    // Has to be read before m_data is replaced, since the index refers to the old employees. On
    // the first call the list is empty, the index is -2 and nothing is kept.
    if (shown >= 0 && shown < m_data.employees().size()) keep = m_data.employees()[shown].zapid;
    m_data = std::move(data);
    m_from = from;
    m_to = to;

    // Clearing and filling the list moves its current index, and each move would start a rebuild
    // on a half-filled list. The block lasts to the end of the method, which is why rebuild is
    // called explicitly below.
    const QSignalBlocker block(cobZaposleni);
    cobZaposleni->clear();
    cobZaposleni->addItem(QStringLiteral("Svi zaposleni"));
    int select = 0;
    for (int i = 0; i < m_data.employees().size(); ++i) {
        const auto& e = m_data.employees()[i];
        // An employee without a name is listed by number, for example (17).
        cobZaposleni->addItem(e.name.isEmpty() ? QStringLiteral("(%1)").arg(e.zapid) : e.name);
        // If the remembered employee is not in the new data, the selection stays 0, all employees.
        if (e.zapid == keep) select = i + 1;
    }
    cobZaposleni->setCurrentIndex(select);
    rebuild();
}

// Takes an index into the data's employees, or -1 for all. The redraw comes through the list's
// signal, so asking for the employee already shown does nothing.
void PeriodChart::showEmployee(int employee)
{
    cobZaposleni->setCurrentIndex(employee + 1);
}

// The first entry stands for all employees, so entry 0 gives -1 and entry 3 gives employee 2. An
// empty list gives -2, so callers test for >= 0 rather than compare with -1.
int PeriodChart::shownEmployee() const
{
    return cobZaposleni->currentIndex() - 1;
}

// Collects labels, values and maxima in one pass over the months, then swaps them into the chart.
// Without months the axes fall back to 0 to 1 hours and 0 to 100 percent.
void PeriodChart::rebuild()
{
    const int employee = shownEmployee();
    const int monthCount = int(m_data.months().size());
    QStringList labels;
    QList<qreal> norm, worked;
    QList<QPointF> efficiency;
    double topHours = 0, topPercent = 0;
    for (int m = 0; m < monthCount; ++m) {
        // The year is part of the label because the category axis drops repeated names: January of
        // two years must give two categories.
        labels << m_data.months()[m].toString(QStringLiteral("MM.yyyy"));
        const ChartHours h = employee >= 0 ? m_data.cell(employee, m) : m_data.monthTotal(m);
        norm << h.normHours;
        worked << h.workedHours;
        topHours = std::max({topHours, h.normHours, h.workedHours});
        // A month without efficiency gets no point rather than a zero, and the line runs straight
        // from its neighbour to the next. Since x is the month's index, the later points keep
        // their places.
        if (h.hasEfficiency()) {
            efficiency << QPointF(m, h.efficiency());
            topPercent = std::max(topPercent, h.efficiency());
        }
    }
    m_months->clear();
    m_months->append(labels);
    // The sets are emptied and refilled instead of being made anew, because the hover connections
    // hang on these objects.
    normSet->remove(0, normSet->count());
    normSet->append(norm);
    workedSet->remove(0, workedSet->count());
    workedSet->append(worked);
    efficiencyLine->replace(efficiency);
    // The five percent leaves room above the tallest bar: 168 hours become 176.4 and the axis ends
    // at 200.
    m_hoursAxis->setRange(0, niceTop(topHours * 1.05));
    // The percent axis reaches at least 100, so low efficiency also looks low. A top of 120
    // becomes 126 and the axis ends at 200.
    m_percentAxis->setRange(0, niceTop(std::max(100.0, topPercent * 1.05)));
    // Up to 12 labels lie flat; from 13 on they stand upright to fit side by side.
    m_months->setLabelsAngle(monthCount > 12 ? -90 : 0);
    m_chart->setTitle(title());
    // The text described a month of the previous selection.
    lblVrednosti->clear();
}

// Takes the name from the list entry, so a nameless employee appears by number here too. The
// period is added when both dates are valid.
QString PeriodChart::title() const
{
    const int e = shownEmployee();
    QString who = QStringLiteral("Svi zaposleni");
    if (e >= 0 && e < m_data.employees().size()) who = cobZaposleni->itemText(e + 1);
    QString t = QStringLiteral("Norma i radni sati: %1").arg(who);
    if (m_from.isValid() && m_to.isValid())
        t += QStringLiteral(", %1 - %2")
                 .arg(m_from.toString(QStringLiteral("dd.MM.yyyy")),
                      m_to.toString(QStringLiteral("dd.MM.yyyy")));
    return t;
}

QString PeriodChart::valuesText(int month) const
{
    // The index may come from a rounded mouse position, so one outside the months gives an empty
    // text.
    if (month < 0 || month >= m_data.months().size()) return {};
    const int e = shownEmployee();
    const ChartHours h = e >= 0 ? m_data.cell(e, month) : m_data.monthTotal(month);
    QString text = QStringLiteral("%1: Norma sati %2, Radio sati %3")
                       .arg(m_data.months()[month].toString(QStringLiteral("MM.yyyy")), hours(h.normHours),
                            hours(h.workedHours));
    // Just %1 is a placeholder; the closing percent sign is printed as it stands.
    if (h.hasEfficiency())
        text += QStringLiteral(", Efikasnost %1 %").arg(QString::number(h.efficiency(), 'f', 1));
    return text;
}

// Leaving a month hides the tooltip, but the label below the chart keeps the last values until
// another month is hovered or the chart is rebuilt.
void PeriodChart::hoverMonth(int month, bool on)
{
    if (!on) {
        QToolTip::hideText();
        return;
    }
    const QString text = valuesText(month);
    lblVrednosti->setText(text);
    QToolTip::showText(QCursor::pos(), text, chartView);
}

// Expects a painter already begun on its device. Four percent stay free on each side: of a page
// 2000 wide, 80 go left and right and 1840 remain.
void PeriodChart::paintPage(QPainter& painter, const QRectF& page)
{
    // The chart as drawn on screen, scaled to the page with its proportions kept.
    QRectF target =
        page.adjusted(page.width() * 0.04, page.height() * 0.04, -page.width() * 0.04, -page.height() * 0.04);
    chartView->render(&painter, target, chartView->viewport()->rect(), Qt::KeepAspectRatio);
}

bool PeriodChart::savePng(const QString& path)
{
    // Grabs the view as it appears, so the picture's size follows the window's.
    if (chartView->grab().save(path, "PNG")) {
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return true;
    }
    m_prompt.error(QStringLiteral("Datoteka %1 nije sacuvana.").arg(QDir::toNativeSeparators(path)));
    return false;
}

bool PeriodChart::savePdf(const QString& path)
{
    QPdfWriter writer(path);
    writer.setTitle(title());
    writer.setCreator(QStringLiteral("Kelmora"));
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                     QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
    // Set before painting starts and before the page is measured, as the pixel size depends on it:
    // A4 landscape less 10 mm margins is 277 x 190 mm, about 3272 x 2244 pixels.
    writer.setResolution(300);
    QPainter painter;
    if (!painter.begin(&writer)) {
        m_prompt.error(QStringLiteral("Datoteka %1 nije sacuvana.").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    // The painter's origin is already the corner inside the margins, so the rectangle starts at
    // 0,0 and takes just the size of the printable area.
    paintPage(painter,
              QRectF(QPointF(0, 0), writer.pageLayout().paintRectPixels(writer.resolution()).size()));
    const bool ok = painter.end();
    // Like the workbooks, the saved pages are their owner's only.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return ok;
}

// Joins the period to the name in the working directory, as in Grafikon 20240101-20240331.png;
// without two valid dates the name stands alone.
QString PeriodChart::suggestedName(const QString& suffix) const
{
    QString name = QStringLiteral("Grafikon");
    if (m_from.isValid() && m_to.isValid())
        name += QStringLiteral(" %1-%2").arg(m_from.toString(QStringLiteral("yyyyMMdd")),
                                             m_to.toString(QStringLiteral("yyyyMMdd")));
    return QDir::current().filePath(name + suffix);
}

void PeriodChart::btnSacuvajPngClick()
{
    if (const auto path =
            m_prompt.saveFileName(QStringLiteral("Sacuvaj grafikon"), suggestedName(QStringLiteral(".png")),
                                  QStringLiteral("Slike PNG (*.png)")))
        savePng(*path);
}

void PeriodChart::btnSacuvajPdfClick()
{
    if (const auto path =
            m_prompt.saveFileName(QStringLiteral("Sacuvaj grafikon"), suggestedName(QStringLiteral(".pdf")),
                                  QStringLiteral("Dokumenti PDF (*.pdf)")))
        savePdf(*path);
}

void PeriodChart::btnStampajClick()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setDocName(title());
    runPrintPreview(
        printer, title(),
        [this](QPrinter* p) {
            QPainter painter;
            if (!painter.begin(p)) return;
            // The page is measured on the printer handed in at painting time, so the chart fits
            // the page settings in force then.
            paintPage(painter, QRectF(QPointF(0, 0), p->pageRect(QPrinter::DevicePixel).size()));
        },
        this, onPreviewShown);
}

} // namespace kel
