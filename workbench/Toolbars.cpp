/*
 * Builds a main window's actions, menus and toolbars in one pass and returns them as a table of
 * pointers looked up by name. The Builder helpers create actions and menus with the window as
 * their parent, so the window owns them, and enter them in the table; build then hangs actions
 * into menus and menus onto toolbars. No command is connected here: WorkbenchRoom finds the items
 * by the same strings and skips those it does not find, so a name changed on one side loses its
 * command without any error.
 */
#include "workbench/Toolbars.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

// The bundled pictures live in a static library: register them before the first use.
static void initToolbarPictures()
{
    // The macro declares a function of the global namespace, so it cannot be used inside namespace
    // kel; that is why this helper stands outside it.
    Q_INIT_RESOURCE(toolbaricons);
}

namespace kel
{

// The desktop theme has precedence and the bundled picture is its fallback. If neither has the
// name the icon is null, and a tool button then shows its caption.
QIcon Toolbars::picture(const QString& themeName)
{
    // A local static is initialised once, on the first call, so the resources are registered
    // before the first lookup below and not again later.
    static const bool registered = (initToolbarPictures(), true);
    (void)registered;
    const QString bundled = QStringLiteral(":/toolbar/") + themeName + QStringLiteral(".svg");
    // The file is tested first because a QIcon made from a missing file name does not count as
    // null, which would leave an empty button in place of the caption.
    const QIcon own = QFile::exists(bundled) ? QIcon(bundled) : QIcon();
    return QIcon::fromTheme(themeName, own);
}

const QStringList& Toolbars::storedToggles()
{
    // The names must match those given in build letter for letter, unusual spellings included,
    // since item() returns null for an unknown name. btnMultiSelect, btnShowGroupBar and
    // btnShowFilterColumn are not among them.
    static const QStringList names{"btnBrojSlogova",   "btnShowFilter",  "btnRemeberFilter",
                                   "btnRemeberKolone", "btnShowColored", "mnuInverznoObelezavanje",
                                   "btnShowFooterBar"};
    return names;
}

namespace
{

// Holds a reference to the table being filled, so it may be used only while that table lives;
// build keeps both as locals.
struct Builder {
    QMainWindow* w;
    Toolbars& t;

