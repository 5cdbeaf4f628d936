/*
 * Paints the column sums in a strip whose cells follow the header of the grid's tree view.
 * cellRect() turns a header section into footer coordinates, and both painting and tooltips use
 * it, so they stay aligned when columns are moved, resized or scrolled. shownText() shortens a sum
 * to its cell, and a difference from the full text is what brings up the tooltip.
 */
#include "workbench/GridFooter.h"

#include "workbench/CellFit.h"
#include "workbench/GridHost.h"
#include "workbench/core/GridModel.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <QTreeView>

namespace kel
{

GridFooter::GridFooter(GridHost* host, QWidget* parent) : QWidget(parent), m_host(host)
{
    setObjectName(QStringLiteral("gridFooter"));
}

QSize GridFooter::sizeHint() const
{
    // Two lines of 15 pixels give a height of 36; the 6 extra pixels hold the borders and the text
    // margins.
    return {100, m_host->model()->footerLines() * fontMetrics().height() + 6};
}

void GridFooter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QColor face = QApplication::palette().color(QPalette::Button);
    p.fillRect(rect(), face);
    GridModel* model = m_host->model();
    QTreeView* tree = m_host->tableView();
    QHeaderView* h = tree->header();
    // Keeps columns that are scrolled partly out of view from painting beyond the sides of the
    // tree's viewport.
    p.setClipRect(QRect(tree->viewport()->x(), 0, tree->viewport()->width(), height()));
    for (int i = 0; i < model->columnCount(); ++i) {
        if (h->isSectionHidden(i)) continue;
        const QRect cell = cellRect(i);
        p.setPen(face.darker(130));
        p.drawLine(cell.topRight(), cell.bottomRight());
        const QString text = shownText(model->columnAt(i));
        if (text.isEmpty()) continue;
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(cell.adjusted(2, 2, -4, -2), Qt::AlignRight | Qt::AlignTop, text);
    }
}

// Section positions count from the viewport, so its offset inside the tree is added to reach
// footer coordinates.
QRect GridFooter::cellRect(int section) const
{
    QTreeView* tree = m_host->tableView();
    QHeaderView* h = tree->header();
    return QRect(tree->viewport()->x() + h->sectionViewportPosition(section), 1, h->sectionSize(section),
                 height() - 2);
}

QString GridFooter::shownText(const GridColumn* column) const
{
    GridModel* model = m_host->model();
    const int section = model->indexOfColumn(column);
    if (section < 0) return {};
    // The 6 pixels are the side margins of 2 and 4 used in paintEvent(): a cell of 100 leaves 94
    // for the text. The two places must change together.
    return CellFit::shown(model->footerText(column), fontMetrics(), cellRect(section).width() - 6, true);
}

bool GridFooter::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        GridModel* model = m_host->model();
        QHeaderView* h = m_host->tableView()->header();
        for (int i = 0; i < model->columnCount(); ++i) {
            if (h->isSectionHidden(i) || !cellRect(i).contains(help->pos())) continue;
            // A sum shown as "#" marks tells its whole value here.
            const QString full = model->footerText(model->columnAt(i));
            if (!full.isEmpty() && shownText(model->columnAt(i)) != full) {
                QToolTip::showText(help->globalPos(), full, this);
                return true;
            }
        }
        QToolTip::hideText();
        // Reached when no cell is hit or its sum is already shown whole. An older tooltip is
        // removed, and the event counts as handled, so QWidget's own tooltip handling is skipped.
        e->ignore();
        return true;
    }
    return QWidget::event(e);
}

} // namespace kel
