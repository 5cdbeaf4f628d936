/*
 * Runs a grid widget over a DataSet, covering columns, sorting, grouping, filtering, summaries,
 * focus, selection and saved layouts. The setters change state held by the view (m_sortCols,
 * m_groupCols, m_summaries, m_filter) and call rebuild(), which hands that state to the GridEngine
 * inside a model reset; afterRebuild() then gives the tree its expansion and focus back. Changes
 * in the dataset arrive as signals and take the same road, or a shorter one for a single row.
 * Focus runs both ways between tree and dataset, and m_suppressCurrent breaks the loop. In the
 * same way m_syncing marks header changes made by code, and m_batch holds rebuilds back during a
 * bulk delete.
 */
#include "workbench/DataGrid.h"

#include "kernel/core/Guard.h"
#include "kernel/core/Clock.h"
#include "kernel/core/Prompt.h"
#include "data/core/DataSet.h"
#include "workbench/GridParts.h"
#include "workbench/core/GridLayoutData.h"

#include <QApplication>
#include <QGridLayout>
#include <QMenu>
#include <QScrollBar>
#include <QToolButton>
#include <algorithm>

namespace kel
{

// =====================================================================================================
// GridColumn

GridColumn::GridColumn(GridView* view, const QString& name, const QString& field)
    : QObject(view->viewObject()), m_view(view), m_field(field)
{
    // The object name is the column's identity: column(), filter conditions and saved layouts find
    // it by this name, so changing it cuts those links.
    setObjectName(name);
}

GridColumn::~GridColumn() = default;

// The logical section number, that is the position in m_columns, which dragging columns in the
// header does not change. It is -1 while the column is not in the list, as during its own
// construction.
int GridColumn::index() const
{
    const auto& cols = m_view->m_columns;
    const auto it = std::find(cols.begin(), cols.end(), this);
    return it == cols.end() ? -1 : int(it - cols.begin());
}

// Looked up by name on each call instead of being stored, so it follows a change of dataset.
// Callers take a negative result to mean that the column has no field at present.
int GridColumn::fieldIndex() const
{
    const DataSet* ds = m_view->dataSet();
    return ds ? ds->indexOf(m_field) : -1;
}

// An explicit caption wins, then the field's display label, then the bare field name when no field
// is bound.
QString GridColumn::caption() const
{
    if (!m_caption.isEmpty()) return m_caption;
    const DataSet* ds = m_view->dataSet();
    const int f = fieldIndex();
    return (ds && f >= 0) ? ds->field(f).displayLabel() : m_field;
}

void GridColumn::setCaption(const QString& caption)
{
    m_caption = caption;
    m_view->m_model->headerChanged();
    m_view->m_groupBox->refresh();
    m_view->m_tree->header()->updateGeometry();
    emit m_view->columnsChanged();
}

void GridColumn::setVisible(bool visible)
{
    if (m_visible == visible) return;
    m_visible = visible;
    m_view->syncSections();
    emit m_view->columnsChanged();
}

void GridColumn::setWidth(int pixels)
{
    // Zero stands for "no width of its own": syncSections then applies m_defaultWidth.
    // setWidth(-5) therefore stores 0 and gives the default width.
    m_width = std::max(0, pixels);
    m_view->syncSections();
}

void GridColumn::setDisplayFormat(const QString& pattern)
{
    m_format = pattern;
    // The parsed pattern is cached, so it is dropped here and displayText parses the new one when
    // the next cell is drawn.
    m_formatter.reset();
    m_view->m_tree->viewport()->update();
    m_view->m_footer->update();
}

// The column's own pattern takes precedence over the one the field brings with it.
QString GridColumn::effectiveFormat() const
{
    if (!m_format.isEmpty()) return m_format;
    const DataSet* ds = m_view->dataSet();
    const int f = fieldIndex();
    return (ds && f >= 0) ? ds->field(f).displayFormat : QString();
}

void GridColumn::setLookup(DataSet* source, const QString& keyField, const QString& listField)
{
    // Connections to the former source are cut first, otherwise its changes would go on
    // invalidating a cache that no longer depends on it.
    for (const auto& c : m_lookupConnections)
        disconnect(c);
    m_lookupConnections.clear();
    m_lookup = source;
    m_lookupKey = keyField;
    m_lookupList = listField;
    m_editor = EditorKind::Lookup;
    invalidateLookup();
    if (source) {
        // A change in the source merely marks the cache stale. The names are read again at the
        // next lookupName call, so a burst of changes costs one scan and not one per change.
        auto inval = [this] { invalidateLookup(); };
        m_lookupConnections << connect(source, &DataSet::reset, this, inval)
                            << connect(source, &DataSet::rowInserted, this, inval)
                            << connect(source, &DataSet::rowRemoved, this, inval)
                            << connect(source, &DataSet::rowChanged, this, inval);
    }
}

void GridColumn::setPasswordStore(std::function<Value(const QString&)> store)
{
    // Setting a store also turns the column into a password column, which makes displayText show a
    // mask and walk() hold back the value.
    m_passwordStore = std::move(store);
    m_editor = EditorKind::Password;
}

void GridColumn::invalidateLookup()
{
    // There is no cache until the first lookup, hence the test.
    if (m_lookupCache) m_lookupCache->valid = false;
    m_view->m_tree->viewport()->update();
}

// Finds the display name for a key through a cache filled on first use. The returned pointer
// points into that cache, so use it at once and do not keep it across a change of the source. Null
// means a null key or a key the source does not have.
const QString* GridColumn::lookupName(const Value& key) const
{
    if (!m_lookupCache) m_lookupCache = std::make_unique<GridLookupCache>();
    GridLookupCache& c = *m_lookupCache;
    if (!c.valid) {
        c.names.clear();
        c.items.clear();
        // Marked valid before the source is read, so a closed source or a missing field gives an
        // empty cache instead of a new attempt for each painted cell. The source's signals make it
        // stale again.
        c.valid = true;
        DataSet* src = m_lookup.data();
        if (src && src->isOpen()) {
            const int kf = src->indexOf(m_lookupKey);
            const int lf = src->indexOf(m_lookupList);
            if (kf >= 0 && lf >= 0) {
                for (int r = 0; r < src->rowCount(); ++r) {
                    const Value k = src->cell(r, kf);
                    if (k.isNull()) continue;
                    const QString name = src->cell(r, lf).toString();
                    // Keys are matched by their text form, while items keeps the typed key beside
                    // the name, in the row order of the source.
                    c.names.insert(k.toString(), name);
                    c.items.append({k, name});
                }
            }
        }
    }
    if (key.isNull()) return nullptr;
    auto it = c.names.constFind(key.toString());
    return it == c.names.constEnd() ? nullptr : &*it;
}

void GridColumn::setDateGrouping(DateGroupMode mode)
{
    m_dateMode = mode;
    // The date mode enters the engine through the grouping levels, so a rebuild is needed only
    // when this column is one of them. Otherwise the mode waits until the column is grouped.
    const auto& g = m_view->m_groupCols;
    if (std::find(g.begin(), g.end(), this) != g.end()) {
        m_view->m_groupingDirty = true;
        m_view->rebuild();
    }
}

// Turns a record's value into the text for the cell. An unbound column, a record out of range and
// a null value all give an empty string.
QString GridColumn::displayText(int record) const
{
    const DataSet* ds = m_view->dataSet();
    const int f = fieldIndex();
    if (!ds || f < 0 || record < 0 || record >= ds->rowCount()) return {};
    const Value v = ds->cell(record, f);
    if (v.isNull()) return {};
    switch (m_editor) {
    case EditorKind::Password:
        // One asterisk for each character of the value: a value of four characters shows as ****.
        return QString(v.toString().size(), QLatin1Char('*'));
    case EditorKind::Lookup: {
        // A key without a match in the source shows as an empty cell, not as the raw key.
        const QString* name = lookupName(v);
        return name ? *name : QString();
    }
    default:
        break;
    }
    // Built on first use and kept, because parsing patterns for each cell would be wasteful. The
    // pattern may come from the field, so bindColumns and onDataSetReset drop the formatter as
    // well as setDisplayFormat.
    if (!m_formatter) {
        m_formatter = std::make_unique<GridColumnFormatter>();
        m_formatter->pattern = effectiveFormat();
        m_formatter->number = NumberPattern::parse(m_formatter->pattern);
        m_formatter->dateTime = DateTimePattern::parse(m_formatter->pattern);
        m_formatter->symbols = NumberSymbols::fromLocale(m_formatter->locale);
    }
    const GridColumnFormatter& fm = *m_formatter;
    switch (v.type()) {
    case Value::Type::Int:
        // Without a pattern an integer is written plainly. With one it passes through a double, as
        // the number formatter takes that type.
        return fm.number.isEmpty() ? QString::number(v.toInt())
                                   : fm.number.format(double(v.toInt()), fm.symbols);
    case Value::Type::Double:
        return fm.number.format(v.toDouble(), fm.symbols);
    case Value::Type::Decimal:
        // Decimals are formatted from their units and scale, which avoids the binary rounding a
        // detour through double could bring.
        return fm.number.formatDecimal(v.decimal().units, v.decimal().scale, fm.symbols);
    case Value::Type::Date:
    case Value::Type::Timestamp: {
        const QDateTime dt = v.toDateTime();
        return fm.dateTime.format(dt.date(), dt.time(), fm.locale);
    }
    default:
        return v.toString();
    }
}

// =====================================================================================================
// GridView

GridView::GridView(const QString& gridName, const QString& viewName, QWidget* parent) : QWidget(parent)
{
    setObjectName(gridName);
    // Columns are children of this object, not of the widget directly. It carries the view name
    // that saveLayout writes and restoreLayout compares.
    m_viewObject = new QObject(this);
    m_viewObject->setObjectName(viewName);

    m_model = new GridModel(this);
    m_tree = new GridTree(this);
    m_tree->setObjectName(QStringLiteral("gridSite"));
    m_tree->setModel(m_model);
    m_tree->setItemDelegate(new GridDelegate(this));
    m_groupBox = new GridGroupBox(this);
    m_footer = new GridFooter(this);
    m_indicator = new GridIndicator(this);
    m_navigator = new GridNavigator(this);
    // Footer, navigator and indicator start hidden and appear through their setters.
    m_footer->hide();
    m_navigator->hide();
    m_indicator->hide();

    auto* lay = new QGridLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(m_groupBox, 0, 0, 1, 2);
    lay->addWidget(m_indicator, 1, 0);
    lay->addWidget(m_tree, 1, 1);
    // The footer sits in the tree's layout column and not under the indicator, so its left edge
    // agrees with that of the tree.
    lay->addWidget(m_footer, 2, 1);
    lay->addWidget(m_navigator, 3, 0, 1, 2);
    lay->setRowStretch(1, 1);
    lay->setColumnStretch(1, 1);

    QHeaderView* h = m_tree->header();
    h->setDefaultSectionSize(m_defaultWidth);
    connect(h, &QHeaderView::sectionClicked, this, &GridView::headerClicked);
    connect(h, &QHeaderView::customContextMenuRequested, this, &GridView::headerContextMenu);
    connect(h, &QHeaderView::sectionResized, this, [this](int logical, int, int newSize) {
        // Resizes made by syncSections must not be stored: they would write the default width into
        // m_width, and the column would stop following later changes of the default. Size 0 is
        // what the header reports when a section is hidden, and storing it would lose the column's
        // width.
        if (!m_syncing && logical >= 0 && logical < columnCount() && newSize > 0) {
            m_columns[size_t(logical)]->m_width = newSize;
            emit columnsChanged();
        }
        m_footer->update();
    });
    connect(h, &QHeaderView::sectionMoved, this, [this] {
        m_footer->update();
        if (!m_syncing) emit columnsChanged();
    });
    connect(m_tree, &QTreeView::expanded, this, [this](const QModelIndex& idx) {
        // The open or closed state is copied into the group node because a model reset wipes the
        // tree's own record of it. afterRebuild and walk() read it from the node.
        if (GroupNode* g = m_model->groupOf(idx)) g->expanded = true;
        m_indicator->update();
    });
    connect(m_tree, &QTreeView::collapsed, this, [this](const QModelIndex& idx) {
        if (GroupNode* g = m_model->groupOf(idx)) g->expanded = false;
        m_indicator->update();
    });
    connect(m_tree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { emit selectionChanged(); });
    connect(m_tree->verticalScrollBar(), &QScrollBar::valueChanged, m_indicator,
            qOverload<>(&QWidget::update));
    // Entering the grid: the keyboard focus comes into it from outside.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        // isAncestorOf is false for the widget itself, so that case is tested separately.
        const bool inNow = now && (now == this || isAncestorOf(now));
        const bool inOld = old && (old == this || isAncestorOf(old));
        // Moving between parts of the grid, say from the tree into a cell editor, has both old and
        // new focus inside and is not an entry.
        if (inNow && !inOld) emit enterGrid();
    });
    updateNavigator();
}

