// The sync's three-way comparison against an address book in memory: each side's additions,
// changes and removals, both sides at once, sorts and equal entries, first syncs, conflicts,
// a server that changes a card under a request, and syncs stopped at every step.

#include "SyncSides.h"

#include <QtTest>

using Edit = std::function<void(SyncSides &)>;
// QTest data columns and QFETCH need Edit registered as a metatype before they can carry these
// functions.
Q_DECLARE_METATYPE(Edit)

namespace {

// Most tests first sync these three entries, so their expected summaries start from "Ann|111",
// "Bob|222" and "Cat|333".
const std::vector<PhoneEntry> AnnBobCat = {person("Ann", "111"), person("Bob", "222"), person("Cat", "333")};

// Edits as the window makes them: an edited entry is saved anew at the end, and the old one
// deleted.
Edit bookEdits(const QString &name, const PhoneEntry &edited)
{
    // The index is found before the append, and the append only adds after it, so `at` still
    // points at the old entry when it is erased.
    return [=](SyncSides &sides) {
        const int at = sides.indexOf(name);
        sides.disk.push_back(edited);
        sides.disk.erase(sides.disk.begin() + at);
    };
}

Edit bookEditsInPlace(const QString &name, const PhoneEntry &edited)
{
    // The entry keeps its position, unlike bookEdits; the name is expected to be on disk.
    return [=](SyncSides &sides) { sides.disk[size_t(sides.indexOf(name))] = edited; };
}

Edit bookAdds(const PhoneEntry &entry)
{
    return [=](SyncSides &sides) { sides.disk.push_back(entry); };
}

Edit bookRemoves(const QString &name)
{
    // Only the first entry with that name goes, so with equal entries one of them stays.
    return [=](SyncSides &sides) { sides.disk.erase(sides.disk.begin() + sides.indexOf(name)); };
}

Edit bookSorts()
{
    // The edits before a sort change only `disk`, so the book is loaded from it first and saved
    // back afterwards. That way the sort runs in PhoneBookStore as the window's would, and not on
    // the test's vector.
    return [](SyncSides &sides) {
        sides.load();
        sides.book.SortByName();
        sides.saveBook();
    };
}

Edit phoneAdds(const QString &uid, const QString &name, const QString &phone)
{
    // The card bypasses write(), so it counts no write and is not subject to beforeWrite or
    // failWrite. Its href has the same form as hrefForUid's: uid "p1" gives "/book/p1.vcf".
    return [=](SyncSides &sides) { sides.server.store(QStringLiteral("/book/%1.vcf").arg(uid), phoneCard(uid, name, phone)); };
}

Edit phoneEdits(const QString &name, const QString &newName, const QString &phone)
{
    // The card keeps its href and UID and is rewritten whole, as a phone would, and store gives it
    // a new ETag, so a listing with the last token reports it as changed.
    return [=](SyncSides &sides) {
        const QString href = sides.hrefOf(name);
        sides.server.store(href, phoneCard(UidOfCard(sides.server.cards[href].bytes), newName, phone));
    };
}

Edit phoneRemoves(const QString &name)
{
    // The card goes from the map without a write; a listing with a known token then reports it as
    // removed, because the token's snapshot still holds it.
    return [=](SyncSides &sides) { sides.server.cards.remove(sides.hrefOf(name)); };
}

Edit both(const QList<Edit> &edits)
{
    // The edits run in the order given, which matters when a sort has to see an earlier add or
    // edit.
    return [=](SyncSides &sides) {
        for (const Edit &edit : edits)
            edit(sides);
    };
}

// "book +added ~changed -removed, server +a ~c -r, conflicts n"
QString countsOf(const SyncReport &report)
{
    // "inBook" counts what the sync did to the book and "onServer" what it did on the server; the
    // "book adds" row, for example, expects "server +1 ~0 -0".
    const auto side = [](const SyncCounts &counts) {
        return QStringLiteral("+%1 ~%2 -%3").arg(counts.added).arg(counts.changed).arg(counts.removed);
    };
    return QStringLiteral("book %1, server %2, conflicts %3").arg(side(report.inBook), side(report.onServer)).arg(report.conflicts);
}

// The sides after a first sync of the book into an empty address book.
SyncSides synced(const std::vector<PhoneEntry> &entries)
{
    // This first sync has no token, so its listing is a complete one. From then on, state holds
    // the token and the pairing that the rows' second syncs compare against.
    SyncSides sides(entries);
    const SyncReport first = sides.sync();
    // Nothing after a failed first sync would mean anything, so it ends the whole run rather than
    // failing one row.
    if (!first.ok())
        qFatal("the first sync failed: %s", qPrintable(first.error));
    return sides;
}

} // namespace

