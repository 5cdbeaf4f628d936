// The .xls writer's contents: every written workbook is read back by two independent readers, python3-xlrd
// and libfreexl, and its record structure is walked by a small checker of its own (row blocks, shared
// strings and their index, the offsets Excel follows but lenient readers ignore).
#include "XlsReadBack.h"
#include "export/core/XlsWriter.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using namespace kel;
using namespace kel::test;

// Checks the .xls writer by round trips. Most tests write a small or very long workbook into a
// scratch path, stop if the writer or a reader reports an error, and then compare cells, formats
// and sheet layout with what went in. The xlrd side also returns a list of structural problems,
// which must be empty before cell values are looked at. Three table-driven tests need no workbook:
// they call the writer's static helpers for date serials, sheet names and number formats directly.
// Row 0 of a sheet is the caption row, so the first row written by a test is read back at row 1.
class TestXlsWriter : public XlsTestCase
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with its table by name: the `_data` slot runs first and the slot
    // without the suffix then runs once per table row. Renaming one of a pair without the other
    // breaks the link.
    void values_data();
    void values();
    void layoutOfCaptionGroupAndFooterRows();
    void sharedStringsContinueAcrossRecords();
    void longTableContinuesOnNextSheet_data();
    void longTableContinuesOnNextSheet();
    void tooLongTextIsCutWithMark();
    void emptyTableAndEmptyRows();
    void excelSerials_data();
    void excelSerials();
    void sheetNames_data();
    void sheetNames();
    void formatsFromDisplayPatterns_data();
    void formatsFromDisplayPatterns();
    void libreOfficeOpensTheFile();
};

