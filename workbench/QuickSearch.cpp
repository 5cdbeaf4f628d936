#include "workbench/QuickSearch.h"

#include "kernel/core/Prompt.h"
#include "workbench/GridView.h"
#include "workbench/core/GridColumn.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

namespace kel
{

namespace
{

// Keys typed while the "not found" box is up, applied to the search text: printable characters add to it,
// Backspace takes the last one back. Enter, Escape and everything else still reach the box.
class TypedAhead final : public QObject
{
public:
    explicit TypedAhead(QString& text) : m_text(text) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
        if (key->key() == Qt::Key_Backspace) {
            m_text.chop(1);
            return true;
        }
        const QString t = key->text();
        if (t.isEmpty() || !t.at(0).isPrint()) return false;
        m_text += t;
        return true;
    }

private:
    QString& m_text;
};

} // namespace

QuickSearch::QuickSearch(QComboBox* edtMRU, QAction* btnTrazi, GridView* view, Prompt* prompt,
                         std::function<bool()> allowed, QObject* parent)
    : QObject(parent), m_edit(edtMRU), m_button(btnTrazi), m_view(view), m_prompt(prompt),
      m_allowed(std::move(allowed))
{
    if (m_edit) {
        connect(m_edit, &QComboBox::editTextChanged, this, &QuickSearch::edtMRUChange);
        m_edit->installEventFilter(this);
    }
    if (m_button) connect(m_button, &QAction::triggered, this, &QuickSearch::btnTraziClick);
}

bool QuickSearch::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit && event->type() == QEvent::FocusIn && m_view && m_allowed && m_allowed())
        m_view->model()->prepareSearch();
    return QObject::eventFilter(watched, event);
}

QString QuickSearch::searchText() const
{
    return m_edit ? m_edit->currentText() : QString();
}

void QuickSearch::edtMRUChange()
{
    RunSearch();
}

void QuickSearch::btnTraziClick()
{
    if (!m_allowed || !m_allowed()) return;
    if (m_button && m_button->isChecked()) {
        SearchAsFilter();
    } else if (m_edit) {
        // Back to find mode: a search filter in place stays.
        m_edit->setFocus(Qt::OtherFocusReason);
    }
}

void QuickSearch::RunSearch()
{
    if (!m_allowed || !m_allowed()) return;
    if (m_button && m_button->isChecked())
        SearchAsFilter();
    else
        SearchAsFind();
}

void QuickSearch::SearchAsFilter()
{
    if (!m_view || !m_allowed || !m_allowed()) return;
    const QString text = searchText();
    // The search narrows the rows the user's own filter lets through; cleared, the user's filter is left.
    m_view->model()->setSearch(isBlank(text) ? QString() : text);
}

void QuickSearch::SearchAsFind()
{
    if (!m_view || !m_allowed || !m_allowed()) return;
    const QString text = searchText();
    if (isBlank(text)) {
        m_missed.clear();
        return;
    }
    m_view->clearSearchHighlight();
    m_view->closeEditor();
    const std::vector<int> rows = m_view->recordsInViewOrder();
    // From the focused row on, round to the top: typing on keeps the row found so far.
    size_t start = 0;
    if (const int focused = m_view->focusedRecord(); focused >= 0)
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i] == focused) {
                start = i;
                break;
            }
    for (GridColumn* c : m_view->columns()) {
        if (!c->isVisible()) continue; // the user cannot see what a hidden column holds
        const int r = m_view->model()->findStartingWith(c, text, rows, start);
        if (r < 0) continue;
        m_view->focusRecord(r, c);
        m_view->setSearchHighlight(c, text);
        m_missed.clear();
        return;
    }
    // Told once while the user types on from a text that was not found.
    if (!m_missed.isEmpty() && text.startsWith(m_missed, Qt::CaseInsensitive)) return;
    m_missed = text;
    QString typed = text;
    if (m_prompt) {
        // The user may type on before seeing the box: those keys belong to the search text, not to the box.
        TypedAhead ahead(typed);
        qApp->installEventFilter(&ahead);
        m_prompt->information(QString::fromUtf8("Traženi tekst ne postoji!"));
        qApp->removeEventFilter(&ahead);
    }
    if (!m_edit) return;
    m_edit->setFocus(Qt::OtherFocusReason);
    if (typed != m_edit->currentText()) m_edit->setEditText(typed); // searches again with the whole text
}

void QuickSearch::reset()
{
    m_missed.clear();
    if (m_view) m_view->model()->setSearch(QString());
}

} // namespace kel
