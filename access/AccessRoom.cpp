#include "access/AccessRoom.h"

#include "kernel/core/Guard.h"
#include "access/core/PasswordHash.h"
#include "kernel/core/Clock.h"
#include "kernel/core/Prompt.h"
#include "data/core/DataModule.h"
#include "workbench/DataGrid.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWindow>

#include <exception>

namespace kel
{

namespace
{

const char* const kAbsenceColumns[] = {"cxGridDBEvidVremenaSATI_GOD", "cxGridDBEvidVremenaSATI_BOL",
                                       "cxGridDBEvidVremenaSATI_ODS", "cxGridDBEvidVremenaSATI_PR"};
const char* const kSupervisorBars[] = {"dxBMTrazi", "dxBarManager1Bar2", "dxBarManager1Bar11"};
const char* const kWorkPages[] = {"tsEvidencija", "tsOperacije", "tsKorisnici", "tsIzvestaj"};

// The personal view of the time records: the logged-in employee's records from a day on.
QStringList personalViewSql()
{
    return {
        QStringLiteral("SELECT EVID_VREMENA.*, REDOVNI_SATI + PREKOVREMENI_SATI + DODATNI_SATI + SATI_BOL + "
                       "SATI_GOD + SATI_ODS + SATI_PR AS UKUP_SATI"),
        QStringLiteral("FROM EVID_VREMENA"), QStringLiteral("WHERE ZAPID = :ZAPID AND VREME >= :DATUM")};
}

// A column of the time-records view, by name; null while the view or the column does not exist.
GridColumn* timeColumn(const Shell& shell, const char* name)
{
    const QString n = QLatin1String(name);
    if (auto* view = shell.find<GridView>(QStringLiteral("cxGridVreme")))
        if (GridColumn* c = view->column(n)) return c;
    return shell.find<GridColumn>(n);
}

// True when `w` is the window or lies inside it, also inside a popup or dialog the window owns.
bool belongsTo(const QWidget* w, const QWidget* window)
{
    for (; w; w = w->parentWidget())
        if (w == window) return true;
    return false;
}

} // namespace

AccessRoom::AccessRoom(Shell& shell, QWidget* page, QObject* parent) : QObject(parent), m_shell(shell)
{
    auto* grid = new QGridLayout;
    lblKorisnik = new QLabel(QStringLiteral("Korisnik:"), page);
    lblKorisnik->setObjectName(QStringLiteral("lblKorisnik"));
    edtKorisnik = new QLineEdit(page);
    edtKorisnik->setObjectName(QStringLiteral("edtKorisnik"));
    lblLozinka = new QLabel(QStringLiteral("Lozinka:"), page);
    lblLozinka->setObjectName(QStringLiteral("lblLozinka"));
    edtLozinka = new QLineEdit(page);
    edtLozinka->setObjectName(QStringLiteral("edtLozinka"));
    edtLozinka->setEchoMode(QLineEdit::Password);
    edtLozinka->setMaxLength(20);
    sbPrijavaOdjava = new QPushButton(QStringLiteral("Prijavi me"), page);
    sbPrijavaOdjava->setObjectName(QStringLiteral("sbPrijavaOdjava"));
    sbPrijavaOdjava->setProperty("Tag", 0);
    grid->addWidget(lblKorisnik, 0, 0);
    grid->addWidget(edtKorisnik, 0, 1);
    grid->addWidget(lblLozinka, 1, 0);
    grid->addWidget(edtLozinka, 1, 1);
    grid->addWidget(sbPrijavaOdjava, 2, 1);
    auto* outer = new QVBoxLayout(page);
    outer->addLayout(grid);
    outer->addStretch(1);
    QWidget::setTabOrder(edtKorisnik, edtLozinka);
    QWidget::setTabOrder(edtLozinka, sbPrijavaOdjava);

    connect(sbPrijavaOdjava, &QPushButton::clicked, this, [this] { sbPrijavaOdjavaClick(); });
    connect(edtKorisnik, &QLineEdit::returnPressed, this, [this] { edtKorisnikKeyPress(Qt::Key_Return); });
    connect(edtLozinka, &QLineEdit::returnPressed, this, [this] { edtLozinkaKeyPress(Qt::Key_Return); });
    if (auto* out = m_shell.find<QPushButton>(QStringLiteral("btnLogOut")))
        connect(out, &QPushButton::clicked, this, [this] { btnLogOutClick(); });
    m_timer = m_shell.find<QTimer>(QStringLiteral("Timer1"));
    if (m_timer) connect(m_timer, &QTimer::timeout, this, [this] { Timer1Timer(); });

    m_shell.Logout = [this](bool forced) { Logout(forced); };

    // The window sees every key before the focused control gets it, and mouse releases on its surface.
    if (qApp) qApp->installEventFilter(this);
}

AccessRoom::~AccessRoom()
{
    if (qApp) qApp->removeEventFilter(this);
    m_shell.Logout = nullptr;
}

bool AccessRoom::isLoggedIn() const
{
    return sbPrijavaOdjava->property("Tag").toInt() != 0;
}

QWidget* AccessRoom::windowWidget() const
{
    return qobject_cast<QWidget*>(m_shell.window);
}

template <typename F> void AccessRoom::userAction(F&& f)
{
    kel::guarded(m_shell.prompt, std::forward<F>(f));
}

void AccessRoom::setTabShown(const char* page, bool shown)
{
    auto* pc = m_shell.find<QTabWidget>(QStringLiteral("pcEvidencija"));
    auto* w = m_shell.find<QWidget>(QLatin1String(page));
    if (pc && w) pc->setTabVisible(pc->indexOf(w), shown);
}

// ---------------------------------------------------------------- login

void AccessRoom::upgradeStoredPassword(int zapid, const QString& typed, const QString& stored)
{
    // A row from before passwords were hashed: replace the password kept as typed by its hash, unless
    // someone changed it in the meantime.
    Database& db = m_shell.dm->FIBDatabase;
    Transaction& tra = db.writeTransaction();
    try {
        tra.start();
        Statement st(
            db, tra,
            QStringLiteral("UPDATE ZAPOSLENI SET USERPASS = :NEWPASS WHERE ZAPID = :ZAPID AND USERPASS = "
                           ":OLDPASS"));
        st.setParam(QStringLiteral("NEWPASS"), Value::fromText(hashPassword(typed)));
        st.setParam(QStringLiteral("ZAPID"), Value::fromInt(zapid));
        st.setParam(QStringLiteral("OLDPASS"), Value::fromText(stored));
        st.execute();
        tra.commit();
    } catch (...) {
        try {
            tra.rollback();
        } catch (const DbError&) {
            tra.forget();
        }
        throw;
    }
}

void AccessRoom::Login()
{
    DataModule& dm = *m_shell.dm;
    DataSet& loged = dm.qryLoged;
    QWidget* window = windowWidget();

    // 1. The employee by user name; the password is checked here against the stored hash.
    loged.close();
    loged.setParam(QStringLiteral("UN"), Value::fromText(edtKorisnik->text()));
    loged.open();
    bool legacyPlain = false;
    bool matches = false;
    QString stored;
    if (!loged.isEmpty()) {
        stored = loged.value(QStringLiteral("USERPASS")).toString();
        matches = verifyPassword(edtLozinka->text(), stored, &legacyPlain);
    }
    // 2. Unknown user or wrong password.
    if (!matches) {
        loged.close();
        m_shell.prompt->error(QStringLiteral("Pogresno korisnicko ime i/ili lozinka!"));
        edtLozinka->setFocus();
        return;
    }
    const int zapid = int(loged.value(QStringLiteral("ZAPID")).toInt());
    if (legacyPlain) {
        try {
            upgradeStoredPassword(zapid, edtLozinka->text(), stored);
        } catch (...) {
            loged.close();
            throw;
        }
    }

    const qint64 p1 = loged.value(QStringLiteral("P1")).toInt();
    const qint64 p2 = loged.value(QStringLiteral("P2")).toInt();
    const qint64 p3 = loged.value(QStringLiteral("P3")).toInt();
    const QString naziv = loged.value(QStringLiteral("NAZIV")).toString();

    // 3.-10. The login itself.
    m_shell.IdleLimit = p3 == 1 ? 15 : 3;
    sbPrijavaOdjava->setProperty("Tag", 1);
    sbPrijavaOdjava->setText(QStringLiteral("Odjavi me"));
    if (window) window->setWindowTitle(QStringLiteral("Kelmora. Korisnik: ") + naziv);
    if (m_timer) m_timer->start();
    m_shell.LastActivity = m_shell.clock->now();
    edtKorisnik->clear();
    edtLozinka->clear();
    if (auto* l = m_shell.find<QLabel>(QStringLiteral("lblPrijavljen")))
        l->setText(QStringLiteral("Korisnik: ") + naziv);
    if (auto* out = m_shell.find<QWidget>(QStringLiteral("btnLogOut"))) out->setEnabled(true);

    // 11.-14. Work tabs by flag.
    setTabShown("tsEvidencija", true);
    setTabShown("tsOperacije", p1 == 1);
    setTabShown("tsKorisnici", p2 == 1);
    setTabShown("tsIzvestaj", p3 == 1);

    // 15. An ordinary employee gets the side panel only.
    auto* dpFilter = m_shell.find<QWidget>(QStringLiteral("dpFilter"));
    if (p3 == 0 && window && dpFilter) window->resize(dpFilter->width() + 10, window->height());

    // 16.-18. Data of the login.
    auto* pc = m_shell.find<QTabWidget>(QStringLiteral("pcEvidencija"));
    auto* tsKorisnici = m_shell.find<QWidget>(QStringLiteral("tsKorisnici"));
    if (pc && tsKorisnici && pc->isTabVisible(pc->indexOf(tsKorisnici))) dm.qryKorisnici.open();
    dm.qryOperacije.open();
    DataSet& ev = dm.qryEvidVremena;
    ev.close();
    ev.setSelectSql(personalViewSql());
    ev.setParam(QStringLiteral("ZAPID"), Value::fromInt(zapid));
    ev.setParam(QStringLiteral("DATUM"), Value::fromDateTime(QDateTime(m_shell.clock->today(), QTime(0, 0))));
    ev.open();
    if (m_shell.UpdateOperationPanel) m_shell.UpdateOperationPanel();

    // 19. A supervisor may minimise and maximise the window; the buttons stay for later logins.
    if (p3 == 1 && window) {
        const Qt::WindowFlags wanted = Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint;
        if ((window->windowFlags() & wanted) != wanted) {
            const Qt::WindowFlags flags = window->windowFlags() | wanted;
            if (QWindow* handle = window->windowHandle()) {
                // Change the buttons of the window in place: no hiding and re-showing, the focus stays.
                window->overrideWindowFlags(flags);
                handle->setFlags(flags);
            } else {
                window->setWindowFlags(flags);
            }
        }
    }

    // 20. Page "Evidencija" with the focus in the time records.
    auto* tsEvidencija = m_shell.find<QWidget>(QStringLiteral("tsEvidencija"));
    if (pc && tsEvidencija) pc->setCurrentWidget(tsEvidencija);
    auto* timeGrid = m_shell.find<GridView>(QStringLiteral("cxGridVreme"));
    if (timeGrid) {
        QWidget* target = timeGrid->tableView() ? static_cast<QWidget*>(timeGrid->tableView()) : timeGrid;
        target->setFocus();
    }

    // 21. Time and employee columns for a supervisor.
    for (const char* name : {"cxGridDBEvidVremenaVREME", "cxGridDBEvidVremenaZAPID"})
        if (GridColumn* c = timeColumn(m_shell, name)) c->setVisible(p3 == 1);

    // 22.-23. The day-view date box for a supervisor, the entry panel for everyone else.
    auto* lblNaDan = m_shell.find<QWidget>(QStringLiteral("lblNaDan"));
    auto* edtNaDan = m_shell.find<QWidget>(QStringLiteral("edtNaDan"));
    auto* pnlZap = m_shell.find<QWidget>(QStringLiteral("pnlZap"));
    if (lblNaDan) lblNaDan->setVisible(p3 == 1);
    if (edtNaDan) edtNaDan->setVisible(p3 == 1);
    if (edtNaDan && !edtNaDan->isHidden()) {
        if (pnlZap) pnlZap->hide();
        const QDate today = m_shell.clock->today();
        if (edtNaDan->property("date").toDate() == today) {
            // The box already shows today (a second supervisor login the same day) and reports no
            // change: open the day view here.
            if (m_shell.OpenDayView) m_shell.OpenDayView();
        } else {
            edtNaDan->setProperty("date", today); // its change handler opens the day view
        }
    } else {
        if (pnlZap) pnlZap->show();
        if (auto* hours = m_shell.find<QWidget>(QStringLiteral("edtRadioSati"))) hours->setFocus();
    }

    // 24. The time grid is edited directly only where there is no entry panel.
    if (timeGrid && pnlZap) {
        const bool direct = pnlZap->isHidden();
        timeGrid->setDeleting(direct);
        timeGrid->setEditing(direct);
        timeGrid->setInserting(direct);
    }

    // 25. Absence columns.
    for (const char* name : kAbsenceColumns) {
        GridColumn* c = timeColumn(m_shell, name);
        if (!c) continue;
        if (p3 != 0) {
            c->setVisible(true);
            c->setEditable(true);
        } else {
            c->setEditable(false);
            c->setVisible(false);
        }
    }

    // 26. Grid toolbars for a supervisor.
    for (const char* name : kSupervisorBars)
        if (auto* bar = m_shell.find<QToolBar>(QLatin1String(name))) bar->setVisible(p3 == 1);
}

// ---------------------------------------------------------------- logout

void AccessRoom::Logout(bool Forced)
{
    DataModule& dm = *m_shell.dm;
    // 1. The unfinished-day rule holds a logout by hand.
    if (!Forced && m_shell.refuseUnfinishedDay && m_shell.refuseUnfinishedDay()) return;
    // 2.-6.
    dm.qryLoged.close();
    sbPrijavaOdjava->setProperty("Tag", 0);
    sbPrijavaOdjava->setText(QStringLiteral("Prijavi me"));
    if (QWidget* window = windowWidget()) window->setWindowTitle(QStringLiteral("Kelmora"));
    if (m_timer) m_timer->stop();
    m_shell.LastActivity = m_shell.clock->now();
    // 7. Back to the login page.
    if (auto* pc = m_shell.find<QTabWidget>(QStringLiteral("pcEvidencija"))) pc->setCurrentIndex(0);
    edtKorisnik->setFocus();
    // 8.-12.
    dm.qryOperacije.close();
    dm.qryEvidVremena.close();
    dm.qryEvidOperacija.close();
    if (auto* l = m_shell.find<QLabel>(QStringLiteral("lblPrijavljen")))
        l->setText(QStringLiteral("Korisnik: ???"));
    if (auto* out = m_shell.find<QWidget>(QStringLiteral("btnLogOut"))) out->setEnabled(false);
    for (const char* page : kWorkPages)
        setTabShown(page, false);
    dm.TableDataSet.close();
}

// ---------------------------------------------------------------- handlers

void AccessRoom::sbPrijavaOdjavaClick()
{
    userAction([this] {
        if (isLoggedIn())
            Logout(false);
        else
            Login();
    });
}

void AccessRoom::btnLogOutClick()
{
    userAction([this] { Logout(false); });
}

void AccessRoom::edtKorisnikKeyPress(int key)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return;
    edtLozinka->setFocus();
    edtLozinka->selectAll();
}