// One value in a one-column table, as xlrd and freexl see it.
void TestXlsWriter::values_data()
{
    // Each row below streams its values in exactly this column order and with these types;
    // values() fetches them by name, and Qt Test aborts on a type that differs.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("xlrdType");
    QTest::addColumn<QVariant>("expected"); // text, number or ISO date-time
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("freexlType");

    // The column kinds travel through the table as plain ints, so the enum needs no metatype of
    // its own; values() casts them back.
    const int text = int(XlsColumnKind::Text), integer = int(XlsColumnKind::Integer),
              number = int(XlsColumnKind::Number), date = int(XlsColumnKind::Date),
              dateTime = int(XlsColumnKind::DateTime);
    const QString serbian = QStringLiteral("Đorđe Šćekić, Čačak — ŽĆĐŠČ");
    QTest::newRow("plain text") << text << 0 << QVariant(QStringLiteral("Petar Petrovic")) << int(XlText)
                                << QVariant(QStringLiteral("Petar Petrovic")) << "General"
                                << FREEXL_CELL_SST_TEXT;
    QTest::newRow("Serbian letters") << text << 0 << QVariant(serbian) << int(XlText) << QVariant(serbian)
                                     << "General" << FREEXL_CELL_SST_TEXT;
    QTest::newRow("Latin-1 letters") << text << 0 << QVariant(QStringLiteral("Müller Øre ½")) << int(XlText)
                                     << QVariant(QStringLiteral("Müller Øre ½")) << "General"
                                     << FREEXL_CELL_SST_TEXT;
    // The emoji lies outside the 16-bit plane and takes a surrogate pair, so this text is three
    // characters but four UTF-16 units. A length counted in characters would corrupt it.
    QTest::newRow("text beyond the BMP")
        << text << 0 << QVariant(QStringLiteral("a😀b")) << int(XlText) << QVariant(QStringLiteral("a😀b"))
        << "General" << FREEXL_CELL_SST_TEXT;
    QTest::newRow("integer") << integer << 0 << QVariant(42) << int(XlNumber) << QVariant(42.0) << "0"
                             << FREEXL_CELL_INT;
    QTest::newRow("negative integer") << integer << 0 << QVariant(qint64(-17)) << int(XlNumber)
                                      << QVariant(-17.0) << "0" << FREEXL_CELL_INT;
    // RK, the compact number form of .xls, holds integers of 30 bits, up to about 537 million.
    // This value is far above that and needs a full double, which is why freexl reports DOUBLE
    // although the column is an integer one.
    QTest::newRow("integer beyond RK") << integer << 0 << QVariant(qint64(1234567890123)) << int(XlNumber)
                                       << QVariant(1234567890123.0) << "0" << FREEXL_CELL_DOUBLE;
    QTest::newRow("money") << number << 2 << QVariant(1234.56) << int(XlNumber) << QVariant(1234.56)
                           << "#,##0.00" << FREEXL_CELL_DOUBLE;
    QTest::newRow("negative money") << number << 2 << QVariant(-98765.43) << int(XlNumber)
                                    << QVariant(-98765.43) << "#,##0.00" << FREEXL_CELL_DOUBLE;
    // The product is 1049.38195. The format shows two decimals, but the cell must keep the
    // unrounded value: a stored 1049.38 would fail the comparison.
    QTest::newRow("computed double") << number << 2 << QVariant(8.5 * 123.4567) << int(XlNumber)
                                     << QVariant(8.5 * 123.4567) << "#,##0.00" << FREEXL_CELL_DOUBLE;
    QTest::newRow("small fraction") << number << 3 << QVariant(-1.0 / 3.0) << int(XlNumber)
                                    << QVariant(-1.0 / 3.0) << "#,##0.000" << FREEXL_CELL_DOUBLE;
    // The half must survive although the format shows no decimals; it is well above the tolerance
    // with which QCOMPARE compares doubles of this size.
    QTest::newRow("no decimals") << number << 0 << QVariant(1e9 + 0.5) << int(XlNumber) << QVariant(1e9 + 0.5)
                                 << "#,##0" << FREEXL_CELL_DOUBLE;
    // A bool in an integer column is expected as the number 1 with the integer format, not as a
    // boolean cell.
    QTest::newRow("bool") << integer << 0 << QVariant(true) << int(XlNumber) << QVariant(1.0) << "0"
                          << FREEXL_CELL_INT;
    // #NUM! (error code 36); freexl reports error cells as integers, without the code.
    QTest::newRow("NaN") << number << 2 << QVariant(std::nan("")) << int(XlError) << QVariant(36.0)
                         << "#,##0.00" << FREEXL_CELL_INT;
    QTest::newRow("date") << date << 0 << QVariant(QDate(2024, 2, 29)) << int(XlDate)
                          << QVariant(QStringLiteral("2024-02-29 00:00:00")) << "dd.mm.yyyy"
                          << FREEXL_CELL_DATE;
    // In Central European time zones the change to summer time skips this wall-clock time, yet it
    // must come back unshifted. The seconds are kept as well, although the format shows only hours
    // and minutes.
    QTest::newRow("date-time") << dateTime << 0 << QVariant(QDateTime(QDate(2024, 3, 31), QTime(2, 30, 15)))
                               << int(XlDate) << QVariant(QStringLiteral("2024-03-31 02:30:15"))
                               << "dd.mm.yyyy hh:mm" << FREEXL_CELL_DATETIME;
    // The type of the value wins over the kind of the column: a date in a text column still
    // becomes a real date cell with the default date format.
    QTest::newRow("date in a text column")
        << text << 0 << QVariant(QDate(2023, 12, 31)) << int(XlDate)
        << QVariant(QStringLiteral("2023-12-31 00:00:00")) << "dd.mm.yyyy" << FREEXL_CELL_DATE;
    // The first day after the 29 February 1900 that Excel wrongly counts. An error of one in the
    // serial would show here as a neighbouring day.
    QTest::newRow("1900-03-01") << date << 0 << QVariant(QDate(1900, 3, 1)) << int(XlDate)
                                << QVariant(QStringLiteral("1900-03-01 00:00:00")) << "dd.mm.yyyy"
                                << FREEXL_CELL_DATE;
    // This day has no Excel serial, as excelSerials() also checks, so the cell falls back to text
    // in day.month.year order and takes the General format.
    QTest::newRow("before 1900 as text")
        << date << 0 << QVariant(QDate(1899, 12, 31)) << int(XlText) << QVariant(QStringLiteral("31.12.1899"))
        << "General" << FREEXL_CELL_SST_TEXT;
    // An empty format in this table means that values() does not compare the format, since an
    // empty cell has none to report.
    QTest::newRow("empty") << number << 2 << QVariant() << int(XlEmpty) << QVariant(QString()) << QString()
                           << FREEXL_CELL_NULL;
    // This variant has the type int but holds no value. It must be recognised as null; converting
    // it straight to a number would write a 0.
    QTest::newRow("null integer") << integer << 0 << QVariant(QMetaType::fromType<int>()) << int(XlEmpty)
                                  << QVariant(QString()) << QString() << FREEXL_CELL_NULL;
    QTest::newRow("empty text") << text << 0 << QVariant(QString()) << int(XlEmpty) << QVariant(QString())
                                << QString() << FREEXL_CELL_NULL;
}

