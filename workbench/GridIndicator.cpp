/*
 * Paints the strip beside the rows that marks the current row of the host's item view with a
 * symbol taken from the dataset's state. Nothing is cached: position and state are read again at
 * each paint, so the strip has to be repainted when the current row, the scroll position or the
 * state changes.
 */
#include "workbench/GridIndicator.h"

#include "data/core/DataSet.h"
#include "workbench/GridHost.h"
#include "workbench/core/GridModel.h"

#include <QApplication>
#include <QPainter>
#include <QTreeView>

namespace kel
{

GridIndicator::GridIndicator(GridHost* host, QWidget* parent) : QWidget(parent), m_host(host)
{
    setObjectName(QStringLiteral("rowIndicator"));
    setFixedWidth(12);
}

void GridIndicator::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QApplication::palette().color(QPalette::Button));
    QWidget* view = m_host->hostWidget();
    QTreeView* tree = m_host->tableView();
    const QModelIndex cur = tree->currentIndex();
    if (!cur.isValid()) return;
    const QRect r = tree->visualRect(cur);
    if (!r.isValid()) return;
    // y() is relative to the parent, so this holds while the strip is a direct child of the host
    // widget. A row at 40 in a viewport 60 down, with the strip at 30, is drawn at 70.
    const int top = tree->viewport()->mapTo(view, QPoint(0, r.top())).y() - y();
    const QRect row(0, top, width(), r.height());
    const int vpTop = tree->viewport()->mapTo(view, QPoint(0, 0)).y() - y();
    if (row.bottom() < vpTop) return;
    p.setClipRect(QRect(0, vpTop, width(), height() - vpTop));
    p.setPen(palette().color(QPalette::WindowText));
    p.setBrush(palette().color(QPalette::WindowText));
    DataSet* ds = m_host->model()->dataSet();
    const QPoint c = row.center();
    if (ds && ds->state() == DataSet::State::Insert) {
        p.drawText(row, Qt::AlignCenter, QStringLiteral("*"));
    } else if (ds && ds->state() == DataSet::State::Edit) {
        p.drawText(row, Qt::AlignCenter, QStringLiteral("I"));
    } else {
        const QPoint tri[3] = {QPoint(c.x() - 2, c.y() - 4), QPoint(c.x() + 2, c.y()),
                               QPoint(c.x() - 2, c.y() + 4)};
        p.drawPolygon(tri, 3);
    }
}

} // namespace kel