// Each slot with a _data partner runs once per row that the partner adds.
class TestBookSync : public QObject
{
    Q_OBJECT

private slots:
    void afterSync_data()
    {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QStringList>("expected"); // on both sides
        QTest::addColumn<QString>("counts");

        // This is the baseline after the first sync, and the expected result of every row that
        // ends with both sides unchanged.
        const QStringList unchanged = {"Ann|111", "Bob|222", "Cat|333"};
        QTest::newRow("nothing") << Edit([](SyncSides &) {}) << unchanged
                                 << "book +0 ~0 -0, server +0 ~0 -0, conflicts 0";
        QTest::newRow("book adds") << bookAdds(person("Dan", "444")) << QStringList{"Ann|111", "Bob|222", "Cat|333", "Dan|444"}
                                   << "book +0 ~0 -0, server +1 ~0 -0, conflicts 0";
        // bookEdits moves Bob to the end, yet the server count is "~1", not "+1 -1": the sync has
        // to pair the moved entry with its card.
        QTest::newRow("book edits a number") << bookEdits("Bob", person("Bob", "999"))
                                             << QStringList{"Ann|111", "Bob|999", "Cat|333"}
                                             << "book +0 ~0 -0, server +0 ~1 -0, conflicts 0";
        QTest::newRow("book edits a name in place") << bookEditsInPlace("Bob", person("Robert", "222"))
                                                    << QStringList{"Ann|111", "Cat|333", "Robert|222"}
                                                    << "book +0 ~0 -0, server +0 ~1 -0, conflicts 0";
        QTest::newRow("book edits the last name and number") << bookEdits("Cat", person("Kat", "777"))
                                                             << QStringList{"Ann|111", "Bob|222", "Kat|777"}
                                                             << "book +0 ~0 -0, server +0 ~1 -0, conflicts 0";
        QTest::newRow("book removes") << bookRemoves("Ann") << QStringList{"Bob|222", "Cat|333"}
                                      << "book +0 ~0 -0, server +0 ~0 -1, conflicts 0";
        QTest::newRow("book removes all") << both({bookRemoves("Ann"), bookRemoves("Bob"), bookRemoves("Cat")}) << QStringList{}
                                          << "book +0 ~0 -0, server +0 ~0 -3, conflicts 0";
        // A sort moves entries without changing them, so only Aaron's addition shows in the
        // counts.
        QTest::newRow("book sorts") << both({bookAdds(person("Aaron", "000")), bookSorts()})
                                    << QStringList{"Aaron|000", "Ann|111", "Bob|222", "Cat|333"}
                                    << "book +0 ~0 -0, server +1 ~0 -0, conflicts 0";
        QTest::newRow("book edits, then sorts") << both({bookEdits("Ann", person("Ann", "101")), bookSorts()})
                                                << QStringList{"Ann|101", "Bob|222", "Cat|333"}
                                                << "book +0 ~0 -0, server +0 ~1 -0, conflicts 0";
        QTest::newRow("book removes and edits") << both({bookRemoves("Ann"), bookEditsInPlace("Bob", person("Bobby", "202"))})
                                                << QStringList{"Bobby|202", "Cat|333"}
                                                << "book +0 ~0 -0, server +0 ~1 -1, conflicts 0";
        QTest::newRow("phone adds") << phoneAdds("p1", "Dan", "444") << QStringList{"Ann|111", "Bob|222", "Cat|333", "Dan|444"}
                                    << "book +1 ~0 -0, server +0 ~0 -0, conflicts 0";
        QTest::newRow("phone edits") << phoneEdits("Bob", "Bob", "999") << QStringList{"Ann|111", "Bob|999", "Cat|333"}
                                     << "book +0 ~1 -0, server +0 ~0 -0, conflicts 0";
        QTest::newRow("phone removes") << phoneRemoves("Cat") << QStringList{"Ann|111", "Bob|222"}
                                       << "book +0 ~0 -1, server +0 ~0 -0, conflicts 0";
        // Zero counts mean the equal additions are paired into one card rather than written twice.
        QTest::newRow("both add the same") << both({bookAdds(person("Dan", "444")), phoneAdds("p1", "Dan", "444")})
                                           << QStringList{"Ann|111", "Bob|222", "Cat|333", "Dan|444"}
                                           << "book +0 ~0 -0, server +0 ~0 -0, conflicts 0";
        QTest::newRow("both edit alike") << both({bookEditsInPlace("Bob", person("Bob", "999")), phoneEdits("Bob", "Bob", "999")})
                                         << QStringList{"Ann|111", "Bob|999", "Cat|333"}
                                         << "book +0 ~0 -0, server +0 ~0 -0, conflicts 0";
        // Both versions are kept. The book gains the phone's version (+1), the card is overwritten
        // with the book's (~1), and a new card holds the copy (+1).
        QTest::newRow("both edit: conflict") << both({bookEdits("Bob", person("Bob", "888")), phoneEdits("Bob", "Bob", "999")})
                                             << QStringList{"Ann|111", "Bob|888", "Bob|999", "Cat|333"}
                                             << "book +1 ~0 -0, server +1 ~1 -0, conflicts 1";
        QTest::newRow("both remove") << both({bookRemoves("Bob"), phoneRemoves("Bob")}) << QStringList{"Ann|111", "Cat|333"}
                                     << "book +0 ~0 -0, server +0 ~0 -0, conflicts 0";
        // The phone's edit wins over the book's removal, so Bob comes back into the book (+1).
        QTest::newRow("book removes, phone edits") << both({bookRemoves("Bob"), phoneEdits("Bob", "Bob", "999")})
                                                   << QStringList{"Ann|111", "Bob|999", "Cat|333"}
                                                   << "book +1 ~0 -0, server +0 ~0 -0, conflicts 0";
        // The book's edit wins over the phone's removal; as the old card is gone, a new one is
        // made (+1).
        QTest::newRow("book edits, phone removes") << both({bookEdits("Bob", person("Bob", "888")), phoneRemoves("Bob")})
                                                   << QStringList{"Ann|111", "Bob|888", "Cat|333"}
                                                   << "book +0 ~0 -0, server +1 ~0 -0, conflicts 0";
        // Each edit goes to the other side, one count on each.
        QTest::newRow("each side edits another") << both({bookEdits("Ann", person("Ann", "101")), phoneEdits("Cat", "Cat", "303")})
                                                 << QStringList{"Ann|101", "Bob|222", "Cat|303"}
                                                 << "book +0 ~1 -0, server +0 ~1 -0, conflicts 0";
    }

