/*
 * Shows the change history of a grid's row and the list of failed logins in read-only windows, and
 * runs database backups, all for supervisors. A login or logout stores or clears the employee,
 * shows or hides the actions and names the user in the database session, which a hook repeats
 * after a reattachment. A triggered action checks the right again, asks whether the database keeps
 * the data, and then opens a HistoryWindow, which loads its own rows and fits its columns. The
 * room keeps a list of those windows, so that a logout or its own destruction can close them.
 */
#include "history/HistoryRoom.h"

#include "data/core/DataModule.h"
#include "history/core/ChangeHistory.h"
#include "history/core/DatabaseBackup.h"
#include "kernel/core/Clock.h"
#include "kernel/core/Guard.h"
#include "kernel/core/Prompt.h"
#include "workbench/GridView.h"
#include "workbench/core/GridColumn.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTreeView>
#include <QVBoxLayout>
#include <utility>
#include <vector>

namespace kel
{

namespace
{

const char* const kHistoryShortcut = "Ctrl+H";
// The list of failed logins opens as a history window of this table.
const char* const kFailedLogins = "NEUSPELE_PRIJAVE";

} // namespace

// ---------------------------------------------------------------- the list

HistoryWindow::HistoryWindow(Shell& shell, const QString& table, qint64 key, QWidget* parent)
    : QDialog(parent),
      m_data(std::make_unique<DataSet>(QStringLiteral("qryIstorija"), &shell.dm->FIBDatabase))
{
    setObjectName(QStringLiteral("frmIstorija"));
    // Closing destroys the window, so a plain pointer to it must not be kept past that; the room
    // tests its stored pointers before using them.
    setAttribute(Qt::WA_DeleteOnClose);
    // The table name alone selects the mode. For failed logins the key is not used, and
    // showFailedLogins passes 0.
    const bool failedLogins = table == QLatin1String(kFailedLogins);
    // The row by its name, not its key alone.
    QString title = QStringLiteral("Neuspele prijave");
    if (!failedLogins) {
        // Starts as the key's number and changes only when rowName returns, so the title names the
        // row in some way even without its name: key 57 would show as 57.
        QString row = QString::number(key);
        guarded(shell.prompt, [&] { row = ChangeHistory::rowName(shell.dm->FIBDatabase, table, key); });
        title = QStringLiteral("Istorija promena: %1 %2").arg(ChangeHistory::tableCaption(table), row);
    }
    setWindowTitle(title);
    resize(900, 420);

    if (failedLogins)
        ChangeHistory::prepareFailedLogins(*m_data);
    else
        ChangeHistory::prepare(*m_data, table, key);
    m_grid = new GridView(QStringLiteral("cxGridIstorija"), QStringLiteral("cxGridDBIstorija"), this);
    m_grid->setPrompt(shell.prompt);
    m_grid->setClock(shell.clock);
    m_grid->setEditing(false);
    m_grid->setInserting(false);
    m_grid->setDeleting(false);
    m_grid->setGroupByBoxVisible(false);
    m_grid->setFooterVisible(false);
    m_grid->setNavigatorVisible(false);
    m_grid->setDataSet(m_data.get());
    using Column = std::pair<const char*, const char*>;
    // Pairs of field name and caption, in the order the columns are added. fitColumns finds the
    // old and new value by the names STARA_PRIKAZ and NOVA_PRIKAZ, so a change of either name has
    // to be made there too.
    const std::vector<Column> changeColumns{
        {"VREME_PROMENE", "Vreme promene"}, {"KORISNIK", "Korisnik"},
        {"RADNA_STANICA", "Radna stanica"}, {"VRSTA", "Vrsta"},
        {"TABELA_PRIKAZ", "Tabela"},        {"KLJUC", "Kljuc"},
        {"KOLONA_PRIKAZ", "Kolona"},        {"STARA_PRIKAZ", "Stara vrednost"},
        {"NOVA_PRIKAZ", "Nova vrednost"}};
    const std::vector<Column> failedColumns{{"VREME", "Vreme"},
                                            {"KORISNICKO_IME", "Korisnicko ime"},
                                            {"RACUNAR", "Racunar"},
                                            {"RADNA_STANICA", "Radna stanica"},
                                            {"DB_KORISNIK", "Nalog baze"}};
    for (const Column& c : failedLogins ? failedColumns : changeColumns) {
        GridColumn* col = m_grid->addColumn(QStringLiteral("cxGridDBIstorija") + QLatin1String(c.first),
                                            QLatin1String(c.first));
        col->setCaption(QLatin1String(c.second));
        col->setEditable(false);
    }
    // A starting value: fitColumns gives each column its own width once the rows are loaded.
    m_grid->setDefaultColumnWidth(95);

    m_export = new QPushButton(QStringLiteral("Prebaci u Excel"), this);
    m_export->setObjectName(QStringLiteral("btnIstorijaExcel"));
    // The spreadsheet export of the workbench, once the window hands one over.
    m_export->setVisible(bool(shell.ExportGridToXls));
    auto exportGrid = shell.ExportGridToXls;
    // The export function is captured as a copy, so the button keeps the one that was set when the
    // window was built. The shell is captured by reference and must outlive the window.
    connect(m_export, &QPushButton::clicked, this, [this, exportGrid, &shell] {
        if (exportGrid) guarded(shell.prompt, [&] { exportGrid(m_grid, true); });
    });
    auto* close = new QPushButton(QStringLiteral("Zatvori"), this);
    close->setObjectName(QStringLiteral("btnIstorijaZatvori"));
    connect(close, &QPushButton::clicked, this, &QDialog::close);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_export);
    buttons->addWidget(close);
    auto* v = new QVBoxLayout(this);
    v->addWidget(m_grid, 1);
    v->addLayout(buttons);

