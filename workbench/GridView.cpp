/*
 * Joins a dataset, a GridModel and the child widgets into one grid. Dataset events reach the model
 * first and this view second, so rows already exist when the focus looks for them. A model rebuild
 * is bracketed by beforeRebuild and afterRebuild, which save and restore the focused record and
 * column. The focused cell and the dataset's current row follow each other in both directions;
 * m_suppressCurrent counts the moves made by code, so that they are not sent back to the dataset.
 * m_syncing plays the same part between stored column widths and header sections. Dataset calls
 * that can fail run through guarded.
 */
#include "workbench/GridView.h"

#include "data/core/DataSet.h"
#include "kernel/core/Guard.h"
#include "kernel/core/Prompt.h"
#include "workbench/GridDelegate.h"
#include "workbench/GridFooter.h"
#include "workbench/GridGroupBox.h"
#include "workbench/GridHeader.h"
#include "workbench/GridIndicator.h"
#include "workbench/GridNavigator.h"
#include "workbench/GridTree.h"
#include "workbench/core/ColumnWidth.h"
#include "workbench/core/GridLayoutData.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace kel
{

GridView::GridView(const QString& gridName, const QString& viewName, QWidget* parent) : QWidget(parent)
{
    setObjectName(gridName);
    m_model = new GridModel(viewName, this);
    // The parts receive the view as a GridHost, so they depend on that interface and not on this
    // class.
    GridHost* host = this;
    m_tree = new GridTree(host, this);
    m_tree->setObjectName(QStringLiteral("gridSite"));
    m_tree->setModel(m_model);
    m_tree->setItemDelegate(new GridDelegate(host, this));
    m_groupBox = new GridGroupBox(host, this);
    m_footer = new GridFooter(host, this);
    m_indicator = new GridIndicator(host, this);
    m_navigator = new GridNavigator(host, this);
    // Footer, navigator and indicator start hidden and are switched on through their setters; the
    // group box is not hidden here.
    m_footer->hide();
    m_navigator->hide();
    m_indicator->hide();

    auto* lay = new QGridLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    // The group box and the navigator span both layout columns. The footer stands in column 1
    // alone, under the tree, so its cells can line up with the header sections when the indicator
    // takes up column 0.
    lay->addWidget(m_groupBox, 0, 0, 1, 2);
    lay->addWidget(m_indicator, 1, 0);
    lay->addWidget(m_tree, 1, 1);
    lay->addWidget(m_footer, 2, 1);
    lay->addWidget(m_navigator, 3, 0, 1, 2);
    lay->setRowStretch(1, 1);
    lay->setColumnStretch(1, 1);

    // The model's announcements.
    connect(m_model, &GridModel::rebuilding, this, &GridView::beforeRebuild);
    connect(m_model, &GridModel::rebuilt, this, &GridView::afterRebuild);
    // The announcement comes with true before a removal and false after it, and the two must
    // balance. In between Qt moves the current index on its own, and that move must not change the
    // dataset's row.
    connect(m_model, &GridModel::removingRecord, this,
            [this](bool starting) { m_suppressCurrent += starting ? 1 : -1; });
    connect(m_model, &GridModel::sumsChanged, this, [this] {
        m_footer->update();
        m_tree->viewport()->update();
        updateParts();
    });
    connect(m_model, &GridModel::filterChanged, this, [this] {
        syncFilterRowEditors();
        emit filterChanged();
    });
    // Grouping decides which columns are hidden, so the sections are brought up to date before
    // anyone hears of the change.
    connect(m_model, &GridModel::groupingChanged, this, [this] {
        syncSections();
        m_groupBox->refresh();
        emit groupingChanged();
    });
    connect(m_model, &GridModel::columnChanged, this, &GridView::onColumnChanged);
    // A cell value the model refused is told to the user; the editor's text is gone, the cell unchanged.
    connect(m_model, &GridModel::cellRefused, this, [this](int, GridColumn*, const QString& reason) {
        if (Prompt* p = prompt()) p->error(reason);
    });
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m_model, signal, this, [this] { emit rowsShownChanged(); });
    connect(this, &GridView::expansionChanged, this, &GridView::rowsShownChanged);

    QHeaderView* h = m_tree->header();
    h->setDefaultSectionSize(m_defaultWidth);
    connect(h, &QHeaderView::sectionClicked, this, &GridView::headerClicked);
    connect(h, &QHeaderView::customContextMenuRequested, this, &GridView::headerContextMenu);
    connect(h, &QHeaderView::sectionResized, this, [this](int logical, int, int newSize) {
        // Hiding a section reports a size of 0, which must not be stored as the column's width.
        // m_syncing is set around setWidth because the column's change notice would otherwise lead
        // straight back into syncSections.
        if (!m_syncing && logical >= 0 && logical < columnCount() && newSize > 0) {
            m_syncing = true;
            columnAt(logical)->setWidth(newSize);
            m_syncing = false;
            emit columnsChanged();
        }
        m_footer->update();
    });
    connect(h, &QHeaderView::sectionMoved, this, [this] {
        m_footer->update();
        // A move can put another column first, and the expand marks have to follow it.
        if (!m_syncing) syncSections();
        if (!m_syncing) emit columnsChanged();
    });
    connect(m_tree, &QTreeView::expanded, this, [this](const QModelIndex& idx) {
        // The node remembers its state because a rebuild discards the tree's own record of open
        // groups; afterRebuild opens them again from this flag.
        if (GroupNode* g = m_model->groupOf(idx)) g->expanded = true;
        m_indicator->update();
        emit expansionChanged();
    });
    connect(m_tree, &QTreeView::collapsed, this, [this](const QModelIndex& idx) {
        if (GroupNode* g = m_model->groupOf(idx)) g->expanded = false;
        m_indicator->update();
        emit expansionChanged();
    });
    connect(m_tree, &GridTree::rowDoubleClicked, this, &GridView::doubleClicked);
    // The selection model is the one created by setModel above. Setting another model on the tree
    // later would leave this connection on the old one.
    connect(m_tree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { emit selectionChanged(); });
    // The indicator is a separate widget and does not scroll with the rows, so it repaints when
    // they move.
    connect(m_tree->verticalScrollBar(), &QScrollBar::valueChanged, m_indicator,
            qOverload<>(&QWidget::update));
    // Entering the grid: the keyboard focus comes into it from outside.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        // Moving between two children, say from a filter editor to the rows, has both ends inside
        // and does not count as entering.
        const bool inNow = now && (now == this || isAncestorOf(now));
        const bool inOld = old && (old == this || isAncestorOf(old));
        if (inNow && !inOld) emit enterGrid();
    });
    updateParts();
}

