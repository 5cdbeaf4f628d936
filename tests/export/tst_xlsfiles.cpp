// The .xls writer's files: what it refuses before writing, failures half way, abandoned and cancelled
// writers, an existing file replaced. A refusal or a failure never leaves a file or a half-written one.
#include "XlsReadBack.h"
#include "export/core/XlsWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <stdexcept>
#include <sys/resource.h>

using namespace kel;
using namespace kel::test;

// Drives an XlsWriter through open, addRow and finish, or through writeXlsFile, which takes its
// rows from a callback, and then checks what is left on disk. After a refusal, failure or cancel,
// the listing of m_dir must be what it was before the attempt, so a stray temporary file would
// fail the case too. Workbooks that should exist are read back through xlrd or FreeXL instead of
// trusting the writer's own result. Cases that expect an empty listing need m_dir to be empty when
// they start.
class TestXlsFiles : public XlsTestCase
{
    Q_OBJECT

private slots:
    void overlongNumberFormatIsAnError();
    void moreThan256ColumnsIsAnError();
    void unwritablePlaceGivesErrorAndNoFile_data();
    void unwritablePlaceGivesErrorAndNoFile();
    void writeErrorRemovesHalfWrittenFile();
    void abandonedWriterLeavesNothing();
    void replacesExistingFile();
};

// A format code beyond Excel's 255 characters would not fit its record, one with half a surrogate pair
// could not be read: refused at open, no file left.
void TestXlsFiles::overlongNumberFormatIsAnError()
{
    const QString file = path(QStringLiteral("format.xls"));
    // Six characters plus 5000 zeros make a code of 5006 characters, far past the limit.
    XlsWriter w({column(u"Kolicina"_qs, XlsColumnKind::Number, 2, 0, u"#,##0."_qs + QString(5000, u'0'))});
    QVERIFY(!w.open(file));
    QVERIFY2(w.errorString().contains(u"255"), qPrintable(w.errorString()));
    // After a refused open, finish must report failure too, so a caller that checks only the last
    // call still notices.
    QVERIFY(!w.finish());
    QVERIFY(entries(m_dir->path()).isEmpty());

    // 0xDF07 is the second half of a surrogate pair; with a space before it, it stands alone and
    // is not valid UTF-16.
    const QString halfPair = u"0.00 "_qs + QChar(0xDF07);
    // The bad format sits in the second column, so the check for "column 2" also shows that the
    // message counts columns from 1.
    XlsWriter broken({column(u"Sifra"_qs, XlsColumnKind::Text, 0, 0, QString()),
                      column(u"Kolicina"_qs, XlsColumnKind::Number, 2, 0, halfPair)});
    QVERIFY(!broken.open(file));
    QVERIFY2(broken.errorString().contains(u"column 2"), qPrintable(broken.errorString()));
    QVERIFY(entries(m_dir->path()).isEmpty());

    // The longest code that is accepted: "0." and 253 zeros are exactly 255 characters.
    XlsWriter fits({column(u"Kolicina"_qs, XlsColumnKind::Number, 2, 0, u"0."_qs + QString(253, u'0'))});
    QVERIFY2(fits.open(file), qPrintable(fits.errorString()));
    fits.addRow(XlsRowKind::Data, {1.5});
    QVERIFY2(fits.finish(), qPrintable(fits.errorString()));
    const XlrdBook book = readWithXlrd(file);
    QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
    QVERIFY2(book.problems().isEmpty(), qPrintable(book.problems().join(u'\n')));
}

void TestXlsFiles::moreThan256ColumnsIsAnError()
{
    QList<XlsColumn> columns;
    for (int i = 0; i < 257; ++i)
        columns << column(QStringLiteral("K%1").arg(i), XlsColumnKind::Integer);
    const QString file = path(QStringLiteral("wide.xls"));
    XlsWriter w(columns);
    QVERIFY(!w.open(file));
    QVERIFY2(w.errorString().contains(u"256"), qPrintable(w.errorString()));
    // Adding a row after a refused open must be harmless: no crash and no file.
    w.addRow(XlsRowKind::Data, {1, 2, 3});
    QVERIFY(!w.finish());
    QVERIFY(entries(m_dir->path()).isEmpty());

    // 256 columns still fit.
    columns.removeLast();
    XlsWriter full(columns);
    QVERIFY(full.open(file));
    QVariantList row;
    for (int i = 0; i < 256; ++i)
        row << i;
    full.addRow(XlsRowKind::Data, row);
    QVERIFY(full.finish());
    const FreeXl::Book fx = m_freexl.read(file);
    QCOMPARE(fx.status, FREEXL_OK);
    QCOMPARE(int(fx.sheets[0].cols), 256);
    // Row 0 holds the captions, so cells[1] is the data row; its values run from 0 to 255, and the
    // last column therefore reads 255.
    QCOMPARE(fx.sheets[0].cells[1][255].number, 255.0);
}

// Places that refuse a file even to root.
void TestXlsFiles::unwritablePlaceGivesErrorAndNoFile_data()
{
    QTest::addColumn<QString>("relative");
    QTest::newRow("parent is a regular file") << QStringLiteral("plain-file/out.xls");
    QTest::newRow("folder does not exist") << QStringLiteral("missing/deeper/out.xls");
    // With its suffix the name has 304 characters, more than the 255 bytes that common Linux file
    // systems allow.
    QTest::newRow("name too long") << QString(300, u'n') + QStringLiteral(".xls");
    QTest::newRow("target is a folder") << QStringLiteral("folder");
}

