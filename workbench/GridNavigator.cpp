/*
 * Builds a row of tool buttons from a table and sends each click to the host as a Nav action; the
 * bar itself never touches the dataset. The buttons are found again by object name, and refresh()
 * uses this to enable or disable them. Nothing here calls refresh(), so the owner must do so when
 * the dataset's state or the options change.
 */
#include "workbench/GridNavigator.h"

#include "data/core/DataSet.h"
#include "workbench/GridHost.h"
#include "workbench/core/GridModel.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace kel
{

GridNavigator::GridNavigator(GridHost* host, QWidget* parent) : QWidget(parent), m_host(host)
{
    setObjectName(QStringLiteral("navigator"));
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(2, 1, 2, 1);
    lay->setSpacing(1);
    struct B {
        const char* name;
        QString glyph;
        const char* tip;
        GridHost::Nav action;
    };
    const B buttons[] = {
        {"navFirst", QStringLiteral("|\u25C0"), "Prvi", GridHost::Nav::First},
        {"navPrior", QStringLiteral("\u25C0"), "Prethodni", GridHost::Nav::Prior},
        {"navNext", QStringLiteral("\u25B6"), "Sledeci", GridHost::Nav::Next},
        {"navLast", QStringLiteral("\u25B6|"), "Poslednji", GridHost::Nav::Last},
        {"navInsert", QStringLiteral("+"), "Dodaj", GridHost::Nav::Insert},
        {"navDelete", QStringLiteral("\u2212"), "Obrisi", GridHost::Nav::Delete},
        {"navEdit", QStringLiteral("\u270E"), "Izmeni", GridHost::Nav::Edit},
        {"navPost", QStringLiteral("\u2713"), "Zapamti", GridHost::Nav::Post},
        {"navCancel", QStringLiteral("\u2715"), "Odustani", GridHost::Nav::Cancel},
        {"navRefresh", QStringLiteral("\u27F3"), "Osvezi", GridHost::Nav::Refresh},
    };
    for (const B& b : buttons) {
        auto* t = new QToolButton(this);
        t->setObjectName(QString::fromLatin1(b.name));
        t->setText(b.glyph);
        t->setToolTip(QString::fromLatin1(b.tip));
        t->setAutoRaise(true);
        // Without focus of its own, a clicked button leaves the keyboard focus where it was.
        t->setFocusPolicy(Qt::NoFocus);
        // Copied because b refers to a local table that is gone when the button is clicked; host
        // is kept as a pointer and must outlive the bar.
        const GridHost::Nav action = b.action;
        connect(t, &QToolButton::clicked, this, [host, action] { host->navigate(action); });
        lay->addWidget(t);
        m_buttons << t;
    }
    lay->addStretch(1);
}

// Returns null for an unknown name. refresh() uses the result unchecked, so its names must match
// those in the constructor's table.
QToolButton* GridNavigator::button(const QString& name) const
{
    for (QToolButton* b : m_buttons)
        if (b->objectName() == name) return b;
    return nullptr;
}

void GridNavigator::refresh()
{
    DataSet* ds = m_host->model()->dataSet();
    // Each flag builds on open, so a null or closed dataset disables all ten buttons. An open
    // dataset without rows that is not being edited leaves at most Insert enabled.
    const bool open = ds && ds->isOpen();
    const bool editing = open && ds->isEditing();
    const bool rows = open && ds->rowCount() > 0;
    button(QStringLiteral("navFirst"))->setEnabled(rows);
    button(QStringLiteral("navPrior"))->setEnabled(rows);
    button(QStringLiteral("navNext"))->setEnabled(rows);
    button(QStringLiteral("navLast"))->setEnabled(rows);
    button(QStringLiteral("navInsert"))->setEnabled(open && m_host->inserting());
    button(QStringLiteral("navDelete"))->setEnabled(rows && m_host->deleting());
    button(QStringLiteral("navEdit"))->setEnabled(rows && !editing && m_host->model()->editing());
    button(QStringLiteral("navPost"))->setEnabled(editing);
    button(QStringLiteral("navCancel"))->setEnabled(editing);
    button(QStringLiteral("navRefresh"))->setEnabled(rows);
}

} // namespace kel
