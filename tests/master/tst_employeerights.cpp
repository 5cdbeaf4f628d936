// The rights check made before an employee is saved: nobody changes his own flags, and only a
// supervisor grants or takes P3.
#include "master/core/Employees.h"

#include <QtTest>

using namespace kel;

Q_DECLARE_METATYPE(kel::RightsFlags)
Q_DECLARE_METATYPE(kel::RightsProblem)

class TestEmployeeRights : public QObject
{
    Q_OBJECT

private slots:
    void rightsChange_data()
    {
        QTest::addColumn<RightsFlags>("stored");
        QTest::addColumn<RightsFlags>("wanted");
        QTest::addColumn<bool>("own");
        QTest::addColumn<bool>("supervisor");
        QTest::addColumn<RightsProblem>("problem");
        const RightsFlags none{0, 0, 0};
        QTest::newRow("nothing changed, own row")
            << RightsFlags{1, 1, 1} << RightsFlags{1, 1, 1} << true << true << RightsProblem::None;
        QTest::newRow("P1 given by a non-supervisor")
            << none << RightsFlags{1, 0, 0} << false << false << RightsProblem::None;
        QTest::newRow("own P1 taken")
            << RightsFlags{1, 1, 0} << RightsFlags{0, 1, 0} << true << false << RightsProblem::OwnRights;
        QTest::newRow("own P3 taken by a supervisor")
            << RightsFlags{0, 1, 1} << RightsFlags{0, 1, 0} << true << true << RightsProblem::OwnRights;
        QTest::newRow("P3 given by a non-supervisor")
            << none << RightsFlags{0, 0, 1} << false << false << RightsProblem::P3NotHeld;
        QTest::newRow("P3 taken by a non-supervisor")
            << RightsFlags{0, 0, 1} << none << false << false << RightsProblem::P3NotHeld;
        QTest::newRow("P3 given by a supervisor")
            << none << RightsFlags{0, 0, 1} << false << true << RightsProblem::None;
        // A new row (nothing stored) with rights already ticked is checked like a change.
        QTest::newRow("new row with P3, non-supervisor")
            << none << RightsFlags{1, 1, 1} << false << false << RightsProblem::P3NotHeld;
    }
    void rightsChange()
    {
        QFETCH(RightsFlags, stored);
        QFETCH(RightsFlags, wanted);
        QFETCH(bool, own);
        QFETCH(bool, supervisor);
        QFETCH(RightsProblem, problem);
        QCOMPARE(checkRightsChange(stored, wanted, own, supervisor), problem);
    }

    // A password is set by P2, but the password of a user who has (or gets) P3 only by a supervisor: else
    // a P2 user could set the supervisor's password and log in as him.
    void passwordChange_data()
    {
        QTest::addColumn<RightsFlags>("stored");
        QTest::addColumn<RightsFlags>("wanted");
        QTest::addColumn<bool>("supervisor");
        QTest::addColumn<RightsProblem>("problem");
        const RightsFlags none{0, 0, 0};
        const RightsFlags p3{0, 0, 1};
        QTest::newRow("worker's password by P2") << none << none << false << RightsProblem::None;
        QTest::newRow("supervisor's password by P2") << p3 << p3 << false << RightsProblem::P3Password;
        QTest::newRow("supervisor's password by a supervisor") << p3 << p3 << true << RightsProblem::None;
        QTest::newRow("P3 taken away with the password by P2")
            << p3 << none << false << RightsProblem::P3NotHeld;
    }
    void passwordChange()
    {
        QFETCH(RightsFlags, stored);
        QFETCH(RightsFlags, wanted);
        QFETCH(bool, supervisor);
        QFETCH(RightsProblem, problem);
        QCOMPARE(checkRightsChange(stored, wanted, false, supervisor, true), problem);
    }

    void problemTexts()
    {
        QCOMPARE(rightsProblemText(RightsProblem::OwnRights),
                 QStringLiteral("Ne mozete menjati sopstvena prava!"));
        QCOMPARE(rightsProblemText(RightsProblem::P3NotHeld),
                 QStringLiteral("Pravo P3 moze da dodeli ili oduzme samo korisnik koji ga ima!"));
        QVERIFY(rightsProblemText(RightsProblem::None).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestEmployeeRights)
#include "tst_employeerights.moc"