void AccessRoom::edtLozinkaKeyPress(int key)
{
    if ((key != Qt::Key_Return && key != Qt::Key_Enter) || isLoggedIn()) return;
    userAction([this] { Login(); });
}

// ---------------------------------------------------------------- idle logout

void AccessRoom::Timer1Timer()
{
    if (!isLoggedIn()) return;
    // While a message box or another modal dialog of the window is open, the action behind it is still
    // running: the check waits for the first tick after it closes.
    if (m_shell.prompt->isOpen() || QApplication::activeModalWidget()) return;
    const qint64 idleMs = qAbs(m_shell.LastActivity.msecsTo(m_shell.clock->now()));
    const qint64 wholeMinutes = idleMs / 60000;
    if (wholeMinutes > m_shell.IdleLimit) userAction([this] { Logout(true); });
}

void AccessRoom::FormKeyPress()
{
    m_shell.LastActivity = m_shell.clock->now();
}

void AccessRoom::FormMouseUp()
{
    m_shell.LastActivity = m_shell.clock->now();
}

bool AccessRoom::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress) {
        if (watched->isWidgetType() && belongsTo(static_cast<QWidget*>(watched), windowWidget()))
            FormKeyPress();
    } else if (type == QEvent::MouseButtonRelease) {
        // Only a release on the window's own surface: a release on a control that passes it on to its
        // parents arrives here too, but then a control lies under the point.
        QWidget* window = windowWidget();
        if (watched == window) {
            const auto* me = static_cast<QMouseEvent*>(event);
            if (!window->childAt(me->position().toPoint())) FormMouseUp();
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kel