    // After the edits on either side, one sync makes both sides hold the same contacts, and
    // a second finds nothing more to do.
    void afterSync()
    {
        QFETCH(Edit, edit);
        QFETCH(QStringList, expected);
        QFETCH(QString, counts);
        // Each row edits the sides after a completed first sync, so the counts reflect only that
        // row's work.
        SyncSides sides = synced(AnnBobCat);
        edit(sides);
        const SyncReport report = sides.sync();
        QVERIFY2(report.ok(), qPrintable(report.error));
        QCOMPARE(sides.bookSummary(), expected);
        QCOMPARE(sides.serverSummary(), expected);
        QCOMPARE(countsOf(report), counts);
        // A second sync finding nothing shows that the first one saved a state matching both
        // sides, and did not merely leave them equal.
        const SyncReport again = sides.sync();
        QCOMPARE(countsOf(again), QStringLiteral("book +0 ~0 -0, server +0 ~0 -0, conflicts 0"));
        QCOMPARE(sides.bookSummary(), expected);
        QCOMPARE(sides.serverSummary(), expected);
    }

    // An edit is a change of the same card: its href and UID stay.
    void editKeepsTheCard_data()
    {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QString>("card");
        QTest::newRow("saved anew at the end") << bookEdits("Bob", person("Bob", "999")) << "Bob|999";
        QTest::newRow("name only") << bookEdits("Bob", person("Robert", "222")) << "Robert|222";
        QTest::newRow("in place, name too") << bookEditsInPlace("Bob", person("Robert", "999")) << "Robert|999";
        QTest::newRow("then sorted") << both({bookEdits("Bob", person("Bob", "999")), bookSorts()}) << "Bob|999";
        QTest::newRow("after a delete before it") << both({bookRemoves("Ann"), bookEditsInPlace("Bob", person("Robert", "222"))})
                                                  << "Robert|222";
    }
    void editKeepsTheCard()
    {
        QFETCH(Edit, edit);
        QFETCH(QString, card);
        SyncSides sides = synced(AnnBobCat);
        // The href and UID are taken before the edit, so the checks below show that the same card
        // was updated and not replaced by a new one.
        const QString href = sides.hrefOf("Bob");
        const QString uid = UidOfCard(sides.server.cards[href].bytes);
        edit(sides);
        QVERIFY(sides.sync().ok());
        QVERIFY(sides.server.cards.contains(href));
        QString problem;
        bool exact = true;
        // The card at the old href must still parse, since the result is dereferenced.
        QCOMPARE(summaryOf(*EntryOfCard(sides.server.cards[href].bytes, &problem, &exact)), card);
        QCOMPARE(UidOfCard(sides.server.cards[href].bytes), uid);
    }

