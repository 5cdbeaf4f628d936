#pragma once
// Operation entry on the "Evidencija" page: the keyboard-driven panel pnlOper (code, Enter, quantity,
// Enter, note, Enter) and the read-only operations grid cxGrid1 of the current time record. The owner of
// the operation records stores what the panel reads from its boxes.
//
// The page's containers "pnlOper" and "cxGrid1Host" are built by the hours entry and handed to this class,
// which fills them.
#include "kernel/core/Employee.h"
#include "kernel/core/Shell.h"
#include "recording/core/OperationRecords.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QToolButton;
class QWidget;

namespace kel
{

class DataSet;
class GridView;
class GridColumn;

class OperationsPanel : public QObject
{
    Q_OBJECT
public:
    OperationsPanel(Shell& shell, QWidget* pnlOper, QWidget* cxGrid1Host, QObject* parent = nullptr);
    ~OperationsPanel() override;

    // The panel's controls (null when the page has no "pnlOper" container).
    QWidget* pnlOper = nullptr;
    QLabel* cxLabel1 = nullptr;
    QLineEdit* edtOpID = nullptr;
    QLabel* lblKolicina = nullptr;
    QLineEdit* edtKolicina = nullptr;
    QLabel* cxLabel2 = nullptr;
    QLineEdit* edtNap = nullptr;
    QLabel* lblOperacija = nullptr;
    QToolButton* sbSaveOper = nullptr;
    QToolButton* sdDelOper = nullptr;
    // The operations grid (null when the page has no "cxGrid1Host" container).
    GridView* cxGrid1 = nullptr;

    // The catalogue code accepted in the code box (0: none yet).
    int SelectedOpId = 0;

    // Operations are entered only while someone is logged in; the logout empties the boxes.
    void loggedIn(const Employee& employee);
    void loggedOut();

    // ---- user actions (each one shows its own errors; nothing escapes)
    void edtOpIDKeyPress(int key);
    void edtKolicinaKeyPress(int key);
    void edtNapKeyPress(int key);
    void sbSaveOperClick();
    void sdDelOperClick();

    // The operation panel's part of every change of the time records (the shell's UpdateOperationPanel,
    // run after the panel's visibility is set): with no time record to follow, the operations grid is
    // emptied rather than left showing the operations of a record no longer in view.
    void UpdateOperationPanel();

    // The owner of the operation records.
    OperationRecords& records() const { return *m_records; }

    // Gives the refusal text for the time record in view when its month is closed (empty: open).
    void setClosedDayCheck(std::function<QString()> check) { m_closedDayCheck = std::move(check); }
    // The day in view lies in a closed month (`why` says so) or not (empty): the boxes and buttons take
    // nothing while it is closed, so nothing is typed only to be refused.
    void setDayClosed(const QString& why);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildPanel(QWidget* container);
    void buildGrid(QWidget* host);
    void acceptCode();
    void saveOperation();
    void deleteOperation();
    void openOperations();
    // After a stored operation: the boxes emptied, the code box ready for the next one.
    void resetBoxes();
    void focusAndSelect(QLineEdit* box);
    // Runs a user action: a refusal stays quiet (its message was shown), a database error is shown.
    void guarded(void (OperationsPanel::*action)());
    // True (after its message) when the day in view lies in a closed month: nothing is added or deleted.
    bool refuseClosedDay();

    Shell& m_shell;
    std::optional<Employee> m_employee;
    std::unique_ptr<OperationRecords> m_records;
    std::function<QString()> m_closedDayCheck;
};

} // namespace kel
