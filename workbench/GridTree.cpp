/*
 * Handles the keyboard, mouse and painting of the grid's rows, and leaves dataset work to GridHost
 * and the kind of a row to GridModel. Keys and presses are tested here first and otherwise go on
 * to QTreeView. A changed current cell is passed to the host, which may put it back and call
 * moveRefused; the flag set there lasts until the running event ends, when the highlight is moved
 * back as well. Group rows have their own geometry, which the painting and the click test must
 * compute alike.
 */
#include "workbench/GridTree.h"

#include "data/core/DataSet.h"
#include "workbench/GridHeader.h"
#include "workbench/GridHost.h"
#include "workbench/core/GridModel.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScopeGuard>

namespace kel
{

GridTree::GridTree(GridHost* host, QWidget* parent)
    : QTreeView(parent), m_host(host), m_header(new GridHeader(host))
{
    // setHeader hands the header to the tree, which deletes it; m_header is just a typed pointer
    // to the same object.
    setHeader(m_header);
    // QTreeView then measures one row and uses its height for the rest, so a delegate must not
    // make some rows taller.
    setUniformRowHeights(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAlternatingRowColors(true);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    setRootIsDecorated(false);
    setItemsExpandable(true);
    setAllColumnsShowFocus(false);
    setIndentation(14);
    setFrameShape(QFrame::StyledPanel);
    QPalette p = palette();
    // Alternating rows are switched on above, but both colours are equal here, so no stripes show
    // under this palette.
    p.setColor(QPalette::AlternateBase, p.color(QPalette::Base));
    setPalette(p);
}

void GridTree::highlightRefusedRow()
{
    if (!m_moveRefused) return;
    // Cleared before selecting, so one refusal restores the highlight once.
    m_moveRefused = false;
    const QModelIndex cur = currentIndex();
    if (cur.isValid() && selectionModel())
        selectionModel()->select(cur, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void GridTree::keyPressEvent(QKeyEvent* e)
{
    // A refusal left over from a move made outside this key must not act on it.
    m_moveRefused = false;
    // The guard runs on every way out, including the early returns below, and after QTreeView has
    // made its own selection.
    const auto highlight = qScopeGuard([this] { highlightRefusedRow(); });
    const QModelIndex cur = currentIndex();
    GridModel* model = m_host->model();
    GridHost* view = m_host;
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (state() != EditingState) {
            // Expansion belongs to column 0 of a row, whatever column the current cell is in.
            if (cur.isValid() && model->kindOf(cur) == GridRowKind::Group)
                setExpanded(cur.siblingAtColumn(0), !isExpanded(cur.siblingAtColumn(0)));
            else
                m_host->moveToNextCell();
            e->accept();
            return;
        }
        break;
    case Qt::Key_Insert:
        if (e->modifiers() == Qt::NoModifier) {
            // A plain Insert is consumed even when inserting is off, so it never reaches the base
            // class.
            if (view->inserting()) m_host->appendFromKeyboard();
            e->accept();
            return;
        }
        break;
    case Qt::Key_Delete:
        if (e->modifiers() & Qt::ControlModifier) {
            m_host->deleteFromKeyboard();
            e->accept();
            return;
        }
        break;
    case Qt::Key_Escape:
        // With no pending edit in the dataset, Escape falls through to the usual handling of the
        // view.
        if (m_host->model()->dataSet() && m_host->model()->dataSet()->isEditing()) {
            view->navigate(GridHost::Nav::Cancel);
            e->accept();
            return;
        }
        break;
    case Qt::Key_Down:
        // Down appends just from the last row of an ungrouped grid. When the dataset is already in
        // the Insert state the key is swallowed, so holding it down does not add one new row after
        // another.
        if (view->appending() && e->modifiers() == Qt::NoModifier && cur.isValid() &&
            model->kindOf(cur) == GridRowKind::Data && !indexBelow(cur).isValid() && !model->grouped()) {
            DataSet* ds = m_host->model()->dataSet();
            if (ds && ds->state() != DataSet::State::Insert) m_host->appendFromKeyboard();
            e->accept();
            return;
        }
        break;
    default:
        break;
    }
    QTreeView::keyPressEvent(e);
}

QModelIndex GridTree::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex cur = currentIndex();
    if (cur.isValid() &&
        (action == MoveRight || action == MoveLeft || action == MoveNext || action == MovePrevious) &&
        m_host->model()->kindOf(cur) == GridRowKind::Data) {
        // Steps in the order shown, not in model order. With columns shown as 2, 0, 1 and column 0
        // not focusable, Right from column 2 lands in column 1.
        const QList<GridColumn*> cols = m_host->visibleColumnsInOrder();
        int at = -1;
        for (int i = 0; i < cols.size(); ++i)
            if (cols[i]->index() == cur.column()) at = i;
        const int step = (action == MoveRight || action == MoveNext) ? 1 : -1;
        for (int i = at + step; i >= 0 && i < cols.size(); i += step)
            if (cols[i]->isFocusable()) return cur.siblingAtColumn(cols[i]->index());
        // Nothing focusable on that side: the cell stays, and the cursor does not run over into
        // another row.
        return cur;
    }
    return QTreeView::moveCursor(action, modifiers);
}

void GridTree::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTreeView::currentChanged(current, previous);
    // The host may set the current index again from here, which re-enters this method; its
    // suppress counter ends the recursion.
    m_host->currentCellChanged(previous);
}

void GridTree::mouseDoubleClickEvent(QMouseEvent* e)
{
    QTreeView::mouseDoubleClickEvent(e);
    if (indexAt(e->position().toPoint()).isValid()) emit rowDoubleClicked();
}

void GridTree::mouseMoveEvent(QMouseEvent* e)
{
    QTreeView::mouseMoveEvent(e);
    // A press that is still held can select the row under the mouse as it moves, so the highlight
    // is restored after the base class here too.
    highlightRefusedRow();
}

void GridTree::mouseReleaseEvent(QMouseEvent* e)
{
    QTreeView::mouseReleaseEvent(e);
    highlightRefusedRow();
}

void GridTree::mousePressEvent(QMouseEvent* e)
{
    m_moveRefused = false;
    const auto highlight = qScopeGuard([this] { highlightRefusedRow(); });
    const QModelIndex at = indexAt(e->position().toPoint());
    // A group row spans the row from the first column shown, which holds its expand mark. The item view
    // looks for the mark of a spanned row in the first column of the model only, which may be hidden (a
    // grouped column is): the mark is found here.
    if (e->button() == Qt::LeftButton && at.isValid() && m_host->model()->kindOf(at) == GridRowKind::Group &&
        treePosition() >= 0) {
        // Counts the groups above this one. With an indentation of 14, a second-level group has
        // depth 1 and its mark covers pixels 14 to 27 from the left edge of the first shown
        // column. drawGroupRow must draw it in that same place.
        int depth = 0;
        for (QModelIndex p = at.parent(); p.isValid(); p = p.parent())
            ++depth;
        const QRect row = visualRect(at.siblingAtColumn(treePosition()));
        const int firstShown = header()->sectionViewportPosition(treePosition());
        const QRect mark(firstShown + depth * indentation(), row.y(), indentation(), row.height());
        if (mark.contains(e->position().toPoint())) {
            // Returns before the base class sees the press, so opening or closing a group does not
            // move the current cell.
            setExpanded(at.siblingAtColumn(0), !isExpanded(at.siblingAtColumn(0)));
            e->accept();
            return;
        }
    }
    QTreeView::mousePressEvent(e);
    if (m_moveRefused) return; // the current cell stays on the refused row
    GridHost* view = m_host;
    if (at.isValid() && !m_host->model()->columnAt(at.column())->isFocusable()) {
        // A column that cannot take the focus: the row is focused, the focus stays in a focusable cell.
        const QModelIndex cur = currentIndex();
        GridColumn* keep = view->focusedColumn();
        if (keep && keep->isFocusable() && cur.isValid()) return;
        for (GridColumn* c : view->visibleColumnsInOrder())
            if (c->isFocusable()) {
                // NoUpdate keeps the row selection that the press has just made; only the current
                // cell moves.
                selectionModel()->setCurrentIndex(at.siblingAtColumn(c->index()),
                                                  QItemSelectionModel::NoUpdate);
                break;
            }
    }
}

bool GridTree::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    if (index.isValid() && !m_host->model()->columnAt(index.column())->isFocusable()) return false;
    return QTreeView::edit(index, trigger, event);
}