    // The conflict's second entry says where it came from and when.
    void conflictCopySaysWhence()
    {
        SyncSides sides = synced(AnnBobCat);
        const QString href = sides.hrefOf("Bob");
        // Bob is moved to the end with number 888 while the phone gives the card 999, so the next
        // sync meets a conflict.
        bookEdits("Bob", person("Bob", "888"))(sides);
        phoneEdits("Bob", "Bob", "999")(sides);
        QVERIFY(sides.sync().ok());
        // The phone's version is the one that becomes the book's second entry, so the copy is
        // found by its number.
        const auto copy = std::find_if(sides.disk.begin(), sides.disk.end(),
                                       [](const PhoneEntry &entry) { return entry.Phones.contains("999"); });
        QVERIFY(copy != sides.disk.end());
        // The copy's notes hold the card's href and the time that SyncSides' fixed clock hook
        // returns.
        QVERIFY2(copy->Notes.contains(href) && copy->Notes.contains("2026-05-17T09:30:00Z"), qPrintable(copy->Notes));
        // The card itself keeps the book's version.
        QVERIFY(sides.server.cards[href].bytes.contains("888"));
    }

    void equalEntries_data()
    {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QStringList>("expected");
        const std::vector<PhoneEntry> twins = {person("Ann", "111"), person("Ann", "111"), person("Bob", "222")};
        // Removing one of two equal entries must remove exactly one of their two cards.
        QTest::newRow("one removed") << bookRemoves("Ann") << QStringList{"Ann|111", "Bob|222"};
        QTest::newRow("one edited") << bookEdits("Ann", person("Ann", "101")) << QStringList{"Ann|101", "Ann|111", "Bob|222"};
        QTest::newRow("a third added") << bookAdds(person("Ann", "111")) << QStringList{"Ann|111", "Ann|111", "Ann|111", "Bob|222"};
        QTest::newRow("sorted") << bookSorts() << QStringList{"Ann|111", "Ann|111", "Bob|222"};
        // hrefOf walks the cards in href order, so the first card named Ann is the one removed;
        // the book then has to lose exactly one of its equal entries.
        QTest::newRow("phone removes one") << phoneRemoves("Ann") << QStringList{"Ann|111", "Bob|222"};
    }
    void equalEntries()
    {
        QFETCH(Edit, edit);
        QFETCH(QStringList, expected);
        SyncSides sides = synced({person("Ann", "111"), person("Ann", "111"), person("Bob", "222")});
        // Equal entries are not merged: each gets its own card.
        QCOMPARE(sides.server.cards.size(), 3);
        edit(sides);
        QVERIFY(sides.sync().ok());
        QCOMPARE(sides.bookSummary(), expected);
        QCOMPARE(sides.serverSummary(), expected);
        QVERIFY(sides.sync().ok());
        QCOMPARE(sides.bookSummary(), expected);
        QCOMPARE(sides.serverSummary(), expected);
    }

