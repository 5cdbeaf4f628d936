#include "workbench/GridNavigator.h"

#include "data/core/DataSet.h"
#include "workbench/GridView.h"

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
        void (GridView::*action)();
    };
    const B buttons[] = {
        {"navFirst", QStringLiteral("|\u25C0"), "Prvi", &GridView::navFirst},
        {"navPrior", QStringLiteral("\u25C0"), "Prethodni", &GridView::navPrior},
        {"navNext", QStringLiteral("\u25B6"), "Sledeci", &GridView::navNext},
        {"navLast", QStringLiteral("\u25B6|"), "Poslednji", &GridView::navLast},
        {"navInsert", QStringLiteral("+"), "Dodaj", &GridView::navInsert},
        {"navDelete", QStringLiteral("\u2212"), "Obrisi", &GridView::navDelete},
        {"navEdit", QStringLiteral("\u270E"), "Izmeni", &GridView::navEdit},
        {"navPost", QStringLiteral("\u2713"), "Zapamti", &GridView::navPost},
        {"navCancel", QStringLiteral("\u2715"), "Odustani", &GridView::navCancel},
        {"navRefresh", QStringLiteral("\u27F3"), "Osvezi", &GridView::navRefresh},
    };
    GridView* view = host->view();
    for (const B& b : buttons) {
        auto* t = new QToolButton(this);
        t->setObjectName(QString::fromLatin1(b.name));
        t->setText(b.glyph);
        t->setToolTip(QString::fromLatin1(b.tip));
        t->setAutoRaise(true);
        t->setFocusPolicy(Qt::NoFocus);
        connect(t, &QToolButton::clicked, view, b.action);
        lay->addWidget(t);
        m_buttons << t;
    }
    lay->addStretch(1);
}

QToolButton* GridNavigator::button(const QString& name) const
{
    for (QToolButton* b : m_buttons)
        if (b->objectName() == name) return b;
    return nullptr;
}

void GridNavigator::refresh()
{
    GridView* view = m_host->view();
    DataSet* ds = view->dataSet();
    const bool open = ds && ds->isOpen();
    const bool editing = open && ds->isEditing();
    const bool rows = open && ds->rowCount() > 0;
    button(QStringLiteral("navFirst"))->setEnabled(rows);
    button(QStringLiteral("navPrior"))->setEnabled(rows);
    button(QStringLiteral("navNext"))->setEnabled(rows);
    button(QStringLiteral("navLast"))->setEnabled(rows);
    button(QStringLiteral("navInsert"))->setEnabled(open && view->inserting());
    button(QStringLiteral("navDelete"))->setEnabled(rows && view->deleting());
    button(QStringLiteral("navEdit"))->setEnabled(rows && !editing && view->editing());
    button(QStringLiteral("navPost"))->setEnabled(editing);
    button(QStringLiteral("navCancel"))->setEnabled(editing);
    button(QStringLiteral("navRefresh"))->setEnabled(rows);
}

} // namespace kel
