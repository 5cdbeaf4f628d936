// Stored passwords: salted PBKDF2 hashes, recognition of passwords kept as typed, verification.
#include "access/core/PasswordHash.h"

#include <QtTest>

using namespace kel;

// Qt Test runs the private slots in order and feeds a slot from its _data twin, one call per row.
// Most hashes here are made with 1000 iterations, the lowest count the recognition rows accept, so
// a smaller number would turn them into plain text.
class TestPasswordHash : public QObject
{
    Q_OBJECT

private slots:
    void hashIsSaltedAndNeverThePassword();
    void verifiesOnlyTheRightPassword_data();
    void verifiesOnlyTheRightPassword();
    void emptyNeverMatches_data();
    void emptyNeverMatches();
    void recognisesHashes_data();
    void recognisesHashes();
    void storedIterationCountIsUsed();
    void defaultHashFitsTheColumn();
};

void TestPasswordHash::hashIsSaltedAndNeverThePassword()
{
    const QString a = hashPassword(QStringLiteral("tajna"), 1000);
    const QString b = hashPassword(QStringLiteral("tajna"), 1000);
    QVERIFY(a != QLatin1String("tajna"));
    QVERIFY(!a.contains(QLatin1String("tajna")));
    QVERIFY(a != b); // a fresh salt each time
    QVERIFY(isPasswordHash(a));
    // Both texts differ yet verify, so the salt has to be read back from the stored text.
    QVERIFY(verifyPassword(QStringLiteral("tajna"), a));
    QVERIFY(verifyPassword(QStringLiteral("tajna"), b));
}

void TestPasswordHash::verifiesOnlyTheRightPassword_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("matches");
    QTest::addColumn<bool>("legacy");

    // The letters outside ASCII check that hashing and verifying turn text into bytes the same
    // way.
    const QString h = hashPassword(QStringLiteral("Šifra-čćđ 20"), 1000);
    QTest::newRow("hash, right") << h << QStringLiteral("Šifra-čćđ 20") << true << false;
    QTest::newRow("hash, other case") << h << QStringLiteral("šifra-čćđ 20") << false << false;
    QTest::newRow("hash, trailing space") << h << QStringLiteral("Šifra-čćđ 20 ") << false << false;
    QTest::newRow("hash, prefix") << h << QStringLiteral("Šifra") << false << false;
    // Once the stored text is recognised as a hash, verification must not fall back to comparing
    // it as plain text, or typing the stored text itself would match.
    QTest::newRow("hash, typed the hash") << h << h << false << false;
    // The legacy flag tells how the password is stored, not whether it matched, so the wrong plain
    // rows below expect true as well.
    QTest::newRow("plain, right") << QStringLiteral("lozinka1") << QStringLiteral("lozinka1") << true << true;
    QTest::newRow("plain, wrong") << QStringLiteral("lozinka1") << QStringLiteral("lozinka2") << false
                                  << true;
    QTest::newRow("plain, longer") << QStringLiteral("lozinka1") << QStringLiteral("lozinka12") << false
                                   << true;
    QTest::newRow("plain, trailing space")
        << QStringLiteral("abc") << QStringLiteral("abc ") << false << true;
    // A damaged hash is no hash: it is compared as typed text, which nobody types.
    QString damaged = h;
    damaged.chop(4);
    QTest::newRow("damaged hash") << damaged << QStringLiteral("Šifra-čćđ 20") << false << true;
}

void TestPasswordHash::verifiesOnlyTheRightPassword()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, matches);
    QFETCH(bool, legacy);
    // Starts as the opposite of the expected value, so the last check fails if verifyPassword
    // leaves the flag unwritten.
    bool isLegacy = !legacy;
    QCOMPARE(verifyPassword(typed, stored, &isLegacy), matches);
    QCOMPARE(isLegacy, legacy);
}

void TestPasswordHash::emptyNeverMatches_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::newRow("null stored, empty typed") << QString() << QString();
    QTest::newRow("empty stored, empty typed") << QStringLiteral("") << QStringLiteral("");
    QTest::newRow("null stored, typed") << QString() << QStringLiteral("x");
    QTest::newRow("plain stored, empty typed") << QStringLiteral("x") << QString();
    // Whatever hashPassword makes of an empty password, typing nothing must not match it.
    QTest::newRow("hash of empty, empty typed") << hashPassword(QString(), 1000) << QString();
}

