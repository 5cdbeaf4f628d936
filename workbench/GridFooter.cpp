#include "workbench/GridFooter.h"

#include "workbench/DataGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QTreeView>

namespace kel
{

GridFooter::GridFooter(GridHost* host, QWidget* parent) : QWidget(parent), m_host(host)
{
    setObjectName(QStringLiteral("gridFooter"));
}

QSize GridFooter::sizeHint() const
{
    return {100, m_host->model()->footerLines() * fontMetrics().height() + 6};
}

void GridFooter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QColor face = QApplication::palette().color(QPalette::Button);
    p.fillRect(rect(), face);
    GridModel* model = m_host->model();
    QTreeView* tree = m_host->view()->tableView();
    QHeaderView* h = tree->header();
    const int x0 = tree->viewport()->x();
    p.setClipRect(QRect(x0, 0, tree->viewport()->width(), height()));
    for (int i = 0; i < model->columnCount(); ++i) {
        if (h->isSectionHidden(i)) continue;
        const QRect cell(x0 + h->sectionViewportPosition(i), 1, h->sectionSize(i), height() - 2);
        const QString text = model->footerText(model->columnAt(i));
        p.setPen(face.darker(130));
        p.drawLine(cell.topRight(), cell.bottomRight());
        if (text.isEmpty()) continue;
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(cell.adjusted(2, 2, -4, -2), Qt::AlignRight | Qt::AlignTop, text);
    }
}

} // namespace kel