    // The rows have to be loaded before fitColumns, which measures their texts, and before a first
    // row can get the focus. The call is not guarded here, so an error from it goes to whoever
    // creates the window; the room does that inside guarded().
    m_data->open();
    fitColumns();
    m_grid->focusFirstRow();
}

// Measures each row in each column, so its cost grows with the length of the history. With no rows
// the captions alone set the widths.
void HistoryWindow::fitColumns()
{
    // Every column as wide as its widest text, so that a time or a column's name is never cut short;
    // the old and new values, which may be long notes, up to a limit.
    const QFontMetrics header(m_grid->tableView()->header()->font());
    const QFontMetrics cells(m_grid->tableView()->font());
    constexpr int kPadding = 16;
    constexpr int kMaxValueWidth = 320;
    for (int i = 0; i < m_grid->columnCount(); ++i) {
        GridColumn* c = m_grid->columnAt(i);
        int width = header.horizontalAdvance(c->caption());
        for (int row = 0; row < m_data->rowCount(); ++row)
            width = std::max(width, cells.horizontalAdvance(c->displayText(row)));
        width += kPadding;
        // The limit comes after the padding and includes it: an old value 700 pixels wide becomes
        // 716 and is cut to 320, while one of 130 becomes 146 and stays.
        if (c->fieldName() == QLatin1String("STARA_PRIKAZ") || c->fieldName() == QLatin1String("NOVA_PRIKAZ"))
            width = std::min(width, kMaxValueWidth);
        c->setWidth(width);
    }
    // The window as wide as its columns, so that the last one ("Nova vrednost") is not left outside; no
    // wider than the screen.
    int total = 0;
    for (GridColumn* c : m_grid->visibleColumnsInOrder())
        total += c->width();
    const QMargins m = layout() ? layout()->contentsMargins() : QMargins();
    // Besides the columns, the width has to hold the layout margins, the frame on both sides and
    // the vertical scroll bar; otherwise the last column would be partly covered.
    const int wanted = total + m.left() + m.right() + 2 * m_grid->tableView()->frameWidth() +
                       m_grid->tableView()->verticalScrollBar()->sizeHint().width() + 24;
    const QScreen* s = screen();
    const int limit = s ? s->availableGeometry().width() - 40 : wanted;
    // The window grows to fit but is not narrowed to fit: with 900 pixels now and 700 wanted it
    // stays at 900. With 1200 wanted, a screen 1366 wide allows 1326 and gives 1200, while one
    // 1024 wide gives 984. Without a screen there is no limit.
    if (width() < wanted) resize(std::min(wanted, limit), height());
}