void GridTree::paintEvent(QPaintEvent* e)
{
    QTreeView::paintEvent(e);
    if (model() && model()->rowCount() == 0) {
        QPainter p(viewport());
        p.setPen(palette().color(QPalette::Disabled, QPalette::Text));
        p.drawText(viewport()->rect().adjusted(0, 8, 0, 0), Qt::AlignHCenter | Qt::AlignTop,
                   GridHost::emptyText());
    }
}

void GridTree::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (m_host->model()->kindOf(index) == GridRowKind::Group)
        drawGroupRow(painter, option, index);
    else
        QTreeView::drawRow(painter, option, index);
    // Grid lines in the button-face colour.
    painter->save();
    // Drawn after the row so its background cannot cover the line; save and restore keep the pen
    // from leaking into the next row.
    painter->setPen(QApplication::palette().color(QPalette::Button).darker(110));
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->restore();
}

void GridTree::drawGroupRow(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const
{
    // The item view draws a row spanning the columns from the first column of the model only, and nothing
    // when that column is hidden (a grouped column is) or from where it was moved to. A group row spans
    // the columns shown, from the first one, which holds the expand mark.
    QHeaderView* h = header();
    // Walks the header in visual order, so first and last are the outer columns as the user sees
    // them, stored as logical numbers.
    int first = -1, last = -1;
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        if (logical < 0 || h->isSectionHidden(logical)) continue;
        if (first < 0) first = logical;
        last = logical;
    }
    if (first < 0) return;
    const int left = h->sectionViewportPosition(first);
    const int right = h->sectionViewportPosition(last) + h->sectionSize(last);
    int depth = rootIsDecorated() ? 1 : 0;
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
        ++depth;
    // With decorated roots a second-level group has depth 2, so 28 pixels at an indentation of 14
    // are kept for branches, the last 14 of them for its own mark.
    const int marks = depth * indentation();
    const QRect row(left, option.rect.y(), right - left, option.rect.height());
    drawBranches(painter, QRect(left, row.y(), marks, row.height()), index.siblingAtColumn(first));
    QStyleOptionViewItem opt = option;
    opt.rect = row.adjusted(marks, 0, 0, 0);
    // Rows are selected whole, so column 0 speaks for the row; the state is set or cleared
    // explicitly instead of relying on the option passed in.
    if (selectionModel() && selectionModel()->isSelected(index.siblingAtColumn(0)))
        opt.state |= QStyle::State_Selected;
    else
        opt.state &= ~QStyle::State_Selected;
    itemDelegate()->paint(painter, opt, index.siblingAtColumn(first));
}

void GridTree::scrollContentsBy(int dx, int dy)
{
    QTreeView::scrollContentsBy(dx, dy);
    // The host repaints what stands beside the rows; the flag tells it whether columns moved too.
    m_host->scrolled(dx != 0);
}

} // namespace kel