GridView::~GridView()
{
    // Cut before the tree is deleted, since the slots behind these connections use m_tree.
    for (const auto& c : m_dsConnections)
        disconnect(c);
    // The item view goes first: while it is taken down it still asks about columns.
    delete m_tree;
    m_tree = nullptr;
}

QString GridView::viewName() const
{
    return m_viewObject->objectName();
}

QTreeView* GridView::tableView() const
{
    return m_tree;
}

void GridView::setDataSet(DataSet* dataSet)
{
    // The grid listens to one dataset at a time. If the old connections stayed, rows of the former
    // dataset would be applied to the new one.
    for (const auto& c : m_dsConnections)
        disconnect(c);
    m_dsConnections.clear();
    m_dataSet = dataSet;
    if (dataSet) {
        m_dsConnections << connect(dataSet, &DataSet::reset, this, &GridView::onDataSetReset)
                        << connect(dataSet, &DataSet::rowInserted, this, &GridView::onRowInserted)
                        << connect(dataSet, &DataSet::rowRemoved, this, &GridView::onRowRemoved)
                        << connect(dataSet, &DataSet::rowChanged, this, &GridView::onRowChanged)
                        << connect(dataSet, &DataSet::currentRowChanged, this, &GridView::onCurrentRowChanged)
                        << connect(dataSet, &DataSet::stateChanged, this, &GridView::onStateChanged)
                        << connect(dataSet, &QObject::destroyed, this, [this] {
                               // The engine holds its own pointer to the dataset, so it has to be
                               // cleared when the dataset goes away. Doing it inside a model reset
                               // makes the tree drop the indexes of the vanished rows too.
                               m_model->resetWith([this] {
                                   m_model->engine().setDataSet(nullptr);
                                   m_model->engine().rebuild();
                               });
                           });
    }
    bindColumns();
}

void GridView::bindColumns()
{
    // A formatter may hold a pattern taken from a field of the previous dataset.
    for (GridColumn* c : m_columns)
        c->m_formatter.reset();
    // Grouping levels are given to the engine as field numbers, which can differ in the new
    // dataset, so they must be worked out again.
    m_groupingDirty = true;
    // The focused record number belonged to the old rows. Passing false lets the new dataset's
    // current row decide the focus.
    rebuild(false);
    m_model->headerChanged();
    syncSections();
}

// ---- columns

GridColumn* GridView::addColumn(const QString& name, const QString& fieldName)
{
    auto* c = new GridColumn(this, name, fieldName);
    // The column count of the model changes, so the insertion has to happen inside a reset.
    m_model->resetWith([&] { m_columns.push_back(c); });
    syncSections();
    // The rows are the same, so the engine is not rebuilt, but the reset has cost the tree its
    // spans, expansion and focus, and these are restored here.
    afterRebuild(-1, nullptr);
    return c;
}