// Writes one data row holding the value under test and reads it back through both libraries,
// comparing type, value and format as the table row states them.
void TestXlsWriter::values()
{
    QFETCH(int, kind);
    QFETCH(int, decimals);
    QFETCH(QVariant, value);
    QFETCH(int, xlrdType);
    QFETCH(QVariant, expected);
    QFETCH(QString, format);
    QFETCH(int, freexlType);

    const QString file = path(QStringLiteral("values.xls"));
    QString error;
    // A second column holding a number keeps the row from being empty when the value is.
    const bool ok = writeXlsFile(
        file,
        {column(QStringLiteral("Vrednost"), XlsColumnKind(kind), decimals),
         column(u"Kraj"_qs, XlsColumnKind::Integer)},
        QStringLiteral("Test"),
        [&](XlsWriter& w) {
            w.addRow(XlsRowKind::Data, {value, 7});
        },
        &error);
    QVERIFY2(ok, qPrintable(error));

    const XlrdBook book = readWithXlrd(file);
    QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
    QVERIFY2(book.problems().isEmpty(), qPrintable(book.problems().join(u'\n')));
    QCOMPARE(book.sheetCount(), 1);
    // The caption row and the one data row.
    QCOMPARE(book.sheet(0)[u"rows"].toInt(), 2);
    const QJsonObject cell = book.cell(0, 1, 0);
    QCOMPARE(cell[u"t"].toInt(), xlrdType);
    // Dates are compared by their ISO form and numbers as doubles. The error row carries 36.0, so
    // its code is compared as a number too. The remaining kinds go through toString(), which gives
    // an empty string for a cell without a text value and so matches the empty rows.
    if (xlrdType == XlDate)
        QCOMPARE(cell[u"iso"].toString(), expected.toString());
    else if (expected.typeId() == QMetaType::Double)
        QCOMPARE(cell[u"v"].toDouble(), expected.toDouble());
    else
        QCOMPARE(cell[u"v"].toString(), expected.toString());
    if (!format.isEmpty()) QCOMPARE(cell[u"f"].toString(), format);

    const FreeXl::Book fx = m_freexl.read(file);
    QCOMPARE(fx.status, FREEXL_OK);
    QCOMPARE(fx.sheets.size(), 1);
    QCOMPARE(fx.sheets[0].rows, 2u);
    // freexl cells are indexed by row and then column, so this is the same cell as (0, 1, 0)
    // above.
    const FreeXl::Cell& fc = fx.sheets[0].cells[1][0];
    QCOMPARE(fc.type, freexlType);
    // Only the listed types have a value to compare; an empty cell (FREEXL_CELL_NULL) passes
    // through the chain with just its type checked. A pure date is compared by its first ten
    // characters, so "2024-02-29 00:00:00" gives "2024-02-29".
    if (xlrdType == XlError)
        ; // no value to compare
    else if (freexlType == FREEXL_CELL_INT || freexlType == FREEXL_CELL_DOUBLE)
        QCOMPARE(fc.number, expected.toDouble());
    else if (freexlType == FREEXL_CELL_SST_TEXT)
        QCOMPARE(fc.text, expected.toString());
    else if (freexlType == FREEXL_CELL_DATE)
        QCOMPARE(fc.text, expected.toString().left(10));
    else if (freexlType == FREEXL_CELL_DATETIME)
        QCOMPARE(fc.text, expected.toString());
    QCOMPARE(fx.sheets[0].cells[1][1].number, 7.0);
}

