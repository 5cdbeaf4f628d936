/*
 * Runs the entry of operations for a time record: a strip of boxes for code, quantity and note,
 * and a read-only grid of what was entered. Enter leads through the boxes: on the code it looks
 * the operation up and moves to the quantity, then to the note, and there it saves. SelectedOpId
 * links these steps: acceptCode sets it, saveOperation stores under it, and a failed lookup, a
 * save or a logout puts it back to 0. Lookup, save and delete run through guarded() and do nothing
 * while logged out.
 */
#include "recording/OperationsPanel.h"

#include "data/core/DataModule.h"
#include "kernel/core/Clock.h"
#include "kernel/core/Guard.h"
#include "kernel/core/Prompt.h"
#include "recording/core/EntryInput.h"
#include "recording/core/NormHours.h"
#include "recording/core/OperationRecords.h"
#include "workbench/GridView.h"
#include "workbench/RowChanges.h"

#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace kel
{

namespace
{

// Return on the main keys and Enter on the keypad are different codes in Qt; both count.
bool isEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

// Either widget may be null, and then that half is not built; the tests of edtOpID elsewhere cover
// a panel without boxes. Login and logout use m_records, so they may come only after this has
// finished.
OperationsPanel::OperationsPanel(Shell& shell, QWidget* container, QWidget* host, QObject* parent)
    : QObject(parent), m_shell(shell)
{
    setObjectName(QStringLiteral("OperationsPanel"));
    if (container) buildPanel(container);
    if (host) buildGrid(host);

    m_records = std::make_unique<OperationRecords>(*m_shell.dm, *m_shell.prompt);
}

OperationsPanel::~OperationsPanel() = default;

void OperationsPanel::loggedIn(const Employee& employee)
{
    m_employee = employee;
    m_records->setEmployee(employee);
}

void OperationsPanel::loggedOut()
{
    m_employee.reset();
    m_records->setEmployee(std::nullopt);
    SelectedOpId = 0;
    if (edtOpID) {
        edtOpID->setText(QStringLiteral("0"));
        edtKolicina->setText(QStringLiteral("0"));
        edtNap->clear();
        lblOperacija->setText(operationLabelNone());
    }
}

// ---------------------------------------------------------------- building

void OperationsPanel::buildPanel(QWidget* container)
{
    pnlOper = container;
    pnlOper->setFixedHeight(49);

    auto label = [container](const char* name, const QString& text) {
        auto* l = new QLabel(text, container);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    auto box = [this, container](const char* name, const QString& text) {
        auto* e = new QLineEdit(text, container);
        e->setObjectName(QLatin1String(name));
        e->installEventFilter(this);
        return e;
    };
    auto button = [container](const char* name, QStyle::StandardPixmap picture, const QString& hint) {
        auto* b = new QToolButton(container);
        b->setObjectName(QLatin1String(name));
        b->setAutoRaise(true); // flat
        b->setIcon(container->style()->standardIcon(picture));
        b->setToolTip(hint);
        b->setFocusPolicy(Qt::NoFocus); // a click leaves the focus where it is
        return b;
    };

    cxLabel1 = label("cxLabel1", QStringLiteral("Operacija:"));
    edtOpID = box("edtOpID", QStringLiteral("0"));
    edtOpID->setFixedWidth(24);
    lblKolicina = label("lblKolicina", QStringLiteral("Kolicina:"));
    edtKolicina = box("edtKolicina", QStringLiteral("0"));
    edtKolicina->setFixedWidth(64);
    cxLabel2 = label("cxLabel2", QStringLiteral("Nap:"));
    edtNap = box("edtNap", QString());
    edtNap->setMaxLength(50); // NAPOMENA holds 50 characters
    lblOperacija = label("lblOperacija", operationLabelNone());
    sbSaveOper = button("sbSaveOper", QStyle::SP_DialogSaveButton, QStringLiteral("Zapamti operaciju"));
    sdDelOper = button("sdDelOper", QStyle::SP_TrashIcon, QStringLiteral("Obrisi operaciju"));

    auto* grid = new QGridLayout(container);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(1);
    grid->addWidget(cxLabel1, 0, 0);
    grid->addWidget(edtOpID, 0, 1);
    grid->addWidget(lblKolicina, 0, 2);
    grid->addWidget(edtKolicina, 0, 3);
    grid->addWidget(cxLabel2, 0, 4);
    grid->addWidget(edtNap, 0, 5);
    grid->addWidget(sbSaveOper, 0, 6);
    grid->addWidget(sdDelOper, 0, 7);
    grid->addWidget(lblOperacija, 1, 0, 1, 8);
    grid->setColumnStretch(5, 1);

    // Tab order: code, quantity, note.
    QWidget::setTabOrder(edtOpID, edtKolicina);
    QWidget::setTabOrder(edtKolicina, edtNap);

    connect(sbSaveOper, &QToolButton::clicked, this, [this] { sbSaveOperClick(); });
    connect(sdDelOper, &QToolButton::clicked, this, [this] { sdDelOperClick(); });
}

void OperationsPanel::buildGrid(QWidget* host)
{
    DataModule& dm = *m_shell.dm;
    // A widget has one layout, so the host's own is reused when it has one; the margins are set to
    // 0 in either case.
    auto* layout = host->layout() ? host->layout() : new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);

    cxGrid1 = new GridView(QStringLiteral("cxGrid1"), QStringLiteral("cxGridDBEvidOperacija"), host);
    layout->addWidget(cxGrid1);
    cxGrid1->setPrompt(m_shell.prompt);
    cxGrid1->setClock(m_shell.clock);
    cxGrid1->setDataSet(&dm.qryEvidOperacija);

    // Operations are added and removed only through the panel.
    allowRowChanges(*cxGrid1, false);
    cxGrid1->setNavigatorVisible(false);
    cxGrid1->setGroupByBoxVisible(false);
    cxGrid1->setFilterRowVisible(false);
    cxGrid1->setRowIndicatorVisible(true);
    cxGrid1->setEvenOddStyles(true);
    cxGrid1->setInactiveBackground(true);

    const QString v = QStringLiteral("cxGridDBEvidOperacija");
    GridColumn* id = cxGrid1->addColumn(v + QStringLiteral("Column1"), QStringLiteral("OPID"));
    id->setCaption(QStringLiteral("ID"));
    // A second column on the same OPID field: Column1 shows the bare code, this one looks the code
    // up in qryOperacije and shows its NAZIV.
    GridColumn* name = cxGrid1->addColumn(v + QStringLiteral("OPID"), QStringLiteral("OPID"));
    name->setCaption(QStringLiteral("Operacija"));
    name->setEditor(EditorKind::Lookup);
    name->setLookup(&dm.qryOperacije, QStringLiteral("OPID"), QStringLiteral("NAZIV"));
    cxGrid1->addColumn(v + QStringLiteral("KOLICINA"), QStringLiteral("KOLICINA"))
        ->setDisplayFormat(QStringLiteral("###0.###"));
    cxGrid1->addColumn(v + QStringLiteral("NAPOMENA"), QStringLiteral("NAPOMENA"));
    GridColumn* hours =
        cxGrid1->addColumn(v + QStringLiteral("ZARADJENO_SATI"), QStringLiteral("ZARADJENO_SATI"));
    hours->setCaption(QStringLiteral("Norma sati"));
    hours->setFocusable(false);
    GridColumn* norm = cxGrid1->addColumn(v + QStringLiteral("NORMA"), QStringLiteral("NORMA"));
    norm->setCaption(QStringLiteral("Norma (sek)"));
    norm->setDisplayFormat(QStringLiteral("######0.##"));
    norm->setFocusable(false);
    // Runs after the last addColumn so that it reaches all the columns; one added below it would
    // be missed.
    for (GridColumn* c : cxGrid1->columns())
        c->setEditable(false);

    cxGrid1->addFooterSummary(hours, SummaryKind::Sum, QStringLiteral("##0.00"));
    cxGrid1->setFooterVisible(true);
}

// ---------------------------------------------------------------- keys

bool OperationsPanel::eventFilter(QObject* watched, QEvent* event)
{
    // The boxes select their whole text whenever the focus comes in other than by a mouse click, so
    // that the value typed next replaces the "0" left there.
    if (event->type() == QEvent::FocusIn &&
        (watched == edtOpID || watched == edtKolicina || watched == edtNap)) {
        if (static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason)
            static_cast<QLineEdit*>(watched)->selectAll();
    }
    if (event->type() == QEvent::KeyPress &&
        (watched == edtOpID || watched == edtKolicina || watched == edtNap)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (isEnter(key)) {
            if (watched == edtOpID)
                edtOpIDKeyPress(key);
            else if (watched == edtKolicina)
                edtKolicinaKeyPress(key);
            else
                edtNapKeyPress(key);
            // Enter is used up here; passed on, it would also reach the line edit and could press
            // a default button of the window around it.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void OperationsPanel::edtOpIDKeyPress(int key)
{
    if (isEnter(key)) guarded(&OperationsPanel::acceptCode);
}

void OperationsPanel::edtKolicinaKeyPress(int key)
{
    if (isEnter(key) && edtNap) edtNap->setFocus();
}

void OperationsPanel::edtNapKeyPress(int key)
{
    if (isEnter(key)) sbSaveOperClick();
}

void OperationsPanel::sbSaveOperClick()
{
    guarded(&OperationsPanel::saveOperation);
}

void OperationsPanel::sdDelOperClick()
{
    guarded(&OperationsPanel::deleteOperation);
}

void OperationsPanel::guarded(void (OperationsPanel::*action)())
{
    // The common way in for the panel's actions, so that an error thrown by one goes to the prompt
    // instead of into Qt's event loop, which an exception must not enter.
    kel::guarded(m_shell.prompt, [this, action] { (this->*action)(); });
}

void OperationsPanel::setDayClosed(const QString& why)
{
    if (!edtOpID) return;
    // `why` does two jobs: empty means the day is open, and otherwise it is the reason shown as
    // the tooltip of each disabled control.
    const bool open = why.isEmpty();
    for (QWidget* w :
         {static_cast<QWidget*>(edtOpID), static_cast<QWidget*>(edtKolicina), static_cast<QWidget*>(edtNap),
          static_cast<QWidget*>(sbSaveOper), static_cast<QWidget*>(sdDelOper)}) {
        w->setEnabled(open);
        w->setToolTip(open ? QString() : why);
    }
    // When the day is open the loop has just cleared all five tooltips, so the two buttons need
    // their own hints put back.
    sbSaveOper->setToolTip(open ? QStringLiteral("Zapamti operaciju") : why);
    sdDelOper->setToolTip(open ? QStringLiteral("Obrisi operaciju") : why);
}

bool OperationsPanel::refuseClosedDay()
{
    // Asked anew at each save and delete, since the day may have been closed after setDayClosed()
    // last set the controls. With no check set, the day counts as open.
    const QString refusal = m_closedDayCheck ? m_closedDayCheck() : QString();
    if (refusal.isEmpty()) return false;
    m_shell.prompt->warning(refusal);
    return true;
}

void OperationsPanel::focusAndSelect(QLineEdit* box)
{
    box->setFocus();
    box->selectAll();
}

// ---------------------------------------------------------------- accept the code

void OperationsPanel::acceptCode()
{
    if (!m_employee) return;
    // Forgets the earlier choice before the new text is read, so an exception there cannot leave
    // the old code ready to be saved.
    SelectedOpId = 0;
    const OperationCodeEntry entry = readOperationCode(edtOpID->text());
    SelectedOpId = entry.code;
    if (entry.refused) {
        lblOperacija->setText(operationLabelNone());
        m_shell.prompt->warning(entry.warning);
        edtOpID->setFocus();
        return;
    }
    DataSet& catalogue = m_shell.dm->qryOperacije;
    bool found = false;
    try {
        // The found row becomes the catalogue's current row (also on the catalogue page).
        found = catalogue.locate(QStringLiteral("OPID"), Value::fromInt(entry.code));
    } catch (...) {
        SelectedOpId = 0; // a code that was never looked up is not chosen
        throw;
    }
    if (found) {
        lblOperacija->setText(catalogue.value(QStringLiteral("NAZIV")).toString());
        edtKolicina->setFocus();
    } else {
        lblOperacija->setText(operationLabelNotFound());
        // The code goes back to 0 and the box is selected whole, so the next typing replaces it
        // and a save in between has no operation to store.
        SelectedOpId = 0;
        focusAndSelect(edtOpID);
    }
}

// ---------------------------------------------------------------- save and delete

void OperationsPanel::saveOperation()
{
    if (!m_employee) return;
    if (refuseClosedDay()) return;
    // SelectedOpId is the code last accepted with Enter; the text in edtOpID is not read again.
    // QLocale() is the application's default locale, passed for reading the quantity.
    const OperationEntry entry = checkOperationEntry(SelectedOpId, edtKolicina->text(), QLocale());
    if (!entry.accepted) {
        m_shell.prompt->warning(entry.warning);
        QLineEdit* box = entry.focus == EntryBox::OpId ? edtOpID : edtKolicina;
        box->setFocus();
        if (entry.selectAll) box->selectAll();
        return;
    }

    // Stored: the boxes are emptied so that the next Enter does not store it twice (also when only what
    // followed the store failed, whose error is shown then). Not stored: the boxes keep what was typed.
    const std::exception_ptr afterStore =
        m_records->addOperation(SelectedOpId, entry.quantityUnits, edtNap->text());
    // Reached only when the operation was stored: a store that fails throws out of addOperation
    // and skips the reset. What failed afterwards is returned instead, and thrown again on the
    // next line.
    resetBoxes();
    if (afterStore) std::rethrow_exception(afterStore);
}

void OperationsPanel::resetBoxes()
{
    SelectedOpId = 0;
    edtKolicina->setText(QStringLiteral("0"));
    edtOpID->setText(QStringLiteral("0"));
    edtNap->clear();
    focusAndSelect(edtOpID);
    // Setting the boxes leaves the label as it was, so it still names the stored operation and
    // gains the suffix; the next accepted code overwrites it.
    lblOperacija->setText(lblOperacija->text() + operationLabelAddedSuffix());
}

void OperationsPanel::deleteOperation()
{
    if (!m_employee) return;
    if (refuseClosedDay()) return;
    // Asked after the closed-day check, so nobody confirms a deletion that is then refused.
    if (!m_shell.prompt->askYesNo(QStringLiteral("Sigurno zelite brisanje unete operacije?"))) return;
    DataSet& ops = m_shell.dm->qryEvidOperacija;
    // Removes the current row of the operations list, not the code in the boxes. With no list
    // open, no rows or no current row nothing is removed, and the focus just returns to the code.
    if (ops.isOpen() && !ops.isEmpty() && ops.currentRow() >= 0) ops.remove();
    focusAndSelect(edtOpID);
}

// ---------------------------------------------------------------- dataset handlers

void OperationsPanel::UpdateOperationPanel()
{
    // A time dataset reopened without rows (a day view of an empty day) moves to no record, so nothing
    // reloads the operations: they would still be those of the previous record.
    const DataSet& time = m_shell.dm->qryEvidVremena;
    DataSet& ops = m_shell.dm->qryEvidOperacija;
    // Moving from a day with records to an empty one meets these conditions: the time rows are
    // gone, the operation rows are left. A row being edited is not touched, since closing could
    // drop its input.
    if (time.isOpen() && time.isEmpty() && ops.isOpen() && !ops.isEmpty() && !ops.isEditing()) {
        ops.close();
        // The parameter is changed between close and open, so that the reopened query runs for
        // EVID 0 in place of the previous record.
        ops.setParam(QStringLiteral("EVID"), Value::fromInt(0));
        // Runs inside a signal of the time dataset: nothing may escape from here.
        guarded(&OperationsPanel::openOperations);
    }
}

// A method of its own because guarded() takes a pointer to a member without arguments.
void OperationsPanel::openOperations()
{
    m_shell.dm->qryEvidOperacija.open();
}

} // namespace kel
