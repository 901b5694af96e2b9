// tavorine --sync, the program itself, killed with SIGKILL at random points of a sync with
// work on both sides (each side adds, changes and removes a contact; both change one; both
// remove one), then run again to the end. Each time, the book's file is whole and loads,
// and the book and the address book hold the same contacts: each side's, none lost, none
// twice. The kill comes at a request of the run, chosen at random among those of a run that
// is not killed: before the request reaches the server, after the server carried it out
// but before the program hears of it, or some milliseconds after the answer, while the
// program writes the book and its state.
//
// TAVORINE_KILLS sets how many kills, and TAVORINE_KILL_SEED the kill points' starting
// value: a fixed one unless it is given, so that every run of the suite kills alike;
// "random" draws a new one. That value is printed either way, so that a failing run can be
// run again.

#include "DavServers.h"
#include "SyncSides.h"

#include "book/BookFile.h"
#include "sync/CardDavClient.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QtTest>

#include <map>

namespace {

constexpr quint32 FixedStart = 35017;
// A run that takes longer than this has hung: no sync of a book this small comes near it.
constexpr int RunLimitMs = 60'000;

// The proxy (kill_proxy.py) that says when to kill the program; stopped when it goes out of scope.
class KillProxy
{
public:
    explicit KillProxy(int upstreamPort)
    {
        process_.start(QStringLiteral(PYTHON3), {QStringLiteral(KILL_PROXY), QString::number(upstreamPort)});
        port_ = line(10000).toInt();
    }
    ~KillProxy()
    {
        process_.closeWriteChannel(); // it ends with its input
        if (!process_.waitForFinished(5000))
            process_.kill();
        process_.waitForFinished(5000);
    }
    int port() const { return port_; }

    void tell(const QByteArray &order)
    {
        process_.write(order + '\n');
        process_.waitForBytesWritten(5000);
    }

    // The next line it prints, or an empty one when none comes in this time.
    QByteArray line(int ms)
    {
        QElapsedTimer waited;
        waited.start();
        while (!process_.canReadLine() && waited.elapsed() < ms)
            process_.waitForReadyRead(int(std::max<qint64>(1, ms - waited.elapsed())));
        return process_.canReadLine() ? process_.readLine().trimmed() : QByteArray();
    }

    int requestsSeen()
    {
        tell("count");
        return line(10000).toInt();
    }

private:
    QProcess process_;
    int port_ = 0;
};

struct KillPoint
{
    int request = 0; // from 1; 0: the run is not killed
    QByteArray when; // before, unanswered or answered (the request)
    int delayMs = 0; // after the answer

    QString text() const
    {
        if (request == 0)
            return QStringLiteral("not killed");
        if (when == "answered")
            return QStringLiteral("killed %1 ms after the answer to request %2").arg(delayMs).arg(request);
        if (when == "before")
            return QStringLiteral("killed before request %1").arg(request);
        return QStringLiteral("killed with the server's answer to request %1 unsent").arg(request);
    }
};

// A card on the server, as the phone's side sees it.
struct ServerContact
{
    QString href;
    QByteArray etag;
    QString uid;
};

} // namespace

Q_DECLARE_METATYPE(DavServer::Kind)

