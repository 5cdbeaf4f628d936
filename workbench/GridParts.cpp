/*
 * Holds the working parts of a grid around one GridView: the item model, header, tree, delegate,
 * group-by box, footer, row indicator and navigator. GridModel turns the engine's flat record
 * order and group nodes into a tree of rows, which GridTree shows and GridDelegate paints and
 * edits. Edited values go back through GridView::setCellValue, and sorting and grouping through
 * the view as well. The header, box and footer share the view's lists of group columns, sort
 * columns and summaries, and the footer and indicator take their positions from the tree.
 */
#include "workbench/GridParts.h"

#include "kernel/core/Prompt.h"
#include "data/core/DataSet.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolButton>
#include <algorithm>

namespace kel
{

namespace
{

bool isNumericKind(FieldKind k)
{
    return k == FieldKind::Int16 || k == FieldKind::Int32 || k == FieldKind::Int64 ||
           k == FieldKind::Double || k == FieldKind::Decimal;
}

QColor buttonFace()
{
    return QApplication::palette().color(QPalette::Button);
}

} // namespace

// =====================================================================================================
// GridModel

GridModel::GridModel(GridView* view) : QAbstractItemModel(view), m_view(view) {}

// Finds the node an index stands for. An index stores the node that contains its row, not the
// row's own node, so the row is looked up among that container's subgroups. The invalid index
// stands for the root; a record or footer row has no node and gives null.
GroupNode* GridModel::nodeFor(const QModelIndex& parent) const
{
    if (!parent.isValid()) return const_cast<GroupNode*>(m_engine.root());
    auto* p = static_cast<GroupNode*>(parent.internalPointer());
    if (!p || !m_engine.hasSubgroups(p) || parent.row() >= int(p->groups.size())) return nullptr;
    return p->groups[size_t(parent.row())].get();
}

bool GridModel::hasGroupFooters() const
{
    for (const SummaryItem& s : m_view->m_summaries)
        if (s.group) return true;
    return false;
}

// Tells whether a node ends with a footer row. Nodes with subgroups are asked too, not just the
// innermost ones; a node with a negative level gets none.
bool GridModel::leafHasFooter(const GroupNode* node) const
{
    return node->level >= 0 && hasGroupFooters();
}

// Stores the containing node as the internal pointer, on which kindOf(), recordOf(), groupOf() and
// parent() rely. Children hang under column 0 alone, as Qt's tree models expect, and the footer
// row counts as a valid row.
QModelIndex GridModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= columnCount() || (parent.isValid() && parent.column() != 0))
        return {};
    GroupNode* n = nodeFor(parent);
    if (!n || row >= rowCount(parent)) return {};
    return createIndex(row, column, n);
}

// The internal pointer is the node holding the child, so the parent index is that node's own row
// inside its parent. Rows held by the root are top level and have no parent.
QModelIndex GridModel::parent(const QModelIndex& child) const
{
    if (!child.isValid()) return {};
    auto* p = static_cast<GroupNode*>(child.internalPointer());
    if (!p || p == m_engine.root() || !p->parent) return {};
    return createIndex(p->row, 0, p->parent);
}

// Ungrouped, the rows are the engine's order under the invalid index. Grouped, a node has its
// subgroups or its records plus one footer row if any summary is a group summary: a group of 3
// records then reports 4 rows, and row 3 is the footer.
int GridModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != 0) return 0;
    if (!m_engine.grouped()) return parent.isValid() ? 0 : int(m_engine.order().size());
    if (parent.isValid() && kindOf(parent) != GridRowKind::Group) return 0;
    const GroupNode* n = nodeFor(parent);
    if (!n) return 0;
    const int footer = leafHasFooter(n) ? 1 : 0;
    if (m_engine.hasSubgroups(n)) return int(n->groups.size()) + footer;
    return n->recordCount() + footer;
}

int GridModel::columnCount(const QModelIndex& parent) const
{
    Q_UNUSED(parent)
    return m_view->columnCount();
}

bool GridModel::hasChildren(const QModelIndex& parent) const
{
    if (!parent.isValid()) return rowCount(parent) > 0;
    // Answered from the row kind, without counting what the group holds.
    return m_engine.grouped() && parent.column() == 0 && kindOf(parent) == GridRowKind::Group;
}

// The kind follows from the container and the row number: rows below the count of subgroups or
// records are groups or data, and the row after them is the footer. Without grouping each row is
// data.
GridRowKind GridModel::kindOf(const QModelIndex& index) const
{
    if (!m_engine.grouped()) return GridRowKind::Data;
    auto* p = static_cast<GroupNode*>(index.internalPointer());
    if (!p) return GridRowKind::Data;
    if (m_engine.hasSubgroups(p))
        return index.row() < int(p->groups.size()) ? GridRowKind::Group : GridRowKind::GroupFooter;
    return index.row() < p->recordCount() ? GridRowKind::Data : GridRowKind::GroupFooter;
}

// Translates a row into a dataset record in two steps: the node's begin plus the row gives the
// position in the flat order, and the order gives the record. With begin 10 and row 2 the record
// is order()[12]. Group and footer rows, and positions past the end, give -1.
int GridModel::recordOf(const QModelIndex& index) const
{
    if (!index.isValid() || kindOf(index) != GridRowKind::Data) return -1;
    auto* p = static_cast<GroupNode*>(index.internalPointer());
    const size_t pos = size_t(p->begin + index.row());
    return pos < m_engine.order().size() ? m_engine.order()[pos] : -1;
}

GroupNode* GridModel::groupOf(const QModelIndex& index) const
{
    if (!index.isValid() || !m_engine.grouped()) return nullptr;
    auto* p = static_cast<GroupNode*>(index.internalPointer());
    switch (kindOf(index)) {
    case GridRowKind::Group:
        // A group row stands for a child of its container, whereas a footer row lies inside the
        // group it sums up, so there the container itself is the answer.
        return p->groups[size_t(index.row())].get();
    case GridRowKind::GroupFooter:
        return p;
    default:
        return nullptr;
    }
}

QModelIndex GridModel::indexOfGroup(const GroupNode* node, int column) const
{
    if (!node || !node->parent) return {};
    return createIndex(node->row, column, node->parent);
}

void GridModel::buildPositions() const
{
    // Sized by the records the order holds: after a row went from the dataset, its record is still here.
    const auto& order = m_engine.order();
    // Inverts the order so that a record's position is found without a search; -1 marks a record
    // that is not in the order. An order of 4, 0, 2 gives the table 1, -1, 2, -1, 0.
    int size = 0;
    for (int r : order)
        size = std::max(size, r + 1);
    m_positionOf.assign(size_t(size), -1);
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i] >= 0) m_positionOf[size_t(order[i])] = int(i);
    m_positionsValid = true;
}

