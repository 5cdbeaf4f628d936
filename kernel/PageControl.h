#pragma once
// The page control of the side panel. A page is shown or hidden only through setPageShown: a hidden page
// leaves the tab row altogether and is disabled, so no key, wheel, shortcut, focus chain or call of
// setCurrentIndex/setCurrentWidget can make it current, and nothing inside it takes the focus or acts.
#include <QTabWidget>
#include <QVector>

namespace kel
{

class PageControl : public QTabWidget
{
    Q_OBJECT
public:
    explicit PageControl(QWidget* parent = nullptr);

    // Adds a page at the end of the fixed order; it starts shown.
    void addPage(QWidget* page, const QString& caption);
    // Shows or hides a page's tab. Hiding the current page makes the first shown page current.
    void setPageShown(QWidget* page, bool shown);
    bool isPageShown(const QWidget* page) const;
    // The pages in their fixed order, shown or not.
    QList<QWidget*> pages() const;

private:
    struct Page {
        QWidget* widget;
        QString caption;
    };
    QVector<Page> m_pages;
};

} // namespace kel
