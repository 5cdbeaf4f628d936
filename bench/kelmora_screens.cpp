// Pictures of the main screens for the README, made from a demo database on the offscreen platform.
//   kelmora_screens <database> <output directory>
//   kelmora_screens <database> <output directory> --year LOGIN
// The database is a path for the embedded engine (scripts/screenshots.sh makes a fresh demo database).
// --year: pictures of the last year's overview on a seeded history (kelmora_seed --history 1
// --employees 30), logged in as LOGIN (password = login), who is made a supervisor first: year-employees.png
// (grouped by employee, collapsed, with sums), year-months.png (grouped by month) and year-search.png
// (filtered by a date as the grid shows it), year-footer.png (the footer under the pay columns),
// year-operations.png (the operations overview of the last month by employee), year-dayview.png (the
// day view of the last working day), year-report.png (a page of the printed report), year-payroll.png (the
// payroll sheet of the last whole month) and year-payroll-print.png (a page of its printout).
// Writes entry.png (the worker's entry), dayview.png (the supervisor's day view), overview.png (the
// period overview grouped by employee with sums), report.png (the printed report's preview) and
// chart.png (the chart of the period).
#include "BenchSupport.h"
#include "app/TfrmKelmora.h"
#include "data/core/DataModule.h"
#include "data/core/WorkshopFormat.h"
#include "kernel/core/Clock.h"
#include "kernel/core/Prompt.h"
#include "kernel/core/SettingsStore.h"
#include "reports/PayrollWindow.h"
#include "reports/PeriodChart.h"
#include "reports/PrintedReport.h"
#include "reports/ReportsRoom.h"
#include "workbench/GridView.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <cstdio>
#include <memory>

using namespace kel;
using namespace kel::bench;

namespace
{

struct Screens {
    QString database;
    QDir out;
    ReportingPrompt prompt{"kelmora_screens"};
    SystemClock clock;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<TfrmKelmora> window;
    bool ok = true;

    template <typename T> T* find(const char* name) const
    {
        return window->findChild<T*>(QLatin1String(name));
    }

    void settle(int ms = 50)
    {
        QApplication::processEvents();
        QTest::qWait(ms);
    }

    void open(const QString& user)
    {
        window.reset();
        const QString path = database;
        window = std::make_unique<TfrmKelmora>(prompt, clock, *settings, [path](const TfrmKelmora&) {
            ConnectParams p;
            p.connectionString = path;
            p.user = QStringLiteral("SYSDBA");
            return p;
        });
        window->show();
        settle();
        auto* name = find<QLineEdit>("edtKorisnik");
        auto* pass = find<QLineEdit>("edtLozinka");
        name->setFocus();
        QTest::keyClicks(name, user);
        QTest::keyClick(name, Qt::Key_Return);
        QTest::keyClicks(pass, user); // demo logins use the name as the password
        QTest::keyClick(pass, Qt::Key_Return);
        settle();
        window->resize(1280, 760);
        settle();
    }

    void typeEnter(const char* box, const QString& text)
    {
        auto* w = find<QLineEdit>(box);
        if (!w) {
            std::fprintf(stderr, "kelmora_screens: no box %s\n", box);
            ok = false;
            return;
        }
        w->setFocus();
        w->selectAll();
        QTest::keyClicks(w, text);
        QTest::keyClick(w, Qt::Key_Return);
        settle(10);
    }

    void save(QWidget* w, const char* file)
    {
        settle(100);
        const QString path = out.filePath(QLatin1String(file));
        if (!w || !w->grab().save(path, "PNG")) {
            std::fprintf(stderr, "kelmora_screens: %s not written\n", file);
            ok = false;
            return;
        }
        std::printf("%s\n", qPrintable(path));
    }