QModelIndex GridModel::indexOfRecord(int record, int column) const
{
    if (column < 0 || column >= columnCount()) return {};
    // The table is rebuilt on demand. Whatever changes the order has to clear m_positionsValid, or
    // records would be looked up at old positions.
    if (!m_positionsValid) buildPositions();
    if (record < 0 || size_t(record) >= m_positionOf.size()) return {};
    const int pos = m_positionOf[size_t(record)];
    if (pos < 0) return {};
    const GroupNode* n = m_engine.root();
    while (!n->groups.empty()) {
        // Goes down the tree by position: the first group beginning after pos is found, and the
        // one before it holds pos. With groups beginning at 0, 5 and 9, position 7 falls into the
        // second group, as row 2 if that group has no subgroups. The groups must be in ascending
        // order of begin.
        auto it = std::upper_bound(n->groups.begin(), n->groups.end(), pos,
                                   [](int p, const std::unique_ptr<GroupNode>& g) { return p < g->begin; });
        if (it == n->groups.begin()) return {};
        n = std::prev(it)->get();
    }
    return createIndex(pos - n->begin, column, const_cast<GroupNode*>(n));
}

// Builds "column : value" from the one record the engine names for the group. Dates are written as
// coarsely as they are grouped, so a month group shows month and year instead of that record's own
// day. A level beyond the present group columns gives an empty text.
QString GridModel::groupCaption(const GroupNode* node) const
{
    if (!node || node->level < 0 || node->level >= int(m_view->m_groupCols.size())) return {};
    GridColumn* c = m_view->m_groupCols[size_t(node->level)];
    const int record = m_engine.groupRecord(node);
    QString text;
    const DataSet* ds = m_engine.dataSet();
    const int f = c->fieldIndex();
    if (ds && f >= 0 && (ds->field(f).kind == FieldKind::Timestamp || ds->field(f).kind == FieldKind::Date)) {
        const Value v = ds->cell(record, f);
        // A group of empty dates keeps its column caption and shows nothing after the colon.
        if (v.isNull()) {
            text.clear();
        } else {
            const QDate d = v.toDate();
            const QLocale loc;
            switch (c->dateGrouping()) {
            case DateGroupMode::Date:
                text = loc.toString(d, QLocale::ShortFormat);
                break;
            case DateGroupMode::Month:
                text = loc.toString(d, QStringLiteral("MMMM yyyy"));
                break;
            case DateGroupMode::Year:
                text = QString::number(d.year());
                break;
            case DateGroupMode::Hour:
                // The hour is padded to two digits: 9 becomes 09:00.
                text = QStringLiteral("%1:00").arg(v.toDateTime().time().hour(), 2, 10, QLatin1Char('0'));
                break;
            case DateGroupMode::Relative: {
                const RelativeRange r = m_engine.relativeRange(node->level, v.wallMs());
                // In relative grouping a range of a single day is labelled with that date, the
                // others with the caption of the range.
                text = r == RelativeRange::OwnDay ? loc.toString(d, QLocale::ShortFormat)
                                                  : relativeRangeCaption(r);
                break;
            }
            case DateGroupMode::Default:
            case DateGroupMode::DateTime:
                text = c->displayText(record);
                break;
            }
        }
    } else {
        text = c->displayText(record);
    }
    return c->caption() + QStringLiteral(" : ") + text;
}

QString GridModel::summaryText(const SummaryItem& item, const Value& v) const
{
    if (v.isNull()) return {};
    QString pattern = item.format;
    // An item without a format borrows its column's, except for a count, which is a number of rows
    // and not a value of the column. For other kinds item.column must therefore be set when the
    // format is empty.
    if (pattern.isEmpty() && item.kind != SummaryKind::Count) pattern = item.column->effectiveFormat();
    const QLocale loc;
    switch (v.type()) {
    case Value::Type::Int:
        return pattern.isEmpty() ? QString::number(v.toInt()) : formatNumber(double(v.toInt()), pattern, loc);
    case Value::Type::Double:
        return formatNumber(v.toDouble(), pattern, loc);
    case Value::Type::Decimal:
        return formatDecimal(v.decimal().units, v.decimal().scale, pattern, loc);
    case Value::Type::Date:
    case Value::Type::Timestamp:
        return formatDateTime(v.toDateTime(), pattern, loc);
    default:
        return v.toString();
    }
}

// Collects the column's group summaries, one to a line, in the order of the view's list.
QString GridModel::groupFooterText(const GroupNode* node, GridColumn* column) const
{
    QStringList parts;
    size_t gi = 0;
    for (const SummaryItem& s : m_view->m_summaries) {
        if (!s.group) continue;
        if (s.column == column && gi < node->sums.size()) parts << summaryText(s, node->sums[gi]);
        // The node's sums cover the group summaries alone, so gi advances for each of these,
        // whatever its column, and skips the others. With a grand total, a group sum on A and a
        // group sum on B in the list, B reads sums[1].
        ++gi;
    }
    return parts.join(QLatin1Char('\n'));
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() >= m_view->columnCount()) return {};
    GridColumn* col = m_view->columnAt(index.column());
    const GridRowKind kind = kindOf(index);
    // Kind and level are answered ahead of the switch, so they are available for group and footer
    // rows as well as for records.
    if (role == KindRole) return int(kind);
    if (role == LevelRole) {
        auto* p = static_cast<GroupNode*>(index.internalPointer());
        // A record lies one level deeper than the node holding it; a group and its footer both
        // report the group's level.
        return kind == GridRowKind::Data ? p->level + 1 : (groupOf(index) ? groupOf(index)->level : 0);
    }
    switch (kind) {
    case GridRowKind::Data: {
        const int record = recordOf(index);
        const DataSet* ds = m_engine.dataSet();
        // The order can still name a record whose row has already left the dataset, so the record
        // is checked against rowCount() before a cell is read.
        if (record < 0 || !ds || record >= ds->rowCount()) return {};
        switch (role) {
        case RecordRole:
            return record;
        case Qt::DisplayRole:
            // A check box column gives no text, as its value is shown through the check state
            // instead.
            return col->editor() == EditorKind::CheckBox ? QVariant() : QVariant(col->displayText(record));
        case Qt::CheckStateRole:
            if (col->editor() != EditorKind::CheckBox || col->fieldIndex() < 0) return {};
            return ds->cell(record, col->fieldIndex()).toInt() == 1 ? Qt::Checked : Qt::Unchecked;
        case Qt::TextAlignmentRole: {
            const int f = col->fieldIndex();
            // Numbers go to the right, unless the column shows something other than the number
            // itself, as lookups and passwords do.
            const bool right = f >= 0 && isNumericKind(ds->field(f).kind) &&
                               col->editor() != EditorKind::Lookup && col->editor() != EditorKind::Password;
            return int((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        }
        default:
            return {};
        }
    }
    case GridRowKind::Group:
        if (role == Qt::DisplayRole && index.column() == 0) return groupCaption(groupOf(index));
        if (role == Qt::FontRole) {
            QFont f = QApplication::font();
            f.setBold(true);
            return f;
        }
        return {};
    case GridRowKind::GroupFooter:
        if (role == Qt::DisplayRole) return groupFooterText(groupOf(index), col);
        if (role == Qt::TextAlignmentRole) return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case GridRowKind::Footer:
        return {};
    }
    return {};
}

// Writes through the view, whose result is returned. Group and footer rows have no record and are
// refused. A check becomes 1 or 0, and edited text must pass GridDelegate::parseText() first; text
// that cannot be read leaves the cell as it was.
bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const int record = recordOf(index);
    if (record < 0) return false;
    GridColumn* col = m_view->columnAt(index.column());
    if (role == Qt::CheckStateRole) {
        const bool on = value.toInt() == Qt::Checked;
        return m_view->setCellValue(record, col, Value::fromInt(on ? 1 : 0));
    }
    if (role == Qt::EditRole) {
        const DataSet* ds = m_engine.dataSet();
        if (!ds || col->fieldIndex() < 0) return false;
        Value v;
        if (!GridDelegate::parseText(ds->field(col->fieldIndex()), value.toString(), v)) return false;
        return m_view->setCellValue(record, col, v);
    }
    return false;
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || index.column() >= m_view->columnCount()) return Qt::NoItemFlags;
    switch (kindOf(index)) {
    case GridRowKind::Data: {
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
        GridColumn* col = m_view->columnAt(index.column());
        // A cell can be changed when the view is in editing mode and the column is editable,
        // focusable and bound to a field. Check box columns become checkable and not editable,
        // since createEditor() has no widget for them.
        if (m_view->editing() && col->isEditable() && col->isFocusable() && col->fieldIndex() >= 0) {
            if (col->editor() == EditorKind::CheckBox)
                f |= Qt::ItemIsUserCheckable;
            else
                f |= Qt::ItemIsEditable;
        }
        return f;
    }
    case GridRowKind::Group:
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    default:
        return Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_view->columnCount()) return {};
    if (role == Qt::DisplayRole) return m_view->columnAt(section)->caption();
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter | Qt::TextWordWrap);
    return {};
}

