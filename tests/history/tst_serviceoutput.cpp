// Reading the server's answers to a query for a backup's or restore's output: the lines, and whether the
// output has ended. The server puts its sign that more is to come (the wait ran out, nothing ready yet)
// after the empty line of such an answer, so an empty line alone must not end the reading. Needs no
// server: the answers are built here byte by byte.
#include "history/core/DatabaseBackup.h"

#include <ibase.h>

#include <QtTest>

using namespace kel;

namespace
{

QByteArray line(const QByteArray& text)
{
    QByteArray b;
    b.append(char(isc_info_svc_line));
    b.append(char(text.size() & 0xff));
    b.append(char((text.size() >> 8) & 0xff));
    return b + text;
}

QByteArray tag(int t)
{
    return QByteArray(1, char(t));
}

} // namespace

class TestServiceOutput : public QObject
{
    Q_OBJECT

private slots:
    void answersAreRead_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("ended");
        const QByteArray end = tag(isc_info_end);
        QTest::addRow("a line") << line("gbak: writing data for table ZAPOSLENI") + end
                                << QStringList{"gbak: writing data for table ZAPOSLENI"} << false;
        QTest::addRow("the end") << line("") + end << QStringList{} << true;
        QTest::addRow("the wait ran out")
            << line("") + tag(isc_info_svc_timeout) + end << QStringList{} << false;
        QTest::addRow("nothing ready yet")
            << line("") + tag(isc_info_data_not_ready) + end << QStringList{} << false;
        QTest::addRow("a line, then the wait ran out")
            << line("gbak: 40 records written") + tag(isc_info_svc_timeout) + end
            << QStringList{"gbak: 40 records written"} << false;
        QTest::addRow("no room for the rest")
            << line("ab") + tag(isc_info_truncated) + end << QStringList{"ab"} << false;
        QTest::addRow("a line longer than the answer")
            << QByteArray::fromHex("3e0a00") + "abc" << QStringList{} << false;
        QTest::addRow("a length cut off") << QByteArray::fromHex("3e05") << QStringList{} << false;
        QTest::addRow("nothing") << end << QStringList{} << false;
        QTest::addRow("UTF-8") << line("Đorđe") + line("") + end << QStringList{"Đorđe"} << true;
    }
    void answersAreRead()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QStringList, lines);
        QFETCH(bool, ended);
        const auto out = DatabaseBackup::readOutput(
            reinterpret_cast<const unsigned char*>(answer.constData()), std::size_t(answer.size()));
        QCOMPARE(out.lines, lines);
        QCOMPARE(out.ended, ended);
    }
};

QTEST_GUILESS_MAIN(TestServiceOutput)
#include "tst_serviceoutput.moc"
