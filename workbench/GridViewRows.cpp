// A grid view's selection of rows and its navigator actions.
#include "workbench/GridView.h"

#include "data/core/DataSet.h"
#include "kernel/core/Guard.h"
#include "kernel/core/Prompt.h"
#include "workbench/GridDelegate.h"
#include "workbench/GridFooter.h"
#include "workbench/GridGroupBox.h"
#include "workbench/GridHeader.h"
#include "workbench/GridIndicator.h"
#include "workbench/GridNavigator.h"
#include "workbench/GridTree.h"
#include "workbench/core/ColumnWidth.h"
#include "workbench/core/GridLayoutData.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <algorithm>

namespace kel
{

// Counts selected rows of every kind, so rows without a record are included here though
// selectedRecords drops them. In single-select mode the answer is 1 only if the current row is
// really selected, as a row can be current without being selected.
int GridView::selectedCount() const
{
    QItemSelectionModel* sm = m_tree->selectionModel();
    if (!m_multiSelect) {
        const QModelIndex cur = m_tree->currentIndex();
        return cur.isValid() && sm->isRowSelected(cur.row(), cur.parent()) ? 1 : 0;
    }
    return int(sm->selectedRows(0).size());
}

// Gives data set record numbers in ascending order, each once, not in the order on screen. Rows
// for which recordOf is negative stand for no record and are left out.
std::vector<int> GridView::selectedRecords() const
{
    std::vector<int> out;
    QItemSelectionModel* sm = m_tree->selectionModel();
    if (!m_multiSelect) {
        const QModelIndex cur = m_tree->currentIndex();
        const int r = m_model->recordOf(cur);
        if (r >= 0 && sm->isRowSelected(cur.row(), cur.parent())) out.push_back(r);
        return out;
    }
    for (const QModelIndex& idx : sm->selectedRows(0)) {
        const int r = m_model->recordOf(idx);
        if (r >= 0) out.push_back(r);
    }
    std::sort(out.begin(), out.end());
    // unique removes only neighbours that are equal, hence the sort before it: 5, 2, 5 becomes 2,
    // 5, 5 and then 2, 5.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Narrows the selection to records the user can see, so that deleting does not reach into
// collapsed groups. In single-select mode the result is that of selectedRecords.
std::vector<int> GridView::selectedShownRecords() const
{
    if (!m_multiSelect) return selectedRecords();
    std::vector<int> out;
    for (const QModelIndex& idx : m_tree->selectionModel()->selectedRows(0)) {
        const int r = m_model->recordOf(idx);
        if (r < 0) continue;
        bool shown = true;
        // One collapsed ancestor at any level hides the row, so the climb goes on to the top and
        // stops early only at the first collapsed one.
        for (QModelIndex p = idx.parent(); p.isValid() && shown; p = p.parent())
            shown = m_tree->isExpanded(p);
        if (shown) out.push_back(r);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Returns the number of rows deleted, which is 0 when there is no prompt, when either question is
// declined or when the hook refuses.
int GridView::deleteSelectedAsking()
{
    if (!prompt()) return 0;
    const int n = int(selectedShownRecords().size());
    if (!prompt()->askYesNo(QStringLiteral("Sigurno zelite brisanje ") + QString::number(n) +
                            QStringLiteral(" selektovanih redova?")))
        return 0;
    // Counted anew, so the second question names the selection as it stands after the first box
    // has closed.
    const int again = int(selectedShownRecords().size());
    if (!prompt()->askYesNo(QStringLiteral("Ako odgovorite potvrdno bice izbrisano ") +
                            QString::number(again) + QStringLiteral(" selektovanih redova?")))
        return 0;
    if (again == 0) return 0;
    // The hook is optional; when set, it receives the records about to go and stops the deletion
    // by returning false.
    if (beforeDeleteSelection && !beforeDeleteSelection(selectedShownRecords())) return 0;
    int deleted = 0;
    // Raised only around this one deletion, after both questions were answered with yes.
    m_selectionConfirmed = true;
    guarded([&] { deleted = deleteSelection(); });
    m_selectionConfirmed = false;
    return deleted;
}

void GridView::selectAllRows()
{
    if (m_multiSelect) m_tree->selectAll();
}

// In single-select mode selecting means moving the focus, because selectedCount and
// selectedRecords look at the current row there. Deselecting goes to the selection model in both
// modes. A record without a row in the view is ignored.
void GridView::selectRecord(int record, bool select)
{
    const QModelIndex idx = m_model->indexOfRecord(record, 0);
    if (!idx.isValid()) return;
    if (!m_multiSelect && select) {
        focusRecord(record);
        return;
    }
    // The Rows flag extends the change to the whole row; selectedRows reports only rows whose
    // columns are all selected.
    m_tree->selectionModel()->select(idx,
                                     (select ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                                         QItemSelectionModel::Rows);
}

// Removes the selected, visible records without asking and returns how many went. Nothing happens
// unless the data set is open, deleting is switched on, and the write specification names a table
// and permits deletion.
int GridView::deleteSelection()
{
    DataSet* ds = dataSet();
    if (!ds || !ds->isOpen() || !m_deleting) return 0;
    const DataSet::WriteSpec& w = ds->writeSpec();
    if (w.table.isEmpty() || !w.canDelete) return 0;
    std::vector<int> records = selectedShownRecords();
    // Highest record first, since removing a row moves the later ones down by one. With 2 and 5
    // selected, removing 2 first would turn 5 into 4 and the next removal would hit the wrong row.
    std::sort(records.rbegin(), records.rend());
    int deleted = 0;
    m_model->beginBatch();
    // Must run on every way out once the batch has begun, or the model would stay in batch mode.
    auto finish = [&] {
        m_model->endBatch();
        m_tree->selectionModel()->clearSelection();
        m_model->rebuild(false);
        emit selectionChanged();
    };
    try {
        for (int r : records) {
            if (r >= ds->rowCount()) continue;
            ds->removeRow(r);
            ++deleted;
        }
    } catch (const SilentAbort&) {
        // A silent abort ends the loop but is no error to the caller: rows removed before it stay
        // removed and are counted. Any other exception is passed on after the same closing steps.
        finish();
        return deleted;
    } catch (...) {
        finish();
        throw;
    }
    finish();
    return deleted;
}

void GridView::navFirst()
{
    // The model's order decides which record is first, not the numbering in the data set.
    const std::vector<int>& order = m_model->order();
    if (!order.empty()) focusRecord(order.front());
}

void GridView::navLast()
{
    const std::vector<int>& order = m_model->order();
    if (!order.empty()) focusRecord(order.back());
}

void GridView::navNext()
{
    // Group footers cannot be stopped at, so a run of them is stepped over. Past the last row the
    // index is invalid and the current row stays.
    QModelIndex below = m_tree->indexBelow(m_tree->currentIndex());
    while (below.isValid() && m_model->kindOf(below) == GridRowKind::GroupFooter)
        below = m_tree->indexBelow(below);
    if (below.isValid()) m_tree->setCurrentIndex(below);
}

void GridView::navPrior()
{
    QModelIndex above = m_tree->indexAbove(m_tree->currentIndex());
    while (above.isValid() && m_model->kindOf(above) == GridRowKind::GroupFooter)
        above = m_tree->indexAbove(above);
    if (above.isValid()) m_tree->setCurrentIndex(above);
}

void GridView::navInsert()
{
    appendFromKeyboard();
}

// Three cases in this order: several selected rows go through the double question, a row still
// being inserted is dropped, and otherwise the focused record is removed. A single selected row in
// multi-select mode falls into the last two.
void GridView::navDelete()
{
    DataSet* ds = dataSet();
    if (!m_deleting || !ds || !ds->isOpen()) return;
    if (m_multiSelect && selectedCount() > 1) {
        deleteSelectedAsking();
        return;
    }
    if (ds->state() == DataSet::State::Insert) { // the new row is dropped
        guarded([&] { ds->remove(); });
        return;
    }
    // Only the focused data row: on a group row, or with no row shown, nothing is deleted.
    const int record = focusedRecord();
    if (record < 0 || record >= ds->rowCount()) return;
    guarded([&] { ds->removeRow(record); });
}

void GridView::navEdit()
{
    DataSet* ds = dataSet();
    if (ds && ds->isOpen() && editing()) guarded([&] { ds->edit(); });
}

void GridView::navPost()
{
    // The cell editor is closed before isEditing is asked, so that whatever closing it writes is
    // part of this post.
    closeEditor();
    DataSet* ds = dataSet();
    if (ds && ds->isEditing()) guarded([&] { ds->post(); });
}

void GridView::navCancel()
{
    DataSet* ds = dataSet();
    if (ds && ds->isEditing()) ds->cancel();
}

void GridView::navRefresh()
{
    DataSet* ds = dataSet();
    if (ds && ds->isOpen()) guarded([&] { ds->refreshCurrent(); });
}

void GridView::navigate(Nav action)
{
    // There is no default branch, which lets the compiler warn when Nav gains a value that is not
    // handled here.
    switch (action) {
    case Nav::First:
        navFirst();
        break;
    case Nav::Prior:
        navPrior();
        break;
    case Nav::Next:
        navNext();
        break;
    case Nav::Last:
        navLast();
        break;
    case Nav::Insert:
        navInsert();
        break;
    case Nav::Delete:
        navDelete();
        break;
    case Nav::Edit:
        navEdit();
        break;
    case Nav::Post:
        navPost();
        break;
    case Nav::Cancel:
        navCancel();
        break;
    case Nav::Refresh:
        navRefresh();
        break;
    }
}

} // namespace kel