// C++ destroys the members before the QWidget base deletes its children. Left to that order,
// m_data would be gone while the grid still referred to it. Deleting a child also takes it off its
// parent's list, so it is not deleted twice.
HistoryWindow::~HistoryWindow()
{
    // The grid goes before the rows it shows.
    delete m_grid;
    m_grid = nullptr;
}

// ---------------------------------------------------------------- the room

HistoryRoom::HistoryRoom(Shell& shell, QObject* parent) : QObject(parent), m_shell(shell)
{
    m_backup = new QAction(QStringLiteral("Rezervna kopija"), this);
    m_backup->setObjectName(QStringLiteral("btnRezervnaKopija"));
    m_backup->setToolTip(QStringLiteral("Rezervna kopija baze podataka"));
    // Hidden until offerActions runs for a supervisor.
    m_backup->setVisible(false);
    connect(m_backup, &QAction::triggered, this, [this] { makeBackup(); });
    m_failedLogins = new QAction(QStringLiteral("Neuspele prijave"), this);
    m_failedLogins->setObjectName(QStringLiteral("btnNeuspelePrijave"));
    m_failedLogins->setToolTip(QStringLiteral("Pokusaji prijave sa pogresnom lozinkom ili imenom"));
    m_failedLogins->setVisible(false);
    connect(m_failedLogins, &QAction::triggered, this, [this] { showFailedLogins(); });
    // The employee is named in the connection's session: a connection attached again after it was lost
    // starts without it, so it is named again before anything else runs on it.
    if (m_shell.dm) {
        Database& db = m_shell.dm->FIBDatabase;
        // The hook is stored in the database object and may be called after the room is gone. The
        // QPointer is null by then, and the hook just passes the call on.
        QPointer<HistoryRoom> self(this);
        // The handler set earlier is moved into the new one and called after it, so both run and
        // the employee is named before the older handler does anything on the connection.
        db.onReattached = [self, &db, before = std::move(db.onReattached)] {
            if (self && self->m_loggedIn) {
                try {
                    ChangeHistory::setSessionUser(db, self->m_employee.ZAPID, self->m_employee.NAZIV);
                } catch (const DbError&) {
                    // Lost again: the statement that attached says so.
                }
            }
            if (before) before();
        };
    }
    // The server writes the file: on this machine a folder dialog, on another one the folder's path as text.
    chooseBackupFolder = [this](const QString& suggested, bool here) {
        // A cancelled dialog gives no value, which becomes an empty string; makeBackup takes that,
        // or a text of spaces alone, as giving up.
        const std::optional<QString> folder =
            here ? m_shell.prompt->folder(QStringLiteral("Rezervna kopija baze: folder"), suggested)
                 : m_shell.prompt->input(QStringLiteral("Rezervna kopija"),
                                         QStringLiteral("Folder na serveru: "), suggested);
        return folder.value_or(QString()).trimmed();
    };
}

HistoryRoom::~HistoryRoom()
{
    // The windows are children of the shell's window, not of the room, so those still open are
    // deleted here. They use the shell the room was given. For a window already closed the pointer
    // is null and delete does nothing.
    for (const auto& w : m_windows)
        delete w.data();
}

// Asks the database once and keeps the answer in m_available: 1 for yes, 0 for no, negative for
// not known. If the question throws, the value stays negative and the next call asks again.
bool HistoryRoom::historyAvailable()
{
    if (m_available < 0) m_available = ChangeHistory::isAvailable(m_shell.dm->FIBDatabase) ? 1 : 0;
    return m_available == 1;
}

QString HistoryRoom::historyOffText()
{
    return QStringLiteral("Istorija promena nije ukljucena u ovoj bazi podataka: promene se ne beleze.\r\n"
                          "Administrator je ukljucuje naredbom kelmora-admin upgrade.");
}

void HistoryRoom::attach(GridView* grid, const QString& table, const QString& keyField)
{
    if (!grid || !grid->tableView()) return;
    auto* a = new QAction(QStringLiteral("Istorija promena"), grid);
    a->setObjectName(QStringLiteral("actIstorija") + grid->objectName());
    a->setShortcut(QKeySequence(QLatin1String(kHistoryShortcut)));
    // The shortcut works only while the focus is in this grid's view, so several grids in one
    // window can use the same keys without becoming ambiguous.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Covers a grid attached after the login; for one attached earlier, offerActions changes the
    // visibility when somebody logs in.
    a->setVisible(isSupervisor());
    QTreeView* view = grid->tableView();
    view->addAction(a);
    // Makes the view build its context menu from its own actions, which is how the history appears
    // on a right click.
    view->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(a, &QAction::triggered, this,
            [this, grid, table, keyField] { showHistory(grid, table, keyField); });
    m_actions << a;
}

