// The sync over TLS, against a Radicale that serves a self-signed certificate made for the
// test by openssl: refused, naming the certificate's SHA-256 fingerprint as openssl shows it,
// until the user trusts that fingerprint; trusted, it syncs, and the next certificate the
// server shows is refused again. A refusal writes nothing to the book, its state or the
// server.

#include "BookFolder.h"
#include "DavServers.h"
#include "TestCertificates.h"

#include "sync/CardDavClient.h"

#include <QtTest>

// A single TLS Radicale serves every test here. It starts with the first certificate, and
// changedCertificate puts that one back when it has finished with the second.
class TestSyncTls : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;
    Certificate first_;
    // Both certificates are made in dir_ at the start. The second is never shown by the server
    // except in changedCertificate, so in the other tests it is the wrong fingerprint.
    Certificate second_;
    std::unique_ptr<DavServer> server_;
    // Counts the address books made, so each test gets a new one ("tls1", "tls2", and so on).
    int books_ = 0;

    QString newAddressBook()
    {
        const QString name = QStringLiteral("tls%1").arg(++books_);
        return server_->makeAddressBook(name) ? server_->addressBookUrl(name) : QString();
    }

    // What the address book holds, read by a client that trusts the certificate.
    QStringList serverSummary(const QString &url, const Certificate &certificate) const
    {
        // The client is given the certificate's fingerprint to trust, so it can read the server
        // where the sync under test is refused.
        CardDavClient client(QUrl(url), server_->user(), server_->password(), certificate.fingerprint);
        // The :: reaches the free function of the same name, which this member would otherwise
        // hide.
        return ::serverSummary(client);
    }

    void restartWith(const Certificate &certificate)
    {
        // The server is stopped before its certificate is changed, and the new one is shown from
        // the next start.
        server_->stop();
        server_->useTls(certificate.file, certificate.key);
        const QString problem = server_->start();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    QStringList setUpArguments(const QString &url, const QString &trusted) const
    {
        QStringList arguments = {url, QStringLiteral("--user"), server_->user()};
        // --trust-certificate is given only with a fingerprint, so an empty one tests a server
        // that is not trusted at all.
        if (!trusted.isEmpty())
            arguments << QStringLiteral("--trust-certificate") << trusted;
        return arguments;
    }

    // The command line's one line for a certificate shown, and the one trusted instead if any.
    static void verifyRefusal(const std::pair<int, QString> &refused, const QString &shown, const QString &trusted)
    {
        // Exit code 1, then the refusal's one line, checked in three pieces: the host, why the
        // certificate was refused, and the command that would trust the one shown.
        QCOMPARE(refused.first, 1);
        QVERIFY2(refused.second.startsWith(QStringLiteral("tavorine: The certificate of 127.0.0.1 ")), qPrintable(refused.second));
        // Without a fingerprint trusted, the line says the system does not trust the certificate.
        // With one, it names the fingerprint shown and the one trusted.
        const QString names = trusted.isEmpty() ? QStringLiteral("is not trusted by this system (")
                                                : QStringLiteral("its SHA-256 fingerprint is %1, not %2,").arg(shown, trusted);
        QVERIFY2(refused.second.contains(names), qPrintable(refused.second));
        QVERIFY2(refused.second.endsWith(QStringLiteral("sync with --trust-certificate %1.").arg(shown)), qPrintable(refused.second));
        QVERIFY(!refused.second.contains(QLatin1Char('\n')));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        first_ = makeCertificate(dir_.path(), QStringLiteral("first"));
        second_ = makeCertificate(dir_.path(), QStringLiteral("second"));
        // 95 characters, which is 32 pairs of hexadecimal digits (64 digits) plus the 31 colons
        // between them.
        QCOMPARE(first_.fingerprint.size(), 95);
        server_ = std::make_unique<DavServer>(DavServer::Radicale);
        server_->useTls(first_.file, first_.key);
        const QString problem = server_->start();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    void cleanupTestCase() { server_.reset(); }

    // What the window is told, to ask its user.
    void refusedCertificateTold_data()
    {
        QTest::addColumn<QString>("trusted");
        QTest::addColumn<bool>("taken");
        QTest::newRow("none trusted") << QString() << false;
        QTest::newRow("another trusted") << second_.fingerprint << false;
        // Only the server's own fingerprint is taken, however it is typed.
        QTest::newRow("its own trusted") << first_.fingerprint << true;
        QTest::newRow("its own, typed in lower case without colons")
            << first_.fingerprint.toLower().remove(QLatin1Char(':')) << true;
    }
    void refusedCertificateTold()
    {
        QFETCH(QString, trusted);
        QFETCH(bool, taken);
        const QString url = newAddressBook();
        std::vector<AddressBookFound> found;
        QString error;
        RefusedCertificate refused;
        // Finding address books returns true only when the certificate is taken, and fills refused
        // when it is not.
        QCOMPARE(FindAddressBooks(QUrl(url), server_->user(), server_->password(), found, error, trusted, &refused), taken);
        CardDavClient client(QUrl(url), server_->user(), server_->password(), trusted);
        CardListing listing;
        QString listError;
        // A client listing the address book with the same trust has to succeed or fail the same
        // way.
        QCOMPARE(client.list({}, listing, listError), taken);
        if (taken) {
            QCOMPARE(found.size(), size_t(1));
            // A certificate that is taken leaves no refusal, in finding or in listing.
            QVERIFY(refused.isNull() && client.connection().refusedCertificate().isNull());
            return;
        }
        // Both paths report the same refusal: the host, the fingerprint that was shown (never the
        // one trusted), the trusted text exactly as passed, and reasons that name the certificate
        // as self-signed.
        for (const RefusedCertificate &told : {refused, client.connection().refusedCertificate()}) {
            QCOMPARE(told.host, QStringLiteral("127.0.0.1"));
            QCOMPARE(told.fingerprint, first_.fingerprint);
            QCOMPARE(told.trusted, trusted);
            QVERIFY2(told.reasons.contains(QStringLiteral("self-signed")), qPrintable(told.reasons));
        }
        // The error text both calls return is the refusal as DescribeRefusal words it.
        QCOMPARE(error, DescribeRefusal(refused));
        QCOMPARE(listError, DescribeRefusal(refused));
    }

    void commandLine_data()
    {
        QTest::addColumn<QString>("trusted");
        QTest::addColumn<bool>("taken");
        QTest::newRow("untrusted") << QString() << false;
        QTest::newRow("a wrong fingerprint") << second_.fingerprint << false;
        QTest::newRow("trusted by its fingerprint") << first_.fingerprint << true;
    }
    void commandLine()
    {
        QFETCH(QString, trusted);
        QFETCH(bool, taken);
        const QString url = newAddressBook();
        BookFolder book;
        book.write({person("Ann", "111")});
        // The book's exact bytes, so a refused sync can be shown to have left it untouched.
        const QByteArray before = book.bytesOf(BookFileName);
        const auto synced = book.sync(setUpArguments(url, trusted), server_->password());
        if (!taken) {
            verifyRefusal(synced, first_.fingerprint, trusted);
            QCOMPARE(book.bytesOf(BookFileName), before);
            QVERIFY(!QFile::exists(QDir(book.path()).filePath(SyncStateFileName)));
            // The refused sync sent nothing, so the address book is still empty.
            QCOMPARE(serverSummary(url, first_), QStringList());
            return;
        }
        QVERIFY2(synced.first == 0, qPrintable(synced.second));
        QCOMPARE(serverSummary(url, first_), QStringList{"Ann|111"});
        SyncState state;
        // ReadSyncState returns an empty string when the state was read.
        QCOMPARE(ReadSyncState(QDir(book.path()).filePath(SyncStateFileName), state), QString());
        // The trusted fingerprint is kept in the state, in the form the certificate shows it.
        QCOMPARE(state.settings.trustedCertificate, first_.fingerprint);
        // Later syncs trust it as kept.
        book.write({person("Ann", "111"), person("Bob", "222")});
        // No arguments at all: the URL, the user and the trust all come from the state.
        const auto again = book.sync({}, server_->password());
        QVERIFY2(again.first == 0, qPrintable(again.second));
        QCOMPARE(serverSummary(url, first_), (QStringList{"Ann|111", "Bob|222"}));
    }

    // The server shows another certificate than the one trusted: refused until that one is.
    void changedCertificate()
    {
        const QString url = newAddressBook();
        BookFolder book;
        book.write({person("Ann", "111")});
        const auto first = book.sync(setUpArguments(url, first_.fingerprint), server_->password());
        QVERIFY2(first.first == 0, qPrintable(first.second));
        book.write({person("Ann", "111"), person("Bob", "222")});
        const QByteArray bookBefore = book.bytesOf(BookFileName);
        // The state's bytes are taken before the restart, to show that the refusal does not
        // rewrite it.
        const QByteArray stateBefore = book.bytesOf(SyncStateFileName);
        restartWith(second_);

        // The second certificate is shown, while the state still trusts the first.
        verifyRefusal(book.sync({}, server_->password()), second_.fingerprint, first_.fingerprint);
        QCOMPARE(book.bytesOf(BookFileName), bookBefore);
        QCOMPARE(book.bytesOf(SyncStateFileName), stateBefore);
        // Bob, added before the refusal, is not on the server.
        QCOMPARE(serverSummary(url, second_), QStringList{"Ann|111"});

        // A book already set up needs only the new fingerprint. The same sync then sends Bob.
        const auto trusted = book.sync({QStringLiteral("--trust-certificate"), second_.fingerprint}, server_->password());
        QVERIFY2(trusted.first == 0, qPrintable(trusted.second));
        QCOMPARE(serverSummary(url, second_), (QStringList{"Ann|111", "Bob|222"}));
        SyncState state;
        QCOMPARE(ReadSyncState(QDir(book.path()).filePath(SyncStateFileName), state), QString());
        QCOMPARE(state.settings.trustedCertificate, second_.fingerprint);
        // Puts the first certificate back, so any test run after this one meets the certificate
        // the others expect.
        restartWith(first_);
    }

    void fingerprintTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("read");
        const QString pairs = QStringLiteral("49:39:4C:E8:7E:05:14:EA:36:DD:17:BB:A8:03:52:8E:DA:DA:2C:CD:A1:93:EB:2C:67:FB:3A:D4:06:3D:51:6B");
        QTest::newRow("as shown") << pairs << pairs;
        QTest::newRow("lower case") << pairs.toLower() << pairs;
        QTest::newRow("no colons") << QString(pairs).remove(QLatin1Char(':')) << pairs;
        QTest::newRow("spaces") << QString(pairs).replace(QLatin1Char(':'), QLatin1Char(' ')) << pairs;
        // The last three characters are dropped, leaving 31 pairs instead of 32, and the text is
        // not read as a fingerprint.
        QTest::newRow("a pair short") << pairs.left(92) << QString();
        // 59 characters is 20 pairs and 19 colons, the length of a SHA-1 fingerprint, and it is
        // not taken as SHA-256.
        QTest::newRow("SHA-1's length") << pairs.left(59) << QString();
        QTest::newRow("not hexadecimal") << QString(pairs).replace(QLatin1Char('A'), QLatin1Char('G')) << QString();
        // Whatever is not read as a fingerprint comes back empty. What is read comes back in upper
        // case, with colons between the pairs.
        QTest::newRow("empty") << QString() << QString();
    }
    void fingerprintTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QString, read);
        QCOMPARE(FingerprintFromText(typed), read);
    }

    void badFingerprintArgument()
    {
        BookFolder book;
        book.write({person("Ann", "111")});
        // A fingerprint of two pairs given on the command line is refused with the rule for typing
        // one.
        const auto refused = book.sync(setUpArguments(server_->root(), QStringLiteral("49:39")), server_->password());
        QCOMPARE(refused.first, 1);
        QCOMPARE(refused.second, QStringLiteral("tavorine: --trust-certificate takes the SHA-256 fingerprint of the server's "
                                                "certificate: 64 hexadecimal digits, in pairs between colons or not."));
    }
};

QTEST_GUILESS_MAIN(TestSyncTls)
#include "test_sync_tls.moc"
