/*
 * Shows the grouping columns of a grid as a staircase of header-like chips and lets the mouse
 * change the grouping. chipRect() alone decides where a level lies, so painting, clicks and drops
 * agree. A press remembers the level, a move turns it into a drag, and the release sorts, moves or
 * removes it through the model. The levels are read from the model each time, and refresh() brings
 * size and picture up to date after a change.
 */
#include "workbench/GridGroupBox.h"

#include "workbench/GridHost.h"
#include "workbench/core/GridModel.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeader>

namespace kel
{

namespace
{
constexpr int kChipHeight = 22;
constexpr int kChipGap = 10;
constexpr int kBoxPad = 6;
} // namespace

GridGroupBox::GridGroupBox(GridHost* host, QWidget* parent) : QWidget(parent), m_host(host)
{
    setObjectName(QStringLiteral("groupByBox"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QApplication::palette().color(QPalette::Button).darker(108));
    setPalette(p);
}

int GridGroupBox::levels() const
{
    return int(m_host->model()->groupColumns().size());
}

QSize GridGroupBox::sizeHint() const
{
    // An empty box keeps the height of one level for its hint: 34 pixels. Each further level adds
    // its step of 4, so three levels need 42.
    const int n = std::max(1, levels());
    return {200, kBoxPad * 2 + kChipHeight + (n - 1) * 4};
}

// Adds up the widths of the chips before this one. With caption widths of 50 and 70, level 1
// starts at x = 6 + 50 + 24 + 10 = 90, at y = 10, and is 94 wide. A level past the last gets a
// width of 40.
QRect GridGroupBox::chipRect(int level) const
{
    const auto& cols = m_host->model()->groupColumns();
    const QFontMetrics fm(font());
    int x = kBoxPad;
    for (int i = 0; i < level && i < int(cols.size()); ++i)
        x += fm.horizontalAdvance(cols[size_t(i)]->caption()) + 24 + kChipGap;
    const int w = level < int(cols.size()) ? fm.horizontalAdvance(cols[size_t(level)]->caption()) + 24 : 40;
    return QRect(x, kBoxPad + level * 4, w, kChipHeight);
}

// Gives the place for a drop: before the first chip whose middle lies right of the position, or
// after the last one. Only the x position counts.
int GridGroupBox::levelAt(const QPoint& pos) const
{
    const int n = levels();
    for (int i = 0; i < n; ++i) {
        const QRect r = chipRect(i);
        if (pos.x() < r.center().x()) return i;
    }
    return n;
}

void GridGroupBox::refresh()
{
    // The height depends on the number of levels, so the layout has to ask for the size again; a
    // repaint alone would not do that.
    updateGeometry();
    update();
}

void GridGroupBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    GridModel* model = m_host->model();
    const auto& cols = model->groupColumns();
    const int n = int(cols.size());
    if (n == 0) {
        p.setPen(palette().color(QPalette::Disabled, QPalette::WindowText));
        p.drawText(rect().adjusted(kBoxPad, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, hintText());
        return;
    }
    for (int i = 0; i < n; ++i) {
        GridColumn* c = cols[size_t(i)];
        const QRect r = chipRect(i);
        QStyleOptionHeader opt;
        opt.initFrom(this);
        opt.rect = r;
        opt.text = c->caption();
        opt.textAlignment = Qt::AlignCenter;
        opt.sortIndicator = QStyleOptionHeader::None;
        // A level missing from the model's sorting keeps no arrow.
        for (const auto& s : model->sorting())
            if (s.first == c)
                opt.sortIndicator = s.second ? QStyleOptionHeader::SortDown : QStyleOptionHeader::SortUp;
        style()->drawControl(QStyle::CE_Header, &opt, &p, this);
        if (i > 0) {
            const QRect prev = chipRect(i - 1);
            p.setPen(palette().color(QPalette::WindowText));
            // Bridges the gap at the middle of the previous chip, which still meets the side of
            // the next one, as that lies only 4 pixels lower.
            p.drawLine(prev.right() + 1, prev.center().y(), r.left() - 1, prev.center().y());
        }
    }
}

void GridGroupBox::mousePressEvent(QMouseEvent* e)
{
    m_pressLevel = -1;
    m_dragging = false;
    if (e->button() != Qt::LeftButton) return;
    for (int i = 0; i < levels(); ++i)
        if (chipRect(i).contains(e->position().toPoint())) m_pressLevel = i;
    m_pressPos = e->position().toPoint();
}

void GridGroupBox::mouseMoveEvent(QMouseEvent* e)
{
    // Small movements below the platform's drag distance still count as a click. Once begun, a
    // drag stays one even if the mouse returns to its start.
    if (m_pressLevel >= 0 &&
        (e->position().toPoint() - m_pressPos).manhattanLength() >= QApplication::startDragDistance())
        m_dragging = true;
}

void GridGroupBox::mouseReleaseEvent(QMouseEvent* e)
{
    const int level = m_pressLevel;
    m_pressLevel = -1;
    GridModel* model = m_host->model();
    // The number of levels is checked again, since the grouping may have changed between press and
    // release.
    if (level < 0 || level >= levels()) return;
    GridColumn* col = model->groupColumns()[size_t(level)];
    if (!m_dragging) {
        // A click on a level turns its sort direction round.
        model->sortBy(col, model->sortedDescending(col) ? Qt::AscendingOrder : Qt::DescendingOrder, true);
        return;
    }
    m_dragging = false;
    const QPoint pos = e->position().toPoint();
    if (!rect().contains(pos)) {
        model->ungroup(col); // dragged out of the box: the level goes
        return;
    }
    int to = levelAt(pos);
    // levelAt() still counts the dragged chip, and places behind it move down by one when it
    // leaves. Level 0 of three dropped at the end gives 3 and becomes 2; a move to the front needs
    // no correction.
    if (to > level) --to;
    model->groupBy(col, to);
}

void GridGroupBox::contextMenuEvent(QContextMenuEvent* e)
{
    GridModel* model = m_host->model();
    for (int i = 0; i < levels(); ++i) {
        if (!chipRect(i).contains(e->pos())) continue;
        GridColumn* col = model->groupColumns()[size_t(i)];
        QMenu menu(this);
        QAction* remove = menu.addAction(QStringLiteral("Ukloni grupisanje po ovoj koloni"));
        QAction* all = menu.addAction(QStringLiteral("Ukloni sva grupisanja"));
        // exec() returns null when the menu is dismissed, which matches neither entry and changes
        // nothing.
        QAction* chosen = menu.exec(e->globalPos());
        if (chosen == remove)
            model->ungroup(col);
        else if (chosen == all)
            model->clearGrouping();
        return;
    }
}

} // namespace kel