void HistoryRoom::offerActions()
{
    const bool supervisor = isSupervisor();
    for (QAction* a : m_actions)
        a->setVisible(supervisor);
    m_backup->setVisible(supervisor);
    m_failedLogins->setVisible(supervisor);
}

void HistoryRoom::loggedIn(const Employee& employee)
{
    // Both fields are set before any call on the database: if such a call attaches the connection
    // again, the hook from the constructor reads them to name the employee.
    m_employee = employee;
    m_loggedIn = true;
    offerActions();
    guarded(m_shell.prompt, [&] {
        Database& db = m_shell.dm->FIBDatabase;
        // Without a connection there is no session to name. The employee is stored by now, so the
        // hook can do it when the connection is back.
        if (!db.isConnected()) return;
        ChangeHistory::setSessionUser(db, employee.ZAPID, employee.NAZIV);
        if (employee.supervisor() && !m_offSaid) {
            // Asked again at each supervisor's login until the history is found on: once on, it stays.
            if (m_available != 1) m_available = -1;
            if (!historyAvailable()) {
                m_offSaid = true;
                m_shell.prompt->information(historyOffText());
            }
        }
    });
}

void HistoryRoom::loggedOut()
{
    // Cleared before the database call below, so that a reattachment during that call does not
    // name the departing employee again.
    m_loggedIn = false;
    m_employee = Employee();
    offerActions();
    for (const auto& w : m_windows)
        if (w) w->close();
    // The list can be emptied at once, because a closed window deletes itself.
    m_windows.clear();
    guarded(m_shell.prompt, [&] {
        Database& db = m_shell.dm->FIBDatabase;
        if (db.isConnected()) ChangeHistory::setSessionUser(db, 0);
    });
}

// Returns the new window, or null when none was opened: no right, no data set, no history in this
// database, no focused row, no such key field, or a null key. The caller does not own the window,
// which deletes itself on closing.
HistoryWindow* HistoryRoom::showHistory(GridView* grid, const QString& table, const QString& keyField)
{
    // The right is checked here, where the action runs.
    if (!isSupervisor() || !grid || !grid->dataSet()) return nullptr;
    HistoryWindow* opened = nullptr;
    guarded(m_shell.prompt, [&] {
        if (!historyAvailable()) {
            m_shell.prompt->information(historyOffText());
            return;
        }
        DataSet* ds = grid->dataSet();
        const int record = grid->focusedRecord();
        const int keyIndex = ds->indexOf(keyField);
        // A negative record means that no row has the focus, a negative index that the data set
        // has no field of that name; either would be a bad position for cell().
        if (record < 0 || keyIndex < 0) return;
        const Value key = ds->cell(record, keyIndex);
        if (key.isNull()) return;
        auto* w = new HistoryWindow(m_shell, table, key.toInt(), m_shell.window);
        m_windows << w;
        w->show();
        opened = w;
    });
    return opened;
}

HistoryWindow* HistoryRoom::showFailedLogins()
{
    if (!isSupervisor()) return nullptr;
    HistoryWindow* opened = nullptr;
    guarded(m_shell.prompt, [&] {
        // Asked at each call and not remembered, unlike historyAvailable(): an administrator's
        // change shows at the next click.
        if (!ChangeHistory::failedLoginsKept(m_shell.dm->FIBDatabase)) {
            m_shell.prompt->information(
                QStringLiteral("Neuspele prijave se ne beleze u ovoj bazi podataka.\r\n"
                               "Administrator to ukljucuje naredbom kelmora-admin upgrade."));
            return;
        }
        auto* w = new HistoryWindow(m_shell, QLatin1String(kFailedLogins), 0, m_shell.window);
        m_windows << w;
        w->show();
        opened = w;
    });
    return opened;
}