void TestXlsWriter::layoutOfCaptionGroupAndFooterRows()
{
    // After the caption and the kind come the decimals, the grid width in pixels (0 for none) and,
    // for two columns, a display format that replaces the one derived from kind and decimals.
    const QList<XlsColumn> columns = {
        column(QStringLiteral("Zaposleni"), XlsColumnKind::Text, 0, 287),
        column(QStringLiteral("Vreme"), XlsColumnKind::DateTime, 0, 120,
               XlsWriter::formatFromPattern(QStringLiteral("dd.mm.yyyy hh:mm AMPM"))),
        column(QStringLiteral("Radio sati"), XlsColumnKind::Integer, 0, 0),
        column(QStringLiteral("Redovni sati"), XlsColumnKind::Number, 2, 75,
               XlsWriter::formatFromPattern(QStringLiteral("#,##0.00;-#,##0.00;#,###.##"))),
        column(QStringLiteral("Uradjeno kom"), XlsColumnKind::Number, 3, 75),
    };
    const QString file = path(QStringLiteral("layout.xls"));
    XlsWriter w(columns, QStringLiteral("Pregled"));
    QVERIFY2(w.open(file), qPrintable(w.errorString()));
    // Only the first of five cells is added. endRow() has to fill the other four with styled
    // blanks, which the loop further down checks as XlBlank.
    w.beginRow(XlsRowKind::Group);
    w.addText(u"Zaposleni : Petar Petrović");
    w.endRow();
    w.beginRow();
    w.addText(u"Petar Petrović");
    w.addDateTime(QDate(2024, 5, 6), QTime(7, 0));
    w.addInteger(8);
    w.addNumber(7.5);
    // An unscaled integer with its count of decimals: 12500 with 3 decimals is 12.5, as read back
    // below.
    w.addDecimal(12500, 3);
    w.endRow();
    w.beginRow(XlsRowKind::Footer);
    // Cells are placed by the order of the add calls, so a column without a value needs its own
    // call. Without it 40000 would land in the text column.
    w.addEmpty();
    w.addInteger(40000); // a count of the time column: a number, not a day
    w.addInteger(8);
    w.addNumber(7.5);
    w.addDecimal(12500, 3);
    w.endRow();
    QVERIFY2(w.finish(), qPrintable(w.errorString()));
    QCOMPARE(w.sheetCount(), 1);
    // The writer's count covers the group, data and footer rows but not the caption, so the sheet
    // itself has four rows.
    QCOMPARE(w.rowCount(), qint64(3));

    const XlrdBook book = readWithXlrd(file);
    QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
    QVERIFY2(book.problems().isEmpty(), qPrintable(book.problems().join(u'\n')));
    const QJsonObject sheet = book.sheet(0);
    QCOMPARE(sheet[u"name"].toString(), QStringLiteral("Pregled"));
    QCOMPARE(sheet[u"rows"].toInt(), 4);
    QCOMPARE(sheet[u"cols"].toInt(), 5);
    // The pane is frozen below row 1, so the captions stay in view while the table scrolls.
    QVERIFY(sheet[u"frozen"].toBool());
    QCOMPARE(sheet[u"split"].toInt(), 1);

    // Widths follow the grid's pixels (7 pixels per character of Arial 10) where they are wider than what
    // the column shows; a caption or value wider than the grid's width (or Excel's default of 64 pixels)
    // widens its column.
    const QJsonArray widths = sheet[u"widths"].toArray();
    // Widths are stored in 1/256 of a character: 287 pixels / 7 = 41 characters, and 41 * 256 =
    // 10496. By the same sum the limits below are 64 pixels (2340) and 75 pixels (2743).
    QCOMPARE(widths.at(0).toInt(), 10496);
    QVERIFY(widths.at(2).toInt() > 2340); // "Radio sati" in bold is wider than the default
    QVERIFY(widths.at(3).toInt() > 2743); // "Redovni sati" is wider than 75 pixels

    // The style is checked in each of the five columns, not just in those holding a value, because
    // a band or border that stops at an empty cell would look broken.
    for (int c = 0; c < 5; ++c) {
        const QJsonObject caption = book.cell(0, 0, c);
        QCOMPARE(caption[u"t"].toInt(), int(XlText));
        QVERIFY(caption[u"b"].toBool());
        QCOMPARE(caption[u"fill"].toString(), QStringLiteral("C0C0C0"));
        QCOMPARE(caption[u"bottom"].toInt(), 1);
        // The group band covers the whole row; only its first cell holds text.
        const QJsonObject group = book.cell(0, 1, c);
        QCOMPARE(group[u"t"].toInt(), c == 0 ? int(XlText) : int(XlBlank));
        QVERIFY(group[u"b"].toBool());
        QCOMPARE(group[u"fill"].toString(), QStringLiteral("CCFFFF"));
        const QJsonObject data = book.cell(0, 2, c);
        QVERIFY(!data[u"b"].toBool());
        QVERIFY(data[u"fill"].isNull());
        const QJsonObject footer = book.cell(0, 3, c);
        QVERIFY(footer[u"b"].toBool());
        QCOMPARE(footer[u"fill"].toString(), QStringLiteral("FFFF99"));
        QCOMPARE(footer[u"top"].toInt(), 1);
    }
    QCOMPARE(book.cell(0, 0, 1)[u"v"].toString(), QStringLiteral("Vreme"));
    QCOMPARE(book.cell(0, 1, 0)[u"v"].toString(), QStringLiteral("Zaposleni : Petar Petrović"));
    QCOMPARE(book.cell(0, 2, 1)[u"f"].toString(), QStringLiteral("dd.mm.yyyy hh:mm AM/PM"));
    QCOMPARE(book.cell(0, 2, 1)[u"iso"].toString(), QStringLiteral("2024-05-06 07:00:00"));
    QCOMPARE(book.cell(0, 2, 2)[u"f"].toString(), QStringLiteral("0"));
    // The third section, the one for zero, is emptied by formatFromPattern(), so a zero shows as
    // nothing.
    QCOMPARE(book.cell(0, 2, 3)[u"f"].toString(), QStringLiteral("#,##0.00;-#,##0.00;"));
    QCOMPARE(book.cell(0, 2, 4)[u"f"].toString(), QStringLiteral("#,##0.000"));
    QCOMPARE(book.cell(0, 2, 4)[u"v"].toDouble(), 12.5);
    QCOMPARE(book.cell(0, 3, 0)[u"t"].toInt(), int(XlBlank));
    QCOMPARE(book.cell(0, 3, 1)[u"t"].toInt(), int(XlNumber));
    // The column's date-time format must not reach this cell: under it, 40000 would show as a day
    // in July 2009.
    QCOMPARE(book.cell(0, 3, 1)[u"f"].toString(), QStringLiteral("General"));
    QCOMPARE(book.cell(0, 3, 1)[u"v"].toDouble(), 40000.0);
    QCOMPARE(book.cell(0, 3, 2)[u"v"].toDouble(), 8.0);
    QCOMPARE(book.cell(0, 3, 3)[u"f"].toString(), QStringLiteral("#,##0.00;-#,##0.00;"));
    QCOMPARE(book.cell(0, 3, 4)[u"f"].toString(), QStringLiteral("#,##0.000"));

    const FreeXl::Book fx = m_freexl.read(file);
    QCOMPARE(fx.status, FREEXL_OK);
    QCOMPARE(fx.sheets[0].name, QStringLiteral("Pregled"));
    QCOMPARE(fx.sheets[0].cells[2][1].text, QStringLiteral("2024-05-06 07:00:00"));
    QCOMPARE(fx.sheets[0].cells[3][3].number, 7.5);
    // The second reader decides between date and number by the cell's format, so INT here confirms
    // that the footer count carries no date format.
    QCOMPARE(fx.sheets[0].cells[3][1].type, FREEXL_CELL_INT);
    QCOMPARE(fx.sheets[0].cells[3][1].number, 40000.0);
}

