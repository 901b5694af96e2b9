// The system's keyring through the keyring seam: a password kept, found, replaced and
// forgotten in a real Secret Service (with_keyring.sh starts one of the test's own); and,
// where no D-Bus session answers, every call says so instead of failing silently or waiting.

#include "platform/Keyring.h"

#include <QtTest>

namespace {

QString expected()
{
    return qEnvironmentVariable("TAVORINE_TEST_KEYRING");
}

} // namespace

class TestKeyring : public QObject
{
    Q_OBJECT

private slots:
    void keepsFindsAndForgets_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::newRow("plain") << "https://dav.example.org/ann/contacts/" << "ann" << "secret words";
        QTest::newRow("beyond ASCII") << "https://dav.example.org/żółw/" << "Zoë" << "pässwörd 🔑 \"quoted\"";
        QTest::newRow("no user") << "http://127.0.0.1:5232/contacts/" << "" << "x";
    }
    void keepsFindsAndForgets()
    {
        if (expected() != QLatin1String("reachable"))
            QSKIP("Run through tests/platform/with_keyring.sh, which starts a Secret Service of the test's own");
        QFETCH(QString, address);
        QFETCH(QString, user);
        QFETCH(QString, password);
        SystemKeyring keyring;
        QVERIFY(keyring.reachable());
        QCOMPARE(keyring.lookUp(address, user).status, Keyring::Found::Missing);
        QCOMPARE(keyring.store(address, user, "first"), QString());
        QCOMPARE(keyring.store(address, user, password), QString()); // replaces, never adds a second
        const Keyring::Found found = keyring.lookUp(address, user);
        QCOMPARE(found.status, Keyring::Found::Password);
        QCOMPARE(found.password, password);
        // Another user, or another address, has a password of its own.
        QCOMPARE(keyring.lookUp(address, user + "x").status, Keyring::Found::Missing);
        QCOMPARE(keyring.lookUp(address + "x", user).status, Keyring::Found::Missing);
        QCOMPARE(keyring.forget(address, user), QString());
        QCOMPARE(keyring.lookUp(address, user).status, Keyring::Found::Missing);
        QCOMPARE(keyring.forget(address, user), QString()); // nothing left to forget is no error
    }

    void unreachableKeyringSaysSo()
    {
        if (expected() != QLatin1String("unreachable"))
            QSKIP("Run with TAVORINE_TEST_KEYRING=unreachable and a D-Bus session address that leads nowhere");
        SystemKeyring keyring;
        QVERIFY(!keyring.reachable());
        const Keyring::Found found = keyring.lookUp("https://dav.example.org/", "ann");
        QCOMPARE(found.status, Keyring::Found::Unreachable);
        QVERIFY2(found.error.startsWith("The keyring did not answer: "), qPrintable(found.error));
        QVERIFY(keyring.store("https://dav.example.org/", "ann", "secret").startsWith("The keyring did not answer: "));
    }
};

QTEST_GUILESS_MAIN(TestKeyring)
#include "test_keyring.moc"