    // A first sync of two address books that both hold contacts pairs the equal ones.
    void firstSync_data()
    {
        QTest::addColumn<Edit>("phone");
        QTest::addColumn<QStringList>("expected");
        // Without a state, the sync does a first sync against whatever cards the server already
        // holds.
        QTest::newRow("empty address book") << Edit([](SyncSides &) {}) << QStringList{"Ann|111", "Bob|222", "Cat|333"};
        // Bob is on both sides and must end up as one contact, while Dan comes into the book.
        QTest::newRow("overlapping") << both({phoneAdds("p1", "Bob", "222"), phoneAdds("p2", "Dan", "444")})
                                     << QStringList{"Ann|111", "Bob|222", "Cat|333", "Dan|444"};
        // The server already holds exactly the cards the book would export, at the hrefs it would
        // choose; the expected result has no duplicates, so the sync has to pair them.
        QTest::newRow("the book's own cards") << Edit([](SyncSides &sides) {
            for (const PhoneEntry &entry : AnnBobCat)
                sides.server.store(sides.server.hrefForUid(ExportedUid(entry)), CardOfEntry(entry));
        }) << QStringList{"Ann|111", "Bob|222", "Cat|333"};
    }
    void firstSync()
    {
        QFETCH(Edit, phone);
        QFETCH(QStringList, expected);
        SyncSides sides(AnnBobCat);
        phone(sides);
        QVERIFY(sides.sync().ok());
        QCOMPARE(sides.bookSummary(), expected);
        QCOMPARE(sides.serverSummary(), expected);
    }

    void firstSyncIntoAnEmptyBook()
    {
        // With an empty disk, load leaves the parsed empty book as it is and removes no entry.
        SyncSides sides;
        phoneAdds("p1", "Dan", "444")(sides);
        phoneAdds("p2", "Eve", "555")(sides);
        QVERIFY(sides.sync().ok());
        QCOMPARE(sides.bookSummary(), (QStringList{"Dan|444", "Eve|555"}));
        QCOMPARE(sides.serverSummary(), (QStringList{"Dan|444", "Eve|555"}));
    }

    // A card changed by another client between the listing and the request is not
    // overwritten: the sync compares again and keeps both versions.
    void changedUnderTheRequest()
    {
        SyncSides sides = synced(AnnBobCat);
        bookEdits("Bob", person("Bob", "888"))(sides);
        // The hook clears itself first, so only the first write sees the phone's edit, and the
        // writes that settle the conflict run undisturbed. The edit gives the card a new ETag, so
        // the request's If-Match no longer matches and the fake answers Changed.
        sides.server.beforeWrite = [&sides](FakeAddressBook &) {
            sides.server.beforeWrite = nullptr;
            phoneEdits("Bob", "Bob", "999")(sides);
        };
        const SyncReport report = sides.sync();
        QVERIFY2(report.ok(), qPrintable(report.error));
        const QStringList expected = {"Ann|111", "Bob|888", "Bob|999", "Cat|333"};
        QCOMPARE(sides.bookSummary(), expected);
        QCOMPARE(sides.serverSummary(), expected);
        QCOMPARE(report.conflicts, 1);
    }

    // After its own writes a sync lists only what changed since: no listing of every card
    // when each side changed one.
    void listsOnlyTheChanges()
    {
        SyncSides sides = synced(AnnBobCat);
        both({bookEdits("Ann", person("Ann", "101")), phoneEdits("Bob", "Bob", "202")})(sides);
        // The first sync had no token and counted one complete listing; after the reset, zero
        // shows that every listing in this sync used a token the fake knows.
        sides.server.completeListings = 0;
        const SyncReport report = sides.sync();
        QVERIFY2(report.ok(), qPrintable(report.error));
        QCOMPARE(countsOf(report), QStringLiteral("book +0 ~1 -0, server +0 ~1 -0, conflicts 0"));
        QCOMPARE(sides.server.completeListings, 0);
    }

