/*
 * Builds the "Evidencija" page and runs it from login to logout: the boxes for worked hours, the
 * grid of time records, the supervisor's day view and the line showing how a record's hours are
 * split. Most of the work hangs on signals of one shared dataset, m_time, which is the data
 * module's qryEvidVremena. Opening, scrolling, posting or changing it refreshes the operation
 * panel, the split line or both. The supervisor's date box leads through OpenDayView to openDay,
 * which loads the day, keeps it in m_openDay and lets showClosedDay lock the grid and the
 * operation panel if its month is closed. Login sets the employee before anything is opened, and
 * logout undoes each of those steps, so the next login starts from the state the constructor left.
 * Database work started by the user runs inside guarded.
 */
#include "recording/RecordingRoom.h"

#include "data/core/DataModule.h"
#include "data/core/TransactionScope.h"
#include "kernel/PageControl.h"
#include "kernel/WorkshopCalendar.h"
#include "kernel/core/Clock.h"
#include "kernel/core/Guard.h"
#include "kernel/core/Prompt.h"
#include "recording/OperationsPanel.h"
#include "recording/core/DayRecords.h"
#include "recording/core/DaySplit.h"
#include "recording/core/EntryInput.h"
#include "recording/core/TimeRecords.h"
#include "workbench/GridView.h"
#include "workbench/RowChanges.h"

#include <QApplication>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>

