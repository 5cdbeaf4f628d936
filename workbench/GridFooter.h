#pragma once
// The footer of a grid: the row of column sums under the item view, aligned with the columns shown.
#include <QWidget>

namespace kel
{

class GridHost;

class GridFooter : public QWidget
{
    Q_OBJECT
public:
    GridFooter(GridHost* host, QWidget* parent);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    GridHost* m_host;
};

} // namespace kel
