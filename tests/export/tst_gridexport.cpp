// The overview written to a workbook through the window's commands, read back with python3-xlrd and
// compared cell by cell with the grid.
#include "WindowFixture.h"
#include "XlsReadBack.h"
#include "app/TfrmKelmora.h"
#include "export/ExportRoom.h"
#include "export/core/ExportName.h"
#include "history/HistoryRoom.h"
#include "kernel/core/SpreadsheetOpener.h"
#include "workbench/GridView.h"
#include "workbench/core/GridColumn.h"
#include "workbench/core/GridWalk.h"

#include <QAction>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace kel;
using test::WindowFixture;

namespace
{

struct RecordingOpener : SpreadsheetOpener {
    QStringList opened;
    bool works = true;
    bool open(const QString& path, QString* error) override
    {
        opened << path;
        if (!works && error) error->clear();
        return works;
    }
};

// Every sheet as a list of rows, each cell {"t": xlrd type, "v": value, "iso": date text}.
const char* const reader = R"py(
import sys, json, xlrd
book = xlrd.open_workbook(sys.argv[1])
out = []
for sh in book.sheets():
    rows = []
    for r in range(sh.nrows):
        row = []
        for c in sh.row(r):
            cell = {"t": c.ctype, "v": c.value}
            if c.ctype == xlrd.XL_CELL_DATE:
                cell["iso"] = "%04d-%02d-%02d %02d:%02d:%02d" % xlrd.xldate_as_tuple(c.value, book.datemode)
            row.append(cell)
        rows.append(row)
    out.append(rows)
print(json.dumps(out))
)py";

QJsonArray readBook(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(reader), path});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        qWarning() << p.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
}

enum XlType { XlEmpty = 0, XlText = 1, XlNumber = 2, XlDate = 3 };

// The rows the grid shows, collected from its walk (all groups, as an export writes them).
struct Expected : GridRowVisitor {
    QList<GridColumn*> columns;
    struct Row {
        GridRowKind kind;
        QList<Value> values;
        QStringList texts;
    };
    QList<Row> rows;
    void begin(const QList<GridColumn*>& c) override { columns = c; }
    void groupRow(int, const QString& caption) override { rows.append({GridRowKind::Group, {}, {caption}}); }
    void dataRow(int, int, const QList<Value>& v, const QStringList& t) override
    {
        rows.append({GridRowKind::Data, v, t});
    }
    void footerRow(int, const QList<Value>& v, const QStringList& t) override
    {
        rows.append({GridRowKind::Footer, v, t});
    }
};

