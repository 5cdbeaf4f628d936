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
    // The current cell was put back on a row whose save was refused: when the key or click that moved it
    // is done, the highlight goes back there too (the item view would select the row it moved to).
    void moveRefused() { m_moveRefused = true; }

signals:
    void rowDoubleClicked(); // a double click on a row

protected:
    void keyPressEvent(QKeyEvent* e) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;
    void scrollContentsBy(int dx, int dy) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

private:
    void drawGroupRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    // After a key or a click: a refused move leaves the highlight on the row that kept the current cell.
    void highlightRefusedRow();

    GridHost* m_host;
    GridHeader* m_header;
    bool m_moveRefused = false;
};

} // namespace kel