class TestSyncKills : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> bookDir_;
    std::unique_ptr<DavServer> server_;
    std::unique_ptr<KillProxy> proxy_;
    std::unique_ptr<CardDavClient> direct_; // the phone's side, straight to the server
    QStringList expected_;                  // "Name|number" of every contact both sides must hold
    int fresh_ = 0;                         // numbers not used before
    int requestsOfLastRun_ = 0;

    QString freshNumber() { return QString::number(5550000 + ++fresh_); }

    QStringList syncArguments(const QString &setUpUrl) const
    {
        QStringList arguments = {QStringLiteral("--sync")};
        if (!setUpUrl.isEmpty()) {
            arguments << setUpUrl;
            if (!server_->user().isEmpty())
                arguments << QStringLiteral("--user") << server_->user();
        }
        return arguments << QStringLiteral("--book") << bookDir_->path() << QStringLiteral("--password-command")
                         << QStringLiteral("printf '%s\\n' '%1'").arg(DavServer::password());
    }

    // Runs the program until it ends, or kills it at the point. Returns whether the kill
    // came before it ended; why it failed, if it ended with an error, goes to problem.
    bool runSync(const QStringList &arguments, const KillPoint &point, QString &problem)
    {
        proxy_->tell("arm " + QByteArray::number(point.request) + ' ' + (point.request ? point.when : QByteArray("none")));
        QProcess program;
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(programPath(), arguments);
        program.closeWriteChannel();
        QElapsedTimer running;
        running.start();
        bool killed = false;
        while (point.request > 0 && !program.waitForFinished(0) && running.elapsed() < RunLimitMs) {
            if (proxy_->line(20) != "kill")
                continue;
            // Until it is reaped the program keeps its process id, so the kill cannot reach another.
            if (point.when == "answered")
                QThread::msleep(ulong(point.delayMs));
            program.kill();
            killed = program.waitForFinished(RunLimitMs) && program.exitStatus() == QProcess::CrashExit;
            proxy_->tell("killed");
            break;
        }
        if (program.state() != QProcess::NotRunning && !program.waitForFinished(RunLimitMs))
            program.kill(), problem = QStringLiteral("the sync did not end");
        else if (!killed && (program.exitStatus() != QProcess::NormalExit || program.exitCode() != 0))
            problem = QStringLiteral("the sync failed: %1").arg(QString::fromUtf8(program.readAll()).trimmed());
        requestsOfLastRun_ = proxy_->requestsSeen();
        return killed;
    }

    // The server's storage in memory where the system has it: the server's own writes to
    // disk would take most of the test's time, and what is killed is the program, not it.
    static std::unique_ptr<DavServer> serverInMemory(DavServer::Kind kind)
    {
        const QByteArray temporaries = qgetenv("TMPDIR");
        if (QFileInfo(QStringLiteral("/dev/shm")).isWritable())
            qputenv("TMPDIR", "/dev/shm");
        auto server = std::make_unique<DavServer>(kind);
        if (temporaries.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", temporaries);
        return server;
    }

    static QString programPath() { return QCoreApplication::applicationDirPath() + "/tavorine"; }

    std::vector<PhoneEntry> readBook(QString &problem) const
    {
        PhoneBookStore book;
        const BookFileResult loaded = LoadBook(book, bookDir_->path());
        if (!loaded.ok())
            problem = QStringLiteral("the book does not load: %1").arg(loaded.error);
        std::vector<PhoneEntry> entries;
        for (int i = 0; i < book.EntryCount(); ++i) {
            if (!IsBlankEntry(book.EntryAt(i)))
                entries.push_back(book.EntryAt(i));
        }
        return entries;
    }

    // Each card on the server by its contact's summary.
    std::map<QString, ServerContact> serverContacts(QStringList &summaries)
    {
        CardListing listing;
        QString error;
        if (!direct_->list({}, listing, error))
            qFatal("cannot list the address book: %s", qPrintable(error));
        QStringList hrefs;
        for (const CardVersion &card : listing.changed)
            hrefs.append(card.href);
        std::vector<FetchedCard> cards;
        if (!direct_->fetch(hrefs, cards, error))
            qFatal("cannot read the address book: %s", qPrintable(error));
        std::map<QString, ServerContact> contacts;
        for (const FetchedCard &card : cards) {
            QString problem;
            bool exact = true;
            const auto entry = EntryOfCard(card.bytes, &problem, &exact);
            const QString summary = entry ? summaryOf(*entry) : QStringLiteral("<unreadable %1>").arg(card.href);
            summaries.append(summary);
            contacts[summary] = {card.href, card.etag, UidOfCard(card.bytes)};
        }
        summaries.sort();
        return contacts;
    }

    // The work of one trial on both sides, as a user and a phone would do it between syncs.
    void editBothSides(QRandomGenerator &random, int trial)
    {
        QStringList targets = expected_;
        std::shuffle(targets.begin(), targets.end(), random);
        const QString bookChanges = targets[0], phoneChanges = targets[1], bookRemoves = targets[2], phoneRemoves = targets[3],
                      bothChange = targets[4], bothRemove = targets[5];
        const auto nameOf = [](const QString &summary) { return summary.section(QLatin1Char('|'), 0, 0); };
        const PhoneEntry bookAdded = person(QStringLiteral("Book %1").arg(trial), freshNumber());
        const PhoneEntry bookChanged = person(nameOf(bookChanges), freshNumber());
        const PhoneEntry bookConflicting = person(nameOf(bothChange), freshNumber());
        const PhoneEntry phoneAdded = person(QStringLiteral("Phone %1").arg(trial), freshNumber());
        const PhoneEntry phoneChanged = person(nameOf(phoneChanges), freshNumber());
        const PhoneEntry phoneConflicting = person(nameOf(bothChange), freshNumber());

        PhoneBookStore book;
        QVERIFY(LoadBook(book, bookDir_->path()).ok());
        const auto indexOf = [&book](const QString &summary) {
            for (int i = 0; i < book.EntryCount(); ++i) {
                if (summaryOf(book.EntryAt(i)) == summary)
                    return i;
            }
            qFatal("the book has no %s", qPrintable(summary));
        };
        // The window's editor saves an edited entry anew at the end; other tools edit in place.
        for (const auto &[from, to] : {std::pair(bookChanges, bookChanged), std::pair(bothChange, bookConflicting)}) {
            if (random.bounded(2)) {
                book.ReplaceEntryAt(indexOf(from), to);
            } else {
                book.AppendEntry(to);
                book.RemoveEntryAt(indexOf(from));
            }
        }
        book.RemoveEntryAt(indexOf(bookRemoves));
        book.RemoveEntryAt(indexOf(bothRemove));
        book.AppendEntry(bookAdded);
        if (random.bounded(4) == 0)
            book.SortByName();
        book.BookChanged = true;
        QVERIFY(SaveBook(book, bookDir_->path()).ok());

        QStringList summaries;
        const std::map<QString, ServerContact> onServer = serverContacts(summaries);
        const QString folder = QUrl(server_->addressBookUrl(QStringLiteral("kills"))).path();
        const auto done = [](const ServerReply &reply) { return reply.kind == ServerReply::Done; };
        const auto numberOf = [](const PhoneEntry &entry) { return summaryOf(entry).section(QLatin1Char('|'), 1); };
        const QString uid = QStringLiteral("phone-%1").arg(trial);
        QVERIFY(done(direct_->put(folder + uid + QStringLiteral(".vcf"), phoneCard(uid, phoneAdded.Name, numberOf(phoneAdded)), {})));
        for (const auto &[from, to] : {std::pair(phoneChanges, phoneChanged), std::pair(bothChange, phoneConflicting)}) {
            const ServerContact &card = onServer.at(from);
            QVERIFY(done(direct_->put(card.href, phoneCard(card.uid, to.Name, numberOf(to)), card.etag)));
        }
        for (const QString &removed : {phoneRemoves, bothRemove}) {
            const ServerContact &card = onServer.at(removed);
            QVERIFY(done(direct_->remove(card.href, card.etag)));
        }

        for (const QString &gone : {bookChanges, phoneChanges, bookRemoves, phoneRemoves, bothChange, bothRemove})
            expected_.removeOne(gone);
        for (const PhoneEntry &added : {bookAdded, bookChanged, bookConflicting, phoneAdded, phoneChanged, phoneConflicting})
            expected_.append(summaryOf(added));
        expected_.sort();
    }

    // Runs the sync killed at the point, then again to the end, and checks both sides.
    // Returns whether the kill landed; the requests of the first run go to requests.
    bool trial(QRandomGenerator &random, int number, const KillPoint &point, int *requests = nullptr)
    {
        editBothSides(random, number);
        if (QTest::currentTestFailed())
            return false;
        const QString context = QStringLiteral("trial %1, %2: ").arg(number).arg(point.text());
        QString problem;
        const bool killed = runSync(syncArguments({}), point, problem);
        if (requests)
            *requests = requestsOfLastRun_;
        if (problem.isEmpty())
            runSync(syncArguments({}), {}, problem);
        QStringList onServer;
        serverContacts(onServer);
        QStringList inBook;
        for (const PhoneEntry &entry : readBook(problem))
            inBook.append(summaryOf(entry));
        inBook.sort();
        const auto fault = [&]() -> QString {
            if (!problem.isEmpty())
                return problem;
            if (inBook != expected_)
                return QStringLiteral("the book holds %1").arg(inBook.join(", "));
            if (onServer != expected_)
                return QStringLiteral("the address book holds %1").arg(onServer.join(", "));
            return {};
        }();
        if (!fault.isEmpty())
            QTest::qFail(qPrintable(context + fault + QStringLiteral("; both should hold ") + expected_.join(", ")), __FILE__, __LINE__);
        return killed;
    }

private slots:
    void killedAndFinished_data()
    {
        QTest::addColumn<DavServer::Kind>("kind");
        QTest::newRow("Radicale") << DavServer::Radicale;
        QTest::newRow("Xandikos") << DavServer::Xandikos;
    }

    void killedAndFinished()
    {
        QFETCH(DavServer::Kind, kind);
        const int kills = qEnvironmentVariableIntValue("TAVORINE_KILLS") > 0 ? qEnvironmentVariableIntValue("TAVORINE_KILLS")
                          : kind == DavServer::Radicale                      ? 100
                                                                             : 10;
        const QString startAsked = qEnvironmentVariable("TAVORINE_KILL_SEED");
        bool startGiven = false;
        const quint32 givenStart = startAsked.toUInt(&startGiven);
        const quint32 startingValue = startAsked == QLatin1String("random") ? QRandomGenerator::global()->generate()
                                      : startGiven                          ? givenStart
                                                                            : FixedStart;
        qInfo("the kill points' starting value: TAVORINE_KILL_SEED=%u", startingValue);
        QRandomGenerator random(startingValue);

        bookDir_ = std::make_unique<QTemporaryDir>();
        server_ = serverInMemory(kind);
        QString problem = server_->start();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QVERIFY(server_->makeAddressBook(QStringLiteral("kills")));
        const QUrl addressBook(server_->addressBookUrl(QStringLiteral("kills")));
        direct_ = std::make_unique<CardDavClient>(addressBook, server_->user(), DavServer::password());
        proxy_ = std::make_unique<KillProxy>(addressBook.port());
        QVERIFY(proxy_->port() > 0);
        QUrl proxied = addressBook;
        proxied.setPort(proxy_->port());

        // A small book, synced once whole.
        expected_.clear();
        PhoneBookStore book;
        QVERIFY(LoadBook(book, bookDir_->path()).ok());
        for (const char *name : {"Ann", "Bob", "Cat", "Dan", "Eve", "Fay", "Gus", "Hal", "Ida", "Jay"}) {
            const PhoneEntry entry = person(QString::fromLatin1(name), freshNumber());
            book.AppendEntry(entry);
            expected_.append(summaryOf(entry));
        }
        book.RemoveEntryAt(0); // the blank entry of a new book
        book.BookChanged = true;
        QVERIFY(SaveBook(book, bookDir_->path()).ok());
        runSync(syncArguments(proxied.toString()), {}, problem);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));

        // A run not killed: how many requests a trial's sync makes.
        int requests = 0;
        trial(random, 0, {}, &requests);
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY(requests > 0);
        qInfo("a trial's sync makes %d requests", requests);

        // The kills, each at a point drawn at random; a point past the end of its run is no kill.
        std::map<QByteArray, int> landed;
        int killCount = 0;
        for (int number = 1; killCount < kills && number <= 2 * kills; ++number) {
            static const QByteArray moments[] = {"before", "unanswered", "answered"};
            const KillPoint point = {1 + int(random.bounded(requests)), moments[random.bounded(3)], int(random.bounded(40))};
            if (trial(random, number, point))
                ++landed[point.when], ++killCount;
            if (QTest::currentTestFailed())
                return;
        }
        qInfo("%d kills: %d before a request, %d with the server's answer unsent, %d after an answer", killCount, landed["before"],
              landed["unanswered"], landed["answered"]);
        QCOMPARE(killCount, kills);

        // Nothing is left for a next sync.
        QProcess again;
        again.start(programPath(), syncArguments({}));
        QVERIFY(again.waitForFinished(RunLimitMs));
        QCOMPARE(QString::fromUtf8(again.readAllStandardOutput()).trimmed(),
                 QStringLiteral("In the book: nothing changed. In the address book: nothing changed."));
        proxy_.reset();
        direct_.reset();
        server_.reset();
        bookDir_.reset();
    }
};

QTEST_GUILESS_MAIN(TestSyncKills)
#include "test_sync_kills.moc"
