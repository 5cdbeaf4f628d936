// The toolbars' pictures: taken from the desktop's icon theme when it has them, from our own bundled
// drawings otherwise; a button that shows its picture alone keeps its text as the tooltip.
#include "WindowFixture.h"
#include "workbench/Toolbars.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

using namespace kel;
using test::WindowFixture;

namespace
{

// True when the picture drawn at 16 × 16 has at least one visible pixel.
bool drawsSomething(const QIcon& icon)
{
    if (icon.isNull()) return false;
    const QImage img = icon.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) > 0) return true;
    return false;
}

// The colour in the middle of the picture drawn at 16 × 16.
QRgb middle(const QIcon& icon)
{
    return icon.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32).pixel(8, 8);
}

// An icon theme of one picture, a plain square of one colour, in a folder of the test.
struct OneIconTheme {
    QTemporaryDir dir;
    explicit OneIconTheme(const QString& iconName, QColor colour)
    {
        QDir(dir.path()).mkpath(QStringLiteral("onetheme/16x16/actions"));
        QFile index(dir.path() + QStringLiteral("/onetheme/index.theme"));
        index.open(QIODevice::WriteOnly);
        index.write("[Icon Theme]\nName=onetheme\nDirectories=16x16/actions\n\n"
                    "[16x16/actions]\nSize=16\nContext=Actions\nType=Fixed\n");
        index.close();
        QImage img(16, 16, QImage::Format_ARGB32);
        img.fill(colour);
        img.save(dir.path() + QStringLiteral("/onetheme/16x16/actions/") + iconName + QStringLiteral(".png"));
        QIcon::setThemeSearchPaths({dir.path()});
        QIcon::setThemeName(QStringLiteral("onetheme"));
    }
    ~OneIconTheme()
    {
        QIcon::setThemeName(QString());
        QIcon::setThemeSearchPaths({});
    }
};

} // namespace

class TestToolbars : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // No desktop theme: the program must look the same with its own pictures.
        QIcon::setThemeSearchPaths({});
        QIcon::setThemeName(QString());
    }

    // What each item on the three toolbars shows to a supervisor: its picture alone with the text as
    // tooltip, its caption alone, or both.
    void toolbarButtons_data()
    {
        QTest::addColumn<QString>("bar");
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("picture");
        QTest::addColumn<bool>("caption");
        QTest::addColumn<QString>("tooltip");
        const QString actions = QStringLiteral("dxBarManager1Bar2");
        QTest::newRow("dxbbNew") << actions << "dxbbNew" << true << false << "Dodaj novo";
        QTest::newRow("btnDetail") << actions << "btnDetail" << true << false << "Detaljan pregled";
        QTest::newRow("btnRefreshAll") << actions << "btnRefreshAll" << true << false << "Osvezi podatke";
        QTest::newRow("btnZajednickeAkcije")
            << actions << "btnZajednickeAkcije" << true << false
            << QString::fromUtf8("Različite akcije nad prikayanim podacima...");
        QTest::newRow("btnPrint, no hint: its caption") << actions << "btnPrint" << true << false << "Stampa";
        QTest::newRow("btnClose") << actions << "btnClose" << true << false << "Zatvori ovaj prozor";
        QTest::newRow("btnBrojSlogova") << "dxBarManager1Bar11"
                                        << "btnBrojSlogova" << false << true << " Slogova: ??? ";
        QTest::newRow("btnTrazi") << "dxBMTrazi"
                                  << "btnTrazi" << true << false << QString::fromUtf8("Traži...");
    }
    void toolbarButtons()
    {
        QFETCH(QString, bar);
        QFETCH(QString, item);
        QFETCH(bool, picture);
        QFETCH(bool, caption);
        QFETCH(QString, tooltip);
        WindowFixture fx;
        fx.addEmployee(1, "Sef Smene", "sef", "s1", 0, 0, 1);
        TfrmKelmora& w = fx.open();
        fx.login("sef", "s1");
        auto* toolbar = w.findChild<QToolBar*>(bar);
        QVERIFY(toolbar);
        QTRY_VERIFY(toolbar->isVisible());
        QAction* a = w.toolbars().item(item);
        QVERIFY(a);
        auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(a));
        QVERIFY(button);
        QVERIFY(button->isVisible());
        QCOMPARE(drawsSomething(button->icon()), picture);
        const bool textShown = button->toolButtonStyle() != Qt::ToolButtonIconOnly || button->icon().isNull();
        QCOMPARE(textShown, caption);
        QCOMPARE(button->toolTip(), tooltip);
        // A button with its picture alone is about as wide as the picture, not as its text.
        if (picture && !caption)
            QVERIFY2(button->sizeHint().width() < button->fontMetrics().horizontalAdvance(a->text()) + 16,
                     qPrintable(QString::number(button->sizeHint().width())));
    }

    // The selection counter is read from its caption: it shows its picture and the caption together.
    void selectionCounterShowsCaption()
    {
        WindowFixture fx;
        TfrmKelmora& w = fx.open();
        QAction* a = w.toolbars().item("btnSubMultiSelect");
        auto* button = qobject_cast<QToolButton*>(w.toolbars().dxBarManager1Bar11->widgetForAction(a));
        QVERIFY(button);
        QVERIFY(drawsSomething(button->icon()));
        QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
        QCOMPARE(button->text(), QStringLiteral("? selektovanih redova"));
    }

    // Every item that has a picture draws one without any icon theme, in the menus too.
    void everyPictureDrawsWithoutTheme()
    {
        WindowFixture fx;
        TfrmKelmora& w = fx.open();
        const QStringList pictured{
            "dxbbNew",      "btnDetail",      "btnRefreshAll",      "btnZajednickeAkcije",
            "btnPrint",     "btnClose",       "btnSubMultiSelect",  "mnuSubZajednickeAkcije",
            "dxBarButton8", "btnDelSelected", "btnToExcelSelected", "btnTrazi"};
        for (const QString& name : pictured) {
            QAction* a = w.toolbars().item(name);
            QVERIFY2(a, qPrintable(name));
            QVERIFY2(drawsSomething(a->icon()), qPrintable(name));
        }
        // Check buttons of the menus show their tick, not a picture.
        for (const QString& name : Toolbars::storedToggles())
            QVERIFY2(w.toolbars().item(name)->icon().isNull(), qPrintable(name));
    }

    // A picture the desktop's theme has wins over our own; one it lacks still comes from ours.
    void themeFirstOwnPictureOtherwise()
    {
        const QRgb ownRefresh = middle(Toolbars::picture(QStringLiteral("view-refresh")));
        OneIconTheme theme(QStringLiteral("view-refresh"), QColor(255, 0, 255));
        QCOMPARE(middle(Toolbars::picture(QStringLiteral("view-refresh"))), qRgb(255, 0, 255));
        QVERIFY(ownRefresh != qRgb(255, 0, 255));
        QVERIFY(drawsSomething(Toolbars::picture(QStringLiteral("window-close"))));
        QVERIFY(middle(Toolbars::picture(QStringLiteral("window-close"))) != qRgb(255, 0, 255));
        // A name that neither has gives no picture rather than a broken one.
        QVERIFY(Toolbars::picture(QStringLiteral("no-such-picture")).isNull());
    }
};

KEL_TEST_MAIN(TestToolbars)
#include "tst_toolbars.moc"
