#include "app/TfrmKelmora.h"

#include "access/AccessRoom.h"
#include "export/ExportRoom.h"
#include "history/HistoryRoom.h"
#include "kernel/PageControl.h"
#include "kernel/core/Clock.h"
#include "kernel/core/Guard.h"
#include "kernel/core/Prompt.h"
#include "kernel/core/SettingsStore.h"
#include "master/MasterRoom.h"
#include "recording/RecordingRoom.h"
#include "reports/FixedPart.h"
#include "reports/ReportsRoom.h"
#include "workbench/GridView.h"
#include "workbench/WorkbenchRoom.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStringListModel>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

namespace kel
{

namespace
{
const char* const kDefaultDatabasePath = "D:\\Poslovanje\\Baze\\Solvarin\\EVID.FDB";
const char* const kDefaultHost = "localhost";
// The side panel's width as its pages were laid out.
constexpr int kSidePanelWidth = 546;

QPixmap logoPicture()
{
    QPixmap pm(331, 91);
    pm.fill(QColor(250, 250, 250));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 90, 140));
    p.drawRoundedRect(QRectF(8, 12, 66, 66), 10, 10);
    p.setPen(QColor(250, 250, 250));
    QFont f(QStringLiteral("DejaVu Sans"), 30, QFont::Bold);
    p.setFont(f);
    p.drawText(QRectF(8, 12, 66, 66), Qt::AlignCenter, QStringLiteral("K"));
    p.setPen(QColor(40, 90, 140));
    f.setPointSize(26);
    p.setFont(f);
    p.drawText(QRectF(86, 10, 240, 50), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Kelmora"));
    f.setPointSize(9);
    f.setBold(false);
    p.setFont(f);
    p.drawText(QRectF(88, 56, 240, 24), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Evidencija radnog vremena"));
    return pm;
}
} // namespace

TfrmKelmora::TfrmKelmora(Prompt& prompt, Clock& clock, SettingsStore& settings, ConnectFactory connect,
                         QWidget* parent)
    : QMainWindow(parent), m_prompt(prompt), m_clock(clock), m_settings(settings),
      m_connect(std::move(connect)), m_dm(std::make_unique<DataModule>())
{
    setObjectName(QStringLiteral("frmKelmora"));
    m_shell.window = this;
    m_shell.dm = m_dm.get();
    m_shell.prompt = &m_prompt;
    m_shell.clock = &m_clock;
    m_shell.settings = &m_settings;
    m_shell.RefreshData = [this] { return RefreshData(); };
    m_shell.refuseUnfinishedDay = [this] { return refuseUnfinishedDay(); };
    m_shell.cxGridEnter = [this] { cxGridEnter(); };
    m_shell.CheckSave = [this](bool silent) { return CheckSave(silent); };
    m_shell.dropPendingEdits = [this] { dropPendingEdits(); };
    // Settings that cannot be written are told once, not lost without a word.
    m_settings.onWriteFailure = [this](const QString& where) {
        m_prompt.error(QStringLiteral("Greska pri zapisivanju podesavanja!\r\n") + where);
    };

    buildLayout();
    m_shell.pcEvidencija = pcEvidencija;
    m_shell.dpFilter = dpFilter;
    m_shell.btnLogOut = btnLogOut;
    m_shell.Timer1 = Timer1;
    m_shell.cxGrid = qobject_cast<GridView*>(cxGrid);
    m_shell.toolbars = &m_toolbars;
    access = std::make_unique<AccessRoom>(m_shell, tsPrijavaOdjava);
    recording = std::make_unique<RecordingRoom>(m_shell, tsEvidencija);
    master = std::make_unique<MasterRoom>(m_shell, tsOperacije, tsKorisnici);
    reports = std::make_unique<ReportsRoom>(m_shell, tsIzvestaj);
    workbench = std::make_unique<WorkbenchRoom>(m_shell);
    exporter = std::make_unique<ExportRoom>(m_shell);
    history = std::make_unique<HistoryRoom>(m_shell);
    history->connectParams = [this] { return backupParams(); };
    history->attach(recording->cxGridVreme, QStringLiteral("EVID_VREMENA"), QStringLiteral("EVID"));
    history->attach(qobject_cast<GridView*>(cxGrid), QStringLiteral("EVID_VREMENA"), QStringLiteral("EVID"));
    history->attach(master->cxGrid2, QStringLiteral("OPERACIJE"), QStringLiteral("OPID"));
    history->attach(master->cxGrid3, QStringLiteral("ZAPOSLENI"), QStringLiteral("ZAPID"));
    m_toolbars.dxBarManager1Bar2->addAction(history->backupAction());
    m_toolbars.dxBarManager1Bar2->addAction(history->failedLoginsAction());
    connectRooms();
    FormCreate();
}

void TfrmKelmora::connectRooms()
{
    // The fixed-part run books through the time records of the hours page.
    RecordingRoom* rec = recording.get();
    reports->fixedPart->openDay = [rec](const QDate& day) { rec->openDay(day); };
    reports->fixedPart->OpenDayView = [rec] { rec->OpenDayView(); };
    // Closing or reopening a month on the report page reaches the open day view at once.
    connect(reports.get(), &ReportsRoom::closedMonthsChanged, rec, &RecordingRoom::closedMonthsChanged);
    // The holidays list is kept with the master data, opened from the supervisor's report page.
    connect(reports.get(), &ReportsRoom::holidaysRequested, master.get(), [this] { master->showHolidays(); });

    // The login is announced to every room, which shapes its own page: the catalogue and employees
    // first (their datasets serve the pages after them), then the hours page, the report page and the
    // grid toolbars. The logout goes the same way.
    AccessRoom* a = access.get();
    connect(a, &AccessRoom::loggedIn, master.get(), &MasterRoom::loggedIn);
    connect(a, &AccessRoom::loggedIn, recording.get(), &RecordingRoom::loggedIn);
    connect(a, &AccessRoom::loggedIn, reports.get(), &ReportsRoom::loggedIn);
    connect(a, &AccessRoom::loggedIn, workbench.get(), &WorkbenchRoom::loggedIn);
    connect(a, &AccessRoom::loggedIn, exporter.get(), &ExportRoom::loggedIn);
    connect(a, &AccessRoom::loggedOut, reports.get(), &ReportsRoom::loggedOut);
    connect(a, &AccessRoom::loggedOut, master.get(), &MasterRoom::loggedOut);
    connect(a, &AccessRoom::loggedOut, recording.get(), &RecordingRoom::loggedOut);
    connect(a, &AccessRoom::loggedOut, workbench.get(), &WorkbenchRoom::loggedOut);
    connect(a, &AccessRoom::loggedOut, exporter.get(), &ExportRoom::loggedOut);
    // The change history names the employee to the database last, after the pages are shaped.
    connect(a, &AccessRoom::loggedIn, history.get(), &HistoryRoom::loggedIn);
    connect(a, &AccessRoom::loggedOut, history.get(), &HistoryRoom::loggedOut);
}

TfrmKelmora::~TfrmKelmora()
{
    if (!m_placementSaved && m_firstShowDone) savePlacement();
    m_settings.onWriteFailure = nullptr;
    // Rooms go first: they hold handlers on the datasets.
    exporter.reset();
    history.reset();
    workbench.reset();
    reports.reset();
    master.reset();
    recording.reset();
    access.reset();
    m_dm->FIBDatabase.disconnect();
}

void TfrmKelmora::buildLayout()
{
    setWindowTitle(QStringLiteral("Kelmora"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    QFont f(QStringLiteral("MS Sans Serif"), 8);
    f.setStyleHint(QFont::SansSerif);
    setFont(f);
    resize(882, 696);
    setDockOptions(QMainWindow::AnimatedDocks);

    m_toolbars = Toolbars::build(this);

    // The overview grid fills what the side panel leaves; its columns belong to the report room.
    auto* overview = new GridView(QStringLiteral("cxGrid"), QStringLiteral("DBTableView"), this);
    overview->setPrompt(&m_prompt);
    overview->setClock(&m_clock);
    overview->setDataSet(&m_dm->TableDataSet);
    cxGrid = overview;
    // The side panel may squeeze the overview to almost nothing (the first show does).
    cxGrid->setMinimumSize(1, 1);
    setCentralWidget(cxGrid);

    // Side panel "Dodavanje".
    dpFilter = new QDockWidget(QStringLiteral("Dodavanje"), this);
    dpFilter->setObjectName(QStringLiteral("dpFilter"));
    dpFilter->setFeatures(QDockWidget::NoDockWidgetFeatures); // closable for a supervisor only (login)
    dpFilter->setAllowedAreas(Qt::RightDockWidgetArea);
    auto* panel = new QWidget(dpFilter);
    panel->setObjectName(QStringLiteral("dsFilter"));
    // At least as wide as its pages were laid out; the user may widen it (and it stays so, see FormShow).
    panel->setMinimumWidth(kSidePanelWidth);
    auto* v = new QVBoxLayout(panel);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    Panel2 = new QWidget(panel);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    // The pages take the height the window gives them: a taller window shows more rows of the day view.
    Panel2->setMinimumHeight(516);
    auto* p2 = new QVBoxLayout(Panel2);
    p2->setContentsMargins(0, 0, 0, 0);
    pcEvidencija = new PageControl(Panel2);
    pcEvidencija->setObjectName(QStringLiteral("pcEvidencija"));
    pcEvidencija->setDocumentMode(true);
    p2->addWidget(pcEvidencija);
    auto page = [this](const char* name, const QString& caption) {
        auto* w = new QWidget(pcEvidencija);
        w->setObjectName(QLatin1String(name));
        pcEvidencija->addPage(w, caption);
        return w;
    };
    tsPrijavaOdjava = page("tsPrijavaOdjava", QStringLiteral("Prijava / odjava"));
    tsEvidencija = page("tsEvidencija", QStringLiteral("Evidencija"));
    tsOperacije = page("tsOperacije", QStringLiteral("Operacije (P1)"));
    tsKorisnici = page("tsKorisnici", QStringLiteral("Korisnici (P2)"));
    tsIzvestaj = page("tsIzvestaj", QStringLiteral("Izvestaj (P3)"));

    Panel3 = new QWidget(panel);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    auto* p3 = new QVBoxLayout(Panel3);
    p3->setContentsMargins(0, 0, 0, 0);
    cxImage1 = new QLabel(Panel3);
    cxImage1->setObjectName(QStringLiteral("cxImage1"));
    cxImage1->setPixmap(logoPicture());
    cxImage1->setAlignment(Qt::AlignCenter);
    p3->addWidget(cxImage1);

    Panel1 = new QWidget(panel);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(33);
    auto* p1 = new QHBoxLayout(Panel1);
    p1->setContentsMargins(4, 4, 4, 4);
    btnLogOut = new QPushButton(QStringLiteral("Odjavi me"), Panel1);
    btnLogOut->setObjectName(QStringLiteral("btnLogOut"));
    btnLogOut->setEnabled(false);
    p1->addStretch(1);
    p1->addWidget(btnLogOut);

    v->addWidget(Panel2, 1);
    v->addWidget(Panel3);
    v->addWidget(Panel1);
    dpFilter->setWidget(panel);
    addDockWidget(Qt::RightDockWidgetArea, dpFilter);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);

    connect(m_toolbars.item(QStringLiteral("btnClose")), &QAction::triggered, this, [this] { close(); });
    connect(overview, &GridView::enterGrid, this, [this] { cxGridEnter(); });
    m_currentPage = pcEvidencija->currentWidget();
    connect(pcEvidencija, &QTabWidget::currentChanged, this, [this] { pcEvidencijaChange(); });
}

ConnectParams TfrmKelmora::connectParams() const
{
    ConnectParams p;
    const QString host = m_settings.ReadSetting(QStringLiteral("SeverName"), QLatin1String(kDefaultHost));
    const QString path =
        m_settings.ReadSetting(QStringLiteral("DatabasePath"), QLatin1String(kDefaultDatabasePath));
    p.connectionString = host + QLatin1Char(':') + path;
    p.user = m_settings.ReadSetting(QStringLiteral("DatabaseUser"), QStringLiteral("SYSDBA"));
    // The password never lives in the settings: Firebird's own environment variable, or a file that only
    // its owner can read.
    p.password = qEnvironmentVariable("ISC_PASSWORD");
    if (p.password.isEmpty())
        p.password =
            privatePassword(m_settings.ReadSetting(QStringLiteral("DatabasePasswordFile"), QString()));
    return p;
}

QString TfrmKelmora::passwordFileProblem() const
{
    if (!qEnvironmentVariable("ISC_PASSWORD").isEmpty()) return {};
    const QString file = m_settings.ReadSetting(QStringLiteral("DatabasePasswordFile"), QString());
    if (file.isEmpty()) return {};
    const QFileInfo info(file);
    if (!info.exists()) return QStringLiteral("Datoteka sa lozinkom baze %1 ne postoji.").arg(file);
    if (info.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther))
        return QStringLiteral("Datoteku sa lozinkom baze %1 mogu da citaju i drugi korisnici, pa se ne "
                              "koristi (dozvoljeno je samo vlasniku: chmod 600).")
            .arg(file);
    if (!info.isReadable())
        return QStringLiteral("Datoteka sa lozinkom baze %1 ne moze da se procita.").arg(file);
    return {};
}

// The first line of a password file that only its owner can read; nothing from a file others may read.
QString TfrmKelmora::privatePassword(const QString& file)
{
    if (file.isEmpty()) return {};
    QFile f(file);
    const auto perms = QFileInfo(file).permissions();
    const bool private_ = !(perms & (QFileDevice::ReadGroup | QFileDevice::ReadOther));
    if (private_ && f.open(QIODevice::ReadOnly)) return QString::fromUtf8(f.readLine()).trimmed();
    return {};
}

ConnectParams TfrmKelmora::backupParams() const
{
    // The server lets only the database's owner (or SYSDBA) make a backup, and the workstations' own
    // account is not that: the supervisor's machine may name the owner's account for the backup alone,
    // with its password in a file of its own. Without it the backup runs as the database account.
    ConnectParams p = m_connect ? m_connect(*this) : connectParams();
    const QString user = m_settings.ReadSetting(QStringLiteral("BackupUser"), QString());
    if (!user.isEmpty()) {
        p.user = user;
        p.password = privatePassword(m_settings.ReadSetting(QStringLiteral("BackupPasswordFile"), QString()));
    }
    return p;
}

// ---------------------------------------------------------------- the window's own operations

bool TfrmKelmora::ValidateEdits(DataSet*)
{
    return true;
}

bool TfrmKelmora::CheckSave(bool Silent)
{
    QList<DataSet*> sources{ActiveSource};
    if (!Silent) {
        // At close, logout and page change the question covers every grid that edits, not only the
        // overview: text still in a cell editor belongs to its row first.
        for (GridView* g : findChildren<GridView*>())
            g->closeEditor();
        for (DataSet* d : m_dm->all())
            if (d != ActiveSource) sources << d;
    }
    for (DataSet* src : sources)
        if (src && !checkSource(src, Silent)) return false;
    return true;
}

bool TfrmKelmora::checkSource(DataSet* src, bool Silent)
{
    const bool wasInserting = src->state() == DataSet::State::Insert;
    bool answer = true;
    if (wasInserting && !src->isModified()) {
        // A new row nobody typed into is dropped without a question.
        try {
            src->cancel();
        } catch (...) {
        }
    } else if (src->isEditing()) {
        PromptAnswer choice = PromptAnswer::Yes;
        if (!Silent)
            choice = m_prompt.message(PromptIcon::Question, QStringLiteral("Snimiti unete promene?"),
                                      ButtonYes | ButtonNo | ButtonCancel);
        if (choice == PromptAnswer::Cancel) {
            answer = false;
        } else if (choice == PromptAnswer::Yes) {
            // A refusing handler has shown its message; a database error is shown here, so that a window
            // that stays open says why. Either way the row stays in edit.
            answer = guarded(&m_prompt, [&] {
                if (src->isEditing() && ValidateEdits(src)) {
                    src->post();
                    AfterSaveEdits();
                }
            });
        } else if (src == ActiveSource) {
            CancelEdits();
        } else {
            try {
                src->cancel();
            } catch (...) {
            }
        }
    }
    if (wasInserting && src == ActiveSource && m_shell.UpdateRecordCount) m_shell.UpdateRecordCount();
    return answer;
}

void TfrmKelmora::dropPendingEdits()
{
    for (GridView* g : findChildren<GridView*>())
        g->closeEditor();
    for (DataSet* d : m_dm->all()) {
        try {
            if (d->isEditing()) d->cancel();
        } catch (...) {
        }
    }
}

bool TfrmKelmora::hasPendingEdits()
{
    // Text still in a cell editor goes to its row first.
    for (GridView* g : findChildren<GridView*>())
        g->closeEditor();
    for (DataSet* d : m_dm->all())
        if (d->isEditing()) return true;
    return false;
}

void TfrmKelmora::pcEvidencijaChange()
{
    QWidget* now = pcEvidencija->currentWidget();
    QWidget* left = m_currentPage;
    m_currentPage = now;
    if (m_pageGuardBusy || !left || left == now || !hasPendingEdits()) return;
    // Leaving a page with input not yet saved: the same question as at close; a refusal stays on the page.
    m_pageGuardBusy = true;
    if (!CheckSave(false) && pcEvidencija->isPageShown(left)) {
        pcEvidencija->setCurrentWidget(left);
        m_currentPage = left;
    }
    m_pageGuardBusy = false;
}

void TfrmKelmora::CancelEdits()
{
    try {
        if (ActiveSource) ActiveSource->cancel();
    } catch (...) {
    }
}

void TfrmKelmora::AfterSaveEdits() {}

void TfrmKelmora::AfterDataOpen() {}

bool TfrmKelmora::RefreshData()
{
    Database& db = m_dm->FIBDatabase;
    if (!db.isConnected()) {
        bool connected = false;
        bool refusedLogin = false;
        const ConnectParams params = m_connect ? m_connect(*this) : connectParams();
        try {
            db.connect(params);
            connected = true;
        } catch (const DbError& e) {
            refusedLogin = e.has(dberr::LoginRefused);
        }
        // The server answered but refused the account, or the password file cannot be used: another server
        // name would not help. Whoever set the workstation up sets it up again.
        if (!connected && (refusedLogin || !passwordFileProblem().isEmpty())) {
            QString why = passwordFileProblem();
            if (why.isEmpty())
                why =
                    QStringLiteral("Server baze podataka ne prihvata nalog %1 sa lozinkom ove radne stanice.")
                        .arg(params.user);
            m_prompt.error(why + QStringLiteral("\nNeka administrator ponovo podesi ovu radnu stanicu:\n"
                                                "kelmora-admin workstation %1 --account %2 --password-file -")
                                     .arg(params.connectionString, params.user));
            if (access) access->sbPrijavaOdjava->setEnabled(false);
            return false;
        }
        if (!connected) {
            if (!m_prompt.askYesNo(QStringLiteral("Pogresna FIB baza podataka!\n\rUneti ime servera?"))) {
                if (access) access->sbPrijavaOdjava->setEnabled(false);
                return false;
            }
            const auto name =
                m_prompt.input(QStringLiteral("Ime servera"), QStringLiteral("Server: "), QString());
            // Cancel keeps the stored name: the next attempt (and the next start) tries it again.
            if (name) m_settings.WriteSetting(QStringLiteral("SeverName"), *name);
            RefreshData();
        }
    }
    if (m_shell.overviewStep) m_shell.overviewStep();
    return true;
}

// ---------------------------------------------------------------- creation

void TfrmKelmora::restoreToggles()
{
    for (const QString& name : Toolbars::storedToggles()) {
        const QString v = m_settings.ReadSetting(name, QStringLiteral("a"));
        if (v != QLatin1String("a")) m_toolbars.item(name)->setChecked(v == QLatin1String("-1"));
        if (workbench) workbench->applyToggle(name);
    }
}

void TfrmKelmora::saveToggles()
{
    for (const QString& name : Toolbars::storedToggles())
        m_settings.WriteSetting(name, m_toolbars.item(name)->isChecked() ? QStringLiteral("-1")
                                                                         : QStringLiteral("0"));
}

void TfrmKelmora::FormCreate()
{
    // 1. Toolbar layout.
    const QByteArray bars =
        m_settings.readBlob(QLatin1String(SettingsStore::ToolbarGroup), QStringLiteral("Layout"));
    if (!bars.isEmpty()) restoreState(bars);
    // 2. Stored toggles, some applied at once.
    restoreToggles();
    // 3. Toolbars hidden, and their commands (shortcuts included) off until a supervisor logs in.
    workbench->setToolsAvailable(false);
    // 4. Only the login page keeps its tab; the other pages are out of reach.
    for (QWidget* p : {tsEvidencija, tsOperacije, tsKorisnici, tsIzvestaj})
        pcEvidencija->setPageShown(p, false);
    // 5. Report period: yesterday .. today.
    reports->resetPeriod();
    // 6. Idle limit.
    access->IdleLimit = 3;
    // 7. Connection, overview, login names.
    try {
        RefreshData();
        AfterDataOpen();
        QStringList names;
        Database& db = m_dm->FIBDatabase;
        if (db.isConnected() && db.readsThroughViews()) {
            // Before anyone signs in the employees' rows are out of reach: the login names are read alone.
            Transaction& tra = db.readTransaction();
            const bool started = !tra.isActive();
            if (started) tra.start();
            {
                Statement st(db, tra,
                             QStringLiteral("SELECT USERNAME FROM V_KORISNICKA_IMENA ORDER BY NAZIV"));
                st.open();
                while (st.fetch())
                    names << st.value(0).toString();
            }
            if (started) tra.commit();
        } else {
            DataSet& k = m_dm->qryKorisnici;
            k.open();
            for (int r = 0; r < k.rowCount(); ++r)
                names << k.cell(r, k.fieldIndex(QStringLiteral("USERNAME"))).toString();
            k.close();
        }
        access->setLoginNames(names);
    } catch (const DbError& e) {
        m_prompt.error(QStringLiteral("Greska prilikom pristupa podacima!\r\n") + errorText(e));
    } catch (const std::exception& e) {
        m_prompt.error(QStringLiteral("Greska prilikom pristupa podacima!\r\n") +
                       QString::fromUtf8(e.what()));
    }
    // 8. Grid layouts.
    if (m_toolbars.item(QStringLiteral("btnRemeberKolone"))->isChecked()) {
        try {
            workbench->loadGridLayouts();
        } catch (...) {
            m_prompt.error(QStringLiteral("Greska pri ucitavanju rasporeda kolona!"));
        }
    }
    // 9. The active grid is the overview.
    ActiveSource = &m_dm->TableDataSet;
    ActiveView = findChild<QObject*>(QStringLiteral("DBTableView"));
    ActiveGrid = cxGrid;
}

void TfrmKelmora::cxGridEnter()
{
    if (ActiveSource != &m_dm->TableDataSet) {
        ActiveSource = &m_dm->TableDataSet;
        ActiveView = findChild<QObject*>(QStringLiteral("DBTableView"));
        ActiveGrid = cxGrid;
    }
    CheckSave(true);
}

// ---------------------------------------------------------------- first show

void TfrmKelmora::restorePlacement()
{
    const QString dpi = m_settings.ReadSetting(QStringLiteral("PixelsPerInch"), QString());
    const QByteArray geometry =
        QByteArray::fromBase64(m_settings.ReadSetting(QStringLiteral("Placement"), QString()).toLatin1());
    const QString stateText = m_settings.ReadSetting(QStringLiteral("ShowState"), QString());
    const int nowDpi = screen() ? int(screen()->logicalDotsPerInch()) : 96;
    m_placementRestored = !geometry.isEmpty() && dpi == QString::number(nowDpi) && restoreGeometry(geometry);
    if (stateText == QLatin1String("maximized"))
        setWindowState(windowState() | Qt::WindowMaximized);
    else if (stateText == QLatin1String("minimized"))
        setWindowState(windowState() | Qt::WindowMinimized);
}

void TfrmKelmora::centreOnScreen()
{
    QScreen* scr = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!scr) return;
    const QRect avail = scr->availableGeometry();
    const QSize outer = frameGeometry().size();
    QPoint at(avail.x() + (avail.width() - outer.width()) / 2,
              avail.y() + (avail.height() - outer.height()) / 2);
    // A window taller or wider than the screen keeps its title bar on it.
    at.setX(qMax(at.x(), avail.x()));
    at.setY(qMax(at.y(), avail.y()));
    move(at);
}

