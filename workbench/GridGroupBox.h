#pragma once
// The group-by box of a grid: the strip above the headers that shows the grouping levels as header chips.
// A column header dropped here groups by it; a chip clicked turns its sort direction round, dragged
// sideways moves the level, dragged out removes it; its context menu removes one or all levels.
#include <QWidget>

namespace kel
{

class GridHost;

class GridGroupBox : public QWidget
{
    Q_OBJECT
public:
    GridGroupBox(GridHost* host, QWidget* parent);
    void refresh();
    // Where a column dropped at `pos` (box coordinates) lands among the levels.
    int levelAt(const QPoint& pos) const;
    QRect chipRect(int level) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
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
    int levels() const;
    GridHost* m_host;
    int m_pressLevel = -1;
    QPoint m_pressPos;
    bool m_dragging = false;
};

} // namespace kel