// Closed windows stay in m_windows as null pointers until the logout, so they are left out here.
QList<HistoryWindow*> HistoryRoom::openWindows() const
{
    QList<HistoryWindow*> out;
    for (const auto& w : m_windows)
        if (w) out << w.data();
    return out;
}

// ---------------------------------------------------------------- backup

void HistoryRoom::makeBackup()
{
    // connectParams is a function supplied from outside; until it is set there is nothing to
    // connect with and the action does nothing.
    if (!isSupervisor() || !connectParams) return;
    guarded(m_shell.prompt, [&] {
        const ConnectParams params = connectParams();
        const QString dbPath = DatabaseBackup::pathOf(params.connectionString);
        DatabaseBackup backup(params);
        // isLocal() decides between a folder dialog on this machine and a typed server path. A
        // chooser that is not set counts as cancelled.
        const QString folder = chooseBackupFolder
                                   ? chooseBackupFolder(DatabaseBackup::folderOf(dbPath), backup.isLocal())
                                   : QString();
        if (folder.isEmpty()) return;
        // The name is the program's: the database's and the time, so that no file is ever replaced.
        const QString file =
            DatabaseBackup::fileIn(folder, DatabaseBackup::backupFileName(dbPath, m_shell.clock->now()));
        // A refusal stops the backup before run(), and so before any file is written. It is
        // reported in the same way as a finished run, with only the file and the message filled
        // in.
        if (const QString refusal = backup.refusalBefore(file); !refusal.isEmpty()) {
            BackupResult refused;
            refused.file = file;
            refused.message = refusal;
            reportBackup(refused);
            return;
        }

        // The null button text leaves out the cancel button, and the range from 0 to 0 shows a
        // busy bar until a total is known.
        QProgressDialog progress(QStringLiteral("Pravljenje rezervne kopije..."), QString(), 0, 0,
                                 m_shell.window);
        progress.setObjectName(QStringLiteral("dlgRezervnaKopija"));
        progress.setWindowTitle(QStringLiteral("Rezervna kopija"));
        progress.setWindowModality(Qt::WindowModal);
        // Without this the dialog would wait a while before appearing.
        progress.setMinimumDuration(0);
        progress.setValue(0);
        // Holds the dialog by reference, which is valid because run() is called inside this same
        // block.
        backup.onProgress = [&](const QString& line, int done, int total) {
            if (total > 0) {
                progress.setMaximum(total);
                // The value is held to the maximum: 12 done of 10 shows as 10.
                progress.setValue(qMin(done, total));
            }
            progress.setLabelText(QStringLiteral("Pravljenje rezervne kopije...\n") + line.trimmed());
            // The backup runs in this thread, so the dialog is repainted only when events are
            // processed. Leaving out user input keeps a click or key from starting another action
            // in the middle of the backup.
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        };
        progress.setLabelText(QStringLiteral("Pravljenje rezervne kopije..."));
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        const BackupResult result = backup.run(file);
        progress.close();
        reportBackup(result);
    });
}

// Tells three outcomes apart: made and checked, written but not valid, and not made. The middle
// one matters because a file is there that must not be taken for a backup.
void HistoryRoom::reportBackup(const BackupResult& r)
{
    if (r.ok) {
        QStringList counts;
        // Gives a line such as "A: 12, B: 40", the rows counted in the restored copy, in the order
        // of r.tables.
        for (const QString& t : r.tables)
            counts << QStringLiteral("%1: %2").arg(t).arg(r.restoredCounts.value(t));
        m_shell.prompt->information(
            QStringLiteral("Rezervna kopija je napravljena i proverena.\r\n") + r.file +
            QStringLiteral("\r\n") + counts.join(QStringLiteral(", ")) +
            (r.readableByAll
                 ? QStringLiteral("\r\nPaznja: kopiju mogu da citaju svi korisnici ovog racunara.")
                 : QString()));
    } else if (r.written) {
        m_shell.prompt->error(QStringLiteral("Rezervna kopija NIJE ispravna!\r\n") + r.file +
                              QStringLiteral("\r\n") + r.message);
    } else {
        m_shell.prompt->error(QStringLiteral("Rezervna kopija NIJE napravljena!\r\n") + r.file +
                              QStringLiteral("\r\n") + r.message);
    }
}

} // namespace kel