GridView::~GridView()
{
    // The dataset may live longer than the view, so its signals are cut before the parts go.
    for (const auto& c : m_dsConnections)
        disconnect(c);
    // From here on the model cannot call into a view that is partly taken down.
    disconnect(m_model, nullptr, this, nullptr);
    // The item view goes first: while it is taken down it still asks about columns.
    delete m_tree;
    m_tree = nullptr;
}

QString GridView::viewName() const
{
    return m_model->viewName();
}

QTreeView* GridView::tableView() const
{
    return m_tree;
}

void GridView::setDataSet(DataSet* dataSet)
{
    // Connections to the previous dataset go first, or its events would keep moving the focus in
    // this grid.
    for (const auto& c : m_dsConnections)
        disconnect(c);
    m_dsConnections.clear();
    // The model listens first: the rows are up to date when the view follows the current row.
    m_model->setDataSet(dataSet);
    if (dataSet) {
        m_dsConnections << connect(dataSet, &DataSet::reset, this, [this] { emit focusedRowChanged(); })
                        << connect(dataSet, &DataSet::currentRowChanged, this, &GridView::onCurrentRowChanged)
                        << connect(dataSet, &DataSet::stateChanged, this, &GridView::onStateChanged)
                        << connect(dataSet, &DataSet::rowInserted, this, [this] { updateParts(); })
                        << connect(dataSet, &DataSet::rowRemoved, this, [this] { updateParts(); })
                        << connect(dataSet, &DataSet::rowChanged, this, [this] { m_indicator->update(); })
                        // The fields are known once the dataset is open: date columns fit their pattern,
                        // and every column its first rows.
                        << connect(dataSet, &DataSet::reset, this, [this] {
                               // Measured first, since syncSections reads the content widths
                               // through shownWidth.
                               measureContent();
                               syncSections();
                           });
    }
    syncSections();
}

// ---- columns

GridColumn* GridView::addColumn(const QString& name, const QString& fieldName)
{
    GridColumn* c = m_model->addColumn(name, fieldName);
    // Keeps one slot per column; the new one starts at 0, which asks for no width.
    m_contentWidth.resize(size_t(columnCount()), 0);
    syncSections();
    return c;
}

QList<GridColumn*> GridView::columns() const
{
    const auto& cols = m_model->columns();
    return QList<GridColumn*>(cols.begin(), cols.end());
}

QList<GridColumn*> GridView::visibleColumnsInOrder() const
{
    QList<GridColumn*> out;
    QHeaderView* h = m_tree->header();
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        if (logical >= 0 && logical < columnCount() && !h->isSectionHidden(logical)) out << columnAt(logical);
    }
    return out;
}

