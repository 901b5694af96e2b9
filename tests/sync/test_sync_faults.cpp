// A sync through a network that fails, against a real server (Radicale): a request answered
// with 500, a connection dropped before or after the server carried the request out, a
// server that goes silent. The sync stops with an error, both sides stay whole, and the
// next sync finishes the work with no loss and no duplicate.

#include "DavServers.h"
#include "SyncSides.h"

#include "sync/CardDavClient.h"

#include <QtTest>

namespace {

// What the address book holds, read straight from the server.
QStringList serverSummary(AddressBookServer &server)
{
    CardListing listing;
    QString error;
    if (!server.list({}, listing, error))
        qFatal("cannot list the address book: %s", qPrintable(error));
    QStringList hrefs;
    for (const CardVersion &card : listing.changed)
        hrefs.append(card.href);
    std::vector<FetchedCard> cards;
    if (!server.fetch(hrefs, cards, error))
        qFatal("cannot read the address book: %s", qPrintable(error));
    QStringList all;
    for (const FetchedCard &card : cards) {
        QString problem;
        bool exact = true;
        all.append(summaryOf(EntryOfCard(card.bytes, &problem, &exact).value_or(PhoneEntry{"<unreadable>", {}, {}, {}})));
    }
    all.sort();
    return all;
}

QString hrefOf(AddressBookServer &server, const QString &name, QByteArray &etag)
{
    CardListing listing;
    QString error;
    server.list({}, listing, error);
    for (const CardVersion &card : listing.changed) {
        std::vector<FetchedCard> cards;
        server.fetch({card.href}, cards, error);
        QString problem;
        bool exact = true;
        if (!cards.empty() && EntryOfCard(cards.front().bytes, &problem, &exact)->Name == name) {
            etag = cards.front().etag;
            return card.href;
        }
    }
    return {};
}

// The proxy that fails one request; stopped when it goes out of scope.
class FaultProxy
{
public:
    FaultProxy(int upstreamPort, const QString &kind, int failAt)
    {
        process_.start(QStringLiteral(PYTHON3), {QStringLiteral(FAULT_PROXY), QString::number(upstreamPort), kind, QString::number(failAt)});
        if (process_.waitForReadyRead(10000))
            port_ = process_.readLine().trimmed().toInt();
    }
    ~FaultProxy()
    {
        process_.kill();
        process_.waitForFinished(5000);
    }
    int port() const { return port_; }

private:
    QProcess process_;
    int port_ = 0;
};

} // namespace

class TestSyncFaults : public QObject
{
    Q_OBJECT

    std::unique_ptr<DavServer> server_;
    int books_ = 0;

private slots:
    void initTestCase()
    {
        server_ = std::make_unique<DavServer>(DavServer::Radicale);
        const QString problem = server_->start();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    void cleanupTestCase() { server_.reset(); }

    void failedRequest_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("failAt");
        for (const char *kind : {"500", "drop", "drop-after", "silent"}) {
            for (int request = 1; request <= 7; ++request)
                QTest::addRow("%s at request %d", kind, request) << QString::fromLatin1(kind) << request;
        }
    }

    void failedRequest()
    {
        QFETCH(QString, kind);
        QFETCH(int, failAt);
        const QString name = QStringLiteral("faults%1").arg(++books_);
        QVERIFY(server_->makeAddressBook(name));
        const QUrl url(server_->addressBookUrl(name));
        CardDavClient direct(url, server_->user(), server_->password());
        SyncSides sides({person("Ann", "111"), person("Bob", "222"), person("Cat", "333")});
        QVERIFY(sides.syncWith(direct).ok());

        // Work of every kind on both sides.
        sides.disk.push_back(person("Dan", "444"));
        sides.disk[0] = person("Ann", "101");
        sides.disk.erase(sides.disk.begin() + 2);
        QCOMPARE(direct.put(url.path() + "eve.vcf", phoneCard("eve", "Eve", "555"), {}).kind, ServerReply::Done);
        QByteArray etag;
        const QString bob = hrefOf(direct, "Bob", etag);
        QCOMPARE(direct.put(bob, phoneCard(UidOfCard(CardOfEntry(person("Bob", "222"))), "Bob", "202"), etag).kind, ServerReply::Done);

        FaultProxy proxy(QUrl(server_->root()).port(), kind, failAt);
        QVERIFY(proxy.port() > 0);
        QUrl proxied = url;
        proxied.setPort(proxy.port());
        CardDavClient failing(proxied, server_->user(), server_->password());
        failing.connection().timeoutMs = 1500;
        sides.syncWith(failing); // stops, unless the sync needs fewer requests

        const SyncReport finished = sides.syncWith(direct);
        QVERIFY2(finished.ok(), qPrintable(finished.error));
        const QStringList expected = {"Ann|101", "Bob|202", "Dan|444", "Eve|555"};
        QCOMPARE(sides.bookSummary(), expected);
        QCOMPARE(serverSummary(direct), expected);
        const SyncReport again = sides.syncWith(direct);
        QVERIFY(!again.inBook.any() && !again.onServer.any() && again.conflicts == 0);
    }

    // An answer that never ends, or grows without bound, is cut off.
    void floodingServer()
    {
        QTcpServer hostile;
        QVERIFY(hostile.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&hostile, &QTcpServer::newConnection, &hostile, [&hostile]() {
            QTcpSocket *socket = hostile.nextPendingConnection();
            // Answers the first request whatever it is.
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket]() {
                socket->readAll();
                if (socket->property("answering").toBool())
                    return;
                socket->setProperty("answering", true);
                socket->write("HTTP/1.1 207 Multi-Status\r\nContent-Type: application/xml\r\nTransfer-Encoding: chunked\r\n\r\n");
                const QByteArray chunk = QByteArray(1 << 20, 'x');
                const QByteArray framed = QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
                // Keeps sending for as long as the client reads.
                QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [socket, framed]() {
                    if (socket->bytesToWrite() < (4 << 20))
                        socket->write(framed);
                });
                const QByteArray start = "<?xml version=\"1.0\"?><D:multistatus xmlns:D=\"DAV:\"><D:response><D:href>";
                socket->write(QByteArray::number(start.size(), 16) + "\r\n" + start + "\r\n");
                socket->write(framed);
            });
        });
        CardDavClient client(QUrl(QStringLiteral("http://127.0.0.1:%1/book/").arg(hostile.serverPort())), {}, {});
        client.connection().maxResponseBytes = 16 << 20;
        CardListing listing;
        QString error;
        QVERIFY(!client.list({}, listing, error));
        QVERIFY2(error.contains("MB"), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(TestSyncFaults)
#include "test_sync_faults.moc"