// Enough unique text to need many CONTINUE records, with strings split across record boundaries in both
// encodings, and repeated texts shared.
void TestXlsWriter::sharedStringsContinueAcrossRecords()
{
    const QString file = path(QStringLiteral("strings.xls"));
    const int rows = 3000;
    QStringList expected;
    const bool ok =
        writeXlsFile(file,
                     {column(u"Tekst"_qs, XlsColumnKind::Text), column(u"Ponovljen"_qs, XlsColumnKind::Text),
                      column(u"Broj"_qs, XlsColumnKind::Integer)},
                     QStringLiteral("Tekstovi"), [&](XlsWriter& w) {
                         for (int i = 0; i < rows; ++i) {
                             // Every third text is plain ASCII (stored one byte per character), the others
                             // UTF-16.
                             QString s = mixedText(i, 20 + i % 61);
                             // toLatin1() turns characters outside Latin-1 into '?', which are
                             // then replaced by 'x'. What remains fits one byte per character.
                             if (i % 3 == 0) s = QString::fromLatin1(s.toLatin1().replace('?', 'x'));
                             // A few texts of several thousand bytes: they straddle a record boundary.
                             if (i % 1000 == 500) s = mixedText(i, 3000 + i / 10);
                             // The texts are recorded while the rows are being written, so
                             // `expected` is complete only once writeXlsFile() has returned.
                             expected << s;
                             w.beginRow();
                             w.addText(s);
                             // Two texts alternate over all the rows. They add 3000 cell
                             // references but only two entries to the shared string table.
                             w.addText(i % 2 ? u"Đurđevdan" : u"Petar");
                             w.addInteger(i);
                             w.endRow();
                         }
                     });
    QVERIFY(ok);

    const XlrdBook book = readWithXlrd(file, rows + 1);
    QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
    QVERIFY2(book.problems().isEmpty(), qPrintable(book.problems().join(u'\n')));
    const QJsonObject st = book.structure();
    QVERIFY2(st[u"continues"].toInt() >= 20, qPrintable(QString::number(st[u"continues"].toInt())));
    // Unique strings are the 3000 generated texts, 3 captions and the 2 alternating texts, 3005 in
    // all. The total counts each use: two text cells in each of 3000 rows and the 3 captions,
    // 6003. The integer column adds to neither.
    QCOMPARE(st[u"sst_unique"].toInt(), rows + 3 + 2);
    QCOMPARE(st[u"sst_total"].toInt(), 2 * rows + 3);
    for (int i = 0; i < rows; ++i) {
        QCOMPARE(book.cell(0, i + 1, 0)[u"v"].toString(), expected[i]);
        QCOMPARE(book.cell(0, i + 1, 1)[u"v"].toString(), i % 2 ? u"Đurđevdan"_qs : u"Petar"_qs);
        QCOMPARE(book.cell(0, i + 1, 2)[u"v"].toDouble(), double(i));
    }

    const FreeXl::Book fx = m_freexl.read(file);
    QCOMPARE(fx.status, FREEXL_OK);
    // freexl reports the number of unique strings, so it must agree with the 3005 from the record
    // walk.
    QCOMPARE(fx.strings, unsigned(rows + 5));
    QCOMPARE(fx.sheets[0].rows, unsigned(rows + 1));
    for (int i = 0; i < rows; ++i) {
        QCOMPARE(fx.sheets[0].cells[i + 1][0].text, expected[i]);
        QCOMPARE(fx.sheets[0].cells[i + 1][1].text, i % 2 ? u"Đurđevdan"_qs : u"Petar"_qs);
    }
}

void TestXlsWriter::longTableContinuesOnNextSheet_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QList<int>>("sheetRows"); // rows of each sheet, caption rows included

    // An .xls sheet has 65536 rows, one of which is the caption, so 65535 data rows fill it. With
    // 70000 rows the second sheet gets 70000 - 65535 = 4465 and its caption, 4466. With 140000 the
    // third gets 140000 - 131070 = 8930 and its caption, 8931.
    QTest::newRow("exactly full") << 65535 << QList<int>{65536};
    QTest::newRow("one row more") << 65536 << QList<int>{65536, 2};
    QTest::newRow("70,000 rows") << 70000 << QList<int>{65536, 4466};
    QTest::newRow("three sheets") << 140000 << QList<int>{65536, 65536, 8931};
}