    QAction* button(const char* name, const QString& caption, const QString& hint = QString())
    {
        auto* a = new QAction(caption, w);
        a->setObjectName(QLatin1String(name));
        if (!hint.isEmpty()) a->setToolTip(hint);
        // QHash::insert replaces an entry with the same key, so names must be unique over buttons,
        // separators and submenus alike, or the earlier item can no longer be found.
        t.items.insert(QLatin1String(name), a);
        return a;
    }
    // A picture from the desktop's icon theme, or our own; tool buttons then show the picture alone and
    // the text as their tooltip.
    QAction* pictured(QAction* a, const char* themeName)
    {
        a->setIcon(Toolbars::picture(QLatin1String(themeName)));
        return a;
    }
    QAction* check(const char* name, const QString& caption, bool down, const QString& hint = QString())
    {
        QAction* a = button(name, caption, hint);
        a->setCheckable(true);
        // setChecked does not emit triggered, so the starting state set here, or one set later
        // from code, runs no command by itself.
        a->setChecked(down);
        return a;
    }
    // Separators are entered in the table too, so code that goes over all items, such as the
    // enabling at login, also meets them.
    QAction* separator(const char* name, const QString& caption)
    {
        auto* a = new QAction(caption, w);
        a->setObjectName(QLatin1String(name));
        a->setSeparator(true);
        t.items.insert(QLatin1String(name), a);
        return a;
    }
    // The item's name goes to the menu's action, as that is what sits on a toolbar or in a parent
    // menu; the menu itself gets the suffix. "btnPrint" thus names the action and "btnPrintMenu"
    // the QMenu, while both tables use the plain "btnPrint" as key.
    QMenu* submenu(const char* name, const QString& caption, const QString& hint = QString())
    {
        auto* m = new QMenu(caption, w);
        m->setObjectName(QString::fromLatin1(name) + QStringLiteral("Menu"));
        QAction* a = m->menuAction();
        a->setObjectName(QLatin1String(name));
        if (!hint.isEmpty()) a->setToolTip(hint);
        t.items.insert(QLatin1String(name), a);
        t.menus.insert(QLatin1String(name), m);
        return m;
    }
    QToolBar* bar(const char* name, const QString& caption)
    {
        auto* b = new QToolBar(caption, w);
        // QMainWindow tells toolbars apart by object name when it saves and restores its state.
        b->setObjectName(QLatin1String(name));
        // Buttons with a picture show it alone; buttons without one show their caption.
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        b->setIconSize(QSize(16, 16));
        return b;
    }
    // The tool button comes into being when the action is added, so it can be looked up only
    // afterwards. The popup mode makes a plain click open the menu, as the action has no command
    // of its own.
    void addMenuButton(QToolBar* b, QMenu* m)
    {
        b->addAction(m->menuAction());
        if (auto* tb = qobject_cast<QToolButton*>(b->widgetForAction(m->menuAction())))
            tb->setPopupMode(QToolButton::InstantPopup);
    }
};

} // namespace

// Creates the items first, then the menus that take them, then the toolbars, because each step
// needs pointers from the one before. Call it once per window: a second call would add a second
// set of actions and bars.
Toolbars Toolbars::build(QMainWindow* w)
{
    Toolbars t;
    Builder b{w, t};

    // Items of the menus.
    QAction* showFilter =
        b.check("btnShowFilter", "Prikazi filter", true, "Prikazi prozor za filtriranje podataka");
    QAction* rememberFilter = b.check("btnRemeberFilter", "Pamti filter", false,
                                      "Stiklirajte ako zelite da zapamtite ternutan prikaz podataka");
    QAction* rememberColumns =
        b.check("btnRemeberKolone", "Pamti raspored kolona", true, "Pamti raspored kolona");
    QAction* sep1 = b.separator("dxBarSeparator1", "Izgled tabele");
    QAction* colored = b.check("btnShowColored", "Prikazi podatke u boji", true, "Prikazi podatke u boji");
    QAction* filterColumn = b.check("btnShowFilterColumn", "Prikazi polje za filtriranje kolona", false);
    QAction* footer = b.check("btnShowFooterBar", "Prikazi polje sa sumama kolona", true);
    QAction* groupBar = b.check("btnShowGroupBar", "Prikazi polje za grupisanje podataka", true);
    QAction* inverse = b.check("mnuInverznoObelezavanje", "Inverzno obelezavanje kolone", true,
                               "Inverzno obelezavanje kolone");
    QAction* multi = b.check("btnMultiSelect", "Obelezavanje vise redova", false);
    multi->setShortcut(QKeySequence(Qt::Key_F11));
    multi->setShortcutContext(Qt::WindowShortcut);
    // Added to the window as well, so that the shortcut does not depend on the menu the action
    // hangs in.
    w->addAction(multi);
    QMenu* dateGrouping = b.submenu("dxBarSubGrupisanjeDatuma", "Grupisanje datuma");
    // A torn-off menu is a window of its own that stays open; WorkbenchRoom::loggedOut closes it.
    dateGrouping->setTearOffEnabled(true);
    QAction* sep2 = b.separator("dxBarSeparator2", "Eksport podataka");
    QAction* toXls =
        b.pictured(b.button("dxBarButton8", "Export u XLS", "Prikazane podatke eksportuj u MS Excel"),
                   "x-office-spreadsheet");

    QMenu* common = b.submenu("mnuSubZajednickeAkcije", QString::fromUtf8("Zajedničke akcije"),
                              QString::fromUtf8("Zajedničke akcije za sve tabelarne preglede"));
    b.pictured(common->menuAction(), "preferences-system");
    // The order of this list is the order in the menu, with the titled separator dividing the
    // remembering toggles from those for the table's looks.
    for (QAction* a : {showFilter, rememberFilter, rememberColumns, sep1, colored, filterColumn, footer,
                       groupBar, inverse, multi})
        common->addAction(a);
    common->addMenu(dateGrouping);
    common->addAction(sep2);
    common->addAction(toXls);

    QMenu* actions = b.submenu("btnZajednickeAkcije", "Akcije ",
                               QString::fromUtf8("Različite akcije nad prikayanim podacima..."));
    b.pictured(actions->menuAction(), "system-run");
    actions->addAction(b.separator("dxBarSeparator6Pra", QString()));
    actions->addMenu(common);

    QMenu* print = b.submenu("btnPrint", "Stampa");
    b.pictured(print->menuAction(), "document-print");

    QMenu* selected = b.submenu("btnSubMultiSelect", " ? selektovanih redova ");
    b.pictured(selected->menuAction(), "edit-select-all");
    selected->addAction(
        b.pictured(b.button("btnDelSelected", "Obrisi", "Obrisi selektovane stavke"), "edit-delete"));
    selected->addAction(b.pictured(b.button("btnToExcelSelected", "Prebaci u Excel", "Prebaci u Excel"),
                                   "x-office-spreadsheet"));
    // Hidden to match btnMultiSelect, which starts unchecked; WorkbenchRoom::applyToggle shows it
    // when several rows can be selected.
    selected->menuAction()->setVisible(false);

    // Items on no toolbar and in no menu.
    b.submenu("dxBarSubItem2", "New SubItem");
    b.button("dxBarProgressItem", "Ucitavanje");
    b.button("btnSingleSelect", "Single select...")->setVisible(false);
    b.separator("dxBarSeparator4", "Grupisanje datuma");
    b.separator("dxBarSeparator5", "New Separator");
    b.submenu("dxIntervalsubItem", "Interval grupisanja numerickih polja");
    b.button("seVisinaReda", "Visina reda", "Visina reda tabele");
    b.check("dxBarButton1", "New Button", false);
    b.button("mnuIzvZap", "Izvestaj za zaposlene");

    // Toolbar "Akcije tabelarnog pregleda".
    t.dxBarManager1Bar2 = b.bar("dxBarManager1Bar2", "Akcije tabelarnog pregleda");
    t.dxBarManager1Bar2->addAction(
        b.pictured(b.button("dxbbNew", "Dodaj novo", "Dodaj novo"), "document-new"));
    t.dxBarManager1Bar2->addAction(
        b.pictured(b.button("btnDetail", "Detaljan pregled", "Detaljan pregled"), "zoom-in"));
    t.dxBarManager1Bar2->addAction(
        b.pictured(b.button("btnRefreshAll", "Osvezi podatke", "Osvezi podatke"), "view-refresh"));
    QAction* chart =
        b.button("btnGrafikon", "Grafikon", "Grafikon norme i radnih sati prikazanih redova (Ctrl+G)");
    chart->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    chart->setShortcutContext(Qt::WindowShortcut);
    // As with F11 above, the window carries the action too, so Ctrl+G is not tied to the toolbar.
    w->addAction(chart);
    t.dxBarManager1Bar2->addAction(chart);
    b.addMenuButton(t.dxBarManager1Bar2, actions);
    b.addMenuButton(t.dxBarManager1Bar2, print);
    t.dxBarManager1Bar2->addAction(
        b.pictured(b.button("btnClose", "Zatvori", "Zatvori ovaj prozor"), "window-close"));

    // Toolbar "BarSaPrikazima".
    t.dxBarManager1Bar11 = b.bar("dxBarManager1Bar11", "BarSaPrikazima");
    // The question marks mean that counting is switched off; UpdateRecordCount replaces them once
    // the button is checked.
    t.dxBarManager1Bar11->addAction(b.check("btnBrojSlogova", " Slogova: ??? ", false, " Slogova: ??? "));
    // Has to precede the lookup below, which finds the button this call creates.
    b.addMenuButton(t.dxBarManager1Bar11, selected);
    // The selection counter is read from its caption: picture and caption side by side.
    if (auto* tb = qobject_cast<QToolButton*>(t.dxBarManager1Bar11->widgetForAction(selected->menuAction())))
        tb->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    // Toolbar "SearchBar".
    t.dxBMTrazi = b.bar("dxBMTrazi", "SearchBar");
    auto* caption = new QLabel(QStringLiteral("&Trazi: "), t.dxBMTrazi);
    t.edtMRU = new QComboBox(t.dxBMTrazi);
    t.edtMRU->setObjectName(QStringLiteral("edtMRU"));
    t.edtMRU->setEditable(true);
    // A text confirmed with Enter goes to the top of the list unless it is there already, and the
    // list holds at most 20.
    t.edtMRU->setInsertPolicy(QComboBox::InsertAtTop);
    t.edtMRU->setDuplicatesEnabled(false);
    t.edtMRU->setMaxCount(20);
    t.edtMRU->setToolTip(QStringLiteral("Trazi: "));
    t.edtMRU->setFixedWidth(161);
    // The ampersand in the label makes T its mnemonic, and the buddy is the widget that receives
    // the focus from it.
    caption->setBuddy(t.edtMRU);
    t.dxBMTrazi->addWidget(caption);
    t.dxBMTrazi->addWidget(t.edtMRU);
    t.dxBMTrazi->addAction(
        b.pictured(b.check("btnTrazi", "Trazi", false, QString::fromUtf8("Traži...")), "edit-find"));

    w->addToolBar(Qt::TopToolBarArea, t.dxBarManager1Bar2);
    w->addToolBar(Qt::TopToolBarArea, t.dxBarManager1Bar11);
    // The break starts a new line, so the search bar sits below the other two, which share the
    // first line.
    w->addToolBarBreak(Qt::TopToolBarArea);
    w->addToolBar(Qt::TopToolBarArea, t.dxBMTrazi);
    return t;
}

} // namespace kel
