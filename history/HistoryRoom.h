#pragma once
// The change history of a row and the backup of the database, both for supervisors (P3).
// The history of the focused row of a grid opens from the grid's context menu or with Ctrl+H as a
// read-only list, newest change first. The backup writes a checked copy of the shared database.
#include "data/core/Firebird.h"
#include "kernel/core/Employee.h"
#include "kernel/core/Shell.h"

#include <QDialog>
#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class QAction;
class QPushButton;

namespace kel
{

class DataSet;
class GridView;
struct BackupResult;

// The read-only list of one row's history.
class HistoryWindow : public QDialog
{
    Q_OBJECT
public:
    HistoryWindow(Shell& shell, const QString& table, qint64 key, QWidget* parent);
    ~HistoryWindow() override;
    GridView* grid() const { return m_grid; }
    DataSet* dataSet() const { return m_data.get(); }
    QPushButton* exportButton() const { return m_export; }

private:
    void fitColumns();
    std::unique_ptr<DataSet> m_data;
    GridView* m_grid = nullptr;
    QPushButton* m_export = nullptr;
};

class HistoryRoom : public QObject
{
    Q_OBJECT
public:
    explicit HistoryRoom(Shell& shell, QObject* parent = nullptr);
    ~HistoryRoom() override;

    // Offers the history of the focused row of `grid`, whose rows are rows of `table` with the key in
    // `keyField`: an entry of the rows' context menu and the shortcut Ctrl+H.
    void attach(GridView* grid, const QString& table, const QString& keyField);

    // At a login: names the employee to the database for the history of this workstation's changes,
    // offers the history entries to a supervisor and tells a supervisor once per run when the database
    // keeps no history.
    void loggedIn(const kel::Employee& employee);
    // At a logout: clears the name, closes the history lists of the login that ended.
    void loggedOut();

    // Opens the history of the focused row of the grid (P3 only); null when nothing was opened.
    HistoryWindow* showHistory(GridView* grid, const QString& table, const QString& keyField);
    QList<HistoryWindow*> openWindows() const;

    // The backup command: asks for the folder, writes the backup there under a name of its own (the
    // database's and the time), with progress, checks it and says how it went (P3 only). What speaks
    // against the folder on this machine is said before anything starts.
    QAction* backupAction() const { return m_backup; }
    // The list of failed logins at every workstation, newest first (P3 only); null when nothing opened.
    QAction* failedLoginsAction() const { return m_failedLogins; }
    HistoryWindow* showFailedLogins();
    void makeBackup();

    // Where the database is and the account the backup runs as; set by the window.
    std::function<ConnectParams()> connectParams;
    // Asks for the backup's folder (a folder on the server; `here`: the server is this machine); empty:
    // cancelled. Tests replace it.
    std::function<QString(const QString& suggested, bool here)> chooseBackupFolder;

    static QString historyOffText();

private:
    bool isSupervisor() const { return m_loggedIn && m_employee.supervisor(); }
    void offerActions();
    bool historyAvailable();
    void reportBackup(const BackupResult& result);

    Shell& m_shell;
    QAction* m_backup = nullptr;
    QAction* m_failedLogins = nullptr;
    QList<QPointer<HistoryWindow>> m_windows;
    QList<QAction*> m_actions;
    Employee m_employee;
    bool m_loggedIn = false;
    bool m_offSaid = false;
    int m_available = -1; // -1 unknown, 0 no, 1 yes
};

} // namespace kel