    // A card that the sync made and another client removed before the sync listed again is
    // missing from a listing of changes; the sync lists whole and takes the removal.
    void madeAndRemovedMeanwhile()
    {
        SyncSides sides = synced(AnnBobCat);
        bookAdds(person("Dan", "444"))(sides);
        // The book's only change is Dan, so the first write is Dan's PUT. The fake carries it out,
        // then this hook removes the card before the answer and clears itself. Dan is in neither
        // the token's snapshot nor the current cards, so the fake's listing of changes says
        // nothing of him.
        sides.server.afterWrite = [](FakeAddressBook &server, const QString &href) {
            server.afterWrite = nullptr;
            server.cards.remove(href);
        };
        const SyncReport report = sides.sync();
        QVERIFY2(report.ok(), qPrintable(report.error));
        const QStringList expected = {"Ann|111", "Bob|222", "Cat|333"};
        QCOMPARE(sides.bookSummary(), expected);
        QCOMPARE(sides.serverSummary(), expected);
        // The removal is taken once: a further sync neither brings Dan back nor removes anything
        // else.
        const SyncReport again = sides.sync();
        QCOMPARE(countsOf(again), QStringLiteral("book +0 ~0 -0, server +0 ~0 -0, conflicts 0"));
        QCOMPARE(sides.bookSummary(), expected);
    }

    // A sync stopped at any step (a save not made, as when the program is killed; a request
    // failed, carried out or not) is finished by the next: no loss, no duplicate.
    void stoppedAndFinished_data()
    {
        QTest::addColumn<int>("stopAtStep");
        QTest::addColumn<int>("failWrite");
        QTest::addColumn<bool>("carriedOut");
        // Steps count the calls of the saveBook and saveState hooks, and writes count PUTs and
        // DELETEs; each row stops the sync at one of the first three.
        for (int step = 1; step <= 3; ++step)
            QTest::addRow("save %d not made", step) << step << -1 << false;
        for (int write = 1; write <= 3; ++write) {
            QTest::addRow("request %d failed", write) << -1 << write << false;
            QTest::addRow("request %d carried out, answer lost", write) << -1 << write << true;
        }
    }
    void stoppedAndFinished()
    {
        QFETCH(int, stopAtStep);
        QFETCH(int, failWrite);
        QFETCH(bool, carriedOut);
        // A sync with work of every kind on both sides.
        SyncSides sides = synced(AnnBobCat);
        // This set includes additions, an edit and a removal in the book, plus an addition and an
        // edit from the phone, so a stop at any early step leaves work undone on both sides.
        both({bookAdds(person("Dan", "444")), bookEdits("Ann", person("Ann", "101")), bookRemoves("Cat"),
              phoneAdds("p1", "Eve", "555"), phoneEdits("Bob", "Bob", "202"), bookAdds(person("Fay", "666"))})(sides);
        const QStringList expected = {"Ann|101", "Bob|202", "Dan|444", "Eve|555", "Fay|666"};
        // synced's first sync already advanced both counters, so they are reset to make the step
        // and write numbers count from this sync.
        sides.steps = 0;
        sides.stopAtStep = stopAtStep;
        sides.server.writes = 0;
        sides.server.failWrite = failWrite;
        sides.server.failedWriteIsCarriedOut = carriedOut;
        // Every row has to stop the sync, or it would test nothing.
        QVERIFY(!sides.sync().ok());
        // Only the faults are cleared; failedWriteIsCarriedOut no longer matters once failWrite
        // matches no write.
        sides.stopAtStep = -1;
        sides.server.failWrite = -1;
        // This sync starts from what the disk and the last written state hold, and must finish the
        // work with no entry lost or duplicated.
        const SyncReport finished = sides.sync();
        QVERIFY2(finished.ok(), qPrintable(finished.error));
        QCOMPARE(sides.bookSummary(), expected);
        QCOMPARE(sides.serverSummary(), expected);
        // A third sync must change nothing, which shows the finishing sync left a consistent
        // state.
        QVERIFY(sides.sync().ok());
        QCOMPARE(sides.bookSummary(), expected);
        QCOMPARE(sides.serverSummary(), expected);
    }
};

// A test main without a GUI application; the moc include follows because TestBookSync declares
// Q_OBJECT in this .cpp file.
QTEST_GUILESS_MAIN(TestBookSync)
#include "test_book_sync.moc"
