#pragma once
// The row indicator of a grid: the narrow strip left of the rows that marks the focused row (a triangle,
// "I" while it is edited, "*" while it is a new row).
#include <QWidget>

namespace kel
{

class GridHost;

class GridIndicator : public QWidget
{
    Q_OBJECT
public:
    GridIndicator(GridHost* host, QWidget* parent);
    QSize sizeHint() const override { return {12, 10}; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    GridHost* m_host;
};

} // namespace kel