// Runs a change of order or grouping inside a model reset. Indexes carry raw GroupNode pointers,
// so a change that rebuilds the nodes outside a reset would leave views holding indexes to dead
// nodes.
void GridModel::resetWith(const std::function<void()>& change)
{
    beginResetModel();
    change();
    // Cleared before endResetModel(), because views react to that signal at once and may ask for
    // positions.
    m_positionsValid = false;
    endResetModel();
}

// Announces the new row at the end of the top level, so it fits the model only while the grid is
// ungrouped, where rows and positions in the order are the same.
void GridModel::appendRecord(int record)
{
    const int n = int(m_engine.order().size());
    beginInsertRows({}, n, n);
    m_engine.recordAppended(record);
    m_positionsValid = false;
    endInsertRows();
}

void GridModel::removeRecord(int record)
{
    if (!m_positionsValid) buildPositions();
    // The position is taken before the engine drops the record, since beginRemoveRows() has to
    // name the row while it still exists. Like appendRecord(), this uses the flat position as a
    // top-level row.
    const int pos = (record >= 0 && size_t(record) < m_positionOf.size()) ? m_positionOf[size_t(record)] : -1;
    if (pos >= 0) {
        beginRemoveRows({}, pos, pos);
        m_engine.recordRemoved(record);
        m_positionsValid = false;
        endRemoveRows();
    } else {
        // A record that is not shown still has to leave the engine, but no row is announced as
        // removed.
        m_engine.recordRemoved(record);
        m_positionsValid = false;
    }
}

// Reports the whole row as changed; a record that is not shown is passed over.
void GridModel::changeRecord(int record)
{
    const QModelIndex first = indexOfRecord(record, 0);
    if (first.isValid()) emit dataChanged(first, first.siblingAtColumn(columnCount() - 1));
}

// =====================================================================================================
// GridHeader

namespace
{
constexpr int kFilterRowHeight = 22;
}

GridHeader::GridHeader(GridView* view) : QHeaderView(Qt::Horizontal), m_view(view)
{
    setSectionsMovable(true);
    setFirstSectionMovable(true);
    setSectionsClickable(true);
    setHighlightSections(false);
    setStretchLastSection(false);
    // Centred, wrapped captions without eliding: captionHeight() measures with the same flags, so
    // drawing and measuring must be changed together.
    setDefaultAlignment(Qt::Alignment(QFlag(Qt::AlignCenter | Qt::TextWordWrap)));
    setTextElideMode(Qt::ElideNone);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QHeaderView::sectionResized, this, [this] {
        syncFilterEditors();
        updateGeometry();
    });
    connect(this, &QHeaderView::sectionMoved, this, [this] { syncFilterEditors(); });
    connect(this, &QHeaderView::geometriesChanged, this, [this] { syncFilterEditors(); });
}

int GridHeader::captionHeight() const
{
    // Starts from one line, so an empty header or one with blank captions still has a usable
    // height.
    int h = fontMetrics().height() + 8;
    const QFontMetrics fm = fontMetrics();
    for (int i = 0; i < count(); ++i) {
        if (isSectionHidden(i)) continue;
        const QString text = model() ? model()->headerData(i, Qt::Horizontal).toString() : QString();
        // The floor of 8 keeps the wrapping width positive for a section squeezed below 16 pixels.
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
    // Caption part only: sizeHint() adds the filter row once for the whole header.
    s.setHeight(captionHeight());
    return s;
}

void GridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    QRect r = rect;
    if (m_filterRow) {
        // The base class is given the shortened rectangle, so caption and sort arrow are centred
        // above the filter strip and not across it.
        r.setHeight(rect.height() - kFilterRowHeight);
        painter->fillRect(QRect(rect.left(), r.bottom() + 1, rect.width(), kFilterRowHeight),
                          palette().base());
    }
    QHeaderView::paintSection(painter, r, logicalIndex);
}

void GridHeader::setFilterRowVisible(bool on)
{
    // Asking for the present state does nothing, which spares a layout pass of the tree.
    if (m_filterRow == on) return;
    m_filterRow = on;
    syncFilterEditors();
    updateGeometry();
    if (auto* tree = qobject_cast<QTreeView*>(parentWidget()))
        QMetaObject::invokeMethod(tree, "updateGeometries");
    viewport()->update();
}

QLineEdit* GridHeader::filterEditor(int section) const
{
    return section >= 0 && size_t(section) < m_editors.size() ? m_editors[size_t(section)] : nullptr;
}