GridColumn* GridView::column(const QString& name) const
{
    for (GridColumn* c : m_columns)
        if (c->objectName() == name) return c;
    return nullptr;
}

GridColumn* GridView::columnAt(int index) const
{
    return index >= 0 && index < columnCount() ? m_columns[size_t(index)] : nullptr;
}

GridColumn* GridView::columnForField(const QString& fieldName) const
{
    // Unlike column(), this ignores case. When several columns show the same field, the first one
    // added is returned.
    for (GridColumn* c : m_columns)
        if (c->fieldName().compare(fieldName, Qt::CaseInsensitive) == 0) return c;
    return nullptr;
}

QList<GridColumn*> GridView::columns() const
{
    return QList<GridColumn*>(m_columns.begin(), m_columns.end());
}

// Goes through the header by visual position and maps each place back to its column. With sections
// A, B, C where C was dragged to the front and B is hidden, the result is C, A. Grouped columns
// are missing too, as syncSections hides them.
QList<GridColumn*> GridView::visibleColumnsInOrder() const
{
    QList<GridColumn*> out;
    QHeaderView* h = m_tree->header();
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        if (logical >= 0 && logical < columnCount() && !h->isSectionHidden(logical))
            out << m_columns[size_t(logical)];
    }
    return out;
}

// The column must be non-null and belong to this grid. A position outside the header is pulled to
// the nearest end: with four sections, 9 becomes 3.
void GridView::moveColumn(GridColumn* column, int visualPosition)
{
    QHeaderView* h = m_tree->header();
    h->moveSection(h->visualIndex(column->index()), std::clamp(visualPosition, 0, h->count() - 1));
}

void GridView::syncSections()
{
    // Tells the header handlers that the coming resizes are made by code, so they neither store
    // widths nor emit columnsChanged.
    m_syncing = true;
    QHeaderView* h = m_tree->header();
    for (int i = 0; i < columnCount() && i < h->count(); ++i) {
        GridColumn* c = m_columns[size_t(i)];
        const bool grouped = std::find(m_groupCols.begin(), m_groupCols.end(), c) != m_groupCols.end();
        // A grouped column is hidden without touching m_visible, so it comes back in its former
        // state when it is ungrouped.
        m_tree->setColumnHidden(i, !c->m_visible || grouped);
        if (!h->isSectionHidden(i)) {
            // A stored width of 0 means the default width applies.
            const int w = c->m_width > 0 ? c->m_width : m_defaultWidth;
            if (h->sectionSize(i) != w) h->resizeSection(i, w);
        }
    }
    m_syncing = false;
    m_tree->gridHeader()->syncFilterEditors();
    h->updateGeometry();
    m_footer->update();
}

void GridView::applyColumnWidths()
{
    syncSections();
}

void GridView::setDefaultColumnWidth(int pixels)
{
    // Eight pixels is the lower limit. Columns with a width of their own keep it, the others
    // follow the new default through syncSections.
    m_defaultWidth = std::max(8, pixels);
    m_tree->header()->setDefaultSectionSize(m_defaultWidth);
    syncSections();
}

// ---- options

void GridView::setEditing(bool on)
{
    m_editing = on;
    updateNavigator();
}

void GridView::setGroupByBoxVisible(bool on)
{
    m_groupBox->setVisible(on);
}
bool GridView::groupByBoxVisible() const
{
    // isHidden is asked and not isVisible, because isVisible is also false while the grid's window
    // is not shown yet. The other getters of this kind do the same.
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
    const QColor base =
        on ? QApplication::palette().color(QPalette::Button) : QApplication::palette().color(QPalette::Base);
    // Both base colours get the same value, so the background stays uniform where the tree uses
    // the alternate one. Switching off takes the application's Base colour again, not the colour
    // the tree had before.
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
    // A selection of several rows cannot stay in single mode, so it is reduced to the current row,
    // if there is one.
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
    if (!column) return;
    const bool desc = order == Qt::DescendingOrder;
    // A new sort replaces the old keys, apart from those of grouping columns: rebuild() reads the
    // direction of a group level from them, so dropping them would turn descending groups back to
    // ascending.
    if (!addToSorting) {
        std::vector<std::pair<GridColumn*, bool>> keep;
        for (const auto& s : m_sortCols)
            if (std::find(m_groupCols.begin(), m_groupCols.end(), s.first) != m_groupCols.end())
                keep.push_back(s);
        m_sortCols = keep;
    }
    bool found = false;
    // A column that is already a sort key keeps its rank and only changes direction. With keys A
    // ascending, B ascending, adding A descending gives A descending, B ascending.
    for (auto& s : m_sortCols)
        if (s.first == column) {
            s.second = desc;
            found = true;
        }
    if (!found) m_sortCols.emplace_back(column, desc);
    // The direction is part of the grouping level given to the engine, so the levels have to be
    // set again.
    if (std::find(m_groupCols.begin(), m_groupCols.end(), column) != m_groupCols.end())
        m_groupingDirty = true;
    rebuild();
}

void GridView::clearSorting()
{
    m_sortCols.clear();
    // Group levels lose their direction with the keys and fall back to ascending, hence the new
    // grouping.
    m_groupingDirty = true;
    rebuild();
}

void GridView::headerClicked(int section)
{
    GridColumn* c = columnAt(section);
    if (!c) return;
    const Qt::KeyboardModifiers mods = QApplication::keyboardModifiers();
    // Ctrl+click takes the column out of the sort keys and leaves the rest alone. Shift, passed on
    // below, adds to the existing keys, and a plain click replaces them.
    if (mods & Qt::ControlModifier) {
        m_sortCols.erase(
            std::remove_if(m_sortCols.begin(), m_sortCols.end(), [c](const auto& s) { return s.first == c; }),
            m_sortCols.end());
        rebuild();
        return;
    }
    // The click reverses the direction the column has now. A column without a key becomes
    // ascending, the next click finds false and makes it descending, and a third makes it
    // ascending again.
    bool desc = false;
    for (const auto& s : m_sortCols)
        if (s.first == c) desc = !s.second;
    sortBy(c, desc ? Qt::DescendingOrder : Qt::AscendingOrder, mods & Qt::ShiftModifier);
}

void GridView::headerContextMenu(const QPoint& pos)
{
    QHeaderView* h = m_tree->header();
    GridColumn* at = columnAt(h->logicalIndexAt(pos));
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("headerMenu"));
    QAction* asc = nullptr;
    QAction* desc = nullptr;
    QAction* noSort = nullptr;
    QAction* group = nullptr;
    // Away from a section there is no column to act on, so these four actions stay null and the
    // menu holds at most the column list.
    if (at) {
        asc = menu.addAction(QStringLiteral("Sortiraj rastuce"));
        desc = menu.addAction(QStringLiteral("Sortiraj opadajuce"));
        noSort = menu.addAction(QStringLiteral("Ukloni sortiranje"));
        group = menu.addAction(QStringLiteral("Grupisi po ovoj koloni"));
        menu.addSeparator();
    }
    QHash<QAction*, GridColumn*> toggles;
    if (m_quickCustomization) {
        for (GridColumn* c : m_columns) {
            QAction* a = menu.addAction(c->caption());
            a->setCheckable(true);
            a->setChecked(c->isVisible());
            toggles.insert(a, c);
        }
    }
    QAction* chosen = menu.exec(h->mapToGlobal(pos));
    // Null means the menu was closed without a choice. Past this point chosen is non-null, so it
    // cannot equal an action that was left null above, and "at" is valid in the branches that use
    // it.
    if (!chosen) return;
    if (chosen == asc)
        sortBy(at, Qt::AscendingOrder);
    else if (chosen == desc)
        sortBy(at, Qt::DescendingOrder);
    else if (chosen == noSort) {
        m_sortCols.erase(std::remove_if(m_sortCols.begin(), m_sortCols.end(),
                                        [at](const auto& s) { return s.first == at; }),
                         m_sortCols.end());
        rebuild();
    } else if (chosen == group)
        groupBy(at);
    else if (GridColumn* c = toggles.value(chosen))
        c->setVisible(chosen->isChecked());
}