    void overview(const QDate& from, const QDate& to)
    {
        find<QRadioButton>("rbIzvZap")->setChecked(true);
        find<QDateEdit>("edtDatumOd")->setDate(from);
        find<QDateEdit>("edtDatumDo")->setDate(to);
        window->reports->btnFiltrirajClick(); // what "Prikazi" does, also while its page is hidden
        settle();
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Kelmora"));
    if (argc < 3) {
        std::fprintf(stderr, "usage: kelmora_screens <database> <output directory>\n");
        return 2;
    }
    QTemporaryDir settingsDir;
    Screens s;
    s.database = QString::fromLocal8Bit(argv[1]);
    s.out = QDir(QString::fromLocal8Bit(argv[2]));
    s.out.mkpath(QStringLiteral("."));
    s.settings = std::make_unique<SettingsStore>(settingsDir.filePath(QStringLiteral("settings.ini")));
    const QDate today = QDate::currentDate();

    if (argc >= 5 && QLatin1String(argv[3]) == QLatin1String("--year")) {
        const QString login = QString::fromLocal8Bit(argv[4]);
        {
            Database db;
            ConnectParams p;
            p.connectionString = s.database;
            p.user = QStringLiteral("SYSDBA");
            db.connect(p);
            Transaction tra(db, Transaction::Mode::ReadWrite);
            tra.start();
            Statement st(db, tra, QStringLiteral("update zaposleni set p3 = 1 where username = :LOGIN"));
            st.setParam(QStringLiteral("LOGIN"), Value::fromText(login));
            st.execute();
            tra.commit();
            db.disconnect();
        }
        s.open(login);
        s.overview(today.addYears(-1), today);
        auto* grid = s.find<GridView>("cxGrid");
        if (!grid) return 1;
        grid->groupBy(grid->column(QStringLiteral("DBTableViewNAZIV")));
        grid->collapseAll();
        s.save(s.window.get(), "year-employees.png");
        // The footer's sums of the year, under the pay columns (scrolled to the right end).
        if (auto* tree = grid->findChild<QAbstractScrollArea*>())
            tree->horizontalScrollBar()->setValue(tree->horizontalScrollBar()->maximum());
        s.save(s.window.get(), "year-footer.png");
        if (auto* tree = grid->findChild<QAbstractScrollArea*>()) tree->horizontalScrollBar()->setValue(0);
        grid->clearGrouping();
        GridColumn* vreme = grid->column(QStringLiteral("DBTableViewVREME"));
        vreme->setDateGrouping(DateGroupMode::Month);
        grid->groupBy(vreme);
        grid->collapseAll();
        s.save(s.window.get(), "year-months.png");
        grid->clearGrouping();
        if (QAction* filter = s.find<QAction>("btnTrazi")) filter->trigger();
        if (auto* box = s.find<QComboBox>("edtMRU"))
            box->setEditText(WorkshopFormat::date(today.addMonths(-1)).left(5));
        s.save(s.window.get(), "year-search.png");
        if (auto* box = s.find<QComboBox>("edtMRU")) box->setEditText(QString());

        // The operations overview of the last month, grouped by employee: day figures counted once a day.
        s.find<QRadioButton>("rbIzvOp")->setChecked(true);
        s.find<QDateEdit>("edtDatumOd")->setDate(today.addMonths(-1));
        s.find<QDateEdit>("edtDatumDo")->setDate(today);
        s.window->reports->btnFiltrirajClick(); // what "Prikazi" does, also while its page is hidden
        s.settle();
        grid->groupBy(grid->column(QStringLiteral("DBTableViewNAZIV")));
        grid->collapseAll();
        s.save(s.window.get(), "year-operations.png");
        grid->clearGrouping();

        // The day view of the last working day of the year.
        QDate day = today.addDays(-1);
        while (day.dayOfWeek() >= 6)
            day = day.addDays(-1);
        if (auto* edit = s.find<QDateEdit>("edtNaDan")) {
            if (auto* tabs = s.find<QTabWidget>("pcEvidencija"))
                for (QWidget* w = edit; w; w = w->parentWidget())
                    if (tabs->indexOf(w) >= 0) tabs->setCurrentWidget(w);
            edit->setDate(day);
            s.settle();
        }
        s.save(s.window.get(), "year-dayview.png");

        // A page of the printed report for the last month.
        s.overview(today.addMonths(-1), today);
        if (ReportsRoom* rooms = s.window->reports.get()) {
            rooms->printed->onPreviewShown = [&s](QPrintPreviewDialog* preview) {
                preview->resize(900, 1000);
                s.save(preview, "year-report.png");
                preview->reject();
            };
            rooms->printed->cxButton1Click();
        }

        // The payroll sheet of the last whole month, every column in view, and a page of its printout.
        const QDate monthStart = QDate(today.year(), today.month(), 1).addMonths(-1);
        s.find<QDateEdit>("edtDatumOd")->setDate(monthStart);
        s.find<QDateEdit>("edtDatumDo")->setDate(monthStart.addMonths(1).addDays(-1));
        if (ReportsRoom* rooms = s.window->reports.get()) {
            rooms->btnPlatniSpisakClick();
            s.settle();
            if (PayrollWindow* w = rooms->payroll()) {
                w->resize(w->grid()->tableView()->header()->length() + 80, 760);
                s.settle();
                s.save(w, "year-payroll.png");
                w->onPreviewShown = [&s](QPrintPreviewDialog* preview) {
                    preview->resize(1200, 900);
                    s.save(preview, "year-payroll-print.png");
                    preview->reject();
                };
                w->btnStampajClick();
                w->close();
            } else {
                s.ok = false;
            }
        }
        s.window.reset();
        shutdownClient();
        return s.ok ? 0 : 1;
    }

    // The worker's entry: today's hours and two operations.
    s.open(QStringLiteral("radnik"));
    s.typeEnter("edtRadioSati", QStringLiteral("8"));
    s.typeEnter("edtRadioMinuta", QStringLiteral("30"));
    for (const auto& [code, quantity] : {std::pair{"3", "120"}, std::pair{"7", "45"}}) {
        s.typeEnter("edtOpID", QLatin1String(code));
        s.typeEnter("edtKolicina", QLatin1String(quantity));
        s.typeEnter("edtNap", QString());
    }
    s.save(s.window.get(), "entry.png");

    // The supervisor's day view of yesterday.
    s.open(QStringLiteral("admin"));
    if (auto* day = s.find<QDateEdit>("edtNaDan")) {
        day->setDate(today.addDays(-1));
        s.settle();
    }
    s.save(s.window.get(), "dayview.png");

    // The overview of the last three weeks, grouped by employee with the sums of each group.
    s.open(QStringLiteral("sef"));
    s.overview(today.addDays(-21), today);
    auto* grid = s.find<GridView>("cxGrid");
    if (grid) {
        grid->groupBy(grid->column(QStringLiteral("DBTableViewNAZIV")));
        grid->expandAll();
    }
    s.save(s.window.get(), "overview.png");

    // The chart of the same rows: the whole workshop month by month.
    if (QAction* chart = s.find<QAction>("btnGrafikon")) {
        chart->trigger();
        s.settle();
        auto* w = s.window->findChild<PeriodChart*>(QStringLiteral("frmGrafikon"));
        if (w) {
            w->resize(1000, 620);
            s.save(w, "chart.png");
            w->close();
        } else {
            s.ok = false;
        }
    }

    // The printed report's preview of the same period.
    if (ReportsRoom* rooms = s.window->reports.get()) {
        rooms->printed->onPreviewShown = [&s](QPrintPreviewDialog* preview) {
            preview->resize(900, 1000);
            s.save(preview, "report.png");
            preview->reject();
        };
        rooms->printed->cxButton1Click();
    }

    s.window.reset();
    shutdownClient();
    return s.ok ? 0 : 1;
}