// Creates the editors still lacking and places them all under their sections. It runs after
// resizing, moving, hiding and scrolling of columns, as the editors are plain children of the
// viewport that do not follow the sections by themselves.
void GridHeader::syncFilterEditors()
{
    const int n = m_view->columnCount();
    while (int(m_editors.size()) < n) {
        const int section = int(m_editors.size());
        auto* e = new QLineEdit(viewport());
        e->setFrame(false);
        GridColumn* col = m_view->columnAt(section);
        e->setObjectName(QStringLiteral("filterRow_") + col->objectName());
        // textEdited comes from typing alone, so text set by the program does not filter. The
        // lambda keeps the column itself, not its number.
        connect(e, &QLineEdit::textEdited, this,
                [this, col](const QString& text) { m_view->setFilterRowText(col, text); });
        m_editors.push_back(e);
    }
    const int top = captionHeight();
    for (int i = 0; i < int(m_editors.size()); ++i) {
        QLineEdit* e = m_editors[size_t(i)];
        // The header can have fewer sections than there are editors; those without a section are
        // hidden, as no position can be asked for them.
        if (!m_filterRow || i >= count() || isSectionHidden(i)) {
            e->hide();
            continue;
        }
        // Inset by one pixel: a section at x 40, 100 wide, under captions 40 high gets an editor
        // at 41, 41 that is 98 wide and 20 high.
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
    // Presses in the filter strip do not reach the base class, so they cannot sort, resize or move
    // a column.
    if (m_filterRow && pos.y() >= captionHeight()) {
        e->ignore();
        return;
    }
    m_groupDrag = false;
    // Stays -1 for other buttons and for a press beyond the last section, and mouseMoveEvent()
    // then never starts a group drag.
    m_pressSection = e->button() == Qt::LeftButton ? logicalIndexAt(pos) : -1;
    m_pressPos = pos;
    QHeaderView::mousePressEvent(e);
}

void GridHeader::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    if (m_pressSection >= 0 && (e->buttons() & Qt::LeftButton)) {
        const int margin = 4;
        // The margin of 4 keeps a slightly unsteady sideways drag a column move. In a header 40
        // high, the group drag starts at y = -5 or y = 45.
        if (!m_groupDrag && (pos.y() < -margin || pos.y() > height() + margin)) {
            // Leaving the header vertically: the column is being dragged towards the group-by box.
            QMouseEvent back(QEvent::MouseMove, m_pressPos, mapToGlobal(m_pressPos), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QHeaderView::mouseMoveEvent(&back);
            m_groupDrag = true;
            // The label is a child of the grid and not of the header, so it can be seen outside
            // the header strip.
            m_dragLabel = new QLabel(m_view->columnAt(m_pressSection)->caption(), m_view);
            m_dragLabel->setObjectName(QStringLiteral("gridDragLabel"));
            m_dragLabel->setFrameShape(QFrame::Box);
            m_dragLabel->setAutoFillBackground(true);
            m_dragLabel->adjustSize();
            m_dragLabel->show();
        }
        if (m_groupDrag) {
            if (m_dragLabel) m_dragLabel->move(mapTo(m_view, pos) + QPoint(8, 8));
            // Once the group drag has begun, the base class gets no more moves, even if the
            // pointer comes back into the header.
            return;
        }
    }
    QHeaderView::mouseMoveEvent(e);
}

void GridHeader::mouseReleaseEvent(QMouseEvent* e)
{
    if (m_groupDrag) {
        const QPoint inView = mapTo(m_view, e->position().toPoint());
        // Read while m_pressSection is still set; it is reset further down.
        GridColumn* col = m_view->columnAt(m_pressSection);
        delete m_dragLabel;
        m_dragLabel = nullptr;
        m_groupDrag = false;
        // Finish the header's own press without a move or a click.
        const bool blocked = blockSignals(true);
        QMouseEvent back(QEvent::MouseButtonRelease, QPoint(-1000, m_pressPos.y()), mapToGlobal(m_pressPos),
                         Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QHeaderView::mouseReleaseEvent(&back);
        blockSignals(blocked);
        // Reset before grouping, since groupBy() can change the columns this number refers to.
        m_pressSection = -1;
        GridGroupBox* box = m_view->m_groupBox;
        // A drop groups only inside the visible box; let go elsewhere, the column stays as it was.
        // The point is converted from grid to box coordinates for levelAt().
        if (col && box->isVisible() && box->geometry().contains(inView))
            m_view->groupBy(col, box->levelAt(box->mapFrom(m_view, inView)));
        return;
    }
    m_pressSection = -1;
    QHeaderView::mouseReleaseEvent(e);
}

// =====================================================================================================
// GridTree

GridTree::GridTree(GridView* view) : QTreeView(view), m_view(view), m_header(new GridHeader(view))
{
    setHeader(m_header);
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
    // Alternation is switched on for the Alternate flag that GridDelegate::paint() reads. Giving
    // both palette colours the same value keeps the style from drawing stripes of its own.
    p.setColor(QPalette::AlternateBase, p.color(QPalette::Base));
    setPalette(p);
}

void GridTree::keyPressEvent(QKeyEvent* e)
{
    const QModelIndex cur = currentIndex();
    auto* model = static_cast<GridModel*>(this->model());
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // While an editor is open, Enter is not taken here; GridDelegate::eventFilter() deals with
        // it. Otherwise it folds or unfolds a group, through column 0 where the expansion state
        // belongs, and on other rows moves to the next cell.
        if (state() != EditingState) {
            if (cur.isValid() && model->kindOf(cur) == GridRowKind::Group) {
                setExpanded(cur.siblingAtColumn(0), !isExpanded(cur.siblingAtColumn(0)));
            } else {
                m_view->moveToNextCell();
            }
            e->accept();
            return;
        }
        break;
    case Qt::Key_Insert:
        if (e->modifiers() == Qt::NoModifier) {
            // The key is consumed even when inserting is not allowed, so it has no other effect.
            if (m_view->inserting()) m_view->appendFromKeyboard();
            e->accept();
            return;
        }
        break;
    case Qt::Key_Delete:
        if (e->modifiers() & Qt::ControlModifier) {
            m_view->deleteFromKeyboard();
            e->accept();
            return;
        }
        break;
    case Qt::Key_Escape:
        if (m_view->dataSet() && m_view->dataSet()->isEditing()) {
            m_view->navCancel();
            e->accept();
            return;
        }
        break;
    case Qt::Key_Down:
        // Down adds a row only from the last record of an ungrouped grid. In a grouped one the row
        // below depends on the grouping and not on where records are appended.
        if (m_view->appending() && e->modifiers() == Qt::NoModifier && cur.isValid() &&
            model->kindOf(cur) == GridRowKind::Data && !indexBelow(cur).isValid() &&
            !m_view->m_model->engine().grouped()) {
            DataSet* ds = m_view->dataSet();
            // A new row that is still being filled in is not followed by a second one, yet the key
            // is consumed.
            if (ds && ds->state() != DataSet::State::Insert) m_view->appendFromKeyboard();
            e->accept();
            return;
        }
        break;
    default:
        break;
    }
    QTreeView::keyPressEvent(e);
}

// On a record, sideways moves step through the visible columns in their shown order and skip those
// that cannot take the focus: with A, B and C where B is not focusable, Right from A goes to C. At
// either end the current cell is returned, so the focus does not leave the row. Other moves and
// other rows keep the tree's behaviour.
QModelIndex GridTree::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex cur = currentIndex();
    if (cur.isValid() &&
        (action == MoveRight || action == MoveLeft || action == MoveNext || action == MovePrevious) &&
        static_cast<GridModel*>(model())->kindOf(cur) == GridRowKind::Data) {
        const QList<GridColumn*> cols = m_view->visibleColumnsInOrder();
        int at = -1;
        for (int i = 0; i < cols.size(); ++i)
            if (cols[i]->index() == cur.column()) at = i;
        const int step = (action == MoveRight || action == MoveNext) ? 1 : -1;
        for (int i = at + step; i >= 0 && i < cols.size(); i += step)
            if (cols[i]->isFocusable()) return cur.siblingAtColumn(cols[i]->index());
        return cur;
    }
    return QTreeView::moveCursor(action, modifiers);
}

void GridTree::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTreeView::currentChanged(current, previous);
    // The current cell can change before the view has its model; there is nothing to tell it then.
    if (!m_view->m_model) return;
    m_view->onViewCurrentChanged();
    if (m_view->m_indicator) m_view->m_indicator->update();
}

