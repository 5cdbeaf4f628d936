/*
 * Keeps the added pages in m_pages in their fixed order, while the tab row holds only the shown
 * ones; whether a page is shown is read from the tab row, not stored.
 */
#include "kernel/PageControl.h"

namespace kel
{

PageControl::PageControl(QWidget* parent) : QTabWidget(parent) {}

void PageControl::addPage(QWidget* page, const QString& caption)
{
    m_pages.push_back({page, caption});
    addTab(page, caption);
}

bool PageControl::isPageShown(const QWidget* page) const
{
    return page && indexOf(const_cast<QWidget*>(page)) >= 0;
}

QList<QWidget*> PageControl::pages() const
{
    QList<QWidget*> out;
    for (const Page& p : m_pages)
        out << p.widget;
    return out;
}

void PageControl::setPageShown(QWidget* page, bool shown)
{
    int order = -1;
    for (int i = 0; i < m_pages.size(); ++i)
        if (m_pages[i].widget == page) order = i;
    // Nothing to move: an unknown page is ignored, a known one only has its enabled state brought
    // in line.
    if (order < 0 || shown == isPageShown(page)) {
        if (order >= 0) page->setEnabled(shown);
        return;
    }
    if (shown) {
        // Back at its place among the pages shown before it.
        int at = 0;
        // With pages A, B, C and B hidden, C returns at index 1.
        for (int i = 0; i < order; ++i)
            if (isPageShown(m_pages[i].widget)) ++at;
        page->setEnabled(true);
        insertTab(at, page, m_pages[order].caption);
    } else {
        // Read before removeTab, which itself picks another current page.
        const bool wasCurrent = currentWidget() == page;
        page->setEnabled(false);
        removeTab(indexOf(page));
        page->hide();
        if (wasCurrent && count() > 0) setCurrentIndex(0);
    }
}

} // namespace kel
