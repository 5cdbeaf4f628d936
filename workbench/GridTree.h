#pragma once
// The item view of a grid: a tree (group rows with their records) over the GridModel, with the grid's
// keyboard (Enter moves on, Insert adds, Ctrl+Delete deletes, Escape cancels), columns that never take the
// focus, and the empty-view text.
#include <QTreeView>

namespace kel
{

class GridHost;
class GridHeader;

class GridTree : public QTreeView
{
    Q_OBJECT
public:
    GridTree(GridHost* host, QWidget* parent);
    GridHeader* gridHeader() const { return m_header; }
    bool isEditing() const { return state() == EditingState; }

signals:
    void rowDoubleClicked(); // a double click on a row

protected:
    void keyPressEvent(QKeyEvent* e) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;
    void scrollContentsBy(int dx, int dy) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

private:
    void drawGroupRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;

    GridHost* m_host;
    GridHeader* m_header;
};

} // namespace kel
