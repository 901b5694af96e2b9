// tavorine --sync against real CardDAV servers, Radicale and Xandikos, with vdirsyncer
// playing a phone that syncs the same address book: every change on either side reaches
// the other, with no loss and no duplicate.

#include "BookFolder.h"
#include "DavServers.h"
#include "VdirsyncerPhone.h"

#include <QtTest>

namespace {

// The two sides a test changes. The book's folder, the phone that vdirsyncer plays, and the book's
// entries as a plain list. Edits change the list, and the list reaches the book only when it is
// written back with book.write.
struct Sides
{
    BookFolder book;
    VdirsyncerPhone phone;
    std::vector<PhoneEntry> entries;
};

using SidesEdit = std::function<void(Sides &)>;

// The new entry goes to the end of the list, where an entry added in the window would go.
SidesEdit bookAdds(const PhoneEntry &entry)
{
    return [=](Sides &sides) { sides.entries.push_back(entry); };
}

// As the window edits: the entry saved anew at the end, the old one deleted.
SidesEdit bookEdits(const QString &name, const PhoneEntry &edited)
{
    // Only the first entry with that name is taken, so with equal names the later ones stay as
    // they were. Because the edited entry goes to the end, the book's order changes even when only
    // a number does.
    return [=](Sides &sides) {
        const auto at = std::find_if(sides.entries.begin(), sides.entries.end(), [&](const PhoneEntry &e) { return e.Name == name; });
        sides.entries.erase(at);
        sides.entries.push_back(edited);
    };
}

// Removes only the first entry of that name.
SidesEdit bookRemoves(const QString &name)
{
    return [=](Sides &sides) {
        sides.entries.erase(std::find_if(sides.entries.begin(), sides.entries.end(), [&](const PhoneEntry &e) { return e.Name == name; }));
    };
}

SidesEdit bookSorts()
{
    return [](Sides &sides) {
        // A stable sort by name alone, so entries of the same name keep the order they had.
        std::stable_sort(sides.entries.begin(), sides.entries.end(), [](const PhoneEntry &a, const PhoneEntry &b) { return a.Name < b.Name; });
    };
}

SidesEdit phoneAdds(const QString &uid, const QString &name, const QString &number)
{
    // The uid given here becomes the phone's card's own, so cases can name a card that the book
    // never made.
    return [=](Sides &sides) { sides.phone.add(uid, name, number); };
}

SidesEdit phoneEdits(const QString &name, const QString &newName, const QString &number)
{
    return [=](Sides &sides) { sides.phone.edit(name, newName, number); };
}

SidesEdit phoneRemoves(const QString &name)
{
    return [=](Sides &sides) { sides.phone.remove(name); };
}

SidesEdit all(const QList<SidesEdit> &edits)
{
    // The edits run in the order given, each on what the one before left. In "book edits and
    // sorts", Cat becomes Kat at the end, and then the sort puts it after Bob.
    return [=](Sides &sides) {
        for (const SidesEdit &edit : edits)
            edit(sides);
    };
}

// phone_card.py: a phone's card with a photo and the phone's own properties, written or read
// by python3-vobject; what it printed.
QByteArray phoneCard(const QStringList &arguments)
{
    QProcess python;
    // Runs the script named by PHONE_CARD with the interpreter named by PYTHON3, passing the
    // caller's arguments after the script.
    python.start(QStringLiteral(PYTHON3), QStringList{QStringLiteral(PHONE_CARD)} + arguments);
    // A script that runs longer than 30 seconds or exits with anything but 0 ends the whole test
    // program through qFatal, not just the row.
    if (!python.waitForFinished(30000) || python.exitCode() != 0)
        qFatal("phone_card.py failed: %s", python.readAllStandardError().constData());
    // Trimmed, so the newline the script prints at the end does not take part in a comparison.
    return python.readAllStandardOutput().trimmed();
}

} // namespace

// QTest::addColumn and QFETCH need these types known to Qt's meta-type system, or the data columns
// would not compile.
Q_DECLARE_METATYPE(SidesEdit)
Q_DECLARE_METATYPE(DavServer *)

class TestSyncServers : public QObject
{
    Q_OBJECT

    std::unique_ptr<DavServer> radicale_;
    std::unique_ptr<DavServer> xandikos_;
    // Counts the address books made so far, across all rows and both servers, so each row gets a
    // name of its own ("book1", "book2", and so on) and never meets the cards of another row.
    int books_ = 0;