void TestXlsWriter::longTableContinuesOnNextSheet()
{
    QFETCH(int, rows);
    QFETCH(QList<int>, sheetRows);

    const QString file = path(QStringLiteral("long.xls"));
    XlsWriter w({column(u"Zaposleni"_qs, XlsColumnKind::Text, 0, 150),
                 column(u"Red"_qs, XlsColumnKind::Integer), column(u"Vreme"_qs, XlsColumnKind::DateTime)},
                QStringLiteral("Pregled po zaposlenima za period"));
    QVERIFY(w.open(file));
    const QDateTime start(QDate(2024, 1, 1), QTime(6, 0));
    for (int i = 0; i < rows; ++i) {
        // Every thousandth row is a group row, so rows of both kinds are counted against the sheet
        // limit.
        w.beginRow(i % 1000 == 0 ? XlsRowKind::Group : XlsRowKind::Data);
        w.addText(QStringLiteral("Radnik %1").arg(i / 1000));
        w.addInteger(i);
        w.addDateTime(start.addSecs(qint64(i) * 60));
        w.endRow();
    }
    QVERIFY2(w.finish(), qPrintable(w.errorString()));
    QCOMPARE(w.sheetCount(), sheetRows.size());

    // The checks below touch only the first two rows and the last row of a sheet, so the rows
    // fetched here must include those.
    const XlrdBook book = readWithXlrd(file, 3, 2);
    QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
    QVERIFY2(book.problems().isEmpty(), qPrintable(book.problems().join(u'\n')));
    QCOMPARE(book.sheetCount(), sheetRows.size());
    int first = 0; // input row of each sheet's first data row
    for (int s = 0; s < sheetRows.size(); ++s) {
        const QJsonObject sheet = book.sheet(s);
        QCOMPARE(sheet[u"rows"].toInt(), sheetRows[s]);
        const QString name = sheet[u"name"].toString();
        QVERIFY(name.size() <= 31);
        QCOMPARE(name, XlsWriter::sheetName(u"Pregled po zaposlenima za period"_qs, s + 1));
        // Each sheet repeats the caption row and carries on where the previous one stopped.
        QCOMPARE(book.cell(s, 0, 0)[u"v"].toString(), QStringLiteral("Zaposleni"));
        QVERIFY(book.cell(s, 0, 1)[u"b"].toBool());
        QCOMPARE(book.cell(s, 1, 1)[u"v"].toDouble(), double(first));
        const int lastRow = sheetRows[s] - 1;
        // Sheet row 1 holds input row `first`, so row r holds first + r - 1. On the second sheet
        // of the 70000-row case, `first` is 65535 and the last row is 4465, which gives input row
        // 69999.
        const int lastInput = first + lastRow - 1;
        QCOMPARE(book.cell(s, lastRow, 1)[u"v"].toDouble(), double(lastInput));
        // The expected time comes from the same addSecs() call as the written one. 140000 minutes
        // reach into April, so a change to summer time on the way moves both sides alike.
        QCOMPARE(book.cell(s, lastRow, 2)[u"iso"].toString(),
                 start.addSecs(qint64(lastInput) * 60).toString(u"yyyy-MM-dd HH:mm:ss"));
        first = lastInput + 1;
    }
    // Having walked all the sheets, the next input row must equal the number written: none was
    // lost or repeated at a sheet boundary.
    QCOMPARE(first, rows);
    // The title has 32 characters, one over the limit, so the first sheet loses its last letter.
    // On the second sheet " (2)" takes four places and leaves 27 for the title.
    QCOMPARE(book.sheet(0)[u"name"].toString(), QStringLiteral("Pregled po zaposlenima za perio"));
    if (sheetRows.size() > 1)
        QCOMPARE(book.sheet(1)[u"name"].toString(), QStringLiteral("Pregled po zaposlenima za p (2)"));

    const FreeXl::Book fx = m_freexl.read(file, 2);
    QCOMPARE(fx.status, FREEXL_OK);
    QCOMPARE(fx.sheets.size(), sheetRows.size());
    for (int s = 0; s < sheetRows.size(); ++s) {
        QCOMPARE(fx.sheets[s].rows, unsigned(sheetRows[s]));
        QCOMPARE(int(fx.sheets[s].cols), 3);
        QCOMPARE(fx.sheets[s].cells[0][2].text, QStringLiteral("Vreme"));
    }
}

void TestXlsWriter::tooLongTextIsCutWithMark()
{
    const QString file = path(QStringLiteral("long-text.xls"));
    // Slightly below the limit, this text must come back unchanged and must not be counted by
    // cutCells().
    const QString fits = mixedText(1, XlsWriter::MaxCellText - 2);
    QString tooLong = mixedText(2, 40000);
    // A surrogate pair straddling the cut is dropped whole, never halved.
    QString pairAtCut = QString(XlsWriter::MaxCellText - 2, u'x') + QStringLiteral("😀😀😀");
    XlsWriter w({column(u"Napomena"_qs, XlsColumnKind::Text)});
    QVERIFY(w.open(file));
    for (const QString& s : {fits, tooLong, pairAtCut})
        w.addRow(XlsRowKind::Data, {s});
    QVERIFY(w.finish());
    QCOMPARE(w.cutCells(), 2);

    const XlrdBook book = readWithXlrd(file);
    QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
    QVERIFY2(book.problems().isEmpty(), qPrintable(book.problems().join(u'\n')));
    QCOMPARE(book.cell(0, 1, 0)[u"v"].toString(), fits);
    const QString cut = book.cell(0, 2, 0)[u"v"].toString();
    // The mark counts towards the limit: the cut text is one unit shorter than the limit and the
    // ellipsis fills the last place.
    QCOMPARE(cut.size(), XlsWriter::MaxCellText);
    QVERIFY(cut.endsWith(QChar(0x2026)));
    // Without its mark, the cut text must be an exact beginning of the original.
    QVERIFY(tooLong.startsWith(cut.chopped(1)));
    const QString cutPair = book.cell(0, 3, 0)[u"v"].toString();
    QVERIFY(cutPair.size() <= XlsWriter::MaxCellText);
    // The cut leaves room for MaxCellText - 1 units and the mark. The last of those units would be
    // the first half of an emoji, so it goes too. What stays is the MaxCellText - 2 letters and
    // the mark, one unit below the limit.
    QCOMPARE(cutPair, QString(XlsWriter::MaxCellText - 2, u'x') + QChar(0x2026));

    // libfreexl 1.0.6 refuses texts that span more than two SST records (the format allows any number,
    // and xlrd and the record walk above read them), so it is not asked here.
}