// ---- grouping

void GridView::groupBy(GridColumn* column, int level)
{
    if (!column) return;
    // Removing the column first means that grouping it again moves it and never lists it twice.
    // The level then counts places without it: with A, B, C, placing A at level 1 first leaves B,
    // C and then gives B, A, C.
    m_groupCols.erase(std::remove(m_groupCols.begin(), m_groupCols.end(), column), m_groupCols.end());
    // A negative or too large level appends the column as the innermost group.
    if (level < 0 || level > int(m_groupCols.size())) level = int(m_groupCols.size());
    m_groupCols.insert(m_groupCols.begin() + level, column);
    m_groupingDirty = true;
    rebuild();
    // Hides the column that has just become a group level.
    syncSections();
    m_groupBox->refresh();
    emit groupingChanged();
}

void GridView::ungroup(GridColumn* column)
{
    const auto it = std::find(m_groupCols.begin(), m_groupCols.end(), column);
    // A column that is not grouped causes neither a rebuild nor a signal.
    if (it == m_groupCols.end()) return;
    m_groupCols.erase(it);
    m_groupingDirty = true;
    rebuild();
    // The column shows again here, provided its own m_visible is set.
    syncSections();
    m_groupBox->refresh();
    emit groupingChanged();
}

void GridView::clearGrouping()
{
    if (m_groupCols.empty()) return;
    m_groupCols.clear();
    m_groupingDirty = true;
    rebuild();
    syncSections();
    m_groupBox->refresh();
    emit groupingChanged();
}

QList<GridColumn*> GridView::groupColumns() const
{
    return QList<GridColumn*>(m_groupCols.begin(), m_groupCols.end());
}

void GridView::expandAll()
{
    // The nodes and the tree both keep this state and must agree. If only the tree were changed,
    // the next rebuild would go back to the flags in the nodes.
    m_model->engine().setAllExpanded(true);
    m_tree->expandAll();
    m_indicator->update();
}

void GridView::collapseAll()
{
    m_model->engine().setAllExpanded(false);
    m_tree->collapseAll();
    m_indicator->update();
}

void GridView::refreshLayout()
{
    // Setting the grouping again makes rebuild() ask for today's date once more, on which the date
    // levels are based.
    m_groupingDirty = true;
    rebuild();
}

// ---- summaries

void GridView::addFooterSummary(GridColumn* column, SummaryKind kind, const QString& format)
{
    if (!column) return;
    // Footer and group summaries share one list and differ in the last flag. Their order matters,
    // as results are later matched to them by position.
    m_summaries.push_back(SummaryItem{column, kind, format, false});
    rebuild();
    m_footer->updateGeometry();
}

void GridView::addGroupSummary(GridColumn* column, SummaryKind kind, const QString& format)
{
    if (!column) return;
    m_summaries.push_back(SummaryItem{column, kind, format, true});
    rebuild();
}

void GridView::clearSummaries()
{
    m_summaries.clear();
    rebuild();
    m_footer->updateGeometry();
}

// Finds the result for the given ordinal among this column's footer summaries. The engine's list
// has footer results alone, so fi skips group items. With footer on A, group on A, footer on B,
// footer on A, asking for A and 1 counts A as 0, passes B as 1 and returns footer[2]. An ordinal
// the column does not have gives an empty value.
Value GridView::footerValue(GridColumn* column, int summary) const
{
    size_t fi = 0;
    int seen = 0;
    const auto& footer = m_model->engine().footer();
    for (const SummaryItem& s : m_summaries) {
        if (s.group) continue;
        if (s.column == column) {
            if (seen == summary) return fi < footer.size() ? footer[fi] : Value();
            ++seen;
        }
        ++fi;
    }
    return {};
}

QString GridView::footerText(GridColumn* column) const
{
    QStringList parts;
    size_t fi = 0;
    const auto& footer = m_model->engine().footer();
    for (const SummaryItem& s : m_summaries) {
        // Group items have no entry in the footer results, so they must not advance fi.
        if (s.group) continue;
        if (s.column == column && fi < footer.size()) parts << m_model->summaryText(s, footer[fi]);
        ++fi;
    }
    return parts.join(QLatin1Char('\n'));
}

// ---- filter

std::vector<CompiledGroup> GridView::compileFilter() const
{
    std::vector<CompiledGroup> out;
    // A filter that is switched off keeps its groups in m_filter but restricts nothing.
    if (!m_filter.active) return out;
    for (const FilterGroup& g : m_filter.groups) {
        CompiledGroup cg;
        cg.orJoin = g.join == FilterGroup::Join::Or;
        for (const FilterCondition& c : g.conditions) {
            GridColumn* col = column(c.column);
            // Conditions name their column as text, so the column may be missing or have no field
            // in the current dataset. Such a condition is left out instead of failing the filter.
            if (!col || col->fieldIndex() < 0) continue;
            cg.conditions.push_back(CompiledCondition{col->fieldIndex(), LikePattern(c.pattern)});
        }
        // A group whose conditions were all left out is dropped as well, so the engine gets no
        // empty groups.
        if (!cg.conditions.empty()) out.push_back(std::move(cg));
    }
    return out;
}

GridFilter GridView::filter() const
{
    return m_filter;
}

void GridView::setFilter(const GridFilter& filter)
{
    m_filter = filter;
    syncFilterRowEditors();
    rebuild();
    notifyFilterChanged();
}

void GridView::clearFilter()
{
    // Asked before the filter is replaced. If it did not restrict anything, the rows stay as they
    // are and the rebuild is spared, but listeners are still told.
    const bool wasEffective = m_filter.isEffective();
    m_filter = GridFilter();
    syncFilterRowEditors();
    if (wasEffective) rebuild();
    notifyFilterChanged();
}

void GridView::addOrGroup(const QList<GridColumn*>& columns, const QString& pattern,
                          const QString& displayText)
{
    FilterGroup g;
    // The conditions are joined by Or, so a match in one of the columns is enough for this group.
    // Null columns are skipped.
    g.join = FilterGroup::Join::Or;
    for (GridColumn* c : columns)
        if (c) g.conditions.append(FilterCondition{c->objectName(), pattern, displayText});
    m_filter.groups.append(g);
    // Adding a group does not switch the filter on. While it is off the group is just stored.
    if (m_filter.active) rebuild();
    notifyFilterChanged();
}

void GridView::setFilterActive(bool on)
{
    if (m_filter.active == on) return;
    m_filter.active = on;
    rebuild();
    notifyFilterChanged();
}

bool GridView::filterActive() const
{
    return m_filter.active;
}

void GridView::setFilterRowText(GridColumn* column, const QString& text)
{
    if (!column) return;
    // The filter row owns a single group, marked by fromFilterRow, with at most one condition for
    // each column. Groups from other sources are not touched.
    FilterGroup* row = nullptr;
    for (FilterGroup& g : m_filter.groups)
        if (g.fromFilterRow) row = &g;
    if (!row) {
        FilterGroup g;
        g.join = FilterGroup::Join::And;
        g.fromFilterRow = true;
        m_filter.groups.append(g);
        // The pointer is taken after the append, because it must point at the element inside the
        // list and not at the local copy.
        row = &m_filter.groups.last();
    }
    // The column's earlier condition goes first, so new text replaces it and empty text simply
    // removes it.
    row->conditions.erase(
        std::remove_if(row->conditions.begin(), row->conditions.end(),
                       [column](const FilterCondition& c) { return c.column == column->objectName(); }),
        row->conditions.end());
    // The text is taken as a beginning: "ab" is stored as the pattern "ab%", and filterRowText
    // takes the percent sign off again for the editor.
    if (!text.isEmpty())
        row->conditions.append(
            FilterCondition{column->objectName(), text + QLatin1Char('%'),
                            column->caption() + QStringLiteral(" like '") + text + QStringLiteral("%'")});
    // Worked out anew on each entry: typing switches the filter on even after
    // setFilterActive(false), and emptying the last condition switches it off.
    m_filter.active = !m_filter.isEmpty();
    syncFilterRowEditors();
    rebuild();
    notifyFilterChanged();
}