void GridView::moveColumn(GridColumn* column, int visualPosition)
{
    QHeaderView* h = m_tree->header();
    // The target is clamped to the sections present: with five columns a request for position 9
    // moves the column to 4.
    h->moveSection(h->visualIndex(column->index()), std::clamp(visualPosition, 0, h->count() - 1));
}

// Returns null when no shown column can take the focus; the callers here then fall back to section
// 0.
GridColumn* GridView::firstFocusableColumn() const
{
    for (GridColumn* c : visibleColumnsInOrder())
        if (c->isFocusable()) return c;
    return nullptr;
}

void GridView::onColumnChanged(GridColumn* column, GridColumn::Change what)
{
    Q_UNUSED(column)
    switch (what) {
    case GridColumn::Change::Caption:
        syncSections();
        m_groupBox->refresh();
        m_tree->header()->updateGeometry();
        emit columnsChanged();
        break;
    case GridColumn::Change::Visibility:
        syncSections();
        emit columnsChanged();
        break;
    case GridColumn::Change::Width:
        // A width that came from dragging a section is already on screen, and m_syncing is set at
        // that moment; a width set by code still has to be applied.
        if (!m_syncing) syncSections();
        break;
    case GridColumn::Change::Texts:
        m_tree->viewport()->update();
        m_footer->update();
        break;
    case GridColumn::Change::DateMode:
        break;
    }
}

void GridView::syncSections()
{
    // The previous value is restored at the end instead of false, so a call from inside another
    // sync does not end the outer one early.
    const bool wasSyncing = m_syncing;
    m_syncing = true;
    QHeaderView* h = m_tree->header();
    const DataSet* ds = m_model->dataSet();
    // Bounded by both counts, because the header may have fewer sections than there are columns.
    for (int i = 0; i < columnCount() && i < h->count(); ++i) {
        GridColumn* c = columnAt(i);
        // A grouped column is shown by its group rows, except a date: grouped by month or year (or by the
        // day, without the time) its rows would not say their own date, a found row neither.
        const int f = c->fieldIndex();
        const bool date = ds && f >= 0 && f < ds->fieldCount() &&
                          (ds->field(f).kind == FieldKind::Date || ds->field(f).kind == FieldKind::Timestamp);
        // Grouping by a text column hides it, while grouping by a date column leaves it shown; a
        // column made invisible is hidden in either case.
        m_tree->setColumnHidden(i, !c->isVisible() || (m_model->isGroupedBy(c) && !date));
        if (!h->isSectionHidden(i)) {
            const int w = shownWidth(c);
            if (h->sectionSize(i) != w) h->resizeSection(i, w);
        }
    }
    // The expand marks and the group captions go into the first column shown: the first column may be
    // hidden (a grouped column is) or moved.
    for (int v = 0; v < h->count(); ++v)
        if (const int logical = h->logicalIndex(v); logical >= 0 && !h->isSectionHidden(logical)) {
            // GridTree looks for the mark of a group row at the tree position but paints it from
            // the first shown section, so the two must be the same column.
            if (m_tree->treePosition() != logical) m_tree->setTreePosition(logical);
            break;
        }
    m_syncing = wasSyncing;
    // Done after the sections have their final sizes, as the filter editors lie over them.
    m_tree->gridHeader()->syncFilterEditors();
    h->updateGeometry();
    m_footer->update();
}

int GridView::shownWidth(const GridColumn* c) const
{
    // A width that was set explicitly wins over everything measured below.
    if (c->width() > 0) return c->width();
    const QFontMetrics fm(m_tree->font());
    const int design = c->designWidth() > 0 ? c->designWidth() : m_defaultWidth;
    int textWidth = 0;
    const DataSet* ds = m_model->dataSet();
    // A lookup column shows names in place of the stored value, so the widest text of the field's
    // format says nothing about it.
    if (const int f = c->fieldIndex(); ds && f >= 0 && c->editor() != EditorKind::Lookup) {
        const auto measure = [&fm](const QString& t) { return fm.horizontalAdvance(t); };
        const QString widest = ColumnWidth::widestText(ds->field(f).kind, c->effectiveFormat(), measure);
        if (!widest.isEmpty()) textWidth = measure(widest);
    }
    // From here on w only grows. If the fit gives 80, the longest caption word with its padding 95
    // and the measured content 120, the column becomes 120 wide.
    int w = ColumnWidth::fit(design, ColumnWidth::scale(fm.height()), textWidth);
    // The caption wraps at its spaces: its longest word must fit beside the header's margins and the sort
    // mark.
    const QFontMetrics header(m_tree->header()->font());
    int word = 0;
    for (const QString& part : c->caption().split(QLatin1Char(' '), Qt::SkipEmptyParts))
        word = std::max(word, header.horizontalAdvance(part));
    if (word > 0) w = std::max(w, word + ColumnWidth::kCaptionPadding);
    // The index is checked because the vector is sized by addColumn and measureContent, not here.
    if (size_t(c->index()) < m_contentWidth.size()) w = std::max(w, m_contentWidth[size_t(c->index())]);
    return w;
}

