// tavorine --sync without --password-command, in a Secret Service of the test's own
// (tests/platform/with_keyring.sh): the password that the window kept for the address book
// and user is used, and with none kept the command says what to give, and asks nothing.

#include "BookFixture.h"
#include "DavServers.h"
#include "ProgramRun.h"

#include "platform/Keyring.h"

#include <QtTest>

class TestSyncKeptPassword : public QObject
{
    Q_OBJECT

private slots:
    void commandLineTakesTheKeptPassword()
    {
        if (qEnvironmentVariable("TAVORINE_TEST_KEYRING") != QLatin1String("reachable"))
            QSKIP("Run through tests/platform/with_keyring.sh, which starts a Secret Service of the test's own");
        DavServer server(DavServer::Radicale);
        QCOMPARE(server.start(), QString());
        QVERIFY(server.makeAddressBook("contacts"));
        const QString addressBook = server.addressBookUrl("contacts");
        QTemporaryDir folder;
        writeBookFile(folder.path(), bookFileBytes({{"Ann", "Ann address", "Ann notes", "Ann phones"}}));
        SystemKeyring keyring;
        QCOMPARE(keyring.store(addressBook, server.user(), DavServer::password()), QString());

        // Set up with the address book and user, and synced again with the settings kept.
        for (const QStringList &arguments : {QStringList{"--sync", addressBook, "--user", server.user()}, QStringList{"--sync"}}) {
            const Run run = runProgram(arguments + QStringList{"--book", folder.path()}, folder.path());
            QVERIFY2(run.exitCode == 0, qPrintable(run.err));
            QVERIFY2(run.out.startsWith("In the book: "), qPrintable(run.out));
        }
        QVERIFY(!readFileBytes(QDir(folder.path()).filePath("PhoneBook.sync")).contains(DavServer::password().toUtf8()));

        QCOMPARE(keyring.forget(addressBook, server.user()), QString());
        const Run refused = runProgram({"--sync", "--book", folder.path()}, folder.path());
        QCOMPARE(refused.exitCode, 1);
        QCOMPARE(refused.err, QStringLiteral("tavorine: No password: the keyring holds none for %1 at %2; give "
                                             "--password-command, a command that prints it, or sync once from the window "
                                             "with \"Remember the password\".\n")
                                  .arg(server.user(), addressBook));
    }
};

QTEST_GUILESS_MAIN(TestSyncKeptPassword)
#include "test_sync_kept_password.moc"
