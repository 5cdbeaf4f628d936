/*
 * Declares the pieces that one GridView is assembled from, with short inline accessors and no
 * larger bodies. Every widget, the delegate and the model take the GridView in their constructor
 * and have an m_view field for it, so the parts meet through the view instead of holding links to
 * one another. GridModel holds a GridEngine by value and offers it to Qt as a tree of indexes; the
 * tree displays such indexes, and the delegate paints and edits single cells. Several widgets keep
 * press state between mouse events, with -1 standing for nothing pressed.
 */
#pragma once
// Inner parts of the data grid (not for the rooms): the item model over the grid engine, the tree view,
// its header with the filter row, the cell delegate, the group-by box, the footer, the row indicator and
// the navigator bar.
#include "data/core/Patterns.h"
#include "workbench/DataGrid.h"
#include "workbench/core/GridEngine.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QWidget>

class QToolButton;
class QLabel;

namespace kel
{

// Lookup texts in two shapes: a hash for finding the name of one key, and a list that keeps an
// order and the typed values. A new cache is not valid, so it must be filled and marked before its
// contents mean anything; an empty hash alone does not tell an unfilled cache from an empty
// lookup.
struct GridLookupCache {
    bool valid = false;
    QHash<QString, QString> names; // key text -> shown name
    QList<QPair<Value, QString>> items;
};

struct GridColumnFormatter {
    QString pattern;
    NumberPattern number;
    DateTimePattern dateTime;
    NumberSymbols symbols;
    QLocale locale;
};

// The column is a borrowed pointer and must outlive the item. No member has a default initializer,
// so build it with all four values, as in SummaryItem{column, kind, format, false}; a bare
// declaration leaves column, kind and group undefined.
struct SummaryItem {
    GridColumn* column;
    SummaryKind kind;
    QString format;
    bool group;
};

class GridModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    // Counting starts one past Qt::UserRole (256), which gives KindRole 257, RecordRole 258 and
    // LevelRole 259. Insert new roles at the end so that these numbers stay as they are.
    enum Roles { KindRole = Qt::UserRole + 1, RecordRole, LevelRole };

    explicit GridModel(GridView* view);

    // A change made through this reference emits no model signal by itself, while Qt views need
    // every structural change announced to keep their indexes valid.
    GridEngine& engine() { return m_engine; }
    const GridEngine& engine() const { return m_engine; }

    // Qt requires index() and parent() to agree: the parent of a child index must be the index the
    // child was asked under, by convention in column 0.
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    GridRowKind kindOf(const QModelIndex& index) const;
    int recordOf(const QModelIndex& index) const;       // -1 unless a data row
    GroupNode* groupOf(const QModelIndex& index) const; // the group of a group row or group footer
    // The default column is 0 because Qt views look for children and expansion under the first
    // column of a row.
    QModelIndex indexOfGroup(const GroupNode* node, int column = 0) const;
    QModelIndex indexOfRecord(int record, int column) const;
    QString groupCaption(const GroupNode* node) const;
    QString groupFooterText(const GroupNode* node, GridColumn* column) const;
    bool hasGroupFooters() const;

    // Model changes driven by the view.
    void resetWith(const std::function<void()>& change);
    void appendRecord(int record);
    void removeRecord(int record);
    void changeRecord(int record);
    // The range is inclusive: with five columns it announces sections 0 to 4.
    void headerChanged() { emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1); }

    QString summaryText(const SummaryItem& item, const Value& v) const;

private:
    GroupNode* nodeFor(const QModelIndex& parent) const;
    bool leafHasFooter(const GroupNode* node) const;
    mutable std::vector<int> m_positionOf; // order position per record, for leaf rows (built lazily)
    // Whatever changes the row order must set this back to false, or the positions describe the
    // old order. Both fields are mutable because buildPositions is const.
    mutable bool m_positionsValid = false;
    void buildPositions() const;

    GridView* m_view;
    GridEngine m_engine;
};

class GridHeader : public QHeaderView
{
    Q_OBJECT
public:
    explicit GridHeader(GridView* view);

    void setFilterRowVisible(bool on);
    bool filterRowVisible() const { return m_filterRow; }
    QLineEdit* filterEditor(int section) const;
    void syncFilterEditors();
    int captionHeight() const;
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    QSize sectionSizeFromContents(int logicalIndex) const override;

private:
    GridView* m_view;
    bool m_filterRow = false;
    std::vector<QLineEdit*> m_editors;
    // This field, the press point and the drag flag carry one mouse gesture from press through
    // move to release, so they must be reset together.
    int m_pressSection = -1;
    QPoint m_pressPos;
    bool m_groupDrag = false;
    QLabel* m_dragLabel = nullptr;
};

class GridTree : public QTreeView
{
    Q_OBJECT
public:
    explicit GridTree(GridView* view);
    GridHeader* gridHeader() const { return m_header; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void focusInEvent(QFocusEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;
    void scrollContentsBy(int dx, int dy) override;

public:
    // state() is protected in QAbstractItemView; this makes the one fact that other classes need
    // public.
    bool isEditing() const { return state() == EditingState; }

protected:
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

private:
    GridView* m_view;
    GridHeader* m_header;
};

// Qt calls these in a fixed order for one edit: createEditor, then geometry and setEditorData, and
// setModelData when the editor commits. An editor type added to one of them has to be handled in
// the others too.
class GridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit GridDelegate(GridView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    // Turns typed text into a value of the field's kind; false when it is not one.
    static bool parseText(const FieldDef& field, const QString& text, Value& out);

protected:
    bool eventFilter(QObject* editor, QEvent* event) override;

private:
    GridView* m_view;
};

class GridGroupBox : public QWidget
{
    Q_OBJECT
public:
    explicit GridGroupBox(GridView* view);
    void refresh();
    // Where a column dropped at `pos` (box coordinates) lands among the levels.
    int levelAt(const QPoint& pos) const;
    QRect chipRect(int level) const;
    QSize sizeHint() const override;
    // Equal to the size hint, so a layout cannot squeeze the box below the height it asks for.
    QSize minimumSizeHint() const override { return sizeHint(); }
    // Shown to the user in Serbian: drag a column header here to group by that column.
    static QString hintText()
    {
        return QStringLiteral("Prevucite zaglavlje kolone ovde za grupisanje po toj koloni");
    }

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    GridView* m_view;
    int m_pressLevel = -1;
    QPoint m_pressPos;
    bool m_dragging = false;
};

class GridFooter : public QWidget
{
    Q_OBJECT
public:
    explicit GridFooter(GridView* view);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    int lines() const;
    GridView* m_view;
};

class GridIndicator : public QWidget
{
    Q_OBJECT
public:
    explicit GridIndicator(GridView* view);
    // The width of 12 pixels is what counts for a strip beside the rows; the height is merely a
    // preference that a layout may stretch.
    QSize sizeHint() const override { return {12, 10}; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    GridView* m_view;
};

class GridNavigator : public QWidget
{
    Q_OBJECT
public:
    explicit GridNavigator(GridView* view);
    QToolButton* button(const QString& name) const;
    // This hides the QWidget::update overloads, which are not virtual. Called through a
    // GridNavigator pointer it runs this method; through a QWidget pointer it schedules a repaint.
    void update();

private:
    GridView* m_view;
    QList<QToolButton*> m_buttons;
};

} // namespace kel