void TestPasswordHash::emptyNeverMatches()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    // Starts as true, so the check for empty stored text shows that the flag was really cleared.
    bool legacy = true;
    QVERIFY(!verifyPassword(typed, stored, &legacy));
    if (stored.isEmpty()) QVERIFY(!legacy); // nothing to upgrade
}

void TestPasswordHash::recognisesHashes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isHash");
    const QString h = hashPassword(QStringLiteral("x"), 1000);
    // The four parts are scheme, iteration count, salt and hash. Most bad rows below spoil one
    // part and keep the rest valid, so a failing row points at one rule.
    const QStringList parts = h.split(QLatin1Char('$'));
    QTest::newRow("hash") << h << true;
    QTest::newRow("plain") << QStringLiteral("pbkdf2-sha256") << false;
    QTest::newRow("other scheme") << QStringLiteral("md5$") + parts.mid(1).join(QLatin1Char('$')) << false;
    // 999 is one below the count in the accepted row, which pins the lower limit at 1000.
    QTest::newRow("few iterations") << QStringList{parts[0], QStringLiteral("999"), parts[2], parts[3]}.join(
                                           QLatin1Char('$'))
                                    << false;
    // QString's number parsing accepts a leading plus, so a successful conversion alone is not
    // enough to accept the count.
    QTest::newRow("signed iterations")
        << QStringList{parts[0], QStringLiteral("+1000"), parts[2], parts[3]}.join(QLatin1Char('$')) << false;
    // AAAA is valid base64 but decodes to only three bytes, so the salt's length is what fails.
    QTest::newRow("short salt") << QStringList{parts[0], parts[1], QStringLiteral("AAAA"), parts[3]}.join(
                                       QLatin1Char('$'))
                                << false;
    // Swapping two characters keeps the length. Qt's default base64 decoding skips characters
    // outside the alphabet, so they need an explicit check.
    QTest::newRow("bad base64") << QStringList{parts[0], parts[1], parts[2],
                                               QString(parts[3]).replace(0, 2, QStringLiteral("**"))}
                                       .join(QLatin1Char('$'))
                                << false;
    QTest::newRow("extra part") << h + QStringLiteral("$x") << false;
    QTest::newRow("empty") << QString() << false;
}

void TestPasswordHash::recognisesHashes()
{
    QFETCH(QString, text);
    QFETCH(bool, isHash);
    QCOMPARE(isPasswordHash(text), isHash);
}

void TestPasswordHash::storedIterationCountIsUsed()
{
    // A hash made with a different count than today's default still verifies: the count travels with it.
    const QString h = hashPassword(QStringLiteral("pw"), 1234);
    QVERIFY(h.startsWith(QLatin1String("pbkdf2-sha256$1234$")));
    QVERIFY(verifyPassword(QStringLiteral("pw"), h));
    // Changing the stored count changes the result.
    QString other = h;
    other.replace(QLatin1String("$1234$"), QLatin1String("$1235$"));
    // Still a well-formed hash, so the mismatch below comes from deriving with 1235 rounds and not
    // from the plain text fallback.
    QVERIFY(isPasswordHash(other));
    QVERIFY(!verifyPassword(QStringLiteral("pw"), other));
}

void TestPasswordHash::defaultHashFitsTheColumn()
{
    // Without a second argument the count is kPasswordIterations. A value with more digits
    // lengthens the stored text, which has to stay within 128 characters.
    const QString h = hashPassword(QStringLiteral("twenty-characters-pw"));
    QVERIFY(h.startsWith(QStringLiteral("pbkdf2-sha256$%1$").arg(kPasswordIterations)));
    QVERIFY2(h.size() <= 128, qPrintable(QString::number(h.size())));
    QVERIFY(verifyPassword(QStringLiteral("twenty-characters-pw"), h));
}

QTEST_GUILESS_MAIN(TestPasswordHash)
#include "tst_passwordhash.moc"
