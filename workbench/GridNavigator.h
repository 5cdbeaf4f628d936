#pragma once
// The navigator bar of a grid: first, prior, next, last, insert, delete, edit, post, cancel and refresh,
// each enabled by the dataset's state and the view's options.
#include <QList>
#include <QWidget>

class QToolButton;

namespace kel
{

class GridHost;

class GridNavigator : public QWidget
{
    Q_OBJECT
public:
    GridNavigator(GridHost* host, QWidget* parent);
    QToolButton* button(const QString& name) const;
    // Enables the buttons from the dataset's state and the view's options.
    void refresh();

private:
    GridHost* m_host;
    QList<QToolButton*> m_buttons;
};

} // namespace kel