void TestXlsWriter::emptyTableAndEmptyRows()
{
    const QList<XlsColumn> columns = {column(u"Zaposleni"_qs, XlsColumnKind::Text),
                                      column(u"Vreme"_qs, XlsColumnKind::Date)};
    const QString file = path(QStringLiteral("empty.xls"));
    // No row callback is given, so the table has captions only and must still be a valid workbook
    // with one row.
    QVERIFY(writeXlsFile(file, columns, u"Pregled"_qs, nullptr));
    XlrdBook book = readWithXlrd(file);
    QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
    QVERIFY2(book.problems().isEmpty(), qPrintable(book.problems().join(u'\n')));
    QCOMPARE(book.sheet(0)[u"rows"].toInt(), 1);
    QCOMPARE(book.cell(0, 0, 1)[u"v"].toString(), QStringLiteral("Vreme"));
    QCOMPARE(m_freexl.read(file).status, FREEXL_OK);

    // Rows whose cells are all empty keep their place, in the middle and at the end of the table.
    const QString rowsFile = path(QStringLiteral("empty-rows.xls"));
    // Below the caption, row 1 is full, row 2 holds two nulls, row 3 has fewer values than
    // columns, and row 4 is opened and closed without a cell. Finding "Ivan" at row 3 shows that
    // the empty row before it was not dropped.
    QVERIFY(writeXlsFile(rowsFile, columns, u"Pregled"_qs, [](XlsWriter& w) {
        w.addRow(XlsRowKind::Data, {u"Ana"_qs, QDate(2024, 1, 2)});
        w.addRow(XlsRowKind::Data, {QVariant(), QVariant()});
        w.addRow(XlsRowKind::Data, {u"Ivan"_qs});
        w.beginRow();
        w.endRow();
    }));
    book = readWithXlrd(rowsFile);
    QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
    QVERIFY2(book.problems().isEmpty(), qPrintable(book.problems().join(u'\n')));
    QCOMPARE(book.cell(0, 3, 0)[u"v"].toString(), QStringLiteral("Ivan"));
    // A column for which addRow() got no value is left empty.
    QCOMPARE(book.cell(0, 3, 1)[u"t"].toInt(), int(XlEmpty));
    QCOMPARE(book.cell(0, 2, 0)[u"t"].toInt(), int(XlEmpty));
    const FreeXl::Book fx = m_freexl.read(rowsFile);
    QCOMPARE(fx.status, FREEXL_OK);
    QCOMPARE(fx.sheets[0].cells[3][0].text, QStringLiteral("Ivan"));
}

void TestXlsWriter::excelSerials_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<double>("serial");
    // A null time counts as midnight, so the serial is a whole number; day 1 is 1 January 1900.
    QTest::newRow("first day") << QDate(1900, 1, 1) << QTime() << 1.0;
    // Excel gives serial 60 to 29 February 1900, a day that never existed. Serials therefore jump
    // from 59 to 61 here, and each later one is one higher than a true count of days.
    QTest::newRow("last day before the missing leap day") << QDate(1900, 2, 28) << QTime() << 59.0;
    QTest::newRow("after the missing leap day") << QDate(1900, 3, 1) << QTime() << 61.0;
    QTest::newRow("2024") << QDate(2024, 1, 1) << QTime() << 45292.0;
    // The time is the fraction of the day, so noon adds 0.5.
    QTest::newRow("noon") << QDate(2024, 1, 1) << QTime(12, 0) << 45292.5;
    QTest::newRow("last day") << QDate(9999, 12, 31) << QTime() << 2958465.0;
    // Dates outside 1900 to 9999 have no serial, and the function says so with NaN.
    QTest::newRow("before 1900") << QDate(1899, 12, 31) << QTime() << std::nan("");
    QTest::newRow("after 9999") << QDate(10000, 1, 1) << QTime() << std::nan("");
}

void TestXlsWriter::excelSerials()
{
    QFETCH(QDate, date);
    QFETCH(QTime, time);
    QFETCH(double, serial);
    const double got = XlsWriter::excelSerial(date, time);
    // NaN does not equal itself, so the rows without a serial are tested with isnan().
    if (std::isnan(serial))
        QVERIFY(std::isnan(got));
    else
        QCOMPARE(got, serial);
}