void GridTree::focusInEvent(QFocusEvent* e)
{
    QTreeView::focusInEvent(e);
}

void GridTree::mouseDoubleClickEvent(QMouseEvent* e)
{
    QTreeView::mouseDoubleClickEvent(e);
    // A double click on the empty area below the rows is not reported.
    if (indexAt(e->position().toPoint()).isValid()) emit m_view->doubleClicked();
}

void GridTree::mousePressEvent(QMouseEvent* e)
{
    // Taken before the base class runs, as its handling may scroll or change the rows under the
    // pointer.
    const QModelIndex at = indexAt(e->position().toPoint());
    QTreeView::mousePressEvent(e);
    if (at.isValid() && !m_view->columnAt(at.column())->isFocusable()) {
        // A column that cannot take the focus: the row is focused, the focus stays in a focusable cell.
        const QModelIndex cur = currentIndex();
        GridColumn* keep = m_view->focusedColumn();
        if (keep && keep->isFocusable() && cur.isValid()) return;
        for (GridColumn* c : m_view->visibleColumnsInOrder())
            if (c->isFocusable()) {
                // NoUpdate moves just the current cell and leaves the selection the base class has
                // made.
                selectionModel()->setCurrentIndex(at.siblingAtColumn(c->index()),
                                                  QItemSelectionModel::NoUpdate);
                break;
            }
    }
}

bool GridTree::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // Blocks each way of opening an editor, typing and clicking alike, in a column that cannot
    // take the focus.
    if (index.isValid() && !m_view->columnAt(index.column())->isFocusable()) return false;
    return QTreeView::edit(index, trigger, event);
}

void GridTree::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    QTreeView::closeEditor(editor, hint);
}

void GridTree::paintEvent(QPaintEvent* e)
{
    QTreeView::paintEvent(e);
    if (model() && model()->rowCount() == 0) {
        QPainter p(viewport());
        p.setPen(palette().color(QPalette::Disabled, QPalette::Text));
        p.drawText(viewport()->rect().adjusted(0, 8, 0, 0), Qt::AlignHCenter | Qt::AlignTop,
                   GridView::emptyText());
    }
}

void GridTree::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QTreeView::drawRow(painter, option, index);
    // Grid lines in the button-face colour.
    painter->save();
    // These are the horizontal lines; the vertical ones are drawn cell by cell in
    // GridDelegate::paint() with the same colour, so change both together.
    painter->setPen(buttonFace().darker(110));
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->restore();
}

void GridTree::scrollContentsBy(int dx, int dy)
{
    QTreeView::scrollContentsBy(dx, dy);
    // Filter editors and footer cells are placed by the sections' positions in the viewport, so a
    // sideways scroll has to move them. The indicator follows on any scroll.
    if (dx != 0) {
        m_header->syncFilterEditors();
        if (m_view->m_footer) m_view->m_footer->update();
    }
    if (m_view->m_indicator) m_view->m_indicator->update();
}

// =====================================================================================================
// GridDelegate

GridDelegate::GridDelegate(GridView* view) : QStyledItemDelegate(view), m_view(view) {}

// Turns typed text into a value for the field and returns false, with out untouched, when it
// cannot be read. Blank input means null for all kinds but text, which is also taken with its
// surrounding spaces.
bool GridDelegate::parseText(const FieldDef& field, const QString& textIn, Value& out)
{
    const QString text = textIn.trimmed();
    if (text.isEmpty() && field.kind != FieldKind::Text) {
        out = Value();
        return true;
    }
    const QLocale loc;
    switch (field.kind) {
    case FieldKind::Text:
        out = field.coerce(Value::fromText(textIn));
        return true;
    case FieldKind::Int16:
    case FieldKind::Int32:
    case FieldKind::Int64:
    case FieldKind::Double:
    case FieldKind::Decimal: {
        bool ok = false;
        double d = loc.toDouble(text, &ok);
        // The user's locale is tried first, then the plain form with a point: where the comma is
        // the decimal sign, 2,5 is read by the first attempt and 2.5 by the second.
        if (!ok) d = QLocale::c().toDouble(text, &ok);
        if (!ok) return false;
        // The number as typed: the dataset refuses what its column cannot hold, naming the column.
        out = Value::fromDouble(d);
        return true;
    }
    case FieldKind::Date:
    case FieldKind::Timestamp: {
        QDateTime dt = loc.toDateTime(text, QLocale::ShortFormat);
        if (!dt.isValid()) dt = QDateTime::fromString(text, QStringLiteral("dd.MM.yyyy HH:mm"));
        // A date typed without a time gets midnight.
        if (!dt.isValid()) dt = QDateTime(QDate::fromString(text, QStringLiteral("dd.MM.yyyy")), QTime(0, 0));
        if (!dt.isValid()) return false;
        out = field.coerce(Value::fromDateTime(dt));
        return true;
    }
    }
    return false;
}

void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& optionIn,
                         const QModelIndex& index) const
{
    QStyleOptionViewItem option = optionIn;
    auto* model = static_cast<const GridModel*>(index.model());
    const GridRowKind kind = model->kindOf(index);
    if (kind == GridRowKind::GroupFooter || kind == GridRowKind::Group) {
        // Group rows are filled here and their selected state is removed, so the base class does
        // not lay the full highlight over them. A selected group gets a much lighter one.
        painter->fillRect(option.rect, buttonFace().lighter(kind == GridRowKind::Group ? 104 : 100));
        option.state &= ~QStyle::State_Selected;
        if (kind == GridRowKind::Group && (optionIn.state & QStyle::State_Selected))
            painter->fillRect(option.rect, option.palette.color(QPalette::Highlight).lighter(170));
    } else {
        // Even rows (the first, third, ... row shown) use the style `even`; odd rows `Odd` (no settings).
        const bool even = !(option.features & QStyleOptionViewItem::Alternate);
        if (m_view->evenOddStyles() && even) painter->fillRect(option.rect, GridView::evenColor());
        QTreeView* tree = m_view->tableView();
        const bool isCurrent = tree->currentIndex() == index;
        const bool rowSelected = option.state & QStyle::State_Selected;
        // Rows are selected whole, so each cell of the row arrives marked as selected. Inverted
        // selection unmarks the current cell; single selection keeps the mark on the current cell
        // alone; multiple selection without inversion leaves the marks as they are.
        if (m_view->invertSelect()) {
            // The selected row in the selection colours, its focused cell in the normal ones.
            if (isCurrent) option.state &= ~QStyle::State_Selected;
        } else if (!m_view->multiSelect()) {
            // Only the focused cell is highlighted.
            if (!isCurrent)
                option.state &= ~QStyle::State_Selected;
            else if (rowSelected || tree->hasFocus())
                option.state |= QStyle::State_Selected;
        }
        // Removes the style's own focus frame. A dotted one is drawn instead, and only where the
        // current cell is not highlighted and would otherwise be hard to find.
        option.state &= ~QStyle::State_HasFocus;
        if (isCurrent && !(option.state & QStyle::State_Selected) && tree->hasFocus()) {
            painter->save();
            painter->setPen(QPen(option.palette.color(QPalette::Highlight), 1, Qt::DotLine));
            painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
            painter->restore();
        }
    }
    // Incremental-search highlight of the focused cell.
    const QString hl = m_view->searchHighlightText();
    GridColumn* hlCol = m_view->searchHighlightColumn();
    if (kind == GridRowKind::Data && !hl.isEmpty() && hlCol && hlCol->index() == index.column() &&
        m_view->tableView()->currentIndex().siblingAtColumn(index.column()) == index) {
        const QString text = index.data().toString();
        const QFontMetrics fm(option.font);
        // The found text is taken to be the beginning of the cell: a search text of two letters
        // marks the width of the cell's first two. The 3 pixels on the left stand in for the text
        // margin.
        const int w = fm.horizontalAdvance(text.left(hl.size()));
        QRect r = option.rect.adjusted(3, 1, 0, -1);
        r.setWidth(w);
        painter->fillRect(r, option.palette.color(QPalette::Highlight));
    }
    QStyledItemDelegate::paint(painter, option, index);
    painter->save();
    painter->setPen(buttonFace().darker(110));
    painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    painter->restore();
}