void GridView::measureContent()
{
    // Zeroed before the early return, so a closed dataset does not leave the widths of its former
    // rows behind.
    m_contentWidth.assign(size_t(columnCount()), 0);
    const DataSet* ds = m_model->dataSet();
    if (!ds || !ds->isOpen()) return;
    const QFontMetrics fm(m_tree->font());
    // Measuring a limited number of rows keeps opening a large dataset quick; a longer text
    // further down does not widen its column.
    const int rows = std::min(ds->rowCount(), ColumnWidth::kMeasuredRows);
    // The cap grows with the font, so it allows about the same amount of text at any size.
    const int widest = int(std::lround(ColumnWidth::kWidestContent * ColumnWidth::scale(fm.height())));
    for (int i = 0; i < columnCount(); ++i) {
        const GridColumn* c = columnAt(i);
        if (c->fieldIndex() < 0 || c->editor() == EditorKind::CheckBox || c->editor() == EditorKind::Password)
            continue;
        int w = 0;
        // Stops as soon as the cap is reached, since further rows could not change the result.
        for (int r = 0; r < rows && w < widest; ++r)
            w = std::max(w, fm.horizontalAdvance(c->displayText(r)));
        if (w > 0) m_contentWidth[size_t(i)] = std::min(w + ColumnWidth::kCellPadding, widest);
    }
}

void GridView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Widths that were not set explicitly come from font metrics, so they are worked out again.
    if (event->type() == QEvent::FontChange) syncSections();
}

void GridView::setDefaultColumnWidth(int pixels)
{
    // Never below 8 pixels: a request for 3 gives 8, which leaves a column that can still be seen
    // and grabbed.
    m_defaultWidth = std::max(8, pixels);
    m_tree->header()->setDefaultSectionSize(m_defaultWidth);
    syncSections();
}

// ---- options

void GridView::setEditing(bool on)
{
    // This switch is kept in the model, unlike inserting and deleting, which are fields of the
    // view.
    m_model->setEditing(on);
    updateParts();
}

void GridView::setInserting(bool on)
{
    m_inserting = on;
    updateParts();
}

void GridView::setDeleting(bool on)
{
    m_deleting = on;
    updateParts();
}

void GridView::setGroupByBoxVisible(bool on)
{
    m_groupBox->setVisible(on);
}
bool GridView::groupByBoxVisible() const
{
    // isHidden tells whether this widget itself was hidden. isVisible would also be false while
    // the window is not yet on screen. The other getters here use it for the same reason.
    return !m_groupBox->isHidden();
}
void GridView::setFooterVisible(bool on)
{
    m_footer->setVisible(on);
}
bool GridView::footerVisible() const
{
    return !m_footer->isHidden();
}
void GridView::setFilterRowVisible(bool on)
{
    m_tree->gridHeader()->setFilterRowVisible(on);
}
bool GridView::filterRowVisible() const
{
    return m_tree->gridHeader()->filterRowVisible();
}
void GridView::setNavigatorVisible(bool on)
{
    m_navigator->setVisible(on);
}
bool GridView::navigatorVisible() const
{
    return !m_navigator->isHidden();
}
void GridView::setRowIndicatorVisible(bool on)
{
    m_indicator->setVisible(on);
}
bool GridView::rowIndicatorVisible() const
{
    return !m_indicator->isHidden();
}

void GridView::setEvenOddStyles(bool on)
{
    m_evenOdd = on;
    m_tree->viewport()->update();
}

void GridView::setInactiveBackground(bool on)
{
    m_inactive = on;
    QPalette p = m_tree->palette();
    // Read from the application palette, not from the tree's, so that switching off restores the
    // normal colour after an earlier change.
    const QColor base =
        on ? QApplication::palette().color(QPalette::Button) : QApplication::palette().color(QPalette::Base);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, base);
    m_tree->setPalette(p);
    m_tree->viewport()->update();
}

void GridView::setInvertSelect(bool on)
{
    m_invertSelect = on;
    m_tree->viewport()->update();
}

