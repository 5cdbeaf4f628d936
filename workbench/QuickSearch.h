#pragma once
// The quick search of the toolbar "SearchBar": the text box with its recently used texts and the check
// button "Trazi". Down, the overview shows only rows holding the text; up, the focus moves to a row
// whose cell begins with it.
#include <QObject>
#include <functional>

class QAction;
class QComboBox;

namespace kel
{

class GridView;
class Prompt;

class QuickSearch : public QObject
{
    Q_OBJECT
public:
    // `allowed` tells whether the logged-in user may use the grid's commands.
    QuickSearch(QComboBox* edtMRU, QAction* btnTrazi, GridView* view, Prompt* prompt,
                std::function<bool()> allowed, QObject* parent = nullptr);

    void edtMRUChange();
    void btnTraziClick();
    void RunSearch();
    void SearchAsFilter();
    void SearchAsFind();
    // Logout: no search stays on the overview.
    void reset();

    QString searchText() const;
    static bool isBlank(const QString& text) { return text.trimmed().isEmpty(); }

protected:
    // The search box taking the focus: the texts to search are made before the first key.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QComboBox* m_edit;
    QAction* m_button;
    GridView* m_view;
    Prompt* m_prompt;
    std::function<bool()> m_allowed;
    QString m_missed; // the text last told as not found: longer texts typed on from it are not told again
};

} // namespace kel
