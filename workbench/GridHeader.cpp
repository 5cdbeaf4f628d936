/*
 * Draws a grid's column captions with an optional row of filter line edits under them, and turns a
 * header drag that leaves the strip vertically into a drop handed to the host. captionHeight()
 * gives the border between captions and filter row, on which sizing, editor placement and mouse
 * presses rely. Press, move and release share m_pressSection, m_pressPos and m_groupDrag; until a
 * group drag begins, moves go on to QHeaderView.
 */
#include "workbench/GridHeader.h"

#include "workbench/GridHost.h"
#include "workbench/core/GridModel.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTreeView>

namespace kel
{

namespace
{
constexpr int kFilterRowHeight = 22;
}

GridHeader::GridHeader(GridHost* host) : QHeaderView(Qt::Horizontal), m_host(host)
{
    setSectionsMovable(true);
    setFirstSectionMovable(true);
    setSectionsClickable(true);
    setHighlightSections(false);
    setStretchLastSection(false);
    setDefaultAlignment(Qt::Alignment(QFlag(Qt::AlignCenter | Qt::TextWordWrap)));
    setTextElideMode(Qt::ElideNone);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // A new width can wrap a caption onto more or fewer lines, so the editors are placed again and
    // the changed height hint is announced.
    connect(this, &QHeaderView::sectionResized, this, [this] {
        syncFilterEditors();
        updateGeometry();
    });
    connect(this, &QHeaderView::sectionMoved, this, [this] { syncFilterEditors(); });
    connect(this, &QHeaderView::geometriesChanged, this, [this] { syncFilterEditors(); });
}

// Height of the caption part: the tallest visible caption, wrapped at its section width less 8,
// plus 8 of padding, and at least one text line plus 8. A section 100 wide wraps at 92; text
// measuring 32 high then gives 40.
int GridHeader::captionHeight() const
{
    int h = fontMetrics().height() + 8;
    const QFontMetrics fm = fontMetrics();
    for (int i = 0; i < count(); ++i) {
        if (isSectionHidden(i)) continue;
        const QString text = model() ? model()->headerData(i, Qt::Horizontal).toString() : QString();
        const int w = std::max(8, sectionSize(i) - 8);
        const QRect r = fm.boundingRect(QRect(0, 0, w, 1000), Qt::AlignCenter | Qt::TextWordWrap, text);
        h = std::max(h, r.height() + 8);
    }
    return h;
}

QSize GridHeader::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    s.setHeight(captionHeight() + (m_filterRow ? kFilterRowHeight : 0));
    return s;
}

QSize GridHeader::sectionSizeFromContents(int logicalIndex) const
{
    QSize s = QHeaderView::sectionSizeFromContents(logicalIndex);
    s.setHeight(captionHeight());
    return s;
}

void GridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    QRect r = rect;
    if (m_filterRow) {
        // QRect::bottom() is top + height - 1, hence the + 1 below: in a section 62 high the
        // caption takes rows 0 to 39 and the filter strip starts at 40.
        r.setHeight(rect.height() - kFilterRowHeight);
        painter->fillRect(QRect(rect.left(), r.bottom() + 1, rect.width(), kFilterRowHeight),
                          palette().base());
    }
    QHeaderView::paintSection(painter, r, logicalIndex);
}

void GridHeader::setFilterRowVisible(bool on)
{
    if (m_filterRow == on) return;
    m_filterRow = on;
    syncFilterEditors();
    updateGeometry();
    // updateGeometries is a protected slot of the item view, so it is invoked by name.
    if (auto* tree = qobject_cast<QTreeView*>(parentWidget()))
        QMetaObject::invokeMethod(tree, "updateGeometries");
    viewport()->update();
}

QLineEdit* GridHeader::filterEditor(int section) const
{
    return section >= 0 && size_t(section) < m_editors.size() ? m_editors[size_t(section)] : nullptr;
}

