#pragma once
// The three toolbars of the window's toolbar manager with their menus and items, by their names.
// The commands behind the items are connected by the overview's room.
#include <QHash>
#include <QString>

class QMainWindow;
class QToolBar;
class QAction;
class QMenu;
class QComboBox;
class QIcon;

namespace kel
{

struct Toolbars {
    QToolBar* dxBarManager1Bar2 = nullptr;  // "Akcije tabelarnog pregleda"
    QToolBar* dxBarManager1Bar11 = nullptr; // "BarSaPrikazima"
    QToolBar* dxBMTrazi = nullptr;          // "SearchBar"
    QHash<QString, QAction*> items; // every item by name (buttons, check buttons, sub-menus, separators)
    QHash<QString, QMenu*> menus;   // drop-down menus by the name of their sub-menu item
    QComboBox* edtMRU = nullptr;    // the search text box on "SearchBar" (recently used texts)

    QAction* item(const QString& name) const { return items.value(name); }
    QMenu* menu(const QString& name) const { return menus.value(name); }

    // The seven toggles kept in the settings store, in the order they are read and written.
    static const QStringList& storedToggles();

    static Toolbars build(QMainWindow* window);

    // The picture of the desktop's icon theme with this freedesktop name, else our own bundled one.
    static QIcon picture(const QString& themeName);
};

} // namespace kel
