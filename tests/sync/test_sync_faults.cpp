// A sync through a network that fails, against real servers (Radicale, Xandikos): a request
// answered with 500, a connection dropped before or after the server carried the request
// out, a server that goes silent, or one whose answer grows without end, holds a card of
// hundreds of MB or never ends. The sync stops with an error, in bounded memory, both sides
// stay whole, and the next sync finishes the work with no loss and no duplicate. And a card
// that another client changes between the sync's reading it and writing it (412): the sync
// reads it again and compares, and both edits are kept.

#include "DavServers.h"
#include "SyncSides.h"

#include "sync/CardDavClient.h"

#include <QtTest>

namespace {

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

// The proxy that spoils one request (fault_proxy.py); stopped when it goes out of scope.
class FaultProxy
{
public:
    FaultProxy(int upstreamPort, const QString &kind, const QString &at, const QStringList &command = {})
    {
        process_.start(QStringLiteral(PYTHON3),
                       QStringList{QStringLiteral(FAULT_PROXY), QString::number(upstreamPort), kind, at} + command);
        if (process_.waitForReadyRead(10000))
            port_ = process_.readLine().trimmed().toInt();
    }
    ~FaultProxy()
    {
        process_.kill();
        process_.waitForFinished(5000);
    }
    // The address book's URL through the proxy.
    QUrl through(QUrl url) const
    {
        url.setPort(port_);
        return url;
    }
    int port() const { return port_; }

private:
    QProcess process_;
    int port_ = 0;
};

// A figure of the process's memory from Linux's /proc/self/status, in MB: VmRSS what it
// holds now, VmHWM the most it held since resetPeakMemory().
qint64 memoryMegabytes(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith(field + ':'))
                return line.mid(field.size() + 1).trimmed().split(' ').first().toLongLong() / 1024;
        }
    }
    qFatal("no %s in /proc/self/status", field.constData());
}

void resetPeakMemory()
{
    QFile reset(QStringLiteral("/proc/self/clear_refs"));
    if (!reset.open(QIODevice::WriteOnly) || reset.write("5") != 1)
        qFatal("cannot reset the peak of memory");
}

} // namespace

Q_DECLARE_METATYPE(DavServer *)

using BookEdit = std::function<void(std::vector<PhoneEntry> &)>;
Q_DECLARE_METATYPE(BookEdit)

class TestSyncFaults : public QObject
{
    Q_OBJECT

    std::unique_ptr<DavServer> radicale_;
    std::unique_ptr<DavServer> xandikos_;
    QTemporaryDir dir_;
    int books_ = 0;