QString GridView::filterRowText(GridColumn* column) const
{
    // The reverse of setFilterRowText: one trailing percent sign is removed, so "ab%" gives "ab".
    // A pattern without it is returned as it stands.
    for (const FilterGroup& g : m_filter.groups)
        if (g.fromFilterRow)
            for (const FilterCondition& c : g.conditions)
                if (column && c.column == column->objectName())
                    return c.pattern.endsWith(QLatin1Char('%')) ? c.pattern.chopped(1) : c.pattern;
    return {};
}

void GridView::syncFilterRowEditors()
{
    GridHeader* h = m_tree->gridHeader();
    h->syncFilterEditors();
    // The text is set only where it differs, since QLineEdit::setText moves the cursor to the end
    // and would disturb someone typing. A column may have no editor, which the null test allows
    // for.
    for (GridColumn* c : m_columns)
        if (QLineEdit* e = h->filterEditor(c->index()))
            if (e->text() != filterRowText(c)) e->setText(filterRowText(c));
}

void GridView::notifyFilterChanged()
{
    emit filterChanged();
}

// ---- rebuilding

void GridView::rebuild(bool keepFocus)
{
    // During a batch the request is only noted. The one who raised m_batch has to lower it and
    // then rebuild.
    if (m_batch > 0) {
        m_pendingRebuild = true;
        return;
    }
    // Focus is read before the reset, which makes the current index invalid. The column is
    // remembered even when the record is not to be kept.
    const int focusRec = keepFocus ? focusedRecord() : -1;
    GridColumn* focusCol = focusedColumn();
    GridEngine& e = m_model->engine();
    // Every setting goes to the engine inside one reset, so the tree cannot ask for rows while the
    // engine is half configured.
    m_model->resetWith([&] {
        e.setDataSet(m_dataSet);
        std::vector<SortSpec> sort;
        // A sort key without a field is skipped but stays in m_sortCols, so it works again once a
        // dataset offers the field.
        for (const auto& s : m_sortCols)
            if (s.first->fieldIndex() >= 0) sort.push_back(SortSpec{s.first->fieldIndex(), s.second});
        e.setSorting(sort);
        e.setFilter(compileFilter());
        std::vector<SummarySpec> group, footer;
        // Unlike sort keys, summaries without a field are passed on too, with the negative index.
        // Skipping them would shift the results, which footerValue, footerText and walk() match by
        // position.
        for (const SummaryItem& s : m_summaries)
            (s.group ? group : footer).push_back(SummarySpec{s.column->fieldIndex(), s.kind});
        e.setGroupSummaries(group);
        e.setFooterSummaries(footer);
        if (m_groupingDirty) {
            std::vector<GroupLevelSpec> levels;
            for (GridColumn* c : m_groupCols) {
                // A level takes its direction from the column's sort key and is ascending when
                // there is none.
                bool desc = false;
                for (const auto& s : m_sortCols)
                    if (s.first == c) desc = s.second;
                levels.push_back(GroupLevelSpec{c->fieldIndex(), c->m_dateMode, desc});
            }
            // A clock set on the grid takes the place of the system date, so the date groups can
            // be tied to a chosen day.
            const QDate today = m_clock ? m_clock->today() : QDate::currentDate();
            e.setGrouping(levels, today, QLocale().firstDayOfWeek());
            m_groupingDirty = false;
        }
        e.rebuild();
    });
    afterRebuild(focusRec, focusCol);
}

// Brings the tree back to its former state after a model reset, which has cleared spans, expansion
// and the current index. A negative focusRec or a null focusCol means there is nothing to return
// to.
void GridView::afterRebuild(int focusRec, GridColumn* focusCol)
{
    GridEngine& e = m_model->engine();
    m_tree->setRootIsDecorated(e.grouped());
    if (e.grouped()) {
        // The group tree is walked with an explicit stack. Captions are made to span the whole
        // row, and nodes marked expanded are opened and then visited in turn.
        std::vector<GroupNode*> stack{e.root()};
        while (!stack.empty()) {
            GroupNode* n = stack.back();
            stack.pop_back();
            const QModelIndex parent = m_model->indexOfGroup(n);
            for (auto& g : n->groups) {
                m_tree->setFirstColumnSpanned(g->row, parent, true);
                if (g->expanded) {
                    m_tree->setExpanded(m_model->indexOfGroup(g.get()), true);
                    stack.push_back(g.get());
                }
            }
        }
    }
    // Focus: the record focused before, else the dataset's current row, else the first row.
    int rec = focusRec;
    if (rec < 0 && m_dataSet && m_dataSet->isOpen()) rec = m_dataSet->currentRow();
    // The former column is used if it can still take focus, otherwise the first focusable one from
    // the left. With none at all, section 0 is used.
    if (!focusCol || !focusCol->isFocusable()) {
        focusCol = nullptr;
        for (GridColumn* c : visibleColumnsInOrder())
            if (c->isFocusable()) {
                focusCol = c;
                break;
            }
    }
    const int section = focusCol ? focusCol->index() : 0;
    // Without this, onViewCurrentChanged would take the restored focus for a move by the user and
    // change the dataset's current row. It is a counter, so nested sections work.
    ++m_suppressCurrent;
    QModelIndex idx = rec >= 0 ? m_model->indexOfRecord(rec, section) : QModelIndex();
    if (idx.isValid()) {
        // Inside collapsed groups: the outermost collapsed group row takes the focus.
        QModelIndex target = idx;
        // The loop climbs to the top and overwrites target at each collapsed group, so the last
        // one written is the outermost. For a record in B inside A, both collapsed, target is
        // first B and then A.
        for (QModelIndex p = idx.parent(); p.isValid(); p = p.parent())
            if (!m_tree->isExpanded(p)) target = p.siblingAtColumn(0);
        idx = target;
    } else if (m_model->rowCount() > 0) {
        // A group row is focused in column 0, where its caption is. The chosen section makes sense
        // for a data row.
        idx = m_model->index(0, m_model->kindOf(m_model->index(0, 0)) == GridRowKind::Data ? section : 0);
    }
    if (idx.isValid()) m_tree->setCurrentIndex(idx);
    --m_suppressCurrent;
    m_footer->update();
    m_groupBox->refresh();
    m_indicator->update();
    updateNavigator();
    // Sort indicator of the header: the first sort key that is not a grouping level.
    QHeaderView* h = m_tree->header();
    int sortSection = -1;
    Qt::SortOrder order = Qt::AscendingOrder;
    for (const auto& s : m_sortCols)
        if (std::find(m_groupCols.begin(), m_groupCols.end(), s.first) == m_groupCols.end()) {
            sortSection = s.first->index();
            order = s.second ? Qt::DescendingOrder : Qt::AscendingOrder;
            break;
        }
    // Without such a key the section is -1, which leaves the header without an arrow.
    h->setSortIndicatorShown(sortSection >= 0);
    h->setSortIndicator(sortSection, order);
}

void GridView::updateNavigator()
{
    m_navigator->update();
}

// ---- dataset events

void GridView::onDataSetReset()
{
    // After a reset the fields may bring other display formats, so the cached patterns are
    // dropped.
    for (GridColumn* c : m_columns)
        c->m_formatter.reset();
    m_model->headerChanged();
    // An old record number may now mean another row, so the focus follows the dataset's current
    // row.
    rebuild(false);
    // Emitted by hand, because afterRebuild suppresses the notice while it sets the focus.
    emit focusedRowChanged();
}

