#pragma once
// The menu "Grupisanje datuma": per date-time column of the overview a sub-menu with four exclusive
// choices of how its dates are grouped, built the first time the menu opens.
#include <QObject>
#include <QPointer>
#include <functional>

class QMenu;
class QAction;
class QActionGroup;

namespace kel
{

class GridView;
class GridColumn;

class DateGroupingMenu : public QObject
{
    Q_OBJECT
public:
    // `allowed` tells whether the logged-in user may use the grid's commands.
    DateGroupingMenu(QMenu* menu, GridView* view, std::function<bool()> allowed, QObject* parent = nullptr);

    // Builds the entries once, from the view's date-time columns (dxBarSubGrupisanjeDatumaPopup).
    void build();
    // Applies the clicked entry's mode to its column (GrupisiPoDatumuClick).
    void GrupisiPoDatumuClick(QAction* sender);
    // A column grouped with a mode shows the mode in its caption (after a restored layout, or a change of
    // the grouping); an ungrouped column its plain caption.
    void showModes();

private:
    void showCaption(GridColumn* column);

    QPointer<QMenu> m_menu;
    GridView* m_view;
    std::function<bool()> m_allowed;
    QActionGroup* m_group = nullptr;
};

} // namespace kel