// Compares the first sheet with the grid's rows, cell by cell.
void compareWithGrid(const QJsonArray& book, GridView* view, bool selectedOnly)
{
    Expected e;
    view->walk(e, true, selectedOnly);
    QVERIFY(!book.isEmpty());
    const QJsonArray sheet = book.first().toArray();
    QCOMPARE(sheet.size(), e.rows.size() + 1);
    const QJsonArray head = sheet.first().toArray();
    for (int c = 0; c < e.columns.size(); ++c)
        QCOMPARE(head[c].toObject()[u"v"].toString(), e.columns[c]->caption());
    for (int r = 0; r < e.rows.size(); ++r) {
        const Expected::Row& row = e.rows[r];
        const QJsonArray cells = sheet[r + 1].toArray();
        auto cell = [&](int c) { return c < cells.size() ? cells[c].toObject() : QJsonObject{{"t", 0}}; };
        if (row.kind == GridRowKind::Group) {
            QCOMPARE(cell(0)[u"v"].toString(), row.texts.first());
            continue;
        }
        for (int c = 0; c < e.columns.size(); ++c) {
            const QJsonObject x = cell(c);
            const Value& v = row.values.value(c);
            const QString text = row.texts.value(c);
            const int t = x[u"t"].toInt();
            const QByteArray where = QStringLiteral("row %1 column %2 (%3): %4")
                                         .arg(r + 1)
                                         .arg(c)
                                         .arg(e.columns[c]->objectName(), text)
                                         .toUtf8();
            switch (v.type()) {
            case Value::Type::Null:
                QVERIFY2(t == XlEmpty || (t == XlText && x[u"v"].toString() == text), where.constData());
                break;
            case Value::Type::Int:
            case Value::Type::Double:
            case Value::Type::Decimal:
                if (e.columns[c]->editor() == EditorKind::Lookup) {
                    QCOMPARE(x[u"v"].toString(), text);
                    break;
                }
                QVERIFY2(t == XlNumber, where.constData());
                QVERIFY2(qAbs(x[u"v"].toDouble() - v.toDouble()) < 1e-9, where.constData());
                break;
            case Value::Type::Date:
                QVERIFY2(t == XlDate, where.constData());
                QCOMPARE(x[u"iso"].toString().left(10), v.toDate().toString(Qt::ISODate));
                break;
            case Value::Type::Timestamp: {
                QVERIFY2(t == XlDate, where.constData());
                // The reader gives whole seconds, rounded to the nearest: a stamp taken "now" carries
                // milliseconds, so it may read as the next second.
                const QDateTime read =
                    QDateTime::fromString(x[u"iso"].toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                QVERIFY2(read.isValid(), where.constData());
                const QDateTime shown = v.toDateTime();
                QVERIFY2(qAbs(QDateTime(shown.date(), shown.time())
                                  .msecsTo(QDateTime(read.date(), read.time()))) <= 500,
                         (where + " read " + x[u"iso"].toString().toUtf8()).constData());
                break;
            }
            case Value::Type::Text:
                QVERIFY2(t == XlText || (t == XlEmpty && text.isEmpty()), where.constData());
                if (t == XlText) QCOMPARE(x[u"v"].toString(), text);
                break;
            }
        }
    }
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestGridExport : public QObject
{
    Q_OBJECT

    struct Session {
        WindowFixture fx;
        QTemporaryDir dir;
        RecordingOpener opener;
        TfrmKelmora* w = nullptr;
        GridView* view = nullptr;

        explicit Session(bool supervisor = true)
        {
            fx.addEmployee(1, "Radnik 1", "sef", "sef", 0, 0, supervisor ? 1 : 0);
            fx.addEmployee(2, QString::fromUtf8("Ana Ćirić"), "ana", "ana");
            fx.exec(
                "update zaposleni set vrednost_sata = 500, vrdnost_sata_ot = 700, vrdnost_sata_bol = 300");
            fx.exec("insert into evid_vremena values (1, 2, '13.12.2026 08:00', 9, 30, 8, 1, 0.5, 0, 2, 0, "
                    "9.5, 0, 0)");
            fx.exec("insert into evid_vremena values (2, 2, '12.12.2026 07:15', 8, 0, 8, 0, 0, 0, 0, 0, 8, "
                    "0, 0)");
            fx.exec("insert into evid_vremena values (3, 1, '13.12.2026 06:45', 7, 15, 7, 0, 0.25, 0, 0, 0, "
                    "7.25, 0, 0)");
            fx.exec("insert into evid_vremena values (4, 1, '11.12.2026 00:00', 0, 0, 0, 0, 0, 0, 0, 0, 0, "
                    "0, 15000)");
            w = &fx.open();
            w->shell().opener = &opener;
            w->exporter->setDirectory(dir.path());
            w->exporter->setDocumentsDirectory(dir.filePath(QStringLiteral("docs")));
            fx.login("sef", "sef");
            view = fx.find<GridView>("cxGrid");
            if (supervisor) {
                fx.find<QRadioButton>("rbIzvZap")->setChecked(true);
                fx.find<QDateEdit>("edtDatumOd")->setDate(QDate(2026, 12, 1));
                fx.find<QDateEdit>("edtDatumDo")->setDate(QDate(2026, 12, 31));
                QTest::mouseClick(fx.find<QPushButton>("btnFiltriraj"), Qt::LeftButton);
            }
            fx.prompt.clear();
        }
        QString base(bool allRows = true) const { return exportBaseName(w->windowTitle(), allRows); }
        QString path(const QString& name) const { return dir.filePath(xlsFileName(name)); }
        void trigger(const char* item) { w->toolbars().item(QLatin1String(item))->trigger(); }
    };

private slots:
    void initTestCase()
    {
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import xlrd")});
        QVERIFY2(p.waitForFinished(60000) && p.exitCode() == 0,
                 "python3-xlrd is needed to read workbooks back");
    }

    // Grouped two levels with the groups collapsed: every row is written, the groups stay collapsed,
    // the file carries the user's name and goes to the opener with its absolute path.
    void allRowsGroupedCellByCell()
    {
        Session s;
        QVERIFY(s.w->dm().TableDataSet.rowCount() >= 4);
        QVERIFY(s.base().startsWith(QStringLiteral("Kelmora__Korisnik_Radnik_1")));
        s.view->groupBy(s.view->column("DBTableViewNAZIV"));
        QList<GridColumn*> dates;
        for (GridColumn* c : s.view->visibleColumnsInOrder())
            if (c->fieldIndex() >= 0 &&
                c->model()->dataSet()->field(c->fieldIndex()).kind == FieldKind::Timestamp)
                dates << c;
        QVERIFY(!dates.isEmpty());
        s.view->groupBy(dates.first());
        s.view->collapseAll();
        const int shown = s.view->rowCount();

        s.trigger("dxBarButton8");
        QVERIFY2(s.fx.prompt.shown.isEmpty(), qPrintable(s.fx.prompt.texts().join(u'|')));
        const QString file = s.path(s.base());
        QVERIFY(QFile::exists(file));
        QCOMPARE(s.opener.opened, QStringList{QFileInfo(file).absoluteFilePath()});
        QCOMPARE(s.view->rowCount(), shown); // collapsed groups stay collapsed
        compareWithGrid(readBook(file), s.view, false);
        // Data rows of both employees, both group levels.
        Expected e;
        s.view->walk(e, true, false);
        int data = 0, groups = 0;
        for (const auto& r : e.rows) {
            data += r.kind == GridRowKind::Data;
            groups += r.kind == GridRowKind::Group;
        }
        QCOMPARE(data, s.w->dm().TableDataSet.rowCount());
        QVERIFY(groups >= 4);
    }

    // Every column of the workbook is wide enough for its bold caption and for what it shows (the footer's
    // bold sums too), measured with the spreadsheet's own font (Liberation Sans stands for Arial 10 where
    // Arial is missing), so that no day reads "###" and no caption is cut; a column the grid made wider
    // keeps the grid's width.
    void columnsFitCaptionsAndValues()
    {
        Session s;
        s.fx.exec("update zaposleni set vrdnost_sata_ot = 1100");
        QTest::mouseClick(s.fx.find<QPushButton>("btnFiltriraj"), Qt::LeftButton);
        s.trigger("dxBarButton8");
        QVERIFY2(s.fx.prompt.shown.isEmpty(), qPrintable(s.fx.prompt.texts().join(u'|')));
        const test::XlrdBook book = test::readWithXlrd(s.path(s.base()));
        QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
        const QJsonArray widths = book.sheet(0)[u"widths"].toArray();

        QFont regular(QStringLiteral("Liberation Sans"));
        regular.setPixelSize(13); // Arial 10 on a 96 dpi screen, whose digits are 7 pixels wide
        QFont bold = regular;
        bold.setBold(true);
        const QFontMetricsF plain(regular), strong(bold);
        const double digit = plain.horizontalAdvance(QLatin1Char('0'));
        Expected e;
        s.view->walk(e, true, false);
        QCOMPARE(widths.size(), e.columns.size());
        for (int c = 0; c < e.columns.size(); ++c) {
            GridColumn* col = e.columns[c];
            QString widest = col->caption();
            double needed = strong.horizontalAdvance(widest);
            for (const Expected::Row& row : std::as_const(e.rows)) {
                if (row.kind == GridRowKind::Group) continue; // its caption runs over the next cells
                const QString text = row.texts.value(c);
                const double w = (row.kind == GridRowKind::Footer ? strong : plain).horizontalAdvance(text);
                if (w > needed) {
                    needed = w;
                    widest = text;
                }
            }
            // Excel keeps 5 pixels of the column's width for the cell's margins.
            const double shown = widths[c].toDouble() / 256.0 * digit - 5;
            QVERIFY2(shown >= needed, qPrintable(QStringLiteral("%1: \"%2\" needs %3 px, the column shows %4")
                                                     .arg(col->objectName(), widest)
                                                     .arg(needed)
                                                     .arg(shown)));
            if (col->designWidth() > 0)
                QVERIFY(widths[c].toInt() >= XlsWriter::columnWidthUnits(col->designWidth()));
        }
    }

    // An existing file: No keeps it and writes a numbered file (user part and suffix kept); Yes replaces it.
    void overwriteNoThenYes()
    {
        Session s;
        const QString old = s.path(s.base());
        {
            QFile f(old);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old contents");
            f.setPermissions(f.permissions() | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        }
        s.fx.prompt.answers.enqueue(PromptAnswer::No);
        s.trigger("dxBarButton8");
        QCOMPARE(s.fx.prompt.texts(), QStringList{QStringLiteral("Fajl: ") + s.base() +
                                                  QStringLiteral(".xls postoji!\r\nPrepisati ga?")});
        QCOMPARE(s.fx.prompt.shown.first().buttons, int(ButtonYes | ButtonNo));
        QCOMPARE(bytesOf(old), QByteArray("old contents"));
        const QString numbered = s.path(s.base() + QStringLiteral("_1"));
        QCOMPARE(s.opener.opened, QStringList{numbered});
        compareWithGrid(readBook(numbered), s.view, false);

        s.fx.prompt.clear();
        s.fx.prompt.answers.enqueue(PromptAnswer::Yes);
        s.trigger("dxBarButton8");
        QCOMPARE(s.fx.prompt.shown.size(), 1);
        QVERIFY(bytesOf(old) != QByteArray("old contents"));
        compareWithGrid(readBook(old), s.view, false);
        QCOMPARE(s.opener.opened.last(), old);
        QVERIFY(!QFile::exists(s.path(s.base() + QStringLiteral("_2"))));
        // The rows may hold pay: the new workbook and the replaced one (readable by all before) are the
        // owner's only.
        const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                            QFileDevice::WriteOther | QFileDevice::ExeOwner;
        for (const QString& f : {numbered, old}) {
            QCOMPARE(QFile::permissions(f) & ownerOnly, ownerOnly);
            QCOMPARE(QFile::permissions(f) & others, QFileDevice::Permissions());
        }
    }

    // The old file cannot be replaced (here a folder of that name): the message, then a numbered file.
    void replaceRefused()
    {
        Session s;
        QVERIFY(QDir(s.dir.path()).mkdir(xlsFileName(s.base())));
        s.fx.prompt.answers.enqueue(PromptAnswer::Yes);
        s.trigger("dxBarButton8");
        QCOMPARE(s.fx.prompt.texts(),
                 (QStringList{
                     QStringLiteral("Fajl: ") + s.base() + QStringLiteral(".xls postoji!\r\nPrepisati ga?"),
                     QStringLiteral("Fajl:") + s.base() +
                         QStringLiteral(".xls\r\nne moze da se obrise! Snimanje podataka u novi fajl!")}));
        QCOMPARE(s.fx.prompt.shown[1].icon, PromptIcon::Error);
        const QString numbered = s.path(s.base() + QStringLiteral("_1"));
        compareWithGrid(readBook(numbered), s.view, false);
        QCOMPARE(s.opener.opened, QStringList{numbered});
    }

    // A folder that cannot take files (its path runs through a plain file, which even root cannot
    // write under): the user is offered the documents folder; No writes nothing, Yes writes there.
    void folderRefusesFiles()
    {
        Session s;
        const QString plain = s.dir.filePath(QStringLiteral("plain"));
        {
            QFile f(plain);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        s.w->exporter->setDirectory(plain + QStringLiteral("/sub"));
        s.trigger("dxBarButton8");
        QCOMPARE(s.fx.prompt.shown.size(), 1);
        QVERIFY(s.fx.prompt.lastText().contains(QStringLiteral("docs")));
        QVERIFY(s.opener.opened.isEmpty());
        QVERIFY(!QDir(s.dir.filePath(QStringLiteral("docs"))).exists(xlsFileName(s.base())));

        s.fx.prompt.clear();
        s.fx.prompt.answers.enqueue(PromptAnswer::Yes);
        s.trigger("dxBarButton8");
        const QString file = s.dir.filePath(QStringLiteral("docs/") + xlsFileName(s.base()));
        QCOMPARE(s.opener.opened, QStringList{file});
        compareWithGrid(readBook(file), s.view, false);
        QCOMPARE(s.w->exporter->lastPath(), file);
    }

    // The opener cannot start a program: a warning (the file is written and stays), its path on a line of
    // its own. A missing file is not opened.
    void openerFails()
    {
        Session s;
        s.opener.works = false;
        s.trigger("dxBarButton8");
        // The message says where the written file is.
        QCOMPARE(s.fx.prompt.texts(),
                 QStringList{QStringLiteral("Greska prilikom prikazivanja excel fajla:\r\nExcel nije moguce "
                                            "pokrenuti.\r\nFajl je snimljen:\r\n") +
                             QDir::toNativeSeparators(QFileInfo(s.path(s.base())).absoluteFilePath())});
        QCOMPARE(s.fx.prompt.shown.first().icon, PromptIcon::Warning);
        QVERIFY(QFile::exists(s.path(s.base())));

        s.fx.prompt.clear();
        s.opener.opened.clear();
        QVERIFY(!s.w->exporter->OpenInSpreadsheet(s.path(QStringLiteral("missing"))));
        QCOMPARE(s.fx.prompt.texts(), QStringList{QStringLiteral("Trazeni Excel dokument ne postoji.")});
        QVERIFY(s.opener.opened.isEmpty());
    }

    // The selected rows only, under the name ending in "Selektovani"; with no row selected, every row.
    void selectedRows()
    {
        Session s;
        s.view->setMultiSelect(true);
        const std::vector<int> order = s.view->recordsInViewOrder();
        QVERIFY(order.size() >= 3);
        s.view->selectRecord(order[0]);
        s.view->selectRecord(order[2]);
        QCOMPARE(s.view->selectedCount(), 2);
        s.trigger("btnToExcelSelected");
        QVERIFY2(s.fx.prompt.shown.isEmpty(), qPrintable(s.fx.prompt.texts().join(u'|')));
        const QString file = s.path(s.base(false));
        QVERIFY(file.endsWith(QStringLiteral("Selektovani.xls")));
        const QJsonArray book = readBook(file);
        compareWithGrid(book, s.view, true);
        int data = 0;
        for (const QJsonValue& row : book.first().toArray())
            data += !row.toArray().isEmpty();
        QCOMPARE(data, 1 + 2 + (s.view->footerVisible() ? 1 : 0)); // captions, two rows, the footer

        s.view->selectRecord(order[0], false);
        s.view->selectRecord(order[2], false);
        s.view->setMultiSelect(false);
        s.view->setMultiSelect(true);
        if (s.view->selectedCount() == 0) {
            s.fx.prompt.answers.enqueue(PromptAnswer::Yes);
            s.trigger("btnToExcelSelected");
            compareWithGrid(readBook(file), s.view, false);
        }
    }

    // A row's history goes to a file of its own: the overview's file is neither asked about nor touched.
    void historyHasItsOwnFile()
    {
        Session s;
        s.trigger("dxBarButton8");
        const QString overview = s.path(s.base());
        const QByteArray before = bytesOf(overview);
        QVERIFY(!before.isEmpty());
        s.fx.prompt.clear();
        s.opener.opened.clear();

        QVERIFY(s.view->focusRecord(s.view->recordsInViewOrder().front()));
        HistoryWindow* hw = s.w->history->showHistory(s.view, "EVID_VREMENA", "EVID");
        QVERIFY(hw);
        QVERIFY(hw->exportButton()->isVisible());
        QTest::mouseClick(hw->exportButton(), Qt::LeftButton);
        QVERIFY2(s.fx.prompt.shown.isEmpty(), qPrintable(s.fx.prompt.texts().join(u'|')));
        QCOMPARE(s.opener.opened.size(), 1);
        const QString file = s.opener.opened.first();
        QVERIFY2(QFileInfo(file).fileName().startsWith(s.base() + "_Istorija_promena"), qPrintable(file));
        QCOMPARE(bytesOf(overview), before);
        compareWithGrid(readBook(file), hw->grid(), false);
        hw->close();
    }

    // Only a supervisor exports, whatever calls the export.
    void onlySupervisor()
    {
        Session s(false);
        QVERIFY(!s.w->exporter->ExportGridToXls(true));
        QVERIFY(!s.w->shell().ExportGridToXls(s.view, false));
        QVERIFY(QDir(s.dir.path()).entryList(QDir::Files).isEmpty());
        QVERIFY(s.opener.opened.isEmpty());
    }
};

KEL_TEST_MAIN(TestGridExport)
#include "tst_gridexport.moc"