void GridView::onRowInserted(int row)
{
    if (m_batch > 0) {
        m_pendingRebuild = true;
        return;
    }
    GridEngine& e = m_model->engine();
    // The short way works for a row at the very end of an ungrouped grid. With ten rows after the
    // insert, row 9 qualifies; row 4 would shift the numbers of the records after it, and grouping
    // must find a place for the row, so both need a full rebuild.
    if (e.grouped() || !m_dataSet || row != m_dataSet->rowCount() - 1) {
        rebuild();
        return;
    }
    m_model->appendRecord(row);
    e.recomputeSums();
    m_footer->update();
    updateNavigator();
}

void GridView::onRowRemoved(int row)
{
    if (m_batch > 0) {
        m_pendingRebuild = true;
        return;
    }
    GridEngine& e = m_model->engine();
    if (e.grouped()) {
        rebuild();
        return;
    }
    // When the current row is removed the item view picks another one by itself. That must not be
    // passed on to the dataset as a move by the user.
    ++m_suppressCurrent;
    m_model->removeRecord(row);
    --m_suppressCurrent;
    e.recomputeSums();
    m_footer->update();
    updateNavigator();
}

void GridView::onRowChanged(int row)
{
    if (m_batch > 0) return;
    m_model->changeRecord(row);
    // Group footers are painted in the viewport, so new sums need more than the changed row
    // repainted.
    if (!m_summaries.empty()) {
        m_model->engine().recomputeSums();
        m_footer->update();
        m_tree->viewport()->update();
    }
    m_indicator->update();
}