void GridHeader::syncFilterEditors()
{
    GridModel* model = m_host->model();
    const int n = model->columnCount();
    // Editors are created once and kept. The vector index is the logical section, so a column
    // moved sideways keeps its editor. The connection holds model and col as plain pointers, which
    // must stay valid as long as the editor can be typed in.
    while (int(m_editors.size()) < n) {
        const int section = int(m_editors.size());
        auto* e = new QLineEdit(viewport());
        e->setFrame(false);
        GridColumn* col = model->columnAt(section);
        e->setObjectName(QStringLiteral("filterRow_") + col->objectName());
        connect(e, &QLineEdit::textEdited, this,
                [model, col](const QString& text) { model->setFilterRowText(col, text); });
        m_editors.push_back(e);
    }
    const int top = captionHeight();
    for (int i = 0; i < int(m_editors.size()); ++i) {
        QLineEdit* e = m_editors[size_t(i)];
        if (!m_filterRow || i >= count() || isSectionHidden(i)) {
            e->hide();
            continue;
        }
        e->setGeometry(sectionViewportPosition(i) + 1, top + 1, sectionSize(i) - 2, kFilterRowHeight - 2);
        e->show();
    }
}

void GridHeader::resizeEvent(QResizeEvent* e)
{
    QHeaderView::resizeEvent(e);
    syncFilterEditors();
}

void GridHeader::mousePressEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    if (m_filterRow && pos.y() >= captionHeight()) {
        e->ignore();
        return;
    }
    m_groupDrag = false;
    m_pressSection = e->button() == Qt::LeftButton ? logicalIndexAt(pos) : -1;
    m_pressPos = pos;
    QHeaderView::mousePressEvent(e);
}

void GridHeader::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    QWidget* view = m_host->hostWidget();
    if (m_pressSection >= 0 && (e->buttons() & Qt::LeftButton)) {
        const int margin = 4;
        if (!m_groupDrag && (pos.y() < -margin || pos.y() > height() + margin)) {
            // Leaving the header vertically: the column is being dragged towards the group-by box.
            QMouseEvent back(QEvent::MouseMove, m_pressPos, mapToGlobal(m_pressPos), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            // A move back to the press point leaves the base class with no displacement of its own
            // before the group drag takes over.
            QHeaderView::mouseMoveEvent(&back);
            m_groupDrag = true;
            m_dragLabel = new QLabel(m_host->model()->columnAt(m_pressSection)->caption(), view);
            m_dragLabel->setObjectName(QStringLiteral("gridDragLabel"));
            m_dragLabel->setFrameShape(QFrame::Box);
            m_dragLabel->setAutoFillBackground(true);
            m_dragLabel->adjustSize();
            m_dragLabel->show();
        }
        if (m_groupDrag) {
            // mapTo() requires the host widget to be an ancestor of this header.
            if (m_dragLabel) m_dragLabel->move(mapTo(view, pos) + QPoint(8, 8));
            return;
        }
    }
    QHeaderView::mouseMoveEvent(e);
}

void GridHeader::mouseReleaseEvent(QMouseEvent* e)
{
    if (m_groupDrag) {
        QWidget* view = m_host->hostWidget();
        const QPoint inView = mapTo(view, e->position().toPoint());
        GridColumn* col = m_host->model()->columnAt(m_pressSection);
        delete m_dragLabel;
        m_dragLabel = nullptr;
        m_groupDrag = false;
        // Finish the header's own press without a move or a click.
        const bool blocked = blockSignals(true);
        QMouseEvent back(QEvent::MouseButtonRelease, QPoint(-1000, m_pressPos.y()), mapToGlobal(m_pressPos),
                         Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        // The release lies at x = -1000, away from the pressed section, and goes out with signals
        // blocked, so no listener hears of a click or a move.
        QHeaderView::mouseReleaseEvent(&back);
        blockSignals(blocked);
        m_pressSection = -1;
        // The drag state is cleared and signals are restored before this call, so whatever the
        // host does to the columns meets an idle header.
        m_host->headerDropped(col, inView);
        return;
    }
    m_pressSection = -1;
    QHeaderView::mouseReleaseEvent(e);
}

} // namespace kel