void GridView::setMultiSelect(bool on)
{
    if (m_multiSelect == on) return;
    m_multiSelect = on;
    m_tree->setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    // Going back to single selection keeps at most the current row; with no current cell nothing
    // stays selected.
    if (!on) {
        const QModelIndex cur = m_tree->currentIndex();
        m_tree->selectionModel()->clearSelection();
        if (cur.isValid())
            m_tree->selectionModel()->select(cur, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    m_tree->viewport()->update();
    emit selectionChanged();
}

// ---- sorting

void GridView::sortBy(GridColumn* column, Qt::SortOrder order, bool addToSorting)
{
    m_model->sortBy(column, order, addToSorting);
}

void GridView::headerClicked(int section)
{
    GridColumn* c = columnAt(section);
    if (!c) return;
    const Qt::KeyboardModifiers mods = QApplication::keyboardModifiers();
    // Ctrl takes the column out of the sorting and leaves the other keys to the model.
    if (mods & Qt::ControlModifier) {
        m_model->removeSorting(c);
        return;
    }
    // Descending is chosen only when the column is already sorted ascending, so repeated clicks
    // give ascending, descending, ascending. Shift adds the column to the present sorting.
    const bool desc =
        !m_model->sortedDescending(c) && std::any_of(m_model->sorting().begin(), m_model->sorting().end(),
                                                     [c](const auto& s) { return s.first == c; });
    sortBy(c, desc ? Qt::DescendingOrder : Qt::AscendingOrder, mods & Qt::ShiftModifier);
}

void GridView::headerContextMenu(const QPoint& pos)
{
    QHeaderView* h = m_tree->header();
    // Null when the click is not over a column; the menu then has no sort or group entries.
    GridColumn* at = columnAt(h->logicalIndexAt(pos));
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("headerMenu"));
    QAction* asc = nullptr;
    QAction* desc = nullptr;
    QAction* noSort = nullptr;
    QAction* group = nullptr;
    if (at) {
        asc = menu.addAction(QStringLiteral("Sortiraj rastuce"));
        desc = menu.addAction(QStringLiteral("Sortiraj opadajuce"));
        noSort = menu.addAction(QStringLiteral("Ukloni sortiranje"));
        group = menu.addAction(QStringLiteral("Grupisi po ovoj koloni"));
        menu.addSeparator();
    }
    // The entries are checkable, and the chosen one has already flipped when exec returns, so its
    // checked state is the new visibility.
    QHash<QAction*, GridColumn*> toggles;
    if (m_quickCustomization) {
        // Runs over the model's columns and not the shown ones, so a hidden column can be brought
        // back.
        for (GridColumn* c : m_model->columns()) {
            QAction* a = menu.addAction(c->caption());
            a->setCheckable(true);
            a->setChecked(c->isVisible());
            toggles.insert(a, c);
        }
    }
    // exec waits for the choice. Entries that were not added stay null and cannot match, because a
    // null choice has returned first.
    QAction* chosen = menu.exec(h->mapToGlobal(pos));
    if (!chosen) return;
    if (chosen == asc)
        sortBy(at, Qt::AscendingOrder);
    else if (chosen == desc)
        sortBy(at, Qt::DescendingOrder);
    else if (chosen == noSort)
        m_model->removeSorting(at);
    else if (chosen == group)
        groupBy(at);
    else if (GridColumn* c = toggles.value(chosen))
        c->setVisible(chosen->isChecked());
}

// ---- grouping

QList<GridColumn*> GridView::groupColumns() const
{
    const auto& g = m_model->groupColumns();
    return QList<GridColumn*>(g.begin(), g.end());
}

void GridView::expandAll()
{
    // The nodes and the tree are set together: afterRebuild reads the nodes, so opening the tree
    // alone would be lost at the next rebuild.
    m_model->setAllExpanded(true);
    m_tree->expandAll();
    m_indicator->update();
    emit expansionChanged();
}

void GridView::collapseAll()
{
    m_model->setAllExpanded(false);
    m_tree->collapseAll();
    m_indicator->update();
    emit expansionChanged();
}

// The position is in this view's coordinates and is mapped into the box before a level is looked
// up. A drop anywhere else, or with the box hidden, does nothing.
void GridView::headerDropped(GridColumn* column, const QPoint& inView)
{
    if (column && m_groupBox->isVisible() && m_groupBox->geometry().contains(inView))
        groupBy(column, m_groupBox->levelAt(m_groupBox->mapFrom(this, inView)));
}

// ---- summaries

void GridView::addFooterSummary(GridColumn* column, SummaryKind kind, const QString& format)
{
    m_model->addSummary(SummaryItem{column, kind, format, false});
    // The footer's height may depend on its summaries, so the layout is asked to measure it again.
    m_footer->updateGeometry();
}

QString GridView::footerShownText(GridColumn* column) const
{
    return m_footer->shownText(column);
}

void GridView::widenToFooter()
{
    QHeaderView* h = m_tree->header();
    const QFontMetrics fm = m_footer->fontMetrics();
    for (int i = 0; i < columnCount() && i < h->count(); ++i) {
        if (h->isSectionHidden(i)) continue;
        GridColumn* c = columnAt(i);
        // The text may hold several lines, one under another; the widest of them decides.
        const QString text = m_model->footerText(c);
        if (text.isEmpty()) continue;
        int widest = 0;
        for (const QString& line : text.split(QLatin1Char('\n')))
            widest = std::max(widest, fm.horizontalAdvance(line));
        // The footer draws its text 6 pixels in from the cell's edges; a little air beside it.
        const int needed = widest + 6 + fm.averageCharWidth();
        // Columns are widened but never narrowed. The resize passes through the sectionResized
        // handler, which stores the result as the column's explicit width unless a sync is
        // running.
        if (h->sectionSize(i) < needed) h->resizeSection(i, needed);
    }
}

void GridView::addGroupSummary(GridColumn* column, SummaryKind kind, const QString& format)
{
    m_model->addSummary(SummaryItem{column, kind, format, true});
}

void GridView::clearSummaries()
{
    m_model->clearSummaries();
    m_footer->updateGeometry();
}

// ---- filter

void GridView::syncFilterRowEditors()
{
    GridHeader* h = m_tree->gridHeader();
    h->syncFilterEditors();
    // An editor whose text already matches is left alone, because setText would move the cursor to
    // the end while the user is typing.
    for (GridColumn* c : m_model->columns())
        if (QLineEdit* e = h->filterEditor(c->index()))
            if (e->text() != filterRowText(c)) e->setText(filterRowText(c));
}

// ---- rebuilding

void GridView::beforeRebuild(bool keepFocus)
{
    // -1 means that no record is kept, and afterRebuild then falls back to the dataset's current
    // row. The column is kept in both cases.
    m_keepRecord = keepFocus ? focusedRecord() : -1;
    m_keepColumn = focusedColumn();
}

void GridView::afterRebuild()
{
    // The destructor sets the tree to null, and there is nothing left to restore then.
    if (!m_tree) return;
    GridModel* m = m_model;
    m_tree->setRootIsDecorated(m->grouped());
    if (m->grouped()) {
        // Walks the groups with its own stack, going down only into expanded ones. Spans and
        // expansion belong to the tree, not to the model, so they are set again after a rebuild.
        std::vector<GroupNode*> stack{m->rootGroup()};
        while (!stack.empty()) {
            GroupNode* n = stack.back();
            stack.pop_back();
            const QModelIndex parent = m->indexOfGroup(n);
            for (auto& g : n->groups) {
                m_tree->setFirstColumnSpanned(g->row, parent, true);
                if (g->expanded) {
                    m_tree->setExpanded(m->indexOfGroup(g.get()), true);
                    stack.push_back(g.get());
                }
            }
        }
    }
    // Focus: the record focused before, else the dataset's current row, else the first row.
    int rec = m_keepRecord;
    DataSet* ds = dataSet();
    if (rec < 0 && ds && ds->isOpen()) rec = ds->currentRow();
    GridColumn* focusCol = m_keepColumn;
    if (!focusCol || !focusCol->isFocusable()) focusCol = firstFocusableColumn();
    const int section = focusCol ? focusCol->index() : 0;
    // Placing the focus here must not move the dataset's current row, or a mere rebuild could
    // start a save.
    ++m_suppressCurrent;
    QModelIndex idx = rec >= 0 ? m->indexOfRecord(rec, section) : QModelIndex();
    if (idx.isValid()) {
        // Inside collapsed groups: the outermost collapsed group row takes the focus.
        QModelIndex target = idx;
        // The walk goes from the inside out and the last hit wins. For a record in a collapsed
        // group that lies in another collapsed group, the outer group row is taken.
        for (QModelIndex p = idx.parent(); p.isValid(); p = p.parent())
            if (!m_tree->isExpanded(p)) target = p.siblingAtColumn(0);
        idx = target;
    } else if (m->rowCount() > 0) {
        // The first row can be a group when the grid is grouped; such a row is focused in column
        // 0, a data row in the wanted column.
        idx = m->index(0, m->kindOf(m->index(0, 0)) == GridRowKind::Data ? section : 0);
    }
    if (idx.isValid()) m_tree->setCurrentIndex(idx);
    --m_suppressCurrent;
    m_footer->update();
    m_groupBox->refresh();
    updateParts();
    // Sort indicator of the header: the first sort key that is not a grouping level.
    QHeaderView* h = m_tree->header();
    // -1 stands for no sort mark. Grouping levels are passed over because the group rows already
    // show that order.
    int sortSection = -1;
    Qt::SortOrder order = Qt::AscendingOrder;
    for (const auto& s : m->sorting())
        if (!m->isGroupedBy(s.first)) {
            sortSection = s.first->index();
            order = s.second ? Qt::DescendingOrder : Qt::AscendingOrder;
            break;
        }
    h->setSortIndicatorShown(sortSection >= 0);
    h->setSortIndicator(sortSection, order);
    emit rowsShownChanged();
}

void GridView::updateParts()
{
    m_navigator->refresh();
    m_indicator->update();
}

// ---- dataset events

void GridView::onCurrentRowChanged(int row)
{
    DataSet* ds = dataSet();
    // Rows are not looked up while the model is batching, and a negative row means there is
    // nothing to focus.
    if (m_model->batching() || row < 0) return;
    const bool inserting = ds && ds->state() == DataSet::State::Insert;
    // A new row is handled even if its number equals the focused one, because the cell still has
    // to move to the first focusable column.
    if (focusedRecord() != row || inserting) {
        GridColumn* col = focusedColumn();
        // A new row starts in its first cell.
        if (!col || !col->isFocusable() || inserting) col = firstFocusableColumn();
        const QModelIndex idx = m_model->indexOfRecord(row, col ? col->index() : 0);
        if (idx.isValid()) {
            // The dataset has already moved, so this step only follows it and must not set the row
            // again.
            ++m_suppressCurrent;
            m_tree->setCurrentIndex(idx);
            m_tree->scrollTo(idx);
            --m_suppressCurrent;
        }
    }
    m_indicator->update();
    emit focusedRowChanged();
}

void GridView::onStateChanged()
{
    updateParts();
}

void GridView::currentCellChanged(const QModelIndex& previous)
{
    // The tree is created before the indicator, so a call could come before there is one.
    if (m_indicator) m_indicator->update();
    // A counter and not a flag, because suppressed sections can nest; it must be back at 0 before
    // user moves reach the dataset.
    if (m_suppressCurrent > 0) return;
    const int record = focusedRecord();
    DataSet* ds = dataSet();
    // A group row gives record -1, so stepping onto it leaves the dataset on its row and saves
    // nothing.
    if (record >= 0 && ds && ds->isOpen() && ds->currentRow() != record) {
        const int before = ds->currentRow();
        const bool ok = guarded([&] { ds->setCurrentRow(record); });
        // Covers both a call that failed and one that returned normally but left the dataset on
        // another row.
        if (!ok || ds->currentRow() != record) {
            // The pending row could not be saved: the focus goes back to it, into the cell it left.
            const int back = ds->currentRow() >= 0 ? ds->currentRow() : before;
            // The column of the cell that was left is preferred, so the user returns to the value
            // that has to be corrected.
            GridColumn* col = previous.isValid() ? columnAt(previous.column()) : focusedColumn();
            if (!col || !col->isFocusable()) col = firstFocusableColumn();
            const QModelIndex idx = m_model->indexOfRecord(back, col ? col->index() : 0);
            if (idx.isValid()) {
                ++m_suppressCurrent;
                m_tree->setCurrentIndex(idx);
                m_tree->selectionModel()->select(idx, QItemSelectionModel::ClearAndSelect |
                                                          QItemSelectionModel::Rows);
                --m_suppressCurrent;
                m_tree->scrollTo(idx);
                // The selection made above does not last if the key or click is still being
                // handled, since the item view then selects the row it aimed at. The flag makes
                // the tree repair that at the end of the event.
                m_tree->moveRefused();
            }
        }
    }
    // Sent for group rows and after a refused move too, so a listener should read the focused row
    // instead of assuming a new one.
    emit focusedRowChanged();
}

void GridView::scrolled(bool horizontally)
{
    // Filter editors and footer cells follow the columns and need work on a sideways scroll alone;
    // the indicator follows the rows.
    if (horizontally) {
        m_tree->gridHeader()->syncFilterEditors();
        if (m_footer) m_footer->update();
    }
    if (m_indicator) m_indicator->update();
}

bool GridView::guarded(const std::function<void()>& action)
{
    // The kel:: prefix is needed: without it the name would mean this member function.
    return kel::guarded(prompt(), action);
}

// ---- rows and focus

int GridView::focusedRecord() const
{
    // Gives -1 on a group row, on a group footer and when there is no current cell.
    return m_model->recordOf(m_tree->currentIndex());
}

GridColumn* GridView::focusedColumn() const
{
    const QModelIndex cur = m_tree->currentIndex();
    return cur.isValid() ? columnAt(cur.column()) : nullptr;
}

bool GridView::focusRecord(int record, GridColumn* column)
{
    if (!column) column = focusedColumn();
    // A column that is hidden or cannot take the focus is replaced by the first usable one, so the
    // focus does not land out of sight.
    if (!column || !column->isFocusable() || m_tree->isColumnHidden(column->index()))
        column = firstFocusableColumn();
    const QModelIndex idx = m_model->indexOfRecord(record, column ? column->index() : 0);
    if (!idx.isValid()) return false;
    // Every group above the record is opened, or its row could not be shown.
    for (QModelIndex p = idx.parent(); p.isValid(); p = p.parent())
        m_tree->setExpanded(p, true);
    m_tree->setCurrentIndex(idx);
    m_tree->scrollTo(idx);
    // Checked afterwards because setting the index can be refused: a pending row that cannot be
    // saved pulls the focus back.
    return focusedRecord() == record;
}

void GridView::focusFirstRow()
{
    if (m_model->rowCount() == 0) return;
    const QModelIndex first = m_model->index(0, 0);
    // In a grouped grid the first row is a group, which has no record, so it is focused directly
    // by its index.
    if (m_model->kindOf(first) == GridRowKind::Data) {
        focusRecord(m_model->recordOf(first));
    } else {
        m_tree->setCurrentIndex(first);
        m_tree->scrollTo(first);
    }
}

void GridView::focusColumn(GridColumn* column)
{
    const QModelIndex cur = m_tree->currentIndex();
    if (column && cur.isValid()) m_tree->setCurrentIndex(cur.siblingAtColumn(column->index()));
}

void GridView::setSearchHighlight(GridColumn* column, const QString& text)
{
    m_searchColumn = column;
    m_searchText = text;
    m_tree->viewport()->update();
}

void GridView::clearSearchHighlight()
{
    setSearchHighlight(nullptr, QString());
}

void GridView::closeEditor()
{
    if (!m_tree->isEditing()) return;
    // Moving the current index commits and closes the editor; put it back afterwards.
    if (QWidget* w = QApplication::focusWidget(); w && m_tree->isAncestorOf(w) && w != m_tree) {
        QAbstractItemDelegate* delegate = m_tree->itemDelegate();
        // Commit comes before close, since closing ends the editor and its text would be lost.
        // NoHint keeps the view from opening an editor in a neighbouring cell.
        emit delegate->commitData(w);
        emit delegate->closeEditor(w, QAbstractItemDelegate::NoHint);
    }
}

bool GridView::moveToNextCell()
{
    const QModelIndex cur = m_tree->currentIndex();
    if (!cur.isValid()) return false;
    const QList<GridColumn*> cols = visibleColumnsInOrder();
    if (m_model->kindOf(cur) == GridRowKind::Data) {
        int at = -1;
        for (int i = 0; i < cols.size(); ++i)
            if (cols[i]->index() == cur.column()) at = i;
        // If the current column is not among the shown ones, at stays -1 and the search begins at
        // the first column.
        for (int i = at + 1; i < cols.size(); ++i)
            if (cols[i]->isFocusable()) {
                m_tree->setCurrentIndex(cur.siblingAtColumn(cols[i]->index()));
                return true;
            }
    }
    // The end of the row: the first cell of the next row.
    QModelIndex below = m_tree->indexBelow(cur);
    // Group footers hold no cells to work in, so they are skipped; a group row is a valid stop.
    while (below.isValid() && m_model->kindOf(below) == GridRowKind::GroupFooter)
        below = m_tree->indexBelow(below);
    if (below.isValid()) {
        int section = 0;
        if (m_model->kindOf(below) == GridRowKind::Data)
            if (GridColumn* c = firstFocusableColumn()) section = c->index();
        m_tree->setCurrentIndex(below.siblingAtColumn(section));
        return true;
    }
    // No row below: the pending row is saved.
    DataSet* ds = dataSet();
    // Enter in the last cell of the last row saves a pending edit. The result is false because the
    // focus did not move, whether or not the save succeeded.
    if (ds && ds->isEditing()) guarded([&] { ds->post(); });
    return false;
}

void GridView::appendFromKeyboard()
{
    DataSet* ds = dataSet();
    // Either option is enough: the Insert key asks for inserting, the Down key for appending, and
    // both end here.
    if (!ds || !ds->isOpen() || (!m_inserting && !m_appending)) return;
    guarded([&] { ds->append(); });
    // Puts the keyboard back on the rows, so typing goes into the new record.
    m_tree->setFocus();
}

void GridView::deleteFromKeyboard()
{
    DataSet* ds = dataSet();
    if (!m_deleting || !ds || !ds->isOpen() || ds->isEmpty()) return;
    // Several selected rows have their own question in deleteSelectedAsking, so this returns
    // before the one for a single record.
    if (m_multiSelect && selectedCount() > 1) {
        deleteSelectedAsking();
        return;
    }
    if (focusedRecord() < 0) return; // a group row or no row: nothing to delete
    // Asks in Serbian whether to delete the record; any answer but yes keeps it. The question is
    // put only when confirming is on and a prompt is available.
    if (m_confirmDelete && prompt() && !prompt()->askYesNo(QStringLiteral("Obrisati slog?"))) return;
    navDelete();
}

} // namespace kel