void TestXlsWriter::sheetNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << u"Pregled"_qs << 1 << u"Pregled"_qs;
    QTest::newRow("second") << u"Pregled"_qs << 2 << u"Pregled (2)"_qs;
    // Excel does not allow these characters in a sheet name. Each one becomes a single underscore,
    // so the length does not change.
    QTest::newRow("refused characters") << u"a/b:c*d?e[f]g\\h"_qs << 1 << u"a_b_c_d_e_f_g_h"_qs;
    QTest::newRow("cut to 31") << QString(40, u'Š') << 1 << QString(31, u'Š');
    // The number is never cut: " (12)" takes 5 of the 31 places, and 26 remain for the name.
    QTest::newRow("cut before the number") << QString(40, u'a') << 12 << QString(26, u'a') + u" (12)"_qs;
    // Excel refuses a sheet name that starts or ends with an apostrophe.
    QTest::newRow("quotes at the ends") << u"'Kelmora'"_qs << 1 << u"Kelmora"_qs;
    // Removing the apostrophes exposes blanks at the ends, which must go as well, so one pass for
    // each kind in a fixed order may not be enough.
    QTest::newRow("blanks inside quotes") << u"' Kelmora '"_qs << 1 << u"Kelmora"_qs;
    // The name has 32 characters, and cutting it to 31 leaves the apostrophe at the end. The ends
    // must therefore be cleaned after the cut as well.
    QTest::newRow("cut leaves an apostrophe") << QString(30, u'a') + u"'b"_qs << 1 << QString(30, u'a');
    // With " (2)" there are 27 places, so the cut ends on the blank. It is removed before the
    // number is added, otherwise two blanks would stand there.
    QTest::newRow("cut leaves a blank")
        << QString(26, u'a') + u" b"_qs << 2 << QString(26, u'a') + u" (2)"_qs;
    QTest::newRow("empty") << QString() << 1 << u"Sheet1"_qs;
    // Excel keeps the name "History" for itself in any letter case, so an underscore is added.
    QTest::newRow("reserved") << u"history"_qs << 1 << u"history_"_qs;
}

void TestXlsWriter::sheetNames()
{
    QFETCH(QString, name);
    QFETCH(int, number);
    QFETCH(QString, expected);
    QCOMPARE(XlsWriter::sheetName(name, number), expected);
}

void TestXlsWriter::formatsFromDisplayPatterns_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");
    // The zero section has only optional digits, and Excel would show a zero under it as a lone
    // decimal point. The section is emptied but its semicolon stays: without it, zeros would take
    // the first section and show 0.00.
    QTest::newRow("hours") << u"#,##0.00;-#,##0.00;#,###.##"_qs << u"#,##0.00;-#,##0.00;"_qs;
    QTest::newRow("money") << u"###,###,##0.00;-###,###,##0.00;###,###,###.##"_qs
                           << u"###,###,##0.00;-###,###,##0.00;"_qs;
    // A single section with optional decimals has no zero section to empty and passes unchanged.
    QTest::newRow("quantity") << u"#,##0.###"_qs << u"#,##0.###"_qs;
    QTest::newRow("time stamp") << u"dd.mm.yyyy hh:mm AMPM"_qs << u"dd.mm.yyyy hh:mm AM/PM"_qs;
    // Minutes written as nn become mm, which Excel reads as minutes when it follows the hours and
    // as months elsewhere.
    QTest::newRow("minutes as nn") << u"hh:nn"_qs << u"hh:mm"_qs;
    QTest::newRow("none") << QString() << u"General"_qs;
}

void TestXlsWriter::formatsFromDisplayPatterns()
{
    QFETCH(QString, pattern);
    QFETCH(QString, expected);
    QCOMPARE(XlsWriter::formatFromPattern(pattern), expected);
}

// LibreOffice is not needed; when it is installed it must read the file as well.
void TestXlsWriter::libreOfficeOpensTheFile()
{
    QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    // Some installations provide the program under the second name only.
    if (office.isEmpty()) office = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
    if (office.isEmpty()) QSKIP("LibreOffice is not installed");

    const QString file = path(QStringLiteral("office.xls"));
    QVERIFY(writeXlsFile(
        file, {column(u"Zaposleni"_qs, XlsColumnKind::Text), column(u"Sati"_qs, XlsColumnKind::Number)},
        u"Pregled"_qs, [](XlsWriter& w) {
            w.addRow(XlsRowKind::Data, {u"Đorđe"_qs, 7.5});
        }));
    QProcess p;
    // The converter names its output after the input file, so office.xls becomes office.csv in the
    // test's folder.
    p.start(office, {QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("csv"),
                     QStringLiteral("--outdir"), m_dir->path(), file});
    // Starting an office suite can be slow, hence two minutes. The call also returns false when
    // the program could not be started at all.
    QVERIFY(p.waitForFinished(120000));
    QFile csv(path(QStringLiteral("office.csv")));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(csv.readAll());
    QVERIFY2(text.contains(u"Zaposleni") && text.contains(u"7.5"), qPrintable(text));
}

// This main sets up a QCoreApplication only, so the tests run without a display. The moc file is
// included below because the Q_OBJECT class is declared in this source file, not in a header.
QTEST_GUILESS_MAIN(TestXlsWriter)
#include "tst_xlswriter.moc"