    // A new address book on the server, synced with a book of Ann, Bob and Cat.
    QUrl syncedAddressBook(DavServer &server, SyncSides &sides)
    {
        const QString name = QStringLiteral("faults%1").arg(++books_);
        if (!server.makeAddressBook(name))
            qFatal("cannot make an address book");
        const QUrl url(server.addressBookUrl(name));
        CardDavClient direct(url, server.user(), server.password());
        sides.disk = {person("Ann", "111"), person("Bob", "222"), person("Cat", "333")};
        if (!sides.syncWith(direct).ok())
            qFatal("the first sync failed");
        return url;
    }

private slots:
    void initTestCase()
    {
        const QString problem = StartBoth(radicale_, xandikos_);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    void cleanupTestCase()
    {
        radicale_.reset();
        xandikos_.reset();
    }

    void failedRequest_data()
    {
        QTest::addColumn<DavServer *>("server");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("at");
        QTest::addColumn<QString>("stoppedBy"); // what the error says, where the sync must stop
        QTest::addColumn<int>("maxResponseMB");
        for (const char *kind : {"500", "drop", "drop-after", "silent"}) {
            for (int request = 1; request <= 8; ++request) {
                QTest::addRow("Radicale, %s at request %d", kind, request)
                    << radicale_.get() << QString::fromLatin1(kind) << QString::number(request) << QString() << 64;
            }
        }
        struct Hostile
        {
            const char *name;
            const char *kind;
            const char *at;
            const char *stoppedBy;
            int maxResponseMB;
        };
        for (const Hostile &hostile : {Hostile{"a listing that never ends", "endless", "REPORT:1", "grew past 8 MB", 8},
                                       Hostile{"a card of 300 MB", "huge-card", "REPORT:2", "holds a text of more than 32 MB", 64},
                                       Hostile{"an answer that never ends", "never-ends", "REPORT:1",
                                               "took too long to answer REPORT", 64}}) {
            for (DavServer *server : {radicale_.get(), xandikos_.get()}) {
                QTest::addRow("%s, %s", server == radicale_.get() ? "Radicale" : "Xandikos", hostile.name)
                    << server << QString::fromLatin1(hostile.kind) << QString::fromLatin1(hostile.at)
                    << QString::fromLatin1(hostile.stoppedBy) << hostile.maxResponseMB;
            }
        }
    }

    void failedRequest()
    {
        QFETCH(DavServer *, server);
        QFETCH(QString, kind);
        QFETCH(QString, at);
        QFETCH(QString, stoppedBy);
        QFETCH(int, maxResponseMB);
        SyncSides sides;
        const QUrl url = syncedAddressBook(*server, sides);
        CardDavClient direct(url, server->user(), server->password());

        // Work of every kind on both sides.
        sides.disk.push_back(person("Dan", "444"));
        sides.disk[0] = person("Ann", "101");
        sides.disk.erase(sides.disk.begin() + 2);
        QCOMPARE(direct.put(url.path() + "eve.vcf", phoneCard("eve", "Eve", "555"), {}).kind, ServerReply::Done);
        QByteArray etag;
        const QString bob = hrefOf(direct, "Bob", etag);
        QCOMPARE(direct.put(bob, phoneCard(UidOfCard(CardOfEntry(person("Bob", "222"))), "Bob", "202"), etag).kind, ServerReply::Done);
        const std::vector<PhoneEntry> bookBefore = sides.disk;
        const QStringList serverBefore = serverSummary(direct);

        FaultProxy proxy(QUrl(server->root()).port(), kind, at);
        QVERIFY(proxy.port() > 0);
        CardDavClient failing(proxy.through(url), server->user(), server->password());
        // Short where the answer trickles, so that the sync's own limit of ten times this ends it soon.
        failing.connection().timeoutMs = kind == QLatin1String("never-ends") || stoppedBy.isEmpty() ? 1000 : 10000;
        failing.connection().maxResponseBytes = qint64(maxResponseMB) << 20;
        const qint64 held = memoryMegabytes("VmRSS");
        resetPeakMemory();
        const SyncReport stopped = sides.syncWith(failing); // stops, unless the sync needs fewer requests
        const qint64 grown = memoryMegabytes("VmHWM") - held;
        if (!stoppedBy.isEmpty()) {
            QVERIFY2(stopped.error.contains(stoppedBy), qPrintable(stopped.error));
            // Far below what reading the 300 MB card, or the endless answer, whole would take:
            // the answer is read no faster than it is parsed, whatever speed it comes at.
            qInfo("the answer grew the process by %lld MB", grown);
            QVERIFY2(grown < 4 * maxResponseMB + 64, qPrintable(QStringLiteral("%1 MB").arg(grown)));
            QCOMPARE(sides.disk, bookBefore);
            QCOMPARE(serverSummary(direct), serverBefore);
        }

        const SyncReport finished = sides.syncWith(direct);
        QVERIFY2(finished.ok(), qPrintable(finished.error));
        const QStringList expected = {"Ann|101", "Bob|202", "Dan|444", "Eve|555"};
        QCOMPARE(sides.bookSummary(), expected);
        QCOMPARE(serverSummary(direct), expected);
        const SyncReport again = sides.syncWith(direct);
        QVERIFY(!again.inBook.any() && !again.onServer.any() && again.conflicts == 0);
    }

    // Another client changes or removes Bob's card just before the sync writes it: the
    // server refuses the write (412), and the sync reads the card again and compares.
    void changedBeforeWrite_data()
    {
        QTest::addColumn<DavServer *>("server");
        QTest::addColumn<BookEdit>("bookEdit");
        QTest::addColumn<QString>("at");
        QTest::addColumn<bool>("serverRemoves"); // else it changes Bob's number to 888
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("conflicts");
        const BookEdit bookChangesBob = [](std::vector<PhoneEntry> &book) { book[1] = person("Bob", "999"); };
        const BookEdit bookRemovesBob = [](std::vector<PhoneEntry> &book) { book.erase(book.begin() + 1); };
        for (DavServer *server : {radicale_.get(), xandikos_.get()}) {
            const char *name = server == radicale_.get() ? "Radicale" : "Xandikos";
            QTest::addRow("%s, both change it", name) << server << bookChangesBob << "PUT:1" << false
                                                       << QStringList{"Ann|111", "Bob|888", "Bob|999", "Cat|333"} << 1;
            QTest::addRow("%s, the book removes it, the server changes it", name)
                << server << bookRemovesBob << "DELETE:1" << false << QStringList{"Ann|111", "Bob|888", "Cat|333"} << 0;
            QTest::addRow("%s, the book changes it, the server removes it", name)
                << server << bookChangesBob << "PUT:1" << true << QStringList{"Ann|111", "Bob|999", "Cat|333"} << 0;
        }
    }

    void changedBeforeWrite()
    {
        QFETCH(DavServer *, server);
        QFETCH(BookEdit, bookEdit);
        QFETCH(QString, at);
        QFETCH(bool, serverRemoves);
        QFETCH(QStringList, expected);
        QFETCH(int, conflicts);
        SyncSides sides;
        const QUrl url = syncedAddressBook(*server, sides);
        CardDavClient direct(url, server->user(), server->password());
        QByteArray etag;
        const QUrl bob = url.resolved(QUrl(hrefOf(direct, "Bob", etag)));
        bookEdit(sides.disk);

        QStringList otherClient;
        if (serverRemoves) {
            otherClient = server->curlCommand({QStringLiteral("-X"), QStringLiteral("DELETE"), bob.toString()});
        } else {
            const QString card = dir_.filePath(QStringLiteral("bob%1.vcf").arg(books_));
            QFile file(card);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(phoneCard(UidOfCard(CardOfEntry(person("Bob", "222"))), "Bob", "888"));
            file.close();
            otherClient = server->curlCommand({QStringLiteral("-X"), QStringLiteral("PUT"), QStringLiteral("-H"),
                                               QStringLiteral("Content-Type: text/vcard"), QStringLiteral("--data-binary"),
                                               '@' + card, bob.toString()});
        }
        FaultProxy proxy(QUrl(server->root()).port(), QStringLiteral("run-before"), at, otherClient);
        QVERIFY(proxy.port() > 0);
        CardDavClient client(proxy.through(url), server->user(), server->password());
        const SyncReport report = sides.syncWith(client);
        QVERIFY2(report.ok(), qPrintable(report.error));
        QCOMPARE(report.conflicts, conflicts);
        QVERIFY(!report.leftForNextSync);
        QCOMPARE(sides.bookSummary(), expected);
        QCOMPARE(serverSummary(direct), expected);
        const SyncReport again = sides.syncWith(direct);
        QVERIFY(!again.inBook.any() && !again.onServer.any() && again.conflicts == 0);
    }
};

QTEST_GUILESS_MAIN(TestSyncFaults)
#include "test_sync_faults.moc"
