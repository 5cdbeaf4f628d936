#pragma once
// The column headers of a grid and the filter row under them: one line edit per column where a text
// typed narrows the rows to those whose value begins with it. A header dragged down out of the header
// (towards the group-by box) is handed to the view when let go.
#include <QHeaderView>
#include <vector>

class QLabel;
class QLineEdit;

namespace kel
{

class GridHost;

class GridHeader : public QHeaderView
{
    Q_OBJECT
public:
    explicit GridHeader(GridHost* host);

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
    GridHost* m_host;
    bool m_filterRow = false;
    std::vector<QLineEdit*> m_editors;
    int m_pressSection = -1;
    QPoint m_pressPos;
    bool m_groupDrag = false;
    QLabel* m_dragLabel = nullptr;
};

} // namespace kel