void GridView::onCurrentRowChanged(int row)
{
    if (m_batch > 0 || row < 0) return;
    // Nothing has to move if the focus is already there. A row being inserted is the exception,
    // since the column must go to the first cell even when the row is right.
    if (focusedRecord() != row || (m_dataSet && m_dataSet->state() == DataSet::State::Insert)) {
        GridColumn* col = focusedColumn();
        if (!col || !col->isFocusable() || (m_dataSet && m_dataSet->state() == DataSet::State::Insert)) {
            // A new row starts in its first cell.
            col = nullptr;
            for (GridColumn* c : visibleColumnsInOrder())
                if (c->isFocusable()) {
                    col = c;
                    break;
                }
        }
        const QModelIndex idx = m_model->indexOfRecord(row, col ? col->index() : 0);
        if (idx.isValid()) {
            // The dataset has already moved. This keeps the change in the tree from being sent
            // back to it.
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
    updateNavigator();
    m_indicator->update();
}

// Carries a focus move in the tree over to the dataset, which can refuse it.
void GridView::onViewCurrentChanged()
{
    if (m_suppressCurrent > 0) return;
    const int record = focusedRecord();
    // A group row has no record, so moving onto one leaves the dataset where it is.
    if (record >= 0 && m_dataSet && m_dataSet->isOpen() && m_dataSet->currentRow() != record) {
        const int before = m_dataSet->currentRow();
        const bool ok = guarded([&] { m_dataSet->setCurrentRow(record); });
        // Both outcomes count as refusal: the call failed, or it returned without the dataset
        // having moved.
        if (!ok || m_dataSet->currentRow() != record) {
            // The pending row could not be saved: the focus goes back to it.
            const int back = m_dataSet->currentRow() >= 0 ? m_dataSet->currentRow() : before;
            const QModelIndex idx = m_model->indexOfRecord(back, m_tree->currentIndex().column());
            if (idx.isValid()) {
                ++m_suppressCurrent;
                m_tree->setCurrentIndex(idx);
                --m_suppressCurrent;
            }
        }
    }
    emit focusedRowChanged();
}

bool GridView::guarded(const std::function<void()>& action)
{
    // The qualifier is needed, as inside the class the plain name would find this member and not
    // the free function.
    return kel::guarded(m_prompt, action);
}

// Writes a value through the dataset's own steps and returns false at the first one that fails.
// The record may by then have become current or gone into editing, and that is not undone.
bool GridView::setCellValue(int record, GridColumn* column, const Value& value)
{
    DataSet* ds = m_dataSet;
    if (!ds || !ds->isOpen() || !column || column->fieldIndex() < 0) return false;
    // setValue takes no record, so the target row has to be made current first. That can fail when
    // the pending row cannot be left.
    if (ds->currentRow() != record) {
        if (!guarded([&] { ds->setCurrentRow(record); }) || ds->currentRow() != record) return false;
    }
    if (!ds->isEditing()) {
        // The grid's editing option governs opening a row for editing. A row that is already being
        // edited accepts the value without it.
        if (!m_editing || !guarded([&] { ds->edit(); })) return false;
    }
    return guarded([&] { ds->setValue(column->fieldIndex(), value); });
}

// ---- rows and focus

int GridView::rowCount() const
{
    return m_model->engine().visibleRowCount();
}

std::vector<int> GridView::recordsInViewOrder() const
{
    return m_model->engine().order();
}

int GridView::focusedRecord() const
{
    // Negative when the current row is not a record, for instance a group caption.
    return m_model->recordOf(m_tree->currentIndex());
}

GridColumn* GridView::focusedColumn() const
{
    const QModelIndex cur = m_tree->currentIndex();
    return cur.isValid() ? columnAt(cur.column()) : nullptr;
}

// Puts the focus on a record, opening the groups around it. Without a usable column the current
// one is kept, or else the first focusable visible column is taken. False means the record has no
// row in the view or the focus did not stay on it.
bool GridView::focusRecord(int record, GridColumn* column)
{
    if (!column) column = focusedColumn();
    if (!column || !column->isFocusable() || m_tree->isColumnHidden(column->index())) {
        column = nullptr;
        for (GridColumn* c : visibleColumnsInOrder())
            if (c->isFocusable()) {
                column = c;
                break;
            }
    }
    const QModelIndex idx = m_model->indexOfRecord(record, column ? column->index() : 0);
    if (!idx.isValid()) return false;
    for (QModelIndex p = idx.parent(); p.isValid(); p = p.parent())
        m_tree->setExpanded(p, true);
    m_tree->setCurrentIndex(idx);
    m_tree->scrollTo(idx);
    // Read back because the dataset may refuse to leave its pending row, in which case
    // onViewCurrentChanged returns the focus there.
    return focusedRecord() == record;
}

void GridView::focusFirstRow()
{
    if (m_model->rowCount() == 0) return;
    const QModelIndex first = m_model->index(0, 0);
    // A group caption has no record for focusRecord to find, so its index is set directly.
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
        auto* delegate = static_cast<GridDelegate*>(m_tree->itemDelegate());
        // The order matters: the typed value must be handed over before the editor is closed.
        // NoHint asks the view for no further step, such as opening the next cell.
        emit delegate->commitData(w);
        emit delegate->closeEditor(w, QAbstractItemDelegate::NoHint);
    }
}

// Moves to the next focusable cell in visual order, then on to the next row. It returns true only
// when the focus has been sent to another cell.
bool GridView::moveToNextCell()
{
    const QModelIndex cur = m_tree->currentIndex();
    if (!cur.isValid()) return false;
    const QList<GridColumn*> cols = visibleColumnsInOrder();
    if (m_model->kindOf(cur) == GridRowKind::Data) {
        // It stays -1 if the current column is not among the visible ones, and the search then
        // starts at the first. With the order C, A, B and the focus on A, at is 1 and the search
        // begins with B.
        int at = -1;
        for (int i = 0; i < cols.size(); ++i)
            if (cols[i]->index() == cur.column()) at = i;
        for (int i = at + 1; i < cols.size(); ++i)
            if (cols[i]->isFocusable()) {
                m_tree->setCurrentIndex(cur.siblingAtColumn(cols[i]->index()));
                return true;
            }
    }
    // The end of the row: the first cell of the next row.
    QModelIndex below = m_tree->indexBelow(cur);
    // Group footers show sums and are not a place for the focus, so they are stepped over. Group
    // captions are not.
    while (below.isValid() && m_model->kindOf(below) == GridRowKind::GroupFooter)
        below = m_tree->indexBelow(below);
    if (below.isValid()) {
        int section = 0;
        if (m_model->kindOf(below) == GridRowKind::Data)
            for (GridColumn* c : cols)
                if (c->isFocusable()) {
                    section = c->index();
                    break;
                }
        m_tree->setCurrentIndex(below.siblingAtColumn(section));
        return true;
    }
    // No row below: the pending row is saved.
    if (m_dataSet && m_dataSet->isEditing()) guarded([&] { m_dataSet->post(); });
    // False also when the pending row was saved, as the focus has not moved.
    return false;
}

void GridView::appendFromKeyboard()
{
    // Either of the two options is enough to allow a new row.
    if (!m_dataSet || !m_dataSet->isOpen() || (!m_inserting && !m_appending)) return;
    guarded([&] { m_dataSet->append(); });
    m_tree->setFocus();
}

void GridView::startEditOrAppend()
{
    navEdit();
}

void GridView::deleteFromKeyboard()
{
    if (!m_deleting || !m_dataSet || !m_dataSet->isOpen() || m_dataSet->isEmpty()) return;
    // The question is put only when confirmation is on and a prompt is set. navDelete itself does
    // not ask, so this is the place for it.
    if (m_confirmDelete && m_prompt && !m_prompt->askYesNo(QStringLiteral("Obrisati slog?"))) return;
    navDelete();
}

QModelIndex GridView::indexForRecord(int record, int section) const
{
    return m_model->indexOfRecord(record, section);
}

// ---- selection

int GridView::selectedCount() const
{
    QItemSelectionModel* sm = m_tree->selectionModel();
    if (!m_multiSelect) {
        const QModelIndex cur = m_tree->currentIndex();
        return cur.isValid() && sm->isRowSelected(cur.row(), cur.parent()) ? 1 : 0;
    }
    // Counts selected rows of every kind, so it can exceed the size of selectedRecords, which
    // leaves out rows without a record.
    return int(sm->selectedRows(0).size());
}

std::vector<int> GridView::selectedRecords() const
{
    std::vector<int> out;
    QItemSelectionModel* sm = m_tree->selectionModel();
    if (!m_multiSelect) {
        const QModelIndex cur = m_tree->currentIndex();
        const int r = m_model->recordOf(cur);
        if (r >= 0 && sm->isRowSelected(cur.row(), cur.parent())) out.push_back(r);
        return out;
    }
    for (const QModelIndex& idx : sm->selectedRows(0)) {
        const int r = m_model->recordOf(idx);
        if (r >= 0) out.push_back(r);
    }
    // The result is in ascending record order without duplicates, not in the order seen on screen.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

void GridView::selectAllRows()
{
    if (m_multiSelect) m_tree->selectAll();
}

void GridView::selectRecord(int record, bool select)
{
    const QModelIndex idx = m_model->indexOfRecord(record, 0);
    if (!idx.isValid()) return;
    // In single mode the selection goes with the focus, so selecting a record makes it the current
    // one.
    if (!m_multiSelect && select) {
        focusRecord(record);
        return;
    }
    m_tree->selectionModel()->select(idx,
                                     (select ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                                         QItemSelectionModel::Rows);
}

// Removes the selected records and returns how many went. It returns 0 at once unless deleting is
// allowed by the grid and the dataset has a table it can delete from.
int GridView::deleteSelection()
{
    if (!m_dataSet || !m_dataSet->isOpen() || !m_deleting) return 0;
    const DataSet::WriteSpec& w = m_dataSet->writeSpec();
    if (w.table.isEmpty() || !w.canDelete) return 0;
    std::vector<int> records = selectedRecords();
    // Highest number first, so a removal does not shift the records still to come. For 2, 5, 7 the
    // order is 7, 5, 2; starting with 2 would turn the old 5 into 4.
    std::sort(records.rbegin(), records.rend());
    int deleted = 0;
    // Holds back the rebuild that each removed row would cause. finish() makes up for them with a
    // single one.
    ++m_batch;
    auto finish = [&] {
        // Lowered before rebuild(), which would otherwise just note the request and return.
        --m_batch;
        m_pendingRebuild = false;
        m_tree->selectionModel()->clearSelection();
        rebuild(false);
        emit selectionChanged();
    };
    try {
        for (int r : records) {
            if (r >= m_dataSet->rowCount()) continue;
            m_dataSet->removeRow(r);
            ++deleted;
        }
    } catch (const SilentAbort&) {
        // A silent abort ends the work without an error, and the rows removed so far are counted.
        // Both handlers call finish(), as a raised m_batch would block later rebuilds.
        finish();
        return deleted;
    } catch (...) {
        finish();
        throw;
    }
    finish();
    return deleted;
}

// ---- walk

void GridView::walk(GridRowVisitor& visitor, bool expandGroups, bool selectedOnly)
{
    // Columns are passed in their visual order, and values and texts of each row follow this same
    // list.
    const QList<GridColumn*> cols = visibleColumnsInOrder();
    std::vector<char> mark;
    if (selectedOnly) {
        const std::vector<int> sel = selectedRecords();
        // An empty selection means the whole grid is walked, not nothing.
        if (sel.empty()) {
            selectedOnly = false;
        } else {
            mark.assign(size_t(m_dataSet ? m_dataSet->rowCount() : 0), 0);
            for (int r : sel)
                if (size_t(r) < mark.size()) mark[size_t(r)] = 1;
        }
    }
    // This opens the groups in the tree itself, and they stay open after the walk.
    if (expandGroups && m_model->engine().grouped()) expandAll();
    GridEngine& e = m_model->engine();
    auto isMarked = [&](int r) { return !selectedOnly || (size_t(r) < mark.size() && mark[size_t(r)]); };
    auto anyMarked = [&](const GroupNode* g) {
        if (!selectedOnly) return true;
        // begin and end are positions in the view order, with end excluded. order() turns them
        // into record numbers, by which mark is indexed.
        for (int i = g->begin; i < g->end; ++i)
            if (isMarked(e.order()[size_t(i)])) return true;
        return false;
    };
    auto dataRow = [&](int level, int r) {
        QList<Value> values;
        QStringList texts;
        for (GridColumn* c : cols) {
            const int f = c->fieldIndex();
            // A password's value never leaves the grid, only its mask.
            values << ((f >= 0 && m_dataSet && c->editor() != EditorKind::Password) ? m_dataSet->cell(r, f)
                                                                                    : Value());
            // Check boxes report the raw value as text, the other kinds the text shown in the
            // cell.
            texts << (c->editor() == EditorKind::CheckBox ? values.last().toString() : c->displayText(r));
        }
        visitor.dataRow(level, r, values, texts);
    };
    const bool groupFooters = m_model->hasGroupFooters();
    visitor.begin(cols);
    std::function<void(const GroupNode*)> walkNode = [&](const GroupNode* n) {
        // A node without subgroups lists its records. In an ungrouped grid this is the root
        // itself, which then lists them all.
        if (n->groups.empty()) {
            for (int i = n->begin; i < n->end; ++i) {
                const int r = e.order()[size_t(i)];
                if (isMarked(r)) dataRow(n->level + 1, r);
            }
            return;
        }
        for (const auto& g : n->groups) {
            if (!anyMarked(g.get())) continue;
            visitor.groupRow(g->level, m_model->groupCaption(g.get()));
            // A collapsed group contributes its caption alone, with neither rows nor footer.
            if (!g->expanded) continue;
            walkNode(g.get());
            if (groupFooters) {
                QList<Value> values;
                QStringList texts;
                for (GridColumn* c : cols) {
                    Value v;
                    size_t gi = 0;
                    for (const SummaryItem& s : m_summaries) {
                        if (!s.group) continue;
                        // A cell takes the column's first group result that is not null, while the
                        // text beside it comes from groupFooterText. gi counts group items only,
                        // to match the positions in g->sums.
                        if (s.column == c && v.isNull() && gi < g->sums.size()) v = g->sums[gi];
                        ++gi;
                    }
                    values << v;
                    texts << m_model->groupFooterText(g.get(), c);
                }
                visitor.footerRow(g->level, values, texts);
            }
        }
    };
    walkNode(e.root());
    bool anyFooter = false;
    for (const SummaryItem& s : m_summaries)
        anyFooter = anyFooter || !s.group;
    // The closing footer is passed on only when it is shown on screen and has something to sum up.
    // Level -1 tells it apart from group footers.
    if (footerVisible() && anyFooter) {
        QList<Value> values;
        QStringList texts;
        for (GridColumn* c : cols) {
            values << footerValue(c);
            texts << footerText(c);
        }
        visitor.footerRow(-1, values, texts);
    }
    visitor.end();
}

// ---- layout

QByteArray GridView::saveLayout(bool withFilter) const
{
    GridLayoutData l;
    l.viewName = viewName();
    QHeaderView* h = m_tree->header();
    for (GridColumn* c : m_columns) {
        ColumnLayout cl;
        cl.name = c->objectName();
        cl.visible = c->m_visible;
        // The visual place is saved, since the logical order follows from the order in which
        // columns are added.
        cl.position = h->visualIndex(c->index());
        cl.width = c->m_width;
        cl.dateMode = int(c->m_dateMode);
        // The rank among the sort keys is saved with the direction, as the order of keys decides
        // the result. Columns that are not sorted keep the defaults of ColumnLayout.
        for (size_t i = 0; i < m_sortCols.size(); ++i)
            if (m_sortCols[i].first == c) {
                cl.sortOrder = m_sortCols[i].second ? 1 : 0;
                cl.sortIndex = int(i);
            }
        l.columns.append(cl);
    }
    for (GridColumn* c : m_groupCols)
        l.groupColumns << c->objectName();
    for (const SummaryItem& s : m_summaries)
        l.summaries.append(SummaryLayout{s.column->objectName(), int(s.kind), s.group, s.format});
    // Recorded so that restoring a layout saved without a filter leaves the present filter alone.
    l.hasFilter = withFilter;
    if (withFilter) l.filter = m_filter;
    return encodeLayout(l);
}

// Applies a saved layout, or returns false and leaves the grid unchanged. Bytes that cannot be
// decoded, a layout of another view and a grouping by an unknown column are refused.
bool GridView::restoreLayout(const QByteArray& bytes)
{
    const std::optional<GridLayoutData> l = decodeLayout(bytes);
    if (!l || l->viewName != viewName()) return false;
    // Everything is checked before anything changes.
    if (l->groupColumns.size() > qsizetype(m_columns.size())) return false;
    for (const QString& g : l->groupColumns)
        if (!column(g)) return false;

    // Keeps the section moves below from emitting columnsChanged one by one; it is emitted once at
    // the end. The early returns lie before this line, so the flag cannot be left set.
    m_syncing = true;
    std::vector<std::pair<int, GridColumn*>> byPosition;
    std::vector<std::pair<int, std::pair<GridColumn*, bool>>> sorts;
    for (const ColumnLayout& cl : l->columns) {
        GridColumn* c = column(cl.name);
        if (!c) continue; // a column this build no longer has
        c->m_visible = cl.visible;
        c->m_width = cl.width;
        c->m_dateMode = dateGroupModeFromInt(cl.dateMode);
        byPosition.emplace_back(cl.position, c);
        // A negative sort order marks a column that is not sorted.
        if (cl.sortOrder >= 0) sorts.push_back({cl.sortIndex, {c, cl.sortOrder == 1}});
    }
    std::sort(byPosition.begin(), byPosition.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    QHeaderView* h = m_tree->header();
    int target = 0;
    // Columns are placed from left to right, so a move does not disturb those already placed. To
    // get C, A, B from A, B, C, the first step moves C from 2 to 0, and A and B are then in place.
    // Counting targets closes gaps left by unknown columns, and columns not in the layout end up
    // behind.
    for (const auto& p : byPosition) {
        const int from = h->visualIndex(p.second->index());
        if (from >= 0 && from != target) h->moveSection(from, target);
        ++target;
    }
    std::sort(sorts.begin(), sorts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    m_sortCols.clear();
    for (const auto& s : sorts)
        m_sortCols.push_back(s.second);
    m_groupCols.clear();
    // column() cannot give null here, as the names were checked above.
    for (const QString& g : l->groupColumns)
        m_groupCols.push_back(column(g));
    std::vector<SummaryItem> summaries;
    // A summary on a column that no longer exists is dropped, while the rest of the layout is
    // still applied.
    for (const SummaryLayout& s : l->summaries)
        if (GridColumn* c = column(s.column))
            summaries.push_back(SummaryItem{c, SummaryKind(s.kind), s.format, s.group});
    m_summaries = summaries;
    if (l->hasFilter) m_filter = l->filter;
    m_syncing = false;
    m_groupingDirty = true;
    syncSections();
    syncFilterRowEditors();
    // Runs after sorting, grouping, summaries and filter are all in place, so one rebuild covers
    // them. The focus goes to the dataset's current row.
    rebuild(false);
    m_footer->updateGeometry();
    m_groupBox->refresh();
    emit columnsChanged();
    emit groupingChanged();
    if (l->hasFilter) notifyFilterChanged();
    return true;
}

// ---- navigator

void GridView::navFirst()
{
    const std::vector<int>& order = m_model->engine().order();
    // Goes to the first record in view order, even when a group caption stands above it.
    // focusRecord opens the groups around it.
    if (!order.empty()) focusRecord(order.front());
}

void GridView::navLast()
{
    const std::vector<int>& order = m_model->engine().order();
    if (!order.empty()) focusRecord(order.back());
}

void GridView::navNext()
{
    QModelIndex below = m_tree->indexBelow(m_tree->currentIndex());
    // Moves through the rows as displayed: captions of groups are stopped at, their footers
    // skipped. Below the last row nothing happens.
    while (below.isValid() && m_model->kindOf(below) == GridRowKind::GroupFooter)
        below = m_tree->indexBelow(below);
    if (below.isValid()) m_tree->setCurrentIndex(below);
}

void GridView::navPrior()
{
    QModelIndex above = m_tree->indexAbove(m_tree->currentIndex());
    while (above.isValid() && m_model->kindOf(above) == GridRowKind::GroupFooter)
        above = m_tree->indexAbove(above);
    if (above.isValid()) m_tree->setCurrentIndex(above);
}

void GridView::navInsert()
{
    appendFromKeyboard();
}

void GridView::navDelete()
{
    if (!m_deleting || !m_dataSet || !m_dataSet->isOpen()) return;
    if (m_multiSelect && selectedCount() > 1) {
        // deleteSelection handles a silent abort itself and passes other exceptions on, which is
        // why it runs inside guarded().
        guarded([&] { deleteSelection(); });
        return;
    }
    if (m_dataSet->isEmpty()) return;
    guarded([&] { m_dataSet->remove(); });
}

void GridView::navEdit()
{
    if (m_dataSet && m_dataSet->isOpen() && m_editing) guarded([&] { m_dataSet->edit(); });
}

void GridView::navPost()
{
    // An open editor is closed first, so the value still being typed is part of what is posted.
    closeEditor();
    if (m_dataSet && m_dataSet->isEditing()) guarded([&] { m_dataSet->post(); });
}

void GridView::navCancel()
{
    if (m_dataSet && m_dataSet->isEditing()) m_dataSet->cancel();
}

void GridView::navRefresh()
{
    if (m_dataSet && m_dataSet->isOpen()) guarded([&] { m_dataSet->refreshCurrent(); });
}

bool GridView::eventFilter(QObject* watched, QEvent* event)
{
    return QWidget::eventFilter(watched, event);
}

} // namespace kel