// Chooses the editing widget by the column's editor kind. Without a dataset or field there is
// none, nor for check boxes, which are toggled through their check state. setEditorData() and
// setModelData() tell the widgets apart by class, so a new kind of widget has to be handled there
// too.
QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    Q_UNUSED(option)
    GridColumn* col = m_view->columnAt(index.column());
    DataSet* ds = m_view->dataSet();
    if (!ds || col->fieldIndex() < 0) return nullptr;
    const FieldDef& fd = ds->field(col->fieldIndex());
    QWidget* w = nullptr;
    switch (col->editor()) {
    case EditorKind::DateTime: {
        auto* e = new QDateTimeEdit(parent);
        e->setDisplayFormat(QStringLiteral("dd.MM.yyyy HH:mm"));
        e->setCalendarPopup(true);
        w = e;
        break;
    }
    case EditorKind::Lookup: {
        auto* e = new QComboBox(parent);
        e->setEditable(false);
        w = e;
        break;
    }
    case EditorKind::Password: {
        auto* e = new QLineEdit(parent);
        e->setEchoMode(QLineEdit::Password);
        e->setFrame(false);
        w = e;
        break;
    }
    case EditorKind::CheckBox:
        return nullptr;
    case EditorKind::Text:
    case EditorKind::Number: {
        auto* e = new QLineEdit(parent);
        e->setFrame(false);
        // A size of 0 means no limit is set on the text's length.
        if (fd.kind == FieldKind::Text && fd.size > 0) e->setMaxLength(fd.size);
        w = e;
        break;
    }
    }
    if (w) w->setObjectName(QStringLiteral("editor_") + col->objectName());
    return w;
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    GridColumn* col = m_view->columnAt(index.column());
    DataSet* ds = m_view->dataSet();
    auto* model = static_cast<const GridModel*>(index.model());
    const int record = model->recordOf(index);
    if (!ds || record < 0 || record >= ds->rowCount() || col->fieldIndex() < 0) return;
    const Value v = ds->cell(record, col->fieldIndex());
    if (auto* dt = qobject_cast<QDateTimeEdit*>(editor)) {
        // The date editor cannot be empty, so a null value is shown as today at midnight.
        dt->setDateTime(v.isNull() ? QDateTime(QDate::currentDate(), QTime(0, 0)) : v.toDateTime());
    } else if (auto* cb = qobject_cast<QComboBox*>(editor)) {
        cb->clear();
        col->lookupName(Value()); // builds the list
        // Stays -1 if the stored value is not in the list; the box then shows no choice and
        // setModelData() writes nothing.
        int current = -1;
        if (col->m_lookupCache) {
            for (const auto& item : col->m_lookupCache->items) {
                // count() before the item is added is the index that item will get.
                if (item.first == v) current = cb->count();
                cb->addItem(item.second, item.first.toVariant());
            }
        }
        cb->setCurrentIndex(current);
    } else if (auto* le = qobject_cast<QLineEdit*>(editor)) {
        // Text is loaded only into an editor the user has not typed in, so a refresh during
        // editing does not wipe the input. setText() leaves the modified flag clear, which
        // setModelData() uses to tell typing from loading.
        if (col->editor() == EditorKind::Password) {
            le->clear(); // the stored text never reaches the editor
        } else if (!le->isModified()) {
            // Edit text: the value without grouping, in the workstation's decimal form.
            const QLocale loc;
            switch (v.type()) {
            case Value::Type::Double:
                le->setText(defaultNumberText(v.toDouble(), NumberSymbols::fromLocale(loc)));
                break;
            case Value::Type::Decimal:
                le->setText(
                    defaultDecimalText(v.decimal().units, v.decimal().scale, NumberSymbols::fromLocale(loc)));
                break;
            case Value::Type::Timestamp:
            case Value::Type::Date:
                le->setText(col->displayText(record));
                break;
            default:
                le->setText(v.toString());
                break;
            }
        }
    }
}

// Reads the widget's value back and hands it to the view. A line edit that was not typed in writes
// nothing, so opening and leaving it causes no change.
void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    GridColumn* col = m_view->columnAt(index.column());
    DataSet* ds = m_view->dataSet();
    const int record = static_cast<GridModel*>(model)->recordOf(index);
    if (!ds || record < 0 || col->fieldIndex() < 0) return;
    const FieldDef& fd = ds->field(col->fieldIndex());
    Value v;
    if (auto* dt = qobject_cast<QDateTimeEdit*>(editor)) {
        v = fd.coerce(Value::fromDateTime(dt->dateTime()));
    } else if (auto* cb = qobject_cast<QComboBox*>(editor)) {
        if (cb->currentIndex() < 0) return;
        v = fd.coerce(Value::fromVariant(cb->currentData()));
    } else if (auto* le = qobject_cast<QLineEdit*>(editor)) {
        if (col->editor() == EditorKind::Password) {
            // The password editor opens empty, so without this check merely leaving it would
            // replace the stored value with an empty one.
            if (!le->isModified()) return;
            // The column's m_passwordStore, when set, decides what is stored for the typed text.
            v = col->m_passwordStore ? col->m_passwordStore(le->text()) : Value::fromText(le->text());
        } else {
            const Value old = ds->cell(record, col->fieldIndex());
            if (!le->isModified()) return;
            // Text that cannot be read is reported if the view has a prompt, and the cell keeps
            // its value.
            if (!parseText(fd, le->text(), v)) {
                if (m_view->prompt())
                    m_view->prompt()->error(QStringLiteral("'%1' nije ispravna vrednost.").arg(le->text()));
                return;
            }
            // Typing that ends at the same value, such as a digit added and removed, is not
            // written.
            if (v == old) return;
        }
    } else {
        return;
    }
    m_view->setCellValue(record, col, v);
}

// One pixel short on the right and at the bottom, where the grid lines run.
void GridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    Q_UNUSED(index)
    editor->setGeometry(option.rect.adjusted(0, 0, -1, -1));
}

