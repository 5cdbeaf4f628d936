#pragma once
// The footer of a grid: the row of column sums under the item view, aligned with the columns shown.
// A sum too wide for its column shows as "#" marks, never cut to another number.
#include <QWidget>

namespace kel
{

class GridColumn;
class GridHost;

class GridFooter : public QWidget
{
    Q_OBJECT
public:
    GridFooter(GridHost* host, QWidget* parent);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // What the footer shows under `column` in the width the column has now: a sum too wide for it as "#"
    // marks (its tooltip tells the whole value).
    QString shownText(const GridColumn* column) const;

protected:
    void paintEvent(QPaintEvent* e) override;
    bool event(QEvent* e) override;

private:
    QRect cellRect(int section) const;

    GridHost* m_host;
};

} // namespace kel
