#pragma once
// The main window: the hub that owns the controls, the data and the rooms, and runs the creation,
// first-show and close sequences.
#include "data/core/DataModule.h"
#include "kernel/core/Shell.h"
#include "workbench/Toolbars.h"

#include <QMainWindow>
#include <functional>
#include <memory>

class QDockWidget;
class QPushButton;
class QTimer;
class QLabel;

namespace kel
{

class Prompt;
class PageControl;
class Clock;
class SettingsStore;
class AccessRoom;
class RecordingRoom;
class MasterRoom;
class ReportsRoom;
class WorkbenchRoom;
class ExportRoom;
class HistoryRoom;

class TfrmKelmora : public QMainWindow
{
    Q_OBJECT
public:
    // Where to connect; by default from the installation settings and the server name (connectParams()).
    using ConnectFactory = std::function<ConnectParams(const TfrmKelmora&)>;

    TfrmKelmora(Prompt& prompt, Clock& clock, SettingsStore& settings, ConnectFactory connect = {},
                QWidget* parent = nullptr);
    ~TfrmKelmora() override;

    // The window's own operations, in slot order.
    virtual bool ValidateEdits(DataSet* source);
    virtual bool CheckSave(bool Silent);
    virtual void CancelEdits();
    virtual void AfterSaveEdits();
    virtual void AfterDataOpen();
    virtual bool RefreshData();

    // The main window's own menu of toolbars and panels: a supervisor's only, so that nobody else can
    // hide the side panel with the login page or bring up the grid toolbars.
    QMenu* createPopupMenu() override;

    bool FormCloseQuery();
    // The program is told to end (shutdown, session end): the window closes as a normal close does,
    // with the settings saved, but nobody is asked anything and nothing may stop it; what is being
    // edited stays unsaved.
    void terminate();
    // Drops every pending row and open cell editor without a question (the idle logout).
    void dropPendingEdits();
    bool hasPendingEdits();
    void cxGridEnter();
    // The unfinished-day rule: true (after its message and the switch to "Evidencija") when the
    // logged-in ordinary employee's current day has hours but no operation.
    bool refuseUnfinishedDay();

    // Connection parameters from the installation settings and the server name.
    ConnectParams connectParams() const;
    // The account the supervisor's backup runs as: BackupUser with BackupPasswordFile when set, else the
    // database account.
    ConnectParams backupParams() const;

    DataModule& dm() { return *m_dm; }
    Shell& shell() { return m_shell; }
    const Shell& shell() const { return m_shell; }
    const Toolbars& toolbars() const { return m_toolbars; }

    // Controls named as the rest of the program knows them.
    PageControl* pcEvidencija = nullptr;
    QWidget* tsPrijavaOdjava = nullptr;
    QWidget* tsEvidencija = nullptr;
    QWidget* tsOperacije = nullptr;
    QWidget* tsKorisnici = nullptr;
    QWidget* tsIzvestaj = nullptr;
    QDockWidget* dpFilter = nullptr;
    QWidget* Panel1 = nullptr;
    QWidget* Panel2 = nullptr;
    QWidget* Panel3 = nullptr;
    QLabel* cxImage1 = nullptr;
    QPushButton* btnLogOut = nullptr;
    QWidget* cxGrid = nullptr;
    QTimer* Timer1 = nullptr;

    // The active grid: always the overview.
    DataSet* ActiveSource = nullptr;
    QObject* ActiveView = nullptr;
    QWidget* ActiveGrid = nullptr;

    std::unique_ptr<AccessRoom> access;
    std::unique_ptr<RecordingRoom> recording;
    std::unique_ptr<MasterRoom> master;
    std::unique_ptr<ReportsRoom> reports;
    std::unique_ptr<WorkbenchRoom> workbench;
    std::unique_ptr<ExportRoom> exporter;
    std::unique_ptr<HistoryRoom> history;

    // Runs the creation steps; the constructor calls it. Separate so that the order is readable.
    void FormCreate();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    static QString privatePassword(const QString& file);
    // Why the configured password file cannot be used (missing, readable by others, unreadable); empty
    // when it can, when none is configured, or when ISC_PASSWORD gives the password.
    QString passwordFileProblem() const;
    void buildLayout();
    void connectRooms();
    void restoreToggles();
    void saveToggles();
    void restorePlacement();
    void savePlacement();
    void centreOnScreen();
    bool checkSource(DataSet* src, bool Silent);
    void pcEvidencijaChange();
    void FormShow();
    void FormClose();

    Prompt& m_prompt;
    Clock& m_clock;
    SettingsStore& m_settings;
    ConnectFactory m_connect;
    std::unique_ptr<DataModule> m_dm;
    Shell m_shell;
    Toolbars m_toolbars;
    bool m_firstShowDone = false;
    bool m_placementSaved = false;
    bool m_placementRestored = false;
    QWidget* m_currentPage = nullptr;
    bool m_pageGuardBusy = false;
    bool m_terminating = false;
};

} // namespace kel