bool GridDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                               const QModelIndex& index)
{
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool GridDelegate::eventFilter(QObject* object, QEvent* event)
{
    auto* editor = qobject_cast<QWidget*>(object);
    if (editor && event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
            // With the list open, Enter picks an item, so it is left to the base class.
            if (auto* cb = qobject_cast<QComboBox*>(editor); cb && cb->view() && cb->view()->isVisible())
                return QStyledItemDelegate::eventFilter(object, event);
            // The value is committed before the editor closes, and the focus moves last. NoHint
            // keeps the item view from choosing a next cell itself, and returning true keeps the
            // key from the editor.
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            m_view->moveToNextCell();
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

// =====================================================================================================
// GridGroupBox

namespace
{
constexpr int kChipHeight = 22;
constexpr int kChipGap = 10;
constexpr int kBoxPad = 6;
} // namespace

GridGroupBox::GridGroupBox(GridView* view) : QWidget(view), m_view(view)
{
    setObjectName(QStringLiteral("groupByBox"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, buttonFace().darker(108));
    setPalette(p);
}

// Chips step down 4 pixels per level: one level needs 6 + 22 + 6 = 34, three need 42. With no
// level the height of one is kept for the hint text.
QSize GridGroupBox::sizeHint() const
{
    const int levels = std::max<int>(1, int(m_view->m_groupCols.size()));
    return {200, kBoxPad * 2 + kChipHeight + (levels - 1) * 4};
}

// Adds up the widths of the chips before this one. With captions 50 and 70 wide, chip 0 is at x 6
// and 74 wide, and chip 1 at x 90, y 10 and 94 wide. A level past the last gives a 40 wide place
// behind the chips. Painting and hit tests both use this.
QRect GridGroupBox::chipRect(int level) const
{
    const QFontMetrics fm(font());
    int x = kBoxPad;
    for (int i = 0; i < level && i < int(m_view->m_groupCols.size()); ++i)
        x += fm.horizontalAdvance(m_view->m_groupCols[size_t(i)]->caption()) + 24 + kChipGap;
    const int w = level < int(m_view->m_groupCols.size())
                      ? fm.horizontalAdvance(m_view->m_groupCols[size_t(level)]->caption()) + 24
                      : 40;
    return QRect(x, kBoxPad + level * 4, w, kChipHeight);
}

// The drop goes before the first chip whose centre lies to the right of the pointer. With chips
// centred at 42 and 136, x = 30 gives 0, x = 100 gives 1 and x = 200 gives 2, behind the last.
// Height plays no part.
int GridGroupBox::levelAt(const QPoint& pos) const
{
    const int n = int(m_view->m_groupCols.size());
    for (int i = 0; i < n; ++i) {
        const QRect r = chipRect(i);
        if (pos.x() < r.center().x()) return i;
    }
    return n;
}

void GridGroupBox::refresh()
{
    updateGeometry();
    update();
}

void GridGroupBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int n = int(m_view->m_groupCols.size());
    if (n == 0) {
        p.setPen(palette().color(QPalette::Disabled, QPalette::WindowText));
        p.drawText(rect().adjusted(kBoxPad, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, hintText());
        return;
    }
    for (int i = 0; i < n; ++i) {
        GridColumn* c = m_view->m_groupCols[size_t(i)];
        const QRect r = chipRect(i);
        QStyleOptionHeader opt;
        opt.initFrom(this);
        opt.rect = r;
        opt.text = c->caption();
        opt.textAlignment = Qt::AlignCenter;
        opt.sortIndicator = QStyleOptionHeader::None;
        // The second member of a sort entry is true for descending; a chip whose column is not in
        // the sort list gets no arrow.
        for (const auto& s : m_view->m_sortCols)
            if (s.first == c)
                opt.sortIndicator = s.second ? QStyleOptionHeader::SortDown : QStyleOptionHeader::SortUp;
        style()->drawControl(QStyle::CE_Header, &opt, &p, this);
        // Joins the chip to the one before it with a line at that chip's middle height.
        if (i > 0) {
            const QRect prev = chipRect(i - 1);
            p.setPen(palette().color(QPalette::WindowText));
            p.drawLine(prev.right() + 1, prev.center().y(), r.left() - 1, prev.center().y());
        }
    }
}

void GridGroupBox::mousePressEvent(QMouseEvent* e)
{
    // Reset on every press, so another button cannot act on a level left from an earlier one.
    m_pressLevel = -1;
    m_dragging = false;
    if (e->button() != Qt::LeftButton) return;
    for (int i = 0; i < int(m_view->m_groupCols.size()); ++i)
        if (chipRect(i).contains(e->position().toPoint())) m_pressLevel = i;
    m_pressPos = e->position().toPoint();
}

void GridGroupBox::mouseMoveEvent(QMouseEvent* e)
{
    // Small movements still count as a click. Past the platform's drag distance the press stays a
    // drag, even if the pointer returns.
    if (m_pressLevel >= 0 &&
        (e->position().toPoint() - m_pressPos).manhattanLength() >= QApplication::startDragDistance())
        m_dragging = true;
}

void GridGroupBox::mouseReleaseEvent(QMouseEvent* e)
{
    const int level = m_pressLevel;
    m_pressLevel = -1;
    // The group columns may have changed since the press, so the level is checked against the
    // present list.
    if (level < 0 || level >= int(m_view->m_groupCols.size())) return;
    GridColumn* col = m_view->m_groupCols[size_t(level)];
    if (!m_dragging) {
        // A click on a level turns its sort direction round.
        bool desc = false;
        for (const auto& s : m_view->m_sortCols)
            if (s.first == col) desc = s.second;
        // A column missing from the sort list counts as ascending, so its first click gives
        // descending.
        m_view->sortBy(col, desc ? Qt::AscendingOrder : Qt::DescendingOrder, true);
        return;
    }
    m_dragging = false;
    const QPoint pos = e->position().toPoint();
    if (!rect().contains(pos)) {
        m_view->ungroup(col); // dragged out of the box: the level goes
        return;
    }
    int to = levelAt(pos);
    // levelAt() still counts the dragged chip, so places behind it move down by one. With A, B, C
    // and A dropped between the centres of B and C, 2 becomes 1 and the order is B, A, C.
    if (to > level) --to;
    m_view->groupBy(col, to);
}

void GridGroupBox::contextMenuEvent(QContextMenuEvent* e)
{
    for (int i = 0; i < int(m_view->m_groupCols.size()); ++i) {
        if (!chipRect(i).contains(e->pos())) continue;
        // The column is held while the menu is open, so the choice applies to it whatever its
        // level is by then. A dismissed menu returns null and matches neither action.
        GridColumn* col = m_view->m_groupCols[size_t(i)];
        QMenu menu(this);
        QAction* remove = menu.addAction(QStringLiteral("Ukloni grupisanje po ovoj koloni"));
        QAction* all = menu.addAction(QStringLiteral("Ukloni sva grupisanja"));
        QAction* chosen = menu.exec(e->globalPos());
        if (chosen == remove)
            m_view->ungroup(col);
        else if (chosen == all)
            m_view->clearGrouping();
        return;
    }
}

// =====================================================================================================
// GridFooter

GridFooter::GridFooter(GridView* view) : QWidget(view), m_view(view)
{
    setObjectName(QStringLiteral("gridFooter"));
}

// The footer is as tall as its fullest column: two totals on one column and one on another give 2.
// Group summaries are left out, as they have rows of their own, and one line is the least.
int GridFooter::lines() const
{
    QHash<GridColumn*, int> per;
    int n = 1;
    for (const SummaryItem& s : m_view->m_summaries)
        if (!s.group) n = std::max(n, ++per[s.column]);
    return n;
}

QSize GridFooter::sizeHint() const
{
    return {100, lines() * fontMetrics().height() + 6};
}

void GridFooter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), buttonFace());
    GridTree* tree = m_view->m_tree;
    QHeaderView* h = tree->header();
    // The tree's viewport sets the origin, so the cells line up with the columns as long as footer
    // and tree share their left edge.
    const int x0 = tree->viewport()->x();
    p.setClipRect(QRect(x0, 0, tree->viewport()->width(), height()));
    for (int i = 0; i < m_view->columnCount(); ++i) {
        if (h->isSectionHidden(i)) continue;
        GridColumn* c = m_view->columnAt(i);
        // Positions come from the header, so moved, resized and scrolled columns are followed
        // without any state here.
        const QRect cell(x0 + h->sectionViewportPosition(i), 1, h->sectionSize(i), height() - 2);
        const QString text = m_view->footerText(c);
        p.setPen(buttonFace().darker(130));
        // Drawn before the test for empty text, so columns without a total are still separated.
        p.drawLine(cell.topRight(), cell.bottomRight());
        if (text.isEmpty()) continue;
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(cell.adjusted(2, 2, -4, -2), Qt::AlignRight | Qt::AlignTop, text);
    }
}

// =====================================================================================================
// GridIndicator

GridIndicator::GridIndicator(GridView* view) : QWidget(view), m_view(view)
{
    setObjectName(QStringLiteral("rowIndicator"));
    setFixedWidth(12);
}

void GridIndicator::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), buttonFace());
    GridTree* tree = m_view->m_tree;
    const QModelIndex cur = tree->currentIndex();
    if (!cur.isValid()) return;
    const QRect r = tree->visualRect(cur);
    if (!r.isValid()) return;
    // Goes from viewport to grid coordinates and then to the strip's own; y() is relative to the
    // parent, which is the view. A row at 20 in a viewport 50 down, with the strip at 25, lands at
    // 45.
    const int top = tree->viewport()->mapTo(m_view, QPoint(0, r.top())).y() - y();
    const QRect row(0, top, width(), r.height());
    const int vpTop = tree->viewport()->mapTo(m_view, QPoint(0, 0)).y() - y();
    // A current row scrolled out above the viewport draws nothing; one partly visible is cut by
    // the clip below, so its mark does not run up beside the header.
    if (row.bottom() < vpTop) return;
    p.setClipRect(QRect(0, vpTop, width(), height() - vpTop));
    p.setPen(palette().color(QPalette::WindowText));
    p.setBrush(palette().color(QPalette::WindowText));
    DataSet* ds = m_view->dataSet();
    const QPoint c = row.center();
    if (ds && ds->state() == DataSet::State::Insert) {
        p.drawText(row, Qt::AlignCenter, QStringLiteral("*"));
    } else if (ds && ds->state() == DataSet::State::Edit) {
        p.drawText(row, Qt::AlignCenter, QStringLiteral("I"));
    } else {
        // A triangle pointing right, 4 wide and 8 high around the row's centre.
        const QPoint tri[3] = {QPoint(c.x() - 2, c.y() - 4), QPoint(c.x() + 2, c.y()),
                               QPoint(c.x() - 2, c.y() + 4)};
        p.drawPolygon(tri, 3);
    }
}