    QString newAddressBook(DavServer &server)
    {
        const QString name = QStringLiteral("book%1").arg(++books_);
        // An empty string when the server refused to make it. The caller has to check for that, as
        // bothWays does.
        return server.makeAddressBook(name) ? server.addressBookUrl(name) : QString();
    }

private slots:
    void initTestCase()
    {
        // Both servers are started once for the whole class. An empty problem means both are
        // running.
        const QString problem = StartBoth(radicale_, xandikos_);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    void cleanupTestCase()
    {
        // Destroying the servers here, after the last row, ends them before the program exits.
        radicale_.reset();
        xandikos_.reset();
    }

    void bothWays_data()
    {
        // Each case is run once against each server: Radicale's rows first, then Xandikos's.
        QTest::addColumn<DavServer *>("server");
        QTest::addColumn<SidesEdit>("edit");
        QTest::addColumn<QStringList>("expected");
        struct Case
        {
            const char *name;
            SidesEdit edit;
            QStringList expected;
        };
        // Each expected list is in name order, even where an edit moves an entry to the end of the
        // book. The conflict case keeps both versions of Bob. "both remove" leaves one removal and
        // no error. An equal entry added beside Ann is kept as a second Ann, not merged.
        const std::vector<Case> cases = {
            {"book adds", bookAdds(person("Dan", "444")), {"Ann|111", "Bob|222", "Cat|333", "Dan|444"}},
            {"book edits", bookEdits("Bob", person("Bob", "999")), {"Ann|111", "Bob|999", "Cat|333"}},
            {"book removes", bookRemoves("Ann"), {"Bob|222", "Cat|333"}},
            {"book edits and sorts", all({bookEdits("Cat", person("Kat", "303")), bookSorts()}), {"Ann|111", "Bob|222", "Kat|303"}},
            {"book adds an equal entry", bookAdds(person("Ann", "111")), {"Ann|111", "Ann|111", "Bob|222", "Cat|333"}},
            {"phone adds", phoneAdds("p1", "Dan", "444"), {"Ann|111", "Bob|222", "Cat|333", "Dan|444"}},
            {"phone edits", phoneEdits("Bob", "Bob", "999"), {"Ann|111", "Bob|999", "Cat|333"}},
            {"phone removes", phoneRemoves("Cat"), {"Ann|111", "Bob|222"}},
            {"both edit: conflict", all({bookEdits("Bob", person("Bob", "888")), phoneEdits("Bob", "Bob", "999")}),
             {"Ann|111", "Bob|888", "Bob|999", "Cat|333"}},
            {"both remove", all({bookRemoves("Bob"), phoneRemoves("Bob")}), {"Ann|111", "Cat|333"}},
            {"each edits another", all({bookEdits("Ann", person("Ann", "101")), phoneEdits("Cat", "Cat", "303")}),
             {"Ann|101", "Bob|222", "Cat|303"}},
        };
        for (DavServer *server : {radicale_.get(), xandikos_.get()}) {
            for (const Case &c : cases)
                QTest::addRow("%s, %s", server == radicale_.get() ? "Radicale" : "Xandikos", c.name) << server << c.edit << c.expected;
        }
    }

    void bothWays()
    {
        QFETCH(DavServer *, server);
        QFETCH(SidesEdit, edit);
        QFETCH(QStringList, expected);
        // A fresh address book per row, so the previous row's cards do not count here.
        const QString url = newAddressBook(*server);
        QVERIFY(!url.isEmpty());
        Sides sides;
        sides.entries = {person("Ann", "111"), person("Bob", "222"), person("Cat", "333")};
        sides.book.write(sides.entries);
        // The address book's URL, with --user only for a server that has a user. The password goes
        // to sync on its own, as its second argument.
        QStringList setUp = {url};
        if (!server->user().isEmpty())
            setUp << QStringLiteral("--user") << server->user();
        // The pair's first member is the exit code, 0 for success, and the second is the message
        // printed.
        const auto first = sides.book.sync(setUp, server->password());
        QVERIFY2(first.first == 0, qPrintable(first.second));
        QString problem = sides.phone.setUp(url, server->user(), server->password());
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        // After the first sync, the phone has to show the same contacts the book does before any
        // edit is made.
        QCOMPARE(sides.phone.summary(), sides.book.summary());

        // Read back from the book, so the edits start from what the book holds after its first
        // sync rather than from the list written before it.
        sides.entries = sides.book.read();
        edit(sides);
        sides.book.write(sides.entries);
        // The phone syncs first, so its change is on the server when the book syncs. The book's
        // sync then meets both sides' changes at once, which is what makes "both edit" a conflict.
        problem = sides.phone.sync();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        const auto synced = sides.book.sync({}, server->password());
        QVERIFY2(synced.first == 0, qPrintable(synced.second));
        // The phone's second sync brings it what the book's sync sent to the server.
        problem = sides.phone.sync();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QCOMPARE(sides.book.summary(), expected);
        QCOMPARE(sides.phone.summary(), expected);

        // Nothing is left to do, on either side.
        const auto again = sides.book.sync({}, server->password());
        // A third sync on the book must find nothing to send and nothing to take, which shows the
        // earlier syncs left no pair unsettled.
        QCOMPARE(again.second, QStringLiteral("In the book: nothing changed. In the address book: nothing changed."));
        // The phone's own sync must also pass without error and leave the same contacts, so
        // nothing was sent back and forth again.
        QVERIFY(sides.phone.sync().isEmpty());
        QCOMPARE(sides.phone.summary(), expected);
    }

    // A card with a photo, a location and a phone's own properties, its number changed in
    // the book: the phone gets the new number, and keeps all the book cannot hold.
    void phoneOnlyPropertiesKept_data()
    {
        QTest::addColumn<DavServer *>("server");
        QTest::newRow("Radicale") << radicale_.get();
        QTest::newRow("Xandikos") << xandikos_.get();
    }
    void phoneOnlyPropertiesKept()
    {
        QFETCH(DavServer *, server);
        const QString url = newAddressBook(*server);
        Sides sides;
        // The book starts with Ann alone, so Bob exists only as the phone's card.
        sides.book.write({person("Ann", "111")});
        QStringList setUp = {url};
        if (!server->user().isEmpty())
            setUp << QStringLiteral("--user") << server->user();
        QVERIFY(sides.book.sync(setUp, server->password()).first == 0);
        QVERIFY(sides.phone.setUp(url, server->user(), server->password()).isEmpty());
        // Writes Bob's card into the phone's folder, with the uid urn:uuid:b0b, before the phone
        // syncs it to the server.
        phoneCard({QStringLiteral("write"), sides.phone.folder() + "/bob.vcf", QStringLiteral("urn:uuid:b0b")});
        QVERIFY(sides.phone.sync().isEmpty());
        QVERIFY(sides.book.sync({}, server->password()).first == 0);
        // The book takes both of the card's numbers, joined with a comma, and none of the
        // properties it cannot hold.
        QCOMPARE(sides.book.summary(), (QStringList{"Ann|111", "Bob|222,333"}));

        sides.entries = sides.book.read();
        for (PhoneEntry &entry : sides.entries)
            entry.Phones.replace(QStringLiteral("222"), QStringLiteral("999"));
        sides.book.write(sides.entries);
        const auto synced = sides.book.sync({}, server->password());
        QVERIFY2(synced.first == 0, qPrintable(synced.second));
        // Exactly one card is changed on the server, and nothing comes into the book.
        QCOMPARE(synced.second, QStringLiteral("In the book: nothing changed. In the address book: 0 added, 1 changed, 0 removed."));
        QVERIFY(sides.phone.sync().isEmpty());
        // The script reads the phone's card once it has synced. The photo, location, ringtone and
        // custom property are all still there, 333 keeps its own type, and 999 stands where 222
        // was.
        QCOMPARE(phoneCard({QStringLiteral("read"), sides.phone.pathOf("Bob")}),
                 QByteArray(R"({"custom": [["cabin by the lake", "Where"]], "geo": ["59.3293;18.0686"], "photo": [true], )"
                            R"("ringtone": ["bells"], "tel": [["333", "Boat"], ["999", "CELL"]]})"));
        // The card as it now is comes back to the book as the book has it.
        QCOMPARE(sides.book.sync({}, server->password()).second,
                 QStringLiteral("In the book: nothing changed. In the address book: nothing changed."));
        // The new number keeps the place of the old one, before 333.
        QCOMPARE(sides.book.summary(), (QStringList{"Ann|111", "Bob|999,333"}));
    }

    // A first sync of a book and an address book that both hold contacts, some the same.
    void firstSyncPairsEqualContacts_data()
    {
        QTest::addColumn<DavServer *>("server");
        QTest::newRow("Radicale") << radicale_.get();
        QTest::newRow("Xandikos") << xandikos_.get();
    }
    void firstSyncPairsEqualContacts()
    {
        QFETCH(DavServer *, server);
        const QString url = newAddressBook(*server);
        Sides sides;
        // The phone is set up on the empty address book before any card exists, and its two cards
        // reach the server with its sync.
        QVERIFY(sides.phone.setUp(url, server->user(), server->password()).isEmpty());
        sides.phone.add("p1", "Bob", "222");
        sides.phone.add("p2", "Dan", "444");
        QVERIFY(sides.phone.sync().isEmpty());
        // The book's Bob is equal to the phone's Bob, while Ann and Dan are each on one side only.
        sides.book.write({person("Ann", "111"), person("Bob", "222")});
        QStringList setUp = {server->root()};
        if (!server->user().isEmpty())
            setUp << QStringLiteral("--user") << server->user();
        // From the server's root, discovery finds more than one address book by now: the URL names it.
        setUp[0] = url;
        const auto first = sides.book.sync(setUp, server->password());
        // The book's first sync must pair the two Bobs rather than add a second one on either
        // side.
        QVERIFY2(first.first == 0, qPrintable(first.second));
        QVERIFY(sides.phone.sync().isEmpty());
        const QStringList expected = {"Ann|111", "Bob|222", "Dan|444"};
        QCOMPARE(sides.book.summary(), expected);
        QCOMPARE(sides.phone.summary(), expected);
    }

    // Setting up from the server's address alone finds the user's address book.
    void discovery()
    {
        // A Radicale of this test's own, holding a single address book, so discovery from the root
        // has exactly one to find.
        DavServer server(DavServer::Radicale);
        QVERIFY(server.start().isEmpty());
        QVERIFY(server.makeAddressBook("only"));
        BookFolder book;
        book.write({person("Ann", "111")});
        // Only the server's root and the user are given, no address book URL.
        const auto synced = book.sync({server.root(), QStringLiteral("--user"), server.user()}, server.password());
        QVERIFY2(synced.first == 0, qPrintable(synced.second));
        // The sync keeps its state beside the book, in PhoneBook.sync.
        QFile state(QDir(book.path()).filePath("PhoneBook.sync"));
        QVERIFY(state.open(QIODevice::ReadOnly));
        const QByteArray kept = state.readAll();
        // The address book that discovery found is written down, so later syncs need no URL.
        QVERIFY(kept.contains(server.addressBookUrl("only").toUtf8()));
        // Neither the password nor a contact's words are kept beside the book.
        QVERIFY(!kept.contains(server.password().toUtf8()));
        QVERIFY(!kept.contains("Ann"));
    }

    // A server that holds no address book for the user, or for anyone where no user is given.
    void discoveryFindsNone_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("forWhom");
        // The home is the path under the root where the error says it looked. forWhom is the part
        // of the message that names the user, and is empty where no user is given.
        QTest::newRow("Radicale, a user") << int(DavServer::Radicale) << "ann/" << " for ann";
        QTest::newRow("Xandikos, no user") << int(DavServer::Xandikos) << "user/contacts/" << "";
    }
    void discoveryFindsNone()
    {
        QFETCH(int, kind);
        QFETCH(QString, home);
        QFETCH(QString, forWhom);
        DavServer server(static_cast<DavServer::Kind>(kind));
        QVERIFY(server.start().isEmpty());
        if (kind == DavServer::Xandikos) // it starts with one address book of its own
            QCOMPARE(server.curl({QStringLiteral("-X"), QStringLiteral("DELETE"), server.addressBookUrl("addressbook")}), 204);
        BookFolder book;
        book.write({person("Ann", "111")});
        QStringList arguments = {server.root()};
        if (!server.user().isEmpty())
            arguments << QStringLiteral("--user") << server.user();
        // No password is passed where there is no user.
        const auto refused = book.sync(arguments, server.user().isEmpty() ? QString() : server.password());
        QCOMPARE(refused.first, 1);
        QCOMPARE(refused.second, QStringLiteral("tavorine: The server holds no address book%1 at %2%3.").arg(forWhom, server.root(), home));
        // A sync that finds no address book writes no state, so the book stays not set up.
        QVERIFY(!QFile::exists(QDir(book.path()).filePath(SyncStateFileName)));
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("error");
        // With no arguments and no state, there is nothing to sync with.
        QTest::newRow("not set up") << QStringList{} << QString() << "tavorine: This book is not set up for syncing: give the address book's URL and --user.";
        // A plain http address on another host is refused.
        QTest::newRow("plain http elsewhere") << QStringList{"http://example.org/dav/"} << QString()
                                             << "tavorine: http://example.org/dav/ is not encrypted (http://); only https:// is used, except to this computer itself.";
        // A host on the local network counts as elsewhere too, even with a user and a password
        // given; only this computer itself may use http.
        QTest::newRow("plain http in the house") << QStringList{"http://192.168.1.10/", "--user", "ann"} << "secret"
                                                 << "tavorine: http://192.168.1.10/ is not encrypted (http://); only https:// is used, except to this computer itself.";
        // An https address and a user, but no password.
        QTest::newRow("no password") << QStringList{"https://example.org/", "--user", "ann"} << QString()
                                     << "tavorine: No password: give --password-command, a command that prints it.";
    }
    void refusals()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, password);
        QFETCH(QString, error);
        BookFolder book;
        book.write({person("Ann", "111")});
        const auto refused = book.sync(arguments, password);
        QCOMPARE(refused.first, 1);
        QCOMPARE(refused.second, error);
        // Each refusal leaves the book as it was.
        QCOMPARE(book.summary(), QStringList{"Ann|111"});
    }
};

QTEST_GUILESS_MAIN(TestSyncServers)
#include "test_sync_servers.moc"