namespace kel
{

namespace
{

// The date box shows nothing while it holds this date: the day view then has no date.
const QDate kNoDate(1899, 12, 30);

// The fixed height keeps a strip from taking a share of the spare room, which goes to the grids
// through their stretch factors. The object name is what the widget can later be found or styled
// by.
QWidget* strip(QWidget* parent, const char* name, int height)
{
    auto* w = new QWidget(parent);
    w->setObjectName(QLatin1String(name));
    w->setFixedHeight(height);
    return w;
}

} // namespace

// The order matters: the page comes first, then the operation panel, then the records, and the
// signal connections follow once the objects their handlers use exist.
RecordingRoom::RecordingRoom(Shell& shell, QWidget* page, QObject* parent)
    : QObject(parent), tsEvidencija(page), m_shell(shell), m_time(shell.dm->qryEvidVremena)
{
    setObjectName(QStringLiteral("RecordingRoom"));
    buildPage(page);
    // Needs the two containers buildPage has just made. It also has to exist before the
    // connections below, because dsEvidVremenaDataChange and qryEvidVremenaAfterPost use
    // m_operations without testing it for null.
    m_operations = std::make_unique<OperationsPanel>(m_shell, pnlOper, cxGrid1Host);

    m_records = std::make_unique<TimeRecords>(*shell.dm, *shell.prompt, *shell.clock);
    // Handed over as a function rather than a date, so each call reads what the date box holds at
    // that moment.
    m_records->setDayViewDate([this] { return dayViewDate(); });
    // Qt runs slots in the order they were connected, so after a post the panel and the focus are
    // dealt with first and the split line is rewritten by the second afterPost connection below.
    connect(&m_time, &DataSet::afterPost, this, [this] { qryEvidVremenaAfterPost(m_time); });
    connect(&m_time, &DataSet::dataChange, this, [this] { dsEvidVremenaDataChange(); });

    m_closed = std::make_unique<ClosedMonths>(shell.dm->FIBDatabase, *shell.clock);
    m_operations->setClosedDayCheck([this] { return closedDayRefusal(); });
    // Holidays and closed months are read again each time the time records are opened, so a change
    // of view also picks up what has changed in the database since.
    connect(&m_time, &DataSet::afterOpen, this, [this] { guarded([this] { readDaysOff(); }); });
    // The split line follows the focus, every save and the re-read after an operation.
    connect(&m_time, &DataSet::afterScroll, this, [this] { showSplit(); });
    connect(&m_time, &DataSet::afterPost, this, [this] { showSplit(); });
    connect(&m_time, &DataSet::dataChange, this, [this](int field) {
        if (field < 0) showSplit(); // the whole row: read again, posted or cancelled
    });

    // Connected last because it reports focus changes of the whole application, and onFocusChanged
    // dereferences m_operations without a test.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { onFocusChanged(now); });
}

RecordingRoom::~RecordingRoom() = default;

// ---------------------------------------------------------------- layout

void RecordingRoom::buildPage(QWidget* page)
{
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    // Upper block: header strip, entry panel and the time grid.
    auto* upper = new QWidget(page);
    upper->setObjectName(QStringLiteral("pnlEvidVremena"));
    // The time grid grows with the side panel: the day view of a large workshop shows more of its rows.
    upper->setMinimumHeight(264);
    auto* uv = new QVBoxLayout(upper);
    uv->setContentsMargins(0, 0, 0, 0);
    uv->setSpacing(0);

    pnlHeader = strip(upper, "pnlPrijavljen", 34);
    auto* hh = new QHBoxLayout(pnlHeader);
    hh->setContentsMargins(6, 4, 6, 4);
    lblPrijavljen = new QLabel(QStringLiteral("Korisnik: ???"), pnlHeader);
    lblPrijavljen->setObjectName(QStringLiteral("lblPrijavljen"));
    QFont bold = lblPrijavljen->font();
    bold.setBold(true);
    lblPrijavljen->setFont(bold);
    lblNaDan = new QLabel(QStringLiteral("Na dan:"), pnlHeader);
    lblNaDan->setObjectName(QStringLiteral("lblNaDan"));
    edtNaDan = new QDateEdit(pnlHeader);
    edtNaDan->setObjectName(QStringLiteral("edtNaDan"));
    edtNaDan->setCalendarPopup(true);
    edtNaDan->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    useWorkshopCalendar(edtNaDan);
    // QDateEdit shows the special value text only while its date equals the minimum date. The
    // minimum must therefore stay kNoDate, or the "empty" box would show 30.12.1899.
    edtNaDan->setMinimumDate(kNoDate);
    edtNaDan->setSpecialValueText(QStringLiteral(" "));
    edtNaDan->setDate(kNoDate);
    edtNaDan->setFixedWidth(110);
    lblNaDan->setBuddy(edtNaDan);
    hh->addWidget(lblPrijavljen);
    hh->addStretch(1);
    hh->addWidget(lblNaDan);
    hh->addWidget(edtNaDan);
    lblNaDan->hide();
    edtNaDan->hide();
    // Connected after the initial setDate above, so building the page does not try to open a day.
    connect(edtNaDan, &QDateEdit::dateChanged, this, [this] { edtNaDanPropertiesChange(); });

    pnlZap = strip(upper, "pnlZap", 49);
    auto* zh = new QHBoxLayout(pnlZap);
    zh->setContentsMargins(6, 6, 6, 6);
    lblRadioSati = new QLabel(QStringLiteral("Radio sati:"), pnlZap);
    lblRadioSati->setObjectName(QStringLiteral("lblRadioSati"));
    edtRadioSati = new QLineEdit(QStringLiteral("0"), pnlZap);
    edtRadioSati->setObjectName(QStringLiteral("edtRadioSati"));
    edtRadioSati->setFixedWidth(50);
    lblRadioMinuta = new QLabel(QStringLiteral("Radio minuta:"), pnlZap);
    lblRadioMinuta->setObjectName(QStringLiteral("lblRadioMinuta"));
    edtRadioMinuta = new QLineEdit(QStringLiteral("0"), pnlZap);
    edtRadioMinuta->setObjectName(QStringLiteral("edtRadioMinuta"));
    edtRadioMinuta->setFixedWidth(50);
    lblRadioSati->setBuddy(edtRadioSati);
    lblRadioMinuta->setBuddy(edtRadioMinuta);
    auto* save = new QPushButton(page->style()->standardIcon(QStyle::SP_DialogSaveButton),
                                 QStringLiteral("Zapamti"), pnlZap);
    save->setObjectName(QStringLiteral("sbSaveSate"));
    save->setFlat(true);
    // Without focus of its own, a click on the button leaves the cursor in the box the user was
    // typing in. The delete button below follows the same rule.
    save->setFocusPolicy(Qt::NoFocus);
    sbSaveSate = save;
    auto* del = new QPushButton(page->style()->standardIcon(QStyle::SP_TrashIcon),
                                QStringLiteral("Obrisi sate"), pnlZap);
    del->setObjectName(QStringLiteral("sbDelSate"));
    del->setFlat(true);
    del->setFocusPolicy(Qt::NoFocus);
    sbDelSate = del;
    zh->addWidget(lblRadioSati);
    zh->addWidget(edtRadioSati);
    zh->addSpacing(12);
    zh->addWidget(lblRadioMinuta);
    zh->addWidget(edtRadioMinuta);
    zh->addSpacing(12);
    zh->addWidget(sbSaveSate);
    zh->addWidget(sbDelSate);
    zh->addStretch(1);
    pnlZap->hide();
    QWidget::setTabOrder(edtRadioSati, edtRadioMinuta);
    connect(sbSaveSate, &QAbstractButton::clicked, this, [this] { sbSaveSateClick(); });
    connect(sbDelSate, &QAbstractButton::clicked, this, [this] { sbDelSateClick(); });
    edtRadioSati->installEventFilter(this);
    edtRadioMinuta->installEventFilter(this);

    cxGridVreme = new GridView(QStringLiteral("cxGridVreme"), QStringLiteral("cxGridDBEvidVremena"), upper);
    buildTimeGrid();

    uv->addWidget(pnlHeader);
    uv->addWidget(pnlZap);
    uv->addWidget(cxGridVreme, 1);
    // Called only after the header, the entry panel and the grid are in their layouts, because it
    // places its own widgets relative to them.
    buildPaidMonthControls(pnlHeader, upper);

    // The strip "Operacije", then the operation panel and the operations grid (built by the operation entry).
    Panel6 = strip(page, "Panel6", 27);
    auto* p6 = new QHBoxLayout(Panel6);
    p6->setContentsMargins(6, 0, 6, 0);
    auto* caption = new QLabel(QStringLiteral("Operacije"), Panel6);
    caption->setObjectName(QStringLiteral("lblOperacije"));
    caption->setFont(bold);
    p6->addWidget(caption);
    p6->addStretch(1);
    Panel6->setAutoFillBackground(true);
    Panel6->setBackgroundRole(QPalette::Button);

    pnlOper = new QWidget(page);
    pnlOper->setObjectName(QStringLiteral("pnlOper"));
    pnlOper->setFixedHeight(49);
    pnlOper->hide();

    cxGrid1Host = new QWidget(page);
    cxGrid1Host->setObjectName(QStringLiteral("cxGrid1Host"));

    // Spare height is shared two to one between the upper block and the operations grid; the two
    // strips between them have fixed heights.
    v->addWidget(upper, 2);
    v->addWidget(Panel6);
    v->addWidget(pnlOper);
    v->addWidget(cxGrid1Host, 1);
}

void RecordingRoom::buildTimeGrid()
{
    GridView& g = *cxGridVreme;
    g.setDataSet(&m_time);
    g.setPrompt(m_shell.prompt);
    g.setClock(m_shell.clock);
    g.setNavigatorVisible(false);
    g.setFooterVisible(false);
    g.setGroupByBoxVisible(false);
    g.setFilterRowVisible(false);
    g.setRowIndicatorVisible(true);
    g.setEvenOddStyles(true);
    g.setInactiveBackground(false);
    g.setMultiSelect(false);
    // Editing is allowed at login, for supervisors only.
    allowRowChanges(g, false);
    g.setConfirmDelete(true);

    // The column name is the prefix plus the field name, so VREME becomes
    // cxGridDBEvidVremenaVREME. Login and logout look columns up by this same composed name and
    // pass over one they don't find, so a changed prefix would silently leave columns shown or
    // hidden wrongly.
    auto col = [&g](const char* field, EditorKind editor, bool editable) {
        GridColumn* c =
            g.addColumn(QStringLiteral("cxGridDBEvidVremena") + QLatin1String(field), QLatin1String(field));
        c->setEditor(editor);
        c->setEditable(editable);
        c->setFocusable(editable);
        return c;
    };
    GridColumn* vreme = col("VREME", EditorKind::DateTime, true);
    vreme->setDesignWidth(120);
    // The workshop's day and 24-hour time, as the editor takes them, whatever the workstation's locale.
    vreme->setDisplayFormat(QStringLiteral("dd.mm.yyyy hh:nn"));
    GridColumn* zap = col("ZAPID", EditorKind::Lookup, true);
    // The cell holds the ZAPID, while the lookup takes the NAZIV to show from qryKorisnici.
    zap->setLookup(&m_shell.dm->qryKorisnici, QStringLiteral("ZAPID"), QStringLiteral("NAZIV"));
    zap->setDesignWidth(140);
    col("RADIO_SATI", EditorKind::Number, true);
    col("RADIO_MINUTA", EditorKind::Number, true);
    col("REDOVNI_SATI", EditorKind::Number, false);
    col("PREKOVREMENI_SATI", EditorKind::Number, false);
    col("DODATNI_SATI", EditorKind::Number, false);
    col("UKUP_SATI", EditorKind::Number, false);
    for (const char* f : timefield::absence)
        col(f, EditorKind::Number, true);
    // Shown for supervisors only; login shows them.
    vreme->setVisible(false);
    zap->setVisible(false);
}

// Zero means either that nobody is logged in or that the employee's P3 is zero; callers that must
// tell these apart have to look at m_employee.
int RecordingRoom::loggedP3() const
{
    return m_employee ? int(m_employee->P3) : 0;
}

// Turns the date that stands for an empty box into an invalid QDate, so callers can test isValid()
// and need not know about kNoDate. A box showing 05.03.2024 gives that date, an empty one gives
// QDate().
QDate RecordingRoom::dayViewDate() const
{
    const QDate d = edtNaDan ? edtNaDan->date() : QDate();
    return d == kNoDate ? QDate() : d;
}

// The result tells whether the action ran through, and callers use it to decide whether to go on,
// for example whether to move the focus after a deletion.
bool RecordingRoom::guarded(const std::function<void()>& action)
{
    return kel::guarded(m_shell.prompt, action);
}

void RecordingRoom::focusBox(QLineEdit* box, bool selectAll)
{
    if (!box) return;
    box->setFocus(Qt::OtherFocusReason);
    if (selectAll) box->selectAll();
}

// ---------------------------------------------------------------- login and logout

void RecordingRoom::loggedIn(const Employee& employee)
{
    // Both this class and the records object hold the employee, and both must have it before
    // openPersonal below. Logout clears both in the same way.
    m_employee = employee;
    m_records->setEmployee(employee);
    const bool sup = employee.supervisor();
    lblPrijavljen->setText(QStringLiteral("Korisnik: ") + employee.NAZIV);
    if (m_shell.pcEvidencija) m_shell.pcEvidencija->setPageShown(tsEvidencija, true);
    m_operations->loggedIn(employee);

    // One guard covers all the steps, so an error in an early one skips the rest. If openPersonal
    // fails, the grid keeps the state from construction or logout, with row changes switched off.
    guarded([&] {
        // The personal view: the employee's records from today on.
        m_records->openPersonal();
        m_operations->UpdateOperationPanel();

        // Page "Evidencija" with the focus in the time records.
        if (m_shell.pcEvidencija) m_shell.pcEvidencija->setCurrentWidget(tsEvidencija);
        // The cast gives both branches of the conditional one type; without it the two widget
        // classes have no common pointer type here.
        QWidget* target =
            cxGridVreme->tableView() ? static_cast<QWidget*>(cxGridVreme->tableView()) : cxGridVreme;
        target->setFocus();

        // Time and employee columns for a supervisor.
        for (const char* name : {"cxGridDBEvidVremenaVREME", "cxGridDBEvidVremenaZAPID"})
            if (GridColumn* c = cxGridVreme->column(QLatin1String(name))) c->setVisible(sup);

        // The day-view date box for a supervisor, the entry panel for everyone else.
        lblNaDan->setVisible(sup);
        // The box has to be shown before its date is set below, because edtNaDanPropertiesChange
        // ignores changes while the box is hidden.
        edtNaDan->setVisible(sup);
        if (sup) {
            pnlZap->hide();
            const QDate today = m_shell.clock->today();
            // QDateEdit emits dateChanged only when the date really differs. If the box already
            // holds today, setDate would be silent and no day would be opened, hence the direct
            // call.
            if (edtNaDan->date() == today)
                OpenDayView(); // the box reports no change
            else
                edtNaDan->setDate(today); // its change handler opens the day view
        } else {
            pnlZap->show();
            edtRadioSati->setFocus();
        }

        // The time grid is edited directly only where there is no entry panel.
        const bool direct = pnlZap->isHidden();
        cxGridVreme->setDeleting(direct);
        cxGridVreme->setEditing(direct);
        cxGridVreme->setInserting(direct);

        showDayViewTools(sup);
        // The three calls above have just set the permissions without regard to closed months, so
        // the lock that came with opening the day has to be applied again.
        if (sup) showClosedDay(m_openDay);

        // Absence columns.
        for (const char* f : timefield::absence) {
            GridColumn* c = cxGridVreme->column(QStringLiteral("cxGridDBEvidVremena") + QLatin1String(f));
            if (!c) continue;
            if (employee.p3NotZero()) {
                c->setVisible(true);
                c->setEditable(true);
            } else {
                c->setEditable(false);
                c->setVisible(false);
            }
        }
    });
}

// Takes back what loggedIn set up. Open edits are dropped before the datasets are closed, and the
// date box and columns are reset afterwards.
void RecordingRoom::loggedOut()
{
    m_employee.reset();
    m_records->setEmployee(std::nullopt);
    // An edit left open in the time grid is dropped, not saved for the next person.
    cxGridVreme->closeEditor();
    if (m_time.isEditing()) guarded([this] { m_time.cancel(); });
    m_time.close();
    m_shell.dm->qryEvidOperacija.close();
    m_operations->loggedOut();
    lblPrijavljen->setText(QStringLiteral("Korisnik: ???"));
    if (m_shell.pcEvidencija) m_shell.pcEvidencija->setPageShown(tsEvidencija, false);

    // The page as a fresh start leaves it.
    allowRowChanges(*cxGridVreme, false);
    for (const char* name : {"cxGridDBEvidVremenaVREME", "cxGridDBEvidVremenaZAPID"})
        if (GridColumn* c = cxGridVreme->column(QLatin1String(name))) c->setVisible(false);
    for (const char* f : timefield::absence) {
        if (GridColumn* c = cxGridVreme->column(QStringLiteral("cxGridDBEvidVremena") + QLatin1String(f))) {
            c->setEditable(true);
            c->setVisible(true);
        }
    }
    lblNaDan->hide();
    edtNaDan->hide();
    showDayViewTools(false);
    // An invalid day counts as open, so this clears the closed month's text here and in the
    // operation panel.
    showClosedDay(QDate());
    m_openDay = QDate();
    {
        // Emptied, so that setting it to today at the next supervisor's login opens the day view.
        const QSignalBlocker block(edtNaDan);
        edtNaDan->setDate(kNoDate);
    }
    pnlZap->hide();
    pnlOper->hide();
    edtRadioSati->setText(QStringLiteral("0"));
    edtRadioMinuta->setText(QStringLiteral("0"));
}

// Returns true, after its warning, when the current record still lacks operations. It needs a
// positive EVID, a row that is not a fixed part, no operation rows and a P3 of zero. EVID 512 with
// no operations is refused; with one operation, or for an employee whose P3 is 1, the answer is
// false.
bool RecordingRoom::refuseUnfinishedDay()
{
    const DataModule& d = *m_shell.dm;
    const bool open = d.qryEvidVremena.isOpen() && d.qryEvidVremena.currentRow() >= 0;
    const qint64 evid = open ? d.qryEvidVremena.value(timefield::EVID).toInt() : 0;
    // A fixed-part row is pay, not a working day: it never waits for operations.
    const bool fixedPart = open && m_records->isFixedPartRow(d.qryEvidVremena.currentRow());
    // A closed operations dataset counts as having no operations.
    const int operations = d.qryEvidOperacija.isOpen() ? d.qryEvidOperacija.rowCount() : 0;
    const qint64 p3 = m_employee ? m_employee->P3 : 0;
    if (evid > 0 && !fixedPart && operations == 0 && p3 == 0) {
        m_shell.prompt->warning(
            QStringLiteral("Pre odjavljivanja unesite operacije koje ste zavrsili u unetom vremenu!"));
        if (m_shell.pcEvidencija) m_shell.pcEvidencija->setCurrentWidget(tsEvidencija);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- the entry panel

bool RecordingRoom::eventFilter(QObject* watched, QEvent* event)
{
    // Enter on the main keys and on the keypad are both turned into the carriage return the two
    // handlers expect. Returning true consumes the key, so nothing further reacts to it; other
    // keys go on to the box.
    if (event->type() == QEvent::KeyPress && (watched == edtRadioSati || watched == edtRadioMinuta)) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (watched == edtRadioSati)
                edtRadioSatiKeyPress(QChar(u'\r'));
            else
                edtRadioMinutaKeyPress(QChar(u'\r'));
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void RecordingRoom::edtRadioSatiKeyPress(QChar key)
{
    if (key == QChar(u'\r')) focusBox(edtRadioMinuta, true);
}

void RecordingRoom::edtRadioMinutaKeyPress(QChar key)
{
    if (key == QChar(u'\r')) sbSaveSateClick();
}

// The text is checked before any database work. A refused entry puts the cursor in the box at
// fault and leaves the text unselected, so it can be corrected rather than overtyped. After a
// successful save the afterPost handler decides where the focus goes.
void RecordingRoom::sbSaveSateClick()
{
    if (!mayRecord()) return;
    const HoursEntry entry = checkHoursEntry(edtRadioSati->text(), edtRadioMinuta->text());
    if (!entry.accepted) {
        m_shell.prompt->warning(entry.warning);
        focusBox(entry.focus == EntryBox::RadioMinuta ? edtRadioMinuta : edtRadioSati, false);
        return;
    }
    guarded([&] { m_records->saveHours(entry.hours, entry.minutes); });
}

void RecordingRoom::sbDelSateClick()
{
    if (!mayRecord()) return;
    if (!m_shell.prompt->askYesNo(QStringLiteral("Sigurno zelite brisanje unetih radnih sati?"))) return;
    // The result is also true when there was no row to delete, so the cursor returns to the hours
    // box then as well. It stays where it is only if the deletion failed.
    const bool done = guarded([&] {
        if (m_time.isOpen() && !m_time.isEmpty() && !m_time.eof()) m_time.remove();
    });
    if (done) focusBox(edtRadioSati, false);
}

// ---------------------------------------------------------------- the day view

void RecordingRoom::edtNaDanPropertiesChange()
{
    // Setting the date from code reaches this handler too, so it acts only while the box is shown
    // and the user may use the day view.
    if (!edtNaDan || edtNaDan->isHidden() || !mayUseDayView()) return;
    guarded([this] { OpenDayView(); });
}

void RecordingRoom::OpenDayView()
{
    openDay(dayViewDate());
}

void RecordingRoom::openDay(const QDate& d)
{
    // All employees' records of a day are a supervisor's.
    if (!mayUseDayView()) return;
    // m_openDay is set only after the records were loaded. If loading throws, it still names the
    // previous day, and the closed-month display stays with that day.
    m_records->openDay(d);
    m_openDay = d;
    showClosedDay(d);
}

// ---------------------------------------------------------------- dataset events

void RecordingRoom::qryEvidVremenaAfterPost(DataSet&)
{
    // With a non-zero P3 the focus stays put. This matters in divideDayAgain, which posts every
    // row of the day and would otherwise send the focus to the code box each time.
    if (loggedP3() != 0) return;
    // The panel follows the saved record before the focus goes into it.
    dsEvidVremenaDataChange();
    // If both controls exist, the focus ends in the code box with its text selected, ready for the
    // first operation of the saved record.
    if (QWidget* grid = m_operations->cxGrid1) grid->setFocus(Qt::OtherFocusReason);
    focusBox(m_operations->edtOpID, true);
}

// Operations can be entered only for a stored record with some time in it. A record of 0 hours and
// 30 minutes shows the panel; one of 0 and 0, a row still being inserted or an empty dataset hides
// it. Visibility is set first because UpdateOperationPanel counts on it.
void RecordingRoom::dsEvidVremenaDataChange()
{
    if (pnlOper) {
        const bool onRecord = m_time.isOpen() && !m_time.isEmpty() && !m_time.eof() &&
                              m_time.currentRow() >= 0 && m_time.state() != DataSet::State::Insert;
        const bool show = onRecord && (m_time.value(timefield::RADIO_SATI).toInt() > 0 ||
                                       m_time.value(timefield::RADIO_MINUTA).toInt() > 0);
        pnlOper->setVisible(show);
    }
    m_operations->UpdateOperationPanel();
}

// ---------------------------------------------------------------- focus styles

void RecordingRoom::setBackgrounds(bool timeActive)
{
    if (cxGridVreme) cxGridVreme->setInactiveBackground(!timeActive);
    if (m_operations && m_operations->cxGrid1) m_operations->cxGrid1->setInactiveBackground(timeActive);
}

void RecordingRoom::cxGridVremeEnter()
{
    // A new row from the keyboard at the last row follows the view's inserting permission.
    if (cxGridVreme) cxGridVreme->setAppending(cxGridVreme->inserting());
    setBackgrounds(true);
}
void RecordingRoom::edtRadioSatiEnter()
{
    setBackgrounds(true);
}
void RecordingRoom::cxGrid1Enter()
{
    setBackgrounds(false);
}
void RecordingRoom::edtOpIDEnter()
{
    setBackgrounds(false);
}

// Receives every focus change in the application and ignores those that leave no focused widget or
// land in another window, so the grids keep their look while a dialog is open.
void RecordingRoom::onFocusChanged(QWidget* now)
{
    if (!now || !cxGridVreme || now->window() != cxGridVreme->window()) return;
    if (now == edtRadioSati || now == edtRadioMinuta) {
        edtRadioSatiEnter();
        return;
    }
    const OperationsPanel& ops = *m_operations;
    if ((now == ops.edtOpID || now == ops.edtKolicina || now == ops.edtNap) && now) {
        edtOpIDEnter();
        return;
    }
    // The focus usually lands on a child of a grid, such as its table view or a cell editor, so
    // the parents are walked upwards until one of the two grids is met. Anything else leaves the
    // backgrounds as they are.
    for (QWidget* w = now; w; w = w->parentWidget()) {
        if (w == cxGridVreme) {
            cxGridVremeEnter();
            return;
        }
        if (ops.cxGrid1 && w == ops.cxGrid1) {
            cxGrid1Enter();
            return;
        }
    }
}

// ---------------------------------------------------------------- paid months

void RecordingRoom::buildPaidMonthControls(QWidget* header, QWidget* upper)
{
    auto* hh = qobject_cast<QHBoxLayout*>(header->layout());
    lblZakljucen = new QLabel(header);
    lblZakljucen->setObjectName(QStringLiteral("lblZakljucen"));
    QPalette warn = lblZakljucen->palette();
    warn.setColor(QPalette::WindowText, QColor(0xB0, 0x20, 0x20));
    lblZakljucen->setPalette(warn);
    lblZakljucen->hide();
    auto* again = new QPushButton(QStringLiteral("Ponovo podeli dan"), header);
    again->setObjectName(QStringLiteral("sbPonovoPodeli"));
    again->setFlat(true);
    again->setFocusPolicy(Qt::NoFocus);
    again->hide();
    sbPonovoPodeli = again;
    connect(sbPonovoPodeli, &QAbstractButton::clicked, this, [this] { sbPonovoPodeliClick(); });
    // The closed month's reason on a line of its own under the header, whole, beside nothing it could cut
    // (the employee's name); the button stands before the date box.
    lblZakljucen->setWordWrap(true);
    lblZakljucen->setContentsMargins(6, 0, 6, 2);
    // Index 1 lies between the header strip and the entry panel, which buildPage has already added
    // at positions 0 and 1.
    if (auto* uv = qobject_cast<QVBoxLayout*>(upper->layout())) uv->insertWidget(1, lblZakljucen);
    if (hh) hh->insertWidget(hh->indexOf(lblNaDan), sbPonovoPodeli);

    lblPodela = new QLabel(upper);
    lblPodela->setObjectName(QStringLiteral("lblPodela"));
    lblPodela->setContentsMargins(6, 2, 6, 2);
    lblPodela->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long line (a holiday's name, absences) wraps rather than losing its last figures.
    lblPodela->setWordWrap(true);
    // Added last, so the split line stands below the time grid.
    if (auto* uv = qobject_cast<QVBoxLayout*>(upper->layout())) uv->addWidget(lblPodela);
}

void RecordingRoom::showDayViewTools(bool supervisor)
{
    if (sbPonovoPodeli) sbPonovoPodeli->setVisible(supervisor);
}

// Database errors other than a missing table are passed on, so this must be called from inside
// guarded, as both callers do. After a missing table the split line is still refreshed.
void RecordingRoom::readDaysOff()
{
    Database& db = m_shell.dm->FIBDatabase;
    try {
        // Through the connection's read transaction, which sees what other workstations committed.
        Transaction& tra = db.readTransaction();
        // The read transaction is shared by the connection and may already be running, so it is
        // started only when it is not active.
        if (!tra.isActive()) tra.start();
        m_holidays.load(db, tra);
        m_closed->reload();
    } catch (const DbError& e) {
        // A database not yet upgraded has no holidays and no closed months.
        if (!isMissingTable(e)) throw;
    }
    showSplit();
}

void RecordingRoom::showClosedDay(const QDate& day)
{
    const bool closed = day.isValid() && m_closed->isClosed(day);
    lblZakljucen->setText(closed ? ClosedMonths::closedText(day) : QString());
    lblZakljucen->setVisible(closed);
    m_operations->setDayClosed(closed ? ClosedMonths::closedText(day) : QString());
    // The text and the operation panel above are set for everyone. The grid's permissions are
    // touched only for a user of the day view; for others they stay as login set them.
    if (!mayUseDayView()) return;
    // Nothing of a closed month can be changed: the grid takes no typing, no new row, no deletion.
    const bool direct = pnlZap->isHidden() && !closed;
    // Closes an open cell editor first, since switching editing off is meant for a grid in which
    // nobody is typing.
    if (closed) cxGridVreme->closeEditor();
    cxGridVreme->setEditing(direct);
    cxGridVreme->setInserting(direct);
    cxGridVreme->setDeleting(direct);
    // This can only switch appending off or leave it as it was. It comes back on in
    // cxGridVremeEnter, which copies the inserting permission when the grid next gets the focus.
    cxGridVreme->setAppending(direct && cxGridVreme->appending());
}

void RecordingRoom::closedMonthsChanged()
{
    if (!m_employee) return;
    // If the reload fails, the error has been shown and the page keeps its present state rather
    // than being redrawn from a doubtful list.
    if (!guarded([this] { m_closed->reload(); })) return;
    showClosedDay(m_openDay);
}

// Goes by the date of the current time record and not by m_openDay, because login opens no day for
// an employee without the day view. With no record or no date it returns an empty text, meaning
// nothing is refused.
QString RecordingRoom::closedDayRefusal() const
{
    if (!m_time.isOpen() || m_time.isEmpty() || m_time.currentRow() < 0) return {};
    const QDate day = m_time.value(timefield::VREME).toDate();
    return day.isValid() && m_closed->isClosed(day) ? ClosedMonths::closedText(day) : QString();
}

void RecordingRoom::showSplit()
{
    if (!lblPodela) return;
    // This runs from several dataset signals, some of which can arrive while rows are being
    // replaced, so the current row is checked against both ends before a value is read.
    const bool onRecord = m_time.isOpen() && !m_time.isEmpty() && m_time.currentRow() >= 0 &&
                          m_time.currentRow() < m_time.rowCount() && m_time.state() != DataSet::State::Insert;
    if (!onRecord || m_time.value(timefield::VREME).isNull()) {
        lblPodela->clear();
        return;
    }
    const QDate day = m_time.value(timefield::VREME).toDate();
    // Empty database fields count as zero hours, so a record without absences still gives a
    // complete line.
    const auto number = [this](const QString& f) {
        const Value v = m_time.value(f);
        return v.isNull() ? 0.0 : v.toDouble();
    };
    const HourKinds stored{number(timefield::REDOVNI), number(timefield::PREKOVREMENI),
                           number(timefield::DODATNI)};
    const AbsenceHours absences{number(QStringLiteral("SATI_GOD")), number(QStringLiteral("SATI_BOL")),
                                number(QStringLiteral("SATI_ODS")), number(QStringLiteral("SATI_PR"))};
    lblPodela->setText(recordLineText(
        int(m_time.value(timefield::RADIO_SATI).toInt()), int(m_time.value(timefield::RADIO_MINUTA).toInt()),
        number(timefield::ZARADJENI), stored, day, dayOffOf(day, m_holidays), absences));
}

void RecordingRoom::sbPonovoPodeliClick()
{
    // Checked here, whatever shows the button.
    if (!mayUseDayView()) {
        m_shell.prompt->warning(QStringLiteral("Dan ponovo deli samo korisnik sa pravom P3!"));
        return;
    }
    guarded([this] { divideDayAgain(); });
}

// Saves every row of the open day again without changing a field, so that the normal save works
// out its division from the current holidays. Nothing is written before the closed-month check and
// the user's confirmation.
void RecordingRoom::divideDayAgain()
{
    const QDate day = m_openDay;
    if (!day.isValid() || !m_time.isOpen()) return;
    // The closed months and the holidays as the database holds them now.
    readDaysOff();
    if (m_closed->isClosed(day)) {
        showClosedDay(day);
        m_shell.prompt->warning(ClosedMonths::closedText(day));
        return;
    }
    if (!m_shell.prompt->askYesNo(divideAgainQuestion(day, m_time.rowCount()))) return;
    // A row being typed is saved first, as moving off it would.
    cxGridVreme->closeEditor();
    if (m_time.isEditing()) m_time.post();
    // Taken after the post above, so it is the position of the row as saved; the loop moves the
    // current row and the position is restored at the end.
    const int keep = m_time.currentRow();
    int divided = 0;
    for (int row = 0; row < m_time.rowCount(); ++row) {
        m_time.setCurrentRow(row);
        m_time.edit();
        try {
            m_time.post(); // the normal save: the division again, the change history with who and when
        } catch (...) {
            // Leaves no row in edit state, then lets guarded show the error. If the second of
            // three rows fails, the third is not touched, the old position is not restored and the
            // closing message does not appear.
            if (m_time.isEditing()) m_time.cancel();
            throw;
        }
        ++divided;
    }
    if (keep >= 0 && keep < m_time.rowCount()) m_time.setCurrentRow(keep);
    m_shell.prompt->information(QStringLiteral("Dan %1 je ponovo podeljen: zapisa %2.")
                                    .arg(day.toString(QStringLiteral("dd.MM.yyyy")))
                                    .arg(divided));
}

} // namespace kel