void TestXlsFiles::unwritablePlaceGivesErrorAndNoFile()
{
    QFETCH(QString, relative);
    {
        QFile f(path(QStringLiteral("plain-file")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder")));
    // Taken after the obstacles are set up, so the later comparison shows only what the writer
    // itself added or removed.
    const QStringList before = entries(m_dir->path());

    QString error;
    const bool ok = writeXlsFile(
        path(relative), {column(u"A"_qs, XlsColumnKind::Text)}, QString(),
        [](XlsWriter& w) { w.addRow(XlsRowKind::Data, {u"x"_qs}); }, &error);
    QVERIFY(!ok);
    QVERIFY2(error.contains(path(relative)), qPrintable(error));
    QCOMPARE(entries(m_dir->path()), before);
    QVERIFY(entries(path(QStringLiteral("folder"))).isEmpty());
}

// A write that fails half way (here: a file size limit, which binds root as well) leaves no file behind.
void TestXlsFiles::writeErrorRemovesHalfWrittenFile()
{
    rlimit old{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process; when it is ignored, the write past the limit fails with
    // an error that the writer can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered; the hard one stays, so the old value can be restored without
    // privileges.
    small.rlim_cur = 64 * 1024;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);

    XlsWriter w({column(u"Tekst"_qs, XlsColumnKind::Text), column(u"Broj"_qs, XlsColumnKind::Number)});
    QVERIFY(w.open(path(QStringLiteral("big.xls"))));
    // Even four bytes a row would come to 80000, past the limit of 65536, so the failure comes
    // after part of the file is written.
    for (int i = 0; i < 20000; ++i)
        w.addRow(XlsRowKind::Data, {mixedText(i, 20), i * 0.37});
    const bool ok = w.finish();

    // Limit and handler are put back before the checks, because a failing QVERIFY returns at once
    // and would leave them in force for the cases that follow.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    QVERIFY(!ok);
    QVERIFY2(w.errorString().contains(path(QStringLiteral("big.xls"))), qPrintable(w.errorString()));
    QVERIFY2(entries(m_dir->path()).isEmpty(), qPrintable(entries(m_dir->path()).join(u", ")));
}

void TestXlsFiles::abandonedWriterLeavesNothing()
{
    {
        // The writer goes out of scope without finish or cancel, so its destructor has to do the
        // cleaning up.
        XlsWriter w({column(u"A"_qs, XlsColumnKind::Integer)});
        QVERIFY(w.open(path(QStringLiteral("dropped.xls"))));
        w.addRow(XlsRowKind::Data, {1});
    }
    QVERIFY(entries(m_dir->path()).isEmpty());

    XlsWriter w({column(u"A"_qs, XlsColumnKind::Integer)});
    QVERIFY(w.open(path(QStringLiteral("cancelled.xls"))));
    w.addRow(XlsRowKind::Data, {1});
    w.cancel();
    QVERIFY(!w.finish());
    QVERIFY(entries(m_dir->path()).isEmpty());

    // A row callback that throws leaves nothing either.
    bool thrown = false;
    try {
        writeXlsFile(path(QStringLiteral("thrown.xls")), {column(u"A"_qs, XlsColumnKind::Integer)}, QString(),
                     [](XlsWriter& w) {
                         w.addRow(XlsRowKind::Data, {1});
                         throw std::runtime_error("source failed");
                     });
    } catch (const std::runtime_error&) {
        // Shows that the exception reaches the caller; without the flag, a writeXlsFile that
        // swallowed it would pass unnoticed.
        thrown = true;
    }
    QVERIFY(thrown);
    QVERIFY(entries(m_dir->path()).isEmpty());
}

void TestXlsFiles::replacesExistingFile()
{
    const QString file = path(QStringLiteral("Kelmora.xls"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Long old contents: writing over the start without truncating would leave a tail of z's
        // behind the new workbook.
        f.write(QByteArray(100000, 'z'));
    }
    QVERIFY(writeXlsFile(file, {column(u"A"_qs, XlsColumnKind::Integer)}, QString(),
                         [](XlsWriter& w) { w.addRow(XlsRowKind::Data, {5}); }));
    QCOMPARE(entries(m_dir->path()), QStringList{QStringLiteral("Kelmora.xls")});
    const FreeXl::Book fx = m_freexl.read(file);
    QCOMPARE(fx.status, FREEXL_OK);
    QCOMPARE(fx.sheets[0].cells[1][0].number, 5.0);

    // A writer used again starts the next file afresh.
    XlsWriter w({column(u"Tekst"_qs, XlsColumnKind::Text)});
    QVERIFY(w.open(path(QStringLiteral("first.xls"))));
    w.addRow(XlsRowKind::Data, {u"prvi"_qs});
    QVERIFY(w.finish());
    QVERIFY(w.open(file));
    w.addRow(XlsRowKind::Data, {u"drugi"_qs});
    QVERIFY(w.finish());
    // Counts only the data rows since the last open: neither "prvi" nor the caption row is
    // included, while FreeXL below sees two rows.
    QCOMPARE(w.rowCount(), qint64(1));
    const FreeXl::Book second = m_freexl.read(file);
    QCOMPARE(second.status, FREEXL_OK);
    // The two strings are the caption "Tekst" and "drugi"; a string table carried over from the
    // first file would also hold "prvi" and give 3.
    QCOMPARE(second.strings, 2u);
    QCOMPARE(second.sheets[0].rows, 2u);
    QCOMPARE(second.sheets[0].cells[1][0].text, QStringLiteral("drugi"));
}

QTEST_GUILESS_MAIN(TestXlsFiles)
#include "tst_xlsfiles.moc"
