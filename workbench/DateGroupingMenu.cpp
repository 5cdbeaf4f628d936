/*
 * Fills a menu with one sub-menu per timestamp column of a grid view and applies the chosen date
 * grouping to that column. An entry carries its mode in a tag and its column in a property; a
 * click reads both, sets the mode and has the view refresh its layout. The plain caption is kept
 * as a property on the column itself, so the mode's suffix can be added while the column groups
 * and dropped afterwards, also when the view reports a change of grouping.
 */
#include "workbench/DateGroupingMenu.h"

#include "data/core/DataSet.h"
#include "workbench/GridView.h"
#include "workbench/core/DateGrouping.h"
#include "workbench/core/GridColumn.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

namespace kel
{

namespace
{

struct Choice {
    const char* caption;
    DateGroupMode mode;
    const char* suffix;
};
// In the order of the entries; the tag of entry k is the column's index plus (k + 1) * 1000.
const Choice kChoices[] = {
    {"datumu", DateGroupMode::Date, ""},
    {"mesecu", DateGroupMode::Month, ": Mesec"},
    {"godini", DateGroupMode::Year, ": Godina"},
    {"u odnosu na danas", DateGroupMode::Relative, "-U odnosu na danas"},
};

const char* const kPlainCaption = "kelmoraPlainCaption";
const char* const kColumn = "kelmoraColumn";

// Tests the thousands of a tag from the highest down: column 7 under entry k = 1 has tag 2007,
// which falls through 4000 and 3000 and gives Month. This holds for column indices below 1000; a
// larger one would spill into the next mode.
DateGroupMode modeOfTag(int tag)
{
    if (tag >= 4000) return DateGroupMode::Relative;
    if (tag >= 3000) return DateGroupMode::Year;
    if (tag >= 2000) return DateGroupMode::Month;
    return DateGroupMode::Date;
}

} // namespace

DateGroupingMenu::DateGroupingMenu(QMenu* menu, GridView* view, std::function<bool()> allowed,
                                   QObject* parent)
    : QObject(parent), m_menu(menu), m_view(view), m_allowed(std::move(allowed))
{
    if (m_menu) connect(m_menu, &QMenu::aboutToShow, this, &DateGroupingMenu::build);
    // The mode is named in the caption while the column groups the rows, and no longer once it does not.
    if (m_view) connect(m_view, &GridView::groupingChanged, this, &DateGroupingMenu::showModes);
}

void DateGroupingMenu::build()
{
    // A filled menu is never rebuilt. After an early return, or when no timestamp column is found,
    // it stays empty and the next opening tries again.
    if (!m_menu || !m_view || !m_menu->actions().isEmpty()) return;
    if (m_allowed && !m_allowed()) return;
    DataSet* ds = m_view->dataSet();
    if (!ds) return;
    const QList<GridColumn*> columns = m_view->columns();
    for (int n = 0; n < columns.size(); ++n) {
        GridColumn* c = columns[n];
        const int f = c->fieldIndex();
        // Columns without a field have a negative index, so that is tested before the field is
        // looked up.
        if (f < 0 || ds->field(f).kind != FieldKind::Timestamp) continue;
        if (!m_group) {
            m_group = new QActionGroup(m_menu);
            m_group->setExclusive(true);
        }
        auto* sub = new QMenu(c->caption(), m_menu);
        sub->setObjectName(QStringLiteral("sub") + c->objectName());
        sub->menuAction()->setObjectName(sub->objectName());
        sub->menuAction()->setProperty("tag", n);
        const DateGroupMode mode = c->dateGrouping();
        for (int k = 0; k < 4; ++k) {
            auto* b = new QAction(QString::fromUtf8(kChoices[k].caption), sub);
            b->setObjectName(c->objectName() + QString::number(n) + QLatin1Char('_') + QString::number(k));
            b->setCheckable(true);
            m_group->addAction(b);
            // Default has no entry of its own and is shown as the first one, Date.
            b->setChecked(mode == kChoices[k].mode || (k == 0 && mode == DateGroupMode::Default));
            b->setProperty("tag", n + (k + 1) * 1000);
            // The entry acts on its column wherever the column is moved later.
            b->setProperty(kColumn, QVariant::fromValue<QObject*>(c));
            // triggered() comes from the user's choice and not from the setChecked() above, so
            // building the menu changes no column.
            connect(b, &QAction::triggered, this, [this, b] { GrupisiPoDatumuClick(b); });
            sub->addAction(b);
        }
        m_menu->addMenu(sub);
    }
}

void DateGroupingMenu::GrupisiPoDatumuClick(QAction* sender)
{
    // The permission is asked again because the entries outlive the opening that built them. An
    // empty m_allowed restricts nothing.
    if (!sender || !m_view || (m_allowed && !m_allowed())) return;
    auto* column = qobject_cast<GridColumn*>(sender->property(kColumn).value<QObject*>());
    if (!column || !m_view->columns().contains(column)) return;
    if (!column->property(kPlainCaption).isValid()) column->setProperty(kPlainCaption, column->caption());
    column->setDateGrouping(modeOfTag(sender->property("tag").toInt()));
    showCaption(column);
    m_view->refreshLayout();
}

void DateGroupingMenu::showCaption(GridColumn* column)
{
    // The caption without a suffix is kept, so suffixes never pile up.
    if (!column->property(kPlainCaption).isValid()) column->setProperty(kPlainCaption, column->caption());
    QString caption = column->property(kPlainCaption).toString();
    // A grouped column "Datum" in Month mode becomes "Datum: Mesec". Date adds an empty suffix and
    // Default matches no choice, so both leave the plain caption.
    if (m_view && m_view->groupColumns().contains(column))
        for (const Choice& c : kChoices)
            if (column->dateGrouping() == c.mode) caption += QString::fromUtf8(c.suffix);
    if (column->caption() != caption) column->setCaption(caption);
}

void DateGroupingMenu::showModes()
{
    if (!m_view) return;
    // Columns with a remembered caption are visited even in Date or Default mode, since they may
    // still carry a suffix that has to go.
    for (GridColumn* c : m_view->columns())
        if (c->property(kPlainCaption).isValid() ||
            (c->dateGrouping() != DateGroupMode::Default && c->dateGrouping() != DateGroupMode::Date))
            showCaption(c);
}

} // namespace kel