void TfrmKelmora::savePlacement()
{
    const int nowDpi = screen() ? int(screen()->logicalDotsPerInch()) : 96;
    m_settings.WriteSetting(QStringLiteral("Placement"), QString::fromLatin1(saveGeometry().toBase64()));
    m_settings.WriteSetting(QStringLiteral("PixelsPerInch"), QString::number(nowDpi));
    if (dpFilter->isVisible() && !dpFilter->isFloating())
        m_settings.WriteSetting(QStringLiteral("SidePanelWidth"), QString::number(dpFilter->width()));
    m_settings.WriteSetting(QStringLiteral("ShowState"), isMaximized()   ? QStringLiteral("maximized")
                                                         : isMinimized() ? QStringLiteral("minimized")
                                                                         : QStringLiteral("normal"));
    m_placementSaved = true;
}

void TfrmKelmora::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    if (m_firstShowDone) return;
    m_firstShowDone = true;
    restorePlacement();
    FormShow();
}

QMenu* TfrmKelmora::createPopupMenu()
{
    const Employee* who = access ? access->employee() : nullptr;
    return who && who->supervisor() ? QMainWindow::createPopupMenu() : nullptr;
}

void TfrmKelmora::FormShow()
{
    // 1. The group-by box button follows the overview.
    if (auto* overview = qobject_cast<GridView*>(cxGrid))
        m_toolbars.item(QStringLiteral("btnShowGroupBar"))->setChecked(overview->groupByBoxVisible());
    // 2. As wide as the side panel plus 10 pixels; without a stored placement, in the middle of the screen.
    // The panel is as wide as the user left it.
    const int panel = std::max(kSidePanelWidth,
                               m_settings.ReadSetting(QStringLiteral("SidePanelWidth"), QString()).toInt());
    resize(std::max(panel, dpFilter->width()) + 10, height());
    resizeDocks({dpFilter}, {panel}, Qt::Horizontal);
    if (!m_placementRestored) centreOnScreen();
    // 3.-5.
    workbench->ApplyRowColouring();
    if (m_toolbars.item(QStringLiteral("btnShowFilter"))->isChecked()) workbench->ShowSidePanel();
    // The login page lives on the side panel: whatever a stored layout says, it is shown at every start.
    if (dpFilter->isFloating()) dpFilter->setFloating(false);
    dpFilter->show();
    if (m_shell.UpdateRecordCount) m_shell.UpdateRecordCount();
    // 6.-7.
    pcEvidencija->setCurrentWidget(tsPrijavaOdjava);
    if (access->edtKorisnik->isVisible()) access->edtKorisnik->setFocus();
    setProperty("kelmoraShown", true); // from now on the toggles act on the view and the panel
}

// ---------------------------------------------------------------- closing

bool TfrmKelmora::refuseUnfinishedDay()
{
    return recording && recording->refuseUnfinishedDay();
}

bool TfrmKelmora::FormCloseQuery()
{
    bool canClose = CheckSave(false);
    if (refuseUnfinishedDay()) canClose = false;
    return canClose;
}

void TfrmKelmora::terminate()
{
    m_terminating = true;
    dropPendingEdits();
    close();
}

void TfrmKelmora::closeEvent(QCloseEvent* e)
{
    if (!m_terminating && !FormCloseQuery()) {
        e->ignore();
        return;
    }
    if (m_firstShowDone) savePlacement();
    FormClose();
    e->accept();
}

void TfrmKelmora::FormClose()
{
    saveToggles();
    if (m_toolbars.item(QStringLiteral("btnRemeberKolone"))->isChecked())
        workbench->storeGridLayouts(m_toolbars.item(QStringLiteral("btnRemeberFilter"))->isChecked());
    m_settings.writeBlob(QLatin1String(SettingsStore::ToolbarGroup), QStringLiteral("Layout"), saveState());
    m_dm->closeAll();
    m_dm->FIBDatabase.disconnect();
}

} // namespace kel