// =====================================================================================================
// GridNavigator

GridNavigator::GridNavigator(GridView* view) : QWidget(view), m_view(view)
{
    setObjectName(QStringLiteral("navigator"));
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(2, 1, 2, 1);
    lay->setSpacing(1);
    struct B {
        const char* name;
        QString glyph;
        const char* tip;
        void (GridView::*action)();
    };
    const B buttons[] = {
        {"navFirst", QStringLiteral("|\u25C0"), "Prvi", &GridView::navFirst},
        {"navPrior", QStringLiteral("\u25C0"), "Prethodni", &GridView::navPrior},
        {"navNext", QStringLiteral("\u25B6"), "Sledeci", &GridView::navNext},
        {"navLast", QStringLiteral("\u25B6|"), "Poslednji", &GridView::navLast},
        {"navInsert", QStringLiteral("+"), "Dodaj", &GridView::navInsert},
        {"navDelete", QStringLiteral("\u2212"), "Obrisi", &GridView::navDelete},
        {"navEdit", QStringLiteral("\u270E"), "Izmeni", &GridView::navEdit},
        {"navPost", QStringLiteral("\u2713"), "Zapamti", &GridView::navPost},
        {"navCancel", QStringLiteral("\u2715"), "Odustani", &GridView::navCancel},
        {"navRefresh", QStringLiteral("\u27F3"), "Osvezi", &GridView::navRefresh},
    };
    for (const B& b : buttons) {
        auto* t = new QToolButton(this);
        t->setObjectName(QString::fromLatin1(b.name));
        t->setText(b.glyph);
        t->setToolTip(QString::fromLatin1(b.tip));
        t->setAutoRaise(true);
        t->setFocusPolicy(Qt::NoFocus);
        // The table holds member function pointers, so a click calls the view directly and Qt
        // drops the connection when either object is destroyed.
        connect(t, &QToolButton::clicked, view, b.action);
        lay->addWidget(t);
        m_buttons << t;
    }
    lay->addStretch(1);
}

// Looks a button up by object name and gives null if there is none. update() does not check for
// that, so renaming a button in the table means renaming it there too.
QToolButton* GridNavigator::button(const QString& name) const
{
    for (QToolButton* b : m_buttons)
        if (b->objectName() == name) return b;
    return nullptr;
}

// Sets which buttons are enabled. It hides QWidget::update(), so calling it on a GridNavigator
// does not itself ask for a repaint; the buttons repaint themselves when their state changes.
void GridNavigator::update()
{
    DataSet* ds = m_view->dataSet();
    const bool open = ds && ds->isOpen();
    const bool editing = open && ds->isEditing();
    const bool rows = open && ds->rowCount() > 0;
    button(QStringLiteral("navFirst"))->setEnabled(rows);
    button(QStringLiteral("navPrior"))->setEnabled(rows);
    button(QStringLiteral("navNext"))->setEnabled(rows);
    button(QStringLiteral("navLast"))->setEnabled(rows);
    button(QStringLiteral("navInsert"))->setEnabled(open && m_view->inserting());
    button(QStringLiteral("navDelete"))->setEnabled(rows && m_view->deleting());
    // Edit needs a row, no edit in progress and a view that allows editing, whereas Post and
    // Cancel are enabled just while an edit is in progress.
    button(QStringLiteral("navEdit"))->setEnabled(rows && !editing && m_view->editing());
    button(QStringLiteral("navPost"))->setEnabled(editing);
    button(QStringLiteral("navCancel"))->setEnabled(editing);
    button(QStringLiteral("navRefresh"))->setEnabled(rows);
}

} // namespace kel
