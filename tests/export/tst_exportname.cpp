// The name of an export from the window caption, and the choice of a free name in the folder.
#include "export/core/ExportName.h"

#include <QSet>
#include <QTest>

using namespace kel;

// Covers the two steps that give an export its name. exportBaseName() turns a window caption into
// a usable file name, and chooseExportName() then looks for a free name starting from such a base,
// asking before an existing file is replaced. Both are tested without a disk or a dialog: the
// existing files and the user's answers come from the data rows, and the questions asked are
// recorded and compared too.
class TestExportName : public QObject
{
    Q_OBJECT
private slots:
    void baseName_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("allRows");
        QTest::addColumn<QString>("name");
        const QString user = QStringLiteral("Kelmora. Korisnik: Radnik 1");
        // The full stop and the spaces each become an underscore and the colon disappears, so ". "
        // gives two underscores but ": " gives one.
        QTest::newRow("logged in") << user << true << QStringLiteral("Kelmora__Korisnik_Radnik_1");
        // The suffix for selected rows follows the cleaned caption directly, with no underscore
        // between them.
        QTest::newRow("selected rows")
            << user << false << QStringLiteral("Kelmora__Korisnik_Radnik_1Selektovani");
        QTest::newRow("logged out") << QStringLiteral("Kelmora") << true << QStringLiteral("Kelmora");
        QTest::newRow("removed characters")
            << QStringLiteral("a,b/c>d<e:f") << true << QStringLiteral("abcdef");
        // A path can never be formed: separators are removed or replaced, dots replaced.
        QTest::newRow("path attempt") << QStringLiteral("../../etc/x") << true << QStringLiteral("____etcx");
        // Unlike the characters of the row "removed characters", these are replaced one for one,
        // so the length stays the same.
        QTest::newRow("characters no file system takes")
            << QStringLiteral("a\\b*c?d\"e|f") << true << QStringLiteral("a_b_c_d_e_f");
        // Tab, line feed, 0x7f and 0x85 each give one underscore. The last two lie outside the
        // range below 0x20, so a test for that range alone would miss them.
        QTest::newRow("control characters") << (QStringLiteral("a") + QChar(u'\t') + QChar(u'\n') +
                                                QChar(0x7f) + QChar(0x85) + QStringLiteral("b"))
                                            << true << QStringLiteral("a____b");
        QTest::newRow("letters of the language stay")
            << QString::fromUtf8("Kelmora. Korisnik: Đorđe Šćekić") << true
            << QString::fromUtf8("Kelmora__Korisnik_Đorđe_Šćekić");
        QTest::newRow("empty caption") << QString() << true << QStringLiteral("Kelmora");
        // The fallback name is for a result that would be empty. Here the suffix already fills it,
        // so "Kelmora" is not put in front.
        QTest::newRow("empty caption, selected") << QString() << false << QStringLiteral("Selektovani");
        // The caption is not empty, but nothing is left of it after the removal, so emptiness has
        // to be judged on the cleaned text.
        QTest::newRow("only removed characters")
            << QStringLiteral(":/,") << true << QStringLiteral("Kelmora");
    }
    void baseName()
    {
        QFETCH(QString, caption);
        QFETCH(bool, allRows);
        QFETCH(QString, name);
        QCOMPARE(exportBaseName(caption, allRows), name);
    }

    // The loop over the names: which files exist, what the user answers, where it ends.
    void choice_data()
    {
        QTest::addColumn<QString>("base");
        // The number of the first name tried: 0 is the base itself, 1 is the base with "_1", and
        // so on.
        QTest::addColumn<int>("start");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("replaces");
        QTest::addColumn<QStringList>("asked");
        const QString u = QStringLiteral("Kelmora__Korisnik_Radnik_1");
        const QString s = u + QStringLiteral("Selektovani");
        QTest::newRow("free") << u << 0 << QStringList() << QList<bool>() << u << false << QStringList();
        // Files are looked up with ".xls", while the question and the result carry the bare name.
        // A Yes ends the search on that name and sets replaces.
        QTest::newRow("exists, Yes") << u << 0 << QStringList{u + ".xls"} << QList<bool>{true} << u << true
                                     << QStringList{u};
        QTest::newRow("exists, No") << u << 0 << QStringList{u + ".xls"} << QList<bool>{false} << u + "_1"
                                    << false << QStringList{u};
        // Each No moves on by one number: the base, _1 and _2 exist and are refused, and _3 is
        // free, so it is taken without a question.
        QTest::newRow("numbered names keep user and suffix")
            << s << 0 << QStringList{s + ".xls", s + "_1.xls", s + "_2.xls"}
            << QList<bool>{false, false, false} << s + "_3" << false << QStringList{s, s + "_1", s + "_2"};
        // Only the exact candidate names count. The other two files share part of the name but
        // never match a candidate, so _1 is free.
        QTest::newRow("another user's numbered file is not asked about")
            << u << 0 << QStringList{u + ".xls", "Kelmora_1.xls", "Kelmora__Korisnik_Radnik_2_1.xls"}
            << QList<bool>{false} << u + "_1" << false << QStringList{u};
        QTest::newRow("No, then Yes on a numbered one")
            << u << 0 << QStringList{u + ".xls", u + "_1.xls"} << QList<bool>{false, true} << u + "_1" << true
            << QStringList{u, u + "_1"};
        // With start 1 the base is neither looked up nor asked about, although it exists. The
        // search begins at _1, which is refused, and ends at _2.
        QTest::newRow("starting after a name that could not be replaced")
            << u << 1 << QStringList{u + ".xls", u + "_1.xls"} << QList<bool>{false} << u + "_2" << false
            << QStringList{u + "_1"};
        QTest::newRow("logged out") << "Kelmora" << 0 << QStringList{"Kelmora.xls"} << QList<bool>{false}
                                    << "Kelmora_1" << false << QStringList{"Kelmora"};
        // The number is added to the whole base. An underscore already in it is not taken for the
        // start of an earlier number, which would give a_1.
        QTest::newRow("a name with an underscore is not cut")
            << "a_b" << 0 << QStringList{"a_b.xls"} << QList<bool>{false} << "a_b_1" << false
            << QStringList{"a_b"};
    }
    void choice()
    {
        QFETCH(QString, base);
        QFETCH(int, start);
        QFETCH(QStringList, existing);
        QFETCH(QList<bool>, answers);
        QFETCH(QString, name);
        QFETCH(bool, replaces);
        QFETCH(QStringList, asked);
        const QSet<QString> files(existing.begin(), existing.end());
        QStringList questions;
        const ExportNameChoice c = chooseExportName(
            base, start, [&](const QString& f) { return files.contains(f); },
            [&](const QString& n) {
                // The question is recorded before the answer is looked up, so size() - 1 is the
                // index of this question's own answer.
                questions << n;
                // Past the end of the list the answer is No. One question too many therefore shows
                // up as a difference in the recorded questions, not as a read outside the list.
                return answers.value(questions.size() - 1, false);
            });
        QCOMPARE(c.name, name);
        QCOMPARE(c.replaces, replaces);
        QCOMPARE(questions, asked);
    }
};

QTEST_GUILESS_MAIN(TestExportName)
#include "tst_exportname.moc"
